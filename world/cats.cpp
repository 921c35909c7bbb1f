/*
 * Runs a cat as a queue of pooled actions. Tick updates the current action, returns it to the pool
 * when it is over, then enters the next one or, with an empty queue, lets the cat think. Thinking
 * turns an assigned interaction into actions or draws a free act, while orders, drags and the like
 * empty the queue with ResetActionChain and add their own. Selection, drag, suspension and the
 * mini game keep new actions from starting. Positions come from the way points of currentRoom, so
 * the room has to be set before they are used. Events can destroy a cat in mid-step, which is why
 * a registry of existing cats is asked before a pointer is trusted.
 */
#include "world/cats.h"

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
#include "protocol/front/network_controllers.h"
#include "world/cat_fur.h"
#include "world/cat_motion.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/touch.h"
#include "world/tree.h"
#include "world/world_services.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector3;

namespace {

// Every cat component that exists, so that a pointer carried by an event can be checked.
std::unordered_set<const TMBCatAI*>& LiveCats() {
  // Created on first use, so it exists whenever the first cat registers.
  static std::unordered_set<const TMBCatAI*> cats;
  return cats;
}

// While either binder shuts down, the containers behind them must not be asked for any more.
bool CatTeardown() {
  return TMBGlobalBinder::IsShuttingDown() || TMBGameContextBinder::IsShuttingDown();
}

TMBWayPoints* CatWayPointsOf(const TMBTreeRoom* room) {
  return room ? dynamic_cast<TMBWayPoints*>(room->wayPoints) : nullptr;
}

// Gives -1 without a room or record. Two such rooms count as the same floor, so no floor change is
// composed between them.
int32_t CatFloorOf(const TMBTreeRoom* room) {
  return room && room->property ? room->property->floorNum : -1;
}

// Compares the squared distance, so directions less than 0.00001 apart are equal. Dividing by the
// length leaves small rounding errors that an exact comparison would trip over.
bool CatSameDir(Vector3 a, Vector3 b) {
  return (a - b).SqrMagnitude() < 1e-10f;
}

}  // namespace

// ---- the cat ----

TMBCatAI::TMBCatAI() : _catActionPool(std::make_unique<TMBCatActionPool>()) {}

// Takes over the record and a few settings. The action chain, the room and the claims on furniture
// stay behind, because the actions belong to the other cat's pool; the copy gets a pool of its
// own.
TMBCatAI::TMBCatAI(const TMBCatAI& o)
    : engine::ComponentOf<TMBCatAI>(o),
      property(o.property),
      state(o.state),
      moveSpeedFactor(o.moveSpeedFactor),
      showLines(o.showLines),
      _catActionPool(std::make_unique<TMBCatActionPool>()) {}

// Covers a cat that goes without OnDestroy; erasing an entry that is already gone does nothing.
TMBCatAI::~TMBCatAI() {
  LiveCats().erase(this);
}

void TMBCatAI::Awake() {
  // From here on IsLive can answer true for this cat.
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
  // Also clears whatever interaction was assigned before Start ran.
  ReleaseInteraction();
  if (engine::Animation* a = Anim(); a && a->play_automatically()) a->Play();
}

void TMBCatAI::OnDestroy() {
  // Comes first, so that nothing called during the teardown takes this cat for a live one.
  LiveCats().erase(this);
  if (_registered && !TMBGlobalBinder::IsShuttingDown() && _router) {
    subscriptions_.Clear();
  }
  _registered = false;
  if (CatTeardown()) return;
  TMBGlobalCatContainer* c = container.get();
  if (!c) return;
  const auto& cats = c->Cats();
  // The container may have dropped the cat already, so it is asked to remove it just when it still
  // lists it.
  if (std::find(cats.begin(), cats.end(), this) != cats.end()) c->RemoveCat(this);
}

// The registry is searched by the pointer's value before alive() reads through it. A pointer to a
// deleted cat therefore fails without being followed.
bool TMBCatAI::IsLive(const TMBCatAI* cat) {
  return cat && LiveCats().count(cat) != 0 && cat->alive();
}

SceneObject* TMBCatAI::ViewObject() const {
  TMBCatView* v = catView.get();
  return v ? v->object_ptr() : nullptr;
}

// Kept once found; as long as there is none, each call looks again.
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

// Switching off hides a balloon at once. Switching on shows nothing by itself; that is left to
// CheckState.
void TMBCatAI::SetEmotionAvailable(bool v) {
  _isEmotionAvailable = v;
  if (!v && _router) _router->evt_CatEmotionHide.Fire(this);
}

void TMBCatAI::SetDialogAvailable(bool v) {
  _isDialogAvailable = v;
  if (!v && _router) _router->evt_CatDialogHide.Fire(this);
}

// Stays true after the order's time is up, until orderId is set back to 0.
bool TMBCatAI::IsDoOrder() const {
  return property && property->orderId != 0;
}

// The answer tells whether the state really changed.
bool TMBCatAI::SetState(State s) {
  const bool changed = state != s;
  state = s;
  return changed;
}

// The cat must be idle in every respect: no order, furniture, gift, quest, reward or other
// interaction, and no help request for its kind.
bool TMBCatAI::IsInteractionAvailable() const {
  if (interactionPhase != InteractionPhase::None || !currentRoom.get() || workingFurniture.get())
    return false;
  if (!property || property->orderId != 0) return false;
  if (isSelected || isSuspended || !isInteractive) return false;
  if (property->IsDailyGift() || property->IsBusyWithQuest() || property->IsReadyToReward()) return false;
  // During teardown the context is not fetched, and the help check then counts as passed.
  TMBGameContextBinder* ctx = CatTeardown() ? nullptr : TMBGameContextBinder::instance();
  TMBGlobalSocialActivityContainer* social = ctx ? ctx->socialActivityContainer() : nullptr;
  return !social || !social->FindHelpFromItemId(property->catId);
}

// ---- the loop ----

void TMBCatAI::Update() {
  Tick(engine::Time::Current().delta_time());
}

// One step of the action loop. The cat stands still until it has a room and its animations,
// texture and accessories are loaded.
void TMBCatAI::Tick(float deltaTime) {
  TMBCatView* view = catView.get();
  if (!currentRoom.get() || !isAnimationLoaded || !view || !view->IsTextureLoaded() || !view->IsAccLoaded())
    return;
  if (_currentAction) {
    _currentAction->Update(deltaTime);
    // The action's events may have destroyed the cat, and then no member may be touched. The same
    // check follows Exit and Enter.
    if (!IsLive(this)) return;
    // A timer below 0 marks the action as over. A chain marked dirty from elsewhere ends it too.
    if (_currentAction && _currentAction->accumTimer < 0)
      _isDirtyActionChain = true;
    else if (!_isDirtyActionChain)
      return;
    // Asked again, because ResetActionChain may have returned the action during Update.
    if (TMBCatAction* done = _currentAction) {
      // Cleared before Exit, so that a handler calling ResetActionChain cannot return the same
      // action to the pool twice.
      _currentAction = nullptr;
      done->Exit();
      if (!IsLive(this)) return;
      _catActionPool->ReturnAction(done);
    }
  } else {
    _isDirtyActionChain = true;
  }
  // A selected, dragged or suspended cat still finishes its current action; it just starts no new
  // one.
  if (!isSelected && !isMiniGame && !isDragging && !isSuspended) {
    if (_actionChain.empty()) {
      // This fills the chain and no more. The first action is entered on the next Tick.
      ThinkNextAction();
    } else {
      _currentAction = _actionChain.front();
      // Taken off the queue before Enter, so a reset inside Enter finds the action in one place.
      _actionChain.pop_front();
      _currentAction->Enter();
      if (!IsLive(this)) return;
    }
  }
  _isDirtyActionChain = false;
}

// Phase Assign alone leads to the walk there. In later phases a cat with an empty chain goes on
// with free acts, for instance while it waits in Ready.
void TMBCatAI::ThinkNextAction() {
  if (interactionType != CAT_INTERACT_MAX && interactionPhase == InteractionPhase::Assign)
    ComposeInteractionReadyActionChain();
  else
    ChooseFreeAct();
}

void TMBCatAI::ChooseFreeAct() {
  using Act = TMBCat::ActType;
  _exceptActType.clear();
  // A cat with an order must not take up an appliance of its own accord.
  if (property && property->orderId != 0) _exceptActType.insert(Act::UseAppliance);
  if (property && property->IsReadyToReward()) {
    _exceptActType.insert(Act::FloorChange);
    _exceptActType.insert(Act::UseAppliance);
  }
  // The cat stays on its floor during an interaction, so that it remains where the player is to
  // find it.
  if (interactionPhase != InteractionPhase::None) {
    _exceptActType.insert(Act::FloorChange);
    _exceptActType.insert(Act::UseAppliance);
  }
  TMBWayPoints* wp = RoomWayPoints();
  const bool occupied = wp && wp->IsOccupied(wayPointIndex);
  // Another stay is ruled out on a taken way point, which leaves the cat to move on.
  if (occupied) {
    _exceptActType.insert(Act::Idle);
    _exceptActType.insert(Act::Stand);
    _exceptActType.insert(Act::Play);
  }
  if (TMBClock::GetSystemTime() < lastUseApplianceTime + useApplianceCoolTime)
    _exceptActType.insert(Act::UseAppliance);
  const TMBCatFreeActData* act = TMBMetaDataBinder::instance().catFreeActMetaData().ChooseAct(
      static_cast<int32_t>(state), _exceptActType, engine::Random::Value());
  // With nothing left to choose, a delay of 0 gives the chain an action, and the cat thinks again
  // when it is over.
  if (!act) {
    AddDelayAction(0);
    return;
  }
  switch (act->type) {
    case Act::Stand:
    case Act::Idle:
    case Act::Play: {
      if (!occupied) {
        // The point is taken as soon as the stay is queued, so cats that think after this one
        // already see it occupied.
        if (wp) wp->SetOccupied(wayPointIndex, true);
        std::string motion;
        if (!act->motions.empty())
          motion = act->motions[static_cast<size_t>(
              engine::Random::Range(0, static_cast<int>(act->motions.size())))];
        float time = act->Time();
        const TMBCatMetaData* kind = property ? property->CatData() : nullptr;
        // About one time in ten a kind with a private motion shows that instead. A name beginning
        // with "Play" gets 10 seconds, any other 0.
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
      ComposeMoveFloorActionChain(CalcNextFloor(), false);
      AddMoveAction(Vector3());
      break;
    default:
      break;
  }
}

// Drops everything the cat is doing and puts it on the nearest way point. Callers that shift the
// cat or start an animation do so afterwards, since this call would undo both.
void TMBCatAI::ResetActionChain() {
  if (TMBCatAction* a = _currentAction) {
    _currentAction = nullptr;
    // An action cut short must not report that it finished; otherwise a broken-off meal would
    // complete its quest. Exit still runs, so the strategy can end its part.
    a->exitEvent = nullptr;
    a->Exit();
    _catActionPool->ReturnAction(a);
  }
  // Queued actions were not entered yet, so they go back without Exit.
  for (TMBCatAction* a : _actionChain) _catActionPool->ReturnAction(a);
  _actionChain.clear();
  // The dropped action may have left the collider off, and the cat must be touchable again.
  if (engine::Collider* c = CatCollider()) c->set_enabled(true);
  if (TMBWayPoints* wp = RoomWayPoints()) SetWayPoint(wp->GetNearestPointIndex(transform().position()));
  // Tells a Tick that is running right now to go on to the next action.
  _isDirtyActionChain = true;
  if (TMBCatMotionHandler* h = MotionHandler()) h->StopMotion();
}

// Picks the one balloon to show; the order of the tests is the priority. A cat with both a reward
// and a ready interaction shows the reward, and one at work on its order shows none unless a quest
// is waiting.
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

void TMBCatAI::PlayNowThenQueue(const std::string& first, const std::string& then) {
  engine::Animation* anim = Anim();
  if (!anim) return;
  anim->PlayQueued(first, engine::QueueMode::kPlayNow);
  anim->PlayQueued(then, engine::QueueMode::kCompleteOthers);
}

// Each cat hears every selection, so choosing one unselects the others.
void TMBCatAI::Evt_CatSelected(TMBCatAI* cat) {
  if (cat == this)
    Select();
  else
    Unselect();
}

void TMBCatAI::Select() {
  if (isSelected) return;
  isSelected = true;
  // A cat walking to work or working keeps its chain and just gets the selection effect.
  if (workingPhase == WorkingPhase::None) {
    ReleaseWorkingFurniture();
    ResetActionChain();
    // Moved after the reset, which would have put the cat back onto its way point.
    transform().set_position(transform().position() + Vector3(0, 0, 1.0f));
    LookTo(Vector3(0, 0, 1));
    PlayNowThenQueue("C_Select", "C_SelectIdle");
    if (_router) _router->evt_CatEmotionHide.Fire(this);
  }
  if (TMBCatView* v = catView.get()) v->ApplySelectedEffect();
}

// No new action is needed here: with the flag gone, the next Tick carries on with the chain or
// thinks.
void TMBCatAI::Unselect() {
  if (!isSelected) return;
  isSelected = false;
  if (TMBCatView* v = catView.get()) v->ApplyDefalultEffect();
}

void TMBCatAI::Suspend(bool on, SuspendType type) {
  if (!on) {
    // The chain stays empty after this, so a cat with an order needs RestoreOrder to go back to
    // work.
    isSuspended = false;
    return;
  }
  // A second call changes nothing, not even when it asks for another type.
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
    // Takes back the two switches turned off below.
    RestoreAvailability();
    return;
  }
  isMiniGame = true;
  SetDialogAvailable(false);
  SetEmotionAvailable(false);
  ReleaseWorkingFurniture();
  ResetActionChain();
  transform().set_position(transform().position() + Vector3(0, 0, 2.5f));
  LookTo(Vector3(0, 0, 1));
  PlayNowThenQueue("C_Select", "C_SelectIdle");
}

// ---- the chain ----

TMBCatAction* TMBCatAI::AddAction(StrategyType type) {
  // Takes an action from the pool, gives it owner and strategy and appends it to the chain.
  // Without one it returns null, which the Add methods pass on, so callers test the result before
  // setting flags.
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

TMBCatAction* TMBCatAI::AddMoveFloorAction() {
  TMBCatAction* a = AddAction(StrategyType::MoveFloor);
  if (a) {
    // Both halves of a floor change take one second, without balloons and deaf to touches.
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
    // Defaults for work; a caller may change them on the returned action, as DoInteraction does
    // with the dialog.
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

// Moves the cat onto the point and remembers its index. An index out of range or a room without
// way points gives false and changes nothing.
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
  // Forgets the index of the old room, which could point at something else in the new one.
  wayPointIndex = -1;
  if (!room) return;
  // An index that does not fit, such as -1, puts the cat at the room's own position with no way
  // point.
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
  if (!wp || wp->GetPointCnt() == 0) return transform().position();
  const int32_t n = wp->GetPointCnt();
  // A negative r asks for a random draw; a caller can pass its own value instead.
  if (r < 0) r = engine::Random::Range(0, n);
  for (int32_t i = 0; i < n; ++i) {
    if (r <= 0) return wp->GetPoint(i);
    // The cat's own point uses up no count. With 4 points, the cat at 1 and r = 2, r drops to 1 at
    // point 0, stays 1 at point 1, drops to 0 at point 2, and point 3 is returned.
    if (i != wayPointIndex) --r;
  }
  // Reached when the count outlasts the points, as with r = 3 in the same room.
  return wp->GetPoint(0);
}

TMBTreeRoom* TMBCatAI::CalcNextFloor() const {
  TMBTree* tree = house::CurrentTree();
  if (!tree || tree->rooms.empty()) return nullptr;
  const int32_t own = CatFloorOf(currentRoom.get());
  // Eligible are unlocked rooms on another floor than the cat's.
  auto eligible = [own](const TMBTreeRoom* r) { return r && !r->locked() && CatFloorOf(r) != own; };
  int count = 0;
  for (const TMBTreeRoom* r : tree->rooms) count += eligible(r) ? 1 : 0;
  // All eligible rooms are equally likely. With 3 of them and a draw of 0.5, rest is 1.5; the
  // first lowers it to 0.5, and the second is returned because 1 is more than 0.5.
  float rest = static_cast<float>(count) * engine::Random::Value();
  for (TMBTreeRoom* r : tree->rooms) {
    const float w = eligible(r) ? 1.0f : 0.0f;
    if (w > rest) return r;
    rest -= w;
  }
  // Reached when no room is eligible. If this is the cat's own floor, ComposeMoveFloorActionChain
  // adds nothing.
  return tree->rooms.front();
}

void TMBCatAI::LookTo(Vector3 direction) {
  // A zero vector has no direction to turn to, so the cat keeps its rotation.
  if (direction.SqrMagnitude() <= 0) return;
  transform().set_rotation(engine::Quaternion::LookRotation(direction, Vector3(0, 1, 0)));
}

// Turns the cat towards the target, sets moveDirection and returns the seconds the walk takes. A
// distance of 3 at speed 1.5 gives 2; a target already reached gives 0.
float TMBCatAI::Seek(Vector3 target) {
  if (TMBWayPoints* wp = RoomWayPoints(); wp && wayPointIndex >= 0 && wayPointIndex < wp->GetPointCnt()) {
    Vector3 p = transform().position();
    // The depth goes back to that of the way point first, or the sideways shifts below would add
    // up with each new Seek.
    p.z = wp->GetPoint(wayPointIndex).z;
    transform().set_position(p);
  }
  const Vector3 d = target - transform().position();
  const float distance = d.Magnitude();
  moveDirection = distance <= 0.00001f ? Vector3() : d / distance;
  if (moveDirection == Vector3()) return 0;
  LookTo(moveDirection);
  // Cats walking left and right keep to different depths, -0.75 and -1.25, so they pass beside
  // each other. The shift follows the direction's calculation and does not bend it.
  if (CatSameDir(moveDirection, Vector3(-1, 0, 0)))
    transform().set_position(transform().position() + Vector3(0, 0, -0.75f));
  else if (CatSameDir(moveDirection, Vector3(1, 0, 0)))
    transform().set_position(transform().position() + Vector3(0, 0, -1.25f));
  // A speed of 0 gives 0 instead of a division by zero.
  return moveSpeedFactor != 0 ? std::fabs(distance / moveSpeedFactor) : 0.0f;
}

void TMBCatAI::Move(float timeStep) {
  Move(timeStep, moveSpeedFactor);
}

void TMBCatAI::Move(float timeStep, float speed) {
  transform().set_position(transform().position() + moveDirection * timeStep * speed);
}

// Queues the way to another floor: walk to the stair, one move-floor action, a second's wait, and
// another move-floor action. The start event comes with the first and the end event with the last.
// Nothing is added without a target or when the cat is on that floor already.
void TMBCatAI::ComposeMoveFloorActionChain(TMBTreeRoom* target, bool ignoreTouch) {
  if (!target || CatFloorOf(target) == CatFloorOf(currentRoom.get())) return;
  TMBWayPoints* wp = RoomWayPoints();
  if (!wp || !wp->HasStairPoint()) {
    // A room without a stair: the cat goes over at once, without the climb.
    currentRoom = target;
    return;
  }
  // Just the target is set here; currentRoom stays as it is while these actions are being queued.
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

// Measures in x and y alone, so the depth shifts of walking cats do not count.
float TMBCatAI::GetDistance(Vector3 position) const {
  const Vector3 p = transform().position();
  return engine::Vector2::Distance(engine::Vector2(p.x, p.y), engine::Vector2(position.x, position.y));
}

// Keeps a cat from walking through one ahead of it. It applies to two cats moving the same way,
// neither of them holding furniture.
void TMBCatAI::OnTriggerStay(engine::Collider& other) {
  if (moveDirection == Vector3() || !other.object().CompareTag("Cat")) return;
  TMBCatAI* o = other.object().GetComponent<TMBCatAI>();
  if (!o || o == this || workingFurniture.get() || o->workingFurniture.get()) return;
  if (!(moveDirection == o->moveDirection)) return;
  const Vector3 to = (o->transform().position() - transform().position()).Normalized();
  // The cat in front has the other behind it, gets a dot product of 0 or less and keeps its speed.
  if (Vector3::Dot(transform().forward(), to) <= 0) return;
  isRequireSeek = true;
  // Falls back slowly: behind a cat at 1.0 it walks at 0.7. The changed speed makes the old
  // walking time wrong, hence the request for a new Seek.
  moveSpeedFactor = o->moveSpeedFactor - 0.3f;
}

void TMBCatAI::OnTriggerExit(engine::Collider& other) {
  if (moveDirection == Vector3() || !other.object().CompareTag("Cat")) return;
  TMBCatAI* o = other.object().GetComponent<TMBCatAI>();
  if (!o || workingFurniture.get() || o->workingFurniture.get()) return;
  isRequireSeek = true;
  // The way ahead is clear again, so the normal speed returns, again with a new Seek.
  moveSpeedFactor = moveSpeedFactor_Normal;
}

// ---- drag ----

void TMBCatAI::DragStart() {
  // The flag keeps Tick from starting actions while the cat is held.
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
      // Queues each loop until it fills about 5 seconds: a clip of 2 seconds goes in three times.
      // A clip without length is queued once, since its sum would never reach 5.
      do {
        if (!anim->CrossFadeQueued(loop, 0.3f, engine::QueueMode::kCompleteOthers)) break;
        queued += len;
      } while (queued < 5.0f && len > 0);
    }
  }
  TMBWorldSound::Play("Sounds/sfx/SFX_Cat_DragUp");
}

void TMBCatAI::DragEnd() {
  isDragging = false;
  isSuspended = false;
  // The room is settled first, because the way points below are those of currentRoom. If no room
  // is found, the cat goes back to the one it had.
  if (TMBTree* tree = house::CurrentTree())
    if (TMBTreeRoom* room = tree->FindClosestRoom(transform().position(), ROOM_PARTTYPE_FLOOR, nullptr))
      currentRoom = room;
  TMBWayPoints* wp = RoomWayPoints();
  if (!wp) return;
  // The index is set directly, as SetWayPoint would put the cat there at once and leave the drop
  // action nothing to do.
  wayPointIndex = wp->GetNearestPointIndex(transform().position());
  if (TMBCatAction* a = AddDropAction(wp->GetPoint(wayPointIndex)))
    a->exitEvent = _router ? &_router->evt_CatDragEnded : nullptr;
}

// ---- tutorial ----

TMBCatAI* TMBCatTutorial::Cat() {
  if (!_cat.get()) _cat = GetComponent<TMBCatAI>();
  return _cat.get();
}

// Holds the cat still and takes it out of the choice for interactions. ReleaseStandBy ends just
// the first; the second lasts until this component is destroyed.
void TMBCatTutorial::StandBy() {
  if (TMBCatAI* c = Cat()) {
    c->Suspend(true, TMBCatAI::SuspendType::Normal);
    c->Interactive(false);
  }
}

void TMBCatTutorial::ReleaseStandBy() {
  if (TMBCatAI* c = Cat()) c->Suspend(false);
}

void TMBCatTutorial::OnDestroy() {
  // Uses the stored reference without a lookup, so a cat that was not asked for before is left
  // alone.
  if (TMBCatAI* c = _cat.get()) {
    c->Suspend(false);
    c->Interactive(true);
  }
}

// ---- links ----

void CreateCatsOfScene() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // The reference the game's entry point handed over; a scene without one is looked at directly.
  TMBNetworkControllers* refs = NetworkControllers(b ? b->Network() : nullptr);
  TMBControllerCat* cats = refs ? dynamic_cast<TMBControllerCat*>(refs->controllerCat.get()) : nullptr;
  SceneObject* controllers = !cats && b ? b->Controller() : nullptr;
  if (controllers) cats = controllers->GetComponent<TMBControllerCat>();
  if (cats) {
    cats->CreateRenderTextureCat();
    cats->CreateCollectionCats();
    cats->CreateCats();
    return;
  }
  engine::Log::Error("No cat controller on the controllers object for the cat list");
  // Fired in spite of the failure, so that whoever waits for the cat list to load is not kept
  // waiting.
  if (TMBGlobalEventRouter* r = b ? b->router() : nullptr) r->evt_CatListLoadingEnded.Fire();
}

// Hands the state code functions for reaching cats and furs. Each checks IsLive first, so a stale
// pointer gives null, -1 or no action.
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
    // An object already waiting to be destroyed is not destroyed a second time.
    if (TMBCatAI::IsLive(c) && !c->object().destroy_pending()) c->object().Destroy();
  };
  l.furUid = [](TMBCatFur* f) -> int64_t { return TMBCatFur::IsLive(f) ? f->uid : -1; };
  l.destroyFur = [](TMBCatFur* f) {
    if (TMBCatFur::IsLive(f) && !f->object().destroy_pending()) f->object().Destroy();
  };
}

}  // namespace tmb
