/*
 * Sorts the resource files below a root into named bundles, packs each bundle into an archive and
 * describes them all in one catalogue. PackResources walks the tree and asks PlaceResource for
 * each file's bundle and asset name; it then adds the icon atlases itself, because their placement
 * comes from the atlas catalogue and not from a path alone. Files are visited in sorted order and
 * bundles are kept by name, so the order in which the disk lists them does not change the result.
 * The catalogue is written last, since it needs the finished archive bytes.
 */
#include "tools/bundle_packer/packing.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/base/files.h"
#include "engine/bundles/asset_bundle.h"

namespace tmb::packer {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kIconFolder = "UI/Atlas/Icon/";
constexpr const char* kAtlasCatalogue = "UI/NativeAtlasRegions.json";
// The icon atlases' own catalogue inside their bundles (TMBNativeAtlas::BundleCatalogAsset).
constexpr const char* kBundleAtlasCatalogue = "tmb-native-atlas-regions";

bool StartsWith(const std::string& s, const std::string& prefix) {
  // A string shorter than the prefix compares unequal, so no length check is needed here; EndsWith
  // needs one because its start position would wrap below zero.
  return s.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// Turns a resource path into a bundle name: "Sounds/bgm/Main" becomes "Sounds_bgm_Main".
std::string Underscored(std::string path) {
  std::replace(path.begin(), path.end(), '/', '_');
  return path;
}

// The families of templates, by the folder of their resource path, longest first.
struct Family {
  const char* folder;
  const char* bundle;
};
// The first match wins: were "Prefabs/Cat/" to stand before "Prefabs/Cat/Acc/", it would take that
// folder's templates too.
constexpr Family kTemplateFamilies[] = {
    {"Prefabs/Furniture/", "Prefabs_Furniture"},
    {"Prefabs/Cat/BG_Acc/", "Prefabs_Cat_BG_Acc"},
    {"Prefabs/Cat/Acc/", "Prefabs_Cat_Acc"},
    {"Prefabs/FX_Cat/", "Prefabs_FX_Cat"},
    {"Prefabs/Tree/", "Prefabs_Tree"},
    {"Prefabs/Cat/", "Prefabs_Cat"},
    {"Prefabs/Etc/", "Prefabs_Etc"},
    {"Prefabs/FX/", "Prefabs_FX"},
};
// The families of other assets.
constexpr Family kAssetFamilies[] = {
    {"MetaData/", "MetaData"},
    {"UserData/", "UserData"},
    {"Furniture/", "Furniture"},
    {"Cat/", "Cat"},
    {"Etc/", "Etc"},
    {"FX/", "FX"},
    {"Tree/", "Tree"},
    {"Sounds/sfx/", "Sounds_sfx"},
};

// The ending the loaders ask for of an asset of that described type.
std::string Ending(const std::string& type) {
  if (type == "animation") return ".anim";
  if (type == "sound") return ".ogg";
  if (type == "texture" || type == "sprite") return ".png";
  if (type == "material") return ".mat";
  if (type == "shader") return ".shader";
  // Any other type ends here, a misspelt one included, so a description with a non-empty type
  // always has an ending.
  return ".asset";
}

// A resource path that already names its ending ("Anim_Load_cam_Start.anim") keeps it.
std::string WithEnding(const std::string& path, const std::string& ending) {
  return EndsWith(path, ending) ? path : path + ending;
}

}  // namespace

std::optional<Placement> PlaceResource(const std::string& relative, const std::string& bytes) {
  if (EndsWith(relative, ".template.json")) {
    const std::string path = relative.substr(0, relative.size() - std::string(".template.json").size());
    for (const Family& f : kTemplateFamilies)
      if (StartsWith(path, f.folder)) return Placement{f.bundle, "Assets/Resources/" + path + ".prefab"};
    // A template outside these folders is not tried against the asset families.
    return std::nullopt;
  }
  std::string path, ending;
  if (EndsWith(relative, ".asset.json")) {
    path = relative.substr(0, relative.size() - std::string(".asset.json").size());
    // Parsing without exceptions gives a discarded value for malformed text; that is no object, so
    // the type stays empty and the file is left out of the bundles.
    const Json doc = Json::parse(bytes, nullptr, false);
    const std::string type = doc.is_object() && doc.contains("type") && doc["type"].is_string()
                                 ? doc["type"].get<std::string>()
                                 : std::string();
    if (type.empty()) return std::nullopt;
    ending = Ending(type);
    // The cats' clips: one bundle per animation folder, a furniture clip ("A_") one of its own.
    if (type == "animation" && StartsWith(path, "Cat/Anim/")) {
      // "Cat/Anim/Walk/B_Run" goes into "Cat_Anim_Walk", while "Cat/Anim/Walk/A_Sit" gets
      // "Cat_Anim_Walk_A_Sit". The prefix just tested guarantees that a slash is found.
      const std::string folder = path.substr(0, path.rfind('/'));
      const std::string name = path.substr(path.rfind('/') + 1);
      const std::string bundle = StartsWith(name, "A_") ? Underscored(path) : Underscored(folder);
      return Placement{bundle, "Assets/Resources/" + WithEnding(path, ending)};
    }
    // The icon atlases come with their own catalogue; PackResources places them.
    if (StartsWith(path, kIconFolder)) return std::nullopt;
    // A music track: a bundle of its own, named after its path.
    if (type == "sound" && StartsWith(path, "Sounds/bgm/"))
      return Placement{Underscored(path), "Assets/Resources/" + WithEnding(path, ending)};
  } else if (EndsWith(relative, ".png")) {
    path = relative.substr(0, relative.size() - 4);
    ending = ".png";
    if (StartsWith(path, kIconFolder)) return std::nullopt;
  } else {
    // A text asset keeps its file's own ending.
    const size_t dot = relative.rfind('.');
    // Without a dot, or with the last dot in a folder name ("a.b/readme"), the file has no ending
    // to keep and is not packed.
    if (dot == std::string::npos || relative.find('/', dot) != std::string::npos) return std::nullopt;
    path = relative.substr(0, dot);
    ending = relative.substr(dot);
  }
  // "Etc/note.txt" arrives as path "Etc/note" and ending ".txt", and leaves as
  // "Assets/Resources/Etc/note.txt" in bundle "Etc".
  for (const Family& f : kAssetFamilies)
    if (StartsWith(path, f.folder))
      return Placement{f.bundle, "Assets/Resources/" + WithEnding(path, ending)};
  return std::nullopt;
}

std::string CatalogueText(const std::vector<std::pair<std::string, int64_t>>& revisions,
                          const std::map<std::string, std::string>& bytesByName) {
  Json catalogue = Json::object();
  for (const auto& [name, revision] : revisions) {
    // Each name in `revisions` must have its bytes in the map; at() throws std::out_of_range
    // otherwise. The checksum and size cover the whole archive, not the files inside it.
    const std::string& bytes = bytesByName.at(name);
    catalogue[name] = Json{
        {"rev#", revision}, {"crc", engine::Crc32(bytes)}, {"size", bytes.size()}, {"deps", Json::array()}};
  }
  return catalogue.dump(2);
}

Packed PackResources(const fs::path& root, int64_t revision) {
  // A bundle while it is gathered: `assets` maps an asset name to the file that holds it, `files`
  // maps that file to its bytes.
  struct Building {
    Json assets = Json::object();
    std::map<std::string, std::string> files;
  };
  std::map<std::string, Building> bundles;
  std::vector<std::string> relatives;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) relatives.push_back(fs::relative(entry.path(), root).generic_string());
  // `assets` keeps insertion order, so without the sort the same resources could give different
  // archive bytes and checksums.
  std::sort(relatives.begin(), relatives.end());
  // Holds the unplaced files as well, because the atlas step below looks up its catalogue and
  // textures here.
  std::map<std::string, std::string> contents;
  for (const std::string& relative : relatives) {
    auto bytes = base::ReadFile(root / relative);
    if (!bytes) throw std::runtime_error("cannot read " + relative);
    // Copied before the bytes are moved into the bundle further down.
    contents[relative] = *bytes;
    const auto place = PlaceResource(relative, *bytes);
    if (!place) continue;
    Building& b = bundles[place->bundle];
    // If two files claim one asset name, the later path takes it: a sprite's "Etc/x.asset.json"
    // gives way to "Etc/x.png". Both files stay in the archive.
    b.assets[place->asset] = relative;
    b.files[relative] = std::move(*bytes);
  }
  // Each icon atlas: its texture and its record of the atlas catalogue, naming the texture's asset.
  if (auto it = contents.find(kAtlasCatalogue); it != contents.end()) {
    const Json atlases = Json::parse(it->second, nullptr, false);
    if (!atlases.is_object() || !atlases.contains("atlases") || !atlases["atlases"].is_array())
      throw std::runtime_error(std::string(kAtlasCatalogue) + " is not an atlas catalogue");
    // Taken by value, since the record gains a field before it is written into its bundle.
    for (Json atlas : atlases["atlases"]) {
      const std::string path = atlas.value("path", "");
      const std::string texture = atlas.value("texture", "");
      if (!StartsWith(path, kIconFolder) || texture.empty()) continue;
      std::string file;
      // The later form overwrites the earlier, so a plain ".png" is preferred to a description
      // when both exist.
      for (const char* form : {".asset.json", ".png"})
        if (contents.count(texture + form)) file = texture + form;
      if (file.empty()) continue;
      const std::string asset = "Assets/Resources/" + texture + ".png";
      atlas["bundleTexture"] = asset;
      // The bundle is named after the atlas path, not the texture's: "UI/Atlas/Icon/Food" gives
      // "UI_Atlas_Icon_Food".
      Building& b = bundles[Underscored(path)];
      b.assets[asset] = file;
      b.files[file] = contents[file];
      const std::string regions = std::string(kBundleAtlasCatalogue) + ".json";
      b.assets[kBundleAtlasCatalogue] = regions;
      // Each bundle carries an atlas catalogue with its own record alone, in the same "atlases"
      // list form as the full one.
      b.files[regions] = Json{{"atlases", Json::array({atlas})}}.dump(2);
    }
  }
  Packed out;
  std::vector<std::pair<std::string, int64_t>> revisions;
  std::map<std::string, std::string> bytesByName;
  for (auto& [name, b] : bundles) {
    PackedBundle packed;
    packed.name = name;
    // Listed before the map is moved from and before the archive's own "catalogue.json" joins the
    // entries, so that name does not appear among the files.
    for (const auto& [file, bytes] : b.files) packed.files.push_back(file);
    std::map<std::string, std::string> entries = std::move(b.files);
    entries["catalogue.json"] = Json{{"format", 1}, {"name", name}, {"assets", b.assets}}.dump(2);
    packed.bytes = engine::BundleArchive::Write(entries);
    bytesByName[name] = packed.bytes;
    revisions.emplace_back(name, revision);
    out.bundles.push_back(std::move(packed));
  }
  out.catalogue = CatalogueText(revisions, bytesByName);
  return out;
}

}  // namespace tmb::packer
