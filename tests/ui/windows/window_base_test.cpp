/*
 * Checks how windows, their open and close animation and popups tell the rest of the game about
 * their state. Enabling a window adds it to a shared static list and announces it on the router;
 * deactivating it takes an entry out and reports to the caller given in Set. A close runs over
 * frames, so the tests step between asking for it and reading its result. Sinks on the router
 * count events, while a listener component records the messages sent by name.
 */
#include "ui/windows/framework/window_base.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "tests/ui/windows/window_fixture.h"

namespace tmb::windows_test {
namespace {

// The smallest concrete modal window: it overrides nothing but its type name, so the tests see the
// base class's own behaviour.
class PlainWindow : public engine::ComponentOf<PlainWindow, TMBUIModalWindowBase> {
 public:
  std::string TypeName() const override { return "PlainWindow"; }
};

// Receives the by-name messages a window sends to its caller and to itself.
class Listener : public engine::ComponentOf<Listener> {
 public:
  // Ties each message name to its handler. Without an entry here a message sent by name would not
  // reach the method.
  Listener() {
    AnswerMessage("OnWindowClose", &Listener::OnWindowClose);
    AnswerMessage("OnClose", &Listener::OnClose);
    AnswerMessage("OnOpen", &Listener::OnOpen);
  }
  void OnWindowClose(engine::SceneObject* o) { closes.push_back(o); }
  void OnClose(engine::SceneObject*) { ++onClose; }
  void OnOpen() { ++onOpen; }
  std::vector<engine::SceneObject*> closes;
  int onClose = 0, onOpen = 0;
};

class WindowBase : public WindowTest {
 protected:
  // Counts entries instead of testing for presence, because the list can hold the same window
  // twice.
  size_t CountInList(const TMBUIWindowBase* w) {
    const auto& l = TMBUIWindowBase::list();
    return static_cast<size_t>(std::count(l.begin(), l.end(), w));
  }
};

TEST_F(WindowBase, ListFollowsEnablingAndOpeningsAreAnnounced) {
  struct Sink : TMBSubscriber {
    std::vector<std::string> ids;
    void On(const std::string& id) { ids.push_back(id); }
  } sink;
  router().evt_WindowOpened.Register({&sink, &Sink::On});
  engine::SceneObject* o = rt.CreateObject("w");
  auto* w = o->AddComponent<PlainWindow>();
  EXPECT_TRUE(w->Active());
  EXPECT_EQ(CountInList(w), 1u);
  // PlainWindow sets no window type, so its opening is announced under the id "Unknown".
  EXPECT_EQ(sink.ids, std::vector<std::string>{"Unknown"});
  w->OnEnable();  // a second enable without a disable in between
  EXPECT_EQ(CountInList(w), 2u);
  o->SetActive(false);
  // One disable removes one entry, 2 - 1 = 1, so the doubled enable leaves one behind. Destroying
  // the object has to clear that rest, or the list would keep a dangling pointer.
  EXPECT_EQ(CountInList(w), 1u);
  EXPECT_FALSE(w->Active());
  o->DestroyImmediate();
  EXPECT_EQ(CountInList(w), 0u);  // nothing of a destroyed window stays listed
}

TEST_F(WindowBase, DeactivationReportsToTheCallerHoweverItHappens) {
  engine::SceneObject* callerObject = rt.CreateObject("caller");
  auto* caller = callerObject->AddComponent<Listener>();
  engine::SceneObject* parent = rt.CreateObject("parent");
  engine::SceneObject* o = rt.CreateObject("w", parent);
  auto* w = o->AddComponent<PlainWindow>();
  w->Set({}, callerObject);
  o->SetActive(false);
  o->SetActive(true);
  parent->SetActive(false);  // the parent going also closes the window
  // One report comes from the direct deactivation and one from the parent's. In the second case
  // the window's own active flag was never touched.
  EXPECT_EQ(caller->closes, (std::vector<engine::SceneObject*>{o, o}));
}

TEST_F(WindowBase, CloseAllReachesHiddenModalWindowsToo) {
  engine::SceneObject* o = rt.CreateObject("w");
  auto* anim = o->AddComponent<TMBUIOpenCloseAnimation>();
  anim->closeEvent = TMBUIOpenCloseAnimation::CloseEvent::DisableAfterClose;
  auto* w = o->AddComponent<PlainWindow>();
  Step();  // started
  router().evt_AllWindowsClose.Fire();
  // The window counts as inactive as soon as the event has fired; its object is checked only after
  // one more frame, when the close has run its course.
  EXPECT_FALSE(w->Active());
  EXPECT_TRUE(anim->closed());
  Step();
  EXPECT_FALSE(o->active_self());
  o->DestroyImmediate();
  router().evt_AllWindowsClose.Fire();  // the destroyed window unregistered: nothing breaks
}

TEST_F(WindowBase, CloseEventsAfterTheCloseClip) {
  using CE = TMBUIOpenCloseAnimation::CloseEvent;
  struct Case {
    CE event;
    bool activeAfter, destroyed;
    int unloads;
  };
  // None leaves the object active, DisableAfterClose hides it and DestroyAfterClose removes it.
  // Only the last asks for unused assets to be unloaded, and just once.
  for (const Case& c : {Case{CE::None, true, false, 0}, Case{CE::DisableAfterClose, false, false, 0},
                        Case{CE::DestroyAfterClose, false, true, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.event));
    struct Sink : TMBSubscriber {
      int n = 0;
      void On() { ++n; }
    } sink;
    router().evt_RequireUnloadUnusedAssets.Register({&sink, &Sink::On});
    engine::SceneObject* o = rt.CreateObject("w");
    auto* listener = o->AddComponent<Listener>();
    o->AddComponent<TMBUIOpenCloseAnimation>()->closeEvent = c.event;
    // Lets the test ask whether the object still exists, which a raw pointer could not tell after
    // the destroy case.
    engine::ObjectRef<engine::SceneObject> ref(o);
    Step();  // started
    TMBUIOpenCloseAnimation::Close(o);
    // Close only begins the closing; OnClose arrives with the next frame.
    EXPECT_EQ(listener->onClose, 0);
    Step();
    // The listener sits on the window's object, so in the destroy case it may be gone by now and
    // must not be read.
    if (!c.destroyed) {
      EXPECT_EQ(listener->onClose, 1);
    }
    Step();
    EXPECT_EQ(static_cast<bool>(ref), !c.destroyed);
    if (ref) {
      EXPECT_EQ(ref->active_self(), c.activeAfter);
    }
    EXPECT_EQ(sink.n, c.unloads);
    // The sink lives for one round of the loop, so its handler is taken off before the next round
    // registers a new one.
    router().evt_RequireUnloadUnusedAssets.UnRegister({&sink, &Sink::On});
  }
}

TEST_F(WindowBase, CloseWithoutTheComponentLeavesTheObjectAndOpenSendsOnOpen) {
  engine::SceneObject* o = rt.CreateObject("w");
  auto* listener = o->AddComponent<Listener>();
  // Without the animation component there is nothing to play, so Close neither hides the object
  // nor sends OnClose, even after two frames. Open, below, still activates the object and sends
  // OnOpen.
  TMBUIOpenCloseAnimation::Close(o);
  Step(2);
  EXPECT_TRUE(o->active_self());
  EXPECT_EQ(listener->onClose, 0);
  o->SetActive(false);
  TMBUIOpenCloseAnimation::Open(o);
  EXPECT_TRUE(o->active_self());
  EXPECT_EQ(listener->onOpen, 1);
}

TEST_F(WindowBase, PopupBlocksTheWorldWhileVisible) {
  TMBControllerCamera* camera = AddWorldCamera();
  struct Sink : TMBSubscriber {
    int activated = 0, deactivated = 0;
    void On(engine::SceneObject*, const std::shared_ptr<TMBPopupClosure>&) { ++activated; }
    void Off(engine::SceneObject*) { ++deactivated; }
  } sink;
  router().evt_PopupActivated.Register({&sink, &Sink::On});
  router().evt_PopupDeactivated.Register({&sink, &Sink::Off});
  // Fixes the screen size for the collider check: the popup's collider must come out 1280 wide,
  // twice the 640.
  engine::Application::SetScreenSize(640, 960);

  // Both rounds must block and restore the house's input, but the activated and deactivated events
  // are sent only for a popup that has a closure.
  for (bool withClosure : {false, true}) {
    SCOPED_TRACE(withClosure);
    sink.activated = sink.deactivated = 0;
    engine::SceneObject* o = rt.CreateObject("popup");
    auto* popup = o->AddComponent<TMBUIPopupBase>();
    EXPECT_FALSE(o->active_self());  // made invisible when created
    if (withClosure) popup->closure = std::make_shared<TMBPopupClosure>([] {});
    popup->MakeInVisible();  // already inactive: no event
    EXPECT_EQ(sink.deactivated, 0);
    popup->MakeVisible();
    EXPECT_TRUE(o->active_self());
    EXPECT_FALSE(camera->IsProcessInput()) << "the house takes no touches under the popup";
    ASSERT_NE(o->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_FLOAT_EQ(o->GetComponent<engine::BoxCollider>()->size().x, 1280);
    EXPECT_FLOAT_EQ(o->transform().local_position().z, -60);
    popup->MakeInVisible();
    // Hiding has to undo what showing did: the collider goes and, with or without a closure, the
    // camera takes input again.
    EXPECT_EQ(o->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_EQ(sink.activated, withClosure ? 1 : 0);
    EXPECT_EQ(sink.deactivated, withClosure ? 1 : 0);
    EXPECT_TRUE(camera->IsProcessInput());
  }
}

}  // namespace
}  // namespace tmb::windows_test
