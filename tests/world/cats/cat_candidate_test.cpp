// The cat controller's candidate timers on a driven clock: a chance to talk every five seconds, six
// in ten of them taken by one candidate drawn at random, none while any candidate shows a quest icon;
// and a tapped candidate's detail window, which keeps the record it shows while it waits.

#include "world/cats/cat_candidate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/event_router.h"
#include "data/state/cat_containers.h"
#include "data/tables/cat_tables.h"
#include "engine/random.h"
#include "tests/support/tables.h"
#include "tests/world/world_fixture.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"

namespace tmb {
namespace {

// Steps the world in tenths of a second and records the dialog events that reach it, so the
// controller's talk attempts can be weighed against the lines shown. The fixture registers this
// recorder on the router, and Candidate() adds speakers that are ready at once. The first two
// tests read the recorded lines after long stretches of stepped time. The last replaces the window
// queue with a local one and inspects the data handed to it. SetUp seeds the random generator,
// which keeps the draws repeatable.
struct CandidateTalks : TMBSubscriber {
  std::vector<std::string> lines;
  std::vector<float> times;
  void On(TMBCatAI*, const std::string& line, float time) {
    lines.push_back(line);
    times.push_back(time);
  }
};

class CatCandidateTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().catLinesMetaData()});
    engine::Random::InitState(31);
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    router_->evt_CatDialogShow.Register({&talks_, &CandidateTalks::On});
  }
  // The router holds a pointer to `talks_`, a member of this fixture, so it is taken off before
  // the base teardown runs.
  void TearDown() override {
    router_->evt_CatDialogShow.UnRegister({&talks_, &CandidateTalks::On});
    WorldTest::TearDown();
  }
  // The ready flag is set by hand after Set, so a test need not wait for the candidate to become
  // ready.
  TMBCatCandidate* Candidate(int32_t catId) {
    auto* c = rt_->CreateObject("Candidate")->AddComponent<TMBCatCandidate>();
    auto p = std::make_shared<TMBCatProperty>();
    p->catId = catId;
    c->Set(p);
    c->_isTalkReady = true;
    return c;
  }
  // The small tolerance absorbs rounding: ten additions of 0.1 give slightly less than 1, and a
  // plain t < s would then take an eleventh step for one second.
  void Seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += 0.1) rt_->StepFor(0.1);
  }

  TMBControllerCat* cats_ = nullptr;
  CandidateTalks talks_;
};

TEST_F(CatCandidateTest, AChanceToTalkComesEveryFiveSecondsAndAboutSixInTenAreTaken) {
  Seconds(60);
  EXPECT_TRUE(talks_.lines.empty()) << "no candidate, no talk";
  // The attempt time moves on even with nobody to speak, so it can serve as the zero for counting
  // tries.
  const float before = cats_->LastCandidateTalkTriedTime();
  EXPECT_GT(before, 55.0f);
  TMBCatCandidate* one = Candidate(1);
  EXPECT_TRUE(TMBCatCandidate::Contains(1));
  EXPECT_FALSE(TMBCatCandidate::Contains(2));
  Seconds(500);
  // Adding a half before the cast rounds to the nearest whole: 495 seconds give 99.5, cut to 99.
  const int tries = static_cast<int>((cats_->LastCandidateTalkTriedTime() - before) / 5.0f + 0.5f);
  EXPECT_GE(tries, 97);
  EXPECT_LE(tries, 100);
  // Integer division sets the bounds: 99 tries allow 45 to 73 lines.
  EXPECT_GT(talks_.lines.size(), static_cast<size_t>(tries * 45 / 100));
  EXPECT_LT(talks_.lines.size(), static_cast<size_t>(tries * 75 / 100));
  const std::set<std::string> own(talks_.lines.begin(), talks_.lines.end());
  EXPECT_EQ(own, (std::set<std::string>{"나비의 ment_1", "나비의 ment_2", "나비의 ment_3"}));
  for (float t : talks_.times) EXPECT_FLOAT_EQ(t, cats_->candidateTalkShowingDuration);
  EXPECT_NEAR(cats_->LastCandidateEntranceTime(), cats_->LastCandidateTalkTriedTime(), 5.0f)
      << "the entrance attempts keep their own five seconds";
  one->object().Destroy();
  Seconds(0.2);
  EXPECT_TRUE(TMBCatCandidate::Candidates().empty());
}

TEST_F(CatCandidateTest, AQuestIconOverAnyCandidateSilencesThemAll) {
  Candidate(1);
  TMBCatCandidate* asking = Candidate(2);
  struct Case {
    bool progress, completed;
    bool talks;
  } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  for (const Case& c : cases) {
    asking->_progressIcon = c.progress ? rt_->CreateObject("Progress") : nullptr;
    asking->_completedIcon = c.completed ? rt_->CreateObject("Completed") : nullptr;
    // Cleared for each case, so the lines left after the loop are those of the last, icon-free
    // case, which the speaker check below needs.
    talks_.lines.clear();
    Seconds(100);
    EXPECT_EQ(!talks_.lines.empty(), c.talks) << c.progress << c.completed;
  }
  std::set<std::string> speakers;
  for (const std::string& l : talks_.lines) speakers.insert(l.substr(0, l.find("의")));
  EXPECT_EQ(speakers.size(), 2u) << "either candidate is drawn";
}

TEST_F(CatCandidateTest, ATappedCandidatesDetailsKeepItsRecordWhileTheyWait) {
  // Declared ahead of the override because the lambda holds it by reference; locals die in reverse
  // order, so it outlives `windows`.
  std::vector<std::vector<std::any>> queued;
  const auto windows = TMBCatCandidate::enqueueWindow.Replace(
      [&](int32_t type, std::vector<std::any> data, std::function<void()>) {
        EXPECT_EQ(type, TMBCatCandidate::kWindowCatDetailInfo);
        queued.push_back(std::move(data));
      });
  TMBCatCandidate* candidate = Candidate(1);
  candidate->OnClick();  // no quest of its own: the details open
  ASSERT_EQ(queued.size(), 1u);
  // The pool hands the candidate out again before the window's turn: its first record goes.
  candidate->Set(std::make_shared<TMBCatProperty>());
  ASSERT_FALSE(queued[0].empty());
  // The pointer form of any_cast gives null on another type instead of throwing.
  const auto* shown = std::any_cast<std::shared_ptr<TMBCatProperty>>(&queued[0][0]);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(*shown, nullptr);
  EXPECT_EQ((*shown)->catId, 1);
  candidate->object().Destroy();
  Seconds(0.2);
}

}  // namespace
}  // namespace tmb
