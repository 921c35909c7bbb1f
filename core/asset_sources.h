#pragma once

// Where the game's objects and assets come from: the game's resources, or an asset bundle that the
// bundle manager has loaded. Plain loaders for one source, the template cache a house build copies
// from, and the bundle-aware loaders. Every loader that takes a callback calls it, with nothing when
// the asset cannot be had, so that no builder waits for an answer that never comes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/seam.h"
#include "engine/resources.h"

namespace engine {
class AssetBundle;
class AsyncOperation;
class ObjectTemplate;
class SceneObject;
}  // namespace engine

namespace tmb {

// Templates loaded while a batch is open are loaded once and copied many times; batches nest.
class ScenePrefabBatch {
 public:
  using Key = std::pair<const engine::AssetBundle*, std::string>;
  using Map = std::map<Key, std::shared_ptr<engine::ObjectTemplate>>;
  ScenePrefabBatch();
  ~ScenePrefabBatch() { Dispose(); }
  ScenePrefabBatch(const ScenePrefabBatch&) = delete;
  ScenePrefabBatch& operator=(const ScenePrefabBatch&) = delete;
  void Dispose();

  ScenePrefabBatch* previous = nullptr;
  Map templates;

 private:
  bool open_ = true;
  static inline std::unique_ptr<Map> spare;
};

// Loads templates ahead, in the background, for a later batch.
class ScenePrefetch {
 public:
  void Clear();
  // False when bundles are the source and that one is not loaded.
  bool Begin(const std::string& bundleName);
  void Request(const std::string& path);
  bool IsReady() const;
  // Finished loads go into the batch; unfinished ones stay pending only with keepRequests.
  void TransferTo(ScenePrefabBatch& batch, bool keepRequests);
  size_t PendingCount() const { return pending.size(); }

 private:
  std::map<std::string, std::shared_ptr<engine::AsyncOperation>> pending;
  std::shared_ptr<engine::AssetBundle> bundle;
};

class TMBAssetSources {
 public:
  TMBAssetSources() = delete;
  using ObjectCallback = std::function<void(engine::SceneObject*)>;
  using AssetCallback = std::function<void(std::shared_ptr<engine::Asset>)>;

  static inline std::string themePrefabPath = "Prefabs/Tree/";
  static inline std::string furniturePrefabPath = "Prefabs/Furniture/";
  static inline std::string furBigPrefabPath = "Prefabs/Cat/Etc/FurBig";
  static inline std::string furSmallPrefabPath = "Prefabs/Cat/Etc/FurSmall";
  static inline std::string skillIndicatorPrefabPath = "Prefabs/UI/Cat/TMBUICatPassiveSkillIndicator";
  static inline std::string specialItemIndicatorPrefabPath = "Prefabs/UI/Inventory/TMBUISpecialItemIndicator";
  static constexpr int32_t REWARD_EFFECT_TOPMOST_DEPTH = 5000;
  // The one source switch: off, the game's resources serve everything (the normal case); on, every
  // loader that reads it takes named bundles through the bundle manager. Set once at start-up from
  // the run's option, before anything loads.
  static inline bool isUseAssetBundleForEditor = false;
  static inline int32_t uid = 0;
  static inline ScenePrefabBatch* activeBatch = nullptr;

  // The bundle manager lives with the start-up, whose install fills these: the loaded bundle of a
  // name (none when it is not loaded); a load, whose completion runs on the main thread also when the
  // load failed; and the unloading of a loaded bundle, with or without what was made from it.
  static inline TMBSeam<std::shared_ptr<engine::AssetBundle>(std::string_view name)> loadedBundle{
      "TMBAssetSources.loadedBundle"};
  static inline TMBSeam<void(const std::string& name, std::function<void()> completion)> loadBundle{
      "TMBAssetSources.loadBundle", [](const std::string&, std::function<void()> completion) {
        if (completion) completion();
      }};
  static inline TMBSeam<void(const std::string& name, bool unloadAllLoadedObjects)> unloadBundle{
      "TMBAssetSources.unloadBundle"};
  static std::shared_ptr<engine::AssetBundle> LoadedBundle(std::string_view name);

  // ---- one source ----
  // A copy of the template at `path` in the scene; nullptr when there is none.
  static engine::SceneObject* CreatePrefab(const std::string& path);
  static engine::SceneObject* CreateUIPrefab(const std::string& path) { return CreatePrefab(path); }
  // From the bundle, with its shaders bound again; nullptr when the bundle lacks it.
  static engine::SceneObject* CreatePrefabOnAssetBundle(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                        const std::string& path);
  static std::shared_ptr<engine::Asset> LoadResource(const std::string& path);
  static std::shared_ptr<engine::Asset> LoadResource(const std::string& path, engine::AssetType type);
  static std::shared_ptr<engine::Asset> LoadResourceOnAssetBundle(
      const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& path, engine::AssetType type);
  static std::string GetPathWithoutExtension(std::string_view path);
  // "Assets/Resources/" + path (+ ".prefab" for a template).
  static std::string BundleAssetName(std::string_view path, bool isTemplate);

  // ---- template cache ----
  static bool TryPrefabProvider(const std::string& bundleName, std::shared_ptr<engine::AssetBundle>* bundle);
  static std::shared_ptr<engine::ObjectTemplate> ScenePrefab(
      const std::string& path, const std::shared_ptr<engine::AssetBundle>& bundle);

  // ---- bundle-aware loaders: synchronous (a bundle only when already loaded) ----
  static engine::SceneObject* CreateFurniturePrefab(const std::string& path);
  static engine::SceneObject* CreateFXCatPrefab(const std::string& path);
  static engine::SceneObject* CreateCatPrefab(const std::string& path);
  static std::shared_ptr<engine::Asset> LoadCatResource(const std::string& path, engine::AssetType type);
  static std::shared_ptr<engine::Asset> LoadMetaDataResource(const std::string& path, engine::AssetType type);
  static std::shared_ptr<engine::Asset> LoadUserDataResource(const std::string& path, engine::AssetType type);

  // ---- with a callback: before returning from the resources, later from a bundle ----
  static void CreateEtcPrefab2(const std::string& path, const ObjectCallback& onLoaded);
  static void CreateTreePrefab2(const std::string& path, const ObjectCallback& onLoaded);
  static void CreateFurniturePrefab2(const std::string& path, const ObjectCallback& onLoaded);
  static void CreateFXPrefab2(const std::string& path, const ObjectCallback& onLoaded);
  static void CreateFXCatPrefab2(const std::string& path, const ObjectCallback& onLoaded);
  static void CreateCatBgAccPrefab2(const std::string& path, const ObjectCallback& onLoaded);
  static void CreateCatAccPrefab2(const std::string& path, const ObjectCallback& onLoaded);
  static void LoadCatResource2(const std::string& path, engine::AssetType type,
                               const AssetCallback& onLoaded);
  static void LoadCatResource2(const std::string& bundleName, const std::string& path, engine::AssetType type,
                               const AssetCallback& onLoaded);
  static void LoadEtcResource2(const std::string& path, engine::AssetType type,
                               const AssetCallback& onLoaded);
  static void LoadFurnitureResource2(const std::string& path, engine::AssetType type,
                                     const AssetCallback& onLoaded);
  static void LoadFXResource2(const std::string& path, engine::AssetType type, const AssetCallback& onLoaded);
  static void LoadMetaDataResource2(const std::string& path, engine::AssetType type,
                                    const AssetCallback& onLoaded);
  static void LoadTreeResource2(const std::string& path, engine::AssetType type,
                                const AssetCallback& onLoaded);
  static void LoadUserDataResource2(const std::string& path, engine::AssetType type,
                                    const AssetCallback& onLoaded);

  // The cat view's textures: cleared when nothing is found, left alone when another asset answers.
  template <typename T>
  static void ReadCatTexture(const std::string& root, const std::string& name, std::shared_ptr<T>& target) {
    std::shared_ptr<engine::Asset> a = LoadResource(root + name, T::kType);
    if (!a) {
      target = nullptr;
    } else if (a->name() == name) {
      target = std::static_pointer_cast<T>(a);
    }
  }

  static void _onLoadedPrefab(const std::string& bundleName, const std::string& path,
                              const ObjectCallback& onLoaded);
  static void _onLoadedResource(const std::string& bundleName, const std::string& path,
                                engine::AssetType type, const AssetCallback& onLoaded);

 private:
  static engine::SceneObject* Copy(const std::shared_ptr<engine::ObjectTemplate>& t);
  static engine::SceneObject* CreateSync(const char* bundleName, const std::string& path);
  static std::shared_ptr<engine::Asset> LoadSync(const char* bundleName, const std::string& path,
                                                 engine::AssetType type);
  static void CreateWithCallback(const std::string& bundleName, const std::string& path, bool cached,
                                 const ObjectCallback& onLoaded);
  static void LoadWithCallback(const std::string& bundleName, const std::string& path, engine::AssetType type,
                               bool bundleCase, const AssetCallback& onLoaded);
};

}  // namespace tmb
