#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "account/client/errors.h"

namespace tmb::vyx {

// Time as the account package sees it: wall time for expiry tests and a wait that a cancellation
// ends early. Tests use ManualClock, whose waits move time forward instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
  // Returns early when `cancelled` says so; it is polled, so keep it cheap.
  virtual void SleepFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) = 0;
  int64_t UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
  }
};

class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void SleepFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) override;
  static std::shared_ptr<Clock> Shared();
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point start =
                           std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)))
      : now_(start) {}
  std::chrono::system_clock::time_point Now() override;
  void SleepFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) override;
  void Advance(std::chrono::milliseconds duration);
  void SetUnixSeconds(int64_t seconds);

 private:
  std::mutex mutex_;
  std::chrono::system_clock::time_point now_;
};

// Cancellation is polled: a token is cancelled when its own source, any linked parent, or its
// deadline says so. Everything that waits (HTTP exchanges, sign-in polling) checks it in its loop.
class CancelToken {
 public:
  struct State;
  CancelToken() = default;
  explicit CancelToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
  bool IsCancelled() const;
  void ThrowIfCancelled() const {
    if (IsCancelled()) throw CancelledError();
  }
  static CancelToken None() { return {}; }

 private:
  std::shared_ptr<State> state_;
};

struct CancelToken::State {
  std::atomic<bool> cancelled{false};
  std::vector<CancelToken> parents;
  std::shared_ptr<Clock> clock;
  std::optional<std::chrono::system_clock::time_point> deadline;
  mutable std::mutex mutex;
};

class CancelSource {
 public:
  CancelSource() : state_(std::make_shared<CancelToken::State>()) {}
  explicit CancelSource(std::vector<CancelToken> parents) : CancelSource() {
    state_->parents = std::move(parents);
  }
  void Cancel() { state_->cancelled = true; }
  // Cancels itself once `clock` reaches now + after.
  void CancelAfter(std::shared_ptr<Clock> clock, std::chrono::milliseconds after);
  bool IsCancelled() const { return Token().IsCancelled(); }
  CancelToken Token() const { return CancelToken(state_); }

 private:
  std::shared_ptr<CancelToken::State> state_;
};

template <class T>
using Task = std::future<T>;

template <class T>
Task<T> FailedTask(std::exception_ptr error) {
  std::promise<T> promise;
  promise.set_exception(std::move(error));
  return promise.get_future();
}

}  // namespace tmb::vyx
