#pragma once

// What the friend, invitation and help lists write into the player's lists of other players.

#include <string>
#include <vector>

#include "core/forward.h"
#include "data/state/records.h"

namespace tmb {

class TMBFriendStatePort {
 public:
  // Friend lists: `own` is the player's list, otherwise the one of the house's owner on screen.
  virtual void ClearFriends(bool /*own*/) {}
  // One page: its NPC entries first, then its friends, appended in order.
  virtual void AddFriendPage(bool /*own*/, const std::vector<TMBFriendRecord>& /*npcs*/,
                             const std::vector<TMBFriendRecord>& /*friends*/) {}

  // The player's own lists of other players. A record whose id is held in the list it goes to
  // replaces that entry's values (the entry stays the same object); otherwise it is appended.
  // The followed player's entry, filled again; none when the player does not follow that id.
  virtual TMBFriendProperty* RefreshFriend(const TMBFriendRecord&) { return nullptr; }
  virtual void SetRecommendFriends(const std::vector<TMBFriendRecord>&) {}
  virtual void SetFollowers(const std::vector<TMBFriendRecord>&) {}
  // A follow the server accepted: the entry joins the friend list and the id leaves the
  // recommended, Kakao and follower lists.
  virtual void FollowAccepted(const TMBFriendRecord&) {}
  virtual void RemoveKakaoFriend(const std::string&) {}
  // An unfollow: a mutual entry, no longer mutual, joins the followers (true when it did); then the
  // entry leaves the friend list (true when one did).
  virtual bool MoveMutualFriendToFollowers(const std::string&) { return false; }
  virtual bool RemoveFriend(const std::string&) { return false; }
  // The followed player's mutual mark; false when the player does not follow that id.
  virtual bool SetFriendMutual(const std::string&, bool) { return false; }
  virtual void AddFollower(const TMBFriendRecord&) {}
  // True when an entry went.
  virtual bool RemoveFollower(const std::string&) { return false; }
  virtual void SetInviteFriends(const std::vector<TMBInviteFriendRecord>&) {}
  virtual void AddInviteFriend(const TMBInviteFriendRecord&) {}
  virtual void ApplyInviteCounters(const TMBInviteCounters&) {}
  // Helps received and given, rebuilt whole, with the server time at which the help day ends (none
  // keeps the end held).
  virtual void SetHelpLists(const std::vector<TMBHelpRecord>&, const std::vector<TMBMyHelpRecord>&,
                            std::optional<double>) {}

  virtual ~TMBFriendStatePort() = default;
};

}  // namespace tmb
