#pragma once

// The stand-in of the advertising SDK the game shows interstitial adverts with: the calls the game
// makes, recorded, and the SDK's callbacks, sent as the SDK sends them to the handler object the game
// names when it prepares an advert. A prepared advert loads at once unless the stand-in is told to
// fail it; a shown advert stays on screen until it is closed, by the player or by the back key.

#include <string>

#include "platform/plugin_calls.h"

namespace platform {

class AdvertisingSdk : public PluginCallRecord {
 public:
  static AdvertisingSdk& Class();

  void PrepareInterstitialAd(const std::string& placement, const std::string& handlerObject);
  // The SDK's coupon-entry dialog over the game; the player types the coupon into the SDK, not the game.
  void ShowCouponDialog(bool closeable);
  bool IsCouponDialogVisible() const { return couponDialog_; }
  void ShowInterstitialAd();
  bool IsInterstitialAdVisible() const { return visible_; }
  // The back key while an advert is up closes it.
  void OnBackPressed();
  // The player closes the advert on screen.
  void CloseInterstitialAd();

  // The player the adverts are shown to, once logged in.
  void SetUserId(const std::string& userId) { Record("setUserId", {userId}); }
  // An action the marketing side counts as done ("tutorialFinished").
  void ActionCompleted(const std::string& action) { Record("actionCompleted", {action}); }

  // Forgets the calls and the switches.
  void Reset();

  // The SDK's switch: the next prepared advert fails to load ("onFailure" with this code).
  bool failNextLoad = false;
  static constexpr const char* NoFillCode = "-1";

 private:
  std::string handler_;
  bool loaded_ = false, visible_ = false, couponDialog_ = false;
};

}  // namespace platform
