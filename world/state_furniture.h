#pragma once

// The furniture record the player state holds. It is the world's record itself, so a record put
// into the game context's furniture container is the one the house builder places.

#include "world/state_seam.h"

namespace tmb {

class TMBFurnitureProperty : public seam::TMBFurnitureProperty {
 public:
  TMBFurnitureProperty() = default;
  explicit TMBFurnitureProperty(const seam::TMBFurnitureProperty& p) : seam::TMBFurnitureProperty(p) {}
};

}  // namespace tmb
