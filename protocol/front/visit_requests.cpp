// The visit of a friend's house: the request, its reply and the three pushes that deliver the house.
// The visit controller of the game scene stores what they carry; the last furniture push switches the
// house shown.

#include "core/text.h"
#include "engine/log.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/bistro_port.h"
#include "protocol/front/network.h"
#include "protocol/front/visit_port.h"

namespace tmb {

TMBFriendDataRecord FriendDataRecordOf(const FriendData& d) {
  TMBFriendDataRecord r;
  r.aguid = d.Aguid();
  r.kakaoid = d.Kakaoid();
  r.nickname = d.Nickname();
  r.url = d.Url();
  r.message = d.Message();
  r.gender = d.Gender();
  r.flags = d.Flags();
  r.lev = d.Lev();
  r.deco_point = d.DecoPoint();
  r.birth = d.Birth();
  for (const auto& u : d.ProfileUrlList()) r.profile_url.push_back(u);
  r.pigcat_state = d.PigcatState();
  r.pigcat_expire_time = d.PigcatExpireTime();
  r.bistro_expire_time = d.BistroExpireTime();
  for (const auto& m : d.BistroMenuList()) r.bistro_menu.push_back({m->Menuid(), m->ExpireTime()});
  for (const auto& o : d.BistroOrderList()) r.bistro_order.push_back(BistroOrderRecordOf(*o));
  return r;
}

void TMBNetwork::ReqVisitFriend(const std::string& visit_kakaoid) {
  Send(msgid::M_ReqVisitFriend, *M_ReqVisitFriend::CreateBuilder().SetKakaoid(visit_kakaoid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyVisitFriend>& msg) {
  using Result = M_RpyVisitFriend::Types::Result;
  const Result result = msg->Result();
  if (result == Result::RESULT_FAIL_CANT_FIND_KAKAOID) {
    showErrorMessage(TMBLocalization::Get("@DeleteAccountUser"), M_RpyVisitFriend::MsgFieldNumber,
                     static_cast<int32_t>(result));
    return;
  }
  // A success without the friend's record is told as the failure it is: filled from nothing, the
  // scene would belong to no one (id 0, no name) and the visit would go on into that house.
  if (result != Result::RESULT_SUCCESS || !msg->HasFriendData()) {
    if (result == Result::RESULT_SUCCESS)
      engine::Log::Warning("A visit answered without the friend's record");
    showErrorMessage(M_RpyVisitFriend::MsgFieldNumber, static_cast<int32_t>(result));
    return;
  }
  state->FillVisitedPlayer(FriendDataRecordOf(msg->FriendData()));
  if (TMBFriendHouseStore* visit = controllerVisitFriend()) visit->StoreFriendProperties(*msg);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFriendRoom>& msg) {
  if (TMBFriendHouseStore* visit = controllerVisitFriend()) visit->StoreFriendRooms(*msg);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFriendCat>& msg) {
  if (TMBFriendHouseStore* visit = controllerVisitFriend()) {
    visit->StoreFriendCats(*msg);
    visit->StoreFriendSeeds(*msg);
  }
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFriendFurniture>& msg) {
  if (TMBFriendHouseStore* visit = controllerVisitFriend()) visit->StoreFriendFurnitures(*msg);
  if (msg->Last() != 1 || !router) return;
  router->evt_StoreFriendInfoEnded.Fire();
  router->evt_GameSceneRequested.Fire();
}

}  // namespace tmb
