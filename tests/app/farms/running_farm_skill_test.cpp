// A cat's farm skill in the running client: 모모 makes farms finish at once more often, so the
// vegetable patch's menu shows her icon beside its slots; a tap on the icon opens the tooltip with
// the skill's summed value, and a second tap closes it.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "features/rewards/popup_event.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/cats/cat_skill.h"
#include "world/furniture/farm.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kSkillPatch = 612;

// A touch on the farm's box where nothing stands in front of it, with the camera over the farm.
bool SkillTouchFarm(TMBFurnitureFarm* farm) {
  engine::Runtime* rt = engine::Runtime::Current();
  engine::Camera* main = engine::Camera::Main(*rt);
  engine::BoxCollider* box = farm->deployCollider();
  if (!main || !box) return false;
  engine::Vector3 eye = main->transform().position();
  eye.x = farm->transform().position().x;
  eye.y = farm->transform().position().y + 1;
  main->transform().set_position(eye);
  const engine::Vector3 c = box->transform().TransformPoint(box->center()) + engine::Vector3(0, 0.3f, 0);
  for (float dx : {0.0f, -0.5f, 0.5f})
    for (float dy : {0.0f, 0.15f, -0.15f}) {
      const engine::Vector3 p = main->WorldToScreenPoint(c + engine::Vector3(dx, dy, 0));
      engine::RaycastHit hit;
      if (!engine::Physics::Raycast(*rt, main->ScreenPointToRay(p), &hit, 2000, main->culling_mask()) ||
          hit.object() != &box->object())
        continue;
      engine::Input::TouchBegin(4, {p.x, p.y});
      return true;
    }
  return false;
}

// What stood in the way when a step gave up.
std::string SkillState() {
  std::string s;
  if (TMBFurnitureFarm* f = OwnFarm(kSkillPatch)) {
    s += "; the patch: harvest waiting " + std::to_string(f->DoesExistRewardWorkDoneSlot()) + ", busy " +
         std::to_string(f->isDonTouchMe);
  }
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  s += "; a menu panel up " + std::to_string(hub && hub->GlobalPanel() && hub->GlobalPanel()->ActivePanel());
  s += "; input blocked " + std::to_string(TMBKilnUI::BlocksZuroveInput());
  if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
    s += "; popup " + std::to_string(static_cast<int>(queue->GetCurrentEventType()));
  if (TMBControllerModalWindow* modal = TMBControllerModalWindow::instance())
    if (engine::SceneObject* w = modal->ActiveWindow()) s += "; window " + w->name();
  return s;
}

TMBControllerCatSkill* SkillController() {
  return engine::Runtime::Current()->FindObjectOfType<TMBControllerCatSkill>();
}

TEST_F(RunningClient, AFarmMenuShowsTheFarmSkillOfACatAndItsTooltip) {
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;  // true when the step is done
  };
  std::vector<Step> steps;
  size_t at = 0;
  int stepFrame = 0;
  StepBudget budget;
  TMBUIFarmMenu* menu = nullptr;
  TMBUICatPassiveSkillIndicator* indicator = nullptr;
  std::vector<std::string> icons;
  engine::Vector3 placed;
  std::string description;
  int rows = -1;
  bool closedAgain = false;
  bool patchRipe = false;

  // The player waits for the house to settle: no window up and none opening for a second's frames
  // (the modal windows are made one per frame after the scene's curtain, each blocking input for
  // its frame; a tap then can be lost).
  int quietFrames = 0;
  steps.push_back({"모모's skill is held and the house is quiet", [&](int) {
                     TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
                     TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr;
                     TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
                     const bool quiet = !TMBKilnUI::BlocksZuroveInput() &&
                                        (!queue || queue->GetCurrentEventType() == TMBPopupEvent_Type::None);
                     quietFrames = quiet ? quietFrames + 1 : 0;
                     return skills && skills->IsContainPassiveSkill(PASSIVE_FARM_COMPLETE_PROB_PER) &&
                            OwnFarm(kSkillPatch) && quietFrames > 60;
                   }});
  steps.push_back({"a touch on the vegetable patch", [&](int) {
                     patchRipe = OwnFarm(kSkillPatch)->DonTouchMe();
                     return SkillTouchFarm(OwnFarm(kSkillPatch));
                   }});
  steps.push_back({"release", [&](int) {
                     engine::Input::TouchEnd(4);
                     return true;
                   }});
  // A tap the house did not take (a cat walked in front of the patch before the finger lifted, on a
  // loaded machine): the player taps again once a while has passed with no menu.
  int lastTap = 0;
  bool tapHeld = false;
  auto tapAgainIfIgnored = [&](int frame) {
    if (tapHeld) {
      engine::Input::TouchEnd(4);
      tapHeld = false;
      lastTap = frame;
    } else if (frame - std::max(lastTap, stepFrame) > 60) {
      tapHeld = SkillTouchFarm(OwnFarm(kSkillPatch));
    }
    return false;
  };
  steps.push_back({"its menu shows the skill's icon", [&](int frame) {
                     menu = ShownFarmMenu();
                     indicator = menu ? menu->skillIndicator.get() : nullptr;
                     if (!indicator || !indicator->object().active_in_hierarchy())
                       return tapAgainIfIgnored(frame);
                     icons.clear();
                     for (auto& icon : indicator->icons)
                       if (icon->object().active_self()) icons.push_back(icon->spriteName);
                     if (icons.empty()) return false;
                     placed = indicator->transform().local_position();
                     return true;
                   }});
  steps.push_back({"a tap on the icon", [&](int frame) {
                     if (frame - stepFrame < 3) return false;
                     return PressButton(&indicator->icons.front()->object());
                   }});
  steps.push_back({"the tooltip tells the skill", [&](int) {
                     TMBControllerCatSkill* c = SkillController();
                     if (!c || !c->TooltipShown()) return false;
                     auto* tip = c->Tooltip()->GetComponent<TMBUICatPassiveSkillTooltip>();
                     rows = 0;
                     for (auto& r : tip->tooltipItems)
                       if (r->isSetInfo) {
                         ++rows;
                         description = r->descLabel->text;
                       }
                     return true;
                   }});
  steps.push_back({"a second tap", [&](int frame) {
                     if (frame - stepFrame < 3) return false;
                     return PressButton(&indicator->icons.front()->object());
                   }});
  steps.push_back({"closes it", [&](int) {
                     TMBControllerCatSkill* c = SkillController();
                     closedAgain = c && !c->TooltipShown();
                     return closedAgain;
                   }});

  std::string waited;
  const RoadReport report = Run([&](int frame) {
    if (at >= steps.size()) return false;
    if (budget.Expired(frame)) {
      waited = SkillState();
      return false;
    }
    if (steps[at].run(frame)) {
      ++at;
      stepFrame = frame;
      budget.Restart(frame);
    }
    return true;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(at, steps.size()) << "stopped waiting at: " << steps[std::min(at, steps.size() - 1)].name
                              << (patchRipe ? " (the patch had ripened before the touch)" : "") << waited;
  EXPECT_EQ(icons, (std::vector<std::string>{"cat_icon_03"})) << "모모's icon only";
  EXPECT_EQ(placed, TMBUIFarmMenu::skillIndicatorPosition);
  EXPECT_EQ(rows, 1);
  // 모모 is at level 1 with ten per level.
  EXPECT_EQ(description, "농장 즉시 완성 확률 증가 +10%");
  EXPECT_TRUE(closedAgain);
}

}  // namespace
}  // namespace tmb::app::testing
