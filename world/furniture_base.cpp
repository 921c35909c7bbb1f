/*
 * Keeps the addresses of furniture components now in memory in one set, filled by both
 * constructors and emptied by the destructor, so a pointer can be looked up there without being
 * read.
 */
#include "world/furniture_base.h"

#include <unordered_set>

namespace tmb {

void TMBFurnitureDeployment::FitToBound(const engine::Bounds& b) {
  if (!owner) return;
  owner->transform().set_position(engine::Vector3(b.center.x, b.center.y - b.extents.y, b.center.z));
}

namespace {
// Furniture in memory now; a pointer an event carries is checked here before it is read.
std::unordered_set<const TMBFurnitureBase*>& LiveFurniture() {
  static std::unordered_set<const TMBFurnitureBase*> s;
  return s;
}
}  // namespace

TMBFurnitureBase::TMBFurnitureBase() {
  LiveFurniture().insert(this);
}

TMBFurnitureBase::TMBFurnitureBase(const TMBFurnitureBase& o)
    : engine::ComponentOf<TMBFurnitureBase>(o),
      property(o.property),
      deployment(o.deployment),
      boundObject(o.boundObject) {
  // A copy has an address of its own and must register too, or InMemory would reject it.
  LiveFurniture().insert(this);
}

TMBFurnitureBase::~TMBFurnitureBase() {
  LiveFurniture().erase(this);
}

bool TMBFurnitureBase::IsLive(const TMBFurnitureBase* f) {
  // The lookup must come first: alive() reads the object.
  return InMemory(f) && f->alive();
}

bool TMBFurnitureBase::InMemory(const TMBFurnitureBase* f) {
  return f && LiveFurniture().count(f) != 0;
}

}  // namespace tmb
