/*
 * Carries the start-up from the title animation to evt_PatchCompleted. The version check answers
 * evt_IntroAnimStarted at once with evt_VersionCheckCompleted; the patch controller only notes
 * that and the title's end as flags, which Update turns into steps once a frame. With bundles on,
 * Initialize waits for the manager, lists the uncached bundles, downloads them one by one and
 * unloads them; otherwise it completes directly. Manager and web callbacks hold a weak pointer to
 * alive_ and drop out once their controller is gone.
 */
#include "ui/startup/patch_controller.h"

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/tables/meta_data_binder.h"
#include "engine/application.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/tasks.h"
#include "engine/web_request.h"
#include "net/datacheck.tmb.h"
#include "net/front/network_service.h"
#include "platform/analytics.h"
#include "ui/startup/asset_bundle_manager.h"

namespace tmb {

namespace {

// The version files are a few bytes; anything larger is not one.
constexpr size_t kMaxVersionFileBytes = 64u << 10;
constexpr double kVersionFileTimeoutSeconds = 10;

void FirstTime(const char* name) {
  if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->FirstTimeExperience(name);
}

// The item table's pre-parse reads one file a frame.
engine::Routine StepItems(TMBGlobalItemMetaData::PrepareRoutine routine) {
  while (routine.Step()) co_await engine::WaitNextFrame{};
}

}  // namespace

// One text shared by the whole process; callers read and write it through the returned reference.
std::string& TMBControllerVersionCheck::maintenanceText() {
  static std::string text;
  return text;
}

std::shared_ptr<engine::CertificateHandler>& TMBControllerVersionCheck::fileTrust() {
  static std::shared_ptr<engine::CertificateHandler> trust;
  return trust;
}

TMBControllerVersionCheck::TMBControllerVersionCheck(TMBGlobalEventRouter* router) : router_(router) {
  if (router_)
    subscriptions_.On(router_->evt_IntroAnimStarted, this, &TMBControllerVersionCheck::CheckVersion);
}
TMBControllerVersionCheck::~TMBControllerVersionCheck() {
  *alive_ = false;
  subscriptions_.Clear();
}
// Fetches nothing: it empties both texts and reports completion before returning. The Load steps
// below run only when called on their own.
void TMBControllerVersionCheck::CheckVersion() {
  _version.clear();
  _serviceState.clear();
  if (router_) router_->evt_VersionCheckCompleted.Fire();
}

// Shared by the four Load steps. `into` points at a member of this controller, so the completion
// checks alive before writing through it. A refused address calls `done` before Fetch returns;
// other results come through the request's completion.
void TMBControllerVersionCheck::Fetch(const std::string& url, std::string* into, const char* failure,
                                      StepDone done) {
  auto fail = [into, failure, done](const std::string& why) {
    into->clear();
    const std::string message = std::string(failure) + why;
    engine::Log::Error(message);
    if (done) done(message);
  };
  // The files' hosts come from the settings; only verified HTTPS is fetched.
  if (url.rfind("https://", 0) != 0) {
    fail("not an https address: " + url);
    return;
  }
  auto request = engine::WebRequest::Create(url, "GET");
  request->SetTimeoutSeconds(kVersionFileTimeoutSeconds);
  request->SetMaxResponseBytes(kMaxVersionFileBytes);
  if (fileTrust()) request->SetCertificateHandler(fileTrust());
  std::weak_ptr<bool> alive = alive_;
  request->OnCompleted([alive, into, fail, done](engine::WebRequest& r) {
    if (alive.expired()) return;
    if (!r.succeeded()) {
      fail(r.error());
      return;
    }
    *into = r.text();
    if (done) done({});
  });
  request->Send();
}

void TMBControllerVersionCheck::LoadAppVersion1(StepDone done) {
  Fetch(TMBVersion::versionFileURL1(), &_version,
        "[TMBException] Failed to load version : ", std::move(done));
}
// Writes the same _version as the primary step. Neither step starts the other: the caller decides
// from the error text whether to try this one.
void TMBControllerVersionCheck::LoadAppVersion2(StepDone done) {
  Fetch(TMBVersion::versionFileURL2(), &_version,
        "[TMBException] Failed to load version : ", std::move(done));
}
void TMBControllerVersionCheck::LoadServerState1(StepDone done) {
  Fetch(TMBVersion::serviceStateFileURL1(), &_serviceState,
        "[TMBException] Failed to load server state : ", std::move(done));
}
void TMBControllerVersionCheck::LoadServerState2(StepDone done) {
  Fetch(TMBVersion::serviceStateFileURL2(), &_serviceState,
        "[TMBException] Failed to load server state : ", std::move(done));
}

TMBControllerPatch::TMBControllerPatch(TMBGlobalEventRouter* router, AssetBundleManager* manager)
    : router_(router), manager_(manager) {
  if (router_) {
    subscriptions_.On(router_->evt_VersionCheckCompleted, this,
                      &TMBControllerPatch::Evt_VersionCheckCompleted_Hadler);
    subscriptions_.On(router_->evt_IntroAnimCompleted, this,
                      &TMBControllerPatch::Evt_IntroAnimCompleted_Handler);
    subscriptions_.On(router_->evt_ResponseAskPatch, this, &TMBControllerPatch::Evt_ResponseAskPatch_Handler);
  }
}

// A log-in still held for the title is let go here, since no later title event could reach this
// controller to release it.
TMBControllerPatch::~TMBControllerPatch() {
  *alive_ = false;
  ReleaseTitle();
  if (router_) {
    subscriptions_.Clear();
  }
}

// The flag is set on both roads, and Update acts on it later. The early work below belongs to the
// resources road alone.
void TMBControllerPatch::Evt_VersionCheckCompleted_Hadler() {
  versionCheckCompleted = true;
  if (TMBAssetSources::isUseAssetBundleForEditor) return;
  // HTTPS without the social log-in connects at once: its log-in waits for the title instead, so that
  // the patch and the connection run while the title still plays.
  if (service && !introAnimCompleted && service->UsesNonKakaoHttps()) {
    waitingForTitle = service;
    service->HoldIntroLogin(true);
  }
  if (service) service->PrepareReady();
  if (prepareIntroTransition) prepareIntroTransition();
  // The message classes' first use sets them up; done here off the main thread, it costs the log-in
  // nothing.
  engine::RunTask([] { (void)M_ReqCheckData::CreateBuilder().Build(); });
  // The optional hooks and the runtime may be absent; each step is then skipped without stopping
  // the others.
  if (prepareQuestDocument) prepareQuestDocument();
  if (engine::Runtime* rt = engine::Runtime::Current())
    rt->StartRoutine(StepItems(TMBMetaDataBinder::instance().itemMetaData().PrepareItems()), nullptr,
                     "PrepareItems");
}

void TMBControllerPatch::Evt_IntroAnimCompleted_Handler() {
  introAnimCompleted = true;
  ReleaseTitle();
}

// Clearing the pointer makes a second call harmless, so the title's end and the destructor can
// both call this.
void TMBControllerPatch::ReleaseTitle() {
  if (waitingForTitle) {
    waitingForTitle->HoldIntroLogin(false);
    waitingForTitle = nullptr;
  }
}

// The answer to evt_RequestAskPatch. Refusing the download ends the game, through `quit` when it
// is set.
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
  // Nothing moves until the title has ended, unless a log-in is being held for it: then the patch
  // may finish while the title still plays.
  if (!waitingForTitle && !introAnimCompleted) return;
  if (versionCheckCompleted) {
    // Cleared first, so one version check starts one Initialize. On the resources road Initialize
    // sets patchCompleted itself, and the block below finishes the patch in this same frame.
    versionCheckCompleted = false;
    Initialize();
  }
  if (patchCompleted) {
    FirePatchComplete();
    introAnimCompleted = false;
    patchCompleted = false;
  }
}

// The bundle road needs a manager; the resources road returns before touching it.
void TMBControllerPatch::Initialize() {
  if (!TMBAssetSources::isUseAssetBundleForEditor) {
    patchCompleted = true;
    return;
  }
  // Totals and the queue start from zero, because CachingTest adds to them and would otherwise
  // count an earlier run again.
  totalCount = totalSize = downloadedSize = 0;
  downloadBundles_.clear();
  panel_.visible = true;
  panel_.barVisible = false;
  panel_.bar = 0;
  panel_.percent = "0%";
  panel_.description = TMBLocalization::Get("@Patch_Initialize");
  std::weak_ptr<bool> alive = alive_;
  manager_->ReadyToStart([this, alive] {
    if (!alive.expired()) OnReady();
  });
}

void TMBControllerPatch::FailPopup(const char* key) {
  if (!router_) return;
  // The popup's only answer quits: the patch cannot go on.
  std::weak_ptr<bool> alive = alive_;
  // The popup can outlive this controller, so `quit` is used only while it is alive; in the other
  // cases the application's own quit runs.
  auto quitGame = std::make_shared<TMBUIOKProcedure>([this, alive] {
    if (!alive.expired() && quit)
      quit();
    else
      engine::Application::Quit();
  });
  router_->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get(key),
                                    quitGame, false);
}

// Three ways on: nothing to fetch finishes the patch, a local network downloads at once, and any
// other reachability, no network included, asks the player first. CachingTest runs before the
// question, so the total size is known by then.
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

// A bundle counts as cached only under both its address and its version, each derived from the
// revision, so a new revision puts it on the list. Every catalogue name must have an entry, as
// at() throws for a missing one.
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
  FirstTime("patchStarted");
  // Fixed before _download takes the first name off, because the progress is measured against the
  // full count.
  totalCount = static_cast<int64_t>(downloadBundles_.size());
  panel_.barVisible = true;
  _download();
}

void TMBControllerPatch::_download() {
  if (downloadBundles_.empty()) return;
  // Copied, not referenced: the erase below destroys the element, and the callback needs the name
  // later.
  const std::string name = downloadBundles_.front();
  downloadBundles_.erase(downloadBundles_.begin());
  std::weak_ptr<bool> alive = alive_;
  manager_->LoadBundleAsync(name, [this, alive, name] {
    if (!alive.expired()) onDownload(name);
  });
}

// Handles one finished download, then either starts the next or completes the patch. A failure
// stops the chain: the remaining names are not tried and only the popup follows.
void TMBControllerPatch::onDownload(const std::string& name) {
  if (!manager_->IsOK()) {
    engine::Log::Error("Patch: " + manager_->Error);
    FailPopup("@Patch_FailedToDownload");
    return;
  }
  downloadedSize += manager_->Progress.DownloadedSize;
  manager_->Unload(name, true);
  // The finished bundle has already left the queue, so it is counted. With 3 bundles and 2 still
  // queued, fetched is 1, the bar stands at about 0.33 and the text at "33%", as the integer
  // division drops the rest.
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

// Also the end of a patch that had nothing to download. It only sets the flag; Update fires the
// completion event.
void TMBControllerPatch::UnloadAllBundles() {
  loadBundles_ = manager_->Catalogue ? manager_->Catalogue->names : std::vector<std::string>{};
  for (const auto& name : loadBundles_) manager_->Unload(name, true);
  loadBundles_.clear();
  if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
  patchCompleted = true;
}

// Appends to the queue, and an empty one completes at once through LoadNextBundle.
void TMBControllerPatch::LoadAllBundles() {
  if (manager_->Catalogue)
    loadBundles_.insert(loadBundles_.end(), manager_->Catalogue->names.begin(),
                        manager_->Catalogue->names.end());
  LoadNextBundle();
}

// Takes one name off the queue and is called again by that load's callback, until an empty queue
// marks the patch complete.
void TMBControllerPatch::LoadNextBundle() {
  if (loadBundles_.empty()) {
    patchCompleted = true;
    return;
  }
  const std::string name = loadBundles_.front();
  loadBundles_.erase(loadBundles_.begin());
  std::weak_ptr<bool> alive = alive_;
  const bool ready = manager_->IsReady();
  manager_->LoadBundleAsync(name, [this, alive] {
    if (!alive.expired()) LoadNextBundle();
  });
  // A manager that cannot load calls nothing back: the rest cannot load either.
  if (!ready) {
    loadBundles_.clear();
    patchCompleted = true;
  }
}

// Called from Update, so listeners of evt_PatchCompleted run in the frame update and not inside a
// manager callback. The panel is already marked hidden when they run.
void TMBControllerPatch::FirePatchComplete() {
  panel_.visible = false;
  FirstTime("patchCompleted");
  if (router_) router_->evt_PatchCompleted.Fire();
}

}  // namespace tmb
