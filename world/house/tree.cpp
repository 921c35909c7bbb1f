/*
 * Runs the tree's rooms: finding a room, placing furniture in it and changing the looks of its
 * roof, wall and floor. The tree searches its room list and asks each room's surfaces, while a
 * room guards those surfaces with its lock and forwards to them. For a theme, the room loads a
 * reference object, copies its mesh and materials onto its own part and updates the room record. A
 * delayed change keeps its ending in pendingFinish_ until the progress bar is done.
 * AttachRoomComponent has to run before the searches, as it fills the list and gives the rooms
 * their records and surfaces.
 */
#include "world/house/tree.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/records.h"
#include "engine/log.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/base/furniture_shaders.h"
#include "world/base/tables.h"
#include "world/base/theme_drag.h"
#include "world/base/touch.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"

namespace tmb {

using engine::Bounds;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// The drag a room part's own sensor starts: its worn theme, moved from where it is.
constexpr int32_t kThemeDragNormal = 1;

// ---------------------------------------------------------------------------------------------
// Tree

int TMBTree::unlockedRoomCount() const {
  int n = 0;
  for (auto* r : rooms)
    if (r->property && !r->property->isLock) ++n;
  return n;
}

// Null and a room already in the list are ignored, so adding twice does no harm to the counts and
// searches.
void TMBTree::Add(TMBTreeRoom* room) {
  if (!room) return;
  for (auto* r : rooms)
    if (r == room) return;
  rooms.push_back(room);
}

// Rooms without a record are passed over; when two share a floor number, the first in the list
// wins.
TMBTreeRoom* TMBTree::GetRoom(int32_t floorNum) const {
  for (auto* r : rooms)
    if (r->property && r->property->floorNum == floorNum) return r;
  return nullptr;
}

TMBTreeRoom* TMBTree::GetTopRoom() const {
  // The highest open room: a full house has no locked room above it, and the rooms come in the order
  // their templates arrived.
  TMBTreeRoom* top = nullptr;
  for (auto* r : rooms)
    if (r && r->property && !r->locked() && (!top || r->property->floorNum > top->property->floorNum))
      top = r;
  return top;
}

// Shared filter of the search: locked rooms are left out even when the caller gives no exceptions.
static bool Skipped(const TMBTreeRoom* r, const std::vector<TMBTreeRoom*>* except) {
  if (r->locked()) return true;
  if (except)
    for (auto* e : *except)
      if (e == r) return true;
  return false;
}

// Compares height alone, so the x distance does not matter. For y = 5, surfaces at 3 and 9 give 4
// and 16, and the room at 3 is chosen. Null comes back when all rooms are locked, excepted or
// without that surface. A type that GetSpace does not know throws.
TMBTreeRoom* TMBTree::FindClosestRoom(Vector3 position, RoomPartType type,
                                      const std::vector<TMBTreeRoom*>* exceptRooms) const {
  float best = std::numeric_limits<float>::infinity();
  TMBTreeRoom* pick = nullptr;
  for (auto* r : rooms) {
    if (Skipped(r, exceptRooms)) continue;
    TMBTreeRoomSpaceBase* s = r->GetSpace(type);
    if (!s) continue;
    float dy = s->transform().position().y - position.y;
    if (dy * dy < best) {
      best = dy * dy;
      pick = r;
    }
  }
  return pick;
}

// Tries whole widths from 14 down, 14 being the longest row, and stops at the first that fits in
// some room. With a longest free run of 5 slots in one room and 3 in another, the answer is 5; 0
// means no free slot. It reads the slots' state and creates no candidates.
int TMBTree::MaxDynamicTileSize(RoomPartType type) const {
  for (int size = 14; size >= 1; --size) {
    for (auto* r : rooms) {
      if (r->locked()) continue;
      TMBTreeRoomSpaceBase* s = r->GetSpace(type);
      int32_t idx = -1;
      if (s && s->SimulateCreatingDynamicTile(Vector2(static_cast<float>(size), 1), idx)) return size;
    }
  }
  return 0;
}

// Takes the first open room in list order with a free run, not the nearest or lowest. `room` is
// written in both outcomes, null together with -1 when nothing fits.
int TMBTree::FindStartingIndex(RoomPartType type, Vector2 size, TMBTreeRoom*& room) const {
  for (auto* r : rooms) {
    if (r->locked()) continue;
    TMBTreeRoomSpaceBase* s = r->GetSpace(type);
    int32_t idx = -1;
    if (s && s->SimulateCreatingDynamicTile(size, idx)) {
      room = r;
      return idx;
    }
  }
  room = nullptr;
  return -1;
}

// Walks the children Room01, Room02 and so on and stops at the first missing number, so a gap
// hides the rooms after it.
void TMBTree::AttachRoomComponent(const std::function<TMBTreeRoomPropertyPtr(int32_t)>& recordFor) {
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Room%02d", n);
    SceneObject* child = object().FindChild(name);
    if (!child) return;
    auto* room = child->AddComponent<TMBTreeRoom>();
    room->property = recordFor ? recordFor(n) : nullptr;
    // The room gets an empty record when none is supplied, because the lines below write through
    // the pointer.
    if (!room->property) room->property = std::make_shared<TMBTreeRoomProperty>();
    room->AttachRoomSpaceComponents();
    room->property->floorNum = n;
    Add(room);
  }
}

// ---------------------------------------------------------------------------------------------
// Room structure and placement

TMBTreeRoom::TMBTreeRoom() {
  // These names must match the strings in MakeTouchable's kHandlers, as a touch reaches the room
  // by name.
  AnswerMessage("TouchRoof", &TMBTreeRoom::TouchRoof);
  AnswerMessage("TouchWall", &TMBTreeRoom::TouchWall);
  AnswerMessage("TouchFloor", &TMBTreeRoom::TouchFloor);
}

void TMBTreeRoom::Start() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  router = binder ? binder->router() : nullptr;
  if (router) router->evt_TreeRoomCreated.Fire(this);
}

// The child paths are fixed by the room prefab. A child that is not there adds no component, which
// is why the users of GetSpace test for null.
void TMBTreeRoom::AttachRoomSpaceComponents() {
  if (SceneObject* o = object().FindChild("FloorRoot/Tile")) floor = o->AddComponent<TMBTreeRoomSpaceFloor>();
  if (SceneObject* o = object().FindChild("RoofRoot/CeilingTile"))
    ceiling = o->AddComponent<TMBTreeRoomSpaceCeiling>();
  if (SceneObject* o = object().FindChild("RoofRoot/RoofTile"))
    roof = o->AddComponent<TMBTreeRoomSpaceRoof>();
  if (SceneObject* o = object().FindChild("WayPoints")) wayPoints = o->AddComponent<TMBWayPoints>();
  if (auto* wp = dynamic_cast<TMBWayPoints*>(wayPoints)) wp->SetStairPoint(property ? property->floorNum : 0);
}

// Knows the three surfaces with slots and throws for the rest, before a caller can test the lock
// or null.
TMBTreeRoomSpaceBase* TMBTreeRoom::GetSpace(RoomPartType type) const {
  switch (type) {
    case ROOM_PARTTYPE_FLOOR:
      return floor;
    case ROOM_PARTTYPE_CEILING:
      return ceiling;
    case ROOM_PARTTYPE_ROOF:
      return roof;
    default:
      throw TMBRoomSpaceError("TMBDeployment type is invalild.");
  }
}

// Searches while the cache is empty, so a child that was not found is looked for again on the next
// call.
SceneObject* TMBTreeRoom::CachedChild(engine::ObjectRef<SceneObject>& cache, const char* path) {
  if (!cache) cache = object().FindChild(path);
  return cache.get();
}
SceneObject* TMBTreeRoom::stairMesh() {
  return CachedChild(_stairMesh, "Stair");
}
SceneObject* TMBTreeRoom::floorMesh() {
  return CachedChild(_floorMesh, "FloorRoot/Mesh");
}
SceneObject* TMBTreeRoom::wallMesh() {
  return CachedChild(_wallMesh, "WallRoot");
}
SceneObject* TMBTreeRoom::roofMesh() {
  return CachedChild(_roofMesh, "RoofRoot/Mesh");
}

// Finds the candidate a dragged piece is over. Candidates overlap, so several probes may hit the
// box; the one with the nearest centre wins. The outputs are reset first, so a refusal leaves an
// empty box and -1. It needs CreateDynamicTiles to have run for this surface, as it looks at
// candidates alone.
bool TMBTreeRoom::CheckBounds(RoomPartType type, const Bounds& src, Bounds& dst, int32_t& startingTileIndex) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  dst = Bounds();
  startingTileIndex = -1;
  if (locked() || !s) return false;
  // The list is a member used as scratch space, and its content means nothing outside this call.
  matchingList.clear();
  for (auto* t : s->dynamicTiles)
    if (t->CheckBounds(src)) matchingList.push_back(t);
  if (matchingList.empty()) return false;
  float best = std::numeric_limits<float>::infinity();
  TMBTreeRoomDynamicTile* pick = nullptr;
  for (auto* t : matchingList) {
    float d = (t->bound.center - src.center).SqrMagnitude();
    if (d < best) {
      best = d;
      pick = t;
    }
  }
  dst = pick->bound;
  // The first covered slot is the leftmost index of the run, so a candidate over slots 4 to 6
  // reports 4.
  startingTileIndex = pick->includedStaticTile.empty() ? -1 : pick->includedStaticTile[0]->index;
  return true;
}

// Unlike CheckBounds, this asks for no hit: the nearest candidate is taken however far the target
// is.
bool TMBTreeRoom::GetClosestPosition(RoomPartType type, const Bounds& target, Bounds& bounds) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (locked() || !s) {
    bounds = Bounds();
    return false;
  }
  return s->GetClosestDynamicBounds(target, bounds);
}

// Leaves the choice to the surface's own rule, for a piece that has no position yet.
bool TMBTreeRoom::GetProperPosition(RoomPartType type, Bounds& bounds) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (locked() || !s) {
    bounds = Bounds();
    return false;
  }
  return s->GetProperDynamicTileBounds(bounds);
}

void TMBTreeRoom::MakeStaticTileNotEmpty(RoomPartType type, const Bounds& bounds) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (!locked() && s) s->MakeStaticTileNotEmpty(bounds);
}

void TMBTreeRoom::CreateDynamicTiles(RoomPartType type, Vector2 size) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (!locked() && s) s->CreateDynamicTiles(size);
}

// Clears all three surfaces at once, so the caller need not remember which one a drag had used.
void TMBTreeRoom::ClearDynamicTiles() {
  if (locked()) return;
  for (auto* s : {floor, ceiling, roof})
    if (s) s->ClearDynamicTiles();
}

void TMBTreeRoom::ResetStaticTileAsEmpty() {
  if (locked()) return;
  for (auto* s : {floor, ceiling, roof})
    if (s) s->ResetStaticTileAsEmpty();
}

// Also answers for a locked room, as does GetEncapsulateBounds: they report geometry and change
// nothing.
Vector2 TMBTreeRoom::GetTileSize(RoomPartType type) const {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  return s ? s->tileSize() : Vector2();
}

bool TMBTreeRoom::GetEncapsulateBounds(RoomPartType type, int32_t startingIndex, Vector2 size,
                                       Bounds& bounds) const {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (!s) {
    bounds = Bounds();
    return false;
  }
  return s->GetEncapsulateBounds(startingIndex, size, bounds);
}

void TMBTreeRoom::ShowGrid(RoomPartType type) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (!locked() && s) s->ShowGrid();
}
void TMBTreeRoom::HideGrid(RoomPartType type) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (!locked() && s) s->HideGrid();
}

// Adds the pending points, the points of the three worn themes and those of the decoration
// furniture on this floor. Other furniture types are not counted here. Without a record the
// pending points are the whole result.
int32_t TMBTreeRoom::GetDecoPoint() const {
  // Summed in 64 bits and held to 32, as the house's eco point: the tables' points may be anything.
  int64_t sum = PendingDecorationPoints;
  if (!property) return TMBBalanceSum(0, sum);
  for (int32_t id : {property->roofItemId, property->wallItemId, property->floorItemId}) {
    // An item id of 0 means the part has no theme recorded, so no table row is looked up.
    if (id == 0) continue;
    if (const auto* row = world::Items().GetRoomThemeData(id)) sum += row->deco_point;
  }
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
    for (auto* f : fc->GetFurnituresInFloor(property->floorNum, FURNITURE_TYPE_DECORATION))
      if (f->property) sum += f->property->EcoPoint();
  return TMBBalanceSum(0, sum);
}

// A box around the roof surface's position, edges excluded: with the roof at (0, 10), the point
// (2.9, 11.4) is inside and (3, 10) is not.
bool TMBTreeRoom::isRoofBounds(float x, float y) const {
  if (!roof) return false;
  Vector3 p = roof->transform().position();
  return std::abs(x - p.x) < 3.0f && std::abs(y - p.y) < 1.5f;
}

}  // namespace tmb

namespace tmb {

using engine::SceneObject;

// Reference objects are moved here, far from the rooms, because they serve as sources to copy from
// and should not be seen in the scene.
static const engine::Vector3 kParked{-100, -100, -100};

SceneObject* TMBTreeRoom::GetThemePartGameObject(RoomThemePartType part) {
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      return roofMesh();
    case ROOMTheme_PARTTYPE_WALL:
      return wallMesh();
    case ROOMTheme_PARTTYPE_TILE:
      return floorMesh();
    default:
      return nullptr;
  }
}

// A touch box over the part's shape, as its mesh gives it; the unit box for a mesh without points.
static void FitToMesh(engine::BoxCollider& box) {
  // The box is computed in the mesh's local space, which is what the collider's centre and size
  // are given in.
  auto* filter = box.object().GetComponent<engine::MeshFilter>();
  const std::shared_ptr<engine::Mesh> m = filter ? filter->shared_mesh() : nullptr;
  if (!m || m->vertices().empty()) return;
  // Both corners start from the first vertex, not from zero. For x values from 2 to 6 this gives
  // centre 4 and size 4, whereas a start at zero would stretch the box back to the origin.
  Vector3 lo = m->vertices().front(), hi = lo;
  for (const Vector3& v : m->vertices()) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  box.set_center((lo + hi) * 0.5f);
  box.set_size(hi - lo);
}

// A box collider already on the part means the work is done, so repeated calls add no second
// sensor. The touch is sent to this room, not to the mesh object.
void TMBTreeRoom::MakeTouchable(RoomThemePartType part) {
  if (locked()) return;
  // Indexed by the part's enum value, so the order has to stay roof, wall, tile.
  static const char* kHandlers[] = {"TouchRoof", "TouchWall", "TouchFloor"};
  SceneObject* mesh = GetThemePartGameObject(part);
  if (!mesh || mesh->GetComponent<engine::BoxCollider>()) return;
  auto* box = mesh->AddComponent<engine::BoxCollider>();
  FitToMesh(*box);
  auto* t = mesh->AddComponent<TMBTouch>();
  t->listener = object_ptr();
  t->touchMeHandler = kHandlers[part];
}

void TMBTreeRoom::MakeUnTouchable(RoomThemePartType part) {
  if (locked()) return;
  SceneObject* mesh = GetThemePartGameObject(part);
  if (!mesh) return;
  // Both are removed at once and not at a later point, because MakeTouchable takes a collider
  // still present as a sign that the part is ready.
  if (auto* t = mesh->GetComponent<TMBTouch>()) runtime().DestroyImmediate(t);
  if (auto* c = mesh->GetComponent<engine::BoxCollider>()) runtime().DestroyImmediate(c);
}

void TMBTreeRoom::FireThemeTouched(RoomThemePartType part) {
  // Touches are dropped while a delayed change is running, so the part cannot be picked before the
  // change has ended.
  if (delayProgressIng || !property) return;
  // The router is fetched here if Start has not run or found no binder.
  if (!router)
    if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) router = b->router();
  if (router)
    router->evt_ThemeTouched.Fire(property->floorNum, property->GetId(part), part,
                                  GetThemePartGameObject(part));
}

// An empty path stands for an item without a table row, and ChangePart and SwapPart test for it.
std::string TMBTreeRoom::ThemePath(int32_t itemId) const {
  const TMBRoomThemeMetaData* row = world::Items().GetRoomThemeData(itemId);
  return row ? prefabDirectory + row->prefab : std::string();
}

std::string TMBTreeRoom::StairPath(int32_t itemId) const {
  std::string p = ThemePath(itemId);
  if (p.empty()) return p;
  // Stairs change sides from floor to floor: floor 3 gets the right one, floor 4 the left. A room
  // without a record gets the left one.
  const bool odd = property && property->floorNum % 2 == 1;
  return p + (odd ? rightStairPrefabPostfix : leftStairPrefabPostfix);
}

static void CopyMeshAndMaterials(SceneObject* to, SceneObject* from) {
  if (!to || !from) return;
  // Reference parts may be modelled with another rotation, so the rotation has to travel with the
  // mesh; position and scale stay the room's own.
  to->transform().set_local_rotation(from->transform().local_rotation());
  auto* mf = from->GetComponent<engine::MeshFilter>();
  auto* mt = to->GetComponent<engine::MeshFilter>();
  if (mf && mt) mt->set_shared_mesh(mf->shared_mesh());
  auto* rf = from->GetComponent<engine::MeshRenderer>();
  auto* rt = to->GetComponent<engine::MeshRenderer>();
  if (rf && rt) {
    rt->set_shared_materials(rf->shared_materials());
    rt->set_shared_material(rf->shared_material());
  }
}

void TMBTreeRoom::CopyLook(RoomThemePartType part, SceneObject* reference) {
  if (!reference) return;
  reference->transform().set_position(kParked);
  // A wall reference carries its mesh on the object itself, while the roof and floor references
  // keep theirs in a child named Mesh.
  SceneObject* from = part == ROOMTheme_PARTTYPE_WALL ? reference : reference->FindChild("Mesh");
  CopyMeshAndMaterials(GetThemePartGameObject(part), from);
}

// Copies mesh and materials but not the rotation, so the stair keeps the way it stands in this
// room.
void TMBTreeRoom::CopyStairLook(SceneObject* reference) {
  if (!reference) return;
  reference->transform().set_position(kParked);
  SceneObject* stair = stairMesh();
  if (!stair) return;
  auto* mf = reference->GetComponent<engine::MeshFilter>();
  auto* mt = stair->GetComponent<engine::MeshFilter>();
  if (mf && mt) mt->set_shared_mesh(mf->shared_mesh());
  auto* rf = reference->GetComponent<engine::MeshRenderer>();
  auto* rt = stair->GetComponent<engine::MeshRenderer>();
  if (rf && rt) {
    rt->set_shared_materials(rf->shared_materials());
    rt->set_shared_material(rf->shared_material());
  }
}

// The record must exist: this and SetItemId write through it without a test, so their callers
// check first.
void TMBTreeRoom::SetGuid(RoomThemePartType part, int64_t guid) {
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      property->roofId = guid;
      break;
    case ROOMTheme_PARTTYPE_WALL:
      property->wallId = guid;
      break;
    case ROOMTheme_PARTTYPE_TILE:
      property->floorId = guid;
      break;
    default:
      break;
  }
}
void TMBTreeRoom::SetItemId(RoomThemePartType part, int32_t itemId) {
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      property->roofItemId = itemId;
      break;
    case ROOMTheme_PARTTYPE_WALL:
      property->wallItemId = itemId;
      break;
    case ROOMTheme_PARTTYPE_TILE:
      property->floorItemId = itemId;
      break;
    default:
      break;
  }
}

// Accepts two kinds of id. An owned theme's guid changes the look and the record; any other id is
// taken as a theme item id and changes the look alone, so the record still names what the room
// really wears during a preview.
void TMBTreeRoom::ChangePart(RoomThemePartType part, int64_t id, std::function<void()> onLoaded) {
  if (!property || part < ROOMTheme_PARTTYPE_ROOF || part > ROOMTheme_PARTTYPE_TILE) return;
  const TMBInventoryItem* owned = house::OwnedTheme(id);
  // An id that is no owned item's guid is a theme item id (a preview); it fits 32 bits by then.
  const int32_t itemId = owned ? owned->id : static_cast<int32_t>(id);
  const std::string path = ThemePath(itemId);
  if (path.empty()) {
    engine::Log::Warning("No room theme row for item " + std::to_string(itemId));
    return;
  }
  // The load may outlast the room or the container, so the callbacks hold references that they
  // test, not a bare this.
  engine::ObjectRef<TMBTreeRoom> self(this);
  engine::ObjectRef<TMBGlobalTreeContainer> tree(house::Trees());
  if (!tree) return;
  // A null reference object leaves the look as it was, but the rest of the callback still runs.
  tree->GetTreeReference(path, [self, part, id, owned, onLoaded, itemId, tree](SceneObject* ref) {
    if (!self) return;
    self->CopyLook(part, ref);
    auto finish = [self, part, id, owned, onLoaded] {
      if (!self) return;
      // The captured pointer is used just as a yes or no. The inventory may have changed during
      // the load, so the item is looked up again before its id is read.
      if (owned) {
        self->SetGuid(part, id);
        const TMBInventoryItem* again = house::OwnedTheme(id);
        if (!again) return;
        self->SetItemId(part, again->id);
      }
      if (onLoaded) onLoaded();
    };
    // The stair belongs to the floor theme but is a prefab of its own. Its load is not waited for:
    // onLoaded can run before the stair has changed.
    if (part == ROOMTheme_PARTTYPE_TILE && tree) {
      tree->GetTreeReference(self->StairPath(itemId), [self](SceneObject* stair) {
        if (self) self->CopyStairLook(stair);
      });
    }
    finish();
  });
}

// Unlike ChangePart, this asks for no ownership and writes guid and item id before returning,
// whether or not the look has loaded or has a path at all. The record is thus up to date for the
// caller's next step.
void TMBTreeRoom::SwapPart(RoomThemePartType part, int64_t guid, int32_t itemId) {
  if (!property || part < ROOMTheme_PARTTYPE_ROOF || part > ROOMTheme_PARTTYPE_TILE) return;
  const std::string path = ThemePath(itemId);
  engine::ObjectRef<TMBTreeRoom> self(this);
  TMBGlobalTreeContainer* tree = house::Trees();
  if (!path.empty() && tree) {
    tree->GetTreeReference(path, [self, part](SceneObject* ref) {
      if (self) self->CopyLook(part, ref);
    });
    if (part == ROOMTheme_PARTTYPE_TILE)
      tree->GetTreeReference(StairPath(itemId), [self](SceneObject* s) {
        if (self) self->CopyStairLook(s);
      });
  }
  SetGuid(part, guid);
  SetItemId(part, itemId);
}

// Offset of the progress bar from the part's position: a roof at (0, 5, 0) puts its bar at (0.3,
// 5.9, 0). An unknown part gives zero.
engine::Vector3 TMBUIDelayProgressThemeOffset::Value(RoomThemePartType part) {
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      return {0.3f, 0.9f, 0};
    case ROOMTheme_PARTTYPE_WALL:
      return {0.3f, -0.3f, 0};
    case ROOMTheme_PARTTYPE_TILE:
      return {0.3f, -1.7f, 0};
    default:
      return {};
  }
}

// Purely vertical offsets, highest for the roof; an unknown part gives zero.
engine::Vector3 TMBUIEcoEffectThemeOffset::Value(RoomThemePartType part) {
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      return {0, 2.3f, 0};
    case ROOMTheme_PARTTYPE_WALL:
      return {0, 0.8f, 0};
    case ROOMTheme_PARTTYPE_TILE:
      return {0, -0.2f, 0};
    default:
      return {};
  }
}

// The look starts to change at once; `delay` holds back just the ending. With `delay`, `finished`
// waits for the bar, and with `ecoEffect` the ending also goes through OnChangeTheme. When neither
// is set, `finished` is not called.
void TMBTreeRoom::ChangeTheme(RoomThemePartType part, int64_t id, bool delay, bool ecoEffect,
                              std::function<void()> finished, std::function<void()> onLoaded) {
  if (!property) return;
  // Read before the change, as the change may overwrite the guid that the event has to report as
  // the previous one.
  const int64_t prevId = property->GetId(part);
  SceneObject* target = GetThemePartGameObject(part);
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      ChangeRoof(id, onLoaded);
      break;
    case ROOMTheme_PARTTYPE_WALL:
      ChangeWall(id, onLoaded);
      break;
    case ROOMTheme_PARTTYPE_TILE:
      ChangeFloor(id, onLoaded);
      break;
    default:
      break;
  }
  if (delay) {
    // The flag and pendingFinish_ are set before the bar is requested, because its callback may
    // end the delay straight away.
    delayProgressIng = true;
    if (ecoEffect)
      pendingFinish_ = [this, target, id, prevId, finished] { OnChangeTheme(target, id, prevId, finished); };
    else
      pendingFinish_ = [this, finished] {
        delayProgressIng = false;
        if (finished) finished();
      };
    // The room can be gone before the bar loads or ends, so the callbacks go through this
    // reference.
    engine::ObjectRef<TMBTreeRoom> self(this);
    TMBGlobalFactory::CreateTreePrefab2(
        "Prefabs/UI/Common/TMBUIDelayProgress", [self, target, part](SceneObject* g) {
          TMBTreeRoom* room = self.get();
          if (!g) {
            // Without a bar there is nothing to wait for.
            if (room) room->FinishDelayProgress();
            return;
          }
          if (!room) {
            g->Destroy();
            return;
          }
          g->set_name("DelayProgress");
          room->progress = g;
          g->transform().set_local_scale(engine::Vector3(1.5f, 1.5f, 1));
          const engine::Vector3 offset = TMBUIDelayProgressThemeOffset::Value(part);
          if (target) g->transform().set_position(target->transform().position() + offset);
          // The bar's end lets the room go on; the bar takes itself away.
          auto* bar = g->GetComponent<TMBUIDelayProgress>();
          if (!bar) bar = g->AddComponent<TMBUIDelayProgress>();
          bar->SetFinishCall([self] {
            if (TMBTreeRoom* r = self.get()) {
              r->progress = nullptr;
              r->FinishDelayProgress();
            }
          });
        });
  } else if (ecoEffect) {
    OnChangeTheme(target, id, prevId, finished);
  }
}

// Ends the delay, whether the bar has run out or could not be made. A second call finds nothing
// pending and does nothing.
void TMBTreeRoom::FinishDelayProgress() {
  if (progress) progress->Destroy();
  progress = nullptr;
  // The ending is moved out and the member cleared before the call, so an ending that starts a new
  // delayed change does not have its fresh pendingFinish_ wiped afterwards.
  auto f = std::move(pendingFinish_);
  pendingFinish_ = nullptr;
  if (f) f();
}

void TMBTreeRoom::OnChangeTheme(SceneObject* target, int64_t currentId, int64_t prevGuid,
                                std::function<void()> finished) {
  // Cleared before `finished` runs, so that callback already sees a room that accepts touches.
  delayProgressIng = false;
  if (finished) finished();
  // A preview id is no owned theme, so it raises no change event; the points are still updated
  // below.
  if (house::OwnedTheme(currentId)) {
    if (!router)
      if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) router = b->router();
    if (router) router->evt_RoomThemeChanged.Fire(target, currentId, prevGuid);
  }
  // The house's points count the theme the part now wears.
  house::UpdateEcoPoint();
}

void TMBTreeRoom::RollBackTheme(RoomThemePartType part) {
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      RollBackRoof();
      break;
    case ROOMTheme_PARTTYPE_WALL:
      RollBackWall();
      break;
    case ROOMTheme_PARTTYPE_TILE:
      RollBackFloor();
      break;
    default:
      break;
  }
}

void TMBTreeRoom::SwapTheme(RoomThemePartType part, int64_t guid, int32_t itemId) {
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      SwapRoof(guid, itemId);
      break;
    case ROOMTheme_PARTTYPE_WALL:
      SwapWall(guid, itemId);
      break;
    case ROOMTheme_PARTTYPE_TILE:
      SwapFloor(guid, itemId);
      break;
    default:
      break;
  }
}

// Changes just the materials whose shader has the name `from`, so others keep theirs and the
// reverse call undoes the swap.
static void SwapShaders(SceneObject* mesh, const std::string& from, const std::string& to, bool addHandler) {
  if (!mesh) return;
  auto* r = mesh->GetComponent<engine::MeshRenderer>();
  if (!r) return;
  for (auto& m : r->materials())
    if (m && m->shader() && m->shader()->shader_name() == from) m->set_shader(engine::Shader::Find(to));
  if (addHandler) {
    auto* h = mesh->GetComponent<TMBFurnitureSelectedShaderHandler>();
    if (!h) h = mesh->AddComponent<TMBFurnitureSelectedShaderHandler>();
    // The handler's list is refreshed even when the handler already exists, as the part's
    // materials may have changed since.
    h->mats = r->materials();
  } else if (auto* h = mesh->GetComponent<TMBFurnitureSelectedShaderHandler>()) {
    mesh->runtime().DestroyImmediate(h);
  }
}

// The sensor's drag info is made once, from the theme worn at that moment. RemoveSelectedEffect
// takes the sensor away, so the next highlight reads the theme anew.
void TMBTreeRoom::ApplySelectedEffect(RoomThemePartType part) {
  SceneObject* mesh = GetThemePartGameObject(part);
  if (!mesh) return;
  // The highlighted part starts a drag of the theme it wears when pressed and moved.
  if (!mesh->GetComponent<TMBThemeDragSensor>())
    if (auto* sensor = mesh->AddComponent<TMBThemeDragSensor>())
      sensor->info = TMBGlobalFactory::CreateThemeDragInfo(part, GetThemeGuid(part), GetThemeItemId(part),
                                                           kThemeDragNormal);
  SwapShaders(mesh, unlitTextureShader, selectedShader, true);
  // The stair is part of the floor's look and lights up with it, but gets no drag sensor.
  if (part == ROOMTheme_PARTTYPE_TILE) SwapShaders(stairMesh(), unlitTextureShader, selectedShader, true);
}

void TMBTreeRoom::RemoveSelectedEffect(RoomThemePartType part) {
  SceneObject* mesh = GetThemePartGameObject(part);
  if (!mesh) return;
  if (auto* s = mesh->GetComponent<TMBThemeDragSensor>()) runtime().DestroyImmediate(s);
  SwapShaders(mesh, selectedShader, unlitTextureShader, false);
  if (part == ROOMTheme_PARTTYPE_TILE) SwapShaders(stairMesh(), selectedShader, unlitTextureShader, false);
}

// Depends on the box collider that MakeTouchable adds; a part without one reports no overlap.
bool TMBTreeRoom::CheckThemeBounds(RoomThemePartType part, const engine::Bounds& b) {
  SceneObject* mesh = GetThemePartGameObject(part);
  auto* c = mesh ? mesh->GetComponent<engine::BoxCollider>() : nullptr;
  return c && c->bounds().Intersects(b);
}

}  // namespace tmb
