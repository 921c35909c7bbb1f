/*
 * Turns clock readings into frame, game and fixed time. BeginFrame samples the clock once and adds
 * a capped, scaled delta to game time; BeginFixedStep then moves fixed time toward it one step per
 * call, with EndFixedStep closing each step. Real and deadline time count from readings taken at
 * construction.
 */
#include "engine/time.h"

#include <algorithm>
#include <chrono>

#include "engine/runtime.h"

namespace engine {

double SystemClock::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::UtcEpochSeconds() const {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::Ticks() const {
  using Tick = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;
  return std::chrono::duration_cast<Tick>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Time::Time(std::shared_ptr<Clock> clock) : Time(clock, clock) {}

Time::Time(std::shared_ptr<Clock> clock, std::shared_ptr<Clock> deadlines)
    : clock_(std::move(clock)), deadlines_(std::move(deadlines)) {
  start_ = clock_->Seconds();
  deadlinesStart_ = deadlines_->Seconds();
}

Time& Time::Current() {
  if (Runtime* rt = Runtime::Current()) return rt->time();
  // No runtime: a frozen time at zero rather than a crash.
  static Time idle(std::make_shared<ManualClock>());
  return idle;
}

double Time::RealTimeDouble() const {
  return clock_->Seconds() - start_;
}

double Time::DeadlineSeconds() const {
  return deadlines_->Seconds() - deadlinesStart_;
}

void Time::set_fixed_delta_time(float seconds) {
  // The floor matters to BeginFixedStep: with a step of 0 it could keep returning true without
  // advancing.
  fixed_delta_time_ = std::max(seconds, 0.0001f);
}

void Time::BeginFrame() {
  double now = RealTimeDouble();
  unscaled_delta_time_ = std::max(0.0, now - unscaled_time_);
  unscaled_time_ = now;
  // At the default cap and scale, a 0.5 s gap adds 1/3 s of game time while the unscaled delta
  // stays 0.5.
  delta_time_ = std::min(unscaled_delta_time_, maximum_delta_time_) * time_scale_;
  time_ += delta_time_;
  ++frame_count_;
}

bool Time::BeginFixedStep() {
  // The tolerance keeps accumulated rounding from dropping a step that is due exactly.
  if (fixed_time_ + fixed_delta_time_ <= time_ + 1e-9) {
    // With game time at 0.05 and steps of 0.02, two calls succeed, reaching 0.04, and the third
    // returns false.
    fixed_time_ += fixed_delta_time_;
    in_fixed_step_ = true;
    return true;
  }
  return false;
}

}  // namespace engine
