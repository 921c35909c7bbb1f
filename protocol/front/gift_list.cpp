// The gift box: one page per request, a gift pushed as it arrives, opening and deleting.

#include "protocol/front/gift_list.h"

#include <algorithm>

#include "core/event_router.h"
#include "data/state/mail_container.h"
#include "engine/log.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"

namespace tmb {

// Only the fields sent: a gift listed again keeps what its record leaves out.
TMBGiftRecord GiftRecordOf(const Gift& g) {
  TMBGiftRecord r;
  r.gguid = g.Gguid();
  if (g.HasState()) r.state = g.State();
  if (g.HasMoney()) r.money = g.Money();
  if (g.HasCash()) r.cash = g.Cash();
  if (g.HasBell()) r.bell = g.Bell();
  if (g.HasHeart()) r.heart = g.Heart();
  if (g.HasItemid()) r.itemid = g.Itemid();
  if (g.HasCnt()) r.cnt = g.Cnt();
  if (g.HasCashshopid()) r.cashshopid = g.Cashshopid();
  if (g.HasMessage()) r.message = g.Message();
  if (g.HasFromKakaoid()) r.from_kakaoid = g.FromKakaoid();
  if (g.HasFromNickname()) r.from_nickname = g.FromNickname();
  if (g.HasFromUrl()) r.from_url = g.FromUrl();
  if (g.HasExpireTime()) r.expire_time = g.ExpireTime();
  if (g.HasRegTime()) r.reg_time = g.RegTime();
  return r;
}

void TMBNetwork::ReqGetGiftList(int64_t gguid) {
  Send(msgid::M_ReqGetGiftlist, *M_ReqGetGiftlist::CreateBuilder().SetGguid(gguid).Build());
}

void TMBNetwork::ReqOpenGift(int64_t gguid) {
  Send(msgid::M_ReqOpenGift, *M_ReqOpenGift::CreateBuilder().SetGguid(gguid).Build());
}

void TMBNetwork::ReqDeleteGifts(const std::vector<TMBGiftProperty*>& gifts) {
  auto b = M_ReqDeleteGifts::CreateBuilder();
  for (const TMBGiftProperty* g : gifts)
    if (g) b.AddGguid(g->gguid);
  Send(msgid::M_ReqDeleteGifts, *b.Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetGiftlist>& msg) {
  if (Restoring() && router) router->evt_GiftListRestored.Fire();
  // Applied whatever the result: a failed page carries no gifts and ends the paging.
  std::vector<TMBGiftRecord> gifts;
  gifts.reserve(static_cast<size_t>(msg->GiftCount()));
  for (const auto& g : msg->GiftList()) gifts.push_back(GiftRecordOf(*g));
  state->AddGiftPage(gifts);
  if (router) router->evt_GiftListChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfRecvGift>& msg) {
  // A push without its gift would file a gift of id 0 that no request could name.
  if (!msg->HasGift() || msg->Gift().Gguid() == 0) {
    engine::Log::Warning("gift push without a gift; ignored");
    return;
  }
  state->AddGift(GiftRecordOf(msg->Gift()));
  if (router) router->evt_GiftListChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyOpenGift>& msg) {
  if (msg->Result() == M_RpyOpenGift::Types::Result::RESULT_SUCCESS) {
    // Totals as the server holds them; one the reply leaves out keeps the value held.
    state->ApplyBalances(TMBReplyTotals(*msg));
    for (const auto& a : msg->ApplianceList()) {
      if (a->Apguid() == 0) continue;
      OnNTF_APPLIANCE(*a);
      if (router) router->evt_FurnitureListChanged.Fire();
    }
    for (const auto& d : msg->DecorationList()) {
      if (d->Dguid() == 0) continue;
      OnNTF_DECORATION(*d);
      if (router) router->evt_FurnitureListChanged.Fire();
    }
    std::vector<TMBItemRecord> items;
    for (const auto& i : msg->ItemList()) {
      if (!state->KnowsItem(i->Itemid())) {
        engine::Log::Warning("opened gift: item " + std::to_string(i->Itemid()) +
                             " is not in the tables; skipped");
        continue;
      }
      // A pile named without its count keeps the count held: read as 0 it would be used up.
      if (!i->HasCnt()) {
        engine::Log::Warning("opened gift: item " + std::to_string(i->Itemid()) + " comes without its count");
        continue;
      }
      items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), std::max(0, i->Cnt())});
    }
    if (!items.empty()) state->UpdateItems(items, static_cast<int32_t>(ItemEvent::CompleteQuest));
    for (const auto& c : msg->CatList())
      if (c->Cguid() != 0) state->AddCat(TMBNetworkCatRecord(*c));
    if (msg->Menuid() != 0) {
      state->MarkBistroMenuOpened(msg->Menuid());
      if (router) router->evt_BistroMenuChanged.Fire();
    }
  }
  if (router) router->evt_NetworkRpyOpenGift.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyDeleteGifts>& msg) {
  const bool deleted = msg->Result() == M_RpyDeleteGifts::Types::Result::RESULT_SUCCESS;
  if (deleted) state->DeleteGifts(std::vector<int64_t>(msg->GguidList().begin(), msg->GguidList().end()));
  if (!router) return;
  if (deleted) router->evt_GiftListChanged.Fire();
  // The reply goes on whole, whatever its result; the gifts are already as it says.
  router->evt_NetworkRpyDeleteGift.Fire(msg.get());
}

}  // namespace tmb
