// The help lists and the helps themselves: the helps friends gave in the player's tree and those the
// player gave today, a friend's received helps, helping a friend, and collecting a help's reward.
// The friend-help controller judges every reply; only the own list is applied here.

#include <optional>

#include "enums/common.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

void TMBNetwork::ReqGetHelplist() {
  Send(msgid::M_ReqGetHelplist, *M_ReqGetHelplist::CreateBuilder().Build());
}

void TMBNetwork::ReqGetFriendHelplist(const std::string& kakaoid) {
  Send(msgid::M_ReqGetFriendHelplist, *M_ReqGetFriendHelplist::CreateBuilder().SetKakaoid(kakaoid).Build());
}

void TMBNetwork::ReqHelpFriend(const std::string& kakaoid, int32_t itemid) {
  Send(msgid::M_ReqHelpFriend,
       *M_ReqHelpFriend::CreateBuilder().SetKakaoid(kakaoid).SetItemid(itemid).Build());
}

bool TMBNetwork::ReqRewardHelp(int64_t hguid) {
  return Send(msgid::M_ReqRewardHelp, *M_ReqRewardHelp::CreateBuilder().SetHguid(hguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetHelplist>& msg) {
  // Only a delivered list (RESULT_GET_START) replaces what is held; any other answer leaves it.
  if (msg->Result() == GlobalResult::RESULT_GET_START) {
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
    state->SetHelpLists(helps, mine, msg->HasExpireTime() ? std::optional(msg->ExpireTime()) : std::nullopt);
  }
  if (!router) return;
  router->evt_GetHelpListReceived.Fire(msg.get());
  router->evt_GetHelpListLoadingEnded.Fire();
  if (Restoring()) router->evt_HelpListRestored.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFriendHelplist>& msg) {
  if (router) router->evt_NetworkRpyGetFriendHelpList.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyHelpFriend>& msg) {
  if (router) router->evt_NetworkRpyHelpFriend.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfHelp>& msg) {
  if (router) router->evt_NetworkNtfHelp.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRewardHelp>& msg) {
  if (router) router->evt_NetworkRpyRewardHelp.Fire(msg.get());
}

}  // namespace tmb
