#pragma once

// The client's records of the tree and of its rooms, and the order that numbers the rooms.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "enums/common.tmb.h"

namespace tmb {

namespace wire {
struct Room;
}

class TMBTreeProperty {
 public:
  int64_t guid = 0;
  int32_t themeId = 0;
};

class TMBTreeRoomProperty {
 public:
  TMBTreeRoomProperty() = default;
  TMBTreeRoomProperty(const TMBTreeRoomProperty&) = default;
  TMBTreeRoomProperty& operator=(const TMBTreeRoomProperty&) = default;

  int64_t rguid = 0;
  int32_t floorNum = 0;
  bool isLock = false;
  // Inventory guids of the worn theme items: kept whole (64-bit), like every server id.
  int64_t roofId = 0, wallId = 0, floorId = 0;
  int32_t roofItemId = 0, wallItemId = 0, floorItemId = 0;

  int64_t GetId(RoomThemePartType part) const {
    switch (part) {
      case ROOMTheme_PARTTYPE_ROOF:
        return roofId;
      case ROOMTheme_PARTTYPE_WALL:
        return wallId;
      case ROOMTheme_PARTTYPE_TILE:
        return floorId;
      default:
        return -1;
    }
  }
  int32_t GetItemId(RoomThemePartType part) const {
    switch (part) {
      case ROOMTheme_PARTTYPE_ROOF:
        return roofItemId;
      case ROOMTheme_PARTTYPE_WALL:
        return wallItemId;
      case ROOMTheme_PARTTYPE_TILE:
        return floorItemId;
      default:
        return -1;
    }
  }
};

using TMBTreeRoomPropertyPtr = std::shared_ptr<TMBTreeRoomProperty>;

// Rooms are numbered by ascending server id (signed 64-bit).
struct RoomComparer {
  static int Compare(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
  template <class R>
  bool operator()(const R& a, const R& b) const {
    return Compare(a.rguid, b.rguid) < 0;
  }
};

// Room records numbered 1, 2, 3 ... by ascending rguid, as the room list and a friend's push give them.
std::vector<TMBTreeRoomPropertyPtr> NumberRooms(const std::vector<wire::Room>& rooms);

}  // namespace tmb
