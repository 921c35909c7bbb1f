// Invitations of Kakao friends: the list of those already invited, and telling the server of an
// invitation the Kakao message has carried, whose reply brings the counters and any reward.

#include "core/text.h"
#include "enums/common.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/gift_list.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/mail.tmb.h"

namespace tmb {

void TMBNetwork::ReqGetInviteFriend() {
  Send(msgid::M_ReqGetInviteFriendlist, *M_ReqGetInviteFriendlist::CreateBuilder().Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetInviteFriendlist>& msg) {
  if (msg->Result() != GlobalResult::RESULT_GET_START) return;
  std::vector<TMBInviteFriendRecord> invited;
  invited.reserve(static_cast<size_t>(msg->InviteFriendCount()));
  for (const auto& f : msg->InviteFriendList()) invited.push_back({f->Kakaoid(), f->RegTime()});
  state->SetInviteFriends(invited);
  if (router) router->evt_InviteFriendListUpdated.Fire();
}

void TMBNetwork::ReqInviteFriend(const std::string& kakaoid) {
  Send(msgid::M_ReqInviteFriend, *M_ReqInviteFriend::CreateBuilder().SetKakaoid(kakaoid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyInviteFriend>& msg) {
  using Result = M_RpyInviteFriend::Types::Result;
  auto notice = [this](const std::string& text, bool positive) {
    if (router)
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, positive);
  };
  const Result result = msg->Result();
  // The player hears of the invitation once the server has counted it, and of a refusal too: the
  // Kakao message alone does not make it an invitation.
  if (result != Result::RESULT_SUCCESS) {
    switch (result) {
      case Result::RESULT_FAIL_ALREADY_INVITED:
        notice(TMBLocalization::Get("@InviteFriendAlreadyInvited"), false);
        break;
      case Result::RESULT_FAIL_ALREADY_FULL_DAILY_COUNT:
        notice(TMBLocalization::Get("@InviteFriendDailyFull"), false);
        break;
      case Result::RESULT_FAIL_ALREADY_FULL_MONTHLY_COUNT:
        notice(TMBLocalization::Get("@InviteFriendMonthlyFull"), false);
        break;
      default:
        showErrorMessage(TMBLocalization::Get("@InviteFriendRefused"), M_RpyInviteFriend::MsgFieldNumber,
                         static_cast<int32_t>(result));
        break;
    }
    return;
  }
  notice(TMBLocalization::Get("@KakaoInviteSucceeded"), false);
  // Only what the reply carries is applied; its heart limit and refill time are not the client's.
  TMBBalanceRecord totals = TMBReplyTotals(*msg);
  totals.maxHeart.reset();
  totals.heartTime.reset();
  state->ApplyBalances(totals);
  if (msg->HasGift()) {
    if (router)
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@InviteFriendRewardTitle"),
                                       TMBLocalization::Get("@InviteFriendRewardDesc"), nullptr, true);
    state->AddGift(GiftRecordOf(msg->Gift()));
    if (router) router->evt_GiftListChanged.Fire();
  }
  TMBInviteCounters counters;
  if (msg->HasInviteCnt()) counters.invite = msg->InviteCnt();
  if (msg->HasDailyInviteCnt()) counters.daily = msg->DailyInviteCnt();
  if (msg->HasMonthlyInviteCnt()) counters.monthly = msg->MonthlyInviteCnt();
  if (msg->HasResetInviteDay()) counters.resetDay = msg->ResetInviteDay();
  state->ApplyInviteCounters(counters);
  if (msg->HasInviteFriend()) {
    state->AddInviteFriend({msg->InviteFriend().Kakaoid(), msg->InviteFriend().RegTime()});
    if (router) router->evt_InviteFriendListUpdated.Fire();
  }
}

}  // namespace tmb
