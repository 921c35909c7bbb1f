/*
 * Runs the timed actions of a house cat, with a set of plain functions as the strategy for a kind
 * of action. Enter applies the action's flags, calls the strategy, which may rewrite the action's
 * time, and then loads the countdown; Update runs the strategy and counts down; Exit lifts the
 * flags and lets the strategy tidy up. Strategies keep their working state on the cat, such as
 * direction and speed. Actions come from a pool that resets them on return.
 */
#include "world/house/cat_actions.h"

#include <cmath>

#include "core/date_time.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/media/animation.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/base/touch.h"
#include "world/base/world_services.h"
#include "world/house/cats.h"
#include "world/house/tree.h"

namespace tmb {

using engine::Vector3;

// ---- one action ----

void TMBCatAction::Enter() {
  // The local copy keeps the later checks on the same cat even if a callback changes owner.
  TMBCatAI* cat = owner;
  if (!TMBCatAI::IsLive(cat)) return;
  if (isIgnoreTouch)
    if (engine::Collider* c = cat->CatCollider()) c->set_enabled(false);
  if (isHide)
    if (engine::SceneObject* v = cat->ViewObject()) v->SetActive(false);
  if (isOccupyWayPoint)
    if (TMBWayPoints* wp = cat->RoomWayPoints()) wp->SetOccupied(cat->wayPointIndex, true);
  cat->SetEmotionAvailable(isEmotionAvailable);
  cat->SetDialogAvailable(isDialogAvailable);
  if (strategy && strategy->enter) strategy->enter(*this);
  if (!TMBCatAI::IsLive(cat)) return;
  cat->CheckState();
  if (enterEvent) enterEvent->Fire(cat);
  // Must follow the strategy, which may set time: an animation given 0 with a clip of 1.2 seconds
  // starts its countdown at 1.2. Listeners of enterEvent still see the old accumTimer.
  accumTimer = time;
}

void TMBCatAction::Update(float deltaTime) {
  if (!TMBCatAI::IsLive(owner)) return;
  if (strategy && strategy->update) strategy->update(*this);
  // May run below zero; nothing here ends the action. The move and drop steps read the engine's
  // own delta, so deltaTime should be the same frame's to keep countdown and motion together.
  accumTimer -= deltaTime;
}

void TMBCatAction::Exit() {
  TMBCatAI* cat = owner;
  if (!TMBCatAI::IsLive(cat)) return;
  // Lifted before the strategy's exit runs. The flags must not change between Enter and Exit, or a
  // disabled collider or hidden view would stay so.
  if (isIgnoreTouch)
    if (engine::Collider* c = cat->CatCollider()) c->set_enabled(true);
  if (isHide)
    if (engine::SceneObject* v = cat->ViewObject()) v->SetActive(true);
  if (isOccupyWayPoint)
    if (TMBWayPoints* wp = cat->RoomWayPoints()) wp->SetOccupied(cat->wayPointIndex, false);
  cat->RestoreAvailability();
  accumTimer = 0;
  if (strategy && strategy->exit) strategy->exit(*this);
  if (!TMBCatAI::IsLive(cat)) return;
  cat->CheckState();
  if (exitEvent) exitEvent->Fire(cat);
}

// Does not call Exit, so leave an entered action first or its effects on the cat remain.
void TMBCatAction::Reset() {
  *this = TMBCatAction();
}

// ---- the pool ----

TMBCatAction* TMBCatActionPool::PopAction() {
  // An exhausted pool gives null and does not grow, so the caller must check.
  if (_actionPool.empty()) return nullptr;
  TMBCatAction* a = _actionPool.front();
  _actionPool.pop_front();
  return a;
}

// Return an action once per pop: a second return would queue it twice and hand it to two users.
void TMBCatActionPool::ReturnAction(TMBCatAction* action) {
  if (!action) return;
  action->Reset();
  _actionPool.push_back(action);
}

// Resets actions still in use as well, so call it when none are out.
void TMBCatActionPool::InitActionPool() {
  _actionPool.clear();
  for (TMBCatAction& a : _storage) {
    a.Reset();
    _actionPool.push_back(&a);
  }
}

// ---- the strategies ----

namespace {

// Gives 0 when the animation component or the clip is missing.
float CatClipLength(TMBCatAI& cat, const std::string& name) {
  engine::Animation* anim = cat.Anim();
  auto clip = anim ? anim->GetClip(name) : nullptr;
  return clip ? clip->length() : 0.0f;
}

// The squared limit of 1e-10 means a distance under 0.00001, so a slightly slanted heading does
// not match an axis.
bool CatSameDirection(Vector3 a, Vector3 b) {
  return (a - b).SqrMagnitude() < 1e-10f;
}

// Anims and motions play facing the player, whichever way the cat walked in.
const Vector3 kFront(0, 0, 1);
constexpr float kCrossFadeSeconds = 0.3f;
// However long a drop is made to last, its clip is queued no more often than this.
constexpr int kMostDropClips = 64;

void CatEnterAnim(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  cat.SnapToNearestWayPoint();
  cat.LookTo(kFront);
  if (engine::Animation* anim = cat.Anim()) anim->CrossFade(a.motionName, kCrossFadeSeconds);
  if (a.time <= 0) a.time = CatClipLength(cat, a.motionName);
}

void CatEnterMotion(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  cat.SnapToNearestWayPoint();
  cat.LookTo(kFront);
  // The line goes with the time the action was given; the motion then sets the time it plays.
  if (cat.showLines) cat.ShowLines(a.motionName, a.time);
  if (TMBCatMotionHandler* h = cat.MotionHandler()) a.time = h->ProceedMotion(a.motionName, a.time);
}

void CatExitMotion(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  if (TMBCatMotionHandler* h = cat.MotionHandler()) h->StopMotion();
  if (TMBCatView* v = cat.catView.get()) {
    v->ClearEffects();
    v->ClearProps();
  }
  cat.SnapToNearestWayPoint();
}

void CatEnterMove(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  cat.SnapToNearestWayPoint();
  // A zero vector stands for no target, so the exact origin cannot be asked for as a destination.
  if (a.targetPosition == Vector3()) a.targetPosition = cat.CalcNextWayPoint();
  const bool toWork = cat.workingFurniture.get() != nullptr;
  cat.moveSpeedFactor = toWork ? TMBCatAI::moveSpeedFactor_Work : TMBCatAI::moveSpeedFactor_Normal;
  a.time = cat.Seek(a.targetPosition);
  // The names run against x: heading -x plays C_MoveRight and +x C_MoveLeft. Another heading keeps
  // C_Move, and a cat on its way to work runs whatever the heading.
  std::string clip = "C_Move";
  if (toWork)
    clip = "C_Run";
  else if (CatSameDirection(cat.moveDirection, Vector3(-1, 0, 0)))
    clip = "C_MoveRight";
  else if (CatSameDirection(cat.moveDirection, Vector3(1, 0, 0)))
    clip = "C_MoveLeft";
  if (engine::Animation* anim = cat.Anim()) anim->CrossFade(clip, 0.3f);
}

void CatUpdateMove(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  if (cat.isRequireSeek) {
    a.time = cat.Seek(a.targetPosition);
    cat.isRequireSeek = false;
  }
  cat.Move(engine::Time::Current().delta_time());
}

void CatExitMove(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  cat.moveDirection = Vector3();
  cat.isRequireSeek = false;
  cat.SnapToNearestWayPoint();
}

void CatEnterMoveFloor(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  TMBTreeRoom* room = cat.currentRoom.get();
  TMBWayPoints* wp = cat.RoomWayPoints();
  if (wp) cat.transform().set_position(wp->stairPoint + Vector3(0, 0, -2));
  // Read before currentRoom changes below, because the facing and clip depend on the room being
  // left. No room counts as floor 0, hence even.
  const int32_t floor = room && room->property ? room->property->floorNum : 0;
  const bool even = floor % 2 == 0;
  std::string clip;
  // The target is used up here, so a second such action takes the other branch unless a new one is
  // set. From floor 2 to 3, the first faces +x with C_MoveUp_Left and switches rooms; the second,
  // on odd floor 3, faces +x with C_MoveDown_Right.
  if (TMBTreeRoom* target = cat.targetRoom.get()) {
    cat.LookTo(even ? Vector3(1, 0, 0) : Vector3(-1, 0, 0));
    cat.currentRoom = target;
    cat.targetRoom = nullptr;
    clip = even ? "C_MoveUp_Left" : "C_MoveUp_Right";
  } else {
    cat.LookTo(even ? Vector3(-1, 0, 0) : Vector3(1, 0, 0));
    clip = even ? "C_MoveDown_Left" : "C_MoveDown_Right";
  }
  if (engine::Animation* anim = cat.Anim()) anim->Play(clip);
  a.time = CatClipLength(cat, clip);
}

void CatEnterDrop(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  const Vector3 d = a.targetPosition - cat.transform().position();
  const float distance = d.Magnitude();
  // A drop without a time covers its distance in a second.
  cat.dropSpeedFactor = a.time > 0 ? distance / a.time : distance;
  // The guard avoids dividing by almost nothing and leaves a zero direction, which the check below
  // reads. With distance 6 and time 2, the speed is 3.
  cat.moveDirection = distance > 0.00001f ? d / distance : Vector3();
  // Dropped where it stands, the cat has nowhere to fall: the drop takes no time.
  if (CatSameDirection(cat.moveDirection, Vector3())) {
    a.time = 0;
    return;
  }
  // The landing clip plays as often as it takes to fill the drop's time.
  engine::Animation* anim = cat.Anim();
  const float length = CatClipLength(cat, "C_DragAngDrop_Out");
  if (!anim) return;
  float sum = 0;
  int plays = 0;
  // With a clip of 0.5 and a time of 1.2 the sums are 0.5, 1.0 and 1.5, so three plays are queued.
  // A missing clip's length of 0 ends the loop after one.
  do {
    anim->PlayQueued("C_DragAngDrop_Out",
                     plays == 0 ? engine::QueueMode::kPlayNow : engine::QueueMode::kCompleteOthers);
    sum += length;
  } while (length > 0 && sum < a.time && ++plays < kMostDropClips);
}

void CatUpdateDrop(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  const Vector3 at = cat.transform().position();
  const Vector3 left = a.targetPosition - at;
  const float step = cat.dropSpeedFactor * engine::Time::Current().delta_time();
  // Prevents overshoot: with 0.2 left and a step of 0.3 the cat lands exactly on the target and
  // stays there.
  if (left.Magnitude() <= step)
    cat.transform().set_position(a.targetPosition);
  else
    cat.transform().set_position(at + cat.moveDirection * step);
}

void CatExitDrop(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  // Settles the cat on the target even if the countdown ended before the steps got there.
  cat.transform().set_position(a.targetPosition);
  cat.moveDirection = Vector3();
  TMBWorldSound::Play("Sounds/sfx/SFX_Cat_DragDown");
}

void CatEnterDelay(TMBCatAction&) {}

void CatEnterWork(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  cat.LookTo(Vector3(0, 0, 1));
  if (a.time == 0 && cat.property) a.time = static_cast<float>(cat.property->RemainCoolTime());
  if (!cat.workingFurniture.get()) return;
  cat.workingPhase = TMBCatAI::WorkingPhase::Working;
  cat.StartWorkMotion(a.time);
}

void CatExitWork(TMBCatAction& a) {
  TMBCatAI& cat = *a.owner;
  if (TMBCatMotionHandler* h = cat.MotionHandler()) h->StopMotion();
  // With the furniture already gone there is nothing to release, and the use time is not stamped
  // either.
  if (!cat.workingFurniture.get()) return;
  cat.ReleaseWorkingFurniture();
  cat.lastUseApplianceTime = TMBClock::GetSystemTime();
  cat.SnapToNearestWayPoint();
}

}  // namespace

const TMBCatActionStrategy* TMBGlobalCatActionStrategyProvider::Strategy(StrategyType type) {
  // Entries must stand in StrategyType order, as the type is the index. Empty slots are null,
  // which Enter, Update and Exit test before calling.
  static const std::array<TMBCatActionStrategy, static_cast<size_t>(StrategyType::Type_Max)> strategies = {{
      {&CatEnterAnim, nullptr, nullptr},
      {&CatEnterMotion, nullptr, &CatExitMotion},
      {&CatEnterMove, &CatUpdateMove, &CatExitMove},
      {&CatEnterMoveFloor, nullptr, nullptr},
      {&CatEnterDrop, &CatUpdateDrop, &CatExitDrop},
      {&CatEnterDelay, nullptr, nullptr},
      {},
      {&CatEnterWork, nullptr, &CatExitWork},
  }};
  const auto i = static_cast<size_t>(type);
  return i < strategies.size() ? &strategies[i] : nullptr;
}

TMBGlobalCatActionStrategyProvider* TMBGlobalCatActionStrategyProvider::Context() {
  // Checked before instance(), so the binder is not fetched during shutdown. Null also comes back
  // without a binder or when its provider is of another type.
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? dynamic_cast<TMBGlobalCatActionStrategyProvider*>(ctx->catActionStrategyProvider()) : nullptr;
}

}  // namespace tmb
