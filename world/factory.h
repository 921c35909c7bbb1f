#pragma once

// The game's object factory: where its objects and assets come from (the asset sources below it),
// the client's records from the item tables, and the house's objects from the project's templates.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/asset_sources.h"
#include "data/state/house_records.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBFurnitureBase;
class TMBCatProperty;

class TMBGlobalFactory : public TMBAssetSources {
 public:
  // nullptr when the item tables have no furniture data for the item.
  static TMBFurniturePropertyPtr CreateFurnitureProperty(int64_t fguid, int32_t itemId, const TMBMap* map);
  // The object joins the furniture container under its kind; nullptr without a record or a runtime.
  static TMBFurnitureBase* CreateFurniture(const TMBFurniturePropertyPtr& p);
  static void CreateFurniture2(const TMBFurniturePropertyPtr& p,
                               const std::function<void(TMBFurnitureBase*)>& cb);
  static TMBTreeRoomPropertyPtr CreateRoomProperty(int64_t rguid, int32_t roomNumber, int64_t roofId,
                                                   int64_t wallId, int64_t floorId, int32_t roofItemId,
                                                   int32_t wallItemId, int32_t floorItemId);
  // The room-theme object of a theme item; called back with nothing when the item has no theme row.
  static void CreateRoomTheme(int32_t itemId, const ObjectCallback& onCreated);
  // A cat figure for the own house (its hobby and private clips) and for a friend's (hobby clips only
  // while it works); reported through the cat creator's callbacks.
  static void CreateCat(const std::shared_ptr<TMBCatProperty>& property,
                        std::function<void()> OnCreateComplete, std::function<void()> OnAnimLoaded);
  static void CreateFriendCat(const std::shared_ptr<TMBCatProperty>& property,
                              std::function<void()> OnCreateComplete);
};

}  // namespace tmb
