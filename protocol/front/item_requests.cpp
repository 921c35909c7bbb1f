// Using a special item on a cat or a piece of furniture.

#include "protocol/front/network.h"
#include "protocol/house.tmb.h"

namespace tmb {

void TMBNetwork::ReqUseItem(int64_t iguid, int64_t cguid, int64_t fguid) {
  Send(msgid::M_ReqUseItem,
       *M_ReqUseItem::CreateBuilder().SetIguid(iguid).SetCguid(cguid).SetFguid(fguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUseItem>& msg) {
  // The special-item controller judges the result and applies the item.
  if (router) router->evt_NetworkRpyUseItem.Fire(msg.get());
}

}  // namespace tmb
