/*
 * Implements cancellation, the worker pool and timed waits. Tokens register callbacks in a shared
 * CancelState; the first Cancel sets the flag and runs them on the calling thread, and linked
 * sources take part as callbacks on their parents. CancelAfter and Delay use MainThread timers,
 * while pool jobs pass through one locked queue that the workers drain. Callbacks and jobs run
 * with no lock of these classes held.
 */
#include "engine/tasks.h"

#include "engine/log.h"

namespace engine {
namespace detail {

void CancelState::Cancel() {
  uint64_t pending_timer = 0;
  {
    std::lock_guard lock(mutex);
    // Set under the mutex that Add holds for its own check, so a callback is either in the map
    // before the flag turns or run at once by Add. A second Cancel returns here, possibly while
    // the first is still running callbacks.
    if (canceled.exchange(true, std::memory_order_acq_rel)) return;
    pending_timer = std::exchange(timer, 0);
  }
  if (pending_timer != 0) MainThread::CancelTimer(pending_timer);
  // One at a time, each marked as running: a registration dropped on another thread meanwhile waits
  // for its own call to end instead of returning while the callback still uses what its owner frees.
  std::unique_lock lock(mutex);
  while (!callbacks.empty()) {
    auto next = callbacks.extract(callbacks.begin());
    running = next.key();
    runner = std::this_thread::get_id();
    lock.unlock();
    try {
      next.mapped()();
    } catch (const std::exception& e) {
      Log::Error(std::string("cancellation callback failed: ") + e.what());
    }
    // Destroys the callback and its captures before running is cleared, so a waiting Remove
    // returns only once they are gone. The mutex is free here because a captured registration may
    // itself call Remove.
    next = {};
    lock.lock();
    running = 0;
    ran.notify_all();
  }
}

uint64_t CancelState::Add(std::function<void()> callback) {
  {
    std::lock_guard lock(mutex);
    if (!canceled.load()) {
      uint64_t id = next_id++;
      callbacks.emplace(id, std::move(callback));
      return id;
    }
  }
  callback();
  return 0;
}

void CancelState::Remove(uint64_t id) {
  std::unique_lock lock(mutex);
  callbacks.erase(id);
  ran.wait(lock, [&] { return running != id || runner == std::this_thread::get_id(); });
}

CancelState::~CancelState() {
  // Parents may outlive this state, so its callbacks are taken off them. When a parent's callback
  // drops the last reference to this state, Remove finds its own thread as runner and does not
  // wait for itself.
  for (auto& [parent, id] : parents) {
    if (auto p = parent.lock()) p->Remove(id);
  }
  if (timer != 0) MainThread::CancelTimer(timer);
}

}  // namespace detail

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
  if (!state_) return {};
  uint64_t id = state_->Add(std::move(callback));
  return CancellationRegistration(state_, id);
}

CancellationTokenSource CancellationTokenSource::CreateLinked(
    std::initializer_list<CancellationToken> tokens) {
  return CreateLinked(std::vector<CancellationToken>(tokens));
}

CancellationTokenSource CancellationTokenSource::CreateLinked(const std::vector<CancellationToken>& tokens) {
  CancellationTokenSource source;
  std::weak_ptr<detail::CancelState> child = source.state_;
  for (const auto& token : tokens) {
    if (!token.state_) continue;
    uint64_t id = token.state_->Add([child] {
      if (auto c = child.lock()) c->Cancel();
    });
    // An id of 0 means this parent was already canceled and Add has just canceled the child, so
    // there is nothing to remove later.
    if (id != 0) source.state_->parents.emplace_back(token.state_, id);
  }
  return source;
}

void CancellationTokenSource::CancelAfter(double seconds) {
  if (IsCancellationRequested()) return;
  std::weak_ptr<detail::CancelState> weak = state_;
  uint64_t id = MainThread::After(seconds, [weak] {
    if (auto s = weak.lock()) {
      {
        std::lock_guard lock(s->mutex);
        // This timer has fired, so its id is cleared before Cancel would try to cancel it.
        s->timer = 0;
      }
      s->Cancel();
    }
  });
  uint64_t previous;
  {
    std::lock_guard lock(state_->mutex);
    previous = std::exchange(state_->timer, id);
  }
  if (previous != 0) MainThread::CancelTimer(previous);
}

ThreadPool::ThreadPool(size_t threads) {
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
  workers_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker between its check and its sleep cannot miss the
    // wake-up.
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : workers_) t.join();
}

ThreadPool& ThreadPool::Shared() {
  // 16 hardware threads give 8 workers; a reported count of 0 gives 2.
  static ThreadPool pool(std::max(2u, std::min(8u, std::thread::hardware_concurrency())));
  return pool;
}

void ThreadPool::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void ThreadPool::WorkerLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& e) {
      Log::Error(std::string("thread pool: job failed: ") + e.what());
    } catch (...) {
      Log::Error("thread pool: job failed with an unknown error");
    }
  }
}

Task<void> Delay(double seconds, CancellationToken token) {
  struct DelayState {
    TaskCompletionSource<void> source;
    CancellationRegistration registration;
    uint64_t timer = 0;
  };
  if (token.IsCancellationRequested()) return Task<void>::FromCanceled();
  auto state = std::make_shared<DelayState>();
  Task<void> task = state->source.GetTask();
  std::weak_ptr<DelayState> weak = state;
  // The timer owns the state; cancellation reaches it only while it is pending.
  state->timer = MainThread::After(seconds, [state] {
    state->registration.Unregister();
    state->source.SetResult();
  });
  // If the token was canceled after the check above, the callback runs inside Register and the
  // registration stays empty.
  state->registration = token.Register([weak] {
    if (auto s = weak.lock()) {
      MainThread::CancelTimer(s->timer);
      s->source.SetCanceled();
    }
  });
  return task;
}

}  // namespace engine
