/*
 * Answers the loopback server's friend and invitation requests from an in-memory graph of follow
 * edges and a map of player records. The constructor reads limits and rewards from two XML tables,
 * the setters lay out the world, and InstallFriendsRules binds each request id to the method that
 * answers it. Edges are directed (from, to) pairs, so friend lists, followers, counts and the
 * mutual flag are all worked out from one set at the moment of asking. The public methods after
 * the constructor lock mutex_, while the private helpers take no lock and count on their caller.
 * Purse and clock belong to the farm rules, which an invitation calls to credit bells.
 */
#include "tools/game_server/friends_rules.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "enums/common.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {

namespace {

using AddResult = M_RpyAddFriend::Types::Result;
using RemoveResult = M_RpyRemoveFriend::Types::Result;
using InviteResult = M_RpyInviteFriend::Types::Result;

// Calls f for each Element child of the table's root. A file that is missing or does not parse
// gives no rows and no error, so the caller's defaults stay: a friend limit of 100, and a daily
// invitation limit of 0, which refuses every invitation as a full day.
template <class F>
void EachFriendsRow(const std::filesystem::path& file, F&& f) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element")) f(e);
}

template <class M>
GameAnswer FriendsReply(const M& message) {
  return GameAnswer{{GameFrame::Of(message)}};
}

}  // namespace

FriendsRules::FriendsRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                           std::function<int32_t()> level)
    : farms_(std::move(farms)), level_(std::move(level)) {
  EachFriendsRow(dataFolder / "LevelTable.xml", [this](const pugi::xml_node& e) {
    friendCounts_[e.attribute("level").as_int()] = e.attribute("friend_cnt").as_int();
  });
  EachFriendsRow(dataFolder / "ConstTable.xml", [this](const pugi::xml_node& e) {
    // Reward steps are coded in the ID itself: REWARD_INVITE_FRIEND_10_CASH with value 5 leaves
    // "10_CASH" after the prefix, cut is 2, and the entry becomes 10 -> ("CASH", 5).
    const std::string id = e.attribute("ID").as_string();
    const int32_t value = e.attribute("value").as_int();
    if (id == "MAX_INVITE_DAILY_COUNT") dailyInvitations_ = value;
    if (id == "REWARD_INVITE_FRIEND_BELL") inviteBell_ = value;
    const std::string prefix = "REWARD_INVITE_FRIEND_";
    if (id.rfind(prefix, 0) != 0) return;
    const std::string rest = id.substr(prefix.size());
    const size_t cut = rest.find('_');
    // REWARD_INVITE_FRIEND_BELL shares the prefix but has no second underscore, so it ends here
    // and is no step.
    if (cut == std::string::npos) return;
    // stoi throws when the text before the underscore is no number or too large; such a row is
    // skipped and the rest of the table is still read.
    try {
      inviteRewards_[std::stoi(rest.substr(0, cut))] = {rest.substr(cut + 1), value};
    } catch (const std::exception&) {
    }
  });
}

// A player with an id already present replaces that record. Edges live apart in follows_, so they
// are untouched.
void FriendsRules::AddPlayer(Player p) {
  std::lock_guard lock(mutex_);
  const std::string id = p.kakaoid;
  players_[id] = std::move(p);
}

// Takes ids without checking that they have records, and applies none of the refusals in Follow,
// so this is how an NPC comes to be followed. Edges to an id without a record are skipped by the
// lists and counts.
void FriendsRules::AddFollow(const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  follows_.insert({from, to});
}

void FriendsRules::SetRecommendationPool(std::vector<std::string> ids) {
  std::lock_guard lock(mutex_);
  pool_ = std::move(ids);
}

// Makes this record the player's. Unlike SetPlayerId, it leaves the edges and the record of the
// previous id as they were.
void FriendsRules::SetPlayer(Player me) {
  std::lock_guard lock(mutex_);
  player_ = me.kakaoid;
  players_[player_] = std::move(me);
}

// Renames the player in both the graph and the records. With player "a" and edges (a, b) and (c,
// a), the new name "z" gives (z, b) and (c, z). An empty or unchanged name does nothing.
void FriendsRules::SetPlayerId(const std::string& kakaoid) {
  std::lock_guard lock(mutex_);
  if (kakaoid.empty() || kakaoid == player_) return;
  // Set elements cannot be changed in place, so the edges are rebuilt in a second set.
  std::set<std::pair<std::string, std::string>> moved;
  for (const auto& [from, to] : follows_)
    moved.insert({from == player_ ? kakaoid : from, to == player_ ? kakaoid : to});
  follows_ = std::move(moved);
  // Extracting the node lets its key change without copying the record. The handle is empty when
  // the player has no record yet, and then only the edges and player_ change.
  if (auto me = players_.extract(player_)) {
    me.key() = kakaoid;
    me.mapped().kakaoid = kakaoid;
    players_.insert(std::move(me));
  }
  player_ = kakaoid;
}

// The ids in `invited` are registered one day (86400 seconds) before the server's clock. The
// counts are taken as given and are not derived from the list's length.
void FriendsRules::SetInvitations(Invitations counts, std::vector<std::string> invited) {
  std::lock_guard lock(mutex_);
  invitations_ = counts;
  invited_.clear();
  for (auto& id : invited) invited_.emplace_back(std::move(id), farms_->Now() - 86400);
}

// Sets the day's count alone. The total, which picks the reward step, and the list of those
// already invited carry on.
void FriendsRules::SetInvitationsToday(int32_t daily) {
  std::lock_guard lock(mutex_);
  invitations_.daily = daily;
}

// Needs mutex_ held by the caller, and must not lock it itself: std::mutex is not recursive.
bool FriendsRules::Follows(const std::string& from, const std::string& to) const {
  return follows_.count({from, to}) > 0;
}

// The pointer leads into players_, so it is to be used only while the caller still holds mutex_.
// Null means that no record has this id.
const FriendsRules::Player* FriendsRules::Find(const std::string& kakaoid) const {
  auto it = players_.find(kakaoid);
  return it == players_.end() ? nullptr : &it->second;
}

// A level without a row in the table gets a limit of 100.
int32_t FriendsRules::FriendLimit(int32_t level) const {
  auto it = friendCounts_.find(level);
  return it == friendCounts_.end() ? 100 : it->second;
}

// Builds the record as `seenBy` sees it: the both flag is 1 only when edges run in both
// directions, so edges must be changed before the record is made. The last login is counted back
// from the clock at each call, so it moves along with it.
MsgPtr<Friend> FriendsRules::RecordOf(const Player& p, const std::string& seenBy) const {
  return Friend::CreateBuilder()
      .SetKakaoid(p.kakaoid)
      .SetNickname(p.nickname)
      .SetUrl(p.url)
      .SetAguid(p.aguid)
      .SetGender(p.gender)
      .SetLev(p.lev)
      .SetDecoPoint(p.decoPoint)
      .SetCatcnt(p.catCount)
      .SetBistroMenu(p.bistroMenu)
      .SetBistroPoint(p.bistroPoint)
      .SetBirth(p.birth)
      .SetBoth(Follows(p.kakaoid, seenBy) && Follows(seenBy, p.kakaoid) ? 1 : 0)
      .SetLastLoginTime(farms_->Now() - p.lastLoginAgo)
      .Build();
}

GameAnswer FriendsRules::FriendList(const M_ReqGetFriendlist& req) const {
  std::lock_guard lock(mutex_);
  // An empty id asks for the player's own list, yet the reply repeats the id as it was sent.
  const std::string owner = req.Kakaoid().empty() ? player_ : req.Kakaoid();
  auto b = M_RpyGetFriendlist::CreateBuilder();
  b.SetKakaoid(req.Kakaoid()).SetLast(1);
  size_t n = 0;
  for (const auto& [from, to] : follows_) {
    if (from != owner) continue;
    const Player* p = Find(to);
    if (!p) continue;
    // NPCs count too: a list of NPCs alone is still a success.
    ++n;
    if (p->npc)
      b.AddNpc(RecordOf(*p, owner));
    else
      b.AddFriend(RecordOf(*p, owner));
  }
  b.SetResult(n ? GlobalResult::RESULT_GET_START : GlobalResult::RESULT_FAIL_NO_DATA);
  return FriendsReply(*b.Build());
}

// Unknown ids and players not followed are left out silently, and the result is the same even when
// nobody remains.
GameAnswer FriendsRules::Refresh(const M_ReqRefreshFriendlist& req) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyRefreshFriendlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  // Only players the player follows.
  for (const std::string& id : req.KakaoidList())
    if (const Player* p = Find(id); p && Follows(player_, id)) b.AddFriend(RecordOf(*p, player_));
  return FriendsReply(*b.Build());
}

GameAnswer FriendsRules::Recommended() const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetRecommendFriendlist::CreateBuilder();
  b.SetKakaoid(player_);
  std::vector<const Player*> shown;
  for (const std::string& id : pool_) {
    // The limit is checked before the player's own entry goes in, so a full reply holds 25
    // records: 24 from the pool and the player. With a single pool entry the player comes second
    // instead of third.
    if (shown.size() == Recommendations) break;
    const Player* p = Find(id);
    if (p && id != player_ && !Follows(player_, id)) shown.push_back(p);
  }
  // The server's list carries the player's own entry third, as it always has.
  if (const Player* me = Find(player_)) shown.insert(shown.begin() + std::min<size_t>(2, shown.size()), me);
  for (const Player* p : shown) b.AddFriend(RecordOf(*p, player_));
  b.SetResult(shown.empty() ? GlobalResult::RESULT_FAIL_NO_DATA : GlobalResult::RESULT_GET_START);
  return FriendsReply(*b.Build());
}

// Lists only followers whom the player does not follow back. Once the player follows one of them,
// that follower is gone from the next reply.
GameAnswer FriendsRules::Followers() const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetFollowerlist::CreateBuilder();
  size_t n = 0;
  for (const auto& [from, to] : follows_) {
    if (to != player_ || from == player_ || Follows(player_, from)) continue;
    if (const Player* p = Find(from)) {
      b.AddFollower(RecordOf(*p, player_));
      ++n;
    }
  }
  b.SetResult(n ? GlobalResult::RESULT_GET_START : GlobalResult::RESULT_FAIL_NO_DATA);
  return FriendsReply(*b.Build());
}

// Locks mutex_ itself, so it cannot be called from a method that already holds it.
size_t FriendsRules::FollowedCount() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [from, to] : follows_)
    if (from == player_ && to != player_)
      if (const Player* p = Find(to); p && !p->npc) ++n;
  return n;
}

// Looks only at edges that start at the player, so each mutual pair is counted once.
size_t FriendsRules::MutualCount() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [from, to] : follows_)
    if (from == player_ && to != player_ && Follows(to, player_))
      if (const Player* p = Find(to); p && !p->npc) ++n;
  return n;
}

GameAnswer FriendsRules::Follow(const M_ReqAddFriend& req) {
  // Both values are fetched before the lock: FollowedCount takes the same mutex and would deadlock
  // below it, and the level callback runs without the mutex held.
  const size_t followed = FollowedCount();
  const int32_t level = level_ ? level_() : 1;
  std::lock_guard lock(mutex_);
  const std::string& id = req.Kakaoid();
  auto refuse = [](AddResult r) {
    return FriendsReply(*M_RpyAddFriend::CreateBuilder().SetResult(r).Build());
  };
  // The refusals that name a player say which one, so the client drops that friend.
  auto refuseNamed = [&](AddResult r, const Player& p) {
    return FriendsReply(
        *M_RpyAddFriend::CreateBuilder().SetResult(r).SetFriend(RecordOf(p, player_)).Build());
  };
  // The order of the checks decides which refusal is sent. A player already followed is reported
  // as such even when the list is full.
  if (id.empty() || id == player_) return refuse(AddResult::RESULT_FAIL_INVALID_KAKAOID);
  const Player* p = Find(id);
  if (!p) return refuse(AddResult::RESULT_FAIL_CANT_FIND_KAKAOID);
  if (p->npc) return refuse(AddResult::RESULT_FAIL_CANT_ADD_NPC);
  if (p->guest) return refuse(AddResult::RESULT_FAIL_CANT_GUEST_USER);
  if (Follows(player_, id)) return refuseNamed(AddResult::RESULT_FAIL_ALREADY_FRIEND, *p);
  if (p->lev < FollowLevel) return refuse(AddResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  // With a limit of 100, the hundredth follow passes at a count of 99, and the next is refused at
  // 100.
  if (static_cast<int32_t>(followed) >= FriendLimit(level))
    return refuseNamed(AddResult::RESULT_FAIL_ALREADY_MAX_FRIEND, *p);
  // The edge goes in before the reply is built, so the record's both flag already tells of a
  // mutual follow.
  follows_.insert({player_, id});
  return FriendsReply(*M_RpyAddFriend::CreateBuilder()
                           .SetResult(AddResult::RESULT_SUCCESS)
                           .SetFriend(RecordOf(*p, player_))
                           .Build());
}

// Removes only the player's edge. If the other still follows the player, they show up in Followers
// again. No record is looked up, so NPCs can be unfollowed too.
GameAnswer FriendsRules::Unfollow(const M_ReqRemoveFriend& req) {
  std::lock_guard lock(mutex_);
  const std::string& id = req.Kakaoid();
  auto b = M_RpyRemoveFriend::CreateBuilder();
  b.SetKakaoid(id);
  if (id.empty()) return FriendsReply(*b.SetResult(RemoveResult::RESULT_FAIL_INVALID_KAKAOID).Build());
  if (!follows_.erase({player_, id}))
    return FriendsReply(*b.SetResult(RemoveResult::RESULT_FAIL_INVALID_FRIEND).Build());
  return FriendsReply(*b.SetResult(RemoveResult::RESULT_SUCCESS).Build());
}

// An empty list has the same result as a filled one, unlike FriendList.
GameAnswer FriendsRules::InvitedList() const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetInviteFriendlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  for (const auto& [id, at] : invited_)
    b.AddInviteFriend(InviteFriend::CreateBuilder().SetKakaoid(id).SetRegTime(at));
  return FriendsReply(*b.Build());
}

GameAnswer FriendsRules::Invite(const M_ReqInviteFriend& req) {
  std::lock_guard lock(mutex_);
  const std::string& id = req.Kakaoid();
  auto refuse = [](InviteResult r) {
    return FriendsReply(*M_RpyInviteFriend::CreateBuilder().SetResult(r).Build());
  };
  // The player is no friend to invite, nor is a guest, who has no platform account to reach.
  if (id.empty() || id == player_) return refuse(InviteResult::RESULT_FAIL_INVALID_KAKAOID);
  const Player* p = Find(id);
  // An id without a record may be invited, since the checks on `p` apply only to known players.
  // The text test catches NPC ids that have no record.
  if ((p && p->npc) || id.find("npc") != std::string::npos)
    return refuse(InviteResult::RESULT_FAIL_CANT_INVITE_NPC);
  if (p && p->guest) return refuse(InviteResult::RESULT_FAIL_CANT_GUEST_USER);
  if (std::any_of(invited_.begin(), invited_.end(), [&](const auto& i) { return i.first == id; }))
    return refuse(InviteResult::RESULT_FAIL_ALREADY_INVITED);
  // The day is checked before the month, so when both are full the daily refusal is sent.
  if (invitations_.daily >= dailyInvitations_)
    return refuse(InviteResult::RESULT_FAIL_ALREADY_FULL_DAILY_COUNT);
  if (invitations_.monthly >= MonthlyInvitations)
    return refuse(InviteResult::RESULT_FAIL_ALREADY_FULL_MONTHLY_COUNT);
  // Read once, so the invitation, the reply and the gift carry the same time.
  const double now = farms_->Now();
  // Counted before the reward lookup, so a step is reached by the invitation that completes it: a
  // total of 9 becomes 10 and finds step 10.
  ++invitations_.total;
  ++invitations_.daily;
  ++invitations_.monthly;
  invited_.emplace_back(id, now);
  // Granted before the reply reads Bell().
  farms_->Grant(0, 0, inviteBell_, 0);
  auto b = M_RpyInviteFriend::CreateBuilder();
  b.SetResult(InviteResult::RESULT_SUCCESS)
      .SetBell(farms_->Bell())
      .SetDeltaBell(inviteBell_)
      .SetInviteCnt(invitations_.total)
      .SetDailyInviteCnt(invitations_.daily)
      .SetMonthlyInviteCnt(invitations_.monthly)
      .SetResetInviteDay(invitations_.resetDay)
      .SetInviteFriend(InviteFriend::CreateBuilder().SetKakaoid(id).SetRegTime(now));
  // A reward step: money below 20 invitations, gems up to 39, a cat from 40.
  if (auto step = inviteRewards_.find(invitations_.total); step != inviteRewards_.end()) {
    auto gift = Gift::CreateBuilder();
    gift.SetGguid(nextGift_++).SetState("N").SetFromKakaoid(InviteSender).SetRegTime(now);
    // For a kind other than GAMEMONEY and CASH the amount is an item id, not a quantity, and one
    // piece is given.
    const auto& [kind, amount] = step->second;
    if (kind == "GAMEMONEY")
      gift.SetMoney(amount);
    else if (kind == "CASH")
      gift.SetCash(amount);
    else
      gift.SetItemid(amount).SetCnt(1);
    MsgPtr<Gift> made = gift.Build();
    // The gift kept here is the one the reply carries, so GrantedGifts later shows the same
    // number.
    gifts_.push_back(made);
    b.SetGift(made);
  }
  return FriendsReply(*b.Build());
}

// Changes the edge towards the player, never the player's own. An unknown id, the player's own id,
// a second follow or the removal of an absent edge gives null, so there is nothing to push.
MsgPtr<M_NtfFollower> FriendsRules::FollowedBy(const std::string& kakaoid, bool follows) {
  std::lock_guard lock(mutex_);
  const Player* p = Find(kakaoid);
  if (!p || kakaoid == player_) return nullptr;
  if (follows) {
    // insert reports false in `second` when the edge was already there.
    if (!follows_.insert({kakaoid, player_}).second) return nullptr;
    return M_NtfFollower::CreateBuilder().SetAddFollower(RecordOf(*p, player_)).Build();
  }
  if (!follows_.erase({kakaoid, player_})) return nullptr;
  return M_NtfFollower::CreateBuilder().SetRemoveFollower(kakaoid).Build();
}

bool FriendsRules::PlayerFollows(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  return Follows(player_, kakaoid);
}

// The player is not mutual with themselves, even where the graph holds an edge from the player to
// the player.
bool FriendsRules::IsMutual(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  return kakaoid != player_ && Follows(player_, kakaoid) && Follows(kakaoid, player_);
}

FriendsRules::Invitations FriendsRules::InvitationCounts() const {
  std::lock_guard lock(mutex_);
  return invitations_;
}

std::vector<MsgPtr<Gift>> FriendsRules::GrantedGifts() const {
  std::lock_guard lock(mutex_);
  return gifts_;
}

// Copies of all records in id order, the player and NPCs included, so the caller can read them
// without the lock.
std::vector<FriendsRules::Player> FriendsRules::Players() const {
  std::lock_guard lock(mutex_);
  std::vector<Player> out;
  for (const auto& [id, p] : players_) out.push_back(p);
  return out;
}

// Here the followers include those the player follows back, which the Followers reply leaves out.
// Ids are written whether or not they have a record.
std::string FriendsRules::StateJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json follows = nlohmann::json::array(), followers = nlohmann::json::array(),
                 invited = nlohmann::json::array();
  for (const auto& [from, to] : follows_) {
    if (from == player_) follows.push_back(to);
    if (to == player_ && from != player_) followers.push_back(from);
  }
  for (const auto& [id, at] : invited_) invited.push_back(id);
  return nlohmann::json{{"follows", follows},
                        {"followers", followers},
                        {"invited", invited},
                        {"invite_cnt", invitations_.total},
                        {"daily_invite_cnt", invitations_.daily}}
      .dump();
}

// Each handler holds its own shared pointer, so the rules live as long as the server keeps the
// handlers.
void InstallFriendsRules(GameServer& server, const std::shared_ptr<FriendsRules>& rules) {
  server.On(msgid::M_ReqGetFriendlist,
            [rules](const GameRequest& r) { return rules->FriendList(*r.As<M_ReqGetFriendlist>()); });
  server.On(msgid::M_ReqRefreshFriendlist,
            [rules](const GameRequest& r) { return rules->Refresh(*r.As<M_ReqRefreshFriendlist>()); });
  server.On(msgid::M_ReqGetRecommendFriendlist, [rules](const GameRequest&) { return rules->Recommended(); });
  server.On(msgid::M_ReqGetFollowerlist, [rules](const GameRequest&) { return rules->Followers(); });
  server.On(msgid::M_ReqAddFriend, [rules](const GameRequest& r) {
    // The follow is already in the graph when the delay starts. The server waits it out after the
    // handler has returned, with mutex_ free, so requests on other connections see the new edge
    // before this reply goes out.
    GameAnswer a = rules->Follow(*r.As<M_ReqAddFriend>());
    a.delaySeconds = rules->FollowReplyDelay();
    return a;
  });
  server.On(msgid::M_ReqRemoveFriend,
            [rules](const GameRequest& r) { return rules->Unfollow(*r.As<M_ReqRemoveFriend>()); });
  server.On(msgid::M_ReqGetInviteFriendlist, [rules](const GameRequest&) { return rules->InvitedList(); });
  server.On(msgid::M_ReqInviteFriend,
            [rules](const GameRequest& r) { return rules->Invite(*r.As<M_ReqInviteFriend>()); });
}

}  // namespace tmb::loopback
