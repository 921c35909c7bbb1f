// A tree theme bought from the shop through the running client against the loopback server: the
// shop's choice opens the edit mode with the tree dressed in the theme and the bar's purchase panel
// in place of the cards; its OK buys the theme for gems at the shop table's price, and the tree then
// wears it on both sides.

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "protocol/messages.tmb.h"
#include "tests/app/running_client.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/navigation.h"
#include "ui/windows/kiln_ui.h"
#include "world/house_state.h"
#include "world/tables.h"

namespace tmb::app::testing {
namespace {

// The theme id is what the tree wears, while the shop id is the row that the purchase request
// names. The gems are the price expected to leave the balance.
constexpr int32_t kSnowTree = 6000002, kSnowTreeGems = 30, kSnowTreeShopId = 37;

// Gives false without pressing when the control is missing or its hit area is inactive, which
// makes the calling step wait and try again.
bool TreeBuyTap(engine::SceneObject* source) {
  auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>(true) : nullptr;
  auto* control = nav ? nav->FindControl(source) : nullptr;
  if (!control || !control->button || !control->hitArea || !control->hitArea->object().active_in_hierarchy())
    return false;
  control->button->Press();
  return true;
}

TMBUIDeploymentInventory* TreeBuyBar() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* o = ui ? ui->deploymentInvenList.get() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIDeploymentInventory>() : nullptr;
}

TEST_F(RunningClient, ATreeThemeBoughtFromTheShopIsTriedOnThenPaidForInGemsAndWorn) {
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;
  };
  std::vector<Step> steps;
  size_t at = 0;
  int stepFrame = 0, unblockedAt = -1;
  std::chrono::steady_clock::time_point deadline;
  std::string failed;
  int32_t cashBefore = 0, cashAfter = 0, themeBefore = 0, themeAfter = 0;
  bool purchasePanelShown = false;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  // Gives 0 when there is no tree container or no tree yet, so callers can compare the result
  // without a null check.
  auto treeTheme = [] {
    TMBGlobalTreeContainer* trees = house::Trees();
    auto tree = trees ? trees->GetTreeProperty() : nullptr;
    return tree ? tree->themeId : 0;
  };

  // The balance and the theme are read before the event is fired, because firing it may start the
  // purchase flow at once and they must show the state before it.
  steps.push_back({"the shop's choice of the snow tree", [&](int) {
                     cashBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
                     themeBefore = treeTheme();
                     // The interior shop window stands in: it reports the player's choice as it does.
                     const TMBShopData* row = world::Shops().GetUsingItemId(kSnowTree);
                     if (!row) return false;
                     TMBGlobalBinder::instance()->router()->evt_UIStoreTryingToBuy.Fire(
                         const_cast<TMBShopData*>(row), false);
                     return true;
                   }});
  // Both mode flags and the active panel are needed before OK is looked for, since the panel
  // belongs to the bar and the bar counts only while it is active.
  steps.push_back({"the edit mode opens on the tree with the purchase panel; OK", [&](int frame) {
                     TMBUIDeploymentInventory* bar = TreeBuyBar();
                     engine::SceneObject* panel = bar ? bar->TreePurchasePanel.get() : nullptr;
                     if (!flags()->IsDeploymentMode || !flags()->IsEditTreeMode || !panel ||
                         !panel->active_in_hierarchy() || frame - stepFrame < 3)
                       return false;
                     // Reads the cards' own active flag, so it tells that the cards themselves
                     // were switched off, not that some parent is hidden. It is taken before the
                     // press, which may close the panel.
                     purchasePanelShown = !bar->Content->active_self();
                     return TreeBuyTap(panel->FindChild("OK"));
                   }});
  // Both sides must agree before the step ends: the server has logged the tree theme request and
  // the client's tree property holds the new theme. The client's balance is read after that, so it
  // can be compared with the server's.
  steps.push_back({"the server sells the theme and the tree wears it", [&](int) {
                     house = nlohmann::json::parse(peers_->GameHouse());
                     bool updated = false;
                     for (const auto& r : house["received"])
                       updated = updated || r["id"] == msgid::M_ReqUpdateTreetheme;
                     if (!updated || treeTheme() != kSnowTree) return false;
                     themeAfter = treeTheme();
                     cashAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
                     return true;
                   }});

  const RoadReport report = Run([&](int frame) {
    if (frame == 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // The hit areas take touches from the frame after the last modal block.
    if (at == 0 && (TMBKilnUI::BlocksZuroveInput() || frame < 3)) {
      unblockedAt = -1;
      return true;
    }
    // The first free frame is only noted, and the steps start on the one after it. With the last
    // block on frame 9, frame 10 is noted and the first step runs on frame 11.
    if (unblockedAt < 0) {
      unblockedAt = frame;
      return true;
    }
    if (at >= steps.size()) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      failed = steps[at].name;
      return false;
    }
    // A step that returns false is called again on the next frame until its 40 seconds are over.
    // Success moves on and starts the time anew for the next step.
    if (steps[at].run(frame)) {
      ++at;
      stepFrame = frame;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    }
    return true;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(failed, "") << "stopped waiting at this step";
  EXPECT_NE(themeBefore, kSnowTree);
  EXPECT_TRUE(purchasePanelShown) << "the panel stands in place of the cards";
  // `house` is filled by the last step alone, so null means the run stopped earlier and there is
  // nothing for the checks below to read.
  ASSERT_FALSE(house.is_null());
  nlohmann::json bought;
  for (const auto& r : house["received"])
    if (r["id"] == msgid::M_ReqBuyItem) bought = r["entries"];
  // One entry is expected, the pair [37, 0]; a missing request leaves `bought` null and fails
  // here.
  EXPECT_EQ(bought, nlohmann::json::array({nlohmann::json::array({kSnowTreeShopId, 0})}));
  EXPECT_EQ(house["tree_theme"], kSnowTree);
  // Server and client are both held to the balance read before the purchase: 500 gems at the start
  // must be 470 on each side.
  EXPECT_EQ(house["cash"], cashBefore - kSnowTreeGems);
  EXPECT_EQ(cashAfter, cashBefore - kSnowTreeGems) << "the client holds the server's balance";
  EXPECT_EQ(themeAfter, kSnowTree);
}

}  // namespace
}  // namespace tmb::app::testing
