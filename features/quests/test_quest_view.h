#pragma once

// The quest screens' developers' view: the atlases its scene holds (set with the scene) are let go as
// it starts, and the engine is asked to release what nothing holds any more, so that the quest windows
// opened there load their art afresh.

#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"

namespace engine {
class Texture;
}  // namespace engine

namespace tmb {

class TMBUITestQuestView : public engine::ComponentOf<TMBUITestQuestView> {
 public:
  // The template's field "atlases": texture resource paths.
  static bool SetField(TMBUITestQuestView& v, std::string_view field, const nlohmann::json& value);

  void Start() override;

  std::vector<std::shared_ptr<engine::Texture>> atlases;
};

}  // namespace tmb
