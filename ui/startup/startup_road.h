#pragma once

// The intro scene's start-up road put together: version check, patch, log-in screen, data-file sync
// and the intro's connection-failure handler, and the network front's hooks bound to the live loading
// controller. Update() is the per-frame step of the road; the loading controller belongs to the
// scene's TMBControllerLoadingScene, which steps it.

#include <filesystem>
#include <memory>

#include "engine/handle.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBNetwork;
class TMBControllerVersionCheck;
class TMBControllerPatch;
class TMBControllerKakao;
class TMBControllerMetaData;
class TMBIntroNetworkCallbackHandler;
class TMBControllerLoading;
class TMBControllerLoadingScene;
class AssetBundleManager;

// Answers the network front's restore, catalogue re-check and maintenance questions. The restore goes
// to TMBControllerLoading::instance() when asked: the game scene's controller (made by the scene
// load) runs it.
void InstallStartupAnswers();

class TMBStartupRoad {
 public:
  // Takes the loading controller of the scene's TMBControllerLoadingScene (none when it has none yet;
  // SetLoading names one later).
  TMBStartupRoad(TMBGlobalEventRouter* router, TMBNetwork* network, std::filesystem::path dataFolder = {});
  ~TMBStartupRoad();

  // Once a frame; the intro's reconnect attempts run on `deadlineNow`, the deadline clock.
  void Update(double deadlineNow, double gameTime);

  TMBControllerVersionCheck& versionCheck() { return *versionCheck_; }
  TMBControllerPatch& patch() { return *patch_; }
  TMBControllerKakao& login() { return *login_; }
  TMBControllerMetaData& metaData() { return *metaData_; }
  // The scene's loading controller; nullptr until there is one.
  TMBControllerLoading* loading() const;
  void SetLoading(TMBControllerLoading* loading) { loading_ = loading; }

 private:
  std::unique_ptr<TMBControllerVersionCheck> versionCheck_;
  std::unique_ptr<TMBControllerPatch> patch_;
  std::unique_ptr<TMBControllerKakao> login_;
  std::unique_ptr<TMBControllerMetaData> metaData_;
  std::unique_ptr<TMBIntroNetworkCallbackHandler> introHandler_;
  // The scene's component, followed while it lives; else the one named by SetLoading.
  engine::ObjectRef<TMBControllerLoadingScene> scene_;
  TMBControllerLoading* loading_ = nullptr;
};

}  // namespace tmb
