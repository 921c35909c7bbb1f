// The popup event queue of the running client never stalls: a popup that finds nothing to show ends at
// once, and the ones after it are shown.

#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "features/rewards/popup_event.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/quest_reward_window.h"

namespace tmb::app::testing {
namespace popup_queue_run {

constexpr int32_t kCatQuest = 101;          // a cat-getting quest: no reward window of its own
constexpr int32_t kFirstHarvest = 2000101;  // a normal quest with a reward

TMBUIWindowQuestReward* ShownRewardWindow() {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
  auto* reward = w ? w->GetComponent<TMBUIWindowQuestReward>() : nullptr;
  return reward && !reward->Closing() && reward->ConfirmControl() && reward->ConfirmControl()->interactable()
             ? reward
             : nullptr;
}

// A time quest's reward announced for a quest that is not a daily one shows no window; the finished
// quest's reward announced after it still opens, and the player closes it by its OK.
TEST_F(RunningClient, APopupThatShowsNothingDoesNotBlockTheNext) {
  RunningDriver run;
  bool shown = false;
  run.Add("nothing is on show", [](int) {
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    return modal && !modal->ActiveWindow() && TMBControllerPopupEvent::instance &&
           TMBControllerPopupEvent::instance->GetCurrentEventType() == TMBPopupEvent_Type::None &&
           TMBControllerPopupEvent::instance->Queue().empty();
  });
  run.Add("two rewards are announced", [](int) {
    TMBGlobalEventRouter* r = TMBGlobalBinder::instance()->router();
    r->evt_TimeQuestRewardPopUpShow.Fire(kCatQuest, 100, 10, 1);
    r->evt_QuestRewardPopUpShow.Fire(kFirstHarvest);
    return true;
  });
  run.Add("the finished quest's window shows and is closed by its OK", [&](int frame) {
    TMBUIWindowQuestReward* w = ShownRewardWindow();
    if (!w || run.Since(frame) < 3) return false;
    shown = true;
    w->ConfirmControl()->Press();
    return true;
  });
  run.Add("the queue is empty", [](int) {
    return TMBControllerPopupEvent::instance->GetCurrentEventType() == TMBPopupEvent_Type::None &&
           TMBControllerPopupEvent::instance->Queue().empty();
  });
  run.onTimeout = [] {
    return "popup on show: " +
           std::to_string(static_cast<int>(TMBControllerPopupEvent::instance->GetCurrentEventType()));
  };

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  EXPECT_TRUE(shown);
}

}  // namespace popup_queue_run
}  // namespace tmb::app::testing
