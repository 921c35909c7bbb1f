/*
 * Checks the factory that turns item ids and server messages into property records, and those
 * records into scene objects. Data flows in two steps: an item id or a built message gives a
 * record, then a record gives a furniture piece or a seed object that points back at it. A refusal
 * is a null result, and the callback forms still call back with null. The tests share the world
 * fixture's item tables and the global binder's state, so a test that changes either puts it back
 * before it ends.
 */
#include "world/house/factory.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "protocol/house.tmb.h"
#include "tests/world/world_fixture.h"
#include "world/base/tables.h"
#include "world/furniture/seeds.h"
#include "world/house/furniture_base.h"

namespace tmb {
namespace {

class FactoryTest : public testing::WorldTest {};

TEST_F(FactoryTest, RoomThemesComeFromTheThemeFolderAndAnUnknownItemStillAnswers) {
  // Only 7020001 is a theme with an object to make. 5000001 has a row, but as a decoration, so a
  // valid id of another kind must be refused just like 7999999 and 0, which give nothing.
  struct Case {
    int32_t itemId;
    bool made;
  } cases[] = {{7020001, true}, {7999999, false}, {5000001, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemId);
    // The null pointer alone can't tell a refusal from a callback that never ran, as both leave it
    // null. The counter separates them: a refused item must still give one call.
    int calls = 0;
    engine::SceneObject* got = nullptr;
    TMBGlobalFactory::CreateRoomTheme(c.itemId, [&](engine::SceneObject* o) {
      ++calls;
      got = o;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got != nullptr, c.made);
  }
}

TEST_F(FactoryTest, FurnitureIsMadeOnceFromItsTemplateAndJoinsTheContainer) {
  TMBMap at;
  // The record is built first and holds what the piece needs: guid 77, the kind and the room part,
  // both worked out from item 3000001. Nothing is placed in the scene until the record is handed
  // to CreateFurniture.
  auto p = TMBGlobalFactory::CreateFurnitureProperty(77, 3000001, &at);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, FURNITURE_TYPE_APPLIANCE);
  EXPECT_EQ(p->deployType, ROOM_PARTTYPE_FLOOR);
  EXPECT_EQ(TMBGlobalFactory::CreateFurnitureProperty(1, 2000001, &at), nullptr);  // not furniture

  TMBFurnitureBase* f = TMBGlobalFactory::CreateFurniture(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->property, p);
  // The container is looked up by guid and kind together, so a piece filed under the wrong kind
  // would not be found here.
  EXPECT_EQ(house::Furnitures()->Get(77, FURNITURE_TYPE_APPLIANCE), f);

  // A house build copies each template once per batch.
  ScenePrefabBatch batch;
  std::vector<TMBFurnitureBase*> made;
  // Both pieces come from item 3000001 while the batch is in scope. They must be two separate
  // objects, yet the batch ends with one template entry. The vector is read right after the loop,
  // so the callbacks must have run before CreateFurniture2 returned.
  for (int64_t guid : {78, 79})
    TMBGlobalFactory::CreateFurniture2(TMBGlobalFactory::CreateFurnitureProperty(guid, 3000001, &at),
                                       [&](TMBFurnitureBase* m) { made.push_back(m); });
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  EXPECT_EQ(batch.templates.size(), 1u);

  int calls = 0;
  // A null record, such as CreateFurnitureProperty returns for a non-furniture item, may be passed
  // straight on: the caller gets one callback with null and can finish its own counting.
  TMBGlobalFactory::CreateFurniture2(nullptr, [&](TMBFurnitureBase* m) {
    ++calls;
    EXPECT_EQ(m, nullptr);
  });
  EXPECT_EQ(calls, 1);
}

// A decoration row's room part decides the surface it goes on; a part no room has (a bad table row)
// gives no piece, as an unknown item does, rather than one every placement query throws on.
TEST_F(FactoryTest, ADecorationOnASurfaceNoRoomHasIsNotMade) {
  // The cast allows writing to the table row that the factory itself reads, so each case changes
  // what the next lookup sees. The old part is kept because other users of the table share this
  // row.
  auto* row = const_cast<TMBDecorationMetaData*>(world::Items().GetDecorationData(5000001));
  ASSERT_NE(row, nullptr);
  const RoomPartType kept = row->roomPart;
  struct Case {
    // Held as a plain int so that values outside the enum, such as -1 and 77, can be listed and
    // then cast into the row. ROOM_PARTTYPE_MAX is the end marker and counts as no surface.
    int part;
    bool made;
  } cases[] = {{ROOM_PARTTYPE_FLOOR, true},
               {ROOM_PARTTYPE_CEILING, true},
               {ROOM_PARTTYPE_ROOF, true},
               {ROOM_PARTTYPE_MAX, false},
               {-1, false},
               {77, false}};
  TMBMap at;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    row->roomPart = static_cast<RoomPartType>(c.part);
    auto p = TMBGlobalFactory::CreateFurnitureProperty(90, 5000001, &at);
    EXPECT_EQ(p != nullptr, c.made);
    if (p) {
      EXPECT_EQ(p->deployType, c.part);
    }
  }
  // The loop uses EXPECT and not ASSERT, so a failed case doesn't leave the function early and
  // this restore is still reached.
  row->roomPart = kept;
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

using RecordsTest = testing::WorldTest;

// The slot is the remainder of the generation point divided by 5: 12 gives 2, 4 stays 4 and 5
// wraps to 0. C++ remainders keep the sign of the left side, so -7 gives -2 and not 3. Code that
// uses seedNumber as an index must allow for negative values.
TEST_F(RecordsTest, SeedsTakeTheirSlotFromTheGenerationPoint) {
  struct Case {
    int32_t genPoint, slot;
  } cases[] = {{12, 2}, {0, 0}, {4, 4}, {5, 0}, {-3, -3}, {-7, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.genPoint);
    auto seed = Seed::CreateBuilder()
                    .SetSguid(0x100000009LL)
                    .SetTreeNo(3)
                    .SetCatid(10001)
                    .SetLev(2)
                    .SetGenPoint(c.genPoint)
                    .SetHobby(4)
                    .SetCoolTime(1700000000.5)
                    .Build();
    TMBSeedPropertyPtr p = TMBGlobalFactory::CreateSeedProperty(*seed);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->seedNumber, c.slot);
    // The id is wider than 32 bits; cut to an int it would read 9, so this catches a narrowing
    // anywhere on the way.
    EXPECT_EQ(p->sguid, 0x100000009LL);
    EXPECT_EQ(p->tguid, 3);
    EXPECT_EQ(p->catid, 10001);
    EXPECT_EQ(p->level, 2);
    EXPECT_EQ(p->hobby, 4);
    EXPECT_EQ(p->coolTimeEnd, 1700000000.5);
    // The seed object shows the record's stage.
    TMBSeed* made = TMBGlobalFactory::CreateSeed(p);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->property(), p);
    EXPECT_EQ(made->ShownLevel(), 2);
  }
}

// A cat as the server sends it becomes one record, the same for a friend's house as for the own: a
// cat at its hobby keeps its end, its gift and concert times, and its buffs.
TEST_F(RecordsTest, ACatRecordTakesEveryFieldOfTheServersCat) {
  // Each field has its own value where a mix-up is likely: the two decorations differ, and so do
  // the cooldown, gift and concert times, so swapped fields show up.
  auto cat = Cat::CreateBuilder()
                 .SetCguid(0x100000007LL)
                 .SetCatid(10001)
                 .SetName("초코")
                 .SetInven("N")
                 .SetHead(1000001)
                 .SetBack(1000004)
                 .SetDayCount(12)
                 .SetLev(3)
                 .SetExp(40)
                 .SetOrderid(101)
                 .SetOrderbuffItemid(11000004)
                 .SetCoolTime(1700003600)
                 .SetGiftExpireTime(1700086400)
                 .SetConcertExpireTime(1700090000)
                 .AddBuff(Buff::CreateBuilder().SetItemid(11000004).SetBufftype(2).SetExpireTime(4.0e9))
                 .Build();
  const std::shared_ptr<TMBCatProperty> p = TMBGlobalFactory::CreateCatProperty(*cat);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->cuid, 0x100000007LL);
  EXPECT_EQ(p->catId, 10001);
  EXPECT_EQ(p->Name(), "초코");
  // The inventory mark "N" means the cat is out in the house and not stored.
  EXPECT_FALSE(p->isStored);
  EXPECT_EQ(p->GetDecoItemId(CATDECO_PARTTYPE_HEAD), 1000001);
  EXPECT_EQ(p->GetDecoItemId(CATDECO_PARTTYPE_BACK), 1000004);
  EXPECT_EQ(p->birthDay, 12);
  EXPECT_EQ(p->Level(), 3);
  EXPECT_EQ(p->Exp(), 40);
  EXPECT_EQ(p->orderId, 101);
  EXPECT_EQ(p->orderBuffItemId, 11000004);
  // 1700003600 goes in and 1700003600.5 comes out; a double holds the half exactly, so plain
  // equality works. The gift and concert times get no such shift.
  EXPECT_EQ(p->CoolTimeEnd(), 1700003600.5) << "stored half a second late, as every record's";
  EXPECT_EQ(p->giftExpireTime, 1700086400);
  EXPECT_EQ(p->concertExpireTime, 1700090000);
  std::vector<TMBSpecialItemBuffInfo>& buffs = p->buffContainer.GetBuffs();
  ASSERT_EQ(buffs.size(), 1u);
  EXPECT_EQ(buffs[0].itemId, 11000004);
}

TEST_F(RecordsTest, AThemeDragBuysInModeTwoWhileAThemeIsBeingBought) {
  auto plain = TMBGlobalFactory::CreateThemeDragInfo(1, 0x100000005LL, 7010002, 0);
  EXPECT_EQ(plain->type, 1);
  EXPECT_EQ(plain->guid, 0x100000005LL);
  EXPECT_EQ(plain->itemId, 7010002);
  EXPECT_EQ(plain->mode, 0);
  // The purchase flag is global and read while the drag info is made. It is cleared right after
  // that call, before the checks, so a failure can't leave it set for later tests. With the flag
  // on, the passed mode 1 becomes 2; the guid is untouched.
  TMBGlobalBinder::instance()->State()->IsThemePurchaseMode = true;
  auto buying = TMBGlobalFactory::CreateThemeDragInfo(1, 0x100000005LL, 7010002, 1);
  TMBGlobalBinder::instance()->State()->IsThemePurchaseMode = false;
  EXPECT_EQ(buying->mode, 2);
  EXPECT_EQ(buying->guid, 0x100000005LL);
}

TEST_F(RecordsTest, EachKindGetsAnEmptyKindRecordOfItsOwnAndOtherValuesNone) {
  struct Case {
    int32_t type;
    const std::type_info* kind;
  } cases[] = {
      {FURNITURE_TYPE_APPLIANCE, &typeid(TMBFurnitureApplianceProperty)},
      {FURNITURE_TYPE_FARM, &typeid(TMBFurnitureFarmProperty)},
      {FURNITURE_TYPE_DECORATION, &typeid(TMBFurnitureDecorationProperty)},
      {FURNITURE_TYPE_DESIRE, &typeid(TMBFurnitureDesireProperty)},
      {FURNITURE_TYPE_UTILITY, &typeid(TMBFurnitureUtilityProperty)},
      {FURNITURE_TYPE_MAX, nullptr},
      {-1, nullptr},
      {99, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TMBFurnitureDerivedPropertyPtr made =
        TMBFurnitureProperty::CreateDerivedProperty(static_cast<FurnitureType>(c.type));
    ASSERT_EQ(made != nullptr, c.kind != nullptr);
    if (made) {
      // typeid gives the dynamic type only when applied to the object itself, not to the smart
      // pointer, so the record is bound to a reference first.
      const auto& record = *made;
      EXPECT_EQ(typeid(record), *c.kind);
    }
  }
  auto farm = std::dynamic_pointer_cast<TMBFurnitureFarmProperty>(
      TMBFurnitureProperty::CreateDerivedProperty(FURNITURE_TYPE_FARM));
  ASSERT_NE(farm, nullptr);
  EXPECT_TRUE(farm->slots.empty());
  EXPECT_EQ(farm->buffContainer.Count(), 0u);
  EXPECT_EQ(farm->level, 0);
  auto deco = std::dynamic_pointer_cast<TMBFurnitureDecorationProperty>(
      TMBFurnitureProperty::CreateDerivedProperty(FURNITURE_TYPE_DECORATION));
  ASSERT_NE(deco, nullptr);
  EXPECT_EQ(deco->ecoPoint, 0);
  // The first farm record is still held by farm, so its address can't be reused and differing
  // pointers do prove a new record. Sharing one would mix the slots and buffs of different farms.
  EXPECT_NE(TMBFurnitureProperty::CreateDerivedProperty(FURNITURE_TYPE_FARM), farm)
      << "a new record each time";
}

TEST_F(RecordsTest, RecordsTakeKindSizeRoomPartAndEcoPointFromTheItemTable) {
  struct Case {
    int32_t item;
    FurnitureType type;
    RoomPartType part;
  } cases[] = {
      {3000001, FURNITURE_TYPE_APPLIANCE, ROOM_PARTTYPE_FLOOR},
      {4000001, FURNITURE_TYPE_FARM, ROOM_PARTTYPE_FLOOR},
      {5000001, FURNITURE_TYPE_DECORATION, ROOM_PARTTYPE_FLOOR},
      {5000002, FURNITURE_TYPE_DECORATION, ROOM_PARTTYPE_CEILING},
      {5000003, FURNITURE_TYPE_DECORATION, ROOM_PARTTYPE_ROOF},
      {8000001, FURNITURE_TYPE_DESIRE, ROOM_PARTTYPE_FLOOR},
      {10000001, FURNITURE_TYPE_UTILITY, ROOM_PARTTYPE_FLOOR},
      {10000002, FURNITURE_TYPE_UTILITY, ROOM_PARTTYPE_FLOOR},
  };
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TMBMap at(203);
    TMBFurniturePropertyPtr p = TMBGlobalFactory::CreateFurnitureProperty(9, c.item, &at);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fguid, 9);
    EXPECT_EQ(p->id, c.item);
    EXPECT_EQ(p->type, c.type);
    EXPECT_EQ(p->deployType, c.part);
    EXPECT_EQ(p->map.Value(), 203);
    const auto* row = dynamic_cast<const TMBFurnitureMetaDataBase*>(items.GetData(c.item));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(p->size.x, static_cast<float>(row->size)) << "the width as the table gives it";
    EXPECT_EQ(p->size.y, 0.0f) << "never set";
    ASSERT_NE(p->derivedProperty, nullptr);
    // A blank record of the expected kind serves as the yardstick: only the dynamic types are
    // compared, since the one held by p may already be filled from the table.
    TMBFurnitureDerivedPropertyPtr fresh = TMBFurnitureProperty::CreateDerivedProperty(c.type);
    ASSERT_NE(fresh, nullptr);
    const auto& held = *p->derivedProperty;
    const auto& expected = *fresh;
    EXPECT_EQ(typeid(held), typeid(expected));
    EXPECT_EQ(p->Farm() != nullptr, c.type == FURNITURE_TYPE_FARM);
    const TMBDecorationMetaData* deco = items.GetDecorationData(c.item);
    ASSERT_EQ(deco != nullptr, c.type == FURNITURE_TYPE_DECORATION);
    if (deco) {
      // A blank decoration record starts with 0 points, so a table value of 0 would let the next
      // check pass even if nothing had been copied.
      ASSERT_NE(deco->decoPoint, 0) << "a point that shows where it was read from";
      EXPECT_EQ(p->Derived<TMBFurnitureDecorationProperty>()->ecoPoint, deco->decoPoint);
    }
    // Asking a piece of another kind for its eco points is allowed and gives 0, so callers needn't
    // check the kind first.
    EXPECT_EQ(p->EcoPoint(), deco ? deco->decoPoint : 0);
  }
  // No row, or a row that is not furniture: no record.
  for (int32_t item : {0, -5, 2000001, 5999999, 9999999, 11000000}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(TMBGlobalFactory::CreateFurnitureProperty(9, item, nullptr), nullptr);
  }
}

TEST_F(RecordsTest, EachKindGetsItsBehaviour) {
  struct Case {
    FurnitureType type;
    const char* component;
  } cases[] = {
      {FURNITURE_TYPE_APPLIANCE, "TMBFurnitureAppliance"},   {FURNITURE_TYPE_FARM, "TMBFurnitureFarm"},
      {FURNITURE_TYPE_DECORATION, "TMBFurnitureDecoration"}, {FURNITURE_TYPE_DESIRE, "TMBFurnitureDesire"},
      {FURNITURE_TYPE_UTILITY, "TMBFurnitureUtility"},       {FURNITURE_TYPE_MAX, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // A new object for each kind keeps the behaviour added in one round from being present in the
    // next.
    engine::SceneObject* o = rt_->CreateObject("Piece");
    TMBFurnitureBase* f = TMBGlobalFactory::AddFurnitureComponent(o, c.type);
    EXPECT_EQ(f != nullptr, c.component != nullptr);
    if (f) {
      EXPECT_EQ(f->TypeName(), c.component);
    }
  }
  // A null object is answered with null even when the kind is valid.
  EXPECT_EQ(TMBGlobalFactory::AddFurnitureComponent(nullptr, FURNITURE_TYPE_FARM), nullptr);
}

}  // namespace
}  // namespace tmb
