#pragma once

// The interface camera's culling during the game's staged moments (a cat is born, a mini game, a
// concert, the overview, furniture deployment, ...): most of the interface layer disappears so that
// only the moment's own layers remain, and the mask read at start comes back when the moment ends.

#include <cstdint>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class Camera;
}

namespace tmb {

class TMBCatAI;
class TMBGlobalEventRouter;

class TMBControllerUICamera : public engine::ComponentOf<TMBControllerUICamera> {
 public:
  void Awake() override;
  void OnDestroy() override;

  uint32_t DefaultCullingMask() const { return _defalutCullingMask; }
  void _setCullingMask(uint32_t mask);

  // Router handlers.
  void OnDeploymentStart();
  void Restore();
  void RestoreWithDepth();
  void EventLayersOnly();
  void EventLayersFor(TMBCatAI*) { EventLayersOnly(); }
  void RestoreFor(TMBCatAI*) { Restore(); }
  void EventLayersForTalk(TMBCatAI*, const std::vector<std::string>&) { EventLayersOnly(); }
  void EventLayersForGame(int64_t) { EventLayersOnly(); }
  void RestoreForGame(int64_t) { Restore(); }
  void EventLayersForObject(engine::SceneObject*) { EventLayersOnly(); }
  void Disable();
  void Enable();
  void ConcertOnly();
  void OverviewOnly();

 private:
  template <class F>
  void Each(F&& f);
  engine::ObjectRef<engine::Camera> uiCamera;
  TMBGlobalEventRouter* router = nullptr;
  uint32_t _defalutCullingMask = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
