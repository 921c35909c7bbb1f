// The help lists: the helps friends gave in the player's tree and those the player gave today.

#include "enums/common.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

void TMBNetwork::ReqGetHelplist() {
  Send(msgid::M_ReqGetHelplist, *M_ReqGetHelplist::CreateBuilder().Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetHelplist>& msg) {
  const GlobalResult result = msg->Result();
  // The lists are rebuilt whole from a delivered list; a failed reply leaves what is held.
  if (result == GlobalResult::RESULT_SUCCESS || result == GlobalResult::RESULT_GET_START ||
      result == GlobalResult::RESULT_FAIL_NO_DATA) {
    std::vector<TMBHelpRecord> helps;
    helps.reserve(static_cast<size_t>(msg->HelpCount()));
    for (const auto& h : msg->HelpList())
      helps.push_back(
          TMBHelpRecord{h->FromKakaoid(), h->FromNickname(), h->FromUrl(), h->Hguid(), h->Itemid()});
    std::vector<TMBMyHelpRecord> mine;
    mine.reserve(static_cast<size_t>(msg->MyHelpCount()));
    for (const auto& h : msg->MyHelpList())
      mine.push_back(TMBMyHelpRecord{h->Kakaoid(),
                                     std::vector<int32_t>(h->ItemidList().begin(), h->ItemidList().end())});
    state->SetHelpLists(helps, mine, msg->ExpireTime());
  }
  if (!router) return;
  router->evt_GetHelpListReceived.Fire(msg.get());
  router->evt_GetHelpListLoadingEnded.Fire();
  if (Restoring()) router->evt_HelpListRestored.Fire();
}

}  // namespace tmb
