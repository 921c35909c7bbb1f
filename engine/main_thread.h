#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

// Work handed to the game's main thread. Any thread may Post; the frame driver calls RunPending once a
// frame, which also fires the timers that are due on the engine's real-time clock.
class MainThread {
 public:
  // The calling thread becomes the main thread. Until then it is the thread that started the program.
  static void Bind();
  static bool IsCurrent();

  static void Post(std::function<void()> work);
  // Ends a WaitForWork now or spares the next one: for a thread that leaves work the frames look for
  // (a reply in a connection's buffer, a task finished) rather than posting it. Any thread may call it.
  static void Wake();
  // Blocks until work is posted or Wake is called (at once when either happened since the last wait), the
  // first timer is due, or `maxSeconds` of real time passed, whichever comes first. The frame driver's pace
  // between frames with no frame rate: it need not nap at a fixed short step to see replies soon.
  static void WaitForWork(double maxSeconds);

  // The clock timers are measured on: seconds of real time. The runtime points it at the engine's
  // real-time clock; tests may set their own. nullptr restores the default, which returns 0 until the
  // runtime is up (timers then wait for the first frame).
  static void SetClock(std::function<double()> now);
  static double Now();

  // Runs `work` on the main thread once Now() >= Now() at call + `seconds`. Returns an id for CancelTimer.
  static uint64_t After(double seconds, std::function<void()> work);
  static bool CancelTimer(uint64_t id);

  // Runs the due timers, then the work posted before this call. Work posted while running waits for
  // the next call, so a task that re-posts itself cannot stall a frame. Returns how many ran.
  static size_t RunPending();
  // Pending posts and timers (for tests and the frame driver's idle check).
  static size_t PendingCount();
  static size_t TimerCount();
  // Drops everything pending (between tests).
  static void Clear();
};

inline bool IsMainThread() {
  return MainThread::IsCurrent();
}

}  // namespace engine
