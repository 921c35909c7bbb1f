/*
 * Turns a furniture record into a scene object whose component is filled in from that record.
 * Create finds the item's prefab and gets the model through a callback, while Build takes a model
 * the caller already has; both go through Assemble and put furniture with a non-zero fguid into
 * the house container. A creation started by Create stays in a list until its callback has run.
 */
#include "world/furniture_creator.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/factory.h"
#include "world/farm.h"
#include "world/furniture_kinds.h"
#include "world/house_state.h"
#include "world/tables.h"

namespace tmb {

using engine::SceneObject;

std::string TMBFurnitureCreator::PrefabPath(const TMBFurnitureProperty& p) {
  // An id with no furniture row, or a row with no prefab, gives an empty path, which leads Create
  // to the plain box.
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
  SceneObject* bound = rt->CreateObject("Bound", o);
  auto* box = bound->AddComponent<engine::BoxCollider>();
  box->set_size(engine::Vector3(p.size_x, 1, 1));
  // With a height of 1 and the centre at 0.5, the box stands on the object's origin instead of
  // reaching below it.
  box->set_center(engine::Vector3(0, 0.5f, 0));
  return o;
}

TMBFurnitureBase* Assemble(SceneObject* o, const TMBFurniturePropertyPtr& p) {
  if (!o) o = StandIn(*p);
  if (!o) return nullptr;
  o->transform().set_position(engine::Vector3(0, 0, -10));
  TMBFurnitureBase* f = TMBGlobalFactory::AddFurnitureComponent(o, p->type);
  if (!f) f = o->AddComponent<TMBFurnitureBase>();
  f->property = p;
  f->deployment.deployType = p->deployType;
  f->deployment.size_x = p->size_x;
  f->deployment.size_y = p->size_y;
  // The record and the deployment values are set first, so that Initialize can read them.
  f->Initialize();
  if (!p->furnitureName.empty()) o->set_name(p->furnitureName);
  if (auto* farm = dynamic_cast<TMBFurnitureFarm*>(f))
    if (p->derivedProperty)
      for (const auto& slot : p->derivedProperty->slots) farm->CreateSlot(slot);
  return f;
}

}  // namespace

TMBFurnitureBase* TMBFurnitureCreator::Build(SceneObject* model, const TMBFurniturePropertyPtr& p) {
  if (!p || !engine::Runtime::Current()) return nullptr;
  TMBFurnitureBase* f = Assemble(model, p);
  if (f && p->fguid != 0)
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->AddFurniture(f);
  return f;
}

void TMBFurnitureCreator::Create(const TMBFurniturePropertyPtr& property,
                                 std::function<void(TMBFurnitureBase*)> onCreateComplete) {
  _property = property;
  _onCreateComplete = std::move(onCreateComplete);
  // The list's reference keeps this creation alive until OnComplete takes it out.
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

void TMBFurnitureCreator::OnModelLoaded(SceneObject* o) {
  _createdFurniture = Assemble(o, _property);
  OnComplete();
}

void TMBFurnitureCreator::OnComplete() {
  // Erasing the list entry may drop the last other reference, so this one keeps the object valid
  // to the end of the method.
  auto self = shared_from_this();
  if (_createdFurniture && _property && _property->fguid != 0)
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->AddFurniture(_createdFurniture);
  // Runs after the registration, so the receiver finds the piece in the container; the argument
  // may be null.
  if (_onCreateComplete) _onCreateComplete(_createdFurniture);
  _processLists.erase(std::remove(_processLists.begin(), _processLists.end(), self), _processLists.end());
}

}  // namespace tmb
