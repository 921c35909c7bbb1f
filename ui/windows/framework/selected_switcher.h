#pragma once

// Shows one of two objects, the selected or the normal look.

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBUISelectedSwitcher : public engine::ComponentOf<TMBUISelectedSwitcher> {
 public:
  void OnSelect(bool isSelected);
  engine::ObjectRef<engine::SceneObject> normal, selected;
};

}  // namespace tmb
