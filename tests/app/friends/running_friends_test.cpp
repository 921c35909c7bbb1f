// The friends in the running client against the loopback game server, as the player meets them: the
// menu's Friend button opens the list in its order; the recommendations and followers are asked for
// once a connection; two follows, the second confirmed while the first still waits for its answer,
// both reach the server; unfollowing a mutual friend in the edit mode; the follower notices the
// server pushes; a visit from a row and back home; refused follows and invitations tell the player.
// A notice is the last thing a headless run shows (it ends the run), so each case ends at its first.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_confirm_windows.h"
#include "features/friends/friend_list_window.h"
#include "features/friends/friends_controller.h"
#include "features/quests/quest_context.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "ui/hud/global_menu.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
// The helpers have a namespace of their own: the end-to-end cases compile in batches.
namespace friends_run {

using Names = std::vector<std::string>;

// Gives the component of type W on the modal window now showing. It is null when there is no
// controller, no active window, or that window's object is switched off, so a step can poll it
// frame after frame until the window it wants has come up.
template <class W>
W* ModalWindow() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* active = m ? m->ActiveWindow() : nullptr;
  return active && active->active_self() ? active->GetComponent<W>() : nullptr;
}

// The friends' rows on show: their names, as the player reads them.
Names ShownNames(TMBUIFSWindowFriendList* w) {
  // Reads only the first ShownFriendRows() entries of FriendRows(), so the caption of a row that
  // isn't in use never counts as a name. A closed window gives an empty list, which lets a step
  // compare the size without checking for null first.
  Names names;
  if (!w) return names;
  for (int i = 0; i < w->ShownFriendRows(); ++i)
    names.push_back(Caption(&w->FriendRows()[static_cast<size_t>(i)].Root->object(), "Name"));
  return names;
}

// Answers true only when the tab is selected right after the press, so callers may read its rows
// in the same step. A missing window or a hidden tab gives false, and the step tries again. The
// cases use 0 for the own friends, 1 for the friends of the visited house's owner, 2 for the
// recommendations and 3 for the followers.
bool PressTab(TMBUIFSWindowFriendList* w, int tab) {
  engine::ui::Button* b = w ? w->TabButton(tab) : nullptr;
  if (!b || !w->TabShown(tab)) return false;
  b->Press();
  return w->Selected() == tab;
}

// The follow confirmation on show, confirmed.
bool ConfirmFollow() {
  // True means only that the button was pressed. The server may answer much later, so a step that
  // depends on the follow has to wait for the request or the friend entry itself.
  auto* w = ModalWindow<TMBUIWindowFriendAddConfirm>();
  if (!w || !w->ConfirmControl()) return false;
  w->ConfirmControl()->Press();
  return true;
}

// The ids the requests of that message id named in their first field, in order.
Names NamedIn(LocalPeers& peers, int32_t id) {
  Names out;
  // Byte 1 is read as the length of the first field and its text starts at byte 2: for "rec-01"
  // the length is 6 and bytes 2 to 7 are copied. Bodies shorter than two bytes add nothing to the
  // list.
  for (const auto& body : peers.GameRequests(id))
    if (body.size() >= 2) out.emplace_back(body.begin() + 2, body.begin() + 2 + body[1]);
  return out;
}

}  // namespace friends_run

namespace {

using namespace friends_run;

// Counts requests to show that a tab's list is fetched at its first opening, kept when the tab is
// opened again, and fetched anew after a reconnect. The names are copied out while each tab is
// open and compared after the run.
TEST_F(RunningClient, TheFriendListOpensInItsOrderAndTheServersListsComeOnceAConnection) {
  RunningDriver run(60 * kFramesASecond);
  Names own, recommended, followers;
  size_t recommendedOnce = 0, followersOnce = 0, recommendedAgain = 0, followersAgain = 0;
  int reconnectsSeen = 0;
  EventCount restored;
  run.Add("the own house stands", [&](int) {
    // The router keeps a pointer to the local counter, so the counter has to outlive Run. It is
    // declared in the test's body, outside the steps, for that reason.
    TMBGlobalBinder::instance()->router()->evt_SessionRestored.Register({&restored, &EventCount::On});
    return house::CurrentTree() != nullptr;
  });
  AddOpenFriendList(run);
  run.Add("the own friends show", [&](int) {
    own = ShownNames(FriendList());
    return own.size() == 4;
  });
  run.Add("the recommendations' tab", [&](int) { return PressTab(FriendList(), 2); });
  // Nothing is copied until all 20 entries are there, and the step ends in the same call, so a
  // name is never collected twice.
  run.Add("the recommended players show", [&](int) {
    TMBUIFSWindowFriendList* w = FriendList();
    if (!w || w->RecommendationObjects().size() != 20) return false;
    for (engine::SceneObject* r : w->RecommendationObjects()) recommended.push_back(Caption(r, "Name"));
    return true;
  });
  run.Add("the followers' tab", [&](int) { return PressTab(FriendList(), 3); });
  run.Add("the followers show", [&](int) {
    followers = ShownNames(FriendList());
    return followers.size() == 2;
  });
  // Presses one tab on the step's first frame and the other on its third, then waits until the
  // eighth so that a repeated request has time to arrive before the counts are taken. It leaves
  // the followers' tab open, which the step after the reconnect relies on.
  run.Add("both tabs again", [&](int frame) {
    TMBUIFSWindowFriendList* w = FriendList();
    if (run.Since(frame) == 1) PressTab(w, 2);
    if (run.Since(frame) == 3) PressTab(w, 3);
    if (run.Since(frame) < 8) return false;
    recommendedOnce = Received(*peers_, msgid::M_ReqGetRecommendFriendlist);
    followersOnce = Received(*peers_, msgid::M_ReqGetFollowerlist);
    return true;
  });
  // These three live outside the step because it is called on many frames and must remember
  // whether it has cut the connection and when the count of quest starts last moved.
  bool dropped = false;
  size_t startsSeen = 0;
  auto startsChanged = std::chrono::steady_clock::now();
  run.Add("the connection drops and comes back", [&](int) {
    // Cut only once the quests started at the house's opening are all answered and no more follow: a
    // start whose answer the cut loses is asked again after the reconnect and refused, which is the
    // reconnect's matter, not the friend lists'.
    if (!dropped) {
      const size_t starts = Received(*peers_, msgid::M_ReqStartQuest);
      // Each new start sets the clock back: if the count goes from 2 to 3, the cut comes a full
      // second after the third at the earliest. Real time is measured here, not frames.
      if (starts != startsSeen) startsSeen = starts, startsChanged = std::chrono::steady_clock::now();
      if (std::chrono::steady_clock::now() - startsChanged < std::chrono::seconds(1) ||
          !StartsAnswered(*peers_))
        return false;
      peers_->DropGameConnections();
      dropped = true;
    }
    // The event alone doesn't end the step. The loading controller must also have left both its
    // reconnecting and its restoring state, or the next steps would look at the lists in the
    // middle of the recovery.
    TMBControllerLoading* loading = TMBControllerLoading::instance();
    return restored.n > 0 && loading && !loading->Reconnecting() && !loading->SessionRestoring();
  });
  // No tab is pressed here: the second request has to come from the open window itself. The count
  // is compared for equality, so a third request would leave the step waiting.
  run.Add("the open followers' tab asks again", [&](int) {
    return Received(*peers_, msgid::M_ReqGetFollowerlist) == 2 && ShownNames(FriendList()).size() == 2;
  });
  // This tab was not open during the reconnect, so its list is asked for when it is next selected.
  // The check on Selected() keeps the step from pressing the tab again on each frame while it
  // waits for the request.
  run.Add("so does the recommendations' tab", [&](int) {
    TMBUIFSWindowFriendList* w = FriendList();
    if (w && w->Selected() != 2) PressTab(w, 2);
    recommendedAgain = Received(*peers_, msgid::M_ReqGetRecommendFriendlist);
    followersAgain = Received(*peers_, msgid::M_ReqGetFollowerlist);
    return recommendedAgain == 2;
  });
  // Over TCP: the dropped connection is lost with its session (the HTTPS realtime stream would mend
  // itself and keep it).
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); }, false);
  // An assertion, since without a built house none of the steps could have done their work and the
  // comparisons below would only add noise.
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  EXPECT_TRUE(run.Done()) << report.error << "\n" << Steps(report);
  reconnectsSeen = report.reconnects;
  // The NPC first, then the mutual friends by level, then the one followed alone; the player's own
  // entry, which the server lists too, is left out.
  EXPECT_EQ(own, (Names{"포포키", "초롱", "두부", "보리맘"}));
  // Stops the test on a wrong size, because the lines below index into the list and take its last
  // element.
  ASSERT_EQ(recommended.size(), 20u);
  EXPECT_EQ(recommended[0], "추천친구01");
  EXPECT_EQ(recommended[2], "추천친구03") << "the player's own entry, sent third, is left out";
  EXPECT_EQ(recommended.back(), "추천친구20");
  EXPECT_EQ(followers, (Names{"별이", "하루"}));
  EXPECT_EQ(recommendedOnce, 1u);
  EXPECT_EQ(followersOnce, 1u);
  EXPECT_EQ(followersAgain, 2u);
  EXPECT_GE(reconnectsSeen, 1);
}

// Uses a slow server to get two follows under way at once, then goes on following with a quick one
// until the window asks for more recommendations. The request count, the client's friend entries
// and the server's own record are each checked.
TEST_F(RunningClient, TwoFollowsConfirmedWhileTheFirstWaitsBothReachTheServer) {
  RunningDriver run(60 * kFramesASecond);
  bool secondHeld = false;
  Names ownAfter;
  size_t recommendationsAsked = 0;
  TMBControllerFriend* friends = nullptr;
  run.Add("the own house stands", [&](int) {
    // A slow server: each follow's answer takes a while.
    peers_->SetFollowReplyDelay(1.5);
    // The controller's pointer is kept for later steps, which is why the first step doesn't finish
    // until it is there.
    friends = TMBControllerFriend::instance();
    return friends && house::CurrentTree() != nullptr;
  });
  AddOpenFriendList(run);
  run.Add("the recommendations' tab", [&](int) {
    return PressTab(FriendList(), 2) && FriendList()->RecommendationObjects().size() == 20;
  });
  run.Add("follow the first", [&](int) { return PressRow(FriendList(), "추천친구01", "FriendAction"); });
  run.Add("confirm it", [&](int) { return ConfirmFollow(); });
  // Waits until the server has the first request before pressing the second row. With the answer
  // held back for 1.5 seconds, the second confirmation then falls inside the first one's wait.
  run.Add("follow the second", [&](int) {
    return Received(*peers_, msgid::M_ReqAddFriend) == 1 &&
           PressRow(FriendList(), "추천친구02", "FriendAction");
  });
  // The held actions are counted straight after the press, before the delayed answer can release
  // them. The step finishes whatever the count is, and the expectation after the run judges it.
  run.Add("confirm it before the first is answered", [&](int) {
    if (!ConfirmFollow()) return false;
    secondHeld = friends->HeldActions().size() == 1;
    return true;
  });
  // A request at the server isn't enough: both friends must have been entered on the client and
  // the held queue must be empty, which shows that the second action was sent on and finished.
  run.Add("both reach the server and the list", [&](int) {
    const TMBGlobalUserInfo* info = GlobalUserInfo();
    return Received(*peers_, msgid::M_ReqAddFriend) == 2 && info->MyInfo.FindFriend("rec-01") &&
           info->MyInfo.FindFriend("rec-02") && friends->HeldActions().empty();
  });
  // The names are taken now, before the four further follows, so the list compared at the end
  // holds just the first two new friends beside the four from the start.
  run.Add("the own friends' tab lists them", [&](int) {
    if (!PressTab(FriendList(), 0)) return false;
    ownAfter = ShownNames(FriendList());
    return true;
  });
  // Four more follows leave 19 recommendations: the window asks for more.
  for (const char* next : {"추천친구03", "추천친구04", "추천친구05", "추천친구06"}) {
    // The delay is removed only here, after both overlapping follows are answered; earlier it
    // would have closed the gap the case needs.
    run.Add("back to the recommendations", [&](int) {
      peers_->SetFollowReplyDelay(0);
      return PressTab(FriendList(), 2);
    });
    // Waits for the previous confirmation window to go, otherwise the next step could confirm the
    // old one. `next` is captured by value because the steps run after the loop has ended.
    run.Add("follow another", [&, next](int) {
      return !ModalWindow<TMBUIWindowFriendAddConfirm>() && PressRow(FriendList(), next, "FriendAction");
    });
    run.Add("confirm it", [&](int) { return ConfirmFollow(); });
    // The id is built from the name's last character: "추천친구03" ends in the digit 3, which gives
    // "rec-03". This holds only while the numbers differ in their last digit alone.
    run.Add("its answer", [&, next](int) {
      return GlobalUserInfo()->MyInfo.FindFriend(std::string("rec-0") + next[std::string(next).size() - 1]) !=
             nullptr;
    });
  }
  // One request came from opening the tab and the second from the list running short. Going back
  // to the tab for each follow must not add any, or the count would pass 2.
  run.Add("more recommendations are asked for", [&](int) {
    recommendationsAsked = Received(*peers_, msgid::M_ReqGetRecommendFriendlist);
    return recommendationsAsked == 2;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(secondHeld) << "the second follow waited behind the first";
  EXPECT_EQ(NamedIn(*peers_, msgid::M_ReqAddFriend),
            (Names{"rec-01", "rec-02", "rec-03", "rec-04", "rec-05", "rec-06"}));
  // Read from the server's side, so a follow that was only entered on the client would not pass.
  const auto server = nlohmann::json::parse(peers_->GameFriends());
  for (const char* id : {"rec-01", "rec-02"})
    EXPECT_NE(std::find(server["follows"].begin(), server["follows"].end(), id), server["follows"].end())
        << id;
  EXPECT_EQ(ownAfter, (Names{"포포키", "추천친구02", "추천친구01", "초롱", "두부", "보리맘"}))
      << "more bistro points first, then mutual follows, then levels";
}

// Follows one removal from the row to the server's record: the friend leaves the own list, yet
// turns up among the followers because their own follow still stands.
TEST_F(RunningClient, UnfollowingAMutualFriendInTheEditModeMakesThemAFollower) {
  RunningDriver run(60 * kFramesASecond);
  Names followers;
  // Starts as true so that a run which never reaches the followers' step fails the expectation.
  bool stillMutual = true;
  run.Add("the own house stands", [&](int) { return house::CurrentTree() != nullptr; });
  AddOpenFriendList(run);
  run.Add("the own friends show", [&](int) { return ShownNames(FriendList()).size() == 4; });
  // Looks for the switch under the footer of the "Home" mode and presses it only when it is really
  // on show. The list must be in edit mode before the next step, which presses the row's remove
  // button.
  run.Add("the edit mode", [&](int) {
    TMBUIFSWindowFriendList* w = FriendList();
    engine::SceneObject* home = w ? w->FooterMode("Home") : nullptr;
    engine::SceneObject* toggle = home ? home->FindChild("ToggleEdit") : nullptr;
    if (!toggle || !toggle->active_in_hierarchy()) return false;
    toggle->GetComponent<engine::ui::Button>()->Press();
    return w->Editing();
  });
  run.Add("unfollow 두부", [&](int) { return PressRow(FriendList(), "두부", "RemoveFriend"); });
  // The name in the window is compared before confirming, so the case can't remove somebody else
  // if the wrong row was pressed.
  run.Add("confirm it", [&](int) {
    auto* w = ModalWindow<TMBUIWindowFriendRemoveConfirm>();
    if (!w || w->friendName->text() != "두부") return false;
    w->ConfirmControl()->Press();
    return true;
  });
  run.Add("두부 leaves the friends",
          [&](int) { return !GlobalUserInfo()->MyInfo.FindFriend("friend-dubu"); });
  // The tab had two names before. The third is the former mutual friend, whom the tab did not list
  // while the follow went both ways.
  run.Add("두부 shows among the followers", [&](int) {
    if (!PressTab(FriendList(), 3)) return false;
    followers = ShownNames(FriendList());
    TMBFriendPtr f = GlobalUserInfo()->MyInfo.FindFollwer("friend-dubu");
    stillMutual = f && f->isBoth;
    return followers.size() == 3;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(NamedIn(*peers_, msgid::M_ReqRemoveFriend), (Names{"friend-dubu"}));
  // The server must have dropped the player's follow and kept the other direction; the two
  // searches check one each.
  const auto server = nlohmann::json::parse(peers_->GameFriends());
  EXPECT_EQ(std::find(server["follows"].begin(), server["follows"].end(), "friend-dubu"),
            server["follows"].end());
  EXPECT_NE(std::find(server["followers"].begin(), server["followers"].end(), "friend-dubu"),
            server["followers"].end())
      << "두부 still follows the player";
  EXPECT_EQ(followers, (Names{"별이", "두부", "하루"}));
  EXPECT_FALSE(stillMutual);
}

// Pushes two follower notices, one for a friend already followed and one for a stranger, and looks
// for each change in the open window. It then visits a friend and follows a guest from his list to
// get the server's refusal.
TEST_F(RunningClient, TheServersFollowerNoticesRedrawTheListAndARefusedFollowTellsWhy) {
  RunningDriver run(60 * kFramesASecond);
  bool mutualShown = false;
  Names followers, friendsOfDubu;
  run.Add("the own house stands", [&](int) { return house::CurrentTree() != nullptr; });
  AddOpenFriendList(run);
  run.Add("the own friends show", [&](int) { return ShownNames(FriendList()).size() == 4; });
  run.Add("보리맘 follows back", [&](int) { return peers_->PushFollower("friend-borimom", true); });
  // The mark is the row's "Both" child, which has to be switched on by the push while the own
  // friends' tab stays open.
  run.Add("her row is marked mutual", [&](int) {
    engine::SceneObject* row = RowOf(FriendList(), "보리맘");
    engine::SceneObject* both = row ? row->FindChild("Both") : nullptr;
    mutualShown = both && both->active_self();
    return mutualShown;
  });
  // Still two names: 보리맘 now follows the player too, but as a mutual friend she isn't added to
  // this tab.
  run.Add("the followers' tab",
          [&](int) { return PressTab(FriendList(), 3) && ShownNames(FriendList()).size() == 2; });
  run.Add("a new follower", [&](int) { return peers_->PushFollower("rec-07", true); });
  // The tab isn't pressed again, so the third name can appear only if the notice itself redraws
  // the rows.
  run.Add("the followers' tab redraws", [&](int) {
    followers = ShownNames(FriendList());
    return followers.size() == 3;
  });
  run.Add("back to the own friends", [&](int) { return PressTab(FriendList(), 0); });
  run.Add("visit 두부 from his row", [&](int) { return PressRow(FriendList(), "두부", "VisitFriend"); });
  // All three conditions are needed: the switch is over, the scene isn't the player's, and a house
  // tree exists again. During the switch some of them can already hold on their own.
  run.Add("두부's house shows",
          [&](int) { return !HouseSwitching() && !house::IsMyScene() && house::CurrentTree(); });
  // Lets a few frames pass after the house shows before pressing, and ends only when the list is
  // open.
  run.Add("the visit panel's Friend button opens the list", [&](int frame) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return run.Since(frame) > 2 && ui && PressButton(ui->friendBottomFriendButton.get()) && FriendList();
  });
  run.Add("두부's friends", [&](int) {
    if (!PressTab(FriendList(), 1)) return false;
    friendsOfDubu = ShownNames(FriendList());
    return friendsOfDubu.size() == 1;
  });
  // Rows in this tab are followed with "AddFriend", while the recommendations use "FriendAction".
  run.Add("follow his guest friend", [&](int) { return PressRow(FriendList(), "손님", "AddFriend"); });
  run.Add("confirm it", [&](int) { return ConfirmFollow(); });
  // The refusal's notice ends the headless run.
  run.Add("the server's answer", [](int) { return false; });
  // The last step never finishes, so this case doesn't ask for run.Done(); the refusal's notice is
  // what ends the run.
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(mutualShown);
  EXPECT_EQ(followers, (Names{"별이", "추천친구07", "하루"}));
  EXPECT_EQ(friendsOfDubu, (Names{"손님"})) << "the player, who is among them, is left out";
  // The expected text is put together from the same localization keys as title, separator and
  // message, so it doesn't depend on the wording.
  const std::string notice =
      TMBLocalization::Get("@GlobalPopupTitle") + " / " + TMBLocalization::Get("@FriendAddGuestUnavailable");
  EXPECT_EQ(report.popups, (Names{notice}));
  EXPECT_EQ(NamedIn(*peers_, msgid::M_ReqAddFriend), (Names{"guest-0001"}));
}

// Visits a friend from the list, looks at the list as it is during the visit, and comes home. The
// loading stages are observed through the log, so the test swaps in its own sink for the length of
// the run.
TEST_F(RunningClient, AVisitFromARowRefreshesTheFriendListsTheirFriendsAndReturnsHome) {
  RunningDriver run(60 * kFramesASecond);
  Names visitTabs, friendsOfChorong;
  std::vector<std::string> reported;
  // The diagnostics of a visit's loading and of its deferred decorations.
  struct VisitLines : engine::LogSink {
    // Points at the test's own vector, so the sink must be taken out of use before that vector
    // goes.
    std::vector<std::string>* lines;
    std::shared_ptr<engine::LogSink> next;
    explicit VisitLines(std::vector<std::string>* l, std::shared_ptr<engine::LogSink> n)
        : lines(l), next(std::move(n)) {}
    void Write(const engine::LogRecord& record) override {
      const std::string& text = record.text;
      // "TMB_VISIT " is 10 characters long, and the word after it is what gets kept: in "TMB_VISIT
      // loaded placed=..." the next space is at 16, so 6 characters, "loaded", are stored. Lines
      // without " placed=" are left out.
      if (text.rfind("TMB_VISIT ", 0) == 0 && text.find(" placed=") != std::string::npos)
        lines->push_back(text.substr(10, text.find(' ', 10) - 10));
      // Only the visit's lines are wanted here: the rest goes on to where the log went before.
      if (next && record.level >= engine::LogLevel::kError) next->Write(record);
    }
  };
  // The sink and the level are shared by the whole process, so both are remembered here and put
  // back after the run.
  const std::shared_ptr<engine::LogSink> sink = engine::Log::Sink();
  const engine::LogLevel level = engine::Log::Level();
  engine::Log::SetSink(std::make_shared<VisitLines>(&reported, sink));
  engine::Log::SetLevel(engine::LogLevel::kInfo);
  run.Add("the own house stands", [&](int) { return house::CurrentTree() != nullptr; });
  AddOpenFriendList(run);
  run.Add("visit 초롱 from her row", [&](int) { return PressRow(FriendList(), "초롱", "VisitFriend"); });
  // The list has to be gone as well: starting a visit from a row closes the window.
  run.Add("초롱's house shows", [&](int) {
    return !FriendList() && !HouseSwitching() && !house::IsMyScene() && house::CurrentTree();
  });
  run.Add("the visit panel's Friend button opens the list", [&](int frame) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return run.Since(frame) > 2 && ui && PressButton(ui->friendBottomFriendButton.get()) && FriendList();
  });
  run.Add("초롱's friends", [&](int) {
    TMBUIFSWindowFriendList* w = FriendList();
    // Notes which tabs are on offer during a visit. Only 0 and 1 are expected, so the
    // recommendations and followers are hidden away from home.
    for (int i = 0; i < TMBUIFSWindowFriendList::kTabCount; ++i)
      if (w->TabShown(i)) visitTabs.push_back(std::to_string(i));
    if (!PressTab(w, 1)) return false;
    friendsOfChorong = ShownNames(w);
    return friendsOfChorong.size() == 3;
  });
  run.Add("the window closes", [&](int) {
    TMBControllerFullScreenWindow::instance()->Close(TMBControllerFullScreenWindow::Types::FriendList);
    return !FriendList();
  });
  // Decorations are placed after the house already shows. Going home before their line is logged
  // could leave the second stage unreported.
  run.Add("the upper decorations come",
          [&](int) { return std::find(reported.begin(), reported.end(), "decorated") != reported.end(); });
  run.Add("the visit panel's home button", [&](int frame) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return run.Since(frame) > 2 && ui && PressButton(ui->friendBottomGoHomeButton.get());
  });
  // The mirror of the arrival check: the switch is over and the scene is the player's own again.
  run.Add("home again", [&](int) { return !HouseSwitching() && house::IsMyScene() && house::CurrentTree(); });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  // Put back before the first assertion, which would leave the function on failure and leave the
  // test's sink in place for later tests.
  engine::Log::SetSink(sink);
  engine::Log::SetLevel(level);
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  // The row's friend is refreshed first, then the house asked for.
  EXPECT_EQ(NamedIn(*peers_, msgid::M_ReqRefreshFriendlist), (Names{"friend-chorong"}));
  EXPECT_EQ(NamedIn(*peers_, msgid::M_ReqVisitFriend), (Names{"friend-chorong"}));
  const auto received = peers_->GameRequests(msgid::M_ReqRefreshFriendlist);
  // The server's list of visits holds a single entry, so the way home is not recorded as another
  // visit.
  EXPECT_EQ(nlohmann::json::parse(peers_->GameVisits())["visits"], nlohmann::json::array({"friend-chorong"}));
  EXPECT_EQ(visitTabs, (Names{"0", "1"}));
  EXPECT_EQ(friendsOfChorong, (Names{"새싹", "두부", "하루"})) << "her mutual friend first, then by level";
  ASSERT_GE(reported.size(), 2u);
  EXPECT_EQ(reported[0], "loaded");
  EXPECT_EQ(reported[1], "decorated");
}

// ---- invitations: the platform's tab is kept hidden, so the controller is asked directly ----

class RunningInvitations : public RunningClient {
 protected:
  // The invitation of `kakaoId` as its row would ask it, agreed to in the question window.
  void AddInvitation(RunningDriver& run, const std::string& kakaoId, const std::string& nickname) {
    // Both strings are captured by value, since the step runs after this helper has returned. It
    // waits until the interface no longer blocks input, because the direct call doesn't pass
    // through a button that would be blocked. Invite is called once, as the step ends with it.
    run.Add("the invitation is asked for", [kakaoId, nickname](int) {
      TMBControllerFriend* friends = TMBControllerFriend::instance();
      if (!friends || !house::CurrentTree() || TMBKilnUI::BlocksZuroveInput()) return false;
      friends->Invite(kakaoId, nickname);
      return true;
    });
    // The question window comes up after the request, so the step polls until its confirm button
    // is there.
    run.Add("the player agrees", [](int) {
      auto* w = ModalWindow<TMBUIWindowOKCancel>();
      if (!w || !w->ConfirmControl()) return false;
      w->ConfirmControl()->Press();
      return true;
    });
    // The answer's notice ends the headless run.
    run.Add("the platform's and the server's answers", [](int) { return false; });
  }
};

// The count is set before the client starts, so it arrives with the player's data. No question
// window is answered here: the refusal comes at once and its notice ends the run, which is why
// AddInvitation isn't used.
TEST_F(RunningInvitations, TheDailyLimitRefusesAnInvitationOnTheDevice) {
  peers_->SetGameInvitationsToday(30);
  RunningDriver run(60 * kFramesASecond);
  run.Add("the invitation is asked for", [](int) {
    TMBControllerFriend* friends = TMBControllerFriend::instance();
    if (!friends || !house::CurrentTree()) return false;
    friends->Invite("kakao-minji", "민지");
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  const std::string notice = TMBLocalization::Get("@InviteFriendFailedTitle") + " / " +
                             TMBFormat(TMBLocalization::Get("@InviteFriendDailyFailed"), "30");
  EXPECT_EQ(report.popups, (Names{notice}));
  // Shows that the refusal is the client's own: nothing was sent.
  EXPECT_EQ(Received(*peers_, msgid::M_ReqInviteFriend), 0u);
}

TEST_F(RunningInvitations, ASentLinkMessageIsCountedByTheServerWithItsReward) {
  RunningDriver run(60 * kFramesASecond);
  // Takes its readings inside the event, because the notice ends the run soon after. The -1 values
  // stay if the event never comes, so a missing event can't be taken for a real count.
  struct Counted : TMBSubscriber {
    int32_t total = -1, daily = -1, bell = -1;
    size_t gifts = 0;
    bool invited = false;
    // The reply's last step: by then every counter it carries is applied.
    void On() {
      const TMBGlobalUserInfo* info = GlobalUserInfo();
      total = info->MyInfo.InviteCount;
      daily = info->MyInfo.DailyInviteCount;
      bell = info->MyInfo.Bell();
      invited = info->MyInfo.FindInviteFriend("kakao-minji") != nullptr;
      // Without a mail container the gift count stays 0 and the expectation below fails instead of
      // the callback crashing.
      if (TMBGlobalMailContainer* mail = TMBGameContextBinder::instance()->mailContainer())
        gifts =
            static_cast<size_t>(std::count_if(mail->Gifts().begin(), mail->Gifts().end(), [](const auto& g) {
              return g.from_kakaoid == "INVITE_FRIEND";
            }));
    }
  } counted;
  run.Add("the own house stands", [&](int) {
    // The router is given the address of the local subscriber, which stays alive until the run is
    // over.
    TMBGlobalBinder::instance()->router()->evt_InviteFriendListUpdated.Register({&counted, &Counted::On});
    return house::CurrentTree() != nullptr;
  });
  AddInvitation(run, "kakao-minji", "민지");
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(NamedIn(*peers_, msgid::M_ReqInviteFriend), (Names{"kakao-minji"}));
  // Told once the server has counted it; the fifth invitation's reward is waiting in the gift box.
  ASSERT_FALSE(report.popups.empty());
  // Only the first notice is compared; the other cases compare the whole list.
  EXPECT_EQ(report.popups.front(), TMBLocalization::Get("@GlobalPopupTitle") + " / " +
                                       TMBLocalization::Get("@KakaoInviteSucceeded"));
  // The player starts with four invitations, the number the refused case below still finds on the
  // server, so this one makes five.
  EXPECT_EQ(counted.total, 5);
  EXPECT_EQ(counted.daily, 29);
  EXPECT_EQ(counted.bell, 107);
  EXPECT_TRUE(counted.invited);
  EXPECT_EQ(counted.gifts, 1u);
  EXPECT_EQ(nlohmann::json::parse(peers_->GameFriends())["invite_cnt"], 5);
}

// Here the client lets the invitation through and the server turns it down, unlike the daily
// limit, which never sends a request. The server's total must stay at 4.
TEST_F(RunningInvitations, AnInvitationTheServerRefusesTellsThePlayer) {
  RunningDriver run(60 * kFramesASecond);
  AddInvitation(run, "kakao-sora", "소라");
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(NamedIn(*peers_, msgid::M_ReqInviteFriend), (Names{"kakao-sora"}));
  EXPECT_EQ(report.popups, (Names{TMBLocalization::Get("@GlobalPopupTitle") + " / " +
                                  TMBLocalization::Get("@InviteFriendAlreadyInvited")}));
  EXPECT_EQ(nlohmann::json::parse(peers_->GameFriends())["invite_cnt"], 4);
}

}  // namespace
}  // namespace tmb::app::testing
