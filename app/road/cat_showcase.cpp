// A rare kind's portrait behind the detail window's cat comes from the content pack, which the
// update layer holds above the house.

#include "app/road/cat_showcase.h"

#include <memory>
#include <string>

#include "engine/resources.h"
#include "update/boot/forest_content.h"
#include "world/cat_showcase.h"

namespace tmb::app {

void InstallCatShowcaseSeams() {
  TMBCatDetailInfo::contentPortrait() = [](const std::string& path) -> std::shared_ptr<engine::Texture> {
    const std::shared_ptr<const upd::LoadedAsset> asset = upd::ForestContent::Portrait(path);
    if (!asset || asset->data.empty()) return nullptr;
    auto texture = std::make_shared<engine::Texture>();
    // Bytes that are no picture leave the common portrait in place.
    if (!texture->LoadImage(std::string(asset->data.begin(), asset->data.end()))) return nullptr;
    return texture;
  };
}

}  // namespace tmb::app
