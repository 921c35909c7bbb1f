#include "ui/startup/loading_install.h"

#include <functional>
#include <memory>
#include <string>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/scene_components.h"
#include "core/scene_parts.h"
#include "core/sound_container.h"
#include "core/ui_binder.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "ui/startup/analytics_controller.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/loading_screens.h"
#include "ui/startup/scene_transition.h"
#include "ui/startup/sound_controller.h"
#include "ui/startup/startup_road.h"
#include "ui/windows/framework/window_services.h"
#include "world/house/camera_controller.h"

namespace tmb {

namespace {

TMBControllerCamera* MainCameraController() {
  engine::Camera* main = engine::Camera::Main();
  return main ? main->GetComponent<TMBControllerCamera>() : nullptr;
}

// Every sound of the game goes through the sound controller, which the global binder's set-up makes;
// it hears the other layers' requests on the router.
void InstallSound() {
  TMBGlobalBinder::soundController.Fill([](TMBGlobalBinder&) { TMBControllerSound::instance(); });
}

// The scene transition's loading screens and the world camera it hands over.
void InstallTransition() {
  TMBControllerLoadingScene::startLoadingScreen.Fill([](engine::SceneObject* screen) {
    if (auto* sprite = screen ? screen->GetComponent<TMBUILoadingSprite>() : nullptr)
      sprite->StartLoadingAnimation();
  });
  TMBControllerLoadingScene::copyVisitCircle.Fill([](engine::SceneObject* parent) -> engine::SceneObject* {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBUIGlobalLoading* overlay = rt ? rt->FindObjectOfType<TMBUIGlobalLoading>(true) : nullptr;
    return overlay ? overlay->CopyVisitCircle(parent) : nullptr;
  });
  TMBControllerLoadingScene::stopLoadingScreen.Fill([](engine::SceneObject* screen) {
    if (auto* sprite = screen ? screen->GetComponent<TMBUILoadingSprite>() : nullptr)
      sprite->StopLoadingAnimation();
  });
  TMBControllerLoadingScene::setCameraControl.Fill([](bool on) { TMBGlobalUtil::SetCameraControl(on); });
  // The cinematic took the world icons' layer out of the camera; play mode gives the camera its whole
  // mask back.
  TMBControllerLoadingScene::cameraToPlay.Fill([] {
    if (TMBControllerCamera* camera = MainCameraController())
      camera->SetModeImmediate(TMBControllerCamera::Modes::Play);
  });
  TMBWindowServices::isShowingSceneTransition.Fill(
      [] { return TMBControllerLoading::IsShowingSceneTransition(); });
  TMBUIBinder::isShowingSceneTransition.Fill([] { return TMBControllerLoading::IsShowingSceneTransition(); });
  InstallLoadingPresentation();
  InstallStartupAnswers();
  InstallHouseSteps();
}

// The game scene's network-wait overlay, and its controller on the controllers object.
void AddNetworkWaitIndicator(TMBSceneBuild& b) {
  engine::SceneObject* overlay = b.rt.CreateObject("NetworkLoading");
  overlay->SetActive(false);
  auto* ui = overlay->AddComponent<TMBUIGlobalLoading>();
  ui->contentTemplate = "Prefabs/UI/Common/NetworkLoading";
  overlay->SetActive(true);
  ui->Deactivate();
  b.controllers->AddComponent<TMBControllerUIGlobalLoading>()->uiPlaceHolder = ui;
}

}  // namespace

void InstallLoading() {
  auto& registry = engine::ComponentRegistry::Default();
  if (!registry.Has<TMBUILoadingSprite>()) registry.Register<TMBUILoadingSprite>();
  InstallSound();
  InstallTransition();
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Windows, "analytics",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerIgaw>(); });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Overlays, "network wait", AddNetworkWaitIndicator);
}

}  // namespace tmb
