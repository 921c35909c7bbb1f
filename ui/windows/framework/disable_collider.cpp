/*
 * Switches its own object on when the scene loading animation starts and off when it finishes,
 * through two router events subscribed in Awake.
 */
#include "ui/windows/framework/disable_collider.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/scene_object.h"

namespace tmb {

void TMBUIDisableCollider::Awake() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  if (!binder || !binder->router()) return;
  subscriptions_.On(binder->router()->evt_SceneLoadingAnimationStarted, this, &TMBUIDisableCollider::Started);
  subscriptions_.On(binder->router()->evt_SceneLoadingAnimationFinished, this,
                    &TMBUIDisableCollider::Finished);
  registered = true;
}

void TMBUIDisableCollider::OnDestroy() {
  // Nothing was subscribed if Awake found no binder or router, and during shutdown the binder is
  // left untouched.
  if (!registered || TMBGlobalBinder::IsShuttingDown()) return;
  if (TMBGlobalBinder::instance()) {
    subscriptions_.Clear();
  }
}

void TMBUIDisableCollider::Started() {
  object().SetActive(true);
}
void TMBUIDisableCollider::Finished() {
  object().SetActive(false);
}

}  // namespace tmb
