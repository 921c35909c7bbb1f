// Lucky boxes: buying one. The reply is read by the lucky box controller, which applies it.

#include "core/event_router.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

void TMBNetwork::ReqGiveLuckyBox(int32_t boxId, int32_t cash) {
  // Both fields always travel: a gem price of 0 says the box is paid otherwise.
  Send(msgid::M_ReqGiveLuckyBox, *M_ReqGiveLuckyBox::CreateBuilder().SetBoxid(boxId).SetCash(cash).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGiveLuckyBox>& msg) {
  if (router) router->evt_LuckyBoxTransactionEnded.Fire(msg.get());
}

}  // namespace tmb
