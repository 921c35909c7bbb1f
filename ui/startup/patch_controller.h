#pragma once

// Between the title animation and the server connection: the version check, then the asset-bundle
// patch (every bundle whose revision is not cached is fetched, asking first off Wi-Fi), then
// evt_PatchCompleted, on which the log-in screen connects.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/version.h"

namespace tmb {

class TMBGlobalEventRouter;
class AssetBundleManager;
class NetworkService;

class TMBControllerVersionCheck : public TMBSubscriber {
 public:
  static std::string& maintenanceText();
  explicit TMBControllerVersionCheck(TMBGlobalEventRouter* router);
  ~TMBControllerVersionCheck();
  void CheckVersion();
  const std::string& version() const { return _version; }

 private:
  TMBGlobalEventRouter* router_;
  std::string _version, _serviceState;
};

// The patch panel's read-outs (the intro view's patch controls write through these).
struct TMBPatchPanel {
  bool visible = false;
  bool barVisible = false;
  float bar = 0;
  std::string percent;
  std::string description;
};

class TMBControllerPatch : public TMBSubscriber {
 public:
  TMBControllerPatch(TMBGlobalEventRouter* router, AssetBundleManager* manager);
  ~TMBControllerPatch();
  TMBControllerPatch(const TMBControllerPatch&) = delete;
  TMBControllerPatch& operator=(const TMBControllerPatch&) = delete;

  // Whether assets come from bundles (the object factory's mode).
  bool loadsFromBundles = false;
  // The transport, for the readiness check and the log-in hold; may be null.
  NetworkService* service = nullptr;
  bool httpsWithoutKakao = false;
  std::function<void()> prepareIntroTransition;
  // Starts the quest file's parse ahead of the house's loading.
  std::function<void()> prepareQuestDocument;
  std::function<void()> quit;  // default: engine::Application::Quit
  // Told after every fetched bundle (the intro view redraws its patch panel from it).
  std::function<void(const TMBPatchPanel&)> onPanelChanged;

  void Evt_VersionCheckCompleted_Hadler();
  void Evt_IntroAnimCompleted_Handler();
  void Evt_ResponseAskPatch_Handler(bool yes);
  void Update();  // once a frame

  const TMBPatchPanel& panel() const { return panel_; }
  int64_t TotalCount() const { return totalCount; }
  int64_t TotalSize() const { return totalSize; }
  int64_t DownloadedSize() const { return downloadedSize; }
  const std::vector<std::string>& downloadBundles() const { return downloadBundles_; }

 private:
  void Initialize();
  void OnReady();
  void CachingTest();
  void StartDownload();
  void _download();
  void onDownload(const std::string& name);
  void UnloadAllBundles();
  void FirePatchComplete();
  void ReleaseTitle();
  void FailPopup(const char* key);

  TMBGlobalEventRouter* router_;
  AssetBundleManager* manager_;
  TMBPatchPanel panel_;
  int64_t totalCount = 0, totalSize = 0, downloadedSize = 0;
  std::vector<std::string> downloadBundles_;
  std::vector<std::string> loadBundles_;
  bool introAnimCompleted = false, patchCompleted = false, versionCheckCompleted = false;
  NetworkService* waitingForTitle = nullptr;
};

}  // namespace tmb
