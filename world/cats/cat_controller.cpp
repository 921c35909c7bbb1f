// The house's cats as a population: made from the records, dealt over the unlocked rooms, their
// orders restored, and the controller's reactions to selection, furniture moves and reconnects.

#include "world/cats/cat_controller.h"

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/object_creator.h"
#include "core/seam_registry.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/quest.tmb.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/render_texture_cat.h"
#include "world/base/touch.h"
#include "world/base/utility_objects.h"
#include "world/base/world_services.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_creator.h"
#include "world/cats/cat_input.h"
#include "world/cats/cat_showcase.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

TMBGlobalCatContainer* CatControllerContainer() {
  if (TMBGlobalBinder::IsShuttingDown() || TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

std::vector<TMBCatAI*> CatControllerHouseCats() {
  std::vector<TMBCatAI*> out;
  if (TMBGlobalCatContainer* c = CatControllerContainer())
    for (TMBCatAI* cat : c->Cats())
      if (TMBCatAI::IsLive(cat)) out.push_back(cat);
  return out;
}

}  // namespace

TMBControllerCat::TMBControllerCat() {
  // The cat menu asks for these by name on the controllers object.
  AnswerMessage("OpenHobbyUIOnClick", &TMBControllerCat::OpenHobbyUIOnClick);
  AnswerMessage("OpenCatCollectionUIOnClick", &TMBControllerCat::OpenCatCollectionUIOnClick);
  AnswerMessage("OpenMakeupUIOnClick", &TMBControllerCat::OpenMakeupUIOnClick);
}

void TMBControllerCat::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (!_router) return;
  subscriptions_.On(_router->evt_CatSelected, this, &TMBControllerCat::Evt_CatSelected);
  subscriptions_.On(_router->evt_DeploymentDone, this, &TMBControllerCat::Evt_DeploymentDone);
  subscriptions_.On(_router->evt_InventoryStoreFurnitureCompleted, this,
                    &TMBControllerCat::Evt_InventoryStoreFurnitureCompleted);
  subscriptions_.On(_router->evt_ReconnectDone, this, &TMBControllerCat::Evt_ReconnectDone);
  subscriptions_.On(_router->evt_GlobalMenuButtonClick, this, &TMBControllerCat::Evt_GlobalMenuButtonClick);
  subscriptions_.On(_router->evt_CandidateCatExit, this, &TMBControllerCat::Evt_CandidateCatExit);
  RegisterTalk(true);
  RegisterArrival(true);
  subscriptions_.On(_router->evt_QuestStarted, this, &TMBControllerCat::Evt_QuestStarted);
  subscriptions_.On(_router->evt_SceneLoadingAnimationFinished, this,
                    &TMBControllerCat::Evt_SceneLoadingAnimationFinished);
}

void TMBControllerCat::OnDestroy() {
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
  RegisterTalk(false);
  RegisterArrival(false);
}

void TMBControllerCat::Update() {
  if (!house::IsMyScene()) return;
  const float now = runtime().time().time();
  if (now > _lastCandidateTalkTriedTime + candidateTalkTryInterval) {
    if (engine::Random::Value() < candidateTalkShowingRate) LetCandidateTalk();
    _lastCandidateTalkTriedTime = now;
  }
  if (now > _lastCandidiateEntranceInterval + candidateEntranceInterval) {
    CreateCandidate();
    _lastCandidiateEntranceInterval = now;
  }
}

void TMBControllerCat::LetCandidateTalk() {
  const std::vector<TMBCatCandidate*>& candidates = TMBCatCandidate::Candidates();
  if (candidates.empty()) return;
  // A quest icon over any candidate keeps them all quiet.
  if (std::any_of(candidates.begin(), candidates.end(),
                  [](const TMBCatCandidate* c) { return c->isCompleted() || c->isInProgress(); }))
    return;
  const int pick = engine::Random::Range(0, static_cast<int>(candidates.size()));
  candidates[static_cast<size_t>(pick)]->Talk(candidateTalkShowingDuration);
}

namespace {

bool CatControllerOwnsKind(int32_t catId) {
  TMBGlobalCatContainer* c = CatControllerContainer();
  return c && c->GetCatProperty([catId](const TMBCatProperty& p) { return p.catId == catId; });
}

}  // namespace

void TMBControllerCat::CreateCandidate() {
  if (TMBCatCandidate::Candidates().size() > 9 || TMBCatCandidate::NowPlaying()) return;
  // Unfilled, the quest variables are never ready: no candidate comes.
  if (!CandidateQuestSeams::available()) return;
  CandidateQuestSeams::updateGlobalVars();
  std::vector<int32_t> draw;
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  for (const GetCatQuest& quest : CandidateQuestSeams::runningGetCatQuests()) {
    // A reward that names no cat kind brings nobody: a candidate without a look never arrives, and it
    // would hold its place in the yard (keeping every purchasable visitor out).
    if (quest.catId == 0 || !items.GetCatData(quest.catId) || CatControllerOwnsKind(quest.catId) ||
        TMBCatCandidate::Contains(quest.catId))
      continue;
    // A quest that only waits for its completion comes in twice as often.
    draw.push_back(quest.catId);
    if (quest.allCompleted) draw.push_back(quest.catId);
  }
  if (draw.empty()) return;
  const auto pick = std::uniform_int_distribution<size_t>(0, draw.size() - 1)(TMBGlobalUtil::Random());
  TMBGlobalFactory::CreateCandidate(TMBGlobalFactory::CreateCatPropertyByCatId(draw[pick]));
}

void TMBControllerCat::CreateCashCandidate() {
  if (!TMBCatCandidate::Candidates().empty() || TMBCatCandidate::NowPlaying()) return;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* info = b ? b->UserInfo() : nullptr;
  const int32_t level = info ? info->MyInfo.Level() : 0;
  if (level < 5) return;
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  std::vector<int32_t> draw;
  for (const TMBItemMetaDataBase* kind : tables.itemMetaData().GetCollection(ITEM_TYPE_CAT)) {
    if (!kind || CatControllerOwnsKind(kind->itemId)) continue;
    const TMBShopData* row = tables.shopItemContainer().GetUsingItemId(kind->itemId);
    if (!row || level < row->buy_level) continue;
    draw.push_back(kind->itemId);
  }
  if (draw.empty()) return;
  const auto pick = std::uniform_int_distribution<size_t>(0, draw.size() - 1)(TMBGlobalUtil::Random());
  TMBGlobalFactory::CreateCandidate(TMBGlobalFactory::CreateCatPropertyByCatId(draw[pick]));
}

void TMBControllerCat::Evt_CandidateCatExit(TMBCatAI*) {
  CreateCandidate();
}

void TMBControllerCat::Evt_QuestStarted(const Quest* quest, const std::vector<const QuestComponent*>&) {
  if (quest && CandidateQuestSeams::isGetCat(quest->Questid())) CreateCandidate();
}

void TMBControllerCat::Evt_SceneLoadingAnimationFinished() {
  if (house::IsMyScene()) CreateCashCandidate();
}

void TMBControllerCat::OnApplicationPause(bool paused) {
  if (!paused) RestoreCatOrders();
}

void TMBControllerCat::CreateCats() {
  TMBGlobalCatContainer* container = CatControllerContainer();
  if (!container) {
    engine::Log::Error("No cat container for the cat list");
    if (_router) _router->evt_CatListLoadingEnded.Fire();
    return;
  }
  // One pass at a time: answers of an earlier pass, which may come later than its call, are not
  // counted in this one.
  const int32_t pass = ++_creationPass;
  _completed = false;
  auto self = engine::ObjectRef<TMBControllerCat>(this);
  // Every cat is a copy of the template, which is prepared once and may come later (its clips can
  // come from bundles).
  TMBCatCreator::CreateOriginalCatObj([self, pass] {
    if (TMBControllerCat* c = self.get(); c && c->_creationPass == pass) c->CreateCatsFromTemplate(pass);
  });
}

void TMBControllerCat::CreateCatsFromTemplate(int32_t pass) {
  TMBGlobalCatContainer* container = CatControllerContainer();
  std::vector<TMBCatPropertyPtr> records;
  if (container)
    for (const TMBCatPropertyPtr& r : container->CatProperties())
      if (r && !r->isStored) records.push_back(r);
  _targetNumCreateCat = static_cast<int32_t>(records.size());
  _currentNumCreateCat = 0;
  if (records.empty()) {
    CompleteCreation();
    return;
  }
  auto self = engine::ObjectRef<TMBControllerCat>(this);
  for (const TMBCatPropertyPtr& record : records) {
    if (container && container->GetCat(record->cuid)) {
      CountCreatedCat(pass);
      continue;
    }
    // The creator answers whether it made the cat or not, at once or later.
    TMBGlobalFactory::CreateCat(
        record,
        [self, pass, cuid = record->cuid] {
          TMBControllerCat* c = self.get();
          if (!c || c->_creationPass != pass) return;
          TMBGlobalCatContainer* cats = CatControllerContainer();
          if (!cats || !cats->GetCat(cuid))
            engine::Log::Error("The cat " + std::to_string(cuid) + " could not be made");
          c->CountCreatedCat(pass);
        },
        nullptr);
    // A pass that completed or was replaced meanwhile asks for no more.
    if (!self || _creationPass != pass || _completed) return;
  }
}

void TMBControllerCat::CountCreatedCat(int32_t pass) {
  if (pass != _creationPass || _completed) return;
  if (++_currentNumCreateCat >= _targetNumCreateCat) CompleteCreation();
}

void TMBControllerCat::CompleteCreation() {
  if (_completed) return;
  _completed = true;
  TMBCatAnimLoader::Dispose();
  TMBGlobalCatContainer* container = CatControllerContainer();
  if (container && container->CatCount() > 0) {
    DistributeCats();
    RestoreCatOrders();
  }
  if (_router) _router->evt_CatListLoadingEnded.Fire();
}

void TMBControllerCat::DistributeCats() {
  TMBTree* tree = house::CurrentTree();
  if (!tree) return;
  std::vector<TMBCatAI*> cats = CatControllerHouseCats();
  TMBGlobalUtil::Shuffle(cats);
  // Only unlocked rooms receive cats, in the tree's order; with none the cats stay where they are.
  std::vector<TMBTreeRoom*> rooms;
  for (TMBTreeRoom* r : tree->rooms)
    if (r && r->alive() && !r->locked()) rooms.push_back(r);
  if (rooms.empty() || cats.empty()) return;
  const size_t q = cats.size() / rooms.size();
  size_t roomIndex = 0, c = 0;
  for (TMBCatAI* cat : cats) {
    TMBTreeRoom* room = rooms[std::min(roomIndex, rooms.size() - 1)];
    cat->currentRoom = room;
    auto* wp = dynamic_cast<TMBWayPoints*>(room->wayPoints);
    cat->SetRoom(room, wp ? wp->GetRandomPointIndex(true) : -1);
    if (c >= q) {
      ++roomIndex;
      c = 0;
    } else {
      ++c;
    }
  }
}

void TMBControllerCat::RestoreCatOrders() {
  for (TMBCatAI* cat : CatControllerHouseCats()) cat->RestoreOrder();
}

void TMBControllerCat::OpenHobbyUIOnClick() {
  TMBCatAI* selected = nullptr;
  for (TMBCatAI* cat : CatControllerHouseCats())
    if (cat->isSelected) {
      selected = cat;
      break;
    }
  if (!selected || !selected->property) return;
  if (_router) _router->evt_CatHobbyWindowRequested.Fire(selected->property->cuid);
}

void TMBControllerCat::OpenMakeupUIOnClick() {
  for (TMBCatAI* cat : CatControllerHouseCats())
    if (cat->isSelected && cat->property) {
      if (_router) _router->evt_CatMakeupWindowRequested.Fire(cat->property->cuid);
      return;
    }
}

void TMBControllerCat::OpenCatCollectionUIOnClick() {
  if (_router) _router->evt_CatCollectionWindowRequested.Fire();
}

void TMBControllerCat::Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types button) {
  // The other buttons belong to other controllers.
  if (button == TMBUIGlobalMenuButton_Types::Collection) OpenCatCollectionUIOnClick();
}

void TMBControllerCat::Evt_CatSelected(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat)) return;
  TMBWorldSound::Play("Sounds/sfx/SFX_Cat_Select");
  TMBFurnitureBase* f = cat->workingFurniture.get();
  if (cat->property && cat->property->IsWorking() && f && !f->AudioClip.empty())
    TMBWorldSound::Play(f->AudioClip);
}

void TMBControllerCat::Evt_DeploymentDone() {
  for (TMBCatAI* cat : CatControllerHouseCats()) cat->ReTargetFurniture();
}

void TMBControllerCat::Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase* furniture) {
  if (!TMBFurnitureBase::InMemory(furniture) || !furniture->property) return;
  const int64_t fguid = furniture->property->fguid;
  for (TMBCatAI* cat : CatControllerHouseCats()) {
    TMBFurnitureBase* f = cat->workingFurniture.get();
    if (cat->object().active_in_hierarchy() && f && f->property && f->property->fguid == fguid)
      cat->ResetActionChain();
  }
}

void TMBControllerCat::Evt_ReconnectDone(bool succeeded) {
  if (!succeeded) return;
  for (TMBCatAI* cat : CatControllerHouseCats())
    if (engine::SceneObject* p = cat->progress.get()) {
      p->Destroy();
      cat->progress = nullptr;
    }
  RestoreCatOrders();
}

void CreateCatsOfScene() {
  if (auto* cats = house::SceneController<TMBControllerCat>()) {
    cats->CreateRenderTextureCat();
    cats->CreateCollectionCats();
    cats->CreateCats();
    return;
  }
  engine::Log::Error("No cat controller on the controllers object for the cat list");
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_CatListLoadingEnded.Fire();
}

}  // namespace tmb

// A new cat's arrival in the own house, as one event of the popup queue: the screen darkens, the cat
// drops in above the tree's top room with its sound, clip and effect, a big balloon introduces it,
// and the player's tap lets it join the top room; an appliance of its hobby waiting in the inventory
// is then handed to placement. Whatever becomes of the cat, the arrival ends by closing its popup
// event and clearing the darkening, so the queue and the screen never stay stuck.

namespace tmb {

namespace {

constexpr const char* kArrivalSound = "Sounds/sfx/SFX_Cat_Get";
constexpr const char* kArrivalEffect = "Prefabs/FX_Cat/Pf_FX_Born02";
constexpr int32_t kArrivalWayPoint = 5;
constexpr float kArrivalDropDepth = 30;

void SetArrivalInput(TMBCatAI* cat, bool on) {
  if (auto* input = cat ? cat->GetComponent<TMBCatInputHandler>() : nullptr) {
    input->SetDraggable(on);
    input->SetTouchable(on);
  }
}

void DestroyArrivalObject(engine::ObjectRef<engine::SceneObject>& ref) {
  if (engine::SceneObject* o = ref.get()) o->Destroy();
  ref = nullptr;
}

TMBGlobalCatContainer* ArrivalCats() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->catContainer() : nullptr;
}

}  // namespace

void TMBControllerCat::RegisterArrival(bool on) {
  if (!_router) return;
  arrival_.Clear();
  if (!on) return;
  arrival_.On(_router->evt_GetCatSucceeded, this, &TMBControllerCat::Evt_GetCatSucceeded)
      .On(_router->evt_PopupEventStarted, this, &TMBControllerCat::Evt_PopupEventStarted);
}

void TMBControllerCat::Evt_GetCatSucceeded(TMBCatProperty* cat) {
  if (!cat) return;
  TMBGlobalCatContainer* cats = ArrivalCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cat->cuid) : nullptr;
  if (!record) {
    engine::Log::Warning("A new cat " + std::to_string(cat->cuid) + " that the cat records do not hold");
    return;
  }
  if (TMBGlobalEventRouter* r = ExistingRouter())
    r->evt_PopupEventRequested.Fire(TMBPopupEvent_Type::GetCat, {std::any(record)}, 0.0f);
}

void TMBControllerCat::Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
  if (data.empty()) return;
  if (type == TMBPopupEvent_Type::GetCat) {
    const auto* record = std::any_cast<TMBCatPropertyPtr>(&data[0]);
    if (!record || !*record) {
      if (_router) _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::GetCat);
      return;
    }
    _bornCuid = (*record)->cuid;
    // A cat list made again while the event waited (the house rebuilt) has made this cat already: it
    // is that cat which arrives, not a second one of the same id.
    if (TMBGlobalCatContainer* cats = ArrivalCats(); cats && cats->GetCat(_bornCuid)) {
      OnCreateBornCat();
      return;
    }
    auto self = engine::ObjectRef<TMBControllerCat>(this);
    TMBGlobalFactory::CreateCat(*record, nullptr, [self] {
      if (TMBControllerCat* c = self.get()) c->OnCreateBornCat();
    });
    return;
  }
  if (type == TMBPopupEvent_Type::NewCatInfoWindow) {
    if (!_detailWindowClose)
      _detailWindowClose = [] {
        TMBGlobalBinder* b = TMBGlobalBinder::IsShuttingDown() ? nullptr : TMBGlobalBinder::Existing();
        if (TMBGlobalEventRouter* r = b ? b->router() : nullptr)
          r->evt_PopupEventClose.Fire(TMBPopupEvent_Type::NewCatInfoWindow);
      };
    ArrivalSeams::openDetailWindow(data, _detailWindowClose);
  }
}

void TMBControllerCat::OnCreateBornCat() {
  TMBCatCreator::Dispose();
  TMBCatAnimLoader::Dispose();
  StopRoutine("ProceedCatBornSequence");
  StartRoutine("ProceedCatBornSequence", ProceedCatBornSequence());
}

std::string TMBControllerCat::ArrivalIntroduction(const TMBCatProperty& cat) {
  const std::string intro = TMBMetaDataBinder::instance().catLinesMetaData().GetLines(cat.catId, "intro");
  if (intro.empty()) return {};
  // A name comes from the server: it is kept from reading as markup.
  const std::string name = cat.Name();
  const std::string particle =
      TMBGlobalUtil::HasKoreanFinalConsonant(name) ? TMBLocalization::Get("@KrSubjectParticle_I") : "";
  return TMBGlobalUtil::WrapDefaultColorTag(TMBFormat(intro, TMBGlobalUtil::EscapeMarkup(name), particle));
}

void TMBControllerCat::AbandonCatArrival() {
  _bornCuid = 0;
  _bornCat = nullptr;
  DestroyArrivalObject(_bornEffect);
  ArrivalSeams::closeBalloon();
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->BackgroundAll();
    dark->Disable();
  }
  if (_router) _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::GetCat);
}

engine::Routine TMBControllerCat::ProceedCatBornSequence() {
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) dark->Enable();
  TMBGlobalCatContainer* cats = ArrivalCats();
  TMBCatAI* cat = cats ? cats->GetCat(_bornCuid) : nullptr;
  _bornCat = cat;
  if (!cat) {
    AbandonCatArrival();
    co_return;
  }
  cat->currentRoom = nullptr;
  cat->transform().set_rotation(engine::Quaternion::LookRotation({0, 0, 1}, {0, 1, 0}));
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* top = tree ? tree->GetTopRoom() : nullptr;
  auto* points = top ? dynamic_cast<TMBWayPoints*>(top->wayPoints) : nullptr;
  // A top room without the drop's way point drops the cat above the room itself.
  engine::Vector3 drop = top ? top->transform().position() : cat->transform().position();
  if (points && points->GetPointCnt() > kArrivalWayPoint) drop = points->GetPoint(kArrivalWayPoint);
  drop.z += kArrivalDropDepth;
  cat->transform().set_position(drop);
  SetArrivalInput(cat, false);
  TMBWorldSound::Play(kArrivalSound);
  engine::AnimationState* born = nullptr;
  if (engine::Animation* anim = cat->Anim()) {
    born = anim->PlayQueued("C_Born", engine::QueueMode::kPlayNow);
    anim->PlayQueued("C_Born_Loop", engine::QueueMode::kCompleteOthers);
  }
  const float bornSeconds = born ? born->length() : 0;
  auto self = engine::ObjectRef<TMBControllerCat>(this);
  TMBAssetSources::CreateFXCatPrefab2(kArrivalEffect, [self, drop](engine::SceneObject* fx) {
    if (!fx) return;
    TMBControllerCat* c = self.get();
    if (!c || c->_bornCuid == 0) {
      fx->Destroy();
      return;
    }
    c->_bornEffect = fx;
    fx->transform().set_position(drop);
    fx->SetLayerRecursively(engine::LayerMask::NameToLayer("Default"));
  });
  if (_router) _router->evt_CatBornStarted.Fire(cat);
  if (bornSeconds > 0) co_await engine::WaitSeconds{bornSeconds};
  // The cat may have gone while it dropped in (a scene load, a reconnect that rebuilt the house).
  cat = _bornCat.get();
  if (!cat || !cat->property) {
    AbandonCatArrival();
    co_return;
  }
  const std::string text = ArrivalIntroduction(*cat->property);
  const bool shown = ArrivalSeams::showBalloon(text, [self] {
    if (TMBControllerCat* c = self.get()) c->ContinueCatArrival();
  });
  // Without a balloon there is nothing to tap: the cat joins its room at once.
  if (!shown) JoinTopRoom(cat);
}

void TMBControllerCat::ContinueCatArrival() {
  TMBCatAI* cat = _bornCat.get();
  if (!cat) {
    // The cat went while its balloon waited: the arrival still ends.
    if (_bornCuid != 0) AbandonCatArrival();
    return;
  }
  // Only a tap on the balloon on show continues; a second tap finds none.
  if (!ArrivalSeams::balloonExists()) return;
  JoinTopRoom(cat);
}

void TMBControllerCat::JoinTopRoom(TMBCatAI* cat) {
  ArrivalSeams::closeBalloon();
  TMBTree* tree = house::CurrentTree();
  cat->currentRoom = tree ? tree->GetTopRoom() : nullptr;
  cat->ResetActionChain();
  DestroyArrivalObject(_bornEffect);
  enterBornCatDeployMode(cat);
}

void TMBControllerCat::enterBornCatDeployMode(TMBCatAI* cat) {
  const TMBCatMetaData* kind = cat && cat->property ? cat->property->CatData() : nullptr;
  TMBGlobalFurnitureContainer* furniture = house::Furnitures();
  TMBFurniturePropertyPtr stored;
  if (kind && furniture)
    for (const TMBFurniturePropertyPtr& p :
         furniture->GetFurniturePropertiesByFurnitureId(kind->hobbyAppliance, FURNITURE_TYPE_APPLIANCE))
      // Only a piece waiting in the inventory is placed: one standing in the house already has its object.
      if (p && p->map.IsInInven()) {
        stored = p;
        break;
      }
  if (!stored) {
    FinishCatArrival(cat);
    return;
  }
  if (TMBGlobalInventory* inventory = house::Inventory()) inventory->RemoveFurniture(*stored);
  ArrivalSeams::showApplianceHelp(cat->property->catId);
  auto self = engine::ObjectRef<TMBControllerCat>(this);
  auto catRef = engine::ObjectRef<TMBCatAI>(cat);
  // An appliance come after its house went goes back to the inventory; the arrival ends either way.
  TMBGlobalFactory::CreateFurnitureForHouse(
      stored,
      [self, catRef](TMBFurnitureBase* appliance) {
        TMBControllerCat* c = self.get();
        if (c) c->FinishCatArrival(catRef.get());
        TMBGlobalBinder* b = TMBGlobalBinder::IsShuttingDown() ? nullptr : TMBGlobalBinder::Existing();
        TMBGlobalEventRouter* r = b ? b->router() : nullptr;
        if (appliance && r) r->evt_FurnitureSpawned.Fire(appliance, TMBDeployment_State::QuestReward);
      },
      [self, catRef](const TMBFurniturePropertyPtr& record) {
        if (TMBControllerCat* c = self.get()) c->FinishCatArrival(catRef.get());
        if (TMBGlobalInventory* inventory = house::Inventory(); inventory && record)
          inventory->AddFurniture(*record);
      });
}

void TMBControllerCat::FinishCatArrival(TMBCatAI* cat) {
  _bornCat = nullptr;
  _bornCuid = 0;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->BackgroundAll();
    dark->Disable();
  }
  if (_router) {
    _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::GetCat);
    if (TMBCatAI::IsLive(cat)) _router->evt_CatBornFinished.Fire(cat);
  }
  if (TMBCatAI::IsLive(cat)) SetArrivalInput(cat, true);
}

}  // namespace tmb

// A cat's focused talk: the camera closes in on the cat, the rest of the house darkens and a big
// balloon shows its lines page by page, a touch turning each page. A cat bound to a quest talks when
// touched, and after its last page the quest's introduction goes on or the quest is chosen.

namespace tmb {

namespace {

void SetCatTouchable(TMBCatAI* cat, bool on) {
  if (auto* input = cat ? cat->GetComponent<TMBCatInputHandler>() : nullptr) input->SetTouchable(on);
}

}  // namespace

void TMBControllerCat::RegisterTalk(bool on) {
  if (!_router) return;
  talk_.Clear();
  if (!on) return;
  talk_.On(_router->evt_CatTouchedForQuest, this, &TMBControllerCat::Evt_CatTouchedForQuest)
      .On(_router->evt_FocusedCatTalk, this, &TMBControllerCat::Evt_FocusedCatTalk)
      .On(_router->evt_GameObjectTouched, this, &TMBControllerCat::Evt_GameObjectTouched);
}

void TMBControllerCat::Evt_CatTouchedForQuest(TMBCatAI* cat) {
  if (_focusedForQuest || !TMBCatAI::IsLive(cat) || !cat->property || !_router) return;
  if (cat->interactionPhase == TMBCatAI::InteractionPhase::Ready ||
      cat->interactionPhase == TMBCatAI::InteractionPhase::Interaction)
    _router->evt_CatInteractionCancel.Fire(cat);
  const TMBCatProperty& record = *cat->property;
  bool talked = false;
  if (record.AssignedTQuestUid() != 0) {
    const TMBCatLinesMetaData* lines =
        TMBMetaDataBinder::instance().catLinesMetaData().GetLinesData(record.catId);
    if (lines) {
      _router->evt_FocusedCatTalk.Fire(cat, {lines->GetLines("quest_short")});
      talked = true;
    }
  } else if (record.AssignedQuestUid() != 0) {
    // A quest whose introduction this kind does not speak (or no quests at all) gives no talk.
    const std::vector<std::string> pages = QuestTalk::introPages(record.AssignedQuestUid(), record.catId);
    if (!pages.empty()) {
      _router->evt_FocusedCatTalk.Fire(cat, pages);
      talked = true;
    }
  }
  _router->evt_CatEmotionHide.Fire(cat);
  if (talked) _focusedForQuest = true;
}

void TMBControllerCat::Evt_FocusedCatTalk(TMBCatAI* cat, const std::vector<std::string>& pages) {
  // Without a balloon there is no talk to hold the cat for.
  if (!TMBCatAI::IsLive(cat) || !TalkBalloon::show(cat, pages)) return;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->Enable();
    dark->Highlight(cat->object_ptr(), true);
  }
  if (_router) _router->evt_CatEmotionHide.Fire(cat);
  cat->Suspend(true, TMBCatAI::SuspendType::Quest);
  if (engine::Camera* main = engine::Camera::Main())
    if (auto* camera = main->GetComponent<TMBControllerCamera>())
      camera->Focus(&cat->transform(), TMBControllerCamera::FocusTypes::CatBorn, true, true);
  _focusedCat = cat;
  SetCatTouchable(cat, false);
}

void TMBControllerCat::Evt_GameObjectTouched(engine::SceneObject*, engine::TouchPhase phase) {
  TMBCatAI* cat = _focusedCat.get();
  if (phase != engine::TouchPhase::kBegan || _bornCuid != 0 || !cat || !TalkBalloon::exists()) return;
  if (TalkBalloon::next()) return;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->BackgroundAll();
    dark->Disable();
  }
  const int32_t page = TalkBalloon::page();
  TalkBalloon::close();
  cat->Suspend(false);
  if (_router) _router->evt_FocusedCatTalkFinished.Fire(cat);
  if (_focusedForQuest && cat->property) {
    TMBCatProperty& record = *cat->property;
    int32_t questId = 0;
    if (record.AssignedQuestUid() != 0)
      questId = QuestTalk::questIdOfQuest(record.AssignedQuestUid());
    else if (record.AssignedTQuestUid() != 0)
      questId = QuestTalk::questIdOfTimeQuest(record.AssignedTQuestUid());
    record.ReleaseFromQuest();
    _focusedForQuest = false;
    if (questId != 0 && _router) {
      // The talk ends on page p; the introduction goes on at view p + 1 while there is one, and once
      // the cat's last page was its last view the quest itself opens.
      const int32_t views = QuestTalk::introViewCount(questId);
      if (page + 1 < views)
        _router->evt_QuestIntroContinue.Fire(questId, page + 1);
      else
        _router->evt_QuestSelect.Fire(questId);
    }
  }
  SetCatTouchable(cat, true);
  _focusedCat = nullptr;
}

}  // namespace tmb

// The cats the screens show outside the house: the render-texture cat of the greeting and celebration
// windows and the collection window's row, made once the cat list has arrived, and the warming of the
// templates they come from.

namespace tmb {

void TMBControllerCat::PrepareTemplates() {
  if (TMBAssetSources::isUseAssetBundleForEditor) return;
  // Nothing keeps the answers: the later loads of the same paths find them in the resource cache.
  if (renderTextureCatHolder.get())
    engine::Resources::LoadAsync(renderTextureCatPath, engine::AssetType::kObjectTemplate);
  engine::Resources::LoadAsync(collectionCatPath, engine::AssetType::kObjectTemplate);
  if (TMBObjectCreator* creator = TMBObjectCreator::Instance(); creator && !creator->bundlePath.empty())
    engine::Resources::LoadAsync(creator->bundlePath, engine::AssetType::kObjectTemplate);
}

void TMBControllerCat::CreateRenderTextureCat() {
  engine::SceneObject* holder = renderTextureCatHolder.get();
  if (!holder) return;
  // A second cat list in the same scene finds its cat already standing.
  if (holder->GetComponentInChildren<TMBUIRenderTextureCat>(true)) return;
  engine::SceneObject* cat = TMBAssetSources::CreatePrefab(renderTextureCatPath);
  if (!cat) return;
  TMBGlobalUtil::AttachToParent(cat, &holder->transform(), true);
  if (auto* preview = cat->GetComponent<TMBUIRenderTextureCat>())
    preview->camera = holder->GetComponentInChildren<engine::Camera>(true);
  std::vector<std::string> names;
  TMBCatAnimLoader::AddIdleAnimNames(names);
  names.insert(names.end(), {"C_Hi", "C_Complete", "C_Complete_Loop", "C_LevelUp", "C_LevelUp_Loop"});
  TMBCatAnimLoader::Start(cat->GetComponentInChildren<engine::Animation>(true), names, nullptr);
}

namespace {

TMBGlobalCatContainer* CollectionCatsContainer() {
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  return context ? context->catContainer() : nullptr;
}

// The copies of the first collection cat, once its clips are loaded; nothing when the scene that
// asked for them is gone or has made a row of its own since.
void CopyCollectionCats(const engine::ObjectRef<TMBCatCollection>& first,
                        const engine::ObjectRef<engine::SceneObject>& holder) {
  TMBGlobalCatContainer* container = CollectionCatsContainer();
  TMBCatCollection* zero = container ? container->GetCollectionCat(0) : nullptr;
  engine::Runtime* rt = engine::Runtime::Current();
  if (!zero || zero != first.get() || !holder || !rt || container->GetCollectionCat(1)) return;
  for (int32_t i = 1; i < TMBControllerCat::collectionCatCount; ++i) {
    engine::SceneObject* copy = rt->Instantiate(zero->object(), holder.get());
    copy->transform().set_local_scale(engine::Vector3::one());
    copy->transform().set_local_position(zero->transform().local_position() +
                                         engine::Vector3(10.0f * static_cast<float>(i), 0, 0));
    copy->set_name("CollectionCat" + std::to_string(i));
    copy->SetActive(false);
    container->AddCollectionCat(copy->GetComponent<TMBCatCollection>());
  }
}

}  // namespace

void TMBControllerCat::CreateCollectionCats() {
  TMBGlobalCatContainer* container = CollectionCatsContainer();
  engine::Runtime* rt = engine::Runtime::Current();
  if (!container || !rt) return;
  // A second cat list in the same scene finds the row standing; one of a scene gone is dropped.
  if (container->GetCollectionCat(0)) return;
  container->ClearCollectionCats();
  engine::SceneObject* first = TMBGlobalFactory::CreateCatPrefab(collectionCatPath);
  TMBCatCollection* card = first ? first->GetComponent<TMBCatCollection>() : nullptr;
  if (!card) {
    engine::Log::Error("The collection cat's template has no collection cat: " + collectionCatPath);
    if (first) first->Destroy();
    return;
  }
  engine::SceneObject* holder = rt->CreateObject("CollectionCatsHolder");
  first->transform().SetParent(&holder->transform(), false);
  first->transform().set_local_scale(engine::Vector3::one());
  first->transform().set_local_position(engine::Vector3(0, -1000, 0));
  first->set_name("CollectionCat0");
  first->SetActive(false);
  container->AddCollectionCat(card);
  std::vector<std::string> names;
  TMBCatAnimLoader::AddIdleAnimNames(names);
  TMBCatAnimLoader::Start(first->GetComponentInChildren<engine::Animation>(true), names,
                          [firstRef = engine::ObjectRef<TMBCatCollection>(card),
                           holderRef = engine::ObjectRef<engine::SceneObject>(holder)] {
                            CopyCollectionCats(firstRef, holderRef);
                          });
}

void PrepareCatTemplatesOfScene() {
  if (auto* cats = house::SceneController<TMBControllerCat>()) cats->PrepareTemplates();
}

}  // namespace tmb
