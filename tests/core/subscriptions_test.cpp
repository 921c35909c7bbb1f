/*
 * Checks the holder that remembers which handlers an object registered on which events, so that
 * one Clear(), or the holder's own end, removes them all. Handlers go in through On(), the events
 * are fired, and the tests compare logs and handler counts before and after. They also cover both
 * orders of ending, listener first and event first, and clearing from inside a running dispatch.
 */
#include "core/subscriptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "engine/component.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {
namespace subscriptions_test {
namespace {

using Log = std::vector<std::string>;

struct Listener : TMBSubscriber {
  explicit Listener(Log* l) : log(l) {}
  void OnFire() { log->push_back("fire"); }
  void OnValue(int v) { log->push_back("value " + std::to_string(v)); }
  void OnText(const std::string& s) { log->push_back("text " + s); }
  Log* log;
  // A member of the listener, so its registrations end when the listener does.
  TMBSubscriptions subscriptions;
};

// A free function has no object to carry a log, so it writes through this pointer, which a test
// must set before firing.
Log* freeLog = nullptr;
void FreeHandler(int v) {
  freeLog->push_back("free " + std::to_string(v));
}

TEST(Subscriptions, ClearingRemovesEveryHandlerItRegistered) {
  Log log;
  Listener a(&log);
  TMBEvent<> fire;
  TMBEvent<int> value;
  TMBEvent<std::string> text;
  freeLog = &log;
  // On() returns the holder, so calls chain. It takes an object with a method, a ready delegator
  // or a plain function, and handlers of one event run in the order they were added: "value 3"
  // before "free 3".
  a.subscriptions.On(fire, &a, &Listener::OnFire)
      .On(value, &a, &Listener::OnValue)
      .On(text, {&a, &Listener::OnText})
      .On(value, &FreeHandler);
  EXPECT_EQ(a.subscriptions.size(), 4u);
  fire.Fire();
  value.Fire(3);
  text.Fire("x");
  EXPECT_EQ(log, (Log{"fire", "value 3", "free 3", "text x"}));

  a.subscriptions.Clear();
  EXPECT_TRUE(a.subscriptions.empty());
  EXPECT_EQ(fire.HandlerCount() + value.HandlerCount() + text.HandlerCount(), 0u);
  // Fire() returns false when no handler is left to call.
  EXPECT_FALSE(value.Fire(4));
}

TEST(Subscriptions, ARefusedHandlerIsNotHeld) {
  TMBEvent<> fire;
  TMBSubscriptions s;
  s.On(fire, TMBEvent<>::Delegator{});
  // A null object is refused like an empty delegator, and the holder keeps no record that a later
  // Clear() would try to remove.
  s.On(fire, static_cast<Listener*>(nullptr), &Listener::OnFire);
  EXPECT_TRUE(s.empty());
}

TEST(Subscriptions, TheHolderEndsWithItsSubscriberAndOthersStay) {
  Log log, other;
  TMBEvent<int> value;
  Listener stays(&other);
  stays.subscriptions.On(value, &stays, &Listener::OnValue);
  {
    Listener goes(&log);
    goes.subscriptions.On(value, &goes, &Listener::OnValue);
    EXPECT_EQ(value.HandlerCount(), 2u);
  }
  EXPECT_EQ(value.HandlerCount(), 1u);
  value.Fire(1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(other, (Log{"value 1"}));
}

TEST(Subscriptions, AnEventThatEndsFirstIsLeftAlone) {
  Log log;
  Listener a(&log);
  {
    // Held by pointer inside the block so that the router is destroyed while the listener's holder
    // still records one of its events.
    auto router = std::make_unique<TMBGlobalEventRouter>();
    a.subscriptions.On(router->evt_SceneLoadingEnded, &a, &Listener::OnFire);
    router->evt_SceneLoadingEnded.Fire();
  }
  // The router went with its events; clearing must not touch them.
  a.subscriptions.Clear();
  EXPECT_EQ(log, (Log{"fire"}));
}

TEST(Subscriptions, ClearingDuringADispatchChangesTheNextFiringOnly) {
  struct SelfClearing : TMBSubscriber {
    void OnFire() {
      ++calls;
      subscriptions.Clear();
    }
    int calls = 0;
    TMBSubscriptions subscriptions;
  };
  TMBEvent<> fire;
  SelfClearing first, second;
  first.subscriptions.On(fire, &first, &SelfClearing::OnFire);
  second.subscriptions.On(fire, &second, &SelfClearing::OnFire);
  // Each handler clears only its own holder. Both still run once in this dispatch, and the next
  // Fire() finds nobody.
  fire.Fire();
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1) << "the running dispatch walks the chain as it began";
  EXPECT_FALSE(fire.Fire());
}

// An engine component destroyed before its memory is freed: its handlers stop at once, and the holder
// it clears in OnDestroy leaves the events clean.
class Watcher : public engine::ComponentOf<Watcher> {
 public:
  std::string TypeName() const override { return "Watcher"; }
  void OnValue(int v) { seen.push_back(v); }
  // Reads event without a check, so the pointer must be set before the component wakes.
  void Awake() override { subscriptions.On(*event, this, &Watcher::OnValue); }
  void OnDestroy() override { subscriptions.Clear(); }
  TMBEvent<int>* event = nullptr;
  std::vector<int> seen;
  TMBSubscriptions subscriptions;
};

TEST(Subscriptions, AComponentSubscribesWhenItWakesAndLeavesWhenDestroyed) {
  engine::Runtime rt;
  TMBEvent<int> value;
  engine::SceneObject* o = rt.CreateObject("Watcher");
  // An inactive object puts off Awake(), which leaves time to set event. Activating it then runs
  // Awake() and subscribes.
  o->SetActive(false);
  Watcher* w = o->AddComponent<Watcher>();
  w->event = &value;
  o->SetActive(true);
  value.Fire(1);
  EXPECT_EQ(w->seen, (std::vector<int>{1}));
  rt.DestroyImmediate(o);
  EXPECT_EQ(value.HandlerCount(), 0u);
  EXPECT_FALSE(value.Fire(2));
}

}  // namespace
}  // namespace subscriptions_test
}  // namespace tmb
