#pragma once

// The client's records of the house: furniture locations, the tree and its rooms, and the furniture
// pieces with their farm part. The containers hold them and the world places them; both work on
// these very objects.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/buffs.h"
#include "engine/math.h"
#include "enums/common.tmb.h"

namespace tmb {

// A furniture location: room number * 100 + slot index, 0 meaning the inventory. Held as one int32 on
// the wire and in the records; this class only builds and takes it apart.
class TMBMap {
 public:
  static inline const int32_t separator = 100;
  static inline const int32_t invenflag = 0;

  TMBMap() = default;
  explicit TMBMap(int32_t map) : _map(map) { InvalidMap(_map); }
  TMBMap(int32_t roomNum, int32_t idx) { ReGenerate(roomNum, idx); }
  TMBMap(const TMBMap& copy) { ReGenerate(copy.RoomNum(), copy.Index()); }
  TMBMap& operator=(const TMBMap& other) {
    _map = other._map;
    return *this;
  }

  // Plain 32-bit arithmetic: an index of 100 or more carries into the room number. Unsigned math keeps
  // wild server values from being undefined behaviour while giving the same two's-complement result.
  int32_t ReGenerate(int32_t roomNum, int32_t idx) {
    _map = static_cast<int32_t>(static_cast<uint32_t>(roomNum) * static_cast<uint32_t>(separator) +
                                static_cast<uint32_t>(idx));
    InvalidMap(_map);
    return _map;
  }
  void MoveToInven() { _map = invenflag; }
  bool IsInInven() const { return _map == invenflag; }
  int32_t RoomNum() const { return _map / separator; }
  int32_t Index() const { return _map % separator; }
  int32_t Value() const { return _map; }

  // Well-formed values are 0 or at least 100; the answer never changes what is stored.
  static bool InvalidMap(int32_t map) { return map == 0 || map >= 100; }

 private:
  int32_t _map = 0;
};

class TMBTreeProperty {
 public:
  int64_t guid = 0;
  int32_t themeId = 0;
};
using TMBTreePropertyPtr = std::shared_ptr<TMBTreeProperty>;

// A seed on the tree top: its slot there, the cat that grows from it, and when it is ready.
class TMBSeedProperty {
 public:
  int32_t seedNumber = 0;
  int64_t sguid = 0;
  int32_t tguid = 0;  // the tree's number
  int32_t level = 0;
  int32_t catid = 0;
  double coolTimeEnd = 0;
  int32_t hobby = 0;
};
using TMBSeedPropertyPtr = std::shared_ptr<TMBSeedProperty>;

// What the theme editor drags: the kind of part, the theme item and the editor's mode.
class TMBThemeDragInfo {
 public:
  int32_t type = 0;
  int64_t guid = 0;
  int32_t itemId = 0;
  int32_t mode = 0;
};

class TMBTreeRoomProperty {
 public:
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

class TMBFurnitureFarmSlotProperty {
 public:
  double coolTime = 0;
  int32_t itemId = 0;
  static std::shared_ptr<TMBFurnitureFarmSlotProperty> CreateFarmSlotProperty(double coolTime,
                                                                              int32_t itemId) {
    auto s = std::make_shared<TMBFurnitureFarmSlotProperty>();
    s->coolTime = coolTime;
    s->itemId = itemId;
    return s;
  }
  void Restore(double c, int32_t i) {
    coolTime = c;
    itemId = i;
  }
};

// Each furniture carries one kind record with what only its kind has; kinds with nothing of their own
// still get an (empty) one, so the record always says what it is.
class TMBFurnitureDerivedProperty {
 public:
  virtual ~TMBFurnitureDerivedProperty() = default;
};
using TMBFurnitureDerivedPropertyPtr = std::shared_ptr<TMBFurnitureDerivedProperty>;

class TMBFurnitureApplianceProperty : public TMBFurnitureDerivedProperty {};

class TMBFurnitureFarmProperty : public TMBFurnitureDerivedProperty {
 public:
  // The most production slots a farm holds, far past what any farm's levels give (the menu shows ten):
  // a table row or reply naming more would have the client make as many.
  static constexpr size_t kMaxSlots = 64;
  // The slots an upgrade adds to a farm holding `held`: the table row's increase, within the room the
  // farm has left.
  static size_t SlotsGained(int32_t increase, size_t held) {
    const size_t room = kMaxSlots - std::min(held, kMaxSlots);
    return increase > 0 ? std::min(static_cast<size_t>(increase), room) : 0;
  }

  std::vector<std::shared_ptr<TMBFurnitureFarmSlotProperty>> slots;
  int32_t level = 0;
  TMBSpecialItemBuffContainer buffContainer;
};

class TMBFurnitureDecorationProperty : public TMBFurnitureDerivedProperty {
 public:
  int32_t ecoPoint = 0;  // the item table's deco point
};

class TMBFurnitureDesireProperty : public TMBFurnitureDerivedProperty {};

class TMBFurnitureUtilityProperty : public TMBFurnitureDerivedProperty {};

class TMBFurnitureProperty {
 public:
  int64_t fguid = 0;
  int32_t id = 0;
  FurnitureType type = FURNITURE_TYPE_DECORATION;
  std::string furnitureName;
  std::string description;
  // x: the width in room tiles; y is never set and stays 0.
  engine::Vector2 size;
  TMBMap map;
  RoomPartType deployType = ROOM_PARTTYPE_FLOOR;
  TMBFurnitureDerivedPropertyPtr derivedProperty;

  // A new, empty kind record for kinds 0 to 4; none for anything else.
  static TMBFurnitureDerivedPropertyPtr CreateDerivedProperty(FurnitureType type);

  // The kind record as the given kind, or null when this furniture is of another kind.
  template <class Kind>
  Kind* Derived() const {
    return dynamic_cast<Kind*>(derivedProperty.get());
  }
  TMBFurnitureFarmProperty* Farm() const { return Derived<TMBFurnitureFarmProperty>(); }
  std::shared_ptr<TMBFurnitureFarmProperty> FarmPtr() const {
    return std::dynamic_pointer_cast<TMBFurnitureFarmProperty>(derivedProperty);
  }
  // A decoration's eco point; every other kind gives none.
  int32_t EcoPoint() const {
    const auto* deco = Derived<TMBFurnitureDecorationProperty>();
    return deco ? deco->ecoPoint : 0;
  }
};
using TMBFurniturePropertyPtr = std::shared_ptr<TMBFurnitureProperty>;

struct TMBFurniturePropertySnapshot {
  int64_t fguid = 0;
  int64_t id = 0;
  bool inven = false;
  TMBMap map;
  FurnitureType type = FURNITURE_TYPE_DECORATION;
  explicit TMBFurniturePropertySnapshot(const TMBFurnitureProperty& p)
      : fguid(p.fguid), id(p.id), inven(p.map.IsInInven()), map(p.map.Value()), type(p.type) {}
  // A piece is its guid and kind.
  bool IsExist(const TMBFurnitureProperty& p) const { return fguid == p.fguid && type == p.type; }
  bool IsChanged(const TMBFurnitureProperty& p) const { return map.Value() != p.map.Value(); }
};

// A room's record as it was, independent of the live one.
struct TMBRoomPropertySnapshot {
  TMBTreeRoomProperty property;
  explicit TMBRoomPropertySnapshot(const TMBTreeRoomProperty& p) : property(p) {}
};

}  // namespace tmb
