// The gift box: one page per request, a gift pushed as it arrives, opening and deleting.

#include "protocol/front/gift_list.h"

#include <algorithm>

#include "core/event_router.h"
#include "engine/log.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"

namespace tmb {

TMBGiftRecord GiftRecordOf(const Gift& g) {
  TMBGiftRecord r;
  r.gguid = g.Gguid();
  r.state = g.State();
  r.money = g.Money();
  r.cash = g.Cash();
  r.bell = g.Bell();
  r.heart = g.Heart();
  r.itemid = g.Itemid();
  r.cnt = g.Cnt();
  r.cashshopid = g.Cashshopid();
  r.message = g.Message();
  r.from_kakaoid = g.FromKakaoid();
  r.from_nickname = g.FromNickname();
  r.from_url = g.FromUrl();
  r.expire_time = g.ExpireTime();
  r.reg_time = g.RegTime();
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
  for (const TMBGiftRecord* g : gifts)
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
  if (msg->Result() != M_RpyDeleteGifts::Types::Result::RESULT_SUCCESS) return;
  state->DeleteGifts(std::vector<int64_t>(msg->GguidList().begin(), msg->GguidList().end()));
  if (router) router->evt_GiftListChanged.Fire();
}

}  // namespace tmb
