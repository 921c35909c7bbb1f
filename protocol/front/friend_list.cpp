// The friend list: the player's own or that of the house's owner on screen, in pages after one
// request, each appended to the list the request emptied. Beside it the lists around it: followed
// players refreshed one by one, the recommended players, the followers, and following and
// unfollowing, with the server's push when another player follows or stops.

#include "core/text.h"
#include "engine/log.h"
#include "enums/common.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

namespace {

// Only the fields sent: a refresh that leaves one out keeps the held value.
TMBFriendRecord ToFriendRecord(const Friend& f) {
  TMBFriendRecord r;
  r.kakaoid = f.Kakaoid();
  if (f.HasAguid()) r.aguid = f.Aguid();
  if (f.HasUrl()) r.url = f.Url();
  if (f.HasNickname()) r.nickname = f.Nickname();
  if (f.HasGender()) r.gender = f.Gender();
  if (f.HasAttr()) r.attr = f.Attr();
  if (f.HasLev()) r.lev = f.Lev();
  if (f.HasPigcat()) r.pigcat = f.Pigcat();
  if (f.HasDecoPoint()) r.deco_point = f.DecoPoint();
  if (f.HasBoth()) r.both = f.Both();
  if (f.HasBistroMenu()) r.bistro_menu = f.BistroMenu();
  if (f.HasBistroPoint()) r.bistro_point = f.BistroPoint();
  if (f.HasCatcnt()) r.catcnt = f.Catcnt();
  if (f.HasBirth()) r.birth = f.Birth();
  if (f.HasLastLoginTime()) r.last_login_time = f.LastLoginTime();
  return r;
}

std::vector<TMBFriendRecord> ToFriendRecords(const FrozenList<MsgPtr<Friend>>& list) {
  std::vector<TMBFriendRecord> out;
  out.reserve(static_cast<size_t>(list.Count()));
  for (const auto& f : list) out.push_back(ToFriendRecord(*f));
  return out;
}

bool ListDelivered(GlobalResult result) {
  return result == GlobalResult::RESULT_GET_START || result == GlobalResult::RESULT_FAIL_NO_DATA;
}

void SkippedUnknown(const char* what, const std::string& kakaoid) {
  engine::Log::Warning(std::string(what) + ": no such player held (\"" + kakaoid + "\"), skipped");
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
  if (ListDelivered(msg->Result())) {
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

void TMBNetwork::ReqRefreshFriendList(const std::vector<std::string>& kakaoids) {
  auto b = M_ReqRefreshFriendlist::CreateBuilder();
  for (const std::string& id : kakaoids) b.AddKakaoid(id);
  Send(msgid::M_ReqRefreshFriendlist, *b.Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRefreshFriendlist>& msg) {
  // The result is not looked at: the records tell what is fresh.
  for (const auto& f : msg->FriendList()) {
    TMBFriendProperty* entry = state->RefreshFriend(ToFriendRecord(*f));
    if (!entry) {
      SkippedUnknown("friend refresh", f->Kakaoid());
      continue;
    }
    if (router) router->evt_FriendUpdated.Fire(entry);
  }
}

void TMBNetwork::ReqRecommendFriendList() {
  Send(msgid::M_ReqGetRecommendFriendlist, *M_ReqGetRecommendFriendlist::CreateBuilder().Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetRecommendFriendlist>& msg) {
  if (!ListDelivered(msg->Result())) {
    showErrorMessage(M_RpyGetRecommendFriendlist::MsgFieldNumber, static_cast<int32_t>(msg->Result()));
    return;
  }
  state->SetRecommendFriends(ToFriendRecords(msg->FriendList()));
  if (router) router->evt_RecommendFriendListUpdated.Fire();
}

void TMBNetwork::ReqFollowerList() {
  Send(msgid::M_ReqGetFollowerlist, *M_ReqGetFollowerlist::CreateBuilder().Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFollowerlist>& msg) {
  if (!ListDelivered(msg->Result())) return;
  state->SetFollowers(ToFriendRecords(msg->FollowerList()));
  if (router) router->evt_FollowerListUpdated.Fire();
}

void TMBNetwork::ReqAddFriend(const std::string& kakaoid) {
  Send(msgid::M_ReqAddFriend, *M_ReqAddFriend::CreateBuilder().SetKakaoid(kakaoid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyAddFriend>& msg) {
  using Result = M_RpyAddFriend::Types::Result;
  const std::string& id = msg->Friend().Kakaoid();
  auto notice = [this](const char* key) {
    if (router)
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get(key),
                                       nullptr, false);
  };
  // The Kakao friend the server turned down is not offered again.
  auto dropKakaoFriend = [this, &id] {
    if (!id.empty()) state->RemoveKakaoFriend(id);
    if (router) router->evt_KakaoFriendListUpdated.Fire();
  };
  switch (msg->Result()) {
    case Result::RESULT_SUCCESS:
      // A success without the followed player's record has nothing to add.
      if (!msg->HasFriend() || id.empty()) {
        engine::Log::Warning("follow answered without the followed player's record");
        return;
      }
      state->FollowAccepted(ToFriendRecord(msg->Friend()));
      if (!router) return;
      router->evt_FriendListUpdated.Fire(std::string());
      router->evt_RecommendFriendListUpdated.Fire();
      router->evt_KakaoFriendListUpdated.Fire();
      router->evt_FollowerListUpdated.Fire();
      router->evt_FriendAdded.Fire(id);
      return;
    case Result::RESULT_FAIL_ALREADY_FRIEND:
      notice("@FriendAddAlreadyFriend");
      dropKakaoFriend();
      return;
    case Result::RESULT_FAIL_ALREADY_MAX_FRIEND:
      notice("@FriendAddAlreadyMaxFriend");
      dropKakaoFriend();
      return;
    case Result::RESULT_FAIL_CANT_FIND_KAKAOID:
      notice("@FriendAddCantFind");
      dropKakaoFriend();
      return;
    case Result::RESULT_FAIL_CANT_GUEST_USER:
      notice("@FriendAddGuestUnavailable");
      return;
    case Result::RESULT_FAIL_NOT_ENOUGH_LEVEL:
      notice("@AddFriendFailedLevelLimit");
      return;
    default:
      return;
  }
}

void TMBNetwork::ReqRemoveFriend(const std::string& kakaoid) {
  Send(msgid::M_ReqRemoveFriend, *M_ReqRemoveFriend::CreateBuilder().SetKakaoid(kakaoid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRemoveFriend>& msg) {
  if (msg->Result() != M_RpyRemoveFriend::Types::Result::RESULT_SUCCESS) return;
  // The reply names the player unfollowed, whatever the request named.
  const std::string& id = msg->Kakaoid();
  if (state->MoveMutualFriendToFollowers(id) && router) router->evt_FollowerListUpdated.Fire();
  if (!state->RemoveFriend(id)) SkippedUnknown("unfollow", id);
  // Told even for an id not held: the screens draw the list again as the server now has it.
  if (router) router->evt_FriendListUpdated.Fire(id);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFollower>& msg) {
  if (msg->HasAddFollower()) {
    const TMBFriendRecord r = ToFriendRecord(msg->AddFollower());
    if (r.kakaoid.empty()) {
      SkippedUnknown("new follower", r.kakaoid);
    } else if (state->SetFriendMutual(r.kakaoid, true)) {
      if (router) router->evt_FriendListUpdated.Fire(r.kakaoid);
    } else {
      state->AddFollower(r);
      if (router) router->evt_FollowerListUpdated.Fire();
    }
  }
  if (msg->HasRemoveFollower()) {
    const std::string& id = msg->RemoveFollower();
    const bool followed = state->SetFriendMutual(id, false);
    if (followed && router) router->evt_FriendListUpdated.Fire(id);
    if (!state->RemoveFollower(id) && !followed) SkippedUnknown("follower gone", id);
    // Found or not, the follower list is told.
    if (router) router->evt_FollowerListUpdated.Fire();
  }
}

}  // namespace tmb
