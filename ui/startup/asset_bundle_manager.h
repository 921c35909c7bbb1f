#pragma once

// The one service that knows the downloadable asset bundles: reads the packaged settings, downloads
// the bundle catalogue and answers which bundles exist, in which revision, with which CRC-32, size
// and dependencies; loads bundles with their dependencies through a cached, CRC-checked download.
//
// Content addresses come from outside the build (settings, server): only https is fetched, every
// request has a time-out and a size cap (a bundle's is its catalogue size), and a bundle name that
// could name a path (a separator, "..", NUL) makes the catalogue invalid. A bundle download collects
// its bytes in the cache's partial file: a cut one is resumed from them with a range request, and a
// damaged one (its CRC-32, or it does not open as the bundle named) is dropped and fetched once
// more; a second failure is the load's error. The blocking catalogue re-check gives up after
// ReloadTimeoutSeconds and keeps the current catalogue.
//
// The manager steps its queued loads once a frame from a component on its own scene object
// ("AssetBundleManagerContainer"), which survives scene loads.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundles/asset_bundle.h"

namespace engine {
class CertificateHandler;
class SceneObject;
class WebRequest;
}  // namespace engine

namespace tmb {

struct TMBBundleEntry {
  int64_t rev = 0;
  int64_t crc = 0;
  int64_t size = 0;
  std::vector<std::string> deps;
  // The entry's other members as JSON text, in document order: kept, not used.
  std::string extra = "{}";
};

// A catalogue in document order, looked up by name.
struct TMBBundleCatalogue {
  std::vector<std::string> names;
  std::map<std::string, TMBBundleEntry, std::less<>> entries;
  const TMBBundleEntry* Find(std::string_view name) const {
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second;
  }
  bool empty() const { return names.empty(); }
};

class AssetBundleManager {
 public:
  enum class StateType : int32_t {
    Init = 0,
    LoadAppConfig = 1,
    LoadCatalogue = 2,
    Ready = 3,
    LoadAssetBundle = 4,
    LoadLevel = 5
  };
  struct ProgressType {
    int64_t TotalCount = 0, TotalSize = 0, DownloadedCount = 0, DownloadedSize = 0;
  };
  static constexpr const char* _name = "AssetBundleManagerContainer";
  static constexpr size_t MaxCatalogueBytes = 4u << 20;
  static constexpr size_t MaxBundleBytes = 256u << 20;

  AssetBundleManager() = default;
  ~AssetBundleManager();
  AssetBundleManager(const AssetBundleManager&) = delete;
  AssetBundleManager& operator=(const AssetBundleManager&) = delete;

  static AssetBundleManager& Instance();
  // Forgets the one manager (tests, and a restart of the start-up road).
  static void ResetForTesting();
  // "Android", "iOS" or "Linux"; throws "Unknown Runtime Platform" elsewhere.
  static std::string Platform();

  // Reads a catalogue; nullopt for any invalid one.
  static std::optional<TMBBundleCatalogue> ReadCatalogue(std::string_view text);
  // "+" of the engine's escaping (a space) written as "%20".
  static std::string EscapeComponent(std::string_view text);

  void ReadyToStart(std::function<void()> readyCallBack);
  bool IsOK() const { return !Ongoing && Error.empty(); }
  bool IsReady() const { return State == StateType::Ready && Catalogue && !Ongoing && Error.empty(); }
  bool ReloadCatalogueSync();

  std::string CatalogueAddress() const;
  std::string DownloadAddress(const std::string& name, int64_t rev) const;
  static engine::Hash128 CacheVersion(int64_t rev);

  // Loads a bundle and its listed dependencies; onFinish runs when it ends, also on failure (not
  // when the manager was not ready).
  void LoadBundleAsync(const std::string& bundleName, std::function<void()> onFinish);
  // Queued form: served one at a time from Update().
  void LoadBundle(const std::string& bundleName, std::function<void()> onLoaded);
  std::shared_ptr<engine::AssetBundle> Get(std::string_view bundleName) const;
  // Loads the bundle, then the scene `levelName` from it, in place of the open scenes or beside them;
  // onFinish (may be null) runs once the scene is in, not when a load failed or the manager was busy.
  void LoadLevelAsync(const std::string& bundleName, const std::string& levelName,
                      std::function<void()> onFinish = {});
  void LoadLevelAdditiveAsync(const std::string& bundleName, const std::string& levelName,
                              std::function<void()> onFinish = {});
  // The same, started as a step of the manager; with one name the bundle has the scene's name.
  void LoadLevel(const std::string& levelName) { LoadLevel(levelName, levelName); }
  void LoadLevel(const std::string& bundleName, const std::string& levelName) {
    LoadLevelAsync(bundleName, levelName);
  }
  void LoadLevelAdditive(const std::string& levelName) { LoadLevelAdditive(levelName, levelName); }
  void LoadLevelAdditive(const std::string& bundleName, const std::string& levelName) {
    LoadLevelAdditiveAsync(bundleName, levelName);
  }
  void Unload(std::string_view bundleName, bool unloadAllLoadedObjects);
  void Update();

  // The certificate judge for the content server (pinning), and the time-outs.
  void SetCertificateHandler(std::shared_ptr<engine::CertificateHandler> h) { certificates_ = std::move(h); }
  double RequestTimeoutSeconds = 20;
  // A bundle's download may take its time at this pace on top of the request's time-out.
  static constexpr double MinBytesPerSecond = 32 * 1024;
  double ReloadTimeoutSeconds = 10;

  StateType State = StateType::Init;
  ProgressType Progress;
  bool Ongoing = false;
  std::string Error;
  std::function<void()> ReadyCallBack;
  std::optional<std::string> Version;
  std::string UpdateBaseURL;
  std::string CatalogueFile;
  std::string BundleFileExt;
  std::optional<TMBBundleCatalogue> Catalogue;

 private:
  struct BundleRequest {
    std::string name;
    std::function<void()> action;
  };
  void LoadLevelFromBundle(const std::string& bundleName, const std::string& levelName, bool additive,
                           std::function<void()> onFinish);
  void LoadAppConfigStage();
  void LoadCatalogueStage();
  void EndStart();
  std::shared_ptr<engine::WebRequest> NewRequest(const std::string& url, size_t cap) const;
  using FetchQueue = std::deque<std::pair<std::string, int64_t>>;
  void FetchNext(std::shared_ptr<FetchQueue> queue, std::function<void()> done);
  // One bundle: from the cache, else downloaded; `attempt` counts the downloads made of it.
  void Fetch(const std::string& name, int64_t rev, int attempt,
             std::function<void(std::shared_ptr<engine::AssetBundle>)> loaded);
  void OpenDownloaded(const std::string& name, int64_t rev, int attempt,
                      std::function<void(std::shared_ptr<engine::AssetBundle>)> loaded);
  void EnsureStepper();
  void SetError(const std::string& e) {
    if (Error.empty()) Error = e;
  }

  std::map<std::string, std::shared_ptr<engine::AssetBundle>, std::less<>> _loadedBundles;
  std::deque<BundleRequest> requests;
  bool doingLoadBundle = false;
  std::shared_ptr<engine::CertificateHandler> certificates_;
  std::shared_ptr<engine::WebRequest> pending_;
  engine::ObjectRef<engine::SceneObject> container_;
};

}  // namespace tmb
