#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/base/errors.h"
#include "engine/main_thread.h"
#include "engine/routine.h"  // AsyncOperation: tasks and requests are awaitable by routines

namespace engine {

using base::OperationCanceledError;

// ---- cancellation ----

namespace detail {

struct CancelState : std::enable_shared_from_this<CancelState> {
  std::mutex mutex;
  std::atomic<bool> canceled{false};
  uint64_t next_id = 1;
  std::map<uint64_t, std::function<void()>> callbacks;
  // The callback the cancelling thread runs now (0 for none), so that its removal can wait for it.
  uint64_t running = 0;
  std::thread::id runner;
  std::condition_variable ran;
  // Kept by linked sources: their registrations on the parents, and a pending cancel-after timer.
  std::vector<std::pair<std::weak_ptr<CancelState>, uint64_t>> parents;
  uint64_t timer = 0;

  void Cancel();
  uint64_t Add(std::function<void()> callback);  // 0 when it ran at once
  // Returns once the callback can no longer run: a call under way on another thread has ended.
  void Remove(uint64_t id);
  ~CancelState();
};

}  // namespace detail

class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(std::weak_ptr<detail::CancelState> state, uint64_t id)
      : state_(std::move(state)), id_(id) {}
  CancellationRegistration(CancellationRegistration&& o) noexcept
      : state_(std::move(o.state_)), id_(std::exchange(o.id_, 0)) {}
  CancellationRegistration& operator=(CancellationRegistration&& o) noexcept {
    if (this != &o) {
      Unregister();
      state_ = std::move(o.state_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~CancellationRegistration() { Unregister(); }
  // The callback is not called after this returns: a call under way on another thread is waited for,
  // so that what the callback uses may go at once. From within the callback itself it returns at once.
  void Unregister() {
    if (id_ == 0) return;
    if (auto s = state_.lock()) s->Remove(id_);
    id_ = 0;
  }

 private:
  std::weak_ptr<detail::CancelState> state_;
  uint64_t id_ = 0;
};

class CancellationToken {
 public:
  CancellationToken() = default;  // never canceled
  static CancellationToken None() { return {}; }

  bool IsCancellationRequested() const { return state_ && state_->canceled.load(std::memory_order_acquire); }
  bool CanBeCanceled() const { return state_ != nullptr; }
  void ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledError();
  }
  // Runs `callback` on the thread that cancels, or at once when already canceled. Dropping the returned
  // registration unregisters the callback.
  [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

 private:
  friend class CancellationTokenSource;
  explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::CancelState> state_;
};

// Copies share one source.
class CancellationTokenSource {
 public:
  CancellationTokenSource() : state_(std::make_shared<detail::CancelState>()) {}
  // Canceled when any of `tokens` is (or already was).
  static CancellationTokenSource CreateLinked(std::initializer_list<CancellationToken> tokens);
  static CancellationTokenSource CreateLinked(const std::vector<CancellationToken>& tokens);

  CancellationToken Token() const { return CancellationToken(state_); }
  bool IsCancellationRequested() const { return state_->canceled.load(std::memory_order_acquire); }
  void Cancel() { state_->Cancel(); }
  // Cancels once `seconds` have passed on the main thread's clock (the engine's real time). Fired in the
  // frame step on the main thread. A later call replaces the earlier time.
  void CancelAfter(double seconds);

 private:
  std::shared_ptr<detail::CancelState> state_;
};

// ---- tasks ----

enum class TaskStatus { kRunning, kSucceeded, kFaulted, kCanceled };

template <typename T>
class Task;

namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct TaskState {
  std::mutex mutex;
  std::condition_variable done_cv;
  std::atomic<TaskStatus> status{TaskStatus::kRunning};
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  std::vector<std::function<void()>> continuations;  // posted to the main thread on completion

  bool Finish(TaskStatus status_value, std::optional<Stored<T>> v, std::exception_ptr e) {
    std::vector<std::function<void()>> conts;
    {
      std::lock_guard lock(mutex);
      if (status.load() != TaskStatus::kRunning) return false;
      value = std::move(v);
      error = std::move(e);
      status.store(status_value, std::memory_order_release);
      conts.swap(continuations);
    }
    done_cv.notify_all();
    for (auto& c : conts) MainThread::Post(std::move(c));
    // A frame may be polling for this result rather than continuing from it.
    if (conts.empty()) MainThread::Wake();
    return true;
  }
  void Wait() {
    std::unique_lock lock(mutex);
    done_cv.wait(lock, [&] { return status.load() != TaskStatus::kRunning; });
  }
  void OnDone(std::function<void()> c) {
    {
      std::lock_guard lock(mutex);
      if (status.load() == TaskStatus::kRunning) {
        continuations.push_back(std::move(c));
        return;
      }
    }
    MainThread::Post(std::move(c));
  }
};

// Runs `f` (taking `args`) and finishes `state` with its value, its exception, or canceled when it throws
// OperationCanceledError.
template <typename T, typename F, typename... Args>
void RunInto(TaskState<T>& state, F& f, Args&&... args) {
  try {
    if constexpr (std::is_void_v<T>) {
      f(std::forward<Args>(args)...);
      state.Finish(TaskStatus::kSucceeded, std::monostate{}, nullptr);
    } else {
      state.Finish(TaskStatus::kSucceeded, f(std::forward<Args>(args)...), nullptr);
    }
  } catch (const OperationCanceledError&) {
    state.Finish(TaskStatus::kCanceled, std::nullopt, nullptr);
  } catch (...) {
    state.Finish(TaskStatus::kFaulted, std::nullopt, std::current_exception());
  }
}

}  // namespace detail

// The result of work that finishes later. Copies share the result. Continuations added with Then run on
// the main thread, in the frame step after the task finishes (never inline), so game state is touched
// only there.
template <typename T>
class Task : public AsyncOperation {
 public:
  Task() = default;

  bool valid() const { return state_ != nullptr; }
  TaskStatus status() const { return state_->status.load(std::memory_order_acquire); }
  bool IsDone() const override { return status() != TaskStatus::kRunning; }
  bool IsSucceeded() const { return status() == TaskStatus::kSucceeded; }
  bool IsFaulted() const { return status() == TaskStatus::kFaulted; }
  bool IsCanceled() const { return status() == TaskStatus::kCanceled; }

  // Blocks until done. Never call it on the main thread for a task that needs the frame step to finish.
  void Wait() const { state_->Wait(); }

  // Waits, then gives the value; rethrows the task's exception, or OperationCanceledError.
  template <typename U = T>
  std::enable_if_t<!std::is_void_v<U>, const U&> Result() const {
    Check();
    return *state_->value;
  }
  template <typename U = T>
  std::enable_if_t<std::is_void_v<U>> Result() const {
    Check();
  }
  std::exception_ptr Exception() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
  }

  // `f(Task<T>)` on the main thread once this is done; its return value (or exception) finishes the
  // returned task.
  template <typename F>
  auto Then(F f) const -> Task<std::invoke_result_t<F, Task<T>>> {
    using R = std::invoke_result_t<F, Task<T>>;
    auto next = std::make_shared<detail::TaskState<R>>();
    Task<T> self = *this;
    state_->OnDone([next, self, f = std::move(f)]() mutable { detail::RunInto<R>(*next, f, self); });
    return Task<R>(next);
  }

  // `f()` on the main thread once this is done.
  void OnDone(std::function<void()> f) const { state_->OnDone(std::move(f)); }

  static Task FromResult(detail::Stored<T> value = {}) {
    auto s = std::make_shared<detail::TaskState<T>>();
    s->Finish(TaskStatus::kSucceeded, std::move(value), nullptr);
    return Task(std::move(s));
  }
  static Task FromCanceled() {
    auto s = std::make_shared<detail::TaskState<T>>();
    s->Finish(TaskStatus::kCanceled, std::nullopt, nullptr);
    return Task(std::move(s));
  }

 private:
  template <typename>
  friend class Task;
  template <typename>
  friend class TaskCompletionSource;
  friend class ThreadPool;

  explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}

  void Check() const {
    state_->Wait();
    switch (status()) {
      case TaskStatus::kFaulted:
        std::rethrow_exception(state_->error);
      case TaskStatus::kCanceled:
        throw OperationCanceledError();
      default:
        break;
    }
  }

  std::shared_ptr<detail::TaskState<T>> state_;
};

// A task finished by hand, for callback-style work (a socket read, a platform answer).
template <typename T>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
  Task<T> GetTask() const { return Task<T>(state_); }

  // Each returns false when the task was already finished.
  template <typename U = T>
  std::enable_if_t<!std::is_void_v<U>, bool> SetResult(U value) {
    return state_->Finish(TaskStatus::kSucceeded, std::move(value), nullptr);
  }
  template <typename U = T>
  std::enable_if_t<std::is_void_v<U>, bool> SetResult() {
    return state_->Finish(TaskStatus::kSucceeded, std::monostate{}, nullptr);
  }
  bool SetException(std::exception_ptr e) {
    return state_->Finish(TaskStatus::kFaulted, std::nullopt, std::move(e));
  }
  bool SetCanceled() { return state_->Finish(TaskStatus::kCanceled, std::nullopt, nullptr); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// A fixed set of worker threads. Destruction runs what is queued, then joins.
class ThreadPool {
 public:
  explicit ThreadPool(size_t threads = 0);  // 0: the hardware's count, at least 2
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The process-wide pool for hashing, scans and copies.
  static ThreadPool& Shared();

  size_t size() const { return workers_.size(); }

  void Post(std::function<void()> job);

  // Runs `f()` (or `f(token)` when it takes a token) on a worker. A task whose token is canceled before
  // it starts finishes as canceled without running.
  template <typename F>
  auto Run(F f, CancellationToken token = {}) {
    constexpr bool kTakesToken = std::is_invocable_v<F, CancellationToken>;
    using R = typename std::conditional_t<kTakesToken, std::invoke_result<F, CancellationToken>,
                                          std::invoke_result<F>>::type;
    auto state = std::make_shared<detail::TaskState<R>>();
    Post([state, token, f = std::move(f)]() mutable {
      if (token.IsCancellationRequested()) {
        state->Finish(TaskStatus::kCanceled, std::nullopt, nullptr);
        return;
      }
      if constexpr (kTakesToken) {
        detail::RunInto<R>(*state, f, token);
      } else {
        detail::RunInto<R>(*state, f);
      }
    });
    return Task<R>(state);
  }

 private:
  void WorkerLoop();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Runs on the shared pool.
template <typename F>
auto RunTask(F f, CancellationToken token = {}) {
  return ThreadPool::Shared().Run(std::move(f), std::move(token));
}

// Finishes on the main thread after `seconds` of real time, or as canceled when `token` is.
Task<void> Delay(double seconds, CancellationToken token = {});

// Finished (on the main thread) once every task is done, whatever each one's outcome.
template <typename... Ts>
Task<void> WhenAll(const Task<Ts>&... tasks) {
  TaskCompletionSource<void> done;
  if constexpr (sizeof...(Ts) == 0) {
    done.SetResult();
  } else {
    auto left = std::make_shared<size_t>(sizeof...(Ts));
    (tasks.OnDone([left, done]() mutable {
      if (--*left == 0) done.SetResult();
    }),
     ...);
  }
  return done.GetTask();
}

// Finished (on the main thread) with the index of the first task to be done.
template <typename... Ts>
Task<size_t> WhenAny(const Task<Ts>&... tasks) {
  static_assert(sizeof...(Ts) > 0);
  TaskCompletionSource<size_t> first;
  size_t index = 0;
  (tasks.OnDone([first, i = index++]() mutable { first.SetResult(i); }), ...);
  return first.GetTask();
}

// ---- blocking queue ----

// Fixed capacity; producers block while full, consumers while empty, until Close().
template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity ? capacity : 1) {}

  // False when closed.
  bool Push(T value) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(value));
    not_empty_.notify_one();
    return true;
  }
  bool TryPush(T value) {
    std::lock_guard lock(mutex_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(value));
    not_empty_.notify_one();
    return true;
  }
  // Empty when closed and drained.
  std::optional<T> Pop() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [&] { return closed_ || !items_.empty(); });
    return TakeLocked();
  }
  std::optional<T> TryPop() {
    std::lock_guard lock(mutex_);
    return TakeLocked();
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    not_full_.notify_all();
    not_empty_.notify_all();
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  std::optional<T> TakeLocked() {
    if (items_.empty()) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    not_full_.notify_one();
    return v;
  }

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable not_full_, not_empty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace engine
