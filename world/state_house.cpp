#include "world/state_house.h"

#include <algorithm>

#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "engine/log.h"
#include "world/state_furniture.h"
#include "world/tree.h"
#include "world/tree_load.h"

namespace tmb {

using seam::TMBWorldContext;

namespace {

TMBGameContextBinder* Context() {
  return TMBGameContextBinder::instance();
}

TMBGlobalTreeContainer* Trees() {
  TMBGameContextBinder* c = Context();
  return c ? c->treeContainer() : nullptr;
}

TMBGlobalFurnitureContainer* Furnitures() {
  TMBGameContextBinder* c = Context();
  return c ? c->furnitureContainer() : nullptr;
}

TMBGlobalInventory* Inventory() {
  TMBGameContextBinder* c = Context();
  return c ? c->inventory() : nullptr;
}

// The record both views hold for a server id, none when it is new.
std::shared_ptr<TMBFurnitureProperty> HeldFurniture(int64_t guid, FurnitureType type) {
  TMBGlobalFurnitureContainer* fc = Furnitures();
  return fc ? fc->GetFurnitureProperty(guid, type) : nullptr;
}

void SyncWorldItems(const std::vector<TMBItemRecord>& items) {
  // The house builder reads the theme piles from its own view of the inventory.
  for (const TMBItemRecord& it : items)
    TMBWorldContext::Get().inventory.UpdateItem(it.iguid, it.itemid, it.cnt);
}

}  // namespace

void TMBHouseState::FillLogin(const TMBLoginRecord& r) {
  TMBStateBinding::FillLogin(r);
  TMBWorldContext& ctx = TMBWorldContext::Get();
  ctx.isMyScene = IsMyScene();
  ctx.sceneKakaoId = SceneKakaoId();
}

void TMBHouseState::InitializeScene(int64_t aguid) {
  TMBStateBinding::InitializeScene(aguid);
  TMBWorldContext::Get().isMyScene = IsMyScene();
}

void TMBHouseState::AddTree(const Tree& t) {
  auto record = std::make_shared<TMBTreeProperty>();
  record->guid = t.guid;
  record->themeId = t.themeId;
  if (TMBGlobalTreeContainer* tc = Trees()) tc->AddTreeProperty(record);
  TMBWorldContext::Get().tree.AddTreeProperty(*record);
}

void TMBHouseState::AddRoom(const Room& r) {
  TMBTreeRoomPropertyPtr record = seam::TMBGlobalFactory::CreateRoomProperty(
      r.rguid, r.roomNumber, 0, 0, 0, r.roofItemId, r.wallItemId, r.floorItemId);
  // A second room list (a new log-in in the same run) refreshes the rooms held instead of doubling
  // the tree; the room objects keep pointing at their records.
  auto held = [&](const std::vector<TMBTreeRoomPropertyPtr>& rooms) -> TMBTreeRoomPropertyPtr {
    for (const TMBTreeRoomPropertyPtr& h : rooms)
      if (h && h->rguid == r.rguid) return h;
    return nullptr;
  };
  if (TMBGlobalTreeContainer* tc = Trees()) {
    if (TMBTreeRoomPropertyPtr h = held(tc->RoomProperties()))
      *h = *record;
    else
      tc->AddTreeRoomProperty(record);
  }
  seam::TMBGlobalTreeContainer& view = TMBWorldContext::Get().tree;
  if (TMBTreeRoomPropertyPtr h = held(view.RoomProperties()))
    *h = *record;
  else
    view.AddTreeRoomProperty(record);
}

int32_t TMBHouseState::RoomCount() const {
  TMBGlobalTreeContainer* tc = Trees();
  return tc ? tc->GetTreeRoomPropertyCount() : 0;
}

void TMBHouseState::AddFurniture(const Furniture& f) {
  TMBMap m(f.map);
  seam::TMBFurniturePropertyPtr made =
      seam::TMBGlobalFactory::CreateFurnitureProperty(f.guid, f.furnitureId, &m);
  if (!made) {
    engine::Log::Warning("No furniture data for item " + std::to_string(f.furnitureId) + "; skipped");
    return;
  }
  auto record = std::make_shared<TMBFurnitureProperty>(*made);
  if (record->type == FURNITURE_TYPE_FARM && record->derivedProperty) {
    // A fresh farm part: the factory's one must not be shared with the throw-away record.
    record->derivedProperty = std::make_shared<seam::TMBFurnitureFarmProperty>();
    record->derivedProperty->level = f.level;
    for (const FarmSlot& s : f.slots)
      record->derivedProperty->slots.push_back(
          seam::TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(s.coolTime, s.item));
    for (const Buff& b : f.buffs)
      record->derivedProperty->buffContainer.AddBuff(TMBBuffRecord{b.itemId, b.buffType, b.expireTime});
  }
  // Furniture held under the same server id is replaced in place, so its object keeps pointing at
  // the one record; only a new id is appended.
  if (std::shared_ptr<TMBFurnitureProperty> held = HeldFurniture(record->fguid, record->type)) {
    static_cast<seam::TMBFurnitureProperty&>(*held) = *record;
    return;
  }
  if (TMBGlobalFurnitureContainer* fc = Furnitures()) fc->AddFurnitureProperty(record);
  TMBWorldContext::Get().furniture.AddFurnitureProperty(record);
}

std::optional<size_t> TMBHouseState::FarmSlotCount(int64_t fguid) const {
  std::shared_ptr<TMBFurnitureProperty> held = HeldFurniture(fguid, FURNITURE_TYPE_FARM);
  if (!held || !held->derivedProperty) return std::nullopt;
  return held->derivedProperty->slots.size();
}

void TMBHouseState::RestoreFarm(int64_t fguid, int32_t level, const std::vector<FarmSlot>& slots) {
  std::shared_ptr<TMBFurnitureProperty> held = HeldFurniture(fguid, FURNITURE_TYPE_FARM);
  if (!held || !held->derivedProperty) return;
  auto& farm = *held->derivedProperty;
  farm.level = level;
  const size_t n = std::min(slots.size(), farm.slots.size());
  for (size_t i = 0; i < n; ++i) farm.slots[i]->Restore(slots[i].coolTime, slots[i].item);
}

void TMBHouseState::UpdateItems(const std::vector<TMBItemRecord>& items, int32_t itemEvent) {
  TMBStateBinding::UpdateItems(items, itemEvent);
  SyncWorldItems(items);
}

void TMBHouseState::RestoreItems(const std::vector<TMBItemRecord>& items) {
  TMBStateBinding::RestoreItems(items);
  SyncWorldItems(items);
}

void TMBHouseState::AddFurnitureToInventory(const Furniture& f) {
  std::optional<int32_t> type = FurnitureType(f.furnitureId);
  if (!type) return;
  std::shared_ptr<TMBFurnitureProperty> held =
      HeldFurniture(f.guid, static_cast<::tmb::FurnitureType>(*type));
  if (!held) return;
  if (TMBGlobalInventory* inv = Inventory()) inv->AddFurniture(*held);
  TMBWorldContext::Get().inventory.AddFurniture(*held);
}

std::shared_ptr<TMBNetworkState> MakeHouseState() {
  return std::make_shared<TMBHouseState>();
}

void InstallStateWorldLinks() {
  TMBStateWorldLinks& l = StateWorldLinks();
  l.furnitureGuid = [](const TMBFurnitureProperty& p) { return p.fguid; };
  l.furnitureId = [](const TMBFurnitureProperty& p) { return p.id; };
  l.furnitureType = [](const TMBFurnitureProperty& p) { return p.type; };
  l.moveToInventory = [](TMBFurnitureProperty& p) { p.map = TMBMap(TMBMap::invenflag); };
  l.destroyObject = [](engine::SceneObject* o) {
    if (o) o->Destroy();
  };
  l.destroyTree = [](TMBTree* t) {
    if (t) t->object().Destroy();
  };
  l.loadTreePart = [](const std::string& path, std::function<void(engine::SceneObject*)> done) {
    seam::TMBGlobalFactory::CreateTreePrefab2(path, done);
  };
  l.unlockedRoomCount = [] {
    TMBWorldContext& ctx = TMBWorldContext::Get();
    if (!ctx.tree.currentTree) return -1;
    return static_cast<int32_t>(
        std::count_if(ctx.tree.roomProperties.begin(), ctx.tree.roomProperties.end(),
                      [](const TMBTreeRoomPropertyPtr& r) { return r && !r->isLock; }));
  };
  l.isThemeEquipped = [](int64_t themeGuid, int32_t part) {
    for (const TMBTreeRoomPropertyPtr& r : TMBWorldContext::Get().tree.roomProperties)
      if (r && !r->isLock && r->GetId(static_cast<RoomThemePartType>(part)) == themeGuid) return true;
    return false;
  };
}

void BuildHouseFromRoomList(int32_t roomCountExceptLock) {
  TMBControllerTreeLoad* loader = nullptr;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (engine::SceneObject* c = b->Controller()) loader = c->GetComponent<TMBControllerTreeLoad>();
  if (!loader) {
    engine::Log::Error("No house builder on the controllers object for the room list");
    return;
  }
  loader->CreatingTree(roomCountExceptLock, TMBWorldContext::Get().tree.RoomProperties(), true);
}

}  // namespace tmb
