/*
 * Runs a house cat as a chain of pooled, timed actions. Each frame Tick advances the current
 * action; when it ends, the next one enters, or a new chain is composed if none is left.
 * Selection, dragging, orders, feeding and interactions cut in through ResetActionChain and then
 * queue their own actions or play clips directly. Progress is reported by router events, many of
 * them hung on the entry or exit of an action. The room, the way point index, the working
 * furniture with its phase and the interaction phase are shared by nearly all of these paths and
 * must change together.
 */
#include "world/house/cats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "data/state/world_links.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "world/base/cat_motion.h"
#include "world/base/touch.h"
#include "world/base/world_services.h"
#include "world/house/cat_fur.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector3;

namespace {

// Every cat component that exists, so that a pointer carried by an event can be checked.
std::unordered_set<const TMBCatAI*>& LiveCats() {
  // Cats enter the set in Awake, not in the constructor, so one that has not woken yet does not
  // count as live.
  static std::unordered_set<const TMBCatAI*> cats;
  return cats;
}

bool CatTeardown() {
  return TMBGlobalBinder::IsShuttingDown() || TMBGameContextBinder::IsShuttingDown();
}

TMBWayPoints* CatWayPointsOf(const TMBTreeRoom* room) {
  return room ? dynamic_cast<TMBWayPoints*>(room->wayPoints) : nullptr;
}

// Gives -1 for no room or a room without a property, so two such rooms compare as the same floor.
int32_t CatFloorOf(const TMBTreeRoom* room) {
  return room && room->property ? room->property->floorNum : -1;
}

// Directions come from a division, so they are compared with a tolerance: a difference shorter
// than 0.00001 counts as equal.
bool CatSameDir(Vector3 a, Vector3 b) {
  return (a - b).SqrMagnitude() < 1e-10f;
}

}  // namespace

// ---- the cat ----

TMBCatAI::TMBCatAI() : _catActionPool(std::make_unique<TMBCatActionPool>()) {}

// A copy gets a pool of its own, because the actions are stored inside the pool and must not be
// shared between cats. The chain, room, furniture and subscriptions are not carried over.
TMBCatAI::TMBCatAI(const TMBCatAI& o)
    : engine::ComponentOf<TMBCatAI>(o),
      property(o.property),
      state(o.state),
      moveSpeedFactor(o.moveSpeedFactor),
      showLines(o.showLines),
      _catActionPool(std::make_unique<TMBCatActionPool>()) {}

// Erases again in case OnDestroy did not run; erasing a missing entry does nothing.
TMBCatAI::~TMBCatAI() {
  LiveCats().erase(this);
}

void TMBCatAI::Awake() {
  LiveCats().insert(this);
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (_router) {
    subscriptions_.On(_router->evt_CatSelected, this, &TMBCatAI::Evt_CatSelected);
    subscriptions_.On(_router->evt_CatFeedActionFinished, this, &TMBCatAI::Evt_CatFeedActionFinished);
    subscriptions_.On(_router->evt_FocusedCatTalkFinished, this, &TMBCatAI::Evt_FocusedCatTalkFinished);
    _registered = true;
  }
  workingFurniture = nullptr;
}

void TMBCatAI::Start() {
  state = State::Normal;
  workingPhase = WorkingPhase::None;
  interactionPhase = InteractionPhase::None;
  moveDirection = Vector3();
  isSelected = false;
  moveSpeedFactor = moveSpeedFactor_Normal;
  isSuspended = false;
  isInteractive = true;
  ReleaseInteraction();
  if (engine::Animation* a = Anim(); a && a->play_automatically()) a->Play();
}

// Leaves the live set first, so whatever RemoveCat sets off already sees this cat as gone. The
// container is left alone during shutdown, and the membership test keeps a cat that was already
// taken out from being removed twice.
void TMBCatAI::OnDestroy() {
  LiveCats().erase(this);
  if (_registered && !TMBGlobalBinder::IsShuttingDown() && _router) {
    subscriptions_.Clear();
  }
  _registered = false;
  if (CatTeardown()) return;
  TMBGlobalCatContainer* c = container.get();
  if (!c) return;
  const auto& cats = c->Cats();
  if (std::find(cats.begin(), cats.end(), this) != cats.end()) c->RemoveCat(this);
}

// The set lookup compares only the pointer's value; alive() is called only once the cat is known
// to exist, so a dangling pointer is never followed. The order of the tests matters.
bool TMBCatAI::IsLive(const TMBCatAI* cat) {
  return cat && LiveCats().count(cat) != 0 && cat->alive();
}

SceneObject* TMBCatAI::ViewObject() const {
  TMBCatView* v = catView.get();
  return v ? v->object_ptr() : nullptr;
}

TMBCatMotionHandler* TMBCatAI::MotionHandler() {
  if (!_motionHandler) _motionHandler = GetComponent<TMBCatMotionHandler>();
  return _motionHandler;
}

engine::Animation* TMBCatAI::Anim() const {
  return GetComponent<engine::Animation>();
}

engine::Collider* TMBCatAI::CatCollider() const {
  return GetComponent<engine::Collider>();
}

// Switching off hides a bubble at once. Switching on only sets the flag; a bubble comes back with
// a later show event, such as one from CheckState.
void TMBCatAI::SetEmotionAvailable(bool v) {
  _isEmotionAvailable = v;
  if (!v && _router) _router->evt_CatEmotionHide.Fire(this);
}

void TMBCatAI::SetDialogAvailable(bool v) {
  _isDialogAvailable = v;
  if (!v && _router) _router->evt_CatDialogHide.Fire(this);
}

bool TMBCatAI::IsDoOrder() const {
  return property && property->orderId != 0;
}

bool TMBCatAI::SetState(State s) {
  const bool changed = state != s;
  state = s;
  return changed;
}

// Available means that nothing else has a claim on the cat: no interaction, furniture, order,
// selection, suspension, gift, quest or reward, and no help entry under its catId. Without a
// social container that last test counts as passed.
bool TMBCatAI::IsInteractionAvailable() const {
  if (interactionPhase != InteractionPhase::None || !currentRoom.get() || workingFurniture.get())
    return false;
  if (!property || property->orderId != 0) return false;
  if (isSelected || isSuspended || !isInteractive) return false;
  if (property->IsDailyGift() || property->IsBusyWithQuest() || property->IsReadyToReward()) return false;
  TMBGameContextBinder* ctx = CatTeardown() ? nullptr : TMBGameContextBinder::instance();
  TMBGlobalSocialActivityContainer* social = ctx ? ctx->socialActivityContainer() : nullptr;
  return !social || !social->FindHelpFromItemId(property->catId);
}

// ---- the loop ----

void TMBCatAI::Update() {
  Tick(engine::Time::Current().delta_time());
}

// Nothing runs until the cat has a room and its animation, texture and accessories are loaded. An
// accumTimer below zero means the action has ended. The next queued action then enters in the same
// tick, but a chain composed by ThinkNextAction starts only on the following one.
void TMBCatAI::Tick(float deltaTime) {
  TMBCatView* view = catView.get();
  if (!currentRoom.get() || !isAnimationLoaded || !view || !view->IsTextureLoaded() || !view->IsAccLoaded())
    return;
  if (_currentAction) {
    _currentAction->Update(deltaTime);
    // The action's callbacks may have removed the cat. IsLive looks in the static set before
    // reading any member, so it can be asked even then.
    if (!IsLive(this)) return;
    // The update may also have reset the chain, which leaves no current action but sets the dirty
    // flag. The tick then goes on to start what was queued instead of returning.
    if (_currentAction && _currentAction->accumTimer < 0)
      _isDirtyActionChain = true;
    else if (!_isDirtyActionChain)
      return;
    if (TMBCatAction* done = _currentAction) {
      // Cleared before Exit, because a listener may reset the chain from there, as the end of
      // feeding does through RestoreOrder. Were the action still current, it would be exited and
      // returned to the pool twice.
      _currentAction = nullptr;
      done->Exit();
      if (!IsLive(this)) return;
      _catActionPool->ReturnAction(done);
    }
  } else {
    _isDirtyActionChain = true;
  }
  // While one of these flags is set no new action starts, though one already current still runs to
  // its end. A cat selected at work therefore keeps working.
  if (!isSelected && !isMiniGame && !isDragging && !isSuspended) {
    if (_actionChain.empty()) {
      ThinkNextAction();
    } else {
      // Taken off the chain before Enter, so a reset from inside Enter finds it in one place only
      // and returns it to the pool once.
      _currentAction = _actionChain.front();
      _actionChain.pop_front();
      _currentAction->Enter();
      if (!IsLive(this)) return;
    }
  }
  _isDirtyActionChain = false;
}

void TMBCatAI::ThinkNextAction() {
  // Composing for a piece of furniture moves the phase on from Assign, so the approach is queued
  // once and later calls choose free acts.
  if (interactionType != CAT_INTERACT_MAX && interactionPhase == InteractionPhase::Assign)
    ComposeInteractionReadyActionChain();
  else
    ChooseFreeAct();
}

// Gathers the acts ruled out by orders, rewards, interactions, the way point and the cool time,
// then lets the table draw among the rest for the cat's state.
void TMBCatAI::ChooseFreeAct() {
  using Act = TMBCat::ActType;
  _exceptActType.clear();
  if (property && property->orderId != 0) _exceptActType.insert(Act::UseAppliance);
  if (property && property->IsReadyToReward()) {
    _exceptActType.insert(Act::FloorChange);
    _exceptActType.insert(Act::UseAppliance);
  }
  if (interactionPhase != InteractionPhase::None) {
    _exceptActType.insert(Act::FloorChange);
    _exceptActType.insert(Act::UseAppliance);
  }
  TMBWayPoints* wp = RoomWayPoints();
  // Standing, idling and playing hold the way point, so they are ruled out while it is taken; the
  // cat can still walk elsewhere.
  const bool occupied = wp && wp->IsOccupied(wayPointIndex);
  if (occupied) {
    _exceptActType.insert(Act::Idle);
    _exceptActType.insert(Act::Stand);
    _exceptActType.insert(Act::Play);
  }
  if (TMBClock::GetSystemTime() < lastUseApplianceTime + useApplianceCoolTime)
    _exceptActType.insert(Act::UseAppliance);
  const TMBCatFreeActData* act = TMBMetaDataBinder::instance().catFreeActMetaData().ChooseAct(
      static_cast<int32_t>(state), _exceptActType, engine::Random::Value());
  // With nothing to choose, a zero delay fills the chain and the cat thinks again once it has
  // passed.
  if (!act) {
    AddDelayAction(0);
    return;
  }
  switch (act->type) {
    case Act::Stand:
    case Act::Idle:
    case Act::Play: {
      if (!occupied) {
        // The point is taken while composing, not when the motion starts, so another cat thinking
        // in the same frame already finds it occupied. The flag set on the action marks it as the
        // one holding the point.
        if (wp) wp->SetOccupied(wayPointIndex, true);
        std::string motion;
        if (!act->motions.empty())
          motion = act->motions[static_cast<size_t>(
              engine::Random::Range(0, static_cast<int>(act->motions.size())))];
        float time = act->Time();
        const TMBCatMetaData* kind = property ? property->CatData() : nullptr;
        // About one draw in ten replaces the chosen motion with the cat kind's own. A name that
        // begins with "Play" gets 10 seconds, any other name gets 0.
        if (kind && !kind->privateMotion.empty() && engine::Random::Value() <= 0.1f) {
          motion = kind->privateMotion;
          time = motion.rfind("Play", 0) == 0 ? 10.0f : 0.0f;
        }
        if (TMBCatAction* a = AddMotionAction(motion, time)) a->isOccupyWayPoint = true;
        break;
      }
      AddMoveAction(CalcNextWayPoint());
      break;
    }
    case Act::Roaming:
      AddMoveAction(CalcNextWayPoint());
      break;
    case Act::FloorChange:
      // The floor change may queue nothing, for instance when the chosen room is on the cat's own
      // floor. The move after it is queued either way, so the chain does not stay empty.
      ComposeMoveFloorActionChain(CalcNextFloor(), false);
      AddMoveAction(Vector3());
      break;
    default:
      break;
  }
}

// Drops everything the cat is doing or about to do and puts it on the nearest way point of its
// room. It must come before new actions are queued, since it would throw those away too. The
// working furniture and its phase stay as they are; callers that give up the work call
// ReleaseWorkingFurniture themselves.
void TMBCatAI::ResetActionChain() {
  if (TMBCatAction* a = _currentAction) {
    _currentAction = nullptr;
    // An action cut short must not report that it finished: without this, a broken-off hunt would
    // fire the success event. Exit still runs, so the strategy can undo what it set up on
    // entering.
    a->exitEvent = nullptr;
    a->Exit();
    _catActionPool->ReturnAction(a);
  }
  // Queued actions were never entered, so they go back without an Exit.
  for (TMBCatAction* a : _actionChain) _catActionPool->ReturnAction(a);
  _actionChain.clear();
  if (engine::Collider* c = CatCollider()) c->set_enabled(true);
  if (TMBWayPoints* wp = RoomWayPoints()) SetWayPoint(wp->GetNearestPointIndex(transform().position()));
  // Lets a tick that is in the middle of an action's update carry on to the next action.
  _isDirtyActionChain = true;
  if (TMBCatMotionHandler* h = MotionHandler()) h->StopMotion();
}

// The order of the tests is the priority, and the first match wins. A cat with both a quest and a
// reward shows the quest, and one at work shows nothing even if a daily gift waits. A cat whose
// cuid is 0 is left untouched.
void TMBCatAI::CheckState() {
  if (!property || property->cuid == 0 || !_router) return;
  using E = TMBCat::EmotionType;
  auto show = [this](E e) { _router->evt_CatEmotionShow.Fire(this, static_cast<TMBCat_EmotionType>(e)); };
  if (property->IsBusyWithQuest())
    show(E::NewQuest);
  else if (IsDoOrder() && workingPhase == WorkingPhase::Working)
    _router->evt_CatEmotionHide.Fire(this);
  else if (property->IsReadyToReward())
    show(E::Reward);
  else if (property->IsDailyGift())
    show(E::DailyGift);
  else if (IsDoOrder() && workingPhase == WorkingPhase::Move)
    show(E::Hobby);
  else if (interactionPhase == InteractionPhase::Ready)
    show(E::Interaction);
  else if (property->IsConcertAvailable())
    show(E::Concert);
  else
    _router->evt_CatEmotionHide.Fire(this);
}

// The first clip cuts in at once and the second waits until the others are done. They play outside
// the action chain, so callers set a flag that keeps Tick from starting an action over them.
void TMBCatAI::PlayNowThenQueue(const std::string& first, const std::string& then) {
  engine::Animation* anim = Anim();
  if (!anim) return;
  anim->PlayQueued(first, engine::QueueMode::kPlayNow);
  anim->PlayQueued(then, engine::QueueMode::kCompleteOthers);
}

// Every awake cat hears this event, so selecting one cat unselects the others.
void TMBCatAI::Evt_CatSelected(TMBCatAI* cat) {
  if (cat == this)
    Select();
  else
    Unselect();
}

void TMBCatAI::Select() {
  if (isSelected) return;
  isSelected = true;
  // A cat walking to work or working keeps its chain and gets only the highlight; a cat with no
  // work stops and turns to the front.
  if (workingPhase == WorkingPhase::None) {
    ReleaseWorkingFurniture();
    ResetActionChain();
    // Must follow the reset, which snaps the cat to a way point and would undo the step forward.
    // Seek restores the depth when the cat next walks.
    transform().set_position(transform().position() + Vector3(0, 0, 1.0f));
    LookTo(Vector3(0, 0, 1));
    PlayNowThenQueue("C_Select", "C_SelectIdle");
    if (_router) _router->evt_CatEmotionHide.Fire(this);
  }
  if (TMBCatView* v = catView.get()) v->ApplySelectedEffect();
}

void TMBCatAI::Unselect() {
  if (!isSelected) return;
  isSelected = false;
  if (TMBCatView* v = catView.get()) v->ApplyDefalultEffect();
}

// A second call to suspend is ignored, even with another type, so the first pose stays. Lifting
// the suspension only clears the flag; the next tick thinks up a new chain.
void TMBCatAI::Suspend(bool on, SuspendType type) {
  if (!on) {
    isSuspended = false;
    return;
  }
  if (isSuspended) return;
  isSuspended = true;
  ReleaseWorkingFurniture();
  ResetActionChain();
  LookTo(Vector3(0, 0, 1));
  if (type == SuspendType::Quest)
    PlayNowThenQueue("C_Quest", "C_Quest");
  else
    PlayNowThenQueue("C_Select", "C_SelectIdle");
}

void TMBCatAI::MiniGame(bool on) {
  if (!on) {
    isMiniGame = false;
    RestoreAvailability();
    return;
  }
  isMiniGame = true;
  SetDialogAvailable(false);
  SetEmotionAvailable(false);
  ReleaseWorkingFurniture();
  ResetActionChain();
  // The reset above has just put the cat back on its way point, so in a room with way points
  // repeated calls do not add up their steps.
  transform().set_position(transform().position() + Vector3(0, 0, 2.5f));
  LookTo(Vector3(0, 0, 1));
  PlayNowThenQueue("C_Select", "C_SelectIdle");
}

// ---- the chain ----

TMBCatAction* TMBCatAI::AddAction(StrategyType type) {
  TMBCatAction* a = _catActionPool->PopAction();
  if (!a) return nullptr;
  a->owner = this;
  // The game context's provider; the shared table serves a cat made before the context has one.
  TMBGlobalCatActionStrategyProvider* provider = TMBGlobalCatActionStrategyProvider::Context();
  a->strategy = provider ? provider->GetStrategy(type) : TMBGlobalCatActionStrategyProvider::Strategy(type);
  _actionChain.push_back(a);
  return a;
}

TMBCatAction* TMBCatAI::AddAnimAction(const std::string& clip, float time) {
  TMBCatAction* a = AddAction(StrategyType::Anim);
  if (a) {
    a->motionName = clip;
    a->time = time;
  }
  return a;
}

TMBCatAction* TMBCatAI::AddMotionAction(const std::string& motion, float time) {
  TMBCatAction* a = AddAction(StrategyType::Motion);
  if (a) {
    a->motionName = motion;
    a->time = time;
  }
  return a;
}

TMBCatAction* TMBCatAI::AddMoveAction(Vector3 target) {
  TMBCatAction* a = AddAction(StrategyType::Move);
  if (a) a->targetPosition = target;
  return a;
}

// One half of a floor change: it lasts a second, takes no touch and keeps both bubbles away.
TMBCatAction* TMBCatAI::AddMoveFloorAction() {
  TMBCatAction* a = AddAction(StrategyType::MoveFloor);
  if (a) {
    a->time = 1;
    a->isEmotionAvailable = false;
    a->isDialogAvailable = false;
    a->isIgnoreTouch = true;
  }
  return a;
}

TMBCatAction* TMBCatAI::AddDropAction(Vector3 target) {
  TMBCatAction* a = AddAction(StrategyType::Drop);
  if (a) {
    a->targetPosition = target;
    a->time = 0.2f;
    a->isIgnoreTouch = true;
  }
  return a;
}

TMBCatAction* TMBCatAI::AddDelayAction(float time) {
  TMBCatAction* a = AddAction(StrategyType::Delay);
  if (a) a->time = time;
  return a;
}

TMBCatAction* TMBCatAI::AddWorkAction(float time) {
  TMBCatAction* a = AddAction(StrategyType::Work);
  if (a) {
    a->time = time;
    a->isEmotionAvailable = true;
    a->isDialogAvailable = false;
  }
  return a;
}

TMBCatAction* TMBCatAI::AddOrderAction() {
  TMBCatAction* a = AddAction(StrategyType::Order);
  if (a) a->isIgnoreTouch = true;
  return a;
}

// ---- way points and walking ----

TMBWayPoints* TMBCatAI::RoomWayPoints() const {
  return CatWayPointsOf(currentRoom.get());
}

// An index outside the room's points changes nothing and gives false, which SetRoom uses to fall
// back on the room's own position.
bool TMBCatAI::SetWayPoint(int32_t index) {
  TMBWayPoints* wp = RoomWayPoints();
  if (!wp || index < 0 || index >= wp->GetPointCnt()) return false;
  transform().set_position(wp->GetPoint(index));
  wayPointIndex = index;
  return true;
}

void TMBCatAI::SetRoom(TMBTreeRoom* room, int32_t index) {
  currentRoom = room;
  targetRoom = nullptr;
  // The old index belongs to the previous room's points. It stays -1 if the new index is refused,
  // so it is never read against the wrong room.
  wayPointIndex = -1;
  if (!room) return;
  if (!SetWayPoint(index)) transform().set_position(room->transform().position());
}

void TMBCatAI::SnapToNearestWayPoint() {
  if (TMBWayPoints* wp = RoomWayPoints()) SetWayPoint(wp->GetNearestPointIndex(transform().position()));
}

Vector3 TMBCatAI::CalcNextWayPoint() const {
  return CalcNextWayPoint(-1);
}

Vector3 TMBCatAI::CalcNextWayPoint(int32_t r) const {
  TMBWayPoints* wp = RoomWayPoints();
  // Without points the target is the cat's own place, for which Seek gives a travel time of zero.
  if (!wp || wp->GetPointCnt() == 0) return transform().position();
  const int32_t n = wp->GetPointCnt();
  if (r < 0) r = engine::Random::Range(0, n);
  // The draw counts down over the points, and passing the cat's own point costs nothing. With 4
  // points, own index 1 and r = 2, r reads 2, 1, 1, 0 and point 3 is returned. If r has not run
  // out by the end, point 0 is.
  for (int32_t i = 0; i < n; ++i) {
    if (r <= 0) return wp->GetPoint(i);
    if (i != wayPointIndex) --r;
  }
  return wp->GetPoint(0);
}

TMBTreeRoom* TMBCatAI::CalcNextFloor() const {
  TMBTree* tree = house::CurrentTree();
  if (!tree || tree->rooms.empty()) return nullptr;
  const int32_t own = CatFloorOf(currentRoom.get());
  auto eligible = [own](const TMBTreeRoom* r) { return r && !r->locked() && CatFloorOf(r) != own; };
  int count = 0;
  for (const TMBTreeRoom* r : tree->rooms) count += eligible(r) ? 1 : 0;
  // Each unlocked room on another floor weighs 1, the others 0. With three eligible rooms and a
  // draw of 0.5, rest starts at 1.5, the first eligible room brings it to 0.5 and the second is
  // returned.
  float rest = static_cast<float>(count) * engine::Random::Value();
  for (TMBTreeRoom* r : tree->rooms) {
    const float w = eligible(r) ? 1.0f : 0.0f;
    if (w > rest) return r;
    rest -= w;
  }
  // Reached when no room is eligible. ComposeMoveFloorActionChain refuses the result if it lies on
  // the cat's own floor.
  return tree->rooms.front();
}

void TMBCatAI::LookTo(Vector3 direction) {
  // A zero vector gives no direction to face, so the cat keeps its rotation.
  if (direction.SqrMagnitude() <= 0) return;
  transform().set_rotation(engine::Quaternion::LookRotation(direction, Vector3(0, 1, 0)));
}

float TMBCatAI::Seek(Vector3 target) {
  if (TMBWayPoints* wp = RoomWayPoints(); wp && wayPointIndex >= 0 && wayPointIndex < wp->GetPointCnt()) {
    Vector3 p = transform().position();
    // Takes back any earlier shift in depth, from a selection or the last walk, before the
    // direction is measured; otherwise the shifts would add up.
    p.z = wp->GetPoint(wayPointIndex).z;
    transform().set_position(p);
  }
  const Vector3 d = target - transform().position();
  const float distance = d.Magnitude();
  moveDirection = distance <= 0.00001f ? Vector3() : d / distance;
  if (moveDirection == Vector3()) return 0;
  LookTo(moveDirection);
  // Cats walking left and right get different depths, so those that meet pass on separate lanes.
  // The shift comes after distance and direction are measured and affects neither. A slanted walk
  // gets no shift.
  if (CatSameDir(moveDirection, Vector3(-1, 0, 0)))
    transform().set_position(transform().position() + Vector3(0, 0, -0.75f));
  else if (CatSameDir(moveDirection, Vector3(1, 0, 0)))
    transform().set_position(transform().position() + Vector3(0, 0, -1.25f));
  return moveSpeedFactor != 0 ? std::fabs(distance / moveSpeedFactor) : 0.0f;
}

void TMBCatAI::Move(float timeStep) {
  Move(timeStep, moveSpeedFactor);
}

// Knows no target: the cat goes on along moveDirection for as long as this is called, so the
// caller has to stop in time.
void TMBCatAI::Move(float timeStep, float speed) {
  transform().set_position(transform().position() + moveDirection * timeStep * speed);
}

// Appends the way to another floor: walk to the stair, a floor action, a second's pause, another
// floor action. The start event hangs on entering the first floor action and the end event on
// leaving the second, so a listener sees the change as one piece. For no target or the same floor
// nothing is queued.
void TMBCatAI::ComposeMoveFloorActionChain(TMBTreeRoom* target, bool ignoreTouch) {
  if (!target || CatFloorOf(target) == CatFloorOf(currentRoom.get())) return;
  TMBWayPoints* wp = RoomWayPoints();
  if (!wp || !wp->HasStairPoint()) {
    // A room without a stair: the cat goes over at once, without the climb.
    currentRoom = target;
    return;
  }
  // The current room stays the old one here, because the cat first walks to that room's stair.
  targetRoom = target;
  if (TMBCatAction* a = AddMoveAction(wp->stairPoint)) a->isIgnoreTouch = ignoreTouch;
  if (TMBCatAction* a = AddMoveFloorAction())
    a->enterEvent = _router ? &_router->evt_CatFloorChangeStart : nullptr;
  if (TMBCatAction* a = AddDelayAction(1)) {
    a->isIgnoreTouch = ignoreTouch;
    a->isEmotionAvailable = false;
    a->isDialogAvailable = false;
  }
  if (TMBCatAction* a = AddMoveFloorAction())
    a->exitEvent = _router ? &_router->evt_CatFloorChangeEnd : nullptr;
}

// Ignores depth, which the walking lanes and the step forward on selection alter without moving
// the cat within the house.
float TMBCatAI::GetDistance(Vector3 position) const {
  const Vector3 p = transform().position();
  return engine::Vector2::Distance(engine::Vector2(p.x, p.y), engine::Vector2(position.x, position.y));
}

// Keeps a cat from running into one ahead that walks the same way: it drops to 0.3 below the
// other's speed, so behind a cat at 1.0 it walks at 0.7. The dot product is positive only for the
// one behind, so the leader keeps its speed. Cats with working furniture are left out.
void TMBCatAI::OnTriggerStay(engine::Collider& other) {
  if (moveDirection == Vector3() || !other.object().CompareTag("Cat")) return;
  TMBCatAI* o = other.object().GetComponent<TMBCatAI>();
  if (!o || o == this || workingFurniture.get() || o->workingFurniture.get()) return;
  if (!(moveDirection == o->moveDirection)) return;
  const Vector3 to = (o->transform().position() - transform().position()).Normalized();
  if (Vector3::Dot(transform().forward(), to) <= 0) return;
  // The walking time was worked out for the old speed and has to be found again.
  isRequireSeek = true;
  moveSpeedFactor = o->moveSpeedFactor - 0.3f;
}

void TMBCatAI::OnTriggerExit(engine::Collider& other) {
  if (moveDirection == Vector3() || !other.object().CompareTag("Cat")) return;
  TMBCatAI* o = other.object().GetComponent<TMBCatAI>();
  if (!o || workingFurniture.get() || o->workingFurniture.get()) return;
  isRequireSeek = true;
  moveSpeedFactor = moveSpeedFactor_Normal;
}

// ---- drag ----

void TMBCatAI::DragStart() {
  isDragging = true;
  ReleaseWorkingFurniture();
  ResetActionChain();
  LookTo(Vector3(0, 0, 1));
  if (engine::Animation* anim = Anim()) {
    anim->CrossFadeQueued("C_DragAngDrop_In", 0.3f, engine::QueueMode::kPlayNow);
    for (const char* loop : {"C_DragAngDrop_Loop01", "C_DragAngDrop_Loop02"}) {
      auto clip = anim->GetClip(loop);
      const float len = clip ? clip->length() : 0.0f;
      float queued = 0;
      // Queues each loop until its copies fill at least 5 seconds: a clip of 2 seconds is queued
      // three times, for 2, 4 and then 6. A missing or empty clip has length 0 and is tried once,
      // which keeps the loop from running forever.
      do {
        if (!anim->CrossFadeQueued(loop, 0.3f, engine::QueueMode::kCompleteOthers)) break;
        queued += len;
      } while (queued < 5.0f && len > 0);
    }
  }
  TMBWorldSound::Play("Sounds/sfx/SFX_Cat_DragUp");
}

// Also lifts a suspension. The cat joins the closest floor room, or keeps its room if none is
// found.
void TMBCatAI::DragEnd() {
  isDragging = false;
  isSuspended = false;
  if (TMBTree* tree = house::CurrentTree())
    if (TMBTreeRoom* room = tree->FindClosestRoom(transform().position(), ROOM_PARTTYPE_FLOOR, nullptr))
      currentRoom = room;
  TMBWayPoints* wp = RoomWayPoints();
  if (!wp) return;
  // Only the index is set, not the position: the drop action carries the cat from where it was let
  // go to the point. SetWayPoint would move it there at once.
  wayPointIndex = wp->GetNearestPointIndex(transform().position());
  if (TMBCatAction* a = AddDropAction(wp->GetPoint(wayPointIndex)))
    a->exitEvent = _router ? &_router->evt_CatDragEnded : nullptr;
}

// ---- tutorial ----

TMBCatAI* TMBCatTutorial::Cat() {
  if (!_cat.get()) _cat = GetComponent<TMBCatAI>();
  return _cat.get();
}

void TMBCatTutorial::StandBy() {
  if (TMBCatAI* c = Cat()) {
    c->Suspend(true, TMBCatAI::SuspendType::Normal);
    c->Interactive(false);
  }
}

void TMBCatTutorial::ReleaseStandBy() {
  // Lifts only the suspension; the cat becomes interactive again when this component is destroyed.
  if (TMBCatAI* c = Cat()) c->Suspend(false);
}

void TMBCatTutorial::OnDestroy() {
  // Uses the remembered cat without looking for one, so nothing is undone if the tutorial never
  // touched a cat.
  if (TMBCatAI* c = _cat.get()) {
    c->Suspend(false);
    c->Interactive(true);
  }
}

}  // namespace tmb

// A cat's purposeful work: orders at appliances, interactions assigned by the interaction controller,
// feeding, and the speech lines it says while it plays and works.

namespace tmb {

using engine::Vector3;

namespace {

// Prefers the room the piece is attached to and falls back on the room number in its saved map
// position. Gives null when there is no tree or neither source is there, which callers treat as
// standing in no room.
TMBTreeRoom* CatOrderRoomOf(TMBFurnitureBase* f) {
  if (!f) return nullptr;
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* attached = f->deployment.attachedRoom.get();
  if (tree && attached && attached->property) return tree->GetRoom(attached->property->floorNum);
  if (tree && f->property) return tree->GetRoom(f->property->map.RoomNum());
  return nullptr;
}

Vector3 CatNearestPointTo(TMBTreeRoom* room, Vector3 at) {
  auto* wp = room ? dynamic_cast<TMBWayPoints*>(room->wayPoints) : nullptr;
  return wp ? wp->GetNearestPoint(at) : at;
}

// The clock that decides what is left of an order: the server's, as the device sees it.
double CatServerNow() {
  return TMBClock::GetServerTime();
}

}  // namespace

// ---- orders ----

void TMBCatAI::DoOrder(TMBFurnitureBase* furniture, int32_t orderId, int32_t buffItemId,
                       double orderEndTime) {
  if (!furniture || !property) return;
  // The property is filled before anything is composed or announced, because IsDoOrder and the
  // listeners of the start event go by it.
  property->orderId = orderId;
  property->orderBuffItemId = buffItemId;
  property->SetCoolTimeEnd(orderEndTime);
  ResetActionChain();
  ComposeWorkActionChain(furniture, false);
  if (_router) _router->evt_CatOrderStarted.Fire(this);
}

// Appends the work to the chain, so callers reset the chain first. With atOnce the cat is put
// beside the piece and counts as working straight away; otherwise it changes floor and walks
// there, deaf to touch.
void TMBCatAI::ComposeWorkActionChain(TMBFurnitureBase* furniture, bool atOnce) {
  if (!furniture) return;
  TMBTreeRoom* room = CatOrderRoomOf(furniture);
  if (!room) return;
  // Claimed only once the room is known, so a piece that cannot be reached is not marked as in
  // use.
  SetWorkingFurniture(furniture);
  const Vector3 at = furniture->transform().position();
  if (atOnce) {
    currentRoom = room;
    workingPhase = WorkingPhase::Working;
    if (TMBWayPoints* wp = RoomWayPoints()) SetWayPoint(wp->GetNearestPointIndex(at));
  } else {
    workingPhase = WorkingPhase::Move;
    ComposeMoveFloorActionChain(room, true);
    if (TMBCatAction* a = AddMoveAction(CatNearestPointTo(room, at))) a->isIgnoreTouch = true;
  }
  AddWorkAction(0);
  AddAnimAction("C_Finish", 0);
}

void TMBCatAI::SetWorkingFurniture(TMBFurnitureBase* furniture) {
  workingFurniture = furniture;
  // RestoreOrder reads this mark to tell a free piece from a busy one; ReleaseWorkingFurniture
  // takes it off.
  if (furniture) furniture->isWorking = true;
}

void TMBCatAI::ReleaseWorkingFurniture() {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f) return;
  if (ITMBCatUseAppliance* use = f->UseAppliance()) use->EnableProps();
  f->isWorking = false;
  if (TMBCatView* v = catView.get()) {
    v->ClearEffects();
    v->ClearProps();
  }
  workingPhase = WorkingPhase::None;
  if (_router) _router->evt_CatWorkingCompleted.Fire(this, f);
  if (isSelected && _router) _router->evt_SkyTouched.Fire();
  // Cleared last, so listeners of the completed event can still find the piece through the cat.
  workingFurniture = nullptr;
}

void TMBCatAI::AdjustWorkingPosition() {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f) return;
  const Vector3 at = f->transform().position();
  if (TMBWayPoints* wp = RoomWayPoints()) SetWayPoint(wp->GetNearestPointIndex(at));
  // Overrides the position SetWayPoint has just set; that call is there for the index, from which
  // the cat walks on afterwards.
  transform().set_position(at + workingPositionOffset);
}

// Plays the work in stretches and calls itself for what is left. With 150 seconds it plays 60,
// then 60, then 30, after which rest is 0 and it stops. Each stretch runs the whole method again,
// so position, appliance and spoken line are renewed as well.
void TMBCatAI::StartWorkMotion(float timeLeft) {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f || timeLeft <= 0) return;
  ITMBCatUseAppliance* use = f->UseAppliance();
  if (use) {
    use->DisableProps();
    use->Use(property ? property->cuid : 0);
  }
  AdjustWorkingPosition();
  std::string motion = use ? use->GetMotionName() : std::string();
  // The motion of an order's row takes precedence over the appliance's own.
  if (IsDoOrder())
    if (const TMBCatOrderMetaData* row =
            TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(property->orderId))
      motion = row->motionName;
  const float stretch = std::min(timeLeft, TMBGlobalCatActionStrategyProvider::workMotionRepeatDuration);
  if (showLines) ShowLines(motion, timeLeft);
  TMBCatMotionHandler* h = MotionHandler();
  if (!h) return;
  const float rest = timeLeft - stretch;
  auto self = engine::ObjectRef<TMBCatAI>(this);
  // The callback may come after the cat is gone or has left its work. It therefore holds a
  // reference that can turn null and checks the phase before it starts another stretch.
  h->ProceedMotion(motion, stretch, [self, rest] {
    if (TMBCatAI* cat = self.get(); cat && rest > 0 && cat->workingPhase == WorkingPhase::Working)
      cat->StartWorkMotion(rest);
  });
}

void TMBCatAI::FinishOrder(double finishTime) {
  if (!property) return;
  // Server time throughout: a finish time ahead of the server's clock becomes the server's now.
  const double now = CatServerNow();
  // Keeps the end at least half a second in the past. At server time 1000, a finish time of 1000.2
  // becomes 999.5, while 990 stays as it is.
  if (now < finishTime + 0.5) finishTime = now - 0.5;
  property->SetCoolTimeEnd(finishTime);
  ResetActionChain();
  AddAnimAction("C_Finish", 0);
  // Comes after the new end time is stored, so the bubble is chosen from the finished order. The
  // orderId is kept, unlike in CancelOrder.
  CheckState();
}

void TMBCatAI::CancelOrder() {
  if (property) {
    property->orderId = 0;
    property->orderBuffItemId = 0;
    property->SetCoolTimeEnd(0);
  }
  ResetActionChain();
}

void TMBCatAI::RestoreOrder() {
  if (!currentRoom.get()) return;
  // Gives up the cat's own piece first, so the search below finds it free and can pick it again.
  ReleaseWorkingFurniture();
  ResetActionChain();
  if (!property || !property->IsWorking()) return;
  const TMBCatOrderMetaData* row =
      TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(property->orderId);
  if (!row) return;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return;
  // Of several pieces of the order's kind, one no other cat works at: two cats never share a piece.
  TMBFurnitureBase* first = nullptr;
  for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_APPLIANCE)) {
    if (!TMBFurnitureBase::IsLive(f) || !f->property || f->property->id != row->applianceId) continue;
    if (!f->isWorking) {
      ComposeWorkActionChain(f, true);
      return;
    }
    // Remembered for the case that all pieces of the kind are busy: with A and B both in use, the
    // cat goes to A.
    if (!first) first = f;
  }
  if (first) ComposeWorkActionChain(first, true);
}

// For furniture that was moved while a cat is bound to it. A cat on its way gets a new route, and
// one at work is shifted along without breaking its action. With no working phase the tie is
// dropped.
void TMBCatAI::ReTargetFurniture() {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f) return;
  switch (workingPhase) {
    case WorkingPhase::Move:
      ResetActionChain();
      ComposeWorkActionChain(f, false);
      break;
    case WorkingPhase::Working:
      if (TMBTreeRoom* room = CatOrderRoomOf(f)) currentRoom = room;
      AdjustWorkingPosition();
      break;
    case WorkingPhase::None:
      ReleaseWorkingFurniture();
      ResetActionChain();
      break;
  }
}

double TMBCatAI::GetRemainWorkingTime() const {
  TMBFurnitureBase* f = workingFurniture.get();
  const TMBFurnitureFarmProperty* farm =
      f && f->property && f->property->type == FURNITURE_TYPE_FARM ? f->property->Farm() : nullptr;
  if (!farm) return 0;
  // The first slot with a cool time decides. That time is a moment on the server's clock: 1100 at
  // server time 1040 leaves 60 seconds, and a moment already past gives 0.
  for (const auto& slot : farm->slots)
    if (slot && slot->coolTime > 0) return std::max(0.0, slot->coolTime - CatServerNow());
  return 0;
}

TMBFurnitureBase* TMBCatAI::GetDesireControlAppliance(int32_t desireType) const {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return nullptr;
  TMBFurnitureBase* found = nullptr;
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_DESIRE)) {
    const TMBDesireMetaData* row = f && f->property ? items.GetDesireData(f->property->id) : nullptr;
    // There is no early exit, so of several matching pieces the last one is returned.
    if (row && static_cast<int32_t>(row->desireType) == desireType) found = f;
  }
  return found;
}

// ---- interactions ----

void TMBCatAI::AssignInteraction(CatInteractType type, TMBFurnitureBase* target, int32_t feedId) {
  interactionFurniture = target;
  interactionType = type;
  interactionFeedId = feedId;
  interactionPhase = InteractionPhase::Assign;
}

void TMBCatAI::ComposeInteractionReadyActionChain() {
  TMBFurnitureBase* f = interactionFurniture.get();
  if (!f) {
    if (TMBCatAction* a = AddDelayAction(0))
      a->enterEvent = _router ? &_router->evt_CatInteractionReachedTarget : nullptr;
    return;
  }
  TMBTreeRoom* room = CatOrderRoomOf(f);
  if (!room) {
    // Furniture that stands in no room of the house: the interaction fails so that its slot resets.
    if (TMBCatAction* a = AddDelayAction(0))
      a->enterEvent = _router ? &_router->evt_CatInteractionFailed : nullptr;
    // Leaving Assign keeps ThinkNextAction from composing the same failure again.
    interactionPhase = InteractionPhase::Interaction;
    return;
  }
  interactionPhase = InteractionPhase::Move;
  ComposeMoveFloorActionChain(room, false);
  const Vector3 near = CatNearestPointTo(room, f->transform().position());
  TMBCatAction* last = nullptr;
  // The reached event hangs on entering the last action. For hiding and hunting that is the wait
  // after the walk, so it fires on arrival, and the wait lasts at most interactionLimitTime.
  switch (interactionType) {
    case CAT_INTERACT_TYPE_HIDE:
      AddMoveAction(near);
      last = AddDelayAction(interactionLimitTime);
      if (last) last->isHide = true;
      break;
    case CAT_INTERACT_TYPE_HUNTING:
      AddMoveAction(near);
      last = AddAnimAction("C_Catch_Ready", interactionLimitTime);
      break;
    default:
      last = AddMoveAction(Vector3());
      break;
  }
  if (last) last->enterEvent = _router ? &_router->evt_CatInteractionReachedTarget : nullptr;
}

void TMBCatAI::ReadyInteraction() {
  TMBFurnitureBase* f = interactionFurniture.get();
  // The decoration a cat hides at takes no touch until ReleaseInteraction lifts the mark.
  if (f && interactionType == CAT_INTERACT_TYPE_HIDE && house::IsDecoration(f)) f->isDonTouchMe = true;
  interactionRoom = currentRoom.get();
  interactionPhase = InteractionPhase::Ready;
  CheckState();
  if (_router) _router->evt_CatInteractionReady.Fire(this);
}

// Ends the wait and plays the interaction itself. Success is reported only from the exit of the
// closing action, and since a reset removes exit events, an interaction broken off midway does not
// count as succeeded.
bool TMBCatAI::DoInteraction() {
  interactionPhase = InteractionPhase::Interaction;
  ReleaseWorkingFurniture();
  ResetActionChain();
  TMBCatActionEvent* succeeded = _router ? &_router->evt_CatInteractionSucceeded : nullptr;
  // Shared by the single-motion kinds; it accepts the null that an exhausted pool gives.
  auto mainFlags = [succeeded](TMBCatAction* a, bool dialog) {
    if (!a) return;
    a->isEmotionAvailable = false;
    a->isDialogAvailable = dialog;
    a->isIgnoreTouch = true;
    a->exitEvent = succeeded;
  };
  switch (interactionType) {
    case CAT_INTERACT_TYPE_HUNTING:
      mainFlags(AddMotionAction("Interaction_Hunting", 4), false);
      break;
    case CAT_INTERACT_TYPE_HIDE:
      if (engine::SceneObject* v = ViewObject()) v->SetActive(true);
      mainFlags(AddMotionAction("Interaction_Hide", 0), true);
      break;
    case CAT_INTERACT_TYPE_HUNGRY: {
      TMBGlobalInventory* inv = house::Inventory();
      // The feed must still be in the inventory at this moment, otherwise a short delay ends in
      // the failed event. It is only looked up here, not taken.
      if (inv && inv->GetItemUsingItemId(interactionFeedId)) {
        const char* motion = interactionFeedId == 2000001   ? "Interaction_Hungry_Fish"
                             : interactionFeedId == 2000002 ? "Interaction_Hungry_Crab"
                             : interactionFeedId == 2010003 ? "Interaction_Hungry_Wheat"
                             : interactionFeedId == 2020001 ? "Interaction_Hungry_Bread"
                                                            : "";
        mainFlags(AddMotionAction(motion, 0), false);
      } else if (TMBCatAction* a = AddDelayAction(0.1f)) {
        a->exitEvent = _router ? &_router->evt_CatInteractionFailed : nullptr;
      }
      break;
    }
    case CAT_INTERACT_TYPE_THIRSTY:
    case CAT_INTERACT_TYPE_DEFECATION: {
      TMBFurnitureBase* f = interactionFurniture.get();
      TMBTreeRoom* room = CatOrderRoomOf(f);
      if (!room) {
        // The appliance left the rooms since the cat got ready: the wish fails and its slot resets.
        if (TMBCatAction* a = AddDelayAction(0))
          a->exitEvent = _router ? &_router->evt_CatInteractionFailed : nullptr;
        break;
      }
      SetWorkingFurniture(f);
      workingPhase = WorkingPhase::Move;
      ComposeMoveFloorActionChain(room, true);
      if (TMBCatAction* a = AddMoveAction(CatNearestPointTo(room, f->transform().position()))) {
        a->isEmotionAvailable = false;
        a->isIgnoreTouch = true;
      }
      // Thirst and relief work for a fixed 5 seconds. Success waits for the clip after that, not
      // for the work.
      if (TMBCatAction* a = AddWorkAction(5)) a->isDialogAvailable = true;
      if (TMBCatAction* a = AddAnimAction("C_Finish", 0)) {
        a->isIgnoreTouch = true;
        a->isEmotionAvailable = false;
        a->exitEvent = succeeded;
      }
      break;
    }
    default:
      break;
  }
  if (_router) _router->evt_CatEmotionHide.Fire(this);
  return true;
}

// Must read the type and the furniture before they are cleared, or the decoration would stay
// untouchable. CAT_INTERACT_MAX stands for no interaction, which is what ThinkNextAction tests.
void TMBCatAI::ReleaseInteraction() {
  TMBFurnitureBase* f = interactionFurniture.get();
  if (interactionType == CAT_INTERACT_TYPE_HIDE && f && house::IsDecoration(f)) f->isDonTouchMe = false;
  interactionRoom = nullptr;
  interactionFurniture = nullptr;
  interactionPhase = InteractionPhase::None;
  interactionType = CAT_INTERACT_MAX;
  interactionFeedId = 0;
  if (_router) _router->evt_CatEmotionHide.Fire(this);
}

bool TMBCatAI::Feed() {
  // The running action's motion name tells that the cat is already eating; a second call then
  // changes nothing and gives false.
  if (_currentAction && _currentAction->motionName == "TimeQuest_Feed") return false;
  ResetActionChain();
  // The sound controller's feeding clip.
  TMBWorldSound::PlayClip(13);
  if (TMBCatAction* a = AddMotionAction("TimeQuest_Feed", 0)) {
    a->isEmotionAvailable = false;
    a->isDialogAvailable = false;
    a->isIgnoreTouch = true;
    a->exitEvent = _router ? &_router->evt_CatFeedActionFinished : nullptr;
  }
  return true;
}

void TMBCatAI::Evt_CatFeedActionFinished(TMBCatAI* cat) {
  // The event reaches all cats, so each one answers only for its own catId.
  if (!IsLive(cat) || !cat->property || !property || cat->property->catId != property->catId) return;
  // Feeding wiped the chain, so a cat with an order still running is put back to work before
  // completion is requested.
  RestoreOrder();
  if (_router) _router->evt_ReqTimeQuestComplete.Fire(cat);
}

void TMBCatAI::Evt_FocusedCatTalkFinished(TMBCatAI* cat) {
  if (!IsLive(cat) || !cat->property || !property || cat->property->catId != property->catId) return;
  RestoreOrder();
}

// ---- lines ----

bool TMBCatAI::LineEligible(const TMBCatLinesProbMetaData& row) const {
  const std::string& name = row.name;
  if (name == "deco_good" || name == "deco_bad") {
    TMBTree* tree = house::CurrentTree();
    TMBTreeRoom* room = currentRoom.get();
    if (!tree || !room || tree->unlockedRoomCount() < 3) return false;
    const int32_t points = room->GetDecoPoint();
    const auto& constants = TMBMetaDataBinder::instance().constTableMetaData();
    // Both bounds are strict, so a room whose points lie between them, or exactly on one, gets
    // neither line.
    return name == "deco_good" ? points > constants.GetConstantInt("DECO_GOOD_PER_ROOM")
                               : points < constants.GetConstantInt("DECO_BAD_PER_ROOM");
  }
  if (name == "longtime") {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    TMBGlobalUserInfo* info = b ? b->UserInfo() : nullptr;
    if (!info) return false;
    const double logout = info->MyInfo.LastLogoutTime();
    if (logout == 0) return false;
    // Three days in whole hours, compared as a span: the server's times may be anything, and a wild one
    // converted to hours would not fit.
    return info->MyInfo.LoginTime() - logout >= 72.0 * 3600;
  }
  if (name.rfind("sleep_", 0) == 0) {
    const int hour = TMBClock::LocalNow().Hour();
    // The span crosses midnight, hence "or": 23, 0 and 5 pass, 6 and 22 do not. The hour is the
    // local one.
    return hour >= 23 || hour < 6;
  }
  return true;
}

// Says one line that fits the motion, unless an emotion bubble is up or a quest or reward is
// waiting. Rows that pass LineEligible are drawn by weight; the winner's name then selects the
// text from the cat kind's own lines. A missing row or an empty text ends it silently.
void TMBCatAI::ShowLines(const std::string& motionName, float time) {
  TMBCatView* view = catView.get();
  if (view)
    if (TMBUICatEmotion* e = view->uiEmotion.get(); e && e->IsShown()) return;
  if (!property || property->IsBusyWithQuest() || property->IsReadyToReward()) return;
  const int32_t kind = view && view->property ? view->property->catId : property->catId;
  const TMBGlobalCatLinesMetaData& lines = TMBMetaDataBinder::instance().catLinesMetaData();
  const TMBCatLinesMetaData* own = lines.GetLinesData(kind);
  if (!own) return;
  const TMBCatMotionData* motion = TMBMetaDataBinder::instance().catMotionMetaData().GetData(motionName);
  if (!motion) return;
  _linesCandidates.clear();
  for (const TMBCatLinesProbMetaData* row : lines.GetLinesProbData(motion->linesType))
    if (row && LineEligible(*row)) _linesCandidates.push_back(row);
  if (_linesCandidates.empty()) return;
  const int index = TMBWeightedDraw(
      _linesCandidates, [](const TMBCatLinesProbMetaData* r) { return r->prob; }, engine::Random::Value());
  // A negative index from the draw falls back to the first candidate; the list is known not to be
  // empty here.
  const TMBCatLinesProbMetaData* winner = _linesCandidates[static_cast<size_t>(std::max(index, 0))];
  const std::string text = own->GetLines(winner->name);
  if (text.empty()) return;
  if (_router)
    _router->evt_CatDialogShow.Fire(this, text, motion->linesShowTime != 0 ? motion->linesShowTime : time);
}

}  // namespace tmb
