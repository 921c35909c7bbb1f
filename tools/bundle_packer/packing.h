#pragma once
// Packs the client's resources into asset bundles, as the content server serves them: one bundle per
// family the object factory's loaders read (the templates of a prefab folder, the clips of a cat
// animation folder, the effects and music by sound folder, one icon atlas each), each in the
// engine's archive form, and the catalogue the bundle manager reads ("rev#", "crc", "size", "deps").
//
// Inside a bundle an asset keeps its resource path: a template is "Assets/Resources/<path>.prefab",
// any other asset "Assets/Resources/<path>" with the ending its loaders ask for (".anim" for a clip,
// ".ogg" for a sound, ".png" for a texture or sprite, ".mat" for a material, the file's own for a
// text). Files that no bundle-reading loader asks for stay in the resources only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tmb::packer {

// Where a resource file goes: its bundle and its asset name there.
struct Placement {
  std::string bundle;
  std::string asset;
};

// `relative` is the file's path below the resources root ("Prefabs/Tree/Floor_01.template.json");
// `bytes` its content (an asset description's "type" picks its ending). None: resources only.
std::optional<Placement> PlaceResource(const std::string& relative, const std::string& bytes);

struct PackedBundle {
  std::string name;
  std::string bytes;               // the archive
  std::vector<std::string> files;  // the resource files it carries, below the root
};

struct Packed {
  std::vector<PackedBundle> bundles;  // by name
  std::string catalogue;              // the bundle manager's catalogue, every bundle at `revision`
};

// Packs every resource below `root`; throws std::runtime_error on a file that cannot be read or an
// atlas catalogue that does not parse.
Packed PackResources(const std::filesystem::path& root, int64_t revision = 1);

// The catalogue text for bundles of these names, revisions and bytes.
std::string CatalogueText(const std::vector<std::pair<std::string, int64_t>>& revisions,
                          const std::map<std::string, std::string>& bytesByName);

}  // namespace tmb::packer
