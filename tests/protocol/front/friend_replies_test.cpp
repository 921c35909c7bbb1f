// The friends' requests and replies through a front bound onto the player state: what follows,
// unfollows, the follower push, the recommended and follower lists, the refresh of followed players
// and the invitations leave in the lists, which events they fire in which order, and which notices
// the player sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "enums/common.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "protocol/front/visit_port.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "state_probe.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"

namespace tmb {
namespace {

using Lines = std::vector<std::string>;

// Each handler turns one router event into a short line of text in a shared vector, so a single
// vector comparison checks which events fired, how often and in what order. Notices go into the
// same vector, which also fixes their place among the list events. An unexpected extra event fails
// a test just as a lost one does.
struct FriendEvents : TMBSubscriber {
  Lines lines;
  void Listen(TMBGlobalEventRouter& r) {
    r.evt_FriendListUpdated.Register({this, &FriendEvents::FriendList});
    r.evt_RecommendFriendListUpdated.Register({this, &FriendEvents::Recommended});
    r.evt_KakaoFriendListUpdated.Register({this, &FriendEvents::Kakao});
    r.evt_FollowerListUpdated.Register({this, &FriendEvents::Followers});
    r.evt_FriendAdded.Register({this, &FriendEvents::Added});
    r.evt_FriendUpdated.Register({this, &FriendEvents::Updated});
    r.evt_InviteFriendListUpdated.Register({this, &FriendEvents::Invites});
    r.evt_GiftListChanged.Register({this, &FriendEvents::Gifts});
    r.evt_NotifyPopupShow.Register({this, &FriendEvents::Popup});
  }
  // The quotes keep an empty id visible. A follow reports "friends ''", with no player named,
  // while an unfollow or a follower push names the player, as in "friends 'm'".
  void FriendList(const std::string& id) { lines.push_back("friends '" + id + "'"); }
  void Recommended() { lines.push_back("recommended"); }
  void Kakao() { lines.push_back("kakao"); }
  void Followers() { lines.push_back("followers"); }
  void Added(const std::string& id) { lines.push_back("added " + id); }
  // The entry may be null, in which case the line reads "updated none" and the pointer is not
  // followed.
  void Updated(TMBFriendProperty* f) { lines.push_back("updated " + (f ? f->kakaoid : "none")); }
  void Invites() { lines.push_back("invites"); }
  void Gifts() { lines.push_back("gifts"); }
  // Only the text and the positive flag are kept. A positive notice starts with "notice+ " and the
  // others with "notice ", so a reward notice cannot pass for a plain one.
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&,
             bool positive) {
    lines.push_back(std::string(positive ? "notice+ " : "notice ") + text);
  }
};

// The fixture runs a recording front against the real player state: a reply is dispatched into the
// front, and the test then reads the lists through Me() and the events through events_. Lists are
// mostly seeded directly on the player's info. That seeding adds no event lines, which is why the
// first expected sequence of a test holds only what the replies caused.
class FriendReplies : public ::testing::Test {
 protected:
  // The player state has to start first, because the user info and the router are both taken from
  // the global binder afterwards. The events are hooked up before any reply is dispatched, so none
  // is missed.
  void SetUp() override {
    testing::StartPlayerState();
    InstallNetworkStateBinding();
    front_ = std::make_unique<testing::RecordingFront>();
    info_ = TMBGlobalBinder::instance()->UserInfo();
    info_->MyInfo.SetKakaoId("k-me");
    events_.Listen(*TMBGlobalBinder::instance()->router());
    // Only this one text is in the table, and the other notices are expected in their "@key" form.
    // The two places take a number that is fixed for the kind of reply and the value of its
    // result: a refused visit reads (1010, 6), and a successful one that lacks its friend reads
    // (1010, 1).
    TMBLocalization::SetTable({{"CommonFail2", "받지 못했어요 ({0}, {1})"}});
  }
  // This undoes SetUp in reverse order. The front goes before the default state is cleared and the
  // player state is stopped, so it does not outlive what it was bound to.
  void TearDown() override {
    TMBLocalization::Clear();
    front_.reset();
    TMBNetwork::DefaultState() = nullptr;
    testing::StopPlayerState();
  }
  TMBGlobalUserInfo::MyInfoProperty& Me() { return info_->MyInfo; }
  // Both and the level are set even when they are 0, so the message carries them. That matters
  // because a field that was sent as 0 overwrites the held value, while a field that was left out
  // of a refresh keeps it.
  static MsgPtr<Friend> F(const std::string& id, int32_t both = 0, int32_t lev = 0) {
    return Friend::CreateBuilder().SetKakaoid(id).SetNickname("n-" + id).SetBoth(both).SetLev(lev).Build();
  }
  // Seeds a list directly, without a reply. Only the id and the mutual flag are set, and the rest
  // stays at the record's defaults, so a level or nickname seen later must have come from a
  // message.
  static TMBFriendRecord R(const std::string& id, int32_t both = 0) {
    TMBFriendRecord r;
    r.kakaoid = id;
    r.both = both;
    return r;
  }
  static TMBKakaoFriend K(const std::string& id) {
    TMBKakaoFriend k;
    k.userId = id;
    k.nickname = "K-" + id;
    return k;
  }
  // Keeps the order of the list and marks a mutual friend with a star, so one comparison covers
  // membership, order, repeats and the mutual flag. {"npc-1", "a*", "b"} means three entries of
  // which only a is mutual.
  static std::vector<std::string> Ids(const TMBFriendList& list) {
    std::vector<std::string> ids;
    for (const auto& f : list) ids.push_back(f->kakaoid + (f->isBoth ? "*" : ""));
    return ids;
  }
  // A null record leaves the friend field out of the reply altogether, which is a different case
  // from sending an empty friend.
  void Follow(const MsgPtr<Friend>& f, M_RpyAddFriend::Types::Result r) {
    auto b = M_RpyAddFriend::CreateBuilder();
    b.SetResult(r);
    if (f) b.SetFriend(f);
    DispatchTo(*front_, b.Build());
  }

  std::unique_ptr<testing::RecordingFront> front_;
  // Borrowed from the global binder and not owned. It is valid only between StartPlayerState and
  // StopPlayerState.
  TMBGlobalUserInfo* info_ = nullptr;
  // The router is given this member's address. The fixture is destroyed after TearDown, so the
  // recorder is still there while the player state is being stopped.
  FriendEvents events_;
};

using AddResult = M_RpyAddFriend::Types::Result;

// x starts in the recommended, follower and Kakao lists at once, and the follow must take it out
// of all three. The neighbours r and f show that only the followed player leaves. The "added"
// event comes last, when every list has already reached its final state.
TEST_F(FriendReplies, AnAcceptedFollowMovesThePlayerIntoTheFriendListAlone) {
  Me().SetRecommendFriends({R("x"), R("r")});
  Me().SetFollowers({R("x"), R("f")});
  Me().AddKakaoFriend(K("x"));
  Follow(F("x", 1), AddResult::RESULT_SUCCESS);
  EXPECT_EQ(Ids(Me().Friends()), (std::vector<std::string>{"x*"}));
  EXPECT_EQ(Ids(Me().RecommendFriends()), (std::vector<std::string>{"r"}));
  EXPECT_EQ(Ids(Me().Followers()), (std::vector<std::string>{"f"}));
  EXPECT_TRUE(Me().KakaoFriends().empty());
  EXPECT_EQ(Me().BothFriendCount(), 1);
  EXPECT_EQ(events_.lines, (Lines{"friends ''", "recommended", "kakao", "followers", "added x"}));

  // The same player again replaces the entry; a success without the record adds nothing.
  events_.lines.clear();
  // The address is kept to show that a second follow fills the existing entry in place. Level 7
  // and the cleared mutual flag are read through this same pointer, so code that holds an entry
  // sees the new values.
  const TMBFriendProperty* held = Me().Friends().front().get();
  Follow(F("x", 0, 7), AddResult::RESULT_SUCCESS);
  // This reply leaves no trace in the events. The five lines expected below all come from the
  // follow just before it, although two successes were dispatched.
  Follow(nullptr, AddResult::RESULT_SUCCESS);
  ASSERT_EQ(Me().Friends().size(), 1u);
  EXPECT_EQ(Me().Friends().front().get(), held);
  EXPECT_EQ(held->level, 7);
  EXPECT_FALSE(held->isBoth);
  EXPECT_EQ(Me().BothFriendCount(), 0);
  EXPECT_EQ(events_.lines, (Lines{"friends ''", "recommended", "kakao", "followers", "added x"}));
}

// Every case starts with x and y in the Kakao list and x as the player asked for. The results fall
// into three groups: a notice with a Kakao list event, a notice alone, and nothing at all. None of
// them may touch the friend list.
TEST_F(FriendReplies, ARefusedFollowShowsItsNoticeAndChangesNoFriend) {
  struct Case {
    AddResult result;
    bool withRecord;
    Lines events;
    // Counted from the two seeded entries. With a record, "already a friend" and "already at the
    // maximum" drop x and leave 1. The result for an id that cannot be found comes without a
    // record, so there is nobody to drop: the list is still announced, but 2 remain.
    size_t kakaoLeft;
  };
  const std::vector<Case> cases = {
      {AddResult::RESULT_FAIL_ALREADY_FRIEND, true, {"notice @FriendAddAlreadyFriend", "kakao"}, 1},
      {AddResult::RESULT_FAIL_ALREADY_MAX_FRIEND, true, {"notice @FriendAddAlreadyMaxFriend", "kakao"}, 1},
      {AddResult::RESULT_FAIL_CANT_FIND_KAKAOID, false, {"notice @FriendAddCantFind", "kakao"}, 2},
      {AddResult::RESULT_FAIL_CANT_GUEST_USER, true, {"notice @FriendAddGuestUnavailable"}, 2},
      {AddResult::RESULT_FAIL_NOT_ENOUGH_LEVEL, true, {"notice @AddFriendFailedLevelLimit"}, 2},
      {AddResult::RESULT_FAIL_CANT_ADD_NPC, true, {}, 2},
      {AddResult::RESULT_FAIL_INSET, true, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    // The player state lives through the whole loop, so the list is rebuilt for each case.
    // Otherwise the x dropped by one case would be absent in the next and the counts would drift.
    // The events are cleared after the seeding, so that only the reply's own lines are compared.
    Me().ClearKakaoFriends();
    Me().AddKakaoFriend(K("x"));
    Me().AddKakaoFriend(K("y"));
    events_.lines.clear();
    Follow(c.withRecord ? F("x") : nullptr, c.result);
    EXPECT_TRUE(Me().Friends().empty());
    EXPECT_EQ(Me().KakaoFriends().size(), c.kakaoLeft);
    EXPECT_EQ(events_.lines, c.events);
  }
}

TEST_F(FriendReplies, UnfollowingAMutualFriendMovesTheSameEntryToTheFollowers) {
  Me().AddFriend(R("m", 1));
  Me().AddFriend(R("o"));
  // Taken before the unfollow so that the follower entry can be compared by address. A mutual
  // friend still follows the player, so the entry changes lists as the same object and loses its
  // mutual flag. The follower list is announced before the friend list.
  const TMBFriendProperty* mutual = Me().FindFriend("m").get();
  auto unfollow = [this](const std::string& id, M_RpyRemoveFriend::Types::Result r) {
    DispatchTo(*front_, M_RpyRemoveFriend::CreateBuilder().SetResult(r).SetKakaoid(id).Build());
  };
  unfollow("m", M_RpyRemoveFriend::Types::Result::RESULT_SUCCESS);
  ASSERT_EQ(Me().Followers().size(), 1u);
  EXPECT_EQ(Me().Followers().front().get(), mutual);
  EXPECT_FALSE(mutual->isBoth);
  EXPECT_EQ(Ids(Me().Friends()), (std::vector<std::string>{"o"}));
  EXPECT_EQ(Me().FriendCount(), 1);
  EXPECT_EQ(Me().BothFriendCount(), 0);
  EXPECT_EQ(events_.lines, (Lines{"followers", "friends 'm'"}));

  // One-way: only removed. Refused: nothing; an id not followed removes nothing and still tells.
  events_.lines.clear();
  // The order of these calls gives the checks their meaning. The refusal comes first and must
  // leave o in place, so the later success still has somebody to remove. Three calls give two
  // event lines, because the refusal is silent. The follower count stays at 1, since a one-way
  // friend does not become a follower.
  unfollow("o", M_RpyRemoveFriend::Types::Result::RESULT_FAIL);
  unfollow("nobody", M_RpyRemoveFriend::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(Me().Friends().size(), 1u);
  unfollow("o", M_RpyRemoveFriend::Types::Result::RESULT_SUCCESS);
  EXPECT_TRUE(Me().Friends().empty());
  EXPECT_EQ(Me().Followers().size(), 1u);
  EXPECT_EQ(events_.lines, (Lines{"friends 'nobody'", "friends 'o'"}));
}

TEST_F(FriendReplies, TheFollowerPushMarksMutualOrAddsAFollowerOnce) {
  Me().AddFriend(R("f"));
  // A push has two independent halves, and a null argument leaves its half out of the message. One
  // push can therefore add, remove, or do both.
  auto push = [this](const MsgPtr<Friend>& add, const char* remove) {
    auto b = M_NtfFollower::CreateBuilder();
    if (add) b.SetAddFollower(add);
    if (remove) b.SetRemoveFollower(remove);
    DispatchTo(*front_, b.Build());
  };
  // f is already followed, so the push only turns the entry mutual and raises the mutual count to
  // 1. It must not be listed among the followers as well: a player is in one list or the other.
  push(F("f"), nullptr);
  EXPECT_EQ(Ids(Me().Friends()), (std::vector<std::string>{"f*"}));
  EXPECT_TRUE(Me().Followers().empty());
  EXPECT_EQ(Me().BothFriendCount(), 1);
  push(F("n", 0, 3), nullptr);
  // The second push for n finds the entry from the first, so the level goes from 3 to 4 and the
  // list still holds one n. The follower event fires for both pushes.
  push(F("n", 0, 4), nullptr);
  ASSERT_EQ(Ids(Me().Followers()), (std::vector<std::string>{"n"}));
  EXPECT_EQ(Me().Followers().front()->level, 4);
  EXPECT_EQ(events_.lines, (Lines{"friends 'f'", "followers", "followers"}));

  // Both halves for a followed player: mutual, then not; the follower leaves; an id in neither list
  // changes nothing, and the follower list is told of every removal all the same.
  events_.lines.clear();
  push(nullptr, "n");
  // The added half is applied before the removed half, which is why f ends without its star. The
  // other order would leave f mutual. The push yields "friends 'f'" twice and then "followers".
  push(F("f"), "f");
  push(nullptr, "stranger");
  EXPECT_TRUE(Me().Followers().empty());
  EXPECT_EQ(Ids(Me().Friends()), (std::vector<std::string>{"f"}));
  EXPECT_EQ(events_.lines, (Lines{"followers", "friends 'f'", "friends 'f'", "followers", "followers"}));
}

// Three outcomes are told apart for each list. RESULT_GET_START delivers a list that replaces the
// held one, RESULT_FAIL_NO_DATA means that there is nobody and empties it, and any other result
// sent here leaves the held list alone even if the reply carries entries.
TEST_F(FriendReplies, RecommendedAndFollowerListsAreReplacedOnlyByADeliveredList) {
  auto recommend = [this](GlobalResult r, std::vector<std::string> ids) {
    auto b = M_RpyGetRecommendFriendlist::CreateBuilder();
    b.SetResult(r);
    for (const auto& id : ids) b.AddFriend(F(id));
    DispatchTo(*front_, b.Build());
  };
  auto followers = [this](GlobalResult r, std::vector<std::string> ids) {
    auto b = M_RpyGetFollowerlist::CreateBuilder();
    b.SetResult(r);
    for (const auto& id : ids) b.AddFollower(F(id));
    DispatchTo(*front_, b.Build());
  };
  recommend(GlobalResult::RESULT_GET_START, {"a", "b"});
  recommend(GlobalResult::RESULT_SUCCESS, {"c"});
  EXPECT_EQ(Ids(Me().RecommendFriends()), (std::vector<std::string>{"a", "b"}));
  recommend(GlobalResult::RESULT_FAIL_NO_DATA, {});
  EXPECT_TRUE(Me().RecommendFriends().empty());
  followers(GlobalResult::RESULT_GET_START, {"f", "g"});
  followers(GlobalResult::RESULT_FAIL, {"h"});
  EXPECT_EQ(Ids(Me().Followers()), (std::vector<std::string>{"f", "g"}));
  followers(GlobalResult::RESULT_FAIL_NO_DATA, {});
  EXPECT_TRUE(Me().Followers().empty());
  // Six replies give five lines. A recommended list sent with RESULT_SUCCESS is not taken as a
  // delivery and shows a notice, where the 1 is that result's value. The failed follower list is
  // dropped without a notice or an event.
  EXPECT_EQ(events_.lines, (Lines{"recommended", "notice 받지 못했어요 (1004, 1)", "recommended", "followers",
                                  "followers"}));
}

// A player a list names twice (on two pages of one list, or twice in one) is listed once, with the
// later fields: an unfollow or a follower leaving takes the player out of the list altogether.
TEST_F(FriendReplies, APlayerNamedTwiceIsListedOnceAndLeavesAtOnce) {
  auto page = [this](std::vector<MsgPtr<Friend>> npcs, std::vector<MsgPtr<Friend>> friends) {
    auto b = M_RpyGetFriendlist::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_GET_START);
    for (const auto& f : npcs) b.AddNpc(f);
    for (const auto& f : friends) b.AddFriend(f);
    DispatchTo(*front_, b.Build());
  };
  page({F("npc-1")}, {F("a", 0, 3), F("b")});
  // Pages add up and do not replace each other, so b stays although only the first page names it.
  // The second page updates a where it stands, from level 3 to 9, which keeps the order npc-1, a,
  // b. Naming a as mutual twice must raise the mutual count once only.
  page({F("npc-1")}, {F("a", 1, 9), F("a", 1, 9)});
  EXPECT_EQ(Ids(Me().Friends()), (std::vector<std::string>{"npc-1", "a*", "b"}));
  // The NPC is counted here together with the two players.
  EXPECT_EQ(Me().FriendCount(), 3);
  EXPECT_EQ(Me().BothFriendCount(), 1);
  EXPECT_EQ(Me().FindFriend("a")->level, 9);
  EXPECT_TRUE(Me().FindFriend("npc-1")->isNpc);
  DispatchTo(*front_, M_RpyRemoveFriend::CreateBuilder()
                          .SetResult(M_RpyRemoveFriend::Types::Result::RESULT_SUCCESS)
                          .SetKakaoid("b")
                          .Build());
  EXPECT_EQ(Ids(Me().Friends()), (std::vector<std::string>{"npc-1", "a*"}));

  auto followers = M_RpyGetFollowerlist::CreateBuilder();
  followers.SetResult(GlobalResult::RESULT_GET_START)
      .AddFollower(F("f"))
      .AddFollower(F("f"))
      .AddFollower(F("g"));
  DispatchTo(*front_, followers.Build());
  // f came twice in the list. If both had been stored, this single removal would leave one of them
  // behind and the ids would read f, g.
  DispatchTo(*front_, M_NtfFollower::CreateBuilder().SetRemoveFollower("f").Build());
  EXPECT_EQ(Ids(Me().Followers()), (std::vector<std::string>{"g"}));
}

// A refresh only updates friends who are already held. z is unknown and is not added, and it fires
// no event. For a the entry keeps its address, and the mutual count follows the both field that
// was sent. The event is the one for a single friend, not the one for the whole list.
TEST_F(FriendReplies, ARefreshFillsTheHeldEntryAgainAndSkipsOthers) {
  Me().AddFriend(R("a"));
  const TMBFriendProperty* held = Me().FindFriend("a").get();
  DispatchTo(*front_, M_RpyRefreshFriendlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddFriend(F("a", 1, 12))
                          .AddFriend(F("z"))
                          .Build());
  EXPECT_EQ(Me().FindFriend("a").get(), held);
  EXPECT_EQ(held->level, 12);
  EXPECT_EQ(Me().BothFriendCount(), 1);
  EXPECT_EQ(Me().Friends().size(), 1u);
  EXPECT_EQ(events_.lines, (Lines{"updated a"}));
}

TEST_F(FriendReplies, ARefreshLeavingAFieldOutKeepsTheHeldValueOfIt) {
  using Builder = Friend::Builder;
  // Builds two complete records for the same player that differ in every field but the id. The
  // difference is needed: a field with equal values in both would look kept whether or not the
  // refresh had overwritten it.
  auto whole = [](bool fresh) {
    Builder b;
    b.SetKakaoid("a")
        .SetAguid(fresh ? 2 : 1)
        .SetNickname(fresh ? "new" : "old")
        .SetUrl(fresh ? "https://p/new" : "https://p/old")
        .SetGender(fresh ? "W" : "M")
        .SetLev(fresh ? 9 : 3)
        .SetDecoPoint(fresh ? 80 : 40)
        .SetPigcat(fresh ? 0 : 1)
        .SetBistroMenu(fresh ? "4" : "E")
        .SetBistroPoint(fresh ? 6 : 5)
        .SetBoth(fresh ? 0 : 1)
        .SetCatcnt(fresh ? 8 : 7)
        .SetBirth(fresh ? 20000202 : 19990101)
        .SetLastLoginTime(fresh ? 2000 : 1000)
        .SetAttr(fresh ? "N" : "D");
    return b;
  };
  using Read = std::string (*)(const TMBFriendProperty&);
  // One row for each optional field: the builder call that takes the field out of the message, and
  // a reader that turns what it fills in the held entry into text. The readers capture nothing, so
  // they convert to the plain function pointer type. A new optional field needs a value pair in
  // whole() and a row here.
  struct Case {
    const char* field;
    Builder& (Builder::*leaveOut)();
    Read read;
  };
  const std::vector<Case> cases = {
      {"aguid", &Builder::ClearAguid, [](const auto& f) { return std::to_string(f.aguid); }},
      {"nickname", &Builder::ClearNickname, [](const auto& f) { return f.kakaoNickName; }},
      {"url", &Builder::ClearUrl, [](const auto& f) { return f.kakaoProfilePictureUrl; }},
      {"gender", &Builder::ClearGender, [](const auto& f) { return f.gender; }},
      {"lev", &Builder::ClearLev, [](const auto& f) { return std::to_string(f.level); }},
      {"deco_point", &Builder::ClearDecoPoint, [](const auto& f) { return std::to_string(f.ecoPoint); }},
      {"pigcat", &Builder::ClearPigcat, [](const auto& f) { return std::to_string(f.isPigCatEnabled); }},
      {"bistro_menu", &Builder::ClearBistroMenu,
       [](const auto& f) {
         // The menu text feeds two members, so both are joined into one string. A change in either
         // the open flag or the number of menus then shows up as a difference.
         return std::to_string(f.isBistroOpen) + "/" + std::to_string(f.openedMenuIds.size());
       }},
      {"bistro_point", &Builder::ClearBistroPoint,
       [](const auto& f) { return std::to_string(f.bistroPoint); }},
      {"both", &Builder::ClearBoth, [](const auto& f) { return std::to_string(f.isBoth); }},
      {"catcnt", &Builder::ClearCatcnt, [](const auto& f) { return std::to_string(f.catCount); }},
      {"birth", &Builder::ClearBirth, [](const auto& f) { return std::to_string(f.birth); }},
      {"last_login_time", &Builder::ClearLastLoginTime,
       [](const auto& f) { return std::to_string(f.lastLoginTime); }},
      {"attr", &Builder::ClearAttr, [](const auto& f) { return std::to_string(f.isDoubleHeart); }},
  };
  auto refresh = [this](Builder& b) {
    DispatchTo(*front_, M_RpyRefreshFriendlist::CreateBuilder()
                            .SetResult(GlobalResult::RESULT_GET_START)
                            .AddFriend(b)
                            .Build());
  };
  // Each case sends three refreshes to a new entry: the old record, the new record without one
  // field, and the full new record. For lev the held level goes 3, 3, 9. The reference to the
  // entry stays good throughout, because a refresh fills the entry in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Me().ClearFriends();
    Me().AddFriend(R("a"));
    const TMBFriendProperty& held = *Me().FindFriend("a");
    Builder old = whole(false);
    refresh(old);
    const std::string kept = c.read(held);
    Builder partial = whole(true);
    (partial.*c.leaveOut)();
    refresh(partial);
    EXPECT_EQ(c.read(held), kept);
    // Shows that the partial refresh was applied at all. Without this check, a refresh that was
    // ignored as a whole would also keep the left-out field and pass. Only in the nickname case
    // does the old name stay.
    EXPECT_EQ(held.kakaoNickName, c.field == std::string("nickname") ? "old" : "new");
    // The same field sent changes the entry, so the value kept above was not merely equal.
    Builder fresh = whole(true);
    refresh(fresh);
    EXPECT_NE(c.read(held), kept);
  }
  // Each round ends with a record whose both is 0, after the old record had made the friend
  // mutual. The count must have come down again every time, also after the round in which both was
  // left out at first.
  EXPECT_EQ(Me().BothFriendCount(), 0);
}

TEST_F(FriendReplies, AFriendsCatCountIsHeldToFourDigitsAndNeverBelowNone) {
  struct Case {
    int32_t sent;
    int32_t held;
  };
  Me().AddFriend(R("a"));
  // Only the last four digits are kept, so 12345 becomes 2345. A negative number ends at 0: -5 is
  // below zero at once, and -20001 leaves a remainder of -1 when divided by 10000, so the lower
  // limit still has to apply after the cut.
  for (const Case& c : {Case{7, 7}, Case{12345, 2345}, Case{-5, 0}, Case{-20001, 0}}) {
    SCOPED_TRACE(c.sent);
    DispatchTo(*front_, M_RpyRefreshFriendlist::CreateBuilder()
                            .SetResult(GlobalResult::RESULT_GET_START)
                            .AddFriend(Friend::CreateBuilder().SetKakaoid("a").SetCatcnt(c.sent))
                            .Build());
    EXPECT_EQ(Me().FindFriend("a")->catCount, c.held);
  }
}

TEST_F(FriendReplies, ANewFriendWithoutFieldsStartsFromTheDefaults) {
  // Unlike a refresh, this reply creates the entry, so there is no held value that a missing field
  // could keep. The level is sent because the default menus are derived from it.
  DispatchTo(*front_, M_RpyGetFriendlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddFriend(Friend::CreateBuilder().SetKakaoid("a").SetLev(1))
                          .Build());
  const TMBFriendPtr f = Me().FindFriend("a");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kakaoNickName, "");
  EXPECT_FALSE(f->isBoth);
  EXPECT_EQ(f->catCount, 0);
  // No menu text: open, with the default menus of the friend's level.
  EXPECT_TRUE(f->isBistroOpen);
  EXPECT_EQ(f->openedMenuIds, (std::vector<int32_t>{1}));
}

TEST_F(FriendReplies, TheSendersWriteWhatTheServerExpects) {
  front_->ReqRefreshFriendList({"a", "bc"});
  front_->ReqRecommendFriendList();
  front_->ReqFollowerList();
  front_->ReqAddFriend(" a ");
  front_->ReqRemoveFriend("");
  front_->ReqGetInviteFriend();
  front_->ReqInviteFriend("abc");
  using Bytes = std::vector<uint8_t>;
  // Each pair is the message number and the protobuf body. 0x0A opens field 1 as a length-prefixed
  // value, then come the length and the text, and the refresh repeats it for each id. Ids go out
  // as given: " a " keeps its spaces and a length of 3, and an empty id is still written, as 0x0A
  // 0. Requests without fields have an empty body.
  const std::vector<std::pair<int32_t, Bytes>> want = {
      {999, {0x0A, 1, 'a', 0x0A, 2, 'b', 'c'}}, {1003, {}},        {1007, {}},
      {1021, {0x0A, 3, ' ', 'a', ' '}},         {1023, {0x0A, 0}}, {1031, {}},
      {1033, {0x0A, 3, 'a', 'b', 'c'}},
  };
  EXPECT_EQ(front_->sent, want);
}

// ---- helps ----

TEST_F(FriendReplies, HelpRequestsGoWholeAndTheirRepliesReachTheirEvents) {
  front_->ReqGetFriendHelplist("a");
  front_->ReqHelpFriend("a", 0);
  EXPECT_TRUE(front_->ReqRewardHelp(2147483648LL));
  front_->connected = false;
  EXPECT_FALSE(front_->ReqRewardHelp(7));
  using Bytes = std::vector<uint8_t>;
  // The item id 0 is still written, as 0x10 0. The guid 2147483648 is 2 to the power of 31: a
  // varint holds seven bits a byte, lowest first, so four bytes carry 28 zero bits and the last
  // carries 8. This checks that the guid is not cut to 32 signed bits. The recorder also notes the
  // request made while disconnected, so only the returned false tells the caller.
  const std::vector<std::pair<int32_t, Bytes>> want = {
      {1053, {0x0A, 1, 'a'}},
      {1055, {0x0A, 1, 'a', 0x10, 0}},
      {1058, {0x08, 0x80, 0x80, 0x80, 0x80, 0x08}},
      {1058, {0x08, 7}},
  };
  EXPECT_EQ(front_->sent, want);

  // The friend-help controller judges each reply: the front only passes the message on, whatever
  // its result, and changes nothing held.
  struct Seen : TMBSubscriber {
    Lines lines;
    void Friend(const M_RpyGetFriendHelplist* m) { lines.push_back("friend list " + m->Kakaoid()); }
    void Helped(const M_RpyHelpFriend* m) { lines.push_back("helped " + std::to_string(m->Itemid())); }
    void Notified(const M_NtfHelp* m) { lines.push_back("notified " + std::to_string(m->Help().Hguid())); }
    void Rewarded(const M_RpyRewardHelp* m) { lines.push_back("rewarded " + std::to_string(m->Hguid())); }
  } seen;
  TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
  r.evt_NetworkRpyGetFriendHelpList.Register({&seen, &Seen::Friend});
  r.evt_NetworkRpyHelpFriend.Register({&seen, &Seen::Helped});
  r.evt_NetworkNtfHelp.Register({&seen, &Seen::Notified});
  r.evt_NetworkRpyRewardHelp.Register({&seen, &Seen::Rewarded});
  // Read beforehand because two of the replies below carry a money total of 9999. The front must
  // leave it to the listeners, so the balance has to be the same at the end. The pushed help must
  // not appear in the social container either.
  const int32_t money = Me().Money();
  DispatchTo(
      *front_,
      M_RpyGetFriendHelplist::CreateBuilder().SetResult(GlobalResult::RESULT_FAIL).SetKakaoid("b").Build());
  DispatchTo(*front_, M_RpyHelpFriend::CreateBuilder().SetItemid(4000001).SetMoney(9999).Build());
  DispatchTo(
      *front_,
      M_NtfHelp::CreateBuilder().SetHelp(Help::CreateBuilder().SetHguid(5).SetItemid(3).Build()).Build());
  DispatchTo(*front_, M_RpyRewardHelp::CreateBuilder()
                          .SetResult(M_RpyRewardHelp::Types::Result::RESULT_SUCCESS)
                          .SetHguid(7)
                          .SetMoney(9999)
                          .Build());
  EXPECT_EQ(seen.lines, (Lines{"friend list b", "helped 4000001", "notified 5", "rewarded 7"}));
  EXPECT_EQ(Me().Money(), money);
  EXPECT_TRUE(TMBGameContextBinder::instance()->socialActivityContainer()->HelpFromList().empty());
}

// ---- the visit ----

// The visit's reply and its three pushes go to the visit controller in the order they came; a
// refused visit stores nothing, and only the furniture push marked last ends the transfer and asks
// for the house to be switched.
TEST_F(FriendReplies, TheVisitedHouseGoesToTheVisitControllerAndTheLastFurniturePushSwitchesIt) {
  // Taken before controllerVisitFriend is filled with a pointer to a local object, which must not
  // stay in place once the test has returned.
  TMBSeamSnapshot seams("TMBNetwork.");
  // Plays both the store that the front calls and a listener for the two closing events. It writes
  // into the same lines as the notices, so calls and events are checked as one sequence. The lines
  // pointer starts out null and has to be set before the first reply is dispatched.
  struct Store : TMBFriendHouseStore, TMBSubscriber {
    Lines* lines = nullptr;
    void StoreFriendProperties(const M_RpyVisitFriend& m) override {
      lines->push_back("properties " + m.FriendData().Kakaoid());
    }
    void StoreFriendRooms(const M_NtfFriendRoom& m) override {
      lines->push_back("rooms " + std::to_string(m.RoomList().size()));
    }
    void StoreFriendCats(const M_NtfFriendCat& m) override {
      lines->push_back("cats " + std::to_string(m.CatList().size()));
    }
    // The cats and the seeds come from the same message: one cat push calls StoreFriendCats and
    // then this, which gives "cats 1" and "seeds" from a single dispatch.
    void StoreFriendSeeds(const M_NtfFriendCat&) override { lines->push_back("seeds"); }
    void StoreFriendFurnitures(const M_NtfFriendFurniture& m) override {
      lines->push_back("furniture " + std::to_string(m.ApplianceList().size()));
    }
    void Ended() { lines->push_back("transfer ended"); }
    void Switch() { lines->push_back("switch the house"); }
  } store;
  store.lines = &events_.lines;
  TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
  r.evt_StoreFriendInfoEnded.Register({&store, &Store::Ended});
  r.evt_GameSceneRequested.Register({&store, &Store::Switch});
  TMBNetwork::controllerVisitFriend.Fill([&store]() -> TMBFriendHouseStore* { return &store; });
  using Result = M_RpyVisitFriend::Types::Result;
  auto reply = [](Result result) {
    return M_RpyVisitFriend::CreateBuilder()
        .SetResult(result)
        .SetFriendData(FriendData::CreateBuilder().SetAguid(2001).SetKakaoid("k-chorong").SetNickname("초롱"))
        .Build();
  };
  // A negative value leaves the last field out of the push, so a missing mark can be told apart
  // from a mark with some other number.
  auto furniture = [](int64_t apguid, int32_t last) {
    auto b = M_NtfFriendFurniture::CreateBuilder();
    b.AddAppliance(Appliance::CreateBuilder().SetApguid(apguid));
    if (last >= 0) b.SetLast(last);
    return b.Build();
  };

  DispatchTo(*front_, reply(Result::RESULT_FAIL));
  ASSERT_EQ(events_.lines.size(), 1u);
  EXPECT_EQ(events_.lines[0], "notice 받지 못했어요 (1010, 6)");
  EXPECT_NE(info_->SceneInfo.KakaoId(), "k-chorong") << "a refused visit fills no scene";
  events_.lines.clear();

  // A success without the friend's record fills nothing and stores nothing either.
  info_->SceneInfo.SetKakaoId("k-home");
  DispatchTo(*front_, M_RpyVisitFriend::CreateBuilder().SetResult(Result::RESULT_SUCCESS).Build());
  ASSERT_EQ(events_.lines.size(), 1u);
  EXPECT_EQ(events_.lines[0], "notice 받지 못했어요 (1010, 1)");
  EXPECT_EQ(info_->SceneInfo.KakaoId(), "k-home") << "a visit without its friend fills no scene";
  events_.lines.clear();

  DispatchTo(*front_, reply(Result::RESULT_SUCCESS));
  EXPECT_EQ(info_->SceneInfo.KakaoId(), "k-chorong");
  EXPECT_EQ(info_->SceneInfo.NickName(), "초롱");
  DispatchTo(*front_, M_NtfFriendRoom::CreateBuilder().AddRoom(Room::CreateBuilder().SetRguid(9)).Build());
  DispatchTo(*front_, M_NtfFriendCat::CreateBuilder().AddCat(Cat::CreateBuilder().SetCguid(3)).Build());
  DispatchTo(*front_, furniture(31, -1));
  DispatchTo(*front_, furniture(32, 2));
  EXPECT_EQ(events_.lines,
            (Lines{"properties k-chorong", "rooms 1", "cats 1", "seeds", "furniture 1", "furniture 1"}))
      << "a push not marked 1 means more follows";
  // The first two pushes, one without a mark and one marked 2, only store their furniture. This
  // one is marked 1: its furniture is stored first, then the transfer ends, and only then is the
  // house switched, so the new scene finds everything in place.
  DispatchTo(*front_, furniture(33, 1));
  EXPECT_EQ(events_.lines, (Lines{"properties k-chorong", "rooms 1", "cats 1", "seeds", "furniture 1",
                                  "furniture 1", "furniture 1", "transfer ended", "switch the house"}));
}

// ---- invitations ----

TEST_F(FriendReplies, TheInvitationListIsTakenOnlyAsAStartedList) {
  // The entry is sent with both results. With RESULT_FAIL_NO_DATA it must be ignored and no event
  // fired, so the single "invites" line comes from the started list.
  auto list = [this](GlobalResult r) {
    DispatchTo(*front_, M_RpyGetInviteFriendlist::CreateBuilder()
                            .SetResult(r)
                            .AddInviteFriend(InviteFriend::CreateBuilder().SetKakaoid("i1").Build())
                            .Build());
  };
  list(GlobalResult::RESULT_FAIL_NO_DATA);
  EXPECT_TRUE(Me().Invites().empty());
  list(GlobalResult::RESULT_GET_START);
  EXPECT_TRUE(Me().FindInviteFriend("i1"));
  EXPECT_EQ(events_.lines, (Lines{"invites"}));
}

TEST_F(FriendReplies, AnAcceptedInvitationAppliesWhatItCarriesOnce) {
  using R = M_RpyInviteFriend::Types::Result;
  // These starting values tell totals from increases. The reply's bell of 105 is a new total: had
  // it been added to 5, the result would be 110 after one reply and 215 after two. The monthly
  // count is not in the reply and must stay at 9.
  Me().SetMoney(100);
  Me().SetBell(5);
  Me().DailyInviteCount = 2;
  Me().MonthlyInviteCount = 9;
  auto gift = Gift::CreateBuilder().SetGguid(77).SetMoney(1000).SetFromKakaoid("INVITE_FRIEND").Build();
  auto reply = [&](bool withGift) {
    auto b = M_RpyInviteFriend::CreateBuilder();
    b.SetResult(R::RESULT_SUCCESS)
        .SetBell(105)
        .SetInviteCnt(5)
        .SetDailyInviteCnt(3)
        .SetInviteFriend(InviteFriend::CreateBuilder().SetKakaoid("k-friend").Build());
    if (withGift) b.SetGift(gift);
    return b.Build();
  };
  DispatchTo(*front_, reply(true));
  // The same reply again stands for a repeated delivery. The state must not move a second time,
  // with one gift and one invited friend, while the notices and events do come again. The gift's
  // 1000 money waits in the mail container and is not paid into the balance.
  DispatchTo(*front_, reply(true));
  EXPECT_EQ(Me().Bell(), 105);
  EXPECT_EQ(Me().Money(), 100) << "money is not in the reply";
  EXPECT_EQ(Me().InviteCount, 5);
  EXPECT_EQ(Me().DailyInviteCount, 3);
  EXPECT_EQ(Me().MonthlyInviteCount, 9);
  EXPECT_EQ(Me().Invites().size(), 1u) << "the same friend is listed once";
  TMBGlobalMailContainer* mail = TMBGameContextBinder::instance()->mailContainer();
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->Gifts().size(), 1u) << "the same gift is kept once";
  const Lines once = {"notice @KakaoInviteSucceeded", "notice+ @InviteFriendRewardDesc", "gifts", "invites"};
  Lines twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(events_.lines, twice);

  // A refusal tells the player and changes nothing, a daily count it carries included.
  events_.lines.clear();
  // Each refusal carries a daily count of 30 and a bell of 1, which would be visible if they were
  // applied. The counts stay at 3 and 105, and each result has its own notice text with no list
  // event.
  for (R refusal : {R::RESULT_FAIL_ALREADY_INVITED, R::RESULT_FAIL_ALREADY_FULL_DAILY_COUNT,
                    R::RESULT_FAIL_ALREADY_FULL_MONTHLY_COUNT, R::RESULT_FAIL_CANT_INVITE_NPC})
    DispatchTo(
        *front_,
        M_RpyInviteFriend::CreateBuilder().SetResult(refusal).SetDailyInviteCnt(30).SetBell(1).Build());
  EXPECT_EQ(Me().DailyInviteCount, 3);
  EXPECT_EQ(Me().Bell(), 105);
  EXPECT_EQ(events_.lines, (Lines{"notice @InviteFriendAlreadyInvited", "notice @InviteFriendDailyFull",
                                  "notice @InviteFriendMonthlyFull", "notice @InviteFriendRefused"}));
}

}  // namespace
}  // namespace tmb
