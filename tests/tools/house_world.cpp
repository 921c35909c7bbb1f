/*
 * Prepares the table folder and the house controller for a test, then reads the built house back
 * as plain values. The folder handed back by InstallTables is meant for RestoreTableFolder.
 * ViewHouse compares the furniture records of the game context with the objects built for them,
 * and leaves the defaults for whatever is absent.
 */
#include "house_world.h"

#include "data/state/game_context_binder.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "tests/paths.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/tree_load.h"

namespace tmb::testing {

void StartHouseBuilder() {
  engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
  // Needs a current runtime; without one nothing is added.
  engine::Runtime* rt = engine::Runtime::Current();
  if (rt) rt->CreateObject("Controller")->AddComponent<TMBControllerTreeLoad>();
}

void StopHouseBuilder() {}

std::string InstallTables(const std::string& folder) {
  // Read before the new folder replaces it.
  std::string before = TMBTableEnv::DataFolder();
  TMBTableEnv::SetDataFolder(folder);
  InstallMetaDataBinderSeam();
  return before;
}

void RestoreTableFolder(const std::string& folder) {
  TMBTableEnv::SetDataFolder(folder);
}

bool TablesLoaded() {
  return TMBMetaDataBinder::instance().loaded();
}

HouseView ViewHouse() {
  HouseView v;
  if (TMBTree* tree = house::CurrentTree()) v.builtRooms = tree->roomCount();
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  // Without a game context only the room count is filled.
  if (!ctx) return v;
  if (TMBGlobalFurnitureContainer* fc = ctx->furnitureContainer()) {
    for (int t = 0; t < FURNITURE_TYPE_MAX; ++t) {
      for (const auto& p : fc->GetFurnitureProperties(static_cast<FurnitureType>(t))) {
        if (p->map.IsInInven()) {
          ++v.storedRecords;
          continue;
        }
        ++v.placedRecords;
        const TMBFurnitureBase* f = fc->GetFurniture(p->fguid, p->type);
        const TMBTreeRoom* room = f ? f->deployment.attachedRoom.get() : nullptr;
        // A piece counts as in place only when its object exists, is fully deployed, and matches
        // the record's room and first tile. A missing object is therefore reported as misplaced.
        const bool atPlace = f && f->deployment.done && room && room->property &&
                             room->property->floorNum == p->map.RoomNum() &&
                             f->deployment.sIndex == p->map.Index();
        if (!atPlace) v.misplaced.push_back(p->fguid);
      }
    }
  }
  if (TMBGlobalInventory* inv = ctx->inventory()) {
    // Furniture is summed by count, while themes below are counted by entry.
    for (const auto& f : inv->Furnitures()) v.inventoryFurniture += static_cast<size_t>(f->Cnt());
    for (const auto& i : inv->Items()) v.itemPiles[i->guid] = {i->id, i->cnt};
    v.themeItems = inv->Themes().size();
  }
  if (TMBGlobalCatContainer* cats = ctx->catContainer())
    for (const auto& c : cats->CatProperties()) v.catNames.push_back(c->Name());
  return v;
}

}  // namespace tmb::testing
