/*
 * Supplies the time source and the waits, with one mutex guarding the installed clock and waiter;
 * an empty slot means the system clock or the sleeping loop.
 */
#include "update/support/clock.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace tmb::upd {

namespace {
std::mutex g_clockMutex;
std::shared_ptr<engine::Clock> g_clock;
UpdateClock::Waiter g_waiter;

engine::Clock& SystemClock() {
  static engine::SystemClock clock;
  return clock;
}
}  // namespace

engine::Clock& UpdateClock::Get() {
  std::lock_guard lock(g_clockMutex);
  if (g_clock) return *g_clock;
  return SystemClock();
}

void UpdateClock::Set(std::shared_ptr<engine::Clock> clock) {
  std::lock_guard lock(g_clockMutex);
  g_clock = std::move(clock);
}

void UpdateClock::SetWaiter(Waiter waiter) {
  std::lock_guard lock(g_clockMutex);
  g_waiter = std::move(waiter);
}

void UpdateClock::Wait(double seconds, const engine::CancellationToken& token) {
  Waiter waiter;
  {
    // The waiter is copied here and called after the lock is released, because one that reads or
    // sets the clock would block on this same mutex.
    std::lock_guard lock(g_clockMutex);
    waiter = g_waiter;
  }
  token.ThrowIfCancellationRequested();
  if (waiter) {
    waiter(seconds, token);
    token.ThrowIfCancellationRequested();
    return;
  }
  const double end = Seconds() + seconds;
  while (true) {
    // Tested before the time left, so a cancelled token throws even when the wait is already over.
    token.ThrowIfCancellationRequested();
    double left = end - Seconds();
    if (left <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.01)));
  }
}

}  // namespace tmb::upd
