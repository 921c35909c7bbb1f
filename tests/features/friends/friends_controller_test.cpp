// The friends controller: which lists it asks the server for and when again, the checks before a
// follow and where it finds the player's name, the confirmations it queues and what they send, the
// actions the packet filter holds back that go out once their turn comes, and the invitation from the
// daily limit to the platform's message and its answers.

#include "features/friends/friends_controller.h"

#include "core/text.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_confirm_windows.h"
#include "features/friends/friend_list_window.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/features/friends/friends_fixture.h"

namespace tmb::testing {
namespace {

using ModalTypes = TMBControllerModalWindow::Types;
using Ids = std::vector<int32_t>;
using Names = std::vector<std::string>;

// Drives the friends controller through router events and direct calls, then reads the results in
// three places: the requests recorded by the fake front, the windows in the modal queue and the
// popup lines. The front records a request when it is connected and no other request of that id is
// pending, so a test settles the reply or clears the pending set before it expects the same id
// again. Tests that press a confirmation's buttons step frames first, so that the queued window is
// open by then. The helpers build platform friends and read the newest follow confirmation back as
// strings.
class FriendsControllerTest : public FriendsWorld {
 protected:
  // The add confirmation last queued: Kakao id, display nickname, portrait address.
  std::vector<std::string> LastAdd() const {
    // Queued returns copies of the window data in queue order, so the last element is the newest
    // confirmation.
    const auto queued = Queued(ModalTypes::FriendAddConfirm);
    // With nothing queued the result has no elements, so a caller that indexes it must know that a
    // confirmation was queued.
    if (queued.empty()) return {};
    const TMBWindowData& d = queued.back();
    // any_cast needs the exact stored type: a value queued as anything but std::string throws here
    // and fails the test.
    return {std::any_cast<std::string>(d[0]), std::any_cast<std::string>(d[1]),
            std::any_cast<std::string>(d[2])};
  }
  static platform::SocialSdk::Friend Sdk(const std::string& id, const std::string& nickname = "",
                                         const std::string& url = "") {
    platform::SocialSdk::Friend f;
    f.userId = id;
    f.nickname = nickname;
    f.profileImageUrl = url;
    return f;
  }
  void CloseWindows() {
    while (modal->QueueLength() > 0)
      if (!modal->CloseActiveWindow()) break;
    Frames(2);
  }
};

// Asks for all four lists twice in a row and compares the sent ids, so a list that is not asked
// for again shows up as a gap in the second round.
TEST_F(FriendsControllerTest, EachListIsAskedForWhileItIsNotKnown) {
  info->SceneInfo.SetKakaoId("owner");
  for (int i = 0; i < 2; ++i)
    for (TMBFriendType t : {TMBFriendType::MyFriend, TMBFriendType::Friend, TMBFriendType::Recommended,
                            TMBFriendType::Follower}) {
      router->evt_RequestFriendList.Fire(t);
      // MyFriend and Friend both go out as 1001, so without this the filter would hold the second
      // back and the test would see the filter's rule instead of the controller's.
      front->pending.clear();  // each answered before the next
    }
  // The two friend lists until they have arrived, the server's lists once.
  EXPECT_EQ(front->SentIds(), (Ids{1001, 1001, 1003, 1007, 1001, 1001}));
  // SentIdsOf skips bodies shorter than two bytes. Of the four 1001 requests two name the house
  // owner; the two for the player's own list carry no id and drop out.
  EXPECT_EQ(front->SentIdsOf(1001), (Names{"owner", "owner"}));
  front->sent.clear();
  // Two arrivals are reported, one for the player's own list and one for the owner's. After them
  // neither list is requested again.
  router->evt_FriendListUpdated.Fire("");
  router->evt_FriendListUpdated.Fire("owner");
  router->evt_RequestFriendList.Fire(TMBFriendType::MyFriend);
  router->evt_RequestFriendList.Fire(TMBFriendType::Friend);
  EXPECT_TRUE(front->sent.empty()) << "both lists have arrived";

  // A reconnect forgets the server's lists only; a log-in every list.
  router->evt_ReconnectStarted.Fire();
  for (TMBFriendType t : {TMBFriendType::MyFriend, TMBFriendType::Recommended, TMBFriendType::Follower})
    router->evt_RequestFriendList.Fire(t);
  // MyFriend was asked for as well, but its list survived the reconnect, so 1001 is missing here.
  EXPECT_EQ(front->SentIds(), (Ids{1003, 1007}));
  front->sent.clear();
  // 1003 is still pending from the round above and would be held back when it is asked for after
  // the log-in.
  front->pending.clear();
  TMBLoginRecord login;
  login.kakaoid = "me";
  // Filling the player state from a log-in record is what makes the controller forget all its
  // lists, so 1001 goes out again too.
  info->Fill(login);
  router->evt_RequestFriendList.Fire(TMBFriendType::MyFriend);
  router->evt_RequestFriendList.Fire(TMBFriendType::Recommended);
  EXPECT_EQ(front->SentIds(), (Ids{1001, 1003}));
}

TEST_F(FriendsControllerTest, ThePlatformsFriendsNotFollowedAreGatheredAppUsersFirst) {
  platform::SocialSdk* sdk = platform::SocialSdk::Instance();
  ASSERT_NE(sdk, nullptr);
  // The first list holds friends who use the app, the second those who do not. "followed" is also
  // a friend in the game and must be left out.
  sdk->SetFriends({Sdk("followed"), Sdk("app")}, {Sdk("other")});
  info->MyInfo.AddFriend(Record("followed"));
  // An entry from an earlier gathering: it must be gone afterwards, which shows that the list is
  // rebuilt and not added to.
  info->MyInfo.AddKakaoFriend(Kakao("stale"));
  struct Counter : TMBSubscriber {
    int n = 0;
    void On() { ++n; }
  } updated;
  router->evt_KakaoFriendListUpdated.Register({&updated, &Counter::On});
  router->evt_RequestFriendList.Fire(TMBFriendType::KaKaoFriend);
  // With nothing pending, a second 1031 would reach the front, so its absence below is the
  // controller's doing and not the filter's.
  front->pending.clear();
  router->evt_RequestFriendList.Fire(TMBFriendType::KaKaoFriend);
  Names ids;
  for (const auto& k : info->MyInfo.KakaoFriends()) ids.push_back(k.userId);
  EXPECT_EQ(ids, (Names{"app", "other"}));
  // Both requests gather the list and announce it, although the server is asked once.
  EXPECT_EQ(updated.n, 2);
  EXPECT_EQ(front->SentIds(), (Ids{1031})) << "the invitations are asked for once a log-in";
  // The counter is a local of this test while the router lives on into TearDown, so it must be
  // unregistered before it goes out of scope.
  router->evt_KakaoFriendListUpdated.UnRegister({&updated, &Counter::On});
}

TEST_F(FriendsControllerTest, AFollowIsRefusedBlankOrOverTheLimits) {
  TMBLocalization::SetTable({{"GlobalPopupTitle", "알림"},
                             {"FriendAddEmptyNickName", "빈 아이디"},
                             {"AddFriendFailedTooManyTitle", "많아요"},
                             {"AddFriendFailedMaxLimit", "최대"},
                             {"AddFriendFailedLevelLimit", "레벨"}});
  // Empty, or white space of any script: a wide space (U+3000), a no-break space (U+00A0), a tab.
  for (const std::string blank : {"", "  ", "\u3000", "\t\u00a0\u3000"}) {
    SCOPED_TRACE(blank);
    popups.lines.clear();
    friends->AddFriend(blank);
    EXPECT_EQ(popups.lines, (Names{"알림 / 빈 아이디"}));
  }
  EXPECT_TRUE(Queued(ModalTypes::FriendAddConfirm).empty()) << "a blank id asks nothing";
  // Level 10's row allows 40 friends; a level without a row 100; nobody more than 100.
  struct Case {
    int32_t level;
    size_t held;
    const char* popup;
  };
  // The limit is tested against the friends already held, and a follow is refused above it, not at
  // it: 40 held at level 10 still passes, 41 does not. The popup differs by which limit applied,
  // the level's or the overall one.
  for (const Case& c : std::vector<Case>{
           {10, 40, nullptr}, {10, 41, "많아요 / 레벨"}, {999, 100, nullptr}, {999, 101, "많아요 / 최대"}}) {
    SCOPED_TRACE(c.held);
    popups.lines.clear();
    info->MyInfo.ClearFriends();
    for (size_t i = 0; i < c.held; ++i) info->MyInfo.AddFriend(Record("f" + std::to_string(i)));
    info->MyInfo.SetLevel(c.level);
    info->MyInfo.SyncDisplayLevel();
    // The target must be known somewhere, or no confirmation would be queued even below the limit.
    info->MyInfo.SetRecommendFriends({Record("target")});
    // Confirmations from earlier cases stay in the queue, so the growth is compared and not the
    // total: it goes 0 to 1, stays 1, goes to 2 and stays 2.
    const size_t queued = Queued(ModalTypes::FriendAddConfirm).size();
    friends->AddFriend("target");
    EXPECT_EQ(popups.lines, c.popup ? Names{c.popup} : Names{});
    EXPECT_EQ(Queued(ModalTypes::FriendAddConfirm).size(), queued + (c.popup ? 0 : 1));
  }
}

TEST_F(FriendsControllerTest, TheFollowedPlayersNameComesFromTheFirstPlaceThatKnowsThem) {
  // Every record is for the same player and differs in its portrait address, which therefore tells
  // which place answered.
  auto named = [](const char* url) {
    TMBFriendRecord r = Record("x");
    r.url = url;
    return r;
  };
  platform::SocialSdk::Instance()->SetFriends({}, {Sdk("x", "SDK", "sdk")});
  info->MyInfo.SetRecommendFriends({named("recommended")});
  info->MyInfo.SetFollowers({named("follower")});
  info->MyInfo.AddFriend(named("friend"));
  info->SceneInfo.AddFriend(named("shown"));
  info->MyInfo.userProfiles["x"].url = "profile";
  info->MyInfo.userProfiles["x"].nickname = "프로필";
  // Each place in turn forgets the player.
  std::vector<std::function<void()>> forget = {[&] { info->MyInfo.RemoveRecommendFriend("x"); },
                                               [&] { info->MyInfo.RemoveFollwer("x"); },
                                               [&] { info->MyInfo.RemoveFriend("x"); },
                                               [&] { info->SceneInfo.RemoveFriend("x"); },
                                               [&] { info->MyInfo.userProfiles.clear(); },
                                               [&] { platform::SocialSdk::Instance()->SetFriends({}, {}); }};
  Names urls;
  for (auto& f : forget) {
    // A lookup that finds nobody queues nothing, and LastAdd would then return the previous
    // round's address. Comparing the count turns that into "nothing".
    const size_t before = Queued(ModalTypes::FriendAddConfirm).size();
    friends->AddFriend("x");
    urls.push_back(Queued(ModalTypes::FriendAddConfirm).size() > before ? LastAdd()[2] : "nothing");
    f();
  }
  // All six places are empty now. No new confirmation is queued, so LastAdd below still reads the
  // one from the platform's list.
  friends->AddFriend("x");
  EXPECT_EQ(urls, (Names{"recommended", "follower", "friend", "shown", "profile", "sdk"}));
  EXPECT_EQ(LastAdd()[1], "SDK") << "the display nickname, the profile gone";
  EXPECT_EQ(friends->currentKakaoId(), "x");
  EXPECT_TRUE(popups.lines.empty()) << "a player nobody knows asks nothing";
}

TEST_F(FriendsControllerTest, TheConfirmationsShowANicknameAsWrittenNeverAsMarkup) {
  // Ten units at most: a longer nickname is cut before it is shown.
  for (const std::string nickname : {"[b]엑스[/b]", "<i>엑</i>", "엑스"}) {
    info->MyInfo.AddFriend(Record("m", 8, 1));
    friends->PopUpAdd("x", nickname, "");
    Frames(2);
    auto* add =
        modal->ActiveWindow() ? modal->ActiveWindow()->GetComponent<TMBUIWindowFriendAddConfirm>() : nullptr;
    ASSERT_NE(add, nullptr) << nickname;
    // Converting the shown text back to plain text must give the nickname as written. Tags left
    // active would be taken as markup and not come back.
    EXPECT_EQ(TMBMarkup::ToPlain(add->friendName->text()), nickname);
    // The add window has to be closed before the removal can become the active window.
    add->CancelControl()->Press();
    Frames(2);
    friends->PopUpRemove("m", nickname);
    Frames(2);
    auto* remove = modal->ActiveWindow()
                       ? modal->ActiveWindow()->GetComponent<TMBUIWindowFriendRemoveConfirm>()
                       : nullptr;
    ASSERT_NE(remove, nullptr) << nickname;
    EXPECT_EQ(TMBMarkup::ToPlain(remove->friendName->text()), nickname);
    remove->CancelControl()->Press();
    Frames(2);
  }
  EXPECT_TRUE(front->SentIds().empty()) << "cancelled, nothing was sent";
}

TEST_F(FriendsControllerTest, TheConfirmationsSendForTheirPlayerOrNothing) {
  info->MyInfo.AddFriend(Record("m", 8, 1));
  friends->PopUpAdd("x", "엑스", "");
  Frames(2);
  auto* add =
      modal->ActiveWindow() ? modal->ActiveWindow()->GetComponent<TMBUIWindowFriendAddConfirm>() : nullptr;
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->friendName->text(), "엑스");
  add->ConfirmControl()->Press();
  Frames(2);
  friends->PopUpRemove("m", "엠");
  Frames(2);
  auto* remove =
      modal->ActiveWindow() ? modal->ActiveWindow()->GetComponent<TMBUIWindowFriendRemoveConfirm>() : nullptr;
  ASSERT_NE(remove, nullptr);
  // The first removal is cancelled and the second confirmed, so a single 1023 below proves that
  // cancelling sends nothing.
  remove->CancelControl()->Press();
  Frames(2);
  friends->PopUpRemove("m", "엠");
  Frames(2);
  remove =
      modal->ActiveWindow() ? modal->ActiveWindow()->GetComponent<TMBUIWindowFriendRemoveConfirm>() : nullptr;
  ASSERT_NE(remove, nullptr);
  remove->ConfirmControl()->Press();
  Frames(2);
  EXPECT_EQ(front->SentIds(), (Ids{1021, 1023}));
  EXPECT_EQ(front->SentIdsOf(1021), (Names{"x"}));
  EXPECT_EQ(front->SentIdsOf(1023), (Names{"m"}));

  // Data without the controller shows the player and sends nothing.
  modal->EnqueueWindow(ModalTypes::FriendAddConfirm,
                       std::make_shared<TMBWindowData>(
                           TMBWindowData{std::string("y"), std::string("와이"), 5, std::string("no")}));
  // The third value is a number and the fourth a string, neither of the kind the window normally
  // gets, yet it must still open and show the name.
  Frames(2);
  add = modal->ActiveWindow() ? modal->ActiveWindow()->GetComponent<TMBUIWindowFriendAddConfirm>() : nullptr;
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->friendName->text(), "와이");
  add->ConfirmControl()->Press();
  EXPECT_EQ(front->sent.size(), 2u);
}

// Follows and unfollows have different request ids, so each kind waits for its own reply. Here a
// and c go at once, while b and d are held behind a.
TEST_F(FriendsControllerTest, HeldBackActionsGoOutInTurnAndOutliveAReconnect) {
  friends->ConfirmAdd("a");
  friends->ConfirmAdd("b");  // behind a's follow
  friends->ConfirmRemove("c");
  friends->ConfirmAdd("d");
  ASSERT_EQ(friends->HeldActions().size(), 2u);
  EXPECT_EQ(friends->HeldActions()[0].kakaoId, "b");
  // This frees 1023 while 1021 is still pending, so b has to stay held.
  front->Settle(1024);
  EXPECT_EQ(front->SentIdsOf(1021), (Names{"a"})) << "an unfollow's answer frees no follow";
  // One answer releases one follow: b goes out and makes 1021 pending again, so d waits for the
  // next answer.
  front->Settle(1022);
  EXPECT_EQ(front->SentIdsOf(1021), (Names{"a", "b"}));
  front->Settle(1022);
  EXPECT_EQ(front->SentIdsOf(1021), (Names{"a", "b", "d"}));
  EXPECT_TRUE(friends->HeldActions().empty());

  // The connection goes: the action waits for the restored session.
  front->connected = false;
  friends->ConfirmRemove("e");
  // A reply event while the connection is down must neither send the held action nor lose it.
  front->Settle(1024);
  EXPECT_EQ(friends->HeldActions().size(), 1u);
  front->connected = true;
  // The restored session starts with no request outstanding; d's follow was still pending from
  // before.
  front->pending.clear();
  router->evt_SessionRestored.Fire();
  EXPECT_EQ(front->SentIdsOf(1023), (Names{"c", "e"}));
  EXPECT_TRUE(friends->HeldActions().empty());
}

// A follow or an unfollow confirmed again while the first of that friend is on its way, or waits for
// the line, goes once: the server would refuse the second as already made. Once answered, it may go
// again.
TEST_F(FriendsControllerTest, AFollowOrUnfollowConfirmedTwiceGoesOnce) {
  // One row per action, run through the same steps by a member function pointer. The reply id must
  // be the request id plus one, since Settle frees the id just below the reply.
  struct Case {
    const char* what;
    void (TMBControllerFriend::*confirm)(const std::string&);
    int32_t request, reply;
  } cases[] = {
      {"follow", &TMBControllerFriend::ConfirmAdd, msgid::M_ReqAddFriend, msgid::M_RpyAddFriend},
      {"unfollow", &TMBControllerFriend::ConfirmRemove, msgid::M_ReqRemoveFriend, msgid::M_RpyRemoveFriend}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    front->sent.clear();
    (friends->*c.confirm)("a");
    (friends->*c.confirm)("a");
    // The repeat is dropped, not held. A held copy would go out as soon as the answer settles
    // below.
    EXPECT_TRUE(friends->HeldActions().empty());
    front->Settle(c.reply);
    EXPECT_EQ(front->SentIdsOf(c.request), (Names{"a"}));
    (friends->*c.confirm)("a");
    EXPECT_EQ(front->SentIdsOf(c.request), (Names{"a", "a"})) << "after its answer it may go again";
    front->Settle(c.reply);

    // Without a connection the first confirmation is held rather than pending, so the repeat has
    // to be recognised among the held actions instead.
    front->connected = false;
    (friends->*c.confirm)("b");
    (friends->*c.confirm)("b");
    EXPECT_EQ(friends->HeldActions().size(), 1u);
    front->connected = true;
    router->evt_SessionRestored.Fire();
    // Settling gives a duplicate its chance to go out, and also leaves nothing pending for the
    // next case.
    front->Settle(c.reply);
    EXPECT_EQ(front->SentIdsOf(c.request), (Names{"a", "a", "b"}));
    EXPECT_TRUE(friends->HeldActions().empty());
  }
}

TEST_F(FriendsControllerTest, AnInvitationAsksGoesByThePlatformAndThenTellsTheServer) {
  TMBLocalization::SetTable({{"GlobalPopupTitle", "알림"},
                             {"InviteFriendFailedTitle", "초대 불가"},
                             {"InviteFriendDailyFailed", "하루 {0}번"},
                             {"InviteFriendTitle", "초대"},
                             {"FriendInviteDesc", "{0}님을 초대할까요?"},
                             {"KakaoInviteFailed_M14", "친구가 아니에요"},
                             {"KakaoInviteFailed", "보내지 못했어요"}});
  platform::SocialSdk* sdk = platform::SocialSdk::Instance();
  // "stranger" is left out of both lists, which makes the platform refuse the message to them
  // later.
  sdk->SetFriends({}, {Sdk("kakao-a"), Sdk("kakao-b")});
  // The limit is reached at 30 invitations, not passed: 30 is refused without a question, and 29
  // below still asks.
  info->MyInfo.DailyInviteCount = 30;  // the sample constants allow 30 a day
  friends->Invite("kakao-a", "[ff0000]에이");
  EXPECT_EQ(popups.lines, (Names{"초대 불가 / 하루 30번"}));
  EXPECT_TRUE(popups.ok.empty());

  info->MyInfo.DailyInviteCount = 29;
  popups.lines.clear();
  friends->Invite("kakao-a", "[ff0000]에이");
  ASSERT_EQ(popups.ok.size(), 1u);
  EXPECT_EQ(popups.lines, (Names{"ask 초대 / " + TMBMarkup::Escape("[ff0000]에이") + "님을 초대할까요?"}))
      << "the nickname is not markup";
  // Calling the stored procedure stands for the player pressing OK; the platform message is sent
  // from there, not from Invite.
  popups.ok[0]->Call();
  friends->Invite("kakao-b", "비");
  popups.ok[1]->Call();
  friends->Invite("stranger", "남");
  popups.ok[2]->Call();
  ASSERT_EQ(sdk->Sent().size(), 3u);
  EXPECT_EQ(sdk->Sent()[0].templateId, "2098");
  EXPECT_EQ(sdk->Sent()[0].receiverId, "kakao-a");
  EXPECT_EQ(sdk->Sent()[0].imagePath, "");
  EXPECT_EQ(sdk->Sent()[0].executeParameters, "itemid=01&count=1");
  EXPECT_TRUE(front->sent.empty()) << "nothing before the platform has answered";
  // The platform's answers arrive as frames are stepped, and a successful one triggers the request
  // to the server.
  Frames(2);
  // Both messages went; the second invitation waits for the first one's answer. The stranger's failed.
  EXPECT_EQ(front->SentIdsOf(1033), (Names{"kakao-a"}));
  EXPECT_EQ(popups.lines.back(), "알림 / 친구가 아니에요");
  front->Settle(1034);
  EXPECT_EQ(front->SentIdsOf(1033), (Names{"kakao-a", "kakao-b"}));

  // The error texts by status: none for "0", a text of its own, else the general one with the status.
  popups.lines.clear();
  friends->onSendImageMessageError("0", "cancelled");
  friends->onSendImageMessageError("-7", "odd");
  EXPECT_EQ(popups.lines, (Names{"알림 / 보내지 못했어요 (-7)"}));
  // A minus sign in the status becomes an M in the key, so "-400" ends in M400. The table set
  // above has no text for this key or for "8", so the key does not depend on the table.
  EXPECT_EQ(TMBControllerFriend::InviteFailureKey("-400"), "@KakaoInviteFailed_M400");
  EXPECT_EQ(TMBControllerFriend::InviteFailureKey("8"), "@KakaoInviteFailed_8");
  // An unlisted status has no key of its own, which leads to the general text with the number, as
  // for "-7" above.
  EXPECT_EQ(TMBControllerFriend::InviteFailureKey("-7"), "");
}

TEST_F(FriendsControllerTest, TheMenusFriendButtonOpensTheListAndAFriendsHouseOffersItsOwner) {
  // Another menu button goes through the same event and must not open the friend list.
  router->evt_GlobalMenuButtonClick.Fire(TMBUIGlobalMenuButton_Types::Mail);
  EXPECT_EQ(windows->ActiveWindow(), nullptr);
  router->evt_GlobalMenuButtonClick.Fire(TMBUIGlobalMenuButton_Types::Friend);
  ASSERT_NE(windows->ActiveWindowInfo(), nullptr);
  EXPECT_EQ(windows->ActiveWindowInfo()->type, TMBControllerFullScreenWindow::Types::FriendList);
  EXPECT_NE(windows->ActiveWindow()->GetComponent<TMBUIFSWindowFriendList>(), nullptr);

  // The fixture copied the player's own data into the scene, so the house shown belongs to "me"
  // and there is nobody to follow.
  friends->OnClickAddFriendInFriendHome();
  EXPECT_TRUE(Queued(ModalTypes::FriendAddConfirm).empty()) << "the own house";
  info->SceneInfo.SetKakaoId("owner");
  info->SceneInfo.SetKakaoName("주인");
  info->SceneInfo.SetKakaoProfileImageURL("https://pictures.example/owner");
  // The owner is in none of the friend lists here; id, name and portrait come from the scene's own
  // data.
  friends->OnClickAddFriendInFriendHome();
  EXPECT_EQ(LastAdd(), (Names{"owner", "주인", "https://pictures.example/owner"}));

  // A followed player who follows back is no follower.
  info->MyInfo.SetFollowers({Record("both")});
  info->MyInfo.AddFriend(Record("both", 3, 1));
  // The update event makes the controller take a friend whose record has both set to 1 out of the
  // followers.
  router->evt_FriendUpdated.Fire(info->MyInfo.FindFriend("both").get());
  EXPECT_TRUE(info->MyInfo.Followers().empty());
}

}  // namespace
}  // namespace tmb::testing
