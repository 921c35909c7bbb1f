/*
 * Keeps the house lists up to date and answers look-ups in them. The furniture and tree containers
 * subscribe to the global router in Awake and are then driven by its events: created and destroyed
 * pieces enter and leave the lists, and the start of a scene load destroys the scene objects but
 * keeps the records. Those objects are read, loaded and destroyed through TMBStateWorldLinks. Code
 * that destroys several of them first empties the list or map that held them, since a destruction
 * can come back here as an event.
 */
#include "data/state/house_containers.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/state_common.h"
#include "data/state/world_links.h"
#include "data/tables/meta_data_binder.h"
#include "engine/settings.h"

namespace tmb {

namespace {

// The guid alone does not settle the kind: the friend's house keeps its furniture in one mixed
// list, and in the own house slot 0 also takes records whose kind is out of range.
bool RecordMatches(const TMBFurnitureProperty& p, int64_t guid, FurnitureType kind) {
  return p.fguid == guid && p.type == kind;
}

int32_t RecordId(const TMBFurnitureProperty& p) {
  return p.id;
}

int64_t ObjectGuid(TMBFurnitureBase* object) {
  TMBFurnitureProperty* p = TMBStateWorldLinks::furnitureRecord(object);
  return p ? p->fguid : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Furniture

void TMBGlobalFurnitureContainer::Awake() {
  router = GlobalRouter();
  // Without a router nothing is subscribed; OnDestroy makes the same test.
  if (!router) return;
  subscriptions_.On(router->evt_FurnitureCreated, this, &TMBGlobalFurnitureContainer::OnFurnitureCreated);
  subscriptions_.On(router->evt_FurnitureDestroyed, this, &TMBGlobalFurnitureContainer::OnFurnitureDestroyed);
  subscriptions_.On(router->evt_SceneLoadingStarted, this, &TMBGlobalFurnitureContainer::RemoveAllFurniture);
}

void TMBGlobalFurnitureContainer::OnDestroy() {
  if (!router) return;
  subscriptions_.Clear();
}

std::optional<FurnitureType> TMBGlobalFurnitureContainer::KindOf(TMBFurnitureBase* object) const {
  TMBFurnitureProperty* p = object ? TMBStateWorldLinks::furnitureRecord(object) : nullptr;
  if (!p) return std::nullopt;
  return p->type;
}

// The record gives the kind, so a piece must have its record by the time its creation event is
// raised; one without is not listed.
void TMBGlobalFurnitureContainer::AddFurniture(TMBFurnitureBase* object) {
  if (auto kind = KindOf(object)) _furnituresByType[Slot(*kind)].push_back(object);
}

// The slot comes from the record's type as it is now. That type must not change while the piece is
// listed, or the search looks in the wrong list and removes nothing.
void TMBGlobalFurnitureContainer::RemoveFurnitureComponent(TMBFurnitureBase* object) {
  auto kind = KindOf(object);
  if (!kind) return;
  auto& list = _furnituresByType[Slot(*kind)];
  auto it = std::find(list.begin(), list.end(), object);
  if (it != list.end()) list.erase(it);
}

void TMBGlobalFurnitureContainer::RemoveFurniture(TMBFurnitureBase* object) {
  // Comes before the destruction, while the record can still be read to find the slot.
  RemoveFurnitureComponent(object);
  if (object) TMBStateWorldLinks::destroyFurniture(object);
}

void TMBGlobalFurnitureContainer::OnFurnitureDestroyed(TMBFurnitureBase* object) {
  // By the pointer alone: a piece on its way out may no longer answer for its record.
  for (auto& list : _furnituresByType) std::erase(list, object);
}

TMBFurnitureBase* TMBGlobalFurnitureContainer::Get(int64_t guid, FurnitureType kind) const {
  for (TMBFurnitureBase* f : GetFurnitures(kind))
    if (ObjectGuid(f) == guid) return f;
  return nullptr;
}

TMBFurnitureBase* TMBGlobalFurnitureContainer::GetFurniture(int64_t guid,
                                                            const std::vector<FurnitureType>& kinds) const {
  // The order of kinds is the order of preference. A match that is no longer alive does not end
  // the search; the next kind is tried.
  for (FurnitureType kind : kinds) {
    TMBFurnitureBase* f = Get(guid, kind);
    if (f && TMBStateWorldLinks::furnitureAlive(f)) return f;
  }
  return nullptr;
}

std::vector<TMBFurnitureBase*> TMBGlobalFurnitureContainer::GetFurnitureByFurnitureId(
    int32_t id, FurnitureType kind) const {
  std::vector<TMBFurnitureBase*> out;
  for (TMBFurnitureBase* f : GetFurnitures(kind)) {
    TMBFurnitureProperty* p = TMBStateWorldLinks::furnitureRecord(f);
    if (p && RecordId(*p) == id) out.push_back(f);
  }
  return out;
}

TMBFurnitureBase* TMBGlobalFurnitureContainer::GetDesireAppliance(DesireType desireType) const {
  // Goes from piece to record, and by the record's id to the desire table. A piece that lacks a
  // record or a row is passed over, and the first match in list order wins.
  for (TMBFurnitureBase* f : GetFurnitures(FURNITURE_TYPE_DESIRE)) {
    TMBFurnitureProperty* p = TMBStateWorldLinks::furnitureRecord(f);
    const TMBDesireMetaData* row = p ? state::Tables().itemMetaData().GetDesireData(RecordId(*p)) : nullptr;
    if (row && row->desireType == desireType) return f;
  }
  return nullptr;
}

TMBFurnitureUtility* TMBGlobalFurnitureContainer::GetBistro() const {
  const auto& utilities = GetFurnitures(FURNITURE_TYPE_UTILITY);
  if (utilities.empty()) return nullptr;
  return TMBStateWorldLinks::asUtility(utilities.front());
}

std::vector<TMBFurnitureBase*> TMBGlobalFurnitureContainer::GetFurnituresInFloor(int32_t floor,
                                                                                 FurnitureType kind) const {
  std::vector<TMBFurnitureBase*> out;
  for (TMBFurnitureBase* f : GetFurnitures(kind))
    if (TMBStateWorldLinks::attachedFloor(f) == floor) out.push_back(f);
  return out;
}

std::vector<TMBFurnitureBase*> TMBGlobalFurnitureContainer::GetFurnituresInFloor(int32_t floor) const {
  std::vector<TMBFurnitureBase*> out;
  // Results are grouped by kind: with A and C of kind 0 and B of kind 2 on the floor, the result
  // is A, C, B even if B was added first.
  for (int kind = 0; kind < FURNITURE_TYPE_MAX; ++kind) {
    auto part = GetFurnituresInFloor(floor, static_cast<FurnitureType>(kind));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

void TMBGlobalFurnitureContainer::RemoveAllFurniture() {
  for (auto& list : _furnituresByType) {
    std::vector<TMBFurnitureBase*> objects;
    // Swapped out before the loop because destroying a piece can raise evt_FurnitureDestroyed,
    // whose handler erases from these same lists and would invalidate the iteration.
    objects.swap(list);
    for (TMBFurnitureBase* f : objects) TMBStateWorldLinks::destroyFurniture(f);
  }
}

void TMBGlobalFurnitureContainer::AddFurnitureProperty(const TMBFurniturePropertyPtr& record) {
  if (!record) return;
  _furniturePropertiesByType[Slot(record->type)].push_back(record);
}

void TMBGlobalFurnitureContainer::RemoveFurnitureProperty(const TMBFurnitureProperty* record) {
  if (!record) return;
  auto& list = _furniturePropertiesByType[Slot(record->type)];
  // Compared by address, so another record with the same guid stays. Erasing drops this list's
  // share of ownership; if it was the last, the caller's pointer dangles afterwards.
  auto it = std::find_if(list.begin(), list.end(), [record](const auto& p) { return p.get() == record; });
  if (it != list.end()) list.erase(it);
}

TMBFurniturePropertyPtr TMBGlobalFurnitureContainer::GetFurnitureProperty(int64_t guid,
                                                                          FurnitureType kind) const {
  for (const auto& p : GetFurnitureProperties(kind))
    if (RecordMatches(*p, guid, kind)) return p;
  return nullptr;
}

TMBFurniturePropertyPtr TMBGlobalFurnitureContainer::GetFurniturePropertyByFurnitureId(
    int32_t id, FurnitureType kind) const {
  // Several records can carry one id; this returns the one added first.
  for (const auto& p : GetFurnitureProperties(kind))
    if (RecordId(*p) == id) return p;
  return nullptr;
}

std::vector<TMBFurniturePropertyPtr> TMBGlobalFurnitureContainer::GetFurniturePropertiesByFurnitureId(
    int32_t id, FurnitureType kind) const {
  std::vector<TMBFurniturePropertyPtr> out;
  for (const auto& p : GetFurnitureProperties(kind))
    if (RecordId(*p) == id) out.push_back(p);
  return out;
}

void TMBGlobalFurnitureContainer::Clear() {
  // Pieces go before the records, so that the records are still held here while the objects are
  // destroyed.
  RemoveAllFurniture();
  for (auto& l : _furniturePropertiesByType) l.clear();
}

// ---------------------------------------------------------------------------------------------
// Tree

void TMBGlobalTreeContainer::Awake() {
  router = GlobalRouter();
  if (!router) return;
  subscriptions_.On(router->evt_SceneLoadingStarted, this, &TMBGlobalTreeContainer::OnSceneLoadingStarted);
  subscriptions_.On(router->evt_DeploymentDone, this, &TMBGlobalTreeContainer::DestroyReferences);
}

void TMBGlobalTreeContainer::OnDestroy() {
  if (!router) return;
  subscriptions_.Clear();
}

void TMBGlobalTreeContainer::AddTreeProperty(const std::shared_ptr<TMBTreeProperty>& record) {
  if (!record) return;
  for (const auto& held : _treeProperty) {
    if (held->guid != record->guid) continue;
    // The values are copied into the held object, so code that already holds its pointer sees
    // them. With guid 7 held and another record of guid 7 added, the list still has one entry. The
    // same object passed again needs no copy.
    if (held != record) *held = *record;
    return;
  }
  _treeProperty.push_back(record);
}

std::shared_ptr<TMBTreeRoomProperty> TMBGlobalTreeContainer::GetTreeRoomProperty(int32_t index) const {
  // With three rooms, 0 to 2 are valid and -1 or 3 gives null. The negative test must come before
  // the cast to size_t, which would turn -1 into a huge index.
  if (index < 0 || index >= GetTreeRoomPropertyCount()) return nullptr;
  return _roomProperties[static_cast<size_t>(index)];
}

void TMBGlobalTreeContainer::GetTreeReference(const std::string& name, const PartCallback& callback) {
  auto it = treeMeshReferences.find(name);
  // An entry whose object is gone, or whose load gave null, counts as not cached and is loaded
  // again.
  if (it != treeMeshReferences.end() && it->second) {
    if (callback) callback(it->second.get());
    return;
  }
  // The load may end after this container is gone, so the lambda holds a checked reference instead
  // of a bare this; in that case the caller's callback is not run.
  engine::ObjectRef<TMBGlobalTreeContainer> self(this);
  TMBStateWorldLinks::loadTreePart(name, [self, name, callback](engine::SceneObject* part) {
    if (!self) return;
    auto& cache = self->treeMeshReferences;
    // Searched again because the cache can change during the load. If two requests for one name
    // both miss, both load; the first result is cached, and the second request is then handed that
    // same part.
    auto held = cache.find(name);
    if (held != cache.end() && held->second && held->second.get() != part) {
      // A second load of a cached part: keep the first, release the newcomer.
      if (part) TMBStateWorldLinks::destroyObject(part);
      part = held->second.get();
    } else {
      cache[name] = part;
    }
    if (callback) callback(part);
  });
}

void TMBGlobalTreeContainer::DestroyReferences() {
  // Moved out first, so the cache is already empty while the objects are destroyed; clear() then
  // gives the moved-from map a known state.
  auto refs = std::move(treeMeshReferences);
  treeMeshReferences.clear();
  for (auto& [name, ref] : refs)
    if (ref) TMBStateWorldLinks::destroyObject(ref.get());
}

void TMBGlobalTreeContainer::OnSceneLoadingStarted() {
  if (TMBTree* t = tree()) TMBStateWorldLinks::destroyTree(t);
  set_tree(nullptr);
  auto gone = std::move(clouds);
  clouds.clear();
  for (auto& c : gone)
    if (c) TMBStateWorldLinks::destroyObject(c.get());
  DestroyReferences();
}

// ---------------------------------------------------------------------------------------------
// Friend house

void TMBGlobalFriendGamePropertyContainer::ClearAllFriendProperties() {
  _treeProperties.clear();
  _catProperties.clear();
  _furnitureProperties.clear();
  _treeRoomProperties.clear();
  _seedProperties.clear();
}

std::vector<TMBFurniturePropertyPtr> TMBGlobalFriendGamePropertyContainer::GetFurnitureProperties(
    FurnitureType kind) const {
  std::vector<TMBFurniturePropertyPtr> out;
  for (const auto& p : _furnitureProperties)
    if (p->type == kind) out.push_back(p);
  return out;
}

TMBFurniturePropertyPtr TMBGlobalFriendGamePropertyContainer::GetFurnitureProperty(int64_t guid,
                                                                                   FurnitureType kind) const {
  for (const auto& p : _furnitureProperties)
    if (RecordMatches(*p, guid, kind)) return p;
  return nullptr;
}

TMBCatPropertyPtr TMBGlobalFriendGamePropertyContainer::GetCatProperty(
    const std::function<bool(const TMBCatProperty&)>& condition) const {
  // Calling an empty std::function would throw, so no condition means no cat.
  if (!condition) return nullptr;
  for (const auto& c : _catProperties)
    if (condition(*c)) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Gem fruits

void TMBGlobalGemFruitContainer::Add(const TMBFruitRecord& r) {
  // A known guid has its times and counts replaced but keeps the cashShopId it was first added
  // with; a new guid is appended.
  if (Update(r.frtguid, r.cool_time, r.expire_time, r.pick_count, r.remain_count)) return;
  _fruits.push_back({r.cashshopid, r.cool_time, r.expire_time, r.frtguid, r.pick_count, r.remain_count});
}

bool TMBGlobalGemFruitContainer::Update(int64_t guid, double coolTime, double expireTime, int32_t pickCount,
                                        int32_t remainCount) {
  for (auto& f : _fruits) {
    if (f.guid != guid) continue;
    f.coolTime = coolTime;
    f.expireTime = expireTime;
    f.pickCount = pickCount;
    f.remainCount = remainCount;
    return true;
  }
  return false;
}

const TMBGemFruitProperty* TMBGlobalGemFruitContainer::GetValidGemFruit() const {
  // The first match in the order of adding wins. The result points into the vector, so a later Add
  // that makes the vector grow invalidates it.
  for (const auto& f : _fruits)
    if (state::CoolTime(f.expireTime) > 0) return &f;
  return nullptr;
}

bool TMBGlobalGemFruitContainer::DonShowCheckOption() const {
  // A setting that was never written reads as 0, so the answer is false until
  // SetDonShowCheckOption(true) stores 1.
  return engine::Settings::Game().GetInt(GEM_FRUIT_ALERT_KEY, 0) == 1;
}

void TMBGlobalGemFruitContainer::SetDonShowCheckOption(bool dontShow) {
  engine::Settings::Game().SetInt(GEM_FRUIT_ALERT_KEY, dontShow ? 1 : 0);
}

}  // namespace tmb
