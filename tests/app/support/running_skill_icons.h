#pragma once
// A cat skill's indicator on a window's canvas as the player sees it: which picture a slot shows, the
// first icon shown, and the order a canvas is drawn in.

#include <string>
#include <vector>

#include "engine/ui/forward.h"

namespace tmb {
class TMBUICatPassiveSkillIndicator;
}  // namespace tmb

namespace tmb::app::testing {

// Whether a slot of the indicator shows the specialty atlas's icon `name`; the atlas is loaded once
// the slot shows a sprite.
bool SlotShows(const engine::ui::Image& slot, const std::string& name);
// The first of the indicator's slots that shows an icon on screen, none while none does.
engine::ui::Image* FirstIconShown(const TMBUICatPassiveSkillIndicator& indicator);
// The indicator's slots shown on screen in order, each named by the icon it is meant to show when it
// shows that picture ("(another picture)" otherwise); none while the icons' atlas is on its way.
std::vector<std::string> ShownSkillIcons(TMBUICatPassiveSkillIndicator& indicator);
// The sorting order of the canvas on `canvas`, -1 when it has none.
int CanvasOrder(engine::ui::RectTransform* canvas);

}  // namespace tmb::app::testing
