#pragma once

// Three small controllers of the house scene: the special items' use, which puts the boost the server
// granted on its cat or farm and tells the player; the review prompt, which asks for a review in the
// store from level 8 on until the player answers; and the interstitial advert, shown once a run after
// the tutorial.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"

namespace tmb {

class M_RpyUseItem;
class TMBGlobalEventRouter;

class TMBControllerSpecialItem : public engine::ComponentOf<TMBControllerSpecialItem> {
 public:
  // The Christmas event's scissors: the rewards show them with scissor icons.
  static constexpr int32_t xmasEventItemId = 11000100;

  void Awake() override;
  void OnDestroy() override;

 private:
  void Evt_NetworkRpyUseItem(const M_RpyUseItem* reply);

  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBControllerReview : public engine::ComponentOf<TMBControllerReview> {
 public:
  static constexpr const char* reviewStatusKey = "REVIEW";
  static constexpr int32_t ReviewRequestLevel = 8;

  void Awake() override;
  void OnDestroy() override;

 private:
  void Evt_LevelUp(int32_t level);
  void Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);

  TMBSubscriptions subscriptions_;
};

// Lives on the scene object the advertising SDK answers to.
class TMBControllerTnk : public engine::ComponentOf<TMBControllerTnk> {
 public:
  static constexpr const char* HandlerObjectName = "TnkHandler";
  static constexpr const char* Placement = "test2";
  // One advert a run, whichever road asks first.
  static inline bool noticeShown = false;

  TMBControllerTnk();
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  bool isOkToShow = true;

  // The SDK's callbacks.
  void onLoad(std::string placement);
  void onShow(std::string) {}
  void onClose(std::string) {}
  void onFailure(std::string) {}
  void onReturnQueryPoint(std::string) {}
  void onReturnPurchaseItem(std::string) {}
  void onReturnQueryPublishState(std::string) {}

 private:
  void Evt_SceneLoadingAnimationFinished();
  void Evt_AllTutorialFinished();
  void PrepareOnce();

  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
