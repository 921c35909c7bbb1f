/*
 * Turns the waits of coroutines into data the runtime can test, and passes control between nested
 * routines. A suspending wait stores the innermost frame in the shared RoutineState, and SetWait
 * records its kind and due time. Awaiting a Routine jumps straight into the child, whose final
 * suspend jumps back to the parent without a pass of the runtime.
 */
#include "engine/routine.h"

#include <exception>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {

void RoutineState::SetWait(WaitKind kind, double seconds) {
  wait = kind;
  set_tick = runtime->phase_tick();
  set_frame = runtime->time().frame_count();
  const Time& t = runtime->time();
  switch (kind) {
    case WaitKind::kGameSeconds:
      until = t.time_double() + seconds;
      break;
    case WaitKind::kUnscaledSeconds:
      until = t.unscaled_time_double() + seconds;
      break;
    case WaitKind::kRealSeconds:
      until = t.RealTimeDouble() + seconds;
      break;
    case WaitKind::kDeadlineSeconds:
      until = t.DeadlineSeconds() + seconds;
      break;
    default:
      until = 0.0;
      break;
  }
  // Predicate waits store their function before calling SetWait, so it must survive here; the
  // other kinds drop it with its captures.
  if (kind != WaitKind::kPredicate) predicate = nullptr;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  // After an exception the awaiting parent is not resumed: control returns to ResumeRoutine, which
  // ends the whole routine.
  if (p.continuation && p.state && !p.state->failed) {
    p.state->current = p.continuation;
    return p.continuation;
  }
  if (p.state) {
    p.state->done = true;
    p.state->wait = WaitKind::kNone;
  }
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::string name = state && !state->name.empty() ? " \"" + state->name + "\"" : "";
  Log::Error("Routine" + name + " ended by an exception: " + what);
  if (state) state->failed = true;
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  promise_type& child = h_.promise();
  child.state = parent.promise().state;
  child.continuation = parent;
  child.state->current = h_;
  return h_;
}

void RoutineHandle::Stop() const {
  if (auto s = state_.lock())
    if (s->runtime) s->runtime->StopRoutine(*this);
}

void RoutineHandle::await_suspend(Routine::Handle h) const {
  RoutineState* s = h.promise().state;
  s->current = h;
  s->predicate = [w = state_] {
    auto o = w.lock();
    return !o || o->done || o->stopped;
  };
  s->SetWait(WaitKind::kPredicate);
}

}  // namespace engine
