/*
 * Steps a Runtime frame by frame and compares the callbacks its components receive, in order, with
 * a written list. Recorder components append entries such as a.Awake to the shared Journal, and
 * Take returns what has gathered and empties it, so an expectation covers just the events since
 * the last Take. Callbacks like on_update let a test create, disable or destroy things in the
 * middle of a frame. In the order pinned here a frame runs fixed steps, then pending Starts,
 * updates, late updates and last the queued destructions.
 */
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "tests/engine/recorder.h"

namespace engine {
namespace {

using testing::Journal;
using testing::Recorder;
using Events = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  // With a fixed step equal to the length of Frame, a frame holds one fixed step.
  LifecycleTest() { rt.time().set_fixed_delta_time(0.02f); }
  Recorder* Make(const std::string& id, SceneObject* parent = nullptr) {
    SceneObject* o = rt.CreateObject(id, parent);
    return o->AddComponent<Recorder>(&journal, id);
  }
  void Frame() { rt.StepFor(0.02); }

  Journal journal;  // outlives the runtime, whose teardown still records
  // Members are destroyed in reverse order of declaration, so this must stay below the journal.
  Runtime rt;
};

TEST_F(LifecycleTest, OrderFromCreationToDestruction) {
  Recorder* a = Make("a");
  EXPECT_EQ(journal.Take(), (Events{"a.Awake", "a.OnEnable"}));
  Frame();  // not started yet when the fixed step runs
  EXPECT_EQ(journal.Take(), (Events{"a.Start", "a.Update", "a.LateUpdate"}));
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  a->set_enabled(false);
  EXPECT_EQ(journal.Take(), (Events{"a.OnDisable"}));
  Frame();
  EXPECT_TRUE(journal.Take().empty());
  a->set_enabled(true);
  EXPECT_EQ(journal.Take(), (Events{"a.OnEnable"}));  // no second Awake or Start
  a->object().SetActive(false);
  a->object().SetActive(true);
  EXPECT_EQ(journal.Take(), (Events{"a.OnDisable", "a.OnEnable"}));
  // The raw pointer dangles once the object is gone; the ObjectRef turns false instead and can
  // still be asked.
  ObjectRef<Recorder> ref(a);
  a->object().Destroy();
  EXPECT_TRUE(ref);  // still there until the end of the frame
  Frame();
  EXPECT_EQ(journal.Take(),
            (Events{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(ref);
}

// Awake needs an active object, OnEnable also an enabled component, and Start comes in the first
// frame that finds both.
TEST_F(LifecycleTest, AwakeWaitsForActivationAndStartForEnable) {
  SceneObject* parent = rt.CreateObject("p");
  parent->SetActive(false);
  Recorder* c = Make("c", parent);
  c->set_enabled(false);
  EXPECT_TRUE(journal.Take().empty());  // inactive: no Awake yet
  parent->SetActive(true);
  EXPECT_EQ(journal.Take(), (Events{"c.Awake"}));  // disabled: no OnEnable
  Frame();
  EXPECT_TRUE(journal.Take().empty());  // disabled components never start
  c->set_enabled(true);
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
  // Destroying a component that never woke sends nothing.
  SceneObject* dormant = rt.CreateObject("d");
  // Deactivated before the component is added; otherwise Awake would run inside AddComponent.
  dormant->SetActive(false);
  ObjectRef<Recorder> d = dormant->AddComponent<Recorder>(&journal, "d");
  DestroyImmediate(dormant);
  EXPECT_FALSE(d);
  EXPECT_TRUE(journal.Take().empty());
}

// A window whose Awake instantiates a template (its own build inside the build that made the window):
// the inner build wakes only its own objects, and the window is enabled once its Awake is over.
TEST_F(LifecycleTest, ABuildBegunInAnAwakeLeavesTheOuterBuildWaiting) {
  rt.PushDeferredActivation();
  Recorder* x = Make("x");
  Make("z");
  // This can still be set in time because the open build holds back the Awake that Make would
  // otherwise trigger at once.
  x->on_awake = [&](Recorder&) {
    rt.PushDeferredActivation();
    Make("y");
    rt.PopDeferredActivation();
    journal.Add("x.AwakeEnd");
  };
  EXPECT_TRUE(journal.Take().empty());
  rt.PopDeferredActivation();
  // x is woken and enabled before z is touched, and the inner pop must not wake z, which still
  // waits in the outer build.
  EXPECT_EQ(journal.Take(), (Events{"x.Awake", "y.Awake", "y.OnEnable", "x.AwakeEnd", "x.OnEnable", "z.Awake",
                                    "z.OnEnable"}));
  // Later builds start from an empty waiting list.
  rt.PushDeferredActivation();
  Make("w");
  rt.PopDeferredActivation();
  EXPECT_EQ(journal.Take(), (Events{"w.Awake", "w.OnEnable"}));
}

TEST_F(LifecycleTest, CreatedDuringUpdateStartsNextFrame) {
  Recorder* a = Make("a");
  Recorder* b = nullptr;
  Frame();
  journal.Take();
  a->on_update = [&](Recorder&) {
    // b wakes inside Make but has missed this frame's Starts, so its Start and Update come a frame
    // later. It gets no FixedUpdate in that frame, as the fixed step runs before the Starts. The
    // guard keeps later updates of a from making another.
    if (!b) b = Make("b");
  };
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"a.FixedUpdate", "a.Update", "b.Awake", "b.OnEnable", "a.LateUpdate"}));
  Frame();
  EXPECT_EQ(journal.Take(),
            (Events{"a.FixedUpdate", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, AddedDuringStartStartsSameFrame) {
  Recorder* a = Make("a");
  // The Start pass picks up components added while it runs, so a2 is started and updated in the
  // same frame, unlike one created during Update.
  a->on_start = [&](Recorder& self) { self.object().AddComponent<Recorder>(&journal, "a2"); };
  journal.Take();
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"a.Start", "a2.Awake", "a2.OnEnable", "a2.Start", "a.Update", "a2.Update",
                                    "a.LateUpdate", "a2.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyAndDisableDuringUpdate) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  Recorder* c = Make("c");
  Recorder* d = Make("d");
  Frame();
  journal.Take();
  ObjectRef<Recorder> bref(b), cref(c), dref(d);
  a->on_update = [&](Recorder&) {
    // The count is 2 during the second Frame call, the one under test.
    if (rt.time().frame_count() != 2) return;
    Destroy(&b->object());           // end of frame: b still steps this frame
    DestroyImmediate(&c->object());  // at once: c gets no Update
    d->set_enabled(false);           // disabled: no Update, no LateUpdate
  };
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"a.FixedUpdate", "b.FixedUpdate", "c.FixedUpdate", "d.FixedUpdate",
                                    "a.Update", "c.OnDisable", "c.OnDestroy", "d.OnDisable", "b.Update",
                                    "a.LateUpdate", "b.LateUpdate", "b.OnDisable", "b.OnDestroy"}));
  EXPECT_FALSE(bref);
  EXPECT_FALSE(cref);
  EXPECT_TRUE(dref);
  // d is alive but disabled, and b and c are gone, which leaves a.
  EXPECT_EQ(rt.updating_count(), 1u);
}

TEST_F(LifecycleTest, DestroyingItselfInsideCallbacksIsSafe) {
  Recorder* a = Make("a");
  a->on_start = [](Recorder& self) { DestroyImmediate(&self.object()); };
  Recorder* b = Make("b");
  // self is used again after its object was destroyed, so its memory has to outlast the running
  // callback.
  b->on_update = [](Recorder& self) {
    self.object().DestroyImmediate();
    self.object().DestroyImmediate();  // a second time is a no-op
  };
  journal.Take();
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"a.Start", "a.OnDisable", "a.OnDestroy", "b.Start", "b.Update",
                                    "b.OnDisable", "b.OnDestroy"}));
  EXPECT_EQ(rt.object_count(), 0u);
}

TEST_F(LifecycleTest, DestroyQueuedInOnDestroyRunsSameFrame) {
  Recorder* a = Make("a");
  Recorder* b = Make("b");
  ObjectRef<Recorder> bref(b);
  // Queued while the end-of-frame queue is already being worked off; the queue must be drained
  // until empty, or b would last another frame.
  a->on_destroy = [&](Recorder&) { Destroy(bref.get()); };
  Frame();
  journal.Take();
  Destroy(&a->object());
  Frame();
  EXPECT_FALSE(bref);
}

TEST_F(LifecycleTest, HierarchyOrderAndChildrenGoWithParent) {
  Recorder* p = Make("p");
  Recorder* c = Make("c", &p->object());
  journal.Take();
  p->object().SetActive(false);
  EXPECT_EQ(journal.Take(), (Events{"p.OnDisable", "c.OnDisable"}));
  EXPECT_FALSE(c->object().active_in_hierarchy());
  EXPECT_TRUE(c->object().active_self());
  p->object().SetActive(true);
  EXPECT_EQ(journal.Take(), (Events{"p.OnEnable", "c.OnEnable"}));
  ObjectRef<Recorder> cref(c);
  DestroyImmediate(&p->object());
  // OnDisable goes through the whole tree before the first OnDestroy, parent before child in both
  // passes.
  EXPECT_EQ(journal.Take(), (Events{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
  EXPECT_FALSE(cref);
}

TEST_F(LifecycleTest, RemoveComponentAtOnceOrAtEndOfFrame) {
  Recorder* a = Make("a");
  // Taken before a is destroyed, since removing a component leaves its object alive and the test
  // still asks it.
  SceneObject& obj = a->object();
  Recorder* a2 = obj.AddComponent<Recorder>(&journal, "a2");
  Frame();
  journal.Take();
  Destroy(a2);
  EXPECT_EQ(obj.GetComponents<Recorder>().size(), 2u);
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"a.FixedUpdate", "a2.FixedUpdate", "a.Update", "a2.Update",
                                    "a.LateUpdate", "a2.LateUpdate", "a2.OnDisable", "a2.OnDestroy"}));
  EXPECT_EQ(obj.GetComponents<Recorder>().size(), 1u);
  DestroyImmediate(a);
  EXPECT_EQ(journal.Take(), (Events{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(obj.GetComponent<Recorder>(), nullptr);
  EXPECT_TRUE(obj.alive());
}

TEST_F(LifecycleTest, ApplicationNoticesReachActiveComponents) {
  Make("a");
  Recorder* b = Make("b");
  b->object().SetActive(false);
  journal.Take();
  rt.NotifyApplicationPause(true);
  rt.NotifyApplicationFocus(false);
  rt.NotifyLowMemory();
  rt.NotifyApplicationQuit();
  EXPECT_EQ(journal.Take(), (Events{"a.Pause", "a.Blur", "a.LowMemory", "a.Quit"}));
}

TEST_F(LifecycleTest, PlatformNoticesArriveThroughTheApplication) {
  Make("a");
  journal.Take();
  Application::SetPaused(true);
  Application::SetPaused(false);
  Application::SetFocused(false);
  Application::Quit();
  EXPECT_EQ(journal.Take(), (Events{"a.Pause", "a.Resume", "a.Blur", "a.Quit"}));
  // Application is reached through static calls and is not part of the fixture, so it is reset
  // separately. EXPECT_EQ does not return on failure, so this line runs either way.
  Application::Reset();
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndOthersRun) {
  Recorder* a = Make("a");
  Make("b");
  a->on_update = [](Recorder&) { throw std::runtime_error("boom"); };
  ScopedLogCapture log;
  Frame();
  EXPECT_EQ(log.Count(LogLevel::kError, "Recorder.Update: boom"), 1u);
  Events e = journal.Take();
  EXPECT_NE(std::find(e.begin(), e.end(), "b.Update"), e.end());
  // The throw ends one callback, not the component's frame: a still gets its LateUpdate.
  EXPECT_NE(std::find(e.begin(), e.end(), "a.LateUpdate"), e.end());
}

TEST_F(LifecycleTest, FixedStepsFollowAccumulatedTime) {
  Recorder* a = Make("a");
  Frame();
  journal.Take();
  int fixed = 0;
  // Added after the first frame, so the step at 0.02 is not counted.
  rt.AddHook(FramePhase::kFixedStep, [&] { ++fixed; });
  rt.StepFor(0.05);  // 0.07 total: steps at 0.04 and 0.06
  EXPECT_EQ(fixed, 2);
  rt.StepFor(0.05);  // 0.12: 0.08, 0.10, 0.12
  EXPECT_EQ(fixed, 5);
  rt.time().set_time_scale(0);
  rt.StepFor(0.05);
  EXPECT_EQ(fixed, 5);
  // One Frame and three StepFor calls make four.
  EXPECT_EQ(a->updates, 4);  // frames still run at time scale 0
}

TEST_F(LifecycleTest, HooksRunInFramePhaseOrder) {
  Make("a");
  // The list is not in running order, so a runtime that ran hooks as registered would fail.
  for (auto [phase, name] :
       std::vector<std::pair<FramePhase, std::string>>{{FramePhase::kEndFrame, "EndFrame"},
                                                       {FramePhase::kBeginFrame, "Begin"},
                                                       {FramePhase::kPreUpdate, "Pre"},
                                                       {FramePhase::kMainThreadQueue, "Queue"},
                                                       {FramePhase::kFixedStep, "Fixed"},
                                                       {FramePhase::kLateUpdate, "Late"},
                                                       {FramePhase::kEndOfFrame, "EndOfFrame"}}) {
    // The init capture copies the string into the hook, which runs after the loop variable is
    // gone.
    rt.AddHook(phase, [this, name = name] { journal.Add(name); });
  }
  int removable = rt.AddHook(FramePhase::kPreUpdate, [this] { journal.Add("gone"); });
  rt.RemoveHook(removable);
  journal.Take();
  Frame();
  EXPECT_EQ(journal.Take(), (Events{"Begin", "Pre", "Queue", "Fixed", "a.Start", "a.Update", "a.LateUpdate",
                                    "Late", "EndOfFrame", "EndFrame"}));
}

}  // namespace
}  // namespace engine
