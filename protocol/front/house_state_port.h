#pragma once

// What the house lists and the furniture replies write into the player's tree, rooms and furniture
// records, and read of them; with the gem fruits the tree bears.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/forward.h"
#include "data/state/house_records.h"
#include "data/state/records.h"

namespace tmb {

class TMBHouseStatePort {
 public:
  // Records of the house lists as the front hands them over.
  struct Tree {
    int64_t guid = 0;
    int32_t themeId = 0;
  };
  struct Room {
    int64_t rguid = 0;
    int32_t roomNumber = 0;
    // Absent: the reply left the part out; a held room keeps its own.
    std::optional<int32_t> roofItemId, wallItemId, floorItemId;
  };

  // Tree and rooms.
  virtual void AddTree(const Tree&) {}
  virtual void AddRoom(const Room&) {}
  virtual int32_t RoomCount() const { return 0; }

  // Furniture: the type of a furniture id from the item tables, none when it is not furniture.
  virtual std::optional<int32_t> FurnitureType(int32_t) const { return std::nullopt; }
  virtual bool IsDesireEntry(int32_t) const { return false; }
  // A new record of a furniture piece of that type (with its kind record); none when the item
  // tables have no furniture data for it. The world's binding takes it from the object factory.
  virtual TMBFurniturePropertyPtr CreateFurnitureProperty(int64_t guid, int32_t furnitureId, int32_t map,
                                                          int32_t type) const {
    auto r = std::make_shared<TMBFurnitureProperty>();
    r->fguid = guid;
    r->id = furnitureId;
    r->map = TMBMap(map);
    r->type = static_cast<::tmb::FurnitureType>(type);
    r->derivedProperty = TMBFurnitureProperty::CreateDerivedProperty(r->type);
    return r;
  }
  // Stores the record; one already held under the same server id and type is overwritten in place
  // (its object keeps pointing at it). Returns the record held.
  virtual TMBFurniturePropertyPtr AddFurniture(const TMBFurniturePropertyPtr& r) { return r; }
  // The record held under a server id and type, none when unknown.
  virtual TMBFurniturePropertyPtr GetFurnitureProperty(int64_t, int32_t) const { return nullptr; }

  // Furniture objects of the house on screen, as the furniture replies need them (the world's
  // binding answers; none without a world).
  virtual TMBFurnitureBase* PlacedFurniture(int64_t, int32_t) const { return nullptr; }
  // A farm's row: slots an upgrade adds.
  virtual int32_t FarmUpgradeIncrease(int32_t) const { return 0; }
  // Appends a slot record to a placed farm's record and gives its object a slot for it.
  virtual void AddFarmSlot(TMBFurnitureBase*, const std::shared_ptr<TMBFurnitureFarmSlotProperty>&) {}
  // A placed piece that the server filed into the inventory leaves the house: its record joins the
  // inventory and its object goes.
  virtual void StoreFurnitureFromHouse(TMBFurnitureBase*) {}

  // Gem fruits of the tree: a known guid is updated, a new one appended.
  virtual void AddFruits(const std::vector<TMBFruitRecord>&) {}

  virtual ~TMBHouseStatePort() = default;
};

}  // namespace tmb
