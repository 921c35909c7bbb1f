#include "ui/startup/loading_screens.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "ui/startup/loading_controller.h"

namespace tmb {
namespace {

TEST(LoadingSprite, TipLineBreaksAndEmptyTable) {
  TMBUILoadingSprite s(nullptr, {"first\\nsecond", "other"}, 4, [](size_t) { return size_t{0}; });
  EXPECT_EQ(s.statusLabel(), "first\nsecond");
  EXPECT_EQ(s.progressLabel(), "0%");
  EXPECT_EQ(TMBUILoadingSprite::GetRandomTip({}, {}), "");
  EXPECT_EQ(TMBUILoadingSprite::GetRandomTip({"a", "b"}, [](size_t n) { return n - 1; }), "b");
}

TEST(LoadingSprite, CatFramesLoopAtATenthOfASecondOfGameTime) {
  TMBUILoadingSprite s(nullptr, {}, 4);
  s.Step(0.5);
  EXPECT_EQ(s.frame(), 0) << "not started";
  s.StartLoadingAnimation();
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    s.Step(0.1);
    seen.push_back(s.frame());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1, 2}));
  s.Step(0.0);
  EXPECT_EQ(s.frame(), 2) << "stands still with game time";
  s.StopLoadingAnimation();
  s.Step(1.0);
  EXPECT_EQ(s.frame(), 2);
}

TEST(LoadingSprite, ShowsTheControllersProgressInOrder) {
  TMBGlobalEventRouter router;
  TMBControllerLoading::trigger = TMBControllerLoading::LoadingTrigger::session_restore;
  TMBControllerLoading loading(&router);
  TMBUILoadingSprite screen(&router, {}, 1);
  loading.StartGameLoading();
  TMBEvent<>* ends[] = {&router.evt_TreeListLoadingEnded,    &router.evt_FurnitureListLoadingEnded,
                        &router.evt_ItemListLoadingEnded,    &router.evt_TreeLoadingEnded,
                        &router.evt_CatListLoadingEnded,     &router.evt_QuestListLoadingEnded,
                        &router.evt_GetHelpListLoadingEnded, &router.evt_GetFriendListLoadingEnded};
  for (auto* e : ends) e->Fire();
  router.evt_NetworkRpyGetVisitorBookList.Fire(nullptr);
  router.evt_GiftListChanged.Fire();
  router.evt_NetworkRpyGetFruitList.Fire(nullptr);
  router.evt_EchoMsgReceived.Fire();
  EXPECT_EQ(screen.shown(), (std::vector<std::string>{"0%", "8%", "17%", "25%", "33%", "42%", "50%", "58%",
                                                      "67%", "75%", "83%", "92%"}));
  EXPECT_FALSE(TMBControllerLoading::IsShowingSceneTransition());
}

TEST(GlobalLoading, VisitActivationShowsAfterHalfASecond) {
  struct Case {
    bool visiting;
    double deactivateAt;  // < 0: never
    bool shownAt04, shownAt06;
  };
  for (const Case c :
       {Case{true, -1, false, true}, Case{true, 0.3, false, false}, Case{false, -1, true, true}}) {
    TMBUIGlobalLoading g;
    g.Activate(true, c.visiting, 10.0);
    EXPECT_TRUE(g.descriptionVisible());
    if (c.deactivateAt >= 0) g.Deactivate();
    g.Update(10.4);
    EXPECT_EQ(g.visible(), c.shownAt04);
    g.Update(10.6);
    EXPECT_EQ(g.visible(), c.shownAt06);
  }
}

}  // namespace
}  // namespace tmb
