/*
 * Waits and cancellation work by polling, so nothing here wakes a sleeper. Both clocks take a
 * predicate that can end a wait, and a token works out its state when asked, from a shared flag, a
 * deadline and its parents. The deadline is read against the clock given with it, so advancing a
 * ManualClock can expire a token.
 */
#include "account/client/cancel.h"

#include <thread>

namespace tmb::vyx {

namespace {
constexpr std::chrono::milliseconds kPollStep{10};
}

void SystemClock::SleepFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) {
  // The steady clock keeps the wait's length unaffected by wall time changes.
  auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    if (cancelled && cancelled()) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::min(left, kPollStep));
  }
}

std::shared_ptr<Clock> SystemClock::Shared() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

std::chrono::system_clock::time_point ManualClock::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::SleepFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled) {
  if (cancelled && cancelled()) return;
  Advance(duration);
}

void ManualClock::Advance(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
}

void ManualClock::SetUnixSeconds(int64_t seconds) {
  std::lock_guard lock(mutex_);
  now_ = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

bool CancelToken::IsCancelled() const {
  if (!state_) return false;
  if (state_->cancelled) return true;
  std::shared_ptr<Clock> clock;
  std::optional<std::chrono::system_clock::time_point> deadline;
  {
    // Copied out so that Now(), which may take the clock's own mutex, runs outside this lock.
    std::lock_guard lock(state_->mutex);
    clock = state_->clock;
    deadline = state_->deadline;
  }
  if (clock && deadline && clock->Now() >= *deadline) {
    // Latched, so setting the clock back later cannot revive the token.
    state_->cancelled = true;
    return true;
  }
  for (const auto& parent : state_->parents) {
    if (parent.IsCancelled()) return true;
  }
  return false;
}

void CancelSource::CancelAfter(std::shared_ptr<Clock> clock, std::chrono::milliseconds after) {
  std::lock_guard lock(state_->mutex);
  // Must precede the move, which empties clock.
  state_->deadline = clock->Now() + after;
  state_->clock = std::move(clock);
}

}  // namespace tmb::vyx
