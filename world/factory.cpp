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

namespace {

std::string FurniturePath(const TMBFurniturePropertyPtr& p) {
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(p->id));
  // The furniture rows name their templates from the templates' folder ("Furniture/Appliance/...").
  return base && !base->prefab.empty() ? "Prefabs/" + base->prefab : std::string();
}

TMBFurnitureBase* Finish(SceneObject* o, const TMBFurniturePropertyPtr& p) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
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
  return f;
}

}  // namespace

TMBFurnitureBase* TMBGlobalFactory::CreateFurniture(const TMBFurniturePropertyPtr& p) {
  if (!p || !engine::Runtime::Current()) return nullptr;
  const std::string path = FurniturePath(p);
  return Finish(path.empty() ? nullptr : CreateFurniturePrefab(path), p);
}

void TMBGlobalFactory::CreateFurniture2(const TMBFurniturePropertyPtr& p,
                                        const std::function<void(TMBFurnitureBase*)>& cb) {
  if (!p || !engine::Runtime::Current()) {
    if (cb) cb(nullptr);
    return;
  }
  const std::string path = FurniturePath(p);
  auto done = [p, cb](SceneObject* o) {
    TMBFurnitureBase* f = Finish(o, p);
    if (cb) cb(f);
  };
  if (path.empty())
    done(nullptr);
  else
    CreateFurniturePrefab2(path, done);  // through the template cache while a house build holds a batch
}

void TMBGlobalFactory::CreateRoomTheme(int32_t itemId, const ObjectCallback& onCreated) {
  const TMBRoomThemeMetaData* row = world::Items().GetRoomThemeData(itemId);
  if (!row || row->prefab.empty()) {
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
