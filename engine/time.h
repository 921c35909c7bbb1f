#pragma once

// Frame time, driven by an injectable clock. Tests hand the runtime a ManualClock and move it; the
// executable uses SystemClock. Nothing here reads the wall clock on its own.

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds from an arbitrary origin.
  virtual double Seconds() const = 0;
  // Device UTC time in seconds since 1970-01-01.
  virtual double UtcEpochSeconds() const = 0;
  // High-resolution ticks on the monotonic clock (TicksPerSecond a second).
  virtual int64_t Ticks() const = 0;
  static constexpr int64_t kTicksPerSecond = 10'000'000;  // 100 ns
};

class SystemClock : public Clock {
 public:
  double Seconds() const override;
  double UtcEpochSeconds() const override;
  int64_t Ticks() const override;
};

// A clock that moves only when told. The UTC time moves with it. Tests move it from one thread (a
// waiter of the code under test, say) while others read it, so both parts are atomic.
class ManualClock : public Clock {
 public:
  explicit ManualClock(double utc_epoch_seconds = 1'700'000'000.0) : utc_origin_(utc_epoch_seconds) {}
  double Seconds() const override { return now_.load(); }
  double UtcEpochSeconds() const override { return utc_origin_.load() + now_.load(); }
  int64_t Ticks() const override { return static_cast<int64_t>(now_.load() * kTicksPerSecond); }

  void Advance(double seconds) {
    double now = now_.load();
    while (!now_.compare_exchange_weak(now, now + seconds)) {
    }
  }
  void SetSeconds(double seconds) { now_.store(seconds); }
  void SetUtcEpochSeconds(double utc) { utc_origin_.store(utc - now_.load()); }

 private:
  std::atomic<double> now_{0.0};
  std::atomic<double> utc_origin_;
};

// Time as the game sees it during a frame. One per runtime; Runtime::time() or Time::Current().
//   real time       the clock since the runtime started, read when asked (moves within a frame)
//   unscaled time   real time at the start of the frame; unscaled delta is the real frame gap
//   game time       sum of game deltas; delta = min(unscaled delta, maximum delta) * time scale
//   fixed time      advances in fixed_delta_time steps toward game time; inside a fixed step,
//                   time() and delta_time() report the fixed values
class Time {
 public:
  explicit Time(std::shared_ptr<Clock> clock);
  // `deadlines`: the clock DeadlineSeconds reads (the runtime's deadline clock).
  Time(std::shared_ptr<Clock> clock, std::shared_ptr<Clock> deadlines);

  // The current runtime's time (see Runtime::Current()).
  static Time& Current();

  float time() const { return static_cast<float>(in_fixed_step_ ? fixed_time_ : time_); }
  double time_double() const { return in_fixed_step_ ? fixed_time_ : time_; }
  float delta_time() const { return static_cast<float>(in_fixed_step_ ? fixed_delta_time_ : delta_time_); }
  float unscaled_time() const { return static_cast<float>(unscaled_time_); }
  double unscaled_time_double() const { return unscaled_time_; }
  float unscaled_delta_time() const { return static_cast<float>(unscaled_delta_time_); }
  float real_time_since_startup() const { return static_cast<float>(RealTimeDouble()); }
  double RealTimeDouble() const;
  // Seconds since the runtime started on the clock that deadlines on things outside the game are
  // measured on: the same as real time unless the runtime was given a deadline clock of its own.
  double DeadlineSeconds() const;
  float fixed_time() const { return static_cast<float>(fixed_time_); }
  double fixed_time_double() const { return fixed_time_; }
  float fixed_delta_time() const { return static_cast<float>(fixed_delta_time_); }
  void set_fixed_delta_time(float seconds);
  float time_scale() const { return static_cast<float>(time_scale_); }
  // Negative values count as 0.
  void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0.0 : scale; }
  float maximum_delta_time() const { return static_cast<float>(maximum_delta_time_); }
  void set_maximum_delta_time(float seconds) { maximum_delta_time_ = seconds; }
  // Frames begun so far; the first frame step is frame 1.
  int frame_count() const { return frame_count_; }
  // -1 = as fast as possible. Read by the executable's loop; the frame step itself never sleeps.
  int target_frame_rate() const { return target_frame_rate_; }
  void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }
  bool in_fixed_step() const { return in_fixed_step_; }

  // Device UTC time in epoch seconds and high-resolution ticks, from the same clock.
  double utc_epoch_seconds() const { return clock_->UtcEpochSeconds(); }
  int64_t ticks() const { return clock_->Ticks(); }
  Clock& clock() const { return *clock_; }

  // ---- driven by the runtime ----
  void BeginFrame();
  // True while another fixed step is due; advances fixed time and enters the step.
  bool BeginFixedStep();
  void EndFixedStep() { in_fixed_step_ = false; }

 private:
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Clock> deadlines_;
  double start_ = 0.0, deadlinesStart_ = 0.0;
  double time_ = 0.0, delta_time_ = 0.0;
  double unscaled_time_ = 0.0, unscaled_delta_time_ = 0.0;
  double fixed_time_ = 0.0, fixed_delta_time_ = 0.02;
  double time_scale_ = 1.0;
  double maximum_delta_time_ = 1.0 / 3.0;
  int frame_count_ = 0;
  int target_frame_rate_ = -1;
  bool in_fixed_step_ = false;
};

}  // namespace engine
