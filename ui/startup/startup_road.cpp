#include "ui/startup/startup_road.h"

#include "core/event_router.h"
#include "protocol/front/meta_data_sync.h"
#include "protocol/front/network.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/intro_network_handler.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/login_controller.h"
#include "ui/startup/patch_controller.h"

namespace tmb {

void InstallStartupHooks(TMBNetworkHooks& hooks, TMBControllerLoading* loading, AssetBundleManager* manager) {
  hooks.loadGameScene = [loading] {
    if (loading) loading->StartGameLoading();
  };
  hooks.sessionRestore = [loading](const MsgPtr<M_RpyLogin>& msg) {
    if (loading && msg) loading->SessionRestore(static_cast<int32_t>(msg->Result()), msg->Aguid(), msg->Kakaoid());
  };
  hooks.isSessionRestoring = [loading] { return loading && loading->SessionRestoring(); };
  hooks.reloadCatalogue = [manager] { return manager && manager->ReloadCatalogueSync(); };
  hooks.maintenanceText = [] { return TMBControllerVersionCheck::maintenanceText(); };
}

TMBStartupRoad::TMBStartupRoad(TMBGlobalEventRouter* router, TMBNetwork* network, std::filesystem::path dataFolder) {
  auto* manager = &AssetBundleManager::Instance();
  versionCheck_ = std::make_unique<TMBControllerVersionCheck>(router);
  patch_ = std::make_unique<TMBControllerPatch>(router, manager);
  patch_->service = network ? network->Facade() : nullptr;
  login_ = std::make_unique<TMBControllerKakao>(router, manager);
  if (network) login_->connect = [network] { network->Connect(); };
  if (network) {
    metaData_ = std::make_unique<TMBControllerMetaData>(network, router, std::move(dataFolder));
    introHandler_ = std::make_unique<TMBIntroNetworkCallbackHandler>(network);
  }
  loading_ = std::make_unique<TMBControllerLoading>(router, network);
  if (network) {
    InstallStartupHooks(network->hooks, loading_.get(), manager);
    loading_->loginCallback = [network](int32_t result, int64_t aguid, const std::string& userid) {
      network->LoginCallback.Call(network, result, aguid, userid);
    };
  }
}

TMBStartupRoad::~TMBStartupRoad() = default;

void TMBStartupRoad::Update(double now, double gameTime) {
  patch_->Update();
  login_->Update(gameTime);
  AssetBundleManager::Instance().Update();
  loading_->Update(now);
}

}  // namespace tmb
