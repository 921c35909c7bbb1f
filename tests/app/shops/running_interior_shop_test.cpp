// The interior shop through the running client against the loopback game server, as the player uses
// it: a tap on the shop building opens it on the sets; it reopens on the tab and category it was left
// on; a decoration's card leads to the piece standing on trial in the house and, confirmed, to one
// purchase that the server answers with the piece's guid and the balances. A confirm whose purchase
// cannot go out takes the piece away and brings the shop back.

#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/shop_floor.h"
#include "features/shops/shop_tabs.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
#include "ui/hud/deployment_menus.h"
#include "ui/windows/framework/full_screen_window.h"
#include "world/base/touch.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

using TabType = TMBUIAdvancedShopTab::TabType;

constexpr int32_t kBoughtId = 5000002, kPrice = 120;  // a ceiling piece, shop row 2, for coins

TMBUIDeploymentPurchaseMenu* PurchaseMenu() {
  auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIDeploymentPurchaseMenu>();
  return m && m->object().active_in_hierarchy() ? m : nullptr;
}

TMBFurnitureBase* PieceOnTrial() {
  return house::Furnitures()->GetFurniture(TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid,
                                           FURNITURE_TYPE_DECORATION);
}

// From the open shop: the decorations' tab, the ceiling, the piece's card pressed.
void AddCeilingCardPressed(RunningDriver& run, int32_t* moneyBefore) {
  run.Add("decorations, the ceiling, the card", [moneyBefore](int) {
    TMBUIFSWindowInteriorShop* w = RunningShops::ShopShown();
    if (!w) return false;
    if (w->ActiveTab() != 1) return PressShown(w->TabButton(1)) && false;
    if (TMBShopCurrentTab::instance().GetSubTab(TabType::Deco) != 1) {
      if (w->Categories().size() > 1) PressShown(w->Categories()[1].get());
      return false;
    }
    const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kBoughtId);
    if (!card) return false;
    *moneyBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    return PressShown(card->button.get());
  });
}

TEST_F(RunningShops, TheInteriorShopOpensFromItsBuildingReopensWhereItWasLeftAndSellsIntoPlace) {
  RunningDriver run;
  int downAgainAt = -1;
  bool openedOnSets = false, setsListed = false, reopenedOnTrees = false;
  bool shopClosedForPlacement = false;
  int32_t moneyBefore = 0, moneyAfter = 0;
  int64_t boughtGuid = 0;
  nlohmann::json house;
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };
  AddShopOpened(run);
  run.Add("it opens on the sets", [&](int) {
    TMBUIFSWindowInteriorShop* w = ShopShown();
    if (!w || !w->Catalog() || !w->Catalog()->Showing()) return false;
    openedOnSets = w->ActiveTab() == 0;
    setsListed = w->Catalog()->ItemCount() > 0 && w->Catalog()->CardOfSet(1) != nullptr;
    return true;
  });
  run.Add("the player goes to the trees and closes the shop", [&](int) {
    TMBUIFSWindowInteriorShop* w = ShopShown();
    if (!w) return true;
    if (w->ActiveTab() != 2) return PressShown(w->TabButton(2)) && false;
    if (w->Categories().size() < 4) return false;
    if (TMBShopCurrentTab::instance().GetSubTab(TabType::Theme) != 3)
      return PressShown(w->Categories()[3].get()) && false;
    w->OnClickClose();
    return false;
  });
  run.Add("reopened, the shop shows the trees", [&](int frame) {
    if (!TapShop(run, frame, downAgainAt)) return false;
    if (!ShopShown()->Catalog()->Showing()) return false;
    TMBUIFSWindowInteriorShop* w = ShopShown();
    reopenedOnTrees = w->ActiveTab() == 2 && TMBShopCurrentTab::instance().GetSubTab(TabType::Theme) == 3;
    return true;
  });
  AddCeilingCardPressed(run, &moneyBefore);
  run.Add("the shop closes and the piece stands on trial", [&](int frame) {
    shopClosedForPlacement = ShopShown() == nullptr;
    if (!PieceOnTrial() || !PurchaseMenu() || run.Since(frame) < 3) return false;
    return PressButton(PurchaseMenu()->ConfirmButton.get());
  });
  run.Add("the server sells it", [&](int) {
    house = nlohmann::json::parse(peers_->GameHouse());
    if (ReceivedCount(house, msgid::M_ReqUpdateFurniture) == 0 ||
        TMBGlobalBinder::instance()->State()->IsUpdatingMap)
      return false;
    for (const auto& p : house["pieces"])
      if (p["item"] == kBoughtId) boughtGuid = p["guid"];
    if (boughtGuid == 0 || !house::Furnitures()->GetFurnitureProperty(boughtGuid, FURNITURE_TYPE_DECORATION))
      return false;
    moneyAfter = user()->Money();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(openedOnSets) << "the first opening shows the sets";
  EXPECT_TRUE(setsListed) << "the set list holds the buyable sets";
  EXPECT_TRUE(reopenedOnTrees) << "the shop remembers where it was left";
  EXPECT_TRUE(shopClosedForPlacement) << "the shop makes way for the placement";
  EXPECT_EQ(ReceivedCount(house, msgid::M_ReqBuyItem), 1u) << "one card, one purchase";
  EXPECT_EQ(house["money"], moneyBefore - kPrice);
  EXPECT_EQ(moneyAfter, moneyBefore - kPrice) << "the client holds the server's balance";
}

// The purchase is held back on the client (an earlier one still waits for its answer): nothing goes to
// the server, the piece on trial leaves the house and the shop opens again for another try.
TEST_F(RunningShops, AnInteriorPurchaseThatCannotGoOutTakesThePieceAwayAndReopensTheShop) {
  RunningDriver run;
  int32_t moneyBefore = 0, moneyAfter = 0;
  bool pieceLeft = false, shopBack = false;
  nlohmann::json house;
  AddShopOpened(run);
  AddCeilingCardPressed(run, &moneyBefore);
  run.Add("on trial, confirmed while a purchase waits", [&](int frame) {
    if (ShopShown() || !PieceOnTrial() || !PurchaseMenu() || run.Since(frame) < 3) return false;
    TMBGlobalBinder::instance()->PacketFilter()->PerformRequest(msgid::M_ReqBuyItem);
    return PressButton(PurchaseMenu()->ConfirmButton.get());
  });
  run.Add("the piece goes and the shop is back", [&](int frame) {
    if (!ShopShown() || run.Since(frame) < 3) return false;
    pieceLeft = PieceOnTrial() == nullptr && PurchaseMenu() == nullptr;
    shopBack = ShopShown()->Catalog() && ShopShown()->Catalog()->Showing();
    moneyAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    TMBGlobalBinder::instance()->PacketFilter()->PerformReply(msgid::M_RpyBuyItem);
    house = nlohmann::json::parse(peers_->GameHouse());
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(pieceLeft) << "no piece stays locked on trial";
  EXPECT_TRUE(shopBack);
  ASSERT_FALSE(house.is_null());
  EXPECT_EQ(ReceivedCount(house, msgid::M_ReqBuyItem), 0u);
  EXPECT_EQ(house["money"], moneyBefore);
  EXPECT_EQ(moneyAfter, moneyBefore);
}

}  // namespace
}  // namespace tmb::app::testing
