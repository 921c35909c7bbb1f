#pragma once

// The short row of icons beside a cat or a farm, one per special-item buff it carries (a cat can or a
// magic gear); a touch asks for the buffs' tooltip.

#include <string>
#include <vector>

#include "core/buffs.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBKilnUIHudGraphic;

class TMBUISpecialItemIndicator : public engine::ComponentOf<TMBUISpecialItemIndicator> {
 public:
  static constexpr const char* iconAtlas = "TMB_Specialty";
  static constexpr float slotSpacing = 20;

  // The icon slots in order: the template's children unless set.
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> sprites;

  std::string TypeName() const override { return "TMBUISpecialItemIndicator"; }
  void Awake() override;

  void Set(const std::vector<TMBSpecialItemBuffInfo>& buffs);
  void OnIconClick();
  const std::vector<TMBSpecialItemBuffInfo>& Buffs() const { return _buffs; }

 private:
  std::vector<TMBSpecialItemBuffInfo> _buffs;
};

}  // namespace tmb
