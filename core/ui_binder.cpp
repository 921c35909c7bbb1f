#include "core/ui_binder.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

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
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    b->router()->evt_RewardProductTargetCreated.Register(
        {this, &TMBUIBinder::Evt_RewardProductTargetCreated});
}

void TMBUIBinder::OnDestroy() {
  if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
    b->router()->evt_RewardProductTargetCreated.UnRegister(
        {this, &TMBUIBinder::Evt_RewardProductTargetCreated});
}

engine::Camera* TMBUIBinder::camera() {
  if (!_camera) _camera = object().GetComponentInChildren<engine::Camera>(false);
  return _camera.get();
}

void TMBUIBinder::Evt_RewardProductTargetCreated(engine::SceneObject* target) {
  rewardProductTarget = target;
  rewardScissorTarget = target;
}

}  // namespace tmb
