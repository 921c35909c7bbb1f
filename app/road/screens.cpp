/*
 * Connects the windows, loading screens and network front to the camera, account, content and
 * analytics code through callbacks, and puts the window controllers and overlays on a scene.
 * `InstallWindowServices` registers the components the templates name, then fills three tables:
 * the loading scene's seams, the window services and the front's hooks. Its callbacks capture
 * nothing and look up their target on each call, so they hold no pointer to an object of a scene
 * that has gone. The `Add...` functions work per scene instead, on the runtime or controllers
 * object they are given.
 */
#include "app/road/screens.h"

#include <nlohmann/json.hpp>

#include "account/game/cbt_account.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "platform/analytics.h"
#include "platform/billing_service.h"
#include "protocol/front/network.h"
#include "ui/debug/frame_rate.h"
#include "ui/hud/navigation.h"
#include "ui/hud/paged_label.h"
#include "ui/startup/analytics_controller.h"
#include "ui/startup/intro.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/loading_screens.h"
#include "ui/startup/scene_transition.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/modal_window_controller.h"
#include "ui/windows/small_behaviours.h"
#include "ui/windows/window_components.h"
#include "ui/windows/window_frame.h"
#include "ui/windows/window_services.h"
#include "update/boot/forest_content.h"
#include "world/camera_controller.h"
#include "world/cats.h"

namespace tmb::app {

namespace {

// Searched for on each call and not kept, since the camera belongs to a scene; null when no
// runtime is current or it holds no such camera.
TMBControllerCamera* WorldCamera() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr;
}

// The components the screens' templates name.
void RegisterScreenComponents() {
  RegisterWindowComponents();
  auto& registry = engine::ComponentRegistry::Default();
  // Each name is registered only if the registry lacks it, so a second install leaves the first
  // registration in place.
  if (!registry.Has("TMBUILoadingSprite")) registry.Register<TMBUILoadingSprite>("TMBUILoadingSprite");
  // Pieces the screens' and the cats' templates carry.
  if (!registry.Has("TMBUIPagedLabel")) registry.Register<TMBUIPagedLabel>("TMBUIPagedLabel");
  if (!registry.Has("TMBUINpcSceneSwitcher"))
    registry.Register<TMBUINpcSceneSwitcher>("TMBUINpcSceneSwitcher");
  if (!registry.Has("TMBUIWindowFrameAttacher"))
    registry.Register<TMBUIWindowFrameAttacher>(
        "TMBUIWindowFrameAttacher",
        [](TMBUIWindowFrameAttacher& a, std::string_view f, const nlohmann::json& v) {
          // The comma expression assigns the field, then answers true for "taken". A known name
          // with the wrong JSON type falls through to false: `showTopCloseButton` given as 1 is no
          // boolean, so the field keeps its value.
          if (f == "title" && v.is_string()) return (a.title = v.get<std::string>(), true);
          if (f == "titleIconSpriteName" && v.is_string())
            return (a.titleIconSpriteName = v.get<std::string>(), true);
          if (f == "showTopCloseButton" && v.is_boolean())
            return (a.showTopCloseButton = v.get<bool>(), true);
          return false;
        });
  if (!registry.Has("TMBKilnUIHudTab")) registry.Register<TMBKilnUIHudTab>("TMBKilnUIHudTab");
}

}  // namespace

void AddNetworkWaitIndicator(engine::Runtime& rt, engine::SceneObject* controllers) {
  engine::SceneObject* overlay = rt.CreateObject("NetworkLoading");
  // Switched off while it is put together, so that `contentTemplate` is already set when the
  // component wakes.
  overlay->SetActive(false);
  auto* ui = overlay->AddComponent<TMBUIGlobalLoading>();
  ui->contentTemplate = "Prefabs/UI/Common/NetworkLoading";
  overlay->SetActive(true);
  ui->Deactivate();
  controllers->AddComponent<TMBControllerUIGlobalLoading>()->uiPlaceHolder = ui;
}

void AddWindowControllers(engine::SceneObject* controllers, bool gameScene) {
  auto* modal = controllers->AddComponent<TMBControllerModalWindow>();
  modal->windowProps = TMBControllerModalWindow::StandardWindowProps();
  // The intro needs no more than the modal windows; the cat preview and the full-screen windows go
  // with the game scene.
  if (!gameScene) return;
  AddCatPreview(controllers);
  controllers->AddComponent<TMBControllerIgaw>();
  // The table is read from Start on, after the object is built.
  controllers->AddComponent<TMBControllerFullScreenWindow>()->windowProps =
      TMBControllerFullScreenWindow::StandardWindowProps();
}

void AddFrameRateOverlays(engine::Runtime& rt) {
  engine::SceneObject* overlays = rt.CreateObject("FrameRate");
  // The text goes on first: a component wakes as it is added, so the two after it can already find
  // it on the object.
  overlays->AddComponent<engine::ui::Text>();
  overlays->AddComponent<FPSDisplayScript>();
  overlays->AddComponent<TMBControllerVisualDebug>();
}

void InstallWindowServices(TMBNetwork& front) {
  RegisterScreenComponents();
  auto& transition = TMBControllerLoadingScene::seams();
  transition.startLoadingScreen = [](engine::SceneObject* screen) {
    // A null screen, or one without the sprite component, is passed over and simply has no
    // animation to start.
    if (auto* sprite = screen ? screen->GetComponent<TMBUILoadingSprite>() : nullptr)
      sprite->StartLoadingAnimation();
  };
  transition.copyVisitCircle = [](engine::SceneObject* parent) -> engine::SceneObject* {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBUIGlobalLoading* overlay = rt ? rt->FindObjectOfType<TMBUIGlobalLoading>(true) : nullptr;
    // Null when there is no runtime or no overlay, so the caller has to accept getting no copy.
    return overlay ? overlay->CopyVisitCircle(parent) : nullptr;
  };
  transition.stopLoadingScreen = [](engine::SceneObject* screen) {
    if (auto* sprite = screen ? screen->GetComponent<TMBUILoadingSprite>() : nullptr)
      sprite->StopLoadingAnimation();
  };
  TMBWindowServices& s = TMBWindowServices::Get();
  s.isShowingSceneTransition = [] { return TMBControllerLoading::IsShowingSceneTransition(); };
  s.setCameraControl = [](bool on) {
    // Without a camera the request is dropped, not remembered: a camera made later starts with its
    // own input setting.
    if (TMBControllerCamera* camera = WorldCamera()) camera->SetIsProcessInput(on);
  };
  // Hides the world through the camera's culling mask alone; this deactivates no objects. Showing
  // it again sets the default mask, not whichever mask was in force before.
  s.setWorldVisible = [](bool visible) {
    TMBControllerCamera* camera = WorldCamera();
    if (!camera) return;
    if (visible)
      camera->SetCullingMaskDefault();
    else
      camera->SetCullingMaskNothing();
  };
  s.hasPortraits = [] { return upd::ForestContent::HasPortraits(); };
  s.accountAvailable = [] { return CbtAccount::Available(); };
  s.accountMember = [] { return CbtAccount::Member(); };
  s.manageAccount = [](std::function<void()> onLogout) { CbtAccount::Manage(std::move(onLogout)); };
  s.logOutAccount = [](std::function<void()> done) { CbtAccount::LogOut(std::move(done)); };
  s.preparePortraits = [](engine::CancellationToken token) {
    // The operation is handed back to the caller, who waits on it; nothing is awaited here.
    return upd::ForestContent::PreparePortraitsAsync(std::move(token));
  };

  // The player's traits go to the analytics SDK as the log-in and profile replies tell them.
  front.hooks.reportUser = [](const std::string& id) {
    // A trait told while there is no SDK instance is dropped here, not kept for later.
    if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->SetUserId(id);
  };
  front.hooks.reportAge = [](int32_t age) {
    if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->SetAge(age);
  };
  front.hooks.reportGender = [](bool male) {
    if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->SetGender(male);
  };

  // The window type crosses as a plain number, which keeps the front free of the controller's
  // header. The cast does not check it, so the number must be a value of `Types`.
  front.hooks.closeFullScreenWindow = [](int32_t type) {
    if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
      windows->Close(static_cast<TMBControllerFullScreenWindow::Types>(type));
  };
  front.hooks.enqueueInGameNotice = [](const std::string& title, const std::string& message) {
    // The notice joins the modal controller's queue, and is lost if no controller exists. The
    // window data is filled by position: title first, then message.
    if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
      windows->EnqueueWindow(TMBControllerModalWindow::Types::InGameNotice,
                             std::make_shared<TMBWindowData>(TMBWindowData{title, message}));
  };
}

void AddCatPreview(engine::SceneObject* controllers) {
  // The screens' preview cat stands far below the house, out of the world camera's sight.
  // The cat controller stands it there once the cat list has come.
  engine::SceneObject* holder = controllers->runtime().CreateObject("RenderTextureCatHolder");
  holder->transform().set_position({0, -3000, 0});
  // The holder is handed over only if the cat controller is already on this object, so that
  // controller has to be added before this runs.
  if (auto* cats = controllers->GetComponent<TMBControllerCat>()) cats->renderTextureCatHolder = holder;
}

// The SDK is asked for when a session starts or ends, so binding may come before it exists. Bind
// while the entry's object is still inactive if the callbacks must be there when it wakes.
void BindAnalyticsSession(TMBGameEntryPoint& entry) {
  entry.startSession = [] {
    if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->StartSession();
  };
  entry.endSession = [] {
    if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->EndSession();
  };
}

}  // namespace tmb::app
