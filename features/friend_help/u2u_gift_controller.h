#pragma once

// Gifts between players: a gem package bought at the store for a friend, with a short message. The
// controller checks the level, asks the server whether this friend may take a gift, opens the gift
// list, asks again for the chosen package and starts the store purchase; the send reply that follows
// the purchase queues the delivery scene and files the server's confirmation mail.

#include <cstdint>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"

namespace tmb {

class M_RpyCheckSendGift;
class M_RpySendGift;
class TMBGlobalEventRouter;
class TMBGlobalU2UGiftContainer;
enum class TMBPopupEvent_Type : int32_t;

class TMBControllerU2UGift : public engine::ComponentOf<TMBControllerU2UGift> {
 public:
  static constexpr const char* DefaultDeliveryIntro = "Prefabs/UI/Mail/TMBUIMailDeliveryIntro";

  void Awake() override;
  void OnDestroy() override;

  static TMBControllerU2UGift* instance();

  // Whether the player's shown level allows gifts; says why not when it does not.
  bool CanGiveAGift() const;
  void HandleShowU2UGift(const std::string& kakaoId);
  // The visit panel's Gift button: a gift to the owner of the friend's house shown.
  void OnClickU2UGift();

  int32_t MinUserLevel = 10;
  std::string deliveryIntroPrefabPath = DefaultDeliveryIntro;

 private:
  void OnCheckReply(const M_RpyCheckSendGift* msg);
  void OnSendReply(const M_RpySendGift* msg);
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& values);
  void Notice(const std::string& text) const;
  TMBGlobalU2UGiftContainer* Container() const;

  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
