/*
 * Turns the router's mail events into network requests and windows. List requests pass on the
 * lowest guid the container holds, while show and write events queue modal windows with their own
 * data. Read marks and deletions of letters and notices go through SendChange, which sends them at
 * once or keeps them in held_, in order within each kind. A reply or a restored session calls
 * SendNextHeld, which sends the next one waiting.
 */
#include "features/mail/mail_controller.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "engine/scene_object.h"
#include "features/mail/mail_box_object.h"
#include "features/mail/mail_delivery.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

namespace {

void PlaySound(TMBControllerSound::ClipTypes clip) {
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(clip);
}

// Takes the data by value and moves it into shared storage, so the queued window does not depend
// on the caller's objects. Without a window controller the request is dropped.
void Enqueue(TMBControllerModalWindow::Types type, TMBWindowData data) {
  if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
    windows->EnqueueWindow(type, std::make_shared<TMBWindowData>(std::move(data)));
}

}  // namespace

void TMBControllerMail::Awake() {
  instance_ = this;
  _router = GlobalRouter();
  Subscribe();
  SubscribeGifts();
  // Several gift deletions may be outstanding at once.
  if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
    if (TMBGlobalPacketFilter* filter = b->PacketFilter()) filter->AddExceptList(msgid::M_ReqDeleteGift);
}

void TMBControllerMail::OnDestroy() {
  subscriptions_.Clear();
  giftSubscriptions_.Clear();
  _router = nullptr;
  // Cleared only if it still points here: a newer controller's Awake may have taken the place
  // already, and destroying the older one must not unregister it.
  if (instance_.get() == this) instance_.reset();
}

void TMBControllerMail::Subscribe() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using C = TMBControllerMail;
  subscriptions_.On(r.evt_MailShowList, this, &C::ShowMailListUI)
      .On(r.evt_GlobalMenuButtonClick, this, &C::OnGlobalMenuButtonClick)
      .On(r.evt_MailListRequest, this, &C::OnMailListRequest)
      .On(r.evt_NoticeListRequest, this, &C::OnNoticeListRequest)
      .On(r.evt_GiftMailRequest, this, &C::OnGiftMailRequest)
      .On(r.evt_MailShow, this, &C::OnMailShow)
      .On(r.evt_MailAsRead, this, &C::OnMailAsRead)
      .On(r.evt_MailDelete, this, &C::OnMailDelete)
      .On(r.evt_MailGroupDelete, this, &C::OnMailGroupDelete)
      .On(r.evt_MailWrite, this, &C::OnMailWrite)
      .On(r.evt_MailSentSuccess, this, &C::OnMailSentSuccess)
      .On(r.evt_GiftMailShow, this, &C::OnGiftMailShow)
      .On(r.evt_CatNameChanged, this, &C::OnCatNameChanged)
      .On(r.evt_NetworkPacketReceived, this, &C::OnPacketReceived)
      .On(r.evt_SessionRestored, this, &C::OnSessionRestored)
      .On(r.evt_SceneLoadingEnded, this, &C::OnSceneLoadingEnded);
}

TMBNetwork* TMBControllerMail::Network() const {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

// Null until the game context exists, so callers test it before each use.
TMBGlobalMailContainer* TMBControllerMail::Container() const {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->mailContainer() : nullptr;
}

// Does nothing in deployment mode. Otherwise it asks for the next page of letters and notices,
// skipping a kind that has reached its end, before it opens the window; the replies fill the list
// later.
void TMBControllerMail::ShowMailListUI() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (b && b->State() && b->State()->IsDeploymentMode) return;
  if (TMBGlobalMailContainer* mails = Container()) {
    if (!mails->NoMoreMail) OnMailListRequest();
    if (!mails->NoMoreNotice) OnNoticeListRequest();
  }
  if (_router) _router->evt_SkyTouched.Fire();
  if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
    windows->Open(TMBControllerFullScreenWindow::Types::MailBox);
  PlaySound(TMBControllerSound::ClipTypes::MailOpen);
}

void TMBControllerMail::OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type) {
  if (type != TMBUIGlobalMenuButton_Types::Mail) return;
  // In a friend's house the Mail button writes to its owner; the player's own box stays at home.
  TMBGlobalUserInfo* info = GlobalUserInfo();
  // Without user info the player's own box opens, as it does at home.
  if (info && !info->IsMyScene())
    OnMailWriteInFriendHome();
  else
    ShowMailListUI();
}

void TMBControllerMail::OnMailListRequest() {
  TMBNetwork* network = Network();
  TMBGlobalMailContainer* mails = Container();
  // The lowest guid held serves as the page cursor: with letters 81 to 120 in the container, 81 is
  // sent. Notices and gifts page in the same way, each by its own lowest guid.
  if (network && mails) network->ReqMailList(mails->GetLowestMailGuid());
}

void TMBControllerMail::OnNoticeListRequest() {
  TMBNetwork* network = Network();
  TMBGlobalMailContainer* mails = Container();
  if (network && mails) network->ReqNoticeList(mails->GetLowestNoticeGuid());
}

void TMBControllerMail::OnGiftMailRequest() {
  TMBNetwork* network = Network();
  TMBGlobalMailContainer* mails = Container();
  if (network && mails) network->ReqGetGiftList(mails->GetLowestGiftGuid());
}

void TMBControllerMail::OnMailShow(TMBMailProperty* mail) {
  if (!mail) return;
  // The window shows a copy: the container may replace its rows while the window is open.
  Enqueue(TMBControllerModalWindow::Types::MailRead, {*mail});
}

// Opening a letter that was read before sends nothing. Only the id and the kind are used, so the
// window's copy of the letter serves as well as the container's entry.
void TMBControllerMail::OnMailAsRead(TMBMailProperty* mail) {
  if (!mail || !mail->IsNew()) return;
  SendChange(mail->isNotice, {{mail->mguid, TMBMailProperty::StateRead}});
}

void TMBControllerMail::OnMailDelete(TMBMailProperty* mail) {
  if (!mail) return;
  SendChange(mail->isNotice, {{mail->mguid, TMBMailProperty::StateDelete}});
  PlaySound(TMBControllerSound::ClipTypes::MailDelete);
}

void TMBControllerMail::OnMailGroupDelete(const std::vector<TMBMailProperty*>& mails) {
  // One request per kind, each with its rows in the order given: a letter's id means nothing to the
  // notices and the other way round.
  std::vector<TMBNetwork::MailUpdateInfo> letters, notices;
  for (const TMBMailProperty* m : mails)
    if (m) (m->isNotice ? notices : letters).push_back({m->mguid, TMBMailProperty::StateDelete});
  // Without a usable entry there is neither a request nor a sound. A mixed selection makes two
  // requests but plays the sound once.
  if (letters.empty() && notices.empty()) return;
  if (!letters.empty()) SendChange(false, std::move(letters));
  if (!notices.empty()) SendChange(true, std::move(notices));
  PlaySound(TMBControllerSound::ClipTypes::MailDelete);
}

void TMBControllerMail::OnMailWrite(const std::string& kakaoId, const std::string& nickName) {
  Enqueue(TMBControllerModalWindow::Types::MailWrite, {kakaoId, nickName});
}

// Checks the house itself, so a call made at home does nothing. Only a mutual friend can be
// written to; for anyone else a notice explains why no window opens.
void TMBControllerMail::OnMailWriteInFriendHome() {
  TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info || info->IsMyScene()) return;
  const std::string& owner = info->SceneInfo.KakaoId();
  if (IsBothFriend(owner)) {
    OnMailWrite(owner, info->SceneInfo.KakaoName());
    return;
  }
  if (_router)
    _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                      TMBLocalization::Get("@MailWritingIsAvailableOnlyBothFriend"), nullptr,
                                      false);
}

void TMBControllerMail::OnMailSentSuccess(const std::string& mailType) {
  // Other mail types end here without the delivery scene.
  if (mailType != "N") return;
  ShowMailDeliveryIntro(DeliveryIntroTemplate, "Mail_NPC", "@MailDeliverComment", true, _router);
}

void TMBControllerMail::OnGiftMailShow(TMBGiftProperty* gift) {
  if (!gift) return;
  Enqueue(TMBControllerModalWindow::Types::GiftMailRead, {*gift});
}

void TMBControllerMail::OnCatNameChanged(TMBCatProperty*) {
  // Letters that name a cat show its new name.
  if (TMBGlobalMailContainer* mails = Container()) mails->UpdateContents();
}

// ---- state changes held back ----

bool TMBControllerMail::TrySend(const HeldChange& change) {
  // The request calls return nothing, so success is read from LastSendWentOut directly afterwards.
  // No other send may come between the two, or the answer would be about that one. Without a
  // network the change counts as not sent.
  TMBNetwork* network = Network();
  if (!network) return false;
  if (change.notice)
    network->ReqUpdateNotice(change.changes);
  else
    network->ReqUpdateMail(change.changes);
  return network->LastSendWentOut();
}

// Example: while a deletion of letter 7 is held, marking letter 9 as read joins the queue behind
// it without being tried, but a change to a notice is still sent at once.
void TMBControllerMail::SendChange(bool notice, std::vector<TMBNetwork::MailUpdateInfo> changes) {
  HeldChange change{notice, std::move(changes)};
  // Behind a held one of its kind it waits its turn, so the changes go in the order the player made.
  const bool queued =
      std::any_of(held_.begin(), held_.end(), [notice](const HeldChange& h) { return h.notice == notice; });
  if (!queued && TrySend(change)) return;
  // A held change has no timer. It waits for a reply of its kind or a restored session, and both
  // lead to SendNextHeld.
  held_.push_back(std::move(change));
}

// Sends at most one change per call. If the send fails, the entry keeps its place at the front of
// its kind and is tried again at the next occasion.
void TMBControllerMail::SendNextHeld(bool notice) {
  auto it =
      std::find_if(held_.begin(), held_.end(), [notice](const HeldChange& h) { return h.notice == notice; });
  if (it == held_.end()) return;
  // A copy is sent, and the entry is searched for again before it is erased, because a change
  // added to held_ during the send can invalidate the iterator. Additions go to the end, so the
  // first of the kind is still the one just sent.
  const HeldChange change = *it;
  if (TrySend(change))
    held_.erase(std::find_if(held_.begin(), held_.end(),
                             [notice](const HeldChange& h) { return h.notice == notice; }));
}

void TMBControllerMail::OnPacketReceived(int32_t id) {
  // Told after the filter has settled the reply's pair: the next of that kind may go now.
  if (id == msgid::M_RpyUpdateMail) SendNextHeld(false);
  // The kinds advance separately: with three letter changes held, each letter reply releases one,
  // and a notice reply releases none of them.
  if (id == msgid::M_RpyUpdateNotice) SendNextHeld(true);
}

void TMBControllerMail::OnSceneLoadingEnded() {
  // Each house built has a mailbox of its own on its tree top.
  AttachMailBox();
}

void TMBControllerMail::OnSessionRestored() {
  // The reconnect forgot the pairs that waited: both kinds may go again.
  SendNextHeld(false);
  // One change of each kind is tried here; the rest follow as the replies come in.
  SendNextHeld(true);
}

}  // namespace tmb
