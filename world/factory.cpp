/*
 * Builds the house's records and objects: furniture, seed, room and theme-drag records out of item
 * data, and scene objects out of those records. Furniture kinds and the seed maker live in two
 * shared registries that other code fills through the Register methods, so registration has to
 * come before creation; until then a lookup yields nullptr. Records come first and objects second:
 * CreateFurnitureProperty gives a record its kind, and that kind later selects the hooks that add
 * the component and finish it.
 */
#include "world/factory.h"

#include <algorithm>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "engine/bundles/media_components.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "protocol/house.tmb.h"
#include "world/furniture_base.h"
#include "world/furniture_creator.h"
#include "world/house_state.h"
#include "world/tables.h"

namespace tmb {

using engine::SceneObject;

namespace {

// A function-local static is built on first use, so a kind can be registered even during static
// initialisation, whatever order the source files start up in.
std::map<FurnitureType, TMBGlobalFactory::FurnitureKind>& FurnitureKinds() {
  static std::map<FurnitureType, TMBGlobalFactory::FurnitureKind> kinds;
  return kinds;
}

std::function<TMBSeed*(const TMBSeedPropertyPtr&)>& SeedMaker() {
  static std::function<TMBSeed*(const TMBSeedPropertyPtr&)> maker;
  return maker;
}

}  // namespace

void TMBGlobalFactory::RegisterFurnitureKind(FurnitureType type, FurnitureKind kind) {
  // Registering a type again replaces its earlier hooks.
  FurnitureKinds()[type] = std::move(kind);
}

TMBFurnitureBase* TMBGlobalFactory::AddFurnitureComponent(SceneObject* o, FurnitureType type) {
  if (!o) return nullptr;
  auto kind = FurnitureKinds().find(type);
  // Both hooks are optional. A type that was never registered and a kind without addComponent end
  // the same way, with nullptr and the object untouched.
  if (kind == FurnitureKinds().end() || !kind->second.addComponent) return nullptr;
  return kind->second.addComponent(o);
}

void TMBGlobalFactory::FurnitureInitialized(TMBFurnitureBase* furniture,
                                            const TMBFurnitureProperty& property) {
  auto kind = FurnitureKinds().find(property.type);
  if (furniture && kind != FurnitureKinds().end() && kind->second.initialized)
    kind->second.initialized(furniture, property);
}

void TMBGlobalFactory::RegisterSeedMaker(std::function<TMBSeed*(const TMBSeedPropertyPtr&)> maker) {
  SeedMaker() = std::move(maker);
}

TMBSeed* TMBGlobalFactory::CreateSeed(const TMBSeedPropertyPtr& record) {
  // An empty maker must be caught here: calling an empty std::function throws.
  if (!record || !engine::Runtime::Current() || !SeedMaker()) return nullptr;
  return SeedMaker()(record);
}

TMBSeedPropertyPtr TMBGlobalFactory::CreateSeedProperty(const Seed& seed) {
  auto p = std::make_shared<TMBSeedProperty>();
  // The slot is the generation point's remainder by 5: 7 gives slot 2. The remainder keeps the
  // sign in C++, so -3 stays -3, and LoadSeed refuses such a slot.
  p->seedNumber = seed.GenPoint() % 5;
  p->sguid = seed.Sguid();
  p->tguid = seed.TreeNo();
  p->level = seed.Lev();
  p->catid = seed.Catid();
  p->coolTimeEnd = seed.CoolTime();
  p->hobby = seed.Hobby();
  return p;
}

std::shared_ptr<TMBThemeDragInfo> TMBGlobalFactory::CreateThemeDragInfo(int32_t type, int64_t guid,
                                                                        int32_t itemId, int32_t mode) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // While a theme is being purchased, the caller's item and mode give way to the theme being
  // bought and mode 2; type and guid stay as passed.
  if (b && b->State() && b->State()->IsThemePurchaseMode) {
    itemId = themeBeingBought();
    mode = 2;
  }
  auto info = std::make_shared<TMBThemeDragInfo>();
  info->type = type;
  info->guid = guid;
  info->itemId = itemId;
  info->mode = mode;
  return info;
}

TMBFurniturePropertyPtr TMBGlobalFactory::CreateFurnitureProperty(int64_t fguid, int32_t itemId,
                                                                  const TMBMap* map) {
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(itemId));
  // The cast gives null both for an unknown item and for a row that is not furniture, so neither
  // gets a record.
  if (!base) return nullptr;
  auto p = std::make_shared<TMBFurnitureProperty>();
  p->fguid = fguid;
  p->id = itemId;
  p->furnitureName = base->name;
  p->description = base->description;
  if (map) p->map = *map;
  // A width below one is raised to one: size 0 gives 1, size 3 stays 3. The depth is 1 for all
  // furniture.
  p->size_x = static_cast<float>(std::max(1, base->size));
  p->size_y = 1;
  switch (TMBGlobalItemMetaData::GetItemType(itemId)) {
    case ITEM_TYPE_APPLIANCE:
      p->type = FURNITURE_TYPE_APPLIANCE;
      break;
    case ITEM_TYPE_FARM:
      p->type = FURNITURE_TYPE_FARM;
      // Farms alone get a derived record here; the farm kind's initialized hook reads its slots
      // from it and makes none without it.
      p->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
      break;
    case ITEM_TYPE_DESIRE:
      p->type = FURNITURE_TYPE_DESIRE;
      break;
    case ITEM_TYPE_UTILITY:
      p->type = FURNITURE_TYPE_UTILITY;
      break;
    default:
      // An item type not listed above counts as decoration.
      p->type = FURNITURE_TYPE_DECORATION;
      break;
  }
  // Tested on the row's class, not on the type chosen above, so the room part and decoration
  // points follow the table row.
  if (const auto* deco = dynamic_cast<const TMBDecorationMetaData*>(base)) {
    p->deployType = deco->roomPart;
    p->decoPoint = deco->decoPoint;
  }
  return p;
}

namespace {

std::string FurniturePath(const TMBFurniturePropertyPtr& p) {
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(p->id));
  // The furniture rows name their templates from the templates' folder ("Furniture/Appliance/...").
  return base && !base->prefab.empty() ? "Prefabs/" + base->prefab : std::string();
}

}  // namespace

TMBFurnitureBase* TMBGlobalFactory::CreateFurniture(const TMBFurniturePropertyPtr& p) {
  if (!p || !engine::Runtime::Current()) return nullptr;
  const std::string path = FurniturePath(p);
  // A record without a template path still goes to Build, with a null object in place of the
  // prefab.
  return TMBFurnitureCreator::Build(path.empty() ? nullptr : CreateFurniturePrefab(path), p);
}

void TMBGlobalFactory::CreateFurniture2(const TMBFurniturePropertyPtr& p,
                                        const std::function<void(TMBFurnitureBase*)>& cb) {
  std::make_shared<TMBFurnitureCreator>()->Create(p, cb);
}

void TMBGlobalFactory::CreateRoomTheme(int32_t itemId, const ObjectCallback& onCreated) {
  const TMBRoomThemeMetaData* row = world::Items().GetRoomThemeData(itemId);
  if (!row || row->prefab.empty()) {
    // Without a usable row the callback runs before this method returns, so callers must be ready
    // for it at once.
    if (onCreated) onCreated(nullptr);
    return;
  }
  CreateTreePrefab2(themePrefabPath + row->prefab, onCreated);
}

TMBTreeRoomPropertyPtr TMBGlobalFactory::CreateRoomProperty(int64_t rguid, int32_t roomNumber, int64_t roofId,
                                                            int64_t wallId, int64_t floorId,
                                                            int32_t roofItemId, int32_t wallItemId,
                                                            int32_t floorItemId) {
  auto r = std::make_shared<TMBTreeRoomProperty>();
  r->rguid = rguid;
  // Each surface carries two ids, a 64-bit one for the owned piece and a 32-bit one for its item;
  // all are stored unchecked.
  r->floorNum = roomNumber;
  r->roofId = roofId;
  r->wallId = wallId;
  r->floorId = floorId;
  r->roofItemId = roofItemId;
  r->wallItemId = wallItemId;
  r->floorItemId = floorItemId;
  return r;
}

}  // namespace tmb
