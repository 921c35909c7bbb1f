/*
 * Runs a farm's production: each slot counts down to a server-set completion time, and the farm
 * turns the slots' states into icon changes, router events and push notices. A slot's record
 * decides its state in Initialize: no item means Idle, time left starts DoWork, and otherwise it
 * is Done. The countdown lives in a work object shared between slot and routine, which reports
 * back through OnWorkDone unless CancelWork has cut the link. The farm keeps no state of its own
 * for production but asks its slots each time. RegisterFarmWithFactory has to run before farms can
 * be made through the factory.
 */
#include "world/furniture/farm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/push.h"
#include "core/text.h"
#include "protocol/front/network.h"
#include "world/base/tables.h"
#include "world/base/world_services.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

// Seconds until a server time, on the device clock; 0 once it has passed.
double CoolTimeLeft(double serverTime) {
  // Both times are on the device clock before they are subtracted, so a device clock that differs
  // from the server's does not shift the result.
  const double left = TMBClock::GetLocalTime(serverTime) - TMBClock::GetSystemTime();
  return left > 0 ? left : 0;
}

// A moment on the device clock in the whole seconds a countdown counts in; a server time beyond them
// is the last second they hold, never a wrapped one already past.
int32_t CountdownEnd(double serverTime) {
  const double local = TMBClock::GetLocalTime(serverTime);
  // Written as a negated "less than" so that NaN also lands here. Converting a double outside the
  // int32 range is undefined behaviour, so 3000000000 becomes 2147483647 instead of being cast.
  if (!(local < static_cast<double>(std::numeric_limits<int32_t>::max())))
    return std::numeric_limits<int32_t>::max();
  return local > 0 ? static_cast<int32_t>(local) : 0;
}

}  // namespace

bool ProductComparer::operator()(const TMBProductMetaData* a, const TMBProductMetaData* b) const {
  return a->limitLevel < b->limitLevel;
}

// ---- farm ----

TMBFurnitureFarm::TMBFurnitureFarm() {
  AnswerMessage("OnReward", &TMBFurnitureFarm::OnReward);
  AnswerMessage("OnTouchFarmAvailable", &TMBFurnitureFarm::OnTouchFarmAvailable);
}

TMBFurnitureFarm::TMBFurnitureFarm(const TMBFurnitureFarm& o)
    : engine::ComponentOf<TMBFurnitureFarm, TMBFurnitureBase>(o), iconSprite(o.iconSprite) {
  // The copy registers its message handlers itself and takes over just the icon name. Products and
  // the derived record are filled again in Start, and slots are not shared, since each one points
  // back to a single owner farm.
  AnswerMessage("OnReward", &TMBFurnitureFarm::OnReward);
  AnswerMessage("OnTouchFarmAvailable", &TMBFurnitureFarm::OnTouchFarmAvailable);
}

void TMBFurnitureFarm::Awake() {
  TMBFurnitureBase::Awake();
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) _router = b->router();
  // Without a router the farm still works but hears and fires nothing; the methods that fire
  // events test _router again for this reason.
  if (!_router) return;
  subscriptions_.On(_router->evt_FurnitureSelected, this, &TMBFurnitureFarm::OnFurnitureSelected);
  subscriptions_.On(_router->evt_FurnitureUnSelected, this, &TMBFurnitureFarm::OnFurnitureUnSelected);
  subscriptions_.On(_router->evt_SessionRestored, this, &TMBFurnitureFarm::OnSessionRestored);
}

void TMBFurnitureFarm::OnDestroy() {
  TMBFurnitureBase::OnDestroy();
  products.clear();
  // The slots are components of the object, not owned by this list, so they are forgotten here and
  // not deleted.
  slots.clear();
  DestroyIcon();
  if (!_router) return;
  subscriptions_.Clear();
}

void TMBFurnitureFarm::Start() {
  derivedProperty = property ? property->FarmPtr() : nullptr;
  products.clear();
  if (property) world::Items().GetDataUsingFarmId(products, property->id);
  // A stable sort keeps products of equal level in table order: levels 3, 1, 3 become 1, 3, 3 with
  // the two threes in their old order.
  std::stable_sort(products.begin(), products.end(), ProductComparer{});
  if (DoesExistInIdleSlot()) FireInAvailable();
}

void TMBFurnitureFarm::FireInAvailable() {
  if (_router) _router->evt_FarmInAvailable.Fire(this);
}

void TMBFurnitureFarm::LateUpdate() {
  // An icon has a reason to stay while some slot is ready to harvest or idle. Once all of them are
  // producing it goes, whichever call changed the last slot.
  if (!DoesExistRewardWorkDoneSlot() && !DoesExistInIdleSlot() && icon) DestroyIcon();
}

void TMBFurnitureFarm::DestroyIcon() {
  if (engine::SceneObject* o = icon.get()) o->Destroy();
  icon = nullptr;
}

void TMBFurnitureFarm::OnFurnitureSelected(TMBFurnitureBase* f) {
  if (f != this) return;
  // The icon is hidden, not destroyed, while the farm is selected, so that unselecting can bring
  // the same one back.
  if (engine::SceneObject* o = icon.get()) o->SetActive(false);
}

void TMBFurnitureFarm::OnFurnitureUnSelected(TMBFurnitureBase* f) {
  if (f != this) return;
  if (engine::SceneObject* o = icon.get()) {
    o->SetActive(true);
    return;
  }
  // With no icon to bring back, the idle notice is fired anew, but not while the farm is locked or
  // a finished product is waiting, which comes before an idle slot.
  if (!isDonTouchMe && DoesExistInIdleSlot() && !DoesExistRewardWorkDoneSlot()) FireInAvailable();
}

void TMBFurnitureFarm::OnSessionRestored() {
  // The lock is lifted in any scene; the icon and the slots are rebuilt in the player's own house
  // only.
  isDonTouchMe = false;
  if (!house::IsMyScene()) return;
  DestroyIcon();
  if (DoesExistInIdleSlot()) FireInAvailable();
  RestoreSlot();
}

std::string TMBFurnitureFarm::AudioProductionStarted() const {
  // A farm without a record is looked up as id 0, which like any unlisted id gives an empty path.
  switch (property ? property->id : 0) {
    case 4000001:
      return "Sounds/sfx/SFX_FlowerPot";
    case 4000002:
      return "Sounds/sfx/SFX_Fishing";
    case 4000003:
      return "Sounds/sfx/SFX_FirePot";
    case 4000004:
      return "Sounds/sfx/SFX_MagicPot";
    default:
      return {};
  }
}

void TMBFurnitureFarm::PlayProductionStartSound() {
  TMBWorldSound::Play(AudioProductionStarted());
}

void TMBFurnitureFarm::RegisterCompleteProductNotification() {
  TMBClientPush* push = TMBClientPush::instance();
  if (!push) return;
  for (const TMBFurnitureFarmSlot* s : slots) {
    // A notice is requested for each slot still producing, with the seconds left as its delay.
    // Idle and finished slots have nothing to announce, and a slot without a product has no name
    // to put in the message.
    if (!s || s->rewardStatus != FarmRewardStatus::InCoolTime || !s->product || s->product->itemId == 0)
      continue;
    const std::string message =
        TMBLocalizedFormat("@PushNotificationMessage_CompleteProduct", s->product->name);
    push->Request(TMBClientPush::Type::CompleteProduct, s->product->itemId, s->remainTimeInSecond(), message);
  }
}

void TMBFurnitureFarm::OnApplicationPause(bool paused) {
  if (paused) RegisterCompleteProductNotification();
}

void TMBFurnitureFarm::OnApplicationQuit() {
  RegisterCompleteProductNotification();
}

TMBFurnitureFarmSlot* TMBFurnitureFarm::GetSlot(int32_t index) const {
  // Searches by the slot's own number, which starts at 1, and not by its position in the list.
  for (TMBFurnitureFarmSlot* s : slots)
    if (s && s->index == index) return s;
  return nullptr;
}

bool TMBFurnitureFarm::HasProductInSlot(int32_t itemId, FarmRewardStatus status) const {
  return std::any_of(slots.begin(), slots.end(), [&](const TMBFurnitureFarmSlot* s) {
    return s && s->rewardStatus == status && s->product && s->product->itemId == itemId;
  });
}

bool TMBFurnitureFarm::DoesExistRewardWorkDoneSlot() const {
  return std::any_of(slots.begin(), slots.end(), [](const TMBFurnitureFarmSlot* s) {
    return s && s->rewardStatus == FarmRewardStatus::Done;
  });
}

bool TMBFurnitureFarm::DoesExistRewardWorkInCoolTimeSlot() const {
  return std::any_of(slots.begin(), slots.end(), [](const TMBFurnitureFarmSlot* s) {
    return s && s->rewardStatus == FarmRewardStatus::InCoolTime;
  });
}

bool TMBFurnitureFarm::DoesExistInIdleSlot() const {
  return std::any_of(slots.begin(), slots.end(), [](const TMBFurnitureFarmSlot* s) {
    return s && s->rewardStatus == FarmRewardStatus::Idle;
  });
}

void TMBFurnitureFarm::ManualCheckSlotWorkDone() {
  // Each call can fire an event whose handlers may change the slot list, so the loop walks a copy.
  const auto copy = slots;
  for (TMBFurnitureFarmSlot* s : copy) s->ManualWorkDone();
}

TMBFurnitureFarmSlot* TMBFurnitureFarm::CreateSlot(
    const std::shared_ptr<TMBFurnitureFarmSlotProperty>& record) {
  auto* s = object().AddComponent<TMBFurnitureFarmSlot>();
  s->property = record;
  s->ownerFarm = this;
  // Numbers start at 1 and are taken before the slot is added: the first slot sees an empty list
  // and gets 1, the next gets 2.
  s->index = static_cast<int32_t>(slots.size()) + 1;
  // Owner and record must be set before this, since Initialize reads the record and may at once
  // fire events that carry the owner.
  s->Initialize();
  slots.push_back(s);
  return s;
}

void TMBFurnitureFarm::RestoreSlot() {
  // All countdowns are cancelled before any slot starts again, so events fired by the first
  // restart cannot meet an old countdown of a later slot.
  for (TMBFurnitureFarmSlot* s : slots) s->CancelWork();
  for (TMBFurnitureFarmSlot* s : slots) s->Initialize();
}

void TMBFurnitureFarm::ClearProductInIdleState() {
  for (TMBFurnitureFarmSlot* s : slots)
    if (s->rewardStatus == FarmRewardStatus::Idle) s->product = nullptr;
}

bool TMBFurnitureFarm::DonTouchMe() {
  return DoesExistRewardWorkDoneSlot() || isDonTouchMe;
}

void TMBFurnitureFarm::OnReward() {
  if (_router) _router->evt_RewardIconTouched.Fire(this);
}

void TMBFurnitureFarm::OnTouchFarmAvailable() {
  if (_router) _router->evt_FurnitureTouched.Fire(this);
}

// ---- slot ----

TMBFurnitureFarmSlot::TMBFurnitureFarmSlot(const TMBFurnitureFarmSlot& o)
    : engine::ComponentOf<TMBFurnitureFarmSlot>(o), index(o.index) {}

void TMBFurnitureFarmSlot::Initialize() {
  if (!property) return;
  // Under one second counts as finished: 0.6 seconds left makes the slot Done at once, while 1.0
  // still starts a countdown.
  const double remaining = CoolTimeLeft(property->coolTime);
  // An idle slot keeps its product pointer, because that is where the player's choice waits until
  // production starts; ClearProductInIdleState drops it.
  if (property->itemId == 0) {
    rewardStatus = FarmRewardStatus::Idle;
    return;
  }
  product = world::Items().GetProductData(property->itemId);
  if (remaining >= 1) {
    DoWork();
  } else {
    rewardStatus = FarmRewardStatus::Done;
    if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
      if (TMBGlobalEventRouter* r = b->router()) r->evt_RewardWorkDone.Fire(ownerFarm);
  }
}

void TMBFurnitureFarmSlot::DoWork() {
  if (!property) return;
  // The old work has to go first: RunCountdown starts nothing while a countdown is still running.
  CancelWork();
  worker = std::make_shared<TMBSpendingTimeWorkUntil>();
  worker->client = this;
  // The end is stored as a moment and not as a duration, so time spent with the object inactive
  // still counts.
  worker->until = CountdownEnd(property->coolTime);
  RunCountdown();
  rewardStatus = FarmRewardStatus::InCoolTime;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (TMBGlobalEventRouter* r = b->router()) r->evt_FarmWorkStarted.Fire(ownerFarm);
}

void TMBFurnitureFarmSlot::RunCountdown() {
  // If the object is inactive the worker stays without a routine, and OnEnable starts it later.
  if (!worker || countdown_.IsRunning() || !alive() || !object().active_in_hierarchy()) return;
  countdown_ = StartRoutine("FarmWork", worker->DoWork());
}

void TMBFurnitureFarmSlot::OnEnable() {
  if (rewardStatus != FarmRewardStatus::InCoolTime || !worker || countdown_.IsRunning()) return;
  // The completion time is the server's, whatever the object did meanwhile: a time already past, or
  // a finish-now asked for while the countdown was stopped, ends the work at once.
  if (worker->forceQuitHooker || worker->until < TMBSpendingTimeWorkUntil::now()) {
    // A handler reached through Done may cancel the slot's work and reset worker; this second
    // reference keeps the work object alive until the call returns.
    std::shared_ptr<TMBSpendingTimeWorkUntil> work = worker;
    work->Done();
    return;
  }
  RunCountdown();
}

void TMBFurnitureFarmSlot::OnWorkDone(ITMBWork&) {
  // Lets the completion event fire once per production: a second report finds the slot Done and is
  // ignored.
  if (rewardStatus != FarmRewardStatus::InCoolTime) return;
  rewardStatus = FarmRewardStatus::Done;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (TMBGlobalEventRouter* r = b->router()) r->evt_RewardWorkDone.Fire(ownerFarm);
}

int32_t TMBFurnitureFarmSlot::remainTimeInSecond() const {
  if (!worker) return 0;
  // Subtracted in 64 bits, since two 32-bit times far apart could overflow.
  const int64_t left = int64_t{worker->until} - TMBSpendingTimeWorkUntil::now();
  return left > 0 ? static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max())) : 0;
}

bool TMBFurnitureFarmSlot::IsWaitingWork() const {
  return rewardStatus == FarmRewardStatus::Idle && product && product->itemId != 0;
}

bool TMBFurnitureFarmSlot::IsInCoolTime() const {
  return rewardStatus == FarmRewardStatus::InCoolTime && product && product->itemId != 0;
}

void TMBFurnitureFarmSlot::ImmediateWorkDone() {
  // Raises a flag only. The slot stays InCoolTime until its work ends, or until OnEnable sees the
  // flag if the countdown was stopped.
  if (rewardStatus == FarmRewardStatus::InCoolTime && worker) worker->forceQuitHooker = true;
}

void TMBFurnitureFarmSlot::CancelWork() {
  if (!worker) return;
  // The client is cleared before the flag is raised, so the routine, which may still hold the work
  // object, ends without calling this slot. The status is left alone; the caller sets the next
  // one.
  worker->client = nullptr;
  worker->forceQuitHooker = true;
  worker = nullptr;
  // The ended countdown calls nobody; stopped now, it leaves the way free for the next one.
  if (countdown_.IsRunning()) countdown_.Stop();
  countdown_ = {};
}

void TMBFurnitureFarmSlot::ManualWorkDone() {
  // Repeats the completion event for a finished slot without changing its state, for listeners
  // that need to hear it again.
  if (rewardStatus != FarmRewardStatus::Done) return;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (TMBGlobalEventRouter* r = b->router()) r->evt_RewardWorkDone.Fire(ownerFarm);
}

double TMBFurnitureFarmSlot::GetRequiredCash() const {
  if (rewardStatus != FarmRewardStatus::InCoolTime || remainTimeInSecond() < 1 || !product ||
      product->coolTime <= 0)
    return 0;
  const float priceFactor = 0.001f * static_cast<float>(product->sellPrice);
  // The price falls in step with the time left. With a sell price of 2000 and a production time of
  // 600, 300 seconds left cost 300 / 600 * 2, about 1 gem.
  return static_cast<double>(remainTimeInSecond()) / static_cast<double>(product->coolTime) *
         static_cast<double>(priceFactor);
}

void TMBFurnitureFarmSlot::OnDestroy() {
  // The work object holds a plain pointer to this slot, which must be cut before the slot goes
  // away.
  CancelWork();
}

bool ReqWorkFarm(const TMBFurnitureFarm& farm) {
  TMBNetwork* n = house::Network();
  if (!n || !farm.property) return false;
  std::vector<TMBNetwork::WorkFarmSlotRecord> waiting;
  // With slot 1 and slot 3 idle with a product chosen and slot 2 producing, the request names
  // slots 1 and 3.
  for (const TMBFurnitureFarmSlot* s : farm.slots)
    if (s && s->IsWaitingWork()) waiting.push_back({s->index, s->product->itemId});
  return n->ReqWorkFarm(farm.property->fguid, waiting);
}

void RegisterFarmWithFactory() {
  // The factory calls the first hook to put the component on the object and the second once the
  // furniture is initialised. The second appends one slot per record, so running it twice for a
  // farm would double its slots.
  TMBGlobalFactory::RegisterFurnitureKind(FURNITURE_TYPE_FARM,
                                          {.addComponent = [](engine::SceneObject* o) -> TMBFurnitureBase* {
                                             return o->AddComponent<TMBFurnitureFarm>();
                                           },
                                           .initialized =
                                               [](TMBFurnitureBase* f, const TMBFurnitureProperty& p) {
                                                 auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
                                                 const TMBFurnitureFarmProperty* kind = p.Farm();
                                                 if (!farm || !kind) return;
                                                 for (const auto& slot : kind->slots) farm->CreateSlot(slot);
                                               }});
}

}  // namespace tmb
