// A farm upgrade paid with money through the running client against the loopback game server, by a
// player whose stored cat 호두 takes 10 per cent off the farms' upgrade prices: the player holds less
// than the full price and more than the lowered one, opens the upgrade window from the vegetable
// patch's third slot, sees the lowered price and the skill's icon, taps the icon and sees the tooltip
// tell the size of the discount over the window, and pays with money; the server upgrades the patch and
// charges the lowered price.

#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/furniture.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_skill_icons.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/upgrade_window.h"
#include "world/cats/cat_skill.h"
#include "world/furniture/farm.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

// Walks the client through one purchase as a chain of steps, each a predicate asked frame by
// frame: false keeps the step waiting, true hands over to the next. Steps copy what is on screen
// into locals, and the expectations read those copies once the run has ended. Order matters,
// because the farm found by the first step and the indicator found at the upgrade window are used
// without a null check by later steps. The last checks set the single request sent, the server's
// farm record and the client's money side by side.
constexpr int64_t kUpgradedPatch = 612;  // the vegetable patch, level 1: 1,000 money to level 2
// The purse sits between the two prices: 950 cannot cover 1000 but covers 900 and leaves 50, so
// the purchase can only go through if the discount reaches the charge as well as the label.
constexpr int32_t kFullPrice = 1000, kLoweredPrice = 900, kPurse = 950;

// Gives null while there is no controller, no active window, another kind of window, or one
// already closing, so steps can poll it in any frame.
TMBUIWindowUpgrade* UpgradeShown() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* w = m ? m->ActiveWindow() : nullptr;
  auto* upgrade = w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowUpgrade>() : nullptr;
  return upgrade && !upgrade->Closing() ? upgrade : nullptr;
}

TEST_F(RunningClient, AStoredCatsSkillLowersAFarmUpgradeThatThePlayerThenPaysWithMoney) {
  ASSERT_EQ(peers_->SetGamePurse(kPurse, 40), 40);
  RunningDriver run;
  TMBFurnitureFarm* farm = nullptr;
  TMBUICatPassiveSkillIndicator* indicator = nullptr;
  // The -1 starts are values no real purse or price has, so a reading that was never taken cannot
  // pass for a real one.
  int32_t moneyBefore = -1, requiredMoney = -1, moneyAfter = -1;
  std::string moneyCostShown;
  engine::Color moneyCostColour;
  std::vector<std::string> icons, lines;
  std::vector<PassiveType> skillsShown;
  nlohmann::json upgraded;
  int lastTap = -1;
  bool tapHeld = false;
  std::string tooltipLine;
  int tooltipRows = 0, tooltipOrder = -1, windowOrder = -1;
  int iconTapAt = -1;

  // A tap the house did not take (a cat walked by): the player taps the patch again a while later.
  auto tapAgain = [&](int frame) {
    // The finger goes up on the call after it went down, and the wait counts from that release:
    // down at frame 100, up at 101, next try at 162 at the earliest. The result is always false,
    // so the calling step keeps waiting.
    if (tapHeld) {
      TouchUp(3);
      tapHeld = false;
      lastTap = frame;
    } else if (run.Since(frame) > 30 && frame - lastTap > 60) {
      tapHeld = TouchFarm(farm);
    }
    return false;
  };

  run.Add("호두's skill is held and the patch stands", [&](int) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
    TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr;
    farm = OwnFarm(kUpgradedPatch);
    // The order of the tests guards the pointers: the container before its query, the farm before
    // its collider. Without the skill in the container, the price would be read undiscounted.
    if (!skills || !skills->IsContainPassiveSkill(PASSIVE_UPGRADE_FARM_MONEY_PER) || !farm ||
        !farm->deployCollider() || !PopupsDone())
      return false;
    moneyBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    LookAt(farm->object(), 1);
    return true;
  });
  // A touch that could not be placed returns false and is tried again in the next frame.
  run.Add("a touch on the patch", [&](int frame) { return run.Since(frame) > 2 && TouchFarm(farm); });
  run.Add("release", [](int) {
    TouchUp(3);
    return true;
  });
  run.Add("the third slot asks for the upgrade", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    // The size is tested before index 2 is read; a menu that is missing or still lacks its third
    // button leads to another tap on the patch.
    if (!menu || menu->slotButtons.size() < 3 || !menu->slotButtons[2]) return tapAgain(frame);
    auto* slot = menu->slotButtons[2]->GetComponent<TMBUIFarmSlotButton>();
    return slot && slot->state() == TMBUIFarmSlotButton::State::Unlock && run.Since(frame) > 3 &&
           PressButton(slot->UnLockButton.get());
  });
  run.Add("the upgrade window with the lowered price and the skill's icon", [&](int frame) {
    TMBUIWindowUpgrade* w = UpgradeShown();
    if (!w || !w->skillIndicator || run.Since(frame) < 3) return false;
    indicator = w->skillIndicator->GetComponent<TMBUICatPassiveSkillIndicator>();
    if (!indicator || !w->skillIndicator->active_in_hierarchy()) return false;
    icons = ShownSkillIcons(*indicator);
    if (icons.empty()) return false;  // the icons' atlas is still on its way
    // Price, label, colour and skills are copied in one frame, before the tap and the payment can
    // change the window. A missing label gives an empty text, which fails the comparison below
    // instead of crashing here.
    requiredMoney = w->requiredMoney;
    moneyCostShown = w->moneyCost ? w->moneyCost->text() : "";
    moneyCostColour = w->moneyCost ? w->moneyCost->color() : engine::Color();
    skillsShown = indicator->passiveTypes.value_or(std::vector<PassiveType>{});
    lines = indicator->additionalInfos.value_or(std::vector<std::string>{});
    return true;
  });
  // A tap on the icon through the screen: down, and up the next frame; a tap the window did not take
  // yet is tried again a while later.
  run.Add("a tap on the skill's icon opens its tooltip", [&](int frame) {
    TMBControllerCatSkill* skill = engine::Runtime::Current()->FindObjectOfType<TMBControllerCatSkill>();
    engine::ui::Image* icon = FirstIconShown(*indicator);
    // With the icon touched at frame 200, the finger lifts at 201, the tooltip is read from 202
    // on, and a new tap may follow from 261.
    if (iconTapAt >= 0 && frame == iconTapAt + 1) TouchUp(3);
    if (skill && skill->TooltipShown() && frame > iconTapAt + 1) {
      auto* tip = skill->Tooltip()->GetComponent<TMBUICatPassiveSkillTooltip>();
      if (!tip || !tip->navigation || !tip->navigation->Visible()) return false;
      tooltipRows = 0;
      // Only rows with their info set are counted. The text kept is that of the last such row,
      // which is the only one when the count is 1 as expected.
      for (auto& row : tip->tooltipItems)
        if (row && row->isSetInfo) {
          ++tooltipRows;
          tooltipLine = row->additionalDescLabel ? row->additionalDescLabel->Text() : "";
        }
      tooltipOrder = CanvasOrder(tip->navigation->CanvasRect());
      TMBUIWindowUpgrade* w = UpgradeShown();
      windowOrder = w ? CanvasOrder(w->CanvasRect()) : -1;
      return true;
    }
    if (icon && run.Since(frame) > 2 && (iconTapAt < 0 || frame - iconTapAt > 60)) {
      TouchDown(3, ScreenCentre(icon->object()));
      iconTapAt = frame;
    }
    return false;
  });
  run.Add("the player pays with money", [&](int frame) {
    TMBUIWindowUpgrade* w = UpgradeShown();
    if (!w || !w->moneyButton || run.Since(frame) < 3) return false;
    // Pressed on the control itself, not through a screen touch, so the tooltip drawn over the
    // window cannot intercept it.
    w->moneyButton->Press();
    return true;
  });
  run.Add("the patch has its third slot", [&](int) {
    // The new slot alone is not enough: the farm must also have dropped its busy flag before the
    // server's record and the client's money are read together.
    if (farm->slots.size() != 3 || farm->isDonTouchMe) return false;
    upgraded = nlohmann::json::parse(peers_->GameFarm(kUpgradedPatch));
    moneyAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    return true;
  });

  // Describes how far the window got, for example "upgrade window, money 900, indicator shown, 0
  // icons, 1 slots", which separates missing icons from a hidden indicator.
  run.onTimeout = [&] {
    TMBUIWindowUpgrade* w = UpgradeShown();
    if (!w) return std::string("no upgrade window");
    std::string s = "upgrade window, money " + std::to_string(w->requiredMoney);
    engine::SceneObject* slot = w->skillIndicator.get();
    s += slot ? (slot->active_in_hierarchy() ? ", indicator shown" : ", indicator hidden") : ", no indicator";
    auto* i = slot ? slot->GetComponent<TMBUICatPassiveSkillIndicator>() : nullptr;
    if (i)
      s += ", " + std::to_string(i->icons.size()) + " icons, " + std::to_string(i->canvasIcons.size()) +
           " slots";
    return s;
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  // Does not end the test, so the name of the stuck step is reported before the assertion on
  // completion stops it.
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(moneyBefore, kPurse);
  EXPECT_GT(kFullPrice, kPurse) << "the full price is out of the player's reach";
  EXPECT_EQ(requiredMoney, kLoweredPrice) << "호두 at level 1: 10 per cent off";
  EXPECT_EQ(moneyCostShown,
            TMBGlobalUtil::MakeDividedCount(kLoweredPrice) + TMBLocalization::Get("@CurrencyCode"));
  EXPECT_EQ(moneyCostColour, TMBGlobalUtil::DefaultLabelColor) << "the lowered price is affordable";
  EXPECT_EQ(skillsShown, (std::vector<PassiveType>{PASSIVE_UPGRADE_FARM_MONEY_PER}));
  EXPECT_EQ(icons, (std::vector<std::string>{"cat_icon_6850"})) << "호두's icon only";
  // The full price less the lowered one: 1000 - 900 = 100.
  EXPECT_EQ(lines, (std::vector<std::string>{"100 골드 할인"})) << "the discount's size, for the tooltip";
  EXPECT_EQ(tooltipRows, 1) << "호두's skill";
  EXPECT_EQ(tooltipLine, "100 골드 할인") << "the tooltip tells the discount's size";
  EXPECT_GT(tooltipOrder, windowOrder) << "the tooltip is drawn over the window, not under its card";

  const auto sent = peers_->GameRequests(msgid::M_ReqUpgradeFurniture);
  // Fatal on any other count, since the next line reads the first element; a payment sent twice
  // would fail here too.
  ASSERT_EQ(sent.size(), 1u);
  const auto req = M_ReqUpgradeFurniture::ParseFrom(std::span<const uint8_t>(sent[0]));
  EXPECT_EQ(req->Guid(), kUpgradedPatch);
  EXPECT_EQ(req->FurnitureType(), FURNITURE_TYPE_FARM);
  EXPECT_EQ(req->Cash(), 0) << "paid with money";
  EXPECT_EQ(upgraded["lev"], 2) << upgraded.dump();
  EXPECT_EQ(upgraded["money"], kPurse - kLoweredPrice) << "charged the lowered price";
  EXPECT_EQ(moneyAfter, kPurse - kLoweredPrice) << "the client holds the server's money";
}

}  // namespace
}  // namespace tmb::app::testing
