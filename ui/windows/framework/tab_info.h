#pragma once

// A tab of a tabbed screen: its place, text, icon and the page it shows.

#include <cstdint>
#include <string>

#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBUITabInfo {
 public:
  int32_t index = 0;
  std::string text;
  std::string iconName;
  engine::ObjectRef<engine::SceneObject> linkedPage;
  engine::ObjectRef<engine::SceneObject> eventListner;
};

}  // namespace tmb
