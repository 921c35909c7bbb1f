#include "core/click_pairing.h"

#include "engine/runtime.h"

namespace tmb {

bool TMBClickPairing::Click(const engine::SceneObject* object, double now) {
  const bool paired =
      object && first_.get() == object && now >= firstAt_ && now - firstAt_ < kDoubleClickSeconds;
  // A pair once made is spent: the next click opens a new one.
  first_ = paired ? nullptr : object;
  firstAt_ = now;
  return paired;
}

void TMBClickPairing::SendClick(engine::SceneObject* object) {
  if (!object) return;
  engine::Runtime* rt = engine::Runtime::Current();
  // One pairing for the running game: clicks come on the main thread only.
  static TMBClickPairing shared;
  const bool paired = rt && shared.Click(object, rt->time().unscaled_time_double());
  const engine::ObjectRef<engine::SceneObject> target(object);
  object->SendMessage("OnClick");
  // The click's answer may have destroyed the object.
  if (engine::SceneObject* o = target.get(); o && paired) o->SendMessage("OnDoubleClick");
}

}  // namespace tmb
