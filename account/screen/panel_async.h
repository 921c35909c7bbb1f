#pragma once
// The account screen's actions are coroutines that run on the main thread: a function returning an
// engine::Task that uses co_await starts at once, and each wait resumes it on the main thread in a
// later frame step. It waits on engine tasks and on the account client's futures (polled once a
// frame, so no thread is held waiting). A failure ends the task faulted, a cancellation canceled.
//
// A coroutine that touches a component after a wait must first see that the component still exists
// (ObjectRef): the frame outlives it. Never write a lambda inside a co_await expression: GCC 12
// destroys a closure made there twice; name it first.

#include <chrono>
#include <coroutine>
#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "engine/main_thread.h"
#include "engine/tasks.h"

namespace tmb::vyx::async {

// Resumes the coroutine once; a wait whose resumption is dropped (its frame step never comes)
// destroys the frame instead, so nothing it holds is lost.
struct Resumer {
  std::coroutine_handle<> handle;
  bool resumed = false;
  explicit Resumer(std::coroutine_handle<> h) : handle(h) {}
  Resumer(const Resumer&) = delete;
  ~Resumer() {
    if (!resumed && handle) handle.destroy();
  }
  void Resume() {
    resumed = true;
    handle.resume();
  }
};

template <class U>
struct TaskAwaiter {
  engine::Task<U> task;
  bool await_ready() const { return task.IsDone(); }
  void await_suspend(std::coroutine_handle<> h) const {
    auto resumer = std::make_shared<Resumer>(h);
    task.OnDone([resumer] { resumer->Resume(); });
  }
  decltype(auto) await_resume() const {
    if constexpr (std::is_void_v<U>)
      task.Result();
    else
      return U(task.Result());
  }
};

// The client's operations tell of a new profile by posting to the main thread while they run; the
// wait resumes behind whatever was posted before the operation ended, so the screen has followed
// the profile before the action goes on.
template <class U>
struct FutureAwaiter {
  std::shared_ptr<std::future<U>> future;
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> h) const { Poll(future, std::make_shared<Resumer>(h)); }
  U await_resume() const { return future->get(); }

  static void Poll(std::shared_ptr<std::future<U>> f, std::shared_ptr<Resumer> resumer) {
    engine::MainThread::Post([f, resumer] {
      if (f->wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        engine::MainThread::Post([resumer] { resumer->Resume(); });
      else
        Poll(f, resumer);
    });
  }
};

template <class T>
struct PromiseBase {
  engine::TaskCompletionSource<T> done;
  engine::Task<T> get_return_object() { return done.GetTask(); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() {
    try {
      throw;
    } catch (const engine::OperationCanceledError&) {
      done.SetCanceled();
    } catch (...) {
      done.SetException(std::current_exception());
    }
  }
  // A frame destroyed before it finished (its wait was dropped) ends its task, so that whoever
  // waits on it is let go too.
  ~PromiseBase() { done.SetCanceled(); }

  template <class U>
  TaskAwaiter<U> await_transform(engine::Task<U> task) {
    return {std::move(task)};
  }
  template <class U>
  FutureAwaiter<U> await_transform(std::future<U> future) {
    return {std::make_shared<std::future<U>>(std::move(future))};
  }
};

template <class T>
struct Promise : PromiseBase<T> {
  void return_value(T value) { this->done.SetResult(std::move(value)); }
};

template <>
struct Promise<void> : PromiseBase<void> {
  void return_void() { this->done.SetResult(); }
};

}  // namespace tmb::vyx::async

template <class T, class... Args>
struct std::coroutine_traits<::engine::Task<T>, Args...> {
  using promise_type = tmb::vyx::async::Promise<T>;
};
