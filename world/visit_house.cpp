// The house builder's part in a house switch: the house on screen goes before the next is built; a
// visited house's upper decorations are made once it shows, a few a frame, nearest to where the camera
// is heading first; and the release of the old house's assets waits for them and for a quiet screen.

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "world/factory.h"
#include "world/furniture_base.h"
#include "world/furniture_creator.h"
#include "world/house_state.h"
#include "world/tables.h"
#include "world/tree.h"
#include "world/tree_load.h"

namespace tmb {

// Furniture and cats are emptied out of their containers before the tree root is destroyed, so the
// containers do not keep entries of the old house. During shutdown the context is not asked for,
// and the cats are skipped.
void TMBControllerTreeLoad::ClearShownHouse() {
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveAllFurniture();
  if (TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr) cats->ClearAllCats();
  DestroyLockedFurniture();
  furnituresOnMap.clear();
  if (engine::SceneObject* root = treeRoot.get()) runtime().Destroy(root);
  treeRoot = nullptr;
  treeBottom = nullptr;
  ground = nullptr;
  // Code that asks for the current tree, such as ReportVisit, finds null until the next one is
  // set.
  house::SetCurrentTree(nullptr);
}

// Takes the place and counts the points now, and leaves the object itself to LoadDecorations.
// Until then the marked tiles keep the place occupied, and the room's pending points keep its
// total complete.
void TMBControllerTreeLoad::ReserveDecoration(TMBTreeRoom* room, const TMBFurniturePropertyPtr& record) {
  if (!room || !record) return;
  engine::Bounds b;
  bool ok = false;
  // GetSpace throws for a deploy type it does not know. Caught here, a bad record costs one
  // decoration and not the whole house.
  try {
    ok = room->GetEncapsulateBounds(record->deployType, record->map.Index(),
                                    engine::Vector2(record->size_x, record->size_y), b);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
  // Without a place the decoration is left out of the visit.
  if (!ok) return;
  room->MakeStaticTileNotEmpty(record->deployType, b);
  const TMBDecorationMetaData* meta = world::Items().GetDecorationData(record->id);
  const int32_t points = meta ? meta->decoPoint : 0;
  room->PendingDecorationPoints += points;
  decorations.push_back({record, room, b, points});
}

// Works in rounds: picks the nearest entries, requests their templates, then makes them over as
// many frames as the time budget needs. Once the list is empty it stays on for the release that
// ReleaseRetiredHouse may have left to it.
engine::Routine TMBControllerTreeLoad::LoadDecorations() {
  engine::Camera* camera = engine::Camera::Main();
  engine::ObjectRef<engine::Camera> cam(camera);
  float lastY = camera ? camera->transform().position().y : 0;
  while (!decorations.empty()) {
    // Where the camera is heading: twice its last move ahead, at most one view half-height.
    const float y = cam ? cam->transform().position().y : lastY;
    const float s = cam ? cam->orthographic_size() : 0;
    // With the camera gone from 10 to 11 and a half-height of 5, the lead is 2 and the target 13.
    // A move of 4 would give 8, which is cut to 5. Without a camera the lead is 0.
    const float lead = std::clamp(2 * (y - lastY), -s, s);
    const float target = y + lead;
    lastY = y;
    int count = std::min<int>(DecorationBatch, static_cast<int>(decorations.size()));
    const bool source = decorationPrefetch.Begin("Prefabs_Furniture");
    // A partial selection sort: after it the first count entries are the nearest, in order, and
    // the rest stay unsorted. The making below relies on this, as it takes entries from the front.
    for (int i = 0; i < count; ++i) {
      size_t best = static_cast<size_t>(i);
      for (size_t j = static_cast<size_t>(i); j < decorations.size(); ++j)
        if (std::fabs(decorations[j].bounds.center.y - target) <
            std::fabs(decorations[best].bounds.center.y - target))
          best = j;
      std::swap(decorations[static_cast<size_t>(i)], decorations[best]);
      if (source) {
        const std::string path = TMBFurnitureCreator::PrefabPath(*decorations[static_cast<size_t>(i)].record);
        if (!path.empty()) decorationPrefetch.Request(path);
      }
    }
    co_await engine::WaitNextFrame{};
    while (count > 0 && !decorations.empty()) {
      // A decoration in view (or nearly) is made even before its template has come.
      for (;;) {
        // Read again each frame, since the camera can move while the templates load. At height 10
        // with a half-height of 5, a centre from 4 to 16 counts as in view.
        const float cy = cam ? cam->transform().position().y : lastY;
        const float cs = cam ? cam->orthographic_size() : 0;
        if (decorationPrefetch.IsReady() || std::fabs(decorations.front().bounds.center.y - cy) <= cs + 1)
          break;
        co_await engine::WaitNextFrame{};
        if (decorations.empty()) break;
      }
      if (decorations.empty()) break;
      ScenePrefabBatch batch;
      decorationPrefetch.TransferTo(batch, true);
      const double t0 = runtime().time().RealTimeDouble();
      int made = 0;
      while (made < count && made < static_cast<int>(decorations.size())) {
        // A copy, because the entry is erased from the list below while the callback may still
        // need its record, room and bounds.
        PendingDecoration entry = decorations[static_cast<size_t>(made)];
        ++made;
        TMBGlobalFactory::CreateFurniture2(entry.record, [entry](TMBFurnitureBase* f) {
          TMBTreeRoom* room = entry.room.get();
          // The house was left before it came.
          if (!room || !f) return;
          AttachFurniture(f, room, entry.record->map.Index(), entry.bounds);
          // From here GetDecoPoint can count the decoration itself, so its reserved points must go
          // or they would count twice.
          room->PendingDecorationPoints -= entry.points;
        });
        // The clock is read after each creation, so a frame makes at least one and the list
        // shrinks even when a single one exceeds the budget.
        if (runtime().time().RealTimeDouble() >= t0 + DecorationBudgetSeconds) break;
      }
      // The entries made are the first ones. With a count of 4 and 3 made in time, three are
      // erased and the last waits for the next frame.
      decorations.erase(decorations.begin(),
                        decorations.begin() + std::min<size_t>(made, decorations.size()));
      count -= made;
      batch.Dispose();
      if (count > 0) co_await engine::WaitNextFrame{};
    }
    decorationPrefetch.Clear();
  }
  ReportVisit("decorated");
  // A touch or a held button restarts the quiet time, so the release comes only after
  // CleanupIdleSeconds without input. With no release pending the loop is skipped.
  double idleSince = runtime().time().RealTimeDouble();
  while (cleanupPending && runtime().time().RealTimeDouble() - idleSince < CleanupIdleSeconds) {
    co_await engine::WaitNextFrame{};
    if (engine::Input::TouchCount() > 0 || engine::Input::GetMouseButton(0))
      idleSince = runtime().time().RealTimeDouble();
  }
  // Cleared before the event, so a release asked for from now on is fired at once and not left to
  // a routine that is ending.
  decorationLoad = {};
  if (cleanupPending) {
    cleanupPending = false;
    if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
  }
}

// Drops a waiting release as well: the stopped routine can no longer fire it, so a caller that
// still wants one has to ask again.
void TMBControllerTreeLoad::CancelDecorationLoad() {
  if (decorationLoad.IsRunning()) {
    engine::Log::Info("TMB_VISIT cancel pending=" + std::to_string(decorations.size()));
    StopRoutine(decorationLoad);
  }
  decorationLoad = {};
  cleanupPending = false;
  decorationPrefetch.Clear();
  decorations.clear();
}

// While decorations are loading, only the flag is set and the routine fires the event at its end.
// Otherwise the event goes out right away.
void TMBControllerTreeLoad::ReleaseRetiredHouse() {
  if (!decorationLoad.IsRunning()) {
    if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
    return;
  }
  cleanupPending = true;
}

// Logs nothing for the player's own scene. The points include those still reserved, so they can be
// compared between stages while the deferred count falls.
void TMBControllerTreeLoad::ReportVisit(const std::string& stage) {
  if (house::IsMyScene()) return;
  int placed = 0;
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
    for (int type = 0; type < FURNITURE_TYPE_MAX; ++type)
      for (TMBFurnitureBase* f : fc->GetFurnitures(static_cast<FurnitureType>(type)))
        if (f && f->deployment.attachedRoom) ++placed;
  int cats = 0;
  if (TMBGameContextBinder* ctx = TMBGameContextBinder::instance())
    if (TMBGlobalCatContainer* c = ctx->catContainer()) cats = c->CatCount();
  int points = 0;
  if (TMBTree* tree = house::CurrentTree())
    for (TMBTreeRoom* r : tree->rooms)
      if (r && r->property && !r->property->isLock) points += r->GetDecoPoint();
  engine::Log::Info("TMB_VISIT " + stage + " placed=" + std::to_string(placed) + " deferred=" +
                    std::to_string(decorations.size()) + " total=" + std::to_string(furnituresOnMap.size()) +
                    " cats=" + std::to_string(cats) + " points=" + std::to_string(points));
}

}  // namespace tmb
