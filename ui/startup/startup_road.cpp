#include "ui/startup/startup_road.h"

#include "core/event_router.h"
#include "engine/runtime.h"
#include "net/login.tmb.h"
#include "protocol/front/meta_data_sync.h"
#include "protocol/front/network.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/intro_network_handler.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/login_controller.h"
#include "ui/startup/patch_controller.h"
#include "ui/startup/scene_transition.h"

namespace tmb {

void InstallStartupAnswers() {
  // The live loading controller reloads the lists. With none alive nothing does: said so, the log-in
  // ends the reconnect at once, where a restore taken and dropped would never call it back.
  TMBNetwork::sessionRestore.Fill([](const MsgPtr<M_RpyLogin>& msg) {
    TMBControllerLoading* loading = TMBControllerLoading::instance();
    if (!loading || !msg) return false;
    loading->SessionRestore(static_cast<int32_t>(msg->Result()), msg->Aguid(), msg->Kakaoid());
    return true;
  });
  TMBNetwork::isSessionRestoring.Fill([] {
    TMBControllerLoading* loading = TMBControllerLoading::instance();
    return loading && loading->SessionRestoring();
  });
  // Without a catalogue this run fetched no bundles, so none can be out of date.
  TMBNetwork::reloadCatalogue.Fill([] {
    AssetBundleManager& manager = AssetBundleManager::Instance();
    return manager.Catalogue && manager.ReloadCatalogueSync();
  });
  TMBNetwork::maintenanceText.Fill([] { return TMBControllerVersionCheck::maintenanceText(); });
}

TMBStartupRoad::TMBStartupRoad(TMBGlobalEventRouter* router, TMBNetwork* network,
                               std::filesystem::path dataFolder) {
  auto* manager = &AssetBundleManager::Instance();
  versionCheck_ = std::make_unique<TMBControllerVersionCheck>(router);
  patch_ = std::make_unique<TMBControllerPatch>(router, manager);
  patch_->service = network ? network->Facade() : nullptr;
  // The first cinematic opens without a stall when its resources are warm.
  patch_->prepareIntroTransition = [] { TMBControllerLoading::PrepareIntroTransition(); };
  login_ = std::make_unique<TMBControllerKakao>(router, manager);
  if (network) login_->connect = [network] { network->Connect(); };
  if (network) {
    metaData_ = std::make_unique<TMBControllerMetaData>(network, router, std::move(dataFolder));
    introHandler_ = std::make_unique<TMBIntroNetworkCallbackHandler>(network, router);
    introHandler_->reconnect = [network] { return network->Reconnect(); };
    introHandler_->abandon = [network] { network->AbandonConnect(); };
  }
  if (engine::Runtime* rt = engine::Runtime::Current())
    scene_ = rt->FindObjectOfType<TMBControllerLoadingScene>(true);
}

TMBStartupRoad::~TMBStartupRoad() = default;

TMBControllerLoading* TMBStartupRoad::loading() const {
  if (TMBControllerLoadingScene* scene = scene_.get()) return scene->loading();
  return loading_;
}

void TMBStartupRoad::Update(double deadlineNow, double gameTime) {
  patch_->Update();
  login_->Update(gameTime);
  if (introHandler_) introHandler_->Update(deadlineNow);
}

}  // namespace tmb
