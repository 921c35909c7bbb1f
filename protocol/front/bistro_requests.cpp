// The bistro: the bistro list, the orders of one menu of the own or a visited friend's bistro, opening
// a menu for gems, ordering at a friend's bistro, accepting and refusing the own bistro's orders, and
// the two notices (a new order in the own bistro, the items an accepted order brought the player).

#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/log.h"
#include "enums/common.tmb.h"
#include "protocol/bistro.tmb.h"
#include "protocol/front/bistro_port.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"

namespace tmb {

// Only the fields sent: an order named again keeps what its record leaves out.
TMBBistroOrderRecord BistroOrderRecordOf(const BistroOrder& o) {
  TMBBistroOrderRecord r;
  r.boguid = o.Boguid();
  if (o.HasMenuid()) r.menuid = o.Menuid();
  if (o.HasOrderKakaoid()) r.order_kakaoid = o.OrderKakaoid();
  if (o.HasOrderNickname()) r.order_nickname = o.OrderNickname();
  if (o.HasOrderUrl()) r.order_url = o.OrderUrl();
  if (o.HasMessage()) r.message = o.Message();
  if (o.HasState()) r.state = o.State();
  return r;
}

namespace {

bool KnownMenu(const TMBNetworkState& state, int32_t menuId, int32_t replyId) {
  if (state.KnowsBistroMenu(menuId)) return true;
  engine::Log::Warning("Reply " + std::to_string(replyId) + ": bistro menu " + std::to_string(menuId) +
                       " is not in the menu table; skipped");
  return false;
}

// A reply's orders whose menus the table knows.
template <class List>
std::vector<TMBBistroOrderRecord> KnownOrders(const TMBNetworkState& state, const List& orders,
                                              int32_t replyId) {
  std::vector<TMBBistroOrderRecord> out;
  out.reserve(orders.size());
  for (const auto& o : orders)
    if (KnownMenu(state, o->Menuid(), replyId)) out.push_back(BistroOrderRecordOf(*o));
  return out;
}

void LackingOrder(int32_t replyId) {
  engine::Log::Warning("Reply " + std::to_string(replyId) + " reports success without its order; ignored");
}

}  // namespace

// ---- senders ----

void TMBNetwork::ReqGetBistrolist() {
  Send(msgid::M_ReqGetBistrolist, *M_ReqGetBistrolist::CreateBuilder().Build());
}

void TMBNetwork::ReqGetBistroOrderlist(int32_t menuid) {
  Send(msgid::M_ReqGetBistroOrderlist, *M_ReqGetBistroOrderlist::CreateBuilder().SetMenuid(menuid).Build());
}

void TMBNetwork::ReqGetFriendBistroOrderlist(const std::string& kakaoid, int32_t menuid) {
  Send(msgid::M_ReqGetFriendBistroOrderlist,
       *M_ReqGetFriendBistroOrderlist::CreateBuilder().SetKakaoid(kakaoid).SetMenuid(menuid).Build());
}

void TMBNetwork::ReqOpenMenu(int32_t menuid) {
  Send(msgid::M_ReqOpenMenu, *M_ReqOpenMenu::CreateBuilder().SetMenuid(menuid).Build());
}

void TMBNetwork::ReqOrderMenu(const std::string& kakaoid, int32_t menuid, const std::string& message) {
  Send(msgid::M_ReqOrderMenu,
       *M_ReqOrderMenu::CreateBuilder().SetKakaoid(kakaoid).SetMenuid(menuid).SetMessage(message).Build());
}

void TMBNetwork::ReqAcceptOrder(int32_t menuid, int64_t boguid) {
  Send(msgid::M_ReqAcceptOrder,
       *M_ReqAcceptOrder::CreateBuilder().SetMenuid(static_cast<int64_t>(menuid)).SetBoguid(boguid).Build());
}

void TMBNetwork::ReqRefuseOrder(int32_t menuid, int64_t boguid) {
  Send(msgid::M_ReqRefuseOrder,
       *M_ReqRefuseOrder::CreateBuilder().SetMenuid(static_cast<int64_t>(menuid)).SetBoguid(boguid).Build());
}

// ---- replies and notices ----

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetBistrolist>& msg) {
  constexpr int32_t id = M_RpyGetBistrolist::MsgFieldNumber;
  if (msg->Result() != GlobalResult::RESULT_GET_START) {
    showErrorMessage(id, static_cast<int32_t>(msg->Result()));
    return;
  }
  // A list without the day's end keeps the one held, so that the day routine is not stopped.
  if (msg->HasExpireTime()) state->SetBistroExpireTime(msg->ExpireTime());
  // A menu listed without its end keeps the one held: read as 0, a bought menu still running would
  // count as run out, take no order and close at the day's end.
  for (const auto& m : msg->MenuList())
    if (KnownMenu(*state, m->Menuid(), id))
      state->OpenBistroMenu(m->Menuid(), m->HasExpireTime() ? std::optional(m->ExpireTime()) : std::nullopt,
                            true);
  // An empty order list keeps the orders held.
  if (msg->OrderCount() > 0) state->InitBistroOrders(KnownOrders(*state, msg->OrderList(), id));
  std::vector<TMBBistroMyOrderRecord> mine;
  mine.reserve(msg->MyOrderList().size());
  // One naming no friend is no friend's: filed under an empty id it would use up one of the day's orders.
  for (const auto& o : msg->MyOrderList())
    if (!o->Kakaoid().empty()) mine.push_back({o->Kakaoid(), o->Menuid()});
  state->SetMyBistroOrders(mine);
  if (!router) return;
  router->evt_BistroMenuChanged.Fire();
  router->evt_BistroOrderChanged.Fire();
  router->evt_BistroMenuListLoadingEnded.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetBistroOrderlist>& msg) {
  constexpr int32_t id = M_RpyGetBistroOrderlist::MsgFieldNumber;
  const GlobalResult result = msg->Result();
  if (result == GlobalResult::RESULT_GET_START || result == GlobalResult::RESULT_FAIL_NO_DATA) {
    const auto orders = result == GlobalResult::RESULT_GET_START ? KnownOrders(*state, msg->OrderList(), id)
                                                                 : std::vector<TMBBistroOrderRecord>{};
    state->ReplaceBistroMenuOrders("", msg->Menuid(), orders);
    if (router) router->evt_BistroOrderChanged.Fire();
  } else {
    showErrorMessage(id, static_cast<int32_t>(result));
  }
  // The order window opens whatever the result, with the orders held then.
  if (router) router->evt_BistroOrderDetailInfoReceived.Fire(std::string(), msg->Menuid());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFriendBistroOrderlist>& msg) {
  constexpr int32_t id = M_RpyGetFriendBistroOrderlist::MsgFieldNumber;
  // Without the friend's id the reply would be read as the own bistro's: the menu's own orders would
  // give way to the friend's, and the own order window would open.
  if (msg->Kakaoid().empty()) {
    engine::Log::Warning("Reply " + std::to_string(id) + " names no friend; ignored");
    return;
  }
  const GlobalResult result = msg->Result();
  if (result == GlobalResult::RESULT_GET_START || result == GlobalResult::RESULT_FAIL_NO_DATA) {
    const auto orders = result == GlobalResult::RESULT_GET_START ? KnownOrders(*state, msg->OrderList(), id)
                                                                 : std::vector<TMBBistroOrderRecord>{};
    // Without a stored bistro of that friend nothing changes and nobody is told.
    if (state->ReplaceBistroMenuOrders(msg->Kakaoid(), msg->Menuid(), orders) && router)
      router->evt_BistroOrderChanged.Fire();
  } else {
    showErrorMessage(id, static_cast<int32_t>(result));
  }
  if (router) router->evt_BistroOrderDetailInfoReceived.Fire(msg->Kakaoid(), msg->Menuid());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyOpenMenu>& msg) {
  using Result = M_RpyOpenMenu::Types::Result;
  if (msg->Result() != Result::RESULT_SUCCESS) {
    showErrorMessage(M_RpyOpenMenu::MsgFieldNumber, static_cast<int32_t>(msg->Result()));
    return;
  }
  // A purchase without its end still opens the menu for its time.
  state->OpenBistroMenu(msg->Menuid(), msg->HasExpireTime() ? std::optional(msg->ExpireTime()) : std::nullopt,
                        false);
  if (router) {
    router->evt_BistroMenuCashOpened.Fire(msg->Menuid());
    router->evt_BistroMenuChanged.Fire();
  }
  state->ApplyBalances(TMBReplyTotals(*msg));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyOrderMenu>& msg) {
  ApplyOrderMenuReply(msg);
  // The reply goes on whole, whatever its result; the order is already filed as it says.
  if (router) router->evt_NetworkRpyOrderMenu.Fire(msg.get());
}

void TMBNetwork::ApplyOrderMenuReply(const MsgPtr<M_RpyOrderMenu>& msg) {
  constexpr int32_t id = M_RpyOrderMenu::MsgFieldNumber;
  using Result = M_RpyOrderMenu::Types::Result;
  const Result result = msg->Result();
  if (result != Result::RESULT_SUCCESS) {
    const char* key = nullptr;
    switch (result) {
      case Result::RESULT_FAIL_ALREADY_ORDERED:
        key = "@BistroOrderFailAlreadyOrdered";
        break;
      case Result::RESULT_FAIL_ALREADY_FULL_ACCEPTED:
        key = "@BistroOrderFailFullAccepted";
        break;
      case Result::RESULT_FAIL_ALREADY_FULL_ORDERLIST:
        key = "@BistroOrderFailFullOrderList";
        break;
      case Result::RESULT_FAIL_NOT_YET_MENU:
      case Result::RESULT_FAIL_EXPIRED_MENU:
        key = "@BistroOrderFailNotYetMenu";
        break;
      default:
        break;
    }
    if (!key) {
      showErrorMessage(id, static_cast<int32_t>(result));
    } else if (router) {
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get(key),
                                       nullptr, false);
    }
    return;
  }
  // Without the order's record the friend's list waits for its next fetch; the rest still applies.
  std::optional<TMBBistroOrderRecord> order;
  if (msg->HasOrder()) {
    order = BistroOrderRecordOf(msg->Order());
    // A record without its menu is of the menu ordered: filed under none, it would count for no menu.
    if (!order->menuid && msg->HasMenuid()) order->menuid = msg->Menuid();
  } else {
    engine::Log::Warning("Reply 1222 reports an order without the order's record");
  }
  // Naming no friend, the order is no friend's: filed under an empty id it would use up one of the
  // day's orders and leave the friend it went to orderable again.
  if (msg->Kakaoid().empty())
    engine::Log::Warning("Reply 1222 names no friend; the order is not filed");
  else
    state->AddMyBistroOrder(msg->Kakaoid(), msg->Menuid(), order);
  state->UpdateItems(KnownItemRecords(*state, msg->ItemList(), id),
                     static_cast<int32_t>(ItemEvent::OrderBistroMenu));
  if (!router) return;
  router->evt_BistroOrderSucceed.Fire(msg->Kakaoid(), msg->Menuid());
  router->evt_BistroOrderChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfBistroOrderlist>& msg) {
  constexpr int32_t id = M_NtfBistroOrderlist::MsgFieldNumber;
  if (!msg->HasOrder() || !KnownMenu(*state, msg->Order().Menuid(), id)) return;
  // A notice delivered twice replaces its entry rather than listing the order twice.
  state->PutBistroOrder(BistroOrderRecordOf(msg->Order()));
  if (router) router->evt_BistroOrderChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyAcceptOrder>& msg) {
  using Result = M_RpyAcceptOrder::Types::Result;
  constexpr int32_t id = M_RpyAcceptOrder::MsgFieldNumber;
  const Result result = msg->Result();
  if (result == Result::RESULT_FAIL_NOT_YET_MENU) {
    if (router)
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                       TMBLocalization::Get("@BistroOrderAcceptFailNotYetMenu"), nullptr,
                                       false);
    return;
  }
  if (result != Result::RESULT_SUCCESS) {
    showErrorMessage(id, static_cast<int32_t>(result));
    return;
  }
  if (!msg->HasOrder()) {
    LackingOrder(id);
    return;
  }
  state->UpdateItems(KnownItemRecords(*state, msg->ItemList(), id),
                     static_cast<int32_t>(ItemEvent::FinishBistroOrder));
  if (TMBBistroOrderTaker* taker = bistroOrderTaker())
    taker->AcceptBistroOrder(BistroOrderRecordOf(msg->Order()));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfOrderItem>& msg) {
  constexpr int32_t id = M_NtfOrderItem::MsgFieldNumber;
  state->UpdateItems(KnownItemRecords(*state, msg->ItemList(), id),
                     static_cast<int32_t>(ItemEvent::ReceiveBistroOrder));
  // A notice without its mail files nothing: an empty record is no letter.
  if (msg->HasMail()) {
    const Mail& m = msg->Mail();
    state->AddMailNotice(TMBMailRecord{m.Mguid(), m.State(), m.Message(), m.FromKakaoid(), m.FromNickname(),
                                       m.FromUrl(), m.RegTime(), m.Itemid(), m.Cashshopid()});
  }
  if (router) router->evt_BistroOrderChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRefuseOrder>& msg) {
  using Result = M_RpyRefuseOrder::Types::Result;
  constexpr int32_t id = M_RpyRefuseOrder::MsgFieldNumber;
  if (msg->Result() != Result::RESULT_SUCCESS) {
    showErrorMessage(id, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (!msg->HasOrder()) {
    LackingOrder(id);
    return;
  }
  if (TMBBistroOrderTaker* taker = bistroOrderTaker())
    taker->RefuseBistroOrder(BistroOrderRecordOf(msg->Order()));
}

}  // namespace tmb
