#pragma once

// The one controller through which the screens ask for friend lists and the player follows,
// unfollows and invites. A list is asked of the server at most once while it is known (the own and
// the shown player's lists until the next log-in, the recommended and follower lists until the next
// reconnect); the platform's friends not yet followed are gathered from its SDK. A follow or an
// unfollow goes out once the player has confirmed it in its window; an invitation once the player has
// agreed to it and the platform's message has gone.
//
// A follow, unfollow or invitation that the packet filter holds back behind an earlier one of its
// kind, or that finds no connection, waits here and goes out when that earlier one has been answered
// (or the session is restored after a reconnect); none is lost. A follow of a friend whose follow
// is already on its way or waiting is not sent again: the server would refuse it as already made.

#include <cstdint>
#include <deque>
#include <string>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "features/friends/friend_types.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBNetwork;

class TMBControllerFriend : public engine::ComponentOf<TMBControllerFriend> {
 public:
  // The platform's message template of an invitation and what the game takes from its link.
  static constexpr const char* InviteTemplateId = "2098";
  static constexpr const char* InviteExecuteParameters = "itemid=01&count=1";
  // Without a level row the friend list may hold this many.
  static constexpr int32_t DefaultFriendLimit = 100;

  enum class ActionKind { Follow, Unfollow, Invite };
  struct HeldAction {
    ActionKind kind;
    std::string kakaoId;
  };

  TMBControllerFriend() = default;
  TMBControllerFriend(const TMBControllerFriend& o);
  // The live controller of the game scene; none outside it.
  static TMBControllerFriend* instance() { return instance_.get(); }

  void Awake() override;
  void OnDestroy() override;

  // ---- lists ----
  void OnRequestFriendList(TMBFriendType type);
  // The server's lists go stale with the connection.
  void InvalidateRemoteLists();
  // Every list is asked for again (each log-in).
  void Reset();
  void OnFriendListUpdated(const std::string& kakaoId);
  void OnFriendUpdated(TMBFriendProperty* updated);

  // ---- following ----
  // Checks the id and the friend-list limits, then asks the player to confirm.
  void AddFriend(const std::string& kakaoId);
  void PopUpAdd(const std::string& kakaoId, const std::string& nickname, const std::string& url);
  void PopUpRemove(const std::string& kakaoId, const std::string& nickname);
  // The nickname the confirmations show: the display form, escaped so that it draws as written.
  static std::string ShownNickname(const std::string& kakaoId, const std::string& nickname);
  void ConfirmAdd(const std::string& kakaoId);
  void ConfirmRemove(const std::string& kakaoId);
  // Follows the owner of the friend's house on screen; nothing in the own house.
  void OnClickAddFriendInFriendHome();

  // ---- invitations ----
  void Invite(const std::string& kakaoId, const std::string& nickname);
  void OnClickSendKakaoInvitation();
  void sendFriendInvite();
  void onSendImageMessageComplete();
  void onSendImageMessageError(const std::string& status, const std::string& message);
  // The error notice's text key for an SDK status ("-400" gives "@KakaoInviteFailed_M400"); empty for
  // a status without a text of its own.
  static std::string InviteFailureKey(const std::string& status);

  // ---- windows ----
  void OnClickOpenFriendList();
  void OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type);
  void OpenFriendSelectionUI();
  void CloseFriendSelectionUI();
  // A panel with an open and close animation; set by the scene that has one.
  engine::ObjectRef<engine::SceneObject> uiFriendSelection;

  // ---- what the player and the tests can tell ----
  const std::string& currentKakaoId() const { return _currentKakaoId; }
  const std::deque<HeldAction>& HeldActions() const { return held_; }
  bool myFriendListReceived() const { return _MyFriendListReceived; }
  bool friendListReceived() const { return _FriendListReceived; }
  bool recommendedListRequested() const { return _RecommendedListRequested; }
  bool followerListRequested() const { return _FollowerListRequested; }
  bool inviteFriendsRequested() const { return _InviteFriendsRequested; }

 private:
  void Subscribe();
  TMBNetwork* Network() const;
  void Notice(const std::string& titleKey, const std::string& text) const;
  // Sends the action; one that does not go out is held.
  void Send(ActionKind kind, const std::string& kakaoId);
  bool TrySend(ActionKind kind, const std::string& kakaoId);
  void SendNextHeld(ActionKind kind);
  void InviteSent(const std::string& kakaoId);

  // Router handlers.
  void OnRequestFriendSelect() { OpenFriendSelectionUI(); }
  void OnPacketReceived(int32_t id);
  void OnSessionRestored();

  TMBGlobalEventRouter* _router = nullptr;
  std::string _currentKakaoId;
  bool _MyFriendListReceived = false;
  bool _FriendListReceived = false;
  bool _RecommendedListRequested = false;
  bool _FollowerListRequested = false;
  bool _InviteFriendsRequested = false;
  std::deque<HeldAction> held_;
  // The friend whose follow, and whose unfollow, went out and awaits its reply; empty when none.
  std::string followAwaited_, unfollowAwaited_;
  TMBSubscriptions subscriptions_;
  static inline engine::ObjectRef<TMBControllerFriend> instance_;
};

}  // namespace tmb
