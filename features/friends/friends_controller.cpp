/*
 * Carries the player's friend actions to the server and opens the windows around them. Router
 * events ask for lists, and flags keep a list already received or requested from being fetched
 * again. Follows, unfollows and invitations all pass through Send, which tries the network at once
 * and otherwise parks the action in held_. The reply to an action, or a restored session, then
 * lets the next held action of that kind go. Confirmation popups stand between the player's click
 * and Send.
 */
#include "features/friends/friends_controller.h"

#include <algorithm>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "platform/social_sdk.h"
#include "protocol/front/network.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

namespace friends_controller_detail {

TMBGlobalUserInfo* Info() {
  return GlobalUserInfo();
}

// The reply that settles each action's request.
int32_t ReplyOf(TMBControllerFriend::ActionKind kind) {
  // Each kind has a reply of its own, so an answer to a follow never releases a held unfollow or
  // invitation.
  switch (kind) {
    case TMBControllerFriend::ActionKind::Follow:
      return msgid::M_RpyAddFriend;
    case TMBControllerFriend::ActionKind::Unfollow:
      return msgid::M_RpyRemoveFriend;
    case TMBControllerFriend::ActionKind::Invite:
      return msgid::M_RpyInviteFriend;
  }
  return 0;
}

}  // namespace friends_controller_detail

namespace fcd = friends_controller_detail;

// Only the panel reference is carried over. Held actions, awaited ids and list flags start fresh,
// so a copy does not send the original's actions again.
TMBControllerFriend::TMBControllerFriend(const TMBControllerFriend& o)
    : engine::ComponentOf<TMBControllerFriend>(o), uiFriendSelection(o.uiFriendSelection) {}

void TMBControllerFriend::Awake() {
  instance_ = this;
  _router = GlobalRouter();
  Subscribe();
}

void TMBControllerFriend::OnDestroy() {
  subscriptions_.Clear();
  _router = nullptr;
  // Only the current instance clears the pointer: if a newer controller has awoken meanwhile,
  // destroying the older one leaves the newer in place.
  if (instance_.get() == this) instance_.reset();
}

void TMBControllerFriend::Subscribe() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using C = TMBControllerFriend;
  // The connection events differ in reach: the start of a reconnect clears the flags set on
  // asking, the restored session moves held actions on, and a reset of the player's info clears
  // every list flag.
  subscriptions_.On(r.evt_RequestFriendSelect, this, &C::OnRequestFriendSelect)
      .On(r.evt_RequestFriendList, this, &C::OnRequestFriendList)
      .On(r.evt_ReconnectStarted, this, &C::InvalidateRemoteLists)
      .On(r.evt_FriendListUpdated, this, &C::OnFriendListUpdated)
      .On(r.evt_GlobalMenuButtonClick, this, &C::OnGlobalMenuButtonClick)
      .On(r.evt_FriendUpdated, this, &C::OnFriendUpdated)
      .On(r.evt_NetworkPacketReceived, this, &C::OnPacketReceived)
      .On(r.evt_SessionRestored, this, &C::OnSessionRestored)
      .On(r.evt_MyInfoReset, this, &C::Reset);
}

TMBNetwork* TMBControllerFriend::Network() const {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

void TMBControllerFriend::Notice(const std::string& titleKey, const std::string& text) const {
  // The title is passed as a key and looked up here, while the text must arrive already localized.
  if (_router) _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get(titleKey), text, nullptr, false);
}

// ---- lists ----

void TMBControllerFriend::OnRequestFriendList(TMBFriendType type) {
  TMBNetwork* network = Network();
  TMBGlobalUserInfo* info = fcd::Info();
  // Both are required for every type, even the platform's friends, whose entries come from lists
  // held on the client.
  if (!network || !info) return;
  switch (type) {
    case TMBFriendType::MyFriend:
      // Marked only when the list has arrived: until then each request asks again.
      if (!_MyFriendListReceived) network->ReqFriendList();
      return;
    case TMBFriendType::Friend:
      // The flag is set in OnFriendListUpdated, on arrival, just like the one for the player's own
      // list.
      if (!_FriendListReceived) network->ReqFriendList(info->SceneInfo.KakaoId());
      return;
    case TMBFriendType::KaKaoFriend: {
      // The list is rebuilt on each request; without clearing it first, a second request would add
      // the same friends again.
      info->MyInfo.ClearKakaoFriends();
      if (!_InviteFriendsRequested) {
        network->ReqGetInviteFriend();
        // Marked only if the message really left, so a request that could not go out is made again
        // next time.
        _InviteFriendsRequested = network->LastSendWentOut();
      }
      // Friends who use the game are added before the others, and those already followed are left
      // out.
      for (const auto* source : {&TMBGlobalUserInfo::sdkAppFriends, &TMBGlobalUserInfo::sdkOtherFriends})
        for (const TMBKakaoFriend& f : (*source)())
          if (!info->MyInfo.FindFriend(f.userId)) info->MyInfo.AddKakaoFriend(f);
      // Fired at once, without waiting for the invitation data, because the rows come from the
      // client's own lists.
      if (_router) _router->evt_KakaoFriendListUpdated.Fire();
      return;
    }
    case TMBFriendType::Recommended:
      if (_RecommendedListRequested) return;
      network->ReqRecommendFriendList();
      // Marked on asking, not on arrival, so reopening the tab does not send a second request
      // while the first is pending.
      _RecommendedListRequested = true;
      return;
    case TMBFriendType::Follower:
      if (_FollowerListRequested) return;
      network->ReqFollowerList();
      _FollowerListRequested = true;
      return;
  }
}

void TMBControllerFriend::InvalidateRemoteLists() {
  // These two flags are set before any answer arrives, and the answer may be lost with the
  // connection; clearing them lets the lists be asked for again. The flags set on arrival stay,
  // since those lists are already here.
  _RecommendedListRequested = false;
  _FollowerListRequested = false;
}

void TMBControllerFriend::Reset() {
  _InviteFriendsRequested = false;
  _MyFriendListReceived = false;
  _FriendListReceived = false;
  _RecommendedListRequested = false;
  _FollowerListRequested = false;
}

void TMBControllerFriend::OnFriendListUpdated(const std::string& kakaoId) {
  TMBGlobalUserInfo* info = fcd::Info();
  // An empty id stands for the player's own list, just as the own id does; any other id marks the
  // list of the house's owner.
  if (kakaoId.empty() || (info && kakaoId == info->MyInfo.KakaoId()))
    _MyFriendListReceived = true;
  else
    _FriendListReceived = true;
}

void TMBControllerFriend::OnFriendUpdated(TMBFriendProperty* updated) {
  // A followed player who follows back is no follower any more.
  if (!updated || !updated->isBoth) return;
  if (TMBGlobalUserInfo* info = fcd::Info()) info->MyInfo.RemoveFollwer(updated->kakaoid);
}

// ---- following ----

void TMBControllerFriend::AddFriend(const std::string& kakaoId) {
  TMBGlobalUserInfo* info = fcd::Info();
  if (!info) return;
  // White space of any script is no id: a wide space alone names nobody.
  if (TMBGlobalUtil::IsBlank(kakaoId)) {
    Notice("@GlobalPopupTitle", TMBLocalization::Get("@FriendAddEmptyNickName"));
    return;
  }
  const auto count = static_cast<int32_t>(info->MyInfo.Friends().size());
  const TMBLevelData* row =
      TMBMetaDataBinder::instance().levelTableMetaData().GetLevelTable(info->MyInfo.Level());
  // A level without a table row uses the default limit, and the level check below then adds
  // nothing to the check before it.
  const int32_t limit = row ? row->friendCount : DefaultFriendLimit;
  // The overall limit is checked before the level's, so a player beyond both is told about the
  // overall one.
  if (count > DefaultFriendLimit) {
    Notice("@AddFriendFailedTooManyTitle", TMBLocalization::Get("@AddFriendFailedMaxLimit"));
    return;
  }
  if (count > limit) {
    Notice("@AddFriendFailedTooManyTitle", TMBLocalization::Get("@AddFriendFailedLevelLimit"));
    return;
  }
  // The first list that knows the player names them.
  for (TMBFriendPtr f : {info->MyInfo.FindRecommendFriend(kakaoId), info->MyInfo.FindFollwer(kakaoId),
                         info->MyInfo.FindFriend(kakaoId), info->SceneInfo.FindFriend(kakaoId)}) {
    // All four lookups have already run when the loop starts; their order decides only whose
    // nickname and picture are shown.
    if (!f) continue;
    PopUpAdd(f->kakaoid, f->kakaoNickName, f->kakaoProfilePictureUrl);
    return;
  }
  // Known profiles come after the lists. An entry supplies a nickname and a picture, so the id is
  // the caller's.
  if (auto p = info->MyInfo.userProfiles.find(kakaoId); p != info->MyInfo.userProfiles.end()) {
    PopUpAdd(kakaoId, p->second.nickname, p->second.url);
    return;
  }
  if (const std::optional<TMBKakaoFriend> k = GetKakaoFriend(kakaoId)) {
    PopUpAdd(k->userId, k->nickname, k->profileImageUrl);
    return;
  }
  // Nobody knows the id: no confirmation opens and the player sees nothing, only the log tells.
  engine::Log::Warning("follow: no list knows \"" + kakaoId + "\"");
}

// The confirmations' name label draws markup: the other player's nickname goes in as written.
std::string TMBControllerFriend::ShownNickname(const std::string& kakaoId, const std::string& nickname) {
  // Escaping comes last, so it covers whichever name GetDisplayNickName chooses: a nickname such
  // as <b>Al shows its brackets instead of turning bold.
  return TMBMarkup::Escape(GetDisplayNickName(kakaoId, nickname));
}

void TMBControllerFriend::PopUpAdd(const std::string& kakaoId, const std::string& nickname,
                                   const std::string& url) {
  _currentKakaoId = kakaoId;
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  if (!windows) return;
  // The values are given by position: id, shown name, picture address, then this controller as a
  // plain Component pointer. The removal window below gets no picture address, so its controller
  // comes third.
  windows->EnqueueWindow(
      TMBControllerModalWindow::Types::FriendAddConfirm,
      std::make_shared<TMBWindowData>(TMBWindowData{kakaoId, ShownNickname(kakaoId, nickname), url,
                                                    static_cast<engine::Component*>(this)}));
}

void TMBControllerFriend::PopUpRemove(const std::string& kakaoId, const std::string& nickname) {
  _currentKakaoId = kakaoId;
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  if (!windows) return;
  windows->EnqueueWindow(
      TMBControllerModalWindow::Types::FriendRemoveConfirm,
      std::make_shared<TMBWindowData>(
          TMBWindowData{kakaoId, ShownNickname(kakaoId, nickname), static_cast<engine::Component*>(this)}));
}

void TMBControllerFriend::ConfirmAdd(const std::string& kakaoId) {
  // Uses the id handed in and not _currentKakaoId, so a confirmation opened later cannot redirect
  // this one.
  Send(ActionKind::Follow, kakaoId);
}

void TMBControllerFriend::ConfirmRemove(const std::string& kakaoId) {
  Send(ActionKind::Unfollow, kakaoId);
}

void TMBControllerFriend::OnClickAddFriendInFriendHome() {
  TMBGlobalUserInfo* info = fcd::Info();
  // In the player's own house there is nobody to follow. Elsewhere the house's owner is described
  // by SceneInfo, so no list is searched.
  if (!info || info->IsMyScene()) return;
  const auto& shown = info->SceneInfo;
  PopUpAdd(shown.KakaoId(), shown.KakaoName(), shown.KakaoProfileImageURL());
}

// ---- held actions ----

bool TMBControllerFriend::TrySend(ActionKind kind, const std::string& kakaoId) {
  TMBNetwork* network = Network();
  if (!network) return false;
  switch (kind) {
    case ActionKind::Follow:
      network->ReqAddFriend(kakaoId);
      break;
    case ActionKind::Unfollow:
      network->ReqRemoveFriend(kakaoId);
      break;
    case ActionKind::Invite:
      network->ReqInviteFriend(kakaoId);
      break;
  }
  // This tells about the latest send, so it has to be read before anything else is sent.
  const bool out = network->LastSendWentOut();
  // The id is remembered only if the message left; an action that stayed behind is found in held_
  // instead. Invitations have no such slot, so Send does not filter repeated ones.
  if (out && kind == ActionKind::Follow) followAwaited_ = kakaoId;
  if (out && kind == ActionKind::Unfollow) unfollowAwaited_ = kakaoId;
  return out;
}

void TMBControllerFriend::Send(ActionKind kind, const std::string& kakaoId) {
  // A second follow or unfollow of the friend while the first is on its way or waits would be
  // refused as made.
  if (kind == ActionKind::Follow || kind == ActionKind::Unfollow) {
    const std::string& onItsWay = kind == ActionKind::Follow ? followAwaited_ : unfollowAwaited_;
    // An empty slot means nothing is awaited; without that test an empty id would match it. Follow
    // and unfollow have separate slots, so unfollowing a friend is not blocked by a follow still
    // under way.
    const bool awaited = !onItsWay.empty() && kakaoId == onItsWay;
    const bool held = std::any_of(held_.begin(), held_.end(), [kind, &kakaoId](const HeldAction& a) {
      return a.kind == kind && a.kakaoId == kakaoId;
    });
    if (awaited || held) return;
  }
  // Behind a held one of its kind it waits its turn, so the actions go in the order the player took.
  const bool queued =
      std::any_of(held_.begin(), held_.end(), [kind](const HeldAction& a) { return a.kind == kind; });
  // Say a follow of A has left and one of B could not: B is held, and a follow of C joins behind
  // it without being tried. The reply for A sends B, and the reply for B sends C.
  if (!queued && TrySend(kind, kakaoId)) return;
  held_.push_back({kind, kakaoId});
}

void TMBControllerFriend::SendNextHeld(ActionKind kind) {
  // The list mixes the kinds, so the oldest of this kind need not be at the front.
  auto it = std::find_if(held_.begin(), held_.end(), [kind](const HeldAction& a) { return a.kind == kind; });
  if (it == held_.end()) return;
  // The id is copied and the entry searched for again after sending, so neither relies on a
  // reference or iterator into held_ that a change to the list would spoil.
  const std::string id = it->kakaoId;
  // The entry goes only once its message has left; otherwise it keeps its place and is tried again
  // at the next reply or restored session.
  if (TrySend(kind, id))
    held_.erase(
        std::find_if(held_.begin(), held_.end(), [kind](const HeldAction& a) { return a.kind == kind; }));
}

void TMBControllerFriend::OnPacketReceived(int32_t id) {
  // Told after the filter has settled the reply's pair: the next of that kind may go now.
  if (id == msgid::M_RpyAddFriend) followAwaited_.clear();
  if (id == msgid::M_RpyRemoveFriend) unfollowAwaited_.clear();
  // The awaited ids must be cleared before this, because a successful send here stores the new
  // one; clearing afterwards would wipe it and let a duplicate through.
  for (ActionKind kind : {ActionKind::Follow, ActionKind::Unfollow, ActionKind::Invite})
    if (fcd::ReplyOf(kind) == id) SendNextHeld(kind);
}

void TMBControllerFriend::OnSessionRestored() {
  // The reconnect forgot the pairs that waited: every kind may go again.
  followAwaited_.clear();
  unfollowAwaited_.clear();
  // At most one action of each kind leaves here; the rest follow one by one as the replies come
  // in.
  for (ActionKind kind : {ActionKind::Follow, ActionKind::Unfollow, ActionKind::Invite}) SendNextHeld(kind);
}

// ---- invitations ----

void TMBControllerFriend::Invite(const std::string& kakaoId, const std::string& nickname) {
  TMBGlobalUserInfo* info = fcd::Info();
  if (!info) return;
  const auto& constants = TMBMetaDataBinder::instance().constTableMetaData();
  // With a maximum of 20, a count of 19 may still invite and a count of 20 is refused.
  if (info->MyInfo.DailyInviteCount >= constants.GetConstantInt("MAX_INVITE_DAILY_COUNT")) {
    Notice("@InviteFriendFailedTitle", TMBFormat(TMBLocalization::Get("@InviteFriendDailyFailed"),
                                                 constants.GetConstantString("MAX_INVITE_DAILY_COUNT")));
    return;
  }
  // The OK click brings no id, so the receiver waits in this field, which PopUpAdd and PopUpRemove
  // write as well.
  _currentKakaoId = kakaoId;
  if (!_router) return;
  // The popup can outlive the controller; pressing OK then does nothing.
  engine::ObjectRef<TMBControllerFriend> self(this);
  // The nickname is the friend's own text: it shows as written, never as markup.
  _router->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@InviteFriendTitle"),
                                      TMBFormat(TMBLocalization::Get("@FriendInviteDesc"),
                                                TMBMarkup::Escape(GetDisplayNickName(kakaoId, nickname))),
                                      std::make_shared<TMBUIOKProcedure>([self] {
                                        if (TMBControllerFriend* c = self.get())
                                          c->OnClickSendKakaoInvitation();
                                      }),
                                      static_cast<TMBUIWindowOKCancel_AutoCloseTag>(0), std::any(), true);
}

void TMBControllerFriend::OnClickSendKakaoInvitation() {
  sendFriendInvite();
}

void TMBControllerFriend::sendFriendInvite() {
  platform::SocialSdk* sdk = platform::SocialSdk::Instance();
  if (!sdk) return;
  // The answer is for the friend the message went to, whoever is asked for next.
  const std::string receiver = _currentKakaoId;
  engine::ObjectRef<TMBControllerFriend> self(this);
  // The server is told of the invitation only from the success callback, so a message the platform
  // refuses never reaches Send.
  sdk->SendLinkMessage(
      InviteTemplateId, receiver, "", InviteExecuteParameters, {},
      [self, receiver] {
        if (TMBControllerFriend* c = self.get()) c->InviteSent(receiver);
      },
      [self](const std::string& status, const std::string& message) {
        if (TMBControllerFriend* c = self.get()) c->onSendImageMessageError(status, message);
      });
}

void TMBControllerFriend::onSendImageMessageComplete() {
  // With no receiver passed in, this takes the current id, unlike the callback above, which keeps
  // the one it was sent for.
  InviteSent(_currentKakaoId);
}

void TMBControllerFriend::InviteSent(const std::string& kakaoId) {
  // The player hears of it with the server's answer.
  Send(ActionKind::Invite, kakaoId);
}

// Only an exact match counts: -9798 gives @KakaoInviteFailed_M9798 and 8 gives
// @KakaoInviteFailed_8. An unlisted status gives an empty key, which the caller has to handle.
std::string TMBControllerFriend::InviteFailureKey(const std::string& status) {
  static constexpr const char* kStatuses[] = {"8",    "10",   "-9798", "-1000", "-451", "-400",
                                              "-200", "-100", "-32",   "-31",   "-17",  "-16",
                                              "-15",  "-14",  "-13",   "-12",   "-11",  "-10"};
  for (const char* s : kStatuses) {
    if (status != s) continue;
    // A leading minus is written as the letter M.
    std::string key = "@KakaoInviteFailed";
    key += '_';
    key += status.front() == '-' ? "M" + status.substr(1) : status;
    return key;
  }
  return {};
}

void TMBControllerFriend::onSendImageMessageError(const std::string& status, const std::string&) {
  // Status 0 ends without a notice.
  if (status == "0") return;
  const std::string key = InviteFailureKey(status);
  // An unlisted status such as 500 shows the general text followed by (500), so the number is
  // still visible to the player.
  Notice("@GlobalPopupTitle", key.empty() ? TMBLocalization::Get("@KakaoInviteFailed") + " (" + status + ")"
                                          : TMBLocalization::Get(key));
}

// ---- windows ----

void TMBControllerFriend::OnClickOpenFriendList() {
  if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
    windows->Open(TMBControllerFullScreenWindow::Types::FriendList);
}

void TMBControllerFriend::OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type) {
  // The event comes for every menu button; the others are ignored here.
  if (type == TMBUIGlobalMenuButton_Types::Friend) OnClickOpenFriendList();
}

void TMBControllerFriend::OpenFriendSelectionUI() {
  engine::SceneObject* panel = uiFriendSelection.get();
  // Without a panel nothing opens, and the opening event is not fired either.
  if (!panel) return;
  TMBUIOpenCloseAnimation::Open(panel);
  if (_router) _router->evt_ModalWindowOpened.Fire(panel);
}

void TMBControllerFriend::CloseFriendSelectionUI() {
  if (engine::SceneObject* panel = uiFriendSelection.get()) TMBUIOpenCloseAnimation::Close(panel);
}

}  // namespace tmb
