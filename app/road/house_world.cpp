#include "app/road/house_glue.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "world/camera_controller.h"
#include "world/cats.h"
#include "world/house_state.h"
#include "world/input_controller.h"
#include "world/scene_controller.h"
#include "world/tree_load.h"

namespace tmb::app {

engine::SceneObject* AddMainCamera(engine::Runtime& rt) {
  engine::SceneObject* cam = rt.CreateObject("Main Camera");
  cam->set_tag("MainCamera");
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographic_size(7.7f);
  cam->AddComponent<TMBControllerCamera>();
  return cam;
}

engine::SceneObject* BuildGameWorld(engine::Runtime& rt) {
  AddMainCamera(rt);
  engine::SceneObject* controller = rt.CreateObject("Controller");
  controller->AddComponent<TMBControllerTreeLoad>();
  controller->AddComponent<TMBControllerCat>();
  controller->AddComponent<TMBControllerScene>();
  controller->AddComponent<TMBControllerInput>();
  controller->AddComponent<TMBControllerDeviceInput>();
  controller->AddComponent<TMBControllerIdle>();
  return controller;
}

void InstallWorldSender(std::function<void(int32_t, const Message&)> send) {
  house::RequestSender() = std::move(send);
}

int PlacedFurnitureCount(engine::Runtime& rt) {
  // The builder's own list: the locked room's preview pieces stand in the house but are not the player's.
  auto* loader = rt.FindObjectOfType<TMBControllerTreeLoad>();
  return loader ? static_cast<int>(loader->furnituresOnMap.size()) : 0;
}

}  // namespace tmb::app
