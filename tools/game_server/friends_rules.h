#pragma once
// The loopback game server's friends: one graph of who follows whom among the sample players, read
// as a real server reads it. The player's own list holds the NPCs followed beside the players; a
// follow is refused for the player already followed (4), a full list by the level table's friend_cnt
// (5), an NPC (6), a guest (7), a player still below the level that takes followers (8) and an id
// nobody has (9), and tells whether the other follows back; an unfollow only for a player followed.
// Recommendations are players the player does not follow, the player's own entry among them as the
// server sends it. An invitation is refused for an NPC, a friend already invited and a full day or
// month; it credits the bells and, at the reward steps, puts a gift into the gift box. The visits
// ask the graph whom the player may visit, so a new follow is visitable at once.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class Friend;
class Gift;
class M_NtfFollower;
class M_ReqAddFriend;
class M_ReqGetFriendlist;
class M_ReqInviteFriend;
class M_ReqRefreshFriendlist;
class M_ReqRemoveFriend;
}  // namespace tmb

namespace tmb::loopback {

class FarmRules;

class FriendsRules {
 public:
  static constexpr int32_t FollowLevel = 3;          // below it a player takes no followers
  static constexpr size_t Recommendations = 24;      // besides the player's own entry
  static constexpr int32_t MonthlyInvitations = 60;  // the server's own monthly limit
  static constexpr const char* InviteSender = "INVITE_FRIEND";

  struct Player {
    std::string kakaoid, nickname, gender, url, bistroMenu;
    int64_t aguid = 0;
    int32_t lev = 1, decoPoint = 0, catCount = 0, bistroPoint = 0, birth = 0;
    bool npc = false, guest = false;
    double lastLoginAgo = 3600;  // seconds before the server's clock
  };
  struct Invitations {
    int32_t total = 0, daily = 0, monthly = 0, resetDay = 0;
  };

  // The level table and the invitation constants come from the sample data; `farms` keeps the
  // player's purse and clock, `level` tells the player's level now.
  FriendsRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
               std::function<int32_t()> level);

  // ---- the world ----
  void AddPlayer(Player p);
  void AddFollow(const std::string& from, const std::string& to);
  // Recommended in this order, as long as the player does not follow them.
  void SetRecommendationPool(std::vector<std::string> ids);
  void SetPlayer(Player me);
  // The player as the log-in names them: the player's edges go with the name.
  void SetPlayerId(const std::string& kakaoid);
  void SetInvitations(Invitations counts, std::vector<std::string> invited);
  void SetInvitationsToday(int32_t daily);

  // ---- requests ----
  GameAnswer FriendList(const M_ReqGetFriendlist& req) const;
  GameAnswer Refresh(const M_ReqRefreshFriendlist& req) const;
  GameAnswer Recommended() const;
  GameAnswer Followers() const;
  GameAnswer Follow(const M_ReqAddFriend& req);
  GameAnswer Unfollow(const M_ReqRemoveFriend& req);
  GameAnswer InvitedList() const;
  GameAnswer Invite(const M_ReqInviteFriend& req);

  // A scripted step: another player starts or stops following the player; the push it makes, none
  // when nothing changed.
  MsgPtr<M_NtfFollower> FollowedBy(const std::string& kakaoid, bool follows);

  // The follow replies wait this long (a slow server): a second follow can be confirmed meanwhile.
  void SetFollowReplyDelay(double seconds) { followDelay_ = seconds; }
  double FollowReplyDelay() const { return followDelay_; }

  // ---- what the others read ----
  bool PlayerFollows(const std::string& kakaoid) const;
  // Whether the player and `kakaoid` follow each other.
  bool IsMutual(const std::string& kakaoid) const;
  const std::string& PlayerId() const { return player_; }
  Invitations InvitationCounts() const;
  // The player's followed players (NPCs and the own entry left out) and those who follow the player.
  size_t FollowedCount() const;
  size_t MutualCount() const;
  // The gifts the invitations earned, oldest first.
  std::vector<MsgPtr<Gift>> GrantedGifts() const;
  std::vector<Player> Players() const;
  // {"follows": [id], "followers": [id], "invited": [id], "invite_cnt", "daily_invite_cnt"}.
  std::string StateJson() const;

 private:
  bool Follows(const std::string& from, const std::string& to) const;
  const Player* Find(const std::string& kakaoid) const;
  MsgPtr<Friend> RecordOf(const Player& p, const std::string& seenBy) const;
  int32_t FriendLimit(int32_t level) const;

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::function<int32_t()> level_;
  std::map<std::string, Player> players_;
  std::set<std::pair<std::string, std::string>> follows_;
  std::vector<std::string> pool_;
  std::string player_;
  std::map<int32_t, int32_t> friendCounts_;  // level -> friend_cnt
  int32_t dailyInvitations_ = 0, inviteBell_ = 0;
  std::map<int32_t, std::pair<std::string, int32_t>> inviteRewards_;  // step -> (kind, amount)
  Invitations invitations_;
  std::vector<std::pair<std::string, double>> invited_;
  std::vector<MsgPtr<Gift>> gifts_;
  int64_t nextGift_ = 1651;
  std::atomic<double> followDelay_{0};
};

// Scripts the friends' requests on the server.
void InstallFriendsRules(GameServer& server, const std::shared_ptr<FriendsRules>& rules);

}  // namespace tmb::loopback
