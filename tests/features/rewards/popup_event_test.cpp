// The popup event queue: order by type, one at a time, timed and closed events, what waits while the
// scene loads or the tutorial holds an event back, and candidate arrivals that go away.

#include "features/rewards/popup_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace tmb::testing {
namespace {

using Type = TMBPopupEvent::Type;

// Drives the popup event queue frame by frame on a hand-moved clock and reads its behaviour from a
// text log of the router's events. Events are queued with AddEvent, a frame puts one on show, and
// a close request fired on the router is followed by another frame before the end is checked. The
// log keeps its four kinds of entry in one list, so a single comparison covers both what fired and
// in which order. Whether an event may be shown is steered through static seams, which TearDown
// clears for the next test.
struct PopupLog : TMBSubscriber {
  std::vector<std::string> seen;
  void Ready(Type t) { seen.push_back("ready " + std::to_string(static_cast<int>(t))); }
  // Logs the type and leaves the data out. The name is shared with the reader below, and
  // registration picks this one by its parameters.
  void Started(Type t, const std::vector<std::any>&) {
    seen.push_back("started " + std::to_string(static_cast<int>(t)));
  }
  void Ended(Type t, const std::vector<std::any>&) {
    seen.push_back("ended " + std::to_string(static_cast<int>(t)));
  }
  void AllClose() { seen.push_back("close all"); }
  std::vector<std::string> Started() const {
    std::vector<std::string> out;
    // Cuts off the eight characters of the word and its space, so "started 12" becomes "12".
    for (const auto& s : seen)
      if (s.rfind("started", 0) == 0) out.push_back(s.substr(8));
    return out;
  }
};

class PopupEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    // The clock is shared with the runtime and moves only when Frame advances it, so timed events
    // end on an exact frame.
    clock_ = std::make_shared<engine::ManualClock>();
    rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock_});
    router_ = TMBGlobalBinder::instance()->router();
    router_->evt_PopupEventReady.Register({&log_, &PopupLog::Ready});
    router_->evt_PopupEventStarted.Register({&log_, &PopupLog::Started});
    router_->evt_PopupEventEnded.Register({&log_, &PopupLog::Ended});
    router_->evt_AllWindowsClose.Register({&log_, &PopupLog::AllClose});
    // The queue is added after the log has been registered, so nothing it fires is missed.
    queue_ = rt_->CreateObject("Controller")->AddComponent<TMBControllerPopupEvent>();
  }
  void TearDown() override {
    // The seams are static and may hold lambdas that refer to a test's local variables, so they
    // must be emptied before another test runs.
    TMBSeamRegistry::Clear("TMBControllerPopupEvent.");
    // The queue lives in the runtime, so it is destroyed while the binder and its router still
    // exist.
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  void Frame(double seconds = 0.1) {
    // The clock moves before the step, so the step already sees the time that has passed.
    clock_->Advance(seconds);
    rt_->Step();
  }
  void Close(Type t) { router_->evt_PopupEventClose.Fire(t); }
  static std::string N(Type t) { return std::to_string(static_cast<int>(t)); }

  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBControllerPopupEvent* queue_ = nullptr;
  PopupLog log_;
};

TEST_F(PopupEventTest, PresentsInTypeOrderOneAtATimeWithItsEvents) {
  EXPECT_EQ(TMBControllerPopupEvent::instance, queue_);
  // The later type is queued first, so order of arrival would give the wrong result.
  queue_->AddEvent(TMBPopupEvent(Type::LevelUpWindow, {int32_t{12}}));
  queue_->AddEvent(TMBPopupEvent(Type::AttendanceWindow, {int32_t{3}}));
  Frame();
  // Attendance (0) before level-up (12), and the level-up waits while attendance is on show.
  EXPECT_EQ(log_.seen, (std::vector<std::string>{"close all", "ready 0", "started 0"}));
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::AttendanceWindow);
  EXPECT_TRUE(queue_->Contains(Type::LevelUpWindow));
  EXPECT_FALSE(queue_->Contains(Type::AttendanceWindow));  // the one on show is not waiting
  // Further frames must not start the attendance again or let the level-up in beside it.
  Frame();
  Frame();
  EXPECT_EQ(log_.Started(), std::vector<std::string>{"0"});
  // A close for another type has no effect.
  Close(Type::LevelUpWindow);
  Frame();
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::AttendanceWindow);
  Close(Type::AttendanceWindow);
  Frame();  // ends, and the next one starts in the same frame
  EXPECT_EQ(log_.seen, (std::vector<std::string>{"close all", "ready 0", "started 0", "ended 0", "close all",
                                                 "ready 12", "started 12"}));
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::LevelUpWindow);
}

TEST_F(PopupEventTest, EqualTypesKeepTheirOrderAndTimedEventsEndByThemselves) {
  queue_->AddEvent(TMBPopupEvent(Type::FurnitureDeployment, {std::string("first")}));
  // The last argument is how long the event stays on show, in seconds. The other two events give
  // none and stay until they are closed.
  queue_->AddEvent(TMBPopupEvent(Type::FurnitureUpgrade, {}, 0.25f));
  // Queued last but shown second: deployment sorts before upgrade, and among the deployments the
  // earlier one goes first.
  queue_->AddEvent(TMBPopupEvent(Type::FurnitureDeployment, {std::string("second")}));
  std::vector<std::string> order;
  struct Data : TMBSubscriber {
    std::vector<std::string>* out;
    void On(Type, const std::vector<std::any>& d) {
      // The upgrade carries no data and is passed over, which is why only the two deployments
      // appear in the order.
      if (!d.empty()) out->push_back(std::any_cast<std::string>(d[0]));
    }
  } data;
  data.out = &order;
  router_->evt_PopupEventStarted.Register({&data, &Data::On});
  Frame();
  Close(Type::FurnitureDeployment);
  Frame();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  Close(Type::FurnitureDeployment);
  Frame();
  // The upgrade started in the frame just run, and that frame does not count towards its time. It
  // is at 0.1 and 0.2 s after the next two frames and passes 0.25 s in the third.
  ASSERT_EQ(queue_->GetCurrentEventType(), Type::FurnitureUpgrade);
  Frame(0.1);
  Frame(0.1);
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::FurnitureUpgrade);
  Frame(0.1);  // 0.3 s of its 0.25 s
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::None);
  EXPECT_EQ(log_.seen.back(), "ended " + N(Type::FurnitureUpgrade));
  // The subscriber is a local that goes at the end of the test, while the router stays until
  // TearDown.
  router_->evt_PopupEventStarted.UnRegister({&data, &Data::On});
}

TEST_F(PopupEventTest, WaitsWhileTheSceneLoadsAndWhileTheTutorialHoldsAnEventBack) {
  TMBGlobalBinder::instance()->State()->IsSceneLoading = true;
  queue_->AddEvent(TMBPopupEvent(Type::AttendanceWindow, {int32_t{1}}));
  Frame();
  // Not even the closing of all windows is logged: while the scene loads, the queue does nothing
  // and keeps the event.
  EXPECT_TRUE(log_.seen.empty());
  TMBGlobalBinder::instance()->State()->IsSceneLoading = false;

  // With a tutorial running, the attendance waits; a level-up queued after it goes first.
  bool completed = false;
  TMBControllerPopupEvent::tutorialExists.Fill([] { return true; });
  // Captured by reference, so setting the variable later releases the attendance without filling
  // the seam again.
  TMBControllerPopupEvent::isTutorialCompleted.Fill([&] { return completed; });
  // Type order alone would put the attendance, type 0, ahead of this one.
  queue_->AddEvent(TMBPopupEvent(Type::LevelUpWindow, {int32_t{5}}));
  Frame();
  EXPECT_EQ(log_.Started(), std::vector<std::string>{N(Type::LevelUpWindow)});
  Close(Type::LevelUpWindow);
  Frame();
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::None);
  EXPECT_TRUE(queue_->Contains(Type::AttendanceWindow));  // skipped over, not dropped
  completed = true;
  Frame();
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::AttendanceWindow);
}

TEST_F(PopupEventTest, RecruitmentAndPresentationRules) {
  struct Case {
    const char* name;
    Type type;
    std::vector<std::any> data;
    // A tutorial counts as running when it exists and is not completed. The last two flags matter
    // for recruitment: a guided one waits until the bottom menus are hidden.
    bool tutorial, completed, guided, hideMenus;
    bool present;
  };
  // During the tutorial, quest rewards are told apart by the quest id in their data: 6000001 and
  // 4000001 wait, while 3000003 is shown. Once the tutorial is completed, 6000001 is shown too.
  const std::vector<Case> cases = {
      {"attendance without a tutorial", Type::AttendanceWindow, {}, false, false, false, false, true},
      {"attendance during the tutorial", Type::AttendanceWindow, {}, true, false, false, false, false},
      {"review after the tutorial", Type::AskReviewWindow, {}, true, true, false, false, true},
      {"start-up notice during it", Type::StartUpNoticeWindow, {}, true, false, false, false, false},
      {"starter pack during it", Type::StarterPackWindow, {}, true, false, false, false, false},
      {"guided recruitment, menus shown",
       Type::GetCatWindow,
       {int32_t{10001}},
       true,
       false,
       true,
       false,
       false},
      {"guided recruitment, menus hidden",
       Type::GetCatWindow,
       {int32_t{10001}},
       true,
       false,
       true,
       true,
       true},
      {"recruitment not guided", Type::GetCatWindow, {int32_t{10001}}, true, false, false, false, true},
      {"level-up during it", Type::LevelUpWindow, {}, true, false, false, false, true},
      {"a weekly reward during it",
       Type::QuestRewardWindow,
       {int32_t{6000001}},
       true,
       false,
       false,
       false,
       false},
      {"a weekly reward after it",
       Type::QuestRewardWindow,
       {int32_t{6000001}},
       true,
       true,
       false,
       false,
       true},
      {"a daily's timed reward during it",
       Type::QuestRewardWindow,
       {int32_t{4000001}, int32_t{100}, int32_t{10}, int32_t{0}},
       true,
       false,
       false,
       false,
       false},
      {"a reward without a tutorial",
       Type::QuestRewardWindow,
       {int32_t{2000107}},
       false,
       false,
       false,
       false,
       true},
      {"a tutorial quest's own reward",
       Type::QuestRewardWindow,
       {int32_t{3000003}},
       true,
       false,
       false,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBControllerPopupEvent::tutorialExists.Fill([&c] { return c.tutorial; });
    TMBControllerPopupEvent::isTutorialCompleted.Fill([&c] { return c.completed; });
    // Answers true for one id only, so a guided case also needs the id from the event's data to
    // reach the seam.
    TMBControllerPopupEvent::isGuidedRecruitment.Fill([&c](int32_t id) { return c.guided && id == 10001; });
    TMBControllerPopupEvent::hideBottomMenusForRecruitment.Fill([&c] { return c.hideMenus; });
    // The rule is static and is asked directly, without queueing anything or running a frame.
    EXPECT_EQ(TMBControllerPopupEvent::CanPresent(c.type, c.data), c.present);
  }
  EXPECT_TRUE(TMBControllerPopupEvent::IsRecruitmentFor(Type::GetCatWindow, {int32_t{7}}, 7));
  EXPECT_FALSE(TMBControllerPopupEvent::IsRecruitmentFor(Type::GetCatWindow, {int32_t{8}}, 7));
  // The first value must be an int32_t. A string, like the empty data below, gives false and does
  // not throw.
  EXPECT_FALSE(TMBControllerPopupEvent::IsRecruitmentFor(Type::GetCatWindow, {std::string("7")}, 7));
  EXPECT_FALSE(TMBControllerPopupEvent::IsRecruitmentFor(Type::NewCat, {int32_t{7}}, 7));
  EXPECT_FALSE(TMBControllerPopupEvent::IsRecruitmentFor(Type::GetCatWindow, {}, 7));
  // Without this the queue would go on under the last case's answers, with a tutorial still
  // running.
  TMBSeamRegistry::Clear("TMBControllerPopupEvent.");
  queue_->AddEvent(TMBPopupEvent(Type::GetCatWindow, {int32_t{42}}));
  EXPECT_TRUE(queue_->ContainsRecruitment(42));
  Frame();
  // The search covers the event on show as well as the waiting ones, unlike Contains, which leaves
  // the one on show out.
  EXPECT_TRUE(queue_->ContainsRecruitment(42));  // now the current one
  EXPECT_FALSE(queue_->ContainsRecruitment(43));
}

TEST_F(PopupEventTest, ACandidateThatGoesAwayTakesItsArrivalsWithIt) {
  engine::SceneObject* candidate = rt_->CreateObject("Candidate");
  engine::SceneObject* other = rt_->CreateObject("Other");
  EXPECT_FALSE(queue_->CancelCandidateArrival(nullptr));
  // The data holds the object's pointer, and that is how an event is tied to its candidate: the
  // other object's notice must survive the cancelling.
  queue_->AddEvent(TMBPopupEvent(Type::NewCat, {candidate}));
  queue_->AddEvent(TMBPopupEvent(Type::NewCatNoticeWindow, {candidate}));
  queue_->AddEvent(TMBPopupEvent(Type::NewCatNoticeWindow, {other}));
  Frame();
  ASSERT_EQ(queue_->GetCurrentEventType(), Type::NewCatNoticeWindow);  // type 4 before 22
  // The notice on show is of the candidate: it ends next frame; its arrival is dropped; false for a notice.
  EXPECT_FALSE(queue_->CancelCandidateArrival(candidate));
  // The waiting arrival is gone at once, without a frame, while the notice on show needs the next
  // frame to end.
  EXPECT_FALSE(queue_->Contains(Type::NewCat));
  Frame();
  // Entries 0 to 2 are the close-all, ready and started of the first notice, so its end is entry
  // 3.
  EXPECT_EQ(log_.seen[3], "ended " + N(Type::NewCatNoticeWindow));
  // The other candidate's notice follows.
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::NewCatNoticeWindow);
  Close(Type::NewCatNoticeWindow);
  Frame();
  queue_->AddEvent(TMBPopupEvent(Type::NewCat, {candidate}));
  Frame();
  ASSERT_EQ(queue_->GetCurrentEventType(), Type::NewCat);
  // True this time, because the event on show is the candidate's arrival itself and not a notice
  // about it.
  EXPECT_TRUE(queue_->CancelCandidateArrival(candidate));
  Frame();
  EXPECT_EQ(queue_->GetCurrentEventType(), Type::None);
  // A cancelled arrival still fires its ended event, just as a closed one does.
  EXPECT_EQ(log_.seen.back(), "ended " + N(Type::NewCat));
}

}  // namespace
}  // namespace tmb::testing
