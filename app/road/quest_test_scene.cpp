/*
 * Registers a scene builder that sets up an orthographic main camera, then instantiates the quest
 * test view.
 */
#include "app/road/quest_test_scene.h"

#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace tmb::app {

namespace {

// Succeeds only if the view's template yields an object; on failure the camera created first is
// left in place.
bool BuildQuestTestScene(engine::Runtime& rt) {
  engine::SceneObject* camObject = rt.CreateObject("Main Camera");
  camObject->set_tag("MainCamera");
  camObject->transform().set_position({0, 1, 10});
  // From z = 10 the camera has to face -Z to look back towards z = 0.
  camObject->transform().set_rotation(engine::Quaternion::LookRotation({0, 0, -1}, {0, 1, 0}));
  auto* camera = camObject->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographic_size(3);
  // The view and the atlases its template lists.
  return engine::ObjectTemplate::Instantiate(kQuestTestViewTemplate, nullptr, false) != nullptr;
}

}  // namespace

void RegisterQuestTestScene(engine::Runtime& rt) {
  rt.scenes().RegisterScene(kQuestTestScene, BuildQuestTestScene);
}

}  // namespace tmb::app
