// The loopback server's friend graph: follows with the refusals a real server makes, the mutual mark,
// unfollows, the lists it answers (the own with its NPCs, a friend's, the recommendations with the own
// entry, the followers, a refresh of followed players only), the follower push, and invitations with
// their limits, bells and reward gifts.

#include "tools/game_server/friends_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "enums/common.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {
namespace {

// Gives null unless the answer is exactly one frame whose id is that of the expected message, so
// an extra frame or a different reply shows up as a null pointer rather than as a wrongly parsed
// message.
template <class M>
MsgPtr<M> FriendFrame(const GameAnswer& a) {
  if (a.frames.size() != 1 || a.frames.front().id != M::MsgFieldNumber) return nullptr;
  return M::ParseFrom(std::span<const uint8_t>(a.frames.front().body));
}

// Keeps the order of the list, so comparing its result checks the order of the reply as well as
// its members.
std::vector<std::string> IdsOf(const FrozenList<MsgPtr<Friend>>& list) {
  std::vector<std::string> ids;
  for (const auto& f : list) ids.push_back(f->Kakaoid());
  return ids;
}

// A small follow graph around the player "me", with one player for each relation and each refusal
// the tests need. Helpers build a request, pass it to FriendsRules and unpack the single reply
// frame. Bells live in the shared FarmRules, while the graph and the invitations belong to
// FriendsRules.
class FriendsRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    farms_ = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1000);
    // The 7 bells are the starting point for the invitation test, which expects 107 after one
    // reward.
    farms_->SetBellAndHearts(7, 5, 5);
    // The level is read through a callback, so a test that changes level_ later changes the limit
    // the rules apply from then on.
    rules_ = std::make_unique<FriendsRules>(TMB_SOURCE_DIR "/tools/sample_data", farms_,
                                            [this] { return level_; });
    rules_->SetPlayer(P("me", 10));
    // "fresh" is level 2, too low to be followed. It is the followed player's level that counts:
    // the level 5 players of the pool are accepted even when level_ is 1.
    for (const auto& p :
         {P("mutual", 12), P("oneway", 8), P("follower", 6), P("friend-of", 9), P("fresh", 2)})
      rules_->AddPlayer(p);
    FriendsRules::Player npc = P("tamblet_npc", 50);
    npc.npc = true;
    FriendsRules::Player guest = P("guest-1", 5);
    guest.guest = true;
    rules_->AddPlayer(npc);
    rules_->AddPlayer(guest);
    // Each pair is one direction, from the follower to the followed, so a mutual friendship takes
    // two pairs.
    for (auto [from, to] : std::vector<std::pair<const char*, const char*>>{{"me", "mutual"},
                                                                            {"mutual", "me"},
                                                                            {"me", "oneway"},
                                                                            {"me", "tamblet_npc"},
                                                                            {"follower", "me"},
                                                                            {"mutual", "friend-of"}})
      rules_->AddFollow(from, to);
    // Thirty players, more than one recommendation reply holds, so the test can see where the list
    // is cut and that it follows the pool's order.
    std::vector<std::string> pool;
    for (int i = 1; i <= 30; ++i) {
      pool.push_back("rec-" + std::to_string(i));
      rules_->AddPlayer(P(pool.back(), 5));
    }
    rules_->SetRecommendationPool(pool);
  }
  static FriendsRules::Player P(const std::string& id, int32_t lev) {
    FriendsRules::Player p;
    p.kakaoid = id;
    p.nickname = "n-" + id;
    p.lev = lev;
    return p;
  }
  MsgPtr<M_RpyAddFriend> Follow(const std::string& id) {
    return FriendFrame<M_RpyAddFriend>(
        rules_->Follow(*M_ReqAddFriend::CreateBuilder().SetKakaoid(id).Build()));
  }
  MsgPtr<M_RpyInviteFriend> Invite(const std::string& id) {
    return FriendFrame<M_RpyInviteFriend>(
        rules_->Invite(*M_ReqInviteFriend::CreateBuilder().SetKakaoid(id).Build()));
  }
  // An empty id leaves the field unset, which asks for the player's own list; any other id asks
  // for that player's list.
  MsgPtr<M_RpyGetFriendlist> ListOf(const std::string& id) {
    auto b = M_ReqGetFriendlist::CreateBuilder();
    if (!id.empty()) b.SetKakaoid(id);
    return FriendFrame<M_RpyGetFriendlist>(rules_->FriendList(*b.Build()));
  }

  std::shared_ptr<FarmRules> farms_;
  std::unique_ptr<FriendsRules> rules_;
  int32_t level_ = 10;
};

TEST_F(FriendsRulesTest, AFollowIsRefusedAsARealServerRefusesIt) {
  using R = M_RpyAddFriend::Types::Result;
  struct Case {
    const char* id;
    R result;
  };
  // Refusals leave the graph as it was, so the cases share it, and the count of followed players
  // further down still starts from the fixture's two.
  for (const Case& c : std::vector<Case>{{"mutual", R::RESULT_FAIL_ALREADY_FRIEND},
                                         {"tamblet_npc", R::RESULT_FAIL_CANT_ADD_NPC},
                                         {"guest-1", R::RESULT_FAIL_CANT_GUEST_USER},
                                         {"fresh", R::RESULT_FAIL_NOT_ENOUGH_LEVEL},
                                         {"nobody", R::RESULT_FAIL_CANT_FIND_KAKAOID},
                                         {"me", R::RESULT_FAIL_INVALID_KAKAOID},
                                         {"", R::RESULT_FAIL_INVALID_KAKAOID}}) {
    SCOPED_TRACE(c.id);
    auto r = Follow(c.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Result(), c.result);
  }
  EXPECT_EQ(Follow("mutual")->Friend().Kakaoid(), "mutual") << "the refusal names the player";

  // A follower followed back is mutual; the level's friend_cnt fills the list (level 1 takes 13).
  auto r = Follow("follower");
  ASSERT_EQ(r->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(r->Friend().Both(), 1);
  EXPECT_EQ(Follow("rec-1")->Friend().Both(), 0);
  // At level 1 the list holds 13. Already followed are "mutual", "oneway", "follower" and "rec-1";
  // the nine from "rec-2" to "rec-10" fill it exactly, and "rec-11" would be the fourteenth.
  level_ = 1;
  for (int i = 2; i <= 10; ++i)
    EXPECT_EQ(Follow("rec-" + std::to_string(i))->Result(), R::RESULT_SUCCESS) << i;
  EXPECT_EQ(rules_->FollowedCount(), 13u) << "NPCs do not count";
  EXPECT_EQ(Follow("rec-11")->Result(), R::RESULT_FAIL_ALREADY_MAX_FRIEND);
}

TEST_F(FriendsRulesTest, TheListsAreTheGraphSeenByTheirOwner) {
  // The player's own list keeps NPCs apart from the other followed players, and Both marks those
  // who follow back.
  auto own = ListOf("");
  EXPECT_EQ(IdsOf(own->NpcList()), (std::vector<std::string>{"tamblet_npc"}));
  EXPECT_EQ(IdsOf(own->FriendList()), (std::vector<std::string>{"mutual", "oneway"}));
  EXPECT_EQ(own->FriendList()[0]->Both(), 1);
  EXPECT_EQ(own->Last(), 1);
  auto theirs = ListOf("mutual");
  EXPECT_EQ(theirs->Kakaoid(), "mutual");
  // "me" was added before "friend-of" but is listed after it: the order is not the one in which
  // follows were added.
  EXPECT_EQ(IdsOf(theirs->FriendList()), (std::vector<std::string>{"friend-of", "me"}));
  // "oneway" is known but follows nobody, and an empty list is answered with a no-data result.
  EXPECT_EQ(ListOf("oneway")->Result(), GlobalResult::RESULT_FAIL_NO_DATA);

  auto followers = FriendFrame<M_RpyGetFollowerlist>(rules_->Followers());
  // "mutual" follows the player too but is missing here, since the follower list holds only those
  // not followed back.
  EXPECT_EQ(IdsOf(followers->FollowerList()), (std::vector<std::string>{"follower"}));
  auto refreshed = FriendFrame<M_RpyRefreshFriendlist>(rules_->Refresh(
      *M_ReqRefreshFriendlist::CreateBuilder().AddKakaoid("oneway").AddKakaoid("follower").Build()));
  EXPECT_EQ(IdsOf(refreshed->FriendList()), (std::vector<std::string>{"oneway"})) << "followed players only";

  // 24 players not followed, with the player's own entry third.
  Follow("rec-2");
  // With "rec-2" now followed, the 24 are "rec-1" and "rec-3" to "rec-25". The player's own entry
  // makes 25, and the last five of the pool are left out.
  auto recommended = FriendFrame<M_RpyGetRecommendFriendlist>(rules_->Recommended());
  const auto ids = IdsOf(recommended->FriendList());
  ASSERT_EQ(ids.size(), 25u);
  EXPECT_EQ(ids[0], "rec-1");
  EXPECT_EQ(ids[1], "rec-3");
  EXPECT_EQ(ids[2], "me");
  EXPECT_EQ(ids.back(), "rec-25");
}

TEST_F(FriendsRulesTest, UnfollowsAndTheFollowerPushChangeTheGraph) {
  using R = M_RpyRemoveFriend::Types::Result;
  auto unfollow = [this](const std::string& id) {
    return FriendFrame<M_RpyRemoveFriend>(
        rules_->Unfollow(*M_ReqRemoveFriend::CreateBuilder().SetKakaoid(id).Build()));
  };
  // "follower" follows the player but is not followed, so there is nothing to remove.
  EXPECT_EQ(unfollow("follower")->Result(), R::RESULT_FAIL_INVALID_FRIEND);
  auto r = unfollow("mutual");
  EXPECT_EQ(r->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(r->Kakaoid(), "mutual");
  EXPECT_FALSE(rules_->PlayerFollows("mutual"));
  // Unfollowing removes one direction only. "mutual" still follows the player and so moves into
  // the follower list.
  EXPECT_EQ(IdsOf(FriendFrame<M_RpyGetFollowerlist>(rules_->Followers())->FollowerList()),
            (std::vector<std::string>{"follower", "mutual"}));

  // FollowedBy changes another player's follow of this one and returns the push to send, or null
  // when the graph already was that way.
  auto push = rules_->FollowedBy("oneway", true);
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(push->AddFollower().Kakaoid(), "oneway");
  // Index 0 is "oneway" because "mutual" was unfollowed above.
  EXPECT_EQ(ListOf("")->FriendList()[0]->Both(), 1) << "oneway follows back now";
  EXPECT_EQ(rules_->FollowedBy("oneway", true), nullptr) << "nothing changed";
  push = rules_->FollowedBy("follower", false);
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(push->RemoveFollower(), "follower");

  // The player's name changes with the log-in; the graph goes with it.
  rules_->SetPlayerId("signed-in");
  // Both directions must survive the new name: the player still follows "oneway", and the follow
  // "oneway" made now points to "signed-in".
  EXPECT_TRUE(rules_->PlayerFollows("oneway"));
  EXPECT_EQ(IdsOf(ListOf("oneway")->FriendList()), (std::vector<std::string>{"signed-in"}));
}

TEST_F(FriendsRulesTest, AnInvitationCountsCreditsBellsAndRewardsItsSteps) {
  using R = M_RpyInviteFriend::Types::Result;
  // The counts start just below what is tested: the total one short of the gift at five, the daily
  // count two short of its limit of 30, and one id already invited.
  rules_->SetInvitations({.total = 4, .daily = 28, .monthly = 10}, {"kakao-old"});
  struct Refusal {
    const char* id;
    R result;
  };
  for (const Refusal& c : std::vector<Refusal>{{"tamblet_npc", R::RESULT_FAIL_CANT_INVITE_NPC},
                                               {"kakao-old", R::RESULT_FAIL_ALREADY_INVITED},
                                               {"me", R::RESULT_FAIL_INVALID_KAKAOID},
                                               {"guest-1", R::RESULT_FAIL_CANT_GUEST_USER},
                                               {"", R::RESULT_FAIL_INVALID_KAKAOID}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Invite(c.id)->Result(), c.result);
  }
  EXPECT_EQ(rules_->InvitationCounts().total, 4) << "a refusal counts no invitation";
  auto r = Invite("kakao-a");
  ASSERT_EQ(r->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(r->Bell(), 107) << "the sample constants give 100 bells";
  EXPECT_EQ(r->InviteCnt(), 5);
  EXPECT_EQ(r->DailyInviteCnt(), 29);
  EXPECT_EQ(r->InviteFriend().Kakaoid(), "kakao-a");
  ASSERT_TRUE(r->HasGift()) << "five invitations";
  EXPECT_EQ(r->Gift().Money(), 2000);
  EXPECT_EQ(r->Gift().FromKakaoid(), "INVITE_FRIEND");
  // The sixth invitation brings no gift, as only reaching a step pays one. It is also the day's
  // thirtieth, so the next is refused for the daily count.
  r = Invite("kakao-b");
  EXPECT_FALSE(r->HasGift());
  EXPECT_EQ(Invite("kakao-c")->Result(), R::RESULT_FAIL_ALREADY_FULL_DAILY_COUNT);
  EXPECT_EQ(rules_->GrantedGifts().size(), 1u);
  auto list = FriendFrame<M_RpyGetInviteFriendlist>(rules_->InvitedList());
  // The id invited beforehand and the two accepted here; the refused ones are not recorded.
  EXPECT_EQ(list->InviteFriendCount(), 3);
  // The daily count goes back to 0 so that only the monthly limit can refuse the next invitation.
  rules_->SetInvitations({.total = 10, .daily = 0, .monthly = FriendsRules::MonthlyInvitations}, {});
  EXPECT_EQ(Invite("kakao-c")->Result(), R::RESULT_FAIL_ALREADY_FULL_MONTHLY_COUNT);
}

}  // namespace
}  // namespace tmb::loopback
