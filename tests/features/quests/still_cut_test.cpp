// The intro still cut from its template: the panels fade in one after the other on taps, a tap during
// a fade-in only hides the skip button, the last tap ends the story once, and the owner hears of the
// end when the background has faded out.

#include "features/quests/still_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "tests/paths.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {
namespace {

class StoryOwner : public engine::ComponentOf<StoryOwner> {
 public:
  StoryOwner() { AnswerMessage("OnStillCutFinished", &StoryOwner::Finished); }
  void Finished() { ++finished; }
  int finished = 0;
};

struct StoryEvents : TMBSubscriber {
  int ended = 0;
  void Ended() { ++ended; }
};

class StillCut : public ::testing::Test {
 protected:
  void SetUp() override {
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    ASSERT_NE(TMBGlobalBinder::instance(), nullptr);
    TMBGlobalBinder::instance()->router()->evt_IntroStillCutEnded.Register({&events, &StoryEvents::Ended});
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  }
  void TearDown() override {
    engine::Resources::SetRoot({});
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  // Moves the clock on in frames of a tenth of a second.
  void For(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 10)); ++i) rt.StepFor(0.1);
  }
  static bool Shown(const engine::SceneObject& o) { return o.active_self(); }

  engine::Runtime rt;
  StoryEvents events;
};

TEST_F(StillCut, TapsMoveThroughThePanelsAndTheLastEndsTheStoryOnce) {
  engine::SceneObject* ownerObject = rt.CreateObject("Tutorial");
  auto* owner = ownerObject->AddComponent<StoryOwner>();
  TMBControllerStillCut* story = TMBControllerStillCut::Create("Prefabs/UI/Common/TMBUIStillCut", nullptr);
  ASSERT_NE(story, nullptr);
  story->owner = ownerObject;
  ASSERT_EQ(story->stillCuts.size(), 3u);
  engine::SceneObject& skip = story->skipBtn->object();
  auto panel = [&](int i) { return story->stillCuts[static_cast<size_t>(i)].get(); };
  EXPECT_TRUE(TMBControllerStillCut::IsShowing());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Shown(panel(i)->object())) << i;
  EXPECT_FALSE(Shown(skip));

  rt.Step();  // starts: the first panel over a background fading in, the story modal
  EXPECT_TRUE(Shown(panel(0)->object()));
  EXPECT_TRUE(TMBKilnUI::BlocksZuroveInput());
  For(2.3);
  EXPECT_FALSE(Shown(skip)) << "the first skip button waits 2.5 s";
  EXPECT_FLOAT_EQ(story->background->alpha(), 1);
  For(0.4);
  EXPECT_TRUE(Shown(skip));

  story->advance->Press();
  EXPECT_EQ(story->currentIndex, 1);
  EXPECT_FALSE(Shown(skip));
  EXPECT_TRUE(Shown(panel(1)->object()));
  EXPECT_LT(panel(1)->alpha(), 1);
  For(0.5);
  story->advance->Press();  // still fading in: nothing moves, and this panel's skip button is gone
  EXPECT_EQ(story->currentIndex, 1);
  For(4.5);
  EXPECT_FALSE(Shown(skip));
  EXPECT_FLOAT_EQ(panel(1)->alpha(), 1);
  EXPECT_FLOAT_EQ(panel(0)->alpha(), 0) << "the panel before fades out behind it";

  story->advance->Press();
  EXPECT_EQ(story->currentIndex, 2);
  For(4.1);
  EXPECT_TRUE(Shown(skip)) << "a later panel's skip button waits 4 s";
  story->skipBtn->Press();
  story->advance->Press();
  EXPECT_EQ(events.ended, 1);
  EXPECT_TRUE(story->closing);

  For(2.9);
  EXPECT_EQ(owner->finished, 0) << "the background is still fading out";
  For(0.3);
  EXPECT_EQ(owner->finished, 1);
  rt.Step();
  EXPECT_TRUE(rt.FindObjectsOfType<TMBControllerStillCut>(true).empty());
  EXPECT_FALSE(TMBControllerStillCut::IsShowing());
  EXPECT_FALSE(TMBKilnUI::BlocksZuroveInput());
  EXPECT_EQ(events.ended, 1);
}

TEST_F(StillCut, WithoutAnOwnerTheStoryStillEndsAndGoes) {
  TMBControllerStillCut* story = TMBControllerStillCut::Create("Prefabs/UI/Common/TMBUIStillCut", nullptr);
  ASSERT_NE(story, nullptr);
  rt.Step();
  for (int tap = 0; tap < 3; ++tap) {
    For(2.1);
    story->advance->Press();
  }
  EXPECT_EQ(events.ended, 1);
  For(3.2);
  EXPECT_TRUE(rt.FindObjectsOfType<TMBControllerStillCut>(true).empty());
  EXPECT_EQ(TMBControllerStillCut::Create("Prefabs/UI/Common/NoSuchStory", nullptr), nullptr);
}

// The fades ease in and out: alpha = from + (t - sin(2 pi t) / 2 pi) (to - from) at t = elapsed /
// duration, counted in unscaled frame time after a delay.
TEST_F(StillCut, FadesEaseInAndOutAfterTheirDelay) {
  TMBControllerStillCut* story = TMBControllerStillCut::Create("Prefabs/UI/Common/TMBUIStillCut", nullptr);
  ASSERT_NE(story, nullptr);
  engine::SceneObject* o = rt.CreateObject("Group");
  engine::ObjectRef<engine::ui::CanvasGroup> group = o->AddComponent<engine::ui::CanvasGroup>();
  story->StartRoutine(story->Fade(group, 0.2f, 1.0f, 0.5f, 2.0f));
  EXPECT_FLOAT_EQ(group->alpha(), 0.2f);
  auto eased = [](double t) {
    return 0.2 + (t - std::sin(2 * std::numbers::pi * t) / (2 * std::numbers::pi)) * 0.8;
  };
  For(0.5);
  EXPECT_FLOAT_EQ(group->alpha(), 0.2f) << "the delay holds it";
  const struct { double seconds, t; } samples[] = {{0.5, 0.25}, {0.5, 0.5}, {0.5, 0.75}};
  double at = 0;
  for (const auto& s : samples) {
    For(s.seconds);
    at += s.seconds;
    SCOPED_TRACE(at);
    EXPECT_NEAR(group->alpha(), eased(s.t), 0.06);
  }
  For(0.6);
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
}

}  // namespace
}  // namespace tmb
