/*
 * Tests the engine's routines and delayed calls by moving a clock by hand and checking what has
 * resumed after each frame. Runner supplies small coroutines, many of them a single wait followed
 * by a flag, and the fixture puts one Runner on an object and plays a first frame before the test
 * begins. A started routine runs at once up to its first wait and then resumes as the runtime
 * steps frames. Routines and frame callbacks write to the same log, which shows their order within
 * a frame.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {
namespace {

using Events = std::vector<std::string>;

// Sets a flag when the routine's frame is destroyed (its locals go).
struct FrameGuard {
  // The flag must outlive the coroutine frame, so each test that passes its own local ends the
  // routine before it returns.
  bool* destroyed;
  ~FrameGuard() { *destroyed = true; }
};

struct FakeOperation : AsyncOperation {
  bool done = false;
  bool IsDone() const override { return done; }
};

class Runner : public ComponentOf<Runner> {
 public:
  Runner() {
    // Invoke finds methods by these names; a name with no answer registered is logged as an error
    // when used.
    AnswerMessage("Tick", &Runner::Tick);
    AnswerMessage("Once", &Runner::Once);
  }
  std::vector<std::string>* log = nullptr;
  int ticks = 0, onces = 0;
  void Tick() { ++ticks; }
  void Once() { ++onces; }
  void Update() override {
    if (log) log->push_back("Update");
  }
  void LateUpdate() override {
    if (log) log->push_back("LateUpdate");
  }

  // Never ends by itself: its frame goes only when it is stopped or its object goes. The count is
  // 1 right after the start and grows by one with each frame.
  Routine Counter(int* steps, bool* destroyed) {
    FrameGuard g{destroyed};
    for (;;) {
      ++*steps;
      co_await WaitNextFrame{};
    }
  }
  Routine GameWait(float s, bool* done) {
    co_await WaitSeconds{s};
    *done = true;
  }
  Routine UnscaledWait(float s, bool* done) {
    co_await WaitUnscaledSeconds{s};
    *done = true;
  }
  Routine RealWait(float s, bool* done) {
    co_await WaitRealSeconds{s};
    *done = true;
  }
  Routine DeadlineWait(float s, bool* done) {
    co_await WaitDeadlineSeconds{s};
    *done = true;
  }
  Routine Phases() {
    log->push_back("start");
    co_await WaitNextFrame{};
    log->push_back("next-frame");
    co_await WaitEndOfFrame{};
    log->push_back("end-of-frame");
    co_await WaitFixedStep{};
    log->push_back("fixed");
  }
  Routine Child(std::string tag) {
    log->push_back(tag + " begins");
    co_await WaitNextFrame{};
    log->push_back(tag + " ends");
  }
  Routine Parent() {
    log->push_back("parent begins");
    // Awaiting a routine runs the child at once up to its first wait and holds the parent until
    // the child has ended.
    co_await Child("child");
    log->push_back("parent after child");
    co_await Child("second");
    log->push_back("parent ends");
  }
  Routine Until(std::function<bool()> p, bool* done) {
    co_await WaitUntil{std::move(p)};
    *done = true;
  }
  Routine ForOp(std::shared_ptr<FakeOperation> op, bool* done) {
    co_await WaitFor(op);
    *done = true;
  }
  Routine Thrower() {
    co_await WaitNextFrame{};
    throw std::runtime_error("bad step");
  }
  // Waits through a handle for a routine that was started separately. Being stopped counts as that
  // routine's end, so the waiter is not left hanging.
  Routine AwaitOther(RoutineHandle other, bool* done) {
    co_await other;
    *done = true;
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() {
    obj = rt.CreateObject("runner");
    r = obj->AddComponent<Runner>();
    r->log = &log;
    // This frame gets the start-up calls over with; its log entries are then dropped, so tests see
    // only their own frames.
    rt.StepFor(0.1);
    log.clear();
  }
  Runtime rt;
  // The runtime owns the object and its component. These plain pointers are not cleared when
  // either is destroyed, so they must not be used after that.
  SceneObject* obj;
  Runner* r;
  Events log;
};

TEST_F(RoutineTest, GameWaitsFreezeAtTimeScaleZeroButRealAndUnscaledDoNot) {
  bool game = false, unscaled = false, real = false;
  r->StartRoutine(r->GameWait(1.0f, &game));
  r->StartRoutine(r->UnscaledWait(1.0f, &unscaled));
  r->StartRoutine(r->RealWait(1.0f, &real));
  // Three frames of 0.25 s make 0.75 s, short of the 1 s waits; the next frame completes them and
  // the routines resume within it.
  rt.RunFrames(3, 0.25);
  EXPECT_FALSE(game || unscaled || real);
  rt.StepFor(0.25);  // 1.0 s in every clock
  EXPECT_TRUE(game && unscaled && real);

  game = unscaled = real = false;
  rt.time().set_time_scale(0);
  r->StartRoutine(r->GameWait(0.5f, &game));
  r->StartRoutine(r->UnscaledWait(0.5f, &unscaled));
  r->StartRoutine(r->RealWait(0.5f, &real));
  // One second passes in unscaled and real time, twice the 0.5 s waits, while game time gains
  // nothing at scale 0.
  rt.RunFrames(10, 0.1);
  EXPECT_FALSE(game);
  EXPECT_TRUE(unscaled);
  EXPECT_TRUE(real);
  rt.time().set_time_scale(2);
  rt.RunFrames(2, 0.1);  // 0.4 s of game time
  EXPECT_FALSE(game);
  // 0.05 s at scale 2 adds 0.1 s of game time, and 0.4 + 0.1 reaches the 0.5 s. The frozen wait
  // was only held, not dropped.
  rt.StepFor(0.05);
  EXPECT_TRUE(game);
}

TEST_F(RoutineTest, RealWaitIgnoresFrameBoundaries) {
  bool real = false;
  r->StartRoutine(r->RealWait(0.3f, &real));
  rt.manual_clock()->Advance(1.0);  // time passes without a frame
  EXPECT_FALSE(real);
  // The wait is long over by the clock, but a routine resumes only inside a frame; one of zero
  // length is enough.
  rt.StepFor(0);
  EXPECT_TRUE(real);
}

// A runtime whose game clock steps with its frames and whose deadlines run on a clock of their own: a
// deadline wait ends by that clock alone, however many frames of game time pass meanwhile.
TEST(RoutineDeadlines, DeadlineWaitsGoByTheDeadlineClockNotTheFrames) {
  auto game = std::make_shared<ManualClock>(), deadlines = std::make_shared<ManualClock>();
  RuntimeOptions options;
  options.clock = game;
  options.deadline_clock = deadlines;
  Runtime rt(options);
  Runner* r = rt.CreateObject("runner")->AddComponent<Runner>();
  rt.StepFor(0.1);
  bool limit = false, gameWait = false;
  r->StartRoutine(r->DeadlineWait(5.0f, &limit));
  r->StartRoutine(r->GameWait(5.0f, &gameWait));
  rt.RunFrames(600, 1.0 / 60);  // ten seconds of game time
  EXPECT_TRUE(gameWait);
  EXPECT_FALSE(limit) << "no time passed on the deadline clock";
  EXPECT_DOUBLE_EQ(rt.time().DeadlineSeconds(), 0.0);
  // 4.9 s is just short of the 5 s wait, and the 0.2 s added later makes 5.1 s. The zero-length
  // frames let the routine look at the clock again without moving game time.
  deadlines->Advance(4.9);
  rt.StepFor(0);
  EXPECT_FALSE(limit);
  deadlines->Advance(0.2);
  rt.StepFor(0);
  EXPECT_TRUE(limit);
  EXPECT_NEAR(rt.time().DeadlineSeconds(), 5.1, 1e-9);
  // 0.1 s from the first frame and 600 frames of 1/60 s make 10.1 s; the 5.1 s on the other clock
  // add nothing.
  EXPECT_NEAR(rt.time().RealTimeDouble(), 10.1, 1e-6) << "real time stays the game clock's";
}

// Without a deadline clock of its own, a runtime measures deadlines on its clock.
TEST(RoutineDeadlines, WithoutADeadlineClockDeadlinesFollowTheRuntimesClock) {
  Runtime rt;
  rt.StepFor(0.5);
  rt.manual_clock()->Advance(0.25);
  EXPECT_DOUBLE_EQ(rt.time().DeadlineSeconds(), rt.time().RealTimeDouble());
  // 0.5 s from the frame and 0.25 s passed since then: the value is read from the clock when asked
  // for, not sampled once per frame.
  EXPECT_DOUBLE_EQ(rt.time().DeadlineSeconds(), 0.75);
}

TEST_F(RoutineTest, ResumePointsWithinTheFrame) {
  r->StartRoutine(r->Phases());
  EXPECT_EQ(log, (Events{"start"}));  // runs at once up to the first wait
  log.clear();
  rt.StepFor(0.001);  // no fixed step is due in this frame
  EXPECT_EQ(log, (Events{"Update", "next-frame", "LateUpdate", "end-of-frame"}));
  log.clear();
  // Long enough for a fixed step, which comes before Update, so "fixed" leads the log.
  rt.StepFor(0.05);
  EXPECT_EQ(log, (Events{"fixed", "Update", "LateUpdate"}));
}

TEST_F(RoutineTest, StoppedRoutineNeverResumes) {
  int a = 0, b = 0, c = 0;
  bool ad = false, bd = false, cd = false;
  RoutineHandle ha = r->StartRoutine(r->Counter(&a, &ad));
  r->StartRoutine("named", r->Counter(&b, &bd));
  r->StartRoutine(r->Counter(&c, &cd));
  // Each of the three has already run its first step inside StartRoutine.
  EXPECT_EQ(a + b + c, 3);
  rt.StepFor(0.1);
  EXPECT_EQ(a, 2);
  EXPECT_TRUE(ha.IsRunning());
  r->StopRoutine(ha);
  // Stopping destroys the frame at once, locals included, without waiting for the next step.
  EXPECT_TRUE(ad);
  EXPECT_FALSE(ha.IsRunning());
  r->StopRoutine("named");
  EXPECT_TRUE(bd);
  rt.RunFrames(3, 0.1);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  // 1 at the start, 1 from the first frame and 3 from the frames after the other two were stopped.
  EXPECT_EQ(c, 5);
  r->StopAllRoutines();
  EXPECT_TRUE(cd);
  rt.RunFrames(2, 0.1);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(rt.routine_count(), 0u);
}

TEST_F(RoutineTest, RoutinesStopWithTheirObject) {
  int a = 0;
  bool destroyed = false;
  r->StartRoutine(r->Counter(&a, &destroyed));
  r->set_enabled(false);  // disabling the component does not stop it
  rt.StepFor(0.1);
  EXPECT_EQ(a, 2);
  r->set_enabled(true);
  obj->SetActive(false);  // deactivating does
  EXPECT_TRUE(destroyed);
  // Reactivating the object does not bring its routines back, so a stays at 2.
  obj->SetActive(true);
  rt.RunFrames(2, 0.1);
  EXPECT_EQ(a, 2);

  destroyed = false;
  r->StartRoutine(r->Counter(&a, &destroyed));
  Destroy(obj);
  rt.StepFor(0.1);  // resumes in this frame, then the object goes at its end
  EXPECT_TRUE(destroyed);
  // What matters is that the count no longer changes, not how far it got in the last frame.
  int after = a;
  rt.RunFrames(2, 0.1);
  EXPECT_EQ(a, after);
}

TEST_F(RoutineTest, StartOnInactiveObjectFails) {
  obj->SetActive(false);
  int a = 0;
  bool destroyed = false;
  ScopedLogCapture capture;
  // The body never begins, so its FrameGuard is never made and destroyed stays false although the
  // frame is gone.
  RoutineHandle h = r->StartRoutine(r->Counter(&a, &destroyed));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(a, 0);  // the frame is dropped, never run
  rt.StepFor(0.1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(capture.Count(LogLevel::kWarning, "inactive"), 1u);
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEnd) {
  r->StartRoutine(r->Parent());
  EXPECT_EQ(log, (Events{"parent begins", "child begins"}));
  log.clear();
  rt.StepFor(0.001);
  // When the child ends, the parent goes on in the same frame and starts the second child there,
  // so nesting costs no extra frames.
  EXPECT_EQ(log, (Events{"Update", "child ends", "parent after child", "second begins", "LateUpdate"}));
  log.clear();
  rt.StepFor(0.001);
  EXPECT_EQ(log, (Events{"Update", "second ends", "parent ends", "LateUpdate"}));
  EXPECT_EQ(rt.routine_count(), 0u);
}

TEST_F(RoutineTest, StoppingAParentDropsItsChild) {
  RoutineHandle h = r->StartRoutine(r->Parent());
  r->StopRoutine(h);
  log.clear();
  rt.RunFrames(2, 0.1);
  // The child was due to resume in the first of these frames; had it survived its parent, "child
  // ends" would stand here.
  EXPECT_EQ(log, (Events{"Update", "LateUpdate", "Update", "LateUpdate"}));
}

TEST_F(RoutineTest, PredicateAsyncAndRoutineWaits) {
  bool flag = false, until_done = false, op_done = false, other_done = false;
  auto op = std::make_shared<FakeOperation>();
  r->StartRoutine(r->Until([&] { return flag; }, &until_done));
  r->StartRoutine(r->ForOp(op, &op_done));
  int n = 0;
  bool d = false;
  RoutineHandle counter = r->StartRoutine(r->Counter(&n, &d));
  r->StartRoutine(r->AwaitOther(counter, &other_done));
  rt.RunFrames(2, 0.1);
  EXPECT_FALSE(until_done || op_done || other_done);
  flag = true;
  op->done = true;
  // AwaitOther is not resumed by this call but in the next frame, when it finds the routine ended.
  counter.Stop();
  rt.StepFor(0.1);
  EXPECT_TRUE(until_done);
  EXPECT_TRUE(op_done);
  EXPECT_TRUE(other_done);
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithALog) {
  ScopedLogCapture capture;
  RoutineHandle h = r->StartRoutine("thrower", r->Thrower());
  // The exception does not leave StepFor; the runtime ends the routine and logs the exception's
  // text.
  rt.StepFor(0.1);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(capture.Count(LogLevel::kError, "bad step"), 1u);
}

TEST_F(RoutineTest, DelayedCallsOnGameTime) {
  r->Invoke("Once", 1.0f);
  EXPECT_TRUE(r->IsInvoking("Once"));
  EXPECT_FALSE(r->IsInvoking("Tick"));
  rt.RunFrames(9, 0.1);
  EXPECT_EQ(r->onces, 0);
  rt.StepFor(0.1);
  EXPECT_EQ(r->onces, 1);
  EXPECT_FALSE(r->IsInvoking());

  r->InvokeRepeating("Tick", 0.5f, 0.25f);
  rt.RunFrames(5, 0.1);  // due at 0.5
  EXPECT_EQ(r->ticks, 1);
  // Game time per frame is capped by this maximum; at 2 the 1 s frame below counts in full.
  rt.time().set_maximum_delta_time(2);
  rt.StepFor(1.0);  // a long frame catches up: 0.75 .. 1.5 after the start
  // One call from before and four caught up in a single frame, at 0.75, 1.0, 1.25 and 1.5.
  EXPECT_EQ(r->ticks, 5);
  rt.time().set_time_scale(0);
  rt.RunFrames(5, 0.5);
  EXPECT_EQ(r->ticks, 5);  // frozen with game time
  // Game time runs again before the cancel, so the frames that follow test the cancel and not the
  // freeze.
  rt.time().set_time_scale(1);
  r->CancelInvoke("Tick");
  EXPECT_FALSE(r->IsInvoking("Tick"));
  rt.RunFrames(5, 0.5);
  EXPECT_EQ(r->ticks, 5);

  r->Invoke("Once", 0.2f);
  r->Invoke("Tick", 0.2f);
  // Without a name this drops all pending calls of the component.
  r->CancelInvoke();
  rt.RunFrames(3, 0.1);
  EXPECT_EQ(r->onces, 1);
  EXPECT_EQ(r->ticks, 5);
}

TEST_F(RoutineTest, DelayedCallsContinueWhileDisabledAndEndWithTheComponent) {
  r->Invoke("Once", 0.1f);
  r->set_enabled(false);
  rt.StepFor(0.1);
  EXPECT_EQ(r->onces, 1);
  r->InvokeRepeating("Tick", 0, 0.1f);
  rt.StepFor(0.1);
  int ticks = r->ticks;
  EXPECT_GE(ticks, 1);
  ObjectRef<Runner> ref(r);
  // From here on r points to a destroyed component; only the ObjectRef can still be asked. The
  // repeating call is still pending, and the next frames check that it goes with its component.
  DestroyImmediate(r);
  rt.RunFrames(3, 0.1);
  EXPECT_FALSE(ref);

  Runner* r2 = obj->AddComponent<Runner>();
  ScopedLogCapture capture;
  r2->Invoke("NoSuchMethod", 0);
  rt.StepFor(0.1);
  EXPECT_EQ(capture.Count(LogLevel::kError, "NoSuchMethod"), 1u);
}

TEST(RoutineUnowned, RuntimeRoutinesRunUntilStopped) {
  Runtime rt;
  int steps = 0;
  bool destroyed = false;
  struct Free {
    static Routine Count(int* s, bool* d) {
      FrameGuard g{d};
      for (;;) {
        ++*s;
        co_await WaitSeconds{0.5f};
      }
    }
  };
  // A null owner ties the routine to no object, so it runs until it is stopped through its handle.
  RoutineHandle h = rt.StartRoutine(Free::Count(&steps, &destroyed), nullptr, "free");
  rt.RunFrames(10, 0.1);
  // One step at the start, then one each after 0.5 s and 1.0 s.
  EXPECT_EQ(steps, 3);
  rt.StopRoutine(h);
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace engine
