/*
 * Shows what the player sees during a loading: a cinematic hung under the main camera, or a cover
 * over a house being rebuilt. The loading controller asks through callbacks filled in
 * InstallLoadingPresentation, and Carrying finds the component that owns the asking controller.
 * ShowLoadingUI loads the camera clips, then the cinematic's template; OpenCinematic and
 * BeginCoveredScene follow, and HideLoadingUI undoes it all through CloseCinematic. The file-level
 * handles let one component close what another opened before the scene change. SwitchHouse loads
 * no scene; its objects are taken down by DestroyCoverObjects.
 */
#include "ui/startup/scene_transition.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_info.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/bundles/media_components.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "net/front/network_service.h"
#include "protocol/front/network.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/scene/scene_controller.h"

namespace tmb {

using engine::Camera;
using engine::SceneObject;
using Loading = TMBControllerLoading;
using SceneType = TMBGlobalSceneInfo_Type;

namespace {

// What outlives the scene change.
engine::ObjectRef<SceneObject> s_cinematic;
engine::ObjectRef<SceneObject> s_loadingScreen;
// Set only when ShowLoadingUI had to add an Animation to the camera. CloseCinematic destroys what
// this points to, so an Animation the camera already had is left in place.
engine::ObjectRef<engine::Component> s_ownedCameraAnimation;
uint32_t s_transitionCullingMask = 0xffffffffu;

// The components alive now, the newest last.
std::vector<TMBControllerLoadingScene*>& Carriers() {
  static std::vector<TMBControllerLoadingScene*> carriers;
  return carriers;
}

// Copies the state of the two handles into the controller's static flags. Runs after the handles
// change here and again on each Update, so the flags also follow an object that went away by
// another route.
void SyncFlags() {
  Loading::loadingCinematic = static_cast<bool>(s_cinematic);
  Loading::loadingSpriteCamera = static_cast<bool>(s_loadingScreen);
}

std::string MainSceneName() {
  return TMBGlobalSceneInfo::name(SceneType::Main);
}

std::string ActiveSceneName() {
  return engine::Runtime::Current() ? engine::SceneManager::Current().active_scene_name() : std::string();
}

// Any scene that is not the game scene counts as the intro, as the scene information has it.
bool InIntroScene() {
  return TMBGlobalSceneInfo::type(ActiveSceneName()) == SceneType::Intro;
}
bool InMainScene() {
  return ActiveSceneName() == MainSceneName();
}

// The camera the cinematic hangs under; before it exists, the main camera.
Camera* CinematicCamera() {
  // The cinematic's parent is preferred to Camera::Main(), because a newly loaded scene may bring
  // a main camera of its own.
  if (SceneObject* fx = s_cinematic.get()) {
    if (SceneObject* parent = fx->parent())
      if (Camera* c = parent->GetComponent<Camera>()) return c;
  }
  return engine::Runtime::Current() ? Camera::Main() : nullptr;
}

// The user-interface camera: the first camera among the children of "UIRoot".
Camera* UICamera() {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  SceneObject* root = rt->Find("UIRoot", true);
  return root ? root->GetComponentInChildren<Camera>(true) : nullptr;
}

engine::Animation* LayerAnimation(int index) {
  SceneObject* fx = s_cinematic.get();
  SceneObject* layer = fx ? fx->FindDescendant(TMBControllerLoadingScene::LayerName[index]) : nullptr;
  return layer ? layer->GetComponent<engine::Animation>() : nullptr;
}

// The fifth layer is driven by a material value and not by a clip: OpenCinematic raises it from 0
// to 1 and CloseCinematic lowers it again. Null when the cinematic, the layer or its renderer is
// absent; SetStrength then does nothing.
std::shared_ptr<engine::Material> StrengthMaterial() {
  SceneObject* fx = s_cinematic.get();
  SceneObject* layer = fx ? fx->FindDescendant(TMBControllerLoadingScene::LayerName[4]) : nullptr;
  auto* renderer = layer ? layer->GetComponent<engine::Renderer>() : nullptr;
  return renderer ? renderer->material() : nullptr;
}

void SetStrength(const std::shared_ptr<engine::Material>& m, float value) {
  if (m) m->SetFloat(TMBControllerLoadingScene::StrengthProperty, value);
}

void CameraControl(bool on) {
  TMBControllerLoadingScene::setCameraControl(on);
}

// Starts the four layer clips and the camera clip together with one shared length. For i = 0 and
// phase "Start" the name is "Anim_Load_01_Start"; the camera's is "Anim_Load_cam_Start", under
// which ShowLoadingUI registers it.
void PlayLayers(const char* phase, float seconds) {
  for (int i = 0; i < 4; ++i)
    TMBControllerLoadingScene::PlayTransitionClip(
        LayerAnimation(i), "Anim_Load_0" + std::to_string(i + 1) + "_" + phase, seconds);
  Camera* cam = CinematicCamera();
  TMBControllerLoadingScene::PlayTransitionClip(
      cam ? cam->object().GetComponent<engine::Animation>() : nullptr, std::string("Anim_Load_cam_") + phase,
      seconds);
}

}  // namespace

// Passes on only the base part, so the copy begins without controller, subscriptions, listener or
// pending load. These cannot be shared, since each component unregisters and releases its own.
TMBControllerLoadingScene::TMBControllerLoadingScene(const TMBControllerLoadingScene& other)
    : engine::ComponentOf<TMBControllerLoadingScene>(other) {}

TMBControllerLoadingScene::~TMBControllerLoadingScene() {
  std::erase(Carriers(), this);
}

SceneObject* TMBControllerLoadingScene::loadingCinematic() {
  return s_cinematic.get();
}
SceneObject* TMBControllerLoadingScene::loadingSpriteCamera() {
  return s_loadingScreen.get();
}
uint32_t TMBControllerLoadingScene::transitionCullingMask() {
  return s_transitionCullingMask;
}

// Builds the controller from the binder's router and network, both of which may be null, and
// registers this component so that Carrying can find it. The controller must exist before
// bindHouseSteps receives it and before the router handlers compare against it.
void TMBControllerLoadingScene::Awake() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  router_ = binder ? binder->router() : nullptr;
  network_ = binder ? binder->Network() : nullptr;
  loading_ = std::make_unique<TMBControllerLoading>(router_, network_);
  Carriers().push_back(this);
  TMBControllerLoadingScene::bindHouseSteps(*loading_);
  if (router_)
    subscriptions_.On(router_->evt_HouseCoverReleased, this, &TMBControllerLoadingScene::OnHouseCoverReleased)
        .On(router_->evt_HouseRevealed, this, &TMBControllerLoadingScene::OnHouseRevealed);
  // The scene service's request to show the game, and the scene-loading flag read when no transition
  // object exists, both follow whichever controller is live.
  TMBControllerScene::startGameLoading.Fill([] {
    if (TMBControllerLoading* live = TMBControllerLoading::instance()) live->StartGameLoading();
  });
  engine::ObjectRef<engine::Component> binderRef(binder);
  TMBControllerLoading::SceneLoadingFlag.Fill([binderRef] {
    auto* b = static_cast<TMBGlobalBinder*>(binderRef.get());
    return b && b->State() && b->State()->IsSceneLoading;
  });
  SyncFlags();
}

void TMBControllerLoadingScene::OnEnable() {
  // A non-zero id means the listener is already registered; a second one would start the loading
  // steps twice for one load.
  if (sceneLoadedListener_) return;
  sceneLoadedListener_ = runtime().scenes().AddSceneLoadedListener(
      [this](const engine::Scene& scene, engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

void TMBControllerLoadingScene::OnDisable() {
  if (sceneLoadedListener_) {
    runtime().scenes().RemoveSceneLoadedListener(sceneLoadedListener_);
    sceneLoadedListener_ = 0;
  }
  RemoveRestorer();
  if (houseSwitch_.IsRunning()) houseSwitch_.Stop();
  houseSwitch_ = {};
  ReleaseHouseCover();
  // A held game-scene load would otherwise hold every load queued behind it.
  AllowPendingMain();
}

void TMBControllerLoadingScene::OnDestroy() {
  std::erase(Carriers(), this);
  subscriptions_.Clear();
  // The router goes with the binder: nothing to unregister from once it is shutting down.
  if (loading_ && TMBGlobalBinder::IsShuttingDown()) loading_->ForgetRouter();
  loading_.reset();
}

TMBControllerLoadingScene* TMBControllerLoadingScene::Carrying(const TMBControllerLoading& loading) {
  for (TMBControllerLoadingScene* c : Carriers())
    if (c->loading_.get() == &loading) return c;
  return nullptr;
}

void TMBControllerLoadingScene::OnHouseCoverReleased(const TMBControllerLoading* loading) {
  if (loading == loading_.get()) DestroyCoverObjects();
}

void TMBControllerLoadingScene::OnHouseRevealed(const TMBControllerLoading* loading) {
  if (loading == loading_.get()) releaseRetiredHouse();
}

// Connects the controller's static callbacks to the component that carries the controller passed
// in. The bool results say whether such a component was found, and realTime gives nullopt when
// there is none, so the controller can tell a handled request from one nobody took.
void InstallLoadingPresentation() {
  using Loading = TMBControllerLoading;
  using Scene = TMBControllerLoadingScene;
  Loading::isMainScene.Fill([] { return InMainScene(); });
  Loading::showLoadingUI.Fill([](Loading& l) {
    Scene* carrier = Scene::Carrying(l);
    if (carrier) carrier->ShowLoadingUI();
    return carrier != nullptr;
  });
  Loading::hideLoadingUI.Fill([](Loading& l) {
    Scene* carrier = Scene::Carrying(l);
    if (carrier) carrier->HideLoadingUI();
    return carrier != nullptr;
  });
  Loading::switchHouse.Fill([](Loading& l, bool visiting) {
    Scene* carrier = Scene::Carrying(l);
    if (carrier) carrier->SwitchHouse(visiting);
    return carrier != nullptr;
  });
  Loading::realTime.Fill([](const Loading& l) -> std::optional<double> {
    if (Scene* carrier = Scene::Carrying(l)) return carrier->runtime().time().RealTimeDouble();
    return std::nullopt;
  });
}

void TMBControllerLoadingScene::Update() {
  if (loading_) loading_->Update(runtime().time().RealTimeDouble(), runtime().time().DeadlineSeconds());
  SyncFlags();
}

void TMBControllerLoadingScene::AllowPendingMain() {
  if (auto op = std::move(pendingMain_)) op->set_allow_scene_activation(true);
  pendingMain_.reset();
}

// Starts the loading steps in the game scene; other scenes, and a component without a controller,
// are ignored. StartLoadingSteps gets true for a single load, which replaces the open scenes, and
// false for an additive one.
void TMBControllerLoadingScene::OnSceneLoaded(const engine::Scene& scene, engine::LoadSceneMode mode) {
  if (!TMBGlobalSceneInfo::IsScene(scene, SceneType::Main) || !loading_) return;
  // The camera that carried the cinematic over stays the one main camera.
  Camera* main = CinematicCamera();
  for (SceneObject* o : runtime().FindAllWithTag("MainCamera", true)) {
    engine::ObjectRef<SceneObject> ref(o);
    if (!ref) continue;
    // Destroyed at once, so that the extra main cameras are gone when the loading steps start. An
    // object that this component sits under is spared, as destroying it would destroy the
    // component in mid-call.
    if (o->GetComponent<Camera>() != main && !object().IsChildOf(*o)) runtime().DestroyImmediate(o);
  }
  if (mode == engine::LoadSceneMode::kSingle && s_cinematic) AddRestorer();
  loading_->StartLoadingSteps(mode == engine::LoadSceneMode::kSingle);
}

void TMBControllerLoadingScene::AddRestorer() {
  if (restorerHook_) return;
  restorerHook_ = runtime().AddHook(engine::FramePhase::kEndOfFrame, [this] {
    for (Camera* c : Camera::AllCameras(runtime())) RestoreTransitionLayers(c);
  });
}

void TMBControllerLoadingScene::RemoveRestorer() {
  if (!restorerHook_) return;
  runtime().RemoveHook(restorerHook_);
  restorerHook_ = 0;
}

void TMBControllerLoadingScene::RestoreTransitionLayers(Camera* camera) {
  if (!camera || camera->culling_mask() != 0) return;
  SceneObject* fx = s_cinematic.get();
  // Only the camera directly above the cinematic qualifies; another one may have a mask of 0 on
  // purpose.
  if (!fx || fx->parent() != &camera->object()) return;
  camera->set_culling_mask(s_transitionCullingMask);
  camera->set_clear_flags(engine::CameraClearFlags::kSkybox);
}

void TMBControllerLoadingScene::PlayTransitionClip(engine::Animation* animation, const std::string& clip,
                                                   float seconds) {
  if (!animation || !animation->HasClip(clip)) return;
  engine::AnimationState* state = animation->GetState(clip);
  // Speed is the clip's length divided by the wanted time: a 3 second clip asked to last 1.5
  // seconds runs at speed 2. A request of exactly 1 second plays at speed 1, and zero or less
  // leaves the speed as it was.
  if (state && seconds > 0) state->set_speed(seconds == 1.0f ? 1.0f : state->length() / seconds);
  animation->Play(clip, engine::PlayMode::kStopAll);
}

void TMBControllerLoadingScene::PrepareIntroTransition() {
  TMBControllerLoading::PrepareIntroTransition();
}

// ---- the cinematic ----

void TMBControllerLoadingScene::ShowLoadingUI() {
  // The handle covers a cinematic that is up, the flag one whose pieces are still loading and for
  // which the handle is still empty.
  if (s_cinematic || openingCinematic_) {
    // A second cinematic would never be closed and would hide the HUD for good.
    engine::Log::Warning("Loading cinematic already up: request ignored");
    return;
  }
  CameraControl(false);
  Camera* cam = Camera::Main();
  if (!cam) {
    engine::Log::Warning("Loading cinematic: no main camera");
    // Nothing to show: the house still has to be built.
    StartRoutine("CoveredScene", BeginCoveredScene());
    return;
  }
  openingCinematic_ = true;
  SceneObject& camObject = cam->object();
  // The cinematic becomes a child of this camera, so a scale other than 1 would be passed on to
  // it.
  camObject.transform().set_local_scale(engine::Vector3::one());
  auto* anim = camObject.GetComponent<engine::Animation>();
  if (!anim) {
    anim = camObject.AddComponent<engine::Animation>();
    anim->set_play_automatically(false);
    s_ownedCameraAnimation = anim;
  }
  engine::ObjectRef<engine::Component> animRef(anim);
  auto addClip = [animRef](const char* name) {
    return [animRef, name](std::shared_ptr<engine::Asset> asset) {
      auto* a = static_cast<engine::Animation*>(animRef.get());
      if (a && asset && asset->type() == engine::AssetType::kAnimationClip)
        a->AddClip(std::static_pointer_cast<engine::AnimationClip>(asset), name);
    };
  };
  engine::ObjectRef<engine::Component> self(this);
  TMBAssetSources::LoadEtcResource2(Loading::CameraStartClipPath, engine::AssetType::kAnimationClip,
                                    addClip("Anim_Load_cam_Start"));
  // This second load carries the sequence on: its callback registers the end clip and then calls
  // OnCameraClipsLoaded, even when the asset it brings is empty.
  TMBAssetSources::LoadEtcResource2(
      Loading::CameraEndClipPath, engine::AssetType::kAnimationClip,
      [self, end = addClip("Anim_Load_cam_End")](std::shared_ptr<engine::Asset> asset) {
        end(asset);
        if (auto* me = static_cast<TMBControllerLoadingScene*>(self.get())) me->OnCameraClipsLoaded();
      });
}

void TMBControllerLoadingScene::OnCameraClipsLoaded() {
  Camera* cam = Camera::Main();
  if (!cam) {
    OnCinematicMade(nullptr);
    return;
  }
  if (Camera* ui = UICamera()) ui->set_depth(0);
  // With depth 2 against 0 the main camera draws after the interface, so the cinematic covers it.
  // Clearing only depth keeps the picture drawn before wherever the cinematic does not paint.
  cam->set_depth(2);
  cam->set_clear_flags(engine::CameraClearFlags::kDepth);
  engine::ObjectRef<engine::Component> self(this);
  TMBAssetSources::CreateFXPrefab2(Loading::CinematicPath, [self](SceneObject* fx) {
    if (auto* me = static_cast<TMBControllerLoadingScene*>(self.get()))
      me->OnCinematicMade(fx);
    else if (fx && engine::Runtime::Current())
      engine::Runtime::Current()->DestroyImmediate(fx);
  });
}

// Ends the opening phase for success and failure alike. A cinematic is hung under the camera and
// handed to OpenCinematic; without one, or without a camera to hang it on, control goes straight
// to BeginCoveredScene, so loading does not depend on the effect.
void TMBControllerLoadingScene::OnCinematicMade(SceneObject* fx) {
  openingCinematic_ = false;
  Camera* cam = Camera::Main();
  if (fx && !cam) {
    runtime().DestroyImmediate(fx);
    fx = nullptr;
  }
  if (!fx) {
    engine::Log::Warning(std::string("Transition template missing: ") + Loading::CinematicPath);
    // Nothing to show: the house still has to be built.
    StartRoutine("CoveredScene", BeginCoveredScene());
    return;
  }
  SceneObject& camObject = cam->object();
  // False keeps the template's local values, so the position set below is measured from the
  // camera, 20 units along its z axis.
  fx->SetParent(&camObject, false);
  s_cinematic = fx;
  fx->transform().set_local_position({0, 0, 20});
  if (Camera* ui = UICamera()) ui->set_enabled(false);
  // Only a root survives a scene load: the camera leaves its scene's tree, keeping its placement.
  if (camObject.parent()) camObject.SetParent(nullptr, true);
  camObject.DontDestroyOnLoad();
  SyncFlags();
  StartRoutine("OpenCinematic", OpenCinematic());
}

engine::Routine TMBControllerLoadingScene::OpenCinematic() {
  if (router_) router_->evt_SceneLoadingAnimationStarted.Fire();
  const bool intro = InIntroScene();
  const float duration = static_cast<float>(Loading::CinematicSeconds(intro, false));
  PlayLayers("Start", duration);
  if (Camera* cam = CinematicCamera()) {
    const int inGameUI = engine::LayerMask::NameToLayer("InGameUI");
    // Takes the InGameUI layer out and leaves the other bits alone: if it were layer 3, a mask of
    // 0b1111 would become 0b0111.
    cam->set_culling_mask(cam->culling_mask() & ~engine::LayerMask::Bit(inGameUI));
  }
  auto strength = StrengthMaterial();
  float elapsed = 0;
  SetStrength(strength, 0);
  if (!TMBAssetSources::isUseAssetBundleForEditor && !pendingMain_ && intro) {
    // Loaded while the cinematic closes, activated once it covers the screen.
    pendingMain_ = runtime().scenes().LoadSceneAsync(MainSceneName(), engine::LoadSceneMode::kSingle);
    if (pendingMain_) {
      // Without this hold the game scene could replace the intro before the cinematic covers it.
      // BeginCoveredScene releases it, or OnDisable if the routine never gets that far.
      pendingMain_->set_allow_scene_activation(false);
      if (Loading::trigger == Loading::LoadingTrigger::session_restore && !loading_->SessionRestoring() &&
          network_ && network_->Facade())
        network_->Facade()->PrepareInitialReads();
    }
  }
  do {
    // Rises linearly with time: 0.5 of 2 seconds gives 0.25. The last step can end short of 1,
    // which is why the value is set to 1 after the loop.
    SetStrength(strength, std::clamp(elapsed / duration, 0.0f, 1.0f));
    co_await engine::WaitFixedStep{};
    elapsed += runtime().time().delta_time();
  } while (elapsed <= duration);

  // Stored after InGameUI was removed, so a camera repaired by RestoreTransitionLayers keeps that
  // layer hidden.
  if (Camera* cam = CinematicCamera()) s_transitionCullingMask = cam->culling_mask();
  SetStrength(strength, 1);
  // The loading screen comes through the factory too; from bundles it may take frames.
  struct Made {
    bool arrived = false;
    engine::ObjectRef<SceneObject> object;
  };
  // Shared with the callback, since the factory may answer within the call or some frames later,
  // and the block stays valid even if this routine is stopped first. The separate flag is needed
  // because an answer can also arrive with no object.
  auto made = std::make_shared<Made>();
  TMBAssetSources::CreateEtcPrefab2(Loading::LoadingScreenPath, [made](SceneObject* o) {
    made->arrived = true;
    made->object = o;
  });
  while (!made->arrived) co_await engine::WaitNextFrame{};
  SceneObject* screen = made->object.get();
  if (!screen)
    engine::Log::Warning(std::string("Transition template missing: ") + Loading::LoadingScreenPath);
  if (screen) {
    if (!s_cinematic) {
      // Too late: nothing is left for it to cover.
      runtime().DestroyImmediate(screen);
      SyncFlags();
      co_return;
    }
    s_loadingScreen = screen;
    screen->DontDestroyOnLoad();
    TMBControllerLoadingScene::startLoadingScreen(screen);
    SyncFlags();
  }
  co_await BeginCoveredScene();
}

// Starts the actual loading once the screen is covered, or at once when no cinematic could be
// shown. Outside the intro the steps start directly; from the intro the game scene is activated,
// or loaded if no load is pending.
engine::Routine TMBControllerLoadingScene::BeginCoveredScene() {
  if (!InIntroScene()) {
    loading_->StartLoadingSteps(false);
    co_return;
  }
  if (router_) router_->evt_LevelLoadingStarted.Fire(SceneType::Main);
  // Taken out of the member, so that OnDisable, when this component goes, finds no pending load to
  // release again.
  std::shared_ptr<engine::SceneLoadOperation> op = std::move(pendingMain_);
  pendingMain_.reset();
  if (op) {
    op->set_allow_scene_activation(true);
  } else {
    op = runtime().scenes().LoadSceneAsync(MainSceneName(), engine::LoadSceneMode::kSingle);
  }
  // The game scene's controller takes over in its scene-loaded callback; this one goes with the intro.
  co_await engine::WaitFor(op);
}

// Removes the loading screen at once, which uncovers the cinematic for CloseCinematic to fade out.
// It also works when no loading screen was ever made.
void TMBControllerLoadingScene::HideLoadingUI() {
  if (SceneObject* screen = s_loadingScreen.get()) {
    TMBControllerLoadingScene::stopLoadingScreen(screen);
    screen->SetActive(false);
    runtime().DestroyImmediate(screen);
  }
  s_loadingScreen = nullptr;
  SyncFlags();
  StartRoutine("CloseCinematic", CloseCinematic());
}

engine::Routine TMBControllerLoadingScene::CloseCinematic() {
  TMBControllerLoadingScene::startCatCollectionPrep();
  co_await engine::WaitNextFrame{};
  const float duration = static_cast<float>(Loading::CinematicSeconds(loading_->openingMain(), true));
  PlayLayers("End", duration);
  auto strength = StrengthMaterial();
  float elapsed = 0;
  SetStrength(strength, 1);
  do {
    // The reverse of the loop in OpenCinematic: 0.5 of 2 seconds gives 0.75.
    SetStrength(strength, 1 - std::clamp(elapsed / duration, 0.0f, 1.0f));
    co_await engine::WaitFixedStep{};
    elapsed += runtime().time().delta_time();
  } while (elapsed <= duration);

  SetStrength(strength, 0);
  TMBControllerLoadingScene::stopCatCollectionPrep();
  // Looked up before the cinematic is destroyed, because the cinematic's parent is how the
  // carrying camera is found.
  Camera* cam = CinematicCamera();
  RemoveRestorer();
  if (cam) {
    cam->set_depth(0);
    cam->set_clear_flags(engine::CameraClearFlags::kSkybox);
  }
  if (engine::Component* anim = s_ownedCameraAnimation.get()) runtime().DestroyImmediate(anim);
  s_ownedCameraAnimation = nullptr;
  if (SceneObject* fx = s_cinematic.get()) runtime().DestroyImmediate(fx);
  s_cinematic = nullptr;
  SyncFlags();
  if (Camera* ui = UICamera()) {
    // One above the main camera, whose depth was just set to 0, so the interface gets 1 and is
    // drawn on top again. Without a camera the result is 1 as well.
    ui->set_depth((cam ? cam->depth() : 0) + 1);
    ui->set_enabled(true);
  }
  CameraControl(true);
  TMBControllerLoadingScene::cameraToPlay();
  if (router_) router_->evt_SceneLoadingAnimationFinished.Fire();
  // Comes after the loading screen and the cinematic are destroyed, so that neither is still on
  // show when the bundle goes.
  AssetBundleManager::Instance().Unload("Etc", true);
  if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
}

// ---- the house switch ----

void TMBControllerLoadingScene::SwitchHouse(bool visiting) {
  // The controller has to enter the switch first: HouseSwitch polls houseCover() and would leave
  // its loops at once otherwise.
  loading_->BeginHouseSwitch(visiting);
  houseSwitch_ = StartRoutine("SwitchHouse", HouseSwitch(visiting));
}

// Puts up a modal cover, waits for the frame to end, lays the picture of the old house on it and
// starts the loading steps. From then on it only follows the controller's state: a spinner while
// the house is built, a fade once it is ready. DestroyCoverObjects, not this routine, destroys the
// cover.
engine::Routine TMBControllerLoadingScene::HouseSwitch(bool visiting) {
  engine::ui::RectTransform* rect = TMBKilnUI::CreateModal(CoverName);
  SceneObject* cover = &rect->object();
  houseCover_ = cover;
  TMBKilnUI::BeginModal(cover, cover->GetComponent<engine::ui::Canvas>());
  CameraControl(false);
  TMBControllerLoadingScene::prepareRoomTemplates(visiting);
  if (router_) router_->evt_SceneLoadingAnimationStarted.Fire();

  co_await engine::WaitEndOfFrame{};
  // The headless renderer keeps no pixels: the texture stands for the frame just drawn.
  previousFrame_ = engine::RenderTexture::GetTemporary(engine::Application::ScreenWidth(),
                                                       engine::Application::ScreenHeight(), 0);
  previousFrame_->Create();
  engine::ObjectRef<engine::ui::RawImage> image;
  // The cover may have been released during the wait, so the raw pointer is used only while the
  // handle is still set.
  if (houseCover_) {
    engine::ui::RectTransform* frame = TMBKilnUI::Rect(cover, PreviousHouseName, {0, 0}, {0, 0});
    TMBKilnUI::Stretch(frame);
    auto* raw = frame->object().AddComponent<engine::ui::RawImage>();
    raw->set_texture(previousFrame_);
    image = raw;
  }
  loading_->StartLoadingSteps(false);

  // The controller's per-frame step runs the deferred steps and times the spinner and the fade.
  while (loading_->houseCover() && !loading_->houseReady()) {
    if (loading_->spinnerShown()) {
      // Made once, in the first frame in which the controller asks for it; a switch that is ready
      // sooner creates none.
      if (!spinner_ && houseCover_) {
        SceneObject* circle = TMBControllerLoadingScene::copyVisitCircle(cover);
        if (!circle) circle = &TMBKilnUI::Rect(cover, "SpriteCircle", {0, 0}, {64, 64})->object();
        circle->SetActive(true);
        spinner_ = circle;
      }
      // One full turn a second: a frame of 0.1 seconds moves it 36 degrees. Unscaled time keeps it
      // turning when game time is slowed or paused.
      if (SceneObject* s = spinner_.get())
        s->transform().Rotate({0, 0, -1}, 360.0f * runtime().time().unscaled_delta_time());
    }
    co_await engine::WaitNextFrame{};
  }
  if (SceneObject* s = spinner_.get()) s->SetActive(false);
  // Comes before the fade, so the camera is reset before the new house shows through.
  TMBControllerLoadingScene::cameraToPlay();
  while (loading_->houseCover()) {
    if (auto* raw = image.get()) raw->set_color({1, 1, 1, loading_->coverAlpha()});
    co_await engine::WaitNextFrame{};
  }
}

// Calls DestroyCoverObjects directly and does not rely on the router's event, since there may be
// no router.
void TMBControllerLoadingScene::ReleaseHouseCover() {
  if (loading_) loading_->ReleaseHouseCover();
  DestroyCoverObjects();
}

// Can be called repeatedly: the handles are emptied, so a later call finds nothing. Touch control
// is given back only when a cover was really there; otherwise a late call could switch it on while
// the cinematic holds it off.
void TMBControllerLoadingScene::DestroyCoverObjects() {
  houseSwitch_ = {};
  if (SceneObject* cover = houseCover_.get()) {
    cover->SetActive(false);
    TMBKilnUI::EndModal(cover);
    runtime().Destroy(cover);
    CameraControl(true);
  }
  houseCover_ = nullptr;
  spinner_ = nullptr;
  if (previousFrame_) {
    engine::RenderTexture::ReleaseTemporary(previousFrame_);
    previousFrame_.reset();
  }
}

}  // namespace tmb
