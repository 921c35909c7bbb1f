/*
 * Carries a gift from request to confirmation through a chain of events, with each step started by
 * the reply to the one before. A request stores the recipient in the shared gift container and
 * asks the server with package id 0. A successful check reply carrying 0 opens the gift list,
 * while one carrying a package id looks up its product and starts the store purchase. The send
 * reply then settles the receipt, queues the delivery popup and files the mail. The container
 * holds recipient and product between these steps.
 */
#include "features/friend_help/u2u_gift_controller.h"

#include <any>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/records.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/mail/friend_gift_window.h"
#include "features/mail/mail_delivery.h"
#include "features/rewards/popup_event.h"
#include "features/shops/billing.h"
#include "protocol/front/network.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "ui/windows/framework/full_screen_window.h"

namespace tmb {

namespace {

using CheckResult = M_RpyCheckSendGift::Types::Result;
using SendResult = M_RpySendGift::Types::Result;
using PopupType = TMBPopupEvent_Type;

// Null while no global binder exists, so callers test the result before they send or show an
// error.
TMBNetwork* GiftNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

TMBGlobalCashShopMetaData& GiftCashShop() {
  return state::Tables().cashShopMetaData();
}

}  // namespace

// Searches the scene on each call and keeps no pointer between calls; null when no engine runtime
// is current.
TMBControllerU2UGift* TMBControllerU2UGift::instance() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerU2UGift>() : nullptr;
}

void TMBControllerU2UGift::Awake() {
  router_ = GlobalRouter();
  // Without a router nothing is subscribed, and Notice stays silent because it tests the same
  // pointer.
  if (!router_) return;
  using C = TMBControllerU2UGift;
  subscriptions_.On(router_->evt_U2UGiftRequested, this, &C::HandleShowU2UGift)
      .On(router_->evt_NetworkRpyCheckSendGift, this, &C::OnCheckReply)
      .On(router_->evt_NetworkRpySendGift, this, &C::OnSendReply)
      .On(router_->evt_PopupEventStarted, this, &C::OnPopupEventStarted);
}

void TMBControllerU2UGift::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
}

TMBGlobalU2UGiftContainer* TMBControllerU2UGift::Container() const {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->u2uContainer() : nullptr;
}

void TMBControllerU2UGift::Notice(const std::string& text) const {
  if (router_)
    router_->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, false);
}

// Missing user info counts as too low a level. With the default minimum of 10, level 10 passes and
// level 9 gets the notice. Failing shows a popup, so this is not a silent query.
bool TMBControllerU2UGift::CanGiveAGift() const {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (info && info->MyInfo.Level() >= MinUserLevel) return true;
  Notice(TMBLocalization::Get("@U2UGiftFailMessage_LowLevel"));
  return false;
}

void TMBControllerU2UGift::HandleShowU2UGift(const std::string& kakaoId) {
  TMBGlobalU2UGiftContainer* gift = Container();
  if (!gift) return;
  // Stored before the level test, so even a refused request changes the held recipient.
  gift->RecipientKakaoId = kakaoId;
  if (!CanGiveAGift()) return;
  // Package id 0 means nothing is chosen yet: it asks only about the friend.
  if (TMBNetwork* network = GiftNetwork()) network->ReqCheckSendGift(0, kakaoId);
}

void TMBControllerU2UGift::OnClickU2UGift() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // The recipient is the owner of the scene shown, so in the player's own house there is nobody to
  // send to.
  if (!info || info->IsMyScene()) return;
  HandleShowU2UGift(info->SceneInfo.KakaoId());
}

void TMBControllerU2UGift::OnCheckReply(const M_RpyCheckSendGift* msg) {
  if (!msg) return;
  TMBGlobalU2UGiftContainer* gift = Container();
  // The reply is for the friend it names: a gift asked for another while it was on its way (its check
  // held back) changed the held recipient, and the purchase or refusal is for the one checked.
  if (gift && !msg->Kakaoid().empty()) gift->RecipientKakaoId = msg->Kakaoid();
  // Only success leaves this switch; each refusal shows its message and returns, so no window or
  // purchase can follow it.
  switch (msg->Result()) {
    case CheckResult::RESULT_SUCCESS:
      break;
    case CheckResult::RESULT_FAIL_NOT_ENOUGH_LEVEL:
      Notice(TMBLocalization::Get("@U2UGiftFailMessage_LowLevel"));
      return;
    case CheckResult::RESULT_FAIL_NOT_ENOUGH_COUNT:
      Notice(TMBLocalization::Get("@U2UGiftFailMessage_DailyGiftCount"));
      return;
    case CheckResult::RESULT_FAIL_ALREADY_SENT_KAKAOID:
      // The nickname is the friend's own text: it goes into the notice as written, never as markup.
      Notice(TMBFormat(TMBLocalization::Get("@U2UGiftFailMessage_AlreadySent"),
                       TMBMarkup::Escape(gift ? gift->RecipientNickname() : std::string())));
      return;
    case CheckResult::RESULT_FAIL_ALREADY_FULL_GIFT:
      Notice(TMBLocalization::Get("@U2UGiftFailMessage_RecipientMaxRecv"));
      return;
    // Results without a text of their own go to the network's general error display, keyed by
    // message id and result code.
    default:
      if (TMBNetwork* network = GiftNetwork())
        network->showErrorMessage(msgid::M_RpyCheckSendGift, static_cast<int32_t>(msg->Result()));
      return;
  }
  // Tested only here, so that refusals are still shown when there is no container.
  if (!gift) return;
  if (msg->Cashshopid() == 0) {
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    if (!windows) return;
    windows->Open(TMBControllerFullScreenWindow::Types::U2UGift);
    const auto* active = windows->ActiveWindowInfo();
    // The active window is used only if it has the gift type, since Open may have left another
    // window, or none, in front.
    engine::SceneObject* window = active && active->type == TMBControllerFullScreenWindow::Types::U2UGift
                                      ? active->windowObject.get()
                                      : nullptr;
    if (auto* list = window ? window->GetComponent<TMBUIFSWindowU2UGift>() : nullptr) {
      list->RecipientKakaoId = gift->RecipientKakaoId;
      list->SetRecipientNickname(gift->RecipientNickname());
    }
    return;
  }
  // Turns the shop id from the reply into the store's product id. An unknown row, or one without a
  // product id, ends the flow before any purchase.
  const TMBCashShopData* row = GiftCashShop().GetUsingCashShopId(msg->Cashshopid());
  if (!row || !row->product_id) return;
  gift->ProductId = *row->product_id;
  if (TMBBilling* billing = TMBBilling::instance()) billing->Purchase(gift->ProductId);
}

void TMBControllerU2UGift::OnSendReply(const M_RpySendGift* msg) {
  if (!msg) return;
  // The reply settles the receipt it answers, which the store bridge finds by the product and the
  // friend the reply names; the reply to a purchase the store did not complete settles none.
  const bool receipt = !msg->HasSuccess() || msg->Success() != 0;
  // Does nothing when the reply carries a success flag of 0; a reply without the flag counts as
  // completed. It holds the message pointer, so it must run only inside this handler.
  auto settle = [msg, receipt](bool accepted) {
    if (TMBBilling* billing = TMBBilling::instance(); billing && receipt)
      billing->SettleGift(msg->Productid(), msg->Kakaoid(), accepted);
  };
  switch (msg->Result()) {
    case SendResult::RESULT_FAIL_DUPLICATE:
      // The server has this receipt already: the store may let it go, and nothing is shown.
      settle(true);
      return;
    case SendResult::RESULT_FAIL_INVALID_ARGUMENT:
      // Nothing shown; the purchase stays at the store.
      settle(false);
      return;
    case SendResult::RESULT_SUCCESS:
      break;
    default:
      settle(false);
      if (TMBNetwork* network = GiftNetwork())
        network->showErrorMessage(msgid::M_RpySendGift, static_cast<int32_t>(msg->Result()));
      return;
  }
  // Only gift products queue the delivery popup; for any other product the receipt and mail steps
  // below still run.
  if (GiftCashShop().IsU2UCashShopData(msg->Productid()))
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
      queue->AddEvent(TMBPopupEvent(PopupType::U2UGiftSucceeded));
  // Settled before the mail is looked at, so a reply without mail still closes its receipt.
  settle(true);
  if (!msg->HasMail()) return;
  const Mail& m = msg->Mail();
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  if (TMBGlobalMailContainer* mails = c ? c->mailContainer() : nullptr)
    mails->AddNotice(TMBMailRecord{m.Mguid(), m.State(), m.Message(), m.FromKakaoid(), m.FromNickname(),
                                   m.FromUrl(), m.RegTime(), m.Itemid(), m.Cashshopid()});
}

void TMBControllerU2UGift::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>&) {
  if (type != PopupType::U2UGiftSucceeded) return;
  // The callback captures this local copy instead of the component, so it does not depend on
  // router_, which OnDestroy sets to null.
  TMBGlobalEventRouter* router = router_;
  auto closed = [router] {
    if (router) router->evt_PopupEventClose.Fire(PopupType::U2UGiftSucceeded);
  };
  // The queue waits for this kind to close: a scene that cannot be shown must not stall it.
  if (!ShowMailDeliveryIntro(deliveryIntroPrefabPath, "Gift_NPC", "@GiftDeliverComment", false, router,
                             closed))
    closed();
}

}  // namespace tmb
