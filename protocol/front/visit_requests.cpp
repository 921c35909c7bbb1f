// The visit of a friend's house: the request, its reply and the three pushes that deliver the house.
// The visit controller of the game scene stores what they carry; the last furniture push switches the
// house shown.

#include "core/text.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

void TMBNetwork::ReqVisitFriend(const std::string& visit_kakaoid) {
  Send(msgid::M_ReqVisitFriend, *M_ReqVisitFriend::CreateBuilder().SetKakaoid(visit_kakaoid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyVisitFriend>& msg) {
  using Result = M_RpyVisitFriend::Types::Result;
  const Result result = msg->Result();
  if (result == Result::RESULT_FAIL_CANT_FIND_KAKAOID) {
    showErrorMessage(TMBLocalization::Get("@DeleteAccountUser"), M_RpyVisitFriend::MsgFieldNumber,
                     static_cast<int32_t>(result));
  } else if (result != Result::RESULT_SUCCESS) {
    showErrorMessage(M_RpyVisitFriend::MsgFieldNumber, static_cast<int32_t>(result));
  }
  // The visit controller stores a successful reply only.
  if (router) router->evt_NetworkRpyVisitFriend.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFriendRoom>& msg) {
  if (router) router->evt_NetworkNtfFriendRoom.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFriendCat>& msg) {
  if (router) router->evt_NetworkNtfFriendCat.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFriendFurniture>& msg) {
  if (router) router->evt_NetworkNtfFriendFurniture.Fire(msg.get());
  if (msg->Last() != 1) return;
  if (router) router->evt_StoreFriendInfoEnded.Fire();
  if (router) router->evt_GameSceneRequested.Fire();
}

}  // namespace tmb
