/*
 * Checks the order and timing of the intro's artwork, its controls and background, and the timed
 * collection and session calls of the game's entry point. An intro step pairs a group of objects
 * with the seconds until the next step; Start fixes the beginning and Update, given explicit
 * times, reveals the steps in turn. The tests of the controls and the background build real
 * interface objects from the game's templates, so they set the resource root before Create. What
 * is shown and hidden is read back from the scene objects themselves.
 */
#include "ui/startup/intro.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/event_router.h"
#include "engine/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/paths.h"
#include "ui/startup/intro_view.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/patch_controller.h"

namespace tmb {
namespace {

// The fixture subscribes itself to the two animation events and records them in one list, so their
// order can be checked as well as their number. The objects are made by the runtime, and the
// fixture keeps plain pointers to them.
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

// The first argument of Start says that the title has played before. Both events then fire within
// Start, and an Update far beyond any deadline still reveals nothing.
TEST_F(IntroFixture, TitlePlayedBeforeFiresBothEventsAtOnceAndRevealsNothing) {
  TMBControllerIntroLogo intro(&router, {{{logo}, 1.0f}, {{title}, 0.f}});
  intro.Start(true, true, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "completed"}));
  intro.Update(100);
  EXPECT_FALSE(logo->active_self());
  EXPECT_EQ(intro.versionLabel, "DEV: 1.3.4");
}

// The first step waits until the splash has uncovered the intro, or for 12 seconds if that is
// never reported. With the deadline the logo comes at 12.0 and the title at 13.0, after the logo's
// one second. The current step counts the steps already revealed, so it ends at 2.
TEST_F(IntroFixture, StepsRevealAfterTheSplashOrItsDeadline) {
  struct Case {
    bool uncovered;
    double firstAt;
  };
  for (const Case c : {Case{true, 0.0}, Case{false, 12.0}}) {
    // Both objects are switched on first, so that the check below proves that the constructor
    // hides them, before any Start.
    logo->SetActive(true);
    title->SetActive(true);
    TMBControllerIntroLogo intro(&router, {{{logo}, 1.0f}, {{title}, 0.f}});
    EXPECT_FALSE(logo->active_self()) << "artwork starts hidden";
    intro.Start(false, true, 0);
    if (c.uncovered) intro.SetIntroUncovered();
    // For the uncovered case this is a time just before the start, so no step may have run yet
    // there either.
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
  // Revealing both steps fires neither event, and the list was never cleared, so this holds for
  // both passes.
  EXPECT_TRUE(events.empty());
}

// The intro's controls on their canvas, from the game's template: the version label, what the patch
// and the log-in screen have to show, and the log-in button pressed through the interface kit; they
// hide while a scene transition is on screen.
TEST_F(IntroFixture, ControlsShowTheVersionThePatchAndTheLogIn) {
  // The root is a process-wide setting. It points at the game's own resources, so a template that
  // loses one of the controls fails this test.
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  TMBControllerIntroLogo intro(&router, {{{title}, 0.f}});
  int pressed = 0;
  // The parent and the log-in action are set before Create, which builds the view; the canvas is
  // later checked to lie under this object.
  intro.interfaceRoot = logo;
  intro.loginAction = [&] { ++pressed; };
  intro.Create();
  intro.Start(false, true, 0);
  TMBKilnUIIntroView* view = intro.View();
  // The pointers are asserted, not merely expected, because the lines after them read through
  // them.
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Canvas(), nullptr);
  EXPECT_EQ(view->Canvas()->name(), "IntroControlsCanvas");
  EXPECT_EQ(view->Canvas()->transform().parent(), &logo->transform());
  ASSERT_NE(view->Version(), nullptr);
  EXPECT_EQ(view->Version()->text(), "DEV: 1.3.4");
  ASSERT_NE(view->Percentage(), nullptr);
  EXPECT_EQ(view->Percentage()->text(), "0%");
  ASSERT_NE(view->Patch(), nullptr);
  // Until the first Show the patch panel and the log-in are both hidden.
  EXPECT_FALSE(view->Patch()->active_self());
  ASSERT_NE(view->Login(), nullptr);
  EXPECT_FALSE(view->Login()->active_self());

  TMBPatchPanel panel;
  panel.visible = panel.barVisible = true;
  panel.bar = 0.5f;
  panel.percent = "50%";
  panel.description = "추가 파일을 받는 중... (1/2)";
  // The second argument brings up the log-in button and the third is its status line, so one call
  // refreshes both parts of the view.
  view->Show(panel, true, "게임 서버에 연결하는 중...");
  EXPECT_TRUE(view->Patch()->active_self());
  ASSERT_NE(view->Progress(), nullptr);
  EXPECT_FLOAT_EQ(view->Progress()->value(), 0.5f);
  // The bar displays progress and nothing else, so a touch must not be able to move it.
  EXPECT_FALSE(view->Progress()->interactable());
  EXPECT_EQ(view->Percentage()->text(), "50%");
  EXPECT_EQ(view->PatchDescription()->text(), "추가 파일을 받는 중... (1/2)");
  EXPECT_EQ(view->LoginStatus()->text(), "게임 서버에 연결하는 중...");
  ASSERT_TRUE(view->Login()->active_self());
  auto* button = view->Login()->GetComponent<engine::ui::Button>();
  ASSERT_NE(button, nullptr);
  // Pressing the component, not calling the action directly, proves that the button was wired to
  // loginAction.
  button->Press();
  EXPECT_EQ(pressed, 1);

  // This flag is static, so it is set back below; left on, it would hide the controls in later
  // tests too. LateUpdate is what carries it over to the canvas.
  TMBControllerLoading::loadingCinematic = true;
  intro.LateUpdate();
  EXPECT_FALSE(view->Canvas()->active_self());
  TMBControllerLoading::loadingCinematic = false;
  intro.LateUpdate();
  EXPECT_TRUE(view->Canvas()->active_self());
}

// The background canvas goes under its root with the world camera; the artwork stays hidden but for
// the background's own object.
TEST_F(IntroFixture, BackgroundIsMadeUnderItsRootWithTheWorldCamera) {
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  engine::SceneObject* root = rt.CreateObject("Background");
  auto* camera = rt.CreateObject("Camera")->AddComponent<engine::Camera>();
  // The background's root is itself in the artwork list, so the constructor hides it along with
  // the title. Create has to switch it on again, as nothing under an inactive root would be drawn.
  TMBControllerIntroLogo intro(&router, {{{root, title}, 0.f}});
  intro.backgroundRoot = root;
  intro.backgroundCamera = camera;
  intro.Create();
  ASSERT_NE(intro.Background(), nullptr);
  EXPECT_EQ(intro.Background()->transform().parent(), &root->transform());
  auto* canvas = intro.Background()->GetComponent<engine::ui::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->world_camera(), camera);
  EXPECT_TRUE(root->active_self());
  EXPECT_FALSE(title->active_self());

  // This controller gets a root but no camera, and Create then makes no background at all.
  TMBControllerIntroLogo without(&router, {});
  without.backgroundRoot = root;
  without.Create();
  EXPECT_EQ(without.Background(), nullptr) << "no camera, no background";
}

// A collection needs more than one second since the last: 1.0 is not enough and 1.01 is. From
// there 2.0 is only 0.99 later and 2.02 is due again. The long gap up to 5.0 brings one
// collection, not one for each second missed.
TEST(GameEntryPoint, CollectsAtMostOncePerInterval) {
  TMBGameEntryPoint entry;
  int collections = 0;
  entry.collect = [&] { ++collections; };
  const std::vector<std::pair<double, bool>> frames = {{0.5, false}, {1.0, false}, {1.01, true}, {1.5, false},
                                                       {2.0, false}, {2.02, true}, {5.0, true}};
  for (auto [t, want] : frames) EXPECT_EQ(entry.CollectIfDue(t), want) << t;
  EXPECT_EQ(collections, 3);
}

// Pausing ends the session, coming back starts one and quitting ends it again. Building the entry
// point starts none, or the list would not begin with an end.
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
