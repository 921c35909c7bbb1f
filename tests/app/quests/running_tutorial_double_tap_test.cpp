// The double tap's tutorial quest in the running client, for a player who has seen the mailbox: the
// step lifts the sky above the shade, wires its collider to report its clicks, and points at it. A single
// tap on the sky through the engine's input leaves the step where it is (it only brings the camera back,
// as ever), even once the double-click interval has gone by; two quick taps move the step on. The server
// takes up and completes the quest once, and the last quest's farewell then ends the tutorial.

#include <memory>

#include "features/quests/tutorial_controller.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_tutorial.h"

namespace tmb::app::testing {
namespace {

using Tuto = TMBControllerTutorial;

TEST_F(RunningClient, TheDoubleTapStepMovesOnOnlyForTwoQuickTapsOnTheSky) {
  ASSERT_TRUE(peers_->ForgetGameQuest(kTutoDoubleTapQuest));
  ASSERT_TRUE(peers_->ForgetGameQuest(Tuto::LAST_TUTORIAL_ID));
  RunningDriver run;
  run.waitForInput = false;
  run.onTimeout = [] { return TutoState(); };
  TutoStepLog log;
  run.Add("the tutorial listens", [&](int) {
    log.Listen();
    return true;
  });
  auto seen = std::make_shared<TutoDoubleTapSeen>();
  AddDoubleTapTutorialQuest(run, seen);
  run.Add("a touch on the farewell ends the tutorial",
          [&](int frame) { return TutoTapUntil(run, frame, !Tuto::instance() && log.finished > 0); });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(seen->skyPointed) << "the pointer's target is the sky";
  EXPECT_TRUE(seen->skyLifted) << "the sky stands above the shade on the tutorial's input layer";
  EXPECT_TRUE(seen->skyRelayed) << "the sky's collider reports its clicks";
  EXPECT_EQ(seen->singleTapClicks, 1) << "the single tap reached the sky";
  EXPECT_EQ(seen->singleTapDoubles, 0);
  EXPECT_TRUE(seen->singleTapStayed) << "a single tap does not move the step on";
  EXPECT_EQ(seen->doubles, 1) << "the step moved on with the first double click";
  EXPECT_EQ(log.StepsOf(kTutoDoubleTapQuest), (std::vector<int32_t>{0, 1}));
  for (int32_t quest : {kTutoDoubleTapQuest, Tuto::LAST_TUTORIAL_ID}) {
    const auto [qguid, done] = TutoServerQuest(*peers_, quest);
    EXPECT_TRUE(done) << quest;
    EXPECT_EQ(TutoStarts(*peers_, quest), 1u) << quest;
    EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u) << quest;
  }
  EXPECT_EQ(log.finished, 1);
}

}  // namespace
}  // namespace tmb::app::testing
