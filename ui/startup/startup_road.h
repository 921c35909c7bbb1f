#pragma once

// The intro scene's start-up road put together: version check, patch, log-in screen, data-file sync
// and the intro's connection-failure handler, and the loading controller bound to the network
// front's hooks. Update() is the per-frame step of the whole road.

#include <filesystem>
#include <memory>

#include "protocol/front/network_hooks.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBNetwork;
class TMBControllerVersionCheck;
class TMBControllerPatch;
class TMBControllerKakao;
class TMBControllerMetaData;
class TMBIntroNetworkCallbackHandler;
class TMBControllerLoading;
class AssetBundleManager;

// Binds the loading, restore, catalogue re-check and maintenance hooks of the network front.
void InstallStartupHooks(TMBNetworkHooks& hooks, TMBControllerLoading* loading, AssetBundleManager* manager);

class TMBStartupRoad {
 public:
  TMBStartupRoad(TMBGlobalEventRouter* router, TMBNetwork* network, std::filesystem::path dataFolder = {});
  ~TMBStartupRoad();

  void Update(double now, double gameTime);

  TMBControllerVersionCheck& versionCheck() { return *versionCheck_; }
  TMBControllerPatch& patch() { return *patch_; }
  TMBControllerKakao& login() { return *login_; }
  TMBControllerMetaData& metaData() { return *metaData_; }
  TMBControllerLoading& loading() { return *loading_; }

 private:
  std::unique_ptr<TMBControllerVersionCheck> versionCheck_;
  std::unique_ptr<TMBControllerPatch> patch_;
  std::unique_ptr<TMBControllerKakao> login_;
  std::unique_ptr<TMBControllerMetaData> metaData_;
  std::unique_ptr<TMBIntroNetworkCallbackHandler> introHandler_;
  std::unique_ptr<TMBControllerLoading> loading_;
};

}  // namespace tmb
