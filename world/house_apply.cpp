/*
 * Writes the plain wire records into the containers of the shared world context. The room list
 * also starts the house build, through the loader component on the controllers object. Furniture
 * takes one of two paths: while a session is being restored only farms already held are refreshed,
 * otherwise a full record is built, merged by server id and type, and possibly entered in the
 * inventory as well.
 */
#include <algorithm>

#include "core/global_binder.h"
#include "engine/log.h"
#include "world/house_wire.h"
#include "world/state_seam.h"
#include "world/tree_load.h"

namespace tmb {

using seam::TMBFurniturePropertyPtr;
using seam::TMBWorldContext;

std::vector<TMBTreeRoomPropertyPtr> NumberRooms(const std::vector<wire::Room>& rooms) {
  auto sorted = rooms;
  // The stable sort keeps rooms that compare equal in the order they arrived, so the same list
  // gives the same numbering each time.
  std::stable_sort(sorted.begin(), sorted.end(), RoomComparer());
  std::vector<TMBTreeRoomPropertyPtr> out;
  int32_t k = 0;
  for (auto& r : sorted)
    out.push_back(seam::TMBGlobalFactory::CreateRoomProperty(r.rguid, ++k, 0, 0, 0, r.roof, r.wall, r.floor));
  return out;
}

namespace wire {

bool SessionRestoring() {
  return TMBWorldContext::Get().sessionRestoring;
}

void ApplyTrees(const std::vector<Tree>& trees) {
  for (auto& t : trees) TMBWorldContext::Get().tree.AddTreeProperty(TMBTreeProperty{t.guid, t.themeId});
}

void ApplyRooms(const std::vector<Room>& rooms) {
  TMBWorldContext& ctx = TMBWorldContext::Get();
  // The rooms are recorded before the loader is looked up, so if none is found they stay in the
  // container and only the build is skipped.
  for (auto& rec : NumberRooms(rooms)) ctx.tree.AddTreeRoomProperty(rec);
  TMBControllerTreeLoad* loader = nullptr;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (engine::SceneObject* c = b->Controller()) loader = c->GetComponent<TMBControllerTreeLoad>();
  if (!loader) {
    engine::Log::Error("No house builder on the controllers object for the room list");
    return;
  }
  loader->CreatingTree(static_cast<int>(rooms.size()), ctx.tree.RoomProperties(), true);
}

void ApplyItems(const std::vector<Item>& items) {
  // An unknown item is logged by the inventory and skipped; the rest of the list still applies.
  for (auto& it : items) TMBWorldContext::Get().inventory.UpdateItem(it.iguid, it.itemId, it.cnt);
}

// Furniture the house already holds under the same server id is replaced in place (its object keeps
// pointing at the one record); only a new id is appended.
static TMBFurniturePropertyPtr AddOrReplace(const TMBFurniturePropertyPtr& p) {
  auto& fc = TMBWorldContext::Get().furniture;
  // The lookup uses id and type together, so a held record with the same id but another type does
  // not count as a match.
  if (TMBFurniturePropertyPtr held = fc.GetFurnitureProperty(p->fguid, p->type)) {
    *held = *p;
    return held;
  }
  fc.AddFurnitureProperty(p);
  return p;
}

static void RestoreFarm(const Furniture& f) {
  auto held = TMBWorldContext::Get().furniture.GetFurnitureProperty(f.guid, FURNITURE_TYPE_FARM);
  // A farm that is not already held is ignored here; restoring creates no records.
  if (!held || !held->derivedProperty) return;
  auto& farm = *held->derivedProperty;
  farm.level = f.level;
  // The smaller count bounds the loop: 3 slots sent for 2 held restores 2, and 2 sent for 3 held
  // leaves the third as it was.
  const size_t n = std::min(f.slots.size(), farm.slots.size());
  for (size_t i = 0; i < n; ++i) farm.slots[i]->Restore(f.slots[i].coolTime, f.slots[i].item);
}

void ApplyFurniture(const Furniture& f, bool restoring) {
  if (restoring) {
    if (f.kind == 1) RestoreFarm(f);
    return;
  }
  TMBMap m(f.map);
  auto p = seam::TMBGlobalFactory::CreateFurnitureProperty(f.guid, f.furnitureId, &m);
  if (!p) {
    engine::Log::Warning("No furniture data for item " + std::to_string(f.furnitureId) + "; skipped");
    return;
  }
  // This is filled in before the merge below, so a held record that gets overwritten receives the
  // level, slots and buffs too.
  if (p->type == FURNITURE_TYPE_FARM && p->derivedProperty) {
    p->derivedProperty->level = f.level;
    for (auto& s : f.slots)
      p->derivedProperty->slots.push_back(
          seam::TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(s.coolTime, s.item));
    for (auto& b : f.buffs)
      p->derivedProperty->buffContainer.AddBuff(TMBBuffRecord{b.itemId, b.buffType, b.expireTime});
  }
  // Continue with the returned record: after a replacement, the one the container holds is not the
  // one built above.
  p = AddOrReplace(p);
  const bool intoInventory =
      (f.kind == 0 || f.kind == 2) && p->map.IsInInven() && p->type != FURNITURE_TYPE_DESIRE;
  if (intoInventory) TMBWorldContext::Get().inventory.AddFurniture(*p);
}

}  // namespace wire
}  // namespace tmb
