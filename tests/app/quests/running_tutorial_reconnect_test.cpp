// The tutorial across a dropped connection, over TCP: a new player taps through the intro story, and the
// first quest's start is the request on which the connection drops, the server having started the quest
// (its reply lost) or not (the request lost). Once the client is back, the quest's intro pages show and
// its greeting begins; the server started the quest once and the player is told of no refusal.

#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_tutorial.h"
#include "ui/startup/loading_controller.h"

namespace tmb::app::testing {
namespace {

using Tuto = TMBControllerTutorial;
constexpr int32_t kIntroQuest = Tuto::FIRST_TUTORIAL_ID;

class RunningTutorialReconnect : public RunningClient {
 protected:
  // Plays the story with the connection dropping on the first quest's start, then its intro pages.
  void PlayThroughTheDrop(bool startHandled) {
    ASSERT_TRUE(peers_->ForgetGameQuest(kIntroQuest));
    ASSERT_TRUE(peers_->ForgetGameQuest(Tuto::LAST_TUTORIAL_ID));
    EventCount restored;
    RunningDriver run(60 * kFramesASecond);
    run.waitForInput = false;
    run.onTimeout = [] { return TutoState(); };
    TutoStepLog log;
    size_t startsSeen = 0;
    int quietSince = 0;
    run.Add("the story shows and the house's own quests have started", [&](int frame) {
      log.Listen();
      // The house's quests start one after another as it opens; the story waits for the player.
      const size_t starts = Received(*peers_, msgid::M_ReqStartQuest);
      if (starts != startsSeen || !StartsAnswered(*peers_)) {
        startsSeen = starts;
        quietSince = frame;
      }
      if (!TutoStory() || frame - quietSince < 2 * kFramesASecond) return false;
      TMBGlobalBinder::instance()->router()->evt_SessionRestored.Register({&restored, &EventCount::On});
      // The quest's start is the next start the server sees.
      peers_->DropGameConnectionOn(msgid::M_ReqStartQuest, startHandled);
      return true;
    });
    run.Add("the player taps through the story", [&](int frame) {
      if (!TutoStory()) {
        TouchUp(6);
        return true;
      }
      return TutoTapUntil(run, frame, false, 0.5f, 0.5f);
    });
    run.Add("the connection drops on the quest's start and comes back", [&](int) {
      TMBControllerLoading* loading = TMBControllerLoading::instance();
      return restored.n > 0 && loading && !loading->Reconnecting() && !loading->SessionRestoring();
    });
    run.Add("the quest's intro shows", [&](int) {
      return TMBUITutorialViewIntroLoader::activeIntro() != nullptr && !TutoIntroText().empty();
    });
    TutoButtonTap tap;
    run.Add("the player turns its pages", [&](int) { return TutoTurnIntro(tap, pages_); });
    run.Add("the quest begins on its greeting", [&](int) { return TutoAtStep(kIntroQuest, 0); });
    run.Add("and stays there", [&](int frame) {
      if (run.Since(frame) < kFramesASecond) return false;
      TMBGlobalBinder::instance()->router()->evt_SessionRestored.UnRegister({&restored, &EventCount::On});
      return true;
    });
    report_ = Run([&](int frame) { return run.Frame(frame); }, false);
    ASSERT_TRUE(HouseBuilt(report_));
    ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report_);
    steps_ = log.StepsOf(kIntroQuest);
  }
  // The server holds the quest started, from `starts` requests (the lost one counted), and the player
  // saw its intro and its greeting and no refusal.
  void ExpectStartedAndShown(size_t starts) {
    EXPECT_GE(report_.reconnects, 1);
    EXPECT_EQ(TutoStarts(*peers_, kIntroQuest), starts);
    const auto [qguid, done] = TutoServerQuest(*peers_, kIntroQuest);
    EXPECT_GT(qguid, 0);
    EXPECT_FALSE(done);
    EXPECT_FALSE(pages_.empty()) << "the intro pages show";
    EXPECT_EQ(steps_, std::vector<int32_t>{0});
    EXPECT_TRUE(report_.popups.empty()) << report_.popups.front();
  }
  RoadReport report_;
  std::vector<std::string> pages_;
  std::vector<int32_t> steps_;
};

TEST_F(RunningTutorialReconnect, AStartWhoseReplyIsLostReachesTheServerOnceAndItsIntroShows) {
  PlayThroughTheDrop(true);
  ExpectStartedAndShown(1);
}

TEST_F(RunningTutorialReconnect, AStartLostOnItsWayIsAskedOnceMoreAndItsIntroShows) {
  PlayThroughTheDrop(false);
  ExpectStartedAndShown(2);
}

}  // namespace
}  // namespace tmb::app::testing
