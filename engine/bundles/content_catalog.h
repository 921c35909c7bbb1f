#pragma once

// Catalog-based asset loading: a content catalog maps keys to locations (an asset inside a bundle,
// a bundle file, or a resource), and the loader opens the bundles an asset depends on before the asset
// itself, counting their users so a bundle goes once its last asset handle is released.
//
// Catalog file ("catalog.json"):
//   {"format": 1, "locations": [
//     {"key": "music.bundle", "id": "music.bundle", "provider": "AssetBundleProvider",
//      "type": "AssetBundle", "bundle": {"name": "music", "crc": 123, "hash": "0000...0007", "size": 4096}},
//     {"key": "bgm/track01", "id": "Assets/Music/track01.ogg", "provider": "BundledAssetProvider",
//      "type": "sound", "dependencies": ["music.bundle"]}]}
// "type" is "AssetBundle" or an asset type name ("sound", "texture", ...); "dependencies" name other
// locations by key. A bundle location's id is a file path (relative ones against the catalog's
// folder); an asset's id is its name in the bundle it depends on, or a resource path when it has no
// bundle dependency.
//
// Main thread only. Loads complete in a frame step after they were asked for.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundles/asset_bundle.h"
#include "engine/resources.h"
#include "engine/routine.h"

namespace engine {

inline constexpr std::string_view kAssetBundleResourceType = "AssetBundle";

// The bundle request options a bundle location carries as its data.
struct BundleRequestOptions {
  std::string bundle_name;
  uint32_t crc = 0;  // 0: not checked
  std::string hash;
  int64_t size = 0;
};

class ResourceLocation {
 public:
  ResourceLocation(std::string primary_key, std::string internal_id, std::string provider_id,
                   std::string resource_type,
                   std::vector<std::shared_ptr<ResourceLocation>> dependencies = {},
                   std::shared_ptr<BundleRequestOptions> data = nullptr)
      : primary_key_(std::move(primary_key)),
        internal_id_(std::move(internal_id)),
        provider_id_(std::move(provider_id)),
        resource_type_(std::move(resource_type)),
        dependencies_(std::move(dependencies)),
        data_(std::move(data)) {}
  const std::string& primary_key() const { return primary_key_; }
  const std::string& internal_id() const { return internal_id_; }
  const std::string& provider_id() const { return provider_id_; }
  const std::string& resource_type() const { return resource_type_; }
  const std::vector<std::shared_ptr<ResourceLocation>>& dependencies() const { return dependencies_; }
  bool has_dependencies() const { return !dependencies_.empty(); }
  // Set for bundle locations.
  const std::shared_ptr<BundleRequestOptions>& data() const { return data_; }

 private:
  std::string primary_key_, internal_id_, provider_id_, resource_type_;
  std::vector<std::shared_ptr<ResourceLocation>> dependencies_;
  std::shared_ptr<BundleRequestOptions> data_;
};

class ResourceLocator {
 public:
  // Locations of `key` whose resource type is `type`'s name; false when there are none.
  bool Locate(std::string_view key, AssetType type,
              std::vector<std::shared_ptr<ResourceLocation>>* out) const;
  bool Locate(std::string_view key, std::string_view resource_type,
              std::vector<std::shared_ptr<ResourceLocation>>* out) const;
  std::vector<std::string> Keys() const;

 private:
  friend class CatalogAssetLoader;
  std::vector<std::shared_ptr<ResourceLocation>> locations_;
};

enum class LoadStatus { kNone, kSucceeded, kFailed };

class CatalogHandle : public AsyncOperation {
 public:
  bool IsDone() const override { return status_ != LoadStatus::kNone; }
  LoadStatus status() const { return status_; }
  const std::string& error() const { return error_; }
  const std::shared_ptr<ResourceLocator>& locator() const { return locator_; }
  bool valid() const { return valid_; }

 private:
  friend class CatalogAssetLoader;
  LoadStatus status_ = LoadStatus::kNone;
  std::string error_;
  std::shared_ptr<ResourceLocator> locator_;
  bool valid_ = true;
};

class AssetHandle : public AsyncOperation {
 public:
  bool IsDone() const override { return status_ != LoadStatus::kNone; }
  LoadStatus status() const { return status_; }
  const std::string& error() const { return error_; }
  // The asset (nullptr until loaded, on failure, and after release).
  const std::shared_ptr<Asset>& result() const { return result_; }
  template <typename T>
  std::shared_ptr<T> Get() const {
    return result_ && result_->type() == T::kType ? std::static_pointer_cast<T>(result_) : nullptr;
  }
  bool valid() const { return valid_; }
  void OnCompleted(std::function<void(AssetHandle&)> callback);

 private:
  friend class CatalogAssetLoader;
  void Complete(std::shared_ptr<Asset> asset, std::string error);
  LoadStatus status_ = LoadStatus::kNone;
  std::string error_;
  std::shared_ptr<Asset> result_;
  std::vector<std::string> bundles_;  // bundle files it holds open
  bool valid_ = true;
  std::vector<std::function<void(AssetHandle&)>> callbacks_;
};

class CatalogAssetLoader {
 public:
  // Reads a catalog file; its locator joins the global list.
  static std::shared_ptr<CatalogHandle> LoadContentCatalogAsync(const std::filesystem::path& path);
  static void RemoveLocator(const std::shared_ptr<ResourceLocator>& locator);
  static const std::vector<std::shared_ptr<ResourceLocator>>& Locators();

  static std::shared_ptr<AssetHandle> LoadAssetAsync(const std::shared_ptr<ResourceLocation>& location);
  // By key, through the global locators (the first location of the key and type).
  static std::shared_ptr<AssetHandle> LoadAssetAsync(std::string_view key, AssetType type);

  static bool IsValid(const std::shared_ptr<AssetHandle>& handle) { return handle && handle->valid(); }
  static bool IsValid(const std::shared_ptr<CatalogHandle>& handle) { return handle && handle->valid(); }
  // Releases the handle: its asset reference goes, and a bundle no handle uses any more is unloaded
  // with its objects.
  static void Release(const std::shared_ptr<AssetHandle>& handle);
  static void Release(const std::shared_ptr<CatalogHandle>& handle);
  // Bundles opened through the loader (for tests).
  static size_t OpenBundleCount();
};

}  // namespace engine
