#pragma once

// The server's replies of a small house, handed to a network front with the world's state binding,
// as the running client receives them.

#include <cstdint>

namespace tmb {
class TMBGlobalCatContainer;
}

namespace tmb::testing {

void DeliverTreeList(int32_t theme);
// Appliance 5 in 101, farm 7 in 250 (two slots, count 5), decorations 9 in 105, 11 in 1013 and one
// without a table row, utility 21 in 201; then two theme stacks with ids above 32 bits.
void DeliverFurnitureAndItems();
// The item list again with a stack of the tree theme 6000002 (guid above 32 bits) added.
void DeliverItemsWithTreeTheme();
// Rooms with server ids 30, 10, 20.
void DeliverThreeRooms();
// Five rooms, numbered 1 to 5, and decorations 91 in 505 and 92 in 508 (a visit keeps those above the
// fourth room to make once the house shows).
void DeliverFiveRoomsWithUpperDecorations();
// Rooms numbered 1 to `count`, with server ids 10, 20 ...
void DeliverRooms(int32_t count);
// One room whose roof theme has no row.
void DeliverOneOddRoom();
// Decoration 9 again, now in 106.
void DeliverDecorationPush();
int32_t UpdateFurnitureId();
// One cat (cuid 1, kind 1, level 1) held in `cats`, in a tree of theme 6000001 with three rooms.
void DeliverOneCatHouse(TMBGlobalCatContainer& cats);

}  // namespace tmb::testing
