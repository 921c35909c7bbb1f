// Touch targets: which touches count as a tap, a touch-down or a touch elsewhere, and what the listener
// is told, driven through the router's touched-object event as the input controller fires it.

#include "world/base/touch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/application.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace tmb::testing {
namespace {

using engine::TouchPhase;

// Notes every message it gets, with the argument's object.
class TouchLog : public engine::ComponentOf<TouchLog> {
 public:
  // These message names must equal the handler strings that Tappable sets, because the touch
  // reaches its listener by name alone. A null argument is logged as "-", so a lost object fails a
  // comparison instead of crashing the test.
  TouchLog() {
    AnswerMessage("Down", &TouchLog::Down);
    AnswerMessage("Tap", &TouchLog::Tap);
    AnswerMessage("Other", &TouchLog::Other);
  }
  void Down(engine::SceneObject* o) { seen.push_back("down:" + (o ? o->name() : "-")); }
  void Tap(engine::SceneObject* o) { seen.push_back("tap:" + (o ? o->name() : "-")); }
  void Other(engine::SceneObject* o) { seen.push_back("other:" + (o ? o->name() : "-")); }
  std::vector<std::string> seen;
};

class TouchTest : public ::testing::Test {
 protected:
  // Global state is reset before the runtime is made, so the router comes from a fresh binder that
  // holds no handlers from an earlier test.
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    rt_ = std::make_unique<engine::Runtime>();
    router_ = TMBGlobalBinder::instance()->router();
  }
  // The runtime goes first: touches that are still registered are then destroyed while the binder
  // and its router exist to unregister from.
  void TearDown() override {
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  // An object with a collider and a touch whose listener is the object itself.
  TMBTouch* Tappable(const std::string& name, engine::SceneObject* parent = nullptr) {
    // The fields are set after the component is added, and a test may still change them until the
    // first Step, which starts the touch. Without that Step the touch has not registered with the
    // router and hears nothing.
    engine::SceneObject* o = rt_->CreateObject(name);
    if (parent) o->transform().SetParent(&parent->transform(), false);
    o->AddComponent<engine::BoxCollider>();
    auto* t = o->AddComponent<TMBTouch>();
    t->touchMeBeganHandler = "Down";
    t->touchMeHandler = "Tap";
    t->touchOtherHandler = "Other";
    o->AddComponent<TouchLog>();
    return t;
  }
  // Handlers run inside Fire, so a test can read the log straight after it without another Step.
  void Touch(engine::SceneObject* o, TouchPhase phase) { router_->evt_GameObjectTouched.Fire(o, phase); }
  static const std::vector<std::string>& Seen(TMBTouch* t) { return t->GetComponent<TouchLog>()->seen; }

  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalEventRouter* router_ = nullptr;
};

struct Sequence {
  const char* name;
  std::vector<std::pair<int, TouchPhase>> events;  // 0: the object, 1: another, 2: nothing
  std::vector<std::string> seen;
};

TEST_F(TouchTest, TapsTouchDownsAndTouchesElsewhere) {
  // A tap needs a began on the object and an ended on it, with no move elsewhere between them. A
  // cancelled phase does not disarm it: began, cancelled, ended still logs "down:A" and then
  // "tap:A". The tap itself does disarm it, so a second ended adds nothing.
  const std::vector<Sequence> cases = {
      {"down and up on it", {{0, TouchPhase::kBegan}, {0, TouchPhase::kEnded}}, {"down:A", "tap:A"}},
      {"moved onto another object cancels",
       {{0, TouchPhase::kBegan}, {1, TouchPhase::kMoved}, {0, TouchPhase::kEnded}},
       {"down:A"}},
      {"moved off onto nothing cancels",
       {{0, TouchPhase::kBegan}, {2, TouchPhase::kMoved}, {0, TouchPhase::kEnded}},
       {"down:A"}},
      {"moves and holds on it keep the tap",
       {{0, TouchPhase::kBegan},
        {0, TouchPhase::kMoved},
        {0, TouchPhase::kStationary},
        {0, TouchPhase::kEnded}},
       {"down:A", "tap:A"}},
      {"ended without a began", {{0, TouchPhase::kEnded}}, {}},
      {"cancelled on it",
       {{0, TouchPhase::kBegan}, {0, TouchPhase::kCanceled}, {0, TouchPhase::kEnded}},
       {"down:A", "tap:A"}},
      {"began elsewhere", {{1, TouchPhase::kBegan}, {0, TouchPhase::kEnded}}, {"other:A"}},
      {"began on nothing", {{2, TouchPhase::kBegan}}, {"other:A"}},
      {"one tap only",
       {{0, TouchPhase::kBegan}, {0, TouchPhase::kEnded}, {0, TouchPhase::kEnded}},
       {"down:A", "tap:A"}},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.name);
    // New objects for each case give an empty log and a clear began flag; nothing carries over
    // from the sequence before.
    TMBTouch* a = Tappable("A");
    engine::SceneObject* b = rt_->CreateObject("B");
    b->AddComponent<engine::BoxCollider>();
    rt_->Step();
    for (auto [who, phase] : c.events) Touch(who == 0 ? &a->object() : who == 1 ? b : nullptr, phase);
    EXPECT_EQ(Seen(a), c.seen);
    // After a finished tap (two messages) or a lone ended (none) the began flag must be clear.
    // With exactly one message logged, either value passes.
    EXPECT_FALSE(a->bTouchBegan && c.seen.size() != 1);
    // Destroyed at once, so this case's touch no longer listens to the router when the next case
    // fires.
    rt_->DestroyImmediate(&a->object());
    rt_->DestroyImmediate(b);
  }
}

TEST_F(TouchTest, EveryOtherTouchHearsATouchDownElsewhere) {
  TMBTouch* a = Tappable("A");
  TMBTouch* b = Tappable("B");
  TMBTouch* c = Tappable("C");
  rt_->Step();
  // A began on B is a touch-down for B and a touch elsewhere for both others, each told with its
  // own object and not with B.
  Touch(&b->object(), TouchPhase::kBegan);
  EXPECT_EQ(Seen(a), std::vector<std::string>{"other:A"});
  EXPECT_EQ(Seen(b), std::vector<std::string>{"down:B"});
  EXPECT_EQ(Seen(c), std::vector<std::string>{"other:C"});
}

TEST_F(TouchTest, ChildrenCountOnlyThroughTheirColliders) {
  TMBTouch* parent = Tappable("Parent");
  engine::SceneObject* withCollider = rt_->CreateObject("Hit");
  withCollider->transform().SetParent(&parent->object().transform(), false);
  withCollider->AddComponent<engine::BoxCollider>();
  engine::SceneObject* bare = rt_->CreateObject("Bare");
  bare->transform().SetParent(&parent->object().transform(), false);
  engine::SceneObject* hidden = rt_->CreateObject("Hidden");
  hidden->transform().SetParent(&parent->object().transform(), false);
  hidden->AddComponent<engine::BoxCollider>();
  // The collider is there but its object is inactive, which must rule it out just as the missing
  // collider rules out Bare.
  hidden->SetActive(false);
  rt_->Step();
  EXPECT_TRUE(parent->CheckIsMe(&parent->object()));
  EXPECT_TRUE(parent->CheckIsMe(withCollider));
  EXPECT_FALSE(parent->CheckIsMe(bare));
  EXPECT_FALSE(parent->CheckIsMe(hidden));
  EXPECT_FALSE(parent->CheckIsMe(nullptr));
  // The tap on the child is reported with the touch's own object.
  Touch(withCollider, TouchPhase::kBegan);
  Touch(withCollider, TouchPhase::kEnded);
  EXPECT_EQ(Seen(parent), (std::vector<std::string>{"down:Parent", "tap:Parent"}));

  // The flag is read at the time of the touch, so switching it off after the start works: the same
  // child now counts as elsewhere.
  parent->includeChild = false;
  EXPECT_TRUE(parent->CheckIsMe(&parent->object()));
  EXPECT_FALSE(parent->CheckIsMe(withCollider));
  Touch(withCollider, TouchPhase::kBegan);
  EXPECT_EQ(Seen(parent).back(), "other:Parent");

  // Without a collider of its own an object is not itself a target.
  engine::SceneObject* plain = rt_->CreateObject("Plain");
  auto* t = plain->AddComponent<TMBTouch>();
  EXPECT_FALSE(t->CheckIsMe(plain));
}

TEST_F(TouchTest, TheListenerIsNamedOrTheOwnObject) {
  engine::SceneObject* named = rt_->CreateObject("Listener");
  named->AddComponent<TouchLog>();
  TMBTouch* a = Tappable("A");
  a->listenerObjectName = "Listener";
  TMBTouch* b = Tappable("B");
  b->listenerObjectName = "Nobody";
  rt_->Step();
  // The name is looked up when the touch starts. "Nobody" matches no object, so B falls back to
  // its own object rather than having no listener.
  EXPECT_EQ(a->listener.get(), named);
  EXPECT_EQ(b->listener.get(), &b->object());
  Touch(&a->object(), TouchPhase::kBegan);
  Touch(&a->object(), TouchPhase::kEnded);
  // The log sits on Listener, yet the argument is still the touch's object, hence "down:A".
  EXPECT_EQ(named->GetComponent<TouchLog>()->seen, (std::vector<std::string>{"down:A", "tap:A"}));
  EXPECT_EQ(Seen(b), std::vector<std::string>{"other:B"});
}

TEST_F(TouchTest, EmptyNamesSendNothingAndAnUnstartedTouchUnregistersNothing) {
  TMBTouch* a = Tappable("A");
  a->touchMeBeganHandler.clear();
  a->touchOtherHandler.clear();
  rt_->Step();
  Touch(nullptr, TouchPhase::kBegan);
  // The cleared names silence two messages but not the state behind them: the began still arms the
  // tap, so "tap:A" arrives on the ended.
  Touch(&a->object(), TouchPhase::kBegan);
  Touch(&a->object(), TouchPhase::kEnded);
  EXPECT_EQ(Seen(a), std::vector<std::string>{"tap:A"});

  engine::SceneObject* late = rt_->CreateObject("Late");
  late->AddComponent<TMBTouch>();
  rt_->DestroyImmediate(late);  // destroyed before it started: nothing to unregister, no error
  // Firing again would reach any registration the destroyed touch had left behind.
  Touch(nullptr, TouchPhase::kBegan);
  EXPECT_EQ(Seen(a), std::vector<std::string>{"tap:A"});
}

}  // namespace
}  // namespace tmb::testing
