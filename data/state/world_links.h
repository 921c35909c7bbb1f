#pragma once

// The house's objects belong to the world layer above the player state. The containers reach what
// they need of them through these seams, which the world's install fills; an empty one answers
// "nothing" (no object, no floor, not worn) and destroys nothing.

#include <cstdint>
#include <functional>
#include <string>

#include "core/forward.h"
#include "core/seam.h"
#include "enums/common.tmb.h"

namespace tmb {

class TMBFurnitureProperty;
class TMBFurnitureUtility;
class TMBCatCollection;

struct TMBStateWorldLinks {
  // Furniture objects.
  static inline TMBSeam<TMBFurnitureProperty*(TMBFurnitureBase*)> furnitureRecord{
      "TMBStateWorldLinks.furnitureRecord"};
  static inline TMBSeam<bool(TMBFurnitureBase*)> furnitureAlive{"TMBStateWorldLinks.furnitureAlive"};
  static inline TMBSeam<void(TMBFurnitureBase*)> destroyFurniture{"TMBStateWorldLinks.destroyFurniture"};
  // -1: not attached to a room that exists.
  static inline TMBSeam<int32_t(TMBFurnitureBase*)> attachedFloor{"TMBStateWorldLinks.attachedFloor", -1};
  static inline TMBSeam<TMBFurnitureUtility*(TMBFurnitureBase*)> asUtility{"TMBStateWorldLinks.asUtility"};
  // Cats in the scene and their furs.
  static inline TMBSeam<TMBCatAI*(engine::SceneObject*)> catBehaviour{"TMBStateWorldLinks.catBehaviour"};
  static inline TMBSeam<TMBCatProperty*(TMBCatAI*)> catRecord{"TMBStateWorldLinks.catRecord"};
  static inline TMBSeam<void(TMBCatAI*)> destroyCat{"TMBStateWorldLinks.destroyCat"};
  // -1: not a fur that lives.
  static inline TMBSeam<int64_t(TMBCatFur*)> furUid{"TMBStateWorldLinks.furUid", int64_t{-1}};
  static inline TMBSeam<void(TMBCatFur*)> destroyFur{"TMBStateWorldLinks.destroyFur"};
  // The tree in the scene.
  static inline TMBSeam<void(TMBTree*)> destroyTree{"TMBStateWorldLinks.destroyTree"};
  static inline TMBSeam<void(engine::SceneObject*)> destroyObject{"TMBStateWorldLinks.destroyObject"};
  // Loads a part of the tree by its path and hands it over; empty, nothing is loaded or handed.
  static inline TMBSeam<void(const std::string&, std::function<void(engine::SceneObject*)>)> loadTreePart{
      "TMBStateWorldLinks.loadTreePart"};
  // Whether an unlocked room of the current tree wears the theme item (part 0 roof, 1 wall, 2 floor).
  static inline TMBSeam<bool(int64_t themeGuid, int32_t part)> isThemeEquipped{
      "TMBStateWorldLinks.isThemeEquipped"};
  // Unlocked rooms of the current scene's tree; -1 without a tree.
  static inline TMBSeam<int32_t()> unlockedRoomCount{"TMBStateWorldLinks.unlockedRoomCount", -1};
};

}  // namespace tmb
