// The friend list and friend selection windows as the player sees them: which tabs show in whose
// house and which one opens, the rows of each tab in their order and what each row offers, the edit
// mode, the visit from a row, the pooled rows of a refresh, and the friend chosen for a letter.

#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_list_window.h"
#include "features/friends/friend_selection_window.h"
#include "features/profile/friend_search.h"
#include "features/profile/profile_install.h"
#include "tests/features/friends/friends_fixture.h"

namespace tmb::testing {
namespace {

using FullTypes = TMBControllerFullScreenWindow::Types;
using Ids = std::vector<int32_t>;
using Names = std::vector<std::string>;

// A missing root, child or text component gives a marker instead of a crash, so a wrong path shows
// up as a failed comparison and cannot be taken for an empty text.
std::string TextOf(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "<none>";
}

// An empty path asks about the root itself. The answer covers the parents too, so an object
// switched on under a hidden one is not shown. A path that leads nowhere also gives false, which
// means that false alone does not tell a hidden object from an absent one.
bool Shown(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root && !path.empty() ? root->FindChild(path) : root;
  return o && o->active_in_hierarchy();
}

// Gives null for a missing object as well as for one without a button, so a test that presses the
// result relies on the row offering it.
engine::ui::Button* ButtonAt(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  return o ? o->GetComponent<engine::ui::Button>() : nullptr;
}

// Opens the real windows over the friends' world and reads them as scene objects, by path. Whose
// house is shown is plain state of the scene info, and the lists come from the player's info, so a
// test fills both before it opens a window or refreshes it.
class FriendWindowsTest : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    // The list's tabs carry the profile's tabs controller, as the game installs it.
    InstallProfile();
    // Texts with a {0} let the tests see the number put in. A key left out of this table comes
    // back as its own name, as the footer's close label does below.
    TMBLocalization::SetTable({{"CatUnitPostfix", "마리"},
                               {"AgeFormat", "{0}세"},
                               {"FriendLastLoginTime_InADay", "오늘"},
                               {"FriendCountDesc", "[ffffff]{0}[-]명"},
                               {"FriendFollowerHint", "나를 팔로우하는 친구"},
                               {"ExchangeMoneyCountFormat", "{0} 골드"},
                               {"ExchangeGemCountFormat", "{0} 보석"}});
    // The window's memory lasts the process: each case starts as the game does.
    TMBUIFSWindowFriendList::lastHomeTab() = 0;
    TMBUIFSWindowFriendList::lastVisitTab() = 0;
    // The positions are static like the two tabs above and would carry over from the test before.
    TMBUIFSWindowFriendList::Positions().fill(1);
  }
  // Gives null when no window opened or the active one is not the friend list.
  TMBUIFSWindowFriendList* OpenList() {
    windows->Open(FullTypes::FriendList);
    engine::SceneObject* w = windows->ActiveWindow();
    return w ? w->GetComponent<TMBUIFSWindowFriendList>() : nullptr;
  }
  // The frame lets the closing finish, so that the next opening starts from a closed window.
  void CloseList() {
    windows->Close(FullTypes::FriendList);
    Frames(1);
  }
  static std::vector<int> ShownTabs(TMBUIFSWindowFriendList* w) {
    std::vector<int> tabs;
    for (int i = 0; i < TMBUIFSWindowFriendList::kTabCount; ++i)
      if (w->TabShown(i)) tabs.push_back(i);
    return tabs;
  }
  // The rows are pooled and those left over stay in the list hidden, so the reading stops at the
  // count of rows shown instead of the size of the list.
  static Names RowNames(TMBUIFSWindowFriendList* w) {
    Names names;
    for (int i = 0; i < w->ShownFriendRows(); ++i)
      names.push_back(TextOf(&w->FriendRows()[static_cast<size_t>(i)].Root->object(), "Name"));
    return names;
  }
  // Changes only whose house the scene is said to be and sends no request. The tests call it
  // before opening the window, which then shows that house's tabs.
  void Visit(const std::string& id) { info->SceneInfo.SetKakaoId(id); }
};

TEST_F(FriendWindowsTest, TheTabsShownAreThoseOfWhoseHouseItIsAndTheChosenOneIsKept) {
  TMBUIFSWindowFriendList* w = OpenList();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ShownTabs(w), (std::vector<int>{0, 2, 3})) << "the platform's tab never shows";
  EXPECT_EQ(w->Selected(), 0);
  w->SelectTab(3);
  EXPECT_EQ(w->Selected(), 3);
  EXPECT_EQ(TextOf(w->FooterMode("Single"), "OnClickClose/Label"), "@BtnText_Close");
  EXPECT_TRUE(Shown(w->FooterMode("Single"), ""));
  CloseList();
  w = OpenList();
  EXPECT_EQ(w->Selected(), 3) << "the tab chosen last time";
  // A shortcut's tab is not kept; one that names the hidden tab selects nothing.
  w->SelectShortcutTab(2);
  EXPECT_EQ(w->Selected(), 3);
  // A shortcut's number is not the index of the tab: 1 leads to tab 2, the recommendations.
  w->SelectShortcutTab(1);
  EXPECT_EQ(w->Selected(), 2);
  EXPECT_TRUE(Shown(w->SearchBar(), "")) << "the search bar's place shows with the recommendations";
  CloseList();
  w = OpenList();
  // Tab 2 was the last one shown before closing, but it came from a shortcut, so the tab chosen by
  // hand opens again.
  EXPECT_EQ(w->Selected(), 3);
  CloseList();

  Visit("friend-x");
  w = OpenList();
  EXPECT_EQ(ShownTabs(w), (std::vector<int>{0, 1}));
  // The tab for a visited house is remembered apart from the one at home: 3 is still kept there,
  // yet the visit opens on 0.
  EXPECT_EQ(w->Selected(), 0);
  EXPECT_TRUE(Shown(w->FooterMode("Visit"), ""));
  CloseList();
  Visit("tamblet_npc");
  w = OpenList();
  // In an NPC's house the tabs' controller hides the house's friends tab, which the window shows for
  // every friend's house.
  EXPECT_EQ(ShownTabs(w), (std::vector<int>{0}));
  // The controller sits on the parent of the tab buttons, so it is reached through one of them.
  engine::SceneObject* tabs = w->TabButton(1) ? w->TabButton(1)->object().parent() : nullptr;
  auto* controller = tabs ? tabs->GetComponent<TMBUIFriendsTabController>() : nullptr;
  ASSERT_NE(controller, nullptr) << "the tabs carry their controller";
  EXPECT_EQ(controller->excludeObjectsForNpc.size(), 1u);
  // Each tab shown asks for its list.
  EXPECT_EQ(front->SentIds(), (Ids{1001, 1007, 1003}));
}

TEST_F(FriendWindowsTest, TheFriendsTabListsInOrderWithoutTheOwnIdAndReusesItsRows) {
  auto record = [](const std::string& id, int32_t level, int32_t bistro, int32_t both) {
    TMBFriendRecord r = Record(id, level, both);
    r.bistro_point = bistro;
    // The row shows 3 for this count of 10003, as the cats' text further down expects.
    r.catcnt = 10003;
    return r;
  };
  info->MyInfo.AddNpc(record("npc1", 1, 0, 0));
  // The own id has the highest points and would lead the friends if it were not left out. Both b
  // and a have 5 points, and b comes first as a mutual friend in spite of its lower level. The
  // rest have no points and follow by level: d and e with 20 in the order added, then c with 9.
  for (const auto& r : {record("me", 50, 99, 1), record("a", 3, 5, 0), record("b", 2, 5, 1),
                        record("c", 9, 0, 0), record("d", 20, 0, 0), record("e", 20, 0, 0)})
    info->MyInfo.AddFriend(r);
  TMBUIFSWindowFriendList* w = OpenList();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(RowNames(w), (Names{"n-npc1", "n-b", "n-a", "n-d", "n-e", "n-c"}));
  engine::SceneObject* npc = &w->FriendRows()[0].Root->object();
  engine::SceneObject* b = &w->FriendRows()[1].Root->object();
  // Rows are named by their position, and the NPC's row takes 0.
  EXPECT_EQ(b->name(), "Friend1");
  EXPECT_EQ(TextOf(b, "Details"), "3마리");
  EXPECT_EQ(TextOf(b, "LevelStar/Level"), "2");
  EXPECT_EQ(TextOf(b, "Age"), "**세");
  EXPECT_TRUE(Shown(b, "Both"));
  EXPECT_FALSE(Shown(&w->FriendRows()[2].Root->object(), "Both"));
  EXPECT_FALSE(Shown(npc, "LastLogin"));
  EXPECT_TRUE(Shown(b, "LastLogin"));
  EXPECT_TRUE(Shown(b, "Gender/2")) << "no gender given";
  EXPECT_EQ(TextOf(b, "VisitFriend/Label"), "방문하기");
  // The count is of the six friends held, the own id among them, though that one has no row.
  EXPECT_EQ(w->FriendCountValue()->text(), TMBKilnUI::ConvertColorMarkup("[ffffff]6[-]명"))
      << "every listed player but the NPC";

  // Fewer friends hide the rows left over; more use them again.
  const std::vector<TMBUIFSWindowFriendList::FriendRow>& rows = w->FriendRows();
  const size_t made = rows.size();
  // Row 4 belongs to e, after npc1, b, a and d. With d and e gone four rows are needed and this
  // one is hidden. Adding f brings it back into use, and f with level 1 comes last.
  engine::SceneObject* fifth = &rows[4].Root->object();
  info->MyInfo.RemoveFriend("d");
  info->MyInfo.RemoveFriend("e");
  w->Refresh();
  EXPECT_EQ(w->ShownFriendRows(), 4);
  EXPECT_EQ(rows.size(), made);
  EXPECT_FALSE(fifth->active_self());
  info->MyInfo.AddFriend(record("f", 1, 0, 0));
  w->Refresh();
  EXPECT_EQ(rows.size(), made);
  EXPECT_TRUE(fifth->active_self());
  EXPECT_EQ(RowNames(w).back(), "n-f");
}

TEST_F(FriendWindowsTest, RecommendationsShowTwentyWithoutTheOwnIdAndFollowFromARow) {
  std::vector<TMBFriendRecord> recommended;
  // The own id stands third among the 25. The twenty rows are therefore r1, r2 and r4 to r21: the
  // own id is passed over before the twenty are counted, so its place is filled.
  for (int i = 1; i <= 25; ++i) recommended.push_back(Record(i == 3 ? "me" : "r" + std::to_string(i)));
  info->MyInfo.SetRecommendFriends(recommended);
  TMBUIFSWindowFriendList* w = OpenList();
  w->SelectTab(2);
  const std::vector<engine::SceneObject*> rows = w->RecommendationObjects();
  ASSERT_EQ(rows.size(), 20u);
  Names names;
  for (engine::SceneObject* r : rows) names.push_back(TextOf(r, "Name"));
  EXPECT_EQ(names.front(), "n-r1");
  EXPECT_EQ(names[2], "n-r4");
  EXPECT_EQ(names.back(), "n-r21");
  EXPECT_EQ(rows[0]->name(), "Recommendation0");
  ASSERT_NE(ButtonAt(rows[1], "FriendAction"), nullptr);
  ButtonAt(rows[1], "FriendAction")->Press();
  ASSERT_FALSE(modal->Queue().empty());
  // The press only queues a confirmation, whose first value is the id of the friend to follow. No
  // follow is sent yet.
  EXPECT_EQ(std::any_cast<std::string>((*modal->Queue().back().datas)[0]), "r2");

  // A follow that leaves 19 asks for more at once, past the controller's once-a-connection mark.
  front->sent.clear();
  // The request made when the tab was opened may still be waiting and would hold back the one
  // expected below.
  front->pending.clear();
  // Removing r25 to r21 leaves 20 entries, the own id included, which is still enough. Taking r20
  // away leaves 19 and the request goes out, while 18 rows show because the own id counts toward
  // the limit but gets no row.
  for (int i = 25; i > 20; --i) info->MyInfo.RemoveRecommendFriend("r" + std::to_string(i));
  router->evt_FriendAdded.Fire("r21");
  EXPECT_TRUE(front->sent.empty()) << "20 left";
  info->MyInfo.RemoveRecommendFriend("r20");
  router->evt_FriendAdded.Fire("r20");
  EXPECT_EQ(front->SentIds(), (Ids{1003}));
  EXPECT_EQ(w->RecommendationObjects().size(), 18u) << "the own id is left out";
}

TEST_F(FriendWindowsTest, TheEditModeOffersUnfollowingExceptForNpcs) {
  info->MyInfo.AddNpc(Record("tamblet_npc"));
  info->MyInfo.AddFriend(Record("a"));
  TMBUIFSWindowFriendList* w = OpenList();
  EXPECT_TRUE(Shown(w->FooterMode("Home"), ""));
  ButtonAt(w->FooterMode("Home"), "ToggleEdit")->Press();
  EXPECT_TRUE(w->Editing());
  EXPECT_TRUE(Shown(w->FooterMode("Edit"), ""));
  engine::SceneObject* npcRow = &w->FriendRows()[0].Root->object();
  engine::SceneObject* row = &w->FriendRows()[1].Root->object();
  EXPECT_FALSE(Shown(row, "VisitFriend"));
  ASSERT_NE(ButtonAt(row, "RemoveFriend"), nullptr);
  EXPECT_TRUE(Shown(row, "RemoveFriend"));
  EXPECT_EQ(TextOf(row, "RemoveFriend/Label"), "친구해제");
  // The NPC's button is there but cannot be pressed, where a friend's row has a working one.
  EXPECT_FALSE(ButtonAt(npcRow, "RemoveFriend")->interactable());
  ButtonAt(row, "RemoveFriend")->Press();
  ASSERT_FALSE(modal->Queue().empty());
  EXPECT_EQ(modal->Queue().back().type, TMBControllerModalWindow::Types::FriendRemoveConfirm);
  EXPECT_EQ(std::any_cast<std::string>((*modal->Queue().back().datas)[1]), "n-a");
  // Another tab ends the edit mode.
  w->SelectTab(3);
  w->SelectTab(0);
  EXPECT_FALSE(w->Editing());
  // The pointer taken before the tabs changed still leads to the same friend's row, since rows are
  // reused and not made anew.
  EXPECT_TRUE(Shown(row, "VisitFriend"));
}

TEST_F(FriendWindowsTest, AFollowerIsFollowedBackOrVisitedAndAVisitLeavesTheWindow) {
  TMBFriendRecord a = Record("a");
  // The id has to reach the visit's event together with the name, so it is given a value that can
  // be recognised there.
  a.aguid = 7;
  info->MyInfo.AddFriend(a);
  // f only follows the player, while a is a friend as well. The first row therefore offers to
  // follow back and the second offers a visit.
  info->MyInfo.SetFollowers({Record("f"), a});
  struct Visits : TMBSubscriber {
    std::vector<std::pair<int64_t, std::string>> started;
    void On(int64_t aguid, const std::string& id) { started.emplace_back(aguid, id); }
  } visits;
  router->evt_VisitFriendStarted.Register({&visits, &Visits::On});
  TMBUIFSWindowFriendList* w = OpenList();
  w->SelectTab(3);
  ASSERT_EQ(w->ShownFriendRows(), 2);
  engine::SceneObject* follower = &w->FriendRows()[0].Root->object();
  EXPECT_EQ(TextOf(follower, "Name"), "n-f");
  EXPECT_EQ(TextOf(follower, "AddFriend/Label"), "친구 추가");
  EXPECT_EQ(w->SummaryCounts()->text(), "나를 팔로우하는 친구");
  ButtonAt(follower, "AddFriend")->Press();
  EXPECT_EQ(modal->Queue().back().type, TMBControllerModalWindow::Types::FriendAddConfirm);
  front->sent.clear();
  engine::SceneObject* followed = &w->FriendRows()[1].Root->object();
  ButtonAt(followed, "VisitFriend")->Press();
  EXPECT_EQ(front->SentIdsOf(999), (Names{"a"}));
  EXPECT_EQ(visits.started, (std::vector<std::pair<int64_t, std::string>>{{7, "a"}}));
  EXPECT_EQ(windows->ActiveWindow(), nullptr) << "the window closes";
  // The router holds the address of this local object, so it must be taken off before the object
  // goes out of scope.
  router->evt_VisitFriendStarted.UnRegister({&visits, &Visits::On});

  // In that friend's house the friend's own row does not visit again.
  Visit("a");
  w = OpenList();
  EXPECT_FALSE(ButtonAt(&w->FriendRows()[0].Root->object(), "VisitFriend")->interactable());
}

TEST_F(FriendWindowsTest, ARestoredSessionAsksAgainForTheServersListShown) {
  TMBUIFSWindowFriendList* w = OpenList();
  w->SelectTab(3);
  // With nothing waiting and nothing recorded, the absence of a request after the first event is
  // due to the list being known already.
  front->pending.clear();
  front->sent.clear();
  router->evt_SessionRestored.Fire();
  EXPECT_TRUE(front->sent.empty()) << "known since the last reconnect";
  // The start of a reconnect is what makes the lists count as unknown. The same event that asked
  // for nothing before now asks again, and for the shown tab's list alone, though the friends'
  // list was loaded too.
  router->evt_ReconnectStarted.Fire();
  router->evt_SessionRestored.Fire();
  EXPECT_EQ(front->SentIds(), (Ids{1007}));
}

TEST_F(FriendWindowsTest, TheInvitationRewardsNameTheirStepsRewards) {
  TMBUIFSWindowFriendList* w = OpenList();
  ASSERT_NE(w, nullptr);
  // The group of rewards is reached upward from the marker of its first step, two parents above.
  engine::SceneObject* rewards = w->CompletedMarker(0) ? w->CompletedMarker(0)->parent()->parent() : nullptr;
  ASSERT_NE(rewards, nullptr);
  EXPECT_EQ(TextOf(rewards, "Bell"), "100");
  EXPECT_EQ(TextOf(rewards, "Reward3/Value"), "1000 골드");
  EXPECT_EQ(TextOf(rewards, "Reward20/Value"), "10 보석");
  EXPECT_EQ(TextOf(rewards, "Reward40/Value"), "까미") << "the cat of item id 7";
  EXPECT_FALSE(rewards->active_self()) << "shown with the hidden tab only";
}

// ---- the friend selection ----

TEST_F(FriendWindowsTest, OnlyMutualPlayersArePickedHigherLevelsFirst) {
  windows->Open(FullTypes::FriendSelection);
  auto* w = windows->ActiveWindow() ? windows->ActiveWindow()->GetComponent<TMBUIFSWindowFriendSelection>()
                                    : nullptr;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->layout(), nullptr);
  EXPECT_TRUE(w->rows().empty());
  EXPECT_TRUE(w->layout()->empty->object().active_self());
  EXPECT_EQ(front->SentIds(), (Ids{1001})) << "the shown house's friends";

  // The NPC is mutual and has the higher level than either friend picked, so it would come first
  // if NPCs were offered. The friend with level 40 is left out because the tie goes one way.
  info->MyInfo.AddNpc(Record("tamblet_npc", 30, 1));
  for (const auto& r : {Record("low", 5, 1), Record("one-way", 40, 0), Record("high", 9, 1)})
    info->MyInfo.AddFriend(r);
  router->evt_FriendListUpdated.Fire("");
  ASSERT_EQ(w->rows().size(), 2u);
  EXPECT_EQ(w->rows()[0].first->kakaoid, "high");
  EXPECT_EQ(w->rows()[1].first->kakaoid, "low");
  TMBFriendSelectionRow* row = w->rows()[0].second.get();
  EXPECT_EQ(row->object().name(), "Friend0");
  EXPECT_EQ(row->nickname->text(), "n-high");
  EXPECT_EQ(row->level->text(), "Lv.9");
  EXPECT_FALSE(w->layout()->empty->object().active_self());
  struct Chosen : TMBSubscriber {
    std::string id;
    // A choice that arrives without a friend is recorded as a word of its own, which keeps it
    // apart from the empty id of an event that did not fire.
    void On(TMBFriendProperty* f) { id = f ? f->kakaoid : "none"; }
  } chosen;
  router->evt_FriendSelected.Register({&chosen, &Chosen::On});
  row->select->Press();
  EXPECT_EQ(chosen.id, "high");
  EXPECT_EQ(windows->ActiveWindow(), nullptr);
  router->evt_FriendSelected.UnRegister({&chosen, &Chosen::On});
}

}  // namespace
}  // namespace tmb::testing
