#pragma once

// Decides when the client connects to the game server: on evt_PatchCompleted (or the log-in button)
// it preloads the start-up bundles when the game runs from bundles, then asks the network front to
// connect. The data-file sync and the log-in follow on the connection.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"

namespace tmb {

class TMBGlobalEventRouter;
class AssetBundleManager;

class TMBControllerKakao : public TMBSubscriber {
 public:
  TMBControllerKakao(TMBGlobalEventRouter* router, AssetBundleManager* manager);
  ~TMBControllerKakao();
  TMBControllerKakao(const TMBControllerKakao&) = delete;
  TMBControllerKakao& operator=(const TMBControllerKakao&) = delete;

  // The bundles preloaded before connecting, in load order (the last one completes the preload).
  static std::vector<std::string> StartUpBundles(const std::vector<std::string>& catalogueNames, bool sfx,
                                                 bool bgm);

  // The player's two sound options at the time of the preload; on while the options are not there.
  std::function<bool()> effectSoundOn = [] { return SoundOption(false); };
  std::function<bool()> bgmOn = [] { return SoundOption(true); };
  float waitTime = 5;
  std::function<void()> connect;  // the network front's Connect
  bool logInButtonVisible = false;
  std::string description;

  void Start(double gameTime);
  void OnPatchCompleted();
  void OnClickKakaoLogIn();
  void PreLoadAssetBundles(std::function<void()> done);
  void onFriendsComplete(double gameTime);
  void onLoginError();
  void Update(double gameTime);
  // The terms window went, both consents given: what it held is unloaded, once.
  void OnTermsDestroyed();
  // The application's pause and quit end the analytics session, its resume starts one.
  void OnApplicationPause(bool paused);
  void OnApplicationQuit();

 private:
  static bool SoundOption(bool music);
  void Connect();
  // The popup whose only answer quits: a start-up bundle that did not load.
  void FailPopup();
  TMBGlobalEventRouter* router_;
  AssetBundleManager* manager_;
  double startTime_ = 0;
  double connectAt_ = -1;
  bool termsUnloaded_ = false;
  TMBSubscriptions subscriptions_;
  // Held while the controller lives: a preload the manager finishes after the intro has gone finds it
  // expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tmb
