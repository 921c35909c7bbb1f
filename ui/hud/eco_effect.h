#pragma once

// The eco-point effect: a number with a plus sign on the interface layer, at the screen point of a
// world position, that rises and fades within 0.7 s and goes after a second. Shown when a room theme
// with more eco points replaces the old one.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace tmb {

class TMBKilnUIHudGraphic;

class TMBUIEcoPlusEffect : public engine::ComponentOf<TMBUIEcoPlusEffect> {
 public:
  static constexpr const char* TemplatePath = "Prefabs/UI/Common/TMBUIEcoPlusEffect";
  static constexpr float kRiseSeconds = 0.7f;
  static constexpr float kLifeSeconds = 1.0f;

  engine::ObjectRef<TMBKilnUIHudGraphic> plus;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> digits;
  engine::Vector2 position;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> visible;
  std::vector<engine::Vector3> origins;
  float startedAt = 0;

  void Start() override;
  void Update() override;

  // The effect's parts in code, as the template lays them out: a plus sign and two digits.
  static TMBUIEcoPlusEffect* Build();
  // Made and started for a world point.
  static TMBUIEcoPlusEffect* Create(engine::Vector3 source, int32_t ecoPoint);

  int32_t ecoPoint() const { return ecoPoint_; }
  void set_ecoPoint(int32_t v) { ecoPoint_ = v; }
  // The world point seen by the main camera, as a point of the interface camera's world.
  void SetSourcePosition(engine::Vector3 world);

 private:
  int32_t ecoPoint_ = 0;
  bool animating_ = false;
};

}  // namespace tmb
