#pragma once

// Between the title animation and the server connection: the version check, then the asset-bundle
// patch (every bundle whose revision is not cached is fetched, asking first off Wi-Fi), then
// evt_PatchCompleted, on which the log-in screen connects. Whether it patches is the object
// factory's source switch; on the resources road it starts the work that shortens the next steps
// instead (the title's log-in hold, the readiness check, the first cinematic, the message classes,
// the quest file and the item tables).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/subscriptions.h"
#include "core/version.h"

namespace engine {
class CertificateHandler;
}

namespace tmb {

class TMBGlobalEventRouter;
class AssetBundleManager;
class NetworkService;

class TMBControllerVersionCheck : public TMBSubscriber {
 public:
  static std::string& maintenanceText();
  // The trust of the version files' hosts (a loopback host's pin); none: the system's.
  static std::shared_ptr<engine::CertificateHandler>& fileTrust();
  explicit TMBControllerVersionCheck(TMBGlobalEventRouter* router);
  ~TMBControllerVersionCheck();
  void CheckVersion();
  const std::string& version() const { return _version; }
  const std::string& serviceState() const { return _serviceState; }

  // Steps that fetch the version and service-state files from the primary (1) or fallback (2)
  // host. `done` gets the empty text on success, else the step's error message; the fetched text is
  // kept, emptied on failure. Nothing compares the texts.
  using StepDone = std::function<void(const std::string& error)>;
  void LoadAppVersion1(StepDone done);
  void LoadAppVersion2(StepDone done);
  void LoadServerState1(StepDone done);
  void LoadServerState2(StepDone done);

 private:
  void Fetch(const std::string& url, std::string* into, const char* failure, StepDone done);
  TMBGlobalEventRouter* router_;
  std::string _version, _serviceState;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TMBSubscriptions subscriptions_;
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

  // The transport, for the readiness check and the log-in hold; may be null.
  NetworkService* service = nullptr;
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
  // Loads every bundle of the catalogue, one after another; the patch completes once all are started.
  void LoadAllBundles();

  const TMBPatchPanel& panel() const { return panel_; }
  int64_t TotalCount() const { return totalCount; }
  int64_t TotalSize() const { return totalSize; }
  int64_t DownloadedSize() const { return downloadedSize; }
  const std::vector<std::string>& downloadBundles() const { return downloadBundles_; }
  // The transport whose log-in waits for the title; none when none is held.
  NetworkService* WaitingForTitle() const { return waitingForTitle; }

 private:
  void Initialize();
  void OnReady();
  void CachingTest();
  void StartDownload();
  void _download();
  void onDownload(const std::string& name);
  void UnloadAllBundles();
  void LoadNextBundle();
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
  // Answers of the manager may come after this controller is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
