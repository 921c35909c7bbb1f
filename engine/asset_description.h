#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/resources.h"

namespace engine {

// The one reader of ".asset.json" descriptions (their fields are listed in resources.h), for the
// resources root and the bundles alike. Descriptions may come from downloads: every field is read as
// outside input.
struct AssetDescriptionSource {
  // Begins every logged line ("resources: \"UI/atlas\": ").
  std::string where;
  // A shader description's name when it gives none.
  std::string default_name;
  // The texture a sprite or a material names; nullptr when there is none.
  std::function<std::shared_ptr<Texture>(const std::string& name)> texture_named;
};

// The asset the description holds when it is of `type`; nullptr when it describes another type, and
// (logged) when it is not a description or names a type no loader knows.
std::shared_ptr<Asset> ReadAssetDescription(std::string_view bytes, AssetType type,
                                            const AssetDescriptionSource& source);

}  // namespace engine
