// The quest reward window of the running client names what the quest screens name: the first
// harvest's reward speech names its cat by the cat's placeholder, with the particle that fits, and a
// weekly achievement shows the title the week's pick fills (the farm and the product the server
// picked for the week).

#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/quest_reward_window.h"

namespace tmb::app::testing {
namespace reward_titles_run {

constexpr int32_t kFirstHarvest = 2000101;   // its reward says "{CatNameIKA#3} 당근을 좋아해요!"
constexpr int32_t kWeeklyProduce = 6000001;  // "{0}에서 {1} 만들기", picked for carrots this week

TMBUIWindowQuestReward* ShownRewardWindow() {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
  auto* reward = w ? w->GetComponent<TMBUIWindowQuestReward>() : nullptr;
  return reward && !reward->Closing() && reward->ConfirmControl() && reward->ConfirmControl()->interactable()
             ? reward
             : nullptr;
}

TEST_F(RunningClient, TheQuestRewardWindowNamesTheCatAndTheWeeksPick) {
  RunningDriver run;
  std::vector<std::string> shown;
  std::vector<std::string> speeches;
  // Each quest's reward is announced as a finished quest's is, and comes through the popup queue;
  // the player reads the window and closes it by its OK.
  for (int32_t quest : {kFirstHarvest, kWeeklyProduce}) {
    run.Add("the reward is announced", [quest](int) {
      TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
      if (!modal || modal->ActiveWindow()) return false;
      TMBGlobalBinder::instance()->router()->evt_QuestRewardPopUpShow.Fire(quest);
      return true;
    });
    run.Add("its window shows and is closed by its OK", [&](int frame) {
      TMBUIWindowQuestReward* w = ShownRewardWindow();
      if (!w || run.Since(frame) < 3) return false;
      shown.push_back(w->description ? w->description->text() : std::string());
      speeches.push_back(w->speech && w->character && w->character->active_self() ? w->speech->text()
                                                                                  : std::string());
      w->ConfirmControl()->Press();
      return true;
    });
  }
  run.Add("closed", [](int) {
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    return modal && !modal->ActiveWindow();
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("'첫 수확'"), std::string::npos) << shown[0];
  EXPECT_NE(speeches[0].find("모모가 당근을 좋아해요!"), std::string::npos) << speeches[0];
  EXPECT_NE(shown[1].find("'텃밭에서 당근 만들기'"), std::string::npos) << shown[1];
  for (const std::string& s : shown) EXPECT_EQ(s.find('{'), std::string::npos) << s;
  for (const std::string& s : speeches) EXPECT_EQ(s.find('{'), std::string::npos) << s;
}

}  // namespace reward_titles_run
}  // namespace tmb::app::testing
