#include "world/touch.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace tmb {

void TMBTouch::Start() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  router_ = binder ? binder->router() : nullptr;
  if (!listenerObjectName.empty()) listener = runtime().Find(listenerObjectName);
  if (!listener) listener = object_ptr();
  Register();
}

void TMBTouch::OnDestroy() {
  // The router may already be gone when the game shuts down.
  if (TMBGlobalBinder::Existing()) UnRegister();
  router_ = nullptr;
}

void TMBTouch::Register() {
  if (router_) router_->evt_GameObjectTouched.Register({this, &TMBTouch::Evt_GameObject_Touched_Handler});
}

void TMBTouch::UnRegister() {
  if (router_) router_->evt_GameObjectTouched.UnRegister({this, &TMBTouch::Evt_GameObject_Touched_Handler});
}

void TMBTouch::Send(const std::string& handler) {
  engine::SceneObject* l = listener.get();
  if (!l || handler.empty()) return;
  l->SendMessage(handler, object_ptr());
}

bool TMBTouch::CheckIsMe(engine::SceneObject* o) const {
  if (!o) return false;
  if (!includeChild) return o == object_ptr();
  // Only objects that can be hit count: those of the colliders at or below this object.
  for (engine::Collider* c : object().GetComponentsInChildren<engine::Collider>(false))
    if (c->object_ptr() == o) return true;
  return false;
}

void TMBTouch::Evt_GameObject_Touched_Handler(engine::SceneObject* o, engine::TouchPhase phase) {
  if (CheckIsMe(o)) {
    if (phase == engine::TouchPhase::kBegan) {
      bTouchBegan = true;
      SendTouchMeBeganMessage();
    } else if (phase == engine::TouchPhase::kEnded && bTouchBegan) {
      // Cleared first: the listener may destroy this component.
      bTouchBegan = false;
      SendTouchMeMessage();
    }
    return;
  }
  // Anything about another object, or about nothing, cancels a tap in progress.
  bTouchBegan = false;
  if (phase == engine::TouchPhase::kBegan) SendTouchOtherMessage();
}

}  // namespace tmb
