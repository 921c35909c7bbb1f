#pragma once

// The sounds a screen makes: a button's click, and a window's popup as it shows.

#include <cstdint>

#include "engine/component.h"

namespace tmb {

class TMBUIButtonSound : public engine::ComponentOf<TMBUIButtonSound> {
 public:
  // Clip kinds of the sound manager; 1 is the global click.
  int32_t type = 1;
  // Asks the sound controller for the clip kind.
  void OnClick();
};

class TMBUIEventSound : public engine::ComponentOf<TMBUIEventSound> {
 public:
  void OnEnable() override;
};

}  // namespace tmb
