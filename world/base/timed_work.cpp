/*
 * Countdown routines that report to a client when they end, and a furniture component that uses
 * one to fire idle events at irregular intervals. The component starts its worker when the
 * furniture becomes visible and quits it when it goes out of sight; a countdown that runs out
 * fires the event and starts the next. Quitting only raises a flag, which the routine notices at
 * its next wake, so a client is told of both natural and forced ends and must look at the flag to
 * tell them apart.
 */
#include "world/base/timed_work.h"

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/records.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace tmb {

// The routines keep their work alive while they run; they take no argument by value, which one of
// the build's compilers cannot lay out for a coroutine.
engine::Routine TMBSpendingTimeWork::DoWork() {
  auto w = std::static_pointer_cast<TMBSpendingTimeWork>(shared_from_this());
  // Cleared at each start, otherwise a quit left over from the previous run would end this one at
  // its first tick.
  w->forceQuitHooker = false;
  w->progression = 0;
  if (w->period == 0) {
    w->Done();
    co_return;
  }
  for (;;) {
    co_await engine::WaitSeconds{1.0f};
    ++w->progression;
    w->remain = w->period - w->progression;
    // With a period of 3, remain goes 2, 1, 0 and the work ends at the third tick. A quit takes up
    // to a second to be seen.
    if (w->remain < 1 || w->forceQuitHooker) {
      w->Done();
      co_return;
    }
  }
}

engine::Routine TMBSpendingTimeWorkUntil::DoWork() {
  auto w = std::static_pointer_cast<TMBSpendingTimeWorkUntil>(shared_from_this());
  w->forceQuitHooker = false;
  w->remain = w->until - TMBSpendingTimeWorkUntil::now();
  for (;;) {
    co_await engine::WaitSeconds{1.0f};
    const int32_t n = TMBSpendingTimeWorkUntil::now();
    // Reads the clock instead of counting ticks, so late wakes do not add up. The end comes
    // strictly after the target: with until = 100, a reading of 100 leaves remain at 0 and 101
    // finishes.
    if (w->until < n || w->forceQuitHooker) {
      w->Done();
      co_return;
    }
    w->remain = w->until - n;
  }
}

engine::Routine TMBSpendingTimeWorkUsingFixedFrame::DoWork() {
  auto w = std::static_pointer_cast<TMBSpendingTimeWorkUsingFixedFrame>(shared_from_this());
  w->forceQuitHooker = false;
  w->total = 0;
  if (w->delay == 0) {
    w->Done();
    co_return;
  }
  for (;;) {
    co_await engine::WaitFixedStep{};
    w->total += engine::Time::Current().fixed_delta_time();
    // With steps of 0.02 and a delay of 0.05, the sum passes the delay at the third step, at 0.06.
    if (w->total > w->delay || w->forceQuitHooker) {
      w->Done();
      co_return;
    }
  }
}

void ITMBWork::Done() {
  if (client) client->OnWorkDone(*this);
}

void TMBSpendingTimeWork::Done() {
  // Zeroed before the client is told, so the client sees 0 even after a forced end.
  remain = 0;
  ITMBWork::Done();
}

int32_t TMBSpendingTimeWorkUntil::now() {
  // A device clock set past what 32 bits of seconds hold reads as the last second they do.
  return TMBWhole32(TMBClock::GetSystemTime());
}

void TMBSpendingTimeWorkUntil::Done() {
  remain = 0;
  ITMBWork::Done();
}

// ---- idle rhythm ----

TMBFurnitureIdleWorker::TMBFurnitureIdleWorker() : worker(std::make_shared<TMBSpendingTimeWork>()) {
  worker->client = this;
}

// A copy gets its own worker reporting to itself; sharing one would mix two countdowns and notify
// only one component. The furniture pointer is left null and has to be set on the copy.
TMBFurnitureIdleWorker::TMBFurnitureIdleWorker(const TMBFurnitureIdleWorker& o)
    : engine::ComponentOf<TMBFurnitureIdleWorker>(o),
      furniture(nullptr),
      worker(std::make_shared<TMBSpendingTimeWork>()),
      IdleDefaultDelay(o.IdleDefaultDelay),
      IdleRandomMaxDelay(o.IdleRandomMaxDelay) {
  worker->client = this;
}

bool TMBFurnitureIdleWorker::SeenNow() const {
  if (!mainCamera_.get() || !mainCamera_->is_active_and_enabled()) mainCamera_ = engine::Camera::Main();
  const engine::Camera* cam = mainCamera_.get();
  // Without a camera the mask has all bits set, so no layer is ruled out.
  const uint32_t mask = cam ? cam->culling_mask() : 0xffffffffu;
  // The cached renderer pointers are used only while the structure epoch is unchanged; after that
  // they are collected again.
  if (const uint64_t epoch = runtime().structure_epoch(); epoch != renderersEpoch_) {
    renderers_.clear();
    for (const engine::Renderer* r : object().GetComponentsInChildren<engine::Renderer>())
      renderers_.push_back(r);
    renderersEpoch_ = epoch;
  }
  for (const engine::Renderer* r : renderers_)
    if (r->IsVisibleTo(mask)) return true;
  return false;
}

void TMBFurnitureIdleWorker::Awake() {
  // Inactive renderers count too. An object with none at all can never be seen, so its countdown
  // starts here and Update leaves it alone.
  hasDrawing_ = !object().GetComponentsInChildren<engine::Renderer>(true).empty();
  if (!hasDrawing_) DoWork();
}

void TMBFurnitureIdleWorker::Update() {
  if (!hasDrawing_) return;
  const bool seen = SeenNow();
  if (seen == seen_) return;
  seen_ = seen;
  if (seen)
    DoWork();
  else
    Quit();
}

void TMBFurnitureIdleWorker::Quit() {
  worker->forceQuitHooker = true;
}

void TMBFurnitureIdleWorker::DoWork() {
  // One countdown per worker: a restart replaces the routine still running, so two never share it.
  if (running_.IsRunning()) StopRoutine(running_);
  // Drawn anew for each countdown, so equal pieces drift apart: a default of 10 and a draw of 4
  // give 14 seconds.
  worker->period = IdleDefaultDelay + engine::Random::Range(0, IdleRandomMaxDelay);
  running_ = StartRoutine("IdleWork", worker->DoWork());
}

void TMBFurnitureIdleWorker::OnWorkDone(ITMBWork& work) {
  // A forced end fires no event and starts no new countdown.
  if (work.forceQuitHooker) return;
  // Called from inside the ending routine: it is not stopped again.
  running_ = {};
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (TMBGlobalEventRouter* r = b->router()) r->evt_FurnitureOnIdle.Fire(furniture);
  DoWork();
}

void TMBFurnitureIdleWorker::OnDestroy() {
  // The routine keeps the work alive beyond this component, so the back pointer is cleared before
  // the work can report to it.
  worker->client = nullptr;
  Quit();
}

// Resuming begins a full new period instead of continuing the interrupted one.
void TMBFurnitureIdleWorker::OnApplicationPause(bool paused) {
  if (paused)
    Quit();
  else
    DoWork();
}

}  // namespace tmb
