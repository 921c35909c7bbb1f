/*
 * Maps the application's keys to the bytes of verified bundles by reading the release's local
 * catalog. Load first compares the key sets, then resolves each key to one catalog location,
 * checks that the location and its dependencies name files of the release, and reads the bundle
 * from the object store. It checks no digests itself, so the cache must already have proved its
 * files, as FilePack::Activate does before it calls a loader.
 */
#include "update/content/addressable_files.h"

#include <set>

#include "update/support/files.h"
#include "update/support/strict_json.h"

namespace tmb::upd {

std::shared_ptr<AddressableFiles> AddressableFiles::Load(const ContentCache& cache,
                                                         const std::vector<std::string>& keys,
                                                         const std::string& type,
                                                         const engine::CancellationToken& token) {
  const auto& release = *cache.Release();
  std::set<std::string> remaining(keys.begin(), keys.end());
  std::set<std::string> declared(release.keys->begin(), release.keys->end());
  // Compared as sets, so order and repeats in the caller's keys don't matter, but one key too many
  // or too few on either side refuses the release.
  if (remaining.empty() || remaining != declared)
    throw InvalidDataError("The release does not cover the application keys.");
  std::map<std::string, std::shared_ptr<const ContentFile>> files;
  for (const auto& f : *release.files) files[f->id] = f;
  token.ThrowIfCancellationRequested();
  // Needs no end() check: the cache validated the release, and that walk starts at the catalog and
  // throws if no file has its id.
  auto catalog = files.find(release.catalog);
  nlohmann::json doc;
  try {
    auto bytes = files::ReadAll(cache.FilePath(*catalog->second), 64 << 20);
    if (!bytes) throw InvalidDataError("Invalid local catalog.");
    doc = ReadStrictObject(std::string(bytes->begin(), bytes->end()), 32);
    if (!doc.contains("locations") || !doc["locations"].is_array())
      throw InvalidDataError("Invalid local catalog.");
  } catch (const FormatError&) {
    throw InvalidDataError("Invalid local catalog.");
  }
  auto loaded = std::make_shared<AddressableFiles>();
  loaded->type_ = type;
  std::set<std::string> used;
  for (const auto& key : remaining) {
    token.ThrowIfCancellationRequested();
    std::vector<nlohmann::json> found;
    for (const auto& loc : doc["locations"])
      if (JsonString(loc, "key") == key && JsonString(loc, "type") == type) found.push_back(loc);
    // None means the catalog lacks the key for this type; two or more would make the choice depend
    // on catalog order.
    if (found.size() != 1) throw InvalidDataError("Missing or ambiguous asset key.");
    const auto& loc = found[0];
    std::string id = JsonString(loc, "id");
    bool bundle = loc.contains("bundle") && loc["bundle"].is_boolean() && loc["bundle"].get<bool>();
    if (!bundle) throw InvalidDataError("Unexpected remote resource.");
    // Only the last path component counts, so "x/y/ui.bundle" is looked up as "ui.bundle" and the
    // directory part never reaches the disk.
    std::string name = std::filesystem::path(id).filename().string();
    auto file = files.find(name);
    // The length test comes before compare, since size() - 7 would wrap round for a shorter name.
    if (file == files.end() || name.size() < 7 || name.compare(name.size() - 7, 7, ".bundle") != 0)
      throw InvalidDataError("Undeclared bundle dependency.");
    used.insert(name);
    if (loc.contains("dependencies") && loc["dependencies"].is_array()) {
      for (const auto& d : loc["dependencies"]) {
        std::string dep = d.is_string() ? d.get<std::string>() : std::string();
        if (dep.find("://") != std::string::npos) throw InvalidDataError("Unexpected remote resource.");
        std::string dn = std::filesystem::path(dep).filename().string();
        if (!files.count(dn) || dn.size() < 7 || dn.compare(dn.size() - 7, 7, ".bundle") != 0)
          throw InvalidDataError("Undeclared bundle dependency.");
        // Dependencies are recorded but not loaded; they count towards the coverage check after
        // the loop.
        used.insert(dn);
      }
    }
    auto asset = std::make_shared<LoadedAsset>();
    asset->key = key;
    asset->type = type;
    asset->bundle = cache.FilePath(*file->second);
    auto data = files::ReadAll(asset->bundle, 64 << 20);
    if (!data) throw InvalidDataError("Candidate asset failed to load.");
    asset->data = std::move(*data);
    loaded->assets_[key] = asset;
  }
  // The one file left out is the catalog, which can't be in used because its name doesn't end in
  // .bundle. A release of 5 files must therefore have exactly 4 bundles used.
  if (used.size() != release.files->size() - 1) throw InvalidDataError("Unexpected pack dependency.");
  token.ThrowIfCancellationRequested();
  return loaded;
}

// Gives null for an unknown key. The returned pointer keeps its asset alive even after Dispose has
// cleared the map.
std::shared_ptr<const LoadedAsset> AddressableFiles::operator[](const std::string& key) const {
  auto it = assets_.find(key);
  return it == assets_.end() ? nullptr : it->second;
}

}  // namespace tmb::upd
