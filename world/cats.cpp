#include "world/cats.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "data/tables/cat_tables.h"
#include "engine/log.h"
#include "engine/random.h"
#include "protocol/front/network_controllers.h"
#include "world/factory.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/tables.h"
#include "world/touch.h"
#include "world/tree.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector3;

namespace {

// Every cat component that exists, so that a pointer carried by an event can be checked.
std::unordered_set<const TMBCatAI*>& LiveCats() {
  static std::unordered_set<const TMBCatAI*> cats;
  return cats;
}

TMBWayPoints* WayPointsOf(const TMBTreeRoom& room) {
  return dynamic_cast<TMBWayPoints*>(room.wayPoints);
}

bool Teardown() {
  return TMBGlobalBinder::IsShuttingDown() || TMBGameContextBinder::IsShuttingDown();
}

TMBGlobalCatContainer* Container() {
  if (Teardown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

}  // namespace

// ---- the cat ----

TMBCatAI::TMBCatAI(const TMBCatAI& o)
    : engine::ComponentOf<TMBCatAI>(o),
      property(o.property),
      state(o.state),
      moveSpeedFactor(o.moveSpeedFactor) {}

TMBCatAI::~TMBCatAI() {
  LiveCats().erase(this);
}

void TMBCatAI::Awake() {
  LiveCats().insert(this);
}

void TMBCatAI::OnDestroy() {
  LiveCats().erase(this);
  if (Teardown()) return;
  TMBGlobalCatContainer* c = container.get();
  if (!c) return;
  const auto& cats = c->Cats();
  if (std::find(cats.begin(), cats.end(), this) != cats.end()) c->RemoveCat(this);
}

bool TMBCatAI::IsLive(const TMBCatAI* cat) {
  return cat && LiveCats().count(cat) != 0 && cat->alive();
}

SceneObject* TMBCatAI::ViewObject() const {
  TMBCatView* v = catView.get();
  return v ? v->object_ptr() : nullptr;
}

void TMBCatAI::SetRoom(TMBTreeRoom* room, int32_t index) {
  currentRoom = room;
  targetRoom = nullptr;
  _wayPoint = -1;
  if (!room) return;
  if (!SetWayPoint(index)) transform().set_position(room->transform().position());
}

bool TMBCatAI::SetWayPoint(int32_t index) {
  TMBTreeRoom* room = currentRoom.get();
  TMBWayPoints* wp = room ? WayPointsOf(*room) : nullptr;
  if (!wp || index < 0 || index >= static_cast<int32_t>(wp->points.size())) return false;
  transform().set_position(wp->points[static_cast<size_t>(index)]);
  _wayPoint = index;
  return true;
}

int32_t NearestWayPoint(const TMBWayPoints& points, Vector3 position) {
  int32_t best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (size_t i = 0; i < points.points.size(); ++i) {
    const float d = Vector3::Distance(points.points[i], position);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// ---- the controller ----

void TMBControllerCat::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  // The container finds the cats it is handed through these links; the controller makes the cats.
  InstallCatWorldLinks();
}

TMBCatAI* TMBControllerCat::CreateCat(const std::shared_ptr<TMBCatProperty>& record) {
  if (!record) return nullptr;
  std::string name = record->Name;
  if (name.empty())
    if (const TMBItemMetaDataBase* row = world::Items().GetCatData(record->catId)) name = row->name;
  SceneObject* root = runtime().CreateObject("Cat : " + name);
  root->set_tag("Cat");
  auto* cat = root->AddComponent<TMBCatAI>();
  cat->property = record;
  SceneObject* model = nullptr;
  TMBGlobalFactory::CreateTreePrefab2(catPrefabPath, [&model](SceneObject* o) { model = o; });
  // A missing template still leaves a cat that can be placed, focused and touched by its id.
  if (!model) model = runtime().CreateObject(catViewName);
  model->set_name(catViewName);
  model->SetParent(root, false);
  auto* view = model->AddComponent<TMBCatView>();
  view->property = record;
  cat->catView = view;
  const int layer = engine::LayerMask::NameToLayer(catLayerName);
  if (layer >= 0) root->SetLayerRecursively(layer);
  return cat;
}

void TMBControllerCat::CreateCats() {
  if (TMBGlobalCatContainer* container = Container()) {
    // A copy: registering a cat fires events whose listeners may touch the records.
    const std::vector<TMBCatPropertyPtr> records = container->CatProperties();
    for (const TMBCatPropertyPtr& record : records) {
      if (!record || record->isStored) continue;
      const int64_t cuid = record->cuid;
      // A cat already in the scene is not made twice when the list arrives again.
      if (container->GetCat([cuid](TMBCatAI* c) { return c && c->property && c->property->cuid == cuid; }))
        continue;
      TMBCatAI* cat = CreateCat(record);
      if (!cat) continue;
      cat->container = container;
      const size_t before = container->Cats().size();
      container->AddMyCat(cat->object_ptr());
      if (container->Cats().size() == before) {
        engine::Log::Error("The cat container did not take the cat " + std::to_string(cuid));
        cat->container = nullptr;
        cat->object().Destroy();
      }
    }
    DistributeCats();
    RestoreCatOrders();
  } else {
    engine::Log::Error("No cat container for the cat list");
  }
  if (router_) router_->evt_CatListLoadingEnded.Fire();
}

std::vector<TMBCatAI*> TMBControllerCat::HouseCats() const {
  std::vector<TMBCatAI*> out;
  if (TMBGlobalCatContainer* container = Container())
    for (TMBCatAI* c : container->Cats())
      if (TMBCatAI::IsLive(c) && !(c->property && c->property->isStored)) out.push_back(c);
  return out;
}

TMBWayPoints* TMBControllerCat::PrepareWayPoints(TMBTreeRoom& room) const {
  TMBWayPoints* wp = WayPointsOf(room);
  if (!wp || !wp->points.empty() || wayPointCount <= 0) return wp;
  const Vector3 centre = wp->transform().position();
  const float step = wayPointCount > 1 ? 2 * wayPointHalfWidth / static_cast<float>(wayPointCount - 1) : 0;
  const float start = wayPointCount > 1 ? -wayPointHalfWidth : 0;
  for (int32_t i = 0; i < wayPointCount; ++i)
    wp->points.push_back(centre + Vector3(start + step * static_cast<float>(i), 0, 0));
  wp->SetStairPoint(room.property ? room.property->floorNum : 0);
  return wp;
}

void TMBControllerCat::DistributeCats() {
  TMBTree* tree = house::CurrentTree();
  if (!tree) return;
  std::vector<TMBTreeRoom*> rooms;
  for (TMBTreeRoom* r : tree->rooms)
    if (r && r->alive() && r->property && !r->locked()) rooms.push_back(r);
  if (rooms.empty()) return;
  std::stable_sort(rooms.begin(), rooms.end(), [](const TMBTreeRoom* a, const TMBTreeRoom* b) {
    return a->property->floorNum < b->property->floorNum;
  });
  std::vector<std::vector<bool>> taken(rooms.size());
  const std::vector<TMBCatAI*> cats = HouseCats();
  for (size_t i = 0; i < cats.size(); ++i) {
    const size_t r = i % rooms.size();
    TMBTreeRoom* room = rooms[r];
    TMBWayPoints* wp = PrepareWayPoints(*room);
    int32_t index = -1;
    if (wp && !wp->points.empty()) {
      std::vector<bool>& used = taken[r];
      used.resize(wp->points.size(), false);
      std::vector<int32_t> free;
      for (size_t k = 0; k < used.size(); ++k)
        if (!used[k]) free.push_back(static_cast<int32_t>(k));
      // More cats than points: they share, the points are all theirs again.
      if (free.empty()) {
        std::fill(used.begin(), used.end(), false);
        for (size_t k = 0; k < used.size(); ++k) free.push_back(static_cast<int32_t>(k));
      }
      index = free[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(free.size())))];
      used[static_cast<size_t>(index)] = true;
    }
    cats[i]->SetRoom(room, index);
  }
}

void TMBControllerCat::RestoreCatOrders() {
  TMBTree* tree = house::CurrentTree();
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  const TMBGlobalCatHobbyMetaData& orders = TMBMetaDataBinder::instance().catHobbyMetaData();
  std::vector<const TMBFurnitureBase*> busy;
  for (TMBCatAI* cat : HouseCats()) {
    if (!cat->property || cat->property->orderId == 0) continue;
    const TMBCatOrderMetaData* order = orders.GetOrderData(cat->property->orderId);
    if (!order) continue;
    TMBFurnitureBase* appliance = nullptr;
    for (const TMBFurniturePropertyPtr& p :
         fc ? fc->GetFurnitureProperties(FURNITURE_TYPE_APPLIANCE) : std::vector<TMBFurniturePropertyPtr>{}) {
      if (!p || p->id != order->applianceId || p->map.IsInInven()) continue;
      TMBFurnitureBase* f = fc->GetFurniture(p->fguid, FURNITURE_TYPE_APPLIANCE);
      if (f && std::find(busy.begin(), busy.end(), f) == busy.end()) {
        appliance = f;
        break;
      }
    }
    // The appliance is not in the house (stored, or not placed yet): the cat stays where it is.
    if (!appliance) continue;
    busy.push_back(appliance);
    TMBTreeRoom* room = appliance->deployment.attachedRoom.get();
    if (!room && tree && appliance->property) room = tree->GetRoom(appliance->property->map.RoomNum());
    const Vector3 at = appliance->transform().position();
    if (room) {
      TMBWayPoints* wp = PrepareWayPoints(*room);
      cat->SetRoom(room, wp ? NearestWayPoint(*wp, at) : -1);
    }
    cat->transform().set_position(at + workingOffset);
    cat->workingFurniture = appliance;
    cat->workingPhase = TMBCatAI::WorkingPhase::Working;
    cat->moveSpeedFactor = TMBCatAI::moveSpeedFactor_Work;
  }
}

// ---- installation ----

void CreateCatsOfScene() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // The reference the game's entry point handed over; a scene without one is looked at directly.
  TMBNetworkControllers* refs = NetworkControllers(b ? b->Network() : nullptr);
  TMBControllerCat* cats = refs ? dynamic_cast<TMBControllerCat*>(refs->controllerCat.get()) : nullptr;
  SceneObject* controllers = !cats && b ? b->Controller() : nullptr;
  if (controllers) cats = controllers->GetComponent<TMBControllerCat>();
  if (cats) {
    cats->CreateCats();
    return;
  }
  engine::Log::Error("No cat controller on the controllers object for the cat list");
  if (TMBGlobalEventRouter* r = b ? b->router() : nullptr) r->evt_CatListLoadingEnded.Fire();
}

void InstallCatWorldLinks() {
  TMBStateWorldLinks& l = StateWorldLinks();
  l.catBehaviour = [](SceneObject* o) -> TMBCatAI* {
    TMBCatAI* c = o ? o->GetComponent<TMBCatAI>() : nullptr;
    return TMBCatAI::IsLive(c) ? c : nullptr;
  };
  l.catRecord = [](TMBCatAI* c) -> TMBCatProperty* {
    return TMBCatAI::IsLive(c) ? c->property.get() : nullptr;
  };
  l.destroyCat = [](TMBCatAI* c) {
    if (TMBCatAI::IsLive(c) && !c->object().destroy_pending()) c->object().Destroy();
  };
}

}  // namespace tmb
