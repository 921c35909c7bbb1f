#include "app/road/screens.h"

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "protocol/front/network.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/modal_window_controller.h"
#include "ui/windows/window_components.h"
#include "ui/windows/window_services.h"
#include "update/boot/forest_content.h"
#include "world/camera_controller.h"

namespace tmb::app {

namespace {

TMBControllerCamera* WorldCamera() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr;
}

}  // namespace

void AddWindowControllers(engine::SceneObject* controllers, bool gameScene) {
  auto* modal = controllers->AddComponent<TMBControllerModalWindow>();
  modal->windowProps = TMBControllerModalWindow::StandardWindowProps();
  if (gameScene) controllers->AddComponent<TMBControllerFullScreenWindow>();
}

void InstallWindowServices(TMBNetwork& front) {
  // The components the windows' templates name.
  RegisterWindowComponents();
  TMBWindowServices& s = TMBWindowServices::Get();
  s.isShowingSceneTransition = [] { return TMBControllerLoading::IsShowingSceneTransition(); };
  s.setCameraControl = [](bool on) {
    if (TMBControllerCamera* camera = WorldCamera()) camera->SetIsProcessInput(on);
  };
  s.setWorldVisible = [](bool visible) {
    TMBControllerCamera* camera = WorldCamera();
    if (!camera) return;
    if (visible)
      camera->SetCullingMaskDefault();
    else
      camera->SetCullingMaskNothing();
  };
  s.hasPortraits = [] { return upd::ForestContent::HasPortraits(); };
  s.preparePortraits = [](engine::CancellationToken token) {
    return upd::ForestContent::PreparePortraitsAsync(std::move(token));
  };

  front.hooks.closeFullScreenWindow = [](int32_t type) {
    if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
      windows->Close(static_cast<TMBControllerFullScreenWindow::Types>(type));
  };
  front.hooks.enqueueInGameNotice = [](const std::string& title, const std::string& message) {
    if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
      windows->EnqueueWindow(TMBControllerModalWindow::Types::InGameNotice,
                             std::make_shared<TMBWindowData>(TMBWindowData{title, message}));
  };
}

}  // namespace tmb::app
