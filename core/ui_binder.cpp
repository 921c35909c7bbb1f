#include "core/ui_binder.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace tmb {

TMBUIBinder* TMBUIBinder::instance() {
  if (TMBUIBinder* held = _instance.get()) return held;
  engine::Runtime* rt = engine::Runtime::Current();
  engine::SceneObject* root = rt ? rt->Find(ownerObject) : nullptr;
  if (!root) {
    engine::Log::Error("Can't find UIRoot game object.");
    return nullptr;
  }
  _instance = root->GetComponent<TMBUIBinder>();
  return _instance.get();
}

void TMBUIBinder::Awake() {
  if (object().name() == ownerObject) _instance = this;
  if (isShowingSceneTransition())
    if (engine::Camera* c = camera()) c->set_enabled(false);
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    subscriptions_.On(b->router()->evt_RewardProductTargetCreated, this,
                      &TMBUIBinder::Evt_RewardProductTargetCreated);
}

void TMBUIBinder::OnDestroy() {
  if (TMBGlobalBinder::Existing()) subscriptions_.Clear();
}

engine::Camera* TMBUIBinder::camera() {
  if (!_camera) _camera = object().GetComponentInChildren<engine::Camera>(false);
  return _camera.get();
}

engine::SceneObject* TMBUIBinder::SubMenuButton(engine::ObjectRef<engine::SceneObject>& held,
                                                const char* name) {
  if (!held)
    if (engine::SceneObject* menu = myBottomSubMenu.get())
      if (engine::Transform* t = menu->transform().Find(name)) held = &t->object();
  return held.get();
}

engine::SceneObject* TMBUIBinder::Container(engine::ObjectRef<engine::SceneObject>& held, const char* name,
                                            const char* layer, bool underBinder) {
  if (engine::SceneObject* o = held.get()) return o;
  engine::SceneObject* o = runtime().CreateObject(name);
  o->set_layer(engine::LayerMask::NameToLayer(layer));
  if (underBinder) {
    o->transform().SetParent(&transform(), false);
    o->transform().set_local_position({0, 0, 0});
  } else {
    o->transform().set_position({0, 0, 0});
  }
  o->transform().set_local_scale({1, 1, 1});
  held = o;
  return o;
}

engine::SceneObject* TMBUIBinder::icons() {
  return Container(_icons, "Icons", "InGameUI", false);
}
engine::SceneObject* TMBUIBinder::catIcons() {
  return Container(_catIcons, "CatIcons", "InGameUI", false);
}
engine::SceneObject* TMBUIBinder::catNameTags() {
  return Container(_catNameTags, "CatNameTags", "UIEffect", true);
}
engine::SceneObject* TMBUIBinder::catDialogs() {
  return Container(_catDialogs, "CatDialogs", "UIEffect", true);
}

void TMBUIBinder::Evt_RewardProductTargetCreated(engine::SceneObject* target) {
  rewardProductTarget = target;
  rewardScissorTarget = target;
}

}  // namespace tmb
