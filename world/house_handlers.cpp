/*
 * Unpacks the server's house messages into wire records, hands them to the apply functions and
 * tells the rest of the client through router events. The session-restoring flag picks the path:
 * tree and room lists are then not applied, furniture lists shrink to their farms, and items are
 * applied either way. The loading-ended events fire after the records are applied, so listeners
 * find the new state in place.
 */
#include "world/house_handlers.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "world/house_wire.h"

namespace tmb {

// Null while there is no binder, so callers test the result; a missing router costs the event but
// not the data.
static TMBGlobalEventRouter* Router() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->router() : nullptr;
}

void TMBHouseListHandlers::OnTreeList(const M_RpyGetTreelist& msg) {
  TMBGlobalEventRouter* r = Router();
  if (wire::SessionRestoring()) {
    if (r) r->evt_TreeListRestored.Fire();
    return;
  }
  std::vector<wire::Tree> trees;
  for (auto& t : msg.TreeList()) trees.push_back(wire::Tree{t->Tguid(), t->Theme()});
  wire::ApplyTrees(trees);
  if (r) r->evt_TreeListLoadingEnded.Fire();
}

void TMBHouseListHandlers::OnRoomList(const M_RpyGetRoomlist& msg) {
  if (wire::SessionRestoring()) {
    if (TMBGlobalEventRouter* r = Router()) r->evt_RoomListRestored.Fire();
    return;
  }
  // No event fires on this path, unlike the tree list; ApplyRooms goes straight on to the house
  // build.
  std::vector<wire::Room> rooms;
  for (auto& r : msg.RoomList()) rooms.push_back(wire::Room{r->Rguid(), r->Roof(), r->Wall(), r->Floor()});
  wire::ApplyRooms(rooms);
}

void TMBHouseListHandlers::OnItemList(const M_RpyGetItemlist& msg) {
  TMBGlobalEventRouter* r = Router();
  if (wire::SessionRestoring() && r) r->evt_ItemListRestored.Fire();
  std::vector<wire::Item> items;
  for (auto& it : msg.ItemList()) items.push_back(wire::Item{it->Iguid(), it->Itemid(), it->Cnt()});
  wire::ApplyItems(items);
  if (r) r->evt_ItemListLoadingEnded.Fire();
}

static wire::Furniture FromFarm(const Farm& f) {
  // The leading 1 is the farm kind, the one kind ApplyFurniture still handles while restoring.
  wire::Furniture w{1, f.Fguid(), f.Furnitureid(), f.Map(), f.Lev(), {}, {}};
  // The server's slot count is bounded by the slots it actually sent.
  const int n = std::clamp(f.SlotCnt(), 0, static_cast<int>(f.SlotCount()));
  // With a count of 5 and 3 slots sent, n is 3; with a count of 2, the third slot is left out; a
  // negative count gives 0.
  for (int i = 0; i < n; ++i)
    w.slots.push_back(wire::Slot{f.SlotList()[i]->CoolTime(), f.SlotList()[i]->Item()});
  for (auto& b : f.BuffList()) w.buffs.push_back(wire::Buff{b->Itemid(), b->Bufftype(), b->ExpireTime()});
  return w;
}

// A template because the list reply and the push are separate message types that offer the same
// four list accessors.
template <class M>
static void ApplyLists(const M& msg, bool restoring) {
  if (!restoring) {
    for (auto& a : msg.ApplianceList())
      wire::ApplyFurniture({0, a->Apguid(), a->Furnitureid(), a->Map(), a->Lev(), {}, {}}, false);
  }
  for (auto& f : msg.FarmList()) wire::ApplyFurniture(FromFarm(*f), restoring);
  if (restoring) return;
  for (auto& d : msg.DecorationList())
    wire::ApplyFurniture({2, d->Dguid(), d->Furnitureid(), d->Map(), 0, {}, {}}, false);
  for (auto& u : msg.UtilityList())
    wire::ApplyFurniture({4, u->Uguid(), u->Furnitureid(), u->Map(), u->Lev(), {}, {}}, false);
}

void TMBHouseListHandlers::OnFurnitureList(const M_RpyGetFurniturelist& msg) {
  TMBGlobalEventRouter* r = Router();
  // Read once, so the event fired below matches the path the lists took.
  const bool restoring = wire::SessionRestoring();
  ApplyLists(msg, restoring);
  if (r) {
    if (restoring)
      r->evt_FurnitureListRestored.Fire();
    else
      r->evt_FurnitureListLoadingEnded.Fire();
  }
}

void TMBHouseListHandlers::OnNtfFarm(const M_NtfFarm& msg) {
  // Passes false even during a restore, so a pushed farm is added or replaced as a full record.
  for (auto& f : msg.FarmList()) wire::ApplyFurniture(FromFarm(*f), false);
}

void TMBHouseListHandlers::OnNtfFurniture(const M_NtfFurniture& msg) {
  ApplyLists(msg, wire::SessionRestoring());
}

void TMBHouseListHandlers::OnUseItem(const MsgPtr<M_RpyUseItem>& msg) {
  // The event gets a raw pointer taken from msg, so a listener must not assume that it keeps the
  // message alive.
  if (TMBGlobalEventRouter* r = Router()) r->evt_NetworkRpyUseItem.Fire(msg.get());
}

}  // namespace tmb
