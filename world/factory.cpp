#include "world/factory.h"

#include <algorithm>

#include "engine/bundles/media_components.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/tables.h"

namespace tmb {

using engine::SceneObject;

static void EnsureComponentTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::RegisterBuiltInComponents();
  engine::RegisterMediaComponents();
}

void TMBGlobalFactory::CreateTreePrefab2(const std::string& path,
                                         const std::function<void(SceneObject*)>& cb) {
  EnsureComponentTypes();
  std::string normalized;
  SceneObject* o = nullptr;
  // Paths are built from table values: anything that would leave the resources root is refused.
  if (!path.empty() && engine::Resources::NormalizePath(path, &normalized)) {
    if (auto t = engine::Resources::Load<engine::ObjectTemplate>(normalized))
      if (engine::Runtime* rt = engine::Runtime::Current()) o = t->Instantiate(*rt, nullptr, true);
  }
  if (!o) engine::Log::Warning("No tree template at \"" + path + "\"");
  if (cb) cb(o);
}

TMBFurniturePropertyPtr TMBGlobalFactory::CreateFurnitureProperty(int64_t fguid, int32_t itemId,
                                                                  const TMBMap* map) {
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(itemId));
  if (!base) return nullptr;
  auto p = std::make_shared<TMBFurnitureProperty>();
  p->fguid = fguid;
  p->id = itemId;
  if (map) p->map = *map;
  p->size_x = static_cast<float>(std::max(1, base->size));
  p->size_y = 1;
  switch (TMBGlobalItemMetaData::GetItemType(itemId)) {
    case ITEM_TYPE_APPLIANCE:
      p->type = FURNITURE_TYPE_APPLIANCE;
      break;
    case ITEM_TYPE_FARM:
      p->type = FURNITURE_TYPE_FARM;
      p->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
      break;
    case ITEM_TYPE_DESIRE:
      p->type = FURNITURE_TYPE_DESIRE;
      break;
    case ITEM_TYPE_UTILITY:
      p->type = FURNITURE_TYPE_UTILITY;
      break;
    default:
      p->type = FURNITURE_TYPE_DECORATION;
      break;
  }
  if (const auto* deco = dynamic_cast<const TMBDecorationMetaData*>(base)) {
    p->deployType = deco->roomPart;
    p->decoPoint = deco->decoPoint;
  }
  return p;
}

void TMBGlobalFactory::CreateFurniture2(const TMBFurniturePropertyPtr& p,
                                        const std::function<void(TMBFurnitureBase*)>& cb) {
  EnsureComponentTypes();
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt || !p) {
    if (cb) cb(nullptr);
    return;
  }
  SceneObject* o = nullptr;
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(p->id));
  std::string normalized;
  if (base && !base->prefab.empty() &&
      engine::Resources::NormalizePath("Prefabs/" + base->prefab, &normalized))
    if (auto t = engine::Resources::Load<engine::ObjectTemplate>(normalized))
      o = t->Instantiate(*rt, nullptr, true);
  if (!o) {
    // A plain box of the item's width stands in for a missing model.
    o = rt->CreateObject("Furniture_" + std::to_string(p->id));
    SceneObject* bound = rt->CreateObject("Bound", o);
    auto* box = bound->AddComponent<engine::BoxCollider>();
    box->set_size(engine::Vector3(p->size_x, 1, 1));
    box->set_center(engine::Vector3(0, 0.5f, 0));
  }
  auto* f = o->AddComponent<TMBFurnitureBase>();
  f->property = p;
  f->deployment.size_x = p->size_x;
  f->deployment.size_y = p->size_y;
  f->deployment.deployType = p->deployType;
  SceneObject* bound = o->FindChild("Bound");
  if (!bound) bound = o;
  f->boundObject = bound;
  if (!bound->GetComponent<TMBFurnitureInputHandler>()) bound->AddComponent<TMBFurnitureInputHandler>();
  if (p->fguid != 0)
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->AddFurniture(f);
  if (cb) cb(f);
}

TMBTreeRoomPropertyPtr TMBGlobalFactory::CreateRoomProperty(int64_t rguid, int32_t roomNumber, int64_t roofId,
                                                            int64_t wallId, int64_t floorId,
                                                            int32_t roofItemId, int32_t wallItemId,
                                                            int32_t floorItemId) {
  auto r = std::make_shared<TMBTreeRoomProperty>();
  r->rguid = rguid;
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
