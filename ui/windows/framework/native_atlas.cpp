/*
 * Turns a path and a name into a sprite cut from an atlas texture, and corrects the layout of
 * images whose pictures were trimmed. The path goes through FindAtlas, which loads the shared
 * catalogue on first need, and the name through TryGetRegion; CreateRegionSprite then does the
 * cutting. Bundle icons share those last two steps but work on a record of their own, held by the
 * returned function. The layout methods look regions up in the shared catalogue alone, so a
 * bundle's icon is adjusted only if its region is listed there too.
 */
#include "ui/windows/framework/native_atlas.h"

#include <nlohmann/json.hpp>

#include "core/asset_sources.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

using engine::Vector2;

// An absent table means not loaded yet; an empty one means loaded with nothing usable. Pointers
// handed out by FindAtlas stay good while the table stands, and die when it is loaded again or
// reset.
std::optional<std::map<std::string, TMBNativeAtlas::Atlas>>& TMBNativeAtlas::atlases() {
  static std::optional<std::map<std::string, Atlas>> table;
  return table;
}

namespace {

// Missing keys, and values of the wrong kind, leave the field as it was.
template <typename T>
void Read(const nlohmann::json& o, const char* key, T* out) {
  auto it = o.find(key);
  if (it == o.end()) return;
  if constexpr (std::is_same_v<T, std::string>) {
    if (it->is_string()) *out = it->template get<std::string>();
  } else {
    // Fractions such as 12.5, and even 12.0, are not integers to the parser and are ignored. A
    // value like 3000000000 is ignored too, rather than wrapping to a negative width.
    if (it->is_number_integer()) {
      int64_t v = it->template get<int64_t>();
      if (v >= INT32_MIN && v <= INT32_MAX) *out = static_cast<T>(v);
    }
  }
}

}  // namespace

std::optional<std::vector<TMBNativeAtlas::Atlas>> TMBNativeAtlas::ParseCatalog(std::string_view text) {
  // With exceptions turned off, malformed text comes back as a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto arr = doc.find("atlases");
  if (arr == doc.end() || !arr->is_array()) return std::nullopt;
  std::vector<Atlas> out;
  for (const auto& a : *arr) {
    // A bad entry costs only itself: the remaining atlases, and likewise the remaining regions
    // below, are still read.
    if (!a.is_object()) continue;
    Atlas atlas;
    Read(a, "path", &atlas.path);
    Read(a, "texture", &atlas.texture);
    Read(a, "bundleTexture", &atlas.bundleTexture);
    auto regions = a.find("regions");
    if (regions != a.end() && regions->is_array()) {
      for (const auto& r : *regions) {
        if (!r.is_object()) continue;
        Region region;
        Read(r, "name", &region.name);
        Read(r, "x", &region.x);
        Read(r, "y", &region.y);
        Read(r, "width", &region.width);
        Read(r, "height", &region.height);
        Read(r, "borderLeft", &region.borderLeft);
        Read(r, "borderBottom", &region.borderBottom);
        Read(r, "borderRight", &region.borderRight);
        Read(r, "borderTop", &region.borderTop);
        auto pad = r.find("padding");
        // Padding is taken whole or not at all; with three numbers, or one that is no integer, all
        // four margins stay 0.
        if (pad != r.end() && pad->is_array() && pad->size() == 4) {
          bool ok = true;
          for (const auto& p : *pad) ok = ok && p.is_number_integer();
          if (ok)
            for (size_t i = 0; i < 4; ++i) region.padding[i] = (*pad)[i].get<int32_t>();
        }
        atlas.regions.push_back(std::move(region));
      }
    }
    out.push_back(std::move(atlas));
  }
  return out;
}

void TMBNativeAtlas::LoadCatalog() {
  auto& table = atlases();
  // The empty table is put in place before anything can fail, so a missing or broken catalogue is
  // tried once and not again at every FindAtlas.
  table.emplace();
  auto text = engine::Resources::Load<engine::TextAsset>(CatalogPath);
  if (!text) return;
  auto parsed = ParseCatalog(text->text());
  if (!parsed) return;
  // Paths are unique in a catalogue; should one repeat, the first one stays.
  for (Atlas& a : *parsed) table->emplace(a.path, std::move(a));
}

TMBNativeAtlas::Atlas* TMBNativeAtlas::FindAtlas(const std::string& path) {
  if (!atlases()) LoadCatalog();
  auto it = atlases()->find(path);
  return it == atlases()->end() ? nullptr : &it->second;
}

// The region argument may be null when only the name's existence matters. The index is built once,
// so an atlas's regions must not change after the first lookup; of regions sharing a name, the
// first wins. It stores positions rather than pointers, which still hold in a copied or moved
// Atlas.
bool TMBNativeAtlas::TryGetRegion(Atlas& atlas, const std::string& name, Region* region) {
  if (name.empty()) return false;
  if (!atlas.lookup) {
    atlas.lookup.emplace();
    for (size_t i = 0; i < atlas.regions.size(); ++i) atlas.lookup->emplace(atlas.regions[i].name, i);
  }
  auto it = atlas.lookup->find(name);
  if (it == atlas.lookup->end()) return false;
  if (region) *region = atlas.regions[it->second];
  return true;
}

std::shared_ptr<engine::Sprite> TMBNativeAtlas::CreateRegionSprite(
    Atlas& atlas, const std::shared_ptr<engine::Texture>& texture, const std::string& name, bool sliced) {
  Region r;
  if (!TryGetRegion(atlas, name, &r)) return nullptr;
  // Unless slicing is asked for, the border stays zero even if the catalogue gives one.
  engine::Vector4 border{};
  if (sliced)
    border = {static_cast<float>(r.borderLeft), static_cast<float>(r.borderBottom),
              static_cast<float>(r.borderRight), static_cast<float>(r.borderTop)};
  return TMBKilnUI::Slice(texture, r.x, r.y, r.width, r.height, border);
}

std::shared_ptr<engine::Sprite> TMBNativeAtlas::CreateSprite(const std::string& path, const std::string& name,
                                                             bool sliced) {
  if (name.empty()) return nullptr;
  // These four close button names are served from TMBKilnUI's picture, as a new sprite with the
  // same settings. If that picture is unavailable, the catalogue is used as for any other name.
  if (path == "UI/Atlas/TMB_PopUp" && (name == "PopUp_Close_normal" || name == "PopUp_Close_touch" ||
                                       name == "PopUp_Close00_normal" || name == "PopUp_Close00_touch")) {
    bool touched = name.ends_with("_touch");
    if (auto s = TMBKilnUI::HeaderCloseSprite(touched))
      return engine::Sprite::Create(s->texture(), s->rect(), s->pivot(), s->pixels_per_unit(), s->border());
  }
  Atlas* atlas = FindAtlas(path);
  if (!atlas) return nullptr;
  // The table holds the texture weakly: sprites share one while something keeps it alive, and it
  // is loaded again after the last holder lets go.
  std::shared_ptr<engine::Texture> texture = atlas->cachedTexture.lock();
  if (!texture) {
    texture = engine::Resources::Load<engine::Texture>(atlas->texture);
    if (!texture) return nullptr;
    atlas->cachedTexture = texture;
  }
  return CreateRegionSprite(*atlas, texture, name, sliced);
}

std::shared_ptr<engine::Sprite> TMBNativeAtlas::CreateIcon(const std::string& atlas,
                                                           const std::string& name) {
  if (TMBAssetSources::isUseAssetBundleForEditor || atlas.empty()) return nullptr;
  return CreateSprite("UI/Atlas/Icon/" + atlas, name, false);
}

TMBNativeAtlas::SpriteSource TMBNativeAtlas::ReadResourceIcons(const std::string& atlasName) {
  std::string path = "UI/Atlas/Icon/" + atlasName;
  // An unknown atlas gives an empty function, which callers must test for before calling.
  // Otherwise the path is captured, not the record, so each call looks the atlas up afresh.
  if (!FindAtlas(path)) return {};
  return [path](const std::string& name) { return CreateSprite(path, name, false); };
}

TMBNativeAtlas::SpriteSource TMBNativeAtlas::ReadBundleIcons(
    const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& atlasName) {
  if (!bundle) return {};
  auto text = bundle->LoadAsset<engine::TextAsset>(BundleCatalogAsset);
  if (!text) return {};
  std::optional<std::vector<Atlas>> catalog = ParseCatalog(text->text());
  if (!catalog) return {};
  const std::string path = "UI/Atlas/Icon/" + atlasName;
  for (Atlas& atlas : *catalog) {
    // A matching entry without a loadable texture is passed over, and a later one with the same
    // path may still serve.
    if (atlas.path != path || atlas.bundleTexture.empty()) continue;
    std::shared_ptr<engine::Texture> texture = bundle->LoadAsset<engine::Texture>(atlas.bundleTexture);
    if (!texture) continue;
    // The source holds its atlas record and the texture, so the sprites outlive the bundle.
    auto held = std::make_shared<Atlas>(std::move(atlas));
    return
        [held, texture](const std::string& name) { return CreateRegionSprite(*held, texture, name, false); };
  }
  return {};
}

bool TMBNativeAtlas::FindRegion(const std::string& atlasPath, const std::string& name, Region* region) {
  Atlas* atlas = FindAtlas(atlasPath);
  return atlas && TryGetRegion(*atlas, name, region);
}

void TMBNativeAtlas::ApplyOriginalSpriteSize(engine::ui::Image* image, const std::string& atlasPath,
                                             const std::string& name, Vector2 authoredPosition,
                                             bool pixelPerfect) {
  if (!image) return;
  auto* rect = engine::ui::RectTransform::Of(image->object());
  image->SetNativeSize();
  // Starting from the authored position each time keeps repeated calls from adding up their
  // shifts. An image without a region stays there at its native size.
  rect->set_anchored_position(authoredPosition);
  Region r;
  if (!FindRegion(atlasPath, name, &r)) return;
  // A catalogue's figures (a bundle's too) may be any 32-bit value: added up in 64 bits.
  const int64_t l = r.padding[0], b = r.padding[1], rt = r.padding[2], t = r.padding[3];
  const int64_t ex = r.width + l + rt, ey = r.height + b + t;
  const int64_t oddx = ex % 2, oddy = ey % 2;
  Vector2 s{1, 1};
  float rightMargin = static_cast<float>(rt), topMargin = static_cast<float>(t);
  if (pixelPerfect) {
    // Scales the untrimmed extent up to an even number: width 61 with margins 4 and 2 makes 67, so
    // the scale is 68/67. The drawn width becomes 60 times that, and the dropped unit joins the
    // right margin, now 3.
    s = {ex > 0 ? static_cast<float>(ex + oddx) / static_cast<float>(ex) : 1.0f,
         ey > 0 ? static_cast<float>(ey + oddy) / static_cast<float>(ey) : 1.0f};
    rect->set_size_delta(
        {s.x * static_cast<float>(r.width - oddx), s.y * static_cast<float>(r.height - oddy)});
    rightMargin += static_cast<float>(oddx);
    topMargin += static_cast<float>(oddy);
  }
  // The shift is the pivot's distance between trimmed and untrimmed picture. With margins 10 left
  // and 4 right and a centred pivot it is 0.5 * 10 - 0.5 * 4 = 3 to the right.
  Vector2 p = rect->pivot();
  Vector2 move{s.x * ((1 - p.x) * static_cast<float>(l) - p.x * rightMargin),
               s.y * ((1 - p.y) * static_cast<float>(b) - p.y * topMargin)};
  rect->set_anchored_position(rect->anchored_position() + move);
}

void TMBNativeAtlas::ApplyOriginalIconSize(engine::ui::Image* image, const std::string& atlasName,
                                           const std::string& name, Vector2 authoredPosition) {
  ApplyOriginalSpriteSize(image, "UI/Atlas/Icon/" + atlasName, name, authoredPosition, false);
}

// Here the rect's present size is taken as that of the untrimmed picture, and the image shrinks
// within it. Position and size are changed relative to what they are, so a second call would shift
// and shrink again.
void TMBNativeAtlas::ApplyOriginalFixedSpritePadding(engine::ui::Image* image, const std::string& atlasPath,
                                                     const std::string& name) {
  if (!image) return;
  Region r;
  if (!FindRegion(atlasPath, name, &r)) return;
  auto* rect = engine::ui::RectTransform::Of(image->object());
  const int64_t l = r.padding[0], b = r.padding[1], rt = r.padding[2], t = r.padding[3];
  const int64_t ex = r.width + l + rt, ey = r.height + b + t;
  // Guards the divisions below against an empty or negative extent.
  if (ex <= 0 || ey <= 0) return;
  const int64_t oddx = ex % 2, oddy = ey % 2;
  Vector2 size = rect->rect().size();
  // Rect units per picture unit. A rect 100 wide for width 40 with margins 6 and 4 gives 2: the
  // image moves right by 2 at a centred pivot and loses 20, leaving 80.
  Vector2 k{size.x / static_cast<float>(ex), size.y / static_cast<float>(ey)};
  Vector2 p = rect->pivot();
  Vector2 move{(1 - p.x) * k.x * static_cast<float>(l) - p.x * k.x * static_cast<float>(rt + oddx),
               (1 - p.y) * k.y * static_cast<float>(b) - p.y * k.y * static_cast<float>(t + oddy)};
  rect->set_anchored_position(rect->anchored_position() + move);
  rect->set_size_delta(rect->size_delta() - Vector2{k.x * static_cast<float>(l + rt + oddx),
                                                    k.y * static_cast<float>(b + t + oddy)});
}

}  // namespace tmb
