// The cats' play with the server: interactions and fur tufts reported, hobby orders started and
// cancelled, and an ended order's reward collected, with their replies.

#include <memory>

#include "core/event_router.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/mini_game_context.h"
#include "engine/log.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"

namespace tmb {

namespace {}  // namespace

void TMBNetwork::ReqInteractCat(int64_t cguid, int32_t interactType, int32_t itemId) {
  Send(msgid::M_ReqInteractCat, *M_ReqInteractCat::CreateBuilder()
                                     .SetCguid(cguid)
                                     .SetInteractType(interactType)
                                     .SetItemid(itemId)
                                     .Build());
}

void TMBNetwork::ReqOrderCat(int64_t cguid, int32_t orderId) {
  Send(msgid::M_ReqOrderCat, *M_ReqOrderCat::CreateBuilder().SetCguid(cguid).SetOrderid(orderId).Build());
}

bool TMBNetwork::ReqRewardCat(int64_t cguid) {
  return Send(msgid::M_ReqRewardCat, *M_ReqRewardCat::CreateBuilder().SetCguid(cguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyInteractCat>& msg) {
  // The interaction controller judges and applies every result.
  if (router) router->evt_NetworkRpyInteractCat.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyOrderCat>& msg) {
  using Result = M_RpyOrderCat::Types::Result;
  if (msg->Result() == Result::RESULT_FAIL_NOT_ENOUGH_HEART) {
    showErrorMessage(TMBLocalization::Get("@CatHobbyInsufficientHeart"), msgid::M_RpyOrderCat,
                     static_cast<int32_t>(Result::RESULT_FAIL_NOT_ENOUGH_HEART));
    return;
  }
  if (msg->Result() != Result::RESULT_SUCCESS) return;
  TMBCatAI* cat = state->PlacedCat(msg->Cguid());
  if (!cat) return;
  if (!msg->HasOrderid()) {
    // Without the order the reply cannot say whether it started or ended: the cat keeps its own.
    engine::Log::Warning("Order reply for cat " + std::to_string(msg->Cguid()) +
                         " carries no order; ignored");
  } else if (msg->Orderid() != 0) {
    if (TMBFurnitureBase* appliance = state->PlacedFurniture(msg->Apguid(), FURNITURE_TYPE_APPLIANCE))
      state->StartCatOrder(cat, appliance, msg->Orderid(), msg->OrderbuffItemid(), msg->CoolTime());
  } else {
    state->CancelCatOrder(cat);
  }
  state->ApplyBalances(TMBReplyTotals(*msg));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRewardCat>& msg) {
  TMBCatAI* cat = state->PlacedCat(msg->Cguid());
  if (msg->Result() != M_RpyRewardCat::Types::Result::RESULT_SUCCESS) {
    // The cat may be touched again: its bar runs out without showing anything.
    if (cat) state->DropCatProgress(cat);
    return;
  }
  const TMBCatPropertyPtr record = state->CatRecord(msg->Cguid());
  // A cat that left the house (stored, or the house left) while its reward was on its way keeps its
  // record, and the reward still lands: the reward hub writes it at once, nothing flying.
  if (!cat && !record) return;
  // Totals the reply leaves out keep the client's values. Money and experience are written when
  // their icons land.
  TMBBalanceRecord totals = TMBReplyTotals(*msg);
  const std::optional<int32_t> exp = totals.exp, money = totals.money;
  totals.exp.reset();
  totals.money.reset();
  state->ApplyBalances(totals);

  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::Hobby;
  info->cguid = msg->Cguid();
  info->orderId = record ? record->orderId : 0;
  // An absent total lands as nothing: the one held stays.
  info->exp = exp;
  info->deltaExp = msg->DeltaExp();
  info->money = money;
  info->deltaMoney = msg->DeltaMoney();
  info->cash = totals.cash;
  info->deltaCash = msg->DeltaCash();
  info->catLevel = msg->HasCatlev() ? msg->Catlev() : (record ? record->Level() : 0);
  info->catExp = msg->HasCatexp() ? msg->Catexp() : (record ? record->Exp() : 0);
  info->deltaCatExp = msg->DeltaCatexp();
  info->items = KnownItemRecords(*state, msg->ItemList(), msgid::M_RpyRewardCat);
  if (msg->DecorationCount() > 0) {
    const auto& d = msg->GetDecoration(0);
    info->deco = TMBCatRewardInfo::Decoration{d.Dguid(), d.Furnitureid(), d.Map()};
  }
  if (msg->HasMenuid() && msg->Menuid() != 0) info->menuId = msg->Menuid();
  if (record) {
    record->SetCoolTimeEnd(0);
    record->orderId = 0;
    record->orderBuffItemId = 0;
  }
  if (router) {
    router->evt_CatRewarded.Fire(cat, info);
    if (cat) router->evt_CatEmotionHide.Fire(cat);
  }
}

}  // namespace tmb
