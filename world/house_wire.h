#pragma once

// Plain records between the message side of the house (which sees the protocol's classes) and the
// state side (which sees the master tables); the two never meet in one file because both declare
// the shared enumerations in their own form.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tmb {
class Message;
}

namespace tmb::wire {

struct Tree {
  int64_t guid = 0;
  int32_t themeId = 0;
};
struct Room {
  int64_t rguid = 0;
  int32_t roof = 0, wall = 0, floor = 0;
};
struct Item {
  int64_t iguid = 0;
  int32_t itemId = 0, cnt = 0;
};
struct Buff {
  int32_t itemId = 0, buffType = 0;
  double expireTime = 0;
};
struct Slot {
  double coolTime = 0;
  int32_t item = 0;
};
// kind: 0 appliance, 1 farm, 2 decoration, 4 utility (the list a record came in).
struct Furniture {
  int kind = 0;
  int64_t guid = 0;
  int32_t furnitureId = 0;
  int32_t map = 0;
  int32_t level = 0;
  std::vector<Slot> slots;  // already bounded by the slot count the server gave
  std::vector<Buff> buffs;
};
struct FurnitureMove {
  int kind = 0;  // the furniture type
  int64_t guid = 0;
  int32_t map = 0;
};
struct RoomThemeUpdate {
  int64_t rguid = 0;
  int64_t roof = 0, wall = 0, floor = 0;
};

// State side.
void ApplyTrees(const std::vector<Tree>& trees);
void ApplyRooms(const std::vector<Room>& rooms);
void ApplyItems(const std::vector<Item>& items);
void ApplyFurniture(const Furniture& f, bool restoring);
bool SessionRestoring();

// Message side: builds and hands over the requests.
void SendUpdateFurniture(const std::vector<FurnitureMove>& moves,
                         const std::function<void(int32_t, const Message&)>& send);
void SendUpdateRoomTheme(const std::vector<RoomThemeUpdate>& rooms,
                         const std::function<void(int32_t, const Message&)>& send);

}  // namespace tmb::wire
