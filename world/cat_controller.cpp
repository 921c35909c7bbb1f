// The house's cats as a population: made from the records, dealt over the unlocked rooms, their
// orders restored, and the controller's reactions to selection, furniture moves and reconnects.

#include <algorithm>
#include <random>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/seam_registry.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/log.h"
#include "engine/random.h"
#include "protocol/quest.tmb.h"
#include "world/cat_anim_loader.h"
#include "world/cat_candidate.h"
#include "world/cat_creator.h"
#include "world/cats.h"
#include "world/factory.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/touch.h"
#include "world/tree.h"
#include "world/world_services.h"

namespace tmb {

namespace {

// Both shutdown flags are tested before the context is asked for. The answer is null during
// shutdown or without a context, so every caller has to test it.
TMBGlobalCatContainer* CatControllerContainer() {
  if (TMBGlobalBinder::IsShuttingDown() || TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// Copies the live cats into a list of its own, so a caller's loop is not disturbed when the
// container changes under it. The pointers own nothing: use them at once and do not keep them.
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
  // The container finds the cats it is handed through these links; the controller makes the cats.
  InstallCatWorldLinks();
  // Without a router nothing is subscribed or registered, and OnDestroy leaves early on the same
  // test. The world links above are installed either way.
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

// Runs two independent timers, one for talk and one for entrances. Both stand still while the
// scene is not the player's own, and an interval that ran out meanwhile triggers one try on
// return, not one for each interval missed.
void TMBControllerCat::Update() {
  if (!house::IsMyScene()) return;
  const float now = runtime().time().time();
  if (now > _lastCandidateTalkTriedTime + candidateTalkTryInterval) {
    // The time is noted whether or not the draw succeeds, so a failed draw waits a full interval.
    // With a rate of 0.25, about one try in four reaches LetCandidateTalk.
    if (engine::Random::Value() < candidateTalkShowingRate) LetCandidateTalk();
    _lastCandidateTalkTriedTime = now;
  }
  if (now > _lastCandidiateEntranceInterval + candidateEntranceInterval) {
    CreateCandidate();
    // This field holds the time of the last try, not a length of time. It moves on even when
    // CreateCandidate brings nobody in.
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
  // The upper bound is left out, so three candidates give 0, 1 or 2. The chosen one may still stay
  // silent, as Talk has conditions of its own.
  const int pick = engine::Random::Range(0, static_cast<int>(candidates.size()));
  candidates[static_cast<size_t>(pick)]->Talk(candidateTalkShowingDuration);
}

namespace {

// Asks for a record and not for a figure in the house. Without a container the answer is false, so
// the kind then counts as not owned.
bool CatControllerOwnsKind(int32_t catId) {
  TMBGlobalCatContainer* c = CatControllerContainer();
  return c && c->GetCatProperty([catId](const TMBCatProperty& p) { return p.catId == catId; });
}

}  // namespace

// Brings in at most one candidate per call, drawn from the running quests. The timer, a
// candidate's exit and a quest's start all come through here, so the limits below hold for all
// three.
void TMBControllerCat::CreateCandidate() {
  // With nine candidates listed a tenth may still come; with ten none does.
  if (TMBCatCandidate::Candidates().size() > 9 || TMBCatCandidate::NowPlaying()) return;
  // Unfilled, the quest variables are never ready: no candidate comes.
  if (!CandidateQuestSeams::available()) return;
  CandidateQuestSeams::updateGlobalVars();
  std::vector<int32_t> draw;
  for (const GetCatQuest& quest : CandidateQuestSeams::runningGetCatQuests()) {
    // Kinds already owned or already wandering are skipped. Two quests for the same cat are not
    // merged, so each adds its own entries and raises that cat's odds.
    if (quest.catId == 0 || CatControllerOwnsKind(quest.catId) || TMBCatCandidate::Contains(quest.catId))
      continue;
    // A quest that only waits for its completion comes in twice as often.
    draw.push_back(quest.catId);
    // If cat 7 has everything completed and cat 9 does not, the list is {7, 7, 9} and cat 7 comes
    // in two draws out of three.
    if (quest.allCompleted) draw.push_back(quest.catId);
  }
  if (draw.empty()) return;
  // This distribution includes both ends, hence size() - 1. On an empty list that would wrap round
  // to a huge number, so the return above has to come first.
  const auto pick = std::uniform_int_distribution<size_t>(0, draw.size() - 1)(TMBGlobalUtil::Random());
  TMBGlobalFactory::CreateCandidate(TMBGlobalFactory::CreateCatPropertyByCatId(draw[pick]));
}

// Draws from the shop's cats instead of the quests, and only while there is no candidate at all.
// Without user info the level counts as 0 and the level test ends the call.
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
    // A kind needs a shop row and a level that reaches it: at level 6 a row with buy_level 6 is
    // drawn from, and one with 7 is not.
    if (!row || level < row->buy_level) continue;
    draw.push_back(kind->itemId);
  }
  if (draw.empty()) return;
  const auto pick = std::uniform_int_distribution<size_t>(0, draw.size() - 1)(TMBGlobalUtil::Random());
  TMBGlobalFactory::CreateCandidate(TMBGlobalFactory::CreateCatPropertyByCatId(draw[pick]));
}

// Tries for a successor at once; the entrance timer in Update is not reset and may try again soon
// after.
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

// Starts a pass that goes from the template to CreateCatsFromTemplate, counts one answer per
// record and ends in CompleteCreation. A pass that completes fires evt_CatListLoadingEnded, and so
// does a missing container, so listeners are not left waiting. A pass replaced by a newer one
// fires nothing itself.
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
  // The callbacks hold this reference instead of a bare pointer, so an answer that comes after the
  // controller is gone finds null.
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
  // Both counters are set before the first cat is asked for, because an answer can come from
  // inside CreateCat and would otherwise be measured against the previous pass.
  _targetNumCreateCat = static_cast<int32_t>(records.size());
  _currentNumCreateCat = 0;
  if (records.empty()) {
    CompleteCreation();
    return;
  }
  auto self = engine::ObjectRef<TMBControllerCat>(this);
  for (const TMBCatPropertyPtr& record : records) {
    // A cat that already stands in the house is counted without being made again. With 5 records
    // and 3 cats present, 3 are counted here and the other 2 by their answers.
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
          // A cat that could not be made is counted too; otherwise the total would stay short of
          // the target and the pass would never complete.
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

// Ends the pass once. The flag is set before any other step, so a late count or a call from within
// these steps returns at once.
void TMBControllerCat::CompleteCreation() {
  if (_completed) return;
  _completed = true;
  TMBCatAnimLoader::Dispose();
  TMBGlobalCatContainer* container = CatControllerContainer();
  if (container && container->CatCount() > 0) {
    // Cats get their rooms first, then their orders, and the event below comes last, so its
    // listeners run after both steps.
    DistributeCats();
    RestoreCatOrders();
  }
  if (_router) _router->evt_CatListLoadingEnded.Fire();
}

void TMBControllerCat::DistributeCats() {
  TMBTree* tree = house::CurrentTree();
  if (!tree) return;
  std::vector<TMBCatAI*> cats = CatControllerHouseCats();
  // The dealing below just goes down the list, so this shuffle is what decides which cats share a
  // room.
  TMBGlobalUtil::Shuffle(cats);
  // Only unlocked rooms receive cats, in the tree's order; with none the cats stay where they are.
  std::vector<TMBTreeRoom*> rooms;
  for (TMBTreeRoom* r : tree->rooms)
    if (r && r->alive() && !r->locked()) rooms.push_back(r);
  if (rooms.empty() || cats.empty()) return;
  // A room takes q + 1 cats before the next one starts. For 7 cats and 3 rooms q is 2, and the
  // rooms get 3, 3 and 1; with fewer cats than rooms q is 0 and each cat gets a room of its own.
  const size_t q = cats.size() / rooms.size();
  size_t roomIndex = 0, c = 0;
  for (TMBCatAI* cat : cats) {
    TMBTreeRoom* room = rooms[std::min(roomIndex, rooms.size() - 1)];
    cat->currentRoom = room;
    auto* wp = dynamic_cast<TMBWayPoints*>(room->wayPoints);
    // The index is -1 when the room has no way points of this type to choose from.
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

// Stops at the first selected cat, and asks for no window if that cat has no record.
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
  // The second sound needs a cat at work, furniture that still exists and a clip set on it;
  // otherwise only the selection sound is heard.
  TMBFurnitureBase* f = cat->workingFurniture.get();
  if (cat->property && cat->property->IsWorking() && f && !f->AudioClip.empty())
    TMBWorldSound::Play(f->AudioClip);
}

void TMBControllerCat::Evt_DeploymentDone() {
  for (TMBCatAI* cat : CatControllerHouseCats()) cat->ReTargetFurniture();
}

// Cats working at the stored furniture drop what they are doing. The match is made by fguid and
// not by pointer, and cats inactive in the scene are left alone.
void TMBControllerCat::Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase* furniture) {
  if (!TMBFurnitureBase::InMemory(furniture) || !furniture->property) return;
  const int64_t fguid = furniture->property->fguid;
  for (TMBCatAI* cat : CatControllerHouseCats()) {
    TMBFurnitureBase* f = cat->workingFurniture.get();
    if (cat->object().active_in_hierarchy() && f && f->property && f->property->fguid == fguid)
      cat->ResetActionChain();
  }
}

// After a successful reconnect the old progress objects are destroyed and their references cleared
// before the orders are restored, so no cat enters that step with a stale one. A failed reconnect
// changes nothing.
void TMBControllerCat::Evt_ReconnectDone(bool succeeded) {
  if (!succeeded) return;
  for (TMBCatAI* cat : CatControllerHouseCats())
    if (engine::SceneObject* p = cat->progress.get()) {
      p->Destroy();
      cat->progress = nullptr;
    }
  RestoreCatOrders();
}

}  // namespace tmb
