#include "world/touch.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/runtime.h"

namespace tmb {

void TMBTouch::OnEnable() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  router_ = binder ? binder->router() : nullptr;
  if (router_) router_->evt_GameObjectTouched.Register({this, &TMBTouch::OnGameObjectTouched});
}

void TMBTouch::OnDisable() {
  if (router_) router_->evt_GameObjectTouched.UnRegister({this, &TMBTouch::OnGameObjectTouched});
  began_ = false;
}

engine::SceneObject* TMBTouch::Listener() {
  if (!listener && !listenerObjectName.empty()) listener = runtime().Find(listenerObjectName);
  return listener.get();
}

bool TMBTouch::IsMine(engine::SceneObject* o) const {
  if (!o) return false;
  return o == object_ptr() || (includeChild && o->IsChildOf(object()));
}

void TMBTouch::OnGameObjectTouched(engine::SceneObject* o, engine::TouchPhase phase) {
  engine::ObjectRef<TMBTouch> self(this);
  if (phase == engine::TouchPhase::kBegan) {
    if (IsMine(o)) {
      began_ = true;
      if (engine::SceneObject* l = Listener(); l && !touchMeBeganHandler.empty())
        l->SendMessage(touchMeBeganHandler);
    } else {
      began_ = false;
      if (engine::SceneObject* l = Listener(); l && !touchOtherHandler.empty())
        l->SendMessage(touchOtherHandler);
    }
    return;
  }
  if (phase == engine::TouchPhase::kEnded && began_) {
    began_ = false;
    if (!IsMine(o)) return;
    if (engine::SceneObject* l = Listener(); l && self && !touchMeHandler.empty())
      l->SendMessage(touchMeHandler);
  }
  if (phase == engine::TouchPhase::kCanceled) began_ = false;
}

}  // namespace tmb
