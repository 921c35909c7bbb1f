// The list replies of the loading steps after log-in (friends, helps, visitor book, gifts, gem fruit,
// quests, pig-cat components) dispatched into a front bound onto the player state: what each leaves
// in its container and which loading and restore events it fires, in which order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "data/state/mail_container.h"
#include "data/state/pigcat_container.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "enums/common.tmb.h"
#include "list_probe.h"
#include "protocol/friends.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/seed_port.h"
#include "protocol/front/state_binding.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "protocol/quest.tmb.h"
#include "state_probe.h"
#include "tests/support/dispatch.h"

namespace tmb {
namespace {

// Every event the list replies fire, as one line each, in firing order.
struct EventLog : TMBSubscriber {
  // Grows over the whole test. A test that checks a later phase by itself clears it first; the
  // others compare against all lines since SetUp.
  std::vector<std::string> lines;
  // The address of the last reply handed to a listener, kept as an untyped pointer because three
  // message types share it. It is compared with the dispatched message and never dereferenced, so
  // it serves only while the test still holds that message.
  const void* lastReply = nullptr;

  // Registers one handler per event with this object's address, so the log must stay where it is
  // while events fire. The fixture holds it as a member for that reason.
  void Listen(TMBGlobalEventRouter& r) {
    r.evt_FriendListUpdated.Register({this, &EventLog::FriendListUpdated});
    r.evt_GetFriendListLoadingEnded.Register({this, &EventLog::FriendListEnded});
    r.evt_FriendListRestored.Register({this, &EventLog::FriendListRestored});
    r.evt_GetHelpListReceived.Register({this, &EventLog::HelpListReceived});
    r.evt_GetHelpListLoadingEnded.Register({this, &EventLog::HelpListEnded});
    r.evt_HelpListRestored.Register({this, &EventLog::HelpListRestored});
    r.evt_NetworkRpyGetVisitorBookList.Register({this, &EventLog::VisitorBookReceived});
    r.evt_VisitorBookListRestored.Register({this, &EventLog::VisitorBookRestored});
    r.evt_GiftListChanged.Register({this, &EventLog::GiftListChanged});
    r.evt_GiftListRestored.Register({this, &EventLog::GiftListRestored});
    r.evt_NetworkRpyGetFruitList.Register({this, &EventLog::FruitListReceived});
    r.evt_GemFruitRestored.Register({this, &EventLog::GemFruitRestored});
    r.evt_QuestListLoadingEnded.Register({this, &EventLog::QuestListEnded});
    r.evt_QuestListRestored.Register({this, &EventLog::QuestListRestored});
    r.evt_QuestComponentRestored.Register({this, &EventLog::QuestComponentRestored});
    r.evt_PigCatComponentListChanged.Register({this, &EventLog::PigCatChanged});
    r.evt_PigcatComponentListRestored.Register({this, &EventLog::PigCatRestored});
  }

  // The key is quoted so that a page naming no user shows up as '' and can be told from one naming
  // the player.
  void FriendListUpdated(const std::string& k) { lines.push_back("friends updated '" + k + "'"); }
  void FriendListEnded() { lines.push_back("friends ended"); }
  void FriendListRestored() { lines.push_back("friends restored"); }
  void HelpListReceived(const M_RpyGetHelplist* m) { Reply("helps received", m); }
  void HelpListEnded() { lines.push_back("helps ended"); }
  void HelpListRestored() { lines.push_back("helps restored"); }
  void VisitorBookReceived(const M_RpyGetVisitorBooklist* m) { Reply("visitor book received", m); }
  void VisitorBookRestored() { lines.push_back("visitor book restored"); }
  void GiftListChanged() { lines.push_back("gifts changed"); }
  void GiftListRestored() { lines.push_back("gifts restored"); }
  void FruitListReceived(const M_RpyGetFruitlist* m) { Reply("fruits received", m); }
  void GemFruitRestored() { lines.push_back("fruits restored"); }
  void QuestListEnded() { lines.push_back("quests ended"); }
  void QuestListRestored() { lines.push_back("quests restored"); }
  void QuestComponentRestored() { lines.push_back("quest components restored"); }
  void PigCatChanged() { lines.push_back("pig cat changed"); }
  void PigCatRestored() { lines.push_back("pig cat restored"); }

 private:
  // Shared by the handlers whose event carries the reply: the line records the order, the pointer
  // records which message came.
  void Reply(const char* line, const void* m) {
    lines.push_back(line);
    lastReply = m;
  }
};

using Lines = std::vector<std::string>;

// Runs replies through a real front and the real player-state containers. The tests dispatch
// messages straight into the front, then read the containers and the event log. The user id k-me
// is the player's own throughout, which is what separates the own lists and books from those of
// others.
class ListReplies : public ::testing::Test {
 protected:
  // The player state is started first, since the binding, the front and the log all work on it.
  // The log is attached last, so the lines hold only what fires after the setup.
  void SetUp() override {
    testing::StartPlayerState();
    InstallNetworkStateBinding();
    front_ = std::make_unique<TMBNetwork>(nullptr);
    // The callback reads restoring_ at the time of the call, so a test can switch a restore on or
    // off between two replies.
    TMBNetwork::isSessionRestoring.Fill([this] { return restoring_; });
    info_ = TMBGlobalBinder::instance()->UserInfo();
    info_->MyInfo.SetKakaoId("k-me");
    log_.Listen(*TMBGlobalBinder::instance()->router());
  }
  // Takes things down in reverse: the front goes before the player state it is bound to.
  // DefaultState is static and would outlive the fixture, so it is cleared by hand.
  void TearDown() override {
    front_.reset();
    TMBNetwork::DefaultState() = nullptr;
    testing::StopPlayerState();
  }

  // Looks up the live object of the given type in the running engine and returns it by reference,
  // so a test can hold on to it and see what later replies do to it.
  template <class T>
  static T& Container() {
    T* c = engine::Runtime::Current()->FindObjectOfType<T>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
  // Flattens a friend list to its ids in list order and marks NPC entries, so that one comparison
  // checks order, content and the NPC flag together.
  static std::vector<std::string> Ids(const TMBFriendList& list) {
    std::vector<std::string> ids;
    for (const auto& f : list) ids.push_back(f->kakaoid + (f->isNpc ? "(npc)" : ""));
    return ids;
  }
  static MsgPtr<Friend> F(const std::string& id) { return Friend::CreateBuilder().SetKakaoid(id).Build(); }

  TMBSeamSnapshot frontSeams_{"TMBNetwork."};
  std::unique_ptr<TMBNetwork> front_;
  TMBGlobalUserInfo* info_ = nullptr;
  EventLog log_;
  bool restoring_ = false;
};

// ---- friend list ----

TEST_F(ListReplies, FriendPagesAppendNpcsThenFriendsAndOnlyTheLastEndsTheStep) {
  // The first page names no user and is taken as the player's own. Its last flag is 0, so the list
  // is reported as updated but the loading step stays open.
  DispatchTo(*front_, M_RpyGetFriendlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddNpc(F("tamblet_npc"))
                          .AddFriend(F("a"))
                          .AddFriend(F("b"))
                          .SetLast(0)
                          .Build());
  EXPECT_EQ(log_.lines, (Lines{"friends updated ''"}));
  DispatchTo(*front_, M_RpyGetFriendlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .SetKakaoid("k-me")
                          .AddFriend(F("c"))
                          .AddNpc(F("npc2"))
                          .SetLast(1)
                          .Build());
  // The second page was built with friend c before npc2, yet npc2 comes first: within a page the
  // NPCs are appended ahead of the friends. Across pages the order of arrival holds, so npc2 still
  // follows a and b.
  EXPECT_EQ(Ids(info_->MyInfo.Friends()),
            (std::vector<std::string>{"tamblet_npc(npc)", "a", "b", "npc2(npc)", "c"}));
  // The count includes the two NPCs.
  EXPECT_EQ(info_->MyInfo.FriendCount(), 5);
  EXPECT_TRUE(info_->SceneInfo.Friends().empty());
  EXPECT_EQ(log_.lines, (Lines{"friends updated ''", "friends updated 'k-me'", "friends ended"}));
}

TEST_F(ListReplies, FriendPageResultsAndRestore) {
  // One page result with what it should add and fire. The three outcomes are independent: the
  // result decides whether the list is updated, the last flag whether the step ends, and the
  // restore flag whether the end is followed by a restored event.
  struct Case {
    const char* name;
    GlobalResult result;
    int32_t last;
    bool restoring;
    size_t added;
    Lines events;
  };
  // RESULT_GET_START and RESULT_FAIL_NO_DATA both report an update, the latter with nothing added;
  // the other two results do not. A last value of 2 ends the step just as 1 does, so the flag is
  // not compared with 1 alone. A restore is announced only on a last page, after the step's end,
  // and also when that page failed.
  const std::vector<Case> cases = {
      {"empty list, last page",
       GlobalResult::RESULT_FAIL_NO_DATA,
       1,
       false,
       0,
       {"friends updated ''", "friends ended"}},
      {"failed last page", GlobalResult::RESULT_FAIL, 1, false, 0, {"friends ended"}},
      {"failed last page in a restore",
       GlobalResult::RESULT_FAIL,
       1,
       true,
       0,
       {"friends ended", "friends restored"}},
      {"middle page in a restore", GlobalResult::RESULT_GET_START, 0, true, 1, {"friends updated ''"}},
      {"last page in a restore",
       GlobalResult::RESULT_GET_START,
       2,
       true,
       1,
       {"friends updated ''", "friends ended", "friends restored"}},
      {"success code is not a list", GlobalResult::RESULT_SUCCESS, 1, false, 0, {"friends ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one player and one log, so the friends and lines of the case before are
    // dropped here.
    info_->MyInfo.ClearFriends();
    log_.lines.clear();
    restoring_ = c.restoring;
    auto b = M_RpyGetFriendlist::CreateBuilder();
    b.SetResult(c.result).SetLast(c.last);
    // Pages that are to be rejected still carry a friend. An added count of 0 then shows that the
    // result made the front ignore it, not that there was nothing to add.
    if (c.result != GlobalResult::RESULT_FAIL_NO_DATA) b.AddFriend(F("a"));
    DispatchTo(*front_, b.Build());
    EXPECT_EQ(info_->MyInfo.Friends().size(), c.added);
    EXPECT_EQ(log_.lines, c.events);
  }
}

TEST_F(ListReplies, FriendPageOfAnotherUserGoesToTheScenesList) {
  // The named user is not the player, so the page fills the scene's list and leaves the player's
  // own empty. The order of NPCs before friends and the end of the step are the same as for the
  // own list.
  DispatchTo(*front_, M_RpyGetFriendlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .SetKakaoid("k-other")
                          .AddNpc(F("n"))
                          .AddFriend(F("x"))
                          .SetLast(1)
                          .Build());
  EXPECT_TRUE(info_->MyInfo.Friends().empty());
  EXPECT_EQ(Ids(info_->SceneInfo.Friends()), (std::vector<std::string>{"n(npc)", "x"}));
  EXPECT_EQ(log_.lines, (Lines{"friends updated 'k-other'", "friends ended"}));
}

TEST_F(ListReplies, FriendListRequestWithoutConnectionKeepsTheHeldList) {
  DispatchTo(*front_, M_RpyGetFriendlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddFriend(F("a"))
                          .SetLast(1)
                          .Build());
  // The own list is asked for both ways, by default and by the player's id. Neither request may
  // empty the held list here, as no reply would come to fill it again.
  front_->ReqFriendList();
  front_->ReqFriendList("k-me");
  EXPECT_EQ(Ids(info_->MyInfo.Friends()), (std::vector<std::string>{"a"}));
}

// ---- help list ----

TEST_F(ListReplies, HelpListRebuildsTheSocialDayWhole) {
  auto& social = Container<TMBGlobalSocialActivityContainer>();
  // Planted so that a rebuild can be told from a merge: the entry has to be gone once the reply is
  // applied.
  social.AddMyHelp("stale", 1);
  auto reply = M_RpyGetHelplist::CreateBuilder()
                   .SetResult(GlobalResult::RESULT_GET_START)
                   .SetExpireTime(5000.5)
                   .AddHelp(Help::CreateBuilder()
                                .SetHguid(11)
                                .SetItemid(301)
                                .SetFromKakaoid("a")
                                .SetFromNickname("A")
                                .Build())
                   .AddHelp(Help::CreateBuilder().SetHguid(12).SetItemid(302).SetFromKakaoid("b").Build())
                   .AddMyHelp(MyHelp::CreateBuilder().SetKakaoid("c").AddItemid(7).AddItemid(8).Build())
                   .Build();
  DispatchTo(*front_, reply);
  ASSERT_EQ(social.HelpFromList().size(), 2u);
  EXPECT_EQ(social.HelpFromList()[0]->Hguid, 11);
  EXPECT_EQ(social.HelpFromList()[0]->FromNickname, "A");
  EXPECT_EQ(social.HelpFromList()[1]->Itemid, 302);
  ASSERT_EQ(social.MyHelpList().size(), 1u);
  EXPECT_EQ(social.MyHelpList()[0]->kakaoid, "c");
  // All item ids of one entry stay together under its user, in the order sent.
  EXPECT_EQ(social.MyHelpList()[0]->itemIdList, (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(social.FindMyHelp("stale"), nullptr);
  EXPECT_DOUBLE_EQ(social.ExpireTime, 5000.5);
  EXPECT_EQ(log_.lines, (Lines{"helps received", "helps ended"}));
  // The listener gets the very message that was dispatched, not a rebuilt one.
  EXPECT_EQ(log_.lastReply, reply.get());

  // A failed reply leaves the held day alone but still ends the step; a restore says so last.
  log_.lines.clear();
  // Stays on for the rest of the test. Only the next reply's events are compared, so the later
  // replies may add lines without affecting a check.
  restoring_ = true;
  DispatchTo(*front_, M_RpyGetHelplist::CreateBuilder().SetResult(GlobalResult::RESULT_FAIL).Build());
  EXPECT_EQ(social.HelpFromList().size(), 2u);
  EXPECT_DOUBLE_EQ(social.ExpireTime, 5000.5);
  EXPECT_EQ(log_.lines, (Lines{"helps received", "helps ended", "helps restored"}));

  // Only RESULT_GET_START delivers a list: success and "no data" leave the day as held too.
  for (GlobalResult other : {GlobalResult::RESULT_SUCCESS, GlobalResult::RESULT_FAIL_NO_DATA}) {
    DispatchTo(*front_, M_RpyGetHelplist::CreateBuilder().SetResult(other).Build());
    EXPECT_EQ(social.HelpFromList().size(), 2u);
    EXPECT_DOUBLE_EQ(social.ExpireTime, 5000.5);
  }

  // A list naming one help twice holds it once; one without the period's end keeps the held end, so
  // that the list is still asked for again when the period ends.
  DispatchTo(*front_, M_RpyGetHelplist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddHelp(Help::CreateBuilder().SetHguid(21).SetItemid(1).Build())
                          .AddHelp(Help::CreateBuilder().SetHguid(21).SetItemid(1).Build())
                          .Build());
  // Both entries carry guid 21, so one is kept. The two helps of the first list are gone, and so
  // is the entry for c, since this list names none: the lists are replaced, while the absent
  // period end stays at 5000.5.
  ASSERT_EQ(social.HelpFromList().size(), 1u);
  EXPECT_TRUE(social.MyHelpList().empty());
  EXPECT_DOUBLE_EQ(social.ExpireTime, 5000.5);
}

// ---- visitor book ----

TEST_F(ListReplies, VisitorBookFirstPageFillsTheOwnBook) {
  auto& book = Container<TMBGlobalVisitorBookContainer>();
  // The state text is N, R or D in these tests. R is read back as CommentState::Read, and a D
  // record is treated as deleted and not filed.
  auto V = [](int64_t id, const char* st) {
    return VisitorBook::CreateBuilder().SetVguid(id).SetState(st).SetMessage("m").Build();
  };
  // The records are out of order on purpose, one is deleted, and guid 9 appears twice with
  // different states.
  auto reply = M_RpyGetVisitorBooklist::CreateBuilder()
                   .SetResult(GlobalResult::RESULT_GET_START)
                   .SetVguid(0)
                   .SetAnnouncement("Welcome")
                   .SetAnnouncementTime(77)
                   .AddVisitorbook(V(5, "N"))
                   .AddVisitorbook(V(9, "R"))
                   .AddVisitorbook(V(6, "D"))
                   .AddVisitorbook(V(7, "N"))
                   .AddVisitorbook(V(9, "N"))
                   .Build();
  // With a restore running, this reply also shows where the restored event falls.
  restoring_ = true;
  DispatchTo(*front_, reply);
  std::vector<int64_t> ids;
  for (const auto& c : book.myComments) ids.push_back(c.guid);
  EXPECT_EQ(ids, (std::vector<int64_t>{9, 7, 5}));  // deleted one left out, duplicate kept once
  // The first record of guid 9 had state R and the second N. The held comment is still Read, so
  // the repeat did not overwrite it.
  EXPECT_EQ(book.myComments[0].state, CommentState::Read);
  EXPECT_EQ(book.myAnnounce.message, "Welcome");
  EXPECT_DOUBLE_EQ(book.myAnnounce.regTime, 77);
  // Five records came, fewer than the ten that the next test treats as a full page, so there is
  // nothing further to ask for.
  EXPECT_TRUE(book.myCommentNoMoreData);
  // Comments that arrive in a listed page do not count as new, even with state N. The count rises
  // for pushed ones, as the test on replies and pushes shows.
  EXPECT_EQ(book.UnReadNewCommentCount(), 0);
  // The restored event comes before the reply is handed on, the reverse of the help list, where it
  // comes last.
  EXPECT_EQ(log_.lines, (Lines{"visitor book restored", "visitor book received"}));
  EXPECT_EQ(log_.lastReply, reply.get());
}

TEST_F(ListReplies, VisitorBookFullLaterPageKeepsPagingAndTheAnnouncement) {
  auto& book = Container<TMBGlobalVisitorBookContainer>();
  // Set directly so that a later page, which carries no announcement, can be seen to leave it
  // alone.
  book.myAnnounce.message = "Pinned";
  auto b = M_RpyGetVisitorBooklist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START).SetVguid(100);
  // Ids 90 to 99 make ten records, all below the requested 100. That is a full page, so more may
  // follow and the no-more-data flag stays off.
  for (int64_t id = 90; id < 100; ++id)
    b.AddVisitorbook(VisitorBook::CreateBuilder().SetVguid(id).SetState("N").Build());
  DispatchTo(*front_, b.Build());
  EXPECT_EQ(book.myComments.size(), 10u);
  EXPECT_FALSE(book.myCommentNoMoreData);
  EXPECT_EQ(book.myAnnounce.message, "Pinned");

  // A failed reply touches nothing but is still handed on.
  DispatchTo(*front_, M_RpyGetVisitorBooklist::CreateBuilder().SetResult(GlobalResult::RESULT_FAIL).Build());
  // The failed reply carries no records, yet it must not be mistaken for a short page that ends
  // the paging.
  EXPECT_FALSE(book.myCommentNoMoreData);
  EXPECT_EQ(book.myAnnounce.message, "Pinned");
  EXPECT_EQ(log_.lines, (Lines{"visitor book received", "visitor book received"}));
}

// The replies and pushes after the first page keep the own book by themselves: no controller needs to
// be there.
TEST_F(ListReplies, VisitorBookRepliesAndPushesKeepTheOwnBook) {
  info_->SceneInfo.SetKakaoId("k-me");  // at home
  auto& book = Container<TMBGlobalVisitorBookContainer>();
  // Counts the two events that tell the book's views to refresh. They are separate from the events
  // that carry the raw replies, which the fixture's log listens to.
  struct Book : TMBSubscriber {
    int updated = 0, written = 0;
    void Updated() { ++updated; }
    void Written() { ++written; }
  } events;
  TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
  r.evt_VisitorBookDataUpdated.Register({&events, &Book::Updated});
  r.evt_VisitorBookCommentWritten.Register({&events, &Book::Written});
  auto V = [](int64_t id, const char* st, const char* text = "m") {
    return VisitorBook::CreateBuilder().SetVguid(id).SetState(st).SetMessage(text).Build();
  };
  // Reads the guids from the live book at each call, so the same helper serves after every step.
  auto ids = [&book] {
    std::vector<int64_t> out;
    for (const auto& c : book.myComments) out.push_back(c.guid);
    return out;
  };
  // Four pushes of which one counts: a new comment, the same guid again, a deleted comment, and a
  // push with no comment in it.
  DispatchTo(*front_, M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(V(5, "N")).Build());
  DispatchTo(*front_, M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(V(5, "N")).Build());
  DispatchTo(*front_, M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(V(6, "D")).Build());
  DispatchTo(*front_, M_NtfRecvVisitorBook::CreateBuilder().Build());
  EXPECT_EQ(ids(), (std::vector<int64_t>{5}));
  EXPECT_EQ(book.UnReadNewCommentCount(), 1)
      << "a comment held already, or deleted, is no new one, nor is a push without a comment";
  EXPECT_EQ(events.updated, 1);

  using W = M_RpyWriteVisitorBook::Types::Result;
  // Two of these three replies succeed, and both counters rise by two: written from 0 to 2,
  // updated from 1 to 3. The refused reply carries comment 8, which must not turn up in the book.
  DispatchTo(*front_, M_RpyWriteVisitorBook::CreateBuilder()
                          .SetResult(W::RESULT_SUCCESS)
                          .SetVisitorbook(V(7, "R", "pin me"))
                          .Build());
  DispatchTo(*front_,
             M_RpyWriteVisitorBook::CreateBuilder().SetResult(W(2)).SetVisitorbook(V(8, "R")).Build());
  // Written, but without the comment: nothing is filed for it, the next page brings it.
  DispatchTo(*front_, M_RpyWriteVisitorBook::CreateBuilder().SetResult(W::RESULT_SUCCESS).Build());
  // Comment 7 stands ahead of 5 although it was written later: the book runs from the highest guid
  // down.
  EXPECT_EQ(ids(), (std::vector<int64_t>{7, 5}));
  EXPECT_EQ(events.written, 2);
  EXPECT_EQ(events.updated, 3);

  using U = M_RpyUpdateVisitorBook::Types::Result;
  // Returns the builder by value so that each call below can add just the fields it needs before
  // building.
  auto update = [](U result) {
    auto b = M_RpyUpdateVisitorBook::CreateBuilder();
    b.SetResult(result);
    return b;
  };
  // One reply does two things. Reading guid 5 brings the unread count from 1 to 0. Pinning names
  // only guid 7, so the announcement text has to come from the comment already held under it.
  DispatchTo(*front_, update(U::RESULT_SUCCESS).SetReadVguid(5).SetAnnouncementVguid(7).Build());
  EXPECT_EQ(book.UnReadNewCommentCount(), 0);
  EXPECT_EQ(book.myAnnounce.message, "pin me");
  DispatchTo(*front_, update(U(2)).SetDeleteVguid(5).Build());
  EXPECT_EQ(ids(), (std::vector<int64_t>{7, 5})) << "a refused update changes nothing";
  // Comment 5 is removed and the notice taken down by the same reply; the pinned comment 7 itself
  // stays in the book.
  DispatchTo(*front_, update(U::RESULT_SUCCESS).SetDeleteVguid(5).SetCancelAnnouncement(1).Build());
  EXPECT_EQ(ids(), (std::vector<int64_t>{7}));
  EXPECT_EQ(book.myAnnounce.message, "");
  DispatchTo(*front_, M_NtfDeleteVisitorBook::CreateBuilder().SetDeleteVguid(7).Build());
  EXPECT_TRUE(ids().empty());
  // Up from 3 by three: the read with the pin, the deletion with the unpin, and the pushed
  // deletion. Each reply fires once however many changes it makes, and the refused one does not
  // fire.
  EXPECT_EQ(events.updated, 6);

  // A friend's page that comes home has no book to go into.
  DispatchTo(*front_, M_RpyGetFriendVisitorBooklist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddVisitorbook(V(9, "N"))
                          .Build());
  // The player is at home, so the friend's comments are dropped and no update is announced.
  EXPECT_TRUE(book.friendComments.empty());
  EXPECT_EQ(events.updated, 6);
  // The subscriber is a local of this test, so it is taken off the router before it goes out of
  // scope.
  r.evt_VisitorBookDataUpdated.UnRegister({&events, &Book::Updated});
  r.evt_VisitorBookCommentWritten.UnRegister({&events, &Book::Written});
}

// Each visitor-book reply and push, and the gift deletion, goes on whole through its own router event,
// whatever its result, once the front has kept the book or the gift box: its reader sees the change
// made and has nothing left to apply.
TEST_F(ListReplies, VisitorBookAndGiftRepliesGoOnWholeOnceKept) {
  info_->SceneInfo.SetKakaoId("k-me");  // at home
  auto& book = Container<TMBGlobalVisitorBookContainer>();
  auto& mail = Container<TMBGlobalMailContainer>();
  auto b = M_RpyGetGiftlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  // Rising registration times make the box list the gifts as 3 2 1, the order that appears in the
  // expected strings below.
  for (int64_t id = 1; id <= 3; ++id)
    b.AddGift(Gift::CreateBuilder().SetGguid(id).SetState("N").SetRegTime(static_cast<double>(id)).Build());
  DispatchTo(*front_, b.Build());
  // What each reader sees when its event comes: the event, the reply it carries, and the book's
  // comments and the gifts held at that moment.
  struct Handed : TMBSubscriber {
    std::vector<std::string> lines;
    const void* reply = nullptr;
    // Renders the book and the gift box at the moment of the call. Because it runs inside the
    // event handler, a line shows whether the front had already made the change when it fired the
    // event.
    std::function<std::string()> held;
    // All handlers go through here, so a case can check the event's name, the state at that time
    // and the message's address in the same way for each message type.
    void Note(const char* name, const void* m) {
      lines.push_back(std::string(name) + " " + held());
      reply = m;
    }
    void Received(const M_NtfRecvVisitorBook* m) { Note("received", m); }
    void Deleted(const M_NtfDeleteVisitorBook* m) { Note("deleted", m); }
    void Written(const M_RpyWriteVisitorBook* m) { Note("written", m); }
    void Updated(const M_RpyUpdateVisitorBook* m) { Note("updated", m); }
    void FriendPage(const M_RpyGetFriendVisitorBooklist* m) { Note("friend page", m); }
    void GiftsDeleted(const M_RpyDeleteGifts* m) { Note("gifts deleted", m); }
  } handed;
  // Comments are written with a space after each, gifts with a space before each. Comment 5 with
  // three gifts gives "[5 | 3 2 1]", and an empty book gives "[| 3 2 1]".
  handed.held = [&] {
    std::string out = "[";
    for (const auto& c : book.myComments) out += std::to_string(c.guid) + " ";
    out += "|";
    for (const auto& g : mail.Gifts()) out += " " + std::to_string(g.gguid);
    return out + "]";
  };
  TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
  r.evt_NetworkNtfRecvVisitorBook.Register({&handed, &Handed::Received});
  r.evt_NetworkNtfDeleteVisitorBook.Register({&handed, &Handed::Deleted});
  r.evt_NetworkRpyWriteVisitorBook.Register({&handed, &Handed::Written});
  r.evt_NetworkRpyUpdateVisitorBook.Register({&handed, &Handed::Updated});
  r.evt_NetworkRpyGetFriendVisitorBookList.Register({&handed, &Handed::FriendPage});
  r.evt_NetworkRpyDeleteGift.Register({&handed, &Handed::GiftsDeleted});
  auto V = [](int64_t id, const char* st) {
    return VisitorBook::CreateBuilder().SetVguid(id).SetState(st).SetMessage("m").Build();
  };
  // Returns the message as a shared pointer, which keeps it alive until the caller has compared
  // its address with the one the handler noted.
  auto send = [&](auto m) {
    DispatchTo(*front_, m);
    return std::shared_ptr<const void>(m);
  };
  using W = M_RpyWriteVisitorBook::Types::Result;
  using U = M_RpyUpdateVisitorBook::Types::Result;
  using D = M_RpyDeleteGifts::Types::Result;
  // The cases run in order on one book and one gift box and build on each other: 5 is pushed, 7
  // written, 5 and then 7 deleted, and last gift 2 removed. Moving or dropping a case changes what
  // the later ones should see. The refused cases repeat the state of the case before them.
  const struct Case {
    const char* what;
    std::function<std::shared_ptr<const void>()> dispatch;
    std::string seen;
  } cases[] = {
      {"a new comment pushed",
       [&] { return send(M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(V(5, "N")).Build()); },
       "received [5 | 3 2 1]"},
      {"a deleted comment pushed",
       [&] { return send(M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(V(6, "D")).Build()); },
       "received [5 | 3 2 1]"},
      {"a comment written",
       [&] {
         return send(M_RpyWriteVisitorBook::CreateBuilder()
                         .SetResult(W::RESULT_SUCCESS)
                         .SetVisitorbook(V(7, "R"))
                         .Build());
       },
       "written [7 5 | 3 2 1]"},
      {"a comment refused",
       [&] { return send(M_RpyWriteVisitorBook::CreateBuilder().SetResult(W(2)).Build()); },
       "written [7 5 | 3 2 1]"},
      {"a comment deleted by its owner",
       [&] {
         return send(
             M_RpyUpdateVisitorBook::CreateBuilder().SetResult(U::RESULT_SUCCESS).SetDeleteVguid(5).Build());
       },
       "updated [7 | 3 2 1]"},
      {"an update refused",
       [&] {
         return send(M_RpyUpdateVisitorBook::CreateBuilder().SetResult(U(2)).SetDeleteVguid(7).Build());
       },
       "updated [7 | 3 2 1]"},
      {"a deletion pushed",
       [&] { return send(M_NtfDeleteVisitorBook::CreateBuilder().SetDeleteVguid(7).Build()); },
       "deleted [| 3 2 1]"},
      {"a friend's page come home",
       [&] {
         return send(M_RpyGetFriendVisitorBooklist::CreateBuilder()
                         .SetResult(GlobalResult::RESULT_GET_START)
                         .AddVisitorbook(V(9, "N"))
                         .Build());
       },
       "friend page [| 3 2 1]"},
      {"a friend's page refused",
       [&] {
         return send(
             M_RpyGetFriendVisitorBooklist::CreateBuilder().SetResult(GlobalResult::RESULT_FAIL).Build());
       },
       "friend page [| 3 2 1]"},
      {"gifts deleted",
       [&] {
         return send(M_RpyDeleteGifts::CreateBuilder().SetResult(D::RESULT_SUCCESS).AddGguid(2).Build());
       },
       "gifts deleted [| 3 1]"},
      {"a deletion refused",
       [&] { return send(M_RpyDeleteGifts::CreateBuilder().SetResult(D(2)).AddGguid(3).Build()); },
       "gifts deleted [| 3 1]"},
  };
  for (const Case& c : cases) {
    handed.lines.clear();
    // Held in a local so that the message is still alive for the address check below.
    const std::shared_ptr<const void> m = c.dispatch();
    // Compares the whole list, so the reply must have fired its own event exactly once and none of
    // the other five.
    EXPECT_EQ(handed.lines, (Lines{c.seen})) << c.what;
    EXPECT_EQ(handed.reply, m.get()) << c.what << ": the reply as received";
  }
}

// A "delete all" answer clears the book it names, not the one on screen: the player may have gone to a
// friend's house before it came. One that names nobody is of the own book, the only one cleared.
TEST_F(ListReplies, VisitorBookDeleteAllClearsTheBookItNames) {
  auto& book = Container<TMBGlobalVisitorBookContainer>();
  TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
  auto V = [](int64_t id) { return VisitorBook::CreateBuilder().SetVguid(id).SetState("N").Build(); };
  // The name put in the answer and the comments each book should hold after it. The start is two
  // own comments and one of the friend's, so an untouched pair of books gives 2 and 1.
  struct Case {
    const char* named;
    size_t mine, friends;  // the comments each book holds afterwards
  };
  // The friend's house is on screen in all four cases. With k-me or no name, the own book is
  // emptied although it is not shown. With k-friend only the shown one is, and k-other matches
  // neither book, so both stay.
  for (const Case& c : {Case{"k-me", 0, 1}, Case{"", 0, 1}, Case{"k-friend", 2, 0}, Case{"k-other", 2, 1}}) {
    SCOPED_TRACE(c.named);
    info_->SceneInfo.SetKakaoId("k-me");
    r.evt_SceneLoadingEnded.Fire();
    // An earlier case may have left comments 1 and 2 in the book. Emptying it gives each case the
    // same start before the pushes put them back.
    book.myComments.clear();
    DispatchTo(*front_, M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(V(1)).Build());
    DispatchTo(*front_, M_NtfRecvVisitorBook::CreateBuilder().SetVisitorbook(V(2)).Build());
    // Moving house takes two steps, first the scene's user id and then the event for the finished
    // load, so that listeners of the event find the new id in place.
    info_->SceneInfo.SetKakaoId("k-friend");
    r.evt_SceneLoadingEnded.Fire();
    DispatchTo(*front_, M_RpyGetFriendVisitorBooklist::CreateBuilder()
                            .SetResult(GlobalResult::RESULT_GET_START)
                            .SetKakaoid("k-friend")
                            .AddVisitorbook(V(9))
                            .Build());
    // Guards the starting point: if either book were not filled, the counts below could match for
    // the wrong reason, so the test stops here.
    ASSERT_EQ(book.myComments.size(), 2u);
    ASSERT_EQ(book.friendComments.size(), 1u);
    auto b = M_RpyUpdateVisitorBook::CreateBuilder();
    b.SetResult(M_RpyUpdateVisitorBook::Types::Result::RESULT_SUCCESS).SetDeleteall(1);
    // For the empty name the field is left out of the message altogether, not sent as an empty
    // text.
    if (*c.named) b.SetKakaoid(c.named);
    DispatchTo(*front_, b.Build());
    EXPECT_EQ(book.myComments.size(), c.mine);
    EXPECT_EQ(book.friendComments.size(), c.friends);
  }
}

// A comment's deletion, a pin and an unpin change the book the answer names, not the one on screen: the
// player may have gone to a friend's house before it came. One naming a book no longer held changes
// nothing.
TEST_F(ListReplies, AVisitorBookUpdateChangesTheBookItNames) {
  auto& book = Container<TMBGlobalVisitorBookContainer>();
  TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
  auto V = [](int64_t id, const char* text) {
    return VisitorBook::CreateBuilder().SetVguid(id).SetState("R").SetMessage(text).Build();
  };
  // Takes the comment list as a parameter, unlike the helper in the earlier test, because both
  // books are compared here.
  auto ids = [](const std::vector<TMBVisitorBookComment>& comments) {
    std::vector<int64_t> out;
    for (const auto& c : comments) out.push_back(c.guid);
    return out;
  };
  using U = M_RpyUpdateVisitorBook::Types::Result;
  using Builder = decltype(M_RpyUpdateVisitorBook::CreateBuilder());
  // One answer, described by the user it names and by a function that adds its changes, with the
  // comments and notice of both books afterwards. Giving all four values means a change that
  // landed in the wrong book shows up as well as one that is missing.
  struct Case {
    const char* what;
    const char* named;
    std::function<void(Builder&)> fill;
    std::vector<int64_t> mine, friends;
    std::string myNotice, friendNotice;
  };
  const Case cases[] = {
      {"own comment deleted",
       "k-me",
       [](auto& b) { b.SetDeleteVguid(2); },
       {1},
       {9},
       "own notice",
       "its notice"},
      {"friend's comment deleted",
       "k-friend",
       [](auto& b) { b.SetDeleteVguid(9); },
       {2, 1},
       {},
       "own notice",
       "its notice"},
      {"own notice taken down",
       "k-me",
       [](auto& b) { b.SetCancelAnnouncement(1); },
       {2, 1},
       {9},
       "",
       "its notice"},
      {"own comment pinned",
       "k-me",
       [](auto& b) { b.SetAnnouncementVguid(1); },
       {2, 1},
       {9},
       "first",
       "its notice"},
      {"a book no longer held",
       "k-other",
       [](auto& b) { b.SetDeleteVguid(9).SetCancelAnnouncement(1); },
       {2, 1},
       {9},
       "own notice",
       "its notice"},
  };
  // The friend's house is shown when each answer arrives, so the three cases naming k-me have to
  // reach a book that is off screen. Pinning comment 1 turns the own notice into "first", the text
  // held for it. The k-other case deletes guid 9, which the friend's book does hold: a matching
  // guid is not enough when the name does not match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    info_->SceneInfo.SetKakaoId("k-me");
    r.evt_SceneLoadingEnded.Fire();
    book.myComments.clear();
    // Loading a first page sets both the comments and the notice again, undoing the unpin or pin
    // of the case before.
    DispatchTo(*front_, M_RpyGetVisitorBooklist::CreateBuilder()
                            .SetResult(GlobalResult::RESULT_GET_START)
                            .SetAnnouncement("own notice")
                            .AddVisitorbook(V(1, "first"))
                            .AddVisitorbook(V(2, "second"))
                            .Build());
    info_->SceneInfo.SetKakaoId("k-friend");
    r.evt_SceneLoadingEnded.Fire();
    DispatchTo(*front_, M_RpyGetFriendVisitorBooklist::CreateBuilder()
                            .SetResult(GlobalResult::RESULT_GET_START)
                            .SetKakaoid("k-friend")
                            .SetAnnouncement("its notice")
                            .AddVisitorbook(V(9, "theirs"))
                            .Build());
    // These four checks fix the starting state that the expected values are written against, and
    // stop the test if a page did not land in its book.
    ASSERT_EQ(ids(book.myComments), (std::vector<int64_t>{2, 1}));
    ASSERT_EQ(book.myAnnounce.message, "own notice");
    ASSERT_EQ(ids(book.friendComments), (std::vector<int64_t>{9}));
    ASSERT_EQ(book.friendAnnounce.message, "its notice");
    auto b = M_RpyUpdateVisitorBook::CreateBuilder();
    b.SetResult(U::RESULT_SUCCESS).SetKakaoid(c.named);
    // Runs after the result and name are set, so a case states nothing but its own change.
    c.fill(b);
    DispatchTo(*front_, b.Build());
    EXPECT_EQ(ids(book.myComments), c.mine);
    EXPECT_EQ(ids(book.friendComments), c.friends);
    EXPECT_EQ(book.myAnnounce.message, c.myNotice);
    EXPECT_EQ(book.friendAnnounce.message, c.friendNotice);
  }
}

// A comment the player wrote goes into the book it names, and only while that book is shown: the player
// may have gone home or to another friend's house before the reply came. One naming no book goes into the
// book shown.
TEST_F(ListReplies, AWrittenCommentGoesOnlyIntoTheBookItNames) {
  auto& book = Container<TMBGlobalVisitorBookContainer>();
  // The house on screen, the book named by the reply, and the number of comments each book should
  // hold once it has come.
  struct Case {
    const char* shown;
    const char* named;
    size_t mine, friends;  // the comments each book holds afterwards
  };
  // A friend's comment is filed while that friend's book is shown, whether the reply names it or
  // leaves the name out. With k-other or k-me on screen, the comment for k-friend is dropped from
  // both books. The last case files into the own book at home.
  for (const Case& c :
       {Case{"k-friend", "k-friend", 0, 1}, Case{"k-friend", "", 0, 1}, Case{"k-other", "k-friend", 0, 0},
        Case{"k-me", "k-friend", 0, 0}, Case{"k-me", "k-me", 1, 0}}) {
    SCOPED_TRACE(std::string(c.shown) + " " + c.named);
    // Both books are emptied, since each case writes the same guid 7 and its expected counts start
    // from nothing.
    book.myComments.clear();
    book.friendComments.clear();
    info_->SceneInfo.SetKakaoId(c.shown);
    TMBGlobalBinder::instance()->router()->evt_SceneLoadingEnded.Fire();
    auto b = M_RpyWriteVisitorBook::CreateBuilder();
    b.SetResult(M_RpyWriteVisitorBook::Types::Result::RESULT_SUCCESS)
        .SetVisitorbook(VisitorBook::CreateBuilder().SetVguid(7).SetState("N").SetMessage("hi"));
    // An empty name stands for a reply without the field, the case in which the shown book is
    // used.
    if (*c.named) b.SetKakaoid(c.named);
    DispatchTo(*front_, b.Build());
    EXPECT_EQ(book.myComments.size(), c.mine);
    EXPECT_EQ(book.friendComments.size(), c.friends);
  }
}

// ---- gift list ----

TEST_F(ListReplies, GiftPagesFillTheGiftBoxAndEndPagingWhenShort) {
  auto& mail = Container<TMBGlobalMailContainer>();
  auto b = M_RpyGetGiftlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  // Ten gifts make a full page, so paging stays open. Their registration times rise with the guid,
  // which puts gift 10 at the front of the box.
  for (int64_t id = 1; id <= 10; ++id)
    b.AddGift(Gift::CreateBuilder()
                  .SetGguid(id)
                  .SetState("N")
                  .SetRegTime(static_cast<double>(id))
                  .SetCash(3)
                  .Build());
  DispatchTo(*front_, b.Build());
  ASSERT_EQ(mail.Gifts().size(), 10u);
  EXPECT_EQ(mail.Gifts().front().gguid, 10);  // the latest first
  EXPECT_EQ(mail.Gifts().front().cash, 3);
  EXPECT_FALSE(mail.NoMoreGift);
  EXPECT_EQ(log_.lines, (Lines{"gifts changed"}));

  log_.lines.clear();
  restoring_ = true;
  // This page has a single gift, which is short and so ends the paging. The gift is already held,
  // so the box stays at ten entries instead of growing to eleven.
  DispatchTo(*front_, M_RpyGetGiftlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddGift(Gift::CreateBuilder().SetGguid(10).SetState("N").Build())
                          .Build());
  EXPECT_EQ(mail.Gifts().size(), 10u);
  EXPECT_TRUE(mail.NoMoreGift);
  // During a restore the restored event comes first and the change after it.
  EXPECT_EQ(log_.lines, (Lines{"gifts restored", "gifts changed"}));
}

// A gift listed again is as the server has it now: what its record carries, a zero or an empty text
// too, replaces the held value; what it leaves out stays.
TEST_F(ListReplies, AGiftListedAgainTakesWhatItsRecordCarries) {
  auto& mail = Container<TMBGlobalMailContainer>();
  // Delivers a page with one gift, so that each call is a separate listing of the same guid.
  auto list = [&](MsgPtr<Gift> g) {
    DispatchTo(
        *front_,
        M_RpyGetGiftlist::CreateBuilder().SetResult(GlobalResult::RESULT_GET_START).AddGift(g).Build());
  };
  list(Gift::CreateBuilder()
           .SetGguid(5)
           .SetState("N")
           .SetMoney(100)
           .SetItemid(2000001)
           .SetCnt(4)
           .SetMessage("for you")
           .SetFromNickname("B")
           .SetRegTime(50)
           .Build());
  list(Gift::CreateBuilder().SetGguid(5).SetState("O").Build());
  ASSERT_EQ(mail.Gifts().size(), 1u);
  // Only the state was sent the second time, so the other fields must still show the first
  // listing. This reference is used just until the next listing; after that the entry is looked up
  // anew.
  const TMBGiftProperty& g = mail.Gifts()[0];
  EXPECT_EQ(g.state, "O");
  EXPECT_EQ(g.money, 100);
  EXPECT_EQ(g.itemid, 2000001);
  EXPECT_EQ(g.cnt, 4);
  EXPECT_EQ(g.message, "for you");
  EXPECT_EQ(g.from_nickname, "B");
  EXPECT_EQ(g.reg_time, 50);

  // Money and message are present with the values 0 and empty, while count and state are absent.
  // Presence decides and not the value: the first two are overwritten, and the count of 4 and the
  // state O stay.
  list(Gift::CreateBuilder().SetGguid(5).SetMoney(0).SetMessage("").Build());
  ASSERT_EQ(mail.Gifts().size(), 1u);
  EXPECT_EQ(mail.Gifts()[0].money, 0);
  EXPECT_EQ(mail.Gifts()[0].message, "");
  EXPECT_EQ(mail.Gifts()[0].cnt, 4);
  EXPECT_EQ(mail.Gifts()[0].state, "O");
}

TEST_F(ListReplies, DeletedGiftsLeaveTheGiftBox) {
  auto& mail = Container<TMBGlobalMailContainer>();
  auto b = M_RpyGetGiftlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  for (int64_t id = 1; id <= 3; ++id)
    b.AddGift(Gift::CreateBuilder().SetGguid(id).SetState("N").SetRegTime(static_cast<double>(id)).Build());
  DispatchTo(*front_, b.Build());
  // Filling the box has fired a change of its own; it is dropped so that the refused deletion can
  // be checked against an empty log.
  log_.lines.clear();
  using R = M_RpyDeleteGifts::Types::Result;
  DispatchTo(*front_, M_RpyDeleteGifts::CreateBuilder().SetResult(R(2)).AddGguid(1).Build());
  EXPECT_EQ(mail.Gifts().size(), 3u) << "a refused deletion keeps the gifts";
  EXPECT_TRUE(log_.lines.empty());
  // Two gifts leave in one reply, and a single change is reported for both.
  DispatchTo(*front_,
             M_RpyDeleteGifts::CreateBuilder().SetResult(R::RESULT_SUCCESS).AddGguid(1).AddGguid(3).Build());
  ASSERT_EQ(mail.Gifts().size(), 1u);
  EXPECT_EQ(mail.Gifts().front().gguid, 2);
  EXPECT_EQ(log_.lines, (Lines{"gifts changed"}));
}

// ---- gem fruit ----

TEST_F(ListReplies, FruitListAddsOnlyADeliveredList) {
  // Builds a fruit from its guid, shop entry and remaining count; the expiry is the same for all,
  // as no check here depends on it.
  auto fruit = [](int64_t id, int32_t shop, int32_t remain) {
    return Fruit::CreateBuilder()
        .SetFrtguid(id)
        .SetCashshopid(shop)
        .SetExpireTime(2'000'000)
        .SetRemainCount(remain)
        .Build();
  };
  // The reply does carry a fruit, so the empty container shows that the front goes by the result
  // code and not by the content.
  DispatchTo(*front_, M_RpyGetFruitlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_FAIL_NO_DATA)
                          .AddFruit(fruit(1, 50, 1))
                          .Build());
  EXPECT_TRUE(testing::HeldFruits().empty());

  DispatchTo(*front_, M_RpyGetFruitlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddFruit(fruit(1, 50, 3))
                          .AddFruit(fruit(2, 51, 1))
                          .Build());
  restoring_ = true;
  // A known guid is updated in place and keeps its shop entry.
  auto again = M_RpyGetFruitlist::CreateBuilder()
                   .SetResult(GlobalResult::RESULT_GET_START)
                   .AddFruit(fruit(1, 99, 2))
                   .Build();
  DispatchTo(*front_, again);
  const auto held = testing::HeldFruits();
  // The second list named fruit 1 only, and fruit 2 is still held: a fruit list adds and updates
  // but does not remove.
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].guid, 1);
  // The repeat came with shop entry 99 and a remaining count of 2. The count is taken, the shop
  // entry stays 50.
  EXPECT_EQ(held[0].cashShopId, 50);
  EXPECT_EQ(held[0].remainCount, 2);
  EXPECT_EQ(held[1].guid, 2);
  // All three replies are handed to the listeners, the one with no data included. Only the last
  // came during a restore, so the restored event appears once, after it.
  EXPECT_EQ(log_.lines, (Lines{"fruits received", "fruits received", "fruits received", "fruits restored"}));
  EXPECT_EQ(log_.lastReply, again.get());
}

// ---- seeds ----

// The seed controller keeps the tree's seeds: every list the server names them in reaches it whole,
// in slots by generation point, and a list the server did not deliver does not.
TEST_F(ListReplies, SeedListsReachTheSeedKeeperOnlyWhenDelivered) {
  // Records each call as a list of its own, so an empty delivery shows as an empty list and can be
  // told from no call at all.
  struct Keeper : TMBSeedKeeper {
    std::vector<std::vector<std::string>> lists;
    void OnSeedsReceived(const std::vector<TMBSeedPropertyPtr>& seeds) override {
      std::vector<std::string>& l = lists.emplace_back();
      for (const auto& s : seeds)
        l.push_back(std::to_string(s->sguid) + "@" + std::to_string(s->seedNumber) + " lv" +
                    std::to_string(s->level) + " cat" + std::to_string(s->catid));
    }
  } keeper;
  TMBNetwork::controllerSeed.Fill([&keeper]() -> TMBSeedKeeper* { return &keeper; });
  auto seed = [](int64_t sguid, int32_t genPoint, int32_t lev) {
    return Seed::CreateBuilder().SetSguid(sguid).SetGenPoint(genPoint).SetLev(lev).SetCatid(7).Build();
  };
  using Lists = std::vector<std::vector<std::string>>;

  // Generation points 7 and 5 land in slots 2 and 0, and 1 lands in slot 1 further down, which
  // agrees with a remainder by 5. The seeds reach the keeper in the order sent, not sorted by
  // slot.
  DispatchTo(*front_, M_NtfSeed::CreateBuilder().AddSeed(seed(21, 7, 3)).AddSeed(seed(22, 5, 0)).Build());
  DispatchTo(*front_, M_NtfSeed::CreateBuilder().Build());
  EXPECT_EQ(keeper.lists, (Lists{{"21@2 lv3 cat7", "22@0 lv0 cat7"}, {}})) << "an empty push: no seed left";

  keeper.lists.clear();
  // A push needs no result code, but the requested list has one, and without RESULT_GET_START its
  // seed must not reach the keeper.
  DispatchTo(*front_, M_RpyGetSeedlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_FAIL_NO_DATA)
                          .AddSeed(seed(23, 1, 1))
                          .Build());
  EXPECT_TRUE(keeper.lists.empty());
  DispatchTo(*front_, M_RpyGetSeedlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddSeed(seed(23, 1, 1))
                          .Build());
  EXPECT_EQ(keeper.lists, (Lists{{"23@1 lv1 cat7"}}));

  // Without a game scene the lists go nowhere.
  TMBNetwork::controllerSeed.Fill([]() -> TMBSeedKeeper* { return nullptr; });
  DispatchTo(*front_, M_NtfSeed::CreateBuilder().AddSeed(seed(24, 2, 0)).Build());
  // The count is still 1 from the list before, so the last push was not delivered. With no keeper
  // the front has to get by without calling one.
  EXPECT_EQ(keeper.lists.size(), 1u);
  // Seed lists go only to the keeper; none of the loading and restore events the log listens to
  // fires for them.
  EXPECT_TRUE(log_.lines.empty());
}

// ---- pig-cat components ----

TEST_F(ListReplies, PigCatComponentsAreSortedAndReplaceTheHeldListWhateverTheResult) {
  auto& pig = Container<TMBGlobalPigCatContainer>();
  auto C = [](int64_t id, int32_t item) {
    return PigCatComponent::CreateBuilder()
        .SetPcguid(id)
        .SetItemid(item)
        .SetCnt(2)
        .SetComplete("N")
        .SetFromKakaoid("f")
        .Build();
  };
  restoring_ = true;
  // The components are sent out of order to show the sorting. The result is RESULT_SUCCESS, which
  // the friend and help lists do not accept as a list, but which fills this one.
  DispatchTo(*front_, M_RpyGetPigCatComponentlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_SUCCESS)
                          .AddComponent(C(30, 2000003))
                          .AddComponent(C(10, 2000001))
                          .AddComponent(C(20, 2000002))
                          .Build());
  std::vector<int64_t> ids;
  for (const auto& e : pig.CurrentQuest.ComponentEntries) ids.push_back(e.pcguid);
  EXPECT_EQ(ids, (std::vector<int64_t>{10, 20, 30}));
  EXPECT_EQ(pig.CurrentQuest.ComponentEntries[0].count, 2);
  EXPECT_EQ(pig.CurrentQuest.ComponentEntries[0].fromKakaoId, "f");
  // As with the gifts, the restored event comes before the change.
  EXPECT_EQ(log_.lines, (Lines{"pig cat restored", "pig cat changed"}));

  // Whatever the result, the reply's list replaces the held one.
  log_.lines.clear();
  restoring_ = false;
  // A failed reply has no components, and applying it empties the held list. This is the opposite
  // of the help list, where a failure leaves everything in place.
  DispatchTo(*front_,
             M_RpyGetPigCatComponentlist::CreateBuilder().SetResult(GlobalResult::RESULT_FAIL).Build());
  EXPECT_TRUE(pig.CurrentQuest.ComponentEntries.empty());
  EXPECT_EQ(log_.lines, (Lines{"pig cat changed"}));
}

// ---- quests ----

// The quest context lives above this layer; a port that records what the front hands it, and the
// state's cat release beside it.
struct QuestPort : TMBStateBinding, TMBQuestPort {
  // Quest calls and the cat release share this one list, so their order relative to each other can
  // be checked.
  std::vector<std::string> calls;
  void _addCompleted(const MsgPtr<Quest>& q) override {
    calls.push_back("quest " + std::to_string(q->Questid()) + " done");
  }
  void _addNowDoing(const MsgPtr<Quest>& q) override {
    calls.push_back("quest " + std::to_string(q->Questid()) + " running");
  }
  void _addCompleted(const MsgPtr<TimeQuest>& q) override { Time(*q, " done"); }
  void _addNowDoing(const MsgPtr<TimeQuest>& q) override { Time(*q, " running"); }
  // Adds the item count to the line, so that a time quest handed on without its items would be
  // noticed.
  void Time(const TimeQuest& q, const char* state) {
    calls.push_back("time quest " + std::to_string(q.Questid()) + state + " items " +
                    std::to_string(q.ItemCount()));
  }
  void ReleaseCatsFromQuests() override { calls.push_back("release cats"); }
  // Puts a whole component list on one line as guid/second argument, so one call for the list
  // differs from one call per component.
  void _onComponents(const Components& c) override {
    std::string line = "components";
    for (const auto& r : c) line += " " + std::to_string(r->Qcguid()) + "/" + std::to_string(r->Arg2());
    calls.push_back(line);
  }
};

// Swaps the recording port into the front set up by the base fixture. The log and the player info
// stay the base's, so a test can check calls, events and stored values side by side.
class QuestListReplies : public ListReplies {
 protected:
  void SetUp() override {
    ListReplies::SetUp();
    // The same object serves as both the state and the quest port, which is what brings the calls
    // of both roles into one list. It replaces the binding on this front only, after the base
    // SetUp has built it.
    port_ = std::make_shared<QuestPort>();
    front_->state = port_;
    front_->quests = port_;
  }
  // A list with one finished and one running quest and a time quest that has no completion field.
  // The caller picks the last flag, the only thing that differs between pages here.
  static MsgPtr<M_RpyGetQuestlist> QuestList(int32_t last) {
    return M_RpyGetQuestlist::CreateBuilder()
        .SetResult(GlobalResult::RESULT_GET_START)
        .AddQuest(Quest::CreateBuilder().SetQguid(1).SetQuestid(101).SetComplete("Y").Build())
        .AddQuest(Quest::CreateBuilder().SetQguid(2).SetQuestid(102).SetComplete("N").Build())
        .AddTimeQuest(TimeQuest::CreateBuilder()
                          .SetTqguid(3)
                          .SetQuestid(201)
                          .AddItem(TimeQuestItem::CreateBuilder().SetItemid(5).SetCnt(1).Build())
                          .Build())
        .SetWeeklyQuestRewardExpireTime(4321.5)
        .SetLast(last)
        .Build();
  }
  std::shared_ptr<QuestPort> port_;
};

TEST_F(QuestListReplies, QuestListFillsTheQuestContextThenEndsOnTheLastPage) {
  DispatchTo(*front_, QuestList(0));
  // The completion text Y makes quest 101 done and N leaves 102 running; the time quest without
  // one counts as running. The cats are released after the ordinary quests and before the time
  // quests are added, and the comparison fixes that order.
  EXPECT_EQ(port_->calls,
            (Lines{"quest 101 done", "quest 102 running", "release cats", "time quest 201 running items 1"}));
  // The weekly reward's end goes to the player's own info and not through the recorded calls.
  EXPECT_DOUBLE_EQ(info_->MyInfo.WeeklyQuestRewardExpireTime(), 4321.5);
  EXPECT_TRUE(log_.lines.empty());
  // The earlier page with last set to 0 fired nothing; the same content with 1 ends the step.
  DispatchTo(*front_, QuestList(1));
  EXPECT_EQ(log_.lines, (Lines{"quests ended"}));
}

TEST_F(QuestListReplies, QuestListDuringARestoreChangesNothing) {
  // A restore keeps the quests already held: the list is not passed on, the weekly end stays at
  // its initial 0, and the last page reports the restore instead of the end of the step.
  restoring_ = true;
  DispatchTo(*front_, QuestList(1));
  EXPECT_TRUE(port_->calls.empty());
  EXPECT_DOUBLE_EQ(info_->MyInfo.WeeklyQuestRewardExpireTime(), 0);
  EXPECT_EQ(log_.lines, (Lines{"quests restored"}));
}

TEST_F(QuestListReplies, ComponentListAppliesOnlyAListThatFollows) {
  // The content is the same in both calls, so any difference in the outcome comes from the result
  // code, the last flag or the restore.
  auto components = [](GlobalResult r, int32_t last) {
    return M_RpyGetQuestComponentlist::CreateBuilder()
        .SetResult(r)
        .AddComponent(QuestComponent::CreateBuilder().SetQcguid(8).SetArg2(4).Build())
        .SetLast(last)
        .Build();
  };
  // RESULT_SUCCESS does not announce a list, so the component is ignored, and with last at 0 no
  // event fires either.
  DispatchTo(*front_, components(GlobalResult::RESULT_SUCCESS, 0));
  EXPECT_TRUE(port_->calls.empty());
  EXPECT_TRUE(log_.lines.empty());
  restoring_ = true;
  // Unlike the quest list, a component list is applied during a restore as well.
  DispatchTo(*front_, components(GlobalResult::RESULT_GET_START, 1));
  EXPECT_EQ(port_->calls, (Lines{"components 8/4"}));
  // The restored event precedes the end of the step here, while for friends and helps it follows
  // it. The step that ends is the quest list's, so on a last page this reply closes the quest
  // loading too.
  EXPECT_EQ(log_.lines, (Lines{"quest components restored", "quests ended"}));
}

}  // namespace
}  // namespace tmb
