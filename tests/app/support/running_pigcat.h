#pragma once
// The pig cat of the running client as its tests read it: the client's record of the visits, the
// control that stands the pig cat or its sign beside the tree, the own visit's state, and the icons of
// the scissors and bells it gives.

#include "data/state/pigcat_container.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {
class TMBPigCatControl;
}  // namespace tmb

namespace tmb::app::testing {

TMBGlobalPigCatContainer* PigCats();
// The control beside the own tree, none before the house is built.
TMBPigCatControl* PigCatBeside();
// The own visit's state, unavailable while the client holds none.
TMBPigCatState OwnPigCatState();
// Whether `sprite` is the scissors' icon of the product atlas.
bool IsScissorsIcon(const engine::Sprite* sprite);
// Whether `sprite` is the bells' icon of the product atlas.
bool IsBellIcon(const engine::Sprite* sprite);

}  // namespace tmb::app::testing
