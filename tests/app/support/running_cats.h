#pragma once
// The cats of the running client as the player reaches them: the menu a tapped cat opens, and where a
// tap on a cat lands.

#include <optional>

#include "core/forward.h"
#include "engine/math.h"

namespace tmb {
class TMBUICatMenu;
}  // namespace tmb

namespace tmb::app::testing {

// The cat menu while it is the panel on show.
TMBUICatMenu* OpenedCatMenu();
// Where a press lands on a cat standing still: the middle of its touch box, when nothing stands in
// front of it. A cat off the screen has the camera brought to it, as the player scrolls to it.
std::optional<engine::Vector3> CatMenuTapPoint(TMBCatAI* c);

// A player carrying a cat with a finger, asked once a frame: a touch-down on the cat standing still,
// drawn across the screen over twenty frames, then lifted. True once the finger has lifted and the
// cat stands again; `pickedUp` tells whether the cat followed the finger.
class CatCarry {
 public:
  explicit CatCarry(int finger = 6) : finger_(finger) {}
  bool Step(TMBCatAI* cat);
  bool pickedUp = false;
  bool dropped = false;  // it was let go where the finger lifted

 private:
  int finger_, frames_ = -1;
  engine::Vector3 from_, to_;
};

}  // namespace tmb::app::testing
