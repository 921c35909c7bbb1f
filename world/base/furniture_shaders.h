#pragma once

// Two handlers that animate a shader parameter once a frame: the pulse of a selected furniture or
// room part, and the water of the drinking fountain.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class Material;
}

namespace tmb {

class TMBFurnitureSelectedShaderHandler : public engine::ComponentOf<TMBFurnitureSelectedShaderHandler> {
 public:
  std::vector<std::shared_ptr<engine::Material>> mats;
  float startTime = 0;
  // A triangle wave between 0 and 0.2 with a period of 1.25 s.
  static float TimeFactor(float t, float startTime);
  void Update() override;
};

class TMBFurnitureShaderHandler : public engine::ComponentOf<TMBFurnitureShaderHandler> {
 public:
  int32_t itemId = 0;
  // The fractional part of -t: from 1 down to 0 every second.
  static float TimeFactor(float t);
  void Update() override;
};

}  // namespace tmb
