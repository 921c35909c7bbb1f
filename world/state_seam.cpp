/*
 * Keeps the house's records and scene objects, builds new ones from item tables and templates, and
 * turns changes into requests to the server. A record comes from CreateFurnitureProperty,
 * CreateFurniture2 gives it an object, and objects with a nonzero id are entered in the shared
 * TMBWorldContext. Records are shared by pointer, whereas scene objects are held through
 * references that are tested before use, as a scene change can destroy them. Requests leave
 * through the context's send function.
 */
#include "world/state_seam.h"

#include <algorithm>
#include <unordered_set>

#include "core/seam_registry.h"
#include "engine/log.h"
#include "engine/media/media_components.h"
#include "engine/object_template.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/house_wire.h"
#include "world/tables.h"
#include "world/tree.h"

namespace tmb::seam {

using engine::SceneObject;

void TMBFurnitureDeployment::FitToBound(const engine::Bounds& b) {
  if (!owner) return;
  // Subtracting the half height gives the lower face: a centre at y 2 with extents.y 0.5 puts the
  // object at y 1.5. This fits models whose origin is at their bottom centre.
  owner->transform().set_position(engine::Vector3(b.center.x, b.center.y - b.extents.y, b.center.z));
}

}  // namespace tmb::seam

namespace tmb {

namespace {
// Furniture in memory now; a pointer an event carries is checked here before it is read.
std::unordered_set<const TMBFurnitureBase*>& LiveFurniture() {
  // A static inside a function is created on first use, so the set exists even if furniture is
  // constructed during static initialisation.
  static std::unordered_set<const TMBFurnitureBase*> s;
  return s;
}
}  // namespace

TMBFurnitureBase::TMBFurnitureBase() {
  LiveFurniture().insert(this);
}

// A copy has its own address and must register itself, or IsLive would reject it. It shares the
// source's record, and its deployment still names the source's owner until Awake sets the copy's
// own.
TMBFurnitureBase::TMBFurnitureBase(const TMBFurnitureBase& o)
    : engine::ComponentOf<TMBFurnitureBase>(o),
      property(o.property),
      deployment(o.deployment),
      boundObject(o.boundObject) {
  LiveFurniture().insert(this);
}

TMBFurnitureBase::~TMBFurnitureBase() {
  LiveFurniture().erase(this);
}

bool TMBFurnitureBase::IsLive(const TMBFurnitureBase* f) {
  // The address is looked up before alive() is called, because f may point to freed memory and
  // must not be read until it is found in the set.
  return f && LiveFurniture().count(f) != 0 && f->alive();
}

}  // namespace tmb

namespace tmb::seam {

// ---- furniture container ----
TMBFurniturePropertyPtr TMBGlobalFurnitureContainer::GetFurnitureProperty(int64_t fguid, int type) const {
  // A type outside the valid range is searched in list 0, because Slot maps it there.
  for (auto& p : props_.at(Slot(type)))
    if (p->fguid == fguid) return p;
  return nullptr;
}

void TMBGlobalFurnitureContainer::RemoveFurnitureProperty(const TMBFurnitureProperty* p) {
  if (!p) return;
  // The list is chosen by the record's current type, so a record must keep the type it was added
  // under. Matching is by pointer, not id, and the container's share of ownership ends here, so p
  // may be dangling afterwards.
  auto& l = props_.at(Slot(p->type));
  l.erase(std::remove_if(l.begin(), l.end(), [p](const TMBFurniturePropertyPtr& q) { return q.get() == p; }),
          l.end());
}

TMBFurnitureBase* TMBGlobalFurnitureContainer::GetFurniture(int64_t fguid, int type) const {
  for (auto& f : objs_.at(Slot(type)))
    if (f && f->property && f->property->fguid == fguid) return f.get();
  return nullptr;
}

void TMBGlobalFurnitureContainer::AddFurniture(TMBFurnitureBase* f) {
  // The record decides the list, so it must be attached before this call. Adding the same object
  // twice has no effect.
  if (!f || !f->property) return;
  auto& l = objs_.at(Slot(f->property->type));
  for (auto& o : l)
    if (o.get() == f) return;
  l.emplace_back(f);
}

void TMBGlobalFurnitureContainer::RemoveFurnitureComponent(const TMBFurnitureBase* f) {
  // Goes through every list and only compares f's address, so it works even when f can no longer
  // be read. Entries whose object has already gone are swept out too.
  for (auto& l : objs_)
    l.erase(std::remove_if(l.begin(), l.end(),
                           [f](const engine::ObjectRef<TMBFurnitureBase>& o) { return !o || o.get() == f; }),
            l.end());
}

std::vector<TMBFurnitureBase*> TMBGlobalFurnitureContainer::GetFurnituresInFloor(int32_t roomNum,
                                                                                 int type) const {
  std::vector<TMBFurnitureBase*> out;
  for (auto& f : objs_.at(Slot(type))) {
    TMBTreeRoom* r = f ? f->deployment.attachedRoom.get() : nullptr;
    if (r && r->property && r->property->floorNum == roomNum) out.push_back(f.get());
  }
  return out;
}

size_t TMBGlobalFurnitureContainer::PropertyCount() const {
  size_t n = 0;
  for (auto& l : props_) n += l.size();
  return n;
}

// ---- tree container ----
void TMBGlobalTreeContainer::GetTreeReference(const std::string& path,
                                              const std::function<void(SceneObject*)>& cb) {
  auto it = references_.find(path);
  // A cached entry counts only while its object lives; one destroyed elsewhere is loaded again and
  // replaced.
  if (it != references_.end() && it->second) {
    if (cb) cb(it->second.get());
    return;
  }
  TMBGlobalFactory::CreateTreePrefab2(path, [this, path, cb](SceneObject* o) {
    // A failed load is not cached, so the next request for the path tries again; the callback
    // still runs, with null.
    if (o) references_[path] = o;
    if (cb) cb(o);
  });
}

void TMBGlobalTreeContainer::DestroyReferences() {
  for (auto& [path, ref] : references_)
    if (ref) ref->Destroy();
  references_.clear();
}

void TMBGlobalTreeContainer::OnSceneLoadingStarted() {
  // The tree is destroyed through its reference before that is cleared; the other way round the
  // object would be left in the scene.
  if (TMBTree* t = currentTree.get()) t->object().Destroy();
  currentTree = nullptr;
  for (auto& c : clouds)
    if (c) c->Destroy();
  clouds.clear();
  DestroyReferences();
}

// ---- inventory ----
bool TMBGlobalInventory::UpdateItem(int64_t guid, int32_t itemId, int32_t cnt) {
  auto it = items.find(guid);
  // Item id 0 means "the id this stack already has". If stack 7 holds 5 of item 30, then (7, 0, 2)
  // resolves to item 30 and sets the count to 2; cnt is the new total, not a change.
  if (itemId == 0) itemId = it != items.end() ? it->second.id : 0;
  // Reached only when the stack has no usable id of its own; clearing something that is not held
  // counts as success.
  if (itemId == 0 && cnt == 0) {
    if (it != items.end()) items.erase(it);
    return true;
  }
  if (!world::Items().GetData(itemId)) {
    engine::Log::Error("Unknown item id " + std::to_string(itemId) + " for stack " + std::to_string(guid));
    return false;
  }
  // For a held stack only the count is replaced, and 0 removes it. A new stack is made only for a
  // nonzero count, so this function stores no empty ones.
  if (it != items.end()) {
    if (cnt == 0)
      items.erase(it);
    else
      it->second.cnt = cnt;
  } else if (cnt != 0) {
    items[guid] = TMBInventoryItem{guid, itemId, cnt};
  }
  return true;
}

void TMBGlobalInventory::AddFurniture(TMBFurnitureProperty& p) {
  auto& ids = furnitures[p.id];
  // Storing the same piece twice keeps a single id, and the list stays in ascending order. The
  // caller's record is changed as well: its position becomes the inventory.
  if (std::find(ids.begin(), ids.end(), p.fguid) == ids.end()) ids.push_back(p.fguid);
  std::sort(ids.begin(), ids.end());
  p.map.MoveToInven();
}

const TMBInventoryItem* TMBGlobalInventory::GetTheme(int64_t guid) const {
  auto it = items.find(guid);
  if (it == items.end()) return nullptr;
  // The pointer refers to the map's own entry: it survives changes to other stacks but not the
  // removal of this one.
  return TMBGlobalItemMetaData::GetItemType(it->second.id) == ITEM_TYPE_ROOM ? &it->second : nullptr;
}

std::vector<TMBFurniturePropertyPtr> TMBGlobalFriendGamePropertyContainer::GetFurnitureProperties(
    int type) const {
  std::vector<TMBFurniturePropertyPtr> out;
  for (auto& p : furnitureProperties)
    if (p->type == type) out.push_back(p);
  return out;
}

// ---- factory ----
static void EnsureComponentTypes() {
  // Registration runs once per process, and the factory methods that build scene objects call this
  // first.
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
  // The callback runs before this function returns, whether or not an object was made, so callers
  // must handle null.
  if (cb) cb(o);
}

TMBFurniturePropertyPtr TMBGlobalFactory::CreateFurnitureProperty(int64_t fguid, int32_t itemId,
                                                                  const TMBMap* map) {
  // The cast rejects both an unknown id and an item whose row is not furniture.
  const auto* base = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(itemId));
  if (!base) return nullptr;
  auto p = std::make_shared<TMBFurnitureProperty>();
  p->fguid = fguid;
  p->id = itemId;
  if (map) p->map = *map;
  // A table size below 1 is raised to 1, so each piece takes up at least one cell: 0 becomes 1 and
  // 3 stays 3.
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
  // Only decoration rows name a room part; other furniture keeps the record's default, the floor.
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
    // A box of height 1 centred at 0.5 stands on y 0, which matches the bottom-centre origin
    // FitToBound expects.
    box->set_center(engine::Vector3(0, 0.5f, 0));
  }
  auto* f = o->AddComponent<TMBFurnitureBase>();
  f->property = p;
  f->deployment.size_x = p->size_x;
  f->deployment.size_y = p->size_y;
  f->deployment.deployType = p->deployType;
  SceneObject* bound = o->FindChild("Bound");
  // A template without a "Bound" child uses its root for input. The handler is added only if
  // absent, as a template may bring its own.
  if (!bound) bound = o;
  f->boundObject = bound;
  if (!bound->GetComponent<TMBFurnitureInputHandler>()) bound->AddComponent<TMBFurnitureInputHandler>();
  // The record is attached by now, as AddFurniture requires. Furniture with id 0 stays out of the
  // container, so lookups will not find it.
  if (p->fguid != 0) TMBWorldContext::Get().furniture.AddFurniture(f);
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

// ---- context ----
static std::unique_ptr<TMBWorldContext>& Slot() {
  static std::unique_ptr<TMBWorldContext> ctx;
  return ctx;
}
TMBWorldContext& TMBWorldContext::Get() {
  if (!Slot()) Slot() = std::make_unique<TMBWorldContext>();
  return *Slot();
}
void TMBWorldContext::Reset() {
  // References obtained from Get() before this call are dangling afterwards; the records,
  // inventory and send function of the old context go with it.
  Slot() = std::make_unique<TMBWorldContext>();
}

namespace {
const TMBSeamRegistration kWorldSend{"seam::TMBWorldContext.send",
                                     [] { return static_cast<bool>(TMBWorldContext::Get().send); }};
}  // namespace

void TMBWorldContext::ReqUpdateFurniture(const std::vector<TMBFurniturePropertySnapshot>& snapshots) {
  std::vector<wire::FurnitureMove> moves;
  for (auto& s : snapshots)
    moves.push_back(wire::FurnitureMove{static_cast<int>(s.type), s.fguid, s.map.Value()});
  wire::SendUpdateFurniture(moves, send);
}

void TMBWorldContext::UpdateRoomTheme(const std::vector<TMBTreeRoomPropertyPtr>& rooms) {
  std::vector<wire::RoomThemeUpdate> out;
  // A room is sent only if its roof, wall and floor stacks are all held and are room items; one
  // failing part leaves out the whole room.
  for (auto& r : rooms)
    if (inventory.GetTheme(r->roofId) && inventory.GetTheme(r->wallId) && inventory.GetTheme(r->floorId))
      out.push_back(wire::RoomThemeUpdate{r->rguid, r->roofId, r->wallId, r->floorId});
  wire::SendUpdateRoomTheme(out, send);
}

bool IsNPC(const std::string& kakaoId) {
  // Matches "npc" at any position and in lower case only.
  return kakaoId.find("npc") != std::string::npos;
}

bool IsValidFurniturePosition(const TMBFurnitureProperty& p) {
  if (p.map.IsInInven()) return true;
  const int32_t idx = p.map.Index();
  const int32_t width = p.deployType == ROOM_PARTTYPE_ROOF ? 8 : 14;
  // The piece must end within the row: 8 cells on a roof, 14 elsewhere. At width 3 on the floor,
  // index 11 ends at 14 and passes, while 12 ends at 15 and fails. Overlap with other furniture is
  // not tested here.
  return p.map.RoomNum() >= 1 && idx >= 0 && static_cast<float>(idx) + p.size_x <= static_cast<float>(width);
}

}  // namespace tmb::seam
