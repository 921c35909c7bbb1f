#pragma once

// The house's objects belong to the world layer above the player state. The containers reach what
// they need of them through these links, which the world installs when it
// starts; an unset link answers "nothing" (no object, no floor, not worn) and destroys nothing.

#include <cstdint>
#include <functional>
#include <string>

#include "core/forward.h"
#include "enums/common.tmb.h"

namespace tmb {

class TMBFurnitureProperty;
class TMBFurnitureUtility;
class TMBCatCollection;

struct TMBStateWorldLinks {
  // Furniture objects.
  std::function<TMBFurnitureProperty*(TMBFurnitureBase*)> furnitureRecord;
  std::function<bool(TMBFurnitureBase*)> furnitureAlive;
  std::function<void(TMBFurnitureBase*)> destroyFurniture;
  std::function<int32_t(TMBFurnitureBase*)> attachedFloor;  // -1: not attached to a room that exists
  std::function<TMBFurnitureUtility*(TMBFurnitureBase*)> asUtility;
  // Cats in the scene and their furs.
  std::function<TMBCatAI*(engine::SceneObject*)> catBehaviour;
  std::function<TMBCatProperty*(TMBCatAI*)> catRecord;
  std::function<void(TMBCatAI*)> destroyCat;
  std::function<int64_t(TMBCatFur*)> furUid;
  std::function<void(TMBCatFur*)> destroyFur;
  // The tree in the scene.
  std::function<void(TMBTree*)> destroyTree;
  std::function<void(engine::SceneObject*)> destroyObject;
  std::function<void(const std::string&, std::function<void(engine::SceneObject*)>)> loadTreePart;
  // Whether an unlocked room of the current tree wears the theme item (part 0 roof, 1 wall, 2 floor).
  std::function<bool(int64_t themeGuid, int32_t part)> isThemeEquipped;
  // Unlocked rooms of the current scene's tree; -1 without a tree.
  std::function<int32_t()> unlockedRoomCount;
};

TMBStateWorldLinks& StateWorldLinks();

}  // namespace tmb
