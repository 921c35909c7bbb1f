#pragma once

// Adapts a screen to the house of a non-player character: one set of objects shows there, the other
// in every other house.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBUINpcSceneSwitcher : public engine::ComponentOf<TMBUINpcSceneSwitcher> {
 public:
  void OnEnable() override;
  std::vector<engine::ObjectRef<engine::SceneObject>> activesOnTambletNpcScene, inactivesOnTambletNpcScene;
};

}  // namespace tmb
