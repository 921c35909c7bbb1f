/*
 * Drives a TMBControllerModalWindow through direct requests and router events, and checks which
 * window shows, in what order windows follow, and when their callbacks run. The fixture writes
 * small JSON templates and registers static handlers that log closes and opens into function-local
 * statics, which outlive a test and so are reset in SetUp. A test builds its controller from rows
 * of type, instantiation, template name and an only-one-in-queue flag, makes requests, then ends
 * windows through their buttons, CloseActiveWindow or a close-all event. Much is checked without a
 * Step in between, so opening, closing and moving on are expected inside the call itself.
 */
#include <memory>
#include <string>
#include <vector>

#include "tests/paths.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::windows_test {
namespace {

using Types = TMBControllerModalWindow::Types;
using Prop = TMBControllerModalWindow::WindowProperty;
using Inst = TMBControllerModalWindow::InstantiateTypes;

// Builds a window with the given component plus the open/close animation. The component name is
// spliced into the JSON unescaped, so it must be a plain type name. "No" is bound to Cancel and
// "Yes" to OK; waitForContent sets openAfterContentLoading, which keeps the window loading until
// it reports its content.
std::string WindowTemplate(const std::string& component, bool waitForContent = false) {
  return R"({"format": 1, "root": {"name": "W", "components": [{"type": ")" + component +
         R"(", "fields": {"dimension": [500, 300], "openAfterContentLoading": )" +
         (waitForContent ? "true" : "false") +
         R"(, "buttons": [{"buttonText": "No", "functionName": "Cancel"}, {"buttonText": "Yes", "functionName": "OK"}]}},
         {"type": "TMBUIOpenCloseAnimation"}]}})";
}

class ModalQueue : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteResource("W/OkCancel.template.json", WindowTemplate("TMBUIWindowOKCancel"));
    WriteResource("W/Notify.template.json", WindowTemplate("TMBUIWindowNotify"));
    WriteResource("W/AskPatch.template.json", WindowTemplate("TMBUIWindowAskPatch"));
    // The one template here that waits for content; the loading and time-out tests depend on it.
    WriteResource("W/Slow.template.json", WindowTemplate("TMBUIWindowNotEnoughCash", true));
    router().evt_ModalWindowClosed.Register(decltype(router().evt_ModalWindowClosed)::Delegator(&OnClosed));
    router().evt_ModalWindowOpened.Register(decltype(router().evt_ModalWindowOpened)::Delegator(&OnOpened));
    // The logs are statics, so entries from an earlier test in the same process would otherwise be
    // counted in this one.
    closed().clear();
    opened() = 0;
  }
  static std::vector<Types>& closed() {
    static std::vector<Types> v;
    return v;
  }
  // Kept as a static behind a function, like closed(), because OnOpened is a static member and has
  // no fixture instance to write to.
  static int& opened() {
    static int n = 0;
    return n;
  }
  static void OnClosed(Types t) { closed().push_back(t); }
  static void OnOpened(engine::SceneObject*) { ++opened(); }

  // Null means either that no queued window is active or that the active one has no message
  // component. A window opened directly is not found this way, since ActiveWindow follows the
  // queue only.
  TMBKilnUIMessageWindow* ActiveMessageWindow(TMBControllerModalWindow* c) {
    return c->ActiveWindow() ? c->ActiveWindow()->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
  }
};

// With the flag set, a second request of a type already queued is dropped together with its
// callback, so one callback runs instead of two. Both instantiation kinds are tried because the
// rule must not depend on how the window is made.
TEST_F(ModalQueue, OnlyOneInQueueDropsTheSecondRequestOfAType) {
  struct Case {
    bool onlyOne;
    Inst inst;
    int expectedCallbacks;
  };
  for (const Case& c : {Case{true, Inst::Static, 1}, Case{false, Inst::Static, 2},
                        Case{true, Inst::Dynamic, 1}, Case{false, Inst::Dynamic, 2}}) {
    SCOPED_TRACE(::testing::Message() << "onlyOne " << c.onlyOne << " inst " << static_cast<int>(c.inst));
    auto* controller = MakeModalController({{Types::OkCancel, c.inst, "W/OkCancel", c.onlyOne}});
    int callbacks = 0;
    controller->EnqueueWindow(Types::OkCancel, nullptr, [&] { ++callbacks; });
    controller->EnqueueWindow(Types::OkCancel, nullptr, [&] { ++callbacks; });
    // The length includes the window that is showing: one open and one waiting read as 2.
    EXPECT_EQ(controller->QueueLength(), c.onlyOne ? 1u : 2u);
    // Three rounds are one more than the longest queue here, so a queue that never empties fails
    // the checks below instead of looping forever.
    for (int i = 0; i < 3 && controller->ActiveWindow(); ++i) {
      ActiveMessageWindow(controller)->Dismiss();
      Step();
    }
    EXPECT_EQ(callbacks, c.expectedCallbacks);
    EXPECT_EQ(controller->QueueLength(), 0u);
    EXPECT_EQ(controller->ActiveWindow(), nullptr);
    // The controller goes before the next case makes its own, so two never exist side by side.
    controller->object().DestroyImmediate();
  }
}

// A type without a row cannot open, yet its callback still runs, inside EnqueueWindow, so whoever
// waits on it is not left hanging. The window showing beforehand proves that the queue and the
// active window stay untouched.
TEST_F(ModalQueue, UnregisteredTypeRunsItsCallbackAtOnceAndChangesNothing) {
  auto* controller = MakeModalController({{Types::OkCancel, Inst::Static, "W/OkCancel", true}});
  controller->EnqueueWindow(Types::OkCancel, nullptr);
  engine::SceneObject* active = controller->ActiveWindow();
  int callbacks = 0;
  controller->EnqueueWindow(Types::LevelUp, nullptr, [&] { ++callbacks; });
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(controller->QueueLength(), 1u);
  EXPECT_EQ(controller->ActiveWindow(), active);
}

// An AskPatch request sits between two OkCancel ones to show that order follows the requests, not
// the types. The only-one flag must be false here, or the third request would be dropped while the
// first is still queued.
TEST_F(ModalQueue, WindowsOpenOneAtATimeInRequestOrder) {
  auto* controller = MakeModalController({{Types::OkCancel, Inst::Dynamic, "W/OkCancel", false},
                                          {Types::AskPatch, Inst::Static, "W/AskPatch", false}});
  std::vector<std::string> ran;
  controller->EnqueueWindow(
      Types::OkCancel,
      std::make_shared<TMBWindowData>(TMBWindowData{std::string("T1"), std::string("first")}),
      [&] { ran.push_back("first"); });
  controller->EnqueueWindow(Types::AskPatch, nullptr, [&] { ran.push_back("second"); });
  controller->EnqueueWindow(
      Types::OkCancel,
      std::make_shared<TMBWindowData>(TMBWindowData{std::string("T3"), std::string("third")}),
      [&] { ran.push_back("third"); });
  // No Step has run: the first window opened within its own EnqueueWindow call, and the other two
  // have not opened.
  EXPECT_EQ(opened(), 1);
  ASSERT_NE(ActiveMessageWindow(controller), nullptr);
  EXPECT_EQ(ActiveMessageWindow(controller)->WindowType(), Types::OkCancel);
  EXPECT_EQ(ActiveMessageWindow(controller)->Body()->text().find("first") != std::string::npos, true);

  ActiveMessageWindow(controller)->Dismiss();
  // Dismiss itself runs the callback and opens the next window, so both can be checked straight
  // after it.
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  ASSERT_NE(ActiveMessageWindow(controller), nullptr);
  EXPECT_EQ(ActiveMessageWindow(controller)->WindowType(), Types::AskPatch);

  // The callback belongs to the closing, not to the answer: "second" is recorded after a confirm
  // just as "first" was after a dismiss.
  ActiveMessageWindow(controller)->Confirm();
  ASSERT_NE(ActiveMessageWindow(controller), nullptr);
  EXPECT_NE(ActiveMessageWindow(controller)->Body()->text().find("third"), std::string::npos);
  ActiveMessageWindow(controller)->Dismiss();

  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(closed(), (std::vector<Types>{Types::OkCancel, Types::AskPatch, Types::OkCancel}));
  EXPECT_EQ(opened(), 3);
  EXPECT_EQ(controller->ActiveWindow(), nullptr);
}

// Only the showing window gets its callback and its close report. Requests 2 and 3 are discarded
// silently, so ran holds just 1.
TEST_F(ModalQueue, CloseAllClosesTheShowingWindowAndDropsTheRest) {
  auto* controller = MakeModalController({{Types::OkCancel, Inst::Static, "W/OkCancel", false}});
  std::vector<int> ran;
  // The loop variable is captured by value, because the callbacks run after the loop has ended.
  for (int i = 1; i <= 3; ++i)
    controller->EnqueueWindow(Types::OkCancel, nullptr, [&ran, i] { ran.push_back(i); });
  router().evt_AllWindowsClose.Fire();
  EXPECT_EQ(ran, (std::vector<int>{1}));
  EXPECT_EQ(closed(), (std::vector<Types>{Types::OkCancel}));
  EXPECT_EQ(controller->QueueLength(), 0u);
  EXPECT_EQ(controller->ActiveWindow(), nullptr);
  // A static window is hidden rather than destroyed, so its instance can still be fetched after
  // the close.
  EXPECT_FALSE(controller->StaticInstance(Types::OkCancel)->active_self());
}

TEST_F(ModalQueue, DirectlyOpenedNotifyLeavesTheQueueAlone) {
  auto* controller = MakeModalController({{Types::OkCancel, Inst::Static, "W/OkCancel", false},
                                          {Types::Notify, Inst::Static, "W/Notify", false}});
  controller->EnqueueWindow(Types::OkCancel, nullptr);
  engine::SceneObject* queued = controller->ActiveWindow();
  // This event opens the notice directly, beside the queue, so ActiveWindow goes on pointing at
  // the OkCancel window.
  router().evt_NotifyPopupShow.Fire("", "hello", nullptr, true);
  engine::SceneObject* notify = controller->StaticInstance(Types::Notify);
  ASSERT_NE(notify, nullptr);
  EXPECT_TRUE(notify->active_self());
  EXPECT_EQ(controller->ActiveWindow(), queued);

  notify->GetComponent<TMBUIWindowNotify>()->Confirm();
  EXPECT_FALSE(notify->active_self());
  // Closing the direct window must not advance the queue: the same window stays active and the
  // length stays 1.
  EXPECT_EQ(controller->ActiveWindow(), queued);
  EXPECT_EQ(controller->QueueLength(), 1u);
  // The direct window reports its own close; the queued one is still open.
  EXPECT_EQ(closed(), (std::vector<Types>{Types::Notify}));
}

// Notices while one shows wait for it, in order, each with its own callback; a close-all closes the
// showing one (its callback runs) and the next still follows. A queued request for the same window
// waits until the notices are read.
TEST_F(ModalQueue, NoticesWhileOneShowsFollowInOrder) {
  auto* controller = MakeModalController({{Types::Notify, Inst::Static, "W/Notify", false}});
  std::vector<std::string> ran;
  // The text doubles as the mark its callback records, so the callbacks that ran can be compared
  // directly with the texts shown.
  auto notice = [&](const std::string& text) {
    auto proc = std::make_shared<TMBUIOKProcedure>([&ran, text] { ran.push_back(text); });
    router().evt_NotifyPopupShow.Fire("", text, proc, false);
  };
  engine::SceneObject* notify = nullptr;
  std::vector<std::string> shown;
  // Reads what shows each frame; `close` closes it as the player (or a close-all) does.
  auto read = [&](const std::function<void(size_t)>& close) {
    notify = controller->StaticInstance(Types::Notify);
    // Frames in which the window is hidden are passed over, since the next notice may not appear
    // in the frame of the close. Eight frames bound the wait if nothing more comes.
    for (int i = 0; i < 8 && notify; ++i) {
      if (notify->active_self()) {
        shown.push_back(notify->GetComponent<TMBUIWindowNotify>()->Body()->text());
        // The size is taken after the push, so it is a count from one: the second text shown is
        // passed as 2.
        close(shown.size());
      }
      Step();
    }
  };
  notice("quit");
  notice("second");
  notice("third");
  // Three notices were fired and one is showing, which leaves two waiting.
  EXPECT_EQ(controller->WaitingDirect(Types::Notify), 2u);
  read([&](size_t n) {
    // The close-all falls on "second" while "third" still waits. Unlike queued requests, waiting
    // direct notices survive it.
    if (n == 2)
      router().evt_AllWindowsClose.Fire();
    else
      notify->GetComponent<TMBUIWindowNotify>()->Confirm();
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"quit", "second", "third"}));
  EXPECT_EQ(ran, shown);
  EXPECT_EQ(controller->WaitingDirect(Types::Notify), 0u);

  // Emptied so that the texts and their numbering start afresh for the second half.
  shown.clear();
  int closedQueued = 0;
  notice("fourth");
  controller->EnqueueWindow(
      Types::Notify, std::make_shared<TMBWindowData>(TMBWindowData{std::string(), std::string("queued")}),
      [&] { ++closedQueued; });
  // The request is counted in the queue although it cannot open yet: Notify has one static window,
  // and "fourth" is using it.
  EXPECT_EQ(controller->QueueLength(), 1u);
  EXPECT_EQ(controller->ActiveWindow(), nullptr) << "the queued request waits for the window";
  read([&](size_t) { notify->GetComponent<TMBUIWindowNotify>()->Confirm(); });
  EXPECT_EQ(shown, (std::vector<std::string>{"fourth", "queued"}));
  EXPECT_EQ(closedQueued, 1);
  EXPECT_EQ(controller->QueueLength(), 0u);
}

// With nothing queued the call returns false and reports no close; with a queued window showing it
// returns true and reports that window's type.
TEST_F(ModalQueue, CloseActiveWindowNeedsAShowingQueuedWindow) {
  auto* controller = MakeModalController({{Types::OkCancel, Inst::Static, "W/OkCancel", false}});
  EXPECT_FALSE(controller->CloseActiveWindow());
  EXPECT_TRUE(closed().empty());
  controller->EnqueueWindow(Types::OkCancel, nullptr);
  EXPECT_TRUE(controller->CloseActiveWindow());
  EXPECT_EQ(closed(), (std::vector<Types>{Types::OkCancel}));
  EXPECT_EQ(controller->ActiveWindow(), nullptr);
}

// While loading, the window is already the active one but is parked at x = -2000, and no opened
// event has fired. Its ContentLoaded callback brings it to x = 0 and fires the event.
TEST_F(ModalQueue, WindowWaitingForContentOpensWhenItCallsBack) {
  auto* controller = MakeModalController({{Types::NotEnoughCash, Inst::Dynamic, "W/Slow", false}});
  controller->EnqueueWindow(Types::NotEnoughCash, nullptr);
  EXPECT_TRUE(controller->HeadLoading());
  EXPECT_EQ(opened(), 0);
  engine::SceneObject* w = controller->ActiveWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->transform().local_position().x, -2000);
  auto* modal = w->GetComponent<TMBUIModalWindowBase>();
  ASSERT_TRUE(modal->ContentLoaded());
  // The first pair of parentheses fetches the stored callback, the second calls it.
  modal->ContentLoaded()();
  EXPECT_FALSE(controller->HeadLoading());
  EXPECT_EQ(opened(), 1);
  EXPECT_FLOAT_EQ(w->transform().local_position().x, 0);
}

// A window that never reports its content must not block the queue: giving up runs its callback,
// reports its close and opens the next request.
TEST_F(ModalQueue, WindowThatNeverCallsBackIsGivenUpAfterTheTimeOut) {
  auto* controller = MakeModalController({{Types::NotEnoughCash, Inst::Dynamic, "W/Slow", false},
                                          {Types::OkCancel, Inst::Static, "W/OkCancel", false}});
  int callbacks = 0;
  controller->EnqueueWindow(Types::NotEnoughCash, nullptr, [&] { ++callbacks; });
  controller->EnqueueWindow(Types::OkCancel, nullptr);
  // Held as an ObjectRef so that it can be tested for null once the window is gone; a raw pointer
  // could not tell.
  engine::ObjectRef<engine::SceneObject> slow = controller->ActiveWindow();
  // Copied out now, because the window that holds it will be destroyed before the late call is
  // made.
  auto late = slow->GetComponent<TMBUIModalWindowBase>()->ContentLoaded();

  // At 30 steps a second this stops one second short of the time-out; the 60 steps that follow are
  // two seconds and end one second past it.
  Step(static_cast<int>((TMBControllerModalWindow::kContentLoadTimeoutSeconds - 1) * 30));
  EXPECT_TRUE(controller->HeadLoading());
  EXPECT_EQ(callbacks, 0);

  Step(60);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(closed(), (std::vector<Types>{Types::NotEnoughCash}));
  ASSERT_NE(ActiveMessageWindow(controller), nullptr);
  EXPECT_EQ(ActiveMessageWindow(controller)->WindowType(), Types::OkCancel);
  Step();
  EXPECT_FALSE(slow);  // the hidden dynamic window is disposed of
  // A late report from the given-up window changes nothing.
  late();
  EXPECT_EQ(ActiveMessageWindow(controller)->WindowType(), Types::OkCancel);
  // Only the OkCancel window counts as opened; the one given up never reached that point, and its
  // late report adds nothing.
  EXPECT_EQ(opened(), 1);
}

TEST_F(ModalQueue, RouterEventsBecomeRequests) {
  auto* controller = MakeModalController({{Types::OkCancel, Inst::Static, "W/OkCancel", true},
                                          {Types::AskPatch, Inst::Static, "W/AskPatch", true}});
  router().evt_RequestAskPatch.Fire();
  // The last argument chooses the route: true puts the question in the queue, behind the patch
  // prompt, while false opens it at once.
  router().evt_OKCancelPopupShow.Fire("T", "question", nullptr, TMBUIWindowOKCancel_AutoCloseTag::None, {},
                                      true);
  EXPECT_EQ(controller->QueueLength(), 2u);
  EXPECT_EQ(ActiveMessageWindow(controller)->WindowType(), Types::AskPatch);

  // Not queued: opens over the patch prompt.
  router().evt_OKCancelPopupShow.Fire("T", "now", nullptr, TMBUIWindowOKCancel_AutoCloseTag::None, {}, false);
  // The direct question does not join the queue, so the length is still the patch prompt plus the
  // earlier question.
  EXPECT_EQ(controller->QueueLength(), 2u);
  EXPECT_TRUE(controller->StaticInstance(Types::OkCancel)->active_self());
}

TEST_F(ModalQueue, PopupEventsBecomeQueuedWindowsThatEndTheEvent) {
  // The level-up window is stood in for by an OK/cancel template.
  auto* controller = MakeModalController({{Types::LevelUp, Inst::Dynamic, "W/OkCancel", false}});
  // Records the event types as plain numbers, in the order they are reported ended, for comparison
  // with the literals below.
  struct Sink : TMBSubscriber {
    std::vector<int32_t> ended;
    void On(TMBPopupEvent_Type t) { ended.push_back(static_cast<int32_t>(t)); }
  } sink;
  router().evt_PopupEventClose.Register({&sink, &Sink::On});
  auto popup = [&](int32_t type, std::vector<std::any> data) {
    router().evt_PopupEventStarted.Fire(static_cast<TMBPopupEvent_Type>(type), data);
  };
  popup(20, {std::string("notice")});  // no start-up notice window here: ends at once
  EXPECT_EQ(sink.ended, std::vector<int32_t>{20});
  popup(5, {});   // not a window event: its own feature ends it
  popup(12, {});  // level-up without data: nothing to show, ends at once
  EXPECT_EQ(sink.ended, (std::vector<int32_t>{20, 12}));
  EXPECT_EQ(controller->QueueLength(), 0u);
  // The braces make a list with one element, the number 7, not seven empty entries. With data
  // present the window is queued and opens.
  popup(12, {7});
  ASSERT_NE(ActiveMessageWindow(controller), nullptr);
  // The event is not over while its window shows; the third entry appears only after the dismiss.
  EXPECT_EQ(sink.ended, (std::vector<int32_t>{20, 12}));
  ActiveMessageWindow(controller)->Dismiss();
  EXPECT_EQ(sink.ended, (std::vector<int32_t>{20, 12, 12}));
}

TEST_F(ModalQueue, StandardTemplatesOfTheGameOpen) {
  // From here templates load from the application's own resource folder instead of the small ones
  // written in SetUp.
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  auto* controller = MakeModalController(TMBControllerModalWindow::StandardWindowProps());
  // Each type must open without data and offer a confirm control. Each is closed before the next
  // is requested, because a window left open would keep the next one waiting.
  for (Types t : {Types::OkCancel, Types::Notify, Types::Reconnect, Types::NotEnoughCash, Types::FinishNow,
                  Types::AskPatch, Types::AskReview, Types::ExitConfirm}) {
    SCOPED_TRACE(static_cast<int>(t));
    controller->EnqueueWindow(t, nullptr);
    ASSERT_NE(ActiveMessageWindow(controller), nullptr);
    EXPECT_EQ(ActiveMessageWindow(controller)->WindowType(), t);
    EXPECT_NE(ActiveMessageWindow(controller)->ConfirmControl(), nullptr);
    EXPECT_TRUE(controller->CloseActiveWindow());
    Step();
  }
  EXPECT_EQ(closed().size(), 8u);
}

}  // namespace
}  // namespace tmb::windows_test
