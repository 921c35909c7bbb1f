#include "world/state_house.h"

#include <algorithm>

#include "core/global_binder.h"
#include "data/state/world_links.h"
#include "engine/log.h"
#include "protocol/front/network.h"
#include "protocol/front/network_controllers.h"
#include "world/cats.h"
#include "world/factory.h"
#include "world/farm.h"
#include "world/furniture_base.h"
#include "world/furniture_controller.h"
#include "world/furniture_kinds.h"
#include "world/house_state.h"
#include "world/tables.h"
#include "world/tree.h"
#include "world/tree_load.h"

namespace tmb {

TMBFurniturePropertyPtr TMBHouseState::CreateFurnitureProperty(int64_t guid, int32_t furnitureId, int32_t map,
                                                               int32_t) const {
  TMBMap m(map);
  return TMBGlobalFactory::CreateFurnitureProperty(guid, furnitureId, &m);
}

void TMBHouseState::AddRoom(const Room& r) {
  TMBGlobalTreeContainer* trees = house::Trees();
  if (!trees) return;
  TMBTreeRoomPropertyPtr record = TMBGlobalFactory::CreateRoomProperty(
      r.rguid, r.roomNumber, 0, 0, 0, r.roofItemId, r.wallItemId, r.floorItemId);
  // A second room list (a new log-in in the same run) refreshes the rooms held instead of doubling
  // the tree; the room objects keep pointing at their records.
  for (const TMBTreeRoomPropertyPtr& held : trees->RoomProperties()) {
    if (held && held->rguid == r.rguid) {
      *held = *record;
      return;
    }
  }
  trees->AddTreeRoomProperty(record);
}

TMBFurnitureBase* TMBHouseState::PlacedFurniture(int64_t guid, int32_t type) const {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  TMBFurnitureBase* f = fc ? fc->GetFurniture(guid, static_cast<::tmb::FurnitureType>(type)) : nullptr;
  return TMBFurnitureBase::IsLive(f) ? f : nullptr;
}

int32_t TMBHouseState::FarmUpgradeIncrease(int32_t furnitureId) const {
  const TMBFarmMetaData* row = world::Items().GetFarmData(furnitureId);
  return row ? row->upgradeIncrease : 0;
}

void TMBHouseState::AddFarmSlot(TMBFurnitureBase* f,
                                const std::shared_ptr<TMBFurnitureFarmSlotProperty>& slot) {
  auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
  if (!farm || !slot || !farm->property || !farm->property->derivedProperty) return;
  farm->property->derivedProperty->slots.push_back(slot);
  farm->CreateSlot(slot);
}

void TMBHouseState::StoreFurnitureFromHouse(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f) || !f->property) return;
  if (TMBGlobalInventory* inv = house::Inventory()) inv->AddFurniture(*f->property);
  TMBControllerFurniture::Remove(f);
}

std::shared_ptr<TMBNetworkState> MakeHouseState() {
  return std::make_shared<TMBHouseState>();
}

void InstallStateWorldLinks() {
  TMBStateWorldLinks& l = StateWorldLinks();
  l.furnitureRecord = [](TMBFurnitureBase* f) -> TMBFurnitureProperty* {
    return TMBFurnitureBase::InMemory(f) ? f->property.get() : nullptr;
  };
  l.furnitureAlive = [](TMBFurnitureBase* f) { return TMBFurnitureBase::IsLive(f); };
  l.asUtility = [](TMBFurnitureBase* f) -> TMBFurnitureUtility* {
    return TMBFurnitureBase::IsLive(f) ? dynamic_cast<TMBFurnitureUtility*>(f) : nullptr;
  };
  l.destroyFurniture = [](TMBFurnitureBase* f) {
    if (TMBFurnitureBase::IsLive(f)) f->object().Destroy();
  };
  l.attachedFloor = [](TMBFurnitureBase* f) -> int32_t {
    const TMBTreeRoom* room = TMBFurnitureBase::IsLive(f) ? f->deployment.attachedRoom.get() : nullptr;
    return room && room->property ? room->property->floorNum : -1;
  };
  l.destroyObject = [](engine::SceneObject* o) {
    if (o) o->Destroy();
  };
  l.destroyTree = [](TMBTree* t) {
    if (t) t->object().Destroy();
  };
  l.loadTreePart = [](const std::string& path, std::function<void(engine::SceneObject*)> done) {
    TMBGlobalFactory::CreateTreePrefab2(path, done);
  };
  l.unlockedRoomCount = [] {
    TMBGlobalTreeContainer* trees = house::Trees();
    if (!trees || !trees->tree()) return -1;
    return static_cast<int32_t>(
        std::count_if(trees->RoomProperties().begin(), trees->RoomProperties().end(),
                      [](const TMBTreeRoomPropertyPtr& r) { return r && !r->isLock; }));
  };
  l.isThemeEquipped = [](int64_t themeGuid, int32_t part) {
    TMBGlobalTreeContainer* trees = house::Trees();
    if (!trees) return false;
    for (const TMBTreeRoomPropertyPtr& r : trees->RoomProperties())
      if (r && !r->isLock && r->GetId(static_cast<RoomThemePartType>(part)) == themeGuid) return true;
    return false;
  };
}

void BuildHouseFromRoomList(int32_t roomCountExceptLock) {
  TMBControllerTreeLoad* loader = nullptr;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) {
    // The reference the game's entry point handed over; a scene without one is looked at directly.
    if (TMBNetworkControllers* refs = NetworkControllers(b->Network()))
      loader = dynamic_cast<TMBControllerTreeLoad*>(refs->controllerTreeLoad.get());
    if (engine::SceneObject* c = loader ? nullptr : b->Controller())
      loader = c->GetComponent<TMBControllerTreeLoad>();
  }
  TMBGlobalTreeContainer* trees = house::Trees();
  if (!loader || !trees) {
    engine::Log::Error("No house builder on the controllers object for the room list");
    return;
  }
  loader->CreatingTree(roomCountExceptLock, trees->RoomProperties(), true);
}

void InstallWorldStateBinding() {
  InstallStateWorldLinks();
  InstallCatWorldLinks();
  TMBNetwork::DefaultState() = MakeHouseState();
  TMBNetwork::DefaultHooks().creatingTree = BuildHouseFromRoomList;
  TMBNetwork::DefaultHooks().createCats = CreateCatsOfScene;
}

}  // namespace tmb
