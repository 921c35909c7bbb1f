/*
 * Loads textures into atlases, one slot for each path, with null for an entry that is not a
 * string. Start empties the slots before the unload call, since a texture still held here would
 * not count as unused.
 */
#include "features/quests/test_quest_view.h"

#include <nlohmann/json.hpp>

#include "engine/bundles/asset_bundle.h"
#include "engine/resources.h"

namespace tmb {

bool TMBUITestQuestView::SetField(TMBUITestQuestView& v, std::string_view field,
                                  const nlohmann::json& value) {
  if (field != "atlases" || !value.is_array()) return false;
  v.atlases.clear();
  for (const auto& path : value)
    v.atlases.push_back(path.is_string() ? engine::Resources::Load<engine::Texture>(path.get<std::string>())
                                         : nullptr);
  return true;
}

void TMBUITestQuestView::Start() {
  if (atlases.empty()) return;
  for (auto& atlas : atlases) atlas = nullptr;
  engine::AssetBundle::UnloadUnusedAssets();
}

}  // namespace tmb
