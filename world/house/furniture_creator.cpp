/*
 * Builds a furniture object from its record in steps that may wait for loads. Create asks for the
 * model, OnModelLoaded assembles the piece and, for an appliance, requests the missing cat props,
 * and OnComplete registers the piece and calls the caller back. Build does the assembly and
 * registration at once for a model already at hand. A shared list holds each running creation,
 * which keeps it alive between callbacks and delays the unloading of the props bundle until the
 * list is empty.
 */
#include "world/house/furniture_creator.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/tables.h"
#include "world/house/factory.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_state.h"

namespace tmb {

using engine::SceneObject;

std::string TMBFurnitureCreator::PrefabPath(const TMBFurnitureProperty& p) {
  const auto* row = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(p.id));
  if (!row || row->prefab.empty()) return {};
  return furniturePrefabPath + row->prefab;
}

namespace {

SceneObject* StandIn(const TMBFurnitureProperty& p) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  // A plain box of the item's width stands in for a missing model.
  SceneObject* o = rt->CreateObject("Furniture_" + std::to_string(p.id));
  // The name matters: deployCollider looks for "Bound" and so finds this box. With height 1 and
  // centre y 0.5 the box rests on the origin; a width of 3 spans x from -1.5 to 1.5.
  SceneObject* bound = rt->CreateObject("Bound", o);
  auto* box = bound->AddComponent<engine::BoxCollider>();
  box->set_size(engine::Vector3(p.size.x, 1, 1));
  box->set_center(engine::Vector3(0, 0.5f, 0));
  return o;
}

TMBFurnitureBase* Assemble(SceneObject* o, const TMBFurniturePropertyPtr& p) {
  if (!o) o = StandIn(*p);
  if (!o) return nullptr;
  o->transform().set_position(engine::Vector3(0, 0, -10));
  TMBFurnitureBase* f = TMBGlobalFactory::AddFurnitureComponent(o, p->type);
  // A type for which the factory adds no component still becomes plain furniture.
  if (!f) f = o->AddComponent<TMBFurnitureBase>();
  // The record must be in place before Initialize, which reads the deploy type and the sound from
  // it.
  f->property = p;
  f->deployment.deployType = p->deployType;
  f->deployment.size = p->size;
  f->Initialize();
  if (!p->furnitureName.empty()) o->set_name(p->furnitureName);
  TMBGlobalFactory::FurnitureInitialized(f, *p);
  return f;
}

}  // namespace

TMBFurnitureBase* TMBFurnitureCreator::Build(SceneObject* model, const TMBFurniturePropertyPtr& p) {
  if (!p || !engine::Runtime::Current()) return nullptr;
  TMBFurnitureBase* f = Assemble(model, p);
  // A zero guid marks a piece that is built but not registered with the house.
  if (f && p->fguid != 0)
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->AddFurniture(f);
  return f;
}

void TMBFurnitureCreator::Create(const TMBFurniturePropertyPtr& property,
                                 std::function<void(TMBFurnitureBase*)> onCreateComplete) {
  _property = property;
  _onCreateComplete = std::move(onCreateComplete);
  // This reference keeps the creator alive while loads are pending, even if the caller drops its
  // own. The creator must already be owned by a shared_ptr.
  _processLists.push_back(shared_from_this());
  if (!engine::Runtime::Current() || !property ||
      !dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(property->id))) {
    // Nothing can be made: the caller still hears back, and the creation does not linger.
    OnComplete();
    return;
  }
  const std::string path = PrefabPath(*property);
  auto self = shared_from_this();
  if (path.empty()) {
    OnModelLoaded(nullptr);
    return;
  }
  // Through the template cache while a house build holds a batch.
  TMBGlobalFactory::CreateFurniturePrefab2(path, [self](SceneObject* o) { self->OnModelLoaded(o); });
}

bool TMBFurnitureCreator::IsPending(const std::vector<const TMBCatPropsData*>* props, const std::string& id) {
  if (!props) return false;
  return std::any_of(props->begin(), props->end(), [&id](const TMBCatPropsData* p) { return p->id == id; });
}

std::vector<const TMBCatPropsData*> TMBFurnitureCreator::PropsToPreload(int32_t applianceId) {
  std::vector<const TMBCatPropsData*> props;
  const TMBGlobalCatPropsContainer* cache = TMBGlobalCatPropsContainer::Context();
  if (!cache) return props;
  const auto& tables = TMBMetaDataBinder::instance();
  for (const auto& order : tables.catHobbyMetaData().OrderDatas()) {
    if (!order || order->applianceId != applianceId) continue;
    const TMBCatMotionData* motion = tables.catMotionMetaData().GetData(order->motionName);
    if (!motion) continue;
    // Both the cache and the list are checked because motions can share props: with a cached,
    // motions using a, b and b, c give b and c. The pointers lead into the motion table's own
    // entries.
    for (const TMBCatPropsData& entry : motion->propsList)
      if (!cache->IsContainsProps(entry.id) && !IsPending(&props, entry.id)) props.push_back(&entry);
  }
  return props;
}

void TMBFurnitureCreator::OnModelLoaded(SceneObject* o) {
  _createdFurniture = Assemble(o, _property);
  _targetPropsNum = 0;
  _currentPropsNum = 0;
  // The cast also gives null when no piece was made, so that case completes here too.
  if (!dynamic_cast<TMBFurnitureAppliance*>(_createdFurniture)) {
    OnComplete();
    return;
  }
  // The props cats hold at this appliance, loaded before the piece is handed out.
  const std::vector<const TMBCatPropsData*> props = PropsToPreload(_property->id);
  // The full count is set before the first request, so a load that answers at once cannot complete
  // the creation early.
  _targetPropsNum = static_cast<int32_t>(props.size());
  // With nothing to load, OnLoadProps would not be called and the creation would not end.
  if (props.empty()) {
    OnComplete();
    return;
  }
  auto self = shared_from_this();
  for (const TMBCatPropsData* entry : props) {
    const std::string id = entry->id;
    TMBGlobalFactory::CreateCatBgAccPrefab2(entry->prefabPath, [self, id](SceneObject* prop) {
      if (prop) {
        const int layer = engine::LayerMask::NameToLayer("Cat");
        if (layer >= 0) prop->SetLayerRecursively(layer);
        TMBGlobalCatPropsContainer* cache = TMBGlobalCatPropsContainer::Context();
        // The cache is asked again because another creation may have added the same prop during
        // the load; the duplicate is destroyed.
        if (cache && !cache->IsContainsProps(id)) {
          cache->AddProps(id, prop);
        } else {
          prop->Destroy();
        }
      }
      // A prop that cannot be had still counts, so the piece is not held back for ever.
      self->OnLoadProps();
    });
  }
}

void TMBFurnitureCreator::OnLoadProps() {
  if (++_currentPropsNum == _targetPropsNum) OnComplete();
}

void TMBFurnitureCreator::OnComplete() {
  // Erasing the list entry below may drop the last other reference, so this one keeps the object
  // alive to the end of the method.
  auto self = shared_from_this();
  // Registration precedes the callback, so the caller can already find the piece in the container.
  if (_createdFurniture && _property && _property->fguid != 0)
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->AddFurniture(_createdFurniture);
  if (_onCreateComplete) _onCreateComplete(_createdFurniture);
  _processLists.erase(std::remove(_processLists.begin(), _processLists.end(), self), _processLists.end());
  // Carries out a Dispose that came while creations were running, once the last has left the list.
  if (_disposed && _processLists.empty()) {
    UnloadAssetBundles();
    _disposed = false;
  }
}

void TMBFurnitureCreator::Dispose() {
  _disposed = true;
  // With creations still running, the flag alone is left set and OnComplete does the unloading.
  if (_processLists.empty()) {
    UnloadAssetBundles();
    _disposed = false;
  }
}

void TMBFurnitureCreator::UnloadAssetBundles() {
  TMBAssetSources::unloadBundle(propsBundleName, false);
}

}  // namespace tmb
