// The components (dishes) of the player's current pig cat.

#include <algorithm>

#include "engine/log.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"
#include "protocol/pigcat.tmb.h"

namespace tmb {

void TMBNetwork::ReqGetPigCatComponentlist() {
  Send(msgid::M_ReqGetPigCatComponentlist, *M_ReqGetPigCatComponentlist::CreateBuilder().Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetPigCatComponentlist>& msg) {
  if (Restoring() && router) router->evt_PigcatComponentListRestored.Fire();
  std::vector<TMBPigCatComponentRecord> components;
  components.reserve(static_cast<size_t>(msg->ComponentCount()));
  for (const auto& c : msg->ComponentList()) {
    // A dish the table lacks has no price; the windows could not show or pay for it.
    if (!state->KnowsPigCatDish(c->Itemid())) {
      engine::Log::Warning("Pig-cat component " + std::to_string(c->Pcguid()) + " asks for item " +
                           std::to_string(c->Itemid()) + ", which the pig-cat table lacks; skipped");
      continue;
    }
    components.push_back(TMBPigCatComponentRecord{c->Pcguid(), c->Itemid(), c->Cnt(), c->Complete(),
                                                  c->Help(), c->FromKakaoid(), c->FromNickname(),
                                                  c->FromUrl()});
  }
  std::stable_sort(components.begin(), components.end(),
                   [](const auto& a, const auto& b) { return a.pcguid < b.pcguid; });
  state->SetPigCatComponents(components);
  if (router) router->evt_PigCatComponentListChanged.Fire();
}

}  // namespace tmb
