#pragma once

// Asset bundles: packs of assets (and scenes) loaded at run time, from a folder, an archive file or a
// download, beside the built-in resources.
//
// A bundle is a set of named files, either a folder or one archive file. Its catalogue is the file
// "catalogue.json":
//   {"format": 1, "name": "Prefabs_Tree", "dependencies": ["Shared"],
//    "assets": {"Assets/Resources/Prefabs/Tree01.prefab": "Tree01.template.json", ...},
//    "scenes": {"MiniGame": "MiniGame.scene.json"}}
// Files by their ending:
//   .template.json  object template (see object_template.h)
//   .asset.json     placeholder asset (texture, sprite, sound, animation, material, shader, data; as
//                   under the resources root; a sprite's or material's texture names a bundle asset
//                   first, else a resource path)
//   .png .jpg .jpeg texture (decoded)
//   .scene.json     scene: {"format": 1, "roots": [template nodes]}
//   anything else   text asset
// File names in a catalogue are relative to the bundle: absolute names, ".." segments, back-slashes and
// NUL are refused, and in a folder a name may not lead outside it through a link.
//
// Archive: "TMBBNDL1", u32 entry count, then per entry u32 name length, the name, u64 size and the bytes
// (little endian). Entry names follow the same rules.
//
// Main thread only. One bundle of a name is loaded at a time; a second load of the name is refused
// until the first is unloaded.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/resources.h"
#include "engine/routine.h"

namespace engine {

class SceneObject;
class SceneManager;
class WebRequest;
class ObjectTemplate;

// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, initial 0xFFFFFFFF, complemented).
uint32_t Crc32(std::span<const uint8_t> bytes);
uint32_t Crc32(std::string_view bytes);

// A 128-bit version of a cached bundle.
struct Hash128 {
  uint32_t words[4] = {0, 0, 0, 0};
  static Hash128 FromWords(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return Hash128{{a, b, c, d}}; }
  // 32 lower-case hexadecimal digits, word by word.
  std::string ToString() const;
  bool IsValid() const { return words[0] || words[1] || words[2] || words[3]; }
  bool operator==(const Hash128&) const = default;
};

// Reads and writes the archive form.
struct BundleArchive {
  static std::string Write(const std::map<std::string, std::string>& entries);
  // False with a reason for a damaged archive or a refused entry name.
  static bool Read(std::string_view bytes, std::map<std::string, std::string>* entries, std::string* error);
};

// Whether `name` may name a file inside a bundle.
bool IsSafeBundleEntryName(std::string_view name);

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
 public:
  ~AssetBundle();

  // nullptr with a reason in *error (also logged) when the bundle is damaged, refused or a bundle of
  // that name is already loaded. New bundles' scenes are registered with the current runtime's scenes.
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromFolder(const std::filesystem::path& folder,
                                                     std::string* error = nullptr);
  // A folder or an archive file.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path,
                                                   std::string* error = nullptr);

  // Loaded bundles.
  static std::shared_ptr<AssetBundle> GetLoaded(std::string_view name);
  static std::vector<std::shared_ptr<AssetBundle>> AllLoaded();
  // Unloads every bundle.
  static void UnloadAll(bool unload_all_loaded_objects);
  // Drops the assets loaded from bundles that nobody holds any more, and the unused resources.
  static size_t UnloadUnusedAssets();

  const std::string& name() const { return name_; }
  const std::vector<std::string>& dependencies() const { return dependencies_; }
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool Contains(std::string_view asset_name) const;
  bool unloaded() const { return unloaded_; }

  // The asset of that name and type (the same object until unloaded); nullptr when missing, of another
  // type, broken or the bundle was unloaded.
  std::shared_ptr<Asset> LoadAsset(std::string_view asset_name, AssetType type);
  // Any type.
  std::shared_ptr<Asset> LoadAsset(std::string_view asset_name);
  template <typename T>
  std::shared_ptr<T> LoadAsset(std::string_view asset_name) {
    return std::static_pointer_cast<T>(LoadAsset(asset_name, T::kType));
  }
  // Completes in the frame step after this call.
  std::shared_ptr<ResourceRequest> LoadAssetAsync(std::string_view asset_name, AssetType type);

  // Instantiates a template asset of the bundle in the current runtime. Such instances go with
  // Unload(true).
  SceneObject* Instantiate(std::string_view asset_name, SceneObject* parent = nullptr);

  // Forgets the bundle. With `unload_all_loaded_objects` the assets loaded from it are dropped from it
  // and the objects instantiated from it are destroyed (at the end of the frame); without, both stay
  // alive with their holders. Its scenes can no longer be loaded either way.
  void Unload(bool unload_all_loaded_objects);

  // Registers the bundle's scenes with a scene manager (done for the current runtime at load).
  void RegisterScenes(SceneManager& scenes);

 private:
  AssetBundle() = default;
  static std::shared_ptr<AssetBundle> Make(std::map<std::string, std::string> files, std::string* error);
  std::shared_ptr<Asset> Parse(const std::string& asset_name, const std::string& file, AssetType type);
  std::shared_ptr<Texture> TextureNamed(const std::string& name);
  bool BuildScene(const std::string& file, SceneManager& scenes);

  std::string name_;
  std::vector<std::string> dependencies_;
  std::map<std::string, std::string, std::less<>> assets_;  // asset name -> file
  std::map<std::string, std::string, std::less<>> scenes_;  // scene name -> file
  std::map<std::string, std::string, std::less<>> files_;   // file -> bytes
  std::map<std::pair<std::string, AssetType>, std::shared_ptr<Asset>> loaded_;
  std::vector<ObjectRef<SceneObject>> instances_;
  bool unloaded_ = false;
};

// A load that finishes on a later frame: bundles in the order they were loaded (dependencies first).
class BundleLoadRequest : public AsyncOperation {
 public:
  bool IsDone() const override { return done_; }
  bool succeeded() const { return done_ && error_.empty(); }
  const std::string& error() const { return error_; }
  // The bundle asked for (nullptr on failure).
  std::shared_ptr<AssetBundle> bundle() const { return bundle_; }
  // Every bundle this load brought in, in load order.
  const std::vector<std::shared_ptr<AssetBundle>>& loaded() const { return loaded_; }
  void OnCompleted(std::function<void(BundleLoadRequest&)> callback);

 private:
  friend class BundleFolder;
  friend class BundleDownload;
  void Complete(std::shared_ptr<AssetBundle> bundle, std::string error);
  bool done_ = false;
  std::string error_;
  std::shared_ptr<AssetBundle> bundle_;
  std::vector<std::shared_ptr<AssetBundle>> loaded_;
  std::vector<std::function<void(BundleLoadRequest&)>> callbacks_;
};

// Bundles on disk, "<folder>/<name><ending>" each (a folder or an archive), loaded with their
// dependencies first. Dependencies already loaded are used as they are.
class BundleFolder {
 public:
  explicit BundleFolder(std::filesystem::path folder, std::string ending = "")
      : folder_(std::move(folder)), ending_(std::move(ending)) {}
  // The bundle with every missing dependency; nullptr with a reason when one fails (those loaded before
  // it stay loaded) or the dependencies go round in a circle.
  std::shared_ptr<AssetBundle> Load(std::string_view name, std::string* error = nullptr,
                                    std::vector<std::shared_ptr<AssetBundle>>* order = nullptr);
  std::shared_ptr<BundleLoadRequest> LoadAsync(std::string_view name);

 private:
  bool LoadOne(const std::string& name, std::vector<std::string>& path, std::string* error,
               std::vector<std::shared_ptr<AssetBundle>>* order);
  std::filesystem::path folder_;
  std::string ending_;
};

// Downloaded bundles kept on disk by name (the last segment of the address), version and CRC-32.
class BundleCache {
 public:
  // Default: "bundles" under the application's temporary cache folder.
  static void SetFolder(std::filesystem::path folder);
  static std::filesystem::path Folder();
  // The cache can be used (always, once a folder can be made).
  static bool ready();
  static bool IsVersionCached(std::string_view url, const Hash128& version);
  // The cached bytes when that version is held and (crc != 0) its CRC-32 matches.
  static bool Read(std::string_view url, const Hash128& version, uint32_t crc, std::string* bytes);
  // Removes that version's copy (one that does not open).
  static void Drop(std::string_view url, const Hash128& version);
  // Stores in one step (a crash leaves the old state); false when it cannot be written.
  static bool Store(std::string_view url, const Hash128& version, std::string_view bytes);
  // Where a download of that version collects its bytes until it is whole, so that a cut one can be
  // resumed; a partial download of another version of the same name is removed, so that bytes of two
  // versions never meet in one file.
  static std::filesystem::path PartialFile(std::string_view url, const Hash128& version);
  static bool ClearCache();
  // The name a bundle address is cached under.
  static std::string NameOf(std::string_view url);
};

// The cached download of one bundle: from the cache when that version is there, else over the web
// request; a download whose CRC-32 differs from `crc` (when not 0) is refused and not cached.
class BundleDownload : public AsyncOperation {
 public:
  static std::shared_ptr<BundleDownload> Start(std::string url, Hash128 version, uint32_t crc);
  ~BundleDownload() override;
  bool IsDone() const override { return request_->IsDone(); }
  float progress() const override;
  bool succeeded() const { return request_->succeeded(); }
  const std::string& error() const { return request_->error(); }
  std::shared_ptr<AssetBundle> bundle() const { return request_->bundle(); }
  bool from_cache() const { return from_cache_; }
  // Ends a download under way; the request fails.
  void Abort();
  void OnCompleted(std::function<void(BundleLoadRequest&)> callback) {
    request_->OnCompleted(std::move(callback));
  }

 private:
  BundleDownload() = default;
  void Finish(const std::vector<uint8_t>& data, bool ok, const std::string& error);
  std::string url_;
  Hash128 version_;
  uint32_t crc_ = 0;
  bool from_cache_ = false;
  std::shared_ptr<WebRequest> web_;
  std::shared_ptr<BundleLoadRequest> request_ = std::make_shared<BundleLoadRequest>();
};

}  // namespace engine
