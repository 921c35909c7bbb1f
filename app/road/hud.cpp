/*
 * Builds the interface root with its own camera and the points the reward icons fly to, then puts
 * the popup queue and the reward controller on the scene's controllers object. AddHud needs that
 * object to exist, with its input controller already on it if that is to be handed the interface
 * camera. InstallHudSeams only sets a callback, which looks the queue up at each call.
 */
#include "app/road/hud.h"

#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/rewards/popup_event.h"
#include "features/rewards/reward_controller.h"
#include "ui/windows/window_services.h"
#include "world/input_controller.h"

namespace tmb::app {

namespace {

// The interface layer's own layers, which the interface camera draws.
uint32_t InterfaceLayers() {
  return engine::LayerMask::GetMask(
      {"UI", "UIPopup", "UIEvent", "UIEffect", "UITutorial", "UITutorialDisplayOnly", "InGameUI"});
}

// The position is set after the parent, so it counts from the parent's origin.
engine::SceneObject* Child(engine::SceneObject* parent, const char* name, engine::Vector3 at) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(engine::LayerMask::kUI);
  o->transform().set_local_position(at);
  return o;
}

}  // namespace

void AddHud(engine::Runtime& rt, engine::SceneObject* controllers) {
  engine::SceneObject* root = rt.CreateObject(TMBUIBinder::ownerObject);
  root->set_layer(engine::LayerMask::kUI);
  engine::SceneObject* cameraObject = Child(root, "UICamera", {0, 0, -10});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographic_size(4.8f);  // the 960-unit reference height at 100 units a world unit
  camera->set_depth(1);
  // Only depth is cleared, so what was drawn before this camera stays visible beneath the
  // interface.
  camera->set_clear_flags(engine::CameraClearFlags::kDepth);
  camera->set_culling_mask(InterfaceLayers());
  auto* binder = root->AddComponent<TMBUIBinder>();
  // The counters the reward icons fly to, where the status panel shows them (top of the screen).
  binder->rewardEnvPointTarget = Child(root, "ExpTarget", {-2.2f, 4.5f, 0});
  // The view reaches 4.8 units above its centre, so a target at y 4.5 lies 0.3 below the top edge.
  binder->rewardHeartTarget = Child(root, "HeartTarget", {-0.8f, 4.5f, 0});
  binder->rewardGemTarget = Child(root, "GemTarget", {0.6f, 4.5f, 0});
  binder->rewardMoneyTarget = Child(root, "MoneyTarget", {2.0f, 4.5f, 0});
  binder->rewardBellTarget = Child(root, "BellTarget", {2.0f, 4.1f, 0});
  binder->rewardHelpTarget = Child(root, "HelpTarget", {-2.2f, 4.1f, 0});

  if (auto* input = controllers->GetComponent<TMBControllerInput>()) input->uiCamera = camera;
  controllers->AddComponent<TMBControllerPopupEvent>();
  controllers->AddComponent<TMBControllerReward>();
}

void InstallHudSeams() {
  TMBWindowServices::Get().addPopupEvent = [](TMBPopupEvent_Type type, std::vector<std::any> data) {
    // With no queue in the scene the event is dropped.
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
      queue->AddEvent(TMBPopupEvent(type, std::move(data)));
  };
}

}  // namespace tmb::app
