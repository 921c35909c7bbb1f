#pragma once

// A house world (tables, templates, controllers with the house builder, game context) for tests
// that also see the protocol's messages and so cannot include the world's own headers.

#include <cstddef>
#include <cstdint>

namespace tmb::testing {

void StartHouseWorld();
void StopHouseWorld();
// Records in the game context's containers and in the world's view.
size_t ContextRoomCount();
size_t ContextFurnitureCount();
size_t WorldFurnitureCount();
int32_t BuiltRoomCount();                 // rooms of the tree on screen, -1 without one
int32_t ContextItemCount(int64_t iguid);  // -1 when not held

}  // namespace tmb::testing
