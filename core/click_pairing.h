#pragma once

// Clicks heard by name. A control's object hears "OnClick" for every click on it and, when the click is
// the second on that object within kDoubleClickSeconds of the first, "OnDoubleClick" after it. A third
// click starts a new pair, and a click on another object in between breaks the pair. The HUD's controls
// and the house's relayed colliders share one pairing, so a click on either breaks the other's pair.

#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBClickPairing {
 public:
  // As long as the engine's event system counts a second press as the same click series.
  static constexpr double kDoubleClickSeconds = 0.3;

  // Counts a click on `object` at `now` (seconds); true when it completes a pair.
  bool Click(const engine::SceneObject* object, double now);

  // Sends `object` "OnClick" and, when the click completes a pair of the shared pairing, "OnDoubleClick",
  // on the engine's unscaled clock (which the tests drive).
  static void SendClick(engine::SceneObject* object);

 private:
  engine::ObjectRef<const engine::SceneObject> first_;
  double firstAt_ = 0;
};

}  // namespace tmb
