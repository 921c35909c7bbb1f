/*
 * Checks the free functions in the house namespace against live player state: what can be
 * afforded, owned, placed, worn or swapped. The HouseChecksTest cases write money, gems and items
 * through the shared user info and inventory, call a check, and compare the answer on both sides
 * of a limit. Cases about themes, eco points and room space first deliver a tree list and rooms,
 * since those checks read the current house. The exchange booth case listens on the router's
 * events, and the last case builds scene objects directly on the plain world fixture.
 */
#include "world/house/house_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/ok_procedure.h"
#include "core/state_machine.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/media/rendering.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/base/timed_work.h"
#include "world/furniture/farm.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

void InstallPlayerStateSeams();

namespace {

// The farm as the checks see it: slots with a product row and a status (0 queued).
struct Slot {
  // Null stands for a slot with nothing in it, which must add neither cost nor ingredients.
  const TMBProductMetaData* product = nullptr;
  int rewardStatus = 0;
};
// The checks are called with this local type, so they reach into it by the member names slots,
// product and rewardStatus.
struct FarmCase {
  std::vector<std::shared_ptr<Slot>> slots;
};

// An ingredient id of 0 means the recipe needs none in that position.
TMBProductMetaData Product(CostType type, int32_t cost, int32_t i1 = 0, int32_t i2 = 0) {
  TMBProductMetaData p;
  p.costType = type;
  p.cost = cost;
  p.ingredient1 = i1;
  p.ingredient2 = i2;
  return p;
}

class HouseChecksTest : public testing::WorldTest {
 protected:
  // The player state seams go in ahead of the base set-up, so they are already in place while it
  // runs. A failed assertion here makes googletest skip the test body, so the cases can use info_
  // unchecked. The pointer is borrowed from the binder, not owned.
  void SetUp() override {
    InstallPlayerStateSeams();
    WorldTest::SetUp();
    info_ = binder_->UserInfo();
    ASSERT_NE(info_, nullptr);
  }
  TMBGlobalInventory& Inv() { return *house::Inventory(); }
  void Own(int64_t guid, int32_t itemId, int32_t count) {
    Inv().UpdateItem(guid, itemId, count, static_cast<ItemEvent>(0));
  }
  TMBGlobalUserInfo* info_ = nullptr;
};

TEST_F(HouseChecksTest, QueuedProductsAreCountedAgainstMoneyAndIngredients) {
  // The same ingredient fills both positions, so one such product uses two pieces of it.
  const TMBProductMetaData hundred = Product(COST_TYPE_GAMEMONEY, 100, 2000001, 2000001);
  FarmCase farm;
  farm.slots = {std::make_shared<Slot>(Slot{&hundred, 0}), std::make_shared<Slot>(Slot{&hundred, 0}),
                std::make_shared<Slot>(Slot{&hundred, 1}), std::make_shared<Slot>(Slot{&hundred, 2}),
                std::make_shared<Slot>(Slot{nullptr, 0})};
  // The two queued slots already claim 200, and one more product brings the need to 300. So 250
  // fails and exactly 300 passes, which also shows that the slots with status 1 and 2 and the
  // empty one claim nothing.
  struct Case {
    int32_t money;
    bool enough;
  } cases[] = {{250, false}, {300, true}};
  for (const Case& c : cases) {
    info_->MyInfo.SetMoney(c.money);
    EXPECT_EQ(house::HasEnoughMoney(farm, hundred), c.enough) << c.money;
  }
  // Two queued slots use the ingredient twice each.
  Own(501, 2000001, 4);
  // Four pieces are already claimed by the queue: owning 4 leaves none and fails, owning 5 leaves
  // one and passes.
  EXPECT_FALSE(house::HasEnoughIngredient(farm, hundred, 2000001));
  Own(501, 2000001, 5);
  EXPECT_TRUE(house::HasEnoughIngredient(farm, hundred, 2000001));
  EXPECT_TRUE(house::HasEnoughIngredient(farm, hundred, 0));
  // A null farm in the list is passed over, and the count of 4 comes from the first farm alone.
  std::vector<const FarmCase*> farms{&farm, nullptr};
  EXPECT_EQ(house::PreAssignedInSlotCount(farms, 2000001), 4);
  EXPECT_EQ(house::PreAssignedInSlotCount(farms, 0), 0);

  const TMBProductMetaData gems = Product(COST_TYPE_CASH, 5);
  // The queue is priced in game money, so it claims no gems: 4 falls short of the price and 5 is
  // enough.
  info_->MyInfo.SetCash(4);
  EXPECT_FALSE(house::HasEnoughMoney(farm, gems));
  info_->MyInfo.SetCash(5);
  EXPECT_TRUE(house::HasEnoughMoney(farm, gems));
}

TEST_F(HouseChecksTest, OwnedItemsAndPurchases) {
  // Id 0 means no item is required, so it counts as present even though its count is 0.
  EXPECT_TRUE(house::DoesExistItemInInventory(0));
  EXPECT_EQ(house::GetItemCount(0), 0);
  EXPECT_FALSE(house::DoesExistItemInInventory(2000001));
  Own(501, 2000001, 3);
  EXPECT_TRUE(house::DoesExistItemInInventory(2000001));
  EXPECT_EQ(house::GetItemCount(2000001), 3);
  EXPECT_EQ(house::GetItemMaxOwnCount(0), 0);
  EXPECT_EQ(house::GetItemMaxOwnCount(2999999), 0);
  // A maximum of 0 is not treated as a limit: adding one to nothing does not report an overrun.
  EXPECT_FALSE(house::MaxOwnCount(2999999, 1));
  const int32_t max = house::GetItemMaxOwnCount(2000001);
  // Keeps the amounts added below positive.
  ASSERT_GT(max, 3);
  // True means the addition would pass the maximum. With 3 owned, adding max - 3 lands exactly on
  // it and is allowed, while max - 2 goes one over.
  EXPECT_FALSE(house::MaxOwnCount(2000001, max - 3));
  EXPECT_TRUE(house::MaxOwnCount(2000001, max - 2));

  info_->MyInfo.SetMoney(100);
  info_->MyInfo.SetCash(3);
  // Prices equal to the balance pass. BUY_TYPE_KRW is measured against the 3 gems held, so 4 fails
  // and 3 passes.
  struct Case {
    int32_t buyType, price;
    bool can;
  } cases[] = {{BUY_TYPE_GAMEMONEY, 100, true}, {BUY_TYPE_GAMEMONEY, 101, false}, {BUY_TYPE_CASH, 3, true},
               {BUY_TYPE_KRW, 4, false},        {BUY_TYPE_KRW, 3, true},          {BUY_TYPE_CANT, 3, true}};
  for (const Case& c : cases)
    EXPECT_EQ(house::CanBuyIt(c.buyType, c.price), c.can) << c.buyType << " " << c.price;

  EXPECT_TRUE(house::BuyProductConditionCheck(Product(COST_TYPE_CASH, 100, 2000001)));  // cost read as money
  // The 100 coins cover this cost exactly, so the ingredient that is not owned is what fails it.
  // The next row needs no ingredient and fails for a single coin.
  EXPECT_FALSE(house::BuyProductConditionCheck(Product(COST_TYPE_GAMEMONEY, 100, 2000002)));
  EXPECT_FALSE(house::BuyProductConditionCheck(Product(COST_TYPE_GAMEMONEY, 101)));
}

// Records what the router sends and keeps the popup's OK procedure, so a case can press the button
// later by calling it.
struct PopupLog : TMBSubscriber {
  int shown = 0;
  std::string message;
  std::shared_ptr<TMBUIOKProcedure> ok;
  std::vector<int32_t> confirmed;
  void Popup(const std::string&, const std::string& m, const std::shared_ptr<TMBUIOKProcedure>& p,
             TMBUIWindowOKCancel_AutoCloseTag, const std::any&, bool) {
    ++shown;
    message = m;
    ok = p;
  }
  void Confirmed(TMBCashShopData_MoneyType t) { confirmed.push_back(static_cast<int32_t>(t)); }
};

TEST_F(HouseChecksTest, AnUnaffordableRowAsksToGoToTheExchangeBooth) {
  PopupLog log;
  router_->evt_OKCancelPopupShow.Register({&log, &PopupLog::Popup});
  router_->evt_GotoExchangeBoothConfirmed.Register({&log, &PopupLog::Confirmed});
  info_->MyInfo.SetMoney(50);
  info_->MyInfo.SetCash(0);
  TMBShopData row;
  row.itemid = 5000001;
  row.buy_type = BUY_TYPE_GAMEMONEY;
  row.buy_price = 50;
  // False means the row is affordable, and then no popup may appear; a price equal to the purse
  // still counts as affordable.
  EXPECT_FALSE(house::GotoExchangeBoothWhenCantBuyIt(row));
  EXPECT_EQ(log.shown, 0);
  row.buy_price = 51;
  EXPECT_TRUE(house::GotoExchangeBoothWhenCantBuyIt(row));
  ASSERT_EQ(log.shown, 1);
  ASSERT_NE(log.ok, nullptr);
  // Stands for the player pressing OK. The confirmed event is raised from this call, and its value
  // follows the currency of the row that opened the popup.
  log.ok->Call();
  row.buy_type = BUY_TYPE_CASH;
  EXPECT_TRUE(house::GotoExchangeBoothWhenCantBuyIt(row));
  log.ok->Call();
  EXPECT_EQ(log.confirmed, (std::vector<int32_t>{1, 2}));  // game money, then gems
  // A price near the 32-bit top becomes 2^31 as a float: still more than a smaller purse, and no more
  // than the fullest.
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t buyType, money, cash, price;
    bool asks;
  } tops[] = {{BUY_TYPE_GAMEMONEY, 50, 0, most, true},
              {BUY_TYPE_GAMEMONEY, most, 0, most, false},
              {BUY_TYPE_CASH, 0, 50, most, true}};
  for (const auto& c : tops) {
    info_->MyInfo.SetMoney(c.money);
    info_->MyInfo.SetCash(c.cash);
    row.buy_type = c.buyType;
    row.buy_price = c.price;
    EXPECT_EQ(house::GotoExchangeBoothWhenCantBuyIt(row), c.asks)
        << c.buyType << " " << c.money << " " << c.price;
  }
  // Takes out the same subscriber and method pairs that were registered, as log is a local about
  // to go out of scope.
  router_->evt_OKCancelPopupShow.UnRegister({&log, &PopupLog::Popup});
  router_->evt_GotoExchangeBoothConfirmed.UnRegister({&log, &PopupLog::Confirmed});
}

TEST_F(HouseChecksTest, ThemeItemsAreHandedOutOncePerRoomAndFallBackToTheDefault) {
  testing::DeliverTreeList(6000001);
  testing::DeliverThreeRooms();  // rooms at the same floor item 7020001: rooms 2 and 3
  auto& rooms = house::Trees()->RoomProperties();
  ASSERT_EQ(rooms.size(), 3u);
  // Clears the worn guids so that no delivered room already holds one of the items added below.
  for (auto& r : rooms) r->floorId = r->wallId = r->roofId = 0;
  // Two theme items of floor 7020001 (one pile of two), one of each default wall and roof.
  Own(0x100000005LL, 7020001, 2);
  Own(0x300000001LL, 7010017, 1);
  Own(0x300000002LL, 7000001, 1);
  // The copies are written back one at a time, so while the first room is reassigned the second
  // still wears nothing.
  TMBTreeRoomProperty a = *rooms[1], b = *rooms[2];
  a.floorItemId = b.floorItemId = 7020001;
  a.wallItemId = 7010001;  // not owned
  b.wallItemId = 7010017;
  a.roofItemId = b.roofItemId = 7000001;
  // A result of -1 means no unworn item of that id is left.
  EXPECT_NE(house::AssignThemeGuid(7020001), -1);

  *rooms[1] = a;
  EXPECT_FALSE(house::ReassignRoomThemePartGuid(*rooms[1]));  // its wall 7010001 is not owned
  EXPECT_EQ(rooms[1]->wallItemId, TMBGlobalRoomTableMetaData::DEFAULT_WALL_ITEM_ID);
  EXPECT_NE(rooms[1]->wallId, -1);  // the default wall it fell back to
  const int64_t firstFloor = rooms[1]->floorId;
  EXPECT_NE(firstFloor, -1);
  // A guid counts as worn only for the part it is worn on: the floor's guid gives false when asked
  // about as a wall, and also for part value 3.
  EXPECT_TRUE(house::IsAlreadyEquipped(firstFloor, ROOMTheme_PARTTYPE_TILE));
  EXPECT_FALSE(house::IsAlreadyEquipped(firstFloor, ROOMTheme_PARTTYPE_WALL));
  EXPECT_FALSE(house::IsAlreadyEquipped(firstFloor, static_cast<RoomThemePartType>(3)));

  *rooms[2] = b;
  EXPECT_FALSE(house::ReassignRoomThemePartGuid(*rooms[2]));
  EXPECT_NE(rooms[2]->floorId, -1);
  // Each item in a pile gets a guid of its own, so one pile of two can dress two rooms. With both
  // worn, the next request gives -1.
  EXPECT_NE(rooms[2]->floorId, firstFloor);  // the pile's second item
  EXPECT_EQ(rooms[2]->wallId, -1);           // the only default wall is worn by the other room
  EXPECT_EQ(house::AssignThemeGuid(7020001), -1);

  // A locked room's parts never count as worn.
  rooms[2]->isLock = true;
  // Locking the second room frees its floor item, so the request that just failed succeeds again.
  EXPECT_NE(house::AssignThemeGuid(7020001), -1);
}

TEST_F(HouseChecksTest, DefaultAndPurchasableThemes) {
  TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
  testing::LoadSampleTables({&t.shopItemContainer(), &t.luckyBoxMetaData()});
  // The sample shop sells every theme, floor 7020001 among them.
  Own(0x100000005LL, 7020001, 1);
  const TMBThemeItem* sold = Inv().GetThemeUsingItemId(7020001);
  ASSERT_NE(sold, nullptr);
  EXPECT_FALSE(house::IsDefaultTheme(sold->guid));
  EXPECT_TRUE(house::IsPurchasableTheme(sold->guid));
  EXPECT_FALSE(house::IsDefaultTheme(424242)) << "no theme item of that guid";
  EXPECT_FALSE(house::IsPurchasableTheme(424242));
  // Neither sold nor won: a theme that comes with the house.
  const TMBGlobalShopItemContainer noShop;
  const TMBGlobalLuckyBoxTableMetaData noBoxes;
  EXPECT_TRUE(house::IsDefaultThemeItem(7020001, noShop, noBoxes));
  EXPECT_FALSE(house::IsDefaultThemeItem(7020001, t.shopItemContainer(), noBoxes));
}

TEST_F(HouseChecksTest, EcoPointAddsPlacedDecorationsUnlockedRoomThemesAndTheTree) {
  testing::DeliverTreeList(6000001);
  testing::DeliverFurnitureAndItems();
  testing::DeliverThreeRooms();
  house::UpdateEcoPoint();
  // The baseline that later totals are compared with; the same sum must reach both the player and
  // the scene info.
  const int32_t all = info_->MyInfo.EcoPoint();
  EXPECT_EQ(info_->SceneInfo.EcoPoint(), all);
  // Locking a room takes its themes out.
  auto& rooms = house::Trees()->RoomProperties();
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  int32_t roomPoints = 0;
  for (int32_t id : {rooms[0]->floorItemId, rooms[0]->wallItemId, rooms[0]->roofItemId})
    if (const auto* row = items.GetRoomThemeData(id)) roomPoints += row->deco_point;
  // Changing the lock alone does not touch the stored total, so the update has to run again before
  // comparing.
  rooms[0]->isLock = true;
  house::UpdateEcoPoint();
  EXPECT_EQ(info_->MyInfo.EcoPoint(), all - roomPoints);
  // A decoration put away adds nothing.
  auto decorations = house::Furnitures()->GetFurnitureProperties(FURNITURE_TYPE_DECORATION);
  // Summed before the maps are reset, because a default TMBMap counts as being in the inventory
  // and would leave nothing to add up.
  int32_t placed = 0;
  for (auto& d : decorations)
    if (!d->map.IsInInven()) placed += d->EcoPoint();
  for (auto& d : decorations) d->map = TMBMap();
  house::UpdateEcoPoint();
  EXPECT_EQ(info_->MyInfo.EcoPoint(), all - roomPoints - placed);
}

// The room space a shop row's piece may take: a part no room has (the tables may name any) has none,
// in the edit mode too, and asking for it throws nothing.
TEST_F(HouseChecksTest, ARoomPartNoRoomHasOffersNoSpace) {
  testing::DeliverTreeList(6000001);
  testing::DeliverFurnitureAndItems();
  testing::DeliverThreeRooms();
  // Shows that the delivered rooms do offer space, so the zeros expected below are not just the
  // result of an empty house.
  ASSERT_GT(house::GetMaxRoomSpace(ROOM_PARTTYPE_FLOOR), 0);
  ASSERT_NE(binder_->State(), nullptr);
  // The edit mode's answer asks the rooms as the placement controller does.
  house::DeployModeMaxSize.Fill([](RoomPartType part) -> std::optional<int32_t> {
    return house::CurrentTree()->MaxDynamicTileSize(part);
  });
  for (const bool editing : {false, true}) {
    binder_->State()->IsDeploymentMode = editing;
    for (const int part : {-1, static_cast<int>(ROOM_PARTTYPE_MAX), 7}) {
      // Starts at a value the check must not return, so the 0 has to come from the call itself.
      int32_t space = -1;
      EXPECT_NO_THROW(space = house::GetMaxRoomSpace(static_cast<RoomPartType>(part))) << part;
      EXPECT_EQ(space, 0) << part << (editing ? " editing" : "");
    }
    // A part the rooms do have gives the current tree's own size, in and out of the edit mode.
    EXPECT_EQ(house::GetMaxRoomSpace(ROOM_PARTTYPE_CEILING),
              house::CurrentTree()->MaxDynamicTileSize(ROOM_PARTTYPE_CEILING));
  }
  // The mode flag and the filled hook live outside this case, so both are put back for whatever
  // runs next.
  binder_->State()->IsDeploymentMode = false;
  house::DeployModeMaxSize.Clear();
}

TEST_F(HouseChecksTest, ChangeShaderSwapsOnlyTheTargetShader) {
  TMBMap at;
  TMBFurnitureBase* f =
      TMBGlobalFactory::CreateFurniture(TMBGlobalFactory::CreateFurnitureProperty(5, 3000001, &at));
  ASSERT_NE(f, nullptr);
  auto standard = engine::Shader::Find("Standard");
  auto unlit = engine::Shader::Find("Unlit/Color");
  auto* r = f->object().AddComponent<engine::MeshRenderer>();
  auto asset = std::make_shared<engine::Material>(standard);
  r->set_shared_materials({asset, std::make_shared<engine::Material>(unlit)});
  // A missing furniture or a missing source shader is refused with false.
  EXPECT_FALSE(house::ChangeShader(nullptr, standard, unlit));
  EXPECT_FALSE(house::ChangeShader(f, nullptr, unlit));
  // Only the first material uses the source shader; the second already has the replacement and
  // must keep it.
  EXPECT_TRUE(house::ChangeShader(f, standard, unlit));
  EXPECT_EQ(r->materials()[0]->shader(), unlit);
  EXPECT_EQ(r->materials()[1]->shader(), unlit);
  EXPECT_EQ(asset->shader(), standard);  // the renderer's own copies change, not the asset
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

using HouseObjectsTest = testing::WorldTest;

TEST_F(HouseObjectsTest, TheDelayBarOfAnIconProviderAndTheClientsOfTimedWork) {
  engine::SceneObject* farmObject = rt_->CreateObject("Farm");
  auto* farm = farmObject->AddComponent<TMBFurnitureFarm>();
  EXPECT_EQ(house::GetDelayProgress(farm), nullptr);  // no bar yet
  engine::SceneObject* bar = TMBGlobalFactory::CreateDelayProgress(farmObject);
  ASSERT_NE(bar, nullptr);
  // The bar is found through this field, so it has to be set after the bar is created.
  farm->progress = bar;
  EXPECT_EQ(house::GetDelayProgress(farm), bar->GetComponent<TMBUIDelayProgress>());
  // An object without the TMBUIDelayProgress component gives null instead of a wrong pointer.
  farm->progress = rt_->CreateObject("NotABar");
  EXPECT_EQ(house::GetDelayProgress(farm), nullptr);
  // A decoration shows no icon, so holds no bar.
  auto* deco = rt_->CreateObject("Deco")->AddComponent<TMBFurnitureDecoration>();
  EXPECT_EQ(house::GetDelayProgress(deco), nullptr);
  EXPECT_EQ(house::GetDelayProgress(nullptr), nullptr);

  auto* slot = rt_->CreateObject("Slot")->AddComponent<TMBFurnitureFarmSlot>();
  // The slot is itself a work client, so the result is the slot seen through that interface. The
  // farm is not one and gives null, as does null input.
  EXPECT_EQ(house::ExtractITMBWorkClient(slot), static_cast<ITMBWorkClient*>(slot));
  EXPECT_EQ(house::ExtractITMBWorkClient(farm), nullptr);
  EXPECT_EQ(house::ExtractITMBWorkClient(nullptr), nullptr);
}

}  // namespace
}  // namespace tmb
