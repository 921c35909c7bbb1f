/*
 * Runs countdowns as engine routines and gives furniture its idle rhythm on top of one of them.
 * DoWork hands a work to its counting routine, which ends through Done, and Done tells the client
 * through OnWorkDone. The idle worker is the client of its own countdown: it starts one when its
 * drawing comes into view, fires the idle event when it runs out and then starts the next. A stop
 * is only a request, the forceQuitHooker flag, which the routine reads after its current wait.
 */
#include "world/timed_work.h"

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace tmb {

namespace {

// The routine takes this shared pointer as its parameter, so the work stays alive while it is
// counted even if its owner goes. The work must already be owned by a shared_ptr, or
// shared_from_this throws.
template <class W>
std::shared_ptr<W> Self(W* w) {
  return std::static_pointer_cast<W>(w->shared_from_this());
}

engine::Routine CountSeconds(std::shared_ptr<TMBSpendingTimeWork> w) {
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
    // With period 3, remain goes 2, 1, 0 and Done comes after the third wait. A forced quit is
    // noticed here too, so up to a second after it was asked for.
    if (w->remain < 1 || w->forceQuitHooker) {
      w->Done();
      co_return;
    }
  }
}

engine::Routine CountUntil(std::shared_ptr<TMBSpendingTimeWorkUntil> w) {
  w->forceQuitHooker = false;
  w->remain = w->until - TMBSpendingTimeWorkUntil::now();
  for (;;) {
    co_await engine::WaitSeconds{1.0f};
    const int32_t n = TMBSpendingTimeWorkUntil::now();
    // The end second itself still counts: with until 100, a reading of 100 leaves remain at 0 and
    // goes on, and 101 ends it.
    if (w->until < n || w->forceQuitHooker) {
      w->Done();
      co_return;
    }
    w->remain = w->until - n;
  }
}

engine::Routine CountFixedSteps(std::shared_ptr<TMBSpendingTimeWorkUsingFixedFrame> w) {
  w->forceQuitHooker = false;
  w->total = 0;
  if (w->delay == 0) {
    w->Done();
    co_return;
  }
  for (;;) {
    co_await engine::WaitFixedStep{};
    w->total += engine::Time::Current().fixed_delta_time();
    // The total must pass the delay, not just reach it: with steps of 0.25 and a delay of 0.5, the
    // third step ends it.
    if (w->total > w->delay || w->forceQuitHooker) {
      w->Done();
      co_return;
    }
  }
}

}  // namespace

void ITMBWork::Done() {
  if (client) client->OnWorkDone(*this);
}

engine::Routine TMBSpendingTimeWork::DoWork() {
  return CountSeconds(Self(this));
}

// A forced quit can leave seconds over, so remain is zeroed before the client is told.
void TMBSpendingTimeWork::Done() {
  remain = 0;
  ITMBWork::Done();
}

int32_t TMBSpendingTimeWorkUntil::now() {
  return static_cast<int32_t>(TMBClock::GetSystemTime());
}

engine::Routine TMBSpendingTimeWorkUntil::DoWork() {
  return CountUntil(Self(this));
}

void TMBSpendingTimeWorkUntil::Done() {
  remain = 0;
  ITMBWork::Done();
}

engine::Routine TMBSpendingTimeWorkUsingFixedFrame::DoWork() {
  return CountFixedSteps(Self(this));
}

// ---- idle rhythm ----

TMBFurnitureIdleWorker::TMBFurnitureIdleWorker() : worker(std::make_shared<TMBSpendingTimeWork>()) {
  worker->client = this;
}

// The copy gets a countdown of its own that reports to the copy; a shared one would have a single
// client for two components.
TMBFurnitureIdleWorker::TMBFurnitureIdleWorker(const TMBFurnitureIdleWorker& o)
    : engine::ComponentOf<TMBFurnitureIdleWorker>(o),
      furniture(nullptr),
      worker(std::make_shared<TMBSpendingTimeWork>()),
      IdleDefaultDelay(o.IdleDefaultDelay),
      IdleRandomMaxDelay(o.IdleRandomMaxDelay) {
  worker->client = this;
}

bool TMBFurnitureIdleWorker::SeenNow() const {
  const engine::Camera* cam = engine::Camera::Main();
  const uint32_t mask = cam ? cam->culling_mask() : 0xffffffffu;
  for (const engine::Renderer* r : object().GetComponentsInChildren<engine::Renderer>())
    if (r->IsVisibleTo(mask)) return true;
  return false;
}

// Update does nothing for an object without renderers, so its rhythm has to start here and runs
// without regard to the view.
void TMBFurnitureIdleWorker::Awake() {
  hasDrawing_ = !object().GetComponentsInChildren<engine::Renderer>(true).empty();
  if (!hasDrawing_) DoWork();
}

void TMBFurnitureIdleWorker::Update() {
  if (!hasDrawing_) return;
  const bool seen = SeenNow();
  // Only a change of visibility acts; otherwise DoWork would restart the countdown every frame and
  // it would never run out.
  if (seen == seen_) return;
  seen_ = seen;
  if (seen)
    DoWork();
  else
    Quit();
}

// The routine is left to end at its next wake-up. If DoWork comes sooner, it stops that routine,
// and the new one lowers the flag again.
void TMBFurnitureIdleWorker::Quit() {
  worker->forceQuitHooker = true;
}

void TMBFurnitureIdleWorker::DoWork() {
  // One countdown per worker: a restart replaces the routine still running, so two never share it.
  if (running_.IsRunning()) StopRoutine(running_);
  worker->period = IdleDefaultDelay + engine::Random::Range(0, IdleRandomMaxDelay);
  running_ = StartRoutine("IdleWork", worker->DoWork());
}

void TMBFurnitureIdleWorker::OnWorkDone(ITMBWork& work) {
  // A forced end fires no event and starts no new round.
  if (work.forceQuitHooker) return;
  // Called from inside the ending routine: it is not stopped again.
  running_ = {};
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (TMBGlobalEventRouter* r = b->router()) r->evt_FurnitureOnIdle.Fire(furniture);
  DoWork();
}

void TMBFurnitureIdleWorker::OnDestroy() {
  // The routine may still hold the worker after this component is gone, so the way back to it is
  // cut first.
  worker->client = nullptr;
  Quit();
}

void TMBFurnitureIdleWorker::OnApplicationPause(bool paused) {
  if (paused)
    Quit();
  else
    DoWork();
}

}  // namespace tmb
