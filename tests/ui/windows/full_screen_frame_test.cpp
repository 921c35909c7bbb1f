// The full-screen frame's pull-up that asks for a further page of a server-paged list, the catalogue
// tabs, the full-screen window template (frame, footer, modal slot, rows), and the pooled message
// frame laid over an anchor of the interface layer.

#include "ui/windows/framework/full_screen_frame.h"

#include <memory>
#include <string>
#include <vector>

#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_full_screen_window.h"
#include "ui/windows/framework/object_pool.h"
#include "ui/windows/framework/window_frame.h"

namespace tmb::windows_test {
namespace {

namespace ui = engine::ui;
using engine::SceneObject;

// Builds the frame from its template with one 400 by 400 list in a 400 by 600 viewport, and counts
// page requests in `requests`. The tests move the content by hand with Pull and read the pull-up's
// parts, so there is no pointer input.
class FullScreenFrame : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    SceneObject* o = engine::ObjectTemplate::Instantiate("Prefabs/UI/KilnUI/FullScreenFrame");
    ASSERT_NE(o, nullptr);
    frame = o->GetComponent<TMBFullScreenFrame>();
    ASSERT_NE(frame, nullptr);
    ui::RectTransform* viewport = TMBKilnUI::Rect(&frame->page->object(), "Viewport", {0, 0}, {400, 600});
    content = TMBKilnUI::Rect(&viewport->object(), "Content", {0, 0}, {400, 400});
    // Anchors and pivot sit at the top centre, so y = 0 is the resting place and a positive y is
    // exactly how far the list is pulled up.
    content->Set({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {400, 400});
    list = viewport->object().AddComponent<ui::ScrollRect>();
    list->set_viewport(viewport);
    list->set_content(content);
    // With unrestricted movement and no inertia the scroll rect does not draw the content back, so
    // the offset set by Pull still holds over the several frames a test steps.
    list->set_movement_type(ui::MovementType::kUnrestricted);
    list->set_inertia(false);
    // Kept in the fixture as a shared pointer, so that a test can bind the very same request
    // object a second time after switching lists.
    request = std::make_shared<std::function<void()>>([this] { ++requests; });
    frame->BindPageRefresh(
        list, [this] { return hasNext; }, request);
  }
  // The list pulled up by `y` (the content is shorter than the viewport, so that is the overscroll).
  void Pull(float y, int frames = 1) {
    // The position is set before the frames run, so each of the `frames` steps sees the same pull;
    // the thresholds are counted in such steps.
    content->set_anchored_position({0, y});
    Step(frames);
  }
  // active_self tells only an object's own flag, not its parents', so the enclosing pull-up object
  // has to be asked as well as the arrow.
  bool ArrowShown() const {
    return frame->pullUpRefresh->active_self() && frame->pullUpArrow->object().active_self();
  }
  bool LoadingShown() const {
    return frame->pullUpRefresh->active_self() && frame->pullUpLoading->object().active_self() &&
           frame->pullUpCat->active_self();
  }

  TMBFullScreenFrame* frame = nullptr;
  ui::RectTransform* content = nullptr;
  ui::ScrollRect* list = nullptr;
  TMBFullScreenFrame::PageRequest request;
  int requests = 0;
  bool hasNext = true;
};

// The arrow appears above 20 and still shows at 200 without starting a refresh. Its height follows
// the pull in whole units, cut and not rounded: 150.7 gives 150.
TEST_F(FullScreenFrame, ThePullShowsTheArrowBetweenTheThresholds) {
  struct Case {
    float pull;
    bool arrow;
    float height;
  };
  for (const Case& c :
       {Case{20, false, 0}, Case{21, true, 21}, Case{150.7f, true, 150}, Case{200, true, 200}}) {
    // Back to rest before each case, so that no case inherits the arrow or the pull of the one
    // before it.
    Pull(0);
    Pull(c.pull);
    EXPECT_EQ(ArrowShown(), c.arrow) << c.pull;
    if (c.arrow) {
      EXPECT_FLOAT_EQ(frame->pullUpArrow->size_delta().y, c.height) << c.pull;
    }
    EXPECT_FALSE(frame->Refreshing()) << c.pull;
  }
  // The binding reads hasNext through a lambda, so clearing it here takes effect without binding
  // again: with no further page even a pull of 150 shows nothing.
  hasNext = false;
  Pull(150);
  EXPECT_FALSE(frame->pullUpRefresh->active_self());
}

// Follows one refresh through its stages: two frames pulled far enough start it, the request goes
// out after the delay, the list stays disabled until CompletePageRefresh, and a short cool-down
// follows.
TEST_F(FullScreenFrame, ARefreshNeedsTwoFramesBeyondThePageThresholdAndAsksAfterTwoSeconds) {
  Pull(250);
  Pull(150);  // one frame beyond is not enough
  EXPECT_FALSE(frame->Refreshing());
  Pull(250, 2);
  ASSERT_TRUE(frame->Refreshing());
  EXPECT_TRUE(LoadingShown());
  EXPECT_FALSE(frame->pullUpArrow->object().active_self());
  // The list is switched off for the whole refresh, so it cannot be scrolled until the page is
  // completed, which enables it again below.
  EXPECT_FALSE(list->enabled());
  hasNext = false;  // not asked again while refreshing
  Step(50);         // 1.67 s
  EXPECT_EQ(requests, 0);
  // 50 + 12 = 62 frames at 30 a second make about 2.07 s, just past the two seconds.
  Step(12);
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(frame->WaitingForPage());
  // Two more seconds bring no second request: the frame waits for its answer however long that
  // takes.
  Step(60);
  EXPECT_EQ(requests, 1);
  frame->CompletePageRefresh();
  EXPECT_FALSE(frame->WaitingForPage());
  EXPECT_TRUE(list->enabled());
  EXPECT_FALSE(frame->pullUpRefresh->active_self());
  // The cool-down: a new pull counts half a second later.
  hasNext = true;
  Pull(150);
  EXPECT_FALSE(ArrowShown());
  // With the frame of the pull above this makes 16 frames, about 0.53 s since completion, so the
  // next pull counts again.
  Step(15);
  Pull(150);
  EXPECT_TRUE(ArrowShown());
}

// CompletePageRefresh acts only once the request has gone out. During a mere pull, and during the
// two seconds before sending, it leaves the state as it is, so the refresh under way still gets to
// send its request.
TEST_F(FullScreenFrame, CompletingWithoutASentRequestChangesNothing) {
  Pull(150);
  frame->CompletePageRefresh();
  EXPECT_TRUE(ArrowShown());
  Pull(250, 2);
  ASSERT_TRUE(frame->Refreshing());
  frame->CompletePageRefresh();
  EXPECT_TRUE(frame->Refreshing());
}

// Switching lists ends the visible refresh but keeps its unsent request with the time already run,
// so the page is still asked for on schedule.
TEST_F(FullScreenFrame, ASwitchedListStillSendsTheRequestAtItsTime) {
  Pull(250, 2);
  ASSERT_TRUE(frame->Refreshing());
  Step(30);  // 1 s into the refresh
  frame->ChangePagedList();
  EXPECT_FALSE(frame->Refreshing());
  EXPECT_EQ(frame->DelayedPageCount(), 1u);
  // The same request bound to the new list: pulling is ignored until it has been sent.
  frame->BindPageRefresh(
      list, [this] { return hasNext; }, request);
  // Five frames at 250 would normally be more than enough to start a refresh, which needs two.
  Pull(250, 5);
  EXPECT_FALSE(frame->Refreshing());
  EXPECT_FALSE(frame->pullUpRefresh->active_self());
  frame->ChangePagedList();  // nothing under way: nothing more delayed
  EXPECT_EQ(frame->DelayedPageCount(), 1u);
  // Counted from the start of the refresh: 30 + 5 + 22 = 57 frames are 1.9 s, still too early; the
  // ten after that reach 67 frames, about 2.2 s, and the request has gone.
  Step(22);
  EXPECT_EQ(requests, 0);
  Step(10);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(frame->DelayedPageCount(), 0u);
}

TEST_F(FullScreenFrame, DisablingDropsTheDelayedRequests) {
  Pull(250, 2);
  frame->ChangePagedList();
  frame->object().SetActive(false);
  frame->object().SetActive(true);
  // Three seconds at rest: longer than the delay, so a request that had survived would have been
  // sent, and without a pull that could start a new refresh.
  Pull(0, 90);
  EXPECT_EQ(requests, 0);
}

// Bind reports the pressed tab by its index in the vector, and ShowSelectedTab keeps the mark and
// the interactable flag opposite, so the tab already chosen cannot be pressed again.
TEST_F(FullScreenFrame, SelectedTabIsNotInteractableAndShowsItsMark) {
  std::vector<engine::ObjectRef<ui::Button>> tabs;
  for (int i = 0; i < 3; ++i) {
    ui::RectTransform* r = TMBKilnUI::Rect(&frame->object(), "Tab" + std::to_string(i), {0, 0}, {80, 40});
    TMBKilnUI::Rect(&r->object(), "Selected", {0, 0}, {80, 40});
    tabs.push_back(frame_parts::ButtonOf(&r->object(), ""));
  }
  std::vector<int> picked;
  TMBCatalogPageControls::Bind(tabs, [&](int i) { picked.push_back(i); });
  tabs[2]->Press();
  EXPECT_EQ(picked, std::vector<int>{2});
  // An index of -1 matches no tab: all three are pressable and none carries the mark.
  for (int selected : {1, -1}) {
    TMBCatalogPageControls::ShowSelectedTab(tabs, selected, false);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(tabs[static_cast<size_t>(i)]->interactable(), i != selected) << selected << " " << i;
      EXPECT_EQ(tabs[static_cast<size_t>(i)]->object().FindChild("Selected")->active_self(), i == selected);
    }
  }
}

// ---- the full-screen window template ----

class KilnWindow : public WindowTest {
 protected:
  // The window is returned inactive with its title and buttons filled in, because it builds its
  // frame from them on activation. A test must call SetActive(true) before it uses Frame() or
  // Overlay().
  TMBKilnUIFullScreenWindowPlain* Make(const std::string& title,
                                       std::vector<TMBUIFullScreenWindowBase::ButtonInfo> b) {
    SceneObject* o = rt.CreateObject("Window");
    o->SetActive(false);
    auto* w = o->AddComponent<TMBKilnUIFullScreenWindowPlain>();
    w->title = title;
    w->buttons = std::move(b);
    return w;
  }
  // Footer buttons are found by their function name, in the order of w->buttons. A button that was
  // not made is left out, so a missing one shows as a shorter list.
  std::vector<float> FooterXs(TMBKilnUIFullScreenWindow* w) {
    std::vector<float> xs;
    for (const auto& info : w->buttons)
      if (SceneObject* b = w->Frame()->footer->object().FindChild(info.functionName))
        xs.push_back(ui::RectTransform::Of(*b)->anchored_position().x);
    return xs;
  }
};

TEST_F(KilnWindow, FooterButtonsStandCentredAroundTheTemplate) {
  auto* w = Make("plain", {{"A", "OnA"}, {"B", "OnB"}, {"@BtnText_Close", "OnClickClose"}});
  w->object().SetActive(true);
  ASSERT_NE(w->Frame(), nullptr);
  EXPECT_EQ(FooterXs(w), (std::vector<float>{-209, 0, 209}));  // width 200, spacing 9
  EXPECT_TRUE(w->Frame()->footer->object().active_self());
  EXPECT_FALSE(w->Frame()->footerButtonTemplate->object().active_self());
  // Two buttons take the frame's own spacing for two (40 in the game's frame).
  auto* two = Make("plain", {{"A", "OnA"}, {"B", "OnB"}});
  two->object().SetActive(true);
  // Button width 200 plus spacing 40 puts the centres 240 apart, which is 120 to each side of the
  // middle.
  EXPECT_EQ(FooterXs(two), (std::vector<float>{-120, 120}));
  auto* none = Make("plain", {});
  none->object().SetActive(true);
  EXPECT_FALSE(none->Frame()->footer->object().active_self());
}

// A leading @ marks a key, and the table is searched without it: "@Title" finds the row "Title".
// Plain "Title" stays as written although such a row exists, and "@Missing", which has no row,
// shows whole with its @.
TEST_F(KilnWindow, TitleAndCaptionsAreLocalisedOnlyForKeys) {
  TMBLocalization::SetTable({{"Title", "제목"}, {"BtnText_Close", "닫기"}});
  auto* keyed = Make("@Title", {{"@BtnText_Close", "OnClickClose"}, {"@Missing", "OnA"}});
  auto* plain = Make("Title", {});
  keyed->object().SetActive(true);
  plain->object().SetActive(true);
  EXPECT_EQ(keyed->Frame()->title->text(), "제목");
  EXPECT_EQ(plain->Frame()->title->text(), "Title");
  ASSERT_NE(keyed->FooterClose(), nullptr);
  EXPECT_EQ(keyed->FooterClose()->object().GetComponentInChildren<ui::Text>(true)->text(), "닫기");
  EXPECT_EQ(keyed->Frame()->footer->object().FindChild("OnA")->GetComponentInChildren<ui::Text>(true)->text(),
            "@Missing");
  EXPECT_EQ(keyed->Overlay()->object().name(), "TMBKilnUIFullScreenWindowPlainCanvas");
}

// Every open window takes the next sorting order from 100 upwards, so a later one draws over an
// earlier one. Input to the world stays blocked until the last slot is given back.
TEST_F(KilnWindow, ShownWindowsHoldModalSlotsInOrderAndTheFooterCloseCloses) {
  auto* a = Make("a", {{"@BtnText_Close", "OnClickClose"}});
  auto* b = Make("b", {});
  a->object().SetActive(true);
  b->object().SetActive(true);
  EXPECT_EQ(a->Overlay()->sorting_order(), 100);
  EXPECT_EQ(b->Overlay()->sorting_order(), 101);
  EXPECT_TRUE(TMBKilnUI::BlocksZuroveInput());
  // The reference turns empty when the object is destroyed. The plain pointer `a` would dangle, so
  // it must not be used after the Step below.
  engine::ObjectRef<SceneObject> aObject(&a->object());
  a->FooterClose()->Press();
  Step();
  EXPECT_FALSE(aObject);  // closed and destroyed
  b->Frame()->headerClose->Press();
  Step(2);
  EXPECT_EQ(TMBKilnUI::OpenModalCount(), 0);
  EXPECT_FALSE(TMBKilnUI::BlocksZuroveInput());
}

// Content of 500 in a viewport of 300 can scroll by 200 at most. Row1 begins 100 below the top and
// gets there; Row4 begins at 400 and is held to 200.
TEST_F(KilnWindow, LocateRowScrollsAsFarAsTheListAllows) {
  auto* w = Make("rows", {});
  w->object().SetActive(true);
  ui::RectTransform* viewport = TMBKilnUI::Rect(&w->Page()->object(), "Viewport", {0, 0}, {400, 300});
  ui::RectTransform* content = TMBKilnUI::Rect(&viewport->object(), "Content", {0, 0}, {400, 500});
  content->Set({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {400, 500});
  auto* list = viewport->object().AddComponent<ui::ScrollRect>();
  list->set_viewport(viewport);
  list->set_content(content);
  for (int i = 0; i < 5; ++i) {
    ui::RectTransform* row =
        TMBKilnUI::Rect(&content->object(), "Row" + std::to_string(i), {0, 0}, {400, 100});
    // The pivot is the row's middle, so Row0 is placed at -50 and spans 0 to -100; a row's
    // position is therefore not its top edge.
    row->Set({0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -50.0f - 100.0f * static_cast<float>(i)}, {400, 100});
    // The white image gives LocateRow something to tint; the colour is read back at the end.
    TMBKilnUI::Image(row, nullptr, engine::Color::white(), false);
  }
  content->object().FindChild("Row3")->SetActive(false);
  struct Case {
    const char* row;
    bool found;
    float y;
  };
  // The order matters: the inactive Row3 and the absent Row9 come after Row4, so a y still at 200
  // shows that a failed search does not move the list.
  for (const Case& c : {Case{"Row1", true, 100}, Case{"Row4", true, 200}, Case{"Row3", false, 200},
                        Case{"Row9", false, 200}, Case{"Row0", true, 0}}) {
    ui::RectTransform* r = TMBKilnUIFullScreenWindow::LocateRow(list, c.row, true);
    EXPECT_EQ(r != nullptr, c.found) << c.row;
    EXPECT_FLOAT_EQ(content->anchored_position().y, c.y) << c.row;
  }
  const engine::Color lit = content->object().FindChild("Row0")->GetComponent<ui::Image>()->color();
  EXPECT_NEAR(lit.g, 193 / 255.0f, 1e-4);
}

// ---- frames over an anchor ----

struct FrameReceiver : engine::ComponentOf<FrameReceiver> {
  // Messages in the order they arrive, so one comparison checks both that each came and when.
  std::vector<std::string> got;
  FrameReceiver() {
    AnswerMessage("OnWindowFrameAttached", &FrameReceiver::Attached);
    AnswerMessage("OnWindowFrameDetached", &FrameReceiver::Detached);
    AnswerMessage("OnOK", &FrameReceiver::Ok);
  }
  void Attached() { got.push_back("attached"); }
  void Detached() { got.push_back("detached"); }
  void Ok() { got.push_back("ok"); }
};

class FrameAttacher : public WindowTest {
 protected:
  // The pool holds exactly one frame, made as a child of the pool's object and counted after the
  // first step. Both tests rely on that number.
  void SetUp() override {
    WindowTest::SetUp();
    SceneObject* root = rt.CreateObject("UIRoot");
    SceneObject* cameraObject = rt.CreateObject("UICamera", root);
    cameraObject->transform().set_position({0, 0, -10});
    camera = cameraObject->AddComponent<engine::Camera>();
    camera->set_orthographic(true);
    camera->set_far_clip_plane(20);
    root->AddComponent<TMBUIBinder>();
    SceneObject* poolObject = rt.CreateObject("Pool");
    pool = poolObject->AddComponent<TMBUIObjectPool>();
    rt.CreateObject("Frame", poolObject)->AddComponent<TMBUIWindowFrame>();
    Step();
  }
  engine::Camera* camera = nullptr;
  TMBUIObjectPool* pool = nullptr;
};

TEST_F(FrameAttacher, BorrowsAFrameWhileEnabledAndFollowsItsAnchor) {
  ASSERT_EQ(pool->Count(), 1u);
  SceneObject* anchor = rt.CreateObject("Anchor");
  anchor->transform().set_position({1, 2, 0});
  anchor->transform().set_local_scale({2, 2, 2});
  ui::RectTransform* bounds = ui::RectTransform::Of(*anchor);
  bounds->set_size_delta({300, 200});
  SceneObject* o = rt.CreateObject("Attached");
  o->SetActive(false);
  auto* attacher = o->AddComponent<TMBUIWindowFrameAttacher>();
  attacher->target = anchor;
  attacher->title = "제목";
  attacher->buttons = {{"OK", "OnOK"}, {"No", "OnNo"}};
  // Added before the object is activated, since the frame is borrowed during activation and the
  // "attached" message would otherwise find no receiver.
  auto* receiver = o->AddComponent<FrameReceiver>();
  o->SetActive(true);
  TMBUIWindowFrame* frame = attacher->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(pool->Count(), 0u);
  EXPECT_EQ(frame->Heading()->text(), "제목");
  EXPECT_EQ(frame->Target(), anchor);
  // The surface takes the anchor's unscaled size; the anchor's scale of 2 reaches the frame
  // through its transform, checked below.
  EXPECT_FLOAT_EQ(frame->Surface()->size_delta().x, 300);
  EXPECT_FLOAT_EQ(frame->Surface()->size_delta().y, 200);
  anchor->transform().set_position({3, -1, 0});
  // The frame catches up with a moved anchor during a step, not at the moment the anchor moves.
  Step();
  EXPECT_FLOAT_EQ(frame->transform().position().x, 3);
  EXPECT_FLOAT_EQ(frame->transform().position().y, -1);
  EXPECT_FLOAT_EQ(frame->transform().lossy_scale().x, 2);
  frame->Action(0)->Press();
  // Disabling the attacher sends the detach message and gives the frame back: target cleared,
  // object inactive, pool count at 1 again.
  o->SetActive(false);
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"attached", "ok", "detached"}));
  EXPECT_EQ(attacher->Frame(), nullptr);
  EXPECT_EQ(pool->Count(), 1u);
  EXPECT_EQ(frame->Target(), nullptr);
  EXPECT_FALSE(frame->object().active_self());
}

// The attacher without a target must leave the pool's only frame alone, or `first` would get none.
// `second` then finds the pool empty and stays without a frame; no extra one is made.
TEST_F(FrameAttacher, NothingIsBorrowedWithoutAnAnchorOrAFreeFrame) {
  SceneObject* o = rt.CreateObject("NoAnchor");
  auto* lonely = o->AddComponent<TMBUIWindowFrameAttacher>();
  EXPECT_EQ(lonely->Frame(), nullptr);
  SceneObject* anchor = rt.CreateObject("Anchor");
  SceneObject* first = rt.CreateObject("First");
  first->SetActive(false);
  first->AddComponent<TMBUIWindowFrameAttacher>()->target = anchor;
  first->SetActive(true);
  SceneObject* second = rt.CreateObject("Second");
  second->SetActive(false);
  auto* late = second->AddComponent<TMBUIWindowFrameAttacher>();
  late->target = anchor;
  second->SetActive(true);
  EXPECT_NE(first->GetComponent<TMBUIWindowFrameAttacher>()->Frame(), nullptr);
  EXPECT_EQ(late->Frame(), nullptr);
  // Without a rectangle on the anchor the frame takes the full window size.
  EXPECT_FLOAT_EQ(first->GetComponent<TMBUIWindowFrameAttacher>()->Frame()->Surface()->size_delta().y, 858);
}

}  // namespace
}  // namespace tmb::windows_test
