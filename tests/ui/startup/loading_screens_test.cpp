/*
 * Drives the scene-loading screen and the network overlay through a real runtime and the global
 * event router. The fixture rebuilds the binder singleton for each test and makes the screen from
 * bare named objects. The first three tests look at the screen's canvas, its frames and the
 * percentage it shows while a loading controller works through its steps. The last two look at the
 * overlay: its delay for visits, then the controller that shows and hides it as packet and
 * reconnect events arrive.
 */
#include "ui/startup/loading_screens.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {
namespace {

class LoadingScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    ASSERT_NE(TMBGlobalBinder::instance(), nullptr);
    // These flags are static, so a value left by an earlier test would carry over.
    TMBControllerLoading::loadingCinematic = TMBControllerLoading::loadingSpriteCamera = false;
  }
  void TearDown() override { TMBGlobalBinder::ResetSingletonForTesting(); }
  TMBGlobalEventRouter& router() { return *TMBGlobalBinder::instance()->router(); }

  // The screen as its template lays it out, its tips and draw given.
  TMBUILoadingSprite* MakeScreen(std::vector<std::string> tips, int frames = 4) {
    engine::SceneObject* root = rt.CreateObject("LoadingSpriteCamera");
    // Inactive until tips, pick and frameCount are in place, so the component is first active with
    // its final settings.
    root->SetActive(false);
    engine::SceneObject* content = rt.CreateObject("Content", root);
    for (const char* n : {"ProgressLabel", "StatusLabel", "CatImage"}) rt.CreateObject(n, content);
    auto* s = root->AddComponent<TMBUILoadingSprite>();
    // Captured by copy, since the component may call this after MakeScreen has returned and its
    // parameter is gone.
    s->tips = [tips] { return tips; };
    // Fixes the choice to the first tip so that the status text can be compared exactly.
    s->pick = [](size_t) { return size_t{0}; };
    s->frameCount = frames;
    root->SetActive(true);
    return s;
  }
  engine::SceneObject* Canvas(const char* name) {
    for (engine::ui::Canvas* c : rt.FindObjectsOfType<engine::ui::Canvas>(true))
      if (c->object().name() == name) return &c->object();
    return nullptr;
  }

  // Destroyed with the fixture, after TearDown, so the binder goes while the scene objects still
  // exist.
  engine::Runtime rt;
};

// The screen lies on its own canvas above every other, takes no touch, shows "0%" and a tip whose
// backslash-n is a line break.
TEST_F(LoadingScreens, SceneLoadingCanvasShowsProgressAndATip) {
  // The literal holds a backslash and an n as two characters; the status text expected below has
  // one real line break.
  TMBUILoadingSprite* s = MakeScreen({"first\\nsecond", "other"});
  engine::SceneObject* canvas = Canvas("SceneLoadingCanvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetComponent<engine::ui::Canvas>()->sorting_order(), 32767);
  EXPECT_FALSE(canvas->GetComponent<engine::ui::GraphicRaycaster>()->enabled());
  EXPECT_EQ(s->progressLabel->object().transform().parent(), &canvas->FindChild("Content")->transform());
  EXPECT_EQ(s->progressText(), "0%");
  EXPECT_EQ(s->statusText(), "first\nsecond");
  EXPECT_EQ(TMBUILoadingSprite::GetRandomTip({}, {}), "");
  // The picker receives the number of tips: n is 2, it returns 1, and index 1 is "b".
  EXPECT_EQ(TMBUILoadingSprite::GetRandomTip({"a", "b"}, [](size_t n) { return n - 1; }), "b");
  // The canvas is a separate object from the screen's own, so its active flag has to follow the
  // screen's both ways.
  s->object().SetActive(false);
  EXPECT_FALSE(canvas->active_self());
  s->object().SetActive(true);
  EXPECT_TRUE(canvas->active_self());
  s->object().DestroyImmediate();
  rt.Step();  // the canvas goes at the end of the frame
  EXPECT_EQ(Canvas("SceneLoadingCanvas"), nullptr);
}

TEST_F(LoadingScreens, CatFramesLoopAtATenthOfASecondOfGameTime) {
  TMBUILoadingSprite* s = MakeScreen({}, 4);
  rt.StepFor(0.5);
  EXPECT_EQ(s->frame(), 0) << "not started";
  s->StartLoadingAnimation();
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    // Read before time moves: starting shows frame 1 at once, then each 0.1 s adds one, and with
    // four frames 3 is followed by 0.
    seen.push_back(s->frame());
    rt.StepFor(0.1);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1, 2}));
  s->StopLoadingAnimation();
  const int at = s->frame();
  rt.StepFor(1.0);
  EXPECT_EQ(s->frame(), at);
}

TEST_F(LoadingScreens, ShowsTheControllersProgressInOrder) {
  TMBUILoadingSprite* s = MakeScreen({});
  TMBControllerLoading::trigger = TMBControllerLoading::LoadingTrigger::session_restore;
  TMBControllerLoading loading(&router());
  std::vector<std::string> shown;
  struct Sink : TMBSubscriber {
    TMBUILoadingSprite* s;
    std::vector<std::string>* shown;
    // Records what the screen shows, not what the event carries, so a screen that lags behind its
    // event is caught.
    void On(int32_t, const std::string&) { shown->push_back(s->progressText()); }
  } sink;
  sink.s = s;
  sink.shown = &shown;
  router().evt_LoadingStatusChanged.Register({&sink, &Sink::On});  // after the screen's own handler
  loading.StartGameLoading();
  TMBGlobalEventRouter& r = router();
  TMBEvent<>* ends[] = {&r.evt_TreeListLoadingEnded,    &r.evt_FurnitureListLoadingEnded,
                        &r.evt_ItemListLoadingEnded,    &r.evt_TreeLoadingEnded,
                        &r.evt_CatListLoadingEnded,     &r.evt_QuestListLoadingEnded,
                        &r.evt_GetHelpListLoadingEnded, &r.evt_GetFriendListLoadingEnded};
  for (auto* e : ends) e->Fire();
  r.evt_NetworkRpyGetVisitorBookList.Fire(nullptr);
  r.evt_GiftListChanged.Fire();
  r.evt_NetworkRpyGetFruitList.Fire(nullptr);
  r.evt_EchoMsgReceived.Fire();
  // Whole percentages of twelve steps, rounded to the nearest: 1 of 12 is 8.33 and shows 8%, 2 of
  // 12 is 16.67 and shows 17%, 11 of 12 is 91.67 and shows 92%.
  EXPECT_EQ(shown, (std::vector<std::string>{"0%", "8%", "17%", "25%", "33%", "42%", "50%", "58%", "67%",
                                             "75%", "83%", "92%"}));
}

// The network overlay on its canvas: shown at once for a wait, half a second late for a visit (and not
// at all when the visit is quicker), and its text only for a network delay.
TEST_F(LoadingScreens, NetworkOverlayShowsAtOnceOrAfterHalfASecondForAVisit) {
  engine::SceneObject* content = rt.CreateObject("Content");
  rt.CreateObject("SpriteCircle", content);
  rt.CreateObject("Description", content)->AddComponent<engine::ui::Text>();
  engine::SceneObject* o = rt.CreateObject("NetworkLoading");
  o->SetActive(false);
  auto* g = o->AddComponent<TMBUIGlobalLoading>();
  g->content = content;
  o->SetActive(true);
  ASSERT_NE(Canvas("NetworkLoadingCanvas"), nullptr);
  EXPECT_EQ(Canvas("NetworkLoadingCanvas")->GetComponent<engine::ui::Canvas>()->sorting_order(), 32766);
  g->Deactivate();
  struct Case {
    bool visiting;
    double deactivateAfter;  // < 0: never
    bool shownAt04, shownAt06;
  };
  for (const Case c :
       {Case{true, -1, false, true}, Case{true, 0.3, false, false}, Case{false, -1, true, true}}) {
    g->Activate(true, c.visiting);
    EXPECT_TRUE(g->descriptionVisible());
    // Input is blocked from the first moment, even for a visit whose overlay is not yet visible.
    EXPECT_TRUE(TMBKilnUI::BlocksZuroveInput());
    rt.StepFor(0.2);
    if (c.deactivateAfter >= 0) {
      rt.StepFor(c.deactivateAfter - 0.2);
      g->Deactivate();
    }
    // Brings the clock to 0.4 s in each case: 0.2 + 0.2 with no early end, or 0.3 + 0.1 when the
    // overlay was taken down at 0.3 s.
    rt.StepFor(0.4 - std::max(0.2, c.deactivateAfter));
    EXPECT_EQ(g->visible(), c.shownAt04);
    rt.StepFor(0.2);
    EXPECT_EQ(g->visible(), c.shownAt06);
    g->Deactivate();
    rt.StepFor(0.05);
  }
  g->Activate(false, false);
  EXPECT_FALSE(g->descriptionVisible());
}

// The listed requests show the overlay until their reply; others, and requests during a scene load,
// do not; a failed reconnect leaves it.
TEST_F(LoadingScreens, WaitIndicatorFollowsTheListedRequestsAndReplies) {
  engine::SceneObject* content = rt.CreateObject("Content");
  rt.CreateObject("SpriteCircle", content);
  engine::SceneObject* o = rt.CreateObject("NetworkLoading");
  o->SetActive(false);
  auto* g = o->AddComponent<TMBUIGlobalLoading>();
  g->content = content;
  o->SetActive(true);
  g->Deactivate();
  auto* c = rt.CreateObject("Controller")->AddComponent<TMBControllerUIGlobalLoading>();
  c->uiPlaceHolder = g;
  TMBGlobalEventRouter& r = router();
  r.evt_NetworkPacketSent.Fire(602);  // buying an item
  EXPECT_TRUE(o->active_self());
  r.evt_NetworkPacketReceived.Fire(604);  // not its reply
  EXPECT_TRUE(o->active_self());
  r.evt_ReconnectDone.Fire(false);
  EXPECT_TRUE(o->active_self());
  r.evt_NetworkPacketReceived.Fire(603);
  EXPECT_FALSE(o->active_self());
  r.evt_NetworkPacketSent.Fire(1327);  // not listed
  EXPECT_FALSE(o->active_self());
  // The same request 602 that showed the overlay above is now ignored because of this flag alone.
  TMBGlobalBinder::instance()->State()->IsSceneLoading = true;
  r.evt_NetworkPacketSent.Fire(602);
  EXPECT_FALSE(o->active_self());
  TMBGlobalBinder::instance()->State()->IsSceneLoading = false;
  // This event shows the overlay without a packet, and the start of the scene animation takes it
  // down without a reply.
  r.evt_GlobalLoadingShow.Fire(true);
  EXPECT_TRUE(o->active_self());
  r.evt_SceneLoadingAnimationStarted.Fire();
  EXPECT_FALSE(o->active_self());
  r.evt_NetworkPacketSent.Fire(1009);  // a visit
  EXPECT_TRUE(o->active_self());
  // The object is active but visible() is still false: the visit's half-second wait is running and
  // no time has passed.
  EXPECT_FALSE(g->visible());
  r.evt_ReconnectDone.Fire(true);
  EXPECT_FALSE(o->active_self());
  // A dropped connection brings no reply: the overlay goes, so that the reconnect dialog takes touches.
  r.evt_NetworkPacketSent.Fire(901);
  EXPECT_TRUE(o->active_self());
  r.evt_ReconnectStarted.Fire();
  EXPECT_FALSE(o->active_self());
}

}  // namespace
}  // namespace tmb
