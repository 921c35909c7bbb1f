// The friend list: the player's own or that of the house's owner on screen, in pages after one
// request, each appended to the list the request emptied.

#include "enums/common.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

namespace {

TMBFriendRecord ToFriendRecord(const Friend& f) {
  TMBFriendRecord r;
  r.aguid = f.Aguid();
  r.kakaoid = f.Kakaoid();
  r.url = f.Url();
  r.nickname = f.Nickname();
  r.gender = f.Gender();
  r.attr = f.Attr();
  r.lev = f.Lev();
  r.pigcat = f.Pigcat();
  r.deco_point = f.DecoPoint();
  r.both = f.Both();
  r.bistro_menu = f.BistroMenu();
  r.bistro_point = f.BistroPoint();
  r.catcnt = f.Catcnt();
  r.birth = f.Birth();
  r.last_login_time = f.LastLoginTime();
  return r;
}

std::vector<TMBFriendRecord> ToFriendRecords(const FrozenList<MsgPtr<Friend>>& list) {
  std::vector<TMBFriendRecord> out;
  out.reserve(static_cast<size_t>(list.Count()));
  for (const auto& f : list) out.push_back(ToFriendRecord(*f));
  return out;
}

}  // namespace

// The list is emptied only when the request really went out: a request held back behind its twin, or
// one with no connection, brings no pages that would fill it again.
void TMBNetwork::ReqFriendList() {
  if (Send(msgid::M_ReqGetFriendlist, *M_ReqGetFriendlist::CreateBuilder().Build()) &&
      LastSendAdmission() == TMBSendAdmission::Sent)
    state->ClearFriends(true);
}

void TMBNetwork::ReqFriendList(const std::string& kakaoid) {
  if (Send(msgid::M_ReqGetFriendlist, *M_ReqGetFriendlist::CreateBuilder().SetKakaoid(kakaoid).Build()) &&
      LastSendAdmission() == TMBSendAdmission::Sent)
    state->ClearFriends(kakaoid == state->MyKakaoId());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFriendlist>& msg) {
  const GlobalResult result = msg->Result();
  if (result == GlobalResult::RESULT_GET_START || result == GlobalResult::RESULT_FAIL_NO_DATA) {
    const bool own = msg->Kakaoid().empty() || msg->Kakaoid() == state->MyKakaoId();
    state->AddFriendPage(own, ToFriendRecords(msg->NpcList()), ToFriendRecords(msg->FriendList()));
    if (router) router->evt_FriendListUpdated.Fire(msg->Kakaoid());
  }
  // A failed page still ends the step when it is the last, so the loading never waits on it; only the
  // last page counts as the restored list.
  if (msg->Last() > 0) {
    if (router) router->evt_GetFriendListLoadingEnded.Fire();
    if (Restoring() && router) router->evt_FriendListRestored.Fire();
  }
}

}  // namespace tmb
