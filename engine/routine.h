#pragma once

// Routines: C++20 coroutines that the runtime resumes at fixed points of the frame.
//
//   Routine Blink(int times) {            // a member function of a component, usually
//     for (int i = 0; i < times; ++i) {
//       co_await WaitSeconds{0.5f};       // game time: frozen while the time scale is 0
//       co_await WaitNextFrame{};
//     }
//     co_await Fade();                    // a nested routine runs to its end before this one goes on
//   }
//   StartRoutine("Blink", Blink(3));      // from the component
//
// A routine runs at once up to its first wait. Where each wait resumes (see runtime.h for the frame):
//   WaitNextFrame, WaitSeconds, WaitUnscaledSeconds, WaitRealSeconds, WaitUntil, WaitWhile, WaitFor,
//   awaiting a RoutineHandle       after Update, in the first frame the condition holds
//                                  (WaitNextFrame: the next frame at the earliest)
//   WaitEndOfFrame                 at the end of the frame, after LateUpdate
//   WaitFixedStep                  after the next FixedUpdate
// A routine belongs to its component: it stops when the component is destroyed or its scene object is
// deactivated (not when the component is merely disabled). A stopped routine never resumes; its frame is
// destroyed, running destructors of its locals. Do not start a lambda coroutine that captures state:
// the lambda dies before the routine ends.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/handle.h"

namespace engine {

class Runtime;
class Component;

// Anything that finishes later (scene loads, resource requests). Routines wait on it with WaitFor.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
  virtual float progress() const { return IsDone() ? 1.0f : 0.0f; }
};

enum class WaitKind : uint8_t {
  kNone,
  kNextFrame,
  kGameSeconds,
  kUnscaledSeconds,
  kRealSeconds,
  kDeadlineSeconds,
  kEndOfFrame,
  kFixedStep,
  kPredicate,
};

// Book-keeping of one started routine (shared by the routine and its nested routines).
struct RoutineState {
  Runtime* runtime = nullptr;
  uint64_t id = 0;
  std::string name;
  ObjectRef<Component> owner;
  bool has_owner = false;
  std::coroutine_handle<> root;     // owned: the outermost frame
  std::coroutine_handle<> current;  // the innermost suspended frame
  WaitKind wait = WaitKind::kNone;
  double until = 0.0;
  uint64_t set_tick = 0;  // runtime phase counter when the wait began
  int set_frame = 0;
  std::function<bool()> predicate;  // true = resume
  bool running = false;
  bool done = false;
  bool stopped = false;
  bool failed = false;

  void SetWait(WaitKind kind, double seconds = 0.0);
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  // Hands the frame to the runtime.
  Handle Release() { return std::exchange(h_, {}); }

  // Awaiting a routine from a routine runs it nested, to its end.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const noexcept {}

 private:
  explicit Routine(Handle h) : h_(h) {}
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Refers to a started routine; empty when starting failed.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const {
    auto s = state_.lock();
    return s && !s->done && !s->stopped;
  }
  explicit operator bool() const { return !state_.expired(); }
  void Stop() const;
  bool operator==(const RoutineHandle& o) const { return state_.lock() == o.state_.lock(); }
  std::shared_ptr<RoutineState> state() const { return state_.lock(); }

  // Awaiting a handle waits (checked after Update) until that routine has ended or stopped.
  bool await_ready() const noexcept { return !IsRunning(); }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}

 private:
  std::weak_ptr<RoutineState> state_;
};

// ---- waits ----
namespace routine_detail {
template <WaitKind K>
struct TimedWait {
  float seconds = 0.0f;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().state->current = h;
    h.promise().state->SetWait(K, seconds);
  }
  void await_resume() const noexcept {}
};
}  // namespace routine_detail

struct WaitNextFrame : routine_detail::TimedWait<WaitKind::kNextFrame> {};
struct WaitEndOfFrame : routine_detail::TimedWait<WaitKind::kEndOfFrame> {};
struct WaitFixedStep : routine_detail::TimedWait<WaitKind::kFixedStep> {};
// N seconds of game time (scaled).
struct WaitSeconds : routine_detail::TimedWait<WaitKind::kGameSeconds> {};
// N seconds of unscaled frame time (ignores the time scale).
struct WaitUnscaledSeconds : routine_detail::TimedWait<WaitKind::kUnscaledSeconds> {};
// N seconds on the real-time clock (ignores the time scale and the frame boundaries).
struct WaitRealSeconds : routine_detail::TimedWait<WaitKind::kRealSeconds> {};
// N seconds on the deadline clock (Time::DeadlineSeconds): a time limit on something outside the game.
struct WaitDeadlineSeconds : routine_detail::TimedWait<WaitKind::kDeadlineSeconds> {};

struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().state->current = h;
    h.promise().state->predicate = condition;
    h.promise().state->SetWait(WaitKind::kPredicate);
  }
  void await_resume() const noexcept {}
};

struct WaitWhile {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().state->current = h;
    h.promise().state->predicate = [c = condition] { return !c(); };
    h.promise().state->SetWait(WaitKind::kPredicate);
  }
  void await_resume() const noexcept {}
};

template <typename T>
concept HasIsDone = requires(const T& t) {
  { t.IsDone() } -> std::convertible_to<bool>;
};

// Waits until an asynchronous operation is done. `op` is a shared_ptr, a raw pointer (which must outlive
// the wait) or an ObjectRef to anything with IsDone(); a null operation counts as done.
template <typename P>
WaitUntil WaitFor(P op) {
  return WaitUntil{[op = std::move(op)]() -> bool { return !op || op->IsDone(); }};
}

}  // namespace engine
