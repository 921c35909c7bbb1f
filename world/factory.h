#pragma once

// The game's object factory: records from the item tables and the world's objects from the
// project's templates.

#include <cstdint>
#include <functional>
#include <string>

#include "data/state/house_records.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBFurnitureBase;

class TMBGlobalFactory {
 public:
  // An instance of the template at `path` under the resources root, handed over at once; nullptr when
  // the path is refused or the template is missing (callers go on without it).
  static void CreateTreePrefab2(const std::string& path, const std::function<void(engine::SceneObject*)>& cb);
  static void CreateFXPrefab2(const std::string& path, const std::function<void(engine::SceneObject*)>& cb) {
    CreateTreePrefab2(path, cb);
  }
  // nullptr when the item tables have no furniture data for the item.
  static TMBFurniturePropertyPtr CreateFurnitureProperty(int64_t fguid, int32_t itemId, const TMBMap* map);
  // The object joins the furniture container under its kind.
  static void CreateFurniture2(const TMBFurniturePropertyPtr& p,
                               const std::function<void(TMBFurnitureBase*)>& cb);
  static TMBTreeRoomPropertyPtr CreateRoomProperty(int64_t rguid, int32_t roomNumber, int64_t roofId,
                                                   int64_t wallId, int64_t floorId, int32_t roofItemId,
                                                   int32_t wallItemId, int32_t floorItemId);
};

}  // namespace tmb
