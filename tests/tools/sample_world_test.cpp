// The sample world against the sample tables: every id it uses is a row of the right kind, every
// placed piece stands on free tiles of a room the world has, and the player could own all of it at
// the world's level. A world that broke one of these would make the client skip or repair records.

#include "tools/game_server/sample_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_util.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "protocol/bistro.tmb.h"
#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "protocol/quest.tmb.h"
#include "protocol/shop.tmb.h"
#include "sample_tables.h"
#include "tests/paths.h"

namespace tmb {
namespace {

using loopback::SampleWorld;

class ToolsSampleWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadSampleTablesOnce();
    world_.dataFolder = std::filesystem::path(TMB_SOURCE_DIR) / "tools" / "sample_data";
  }
  const TMBGlobalItemMetaData& Items() const { return TMBMetaDataBinder::instance().itemMetaData(); }
  // The room's roof, wall and floor are room themes of those parts.
  void ExpectThemePartsKnown(const SampleWorld::RoomRow& r) const {
    const std::pair<int32_t, RoomThemePartType> parts[] = {{r.roof, ROOMTheme_PARTTYPE_ROOF},
                                                           {r.wall, ROOMTheme_PARTTYPE_WALL},
                                                           {r.floor, ROOMTheme_PARTTYPE_TILE}};
    for (const auto& [id, part] : parts) {
      EXPECT_NE(Items().GetRoomThemeData(id), nullptr) << id;
      EXPECT_EQ(TMBRoomThemeMetaData::GetRoomThemePartType(id), part) << id;
    }
  }
  SampleWorld world_;
};

TEST_F(ToolsSampleWorld, PlayerLevelHoldsTheRoomsAndCats) {
  auto& tables = TMBMetaDataBinder::instance();
  const TMBLevelData* level = tables.levelTableMetaData().GetLevelTable(world_.player.lev);
  const TMBLevelData* next = tables.levelTableMetaData().GetLevelTable(world_.player.lev + 1);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_GE(world_.player.exp, level->exp);
  EXPECT_LT(world_.player.exp, next->exp);
  EXPECT_EQ(world_.checkedInfo.lev, world_.player.lev);
  EXPECT_LE(world_.friends.size(), static_cast<size_t>(level->friendCount));

  // Rooms are numbered by ascending rguid, each wears theme items of its parts, and the level and
  // decoration points open it; one more room is left to unlock.
  std::vector<SampleWorld::RoomRow> rooms = world_.rooms;
  std::sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.rguid < b.rguid; });
  for (size_t i = 0; i < rooms.size(); ++i) {
    const auto& r = rooms[i];
    SCOPED_TRACE(r.rguid);
    EXPECT_EQ(r.roomNo, static_cast<int32_t>(i + 1));
    const TMBRoomTable* row = tables.roomTableMetaData().GetRoomTable(r.roomNo);
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->limit_level, world_.player.lev);
    EXPECT_LE(row->limit_deco_point, world_.player.decoPoint);
    ExpectThemePartsKnown(r);
  }
  EXPECT_LT(static_cast<int32_t>(rooms.size()), tables.roomTableMetaData().GetMaxRoomFloor());
  EXPECT_NE(Items().GetTreeData(world_.tree.theme), nullptr);
  EXPECT_NE(Items().GetTreeData(world_.tree.treeId), nullptr);

  std::set<int64_t> cguids;
  for (const auto& c : world_.cats) {
    SCOPED_TRACE(c.name);
    const TMBCatMetaData* cat = Items().GetCatData(c.catId);
    ASSERT_NE(cat, nullptr);
    EXPECT_LE(cat->limitLevel, world_.player.lev);
    EXPECT_FALSE(c.name.empty());
    EXPECT_TRUE(cguids.insert(c.cguid).second);
    if (c.head) {
      const TMBCatDecoMetaData* head = Items().GetCatDecoData(c.head);
      ASSERT_NE(head, nullptr);
      EXPECT_EQ(head->decoPart, CATDECO_PARTTYPE_HEAD);
    }
  }
  // The house's limit holds the cats in the house; those in the storage wait outside it.
  const auto inHouse =
      std::count_if(world_.cats.begin(), world_.cats.end(), [](const auto& c) { return !c.stored; });
  EXPECT_LE(static_cast<int32_t>(inHouse), tables.constTableMetaData().GetConstantInt("CAT_MAX_COUNT_TREE"));
}

// The house's decoration points as the client counts them: the placed decorations, the rooms' themes
// and the tree.
int32_t HouseDecoPoints(const SampleWorld& world, const TMBGlobalItemMetaData& items) {
  int32_t sum = 0;
  for (const auto& f : world.furniture)
    if (const TMBDecorationMetaData* deco = items.GetDecorationData(f.furnitureId); deco && f.map != 0)
      sum += deco->decoPoint;
  for (const auto& r : world.rooms)
    for (int32_t id : {r.roof, r.wall, r.floor})
      if (const TMBRoomThemeMetaData* theme = items.GetRoomThemeData(id)) sum += theme->deco_point;
  if (const TMBTreeMetaData* tree = items.GetTreeData(world.tree.theme)) sum += tree->deco_point;
  return sum;
}

// Every piece is of its record's kind, every farm holds the slots of its level with products of its own,
// and every placed piece stands on free tiles of its room's surface.
void ExpectFurnitureOfItsRecordOnFreeTiles(const SampleWorld& world, const TMBGlobalItemMetaData& items) {
  using Record = SampleWorld::Record;
  std::set<int64_t> guids;
  // (room, surface) -> tiles taken
  std::map<std::pair<int32_t, int>, std::vector<bool>> taken;
  for (const auto& f : world.furniture) {
    SCOPED_TRACE(f.guid);
    EXPECT_TRUE(guids.insert(f.guid).second);
    const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(items.GetData(f.furnitureId));
    ASSERT_NE(base, nullptr) << f.furnitureId;
    const ItemType type = TMBGlobalItemMetaData::GetItemType(f.furnitureId);
    switch (f.record) {
      case Record::Appliance:
        EXPECT_TRUE(type == ITEM_TYPE_APPLIANCE || type == ITEM_TYPE_DESIRE);
        break;
      case Record::Farm:
        EXPECT_EQ(type, ITEM_TYPE_FARM);
        break;
      case Record::Decoration:
        EXPECT_EQ(type, ITEM_TYPE_DECORATION);
        break;
      case Record::Utility:
        EXPECT_EQ(type, ITEM_TYPE_UTILITY);
        break;
    }
    if (const TMBFarmMetaData* farm = items.GetFarmData(f.furnitureId)) {
      EXPECT_EQ(static_cast<int32_t>(f.slots.size()),
                farm->defaultSlotCount + (f.lev - 1) * farm->upgradeIncrease);
      for (const auto& s : f.slots) {
        if (!s.item) continue;
        const TMBProductMetaData* product = items.GetProductData(s.item);
        ASSERT_NE(product, nullptr) << s.item;
        EXPECT_EQ(product->farm, f.furnitureId) << s.item;
        EXPECT_LE(product->limitLevel, world.player.lev);
      }
    } else {
      EXPECT_TRUE(f.slots.empty());
    }
    if (f.map == 0) continue;
    const int32_t room = f.map / 100, first = f.map % 100;
    EXPECT_GE(room, 1);
    EXPECT_LE(room, static_cast<int32_t>(world.rooms.size()));
    const auto* deco = dynamic_cast<const TMBDecorationMetaData*>(base);
    const RoomPartType surface = deco ? deco->roomPart : ROOM_PARTTYPE_FLOOR;
    const int width = surface == ROOM_PARTTYPE_ROOF ? 8 : 14;
    const int size = std::max(1, base->size);
    ASSERT_LE(first + size, width) << "beyond the surface";
    auto& tiles = taken[{room, surface}];
    tiles.resize(static_cast<size_t>(width));
    for (int t = first; t < first + size; ++t) {
      EXPECT_FALSE(tiles[static_cast<size_t>(t)]) << "tile " << t << " of room " << room << " taken twice";
      tiles[static_cast<size_t>(t)] = true;
    }
  }
}

// The log-in's decoration points are the house's own, counted as the client counts them, and they
// reach what the last room asked for.
TEST_F(ToolsSampleWorld, DecorationPointsAreTheHousesSum) {
  ASSERT_NE(Items().GetTreeData(world_.tree.theme), nullptr);
  // No cat's skill changes the sum.
  for (const auto& c : world_.cats) {
    const TMBCatMetaData* cat = Items().GetCatData(c.catId);
    ASSERT_NE(cat, nullptr);
    EXPECT_NE(cat->passiveType, PASSIVE_DECO_POINT);
    EXPECT_NE(cat->passiveTypeMaxLevel, PASSIVE_DECO_POINT);
  }
  EXPECT_EQ(world_.player.decoPoint, HouseDecoPoints(world_, Items()));
}

TEST_F(ToolsSampleWorld, FurnitureIsOfItsRecordAndStandsOnFreeTiles) {
  ExpectFurnitureOfItsRecordOnFreeTiles(world_, Items());
}

// The large house: the sample house's rooms and pieces, and more rooms dressed in themes of their parts
// up to 20, with decorations on free tiles up to 200 pieces; the decoration points are its own, and its
// item list holds each room's three theme piles, no pile's guid twice.
TEST_F(ToolsSampleWorld, TheLargeHouseHoldsTwentyRoomsAndTwoHundredPiecesOnFreeTiles) {
  const SampleWorld sample;
  world_.MakeLargeHouse();
  ASSERT_EQ(world_.rooms.size(), SampleWorld::kLargeHouseRooms);
  ASSERT_EQ(world_.furniture.size(), SampleWorld::kLargeHouseFurniture);
  for (size_t i = 0; i < sample.furniture.size(); ++i)
    EXPECT_EQ(world_.furniture[i].guid, sample.furniture[i].guid);
  std::set<int64_t> rguids;
  for (size_t i = 0; i < world_.rooms.size(); ++i) {
    const auto& r = world_.rooms[i];
    EXPECT_EQ(r.roomNo, static_cast<int32_t>(i + 1));
    EXPECT_TRUE(rguids.insert(r.rguid).second);
    if (i > 0) {
      EXPECT_GT(r.rguid, world_.rooms[i - 1].rguid) << "numbered by ascending rguid";
    }
    ExpectThemePartsKnown(r);
  }
  ExpectFurnitureOfItsRecordOnFreeTiles(world_, Items());
  EXPECT_EQ(world_.player.decoPoint, HouseDecoPoints(world_, Items()));
  const std::vector<SampleWorld::ItemRow> themes = world_.ThemePieces();
  EXPECT_EQ(themes.size(), 3 * SampleWorld::kLargeHouseRooms);
  std::set<int64_t> piles;
  for (const auto& list : {world_.goods, themes})
    for (const auto& pile : list) EXPECT_TRUE(piles.insert(pile.iguid).second) << pile.iguid;
  // The lists the server answers are read from the one inventory, the new rooms' piles and pieces in it.
  EXPECT_EQ(world_.ItemList()->ItemCount(), static_cast<int32_t>(world_.goods.size() + themes.size()));
  const auto furniture = world_.FurnitureList();
  EXPECT_EQ(static_cast<size_t>(furniture->ApplianceCount() + furniture->FarmCount() +
                                furniture->DecorationCount() + furniture->UtilityCount()),
            SampleWorld::kLargeHouseFurniture);
}

TEST_F(ToolsSampleWorld, ItemsQuestsAndSocialRecordsNameRealRows) {
  auto& tables = TMBMetaDataBinder::instance();
  std::set<int64_t> iguids;
  for (const auto& list : {world_.goods, world_.ThemePieces()}) {
    for (const auto& i : list) {
      SCOPED_TRACE(i.iguid);
      EXPECT_TRUE(iguids.insert(i.iguid).second);
      const TMBItemMetaDataBase* row = Items().GetData(i.itemId);
      ASSERT_NE(row, nullptr) << i.itemId;
      EXPECT_GT(i.cnt, 0);
      if (row->pileCntMax > 0) {
        EXPECT_LE(i.cnt, row->pileCntMax);
      }
    }
  }
  // Every room part has a pile of its own.
  EXPECT_EQ(world_.ThemePieces().size(), 3 * world_.rooms.size());

  // The quests are the cats' own, those of the cats held won, the tutorial quests the server keeps,
  // done, and the garden quest and the collection's first reward under way.
  std::set<int64_t> qguids;
  for (const auto& q : world_.quests) {
    SCOPED_TRACE(q.questId);
    qguids.insert(q.qguid);
    const bool tutorial = q.questId >= 3000000 && q.questId < 4000000;
    if (tutorial || q.questId == 2000107 || q.questId == 2900000) {
      EXPECT_EQ(q.complete, tutorial ? "Y" : "N");
      continue;
    }
    const TMBCatMetaData* owner = nullptr;
    for (const auto* row : Items().GetCollection(ITEM_TYPE_CAT))
      if (const auto* cat = dynamic_cast<const TMBCatMetaData*>(row); cat && cat->getQuestId == q.questId)
        owner = cat;
    ASSERT_NE(owner, nullptr);
    const bool held = std::any_of(world_.cats.begin(), world_.cats.end(),
                                  [&](const auto& c) { return c.catId == owner->itemId; });
    EXPECT_EQ(q.complete == "Y", held);
    if (!held) {
      EXPECT_LE(owner->limitLevel, world_.player.lev);
    }
  }
  for (const auto& c : world_.questComponents) {
    EXPECT_TRUE(qguids.count(c.qguid)) << c.qcguid;
    auto q = std::find_if(world_.quests.begin(), world_.quests.end(),
                          [&](const auto& q) { return q.qguid == c.qguid; });
    ASSERT_NE(q, world_.quests.end());
    EXPECT_EQ(q->questId, c.questId);
  }

  for (const auto& f : world_.fruits)
    EXPECT_NE(tables.cashShopMetaData().GetUsingCashShopId(f.cashShopId), nullptr);
  for (const auto& p : world_.pigCat) {
    const TMBPigCatGenMetaData* dish = tables.pigCatMetaData().Find(p.itemId);
    ASSERT_NE(dish, nullptr) << p.itemId;
    EXPECT_GE(p.cnt, dish->cnt_min);
    EXPECT_LE(p.cnt, dish->cnt_max);
  }

  // Whatever friends left names a friend of the list.
  std::set<std::string> friends;
  for (const auto& f : world_.friends) EXPECT_TRUE(friends.insert(f.kakaoid).second) << f.kakaoid;
  auto known = [&](const std::string& k) { return k.empty() || friends.count(k) > 0; };
  // A help in the player's house names one of the player's cats in the house or a farm standing there.
  for (const auto& h : world_.homeHelps) {
    EXPECT_TRUE(known(h.fromKakaoid)) << h.hguid;
    const bool cat = std::any_of(world_.cats.begin(), world_.cats.end(),
                                 [&](const auto& c) { return c.catId == h.itemId && !c.stored; });
    const bool farm = std::any_of(world_.furniture.begin(), world_.furniture.end(), [&](const auto& f) {
      return f.record == SampleWorld::Record::Farm && f.furnitureId == h.itemId && f.map != 0;
    });
    EXPECT_TRUE(cat || farm) << h.hguid;
  }
  EXPECT_TRUE(known(world_.myHelps.front().kakaoid));
  for (const auto& g : world_.gifts) {
    EXPECT_TRUE(known(g.fromKakaoid)) << g.gguid;
    if (g.itemId) {
      EXPECT_NE(Items().GetData(g.itemId), nullptr) << g.gguid;
    }
  }
  for (const auto& m : world_.mails) {
    // Beside friends, the mail man and the player's cats write letters; a cat's names its kind.
    if (TMBGlobalUtil::IsCatRewardKakaoId(m.fromKakaoid)) {
      EXPECT_TRUE(std::any_of(world_.cats.begin(), world_.cats.end(), [&](const auto& c) {
        return std::to_string(c.catId) == m.fromNickname;
      })) << m.mguid;
    } else {
      EXPECT_TRUE(known(m.fromKakaoid) || TMBGlobalUtil::IsMailManKakaoId(m.fromKakaoid)) << m.mguid;
    }
    if (m.itemId) {
      EXPECT_NE(Items().GetData(m.itemId), nullptr) << m.mguid;
    }
  }
  for (const auto& v : world_.visitorBook) EXPECT_TRUE(known(v.fromKakaoid)) << v.vguid;
}

TEST_F(ToolsSampleWorld, SummaryFollowsTheRows) {
  // A world changed by a test changes its summary with it: one source of truth.
  SampleWorld smaller = world_;
  smaller.rooms.pop_back();
  smaller.cats.erase(smaller.cats.begin());
  smaller.furniture.push_back({699, 5000006, SampleWorld::Record::Decoration, 0, 1, {}});
  smaller.visitorBook.push_back({1799, "N", "안녕", "friend-dubu", "두부"});
  const auto a = world_.Expect(), b = smaller.Expect();
  EXPECT_EQ(b.rooms, a.rooms - 1);
  EXPECT_EQ(b.themePieces, a.themePieces - 3);
  EXPECT_EQ(b.items, a.items - 3);
  EXPECT_EQ(b.storedFurniture, a.storedFurniture + 1);
  EXPECT_EQ(b.placedFurniture, a.placedFurniture);
  EXPECT_EQ(b.catNames, std::vector<std::string>(a.catNames.begin() + 1, a.catNames.end()));
  EXPECT_EQ(b.unreadVisitorBook, a.unreadVisitorBook + 1);
}

// A brand-new account: made after the rules were, it makes them again from its rows. No cat is held or
// grows, no tutorial quest is on record, the cat house waits in the inventory, and an unknown device
// signs in with an empty nickname; the vegetable patch is idle. The tutorial's road then holds on the server:
// the first quest, the tutorial cat's own quest once that is done, and the cat it brings, the first of the
// house.
TEST_F(ToolsSampleWorld, ANewPlayersWorldHoldsNoCatNoTutorialAndItsCatComesThroughItsQuest) {
  using S = M_RpyStartQuest::Types::Result;
  using C = M_RpyCompleteQuest::Types::Result;
  const size_t rooms = world_.rooms.size(), friends = world_.friends.size();
  ASSERT_FALSE(world_.Cats()->CatsNow().empty());
  world_.MakeNewPlayer();
  EXPECT_TRUE(world_.Cats()->CatsNow().empty());
  EXPECT_TRUE(world_.Garden()->Seeds().empty());
  EXPECT_EQ(world_.player.flags.find('T'), std::string::npos);
  EXPECT_EQ(world_.Screens()->Level(), 1);
  const auto quests = nlohmann::json::parse(world_.Quests()->StateJson());
  for (const auto& q : quests["quests"]) {
    const int32_t id = q["questid"].get<int32_t>();
    EXPECT_FALSE(id >= 3000000 && id <= 3999999) << id;
  }
  const auto house = nlohmann::json::parse(world_.HouseEdits()->Describe());
  bool catHouseStored = false;
  for (const auto& p : house["pieces"])
    if (p["guid"] == SampleWorld::kCatHouseGuid) catHouseStored = p["item"] == 3000006 && p["map"] == 0;
  EXPECT_TRUE(catHouseStored) << house["pieces"].dump();
  for (const auto& f : world_.furniture) {
    if (f.furnitureId != SampleWorld::kTutorialPatchId) continue;
    const auto patch = world_.Farms()->FarmNow(f.guid);
    ASSERT_TRUE(patch.has_value());
    for (const auto& slot : patch->slots) EXPECT_EQ(slot.item, 0) << "sown";
  }
  EXPECT_EQ(world_.rooms.size(), rooms);
  EXPECT_EQ(world_.friends.size(), friends);
  EXPECT_EQ(world_.Profiles()->SignIn("guest-new").nickname, "");

  auto start = [&](int32_t id) {
    return world_.Quests()->Start(
        *M_ReqStartQuest::CreateBuilder().SetQuestid(id).SetComponentCnt(1).Build());
  };
  auto complete = [&](int64_t qguid) {
    return world_.Quests()->Complete(*M_ReqCompleteQuest::CreateBuilder().SetQguid(qguid).Build());
  };
  const int32_t catQuest = 7300;
  EXPECT_EQ(start(3000002)->Result(), S::RESULT_FAIL_CHECH_CONDITION) << "the first quest comes first";
  EXPECT_EQ(start(catQuest)->Result(), S::RESULT_FAIL_CHECH_CONDITION);
  const auto first = start(3000001);
  ASSERT_EQ(first->Result(), S::RESULT_SUCCESS);
  ASSERT_EQ(complete(first->Quest().Qguid())->Result(), C::RESULT_SUCCESS);
  EXPECT_EQ(start(3000008)->Result(), S::RESULT_FAIL_CHECH_CONDITION) << "the last waits for the cat";
  const auto cat = start(catQuest);
  ASSERT_EQ(cat->Result(), S::RESULT_SUCCESS);
  // Its step is met once the cat's entrance is done.
  const auto entrance = start(3000002);
  ASSERT_EQ(entrance->Result(), S::RESULT_SUCCESS);
  ASSERT_EQ(complete(entrance->Quest().Qguid())->Result(), C::RESULT_SUCCESS);
  ASSERT_EQ(cat->ComponentCount(), 1);
  const QuestComponent& step = cat->GetComponent(0);
  const auto met = world_.Quests()->UpdateComponent(*M_ReqUpdateQuestComponent::CreateBuilder()
                                                         .SetComponent(QuestComponent::CreateBuilder()
                                                                           .SetQcguid(step.Qcguid())
                                                                           .SetQguid(step.Qguid())
                                                                           .SetQuestid(catQuest)
                                                                           .SetNo(step.No())
                                                                           .SetComplete("Y")
                                                                           .SetCnt(step.Cnt() + 1)
                                                                           .Build())
                                                         .Build());
  ASSERT_EQ(met->Result(), M_RpyUpdateQuestComponent::Types::Result::RESULT_SUCCESS)
      << "the entrance is done";
  const auto brought = complete(cat->Quest().Qguid());
  ASSERT_EQ(brought->Result(), C::RESULT_SUCCESS);
  ASSERT_EQ(brought->CatCount(), 1);
  EXPECT_EQ(brought->GetCat(0).Catid(), 50002);
  ASSERT_EQ(world_.Cats()->CatsNow().size(), 1u);
  EXPECT_EQ(world_.Cats()->CatsNow().front().catId, 50002);
}

// The cats' replies tell the hearts' clock the garden keeps: hearts spent below the maximum start
// the next heart's time, which every later reply carries until it comes; a full purse has none
// coming.
TEST_F(ToolsSampleWorld, TheCatsRepliesCarryTheNextHeartTimeTheGardenKeeps) {
  const auto cats = world_.Cats();
  const auto keeping = world_.CatKeeping();
  const auto garden = world_.Garden();
  auto reward = cats->Reward(*M_ReqRewardCat::CreateBuilder().SetCguid(901).Build());
  ASSERT_EQ(reward->Result(), M_RpyRewardCat::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(reward->HeartCoolTime(), 0) << "five hearts of five";

  auto order = cats->Order(*M_ReqOrderCat::CreateBuilder().SetCguid(901).SetOrderid(101).Build());
  ASSERT_EQ(order->Result(), M_RpyOrderCat::Types::Result::RESULT_SUCCESS);
  ASSERT_LT(order->Heart(), world_.player.maxHeart);
  const double next = garden->HeartsNow().coolTime;
  EXPECT_GE(next, world_.serverTime + world_.player.heartTime) << "a heart's time from the spending";
  EXPECT_DOUBLE_EQ(order->HeartCoolTime(), next);

  auto wish = cats->Interact(*M_ReqInteractCat::CreateBuilder().SetCguid(903).SetInteractType(2).Build());
  ASSERT_EQ(wish->Result(), M_RpyInteractCat::Types::Result::RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(wish->HeartCoolTime(), next);
  EXPECT_EQ(wish->HeartTime(), world_.player.heartTime);
  auto stored = keeping->Store(*M_ReqInvenCat::CreateBuilder().SetCguid(902).Build());
  ASSERT_EQ(stored->Result(), M_RpyInvenCat::Types::Result::RESULT_SUCCESS);
  EXPECT_DOUBLE_EQ(stored->HeartCoolTime(), next);
}

// The item and furniture lists every later log-in asks for are the ones the rules change: a pile sold
// whole is gone from the list and a second sale of it is refused; a sold decoration is gone; a box's
// prizes (a decoration, carrots on the held pile) and a new room's theme piles are there.
TEST_F(ToolsSampleWorld, TheItemAndFurnitureListsAreTheOnesTheRulesChange) {
  auto pile = [&](int64_t iguid) -> int32_t {
    const auto list = world_.ItemList();
    for (const auto& i : list->ItemList())
      if (i->Iguid() == iguid) return i->Cnt();
    return 0;
  };
  auto piles = [&](int32_t itemId) {
    const auto list = world_.ItemList();
    int32_t n = 0;
    for (const auto& i : list->ItemList()) n += i->Itemid() == itemId ? 1 : 0;
    return n;
  };
  auto decoration = [&](int64_t dguid) {
    const auto list = world_.FurnitureList();
    for (const auto& d : list->DecorationList())
      if (d->Dguid() == dguid) return d->Furnitureid();
    return 0;
  };
  const auto& goods = world_.goods;
  const auto potatoes =
      std::find_if(goods.begin(), goods.end(), [](const auto& g) { return g.iguid == 708; });
  ASSERT_NE(potatoes, goods.end());
  ASSERT_EQ(pile(708), potatoes->cnt);
  ASSERT_EQ(world_.ItemList()->ItemCount(), static_cast<int32_t>(world_.Expect().items));
  ASSERT_EQ(decoration(629), 5000010);

  auto sell = [&] {
    return world_.Shops()->Sell(
        *M_ReqSellItem::CreateBuilder()
             .AddItem(Item::CreateBuilder().SetIguid(708).SetItemid(2000004).SetCnt(12))
             .AddDecoration(Decoration::CreateBuilder().SetDguid(629).SetFurnitureid(5000010))
             .Build());
  };
  ASSERT_EQ(sell()->Result(), M_RpySellItem::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(pile(708), 0) << "the whole pile was sold";
  EXPECT_EQ(decoration(629), 0);
  EXPECT_EQ(sell()->Result(), M_RpySellItem::Types::Result::RESULT_FAIL_INVALID_ITEM);

  // The decoration 5000013 first, then one carrot onto the three held.
  world_.LuckyBoxes()->DrawNext({0, 2});
  world_.Farms()->Grant(0, 0, 10, 0);
  int64_t won = 0;
  for (int box = 0; box < 2; ++box) {
    const auto r = world_.LuckyBoxes()->Give(*M_ReqGiveLuckyBox::CreateBuilder().SetBoxid(1).Build());
    ASSERT_EQ(r->Result(), M_RpyGiveLuckyBox::Types::Result::RESULT_SUCCESS) << box;
    if (r->HasDecoration()) won = r->Decoration().Dguid();
  }
  ASSERT_NE(won, 0);
  EXPECT_EQ(decoration(won), 5000013);
  EXPECT_EQ(pile(701), 4);

  const int32_t roofs = piles(7000003);
  const auto unlocked = world_.HouseEdits()->Unlock(*M_ReqUnlockRoom::CreateBuilder().SetFloor(5).Build());
  ASSERT_EQ(unlocked->Result(), M_RpyUnlockRoom::Types::Result::RESULT_SUCCESS);
  ASSERT_EQ(unlocked->ItemCount(), 3);
  for (const auto& i : unlocked->ItemList()) EXPECT_EQ(pile(i->Iguid()), 1) << i->Itemid();
  EXPECT_EQ(piles(7000003), roofs + 1) << "the new room's roof is a pile of its own";
}

// A friend unfollowed is no friend to any rule: what the rules held of the friend at the start lets
// no friend action through, and following again opens it once more.
TEST_F(ToolsSampleWorld, AFriendActionOnAPlayerUnfollowedIsRefusedUntilFollowedAgain) {
  const struct {
    const char* action;
    std::string friendId;
    std::function<int32_t()> act;
    int32_t refused, allowed;
  } cases[] = {
      {"an order at the friend's bistro", "friend-chorong",
       [&] {
         return static_cast<int32_t>(
             world_.Bistro()
                 ->Place(*M_ReqOrderMenu::CreateBuilder().SetKakaoid("friend-chorong").SetMenuid(1).Build())
                 ->Result());
       },
       static_cast<int32_t>(M_RpyOrderMenu::Types::Result::RESULT_FAIL_CANT_FIND_KAKAOID),
       static_cast<int32_t>(M_RpyOrderMenu::Types::Result::RESULT_SUCCESS)},
      {"a letter to the friend", "friend-chorong",
       [&] {
         return static_cast<int32_t>(world_.MailBox()
                                         ->Send(*M_ReqSendMail::CreateBuilder()
                                                     .SetKakaoid("friend-chorong")
                                                     .SetMailtype("N")
                                                     .SetMessage("안녕")
                                                     .Build(),
                                                0)
                                         ->Result());
       },
       static_cast<int32_t>(M_RpySendMail::Types::Result::RESULT_FAIL_INVALID_KAKAOID),
       static_cast<int32_t>(M_RpySendMail::Types::Result::RESULT_SUCCESS)},
      {"a paid gift to the friend", "friend-chorong",
       [&] {
         return static_cast<int32_t>(
             world_.Shops()
                 ->CheckSendGift(*M_ReqCheckSendGift::CreateBuilder().SetKakaoid("friend-chorong").Build())
                 ->Result());
       },
       static_cast<int32_t>(M_RpyCheckSendGift::Types::Result::RESULT_FAIL_CANT_FIND_KAKAOID),
       static_cast<int32_t>(M_RpyCheckSendGift::Types::Result::RESULT_SUCCESS)},
      {"a look at the friend's pig cat", "friend-dubu",
       [&] {
         return static_cast<int32_t>(
             world_.PigCats()
                 ->FriendList(*M_ReqGetFriendPigCat::CreateBuilder().SetKakaoid("friend-dubu").Build())
                 ->Result());
       },
       static_cast<int32_t>(M_RpyGetFriendPigCat::Types::Result::RESULT_FAIL_CANT_FIND_KAKAOID),
       static_cast<int32_t>(M_RpyGetFriendPigCat::Types::Result::RESULT_SUCCESS)},
      {"a feed of the friend's pig cat", "friend-dubu",
       [&] {
         return static_cast<int32_t>(world_.PigCats()
                                         ->FeedFriend(*M_ReqFeedFriendPigCat::CreateBuilder()
                                                           .SetKakaoid("friend-dubu")
                                                           .SetPcguid(1951)
                                                           .SetItemid(2000001)
                                                           .SetCnt(2)
                                                           .SetIguid(701)
                                                           .Build())
                                         ->Result());
       },
       static_cast<int32_t>(M_RpyFeedFriendPigCat::Types::Result::RESULT_FAIL_CANT_FIND_KAKAOID),
       static_cast<int32_t>(M_RpyFeedFriendPigCat::Types::Result::RESULT_SUCCESS)},
  };
  const std::shared_ptr<loopback::FriendsRules> graph = world_.Friends();
  for (const auto& c : cases) {
    ASSERT_TRUE(graph->PlayerFollows(c.friendId)) << c.action;
    graph->Unfollow(*M_ReqRemoveFriend::CreateBuilder().SetKakaoid(c.friendId).Build());
    ASSERT_FALSE(graph->PlayerFollows(c.friendId)) << c.action;
    EXPECT_EQ(c.act(), c.refused) << c.action;
    graph->Follow(*M_ReqAddFriend::CreateBuilder().SetKakaoid(c.friendId).Build());
    ASSERT_TRUE(graph->PlayerFollows(c.friendId)) << c.action;
    EXPECT_EQ(c.act(), c.allowed) << c.action;
  }
}

}  // namespace
}  // namespace tmb
