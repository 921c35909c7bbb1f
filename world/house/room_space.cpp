/*
 * Cuts a room surface into a row of slots and works out where furniture of a given width can stand
 * on it. Awake builds the slots from the object's box collider; after that, probe rays mark slots
 * as taken when a piece's box lies over them. CreateDynamicTiles then turns the free runs into
 * candidates, and the GetDynamicBounds variants and GetClosestDynamicBounds choose among those.
 * The candidates are a snapshot, so slots have to be reset and marked before the candidates are
 * made.
 */
#include "world/house/room_space.h"

#include <limits>
#include <stdexcept>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "world/house/factory.h"

namespace tmb {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

// A zero direction is kept as a marker for a ray that hits nothing, which ProbeHits tests before
// it intersects.
engine::Ray MakeProbeRay(Vector3 origin, Vector3 dir) {
  engine::Ray r;
  r.origin = origin;
  r.direction = dir.Magnitude() < 0.00001f ? Vector3::zero() : dir.Normalized();
  return r;
}

static bool ProbeHits(const engine::Ray& ra, float reach, const Bounds& box) {
  if (ra.direction.SqrMagnitude() == 0) return false;
  float d = 0;
  // A hit beyond the reach does not count, so a box further along the ray leaves the slot free.
  return box.IntersectRay(ra, &d) && d <= reach;
}

bool TMBTreeRoomStaticTile::CheckBounds(const Bounds& box) const {
  return ProbeHits(ra, distance, box);
}
bool TMBTreeRoomDynamicTile::CheckBounds(const Bounds& box) const {
  return ProbeHits(ra, distance, box);
}

// The marker arrives through a callback and may be absent, in which case nothing is shown. It is
// moved to the slot's centre each time it is shown.
void TMBTreeRoomStaticTile::ShowGrid() {
  if (engine::SceneObject* g = grid.get()) {
    g->transform().set_position(bound.center);
    g->SetActive(true);
  }
}
void TMBTreeRoomStaticTile::HideGrid() {
  if (engine::SceneObject* g = grid.get()) g->SetActive(false);
}

// A copy takes over the slot size alone. Tile lists and the chooser belong to the source's
// components and start empty here; Awake fills them.
TMBTreeRoomSpaceBase::TMBTreeRoomSpaceBase(const TMBTreeRoomSpaceBase& o)
    : Component(o), _tileSize(o._tileSize) {}

void TMBTreeRoomSpaceBase::Awake() {
  // The chooser receives the surface as an argument instead of capturing it, so the function holds
  // no pointer to one particular surface.
  GetDynamicBounds = [](TMBTreeRoomSpaceBase& s, Bounds& b) { return s.GetDynamicBounds_MiddleFirst(b); };
  CreateStaticTiles();
}

void TMBTreeRoomSpaceBase::CreateStaticTiles() {
  // The three hooks that throw must be overridden by a concrete surface; Awake calls this one, so
  // a surface without it fails as soon as it wakes.
  throw std::logic_error("createStaticTiles has to be overrided in child class.");
}
Bounds TMBTreeRoomSpaceBase::AdjustDynamicBounds(const Bounds&, Vector2) {
  throw std::logic_error("AdjustDynamicBounds has to be overrided in child class.");
}
void TMBTreeRoomSpaceBase::AdjustDirection(TMBTreeRoomDynamicTile&) {
  throw std::logic_error("AdjustDirection has to be overrided in child class.");
}

// Needs a TileMaxWidth above zero, as the collider's width is divided by it. With a collider 14
// wide centred on x = 0 and 14 slots, w is 1, minX is -7 and the slot centres run from -6.5 to
// 6.5. Without a collider the surface stays without slots.
void TMBTreeRoomSpaceBase::BuildTiles(const Geometry& g) {
  auto* collider = GetComponent<engine::BoxCollider>();
  if (!collider) {
    engine::Log::Error("A room surface without a collider cannot make its slots: " + object().name());
    return;
  }
  const int width = TileMaxWidth();
  const Bounds world = collider->bounds();
  const Vector3 c = world.center, size = world.size();
  const float w = size.x / static_cast<float>(width);
  _tileSize = Vector2(w, size.z / 4.0f);
  const float minX = c.x - size.x / 2;
  const std::string grid = gridPrefab();
  for (int i = 0; i < width; ++i) {
    auto* tile = object().AddComponent<TMBTreeRoomStaticTile>();
    tile->bound = Bounds(Vector3(minX + (static_cast<float>(i) + 0.5f) * w, c.y, c.z + g.zOffset),
                         Vector3(w, g.height, size.z));
    tile->placable = true;
    tile->set_empty(true);
    tile->index = i;
    tile->distance = 0.5f;
    tile->direction = g.probe;
    // The ray starts at the slot's centre, so the bounds must be set first.
    tile->ra = MakeProbeRay(tile->bound.center, g.probe);
    if (!grid.empty()) {
      engine::ObjectRef<TMBTreeRoomStaticTile> ref(tile);
      engine::ObjectRef<engine::SceneObject> self(object_ptr());
      TMBGlobalFactory::CreateTreePrefab2(grid, [ref, self](engine::SceneObject* marker) {
        if (!marker) return;
        // The slot or the surface may be gone when the marker arrives; the marker is then
        // destroyed, as nothing else would hold it.
        if (!ref || !self) {
          marker->Destroy();
          return;
        }
        ref->grid = marker;
        marker->SetParent(self.get(), true);
        marker->SetActive(false);
      });
    }
    // Appending in loop order keeps a slot's index equal to its place in the list, which the start
    // indices returned to callers rely on.
    staticTiles.push_back(tile);
  }
}

void TMBTreeRoomSpaceFloor::CreateStaticTiles() {
  BuildTiles({-0.75f, 1.0f, Vector3::up(), Vector3::up()});
}
void TMBTreeRoomSpaceCeiling::CreateStaticTiles() {
  BuildTiles({0.0f, 0.0f, Vector3::down(), Vector3::down()});
}
void TMBTreeRoomSpaceRoof::CreateStaticTiles() {
  BuildTiles({0.5f, 1.0f, Vector3::up(), Vector3::up()});
}

// The bounds must already be final, as the ray starts from their centre.
static void SetCandidateDirection(TMBTreeRoomDynamicTile& t, Vector3 dir) {
  t.direction = dir;
  t.ra = MakeProbeRay(t.bound.center, dir);
}
void TMBTreeRoomSpaceFloor::AdjustDirection(TMBTreeRoomDynamicTile& t) {
  SetCandidateDirection(t, Vector3::up());
}
void TMBTreeRoomSpaceCeiling::AdjustDirection(TMBTreeRoomDynamicTile& t) {
  SetCandidateDirection(t, Vector3::down());
}
void TMBTreeRoomSpaceRoof::AdjustDirection(TMBTreeRoomDynamicTile& t) {
  SetCandidateDirection(t, Vector3::up());
}
void TMBTreeRoomSpaceWall::AdjustDirection(TMBTreeRoomDynamicTile& t) {
  SetCandidateDirection(t, Vector3::back());
}

// Grows the run slot by slot until its length equals the width exactly. Width 3 from slot 4 takes
// 4, 5 and 6 and succeeds when k reaches 3; width 1 skips the loop and passes on the last line.
// Widths such as 0 or 1.5 equal no slot count and fail. After a failure `run` may hold a partial
// or an older run.
bool TMBTreeRoomSpaceBase::RunFits(int32_t s, float width, std::vector<TMBTreeRoomStaticTile*>* run) const {
  const int32_t n = static_cast<int32_t>(staticTiles.size());
  if (s < 0 || s >= n || !staticTiles[s]->isValid()) return false;
  if (run) run->assign(1, staticTiles[s]);
  for (int32_t k = 1; width > static_cast<float>(k);) {
    if (s + k >= n || !staticTiles[s + k]->isValid()) return false;
    if (run) run->push_back(staticTiles[s + k]);
    ++k;
    if (width == static_cast<float>(k)) return true;
  }
  return width == 1.0f;
}

bool TMBTreeRoomSpaceBase::SimulateCreatingDynamicTile(Vector2 size, int32_t& startingTileIdx) const {
  for (int32_t s = 0; s < static_cast<int32_t>(staticTiles.size()); ++s) {
    if (RunFits(s, size.x, nullptr)) {
      startingTileIdx = s;
      return true;
    }
  }
  startingTileIdx = -1;
  return false;
}

// Candidates overlap, as each possible start gets its own: 14 free slots and width 3 give the
// starts 0 to 11, so 12 candidates. Those of the previous call are destroyed first.
void TMBTreeRoomSpaceBase::CreateDynamicTiles(Vector2 size) {
  ClearDynamicTiles();
  std::vector<TMBTreeRoomStaticTile*> run;
  for (int32_t s = 0; s < static_cast<int32_t>(staticTiles.size()); ++s) {
    if (!RunFits(s, size.x, &run)) continue;
    Bounds box = run[0]->bound;
    for (size_t k = 1; k < run.size(); ++k) box.Encapsulate(run[k]->bound);
    auto* tile = object().AddComponent<TMBTreeRoomDynamicTile>();
    tile->bound = AdjustDynamicBounds(box, size);
    tile->distance = 1.0f;
    AdjustDirection(*tile);
    tile->includedStaticTile = run;
    dynamicTiles.push_back(tile);
  }
}

void TMBTreeRoomSpaceBase::ClearDynamicTiles() {
  for (auto* t : dynamicTiles) runtime().Destroy(t);
  dynamicTiles.clear();
}

void TMBTreeRoomSpaceBase::ShowGrid() {
  for (auto* t : staticTiles) t->ShowGrid();
}
void TMBTreeRoomSpaceBase::HideGrid() {
  for (auto* t : staticTiles) t->HideGrid();
}

bool TMBTreeRoomSpaceBase::GetProperDynamicTileBounds(Bounds& box) {
  if (!GetDynamicBounds) {
    box = Bounds();
    return false;
  }
  return GetDynamicBounds(*this, box);
}

bool TMBTreeRoomSpaceBase::GetDynamicBounds_MiddleFirst(Bounds& box) const {
  const int n = static_cast<int>(dynamicTiles.size());
  if (n == 0) {
    box = Bounds();
    return false;
  }
  // With 12 candidates this picks number 5, just before the middle; with one to three it picks the
  // first.
  const int pick = n <= 2 ? 0 : n / 2 - 1;
  box = dynamicTiles[pick]->bound;
  return true;
}

bool TMBTreeRoomSpaceBase::GetDynamicBounds_LeftFirst(Bounds& box) const {
  if (dynamicTiles.empty()) {
    box = Bounds();
    return false;
  }
  // Candidates are stored by rising start slot, so the last one has the highest start.
  box = dynamicTiles.back()->bound;
  return true;
}

bool TMBTreeRoomSpaceBase::GetClosestDynamicBounds(const Bounds& target, Bounds& box) const {
  float best = std::numeric_limits<float>::infinity();
  const TMBTreeRoomDynamicTile* pick = nullptr;
  for (auto* t : dynamicTiles) {
    float d = (t->bound.center - target.center).SqrMagnitude();
    // The strict comparison lets the earlier candidate win when two are equally near.
    if (d < best) {
      best = d;
      pick = t;
    }
  }
  if (!pick) {
    box = Bounds();
    return false;
  }
  box = pick->bound;
  return true;
}

// Marking only ever takes slots; ResetStaticTileAsEmpty is what frees them again.
void TMBTreeRoomSpaceBase::MakeStaticTileNotEmpty(const Bounds& box) {
  for (auto* t : staticTiles) t->MakeNotEmptyIfCheckBound(box);
}

void TMBTreeRoomSpaceBase::ResetStaticTileAsEmpty() {
  for (auto* t : staticTiles) t->set_empty(true);
}

// Gives the box for a stored location and does not ask whether the slots are free. With 14 slots,
// start 12 and width 2 give 13 and pass, while width 3 gives 14 and is refused.
bool TMBTreeRoomSpaceBase::GetEncapsulateBounds(int32_t startingIndex, Vector2 size, Bounds& box) const {
  const int32_t n = static_cast<int32_t>(staticTiles.size());
  // Refuses negative starts too: the slot index comes from a server location. The start is checked on
  // its own, as a width below one tile would let it sit one past the last.
  if (startingIndex < 0 || startingIndex >= n ||
      size.x + static_cast<float>(startingIndex) - 1 >= static_cast<float>(n)) {
    box = Bounds();
    return false;
  }
  box = staticTiles[startingIndex]->bound;
  for (int32_t k = 1; size.x > static_cast<float>(k); ++k)
    box.Encapsulate(staticTiles[startingIndex + k]->bound);
  box = const_cast<TMBTreeRoomSpaceBase*>(this)->AdjustDynamicBounds(box, size);
  return true;
}

}  // namespace tmb
