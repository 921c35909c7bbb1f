/*
 * Turns JSON catalogs into locators and loads the assets they name, opening and counting the
 * bundles those assets depend on. A catalog load parses the text into linked locations and adds
 * the locator to a process-wide list, which loads by key search. An asset load walks its
 * location's dependencies, opens the bundles it finds, takes the asset from one of them or, when
 * there are none, from the built-in resources, and completes its handle. Both loads are queued
 * through MainThread::Post and first check whether their handle was released meanwhile. Open
 * bundles are shared between handles by internal id, and Release gives a handle's uses back.
 */
#include "engine/bundles/content_catalog.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/base/files.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// How deep dependencies may nest: far beyond any real catalogue, well within the stack.
constexpr int kMaxDependencyDepth = 64;

struct OpenBundle {
  std::shared_ptr<AssetBundle> bundle;
  // One use per entry in the handles' held lists, so two handles on one bundle make 2, and the
  // bundle is unloaded when the second lets go.
  int users = 0;
};

// Keyed by the location's internal id, not by bundle name or catalog key. No lock guards it, so it
// must stay on the main thread.
std::map<std::string, OpenBundle>& Open() {
  static std::map<std::string, OpenBundle> open;
  return open;
}

// In the order the catalogs finished loading, which is also the order in which a key is searched.
std::vector<std::shared_ptr<ResourceLocator>>& Global() {
  static std::vector<std::shared_ptr<ResourceLocator>> locators;
  return locators;
}

// Inverse of AssetTypeName. A bundle's resource type is not in the list, so asking for a bundle
// location as an asset ends in nullopt and a failed handle.
std::optional<AssetType> TypeNamed(std::string_view name) {
  for (AssetType t : {AssetType::kText, AssetType::kObjectTemplate, AssetType::kTexture, AssetType::kSprite,
                      AssetType::kSoundClip, AssetType::kAnimationClip, AssetType::kMaterial,
                      AssetType::kShader, AssetType::kData}) {
    if (name == AssetTypeName(t)) return t;
  }
  return std::nullopt;
}

using base::ReadFile;

// Builds the locations of a catalog; false with a reason for a malformed one.
bool ParseCatalog(const nlohmann::json& doc, const fs::path& folder, std::string* error,
                  std::vector<std::shared_ptr<ResourceLocation>>* locations) {
  if (!doc.is_object() || !doc.contains("locations") || !doc["locations"].is_array()) {
    *error = "catalog has no locations";
    return false;
  }
  if (doc.contains("format") && doc["format"] != 1) {
    *error = "unknown catalog format " + doc["format"].dump();
    return false;
  }
  const auto& entries = doc["locations"];
  for (const auto& e : entries) {
    // Checked for every entry up front, because the key index and build() below read key, id and
    // type without testing them again.
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("id") ||
        !e["id"].is_string() || !e.contains("type") || !e["type"].is_string()) {
      *error = "a location lacks its key, id or type";
      return false;
    }
  }
  // A dependency names a key; where a key is given twice, the bundle location of that key counts,
  // else the first.
  std::unordered_map<std::string, size_t> byKey;
  for (size_t j = 0; j < entries.size(); ++j) {
    auto [it, added] = byKey.try_emplace(entries[j]["key"].get<std::string>(), j);
    // With key "A" on a prefab at 0 and on a bundle at 2, the index moves to 2; a further bundle
    // "A" at 5 changes nothing.
    if (!added && entries[it->second]["type"] != std::string(kAssetBundleResourceType) &&
        entries[j]["type"] == std::string(kAssetBundleResourceType))
      it->second = j;
  }
  // An absent field is fine and leaves *out as it was; only a field of another type fails the
  // catalog.
  auto text = [&](const nlohmann::json& obj, const char* field, const std::string& key, std::string* out) {
    auto f = obj.find(field);
    if (f == obj.end()) return true;
    if (!f->is_string()) {
      *error = "\"" + key + "\": " + field + " is not a text";
      return false;
    }
    *out = f->get<std::string>();
    return true;
  };
  // A null slot means not built yet. The caller's list is assigned only after every entry is
  // built, so a failed parse leaves it untouched.
  std::vector<std::shared_ptr<ResourceLocation>> built(entries.size());
  std::vector<bool> visiting(entries.size(), false);
  // How deep each built location's dependencies nest; loads walk them to the bottom.
  std::vector<int> levels(entries.size(), 0);
  auto tooDeep = [&](const std::string& key) {
    *error = "dependencies of \"" + key + "\" nest deeper than " + std::to_string(kMaxDependencyDepth);
    return false;
  };
  // Builds a location after its dependencies, since the constructor takes them finished. Recursion
  // lets a catalog list its entries in any order.
  std::function<bool(size_t, int)> build = [&](size_t i, int depth) -> bool {
    if (built[i]) return true;
    const auto& e = entries[i];
    const std::string key = e["key"].get<std::string>();
    // Reached again while its own build is still running, as in A to B to A. A finished entry was
    // already returned above, so two entries sharing a dependency are not mistaken for a circle.
    if (visiting[i]) {
      *error = "dependency circle through \"" + key + "\"";
      return false;
    }
    // Bounds this recursion itself, before the stack grows further.
    if (depth > kMaxDependencyDepth) return tooDeep(key);
    visiting[i] = true;
    std::vector<std::shared_ptr<ResourceLocation>> deps;
    if (e.contains("dependencies")) {
      if (!e["dependencies"].is_array()) {
        *error = "dependencies of \"" + key + "\" are not a list";
        return false;
      }
      for (const auto& d : e["dependencies"]) {
        auto target = d.is_string() ? byKey.find(d.get<std::string>()) : byKey.end();
        if (target == byKey.end()) {
          *error = "\"" + key + "\" depends on the unknown " + d.dump();
          return false;
        }
        if (!build(target->second, depth + 1)) return false;
        levels[i] = std::max(levels[i], levels[target->second] + 1);
        // The depth argument misses chains listed leaf first: each build then finds its dependency
        // ready and goes only one level down. The stored levels still add up, so the 66th link of
        // such a chain gets level 65 and is refused.
        if (levels[i] > kMaxDependencyDepth) return tooDeep(key);
        deps.push_back(built[target->second]);
      }
    }
    std::string id = e["id"].get<std::string>();
    const std::string type = e["type"].get<std::string>();
    std::shared_ptr<BundleRequestOptions> data;
    if (type == kAssetBundleResourceType) {
      data = std::make_shared<BundleRequestOptions>();
      if (e.contains("bundle") && e["bundle"].is_object()) {
        const auto& b = e["bundle"];
        if (!text(b, "name", key, &data->bundle_name) || !text(b, "hash", key, &data->hash)) return false;
        // The range is tested before the narrowing cast; 4294967297 would otherwise wrap to 1 and
        // be compared as a real CRC.
        if (b.contains("crc") && b["crc"].is_number_unsigned() && b["crc"].get<uint64_t>() <= UINT32_MAX)
          data->crc = static_cast<uint32_t>(b["crc"].get<uint64_t>());
        if (b.contains("size") && b["size"].is_number_integer()) data->size = b["size"].get<int64_t>();
      }
      // A relative id is taken from the catalog's folder, so "a.bundle" in "data/catalog.json"
      // becomes "data/a.bundle". The "://" test is needed because a URL can also count as a
      // relative path.
      if (id.find("://") == std::string::npos && fs::path(id).is_relative()) id = (folder / id).string();
    }
    std::string provider;
    if (!text(e, "provider", key, &provider)) return false;
    built[i] = std::make_shared<ResourceLocation>(key, id, std::move(provider), type, std::move(deps),
                                                  std::move(data));
    visiting[i] = false;
    return true;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!build(i, 0)) return false;
  }
  *locations = std::move(built);
  return true;
}

// Depth-first, each location once: shared dependencies are not walked again.
void CollectBundles(const ResourceLocation& loc, std::vector<const ResourceLocation*>* out,
                    std::set<const ResourceLocation*>* seen) {
  for (const auto& d : loc.dependencies()) {
    if (!d || !seen->insert(d.get()).second) continue;
    // Recursing before adding puts dependencies first: an asset needing bundle A, which needs B,
    // yields B, A. Locations of other types are walked through but not added, nor is the starting
    // location.
    CollectBundles(*d, out, seen);
    if (d->resource_type() == kAssetBundleResourceType &&
        std::find(out->begin(), out->end(), d.get()) == out->end())
      out->push_back(d.get());
  }
}

// Gives back one use per entry, so an id held twice counts down twice. Clearing the list makes a
// second call harmless.
void ReleaseBundles(std::vector<std::string>& held) {
  for (const auto& id : held) {
    auto it = Open().find(id);
    if (it == Open().end()) continue;
    if (--it->second.users <= 0) {
      if (it->second.bundle) it->second.bundle->Unload(true);
      Open().erase(it);
    }
  }
  held.clear();
}

// Adds one use of the bundle to *held, only on success. After a failure the uses gained by earlier
// calls are still in *held, and the caller must release them.
bool OpenBundleAt(const ResourceLocation& loc, std::vector<std::string>* held, std::string* error) {
  const std::string& id = loc.internal_id();
  // An open bundle is shared without reading the file or checking the CRC again.
  if (auto it = Open().find(id); it != Open().end()) {
    ++it->second.users;
    held->push_back(id);
    return true;
  }
  if (id.find("://") != std::string::npos) {
    *error = "remote bundle location \"" + id + "\" is not loaded";
    return false;
  }
  auto bytes = ReadFile(id);
  if (!bytes) {
    *error = "cannot read bundle " + id;
    return false;
  }
  // Must come before the bytes are moved into LoadFromMemory below. A CRC of 0 means none was
  // given.
  if (loc.data() && loc.data()->crc != 0 && Crc32(*bytes) != loc.data()->crc) {
    *error = "bundle " + id + " fails its CRC";
    return false;
  }
  std::string why;
  auto b = AssetBundle::LoadFromMemory(std::move(*bytes), &why);
  if (!b) {
    *error = "bundle " + id + ": " + why;
    return false;
  }
  // Recorded only once loaded, so a failed attempt leaves no entry behind and can be tried again.
  Open()[id] = OpenBundle{b, 1};
  held->push_back(id);
  return true;
}

}  // namespace

bool ResourceLocator::Locate(std::string_view key, std::string_view resource_type,
                             std::vector<std::shared_ptr<ResourceLocation>>* out) const {
  out->clear();
  for (const auto& l : locations_)
    if (l->primary_key() == key && l->resource_type() == resource_type) out->push_back(l);
  return !out->empty();
}

bool ResourceLocator::Locate(std::string_view key, AssetType type,
                             std::vector<std::shared_ptr<ResourceLocation>>* out) const {
  return Locate(key, AssetTypeName(type), out);
}

// In catalog order; a key given to several locations appears as often.
std::vector<std::string> ResourceLocator::Keys() const {
  std::vector<std::string> out;
  for (const auto& l : locations_) out.push_back(l->primary_key());
  return out;
}

void AssetHandle::OnCompleted(std::function<void(AssetHandle&)> callback) {
  if (!callback) return;
  if (IsDone()) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

// The asset alone decides success; a missing one always leaves some error text. Result and status
// are set before the callbacks, which read them from the handle.
void AssetHandle::Complete(std::shared_ptr<Asset> asset, std::string error) {
  result_ = std::move(asset);
  error_ = std::move(error);
  status_ = result_ ? LoadStatus::kSucceeded : LoadStatus::kFailed;
  if (!result_ && error_.empty()) error_ = "asset not loaded";
  // Run from a local list, so a callback that registers another cannot disturb the loop.
  auto callbacks = std::move(callbacks_);
  for (auto& cb : callbacks) cb(*this);
}

std::shared_ptr<CatalogHandle> CatalogAssetLoader::LoadContentCatalogAsync(const fs::path& path) {
  auto h = std::make_shared<CatalogHandle>();
  MainThread::Post([h, path] {
    if (!h->valid_) {
      h->error_ = "released before it loaded";
      h->status_ = LoadStatus::kFailed;
      return;
    }
    auto bytes = ReadFile(path);
    std::string error = "cannot read catalog " + path.string();
    auto locator = std::make_shared<ResourceLocator>();
    if (bytes) {
      auto doc = nlohmann::json::parse(*bytes, nullptr, false);
      // The read error no longer applies. Text still empty after a failure then means the parse
      // was discarded, which is reported as not JSON.
      error.clear();
      bool ok = false;
      try {
        ok = !doc.is_discarded() && ParseCatalog(doc, path.parent_path(), &error, &locator->locations_);
      } catch (const std::exception& e) {
        // Whatever the catalogue holds, the handle must end, failed with the reason.
        error = std::string("malformed catalog: ") + e.what();
      }
      if (!ok) {
        if (error.empty()) error = "catalog is not JSON";
        locator.reset();
      }
    } else {
      locator.reset();
    }
    if (locator) {
      h->locator_ = locator;
      Global().push_back(locator);
      h->status_ = LoadStatus::kSucceeded;
    } else {
      Log::Error("catalog: " + error);
      h->error_ = error;
      h->status_ = LoadStatus::kFailed;
    }
  });
  return h;
}

void CatalogAssetLoader::RemoveLocator(const std::shared_ptr<ResourceLocator>& locator) {
  // Ends lookups by key only; a queued load holds its own reference to its location.
  std::erase(Global(), locator);
}

const std::vector<std::shared_ptr<ResourceLocator>>& CatalogAssetLoader::Locators() {
  return Global();
}

std::shared_ptr<AssetHandle> CatalogAssetLoader::LoadAssetAsync(
    const std::shared_ptr<ResourceLocation>& location) {
  auto h = std::make_shared<AssetHandle>();
  MainThread::Post([h, location] {
    if (!h->valid_) {
      h->Complete(nullptr, "released before it loaded");
      return;
    }
    if (!location) {
      h->Complete(nullptr, "no location");
      return;
    }
    auto type = TypeNamed(location->resource_type());
    if (!type) {
      h->Complete(nullptr,
                  "\"" + location->primary_key() + "\" is not an asset (" + location->resource_type() + ")");
      return;
    }
    std::vector<const ResourceLocation*> bundles;
    std::set<const ResourceLocation*> seen;
    CollectBundles(*location, &bundles, &seen);
    std::string error;
    for (const ResourceLocation* b : bundles) {
      // All bundles or none: one failure returns the uses already taken before the handle
      // completes.
      if (!OpenBundleAt(*b, &h->bundles_, &error)) {
        ReleaseBundles(h->bundles_);
        h->Complete(nullptr, error);
        return;
      }
    }
    std::shared_ptr<Asset> asset;
    if (h->bundles_.empty()) {
      asset = Resources::Load(location->internal_id(), *type);
    } else {
      // Tried in opening order, so where several bundles hold the name, the deepest dependency
      // that yields this type wins.
      for (const auto& id : h->bundles_) {
        auto& ob = Open()[id];
        if (ob.bundle && ob.bundle->Contains(location->internal_id())) {
          asset = ob.bundle->LoadAsset(location->internal_id(), *type);
          if (asset) break;
        }
      }
    }
    if (!asset) {
      ReleaseBundles(h->bundles_);
      h->Complete(nullptr, "\"" + location->internal_id() + "\" not found");
      return;
    }
    // The handle keeps its bundle uses from here until Release.
    h->Complete(std::move(asset), {});
  });
  return h;
}

// The key is resolved now, not in the queued job, so a catalog still loading is not searched. An
// unknown key passes a null location on, giving the caller a handle that fails rather than no
// handle.
std::shared_ptr<AssetHandle> CatalogAssetLoader::LoadAssetAsync(std::string_view key, AssetType type) {
  std::vector<std::shared_ptr<ResourceLocation>> found;
  for (const auto& l : Global()) {
    if (l->Locate(key, type, &found)) return LoadAssetAsync(found.front());
  }
  return LoadAssetAsync(std::shared_ptr<ResourceLocation>());
}

void CatalogAssetLoader::Release(const std::shared_ptr<AssetHandle>& handle) {
  if (!handle || !handle->valid_) return;
  // A load still queued sees this flag and fails without opening anything.
  handle->valid_ = false;
  handle->result_.reset();
  ReleaseBundles(handle->bundles_);
}

void CatalogAssetLoader::Release(const std::shared_ptr<CatalogHandle>& handle) {
  if (!handle || !handle->valid_) return;
  handle->valid_ = false;
  // Drops only the handle's reference; the locator stays searchable until RemoveLocator.
  handle->locator_.reset();
}

size_t CatalogAssetLoader::OpenBundleCount() {
  return Open().size();
}

}  // namespace engine
