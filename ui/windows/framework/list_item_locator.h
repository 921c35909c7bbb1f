#pragma once

// Lays list items out one after the other, each from the bounds of the one before.

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace tmb {

class TMBUIListItemLocator : public engine::ComponentOf<TMBUIListItemLocator> {
 public:
  void Locate(engine::Vector3 position);
  virtual engine::Vector3 Bounds() const { return {1, 1, 1}; }

  engine::Vector3 scale{1, 1, 1};
  engine::Vector3 margin{0, 0, 0};
  engine::ObjectRef<TMBUIListItemLocator> first, next;
};

}  // namespace tmb
