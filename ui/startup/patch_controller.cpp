#include "ui/startup/patch_controller.h"

#include "core/event_router.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/log.h"
#include "net/front/network_service.h"
#include "ui/startup/asset_bundle_manager.h"

namespace tmb {

std::string& TMBControllerVersionCheck::maintenanceText() {
  static std::string text;
  return text;
}

TMBControllerVersionCheck::TMBControllerVersionCheck(TMBGlobalEventRouter* router) : router_(router) {
  if (router_) router_->evt_IntroAnimStarted.Register({this, &TMBControllerVersionCheck::CheckVersion});
}
TMBControllerVersionCheck::~TMBControllerVersionCheck() {
  if (router_) router_->evt_IntroAnimStarted.UnRegister({this, &TMBControllerVersionCheck::CheckVersion});
}
void TMBControllerVersionCheck::CheckVersion() {
  _version.clear();
  _serviceState.clear();
  if (router_) router_->evt_VersionCheckCompleted.Fire();
}

TMBControllerPatch::TMBControllerPatch(TMBGlobalEventRouter* router, AssetBundleManager* manager)
    : router_(router), manager_(manager) {
  if (router_) {
    router_->evt_VersionCheckCompleted.Register(
        {this, &TMBControllerPatch::Evt_VersionCheckCompleted_Hadler});
    router_->evt_IntroAnimCompleted.Register({this, &TMBControllerPatch::Evt_IntroAnimCompleted_Handler});
    router_->evt_ResponseAskPatch.Register({this, &TMBControllerPatch::Evt_ResponseAskPatch_Handler});
  }
}

TMBControllerPatch::~TMBControllerPatch() {
  ReleaseTitle();
  if (router_) {
    router_->evt_VersionCheckCompleted.UnRegister(
        {this, &TMBControllerPatch::Evt_VersionCheckCompleted_Hadler});
    router_->evt_IntroAnimCompleted.UnRegister({this, &TMBControllerPatch::Evt_IntroAnimCompleted_Handler});
    router_->evt_ResponseAskPatch.UnRegister({this, &TMBControllerPatch::Evt_ResponseAskPatch_Handler});
  }
}

void TMBControllerPatch::Evt_VersionCheckCompleted_Hadler() {
  versionCheckCompleted = true;
  if (prepareQuestDocument) prepareQuestDocument();
  if (loadsFromBundles) return;
  if (service && !introAnimCompleted && httpsWithoutKakao) {
    waitingForTitle = service;
    service->HoldIntroLogin(true);
  }
  if (service) service->PrepareReady();
  if (prepareIntroTransition) prepareIntroTransition();
}

void TMBControllerPatch::Evt_IntroAnimCompleted_Handler() {
  introAnimCompleted = true;
  ReleaseTitle();
}

void TMBControllerPatch::ReleaseTitle() {
  if (waitingForTitle) {
    waitingForTitle->HoldIntroLogin(false);
    waitingForTitle = nullptr;
  }
}

void TMBControllerPatch::Evt_ResponseAskPatch_Handler(bool yes) {
  if (yes) {
    StartDownload();
  } else if (quit) {
    quit();
  } else {
    engine::Application::Quit();
  }
}

void TMBControllerPatch::Update() {
  if (!waitingForTitle && !introAnimCompleted) return;
  if (versionCheckCompleted) {
    versionCheckCompleted = false;
    Initialize();
  }
  if (patchCompleted) {
    FirePatchComplete();
    introAnimCompleted = false;
    patchCompleted = false;
  }
}

void TMBControllerPatch::Initialize() {
  if (!loadsFromBundles) {
    patchCompleted = true;
    return;
  }
  totalCount = totalSize = downloadedSize = 0;
  downloadBundles_.clear();
  panel_.visible = true;
  panel_.barVisible = false;
  panel_.bar = 0;
  panel_.percent = "0%";
  panel_.description = TMBLocalization::Get("@Patch_Initialize");
  manager_->ReadyToStart([this] { OnReady(); });
}

void TMBControllerPatch::FailPopup(const char* key) {
  if (!router_) return;
  // The popup's only answer quits: the patch cannot go on.
  auto quitGame = std::make_shared<TMBUIOKProcedure>([this] {
    if (quit)
      quit();
    else
      engine::Application::Quit();
  });
  router_->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get(key),
                                    quitGame, false);
}

void TMBControllerPatch::OnReady() {
  if (!manager_->IsReady()) {
    engine::Log::Error("Patch: manager not ready: " + manager_->Error);
    FailPopup("@Patch_FailedToInitialize");
    return;
  }
  CachingTest();
  if (downloadBundles_.empty()) {
    UnloadAllBundles();
  } else if (engine::Application::InternetReachability() == engine::Reachability::kViaLocalArea) {
    StartDownload();
  } else if (router_) {
    router_->evt_RequestAskPatch.Fire();
  }
}

void TMBControllerPatch::CachingTest() {
  for (const auto& name : manager_->Catalogue->names) {
    const TMBBundleEntry& e = manager_->Catalogue->entries.at(name);
    if (!engine::BundleCache::IsVersionCached(manager_->DownloadAddress(name, e.rev),
                                              AssetBundleManager::CacheVersion(e.rev))) {
      downloadBundles_.push_back(name);
      totalSize += e.size;
    }
  }
}

void TMBControllerPatch::StartDownload() {
  totalCount = static_cast<int64_t>(downloadBundles_.size());
  panel_.barVisible = true;
  _download();
}

void TMBControllerPatch::_download() {
  if (downloadBundles_.empty()) return;
  const std::string name = downloadBundles_.front();
  downloadBundles_.erase(downloadBundles_.begin());
  manager_->LoadBundleAsync(name, [this, name] { onDownload(name); });
}

void TMBControllerPatch::onDownload(const std::string& name) {
  if (!manager_->IsOK()) {
    engine::Log::Error("Patch: " + manager_->Error);
    FailPopup("@Patch_FailedToDownload");
    return;
  }
  downloadedSize += manager_->Progress.DownloadedSize;
  manager_->Unload(name, true);
  const int64_t fetched = totalCount - static_cast<int64_t>(downloadBundles_.size());
  panel_.bar = totalCount > 0 ? static_cast<float>(fetched) / static_cast<float>(totalCount) : 1.f;
  panel_.percent = TMBFormat("{0}%", static_cast<int>(totalCount > 0 ? fetched * 100 / totalCount : 100));
  panel_.description = TMBLocalizedFormat("@Patch_DownloadingFiles", fetched, totalCount);
  if (downloadBundles_.empty()) {
    panel_.description = TMBLocalization::Get("@Patch_Completed");
    if (onPanelChanged) onPanelChanged(panel_);
    UnloadAllBundles();
  } else {
    if (onPanelChanged) onPanelChanged(panel_);
    _download();
  }
}

void TMBControllerPatch::UnloadAllBundles() {
  loadBundles_ = manager_->Catalogue ? manager_->Catalogue->names : std::vector<std::string>{};
  for (const auto& name : loadBundles_) manager_->Unload(name, true);
  loadBundles_.clear();
  if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
  patchCompleted = true;
}

void TMBControllerPatch::FirePatchComplete() {
  panel_.visible = false;
  if (router_) router_->evt_PatchCompleted.Fire();
}

}  // namespace tmb
