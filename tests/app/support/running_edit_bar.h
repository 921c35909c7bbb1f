#pragma once
// The edit mode as the running-client tests reach it: through the bottom menu's edit button, then
// cards of its bar pulled up into the house.

#include <cstdint>
#include <memory>

#include "engine/math.h"
#include "tests/app/support/running_driver.h"

namespace tmb {
class TMBTreeRoom;
class TMBUIDeploymentInventory;
class TMBUIDeploymentInventoryListItem;
}  // namespace tmb

namespace tmb::app::testing {

// The edit mode's bar while it shows.
TMBUIDeploymentInventory* EditBar();
// The bar's card of `itemId` while its row shows.
TMBUIDeploymentInventoryListItem* EditBarCard(int32_t itemId);
// The steps that unfold the bottom menu and press its edit button.
void AddEditModeOpening(RunningDriver& run);
// Presses `card` and lays out the pull: up out of the row over a few frames, then across to `to`.
void PullCard(Drag& drag, int finger, TMBUIDeploymentInventoryListItem& card, engine::Vector2 to);

// What a roof theme's drop saw: whether the room tried it on under the passing model, and what the
// roof wore once the finger had lifted.
struct RoofDrop {
  bool triedOn = false;
  int32_t roofAfterDrop = 0;
};
// The steps that pull the theme-editing bar's card of `roofItem` up onto room `room`'s roof, follow
// the roof while the house scrolls, hold the model there until the roof wears it and the house has
// stopped, and lift the finger; a drop the room did not keep is pulled again, as a player would. The
// theme tab must be open.
std::shared_ptr<RoofDrop> AddRoofThemeDrop(RunningDriver& run, int32_t roofItem, int32_t room);

}  // namespace tmb::app::testing
