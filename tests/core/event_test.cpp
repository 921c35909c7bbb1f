/*
 * Checks how an event's handler chain behaves on firing, re-registration, removal, changes made
 * from inside a handler, exceptions, and handlers whose owner is gone. Listeners append their
 * names to a Log shared through a pointer, so comparing the log after Fire shows which handlers
 * ran and in what order. SelfRemover and Thrower disturb the chain from within a dispatch, and a
 * second Fire then shows what state the chain was left in.
 */
#include "core/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {
namespace {

using Log = std::vector<std::string>;

// Each handler leaves a different mark: a listener named "A" logs "A", "A!", "A-7" for the value
// -7, or "A:hello" for the text.
struct Listener : TMBSubscriber {
  Listener(std::string n, Log* l) : name(std::move(n)), log(l) {}
  void OnFire() { log->push_back(name); }
  void OnOther() { log->push_back(name + "!"); }
  void OnValue(int v) { log->push_back(name + std::to_string(v)); }
  void OnText(const std::string& s) { log->push_back(name + ":" + s); }
  std::string name;
  Log* log;
};

using Ev = TMBEvent<>;

TEST(GameEvent, FireWithoutHandlersReturnsFalse) {
  Ev ev;
  EXPECT_FALSE(ev.Fire());
  TMBEvent<int, std::string> ev2;
  EXPECT_FALSE(ev2.Fire(1, "x"));
}

// Registering a handler that is already in the chain succeeds and moves it to the end, so A, B, C
// becomes B, C, A. The count stays 3, and the handler still runs once per firing.
TEST(GameEvent, CallsInRegistrationOrderAndReRegisterMovesToEnd) {
  Log log;
  Listener a("A", &log), b("B", &log), c("C", &log);
  Ev ev;
  EXPECT_TRUE(ev.Register({&a, &Listener::OnFire}));
  ev.Register({&b, &Listener::OnFire});
  ev.Register({&c, &Listener::OnFire});
  EXPECT_TRUE(ev.Fire());
  EXPECT_EQ(log, (Log{"A", "B", "C"}));
  log.clear();
  EXPECT_TRUE(ev.Register({&a, &Listener::OnFire}));
  ev.Fire();
  EXPECT_EQ(log, (Log{"B", "C", "A"}));
  EXPECT_EQ(ev.HandlerCount(), 3u);
}

TEST(GameEvent, NoHandlerIsRefused) {
  Log log;
  Listener a("A", &log);
  Ev ev;
  EXPECT_FALSE(ev.Register(Ev::Delegator{}));
  // A bare nullptr carries no class type, so the cast supplies the Listener* that goes with the
  // method pointer.
  EXPECT_FALSE(ev.Register({static_cast<Listener*>(nullptr), &Listener::OnFire}));
  EXPECT_FALSE(ev.Fire());
  ev.Register({&a, &Listener::OnFire});
  EXPECT_FALSE(ev.UnRegister(Ev::Delegator{}));
  EXPECT_EQ(ev.HandlerCount(), 1u);
}

// UnRegister returns true even when it finds nothing to remove. False means an empty chain or an
// empty delegator, so HandlerCount is what tells whether anything was taken out.
TEST(GameEvent, UnRegisterResults) {
  Log log;
  Listener a("A", &log), b("B", &log);
  Ev ev;
  EXPECT_FALSE(ev.UnRegister({&a, &Listener::OnFire}));  // empty chain
  ev.Register({&a, &Listener::OnFire});
  EXPECT_TRUE(ev.UnRegister({&b, &Listener::OnFire}));   // not registered: true, no change
  EXPECT_TRUE(ev.UnRegister({&a, &Listener::OnOther}));  // same object, other method
  EXPECT_EQ(ev.HandlerCount(), 1u);
  // A handler built anew from the same object and method removes the registered one.
  EXPECT_TRUE(ev.UnRegister(Ev::Delegator(&a, &Listener::OnFire)));
  EXPECT_EQ(ev.HandlerCount(), 0u);
  EXPECT_FALSE(ev.Fire());
}

TEST(GameEvent, PayloadPassedUnchanged) {
  Log log;
  Listener a("A", &log);
  TMBEvent<int> ev;
  TMBEvent<std::string> text;
  ev.Register({&a, &Listener::OnValue});
  text.Register({&a, &Listener::OnText});
  ev.Fire(-7);
  text.Fire("hello");
  EXPECT_EQ(log, (Log{"A-7", "A:hello"}));
}

// The handlers use ev, log and, where needed, late without a null check, so a test sets these
// before the first firing.
struct SelfRemover : TMBSubscriber {
  Ev* ev = nullptr;
  Log* log = nullptr;
  std::string name;
  Listener* late = nullptr;
  void RemoveSelf() {
    log->push_back(name);
    ev->UnRegister({this, &SelfRemover::RemoveSelf});
  }
  void AddLate() {
    log->push_back(name);
    ev->Register({late, &Listener::OnFire});
  }
  void RemoveNext() {
    log->push_back(name);
    ev->UnRegister({late, &Listener::OnFire});
  }
  void Refire() {
    log->push_back(name);
    // Removal comes before the nested Fire; otherwise that firing would call Refire again and
    // recurse without end.
    ev->UnRegister({this, &SelfRemover::Refire});
    ev->Fire();
  }
};

TEST(GameEvent, ChangesDuringDispatchApplyToNextFiring) {
  Log log;
  Ev ev;
  Listener after("B", &log), late("L", &log);
  SelfRemover self;
  self.ev = &ev;
  self.log = &log;
  self.name = "S";
  self.late = &late;
  ev.Register({&self, &SelfRemover::RemoveSelf});
  ev.Register({&after, &Listener::OnFire});
  // Same object but another method, so this is a separate entry in the chain, and "S" appears
  // twice in the log.
  ev.Register({&self, &SelfRemover::AddLate});
  ev.Fire();
  // Self-removal does not stop the handlers after it; the late one waits for the next firing.
  EXPECT_EQ(log, (Log{"S", "B", "S"}));
  log.clear();
  // Taken out so that the second firing logs just the listeners "B" and "L".
  ev.UnRegister({&self, &SelfRemover::AddLate});
  ev.Fire();
  EXPECT_EQ(log, (Log{"B", "L"}));
}

// A dispatch works over the chain as it stood when Fire was called. Removing a live handler midway
// therefore does not silence it until the next firing.
TEST(GameEvent, HandlerRemovedByEarlierHandlerStillRunsInThatDispatch) {
  Log log;
  Ev ev;
  Listener victim("V", &log);
  SelfRemover killer;
  killer.ev = &ev;
  killer.log = &log;
  killer.name = "K";
  killer.late = &victim;
  ev.Register({&killer, &SelfRemover::RemoveNext});
  ev.Register({&victim, &Listener::OnFire});
  ev.Fire();
  EXPECT_EQ(log, (Log{"K", "V"}));
  log.clear();
  ev.Fire();
  EXPECT_EQ(log, (Log{"K"}));
}

// The nested firing sees a chain holding just b and logs the first "B". The outer dispatch then
// goes on with its own chain and logs the second.
TEST(GameEvent, NestedFiringRunsCompleteDispatchOverCurrentChain) {
  Log log;
  Ev ev;
  Listener b("B", &log);
  SelfRemover r;
  r.ev = &ev;
  r.log = &log;
  r.name = "R";
  ev.Register({&r, &SelfRemover::Refire});
  ev.Register({&b, &Listener::OnFire});
  ev.Fire();
  EXPECT_EQ(log, (Log{"R", "B", "B"}));
}

struct Thrower : TMBSubscriber {
  bool armed = true;
  void Throw() {
    if (armed) throw std::runtime_error("boom");
  }
};

// The exception leaves Fire and the handlers behind the thrower are skipped for that firing. No
// registration is lost: once disarmed, the same chain runs through to "C".
TEST(GameEvent, ThrowingHandlerEndsDispatchAndChainSurvives) {
  Log log;
  Ev ev;
  Listener a("A", &log), c("C", &log);
  Thrower t;
  ev.Register({&a, &Listener::OnFire});
  ev.Register({&t, &Thrower::Throw});
  ev.Register({&c, &Listener::OnFire});
  EXPECT_THROW(ev.Fire(), std::runtime_error);
  EXPECT_EQ(log, (Log{"A"}));
  t.armed = false;
  log.clear();
  EXPECT_TRUE(ev.Fire());
  EXPECT_EQ(log, (Log{"A", "C"}));
}

TEST(GameEvent, DestroyedSubscriberIsNeverCalled) {
  Log log;
  Ev ev;
  Listener keep("K", &log);
  auto gone = std::make_unique<Listener>("G", &log);
  ev.Register({gone.get(), &Listener::OnFire});
  ev.Register({&keep, &Listener::OnFire});
  gone.reset();  // forgot to unregister
  EXPECT_TRUE(ev.Fire());
  EXPECT_EQ(log, (Log{"K"}));
  EXPECT_EQ(ev.HandlerCount(), 1u);
  // The dead entry is dropped at the next change of the chain.
  Listener other("O", &log);
  ev.Register({&other, &Listener::OnFire});
  log.clear();
  ev.Fire();
  EXPECT_EQ(log, (Log{"K", "O"}));
}

// Both objects log "X", so the number of entries tells them apart. Had the copy taken over the
// original's identity, destroying the original would have silenced it too.
TEST(GameEvent, CopiedSubscriberIsADifferentSubscriber) {
  Log log;
  Ev ev;
  auto original = std::make_unique<Listener>("X", &log);
  Listener copy = *original;
  ev.Register({original.get(), &Listener::OnFire});
  ev.Register({&copy, &Listener::OnFire});
  original.reset();
  ev.Fire();
  EXPECT_EQ(log, (Log{"X"}));  // only the copy ran
}

// This handler owner is an engine component and does not derive from TMBSubscriber. The calls
// pointer must be set before the first firing.
class ListeningComponent : public engine::ComponentOf<ListeningComponent> {
 public:
  void OnFire() { ++*calls; }
  int* calls = nullptr;
};

TEST(GameEvent, DestroyedEngineComponentIsNeverCalled) {
  engine::Runtime runtime;
  int calls = 0;
  Ev ev;
  auto* object = runtime.CreateObject("Listener");
  auto* listener = object->AddComponent<ListeningComponent>();
  listener->calls = &calls;
  ev.Register({listener, &ListeningComponent::OnFire});
  ev.Fire();
  EXPECT_EQ(calls, 1);
  runtime.DestroyImmediate(object);
  ev.Fire();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ev.HandlerCount(), 0u);
}

// A free function has no object to count in, so the total is global, and the test resets it before
// use.
int g_calls = 0;
void FreeHandler(int v) {
  g_calls += v;
}

TEST(GameEvent, FreeFunctionsCompareByFunction) {
  TMBEvent<int> ev;
  g_calls = 0;
  ev.Register(TMBEvent<int>::Delegator(&FreeHandler));
  ev.Register(TMBEvent<int>::Delegator(&FreeHandler));
  // One call adds 2. If the second registration had made a second entry, the total would be 4.
  ev.Fire(2);
  EXPECT_EQ(g_calls, 2);
  ev.UnRegister(TMBEvent<int>::Delegator(&FreeHandler));
  EXPECT_FALSE(ev.Fire(2));
}

}  // namespace
}  // namespace tmb
