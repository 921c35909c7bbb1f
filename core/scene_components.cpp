/*
 * Works through the engine's callbacks: the billboard follows its target late in each frame, the
 * shader component acts once as it wakes, and the sound handler turns an animation message into a
 * router event. RegisterSceneComponents has to run before a template names any of them.
 */
#include "core/scene_components.h"

#include <nlohmann/json.hpp>

#include "core/action_chain.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/scene_object.h"

namespace tmb {

void TMBBillboard::SetTarget(engine::Transform* t) {
  target = t ? &t->object() : nullptr;
}

void TMBBillboard::SnapToTarget() {
  if (engine::SceneObject* t = target.get())
    transform().set_position(t->transform().position() + relativePosition);
}

void TMBBillboard::Start() {
  if (!camera) camera = engine::Camera::Main();
}

void TMBBillboard::LateUpdate() {
  // Done in LateUpdate, so that moves the camera and target made in this frame's Update are
  // already in.
  if (engine::Camera* c = camera.get()) transform().set_rotation(c->transform().rotation());
  SnapToTarget();
}

void TMBApplyShader::Awake() {
  // The renderers' own copies are re-bound, not the shared assets of the bundle.
  for (engine::Renderer* r : object().GetComponentsInChildren<engine::Renderer>(true)) {
    // The shared list is asked first, so a renderer without materials is never asked for its own
    // copies.
    if (r->shared_materials().empty()) continue;
    for (const std::shared_ptr<engine::Material>& m : r->materials()) {
      if (!m || !m->shader()) continue;
      const std::string name = m->shader()->shader_name();
      if (auto found = engine::Shader::Find(name)) m->set_shader(found);
    }
  }
}

TMBAnimationEventHandler::TMBAnimationEventHandler() {
  AnswerMessage("OnPlaySound", &TMBAnimationEventHandler::OnPlaySound);
}

TMBAnimationEventHandler::TMBAnimationEventHandler(const TMBAnimationEventHandler& o)
    : engine::ComponentOf<TMBAnimationEventHandler>(o) {
  AnswerMessage("OnPlaySound", &TMBAnimationEventHandler::OnPlaySound);
}

void TMBAnimationEventHandler::OnPlaySound(std::string name) {
  // Without a router the sound is dropped; with one, "door" goes out as "Sounds/sfx/door".
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_SoundPlayRequested.Fire(kSoundFolder + name);
}

void TMB_fx_DrinkingWater::Update() {
  // Steps by frames, not seconds: 0.0125 is 1/80, so the value reaches about 1 in some 80 updates,
  // then starts again at 0.0125 rather than 0.
  if (addTimeFactor < 1.0f)
    addTimeFactor += 0.0125f;
  else
    addTimeFactor = 0.0125f;
  engine::ShaderGlobals::SetFloat(kShaderValue, -addTimeFactor);
}

void RegisterSceneComponents() {
  auto& r = engine::ComponentRegistry::Default();
  r.Register<TMBBillboard>([](TMBBillboard& c, std::string_view f, const nlohmann::json& v) {
    // All three elements are checked before any is read, so a refused array leaves
    // relativePosition as it was.
    if (f != "relativePosition" || !v.is_array() || v.size() != 3) return false;
    for (const auto& e : v)
      if (!e.is_number()) return false;
    c.relativePosition = engine::Vector3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
  });
  r.Register<TMBApplyShader>();
  r.Register<TMBAnimationEventHandler>();
  r.Register<TMB_fx_DrinkingWater>();
  r.Register<TMBActionTester>();
}

}  // namespace tmb
