#pragma once

// A short bar over a world object that fills in a fixed time, then runs its finish action and goes.
// Callers that wait for a server reply use it as a minimum wait: they replace the finish action with
// the code that shows the result. A reconnect or a scene change drops it without running the action.
// The offsets say where the bar hangs by room part.

#include <functional>
#include <string>

#include "core/scene_components.h"
#include "core/subscriptions.h"
#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBUIDelayProgress : public engine::ComponentOf<TMBUIDelayProgress> {
 public:
  using OnFinished = std::function<void()>;
  float delay = 1;
  float steps = 100;
  // The fill shown now, 0 to 1.
  float fill = 0;
  OnFinished onFinished;

  void Awake() override;
  void Start() override { Run(); }
  void OnDestroy() override;

  void Run();
  void SetOffset(float x, float y, float z);
  void SetScale(float x, float y, float z);
  void SetFinishCall(OnFinished action) { onFinished = std::move(action); }
  // The fill shown for a value: clamped, then snapped to `steps` - 1 intervals (halves to even).
  static float Shown(float value, float steps);

  // Makes the bar over `target` (named "DelayProgress"); none without a runtime.
  static TMBUIDelayProgress* Create(engine::SceneObject* target);

 private:
  engine::Routine Slide();
  void Drop();
  TMBGlobalEventRouter* router = nullptr;
  bool running_ = false;
  TMBSubscriptions subscriptions_;
};

struct TMBUIDelayProgressFurnitureOffset {
  static engine::Vector3 Value(RoomPartType part);
};

}  // namespace tmb
