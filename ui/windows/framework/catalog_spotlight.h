#pragma once

// The tutorial's shade over a screen: it darkens everything but the one control the player is led to.

#include <array>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace tmb {

// Darkens the screen around one control while the tutorial guides the player through a catalogue:
// four bands leave the control's rectangle, shrunk by the inset on every side, uncovered.
class TMBCatalogSpotlight {
 public:
  static constexpr const char* ShadeName = "TutorialShade";
  static constexpr const char* BandName = "Dim";

  TMBCatalogSpotlight(engine::ui::RectTransform* canvas, float edgeInset);
  // Shown exactly when a target is given.
  void Show(engine::ui::RectTransform* target);
  void SetBand(int index, float x, float y, float width, float height);

  engine::ui::RectTransform* Root() const { return root.get(); }
  engine::ui::RectTransform* Band(int index) const;
  float EdgeInset() const { return edgeInset; }

 private:
  engine::ObjectRef<engine::ui::RectTransform> root;
  std::array<engine::ObjectRef<engine::ui::RectTransform>, 4> bands;
  std::array<engine::Vector3, 4> corners{};
  float edgeInset = 0;
};

}  // namespace tmb
