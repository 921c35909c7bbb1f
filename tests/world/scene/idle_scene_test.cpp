/*
 * Drives the idle detector, the back-key handler and the scene controller with router events,
 * simulated keys and stepped frames, and compares what they announce with an expected list of text
 * lines. Each fixture builds its component on top of WorldTest, points the router's events at a
 * Log, and runs one short frame before the test body. The seams are static and outlive a test, so
 * they are cleared by prefix on the way in and again on the way out. The router holds a pointer to
 * the fixture's Log, so the events are unregistered before the world is torn down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/options.h"
#include "core/scene_info.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/scene_manager.h"
#include "tests/world/world_fixture.h"
#include "world/scene/input_controller.h"
#include "world/scene/scene_controller.h"

namespace tmb {
namespace {

using SceneType = TMBGlobalSceneInfo_Type;

// Events become lines in order of arrival, so one comparison checks their kind, number and order
// together. Tests also push lines of their own from callbacks ("undo", "load game") to place them
// among the events.
struct Log : TMBSubscriber {
  std::vector<std::string> lines;
  void Enter() { lines.push_back("enter"); }
  void Exit() { lines.push_back("exit"); }
  void ExitAsked() { lines.push_back("exit?"); }
  void Home() { lines.push_back("home"); }
  void Started(SceneType t) { lines.push_back("started " + TMBGlobalSceneInfo::name(t)); }
  void Finished(SceneType t) { lines.push_back("finished " + TMBGlobalSceneInfo::name(t)); }
};

// ---- idle ----

class IdleTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    engine::Input::Reset();
    binder_->Options()->SetItem(TMBGlobalOptions::Types::UseGlobalUiAutoHide, true);
    // Clearing comes before the fills below, since it empties every seam with this prefix.
    TMBSeamRegistry::Clear("TMBControllerIdle.");
    // These three answer true when nothing is in the way. The sub-panel seam stays empty, which
    // counts as no panel open.
    TMBControllerIdle::fullScreenWindowIdle.Fill([] { return true; });
    TMBControllerIdle::modalWindowIdle.Fill([] { return true; });
    TMBControllerIdle::popupEventIdle.Fill([] { return true; });
    idle_ = rt_->CreateObject("Idle")->AddComponent<TMBControllerIdle>();
    router_->evt_IdleEnter.Register({&log_, &Log::Enter});
    router_->evt_IdleExit.Register({&log_, &Log::Exit});
    rt_->StepFor(0.02);
  }
  void TearDown() override {
    router_->evt_IdleEnter.UnRegister({&log_, &Log::Enter});
    router_->evt_IdleExit.UnRegister({&log_, &Log::Exit});
    TMBSeamRegistry::Clear("TMBControllerIdle.");
    WorldTest::TearDown();
  }
  // Quarter-second frames.
  void Wait(double seconds) { rt_->RunFrames(static_cast<int>(seconds * 4 + 0.5), 0.25); }

  TMBControllerIdle* idle_ = nullptr;
  Log log_;
};

// 9.5 s is 38 frames without an event, and four more frames bring the first enter, which puts the
// duration between 9.5 and 10.5 s. The second enter comes with no exit between: the wait starts
// over by itself while nothing happens.
TEST_F(IdleTest, EntersAfterTheDurationAndRepeatsWhileQuiet) {
  Wait(9.5);
  EXPECT_TRUE(log_.lines.empty());
  Wait(1);
  EXPECT_EQ(log_.lines, std::vector<std::string>{"enter"});
  EXPECT_TRUE(idle_->state);
  Wait(10.5);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"enter", "enter"}));
}

// A touch of any phase used here counts as activity, but an exit is announced only to close an
// earlier enter. After the exit, 9.5 s of quiet is again too short for a new enter.
TEST_F(IdleTest, TouchesExitOnlyAfterAnEnterAndRestartTheWait) {
  router_->evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kBegan);
  EXPECT_TRUE(log_.lines.empty());
  Wait(10.5);
  ASSERT_EQ(log_.lines, std::vector<std::string>{"enter"});
  router_->evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kMoved);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"enter", "exit"}));
  EXPECT_FALSE(idle_->state);
  Wait(9.5);
  EXPECT_EQ(log_.lines.size(), 2u);
  router_->evt_SceneLoadingAnimationFinished.Fire();
  EXPECT_EQ(log_.lines.size(), 2u);  // no second exit without an enter
}

// Each case sets one obstacle and waits 12 s, longer than the duration. The cases share one
// detector, so whatever a case changes has to be undone before the next one.
TEST_F(IdleTest, ConditionsThatHoldTheDetector) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"auto-hide option off",
       [&] { binder_->Options()->SetItem(TMBGlobalOptions::Types::UseGlobalUiAutoHide, false); }},
      {"scene loading", [&] { binder_->State()->IsSceneLoading = true; }},
      {"deployment mode", [&] { binder_->State()->IsDeploymentMode = true; }},
      {"no full-screen window controller", [] { TMBControllerIdle::fullScreenWindowIdle.Clear(); }},
      {"a modal window shows", [] { TMBControllerIdle::modalWindowIdle.Fill([] { return false; }); }},
      {"a popup event runs", [] { TMBControllerIdle::popupEventIdle.Fill([] { return false; }); }},
      {"a sub-panel is open",
       [] { TMBControllerIdle::globalPanelHasActiveSubPanel.Fill([] { return true; }); }},
      {"a global dialog is open", [&] { router_->evt_GlobalDialogActivated.Fire(nullptr); }},
      {"camera overview", [&] { cameraController_->SetModeImmediate(TMBControllerCamera::Modes::OverView); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    Wait(12);
    EXPECT_TRUE(log_.lines.empty());
    // Undo for the next case.
    binder_->Options()->SetItem(TMBGlobalOptions::Types::UseGlobalUiAutoHide, true);
    binder_->State()->IsSceneLoading = false;
    binder_->State()->IsDeploymentMode = false;
    // Filling all three again also repairs the case that cleared the full-screen seam: left empty,
    // that seam holds the detector.
    for (auto* quiet : {&TMBControllerIdle::fullScreenWindowIdle, &TMBControllerIdle::modalWindowIdle,
                        &TMBControllerIdle::popupEventIdle})
      quiet->Fill([] { return true; });
    TMBControllerIdle::globalPanelHasActiveSubPanel.Clear();
    router_->evt_GlobalDialogDeactivated.Fire(nullptr);
    cameraController_->SetModeImmediate(TMBControllerCamera::Modes::Play);
    // The touch restarts the wait, so quiet time gathered in one case cannot bring an enter early
    // in the next. It logs nothing, as no enter came before it.
    router_->evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kBegan);
  }
  // Everything undone: the detector works again.
  Wait(10.5);
  // A single line also shows that none of the touches between cases was announced as an exit.
  EXPECT_EQ(log_.lines, std::vector<std::string>{"enter"});
}

// The dialog does two things: it ends the running idle at once, and it sets a flag that stays up
// until the deactivation event.
TEST_F(IdleTest, ADialogOpeningExitsIdle) {
  Wait(10.5);
  router_->evt_GlobalDialogActivated.Fire(nullptr);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"enter", "exit"}));
  EXPECT_TRUE(idle_->globalDialogActivated);
  router_->evt_GlobalDialogDeactivated.Fire(nullptr);
  EXPECT_FALSE(idle_->globalDialogActivated);
}

// The events are fired after the object is gone, so a registration left behind would show up here.
// The 11 s wait is longer than the duration and shows that the countdown ended too.
TEST_F(IdleTest, ADestroyedDetectorNoLongerListens) {
  rt_->DestroyImmediate(&idle_->object());
  router_->evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kBegan);
  router_->evt_GlobalDialogActivated.Fire(nullptr);
  Wait(11);
  EXPECT_TRUE(log_.lines.empty());
}

// ---- back key ----

class BackKeyTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    engine::Input::Reset();
    TMBSeamRegistry::Clear("TMBControllerDeviceInput.");
    // The tutorial seam belongs to another class and is not covered by the prefix above.
    TMBGlobalStateMachine::isTutorial.Clear();
    rt_->CreateObject("Device")->AddComponent<TMBControllerDeviceInput>();
    router_->evt_ExitConfrimRequested.Register({&log_, &Log::ExitAsked});
    rt_->StepFor(0.02);
  }
  void TearDown() override {
    router_->evt_ExitConfrimRequested.UnRegister({&log_, &Log::ExitAsked});
    TMBSeamRegistry::Clear("TMBControllerDeviceInput.");
    TMBGlobalStateMachine::isTutorial.Clear();
    engine::Input::Reset();
    WorldTest::TearDown();
  }
  // The key state is set before each frame, because the handler looks at it while the frame runs.
  // The frame with the key up makes the next call a new press.
  void Back() {
    engine::Input::KeyDown(engine::kBackKey);
    rt_->StepFor(0.02);
    engine::Input::KeyUp(engine::kBackKey);
    rt_->StepFor(0.02);
  }
  void PushUndo() {
    binder_->State()->AddUndoAction({this, nullptr, [this] { log_.lines.push_back("undo"); }});
  }
  Log log_;
};

// The component was made in SetUp, so there is nothing to do here but look at the setting.
TEST_F(BackKeyTest, KeepsTheScreenAwake) {
  EXPECT_TRUE(engine::Application::NeverSleep());
}

TEST_F(BackKeyTest, RunsTheNewestUndoOrAsksToExit) {
  PushUndo();
  Back();
  EXPECT_EQ(log_.lines, std::vector<std::string>{"undo"});
  // The test empties the undo state itself, so it does not show whether running an undo takes the
  // entry away.
  binder_->State()->androidState.Clear();
  Back();
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"undo", "exit?"}));
}

// An undo is waiting, yet the tutorial makes the key skip it and go straight to the exit question.
TEST_F(BackKeyTest, DuringTheTutorialAsksToExitWithoutUndo) {
  TMBGlobalStateMachine::isTutorial.Fill([] { return true; });
  PushUndo();
  Back();
  EXPECT_EQ(log_.lines, std::vector<std::string>{"exit?"});
}

// With the account screen showing, the press is neither an undo nor an exit question.
TEST_F(BackKeyTest, TheAccountScreenKeepsTheKey) {
  TMBControllerDeviceInput::accountShowing.Fill([] { return true; });
  PushUndo();
  Back();
  EXPECT_TRUE(log_.lines.empty());
}

// Five frames with the key down give one line: the handler acts on the press, not on the held
// state. The key is still down at the end, and TearDown's reset releases it.
TEST_F(BackKeyTest, AHeldKeyActsOnce) {
  engine::Input::KeyDown(engine::kBackKey);
  rt_->RunFrames(5, 0.02);
  EXPECT_EQ(log_.lines, std::vector<std::string>{"exit?"});
}

// ---- scenes ----

class SceneTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    TMBSeamRegistry::Clear("TMBControllerScene.");
    // Loading a whole scene replaces the old controller, so "intro" and "main" each bring one.
    // "garden" brings none and is loaded additively, beside the existing controller.
    auto withController = [](engine::Runtime& rt) {
      rt.CreateObject("SceneController")->AddComponent<TMBControllerScene>();
      return true;
    };
    rt_->scenes().RegisterScene("intro", withController);
    rt_->scenes().RegisterScene("main", withController);
    rt_->scenes().RegisterScene("garden", [](engine::Runtime& rt) {
      rt.CreateObject("Flower");
      return true;
    });
    scene_ = rt_->CreateObject("SceneController")->AddComponent<TMBControllerScene>();
    router_->evt_LevelLoadingStarted.Register({&log_, &Log::Started});
    router_->evt_LevelLoadingFinished.Register({&log_, &Log::Finished});
    router_->evt_GoBackHomeStarted.Register({&log_, &Log::Home});
    rt_->StepFor(0.02);
  }
  void TearDown() override {
    router_->evt_LevelLoadingStarted.UnRegister({&log_, &Log::Started});
    router_->evt_LevelLoadingFinished.UnRegister({&log_, &Log::Finished});
    router_->evt_GoBackHomeStarted.UnRegister({&log_, &Log::Home});
    TMBSeamRegistry::Clear("TMBControllerScene.");
    WorldTest::TearDown();
    // Checked after the world is gone: a static instance pointer left behind would reach into the
    // next test.
    EXPECT_EQ(TMBControllerScene::instance(), nullptr);
  }
  TMBControllerScene* scene_ = nullptr;
  Log log_;
};

// The start is announced inside the call, the finish within the next three frames. From then on
// scene_ belongs to the replaced scene and only its address is compared; further calls go through
// instance().
TEST_F(SceneTest, LoadsAWholeSceneAndAnnouncesBothEnds) {
  EXPECT_EQ(TMBControllerScene::instance(), scene_);
  scene_->_loadScene(SceneType::Main);
  EXPECT_EQ(log_.lines, std::vector<std::string>{"started main"});
  rt_->RunFrames(3, 0.02);
  EXPECT_EQ(rt_->scenes().active_scene_name(), "main");
  EXPECT_EQ(rt_->scenes().scene_count(), 1);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"started main", "finished main"}));
  ASSERT_NE(TMBControllerScene::instance(), nullptr);
  EXPECT_NE(TMBControllerScene::instance(), scene_);
  EXPECT_EQ(binder_->SceneInfo()->Current(), SceneType::Main);
  TMBControllerScene::instance()->LoadIntroScene();
  rt_->RunFrames(3, 0.02);
  EXPECT_EQ(rt_->scenes().active_scene_name(), "intro");
  EXPECT_EQ(log_.lines.back(), "finished intro");
  EXPECT_EQ(binder_->SceneInfo()->Prev(), SceneType::Main);
}

// The scene is loaded past the controller, so no start is announced. "garden" matches no scene
// type and is reported as intro.
TEST_F(SceneTest, AnUnknownSceneNameIsAnnouncedAsIntro) {
  rt_->scenes().LoadScene("garden", engine::LoadSceneMode::kAdditive);
  EXPECT_EQ(log_.lines, std::vector<std::string>{"finished intro"});
}

// The seam takes the place of the real load, so the log shows the home event coming before the
// load request.
TEST_F(SceneTest, GoingHomeAnnouncesItThenAsksForTheGame) {
  TMBControllerScene::startGameLoading.Fill([this] { log_.lines.push_back("load game"); });
  scene_->OnClickHome();
  scene_->OnClickHome();  // already home: asked again all the same
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"home", "load game", "home", "load game"}));
  log_.lines.clear();
  rt_->CreateObject("Button")->SendMessage("LoadGameScene");  // only the controller's own object answers
  EXPECT_TRUE(log_.lines.empty());
  scene_->object().SendMessage("LoadGameScene");
  EXPECT_EQ(log_.lines, std::vector<std::string>{"load game"});
}

// Two requests in one frame are not merged: both start at once, and both finish when the frame
// ends.
TEST_F(SceneTest, EachUnloadRequestRunsItsOwnSequence) {
  router_->evt_RequireUnloadUnusedAssets.Fire();
  router_->evt_RequireUnloadUnusedAssets.Fire();
  EXPECT_EQ(scene_->UnloadsStarted(), 2);
  EXPECT_EQ(scene_->UnloadsFinished(), 0);  // they wait for the end of the frame
  rt_->StepFor(0.02);
  EXPECT_EQ(scene_->UnloadsFinished(), 2);
}

// The same additive load logs "finished intro" while a controller lives, so the empty log shows
// that its scene listener is gone as well.
TEST_F(SceneTest, ADestroyedControllerIsGoneAndDeaf) {
  rt_->DestroyImmediate(&scene_->object());
  EXPECT_EQ(TMBControllerScene::instance(), nullptr);
  router_->evt_RequireUnloadUnusedAssets.Fire();
  rt_->scenes().LoadScene("garden", engine::LoadSceneMode::kAdditive);
  EXPECT_TRUE(log_.lines.empty());
}

}  // namespace
}  // namespace tmb
