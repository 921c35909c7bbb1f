/*
 * Keeps a queue of callbacks and a set of timers that other threads may fill and one thread
 * drains. All state sits in a single QueueState behind one mutex. Post and After add entries,
 * RunPending takes out what is ready and runs it, and WaitForWork sleeps between runs until the
 * woken flag, a posted item or the next timer ends the wait. Callbacks run with the mutex
 * released, so they may call back into these functions.
 */
#include "engine/main_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

struct Timer {
  double due;
  std::function<void()> work;
};

struct QueueState {
  std::mutex mutex;
  std::thread::id main_id = std::this_thread::get_id();
  std::vector<std::function<void()>> posted;
  // Empty until SetClock supplies one; Now then reads 0.
  std::function<double()> clock;
  uint64_t next_timer = 1;
  // Ordered by (due, id) so timers due together fire in the order they were set.
  std::map<std::pair<double, uint64_t>, std::function<void()>> timers;
  // Maps a timer id to its due time, the half of the timers key that CancelTimer lacks. Both maps
  // must gain and lose entries together under the mutex.
  std::map<uint64_t, double> timer_due;
  std::condition_variable wake;
  bool woken = false;  // work came, or Wake was called, since the last wait or RunPending
};

QueueState& TheQueueState() {
  static QueueState* state = new QueueState();  // pool threads may post during teardown
  return *state;
}

// Initialised during static start-up, which runs on the program's first thread.
[[maybe_unused]] const bool kBoundAtStart = (TheQueueState(), true);

// Stops an exception at the item that threw it: the error is logged and RunPending goes on to the
// next item.
void RunGuarded(std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    Log::Error(std::string("main thread: work failed: ") + e.what());
  } catch (...) {
    Log::Error("main thread: work failed with an unknown error");
  }
}

}  // namespace

void MainThread::Bind() {
  auto& s = TheQueueState();
  std::lock_guard lock(s.mutex);
  s.main_id = std::this_thread::get_id();
}

bool MainThread::IsCurrent() {
  auto& s = TheQueueState();
  std::lock_guard lock(s.mutex);
  return s.main_id == std::this_thread::get_id();
}

void MainThread::Post(std::function<void()> work) {
  auto& s = TheQueueState();
  {
    std::lock_guard lock(s.mutex);
    s.posted.push_back(std::move(work));
    s.woken = true;
  }
  // Notified after the unlock, so the woken thread does not run straight into a mutex still held
  // here.
  s.wake.notify_one();
}

void MainThread::Wake() {
  auto& s = TheQueueState();
  {
    std::lock_guard lock(s.mutex);
    s.woken = true;
  }
  s.wake.notify_one();
}

void MainThread::WaitForWork(double maxSeconds) {
  // The clock is read before the lock: a test's clock may itself take it.
  const double now = Now();
  auto& s = TheQueueState();
  std::unique_lock lock(s.mutex);
  double seconds = maxSeconds;
  // The wait is cut short at the earliest timer: with maxSeconds 0.5, now 10.0 and a timer due at
  // 10.2, it sleeps at most 0.2. An overdue timer makes this negative, which skips the wait.
  if (!s.timers.empty()) seconds = std::min(seconds, s.timers.begin()->first.first - now);
  if (seconds > 0 && !s.woken && s.posted.empty()) {
    // The predicate sends spurious wake-ups back to sleep.
    s.wake.wait_for(lock, std::chrono::duration<double>(seconds),
                    [&] { return s.woken || !s.posted.empty(); });
  }
  s.woken = false;
}

void MainThread::SetClock(std::function<double()> now) {
  auto& s = TheQueueState();
  std::lock_guard lock(s.mutex);
  s.clock = std::move(now);
}

double MainThread::Now() {
  // The clock is copied under the lock and called after it, so a clock function that uses this
  // class does not deadlock on the non-recursive mutex.
  std::function<double()> clock;
  {
    auto& s = TheQueueState();
    std::lock_guard lock(s.mutex);
    clock = s.clock;
  }
  return clock ? clock() : 0.0;
}

uint64_t MainThread::After(double seconds, std::function<void()> work) {
  // Zero, negative and NaN delays all count as 0, so such a timer is due at the next RunPending.
  const double due = Now() + (seconds > 0 ? seconds : 0);
  auto& s = TheQueueState();
  std::lock_guard lock(s.mutex);
  uint64_t id = s.next_timer++;
  s.timers.emplace(std::make_pair(due, id), std::move(work));
  s.timer_due.emplace(id, due);
  return id;
}

bool MainThread::CancelTimer(uint64_t id) {
  auto& s = TheQueueState();
  decltype(s.timers)::node_type node;  // destroyed after the unlock: its captures may call back in here
  std::lock_guard lock(s.mutex);
  auto it = s.timer_due.find(id);
  // The id is unknown, already cancelled, or its timer was already taken by RunPending.
  if (it == s.timer_due.end()) return false;
  node = s.timers.extract({it->second, id});
  s.timer_due.erase(it);
  return true;
}

size_t MainThread::RunPending() {
  const double now = Now();
  auto& s = TheQueueState();
  std::vector<std::function<void()>> due;
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(s.mutex);
    // Due entries are pulled out before any of them runs. A timer set by running work therefore
    // waits for the next call, even with a delay of 0.
    while (!s.timers.empty() && s.timers.begin()->first.first <= now) {
      auto node = s.timers.extract(s.timers.begin());
      s.timer_due.erase(node.key().second);
      due.push_back(std::move(node.mapped()));
    }
    posted.swap(s.posted);
  }
  for (auto& w : due) RunGuarded(w);
  for (auto& w : posted) RunGuarded(w);
  return due.size() + posted.size();
}

size_t MainThread::PendingCount() {
  auto& s = TheQueueState();
  std::lock_guard lock(s.mutex);
  return s.posted.size();
}

size_t MainThread::TimerCount() {
  auto& s = TheQueueState();
  std::lock_guard lock(s.mutex);
  return s.timers.size();
}

void MainThread::Clear() {
  auto& s = TheQueueState();
  std::vector<std::function<void()>> posted;
  std::map<std::pair<double, uint64_t>, std::function<void()>> timers;
  {
    std::lock_guard lock(s.mutex);
    posted.swap(s.posted);
    timers.swap(s.timers);
    s.timer_due.clear();
  }
  // Destroyed outside the lock: captured state may post from its destructor.
}

}  // namespace engine
