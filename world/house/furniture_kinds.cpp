/*
 * Supplies the behaviour that sets each furniture kind apart from the shared base, plus the
 * accrual loop of an appliance. Start hooks attach helpers to a piece's child objects, and
 * OnDestroy hooks run the base teardown before dropping the icon. Touches and uses leave here as
 * router events that carry the piece itself. TMBApplianceWork keeps raw sums that may pass their
 * caps: Initialize fills in the time since start, DoWork adds to it while running, and the total
 * getters clamp on reading.
 */
#include "world/house/furniture_kinds.h"

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "world/base/furniture_shaders.h"
#include "world/base/tables.h"
#include "world/house/factory.h"

namespace tmb {

namespace {

// Clearing the reference after the destroy makes a second call do nothing.
void DestroyIcon(engine::ObjectRef<engine::SceneObject>& icon) {
  if (engine::SceneObject* o = icon.get()) o->Destroy();
  icon = nullptr;
}

// The worker sits on the mesh object, not on the piece itself, so it needs the pointer back to its
// furniture. An existing worker is reused and pointed at this piece, which keeps repeated calls
// from stacking workers. A piece without a mesh gets none.
void AddIdleWorker(TMBFurnitureBase& f) {
  engine::SceneObject* mesh = f.meshObject();
  if (!mesh) return;
  auto* w = mesh->GetComponent<TMBFurnitureIdleWorker>();
  if (!w) w = mesh->AddComponent<TMBFurnitureIdleWorker>();
  w->furniture = &f;
}

}  // namespace

// ---- decoration and utility ----

void TMBFurnitureDecoration::Start() {
  AddIdleWorker(*this);
}

void TMBFurnitureDecoration::OnDestroy() {
  TMBFurnitureBase::OnDestroy();
  DestroyIcon(icon);
}

void TMBFurnitureUtility::Start() {
  AddIdleWorker(*this);
}

// ---- desire ----

TMBFurnitureDesire::TMBFurnitureDesire() {
  AnswerMessage("OnReward", &TMBFurnitureDesire::OnReward);
  AnswerMessage("ConvertDisable", &TMBFurnitureDesire::ConvertDisable);
  AnswerMessage("ConvertEnable", &TMBFurnitureDesire::ConvertEnable);
}

// Message answers are bound again here because this constructor does not run the default one. The
// icon is left out of the copy, so two pieces never destroy the same icon.
TMBFurnitureDesire::TMBFurnitureDesire(const TMBFurnitureDesire& o)
    : engine::ComponentOf<TMBFurnitureDesire, TMBFurnitureBase>(o) {
  AnswerMessage("OnReward", &TMBFurnitureDesire::OnReward);
  AnswerMessage("ConvertDisable", &TMBFurnitureDesire::ConvertDisable);
  AnswerMessage("ConvertEnable", &TMBFurnitureDesire::ConvertEnable);
}

std::string TMBFurnitureDesire::GetMotionName() {
  const auto* row = property ? world::Items().GetDesireData(property->id) : nullptr;
  return row ? row->motionName : std::string();
}

void TMBFurnitureDesire::OnReward() {
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_RewardIconTouched.Fire(this);
}

// Only the fountain reacts, by hiding its water; other desire pieces ignore the message.
// ConvertEnable is the exact reverse.
void TMBFurnitureDesire::ConvertDisable() {
  if (IsDrinkingFountain())
    if (engine::SceneObject* a = EffectRoot()) a->SetActive(false);
}

void TMBFurnitureDesire::ConvertEnable() {
  if (IsDrinkingFountain())
    if (engine::SceneObject* a = EffectRoot()) a->SetActive(true);
}

void TMBFurnitureDesire::Start() {
  if (!IsDrinkingFountain()) return;
  engine::SceneObject* water = EffectRoot();
  if (!water) return;
  // Every water renderer gets a shader handler tagged with the fountain's id before the effect
  // starts looping. Renderers on the same object share one handler.
  for (engine::Renderer* r : water->GetComponentsInChildren<engine::Renderer>()) {
    auto* h = r->object().GetComponent<TMBFurnitureShaderHandler>();
    if (!h) h = r->object().AddComponent<TMBFurnitureShaderHandler>();
    h->itemId = kDrinkingFountain;
  }
  PlayEffectLooping();
}

void TMBFurnitureDesire::OnDestroy() {
  TMBFurnitureBase::OnDestroy();
  DestroyIcon(icon);
}

// ---- appliance ----

std::string TMBFurnitureAppliance::GetMotionName() {
  const auto* row = property ? world::Items().GetApplianceData(property->id) : nullptr;
  return row ? row->motionName : std::string();
}

// The cat's guid is ignored. Use reports success even when there is no router to hear the event.
bool TMBFurnitureAppliance::Use(int64_t) {
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_FurnitureUsed.Fire(this);
  return true;
}

void TMBFurnitureAppliance::OnDestroy() {
  TMBFurnitureBase::OnDestroy();
  DestroyIcon(icon);
}

// The completion flag is not copied, so a copy starts as not done while keeping its start time,
// rates and sums.
TMBApplianceWork::TMBApplianceWork(const TMBApplianceWork& o)
    : ITMBWork(),
      start(o.start),
      defaultMaxExpPoint(o.defaultMaxExpPoint),
      defaultMaxMoney(o.defaultMaxMoney),
      expPoint(o.expPoint),
      moneyPoint(o.moneyPoint),
      applianceLevelIncrease(o.applianceLevelIncrease),
      accumulatedExpPoint(o.accumulatedExpPoint),
      levelWeight(o.levelWeight),
      ecoWeight(o.ecoWeight),
      accumulatedMoneyPoint(o.accumulatedMoneyPoint) {}

namespace {
// The caps are compared in single precision.
double Capped(double value, double cap) {
  // Comparing as floats lets a sum a hair under the cap count as full: 9.9999999999 against 10
  // rounds to equal, so the cap itself is returned. Negative sums, as when the clock was set back
  // before start, read as 0.
  if (static_cast<float>(value) < 0) return 0;
  return static_cast<float>(value) < static_cast<float>(cap) ? value : cap;
}

}  // namespace

engine::Routine TMBApplianceWork::DoWork() {
  // The coroutine holds its own shared reference, so the work outlives its owner's release across
  // the waits. The object must therefore already be owned by a shared_ptr.
  auto w = std::static_pointer_cast<TMBApplianceWork>(shared_from_this());
  w->forceQuitHooker = false;
  w->isWorkDone = false;
  double tick = TMBApplianceWork::now();
  for (;;) {
    const double n = TMBApplianceWork::now();
    // Gains follow the real clock difference, not the nominal one second, so a long frame or a
    // pause loses nothing.
    w->accumulatedExpPoint += (n - tick) * w->tickExpPoint();
    w->accumulatedMoneyPoint += (n - tick) * w->tickMoneyPoint();
    tick = n;
    co_await engine::WaitSeconds{1.0f};
    // Both sums must reach their caps, so one full kind waits for the other. The sums tested are
    // those from before the wait: at 2 per second towards 10, the fifth second fills them and the
    // work ends about a second later.
    if ((w->accumulatedExpPoint >= w->maxExpPoint() && w->accumulatedMoneyPoint >= w->maxMoney()) ||
        w->forceQuitHooker) {
      w->Done();
      co_return;
    }
  }
}

double TMBApplianceWork::totalExpPoint() const {
  return Capped(accumulatedExpPoint, maxExpPoint());
}

double TMBApplianceWork::totalMoneyPoint() const {
  return Capped(accumulatedMoneyPoint, maxMoney());
}

double TMBApplianceWork::now() {
  return TMBClock::GetSystemTime();
}

// Overwrites both sums with what the whole time since start is worth: 60 seconds at 0.5 per second
// gives 30. Call it before DoWork, which counts only from its own first reading of the clock.
void TMBApplianceWork::Initialize() {
  accumulatedExpPoint = (now() - start) * tickExpPoint();
  accumulatedMoneyPoint = (now() - start) * tickMoneyPoint();
}

void TMBApplianceWork::Done() {
  // A forced quit leaves isWorkDone false, which is how a cancelled work differs from a completed
  // one once the base has been told.
  if (!forceQuitHooker) isWorkDone = true;
  ITMBWork::Done();
}

void RegisterFurnitureKindsWithFactory() {
  // The null pointers passed below only let the compiler deduce T; they are never dereferenced.
  auto kind = []<typename T>(FurnitureType type, T*) {
    TMBGlobalFactory::RegisterFurnitureKind(
        type,
        {.addComponent = [](engine::SceneObject* o) -> TMBFurnitureBase* { return o->AddComponent<T>(); },
         .initialized = {}});
  };
  kind(FURNITURE_TYPE_APPLIANCE, static_cast<TMBFurnitureAppliance*>(nullptr));
  kind(FURNITURE_TYPE_DECORATION, static_cast<TMBFurnitureDecoration*>(nullptr));
  kind(FURNITURE_TYPE_DESIRE, static_cast<TMBFurnitureDesire*>(nullptr));
  kind(FURNITURE_TYPE_UTILITY, static_cast<TMBFurnitureUtility*>(nullptr));
}

}  // namespace tmb
