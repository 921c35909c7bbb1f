#include "ui/startup/intro.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {
namespace {

class IntroFixture : public ::testing::Test, public TMBSubscriber {
 protected:
  void SetUp() override {
    router.evt_IntroAnimStarted.Register({this, &IntroFixture::OnStarted});
    router.evt_IntroAnimCompleted.Register({this, &IntroFixture::OnCompleted});
    logo = rt.CreateObject("Logo");
    title = rt.CreateObject("Title");
  }
  void OnStarted() { events.push_back("started"); }
  void OnCompleted() { events.push_back("completed"); }
  engine::Runtime rt;
  TMBGlobalEventRouter router;
  engine::SceneObject* logo = nullptr;
  engine::SceneObject* title = nullptr;
  std::vector<std::string> events;
};

TEST_F(IntroFixture, TitlePlayedBeforeFiresBothEventsAtOnceAndRevealsNothing) {
  TMBControllerIntroLogo intro(&router, {{{logo}, 1.0f}, {{title}, 0.f}});
  intro.Start(true, true, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "completed"}));
  intro.Update(100);
  EXPECT_FALSE(logo->active_self());
  EXPECT_EQ(intro.versionLabel, "DEV: 1.3.4");
}

TEST_F(IntroFixture, StepsRevealAfterTheSplashOrItsDeadline) {
  struct Case {
    bool uncovered;
    double firstAt;
  };
  for (const Case c : {Case{true, 0.0}, Case{false, 12.0}}) {
    logo->SetActive(true);
    title->SetActive(true);
    TMBControllerIntroLogo intro(&router, {{{logo}, 1.0f}, {{title}, 0.f}});
    EXPECT_FALSE(logo->active_self()) << "artwork starts hidden";
    intro.Start(false, true, 0);
    if (c.uncovered) intro.SetIntroUncovered();
    intro.Update(c.firstAt - 0.01);
    EXPECT_EQ(intro.currentStep(), 0);
    intro.Update(c.firstAt);
    EXPECT_TRUE(logo->active_self());
    EXPECT_FALSE(title->active_self());
    intro.Update(c.firstAt + 0.99);
    EXPECT_FALSE(title->active_self());
    intro.Update(c.firstAt + 1.0);
    EXPECT_TRUE(title->active_self());
    EXPECT_EQ(intro.currentStep(), 2);
  }
  EXPECT_TRUE(events.empty());
}

TEST(GameEntryPoint, CollectsAtMostOncePerInterval) {
  TMBGameEntryPoint entry;
  int collections = 0;
  entry.collect = [&] { ++collections; };
  const std::vector<std::pair<double, bool>> frames = {{0.5, false}, {1.0, false}, {1.01, true}, {1.5, false},
                                                       {2.0, false}, {2.02, true}, {5.0, true}};
  for (auto [t, want] : frames) EXPECT_EQ(entry.CollectIfDue(t), want) << t;
  EXPECT_EQ(collections, 3);
}

TEST(GameEntryPoint, AnalyticsSessionFollowsPauseAndQuit) {
  TMBGameEntryPoint entry;
  std::vector<std::string> calls;
  entry.startSession = [&] { calls.push_back("start"); };
  entry.endSession = [&] { calls.push_back("end"); };
  entry.OnApplicationPause(true);
  entry.OnApplicationPause(false);
  entry.OnApplicationQuit();
  EXPECT_EQ(calls, (std::vector<std::string>{"end", "start", "end"}));
}

}  // namespace
}  // namespace tmb
