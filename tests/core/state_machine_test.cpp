/*
 * Drives the global state machine through the router's events and its back key, then reads the
 * depth of its undo stack, its public flags and the logs of the objects it calls. Data goes round
 * in a circle: a test fires an event, the machine pushes or clears an entry, and the back key runs
 * the top entry, which messages a window or the controller by name or fires another router event.
 * The fixture gives each test a fresh runtime, router and machine. Tests that need stack entries
 * call LogIn() first.
 */
#include "core/state_machine.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "engine/component.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {
namespace {

// Counts the by-name messages the machine sends.
class Answerer : public engine::ComponentOf<Answerer> {
 public:
  Answerer() {
    // The names are matched as strings, so each must stay equal to the message the machine sends;
    // a renamed method alone would not break the link.
    AnswerMessage("OnClickClose", &Answerer::OnClickClose);
    AnswerMessage("OnClickDeploymentDone", &Answerer::OnClickDeploymentDone);
    AnswerMessage("OpenInteriorShopUIOnClick", &Answerer::OpenInteriorShopUIOnClick);
  }
  void OnClickClose() { log.push_back("close"); }
  void OnClickDeploymentDone() { log.push_back("done"); }
  void OpenInteriorShopUIOnClick() { log.push_back("shop"); }
  // Keeps the order of the calls as well as their number: the theme test relies on "done" coming
  // before "shop".
  std::vector<std::string> log;
};

// Carries the name of a window that gets no back-key entry.
class TMBUIWindowReconnect : public engine::ComponentOf<TMBUIWindowReconnect> {};

struct EventCount : TMBSubscriber {
  int exitAsked = 0, sky = 0, closeViewer = 0;
  void OnExit() { ++exitAsked; }
  void OnSky() { ++sky; }
  void OnCloseViewer() { ++closeViewer; }
};

class StateMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    controllerObject_ = runtime_.CreateObject("Controller");
    controller_ = controllerObject_->AddComponent<Answerer>();
    // These three handlers are the ones the last test still counts after Destroy(), so another
    // registration here changes the number it expects.
    router_.evt_ExitConfrimRequested.Register({&events_, &EventCount::OnExit});
    router_.evt_SkyTouched.Register({&events_, &EventCount::OnSky});
    router_.evt_ClosePictureViewer.Register({&events_, &EventCount::OnCloseViewer});
  }
  // The seams are static members and outlive the test that fills them. Without this, a filled
  // isTutorial would still answer true in the next test, and the camera seam would keep a
  // reference to a local that is gone.
  void TearDown() override { TMBSeamRegistry::Clear("TMBGlobalStateMachine."); }
  void LogIn() { router_.evt_NetworkPacketReceived.Fire(501); }
  size_t Depth() const { return machine_.androidState.Size(); }
  Answerer* NewWindow(const char* name) { return runtime_.CreateObject(name)->AddComponent<Answerer>(); }

  engine::Runtime runtime_;
  // Declared before machine_, which takes its address, so it is built before the machine and
  // destroyed after it.
  TMBGlobalEventRouter router_;
  engine::SceneObject* controllerObject_ = nullptr;
  Answerer* controller_ = nullptr;
  // The lambda reads the member when it is called, so the machine finds the controller object
  // although SetUp() makes it only after the machine is built.
  TMBGlobalStateMachine machine_{&router_, [this] { return controllerObject_; }};
  EventCount events_;
};

TEST_F(StateMachine, BeforeLogInWindowsPushNothingAndBackAsksToExit) {
  Answerer* window = NewWindow("Window");
  router_.evt_ModalWindowOpened.Fire(&window->object());
  // The flag has to stay false as well: before log-in the theme event is not acted on at all,
  // rather than merely pushing no entry.
  router_.evt_ThemeEditStarted.Fire(TMBDeployment_State::Edit);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_FALSE(machine_.IsEditThemeMode);
  // With nothing on the stack, the back key fires evt_ExitConfrimRequested.
  machine_.OnBackKey();
  EXPECT_EQ(events_.exitAsked, 1);
  EXPECT_TRUE(window->log.empty());
  router_.evt_NetworkPacketReceived.Fire(570);  // other replies change nothing
  router_.evt_ModalWindowOpened.Fire(&window->object());
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(StateMachine, ModalWindowEntryStaysUntilItReportsClosing) {
  LogIn();
  LogIn();  // a second log-in registers nothing twice
  Answerer* window = NewWindow("Window");
  router_.evt_ModalWindowOpened.Fire(&window->object());
  ASSERT_EQ(Depth(), 1u);
  // The back key only asks the window to close and leaves its entry in place, so two presses send
  // two messages and the depth stays 1. The entry goes when the closing event comes in.
  machine_.OnBackKey();
  machine_.OnBackKey();
  EXPECT_EQ(window->log, (std::vector<std::string>{"close", "close"}));
  EXPECT_EQ(Depth(), 1u);
  EXPECT_EQ(events_.exitAsked, 0);
  router_.evt_ModalWindowClosed.Fire(static_cast<TMBControllerModalWindow_Types>(6));
  EXPECT_EQ(Depth(), 0u);
  machine_.OnBackKey();
  EXPECT_EQ(events_.exitAsked, 1);
}

TEST_F(StateMachine, ExcludedWindowsGetNoEntryButClosingStillPops) {
  LogIn();
  Answerer* normal = NewWindow("Normal");
  router_.evt_ModalWindowOpened.Fire(&normal->object());
  auto* reconnect = runtime_.CreateObject("Reconnect");
  reconnect->AddComponent<TMBUIWindowReconnect>();
  // The reconnect window adds nothing, so the depth of 1 is the normal window's. The closing event
  // carries a type and no object, so the one fired next takes off that entry, whichever window it
  // was meant for.
  router_.evt_ModalWindowOpened.Fire(reconnect);
  EXPECT_EQ(Depth(), 1u);
  router_.evt_ModalWindowClosed.Fire(static_cast<TMBControllerModalWindow_Types>(0));
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(StateMachine, FailingActionClearsTheStackAndCountsAsHandled) {
  LogIn();
  Answerer* a = NewWindow("A");
  Answerer* b = NewWindow("B");
  router_.evt_ModalWindowOpened.Fire(&a->object());
  router_.evt_ModalWindowOpened.Fire(&b->object());
  // b was pushed last, so its entry is on top when its object goes. Running it fails, which drops
  // a's entry too, yet UnDoAction() returns true and no exit is asked for.
  runtime_.DestroyImmediate(&b->object());
  EXPECT_TRUE(machine_.UnDoAction());
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(events_.exitAsked, 0);
}

TEST_F(StateMachine, CatAndFurnitureSelection) {
  LogIn();
  // Neither address points at an object, so the test holds only while the pointers are passed on
  // and compared, never read through. Whether a cat is alive is asked through isLiveCat; while
  // that seam is empty, the cat counts as live.
  auto* cat = reinterpret_cast<TMBCatAI*>(0x1000);
  auto* furniture = reinterpret_cast<TMBFurnitureBase*>(0x2000);
  router_.evt_CatSelected.Fire(cat);
  EXPECT_EQ(Depth(), 1u);
  machine_.OnBackKey();
  EXPECT_EQ(events_.sky, 1);
  router_.evt_CatSelected.Fire(nullptr);
  EXPECT_EQ(Depth(), 0u);

  TMBGlobalStateMachine::isLiveCat.Fill([](const TMBCatAI*) { return false; });
  router_.evt_CatSelected.Fire(cat);  // a cat that is gone counts as no cat
  EXPECT_EQ(Depth(), 0u);

  router_.evt_PurchaseDeploymentStarted.Fire(furniture);
  EXPECT_TRUE(machine_.IsPurchaseDeployMode);
  EXPECT_EQ(Depth(), 1u);
  router_.evt_FurnitureSelected.Fire(furniture);
  EXPECT_EQ(Depth(), 1u);  // nothing while a bought item is placed
  router_.evt_SkyTouched.Fire();
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(StateMachine, DeploymentModeLeavesOneDeployDoneEntry) {
  LogIn();
  router_.evt_DeploymentStart.Fire();
  EXPECT_TRUE(machine_.IsDeploymentMode);
  // Outside purchase mode each selection pushes an entry, even a null one or a repeat: the start
  // and two selections make 3. The sky touch then cuts the stack to a single entry, which sends
  // "done".
  router_.evt_FurnitureSelected.Fire(nullptr);
  router_.evt_FurnitureSelected.Fire(nullptr);
  EXPECT_EQ(Depth(), 3u);
  router_.evt_SkyTouched.Fire();
  ASSERT_EQ(Depth(), 1u);
  machine_.OnBackKey();
  EXPECT_EQ(controller_->log, (std::vector<std::string>{"done"}));
  router_.evt_TreeEditStarted.Fire(TMBDeployment_State::Edit);
  // Set by hand so that the end of deployment has this flag to clear as well; it must drop all
  // three modes and empty the stack.
  machine_.IsEditThemeMode = true;
  router_.evt_DeploymentDone.Fire();
  EXPECT_FALSE(machine_.IsDeploymentMode);
  EXPECT_FALSE(machine_.IsEditThemeMode);
  EXPECT_FALSE(machine_.IsEditTreeMode);
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(StateMachine, ThemeEditFromStoreFinishesAndReopensShop) {
  LogIn();
  router_.evt_FurnitureSelected.Fire(nullptr);
  // Theme editing replaces what was there: the furniture entry goes and the depth is 1, not 2. The
  // state passed picks the back action: PurchaseFromStore sends "done" and then "shop", Edit sends
  // "done" alone.
  router_.evt_ThemeEditStarted.Fire(TMBDeployment_State::PurchaseFromStore);
  EXPECT_TRUE(machine_.IsEditThemeMode);
  ASSERT_EQ(Depth(), 1u);
  machine_.OnBackKey();
  EXPECT_EQ(controller_->log, (std::vector<std::string>{"done", "shop"}));
  router_.evt_ThemeEditStarted.Fire(TMBDeployment_State::Edit);
  controller_->log.clear();
  machine_.OnBackKey();
  EXPECT_EQ(controller_->log, (std::vector<std::string>{"done"}));
}

TEST_F(StateMachine, FlagsFollowTheirEvents) {
  // The icon and metadata flags follow their events even before log-in, unlike the editing flags.
  // Only HideIcon is shown to lower the icon flag; Mail leaves it as it is.
  router_.evt_GlobalMenuButtonClick.Fire(TMBUIGlobalMenuButton_Types::HideIcon);
  EXPECT_FALSE(machine_.IsFriendSceneShowIcons);
  router_.evt_GlobalMenuButtonClick.Fire(TMBUIGlobalMenuButton_Types::Mail);
  EXPECT_FALSE(machine_.IsFriendSceneShowIcons);
  router_.evt_MetaDataLoadingEnded.Fire();
  EXPECT_TRUE(machine_.IsMetaDataLoaded);
  LogIn();
  router_.evt_ShowPictureViewer.Fire("user", 1, false);
  EXPECT_EQ(Depth(), 1u);
  // Closing takes two events: the back key sends evt_ClosePictureViewer out as a request, and
  // evt_ClosedPictureViewer comes in once it is done.
  machine_.OnBackKey();
  EXPECT_EQ(events_.closeViewer, 1);
  router_.evt_ClosedPictureViewer.Fire();
  EXPECT_EQ(Depth(), 0u);
  router_.evt_ShowPictureViewer.Fire("user", 1, false);
  // The end of loading clears a viewer entry left open and raises the icon flag that HideIcon
  // lowered.
  router_.evt_SceneLoadingEnded.Fire();
  EXPECT_TRUE(machine_.IsFriendSceneShowIcons);
  EXPECT_EQ(Depth(), 0u);
  router_.evt_ThemePurchaseModeStarted.Fire();
  EXPECT_TRUE(machine_.IsThemePurchaseMode);
  router_.evt_ThemePurchaseModeEnded.Fire();
  EXPECT_FALSE(machine_.IsThemePurchaseMode);
  machine_.IsLoggedIn = true;
  router_.evt_ReconnectStarted.Fire();
  EXPECT_TRUE(machine_.IsLoggedIn);
  router_.evt_FurnitureSelected.Fire(nullptr);
  router_.evt_AllWindowsClose.Fire();
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(StateMachine, TutorialModeAsksToExitAtOnce) {
  LogIn();
  router_.evt_FurnitureSelected.Fire(nullptr);
  TMBGlobalStateMachine::isTutorial.Fill([] { return true; });
  EXPECT_TRUE(machine_.IsTutorialMode());
  // The furniture entry is on the stack but is passed over: a sky count of 0 shows that its action
  // did not run.
  machine_.OnBackKey();
  EXPECT_EQ(events_.exitAsked, 1);
  EXPECT_EQ(events_.sky, 0);
}

class FakeCameraController : public engine::ComponentOf<FakeCameraController> {
 public:
  bool overview = true;
};

TEST_F(StateMachine, OverviewNeedsALiveCameraController) {
  LogIn();
  EXPECT_FALSE(machine_.IsOverview());
  auto* cameraObject = runtime_.CreateObject("Main Camera");
  auto* controller = cameraObject->AddComponent<FakeCameraController>();
  // As the world's camera lookup does, the seam hands out only a live controller.
  engine::ObjectRef<FakeCameraController> live = controller;
  TMBGlobalStateMachine::findCameraController.Fill([&live]() -> engine::Component* { return live.get(); });
  // The cast is valid only because findCameraController hands out nothing but a
  // FakeCameraController; the two seams must be filled as a pair.
  TMBGlobalStateMachine::isOverviewMode.Fill(
      [](engine::Component& c) { return static_cast<FakeCameraController&>(c).overview; });
  router_.evt_SceneLoadingAnimationStarted.Fire();
  EXPECT_TRUE(machine_.IsSceneLoading);
  EXPECT_TRUE(machine_.IsOverview());
  controller->overview = false;
  EXPECT_FALSE(machine_.IsOverview());
  // Back to true before the object is destroyed, so that the false that follows can come only from
  // the lost controller.
  controller->overview = true;
  runtime_.DestroyImmediate(cameraObject);
  EXPECT_FALSE(machine_.IsOverview());
  router_.evt_SceneLoadingAnimationFinished.Fire();
  EXPECT_FALSE(machine_.IsSceneLoading);
  // A camera that comes after the loading began is found when asked, without another loading.
  auto* later = runtime_.CreateObject("Main Camera")->AddComponent<FakeCameraController>();
  // The seam captured this reference by address, so a new value is seen without filling the seam
  // again.
  live = later;
  EXPECT_TRUE(machine_.IsOverview());
}

TEST_F(StateMachine, DestroyDropsEverySubscription) {
  LogIn();
  machine_.Destroy();
  int subscribed = 0;
  // Adds up the handlers of every event of the router. Logging in first matters, since the
  // subscriptions made at log-in must be gone too.
  router_.VisitEvents([&](const char*, auto& ev) { subscribed += static_cast<int>(ev.HandlerCount()); });
  EXPECT_EQ(subscribed, 3);  // only the test's own
}

}  // namespace
}  // namespace tmb
