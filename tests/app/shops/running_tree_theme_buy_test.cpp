// A tree theme bought from the shop through the running client against the loopback server: the
// shop's choice opens the edit mode with the tree dressed in the theme and the bar's purchase panel
// in place of the cards; its OK buys the theme for gems at the shop table's price, and the tree then
// wears it on both sides. An OK whose purchase cannot go out takes the try-on back.

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/scene_object.h"
#include "protocol/furniture.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_edit_bar.h"
#include "ui/hud/deployment_inventory.h"
#include "world/base/tables.h"
#include "world/house/house_state.h"
#include "world/house/tree_builder.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kSnowTree = 6000002, kSnowTreeGems = 30, kSnowTreeShopId = 37;

TEST_F(RunningClient, ATreeThemeBoughtFromTheShopIsTriedOnThenPaidForInGemsAndWorn) {
  RunningDriver run;
  int32_t cashBefore = 0, cashAfter = 0, themeBefore = 0, themeAfter = 0;
  bool purchasePanelShown = false;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto treeTheme = [] {
    TMBGlobalTreeContainer* trees = house::Trees();
    auto tree = trees ? trees->GetTreeProperty() : nullptr;
    return tree ? tree->themeId : 0;
  };

  run.Add("the shop's choice of the snow tree", [&](int) {
    cashBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    themeBefore = treeTheme();
    // The interior shop window stands in: it reports the player's choice as it does.
    const TMBShopData* row = world::Shops().GetUsingItemId(kSnowTree);
    if (!row) return false;
    TMBGlobalBinder::instance()->router()->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(row), false);
    return true;
  });
  run.Add("the edit mode opens on the tree with the purchase panel; OK", [&](int frame) {
    TMBUIDeploymentInventory* bar = EditBar();
    engine::SceneObject* panel = bar ? bar->TreePurchasePanel.get() : nullptr;
    if (!flags()->IsDeploymentMode || !flags()->IsEditTreeMode || !panel || !panel->active_in_hierarchy() ||
        run.Since(frame) < 3)
      return false;
    purchasePanelShown = !bar->Content->active_self();
    return PressButton(panel->FindChild("OK"));
  });
  run.Add("the server sells the theme and the tree wears it", [&](int) {
    house = nlohmann::json::parse(peers_->GameHouse());
    if (ReceivedCount(house, msgid::M_ReqUpdateTreetheme) == 0 || treeTheme() != kSnowTree) return false;
    themeAfter = treeTheme();
    cashAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_NE(themeBefore, kSnowTree);
  EXPECT_TRUE(purchasePanelShown) << "the panel stands in place of the cards";
  ASSERT_FALSE(house.is_null());
  EXPECT_EQ(LastEntries(house, msgid::M_ReqBuyItem),
            nlohmann::json::array({nlohmann::json::array({kSnowTreeShopId, 0})}));
  EXPECT_EQ(house["tree_theme"], kSnowTree);
  EXPECT_EQ(house["cash"], cashBefore - kSnowTreeGems);
  EXPECT_EQ(cashAfter, cashBefore - kSnowTreeGems) << "the client holds the server's balance";
  EXPECT_EQ(themeAfter, kSnowTree);
}

// The purchase is held back on the client (an earlier one still waits for its answer): nothing goes to
// the server and the tree shows the theme it wears again.
TEST_F(RunningClient, ATreeThemePurchaseThatCannotGoOutTakesTheTryOnBack) {
  RunningDriver run;
  int32_t cashBefore = 0, cashAfter = 0, shownBefore = 0, shownOnTrial = 0, shownAfter = 0;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto panel = []() -> engine::SceneObject* {
    TMBUIDeploymentInventory* bar = EditBar();
    engine::SceneObject* p = bar ? bar->TreePurchasePanel.get() : nullptr;
    return p && p->active_in_hierarchy() ? p : nullptr;
  };

  run.Add("the shop's choice of the snow tree", [&](int) {
    cashBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    shownBefore = TMBTreeBuilder::TreeId;
    const TMBShopData* row = world::Shops().GetUsingItemId(kSnowTree);
    if (!row) return false;
    TMBGlobalBinder::instance()->router()->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(row), false);
    return true;
  });
  run.Add("tried on under the purchase panel; OK while a purchase waits", [&](int frame) {
    if (!flags()->IsDeploymentMode || !flags()->IsEditTreeMode || !panel() || run.Since(frame) < 3)
      return false;
    shownOnTrial = TMBTreeBuilder::TreeId;
    TMBGlobalBinder::instance()->PacketFilter()->PerformRequest(msgid::M_ReqBuyItem);
    return PressButton(panel()->FindChild("OK"));
  });
  run.Add("the try-on is taken back", [&](int frame) {
    if (panel() || run.Since(frame) < 3) return false;
    shownAfter = TMBTreeBuilder::TreeId;
    cashAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    TMBGlobalBinder::instance()->PacketFilter()->PerformReply(msgid::M_RpyBuyItem);
    house = nlohmann::json::parse(peers_->GameHouse());
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(shownOnTrial, kSnowTree) << "the try-on shows";
  EXPECT_EQ(shownAfter, shownBefore) << "the tree it wears shows again";
  ASSERT_FALSE(house.is_null());
  EXPECT_EQ(ReceivedCount(house, msgid::M_ReqBuyItem), 0u);
  EXPECT_EQ(house["cash"], cashBefore);
  EXPECT_EQ(cashAfter, cashBefore);
}

}  // namespace
}  // namespace tmb::app::testing
