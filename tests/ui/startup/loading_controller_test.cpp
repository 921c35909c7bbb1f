/*
 * Drives the loading controller through its step lists without a server or a scene. The controller
 * announces a step on the event router, waits for the event that ends it, and then runs the next;
 * the tests fire those endings themselves, pass times to Update, and compare the logged steps,
 * progress and counts with tables. Covered are the start-up list, house switches under a cover,
 * session restores, steps that time out and lost connections. The trigger, the transition flags
 * and the scene questions are static, so they are put into a known state before use.
 */
#include "ui/startup/loading_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/event_router.h"
#include "core/seam_registry.h"
#include "engine/log.h"
#include "protocol/front/network.h"

namespace tmb {
namespace {

using C = TMBControllerLoading;

// The defaulted comparison covers both fields, so whole progress lists can be compared at once.
struct Progress {
  int32_t percent;
  std::string description;
  bool operator==(const Progress&) const = default;
};

// Subscribes to what the controller reports and keeps the steps and progress in order and the rest
// as counts. Tests that run several cases clear these themselves or expect the sum.
class LoadingFixture : public ::testing::Test, public TMBSubscriber {
 protected:
  void SetUp() override {
    // These are static members, so a value left by an earlier test would choose another list or
    // report a transition that is not there.
    C::trigger = C::LoadingTrigger::session_restore;
    C::loadingCinematic = C::loadingSpriteCamera = false;
    // Nothing carries these controllers: the presentation and the scene's questions answer their
    // fallbacks, whatever another test filled.
    TMBSeamRegistry::Clear("TMBControllerLoading.");
    loading = std::make_unique<C>(&router);
    router.evt_LoadingStepRun.Register({this, &LoadingFixture::OnAction});
    router.evt_LoadingStatusChanged.Register({this, &LoadingFixture::OnProgress});
    router.evt_SceneLoadingEnded.Register({this, &LoadingFixture::OnEnded});
    router.evt_SessionRestored.Register({this, &LoadingFixture::OnRestored});
    router.evt_SceneLoadingAnimationFinished.Register({this, &LoadingFixture::OnFinished});
    router.evt_SceneLoadingStarted.Register({this, &LoadingFixture::OnStarted});
  }
  // The event carries its sender. Steps of a controller other than the current one are left out,
  // which matters in tests that replace the controller.
  void OnAction(const C* l, const std::string& a) {
    if (l == loading.get()) actions.push_back(a);
  }
  void OnProgress(int32_t p, const std::string& d) { progress.push_back({p, d}); }
  void OnEnded() { ++ended; }
  void OnRestored() {
    ++restored;
    // Marks where the log stood when the restore ended, so a test can tell the steps run before it
    // from those run again after it.
    actionsAtRestore = actions.size();
  }
  void OnFinished() { ++finished; }
  void OnStarted() { ++started; }

  // Being the first of these members, the snapshot is taken before SetUp clears the seams, and it
  // is destroyed after the router and the controller.
  TMBSeamSnapshot seams{"TMBControllerLoading."};
  TMBGlobalEventRouter router;
  // Declared after the router and therefore destroyed before it, since the controller holds a
  // pointer to the router.
  std::unique_ptr<C> loading;
  std::vector<std::string> actions;
  std::vector<Progress> progress;
  int ended = 0;
  int restored = 0;
  int finished = 0;
  int started = 0;
  size_t actionsAtRestore = 0;
};

// The step list from the server, each step with the event that ends it.
TEST_F(LoadingFixture, StartUpListRunsInOrderWithItsProgressValues) {
  // The ending cannot be told from the step's name: the room step, for one, ends on the tree
  // loading event. The order of the rows is the order in which the steps have to run.
  const std::vector<std::pair<std::string, std::function<void()>>> table = {
      {"ReqGetTreeList", [&] { router.evt_TreeListLoadingEnded.Fire(); }},
      {"ReqGetFurnitureList", [&] { router.evt_FurnitureListLoadingEnded.Fire(); }},
      {"ReqGetItemList", [&] { router.evt_ItemListLoadingEnded.Fire(); }},
      {"ReqGetRoomList", [&] { router.evt_TreeLoadingEnded.Fire(); }},
      {"ReqGetCatList", [&] { router.evt_CatListLoadingEnded.Fire(); }},
      {"ReqGetQuestList", [&] { router.evt_QuestListLoadingEnded.Fire(); }},
      {"ReqGetHelplist", [&] { router.evt_GetHelpListLoadingEnded.Fire(); }},
      {"ReqFriendList", [&] { router.evt_GetFriendListLoadingEnded.Fire(); }},
      {"ReqGetVisitorBookList", [&] { router.evt_NetworkRpyGetVisitorBookList.Fire(nullptr); }},
      {"ReqGetGiftList", [&] { router.evt_GiftListChanged.Fire(); }},
      {"ReqGetFruitlist", [&] { router.evt_NetworkRpyGetFruitList.Fire(nullptr); }},
      {"ReqEchoMsg", [&] { router.evt_EchoMsgReceived.Fire(); }},
  };
  loading->StartGameLoading();
  EXPECT_TRUE(C::IsShowingSceneTransition());
  EXPECT_EQ(loading->totalSteps(), 12.f);
  // Exactly i + 1 logged steps at this point means that the last ending started one step, and that
  // none ran ahead of its turn.
  for (size_t i = 0; i < table.size(); ++i) {
    ASSERT_EQ(actions.size(), i + 1) << "step " << i;
    EXPECT_EQ(actions.back(), table[i].first);
    table[i].second();
  }
  // A step reports its progress when it begins, counting the steps already done: the second gives
  // 1 of 12, which is 8, and the third 2 of 12, which is 17. The last report is therefore 92, and
  // the end of the list is told by its own event, not by a 100.
  const std::vector<Progress> want = {
      {0, ""},
      {8, "@Loading_Furniture"},
      {17, "@Loading_Item"},
      {25, "@Loading_Room"},
      {33, "@Loading_Cat"},
      {42, "@Loading_Quest"},
      {50, "@Loading_SocialActivity"},
      {58, "@Loading_Friend_Information"},
      {67, "@Loading_VisitorBook"},
      {75, "@Loading_GiftList"},
      {83, ""},
      {92, "@Loading_End"},
  };
  EXPECT_EQ(progress, want);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(C::IsShowingSceneTransition());
  // The list released its handlers: a late event changes nothing.
  router.evt_EchoMsgReceived.Fire();
  router.evt_TreeListLoadingEnded.Fire();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(actions.size(), 12u);
}

// The gift step ends on the gift list changing, which a friend's gift pushed during the loading does
// too: out of its turn it ends no step, or the steps after it would run before their lists are in.
TEST_F(LoadingFixture, AGiftPushedBeforeTheGiftStepEndsNoStep) {
  // The tree step is running here, two events away from nothing: the gift event is the proper
  // ending of a later step, so it must neither end this one nor count in advance.
  loading->StartGameLoading();
  ASSERT_EQ(actions, std::vector<std::string>{"ReqGetTreeList"});
  router.evt_GiftListChanged.Fire();
  EXPECT_EQ(actions, std::vector<std::string>{"ReqGetTreeList"});
  // The one entry is the report of the first step; a further one would mean that the list had
  // moved on.
  EXPECT_EQ(progress.size(), 1u);
  router.evt_TreeListLoadingEnded.Fire();
  EXPECT_EQ(actions.back(), "ReqGetFurnitureList");
}

// An eighth can be held exactly, so these cases are true halves: 12.5 goes down to 12, 37.5 up to
// 38 and 62.5 down to 62, to the even neighbour in each case. An empty list, 0 of 0, gives 0 and
// no division by zero.
TEST(LoadingPercent, RoundsHalvesToEven) {
  const std::vector<std::tuple<float, float, int32_t>> cases = {{1, 12, 8},   {2, 12, 17}, {5, 12, 42},
                                                                {11, 12, 92}, {1, 8, 12},  {3, 8, 38},
                                                                {5, 8, 62},   {1, 3, 33},  {0, 0, 0}};
  for (auto [s, t, want] : cases) EXPECT_EQ(C::Percent(s, t), want) << s << "/" << t;
}

// The trigger picks the list: four steps for a visit to a friend, three for going home. It is used
// up when the list is built, so it has to be set again before the next start.
TEST_F(LoadingFixture, FriendAndLocalListsBuildTheirSteps) {
  struct Case {
    C::LoadingTrigger trigger;
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases = {
      {C::LoadingTrigger::visit_friend,
       {"CreateFriendFurniture", "CreateFriendRooms", "CreateFriendCats", "RequestFriendFriend"}},
      {C::LoadingTrigger::goback_home, {"LoadingFurnitures", "LoadingRooms", "LoadingCats"}},
  };
  for (const auto& c : cases) {
    actions.clear();
    C::trigger = c.trigger;
    // The false here starts the list without a cover, so a step may follow in the same call in
    // which the one before it ended.
    loading->StartLoadingSteps(false);
    EXPECT_EQ(C::trigger, C::LoadingTrigger::session_restore) << "the build resets the trigger";
    ASSERT_EQ(loading->totalSteps(), static_cast<float>(c.actions.size()));
    // Without a cover the local furniture step ends inside its action and the room step follows at once.
    ASSERT_EQ(actions.size(), c.trigger == C::LoadingTrigger::goback_home ? 2u : 1u);
    // Ending every step in turn.
    for (size_t i = 0; i < c.actions.size(); ++i) {
      ASSERT_GT(actions.size(), i);
      EXPECT_EQ(actions[i], c.actions[i]);
      if (c.trigger == C::LoadingTrigger::visit_friend) {
        // Indexed like the actions: entry i ends step i of the visit.
        TMBEvent<>* ends[] = {&router.evt_FriendFurnituresLoaded, &router.evt_TreeLoadingEnded,
                              &router.evt_FriendCatsLoaded, &router.evt_GetFriendListLoadingEnded};
        ends[i]->Fire();
      } else if (i == 1) {
        router.evt_TreeLoadingEnded.Fire();
      } else if (i == 2) {
        router.evt_CatListLoadingEnded.Fire();
      }
      // The local furniture step ends inside its own action (i == 0).
    }
    EXPECT_EQ(actions, c.actions);
  }
  // The count is not reset between the two cases, so 2 means one ending for each list.
  EXPECT_EQ(ended, 2);
}

TEST_F(LoadingFixture, HouseSwitchDefersTheNextStepToTheNextFrame) {
  // With the main scene said to be up, the switch home goes under the house cover.
  auto main = C::isMainScene.Replace([] { return true; });
  router.evt_GoBackHomeStarted.Fire();
  loading->StartGameLoading();
  EXPECT_TRUE(loading->houseCover());
  EXPECT_TRUE(C::IsShowingSceneTransition());
  // The furniture step ended inside its action; the room step waits for the next frame.
  EXPECT_EQ(actions, (std::vector<std::string>{"LoadingFurnitures"}));
  // While more than one step is left, a step under the cover starts on the next Update and not
  // inside the ending before it, which spreads the work over frames. Before this call only the
  // furniture step had run.
  loading->Update(0.1);
  EXPECT_EQ(actions.back(), "LoadingRooms");
  // A visit asked for under the cover is ignored.
  router.evt_VisitFriendStarted.Fire(7, "friend");
  // The trigger still has the value that building the list left in it, so the ignored visit has
  // not queued another switch.
  EXPECT_EQ(C::trigger, C::LoadingTrigger::session_restore);
  router.evt_TreeLoadingEnded.Fire();  // one step left: runs at once
  EXPECT_EQ(actions.back(), "LoadingCats");
  router.evt_CatListLoadingEnded.Fire();
  EXPECT_TRUE(loading->houseReady());
  // Takes the cover away at once, without the frames of its fade.
  loading->ReleaseHouseCover();
  EXPECT_FALSE(C::IsShowingSceneTransition());
}

// A house switch whose list is dropped before its last step (a step that timed out, a log-in's restore
// mid-switch) still lifts its cover, which would otherwise take every touch for good. After the restore
// the switch is made again from its start, under a cover of its own, and the loading ends once, over the
// whole house.
TEST_F(LoadingFixture, HouseSwitchCutShortLiftsItsCoverAndIsMadeAgainAfterTheRestore) {
  engine::ScopedLogCapture log;
  using Steps = std::vector<std::pair<std::string, TMBEvent<>*>>;  // no event: it ends in its action
  // A case cuts the switch at one step and then lets a restore finish. Where the cut is itself a
  // restore, the restore member only delivers the endings still awaited; after a time-out it makes
  // a whole restore, refused and so without steps.
  struct Case {
    const char* name;
    C::LoadingTrigger trigger;
    size_t cutAt;  // the step whose ending never comes
    std::function<void()> cut;
    std::function<void()> restore;
  };
  // Added to the running time, this goes two seconds beyond the limit, whatever small frames came
  // before.
  const double late = 2 + C::DefaultStepTimeoutSeconds;
  // These are the endings of the cached restore's seven steps, fired in the order of its list,
  // since an ending out of turn would not count.
  auto restoreCached = [&] {
    for (auto* e : {&router.evt_FurnitureListRestored, &router.evt_ItemListRestored,
                    &router.evt_CatListRestored, &router.evt_HelpListRestored, &router.evt_GiftListRestored,
                    &router.evt_GemFruitRestored, &router.evt_PigcatComponentListRestored})
      e->Fire();
  };
  // The lambdas share this time by reference and only add to it, so it runs forward through all
  // the cases.
  double t = 1;
  auto timedOut = [&] { loading->Update(t += late); };
  auto restoreMidSwitch = [&] { loading->SessionRestore(C::RESULT_CACHED, 1, "me"); };
  auto refused = [&] { loading->SessionRestore(5, 1, "me"); };
  // The furniture step of the way home has no event to wait for, while the visit's furniture step
  // has one.
  const Steps home = {{"LoadingFurnitures", nullptr},
                      {"LoadingRooms", &router.evt_TreeLoadingEnded},
                      {"LoadingCats", &router.evt_CatListLoadingEnded}};
  const Steps visit = {{"CreateFriendFurniture", &router.evt_FriendFurnituresLoaded},
                       {"CreateFriendRooms", &router.evt_TreeLoadingEnded},
                       {"CreateFriendCats", &router.evt_FriendCatsLoaded},
                       {"RequestFriendFriend", &router.evt_GetFriendListLoadingEnded}};
  const std::vector<Case> cases = {
      {"home, rooms timed out", C::LoadingTrigger::goback_home, 1, timedOut, refused},
      {"home, restore while the rooms build", C::LoadingTrigger::goback_home, 1, restoreMidSwitch,
       restoreCached},
      {"visit, furniture timed out", C::LoadingTrigger::visit_friend, 0, timedOut, refused},
      {"visit, restore while the owner's friends are awaited", C::LoadingTrigger::visit_friend, 3,
       restoreMidSwitch, restoreCached},
  };
  auto main = C::isMainScene.Replace([] { return true; });
  int hides = 0;
  // The count is raised first, so the comparison is true and the controller is told that the
  // hiding was dealt with.
  auto hide = C::hideLoadingUI.Replace([&](C&) { return ++hides > 0; });
  // Runs a switch's steps, logged from `base` on, ending each but the one at `stopAt`.
  auto run = [&](const Steps& steps, size_t base, size_t stopAt) {
    for (size_t i = 0; i < steps.size(); ++i) {
      for (int f = 0; f < 3 && actions.size() <= base + i; ++f) loading->Update(t += 0.01);
      ASSERT_GT(actions.size(), base + i);
      ASSERT_EQ(actions[base + i], steps[i].first);
      if (i == stopAt) return;
      // Checked before each ending is fired, so only the last step's ending can complete the
      // loading.
      EXPECT_EQ(ended, 0);
      if (steps[i].second) steps[i].second->Fire();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Steps& steps = c.trigger == C::LoadingTrigger::visit_friend ? visit : home;
    // Each case gets a new controller, so nothing of the switch before it can carry over.
    loading = std::make_unique<C>(&router);
    actions.clear();
    ended = finished = started = hides = restored = 0;
    // Gives the new controller its time before the start, so the wait of the first step is
    // measured from now and not from zero.
    loading->Update(t += 1);
    C::trigger = c.trigger;
    loading->StartGameLoading();
    run(steps, 0, c.cutAt);
    ASSERT_EQ(actions.size(), c.cutAt + 1);
    c.cut();
    // The cover fades over frames, so some are given. Ten of 0.05 seconds are well beyond the
    // fade, and the bound keeps a cover that stays from hanging the test.
    for (int i = 0; i < 10 && loading->houseCover(); ++i) loading->Update(t += 0.05);
    EXPECT_FALSE(loading->houseCover());
    EXPECT_FALSE(C::IsShowingSceneTransition());
    EXPECT_EQ(finished, 1) << "touches come back with the cover's fade";
    EXPECT_EQ(ended, 0) << "the house is not whole";

    c.restore();
    ASSERT_EQ(restored, 1);
    // The switch is not made again inside the restore's ending but on this next frame, under a new
    // cover.
    loading->Update(t += 0.01);
    EXPECT_TRUE(loading->houseCover());
    // One start belongs to the cut switch and one to the repeated one, while the end is reported
    // once for both.
    EXPECT_EQ(started, 2) << "the part built goes with the new start";
    ASSERT_GT(actions.size(), actionsAtRestore) << "made again from its first step";
    run(steps, actionsAtRestore, steps.size());
    // The log after the restore holds the whole list again, no step missing and none twice, even
    // those that had finished before the cut.
    EXPECT_EQ(actions.size(), actionsAtRestore + steps.size());
    EXPECT_EQ(ended, 1);
    for (int i = 0; i < 10 && loading->houseCover(); ++i) loading->Update(t += 0.05);
    EXPECT_FALSE(C::IsShowingSceneTransition());
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(hides, 0) << "no cinematic is up to close";
  }
}

// A house asked for while a switch cut short waits for the restore replaces it: nothing of the cut
// switch is made after the restore.
TEST_F(LoadingFixture, HouseSwitchAskedForAfterACutReplacesTheCutOne) {
  engine::ScopedLogCapture log;
  auto main = C::isMainScene.Replace([] { return true; });
  loading->Update(1);
  // The visit is requested by setting the trigger directly; the way home below goes through its
  // event.
  C::trigger = C::LoadingTrigger::visit_friend;
  loading->StartGameLoading();
  ASSERT_EQ(actions.back(), "CreateFriendFurniture");
  // The visit started at time 1, so this is one second beyond its step's limit, and its furniture
  // step times out.
  double t = 2 + C::DefaultStepTimeoutSeconds;
  loading->Update(t);
  for (int i = 0; i < 10 && loading->houseCover(); ++i) loading->Update(t += 0.05);
  ASSERT_FALSE(loading->houseCover());
  // Asked for while the cut visit is still kept, this must take its place and not wait behind it.
  router.evt_GoBackHomeStarted.Fire();
  loading->StartGameLoading();
  ASSERT_EQ(actions.back(), "LoadingFurnitures");
  // The room step was put off to the next frame, so it needs this Update before its ending can
  // count.
  loading->Update(t += 0.05);
  router.evt_TreeLoadingEnded.Fire();
  router.evt_CatListLoadingEnded.Fire();
  EXPECT_EQ(ended, 1);
  for (int i = 0; i < 10 && loading->houseCover(); ++i) loading->Update(t += 0.05);
  const size_t before = actions.size();
  // A refused restore has no steps and is over at once. This is the moment at which a visit still
  // kept would start again, and the three frames after it give it the time to do so.
  loading->SessionRestore(5, 1, "me");
  for (int i = 0; i < 3; ++i) loading->Update(t += 0.05);
  EXPECT_EQ(actions.size(), before) << "the cut visit is not made again";
  EXPECT_FALSE(loading->houseCover());
  EXPECT_EQ(ended, 1);
}

// The result and the house that is shown decide what a restore loads: the full list for 1, a
// shorter one for 2 and nothing for 5. In all of these the restore ends once and passes the log-in
// on.
TEST_F(LoadingFixture, RestoreListsByResult) {
  using R = TMBGlobalEventRouter;
  struct Step {
    std::string action;
    // A pointer to a member names the event without a router, so the tables can be written once
    // and applied to the fixture's router below.
    TMBEvent<> R::*ending;
  };
  struct Case {
    const char* name;
    int32_t result;
    bool own;
    std::vector<Step> steps;
  };
  const std::vector<Step> success_own = {{"ReqGetFurnitureList", &R::evt_FurnitureListRestored},
                                         {"ReqGetItemList", &R::evt_ItemListRestored},
                                         {"ReqGetRoomList", &R::evt_RoomListRestored},
                                         {"ReqGetCatList", &R::evt_CatListRestored},
                                         {"ReqGetQuestList", &R::evt_QuestListRestored},
                                         {"ReqGetPigCatComponentlist", &R::evt_PigcatComponentListRestored},
                                         {"ReqGetHelplist", &R::evt_HelpListRestored},
                                         {"ReqFriendList", &R::evt_FriendListRestored},
                                         {"ReqGetVisitorBookList", &R::evt_VisitorBookListRestored},
                                         {"ReqGetGiftList", &R::evt_GiftListRestored},
                                         {"ReqGetFruitlist", &R::evt_GemFruitRestored},
                                         {"ReqEchoMsg", &R::evt_EchoMsgReceived}};
  std::vector<Step> success_visiting = success_own;
  // Index 8 is the visitor book: a restore in a friend's house asks for everything but that.
  success_visiting.erase(success_visiting.begin() + 8);
  const std::vector<Case> cases = {
      {"success, own house", 1, true, success_own},
      {"success, visiting", 1, false, success_visiting},
      {"cached",
       2,
       true,
       {{"ReqGetFurnitureList", &R::evt_FurnitureListRestored},
        {"ReqGetItemList", &R::evt_ItemListRestored},
        {"ReqGetCatList", &R::evt_CatListRestored},
        {"ReqGetHelplist", &R::evt_HelpListRestored},
        {"ReqGetGiftList", &R::evt_GiftListRestored},
        {"ReqGetFruitlist", &R::evt_GemFruitRestored},
        {"ReqGetPigCatComponentlist", &R::evt_PigcatComponentListRestored}}},
      {"refused", 5, true, {}},
  };
  // The restore hands its log-in to the front's callbacks at its end.
  TMBNetwork front(nullptr);
  loading = std::make_unique<C>(&router, &front);
  std::vector<int32_t> logins;
  // Records the result handed on, to show that it arrives once and unchanged, a refusal included.
  front.LoginCallback.Add(
      [&logins](TMBNetwork*, int32_t r, int64_t, const std::string&) { logins.push_back(r); });
  // Counts the event that a restore sends in a friend's house, which must not come at home.
  struct Refreshes : TMBSubscriber {
    void On() { ++count; }
    int count = 0;
  } refresh;
  router.evt_RestoreWhileVisiting.Register({&refresh, &Refreshes::On});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    actions.clear();
    progress.clear();
    restored = 0;
    refresh.count = 0;
    logins.clear();
    // The house question is answered anew for each case and has to be in place before the restore
    // chooses its list.
    auto own = C::isOwnScene.Replace([own = c.own] { return own; });
    loading->SessionRestore(c.result, 42, "me");
    for (size_t i = 0; i < c.steps.size(); ++i) {
      ASSERT_EQ(actions.size(), i + 1);
      EXPECT_EQ(actions[i], c.steps[i].action);
      EXPECT_TRUE(loading->SessionRestoring());
      // Still zero while a step is waited for: the restore counts as done after its last step, not
      // after its log-in.
      EXPECT_EQ(restored, 0);
      (router.*(c.steps[i].ending)).Fire();
    }
    // With no steps the loop above does not run, so for the refusal these lines check that
    // SessionRestore has already finished by itself.
    EXPECT_EQ(actions.size(), c.steps.size());
    EXPECT_FALSE(loading->SessionRestoring());
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(logins, std::vector<int32_t>{c.result});
    EXPECT_EQ(refresh.count, c.own ? 0 : 1);
    EXPECT_TRUE(progress.empty()) << "a restore reports no progress";
    EXPECT_FALSE(C::IsShowingSceneTransition());
  }
  loading.reset();  // it leaves the front's callback lists before this test's front goes
}

// The steps that timed out, as the log names them.
size_t TimedOut(const engine::ScopedLogCapture& log, const std::string& action) {
  return log.Count(engine::LogLevel::kError, "Loading step timed out: " + action);
}

// The furniture step starts at 100, the last time the controller was given. At 129.9 it has waited
// 29.9 of its 30 seconds, and at 130.1 it is overdue.
TEST_F(LoadingFixture, StepThatNeverEndsTimesOutIntoTheErrorPath) {
  engine::ScopedLogCapture log;
  loading->StepTimeoutSeconds = 30;
  loading->Update(100);
  loading->StartGameLoading();
  router.evt_TreeListLoadingEnded.Fire();  // furniture step now waits
  loading->Update(129.9);
  EXPECT_EQ(TimedOut(log, ""), 0u);
  loading->Update(130.1);
  EXPECT_EQ(TimedOut(log, "ReqGetFurnitureList"), 1u);
  // The abandoned list does not go on when the reply comes late.
  router.evt_FurnitureListLoadingEnded.Fire();
  // The two are the tree and the furniture step; a third would mean that the late reply had
  // revived the list.
  EXPECT_EQ(actions.size(), 2u);
  // A list that was given up has no step left to time out, so a long wait afterwards adds no
  // second error.
  loading->Update(500);
  EXPECT_EQ(TimedOut(log, ""), 1u);
}

// A restore's steps have the same limit as those of a loading. Its end must clear the restoring
// state too, or the controller would stay in a restore that nothing finishes.
TEST_F(LoadingFixture, RestoreThatStallsTimesOutAndEndsTheRestore) {
  engine::ScopedLogCapture log;
  loading->Update(0);
  loading->SessionRestore(2, 1, "me");
  EXPECT_TRUE(loading->SessionRestoring());
  loading->Update(C::DefaultStepTimeoutSeconds + 1);
  EXPECT_EQ(TimedOut(log, "ReqGetFurnitureList"), 1u);
  EXPECT_EQ(TimedOut(log, ""), 1u);
  EXPECT_FALSE(loading->SessionRestoring());
}

// All three events write to one list, so a test can check their order, such as the failure before
// the popup.
struct Reconnects : TMBSubscriber {
  std::vector<std::string> seen;
  void Started() { seen.push_back("started"); }
  void Done(bool ok) { seen.push_back(ok ? "done" : "failed"); }
  void Popup(const std::string&, const std::string&, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    seen.push_back("popup");
  }
};

// The connection goes while the room list is awaited: after the log-in's restore the own-house list
// goes on from that step, and the endings of the steps done before the cut no longer count.
TEST_F(LoadingFixture, ConnectionLostMidListGoesOnFromThePendingStepAfterTheRestore) {
  Reconnects r;
  router.evt_ReconnectStarted.Register({&r, &Reconnects::Started});
  router.evt_ReconnectDone.Register({&r, &Reconnects::Done});
  loading->StartGameLoading();
  router.evt_TreeListLoadingEnded.Fire();
  router.evt_FurnitureListLoadingEnded.Fire();
  router.evt_ItemListLoadingEnded.Fire();
  ASSERT_EQ(actions.back(), "ReqGetRoomList");
  // The list is kept with its pending step and the reconnect is announced at once, without waiting
  // for an Update.
  loading->OnConnectionLost();
  EXPECT_TRUE(loading->ResumePending());
  EXPECT_EQ(r.seen, std::vector<std::string>{"started"});
  router.evt_TreeLoadingEnded.Fire();  // a reply from before the cut
  EXPECT_EQ(actions.size(), 4u);

  // The new log-in brings the cached restore first; the kept list goes on only after its seven
  // endings.
  loading->SessionRestore(C::RESULT_CACHED, 1, "me");
  for (auto* e : {&router.evt_FurnitureListRestored, &router.evt_ItemListRestored,
                  &router.evt_CatListRestored, &router.evt_HelpListRestored, &router.evt_GiftListRestored,
                  &router.evt_GemFruitRestored, &router.evt_PigcatComponentListRestored})
    e->Fire();
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"started", "done"}));
  ASSERT_EQ(actions.back(), "ReqGetRoomList") << "the lost step runs again";
  EXPECT_FALSE(loading->ResumePending());

  // This step was done before the cut and is not part of what is left, so its ending must not push
  // the list on.
  router.evt_TreeListLoadingEnded.Fire();  // ended a step done before the cut
  EXPECT_EQ(actions.back(), "ReqGetRoomList");
  // Drops the reports made so far, so the first one kept is that of the step after the room list.
  progress.clear();
  router.evt_TreeLoadingEnded.Fire();
  router.evt_CatListLoadingEnded.Fire();
  router.evt_QuestListLoadingEnded.Fire();
  router.evt_GetHelpListLoadingEnded.Fire();
  router.evt_GetFriendListLoadingEnded.Fire();
  router.evt_NetworkRpyGetVisitorBookList.Fire(nullptr);
  router.evt_GiftListChanged.Fire();
  router.evt_NetworkRpyGetFruitList.Fire(nullptr);
  // All endings but the last have been fired, so the resumed list must still be open.
  EXPECT_EQ(ended, 0);
  router.evt_EchoMsgReceived.Fire();
  EXPECT_EQ(ended, 1);
  ASSERT_FALSE(progress.empty());
  // The total is still twelve: with the room step done again, four are behind, which gives 33. A
  // list counted afresh from the cut would have started lower.
  EXPECT_EQ(progress.front(), (Progress{33, "@Loading_Cat"})) << "progress goes on where it stopped";
  EXPECT_EQ(progress.back().percent, 92);
}

// Only a running loading step is worth resuming. With nothing loading there is none, and a loss
// during a restore keeps none either.
TEST_F(LoadingFixture, LossOutsideAStepOrDuringARestoreKeepsNothing) {
  loading->OnConnectionLost();  // nothing loads
  EXPECT_FALSE(loading->ResumePending());
  loading->SessionRestore(C::RESULT_CACHED, 1, "me");
  loading->OnConnectionLost();  // the restore itself reloads everything on the next log-in
  EXPECT_FALSE(loading->ResumePending());
}

// The loss itself starts attempt 1 at time 10. Every pass fails the running attempt and goes on
// one second, half of it too early for the next, so attempt 10 starts at 19. Only its failure
// gives up the loading and brings the popup.
TEST_F(LoadingFixture, ServerThatStaysAwayEndsInThePopupAfterTheLastAttempt) {
  Reconnects r;
  router.evt_ReconnectDone.Register({&r, &Reconnects::Done});
  router.evt_NotifyPopupShow.Register({&r, &Reconnects::Popup});
  double now = 10;
  loading->Update(now);
  loading->StartGameLoading();
  loading->OnConnectionLost();
  // Each failed attempt is followed by the next a second later, ten in all.
  for (int failed = 1; failed < 10; ++failed) {
    loading->OnReconnectFailed();
    loading->Update(now += 0.5);
    EXPECT_EQ(loading->ReconnectAttempts().used(), failed) << "not yet";
    loading->Update(now += 0.5);
    EXPECT_EQ(loading->ReconnectAttempts().used(), failed + 1);
  }
  // Nine failures have passed without any of them being reported as the end of the recovery.
  EXPECT_TRUE(r.seen.empty());
  EXPECT_TRUE(loading->ResumePending());
  loading->OnReconnectFailed();
  EXPECT_EQ(r.seen, (std::vector<std::string>{"failed", "popup"}));
  EXPECT_FALSE(loading->ResumePending());
  // Once the recovery is over, a further failure and more time must neither start an attempt nor
  // show a second popup.
  loading->OnReconnectFailed();
  loading->Update(now += 5);
  EXPECT_EQ(r.seen.size(), 2u);
}

// Nothing answers here, so the controller has to end each attempt by its own clock. Only the popup
// is recorded, which makes its arrival the end of the loop.
TEST_F(LoadingFixture, AReconnectThatHangsIsGivenUpAndTheRecoveryEndsWithinItsBound) {
  Reconnects r;
  router.evt_NotifyPopupShow.Register({&r, &Reconnects::Popup});
  const double lost = 10;
  loading->Update(lost);
  loading->StartGameLoading();
  loading->OnConnectionLost();
  ASSERT_TRUE(loading->ReconnectAttempts().Running());
  // No attempt ever connects or fails: each is given up at its limit.
  double now = lost;
  while (r.seen.empty() && now < lost + 1000) loading->Update(now += 0.25);
  EXPECT_EQ(r.seen, std::vector<std::string>{"popup"});
  // Taken from the controller, so the bounds follow the policy in use. The quarter second either
  // way is one step of the loop above.
  const TMBReconnectPolicy& policy = loading->ReconnectAttempts().policy();
  EXPECT_LE(now - lost, policy.TotalSeconds() + 0.25);
  EXPECT_GE(now - lost, policy.TotalSeconds() - 0.25) << "every attempt had its time";
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

// Does not use the fixture, so it sets the two static flags itself. The transition is shown when
// either the cinematic or the filled-in scene loading flag says so.
TEST(SceneTransition, FallsBackToTheSceneLoadingFlag) {
  C::loadingCinematic = C::loadingSpriteCamera = false;
  bool loadingFlag = true;
  // The lambda reads the local variable by reference, so changing it below changes the answer
  // without filling the seam again.
  C::SceneLoadingFlag.Fill([&] { return loadingFlag; });
  EXPECT_TRUE(C::IsShowingSceneTransition());
  loadingFlag = false;
  EXPECT_FALSE(C::IsShowingSceneTransition());
  C::loadingCinematic = true;
  EXPECT_TRUE(C::IsShowingSceneTransition()) << "the cinematic shows whatever the flag says";
  C::loadingCinematic = false;
  // Has to be cleared before the test ends, since the lambda refers to a local that goes with it.
  // An empty seam then counts as not loading.
  C::SceneLoadingFlag.Clear();
  EXPECT_FALSE(C::IsShowingSceneTransition());
}

// The spinner is for slow switches: one whose steps end after 0.3 seconds never shows it, one that
// takes 0.8 does. The fade afterwards is the same for both.
TEST_F(LoadingFixture, HouseSwitchSpinnerAndFade) {
  struct Case {
    double stepsEndAt;  // seconds after the request
    bool spinner;
  };
  for (const Case c : {Case{0.3, false}, Case{0.8, true}}) {
    auto main = C::isMainScene.Replace([] { return true; });
    // Both passes use the same controller, so the time goes back to 10.0 for the second, which
    // starts with the first cover already gone.
    loading->Update(10.0);
    router.evt_GoBackHomeStarted.Fire();
    loading->StartGameLoading();
    // Halfway through, this frame runs the room step that was put off after the furniture, so that
    // its ending counts on the next line.
    loading->Update(10.0 + c.stepsEndAt / 2);
    router.evt_TreeLoadingEnded.Fire();
    // Looked at on both frames, because the question is whether the spinner came up at any time
    // before the steps ended.
    bool sawSpinner = loading->spinnerShown();
    loading->Update(10.0 + c.stepsEndAt);
    sawSpinner = sawSpinner || loading->spinnerShown();
    router.evt_CatListLoadingEnded.Fire();
    EXPECT_TRUE(loading->houseReady());
    EXPECT_EQ(sawSpinner, c.spinner) << c.stepsEndAt;
    // The fade starts on the first frame after the last step, not at the ending itself. For the
    // quick case that is 10.31: the cover is whole there, half gone at 10.35 and lifted at 10.39.
    const double t = 10.0 + c.stepsEndAt + 0.01;
    loading->Update(t);
    EXPECT_FLOAT_EQ(loading->coverAlpha(), 1.0f) << "fading starts after the last step";
    loading->Update(t + 0.04);
    EXPECT_NEAR(loading->coverAlpha(), 0.5f, 1e-3);
    EXPECT_TRUE(loading->houseCover());
    loading->Update(t + 0.08);
    EXPECT_FALSE(loading->houseCover());
    EXPECT_FALSE(C::IsShowingSceneTransition());
  }
}

}  // namespace
}  // namespace tmb
