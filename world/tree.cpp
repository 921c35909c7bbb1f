/*
 * Keeps the rooms of a tree and finds places in them for furniture. AttachRoomComponent turns the
 * tree's numbered children into rooms, and each room attaches its floor, ceiling and roof spaces.
 * The tree searches across its rooms in the order they were added; a room picks the space with
 * GetSpace and passes the work on to it. The calls that search, mark or change tiles pass over
 * locked rooms, and a space may be null where the scene lacks its object.
 */
#include "world/tree.h"

#include <cstdio>
#include <limits>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/log.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/tables.h"
#include "world/touch.h"

namespace tmb {

using engine::Bounds;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// ---------------------------------------------------------------------------------------------
// Tree

int TMBTree::unlockedRoomCount() const {
  int n = 0;
  for (auto* r : rooms)
    if (r->property && !r->property->isLock) ++n;
  return n;
}

// Null and repeated rooms are ignored. The order of adding is kept, and GetTopRoom and the
// searches depend on it.
void TMBTree::Add(TMBTreeRoom* room) {
  if (!room) return;
  for (auto* r : rooms)
    if (r == room) return;
  rooms.push_back(room);
}

TMBTreeRoom* TMBTree::GetRoom(int32_t floorNum) const {
  for (auto* r : rooms)
    if (r->property && r->property->floorNum == floorNum) return r;
  return nullptr;
}

// With two or more rooms this is the last but one: of five rooms, rooms[3]. A single room is
// returned itself.
TMBTreeRoom* TMBTree::GetTopRoom() const {
  if (rooms.empty()) return nullptr;
  return rooms.size() < 2 ? rooms[0] : rooms[rooms.size() - 2];
}

static bool Skipped(const TMBTreeRoom* r, const std::vector<TMBTreeRoom*>* except) {
  if (r->locked()) return true;
  if (except)
    for (auto* e : *except)
      if (e == r) return true;
  return false;
}

// Only height counts, squared so that above and below weigh the same. For a position at height 5,
// spaces at 2 and 7 give 9 and 4, so the second room wins. On a tie the earlier room stays, and
// null means that no room qualified.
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

// Widths are tried from 14 down, one tile high, so the first that fits in an unlocked room is the
// largest. 0 means that not even a single tile fits.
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

// Takes the first unlocked room with a fit, not the best one. The index belongs to the room given
// back; without a fit they are -1 and null.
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

// Children are looked up as Room01, Room02 and so on up to the first missing name, so a Room04
// without a Room03 is not reached.
void TMBTree::AttachRoomComponent(const std::function<TMBTreeRoomPropertyPtr(int32_t)>& recordFor) {
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Room%02d", n);
    SceneObject* child = object().FindChild(name);
    if (!child) return;
    auto* room = child->AddComponent<TMBTreeRoom>();
    room->property = recordFor ? recordFor(n) : nullptr;
    // Rooms made here always have a record. The default one has isLock false, so a room nobody has
    // a record for counts as unlocked.
    if (!room->property) room->property = std::make_shared<TMBTreeRoomProperty>();
    room->AttachRoomSpaceComponents();
    room->property->floorNum = n;
    Add(room);
  }
}

// ---------------------------------------------------------------------------------------------
// Room structure and placement

TMBTreeRoom::TMBTreeRoom() {
  // Messages are matched by these strings, so a touch handler name set elsewhere must be spelled
  // the same.
  AnswerMessage("TouchRoof", &TMBTreeRoom::TouchRoof);
  AnswerMessage("TouchWall", &TMBTreeRoom::TouchWall);
  AnswerMessage("TouchFloor", &TMBTreeRoom::TouchFloor);
}

void TMBTreeRoom::Start() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  router = binder ? binder->router() : nullptr;
  if (router) router->evt_TreeRoomCreated.Fire(this);
}

// Each child is optional: a missing one leaves its pointer as it was, which is why users of
// GetSpace test for null.
void TMBTreeRoom::AttachRoomSpaceComponents() {
  if (SceneObject* o = object().FindChild("FloorRoot/Tile")) floor = o->AddComponent<TMBTreeRoomSpaceFloor>();
  if (SceneObject* o = object().FindChild("RoofRoot/CeilingTile"))
    ceiling = o->AddComponent<TMBTreeRoomSpaceCeiling>();
  if (SceneObject* o = object().FindChild("RoofRoot/RoofTile"))
    roof = o->AddComponent<TMBTreeRoomSpaceRoof>();
  if (SceneObject* o = object().FindChild("WayPoints")) wayPoints = o->AddComponent<TMBWayPoints>();
  if (auto* wp = dynamic_cast<TMBWayPoints*>(wayPoints)) wp->SetStairPoint(property ? property->floorNum : 0);
}

// Null means that the room has no such space, while a type other than these three throws. Callers
// that take the type from a record must be ready for the exception.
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

// The search runs only while the reference is empty, so a child that was not found is looked for
// again at the next call.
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

// Gathers the dynamic tiles that accept the source bounds, then takes the one whose centre is
// nearest. The outputs are reset first, so a false result leaves empty bounds and -1. A true
// result can still carry -1, when the chosen tile includes no static tile.
bool TMBTreeRoom::CheckBounds(RoomPartType type, const Bounds& src, Bounds& dst, int32_t& startingTileIndex) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  dst = Bounds();
  startingTileIndex = -1;
  if (locked() || !s) return false;
  // The list is a member reused by each call, so its content lasts only until the next check.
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
  startingTileIndex = pick->includedStaticTile.empty() ? -1 : pick->includedStaticTile[0]->index;
  return true;
}

bool TMBTreeRoom::GetClosestPosition(RoomPartType type, const Bounds& target, Bounds& bounds) {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  if (locked() || !s) {
    bounds = Bounds();
    return false;
  }
  return s->GetClosestDynamicBounds(target, bounds);
}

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

Vector2 TMBTreeRoom::GetTileSize(RoomPartType type) const {
  TMBTreeRoomSpaceBase* s = GetSpace(type);
  return s ? s->tileSize() : Vector2();
}

// Unlike the placement calls above, this does not test the lock, so bounds can be worked out for a
// locked room too.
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

// Adds up the theme items, the decorations standing on this floor and the points of those reserved
// but not yet made. With 5 pending, theme items worth 10 and 20 and a placed decoration worth 7,
// the sum is 42.
int32_t TMBTreeRoom::GetDecoPoint() const {
  int32_t sum = PendingDecorationPoints;
  if (!property) return sum;
  for (int32_t id : {property->roofItemId, property->wallItemId, property->floorItemId}) {
    // An id of 0 stands for no item, and an id without a table row adds nothing.
    if (id == 0) continue;
    if (const auto* row = world::Items().GetRoomThemeData(id)) sum += row->deco_point;
  }
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return sum;
  for (auto* f : fc->GetFurnituresInFloor(property->floorNum, FURNITURE_TYPE_DECORATION)) {
    if (!f->property) continue;
    if (const auto* row = world::Items().GetDecorationData(f->property->id)) sum += row->decoPoint;
  }
  return sum;
}

// The area is 6 wide and 3 high around the roof's position, edges excluded. For a roof at (0, 10),
// the point (2, 11) is inside and (3, 10) is not.
bool TMBTreeRoom::isRoofBounds(float x, float y) const {
  if (!roof) return false;
  Vector3 p = roof->transform().position();
  return std::abs(x - p.x) < 3.0f && std::abs(y - p.y) < 1.5f;
}

}  // namespace tmb
