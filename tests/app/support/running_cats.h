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

}  // namespace tmb::app::testing
