// The tutorial cat's recruitment after a restart: the last session took the recruitment quest up and
// queued the cat's offer (the device remembers it was offered), and the game was closed then. On this
// start the stored mark keeps the cat from offering by itself; the recruitment quest's step asks for
// the offer again, and its window opens on the quest's guide.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/global_util.h"
#include "features/cat_screens/recruit_windows.h"
#include "features/quests/tutorial_controller.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_tutorial.h"
#include "world/cats/cat_candidate.h"

namespace tmb::app::testing {
namespace {

using Tuto = TMBControllerTutorial;
constexpr int32_t kRecruit = Tuto::REQUIRE_CAT_TUTORIAL_ID;
constexpr int32_t kCatQuest = 7300;  // the tutorial cat's own quest, which brings it

bool OfferRemembered() {
  return TMBGlobalUtil::SharedStringSet::Contains(TMBCatCandidate::CANDIDATE_COMPLETE_TAG,
                                                  std::to_string(Tuto::REQUIRE_CAT_ID));
}

class RunningTutorialRestart : public RunningClient {
 protected:
  // Runs to the offer's mark and exits; it never returns. A run that does not get there says why in the
  // device folder.
  [[noreturn]] void LastSession(RoadOptions o) {
    alarm(170);  // a run that hangs is killed, which the test reads as a failure
    RunningDriver run(60 * kFramesASecond);
    run.waitForInput = false;
    run.onTimeout = [] { return TutoWhere(); };
    run.Add("the offer is queued and remembered", [](int) { return OfferRemembered(); });
    o.afterHouse = [&run](int frame) { return run.Frame(frame); };
    const RoadReport report = RunRoad(o, peers_.get());
    const bool done = HouseBuilt(report) && run.Done();
    if (!done) std::ofstream(dir_ / "last-session.txt") << report.error << " / stopped at: " << run.failed;
    std::fflush(nullptr);
    _exit(done ? 0 : 1);
  }
  bool MarkStored() const {
    const std::string cat = std::to_string(Tuto::REQUIRE_CAT_ID);
    const std::string set = "|" + StoredSet(dir_, TMBCatCandidate::CANDIDATE_COMPLETE_TAG) + "|";
    return set.find("|" + cat + "|") != std::string::npos;
  }
  std::string LastSessionSaid() const {
    std::ifstream in(dir_ / "last-session.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(RunningTutorialRestart, TheTutorialCatsOfferQueuedBeforeARestartComesBack) {
  peers_->MakeGamePlayerNew();
  // The order the player met them in: the cat's own quest is taken up once the first quest ends and
  // before the cat's entrance is played (the server refuses it after that), then the quests up to the
  // recruitment are done and the recruitment is taken up.
  ASSERT_TRUE(peers_->HoldGameQuestDone(Tuto::FIRST_TUTORIAL_ID));
  ASSERT_EQ(peers_->StartGameQuest(kCatQuest), 1);
  for (int32_t quest : {Tuto::REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID, Tuto::FARM_FINISHNOW_TUTORIAL_ID,
                        Tuto::INTERIOR_SHOP_TUTORIAL_ID, Tuto::REQUIRE_BUY_DECO_TUTORIAL_ID})
    ASSERT_TRUE(peers_->HoldGameQuestDone(quest));
  ASSERT_EQ(peers_->StartGameQuest(kRecruit), 1);

  // The last session, in a process of its own (a process runs one road): the player names herself,
  // the cat's offer is queued and the device remembers it; the game is closed there, the offer never
  // answered.
  RoadOptions o = Options();
  o.newPlayerNickname = "새집사";
  std::fflush(nullptr);
  const pid_t last = fork();
  ASSERT_GE(last, 0);
  if (last == 0) LastSession(o);
  int status = 0;
  ASSERT_EQ(waitpid(last, &status, 0), last);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the last session: " << LastSessionSaid();
  ASSERT_TRUE(MarkStored()) << "the mark is on the device";

  // This start.
  RunningDriver run(60 * kFramesASecond);
  run.waitForInput = false;
  run.onTimeout = [] { return TutoWhere(); };
  bool atRecruitment = false;
  run.Add("the recruitment quest's offer opens", [&](int) {
    const Tuto* t = Tuto::instance();
    atRecruitment |= t && t->Current().QuestId == kRecruit;
    return atRecruitment && TutoShownModal<TMBUIWindowGetCatOkCancel>() != nullptr;
  });
  o.afterHouse = [&](int frame) { return run.Frame(frame); };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_TRUE(MarkStored()) << "the mark stayed through the restart";
  EXPECT_EQ(TutoStarts(*peers_, kRecruit), 0u) << "taken up before";
}

}  // namespace
}  // namespace tmb::app::testing
