#pragma once

// The touch blocker of scene transitions: shown while the loading animation plays.

#include "core/subscriptions.h"
#include "engine/component.h"

namespace tmb {

class TMBUIDisableCollider : public engine::ComponentOf<TMBUIDisableCollider> {
 public:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Started();
  void Finished();
  bool registered = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
