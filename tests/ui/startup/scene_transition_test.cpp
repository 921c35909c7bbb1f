/*
 * Drives the scene transition through a real engine runtime and checks its timing, cameras and
 * clean-up frame by frame. A fixture builds two small scenes, records router events in counters
 * and lists, and offers helpers that step time, end the loading steps and travel to the game
 * scene. The tests cover the two cinematic routes, the house switch behind a freeze-frame,
 * interruption midway, the fallback flag, resource preloading and clip stretching. Much of the
 * tested state is static, so set-up and tear-down both reset it and tests would otherwise affect
 * each other.
 */
#include "ui/startup/scene_transition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_info.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/bundles/media_components.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "tests/paths.h"
#include "tests/ui/startup/loading_step_names.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/scene/scene_controller.h"

namespace tmb {
namespace {

using C = TMBControllerLoading;
using S = TMBControllerLoadingScene;
using engine::Camera;
using engine::SceneObject;

// Step length in seconds. The 0.05 tolerances used on durations below are therefore two and a half
// frames wide.
constexpr double kFrame = 0.02;

std::string IntroName() {
  return TMBGlobalSceneInfo::name(TMBGlobalSceneInfo_Type::Intro);
}
std::string MainName() {
  return TMBGlobalSceneInfo::name(TMBGlobalSceneInfo_Type::Main);
}

class SceneChange : public ::testing::Test, public TMBSubscriber {
 protected:
  // Static state is reset before the runtime exists, and the scene is loaded before the handlers
  // are registered, because the router is taken from the binder afterwards. A failed assertion
  // here makes gtest skip the test body.
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    TMBSeamRegistry::Clear("TMBControllerLoadingScene.");
    TMBSeamRegistry::Clear("TMBControllerLoading.");
    InstallLoadingPresentation();
    // Counts releases of the old house instead of performing them. The lambda captures the
    // fixture, so the seam has to be cleared before the fixture is destroyed, which TearDown does.
    TMBControllerLoadingScene::releaseRetiredHouse.Fill([this] { ++retired; });
    C::trigger = C::LoadingTrigger::session_restore;
    C::loadingCinematic = C::loadingSpriteCamera = false;
    C::SceneLoadingFlag.Clear();
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app/resources");
    rt = std::make_unique<engine::Runtime>();
    engine::RegisterMediaComponents();
    // Both scenes get identical contents, so a test can tell them apart only by the active scene
    // name or by which controller component is alive.
    for (const std::string& name : {IntroName(), MainName()}) {
      rt->scenes().RegisterScene(name, [](engine::Runtime& r) {
        SceneObject* cam = r.CreateObject("Main Camera");
        cam->set_tag("MainCamera");
        // InGameUI is in the mask on purpose: the transition is expected to strip that layer,
        // which could not be seen if the camera never drew it.
        cam->AddComponent<Camera>()->set_culling_mask(
            engine::LayerMask::GetMask({"Default", "InGameUI", "Cat"}));
        SceneObject* ui = r.CreateObject("UIRoot");
        // Depth 1 puts this camera above the main camera at rest. During the cinematic the main
        // camera is expected at depth 2, which lifts it over this one.
        r.CreateObject("Camera", ui)->AddComponent<Camera>()->set_depth(1);
        r.CreateObject("Controller")->AddComponent<S>();
        return true;
      });
    }
    ASSERT_TRUE(rt->scenes().LoadScene(IntroName()));
    router = TMBGlobalBinder::instance()->router();
    router->evt_SceneLoadingAnimationStarted.Register({this, &SceneChange::OnAnimStarted});
    router->evt_SceneLoadingAnimationFinished.Register({this, &SceneChange::OnAnimFinished});
    router->evt_LevelLoadingStarted.Register({this, &SceneChange::OnLevelLoadingStarted});
    router->evt_LoadingStatusChanged.Register({this, &SceneChange::OnProgress});
    rt->StepFor(kFrame);
  }
  void TearDown() override {
    // The runtime goes first, so the scene objects are torn down while the binder singleton and
    // the seams still exist.
    rt.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    TMBSeamRegistry::Clear("TMBControllerLoadingScene.");
    TMBSeamRegistry::Clear("TMBControllerLoading.");
    TMBSeamRegistry::Clear("TMBControllerScene.");
    C::loadingCinematic = C::loadingSpriteCamera = false;
  }
  void OnAnimStarted() { ++animStarted; }
  void OnAnimFinished() { ++animFinished; }
  void OnLevelLoadingStarted(TMBGlobalSceneInfo_Type t) { levelLoads.push_back(t); }
  void OnProgress(int32_t p, const std::string&) { progress.push_back(p); }

  // Looks the component up afresh on each call. After a scene change it yields the new scene's
  // controller, so a pointer fetched earlier must not be reused.
  S* Component() const { return rt->FindObjectOfType<S>(); }
  double Now() const { return rt->time().time_double(); }
  // Steps frames until `done` holds (at most `limit` seconds); the game time it took.
  double StepUntil(const std::function<bool()>& done, double limit = 3.0) {
    // Time is measured in game time and in whole frames, so the result can overshoot the real
    // moment by up to one frame. If the condition already holds, no frame runs and the result is
    // 0.
    const double start = Now();
    while (!done() && Now() - start < limit) {
      // Checked before each step, so this helper only suits waits during which the transition
      // stays visible throughout; elsewhere it reports failures.
      EXPECT_TRUE(C::IsShowingSceneTransition()) << "at " << Now();
      rt->StepFor(kFrame);
    }
    EXPECT_TRUE(done()) << "not reached within " << limit << " s";
    return Now() - start;
  }
  // The own-house list from the server, ended step by step.
  void EndStartUpSteps() {
    // Listed in the order in which the queue is expected to run, since each event has to end the
    // step that is current when it fires.
    std::vector<std::function<void()>> ends = {
        [&] { router->evt_TreeListLoadingEnded.Fire(); },
        [&] { router->evt_FurnitureListLoadingEnded.Fire(); },
        [&] { router->evt_ItemListLoadingEnded.Fire(); },
        [&] { router->evt_TreeLoadingEnded.Fire(); },
        [&] { router->evt_CatListLoadingEnded.Fire(); },
        [&] { router->evt_QuestListLoadingEnded.Fire(); },
        [&] { router->evt_GetHelpListLoadingEnded.Fire(); },
        [&] { router->evt_GetFriendListLoadingEnded.Fire(); },
        [&] { router->evt_NetworkRpyGetVisitorBookList.Fire(nullptr); },
        [&] { router->evt_GiftListChanged.Fire(); },
        [&] { router->evt_NetworkRpyGetFruitList.Fire(nullptr); },
        [&] { router->evt_EchoMsgReceived.Fire(); },
    };
    C* loading = C::instance();
    ASSERT_NE(loading, nullptr);
    // A fatal assertion in a helper leaves only the helper; the calling test carries on with its
    // next line.
    ASSERT_EQ(loading->QueuedSteps(), 11u) << "the first step runs, eleven wait";
    for (size_t i = 0; i < ends.size(); ++i) {
      ends[i]();
      // The last event is left out because the unsigned count would wrap: with 12 events, i = 0
      // expects 10 queued, i = 10 expects 0, and i = 11 would give 12 - 11 - 2.
      if (i + 1 < ends.size()) {
        EXPECT_EQ(loading->QueuedSteps(), ends.size() - i - 2) << i;
        EXPECT_TRUE(C::IsShowingSceneTransition()) << "step " << i;
      }
    }
  }
  // Comes to the game scene from the intro and lets the first cinematic finish.
  void ArriveInMainScene() {
    C::instance()->StartGameLoading();
    StepUntil([&] { return rt->scenes().active_scene_name() == MainName(); });
    EndStartUpSteps();
    StepUntil([] { return S::loadingCinematic() == nullptr; });
    // Forgets what the trip itself recorded, so later checks count only the next transition. The
    // list of level loads is not cleared and keeps its entry.
    progress.clear();
    animStarted = animFinished = 0;
  }
  int MainCameras() const { return static_cast<int>(rt->FindAllWithTag("MainCamera", true).size()); }
  // Reads the effect strength from the material of the fifth layer. It gives -1 when the
  // cinematic, layer or renderer is absent, so a lower bound above zero also proves that they
  // exist.
  float Strength() const {
    SceneObject* fx = S::loadingCinematic();
    SceneObject* layer = fx ? fx->FindDescendant(S::LayerName[4]) : nullptr;
    auto* r = layer ? layer->GetComponent<engine::Renderer>() : nullptr;
    return r ? r->material()->GetFloat(S::StrengthProperty) : -1;
  }

  std::unique_ptr<engine::Runtime> rt;
  TMBGlobalEventRouter* router = nullptr;
  // Counters fed by the router handlers and the house release seam. A test that runs several
  // transitions has to zero them itself between rounds.
  int animStarted = 0, animFinished = 0, retired = 0;
  std::vector<TMBGlobalSceneInfo_Type> levelLoads;
  std::vector<int32_t> progress;
};

// Follows one complete trip: opening, held load, scene change, loading steps, closing and restored
// cameras. The main camera pointer is kept from start to end because that camera must survive the
// change of scene.
TEST_F(SceneChange, FromTheIntroTheCinematicCoversTheGameSceneLoad) {
  S* intro = Component();
  ASSERT_NE(intro, nullptr);
  ASSERT_EQ(C::instance(), intro->loading());
  Camera* cam = Camera::Main();
  const uint32_t mask = cam->culling_mask();
  // The scene service's request reaches the live controller; a second one while it shows is dropped.
  ASSERT_TRUE(TMBControllerScene::startGameLoading.Filled());
  TMBControllerScene::startGameLoading();
  TMBControllerScene::startGameLoading();
  int cinematics = 0;
  // Counts by name over the whole runtime, since the static accessor could show only one cinematic
  // even if the second request had created another.
  rt->VisitObjects(true, [&](SceneObject& o) {
    cinematics += o.name() == "TMB_BG_Loading(Clone)";
    return true;
  });
  EXPECT_EQ(cinematics, 1);

  // Opening: the cinematic hangs before the camera, the game scene loads behind it, held.
  SceneObject* fx = S::loadingCinematic();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->parent(), &cam->object());
  EXPECT_EQ(fx->transform().local_position().z, 20.0f);
  EXPECT_TRUE(C::IsShowingSceneTransition());
  EXPECT_EQ(animStarted, 1);
  EXPECT_FLOAT_EQ(cam->depth(), 2.0f);
  EXPECT_FALSE(engine::LayerMask::Contains(cam->culling_mask(), engine::LayerMask::NameToLayer("InGameUI")));
  auto* layer1 = fx->FindDescendant(S::LayerName[0])->GetComponent<engine::Animation>();
  EXPECT_TRUE(layer1->IsPlaying("Anim_Load_01_Start"));
  // Speed is clip length divided by wanted duration: a one second clip squeezed into 0.3 s plays
  // at about 3.33.
  EXPECT_NEAR(layer1->GetState("Anim_Load_01_Start")->speed(), 1.0f / 0.3f, 1e-4);
  EXPECT_TRUE(cam->object().GetComponent<engine::Animation>()->IsPlaying("Anim_Load_cam_Start"));
  ASSERT_NE(intro->pendingMain(), nullptr);
  // The load is started but may not activate yet, which keeps the intro scene alive while the
  // cinematic is still opening.
  EXPECT_FALSE(intro->pendingMain()->allow_scene_activation());

  // A third of the 0.3 s opening has passed, so the strength must lie strictly between its ends,
  // with the intro still active.
  rt->StepFor(0.1);
  EXPECT_EQ(rt->scenes().active_scene_name(), IntroName()) << "held until the screen is covered";
  EXPECT_GT(Strength(), 0.1f);
  EXPECT_LT(Strength(), 0.9f);
  // The 0.1 s already stepped is added back, because the helper measures only from its own call.
  const double opened = 0.1 + StepUntil([] { return S::loadingSpriteCamera() != nullptr; });
  EXPECT_NEAR(opened, 0.3, 0.05);
  EXPECT_EQ(levelLoads, std::vector<TMBGlobalSceneInfo_Type>{TMBGlobalSceneInfo_Type::Main});

  // The scene change: camera, cinematic and loading screen come along; the new scene's camera goes.
  StepUntil([&] { return rt->scenes().active_scene_name() == MainName(); });
  S* main = Component();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(C::instance(), main->loading());
  EXPECT_TRUE(main->loading()->openingMain());
  EXPECT_EQ(MainCameras(), 1);
  EXPECT_EQ(Camera::Main(), cam);
  EXPECT_EQ(S::loadingCinematic(), fx);
  ASSERT_NE(S::loadingSpriteCamera(), nullptr);
  EXPECT_TRUE(main->cullingRestorerInstalled());
  // Only the first step has been announced on arrival, and none has ended, so the sole progress
  // value is 0.
  EXPECT_EQ(progress, std::vector<int32_t>{0});

  // A camera left with nothing to draw gets its mask back before it culls.
  cam->set_culling_mask(0);
  rt->StepFor(kFrame);
  EXPECT_EQ(cam->culling_mask(), S::transitionCullingMask());
  EXPECT_NE(cam->culling_mask(), 0u);

  EndStartUpSteps();
  // Twelve steps report once each as they begin. The last one reports with 11 of 12 done, which is
  // 91.67 percent, rounded to 92.
  EXPECT_EQ(progress.size(), 12u);
  EXPECT_EQ(progress.back(), 92);
  // No frame is stepped between the last event and this check, so the loading screen must go
  // within the event itself, while the cinematic needs time to close.
  EXPECT_EQ(S::loadingSpriteCamera(), nullptr) << "the loading screen goes with the last step";
  EXPECT_TRUE(C::IsShowingSceneTransition()) << "the cinematic still closes";
  EXPECT_EQ(animFinished, 0);
  const double closed = StepUntil([] { return S::loadingCinematic() == nullptr; });
  // Closing after a trip from the intro takes 0.5 s, longer than the 0.3 s opening, plus the frame
  // in which it begins.
  EXPECT_NEAR(closed, 0.5 + kFrame, 0.05);
  EXPECT_FALSE(C::IsShowingSceneTransition());
  EXPECT_EQ(animFinished, 1);
  EXPECT_FALSE(main->cullingRestorerInstalled());
  EXPECT_EQ(cam->object().GetComponent<engine::Animation>(), nullptr)
      << "the added camera animation is removed";
  EXPECT_FLOAT_EQ(cam->depth(), 0.0f);
  EXPECT_EQ(cam->clear_flags(), engine::CameraClearFlags::kSkybox);
  Camera* ui = rt->Find("UIRoot")->GetComponentInChildren<Camera>(true);
  EXPECT_TRUE(ui->enabled());
  EXPECT_FLOAT_EQ(ui->depth(), 1.0f);
  // The camera ends on the transition mask, not on its original one: InGameUI stays removed after
  // the cinematic has gone.
  EXPECT_EQ(cam->culling_mask(), S::transitionCullingMask());
  EXPECT_EQ(S::transitionCullingMask(),
            mask & ~engine::LayerMask::Bit(engine::LayerMask::NameToLayer("InGameUI")));
  EXPECT_EQ(rt->Find("LoadingSpriteCamera(Clone)", true), nullptr);
  EXPECT_EQ(rt->Find("TMB_BG_Loading(Clone)", true), nullptr);
}

// Starting from the game scene, opening and closing are each stretched to one second, and the same
// controller runs the steps without any scene load.
TEST_F(SceneChange, InsideTheGameSceneBothHalvesTakeASecond) {
  ArriveInMainScene();
  S* main = Component();
  C::instance()->StartGameLoading();
  ASSERT_NE(S::loadingCinematic(), nullptr);
  EXPECT_NEAR(S::loadingCinematic()
                  ->FindDescendant(S::LayerName[1])
                  ->GetComponent<engine::Animation>()
                  ->GetState("Anim_Load_02_Start")
                  ->speed(),
              1.0f, 1e-6);
  const double opened = StepUntil([] { return S::loadingSpriteCamera() != nullptr; });
  EXPECT_NEAR(opened, 1.0, 0.05);
  EXPECT_EQ(main->pendingMain(), nullptr) << "no scene load from the game scene";
  EXPECT_EQ(rt->scenes().active_scene_name(), MainName());
  EXPECT_EQ(Component(), main) << "the steps run in the same scene";
  EXPECT_FALSE(main->loading()->openingMain());
  EndStartUpSteps();
  const double closed = StepUntil([] { return S::loadingCinematic() == nullptr; });
  EXPECT_NEAR(closed, 1.0 + kFrame, 0.05);
  EXPECT_FALSE(C::IsShowingSceneTransition());
  EXPECT_EQ(rt->Find("LoadingSpriteCamera(Clone)", true), nullptr);
  EXPECT_EQ(rt->Find("TMB_BG_Loading(Clone)", true), nullptr);
}

// Runs two switches in one scene, one ending before the spinner is due and one after. The delays
// are in real time, unlike the game time used for the cinematics.
TEST_F(SceneChange, HouseSwitchSpinnerAndFreezeFrameFade) {
  ArriveInMainScene();
  S* main = Component();
  struct Case {
    double stepsEndAfter;  // real seconds after the request
    bool spinner;
  };
  for (const Case c : {Case{0.3, false}, Case{0.8, true}}) {
    SCOPED_TRACE(c.stepsEndAfter);
    retired = 0;
    // Created before the request so that the first action is recorded too, and rebuilt for each
    // case so that the list starts empty. The reference below sees names as they are added.
    LoadingStepNames steps(*router, main->loading());
    const std::vector<std::string>& actions = steps.names;
    // This event is what selects the freeze-frame route; the same request without it, as in the
    // previous test, opens the cinematic.
    router->evt_GoBackHomeStarted.Fire();
    const double requested = rt->time().RealTimeDouble();
    C::instance()->StartGameLoading();
    ASSERT_NE(main->houseCover(), nullptr);
    EXPECT_EQ(main->houseCover()->name(), S::CoverName);
    EXPECT_TRUE(C::IsShowingSceneTransition());
    EXPECT_EQ(S::loadingCinematic(), nullptr) << "no cinematic for a house switch";
    EXPECT_TRUE(actions.empty()) << "the steps wait for the freeze-frame";
    rt->StepFor(kFrame);
    SceneObject* frame = main->houseCover()->FindChild(S::PreviousHouseName);
    ASSERT_NE(frame, nullptr);
    auto* image = frame->GetComponent<engine::ui::RawImage>();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->texture(), nullptr);
    // The furniture step ended inside its action; the room step comes a frame later.
    EXPECT_EQ(actions, std::vector<std::string>{"LoadingFurnitures"});
    rt->StepFor(kFrame);
    EXPECT_EQ(actions.back(), "LoadingRooms");
    router->evt_TreeLoadingEnded.Fire();
    EXPECT_EQ(actions.back(), "LoadingCats");
    bool sawSpinner = false;
    // The frames stepped since the request count towards the delay. The tiny margin keeps floating
    // point rounding from adding one more frame.
    while (rt->time().RealTimeDouble() - requested < c.stepsEndAfter - 1e-9) {
      rt->StepFor(kFrame);
      // Remembers a spinner seen in any frame, because the check comes after the loop.
      sawSpinner = sawSpinner || main->spinner() != nullptr;
      EXPECT_FLOAT_EQ(image->color().a, 1.0f) << "no fade before the last step";
    }
    router->evt_CatListLoadingEnded.Fire();
    EXPECT_EQ(sawSpinner, c.spinner);
    EXPECT_EQ(animFinished, 0);
    const double ended = rt->time().RealTimeDouble();
    rt->StepFor(kFrame);
    EXPECT_EQ(animFinished, 1);
    EXPECT_FLOAT_EQ(image->color().a, 1.0f) << "the fade starts after the last step";
    if (c.spinner) {
      EXPECT_FALSE(main->spinner()->active_self()) << "the spinner hides when ready";
    }
    rt->StepFor(0.04);
    // The image hangs under the cover, so the cover must still stand before its colour is read.
    ASSERT_NE(main->houseCover(), nullptr);
    // Half the opacity is gone after 0.04 s, which fits a fade of 0.08 s. With the one frame
    // before it starts, the cover should vanish about 0.10 s after the last step.
    EXPECT_NEAR(image->color().a, 0.5f, 0.01f);
    StepUntil([&] { return main->houseCover() == nullptr; }, 0.5);
    EXPECT_NEAR(rt->time().RealTimeDouble() - ended, kFrame + 0.08, kFrame + 1e-6);
    EXPECT_FALSE(C::IsShowingSceneTransition());
    EXPECT_EQ(retired, 1) << "the old house goes after the reveal";
    EXPECT_EQ(TMBKilnUI::OpenModalCount(), 0);
    rt->StepFor(kFrame);
    // The accessor is already null by now; the extra frame lets the object itself disappear before
    // it is searched by name.
    EXPECT_EQ(rt->Find(S::CoverName, true), nullptr);
    animFinished = 0;
  }
}

TEST_F(SceneChange, LoadingScreenMadeAfterTheCinematicIsGoneIsDestroyed) {
  C::instance()->StartGameLoading();
  rt->StepFor(0.1);
  ASSERT_NE(S::loadingCinematic(), nullptr);
  rt->DestroyImmediate(S::loadingCinematic());
  // Twenty frames add 0.4 s to the 0.1 s already run, well past the 0.3 s opening at which the
  // loading screen would appear. A plain loop is used because the transition is not expected to
  // stay visible.
  for (int i = 0; i < 20; ++i) rt->StepFor(kFrame);
  EXPECT_EQ(S::loadingSpriteCamera(), nullptr);
  EXPECT_EQ(rt->Find("LoadingSpriteCamera(Clone)", true), nullptr);
  EXPECT_FALSE(C::IsShowingSceneTransition());
}

TEST_F(SceneChange, DisablingReleasesTheHeldGameSceneLoad) {
  S* intro = Component();
  C::instance()->StartGameLoading();
  // Fetched before disabling, since the controller drops its own handle then and the operation
  // could no longer be examined.
  auto op = intro->pendingMain();
  ASSERT_NE(op, nullptr);
  intro->set_enabled(false);
  EXPECT_TRUE(op->allow_scene_activation());
  EXPECT_EQ(intro->pendingMain(), nullptr);
}

// With no cinematic or cover present, the answer has to follow the state machine's flag in both
// directions.
TEST_F(SceneChange, WithoutATransitionObjectTheSceneLoadingFlagDecides) {
  TMBGlobalStateMachine* state = TMBGlobalBinder::instance()->State();
  ASSERT_NE(state, nullptr);
  state->IsSceneLoading = true;
  EXPECT_TRUE(C::IsShowingSceneTransition());
  state->IsSceneLoading = false;
  EXPECT_FALSE(C::IsShowingSceneTransition());
}

// The first cinematic's resources all exist where the transition looks for them.
TEST_F(SceneChange, PreparingTheIntroTransitionLoadsItsFourResources) {
  // Compared as a difference, so anything cached during set-up does not matter.
  const size_t before = engine::Resources::CachedCount();
  S::PrepareIntroTransition();
  EXPECT_EQ(engine::Resources::CachedCount(), before) << "loads in the background";
  rt->StepFor(kFrame);
  EXPECT_EQ(engine::Resources::CachedCount(), before + 4);
}

TEST(TransitionClip, StretchesTheClipToTheSeconds) {
  engine::Runtime rt;
  auto* anim = rt.CreateObject("A")->AddComponent<engine::Animation>();
  anim->AddClip(std::make_shared<engine::AnimationClip>(2.0f), "clip");
  anim->AddClip(std::make_shared<engine::AnimationClip>(1.0f), "other");
  // Pairs of duration and expected speed for the two second clip: 0.5 s needs speed 4, and 4 s
  // needs 0.5, so slowing down is covered as well.
  const std::vector<std::pair<float, float>> cases = {
      {1.0f, 1.0f}, {0.5f, 4.0f}, {0.3f, 2.0f / 0.3f}, {4.0f, 0.5f}};
  for (auto [seconds, speed] : cases) {
    // Restarted for each case, so that there is a playing clip for the call to stop.
    anim->Play("other");
    S::PlayTransitionClip(anim, "clip", seconds);
    EXPECT_TRUE(anim->IsPlaying("clip"));
    EXPECT_FALSE(anim->IsPlaying("other")) << "the others stop";
    EXPECT_NEAR(anim->GetState("clip")->speed(), speed, 1e-4) << seconds;
  }
  anim->Play("other");
  S::PlayTransitionClip(anim, "missing", 0.3f);
  EXPECT_TRUE(anim->IsPlaying("other")) << "a missing clip changes nothing";
  // A null animation must simply be tolerated; the check is that the call returns.
  S::PlayTransitionClip(nullptr, "clip", 0.3f);
}

}  // namespace
}  // namespace tmb
