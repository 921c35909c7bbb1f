/*
 * Drives the bar with a single routine that adds the elapsed share of the delay on fixed steps,
 * shows it snapped, and past 1 takes the finish action, runs it and destroys the object. The
 * action is read only at that moment, so a caller may replace it until then. Both router events
 * lead to the drop path, which empties the action before the object goes.
 */
#include "world/house/delay_progress.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "world/house/factory.h"

namespace tmb {

void TMBUIDelayProgress::Awake() {
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) router = b->router();
  if (!router) return;
  subscriptions_.On(router->evt_ReconnectStarted, this, &TMBUIDelayProgress::Drop);
  subscriptions_.On(router->evt_SceneLoadingStarted, this, &TMBUIDelayProgress::Drop);
}

void TMBUIDelayProgress::OnDestroy() {
  if (!router) return;
  subscriptions_.Clear();
}

void TMBUIDelayProgress::Drop() {
  onFinished = nullptr;
  StopAllRoutines();
  object().runtime().DestroyImmediate(object_ptr());
}

void TMBUIDelayProgress::Run() {
  // Start also calls this, so a bar already run by hand does not get a second slide.
  if (running_) return;
  running_ = true;
  StartRoutine("_slide", Slide());
}

float TMBUIDelayProgress::Shown(float value, float steps) {
  float shown = std::clamp(value, 0.0f, 1.0f);
  const int intervals = static_cast<int>(steps) - 1;
  // With 100 steps there are 99 intervals: 0.5 gives 49.5, rounds to 50 and shows 50/99, about
  // 0.505. Below 2 steps only the clamp applies, which also avoids dividing by zero.
  if (intervals >= 1)
    shown = std::nearbyint(shown * static_cast<float>(intervals)) / static_cast<float>(intervals);
  return shown;
}

engine::Routine TMBUIDelayProgress::Slide() {
  float value = 0;
  float dt = engine::Time::Current().delta_time();
  for (;;) {
    // A delay of zero or less passes 1 at once, yet the action still waits for one fixed step.
    value += delay > 0 ? dt / delay : 2.0f;
    fill = Shown(value, steps);
    co_await engine::WaitFixedStep{};
    dt = engine::Time::Current().fixed_delta_time();
    if (value > 1) {
      OnFinished action = std::move(onFinished);
      onFinished = nullptr;
      if (action) action();
      object().Destroy();
      co_return;
    }
  }
}

void TMBUIDelayProgress::SetOffset(float x, float y, float z) {
  if (auto* b = GetComponent<TMBBillboard>())
    b->relativePosition = b->relativePosition + engine::Vector3(x, y, z);
}

void TMBUIDelayProgress::SetScale(float x, float y, float z) {
  transform().set_local_scale(engine::Vector3(x, y, z));
}

TMBUIDelayProgress* TMBUIDelayProgress::Create(engine::SceneObject* target) {
  engine::SceneObject* o = TMBGlobalFactory::CreateDelayProgress(target);
  return o ? o->GetComponent<TMBUIDelayProgress>() : nullptr;
}

engine::Vector3 TMBUIDelayProgressFurnitureOffset::Value(RoomPartType part) {
  switch (part) {
    case ROOM_PARTTYPE_CEILING:
      return {0, -2.5f, 0};
    case ROOM_PARTTYPE_ROOF:
      return {0, -0.5f, 0};
    default:
      return {};
  }
}

}  // namespace tmb
