/*
 * Gives cats in the player's own house timed wishes, reports served wishes and touched fur tufts
 * to the server, and turns the replies into balances, items and flying rewards. A slot holds at
 * most one cat and otherwise waits on a named timer; when the timer fires, a kind of wish and a
 * free cat are drawn, and router events then carry the cat through reaching its target, being
 * ready and succeeding or failing. ResetInteraction is the way back from these states to waiting.
 * A reply is matched by id and not by slot, since the slot is freed once the report has gone out.
 * Tufts share the request and reply of the wishes but use no slot.
 */
#include "features/cats/cat_interaction_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/mini_game_context.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"
#include "engine/media/particles.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/rewards/reward_controller.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"
#include "ui/startup/sound_controller.h"
#include "world/house/cat_fur.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/room_space.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

constexpr const char* kClickSound = "Sounds/sfx/SFX_BtnClick_P4";
constexpr const char* kHappySound = "Sounds/sfx/SFX_Cat_Happy";
constexpr const char* kCleanHairSound = "Sounds/sfx/SFX_Cat_CleanHair";
constexpr const char* kArrowEffect = "Prefabs/FX/Pf_FX_SelectArrow01";
constexpr const char* kHeartEffect = "Prefabs/FX_Cat/Pf_FX_bouns_hart01";
constexpr int32_t kInteractRequest = 715;
constexpr int32_t kInteractReply = 716;
constexpr int32_t kHeartBonusKind = 4;  // the heart sign of a passive-skill bonus icon
constexpr int32_t kBonusSoundClip = 4;  // RewardCelebration02

TMBGlobalUserInfo* InteractionUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

// Without user info the house counts as the player's own, so code that needs the user must still
// test the pointer, as CheckFurCondition does.
bool InOwnHouse() {
  TMBGlobalUserInfo* u = InteractionUserInfo();
  return !u || u->IsMyScene();
}

// The shutdown test comes first, so the binder is not asked for while it is being torn down.
// Callers get null then and have to cope with it.
TMBGameContextBinder* InteractionContext() {
  return TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
}

TMBGlobalCatContainer* InteractionCats() {
  TMBGameContextBinder* c = InteractionContext();
  return c ? c->catContainer() : nullptr;
}

TMBNetwork* InteractionFront() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

void PlayInteractionSound(const char* path) {
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(path);
}

bool TutorialRuns() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsTutorialMode();
}

// An even draw from the list, or null when it is empty. The upper bound of the integer Range is
// exclusive: three entries draw from Range(0, 3), which gives index 0, 1 or 2.
template <class T>
T* PickOne(const std::vector<T*>& list) {
  if (list.empty()) return nullptr;
  if (list.size() == 1) return list.front();
  return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

}  // namespace

// Draws anew on each call, so a slot's waits differ from one reset to the next and the slots do
// not stay in step.
float TMBCatInteractionInfo::GetPeroid() const {
  return engine::Random::Range(periodMin, periodMax);
}

TMBControllerCatInteraction::TMBControllerCatInteraction() = default;

// Copies just the fur regions and the slots. The router, the event hooks and the drag effect are
// left out because they belong to one instance: the hooks call back into the object that made
// them, and Awake and Start set up the copy's own.
TMBControllerCatInteraction::TMBControllerCatInteraction(const TMBControllerCatInteraction& o)
    : engine::ComponentOf<TMBControllerCatInteraction>(o),
      furOccurRegions(o.furOccurRegions),
      _catInteractions(o._catInteractions) {}

void TMBControllerCatInteraction::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  Subscribe(true);
  // Several reports may wait for their replies at once.
  if (b && b->PacketFilter()) b->PacketFilter()->AddExceptList(kInteractRequest);
  // Slots past the limit are dropped from the end, which leaves the others where they were. That
  // matters because a slot's index is used as its position in this list and as part of its timer's
  // name.
  if (_catInteractions.size() > static_cast<size_t>(maxSlots))
    _catInteractions.erase(_catInteractions.begin() + maxSlots, _catInteractions.end());
}

void TMBControllerCatInteraction::Start() {
  // The effect may be delivered after this controller is gone, so the callback holds a checked
  // reference instead of this.
  engine::ObjectRef<TMBControllerCatInteraction> self(this);
  TMBGlobalFactory::CreateFXPrefab2(kArrowEffect, [self](engine::SceneObject* fx) {
    TMBControllerCatInteraction* c = self.get();
    if (!fx) return;
    // With no controller left to own it, the new effect object would stay in the scene, so it is
    // destroyed here.
    if (!c) {
      fx->Destroy();
      return;
    }
    c->_dragInteractionEffect = fx->GetComponent<engine::ParticleSystem>();
    // Kept inactive until a drag needs it. PlayDragInteractionEffect reads an active object as an
    // effect that is already showing.
    fx->SetActive(false);
  });
}

void TMBControllerCatInteraction::OnDestroy() {
  // Unhooks only while the global binder is still there and not shutting down, because the router
  // was obtained from it.
  if (TMBGlobalBinder::Existing() && !TMBGlobalBinder::IsShuttingDown()) Subscribe(false);
  _router = nullptr;
}

void TMBControllerCatInteraction::Subscribe(bool on) {
  // Clearing first makes a repeated call harmless: without it a second Subscribe(true) would have
  // each handler run twice per event. It also does the whole job of Subscribe(false).
  hooks_.Clear();
  if (!_router || !on) return;
  using C = TMBControllerCatInteraction;
  TMBGlobalEventRouter& r = *_router;
#define TMB_CAT_INTERACTION_HOOK(evt, fn) hooks_.On(r.evt, this, &C::fn)
  TMB_CAT_INTERACTION_HOOK(evt_SceneLoadingEnded, Evt_SceneLoadingEnded);
  TMB_CAT_INTERACTION_HOOK(evt_EchoMsgReceived, Evt_EchoMsgReceived);
  TMB_CAT_INTERACTION_HOOK(evt_CatTouched, Evt_CatTouched);
  TMB_CAT_INTERACTION_HOOK(evt_FurnitureTouched, Evt_FurnitureTouched);
  TMB_CAT_INTERACTION_HOOK(evt_CatDragEnded, Evt_CatDragEnded);
  TMB_CAT_INTERACTION_HOOK(evt_CatSelected, Evt_CatSelected);
  TMB_CAT_INTERACTION_HOOK(evt_CatInteractionReachedTarget, Evt_CatInteractionReachedTarget);
  TMB_CAT_INTERACTION_HOOK(evt_CatInteractionReady, Evt_CatInteractionReady);
  TMB_CAT_INTERACTION_HOOK(evt_CatInteractionSucceeded, Evt_CatInteractionSucceeded);
  TMB_CAT_INTERACTION_HOOK(evt_CatInteractionFailed, Evt_CatInteractionFailed);
  TMB_CAT_INTERACTION_HOOK(evt_CatInteractionCancel, Evt_CatInteractionCancel);
  TMB_CAT_INTERACTION_HOOK(evt_CatInteractionCompleted, Evt_CatInteractionCompleted);
  TMB_CAT_INTERACTION_HOOK(evt_DeploymentDone, Evt_DeploymentDone);
  TMB_CAT_INTERACTION_HOOK(evt_InventoryStoreFurnitureCompleted, Evt_InventoryStoreFurnitureCompleted);
  TMB_CAT_INTERACTION_HOOK(evt_TutorialStarted, Evt_TutorialStarted);
  TMB_CAT_INTERACTION_HOOK(evt_ReconnectDone, Evt_ReconnectDone);
  TMB_CAT_INTERACTION_HOOK(evt_CatStored, Evt_CatStored);
  TMB_CAT_INTERACTION_HOOK(evt_CatFurTouched, Evt_CatFurTouched);
  TMB_CAT_INTERACTION_HOOK(evt_NetworkRpyInteractCat, Evt_NetworkRpyInteractCat);
#undef TMB_CAT_INTERACTION_HOOK
}

// ---- slots ----

std::string TMBControllerCatInteraction::TimerName(int32_t index) {
  // One routine name per slot, for example StartInteraction2 for index 2, so stopping one slot's
  // timer leaves the others running.
  return "StartInteraction" + std::to_string(index);
}

// Takes the index and not a reference to the slot, because the coroutine outlives the call that
// started it. The range is tested after the wait, when the list is about to be used.
engine::Routine TMBControllerCatInteraction::SlotTimer(int32_t index, float seconds) {
  co_await engine::WaitSeconds{seconds};
  if (index >= 0 && index < static_cast<int32_t>(_catInteractions.size()))
    StartInteraction(_catInteractions[static_cast<size_t>(index)]);
}

// Frees a slot and starts its next wait. Handlers that end a wish come through here, so the cat is
// released, the limit clock is off and exactly one timer is pending afterwards. An index out of
// range does nothing.
void TMBControllerCatInteraction::ResetInteraction(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(_catInteractions.size())) return;
  TMBCatInteractionInfo& slot = _catInteractions[static_cast<size_t>(index)];
  // The cat is released before the reference is cleared, as nothing in the slot leads to the cat
  // object after that.
  if (TMBCatAI* cat = slot.targetCat.get()) cat->ReleaseInteraction();
  slot.targetCat = nullptr;
  slot.cuid = 0;
  slot.isCheckLimitTime = false;
  slot.readyStartTime = 0;
  // An earlier wait is stopped before a new one starts. Otherwise a slot reset twice would have
  // two timers, and the later one could replace a wish already given.
  StopRoutine(TimerName(index));
  // The passive skill may alter the drawn period, and the result is held at zero or more before it
  // is used as a wait. A period brought to -10 starts the next wish after 0 seconds.
  float period = slot.GetPeroid();
  TMBGameContextBinder* ctx = InteractionContext();
  if (TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr)
    skills->ApplySkillValue(PASSIVE_INTERACT_COOLTIME, period);
  StartRoutine(TimerName(index), SlotTimer(index, std::max(0.0f, period)));
}

// Asks the same sources as SelectTargetFurniture, so a kind accepted here also finds its furniture
// there. A new kind that needs a target has to be added to both. Unlisted kinds are refused, which
// lets StartInteraction try a plain range of numbers.
bool TMBControllerCatInteraction::IsSatisfyInteractionNecessaryCondition(CatInteractType type) const {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  switch (type) {
    case CAT_INTERACT_TYPE_HUNTING:
      return !GetDecorationByPartType(ROOM_PARTTYPE_CEILING).empty();
    case CAT_INTERACT_TYPE_HIDE:
      return !GetDecorationByPartType(ROOM_PARTTYPE_FLOOR).empty();
    case CAT_INTERACT_TYPE_THIRSTY:
      return fc && fc->GetDesireAppliance(DESIRE_TYPE_THIRST);
    case CAT_INTERACT_TYPE_DEFECATION:
      return fc && fc->GetDesireAppliance(DESIRE_TYPE_DEFECATION);
    case CAT_INTERACT_TYPE_HUNGRY:
    case CAT_INTERACT_TYPE_FUR:
      return true;
    default:
      return false;
  }
}

std::vector<TMBFurnitureBase*> TMBControllerCatInteraction::GetDecorationByPartType(RoomPartType part) const {
  std::vector<TMBFurnitureBase*> out;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return out;
  // The liveness test comes before the deployment is read, so a destroyed decoration still in the
  // container is skipped.
  for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_DECORATION))
    if (TMBFurnitureBase::IsLive(f) && f->deployment.deployType == part) out.push_back(f);
  return out;
}

// Null is a normal answer for kinds without furniture, such as hunger, and AssignInteraction
// passes it on to the cat.
TMBFurnitureBase* TMBControllerCatInteraction::SelectTargetFurniture(CatInteractType type) const {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  switch (type) {
    case CAT_INTERACT_TYPE_HUNTING:
      return PickOne(GetDecorationByPartType(ROOM_PARTTYPE_CEILING));
    case CAT_INTERACT_TYPE_HIDE:
      return PickOne(GetDecorationByPartType(ROOM_PARTTYPE_FLOOR));
    case CAT_INTERACT_TYPE_THIRSTY:
      return fc ? fc->GetDesireAppliance(DESIRE_TYPE_THIRST) : nullptr;
    case CAT_INTERACT_TYPE_DEFECATION:
      return fc ? fc->GetDesireAppliance(DESIRE_TYPE_DEFECATION) : nullptr;
    default:
      return nullptr;
  }
}

// Only cats that report themselves available are drawn, which is what spreads the wishes over
// different cats. Null means that none is free, and the slot then waits another period.
TMBCatAI* TMBControllerCatInteraction::SelectTargetCat() const {
  TMBGlobalCatContainer* cats = InteractionCats();
  if (!cats) return nullptr;
  std::vector<TMBCatAI*> free;
  for (TMBCatAI* c : cats->Cats())
    if (TMBCatAI::IsLive(c) && c->IsInteractionAvailable()) free.push_back(c);
  return PickOne(free);
}

// Draws among the feeds the player's level allows. At level 5, feeds with limits 1, 4 and 9 leave
// the first two. Without user info the level counts as 0, and when nothing qualifies the first
// candidate is used whatever its limit, so the list must not be empty.
int32_t TMBControllerCatInteraction::SelectFeed() const {
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  TMBGlobalUserInfo* u = InteractionUserInfo();
  const int32_t level = u ? u->MyInfo.Level() : 0;
  std::vector<int32_t> kept;
  for (int32_t id : feedCandidates)
    if (const TMBProductMetaData* row = items.GetProductData(id); row && row->limitLevel <= level)
      kept.push_back(id);
  if (kept.empty()) return feedCandidates[0];
  return kept[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(kept.size())))];
}

// Runs when a slot's timer fires. It ends either in an assigned wish or in a reset with a new
// wait, except in another player's house, where it returns without restarting the timer;
// Evt_SceneLoadingEnded starts the slots again back home.
void TMBControllerCatInteraction::StartInteraction(TMBCatInteractionInfo& slot) {
  if (!InOwnHouse()) return;
  std::vector<CatInteractType> kinds;
  // Hunger has its own draw and then stands alone in the list. With a ratio of 0.3, a draw of 0.2
  // gives hunger for certain, while 0.8 leaves it out and collects the other kinds the house can
  // serve.
  if (engine::Random::Value() <= hugryRatio) {
    kinds.push_back(CAT_INTERACT_TYPE_HUNGRY);
  } else {
    for (int32_t k = 0; k <= 7; ++k) {
      const auto kind = static_cast<CatInteractType>(k);
      // Hunger was settled by the draw above, and fur is the tufts' kind, which is not given to a
      // cat as a wish.
      if (kind == CAT_INTERACT_TYPE_HUNGRY || kind == CAT_INTERACT_TYPE_FUR) continue;
      if (IsSatisfyInteractionNecessaryCondition(kind)) kinds.push_back(kind);
    }
  }
  // Avoids the same kind twice in a row, but only if another kind remains. A list holding just
  // hunger is left alone, so hunger can repeat.
  if (_prevInteractionType != CAT_INTERACT_MAX && kinds.size() >= 2) std::erase(kinds, _prevInteractionType);
  // Removes kinds that other slots' cats already have, and stops at the last one left. From
  // hunting, hide and thirst, with hide and thirst taken, hunting remains; if hunting is taken
  // too, it is still kept. The list can therefore be empty below only if it started empty.
  for (const TMBCatInteractionInfo& other : _catInteractions) {
    TMBCatAI* target = other.targetCat.get();
    if (!other.isActive || !target) continue;
    if (kinds.size() == 1) break;
    std::erase(kinds, target->interactionType);
  }
  // Nothing to wish for now (a house with nothing to hunt, hide or drink at, and no hunger drawn):
  // the slot tries again after its period rather than stay without a timer until the scene reloads.
  if (kinds.empty()) {
    ResetInteraction(slot.index);
    return;
  }
  const CatInteractType kind =
      kinds[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(kinds.size())))];
  TMBCatAI* cat = SelectTargetCat();
  if (!cat) {
    ResetInteraction(slot.index);
    return;
  }
  AssignInteraction(slot, cat, kind);
}

// Puts a wish on a cat and the cat in the slot. A cat that is not live changes nothing, not even
// the timer. Otherwise the timer is stopped, because an occupied slot must not draw another wish.
void TMBControllerCatInteraction::AssignInteraction(TMBCatInteractionInfo& slot, TMBCatAI* cat,
                                                    CatInteractType kind) {
  if (!TMBCatAI::IsLive(cat)) return;
  StopRoutine(TimerName(slot.index));
  slot.targetCat = cat;
  // The id is kept beside the reference so the slot can still be found when only the id is known,
  // as in Evt_CatStored.
  slot.cuid = cat->property ? cat->property->cuid : 0;
  const int32_t feed = kind == CAT_INTERACT_TYPE_HUNGRY ? SelectFeed() : 0;
  cat->AssignInteraction(kind, SelectTargetFurniture(kind), feed);
  // Shared by all slots, so the next draw avoids this kind whichever slot makes it.
  _prevInteractionType = kind;
}

// The pointer leads into the slot list and is good only while that list keeps its size. Null for
// an index out of range.
TMBCatInteractionInfo* TMBControllerCatInteraction::GetInteractionInfo(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(_catInteractions.size())) return nullptr;
  return &_catInteractions[static_cast<size_t>(index)];
}

// An empty slot has id 0, so a match alone does not prove that a cat is there. Callers that need
// the cat check targetCat as well, as TargetSlotOf does.
TMBCatInteractionInfo* TMBControllerCatInteraction::GetInteractionInfoUsingCat(int64_t cuid) {
  for (TMBCatInteractionInfo& s : _catInteractions)
    if (s.isActive && s.cuid == cuid) return &s;
  return nullptr;
}

// Compares furniture by its guid, not by object, and only for slots whose cat still exists.
// Furniture that is not live or has no property matches nothing.
TMBCatInteractionInfo* TMBControllerCatInteraction::GetInteractionInfoUsingFurniture(
    const TMBFurnitureBase* furniture) {
  const TMBFurnitureBase* live = TMBFurnitureBase::IsLive(furniture) ? furniture : nullptr;
  if (!live || !live->property) return nullptr;
  for (TMBCatInteractionInfo& s : _catInteractions) {
    TMBCatAI* cat = s.isActive ? s.targetCat.get() : nullptr;
    TMBFurnitureBase* f = cat ? cat->interactionFurniture.get() : nullptr;
    if (f && f->property && f->property->fguid == live->property->fguid) return &s;
  }
  return nullptr;
}

// Finds the slot by the cat's id and returns it only if its cat still exists. Handlers can thus
// use slot->targetCat without another null test.
TMBCatInteractionInfo* TMBControllerCatInteraction::TargetSlotOf(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat) || !cat->property) return nullptr;
  TMBCatInteractionInfo* slot = GetInteractionInfoUsingCat(cat->property->cuid);
  return slot && slot->targetCat.get() ? slot : nullptr;
}

void TMBControllerCatInteraction::PlayDragInteractionEffect(engine::Vector3 position) {
  engine::ParticleSystem* fx = _dragInteractionEffect.get();
  // Repeated calls during one drag neither move nor restart the effect. It has to be stopped
  // before it can show at a new position.
  if (!fx || fx->object().active_self()) return;
  fx->transform().set_position(position + dragInteractionEffectOffset);
  fx->object().SetActive(true);
  fx->Play();
}

void TMBControllerCatInteraction::StopDragInteractionEffect() {
  if (engine::ParticleSystem* fx = _dragInteractionEffect.get()) fx->object().SetActive(false);
}

// Ends wishes that take too long. Both limits count from the moment the cat became ready, since
// the clock is not restarted when the interaction begins: ready at 100 and started at 120 with a
// running limit of 60, the slot is reset after 160, not 180.
void TMBControllerCatInteraction::Update() {
  const double now = TMBNetwork::GetSystemTime();
  for (size_t i = 0; i < _catInteractions.size(); ++i) {
    TMBCatInteractionInfo& s = _catInteractions[i];
    TMBCatAI* cat = s.targetCat.get();
    // The slots are activated together when the scene has loaded, so an inactive slot without a
    // cat ends the scan.
    if (!s.isActive && !cat) break;
    if (!s.isCheckLimitTime || !cat) continue;
    const double waited = now - s.readyStartTime;
    if (waited > readyLimitSeconds && cat->interactionPhase == TMBCatAI::InteractionPhase::Ready) {
      // Goes through the router instead of resetting directly, so other listeners hear of the
      // failure too. This controller's own handler then resets the slot.
      if (_router) _router->evt_CatInteractionFailed.Fire(cat);
    } else if (waited > runningLimitSeconds &&
               cat->interactionPhase == TMBCatAI::InteractionPhase::Interaction) {
      ResetInteraction(s.index);
    }
  }
}

// ---- router events ----

void TMBControllerCatInteraction::Evt_SceneLoadingEnded() {
  // The slots first come to life here: each becomes active and starts its wait, and a wish left
  // from before is dropped.
  if (!InOwnHouse()) return;
  for (TMBCatInteractionInfo& s : _catInteractions) {
    s.isActive = true;
    ResetInteraction(s.index);
  }
}

void TMBControllerCatInteraction::Evt_EchoMsgReceived() {
  if (!TutorialRuns()) CheckFurCondition();
}

void TMBControllerCatInteraction::Evt_CatTouched(TMBCatAI* cat) {
  if (!InOwnHouse() || !TMBCatAI::IsLive(cat) || !cat->property) return;
  // A cat busy with a quest or holding a reward does not have its wish served by the touch.
  if (cat->property->IsBusyWithQuest() || cat->property->IsReadyToReward()) return;
  TMBCatInteractionInfo* slot = TargetSlotOf(cat);
  TMBCatAI* target = slot ? slot->targetCat.get() : nullptr;
  if (!target || target->interactionPhase != TMBCatAI::InteractionPhase::Ready) return;
  PlayInteractionSound(kClickSound);
  target->DoInteraction();
}

void TMBControllerCatInteraction::Evt_FurnitureTouched(TMBFurnitureBase* furniture) {
  if (!InOwnHouse() || !house::IsDecoration(furniture)) return;
  TMBCatInteractionInfo* slot = GetInteractionInfoUsingFurniture(furniture);
  TMBCatAI* target = slot ? slot->targetCat.get() : nullptr;
  // The lookup matches furniture of other wishes as well, such as a decoration being hunted. Only
  // a hiding cat is served by touching its furniture.
  if (!target || target->interactionType != CAT_INTERACT_TYPE_HIDE ||
      target->interactionFurniture.get() != furniture)
    return;
  PlayInteractionSound(kClickSound);
  target->DoInteraction();
}

void TMBControllerCatInteraction::Evt_CatDragEnded(TMBCatAI* cat) {
  if (!InOwnHouse()) return;
  TMBCatInteractionInfo* slot = TargetSlotOf(cat);
  TMBCatAI* target = slot ? slot->targetCat.get() : nullptr;
  // Hunting and hiding are tied to a decoration, so a ready cat that has been dragged loses such a
  // wish. Wishes of other kinds survive the drag.
  if (target && target->interactionPhase == TMBCatAI::InteractionPhase::Ready &&
      (target->interactionType == CAT_INTERACT_TYPE_HUNTING ||
       target->interactionType == CAT_INTERACT_TYPE_HIDE))
    ResetInteraction(slot->index);
}

void TMBControllerCatInteraction::Evt_CatSelected(TMBCatAI* cat) {
  if (!InOwnHouse()) return;
  // Selecting a cat ends its wish in whatever phase it is, unlike the end of a drag.
  if (TMBCatInteractionInfo* slot = TargetSlotOf(cat)) ResetInteraction(slot->index);
}

void TMBControllerCatInteraction::Evt_CatInteractionReachedTarget(TMBCatAI* cat) {
  if (!InOwnHouse()) return;
  if (TMBCatInteractionInfo* slot = TargetSlotOf(cat)) slot->targetCat->ReadyInteraction();
}

void TMBControllerCatInteraction::Evt_CatInteractionReady(TMBCatAI* cat) {
  if (!InOwnHouse()) return;
  if (TMBCatInteractionInfo* slot = TargetSlotOf(cat)) {
    // Starts the clock that Update compares with both limits. Before this a cat on its way has no
    // time limit.
    slot->isCheckLimitTime = true;
    slot->readyStartTime = TMBNetwork::GetSystemTime();
  }
}

void TMBControllerCatInteraction::Evt_CatInteractionSucceeded(TMBCatAI* cat) {
  if (!InOwnHouse()) return;
  TMBCatInteractionInfo* slot = TargetSlotOf(cat);
  if (!slot) return;
  TMBCatAI* target = slot->targetCat.get();
  if (TMBNetwork* front = InteractionFront(); front && target->property) {
    // LastSendWentOut speaks of the latest send, so it has to be asked right after this request,
    // before anything else is sent.
    front->ReqInteractCat(target->property->cuid, static_cast<int32_t>(target->interactionType),
                          target->interactionFeedId);
    if (!front->LastSendWentOut()) {
      // The server never heard of it: the wish stays the cat's, which goes back to it to be served
      // again, rather than being lost with its slot.
      target->AssignInteraction(target->interactionType, target->interactionFurniture.get(),
                                target->interactionFeedId);
      return;
    }
  }
  // The slot is freed without waiting for the reply, which finds its cat by the id it carries. The
  // next wait can therefore begin before the rewards arrive.
  ResetInteraction(slot->index);
}

void TMBControllerCatInteraction::Evt_CatInteractionFailed(TMBCatAI* cat) {
  if (!InOwnHouse() || !TMBCatAI::IsLive(cat) || !cat->property) return;
  TMBCatInteractionInfo* slot = GetInteractionInfoUsingCat(cat->property->cuid);
  if (!slot) return;
  // The kind is read before the reset below, because the reset releases the cat's wish.
  if (cat->interactionType == CAT_INTERACT_TYPE_HUNGRY) cat->AddMotionAction("Interaction_Hungry_Fail", 3);
  ResetInteraction(slot->index);
}

void TMBControllerCatInteraction::Evt_CatInteractionCancel(TMBCatAI* cat) {
  if (!InOwnHouse() || !TMBCatAI::IsLive(cat) || !cat->property) return;
  if (TMBCatInteractionInfo* slot = GetInteractionInfoUsingCat(cat->property->cuid))
    ResetInteraction(slot->index);
}

void TMBControllerCatInteraction::Evt_CatInteractionCompleted(TMBCatAI* cat, int32_t) {
  if (!InOwnHouse() || !TMBCatAI::IsLive(cat)) return;
  // The effect may arrive after the cat or its view has gone, so the callback checks both and
  // destroys the effect if either is missing.
  engine::ObjectRef<TMBCatAI> held(cat);
  TMBGlobalFactory::CreateFXCatPrefab2(kHeartEffect, [held](engine::SceneObject* fx) {
    if (!fx) return;
    TMBCatAI* c = held.get();
    engine::SceneObject* view = c ? c->ViewObject() : nullptr;
    if (!c || !view) {
      fx->Destroy();
      return;
    }
    fx->transform().SetParent(&view->transform(), false);
    // Set after the parent, so the heart begins 1 unit above the cat in world space and then
    // follows its view.
    fx->transform().set_position(c->transform().position() + engine::Vector3(0, 1, 0));
    const engine::ParticleSystem* ps = fx->GetComponent<engine::ParticleSystem>();
    // Removed after its particles' lifetime, or after 1 when the prefab has no particle system.
    fx->Destroy(ps ? ps->start_lifetime_multiplier() : 1.0f);
  });
  PlayInteractionSound(kHappySound);
}

void TMBControllerCatInteraction::Evt_DeploymentDone() {
  if (!InOwnHouse()) return;
  for (TMBCatInteractionInfo& s : _catInteractions) {
    TMBCatAI* cat = s.isActive ? s.targetCat.get() : nullptr;
    if (!cat || cat->interactionPhase == TMBCatAI::InteractionPhase::Ready) continue;
    // Furniture may have moved, so a cat that is not waiting at its target is given the same kind,
    // furniture and feed again. The slot and its timer are not touched, so the wish is not
    // redrawn.
    cat->AssignInteraction(cat->interactionType, cat->interactionFurniture.get(), cat->interactionFeedId);
  }
}

void TMBControllerCatInteraction::Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase* furniture) {
  if (!InOwnHouse()) return;
  TMBCatInteractionInfo* slot = GetInteractionInfoUsingFurniture(furniture);
  // The wish was aimed at furniture that is now in storage, so the slot gives it up and waits for
  // a new one.
  if (slot && slot->targetCat.get()) ResetInteraction(slot->index);
}

void TMBControllerCatInteraction::Evt_TutorialStarted(int32_t, int32_t) {
  // Resets active slots even if they are empty, which also restarts a wait that was nearly over.
  for (TMBCatInteractionInfo& s : _catInteractions)
    if (s.isActive) ResetInteraction(s.index);
}

void TMBControllerCatInteraction::Evt_ReconnectDone(bool) {
  if (!InOwnHouse()) return;
  for (TMBCatInteractionInfo& s : _catInteractions)
    if (s.isActive && s.targetCat.get()) ResetInteraction(s.index);
}

void TMBControllerCatInteraction::Evt_CatStored(int64_t cuid) {
  // Works from the id alone, so the slot is freed even if the cat object has already gone.
  if (TMBCatInteractionInfo* slot = GetInteractionInfoUsingCat(cuid)) ResetInteraction(slot->index);
}

// ---- fur tufts ----

const FurOccurRegion& TMBControllerCatInteraction::SelectFurOccurRegion() const {
  // A weighted draw that walks the regions and subtracts their weights. With weights 1 and 3, a
  // draw of 0.5 gives 2: the first region fails as 1 is not above 2, the rest is 1, and 3 is above
  // 1, so the second is chosen. The weights need not add up to 1, but the list must not be empty,
  // which CheckFurCondition ensures.
  float total = 0;
  for (const FurOccurRegion& r : furOccurRegions) total += r.prob;
  float r = engine::Random::Value() * total;
  for (const FurOccurRegion& region : furOccurRegions) {
    if (region.prob > r) return region;
    r -= region.prob;
  }
  // Only when the draw lands on the very top of the total.
  return furOccurRegions.back();
}

void TMBControllerCatInteraction::CheckFurCondition() {
  TMBGlobalUserInfo* u = InteractionUserInfo();
  if (!u || !InOwnHouse() || furOccurRegions.empty()) return;
  // Every loading run ends with an echo, a reconnect's too: a house still holding its tufts sheds no
  // more, or each reconnect would add to those lying.
  if (TMBGlobalCatContainer* cats = InteractionCats(); cats && cats->FurCount() > 0) return;
  const double logout = u->MyInfo.LastLogoutTime();
  // Zero stands for no known logout. Subtracted as it is, it would make the whole login time count
  // as time away and give the largest bound.
  if (logout == 0) return;
  // The time away compared as a span: the server's times may be anything, and a wild one converted
  // to whole hours would not fit.
  const double away = u->MyInfo.LoginTime() - logout;
  constexpr double hour = 3600;
  // The bound is exclusive in the Range below: 7 hours away gives 4, so 1 to 3 tufts per open
  // room, and 30 hours gives 6, so 1 to 5. Less than an hour, or a negative span, gives 0 and no
  // tufts.
  const int32_t bound = away >= 24 * hour   ? 6
                        : away >= 12 * hour ? 5
                        : away >= 6 * hour  ? 4
                        : away >= hour      ? 3
                                            : 0;
  if (bound == 0) return;
  TMBTree* tree = house::CurrentTree();
  if (!tree) return;
  for (TMBTreeRoom* room : tree->rooms) {
    if (!room || room->locked()) continue;
    const int32_t count = engine::Random::Range(1, bound);
    for (int32_t i = 0; i < count; ++i) {
      const FurOccurRegion& region = SelectFurOccurRegion();
      TMBTreeRoomSpaceBase* space = region.type == FurOccurRegion::Type::Roof ? room->roof : room->floor;
      // A room without the chosen surface, or a tuft that could not be made, costs only that one
      // tuft. The loop goes on with the next draw.
      if (!space) continue;
      TMBCatFur* fur = TMBGlobalFactory::CreateCatFur();
      if (!fur) continue;
      // The region is centred sideways on the surface and hangs down from it: a range of 4 by 1
      // places the tuft up to 2 to either side and up to 1 below.
      const float dx = engine::Random::Range(-region.range.x / 2, region.range.x / 2);
      const float dy = engine::Random::Range(0.0f, region.range.y);
      const engine::Vector3 p = space->transform().position();
      fur->transform().set_position({p.x + dx, p.y - dy, p.z + 5});
    }
  }
}

void TMBControllerCatInteraction::Evt_CatFurTouched(TMBCatFur* fur) {
  // A tuft already reported is ignored until its reply comes, so quick touches do not send it
  // twice.
  if (!InOwnHouse() || !TMBCatFur::IsLive(fur) || fur->isRequested) return;
  TMBNetwork* front = InteractionFront();
  if (!front) return;
  // The tuft's uid goes where a cat's id would. The reply brings it back as Cguid, which is why
  // GetCatFur is asked with that value.
  front->ReqInteractCat(fur->uid, CAT_INTERACT_TYPE_FUR, 0);
  // A report that did not go out (no connection) gets no reply: the tuft stays for another touch.
  if (!front->LastSendWentOut()) return;
  fur->isRequested = true;
  PlayInteractionSound(kCleanHairSound);
}

// ---- interaction replies ----

void TMBControllerCatInteraction::OnNetworkRpyInteractCat(const M_RpyInteractCat* msg) {
  // A failed reply shows its error and ends. Otherwise level and hearts are handled first for both
  // kinds of reply, then a fur reply finishes in its own branch, and a cat's reply goes on to
  // feed, items and rewards, with a separate way out for a cat that has left.
  if (!msg) return;
  TMBGlobalCatContainer* cats = InteractionCats();
  if (msg->Result() != M_RpyInteractCat::Types::Result::RESULT_SUCCESS) {
    const int32_t code = static_cast<int32_t>(msg->Result());
    if (TMBNetwork* front = InteractionFront())
      front->showErrorMessage(kInteractReply, code);
    else if (_router)
      _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                        TMBFormat(TMBLocalization::Get("@CommonFail2"), kInteractReply, code),
                                        nullptr, false);
    // The tuft may be touched again for another try.
    if (msg->InteractType() == CAT_INTERACT_TYPE_FUR && cats)
      if (TMBCatFur* fur = cats->GetCatFur(msg->Cguid())) fur->isRequested = false;
    return;
  }
  TMBGlobalUserInfo* user = InteractionUserInfo();
  TMBControllerReward* reward = TMBControllerReward::instance();
  // Totals the reply leaves out keep the client's values. The level is the player's at once, and so
  // are the hearts unless some fly; the rest lands with the icons.
  const TMBBalanceRecord totals = TMBReplyTotals(*msg);
  TMBCatAI* cat = cats ? cats->GetCat(msg->Cguid()) : nullptr;
  // A cat that is no longer live is treated like one not found, so the code below needs only a
  // null test.
  if (!TMBCatAI::IsLive(cat)) cat = nullptr;
  {
    // With hearts to fly, this record starts empty and gets only the level. Writing the heart
    // total now would also spoil the difference taken below between the total and the hearts held.
    TMBBalanceRecord now = msg->DeltaHeart() < 1 ? TMBHeartTotals(totals) : TMBBalanceRecord{};
    now.level = totals.level;
    if (user) user->MyInfo.ApplyBalances(now);
  }
  if (msg->DeltaHeart() >= 1 && totals.heart) {
    int32_t bonus = 0;
    TMBGameContextBinder* ctx = InteractionContext();
    TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr;
    TMBUIBinder* ui = TMBUIBinder::Existing();
    engine::SceneObject* heartTarget = ui ? ui->rewardHeartTarget.get() : nullptr;
    const engine::Vector3 to = heartTarget ? heartTarget->transform().position() : engine::Vector3();
    // A cat gone meanwhile: the bonus starts where the main heart does, at the counter.
    const engine::Vector3 from = cat ? cat->transform().position() : to;
    const int32_t held = user ? user->MyInfo.Heart() : 0;
    // The reply's hearts already hold the bonuses: a bonus the tables put past them shows only what is
    // left, which also keeps the conversion in range.
    const int32_t given = TMBBalanceChange(*totals.heart, held);
    // Shares the gained hearts among the passive bonuses. With 5 given and skills worth 3.7 and 4,
    // the first takes 3 and the second is cut to 2, which leaves none for the main heart. With a
    // single skill of 3.7, the main heart flies with 2.
    if (const auto* list = skills ? skills->GetPassiveSkill(PASSIVE_INTERACT_HUNGRY_CAT_HEART) : nullptr) {
      for (const TMBCatSkillInfo& e : *list) {
        if (bonus >= given) break;
        const double whole = std::trunc(static_cast<double>(e.value));
        // Written as a negation so that a value that is not a number is skipped along with zero
        // and negative ones.
        if (!(whole > 0)) continue;
        const auto value = static_cast<int32_t>(std::min(whole, static_cast<double>(given - bonus)));
        // Counted before the owner is looked up, so a bonus whose owner is unknown shows no icon
        // but still lowers the main heart's share. The player's total does not depend on this, as
        // it comes from the reply.
        bonus += value;
        const TMBCatPropertyPtr owner = cats ? cats->GetCatProperty(e.ownerUid) : nullptr;
        if (!owner) continue;
        const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(owner->catId);
        TMBGlobalFactory::CreateCatPassiveSkillReward(from, false, to, true,
                                                      kind ? kind->icon : std::string(), kHeartBonusKind,
                                                      value, kBonusSoundClip);
      }
    }
    const std::optional<int32_t> maxHeart =
        user ? std::optional<int32_t>(user->MyInfo.MaxHeart()) : std::nullopt;
    // Bonuses that took every heart leave no main heart to fly and carry the totals: what it would have
    // carried is written now.
    if (bonus >= given) {
      if (user)
        user->MyInfo.ApplyBalances(
            TMBOnlyTotals(totals, &TMBBalanceRecord::heart, &TMBBalanceRecord::heartCoolTime));
    } else if (reward) {
      // The main heart shows what the bonuses left, but carries the complete total and the
      // cooldown time, so the balance does not depend on the bonus icons.
      reward->CreateHeart(cat ? cat->object_ptr() : nullptr, given - bonus, totals.heart, maxHeart,
                          totals.heartCoolTime);
    }
  }

  if (msg->InteractType() == CAT_INTERACT_TYPE_FUR) {
    TMBCatFur* fur = cats ? cats->GetCatFur(msg->Cguid()) : nullptr;
    engine::SceneObject* at = fur ? fur->object_ptr() : nullptr;
    // Only a tuft that was reported lets its icons fly and carry the totals. The flag is set by
    // Evt_CatFurTouched once the report has gone out.
    if (fur && fur->isRequested && reward) {
      reward->CreateExp(at, msg->DeltaExp(), totals.exp);
      reward->CreateMoney(at, msg->DeltaMoney(), totals.money);
    } else if (!fur && user) {
      // The tuft went with its house (another scene) while the reply was on its way: nothing flies
      // from it, so what its icons would have written is written now.
      user->MyInfo.ApplyBalances(TMBOnlyTotals(totals, &TMBBalanceRecord::exp, &TMBBalanceRecord::money));
    }
    if (totals.bell && reward) reward->CreateBell(at, msg->DeltaBell(), totals.bell);
    if (fur && fur->isRequested) {
      // Fired before the tuft is removed, so listeners still receive an existing object.
      if (_router) _router->evt_CatFurInteractionSucceeded.Fire(fur);
      cats->RemoveCatFur(msg->Cguid());
    }
    return;
  }

  TMBGameContextBinder* ctx = InteractionContext();
  TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr;
  // The server took the feed whether or not the cat still stands in the house.
  if (inventory)
    for (const auto& i : msg->SubitemList())
      inventory->UpdateItem(i->Iguid(), i->Itemid(), i->Cnt(), ItemEvent::FeedCat);
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  // Items whose id is not in the tables are left out with a warning, and the rest of the reply is
  // still used. Both ways on from here, with and without the cat, work from this filtered list.
  std::vector<TMBItemRecord> added;
  for (const auto& i : msg->AdditemList()) {
    if (!items.GetData(i->Itemid())) {
      engine::Log::Warning("Interaction reply: item id " + std::to_string(i->Itemid()) +
                           " is not in the item tables; skipped");
      continue;
    }
    added.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
  }
  if (!cat) {
    // The cat left the house (to the storage) while the reply was on its way: nothing flies from it,
    // so what its icons would have written is written now.
    if (user)
      user->MyInfo.ApplyBalances(TMBOnlyTotals(totals, &TMBBalanceRecord::exp, &TMBBalanceRecord::money,
                                               &TMBBalanceRecord::cash, &TMBBalanceRecord::bell));
    if (inventory)
      for (const TMBItemRecord& i : added)
        inventory->UpdateItem(i.iguid, i.itemid, i.cnt, ItemEvent::DailyGift);
    // The cat's record can be found without its object in the house. Experience and level are
    // written only if the reply has them, so a missing field does not overwrite the stored value.
    if (const TMBCatPropertyPtr record = cats ? cats->GetCatProperty(msg->Cguid()) : nullptr) {
      if (msg->HasCatexp()) record->SetExp(msg->Catexp());
      if (msg->HasCatlev()) record->SetLevel(msg->Catlev());
    }
    return;
  }
  // Gathers the reply's rewards for the listeners of evt_CatRewarded. Exp, money, cash, bell and
  // the new items are not written to the user or the inventory here, only handed over.
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::Interaction;
  info->orderId = 0;
  info->exp = totals.exp;
  info->deltaExp = msg->DeltaExp();
  info->money = totals.money;
  info->deltaMoney = msg->DeltaMoney();
  info->cash = totals.cash;
  info->deltaCash = msg->DeltaCash();
  const TMBCatProperty* record = cat->property.get();
  // Falls back to the cat's current level and experience when the reply leaves them out, and to 0
  // when the cat has no record.
  info->catLevel = msg->HasCatlev() ? msg->Catlev() : (record ? record->Level() : 0);
  info->catExp = msg->HasCatexp() ? msg->Catexp() : (record ? record->Exp() : 0);
  info->deltaCatExp = msg->DeltaCatexp();
  info->items = std::move(added);
  if (msg->HasMenuid() && msg->Menuid() != 0) info->menuId = msg->Menuid();
  // A bell total of 0 is treated like a missing one, so the reward then carries no bell.
  if (totals.bell && *totals.bell != 0) {
    info->bell = totals.bell;
    info->deltaBell = msg->DeltaBell();
  }
  if (_router) {
    _router->evt_CatRewarded.Fire(cat, info);
    // Listeners of the first event may have removed the cat, so it is tested again. The second
    // event also reaches this controller's own handler, which shows the heart and plays the happy
    // sound.
    if (TMBCatAI::IsLive(cat)) _router->evt_CatInteractionCompleted.Fire(cat, msg->InteractType());
  }
}

}  // namespace tmb
