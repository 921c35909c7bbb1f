/*
 * Takes in a friend's house as the server sends it and builds it on screen from the stored
 * records. The visit reply must be stored first, because it empties the friend container that the
 * room, cat and furniture pushes then fill. The Create methods read that container and pass its
 * records to the factory or to sibling components. Furniture and cats are made in slices of a
 * frame and counted as they arrive, and a full count fires the matching loaded event.
 */
#include "world/scene/visit_friend.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "core/buffs.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/bistro_container.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/pigcat_container.h"
#include "data/state/user_info.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "protocol/bistro.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "world/cats/cat_controller.h"
#include "world/furniture/seeds.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/tree_load.h"

namespace tmb {

namespace {

TMBGameContextBinder* VisitContext() {
  return TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
}

TMBFurniturePropertyPtr VisitFurnitureProperty(int64_t guid, int32_t furnitureId, int32_t map) {
  TMBMap m(map);
  TMBFurniturePropertyPtr r = TMBGlobalFactory::CreateFurnitureProperty(guid, furnitureId, &m);
  // An item the tables do not know gives the friend's house no piece.
  if (!r) engine::Log::Warning("TMB_VISIT furniture id " + std::to_string(furnitureId) + " unknown; skipped");
  return r;
}

// A piece of a house left before it came: it would stay in the next scene, listed in its furniture.
void DropLatePiece(TMBFurnitureBase* f) {
  // A null or dead piece leaves nothing to undo. For a live one the container entry goes first, so
  // the list is not left pointing at a destroyed object.
  if (!TMBFurnitureBase::IsLive(f)) return;
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveFurnitureComponent(f);
  f->object().Destroy();
}

TMBControllerTreeLoad* VisitTreeLoad(const engine::Component& c) {
  return c.GetComponent<TMBControllerTreeLoad>();
}

}  // namespace

void TMBControllerVisitFriend::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (b) {
    router = b->router();
    network = b->Network();
  }
  if (TMBGameContextBinder* ctx = VisitContext()) friendContainer = ctx->friendGamePropertyContainer();
  if (!router) return;
  subscriptions_.On(router->evt_GoBackHomeStarted, this, &TMBControllerVisitFriend::OnGoBackHome);
  subscriptions_.On(router->evt_SceneLoadingStarted, this, &TMBControllerVisitFriend::OnSceneLoadingStarted);
}

void TMBControllerVisitFriend::OnDestroy() {
  ClearRecentTemplates();
  // The router is a raw pointer taken from the global binder, so nothing is unsubscribed once the
  // binder is shutting down.
  if (!router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

void TMBControllerVisitFriend::RequestVisitFriend(const std::string& kakaoid) {
  // The records shown stay until the server opens the next door: a refused visit leaves the player
  // in the house on screen, which still reads them.
  if (network) network->ReqVisitFriend(kakaoid);
}

void TMBControllerVisitFriend::OnGoBackHome() {
  // The owner of the scene is the player again; the house follows with the loading steps.
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr) u->FillMyDataToSceneInfo();
}

void TMBControllerVisitFriend::StoreFriendProperties(const M_RpyVisitFriend& msg) {
  // The previous visit's records go now that the pushes of this one follow.
  if (friendContainer) friendContainer->ResetAllFriendProperties();
  StoreFriendPigCat(msg);
  StoreFriendBistro(msg);
}

void TMBControllerVisitFriend::StoreFriendPigCat(const M_RpyVisitFriend& msg) {
  TMBGameContextBinder* ctx = VisitContext();
  TMBGlobalPigCatContainer* pig = ctx ? ctx->pigcatContainer() : nullptr;
  if (!pig) return;
  const FriendData& d = msg.FriendData();
  // The map is emptied first, so it ends up holding the visited friend alone.
  pig->FriendPigCatInfos.clear();
  auto info = std::make_shared<TMBFriendPigCatInfo>();
  info->kakaoid = d.Kakaoid();
  info->expireTime = d.PigcatExpireTime();
  const std::string& state = d.PigcatState();
  info->State = state == "S"   ? TMBPigCatState::Started
                : state == "C" ? TMBPigCatState::Finished
                               : TMBPigCatState::Waiting;
  pig->FriendPigCatInfos[d.Kakaoid()] = info;
}

void TMBControllerVisitFriend::StoreFriendBistro(const M_RpyVisitFriend& msg) {
  TMBGameContextBinder* ctx = VisitContext();
  TMBGlobalBistroContainer* bistro = ctx ? ctx->bistroContainer() : nullptr;
  if (!bistro) return;
  const TMBFriendDataRecord record = FriendDataRecordOf(msg.FriendData());
  // A record already held is changed in place, so whoever holds its pointer sees the new menu too.
  if (auto held = bistro->GetFriendMenuInfo(record.kakaoid)) {
    held->SetInfo(record);
  } else {
    auto info = std::make_shared<TMBBistroFriendMenuInfo>();
    info->SetInfo(record);
    bistro->AddFriendMenuInfo(info);
  }
  if (router) router->evt_BistroMenuChanged.Fire();
}

void TMBControllerVisitFriend::StoreFriendRooms(const M_NtfFriendRoom& msg) {
  if (!friendContainer) return;
  for (const auto& t : msg.TreeList()) {
    auto tree = std::make_shared<TMBTreeProperty>();
    tree->guid = t->Tguid();
    tree->themeId = t->Theme();
    friendContainer->AddTreeProperty(tree);
  }
  int32_t n = 0;
  for (const auto& r : TMBNumberedRooms(msg.RoomList()))
    friendContainer->AddTreeRoomProperty(
        TMBGlobalFactory::CreateRoomProperty(r->Rguid(), ++n, 0, 0, 0, r->Roof(), r->Wall(), r->Floor()));
}

void TMBControllerVisitFriend::StoreFriendCats(const M_NtfFriendCat& msg) {
  if (!friendContainer) return;
  // The friend's cats map as the player's own do: orders with their times, gifts, concerts, buffs.
  for (const auto& c : msg.CatList())
    friendContainer->AddCatProperty(TMBGlobalFactory::CreateCatProperty(*c));
}

TMBFurniturePropertyPtr TMBControllerVisitFriend::CreateApplianceProperty(const Appliance& a) {
  return VisitFurnitureProperty(a.Apguid(), a.Furnitureid(), a.Map());
}

TMBFurniturePropertyPtr TMBControllerVisitFriend::CreateFarmProperty(const Farm& f) {
  TMBFurniturePropertyPtr r = VisitFurnitureProperty(f.Fguid(), f.Furnitureid(), f.Map());
  TMBFurnitureFarmProperty* farm = r ? r->Farm() : nullptr;
  // The level needs the farm part. Without it null is returned, and StoreFriendFurnitures leaves
  // the item out.
  if (!farm) return nullptr;
  farm->level = f.Lev();
  return r;
}

TMBFurniturePropertyPtr TMBControllerVisitFriend::CreateDecorationProperty(const Decoration& d) {
  return VisitFurnitureProperty(d.Dguid(), d.Furnitureid(), d.Map());
}

TMBFurniturePropertyPtr TMBControllerVisitFriend::CreateUtilityProperty(const Utility& u) {
  return VisitFurnitureProperty(u.Uguid(), u.Furnitureid(), u.Map());
}

void TMBControllerVisitFriend::StoreFriendFurnitures(const M_NtfFriendFurniture& msg) {
  if (!friendContainer) return;
  auto add = [this](const TMBFurniturePropertyPtr& p) {
    if (p) friendContainer->AddFurnitureProperty(p);
  };
  for (const auto& a : msg.ApplianceList()) add(CreateApplianceProperty(*a));
  for (const auto& f : msg.FarmList()) add(CreateFarmProperty(*f));
  for (const auto& d : msg.DecorationList()) add(CreateDecorationProperty(*d));
  for (const auto& u : msg.UtilityList()) add(CreateUtilityProperty(*u));
}

// Tells which pieces entry waits for: those outside the inventory, less the upper decorations when
// canDefer is true. Counting and creating must use the same answer: with 5 counted and 4 made, the
// loaded event would not fire.
bool TMBControllerVisitFriend::NeededAtEntry(const TMBFurnitureProperty& p, bool canDefer) {
  if (p.map.IsInInven()) return false;
  return !canDefer || !TMBControllerTreeLoad::IsUpperDecoration(p);
}

void TMBControllerVisitFriend::CreateFriendFurniture() {
  std::shared_ptr<engine::AssetBundle> bundle;
  const bool canDefer = TMBAssetSources::TryPrefabProvider("Prefabs_Furniture", &bundle);
  if (TMBControllerTreeLoad* load = VisitTreeLoad(*this)) load->DeferVisitDecorations = canDefer;
  // Copies of the shared pointers, so the list stays whole if the container is reset while
  // creation runs over several frames.
  std::vector<TMBFurniturePropertyPtr> placements;
  if (friendContainer)
    for (int type = 0; type < FURNITURE_TYPE_MAX; ++type)
      for (auto& p : friendContainer->GetFurnitureProperties(static_cast<FurnitureType>(type)))
        placements.push_back(p);
  const int32_t needed =
      static_cast<int32_t>(std::count_if(placements.begin(), placements.end(), [canDefer](const auto& p) {
        return p && NeededAtEntry(*p, canDefer);
      }));
  // No arrival would complete a count of 0, so the loaded event fires here.
  if (needed == 0) {
    ClearRecentTemplates();
    if (router) router->evt_FriendFurnituresLoaded.Fire();
    return;
  }
  // Set before the first create call, because a piece that arrives inside that call is counted
  // straight away.
  _furnitureCounter = std::make_shared<TMBSimpleCounter>(needed);
  if (canDefer) {
    StartRoutine("EntryFurniture", CreateEntryFurniture(std::move(placements), bundle == nullptr, canDefer));
    return;
  }
  // The callback can outlive the controller or the scene. If scene_ was 3 when the piece was asked
  // for and a new load has made it 4, the piece is dropped uncounted.
  engine::ObjectRef<TMBControllerVisitFriend> self(this);
  for (auto& p : placements)
    if (p && !p->map.IsInInven())
      TMBGlobalFactory::CreateFurniture2(p, [self, scene = scene_](TMBFurnitureBase* f) {
        TMBControllerVisitFriend* c = self.get();
        if (!c || c->scene_ != scene) {
          DropLatePiece(f);
          return;
        }
        c->_onFriendFurnitureLoaded(f);
      });
}

// The piece itself is not looked at, so a null one counts as well. With 3 needed, the third call
// completes the count. The counter goes before the event fires, so a later arrival finds none and
// cannot fire it again.
void TMBControllerVisitFriend::_onFriendFurnitureLoaded(TMBFurnitureBase*) {
  if (_furnitureCounter && _furnitureCounter->Count() && router) {
    _furnitureCounter.reset();
    router->evt_FriendFurnituresLoaded.Fire();
  }
}

// The routine outlives its caller's call, so it takes the placements by value. When local is false
// the prefab path stays empty, which turns template reuse off.
engine::Routine TMBControllerVisitFriend::CreateEntryFurniture(
    std::vector<TMBFurniturePropertyPtr> placements, bool local, bool canDefer) {
  size_t index = 0;
  int reused = 0;
  nextTemplates.clear();
  engine::ObjectRef<TMBControllerVisitFriend> self(this);
  auto arrived = [self, scene = scene_](TMBFurnitureBase* f) {
    TMBControllerVisitFriend* c = self.get();
    if (!c || c->scene_ != scene) {
      DropLatePiece(f);
      return;
    }
    c->_onFriendFurnitureLoaded(f);
  };
  while (index < placements.size()) {
    // The clock is read after a placement, so a frame handles at least one. With 20 pieces of
    // 0.005 s each, nine take 0.045 s and a tenth still starts; at 0.050 s the loop stops and ten
    // are left for the next frame.
    const double deadline = runtime().time().RealTimeDouble() + EntryBudgetSeconds;
    ScenePrefabBatch batch;
    do {
      const TMBFurniturePropertyPtr p = placements[index++];
      // In a do loop, continue jumps to the condition below, so skipped placements still meet the
      // end and time checks.
      if (!p || !NeededAtEntry(*p, canDefer)) continue;
      const std::string path = local ? TMBFurnitureCreator::PrefabPath(*p) : std::string();
      const ScenePrefabBatch::Key key{nullptr, path};
      if (!path.empty()) {
        std::shared_ptr<engine::ObjectTemplate> kept;
        // The maps hold weak pointers: lock gives null for a template that is gone, and the last
        // visit's map is tried next.
        if (auto it = nextTemplates.find(path); it != nextTemplates.end()) kept = it->second.lock();
        if (!kept)
          if (auto it = recentTemplates.find(path); it != recentTemplates.end()) kept = it->second.lock();
        // Put in before the create call, so the template is in the batch when the piece is made.
        // Three pieces of one path in the same batch add 1 to reused, not 3.
        if (kept && !batch.templates.count(key)) {
          batch.templates[key] = kept;
          ++reused;
        }
      }
      TMBGlobalFactory::CreateFurniture2(p, arrived);
      // Looked up after the create call, when a template first loaded for this piece can be in the
      // batch. Once 128 paths are held, further pieces are still made but no longer remembered.
      if (!path.empty() && nextTemplates.size() < static_cast<size_t>(TemplateLimit))
        if (auto it = batch.templates.find(key); it != batch.templates.end())
          nextTemplates[path] = it->second;
    } while (index < placements.size() && runtime().time().RealTimeDouble() < deadline);
    // Closed before the wait, so the batch is not left open while other code runs between frames.
    batch.Dispose();
    if (index < placements.size()) co_await engine::WaitNextFrame{};
  }
  // This visit's paths replace the last visit's, so a path not met this time falls away.
  std::swap(recentTemplates, nextTemplates);
  nextTemplates.clear();
  lastReused_ = reused;
  engine::Log::Info("TMB_VISIT entry templates=" + std::to_string(recentTemplates.size()) +
                    " reused=" + std::to_string(reused));
}

void TMBControllerVisitFriend::CreateFriendRooms() {
  createFriendRoomsImpl();
}

void TMBControllerVisitFriend::createFriendRoomsImpl() {
  TMBControllerTreeLoad* load = VisitTreeLoad(*this);
  if (!load || !friendContainer) return;
  const auto& rooms = friendContainer->TreeRoomProperties();
  load->CreatingTree(static_cast<int>(rooms.size()), rooms, false);
}

void TMBControllerVisitFriend::CreateFriendCats() {
  StartRoutine("VisitCats", CreateVisitCats());
}

engine::Routine TMBControllerVisitFriend::CreateVisitCats() {
  std::vector<TMBCatPropertyPtr> cats;
  if (friendContainer)
    cats = std::vector<TMBCatPropertyPtr>(friendContainer->CatProperties().begin(),
                                          friendContainer->CatProperties().end());
  // Made even for an empty list, because OnCreateCompleteCat returns at once when there is no
  // counter.
  _catCounter = std::make_shared<TMBSimpleCounter>(static_cast<int32_t>(cats.size()));
  if (cats.empty()) {
    OnCreateCompleteCat();
    co_return;
  }
  engine::ObjectRef<TMBControllerVisitFriend> self(this);
  size_t i = 0;
  while (i < cats.size()) {
    const double deadline = runtime().time().RealTimeDouble() + EntryBudgetSeconds;
    do {
      const TMBCatPropertyPtr& cat = cats[i++];
      TMBGameContextBinder* ctx = VisitContext();
      TMBGlobalCatContainer* container = ctx ? ctx->catContainer() : nullptr;
      // A null record or a cat already in the container needs no creation, but must be counted or
      // the total is not reached.
      if (!cat || (container && container->GetCat(cat->cuid))) {
        OnCreateCompleteCat();
        continue;
      }
      // The creator answers whether it made the cat or not, at once or later: a cat that cannot be
      // made still counts, so the visit goes on.
      TMBGlobalFactory::CreateFriendCat(cat, [self, cuid = cat->cuid] {
        TMBGameContextBinder* answeredIn = VisitContext();
        TMBGlobalCatContainer* cats = answeredIn ? answeredIn->catContainer() : nullptr;
        if (!cats || !cats->GetCat(cuid))
          engine::Log::Warning("TMB_VISIT cat " + std::to_string(cuid) + " could not be made");
        if (TMBControllerVisitFriend* c = self.get()) c->OnCreateCompleteCat();
      });
      // The answer can come inside the call and may end this controller, so self is tested before
      // going on.
      if (!self) co_return;
    } while (i < cats.size() && runtime().time().RealTimeDouble() < deadline);
    if (i < cats.size()) co_await engine::WaitNextFrame{};
  }
}

// Runs once for each answer. With 3 cats, one already there, one made and one failed, the third
// call gets past the check. Cats are distributed and orders restored only then, with the whole set
// answered for.
void TMBControllerVisitFriend::OnCreateCompleteCat() {
  if (!_catCounter) return;
  const bool done = _catCounter->Max() == 0 || _catCounter->Count();
  if (!done) return;
  _catCounter.reset();
  if (auto* cats = GetComponent<TMBControllerCat>()) {
    cats->DistributeCats();
    cats->RestoreCatOrders();
  }
  if (router) router->evt_FriendCatsLoaded.Fire();
}

void TMBControllerVisitFriend::CreateFriendSeeds() {
  createFriendSeedsImpl();
}

void TMBControllerVisitFriend::createFriendSeedsImpl() {
  if (auto* seeds = GetComponent<TMBControllerSeed>(); seeds && friendContainer)
    for (const auto& s : friendContainer->SeedProperties()) seeds->LoadSeed(s, false);
  // Fires even when there were no seeds to load, so a step waiting for the event is not held up.
  if (router) router->evt_FriendSeedsLoaded.Fire();
}

void TMBControllerVisitFriend::ClearRecentTemplates() {
  recentTemplates.clear();
  nextTemplates.clear();
}

}  // namespace tmb
