/*
 * Plays the intro title on a hand-stepped clock and checks when it announces its start and end,
 * what it makes visible and what it stores. The fixture registers Seen with the global binder's
 * router, MakeTitle builds the objects, and RunFor moves time on while Seen stamps each event with
 * the runtime's time.
 */
#include "core/intro_title.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "test_support.h"

namespace tmb {
namespace {

struct Seen : TMBSubscriber {
  std::vector<std::string> events;
  double startedAt = -1, completedAt = -1;
  engine::Runtime* rt = nullptr;
  void Started() { events.push_back("started"), startedAt = rt->time().time(); }
  void Completed() { events.push_back("completed"), completedAt = rt->time().time(); }
};

class IntroTitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The binder is a singleton that outlives a test, so resetting it keeps handlers of an earlier
    // test out of this one.
    TMBGlobalBinder::ResetSingletonForTesting();
    rt_ = std::make_unique<engine::Runtime>();
    router_ = TMBGlobalBinder::instance()->router();
    seen_.rt = rt_.get();
    router_->evt_IntroAnimStarted.Register({&seen_, &Seen::Started});
    router_->evt_IntroAnimCompleted.Register({&seen_, &Seen::Completed});
  }
  void TearDown() override {
    // The runtime, and the title with it, goes before the binder whose router the title works
    // with.
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  TMBIntroTitle* MakeTitle() {
    engine::SceneObject* o = rt_->CreateObject("Title");
    logo_ = rt_->CreateObject("Logo", o);
    // The logo starts hidden so that a test can see the title switch it on.
    logo_->SetActive(false);
    cat_ = rt_->CreateObject("Cat", o);
    auto* anim = cat_->AddComponent<engine::Animation>();
    for (const char* n : {"dress", "wave", "bow"})
      anim->AddClip(std::make_shared<engine::AnimationClip>(0.5f), n);
    auto* t = o->AddComponent<TMBIntroTitle>();
    t->logoObject = logo_;
    t->animObjects = {cat_};
    return t;
  }
  void RunFor(double seconds) {
    // Time advances in steps of 10 ms, and a remainder below one step is dropped.
    for (int i = 0; i < static_cast<int>(seconds * 100); ++i) rt_->StepFor(0.01);
  }

  testing::ScopedGameSettings settings_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalEventRouter* router_ = nullptr;
  engine::SceneObject* logo_ = nullptr;
  engine::SceneObject* cat_ = nullptr;
  Seen seen_;
};

TEST_F(IntroTitleTest, FirstRunPlaysTheTitleAndRemembersIt) {
  MakeTitle();
  EXPECT_FALSE(TMBIntroTitle::HasPlayed());
  RunFor(0.2);
  EXPECT_EQ(seen_.events, std::vector<std::string>{"started"});
  EXPECT_NEAR(seen_.startedAt, 0.1, 0.02);
  // The first clip at once, the other two queued behind it.
  auto* anim = cat_->GetComponent<engine::Animation>();
  EXPECT_TRUE(anim->IsPlaying("dress"));
  EXPECT_FALSE(anim->IsPlaying("wave"));
  EXPECT_EQ(anim->queued_count(), 2u);
  // This reaches 2.0 s, with the logo still hidden; the next run reaches 2.6 s, just past the end
  // at 2.5 s.
  RunFor(1.8);
  EXPECT_FALSE(logo_->active_self());
  EXPECT_EQ(seen_.events, std::vector<std::string>{"started"});
  RunFor(0.6);
  EXPECT_TRUE(logo_->active_self());
  EXPECT_EQ(seen_.events, (std::vector<std::string>{"started", "completed"}));
  EXPECT_NEAR(seen_.completedAt, 2.5, 0.02);
  EXPECT_TRUE(TMBIntroTitle::HasPlayed());
  // The test does not call Save itself, so finding the key after a restart shows that the title
  // did.
  settings_.Restart();
  EXPECT_EQ(engine::Settings::Game().GetInt(TMBIntroTitle::PlayedKey), 1) << "written out at once";
}

TEST_F(IntroTitleTest, LaterRunsFireTheSameEventsWithoutWriting) {
  engine::Settings::Game().SetInt(TMBIntroTitle::PlayedKey, 1);
  engine::Settings::Game().Save();
  MakeTitle();
  RunFor(2.6);
  EXPECT_EQ(seen_.events, (std::vector<std::string>{"started", "completed"}));
  EXPECT_EQ(engine::Settings::Game().GetInt(TMBIntroTitle::PlayedKey), 1);
}

TEST_F(IntroTitleTest, EditingTheFirstProfileHidesTheTitle) {
  TMBIntroTitle* t = MakeTitle();
  // Half a second lies between the start at 0.1 s and the end at 2.5 s, so the event arrives in
  // mid-sequence.
  RunFor(0.5);
  router_->evt_EditInitialUserProfile.Fire();
  EXPECT_FALSE(t->object().active_self());
}

}  // namespace
}  // namespace tmb
