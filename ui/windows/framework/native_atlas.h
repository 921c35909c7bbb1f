#pragma once

// Sprites cut from atlas textures whose regions are described in a JSON catalogue
// ("UI/NativeAtlasRegions"), and the placing of images so that a sprite whose transparent margins were
// trimmed when the atlas was packed stands where the untrimmed picture would.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/forward.h"

namespace engine {
class AssetBundle;
}  // namespace engine

namespace tmb {

class TMBNativeAtlas {
 public:
  struct Region {
    std::string name;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    std::array<int32_t, 4> padding{0, 0, 0, 0};  // left, bottom, right, top
  };
  struct Atlas {
    std::string path;
    std::string texture;
    std::string bundleTexture;
    std::vector<Region> regions;
    // Built on first use.
    std::optional<std::map<std::string, size_t>> lookup;
    std::weak_ptr<engine::Texture> cachedTexture;
  };
  using SpriteSource = std::function<std::shared_ptr<engine::Sprite>(const std::string& name)>;

  static constexpr const char* CatalogPath = "UI/NativeAtlasRegions";

  static void LoadCatalog();
  // The atlases of a catalogue text; none when it does not parse or has no "atlases" array.
  static std::optional<std::vector<Atlas>> ParseCatalog(std::string_view text);

  static std::shared_ptr<engine::Sprite> CreateSprite(const std::string& path, const std::string& name,
                                                      bool sliced);
  static std::shared_ptr<engine::Sprite> CreateIcon(const std::string& atlas, const std::string& name);
  static std::shared_ptr<engine::Sprite> CreateRegionSprite(Atlas& atlas,
                                                            const std::shared_ptr<engine::Texture>& texture,
                                                            const std::string& name, bool sliced);
  static bool TryGetRegion(Atlas& atlas, const std::string& name, Region* region);
  static SpriteSource ReadResourceIcons(const std::string& atlasName);
  // Icons of an atlas that came in a bundle, from the bundle's own catalogue (not merged into the
  // application's); none when the bundle holds no usable atlas of that name.
  static SpriteSource ReadBundleIcons(const std::shared_ptr<engine::AssetBundle>& bundle,
                                      const std::string& atlasName);
  static constexpr const char* BundleCatalogAsset = "tmb-native-atlas-regions";

  static void ApplyOriginalSpriteSize(engine::ui::Image* image, const std::string& atlasPath,
                                      const std::string& name, engine::Vector2 authoredPosition,
                                      bool pixelPerfect);
  static void ApplyOriginalIconSize(engine::ui::Image* image, const std::string& atlasName,
                                    const std::string& name, engine::Vector2 authoredPosition);
  static void ApplyOriginalFixedSpritePadding(engine::ui::Image* image, const std::string& atlasPath,
                                              const std::string& name);

  static bool CatalogLoaded() { return atlases().has_value(); }
  static Atlas* FindAtlas(const std::string& path);
  static void ResetForTesting() { atlases().reset(); }

 private:
  static std::optional<std::map<std::string, Atlas>>& atlases();
  static bool FindRegion(const std::string& atlasPath, const std::string& name, Region* region);
};

}  // namespace tmb
