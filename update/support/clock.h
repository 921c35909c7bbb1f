#pragma once
// The clock and the waits of the update package. Tests set a manual clock and a waiter that moves it,
// so time-outs, 24-hour cache ages and poll intervals run without real waiting.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tasks.h"
#include "engine/time.h"

namespace tmb::upd {

class UpdateClock {
 public:
  static engine::Clock& Get();
  // nullptr restores the system clock.
  static void Set(std::shared_ptr<engine::Clock> clock);

  // Waits `seconds`; throws the cancellation when `token` is cancelled first. The default waiter
  // sleeps in short steps on the real clock; tests install one that advances their clock.
  static void Wait(double seconds, const engine::CancellationToken& token);
  using Waiter = std::function<void(double seconds, const engine::CancellationToken& token)>;
  static void SetWaiter(Waiter waiter);  // empty restores the default

  static double Seconds() { return Get().Seconds(); }
  static double UtcSeconds() { return Get().UtcEpochSeconds(); }
};

class Stopwatch {
 public:
  void Start() {
    start_ = UpdateClock::Seconds();
    running_ = true;
  }
  void Reset() { running_ = false; }
  bool Running() const { return running_; }
  double Elapsed() const { return running_ ? UpdateClock::Seconds() - start_ : 0.0; }

 private:
  double start_ = 0;
  bool running_ = false;
};

}  // namespace tmb::upd
