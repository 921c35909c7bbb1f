/*
 * Shows the tree's seeds and keeps them in step with the list the server sends. The controller
 * compares each received list with the seeds on the tree, then updates, opens or loads them; a
 * seed object itself shows one of its level stages according to its record. The tree's seeds
 * vector is the shared state, and its index is the slot number, so entries are emptied and never
 * removed. A slot must be free before LoadSeed can fill it, which sets the order in the opening
 * sequence. RegisterSeedWithFactory supplies the maker that LoadSeed reaches through the factory.
 */
#include "world/furniture/seeds.h"

#include <algorithm>
#include <cstdio>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/state_common.h"
#include "data/tables/item_rows.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "world/base/tables.h"
#include "world/base/touch.h"
#include "world/base/utility_objects.h"
#include "world/base/world_services.h"
#include "world/house/camera_controller.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

void PlaySeedStageIdle(engine::SceneObject* stage) {
  auto* anim = stage ? stage->GetComponent<engine::Animation>() : nullptr;
  // A stage without an animation or without this clip is simply shown still.
  if (anim && anim->HasClip("Idle")) anim->Play("Idle");
}

bool SeedSlotValid(int32_t slot) {
  return slot >= 0 && slot < TMBSeed::SlotCount;
}

}  // namespace

// ---- the seed ----

TMBSeed::TMBSeed() {
  AnswerMessage("TouchHandler", &TMBSeed::TouchHandler);
}

void TMBSeed::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  if (children.empty()) {
    for (int level = 0; level <= MAX_SEED_LEVEL; ++level) {
      char name[16];
      std::snprintf(name, sizeof name, "Level%d", level);
      // A stage that is not found still takes its place as an empty reference, so that the index
      // keeps matching the level.
      children.emplace_back(object().FindDescendant(name));
    }
  }
  // The record may have been set before the stages were looked up, when there was nothing to show,
  // so it is applied again here.
  if (_property) Initiailize();
}

void TMBSeed::Start() {
  // Keeps a second touch component, and with it a doubled touch, off the object.
  if (touch) return;
  auto* t = object().AddComponent<TMBTouch>();
  t->listener = object_ptr();
  t->touchMeHandler = "TouchHandler";
  touch = t;
}

void TMBSeed::set_property(const TMBSeedPropertyPtr& p) {
  // Compares pointers, not contents: a change made inside the same record is not shown by setting
  // it again. SetLevel covers that case.
  if (p == _property) return;
  _property = p;
  Initiailize();
}

void TMBSeed::Initiailize() {
  // Without a record the level is -1, which matches no stage and hides them all; a level past the
  // last stage does the same. Level 2 shows the third entry alone.
  const int32_t level = _property ? _property->level : -1;
  for (size_t i = 0; i < children.size(); ++i) {
    engine::SceneObject* c = children[i].get();
    if (!c) continue;
    const bool shown = static_cast<int32_t>(i) == level;
    c->SetActive(shown);
    if (shown) PlaySeedStageIdle(c);
  }
}

int32_t TMBSeed::ShownLevel() const {
  // Reads the stage that is really active and not the record, so it tells what the player sees; -1
  // means none.
  for (size_t i = 0; i < children.size(); ++i)
    if (engine::SceneObject* c = children[i].get(); c && c->active_self()) return static_cast<int32_t>(i);
  return -1;
}

void TMBSeed::TouchHandler() {
  // A visitor may look at the friend's seeds but not tend them.
  if (!house::IsMyScene() || !router) return;
  router->evt_SeedTouched.Fire(this);
}

void TMBSeed::SetLevel(int32_t level) {
  // The same level again is ignored, so repeated server updates do not replay the growing sound.
  if (!_property || _property->level == level) return;
  _property->level = level;
  LevelChange();
}

void TMBSeed::LevelChange() {
  StartRoutine("LevelUp", LevelUpTransition());
}

engine::Routine TMBSeed::LevelUpTransition() {
  ++transitions_;
  PlaySeedGrowingSound();
  // The record already holds the new level at this point, so this switches the stage. The routine
  // has no wait, and sound and stage change belong to the same step.
  Initiailize();
  co_return;
}

float TMBSeed::PlayTransitionEffect(int32_t) {
  // Zero tells the opening sequence that there is nothing to wait for.
  return 0;
}

void TMBSeed::WaterSeed() {
  // Does something for a fully grown seed only: it changes the seed's depth, keeping x and y, and
  // turns on the dark plane.
  if (!isMaxLevel()) return;
  engine::Vector3 p = transform().position();
  p.z = 20;
  transform().set_position(p);
  if (TMBDarkPlane* plane = TMBDarkPlane::Instance()) plane->Enable();
}

double TMBSeed::GetCoolTime() const {
  return _property ? state::CoolTime(_property->coolTimeEnd) : 0;
}

void TMBSeed::PlayWaterDropSound() {
  if (!AudioWaterDrop.empty()) TMBWorldSound::Play(AudioWaterDrop);
}

void TMBSeed::PlaySeedGrowingSound() {
  if (!AudioSeedGrowing.empty()) TMBWorldSound::Play(AudioSeedGrowing);
}

// ---- the controller ----

TMBControllerSeed::TMBControllerSeed() {
  AnswerMessage("WaterSeed", &TMBControllerSeed::WaterSeed);
}

void TMBControllerSeed::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (!_router) return;
  subscriptions_.On(_router->evt_SeedTouched, this, &TMBControllerSeed::Evt_SeedTouched_Handler);
  subscriptions_.On(_router->evt_DeploymentDone, this, &TMBControllerSeed::Evt_DeploymentDone_Handler);
  subscriptions_.On(_router->evt_TreeLoadingEnded, this, &TMBControllerSeed::OnTreeLoadingEnded);
}

void TMBControllerSeed::OnDestroy() {
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

void TMBControllerSeed::Evt_SeedTouched_Handler(TMBSeed* seed) {
  // Touching a seed only remembers it; WaterSeed later acts on whichever seed was touched last, if
  // it still exists.
  _currentSeed = seed;
}

void TMBControllerSeed::LoadSeed(const TMBSeedPropertyPtr& record, bool isNewSeed) {
  TMBTree* tree = house::CurrentTree();
  if (!record || !tree) return;
  const int32_t n = record->seedNumber;
  // The tree top has five anchors; a slot beyond them (a negative generation point) has no place.
  if (!SeedSlotValid(n)) {
    engine::Log::Warning("Seed " + std::to_string(record->sguid) + " refused: slot " + std::to_string(n));
    return;
  }
  while (tree->seeds.size() < static_cast<size_t>(n) + 1) tree->seeds.push_back(nullptr);
  // An occupied slot keeps its seed, so loading the same list twice is harmless and a replacement
  // has to wait until the old seed is removed.
  if (tree->seeds[n]) return;
  TMBSeed* seed = TMBGlobalFactory::CreateSeed(record);
  if (!seed) return;
  // Entered before evt_SeedLoaded fires, so a handler that calls FindSeed already finds it.
  tree->seeds[n] = seed;
  engine::SceneObject* top = tree->top.get();
  if (top) {
    seed->object().SetParent(top, false);
    char name[32];
    // The format comes from a field and is given one integer, so it must contain a single integer
    // conversion.
    std::snprintf(name, sizeof name, seedPositionFormat.c_str(), n);
    if (engine::SceneObject* anchor = top->FindDescendant(name)) {
      // Only position and rotation come from the anchor; the seed is a child of the tree top, not
      // of the anchor, and stays where it is put if no anchor is found.
      seed->transform().set_position(anchor->transform().position());
      seed->transform().set_rotation(anchor->transform().rotation());
    }
  }
  if (_router) _router->evt_SeedLoaded.Fire(seed);
  // A new seed of a rare cat waits for the rare seed's staging.
  if (isNewSeed)
    if (const TMBCatMetaData* kind = world::Items().GetCatData(record->catid);
        kind && kind->catType == CAT_TYPE_RARE)
      _newRareSeed = seed;
}

TMBSeed* TMBControllerSeed::FindSeed(int64_t sguid) {
  for (TMBSeed* s : TreeSeeds())
    if (s->property() && s->property()->sguid == sguid) return s;
  return nullptr;
}

std::vector<TMBSeed*> TMBControllerSeed::TreeSeeds() {
  std::vector<TMBSeed*> out;
  TMBTree* tree = house::CurrentTree();
  if (!tree) return out;
  for (const auto& ref : tree->seeds) {
    TMBSeed* s = ref.get();
    // Skips empty slots and seeds already marked for destruction. The result is a separate list,
    // so callers may change the tree's slots while walking it.
    if (s && !s->object().destroy_pending()) out.push_back(s);
  }
  return out;
}

void TMBControllerSeed::UpdateSeed(int64_t sguid, int32_t level, double coolTimeEnd) {
  for (TMBSeed* s : TreeSeeds()) {
    if (!s->property() || s->property()->sguid != sguid) continue;
    // The time is written first because SetLevel returns early when the level is unchanged, and a
    // new time must be kept in that case too.
    s->property()->coolTimeEnd = coolTimeEnd;
    s->SetLevel(level);
  }
}

void TMBControllerSeed::OnOpenSeed(int64_t sGuid, TMBCatProperty* cat, const TMBSeedPropertyPtr& seed) {
  TMBSeed* opened = FindSeed(sGuid);
  // Nothing to open: the sequence needs the seed on the tree.
  if (!opened) return;
  std::shared_ptr<TMBCatProperty> kept;
  if (cat) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
    // The caller's cat is a plain pointer that may not outlast the sequence's wait, so the
    // container's shared record is looked up by id and held instead; a cat the container does not
    // know is passed on as none.
    kept = cats ? cats->GetCatProperty(cat->cuid) : nullptr;
  }
  StartRoutine("OpenSeed", OpenSequence(sGuid, opened, kept, seed));
}

engine::Routine TMBControllerSeed::OpenSequence(int64_t sGuid, engine::ObjectRef<TMBSeed> seed,
                                                std::shared_ptr<TMBCatProperty> cat,
                                                TMBSeedPropertyPtr next) {
  if (TMBDarkPlane* plane = TMBDarkPlane::Instance()) plane->Enable();
  if (_router && seed) _router->evt_SeedOpenStarted.Fire(seed.get());
  float wait = seed ? seed->PlayTransitionEffect(4) : 0;
  TMBWorldSound::Play("Sounds/sfx/SFX_CatFruit_Pick");
  if (wait > 0) co_await engine::WaitSeconds{wait};
  // Read again after the wait, during which the seed may have gone. A null target matches nothing,
  // because DestroySeeds skips empty slots.
  TMBSeed* target = seed.get();
  DestroySeeds([target](TMBSeed* s) { return s == target; });
  // Has to follow the removal: the next seed usually has the same slot, and LoadSeed leaves an
  // occupied one alone.
  if (next) LoadSeed(next, false);
  if (_router) _router->evt_SeedOpened.Fire(sGuid, cat.get(), next.get());
}

void TMBControllerSeed::DestroySeeds(const SeedPredicate& predicate) {
  TMBTree* tree = house::CurrentTree();
  if (!predicate || !tree) return;
  for (auto& ref : tree->seeds) {
    TMBSeed* s = ref.get();
    if (!s || !predicate(s)) continue;
    engine::SceneObject* o = s->object_ptr();
    // The slot is emptied before the object is destroyed, so it can be filled again right away.
    // The entry itself stays, since removing it would shift the later seeds to wrong slots.
    ref = nullptr;
    runtime().Destroy(o);
  }
}

void TMBControllerSeed::WaterSeed() {
  TMBSeed* seed = _currentSeed.get();
  if (!seed) return;
  // The panel is hidden only for a fully grown seed, the one case in which watering changes the
  // scene.
  if (seed->isMaxLevel()) object().SendMessage("HideCurrentUIPanel");
  seed->WaterSeed();
}

void TMBControllerSeed::OnClickRareSeedEffect() {
  // The rare-seed staging, from the first seed to the first furniture of the second floor, ends at
  // once: with both or without, nothing stays to run.
}

void TMBControllerSeed::CameraUpdateForRareSeedSequence() {
  engine::SceneObject* fx = _furnitureToFruitEffect.get();
  engine::Camera* cam = engine::Camera::Main();
  auto* cc = cam ? cam->GetComponent<TMBControllerCamera>() : nullptr;
  if (!fx || !cc) return;
  // Starts from the camera's own position so that its depth is kept while x and y follow the
  // effect.
  engine::Vector3 p = cam->transform().position();
  p.x = fx->transform().position().x;
  p.y = fx->transform().position().y;
  cc->SetPosition(p);
}

void TMBControllerSeed::OnSeedsReceived(const std::vector<TMBSeedPropertyPtr>& seeds) {
  ownSeeds_.clear();
  // A seed the list names twice is kept as first named: the tree rebuilt from the list would put it
  // in a second slot, where the seed the server grows there could not take its place.
  for (const auto& s : seeds)
    if (s && SeedSlotValid(s->seedNumber) &&
        std::none_of(ownSeeds_.begin(), ownSeeds_.end(),
                     [&s](const TMBSeedPropertyPtr& held) { return held->sguid == s->sguid; }))
      ownSeeds_.push_back(s);
  // The list is stored even when a friend's house is shown or no tree exists yet;
  // OnTreeLoadingEnded plants it once the own tree is ready.
  if (!house::IsMyScene() || !house::CurrentTree()) return;
  std::vector<TMBSeedPropertyPtr> fresh;
  for (const auto& s : ownSeeds_)
    if (!FindSeed(s->sguid)) fresh.push_back(s);
  // A held seed the server no longer names has been opened; a new seed in its slot takes its place.
  for (TMBSeed* held : TreeSeeds()) {
    const TMBSeedPropertyPtr& p = held->property();
    if (!p) continue;
    const bool named = std::any_of(ownSeeds_.begin(), ownSeeds_.end(),
                                   [&p](const TMBSeedPropertyPtr& s) { return s->sguid == p->sguid; });
    if (named) continue;
    TMBSeedPropertyPtr next;
    auto it = std::find_if(fresh.begin(), fresh.end(),
                           [&p](const TMBSeedPropertyPtr& s) { return s->seedNumber == p->seedNumber; });
    if (it != fresh.end()) {
      next = *it;
      // Taken out of the fresh list because the opening sequence will plant it. If the tree holds
      // A in slot 1 and B in slot 3 and the list names B and C, with C in slot 1, then A is opened
      // with C as its successor and fresh ends up empty.
      fresh.erase(it);
    }
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
    const int32_t catId = p->catid;
    // The list does not say which cat came out, so a cat of the seed's kind is looked up; there
    // may be none, and the seed is opened all the same.
    TMBCatPropertyPtr cat =
        cats ? cats->GetCatProperty([catId](const TMBCatProperty& c) { return c.catId == catId; }) : nullptr;
    OnOpenSeed(p->sguid, cat.get(), next);
  }
  // Seeds on the tree are updated and those still fresh are loaded as new. One that is neither is
  // a successor whose opening sequence has yet to plant it, and loading it here would find its
  // slot still taken.
  for (const auto& s : ownSeeds_) {
    if (FindSeed(s->sguid)) {
      UpdateSeed(s->sguid, s->level, s->coolTimeEnd);
    } else if (std::find(fresh.begin(), fresh.end(), s) != fresh.end()) {
      LoadSeed(s, true);
    }
  }
}

void TMBControllerSeed::OnTreeLoadingEnded() {
  // A rebuilt own tree gets back the seeds the server last told of.
  if (!house::IsMyScene()) return;
  // Loaded as not new, so a rare seed that returns with a rebuilt tree is not staged again.
  for (const auto& s : ownSeeds_) LoadSeed(s, false);
}

void RegisterSeedWithFactory() {
  // The record is used without a test because CreateSeed turns an empty one away before it calls
  // the maker.
  TMBGlobalFactory::RegisterSeedMaker([](const TMBSeedPropertyPtr& record) -> TMBSeed* {
    engine::SceneObject* o = TMBGlobalFactory::CreatePrefab(TMBControllerSeed::SeedPrefabPath);
    if (!o) return nullptr;
    o->set_name("Seed" + std::to_string(record->seedNumber));
    TMBSeed* seed = o->GetComponent<TMBSeed>();
    // The prefab may already carry the component; it is added only when missing, so an object
    // never gets two.
    if (!seed) seed = o->AddComponent<TMBSeed>();
    seed->set_property(record);
    return seed;
  });
}

}  // namespace tmb
