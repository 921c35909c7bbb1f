#pragma once
// The edit mode as the running-client tests reach it: through the bottom menu's edit button, then
// cards of its bar pulled up into the house.

#include <cstdint>

#include "engine/math.h"
#include "tests/app/running_driver.h"

namespace tmb {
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

}  // namespace tmb::app::testing
