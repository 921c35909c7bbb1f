#pragma once
// Waiting in tests: every wait ends at a deadline on the real clock, so a busy machine only makes a
// test slower, and work that never finishes fails the test instead of hanging it.

#include <chrono>
#include <thread>

#include "engine/tasks.h"

namespace tmb::deadline {

// Long enough for a loaded machine and the sanitizer builds; the suite never comes near it when it passes.
inline constexpr std::chrono::seconds kPatience{60};

// Calls `step` until `done` answers true or `limit` has passed; answers `done` (check it with ASSERT_TRUE).
template <typename Done, typename Step>
bool WaitUntil(Done done, Step step, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = kPatience) {
  return WaitUntil(
      done, [] {}, limit);
}

// True once `task` has finished (whatever its end) within `limit`; its Result() then does not block.
template <typename T>
bool Finishes(const engine::Task<T>& task, std::chrono::milliseconds limit = kPatience) {
  return WaitUntil([&] { return task.IsDone(); }, limit);
}

}  // namespace tmb::deadline
