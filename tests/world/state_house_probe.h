#pragma once

// A house world (tables, templates, controllers with the house builder, game context) for the tests
// of the network front with the world's binding.

#include <cstddef>
#include <cstdint>

namespace tmb::testing {

void StartHouseWorld();
void StopHouseWorld();
// Records in the game context's containers.
size_t ContextRoomCount();
size_t ContextFurnitureCount();
int32_t BuiltRoomCount();                 // rooms of the tree on screen, -1 without one
int32_t ContextItemCount(int64_t iguid);  // -1 when not held

}  // namespace tmb::testing
