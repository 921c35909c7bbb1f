#pragma once

// The one controller through which the mail box, the mailbox in the tree, the global menu and the
// reading windows act on letters, notices and gift mails: it opens the mail box and asks the server
// for the next pages, marks letters and notices read or deleted, and opens the reading and writing
// windows. It keeps no data of its own; the mail container holds what the server confirmed.
//
// A state change the packet filter holds back behind an earlier one of its kind, or that finds no
// connection, waits here and goes out once that earlier one has been answered (or the session is
// restored): a read mark is never lost to a quick second tap.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "protocol/front/network.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBGlobalMailContainer;
class TMBMailProperty;
class TMBGiftProperty;

class TMBControllerMail : public engine::ComponentOf<TMBControllerMail> {
 public:
  static constexpr const char* DeliveryIntroTemplate = "Prefabs/UI/Mail/TMBUIMailDeliveryIntro";

  // A change of letters (`notice` false) or of notices, as one request.
  struct HeldChange {
    bool notice = false;
    std::vector<TMBNetwork::MailUpdateInfo> changes;
  };

  TMBControllerMail() = default;
  TMBControllerMail(const TMBControllerMail& o) : engine::ComponentOf<TMBControllerMail>(o) {}
  // The live controller of the game scene; none outside it.
  static TMBControllerMail* instance() { return instance_.get(); }

  void Awake() override;
  void OnDestroy() override;

  void ShowMailListUI();
  void OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type);
  void OnMailListRequest();
  void OnNoticeListRequest();
  void OnGiftMailRequest();
  void OnMailShow(TMBMailProperty* mail);
  void OnMailAsRead(TMBMailProperty* mail);
  void OnMailDelete(TMBMailProperty* mail);
  void OnMailGroupDelete(const std::vector<TMBMailProperty*>& mails);
  void OnMailWrite(const std::string& kakaoId, const std::string& nickName);
  // Writing to the owner of the friend's house on screen: the writing window when the owner is a
  // mutual friend, else the notice that only mutual friends take letters. Nothing in the own house.
  void OnMailWriteInFriendHome();
  // A letter ("N") on its way: the delivery scene over the interface and the mail-sent sound.
  void OnMailSentSuccess(const std::string& mailType);
  void OnGiftMailShow(TMBGiftProperty* gift);
  void OnCatNameChanged(TMBCatProperty* cat);
  // Gifts: none opens every gift. Both refusals of an opening are told in the notice popup.
  void OnGiftMailOpen(TMBGiftProperty* gift);
  void OnGiftMailDelete(const std::vector<TMBGiftProperty*>& gifts);
  // Whether opening the gift keeps the owned count within its pile limit.
  bool CheckOpenGiftAvailable(const TMBGiftProperty* gift) const;
  void OnNetworkRpyOpenGift(const M_RpyOpenGift* reply);
  void CheckStarterPackRestore();

  const std::deque<HeldChange>& HeldChanges() const { return held_; }

 private:
  void Subscribe();
  void SubscribeGifts();
  TMBNetwork* Network() const;
  TMBGlobalMailContainer* Container() const;
  // Sends the change; one that does not go out waits behind the held ones of its kind.
  void SendChange(bool notice, std::vector<TMBNetwork::MailUpdateInfo> changes);
  bool TrySend(const HeldChange& change);
  void SendNextHeld(bool notice);
  void OnPacketReceived(int32_t id);
  void OnSessionRestored();
  void OnSceneLoadingEnded();

  TMBGlobalEventRouter* _router = nullptr;
  std::deque<HeldChange> held_;
  TMBSubscriptions subscriptions_;
  TMBSubscriptions giftSubscriptions_;
  static inline engine::ObjectRef<TMBControllerMail> instance_;
};

}  // namespace tmb
