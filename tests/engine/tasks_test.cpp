#include "engine/tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/main_thread.h"
#include "engine/runtime.h"

namespace engine {
namespace {

// A settable real-time clock and a frame pump; the fixture restores the defaults.
class TasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::Bind();
    MainThread::Clear();
    MainThread::SetClock([this] { return now_; });
  }
  void TearDown() override {
    MainThread::Clear();
    MainThread::SetClock(nullptr);
  }
  // Pumps frames until `op` is done (pool work finishes on its own threads).
  template <typename Op>
  void PumpUntilDone(const Op& op) {
    while (!op.IsDone()) {
      MainThread::RunPending();
      std::this_thread::yield();
    }
    MainThread::RunPending();
  }

  double now_ = 0;
};

TEST_F(TasksTest, ContinuationRunsOnTheMainThreadInTheFrameStepNotInline) {
  std::atomic<bool> ran_on_main{true};
  Task<int> work = RunTask([&] {
    ran_on_main = IsMainThread();
    return 20;
  });
  work.Wait();
  EXPECT_FALSE(ran_on_main.load());

  bool continuation_on_main = false;
  Task<std::string> next = work.Then([&](Task<int> t) {
    continuation_on_main = IsMainThread();
    return std::to_string(t.Result() + 1);
  });
  // Already finished, yet the continuation waits for the frame step.
  EXPECT_FALSE(next.IsDone());
  EXPECT_EQ(MainThread::RunPending(), 1u);
  ASSERT_TRUE(next.IsSucceeded());
  EXPECT_TRUE(continuation_on_main);
  EXPECT_EQ(next.Result(), "21");
}

TEST_F(TasksTest, FailuresAndCancellationReachResultAndContinuations) {
  Task<int> failing = RunTask([]() -> int { throw std::runtime_error("disk full"); });
  failing.Wait();
  EXPECT_TRUE(failing.IsFaulted());
  EXPECT_THROW(failing.Result(), std::runtime_error);

  // A continuation that throws faults its own task, not the frame.
  Task<void> chained = failing.Then([](Task<int> t) { (void)t.Result(); });
  MainThread::RunPending();
  EXPECT_TRUE(chained.IsFaulted());

  CancellationTokenSource cts;
  cts.Cancel();
  std::atomic<bool> ran{false};
  Task<int> skipped = RunTask([&] { return ran = true, 1; }, cts.Token());
  skipped.Wait();
  EXPECT_TRUE(skipped.IsCanceled());
  EXPECT_FALSE(ran.load());
  EXPECT_THROW(skipped.Result(), OperationCanceledError);
}

TEST_F(TasksTest, CooperativeCancellationOfRunningWork) {
  CancellationTokenSource cts;
  std::atomic<bool> started{false};
  Task<void> loop = RunTask(
      [&](CancellationToken token) {
        started = true;
        for (;;) {
          token.ThrowIfCancellationRequested();
          std::this_thread::yield();
        }
      },
      cts.Token());
  while (!started) std::this_thread::yield();
  EXPECT_FALSE(loop.IsDone());
  cts.Cancel();
  loop.Wait();
  EXPECT_TRUE(loop.IsCanceled());
}

TEST_F(TasksTest, LinkedSourcesFollowAnyParent) {
  CancellationTokenSource a, b;
  auto linked = CancellationTokenSource::CreateLinked({a.Token(), b.Token(), CancellationToken::None()});
  int calls = 0;
  auto reg = linked.Token().Register([&] { ++calls; });
  EXPECT_FALSE(linked.IsCancellationRequested());
  b.Cancel();
  EXPECT_TRUE(linked.IsCancellationRequested());
  EXPECT_FALSE(a.IsCancellationRequested());  // never upwards
  a.Cancel();
  EXPECT_EQ(calls, 1);

  // Linking to an already canceled token cancels at once.
  auto late = CancellationTokenSource::CreateLinked({b.Token()});
  EXPECT_TRUE(late.IsCancellationRequested());

  // A dropped registration is never called; registering after cancel calls at once.
  CancellationTokenSource c;
  int dropped = 0;
  {
    auto r = c.Token().Register([&] { ++dropped; });
  }
  c.Cancel();
  EXPECT_EQ(dropped, 0);
  int immediate = 0;
  auto r2 = c.Token().Register([&] { ++immediate; });
  EXPECT_EQ(immediate, 1);
}

// The ordering an owner meets when it frees what a callback uses as soon as its registration is
// dropped, while another thread's cancel is running that very callback: the drop must wait for the
// call to end. The callback holds on a while once the drop has begun; a drop that returned meanwhile
// is seen then.
TEST_F(TasksTest, ADroppedRegistrationWaitsForItsCallbackUnderWayOnAnotherThread) {
  CancellationTokenSource source;
  std::atomic<bool> inside{false}, dropping{false}, dropped{false}, ended{false};
  std::atomic<bool> droppedWhileInside{false}, endedWhenDropped{false};
  auto within = [](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return done();
  };
  std::optional<CancellationRegistration> registration = source.Token().Register([&] {
    inside = true;
    if (!within([&] { return dropping.load(); }, std::chrono::seconds(60))) return;
    droppedWhileInside = within([&] { return dropped.load(); }, std::chrono::milliseconds(100));
    ended = true;
  });
  std::thread canceller([&] { source.Cancel(); });
  ASSERT_TRUE(within([&] { return inside.load(); }, std::chrono::seconds(60)));
  std::thread owner([&] {
    dropping = true;
    registration.reset();
    endedWhenDropped = ended.load();
    dropped = true;
  });
  owner.join();
  canceller.join();
  EXPECT_FALSE(droppedWhileInside) << "the drop returned while its callback was still running";
  EXPECT_TRUE(endedWhenDropped);

  // Dropped from within its own callback, the registration does not wait for itself.
  CancellationTokenSource own;
  std::optional<CancellationRegistration> self;
  int calls = 0;
  self = own.Token().Register([&] {
    ++calls;
    self.reset();
  });
  own.Cancel();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(self.has_value());
}

TEST_F(TasksTest, CancelAfterFollowsTheSetClockAndFiresInTheFrameStep) {
  CancellationTokenSource cts;
  auto child = CancellationTokenSource::CreateLinked({cts.Token()});
  now_ = 10.0;
  cts.CancelAfter(5.0);
  now_ = 14.999;
  MainThread::RunPending();
  EXPECT_FALSE(cts.IsCancellationRequested());
  now_ = 15.0;
  EXPECT_FALSE(cts.IsCancellationRequested());  // only the frame step fires timers
  MainThread::RunPending();
  EXPECT_TRUE(cts.IsCancellationRequested());
  EXPECT_TRUE(child.IsCancellationRequested());

  // A later CancelAfter replaces the earlier time.
  CancellationTokenSource again;
  again.CancelAfter(1.0);
  again.CancelAfter(3.0);
  now_ = 16.5;
  MainThread::RunPending();
  EXPECT_FALSE(again.IsCancellationRequested());
  now_ = 18.0;
  MainThread::RunPending();
  EXPECT_TRUE(again.IsCancellationRequested());
  EXPECT_EQ(MainThread::TimerCount(), 0u);
}

TEST_F(TasksTest, DelayAndWhenAnyOnTheSetClock) {
  CancellationTokenSource cts;
  Task<void> slow = Delay(0.3, cts.Token());
  Task<void> fast = Delay(0.05);
  Task<size_t> first = WhenAny(slow, fast);
  Task<void> both = WhenAll(slow, fast);
  now_ = 0.05;
  MainThread::RunPending();  // fast finishes
  MainThread::RunPending();  // its continuations run
  ASSERT_TRUE(first.IsDone());
  EXPECT_EQ(first.Result(), 1u);
  EXPECT_FALSE(both.IsDone());
  cts.Cancel();
  EXPECT_TRUE(slow.IsCanceled());
  MainThread::RunPending();
  EXPECT_TRUE(both.IsSucceeded());
  EXPECT_EQ(MainThread::TimerCount(), 0u);
}

// The frame driver's wait between frames ends when work comes from another thread, whether posted,
// a finished task a frame polls for, or a bare wake, and at once when it came before the wait or a
// timer is due on the set clock. The bound on the wait is far beyond what a loaded machine takes, so
// a wait that misses its wake fails the test rather than passing slowly.
TEST_F(TasksTest, WaitForWorkEndsOnPostsWakesFinishedTasksAndDueTimers) {
  using Clock = std::chrono::steady_clock;
  constexpr double kBound = 60;
  struct Case {
    const char* what;
    std::function<void()> fromAnotherThread;  // run while the main thread waits
    std::function<void()> before;             // run on the main thread before the wait
  };
  std::optional<TaskCompletionSource<int>> polled;
  const Case cases[] = {
      {"posted work", [] { MainThread::Post([] {}); }, nullptr},
      {"a wake", [] { MainThread::Wake(); }, nullptr},
      {"a polled task finished", [&] { polled->SetResult(1); }, [&] { polled.emplace(); }},
      {"a wake before the wait", nullptr, [] { MainThread::Wake(); }},
      {"a timer due", nullptr, [] { MainThread::After(0, [] {}); }},
      {"a timer due later on the set clock", nullptr,
       [&] {
         MainThread::After(0.5, [] {});
         now_ = 0.5;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainThread::WaitForWork(0);  // forget what came before
    if (c.before) c.before();
    std::atomic<bool> waiting{false};
    std::thread other;
    if (c.fromAnotherThread) {
      other = std::thread([&] {
        while (!waiting.load()) std::this_thread::yield();
        c.fromAnotherThread();
      });
    }
    const auto start = Clock::now();
    waiting = true;  // work coming just before the wait begins must end it as well
    MainThread::WaitForWork(kBound);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kBound / 2);
    if (other.joinable()) other.join();
    MainThread::Clear();
    now_ = 0;
  }
}

TEST(TasksRuntimeTest, ContinuationsAndCancelAfterRunInTheFrameStepOnRealTime) {
  Runtime rt;  // drives the main-thread queue on its real-time clock
  CancellationTokenSource cts;
  cts.CancelAfter(5.0);
  Task<int> work = RunTask([] { return 41; });
  work.Wait();
  int seen = 0;
  work.Then([&](Task<int> t) { seen = t.Result() + 1; });
  EXPECT_EQ(seen, 0);
  rt.time().set_time_scale(0);  // game time frozen: real time still counts
  rt.StepFor(4.0);
  EXPECT_EQ(seen, 42);
  EXPECT_FALSE(cts.IsCancellationRequested());
  rt.StepFor(1.0);
  EXPECT_TRUE(cts.IsCancellationRequested());
}

TEST(BoundedQueueTest, BlocksWhenFullAndDrainsAfterClose) {
  BoundedQueue<int> q(2);
  EXPECT_TRUE(q.TryPush(1));
  EXPECT_TRUE(q.TryPush(2));
  EXPECT_FALSE(q.TryPush(3));
  std::thread producer([&] {
    for (int i = 3; i <= 100; ++i) ASSERT_TRUE(q.Push(i));
    q.Close();
  });
  int expected = 1;
  while (auto v = q.Pop()) EXPECT_EQ(*v, expected++);
  producer.join();
  EXPECT_EQ(expected, 101);
  EXPECT_FALSE(q.Push(1));
}

}  // namespace
}  // namespace engine
