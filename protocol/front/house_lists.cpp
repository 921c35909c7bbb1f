// The house's lists after log-in (trees, rooms, furniture, items, cats) and their restore after a
// reconnect, with the furniture and farm notifications that share their code.

#include <algorithm>
#include <optional>

#include "data/state/cat_containers.h"
#include "engine/log.h"
#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/quest.tmb.h"

namespace tmb {

namespace {

using Port = TMBNetworkState;

Port::Buff ToBuff(const Buff& b) {
  return Port::Buff{b.Itemid(), b.Bufftype(), b.ExpireTime()};
}

// The buffs travel inside the record. TMBCopyCatRecord does not carry them over, so
// TMBNewCatRecord adds them in a step of its own.
Port::Cat ToCat(const Cat& c) {
  Port::Cat r;
  r.cguid = c.Cguid();
  r.name = c.Name();
  r.catId = c.Catid();
  r.level = c.Lev();
  r.exp = c.Exp();
  r.dayCount = c.DayCount();
  // Only an exact "Y" marks the cat as stored; an empty or different value counts as not stored.
  r.stored = c.Inven() == "Y";
  r.head = c.Head();
  r.face = c.Face();
  r.front = c.Front();
  r.back = c.Back();
  r.orderId = c.Orderid();
  r.orderBuffItemId = c.OrderbuffItemid();
  r.coolTime = c.CoolTime();
  r.giftExpireTime = c.GiftExpireTime();
  r.concertExpireTime = c.ConcertExpireTime();
  for (const auto& b : c.BuffList()) r.buffs.push_back(ToBuff(*b));
  return r;
}

// The slots a farm record really carries, at most its count; a count beyond the list is logged.
std::vector<std::shared_ptr<TMBFurnitureFarmSlotProperty>> FarmSlots(const Farm& f, size_t limit) {
  // A negative count is turned into 0 before the cast, since -1 as size_t would become a huge
  // number.
  size_t count = f.SlotCnt() > 0 ? static_cast<size_t>(f.SlotCnt()) : 0;
  // SlotCnt is the number the farm states, SlotCount the length of the list it carries. Stating 5
  // with 3 carried logs a warning and yields 3 slots; stating 2 with 4 carried yields the first 2
  // without a warning.
  if (count > static_cast<size_t>(f.SlotCount()) || count > limit) {
    engine::Log::Warning("Farm " + std::to_string(f.Fguid()) + " names " + std::to_string(f.SlotCnt()) +
                         " slots but carries " + std::to_string(f.SlotCount()));
    count = std::min({count, static_cast<size_t>(f.SlotCount()), limit});
  }
  std::vector<std::shared_ptr<TMBFurnitureFarmSlotProperty>> slots;
  for (size_t i = 0; i < count; ++i) {
    const FarmSlot& s = f.GetSlot(static_cast<int>(i));
    slots.push_back(TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(s.CoolTime(), s.Item()));
  }
  return slots;
}

}  // namespace

void TMBNetwork::ReqGetTreeList() {
  Send(msgid::M_ReqGetTreelist, *M_ReqGetTreelist::CreateBuilder().Build());
}
void TMBNetwork::ReqGetRoomList() {
  Send(msgid::M_ReqGetRoomlist, *M_ReqGetRoomlist::CreateBuilder().Build());
}
void TMBNetwork::ReqGetCatList() {
  Send(msgid::M_ReqGetCatlist, *M_ReqGetCatlist::CreateBuilder().Build());
}
void TMBNetwork::ReqGetFurnitureList() {
  Send(msgid::M_ReqGetFurniturelist, *M_ReqGetFurniturelist::CreateBuilder().Build());
}
void TMBNetwork::ReqGetItemList() {
  Send(msgid::M_ReqGetItemlist, *M_ReqGetItemlist::CreateBuilder().Build());
}
void TMBNetwork::ReqGetQuestList() {
  // The quest context is told before the request goes out, and only for an ordinary load: a
  // restore after a reconnect asks for the list without it. The context is held weakly, so it may
  // already be gone.
  if (auto context = quests.lock(); context && !Restoring()) context->_onQuestListRequested();
  Send(msgid::M_ReqGetQuestlist, *M_ReqGetQuestlist::CreateBuilder().Build());
}
void TMBNetwork::ReqGetQuestComponent(int64_t qguid) {
  Send(msgid::M_ReqGetQuestComponentlist,
       *M_ReqGetQuestComponentlist::CreateBuilder().SetQguid(qguid).Build());
}

// Returns null both when the id has no furniture type and when no record can be created for it, so
// callers have to check before use. Nothing is stored here; that is left to the caller's
// AddFurniture.
TMBFurniturePropertyPtr TMBNetwork::MakeFurniture(int64_t guid, int32_t furnitureId, int32_t map) const {
  std::optional<int32_t> type = state->FurnitureType(furnitureId);
  TMBFurniturePropertyPtr r = type ? state->CreateFurnitureProperty(guid, furnitureId, map, *type) : nullptr;
  if (!r)
    engine::Log::Warning("Furniture id " + std::to_string(furnitureId) +
                         " is not in the item tables; skipped");
  return r;
}

// Gives code outside this file the same conversion the cat list uses, for instance when a bought
// cat is taken in.
TMBNetworkState::Cat TMBNetworkCatRecord(const Cat& c) {
  return ToCat(c);
}

// Overwrites the fields of an existing property in place and leaves its buffs untouched.
void TMBCopyCatRecord(const TMBNetworkState::Cat& c, TMBCatProperty& p) {
  // The record's own restore order: the cool time is set (and announced) before the order id.
  p.cuid = c.cguid;
  p.catId = c.catId;
  p.SetName(c.name);
  p.isStored = c.stored;
  p.SetDecoItemId(CATDECO_PARTTYPE_HEAD, c.head);
  p.SetDecoItemId(CATDECO_PARTTYPE_FACE, c.face);
  p.SetDecoItemId(CATDECO_PARTTYPE_FRONT, c.front);
  p.SetDecoItemId(CATDECO_PARTTYPE_BACK, c.back);
  p.birthDay = c.dayCount;
  p.SetLevel(c.level);
  p.SetExp(c.exp);
  p.giftExpireTime = c.giftExpireTime;
  p.SetCoolTimeEnd(c.coolTime);
  p.orderId = c.orderId;
  p.orderBuffItemId = c.orderBuffItemId;
  p.concertExpireTime = c.concertExpireTime;
}

std::shared_ptr<TMBCatProperty> TMBNewCatRecord(const TMBNetworkState::Cat& c) {
  auto p = std::make_shared<TMBCatProperty>();
  TMBCopyCatRecord(c, *p);
  for (const auto& b : c.buffs) p->buffContainer.AddBuff(TMBBuffRecord{b.itemId, b.buffType, b.expireTime});
  return p;
}

// Returns one entry per room guid in ascending order, which is the order the room numbers are
// given in. Guids 30, 10, 30, 20 come back as 10, 20, 30.
std::vector<MsgPtr<Room>> TMBNumberedRooms(const FrozenList<MsgPtr<Room>>& list) {
  std::vector<MsgPtr<Room>> rooms(list.begin(), list.end());
  // Sorting has to come first, because std::unique drops only neighbouring duplicates. The stable
  // sort keeps equal guids in reply order, so the first one sent is the one that stays.
  std::stable_sort(rooms.begin(), rooms.end(),
                   [](const auto& a, const auto& b) { return a->Rguid() < b->Rguid(); });
  // Counted twice, a room left a gap in the numbers and made one room too many.
  rooms.erase(std::unique(rooms.begin(), rooms.end(),
                          [](const auto& a, const auto& b) { return a->Rguid() == b->Rguid(); }),
              rooms.end());
  return rooms;
}

// A null result does not always mean that nothing was stored: a desire piece without a desire
// entry is already in the state when null is returned, but it is not filed into the inventory.
TMBFurniturePropertyPtr TMBNetwork::OnNTF_APPLIANCE(const Appliance& a, bool) {
  TMBFurniturePropertyPtr r = MakeFurniture(a.Apguid(), a.Furnitureid(), a.Map());
  if (!r) return nullptr;
  // From here on the held record is used. For a guid already known that may be the older object,
  // overwritten, and the inventory must refer to that one.
  r = state->AddFurniture(r);
  if (r->type == FURNITURE_TYPE_DESIRE && !state->IsDesireEntry(r->id)) return nullptr;
  if (r->map.IsInInven()) state->AddFurnitureToInventory(*r);
  return r;
}

// Level, slots and buffs are filled in before AddFurniture, so the record is complete when it is
// stored or overwrites the held one.
void TMBNetwork::OnNTF_FARM(const Farm& f, bool) {
  TMBFurniturePropertyPtr r = MakeFurniture(f.Fguid(), f.Furnitureid(), f.Map());
  if (!r) return;
  if (TMBFurnitureFarmProperty* farm = r->Farm()) {
    farm->level = f.Lev();
    // SIZE_MAX sets no extra limit; the stated count and the carried list still bound the slots.
    farm->slots = FarmSlots(f, SIZE_MAX);
    for (const auto& b : f.BuffList())
      farm->buffContainer.AddBuff(TMBBuffRecord{b->Itemid(), b->Bufftype(), b->ExpireTime()});
  }
  // Without a farm part the record goes in as it is.
  state->AddFurniture(r);
}

void TMBNetwork::OnNTF_DECORATION(const Decoration& d, bool) {
  TMBFurniturePropertyPtr r = MakeFurniture(d.Dguid(), d.Furnitureid(), d.Map());
  if (!r) return;
  r = state->AddFurniture(r);
  if (r->map.IsInInven()) state->AddFurnitureToInventory(*r);
}

void TMBNetwork::OnNTF_UTILITY(const Utility& u, bool) {
  if (TMBFurniturePropertyPtr r = MakeFurniture(u.Uguid(), u.Furnitureid(), u.Map())) state->AddFurniture(r);
}

// Updates only a farm already held; an unknown guid is ignored rather than added. Existing slot
// objects are restored in place, so pointers to them stay valid. Buffs are not touched, and held
// slots beyond those in the reply remain.
void TMBNetwork::OnNTF_RESTORE_FARM(const Farm& f, bool) {
  TMBFurniturePropertyPtr held = state->GetFurnitureProperty(f.Fguid(), FURNITURE_TYPE_FARM);
  if (!held || !held->Farm()) return;
  TMBFurnitureFarmProperty& farm = *held->Farm();
  const auto slots = FarmSlots(f, SIZE_MAX);
  farm.level = f.Lev();
  // With 3 slots held and 5 in the reply, slots 0 to 2 are restored and 3 and 4 appended. The held
  // size is read again on each pass and grows with each append, so the order is kept.
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i < farm.slots.size()) {
      farm.slots[i]->Restore(slots[i]->coolTime, slots[i]->itemId);
      continue;
    }
    // A slot the server added while the client was away (an upgrade whose reply was lost) is
    // appended, with its object on a placed farm, rather than dropped.
    if (TMBFurnitureBase* placed = state->PlacedFurniture(f.Fguid(), FURNITURE_TYPE_FARM))
      state->AddFarmSlot(placed, slots[i]);
    else
      farm.slots.push_back(slots[i]);
  }
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetTreelist>& msg) {
  // On a restore the trees in the reply are not applied; the event only lets the restore go on.
  if (Restoring()) {
    if (router) router->evt_TreeListRestored.Fire();
    return;
  }
  for (const auto& t : msg->TreeList()) state->AddTree(TMBNetworkState::Tree{t->Tguid(), t->Theme()});
  if (router) router->evt_TreeListLoadingEnded.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetRoomlist>& msg) {
  if (Restoring()) {
    if (router) router->evt_RoomListRestored.Fire();
    return;
  }
  const std::vector<MsgPtr<Room>> rooms = TMBNumberedRooms(msg->RoomList());
  int32_t number = 0;
  for (const auto& room : rooms) {
    // Keeps a part the reply left out distinct from a part sent with id 0.
    const auto part = [](bool present, int32_t id) { return present ? std::optional(id) : std::nullopt; };
    // Numbers start at 1 and have no gaps, so the last one equals the count passed to
    // creatingTree.
    state->AddRoom(TMBNetworkState::Room{room->Rguid(), ++number, part(room->HasRoof(), room->Roof()),
                                         part(room->HasWall(), room->Wall()),
                                         part(room->HasFloor(), room->Floor())});
  }
  // Called once all rooms are in the state.
  creatingTree(static_cast<int32_t>(rooms.size()));
}

void TMBNetwork::CreateCatList(const M_RpyGetCatlist& msg) {
  // All cats are recorded before createCats runs, which a restore does not call.
  for (const auto& c : msg.CatList()) state->AddCat(ToCat(*c));
  createCats();
}

void TMBNetwork::RestoreCatList(const M_RpyGetCatlist& msg) {
  for (const auto& c : msg.CatList()) state->RestoreCat(ToCat(*c));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetCatlist>& msg) {
  if (Restoring()) {
    RestoreCatList(*msg);
    if (router) router->evt_CatListRestored.Fire();
    return;
  }
  CreateCatList(*msg);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFurniturelist>& msg) {
  if (Restoring()) {
    // A restore takes only the farms from the reply; appliances, decorations and utilities are
    // left as held.
    for (const auto& f : msg->FarmList()) OnNTF_RESTORE_FARM(*f);
    if (router) router->evt_FurnitureListRestored.Fire();
    return;
  }
  for (const auto& a : msg->ApplianceList()) OnNTF_APPLIANCE(*a);
  for (const auto& f : msg->FarmList()) OnNTF_FARM(*f);
  for (const auto& d : msg->DecorationList()) OnNTF_DECORATION(*d);
  for (const auto& u : msg->UtilityList()) OnNTF_UTILITY(*u);
  if (router) router->evt_FurnitureListLoadingEnded.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFurniture>& msg) {
  if (Restoring()) {
    for (const auto& f : msg->FarmList()) OnNTF_RESTORE_FARM(*f);
    return;
  }
  for (const auto& a : msg->ApplianceList()) OnNTF_APPLIANCE(*a);
  for (const auto& f : msg->FarmList()) OnNTF_FARM(*f);
  for (const auto& d : msg->DecorationList()) OnNTF_DECORATION(*d);
  for (const auto& u : msg->UtilityList()) OnNTF_UTILITY(*u);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFarm>& msg) {
  for (const auto& f : msg->FarmList()) OnNTF_FARM(*f);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetItemlist>& msg) {
  std::vector<TMBItemRecord> items;
  for (const auto& i : msg->ItemList()) {
    // One refused item is logged and left out, and the rest of the list still goes in.
    if (!TakesItem(*state, i->Itemid(), i->Iguid())) {
      engine::Log::Warning("Item id " + std::to_string(i->Itemid()) + " is not in the item tables; skipped");
      continue;
    }
    items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
  }
  if (Restoring()) {
    NetworkService* s = Service();
    // Only this combination hands the list to RestoreItems. Without a service, with another
    // transport or with another result, a restore falls through to UpdateItems like a first load.
    if (s && s->UsesPortedHttps() && msg->Result() == GlobalResult::RESULT_GET_START) {
      state->RestoreItems(items);
      if (router) router->evt_ItemListRestored.Fire();
      if (router) router->evt_ItemListLoadingEnded.Fire();
      return;
    }
    // On this path the restored event fires before the items are applied, while the branch above
    // fires it afterwards.
    if (router) router->evt_ItemListRestored.Fire();
  }
  state->UpdateItems(items, static_cast<int32_t>(ItemEvent::GetItemList));
  if (router) router->evt_ItemListLoadingEnded.Fire();
}

}  // namespace tmb
