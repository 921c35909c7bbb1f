// The gift box, one page per request.

#include "protocol/front/network.h"
#include "protocol/mail.tmb.h"

namespace tmb {

void TMBNetwork::ReqGetGiftList(int64_t gguid) {
  Send(msgid::M_ReqGetGiftlist, *M_ReqGetGiftlist::CreateBuilder().SetGguid(gguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetGiftlist>& msg) {
  if (Restoring() && router) router->evt_GiftListRestored.Fire();
  // Applied whatever the result: a failed page carries no gifts and ends the paging.
  std::vector<TMBGiftRecord> gifts;
  gifts.reserve(static_cast<size_t>(msg->GiftCount()));
  for (const auto& g : msg->GiftList()) {
    TMBGiftRecord r;
    r.gguid = g->Gguid();
    r.state = g->State();
    r.money = g->Money();
    r.cash = g->Cash();
    r.bell = g->Bell();
    r.heart = g->Heart();
    r.itemid = g->Itemid();
    r.cnt = g->Cnt();
    r.cashshopid = g->Cashshopid();
    r.message = g->Message();
    r.from_kakaoid = g->FromKakaoid();
    r.from_nickname = g->FromNickname();
    r.from_url = g->FromUrl();
    r.expire_time = g->ExpireTime();
    r.reg_time = g->RegTime();
    gifts.push_back(std::move(r));
  }
  state->AddGiftPage(gifts);
  if (router) router->evt_GiftListChanged.Fire();
}

}  // namespace tmb
