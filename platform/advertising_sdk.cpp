/*
 * Moves one advert through three states: preparing loads it, showing trades loaded for visible,
 * and closing clears visible. Callbacks are queued to the handler named by the latest prepare.
 */
#include "platform/advertising_sdk.h"

namespace platform {

AdvertisingSdk& AdvertisingSdk::Class() {
  static AdvertisingSdk sdk;
  return sdk;
}

void AdvertisingSdk::PrepareInterstitialAd(const std::string& placement, const std::string& handlerObject) {
  Record("prepareInterstitialAd", {placement, handlerObject});
  handler_ = handlerObject;
  if (failNextLoad) {
    // The switch works once: this prepare fails, dropping any advert loaded earlier, and the next
    // one loads.
    failNextLoad = false;
    loaded_ = false;
    DeliverPluginAnswer(handler_, "onFailure", NoFillCode);
    return;
  }
  loaded_ = true;
  DeliverPluginAnswer(handler_, "onLoad", placement);
}

void AdvertisingSdk::ShowCouponDialog(bool closeable) {
  Record("showCouponDialog", {closeable ? "true" : "false"});
  couponDialog_ = true;
}

void AdvertisingSdk::ShowInterstitialAd() {
  Record("showInterstitialAd");
  // Only a loaded advert shows, and only once.
  if (!loaded_ || visible_) return;
  loaded_ = false;
  visible_ = true;
  DeliverPluginAnswer(handler_, "onShow", "");
}

void AdvertisingSdk::OnBackPressed() {
  Record("onBackPressed");
  // With no advert up this sends nothing, so a stray back key is just recorded.
  CloseInterstitialAd();
}

void AdvertisingSdk::CloseInterstitialAd() {
  if (!visible_) return;
  visible_ = false;
  DeliverPluginAnswer(handler_, "onClose", "0");
}

void AdvertisingSdk::Reset() {
  *this = AdvertisingSdk();
}

}  // namespace platform
