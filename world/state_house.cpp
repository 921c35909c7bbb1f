/*
 * Applies server replies about rooms, furniture and cats to the house in play. Furniture and room
 * data become records, and once AddRoom has filled the tree container, BuildHouseFromRoomList
 * hands those records to the scene's tree loader. Cat replies look the cat up by id when they
 * arrive: a live cat object is driven directly, while for a cat that is out of the house several
 * of them change the kept record instead. Objects are checked with IsLive before use, because the
 * scene can reload between a request and its reply. Rewards either fly as icons carrying the new
 * totals or are written at once.
 */
#include "world/state_house.h"

#include <algorithm>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/state/world_links.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "protocol/front/network.h"
#include "world/base/tables.h"
#include "world/base/touch.h"
#include "world/cats/cat_controller.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/furniture_controller.h"
#include "world/scene/tree_load.h"

namespace tmb {

TMBFurniturePropertyPtr TMBHouseState::CreateFurnitureProperty(int64_t guid, int32_t furnitureId, int32_t map,
                                                               int32_t) const {
  // The unpacked position lives only for this call, so the factory may read it through the pointer
  // but must not keep it. The last argument is unnamed and has no effect on the record.
  TMBMap m(map);
  return TMBGlobalFactory::CreateFurnitureProperty(guid, furnitureId, &m);
}

void TMBHouseState::AddRoom(const Room& r) {
  TMBGlobalTreeContainer* trees = house::Trees();
  if (!trees) return;
  // Parts the reply omits fall back to the ids passed in. With a held roof 5 and wall 6 and a
  // reply naming only wall 12, the result is roof 5 and wall 12.
  const auto record = [&r](int32_t roof, int32_t wall, int32_t floor) {
    return TMBGlobalFactory::CreateRoomProperty(r.rguid, r.roomNumber, 0, 0, 0, r.roofItemId.value_or(roof),
                                                r.wallItemId.value_or(wall), r.floorItemId.value_or(floor));
  };
  // A second room list (a new log-in in the same run) refreshes the rooms held instead of doubling
  // the tree; the room objects keep pointing at their records. A part the list leaves out stays.
  for (const TMBTreeRoomPropertyPtr& held : trees->RoomProperties()) {
    if (held && held->rguid == r.rguid) {
      *held = *record(held->roofItemId, held->wallItemId, held->floorItemId);
      return;
    }
  }
  // A room seen for the first time has nothing to fall back on, so its omitted parts get item id
  // 0.
  trees->AddTreeRoomProperty(record(0, 0, 0));
}

// Null covers three cases alike: no container, no furniture with this id and type, or an object
// that is already gone.
TMBFurnitureBase* TMBHouseState::PlacedFurniture(int64_t guid, int32_t type) const {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  TMBFurnitureBase* f = fc ? fc->GetFurniture(guid, static_cast<::tmb::FurnitureType>(type)) : nullptr;
  return TMBFurnitureBase::IsLive(f) ? f : nullptr;
}

// An item without a farm row yields 0, so the caller needs no separate check for "not a farm".
int32_t TMBHouseState::FarmUpgradeIncrease(int32_t furnitureId) const {
  const TMBFarmMetaData* row = world::Items().GetFarmData(furnitureId);
  return row ? row->upgradeIncrease : 0;
}

void TMBHouseState::AddFarmSlot(TMBFurnitureBase* f,
                                const std::shared_ptr<TMBFurnitureFarmSlotProperty>& slot) {
  auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
  // Both the farm component and the farm part of its record are needed; with either absent, or a
  // null slot, nothing is changed. The record and the farm object then share one slot, so a later
  // change to it is seen by both.
  TMBFurnitureFarmProperty* kind = farm && farm->property ? farm->property->Farm() : nullptr;
  if (!kind || !slot) return;
  kind->slots.push_back(slot);
  farm->CreateSlot(slot);
}

void TMBHouseState::StoreFurnitureFromHouse(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f) || !f->property) return;
  // The inventory takes the record before the object is removed, because the record is reached
  // through f. Without an inventory the object still leaves the scene.
  if (TMBGlobalInventory* inv = house::Inventory()) inv->AddFurniture(*f->property);
  TMBControllerFurniture::Remove(f);
}

std::shared_ptr<TMBNetworkState> MakeHouseState() {
  return std::make_shared<TMBHouseState>();
}

// Call this after the rooms have been added, since it passes on the list as it stands. If the
// loader or the tree container is absent, it logs and returns without trying again later.
void BuildHouseFromRoomList(int32_t roomCountExceptLock) {
  auto* loader = house::SceneController<TMBControllerTreeLoad>();
  TMBGlobalTreeContainer* trees = house::Trees();
  if (!loader || !trees) {
    engine::Log::Error("No house builder on the controllers object for the room list");
    return;
  }
  loader->CreatingTree(roomCountExceptLock, trees->RoomProperties(), true);
}

}  // namespace tmb

// The house's answers to the cat replies of the network front: renaming, dressing, the daily gift,
// finishing an order now, and taking a cat out of the house into storage and back.

namespace tmb {

namespace {

TMBGlobalCatContainer* KeptCats() {
  // Shutdown is tested before the binder is asked for, so late replies during teardown end here
  // with null.
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// Null does not mean the cat is unknown: it may be in storage or between scenes. Callers that must
// still act then go to its record through KeptCats.
TMBCatAI* PlacedCatOf(int64_t cguid) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatAI* cat = cats ? cats->GetCat(cguid) : nullptr;
  return TMBCatAI::IsLive(cat) ? cat : nullptr;
}

TMBGlobalEventRouter* KeepingRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

}  // namespace

// Works on the record alone, so placed and stored cats are renamed alike; false means that no
// record has this id.
bool TMBHouseState::RenameCat(int64_t cguid, const std::string& name) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return false;
  record->SetName(name);
  return true;
}

// Sets only the flag. Taking the cat object out of the scene or creating it again is the work of
// RemoveCatFromHouse and DeployCatToHouse.
bool TMBHouseState::MarkCatStored(int64_t cguid, bool stored) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return false;
  record->isStored = stored;
  return true;
}

bool TMBHouseState::IsCatPlaced(int64_t cguid) const {
  return PlacedCatOf(cguid) != nullptr;
}

bool TMBHouseState::DressPlacedCat(int64_t cguid, const std::array<std::optional<int32_t>, 4>& parts) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  TMBCatView* view = cat ? cat->catView.get() : nullptr;
  // The record the figure shows is the one dressed (it is the cat's own record). A cat taken to the
  // storage while the dress was on its way has only its record, which wears what the server says.
  TMBGlobalCatContainer* cats = cat ? nullptr : KeptCats();
  // Held in a local shared pointer so that the raw record pointer chosen below stays valid to the
  // end of the function.
  const TMBCatPropertyPtr stored = cats ? cats->GetCatProperty(cguid) : nullptr;
  TMBCatProperty* record = view && view->property ? view->property.get()
                           : cat                  ? cat->property.get()
                                                  : stored.get();
  if (!record) return false;
  // An empty entry leaves its part alone, while a present 0 is written like any other id. With
  // {empty, 7, empty, 0}, part 1 becomes 7, part 3 becomes 0, and parts 0 and 2 keep what they
  // had. The part count must not exceed the array's four entries.
  for (int32_t part = 0; part < TMBCatProperty::DECO_PART_COUNT; ++part)
    if (parts[static_cast<size_t>(part)]) record->SetDecoItemId(part, *parts[static_cast<size_t>(part)]);
  // The figure is refreshed once, after the parts are written, so it does not show a half-changed
  // outfit.
  if (view) view->UpdateAttachedItems(true);
  return true;
}

bool TMBHouseState::FinishCatOrder(int64_t cguid, double coolTime) {
  if (TMBCatAI* cat = PlacedCatOf(cguid)) {
    cat->FinishOrder(coolTime);
    return true;
  }
  // The cat left the house (the scene reloaded) while the finish was on its way: its record ends the
  // order as the cat would have, a time ahead of the server's clock becoming the server's now.
  TMBGlobalCatContainer* cats = KeptCats();
  const TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return false;
  // A record without an order keeps its cool time, yet the call still returns true because the cat
  // was found.
  if (record->orderId != 0) {
    const double now = TMBClock::GetServerTime();
    // The stored end is at least half a second in the past, so the order counts as over at once.
    // With now at 1000, a coolTime of 1000.2 or 999.6 becomes 999.5, while 999 is kept.
    record->SetCoolTimeEnd(now < coolTime + 0.5 ? now - 0.5 : coolTime);
  }
  return true;
}

bool TMBHouseState::GiveCatDailyGift(int64_t cguid, std::optional<double> giftExpireTime,
                                     const CatGift& gift) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  if (!cat) {
    // The cat left the house (stored, or the scene reloaded) while its gift was on its way: nothing
    // flies from it, so what the icons would have written is written now.
    TMBGlobalCatContainer* cats = KeptCats();
    const TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
    if (!record) return false;
    if (giftExpireTime) record->giftExpireTime = *giftExpireTime;
    // Only the totals matter here; the deltas serve the flying icons, and there are none on this
    // path.
    TMBBalanceRecord totals;
    totals.cash = gift.cash;
    totals.bell = gift.bell;
    ApplyBalances(totals);
    if (!gift.items.empty()) UpdateItems(gift.items, static_cast<int32_t>(ItemEvent::DailyGift));
    return true;
  }
  // The record is checked before anything is written, so a false result leaves the expiry time
  // untouched.
  if (!cat->property) return false;
  if (giftExpireTime) cat->property->giftExpireTime = *giftExpireTime;
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::DailyGift;
  info->cash = gift.cash;
  info->deltaCash = gift.deltaCash;
  info->bell = gift.bell;
  info->deltaBell = gift.deltaBell;
  info->items = gift.items;
  if (TMBGlobalEventRouter* r = KeepingRouter()) {
    // The emotion is hidden before the reward is announced, and listeners rely on the info object
    // for both the new totals and the amounts gained.
    r->evt_CatEmotionHide.Fire(cat);
    r->evt_CatRewarded.Fire(cat, info);
  }
  return true;
}

void TMBHouseState::FlyCatHearts(int64_t cguid, int32_t delta, std::optional<int32_t> heart,
                                 std::optional<double> heartCoolTime) {
  if (delta < 1) return;
  TMBCatAI* cat = PlacedCatOf(cguid);
  // The options carry the resulting state, not the gain: heart is the new total, and delta goes to
  // the effect separately. A value the server did not send is left out of the map rather than sent
  // as 0.
  TMBGlobalFactory::RewardOptions options;
  if (heart) options["heart"] = *heart;
  if (const TMBGlobalUserInfo* u = GlobalUserInfo()) options["maxHeart"] = u->MyInfo.MaxHeart();
  if (heartCoolTime) options["heartCoolTime"] = *heartCoolTime;
  options["noSound"] = true;
  // A cat no longer in the house has nothing to fly from: the hearts arrive at once.
  if (!cat) {
    TMBGlobalFactory::ApplyRewardState(options);
    return;
  }
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* target = ui ? ui->rewardHeartTarget.get() : nullptr;
  const engine::Vector3 to = target ? target->transform().position() : engine::Vector3{};
  // Without an interface to fly through, the hearts arrive at once.
  if (!TMBGlobalFactory::CreateRewardEffect(RewardEffectType::Heart, cat->transform().position(), false, to,
                                            true, delta, &options))
    TMBGlobalFactory::ApplyRewardState(options);
}

void TMBHouseState::FlyPigCatBells(int32_t delta, std::optional<int32_t> bell) {
  if (delta < 1) return;
  TMBGlobalFactory::RewardOptions options;
  if (bell) options["bell"] = *bell;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* target = ui ? ui->rewardBellTarget.get() : nullptr;
  const engine::Vector3 to = target ? target->transform().position() : engine::Vector3{};
  engine::Runtime* runtime = engine::Runtime::Current();
  engine::SceneObject* pigCat = runtime ? runtime->FindWithTag("PigCat") : nullptr;
  // Without a tagged object in the scene, the flight starts at the target's own position and is
  // marked as starting in the interface.
  const bool fromUI = pigCat == nullptr;
  const engine::Vector3 from = pigCat ? pigCat->transform().position() : to;
  // Without an interface to fly through, the bells arrive at once.
  if (!TMBGlobalFactory::CreateRewardEffect(RewardEffectType::Bell, from, fromUI, to, true, delta, &options))
    TMBGlobalFactory::ApplyRewardState(options);
}

void TMBHouseState::ShowCatLine(int64_t cguid, const std::string& kind, float seconds) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  if (!cat || !cat->property) return;
  const std::string line =
      TMBMetaDataBinder::instance().catLinesMetaData().GetLines(cat->property->catId, kind);
  // No line for this cat and kind means no event, so an empty speech bubble is never requested.
  if (line.empty()) return;
  if (TMBGlobalEventRouter* r = KeepingRouter()) r->evt_CatDialogShow.Fire(cat, line, seconds);
}

TMBNetworkState::CatRemoval TMBHouseState::RemoveCatFromHouse(int64_t cguid) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  TMBGlobalCatContainer* cats = KeptCats();
  if (!cat || !cats) return CatRemoval::NotPlaced;
  // Read before CancelOrder, which may clear the order id; the return value has to tell the caller
  // whether an order was lost.
  const bool hadOrder = cat->property && cat->property->orderId != 0;
  if (hadOrder) cat->CancelOrder();
  cat->ResetActionChain();
  // Removal comes last because cat is still used by the two steps above. The record's isStored
  // flag is not touched here; MarkCatStored sets it.
  cats->RemoveCat(cat);
  return hadOrder ? CatRemoval::RemovedWithOrder : CatRemoval::Removed;
}

void TMBHouseState::DeployCatToHouse(int64_t cguid) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return;
  // A repeated reply for a placed cat stops here, so the house does not get a second object for
  // one record.
  if (PlacedCatOf(cguid)) {
    engine::Log::Warning("The cat " + std::to_string(cguid) + " stands in the house already");
    return;
  }
  TMBGlobalFactory::CreateCat(
      record,
      [cguid] {
        // The callback captures the id and looks the cat up again, so it holds no pointer that
        // could outlive the object. If the cat or the first room is not there by then, no room is
        // assigned and no event is fired.
        TMBCatAI* cat = PlacedCatOf(cguid);
        TMBTree* tree = house::CurrentTree();
        TMBTreeRoom* room = tree && !tree->rooms.empty() ? tree->rooms.front() : nullptr;
        if (!cat || !room) return;
        cat->currentRoom = room;
        auto* wp = dynamic_cast<TMBWayPoints*>(room->wayPoints);
        // A room without way points passes -1 as the index, meaning no particular point.
        cat->SetRoom(room, wp ? wp->GetRandomPointIndex(true) : -1);
        if (TMBGlobalEventRouter* r = KeepingRouter()) r->evt_CatDeployed.Fire(cat);
      },
      nullptr);
}

}  // namespace tmb

// The world's answers to the network front about the cats of the house on screen.

namespace tmb {

namespace {

TMBGlobalCatContainer* HouseCatContainer() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->catContainer() : nullptr;
}

}  // namespace

TMBCatAI* TMBHouseState::PlacedCat(int64_t cguid) const {
  TMBGlobalCatContainer* cats = HouseCatContainer();
  TMBCatAI* cat = cats ? cats->GetCat(cguid) : nullptr;
  return TMBCatAI::IsLive(cat) ? cat : nullptr;
}

void TMBHouseState::StartCatOrder(TMBCatAI* cat, TMBFurnitureBase* appliance, int32_t orderId,
                                  int32_t buffItemId, double endTime) {
  // Both pointers come from an earlier lookup, so each is checked again; if either object has
  // gone, the order is not started.
  if (TMBCatAI::IsLive(cat) && TMBFurnitureBase::IsLive(appliance))
    cat->DoOrder(appliance, orderId, buffItemId, endTime);
}

void TMBHouseState::CancelCatOrder(TMBCatAI* cat) {
  if (TMBCatAI::IsLive(cat)) cat->CancelOrder();
}

void TMBHouseState::DropCatProgress(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat)) return;
  engine::SceneObject* bar = cat->progress.get();
  // The finish callback is cleared before the reference is dropped, so a bar still running cannot
  // report the end of an order that no longer counts. The bar itself is not destroyed here.
  if (TMBUIDelayProgress* d = bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr)
    d->SetFinishCall(nullptr);
  cat->progress = nullptr;
}

}  // namespace tmb
