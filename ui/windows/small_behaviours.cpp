/*
 * Gives screen templates their small behaviours: lending pooled objects, sliding panels, chaining
 * list items, switching objects on and off, and asking for sounds. The components work
 * independently and are driven by engine callbacks, router events or direct calls. The slide mover
 * keeps state across frames: its public slides all go through Move, which records one trip that
 * Update then carries out.
 */
#include "ui/windows/small_behaviours.h"

#include <cmath>
#include <numbers>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/friend_property.h"
#include "data/state/user_info.h"
#include "engine/time.h"
#include "ui/windows/window_frame.h"
#include "ui/windows/window_services.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector3;

// ---- TMBUIObjectPool ----

void TMBUIObjectPool::Start() {
  // The children found in the template are the pool's first stock, hidden until Get lends them.
  for (SceneObject* child : object().children()) {
    _pooledObjects.push_back(child);
    // Frames build their surface once, here, rather than on the first borrower's frame.
    if (auto* frame = child->GetComponent<TMBUIWindowFrame>()) frame->Prepare();
    if (child->active_self()) child->SetActive(false);
  }
}

void TMBUIObjectPool::OnDestroy() {
  // Another pool's Awake may have taken over the shared instance; in that case it is left alone.
  if (_instance.get() == this) _instance.reset();
}

// Hand an object back once per Get: listed twice, it would be lent to two borrowers.
void TMBUIObjectPool::Pool(SceneObject* o) {
  if (!o) return;
  if (o->parent() != &object()) o->SetParent(&object(), false);
  o->SetActive(false);
  _pooledObjects.push_back(o);
}

// ---- TMBUINpcSceneSwitcher ----

void TMBUINpcSceneSwitcher::OnEnable() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* user = binder ? binder->UserInfo() : nullptr;
  // Without a binder or user info this is false, so the screen is set up as for an ordinary house.
  const bool npc = user && TMBFriendProperty::IsNPC(user->SceneInfo.KakaoId());
  for (const auto& o : activesOnTambletNpcScene)
    if (SceneObject* s = o.get()) s->SetActive(npc);
  for (const auto& o : inactivesOnTambletNpcScene)
    if (SceneObject* s = o.get()) s->SetActive(!npc);
}

// ---- TMBUISlideInOut ----

SceneObject* TMBUISlideInOut::Target() {
  if (!targetObject) targetObject = &object();
  return targetObject.get();
}

Vector3 TMBUISlideInOut::SlideOutOffset() const {
  // An index outside the list gives no offset, so the slide then ends at startPosition +
  // startOffset.
  if (slideOutTargetIndex >= 0 && slideOutTargetIndex < static_cast<int>(slideOut.size()))
    return slideOut[static_cast<size_t>(slideOutTargetIndex)];
  return {0, 0, 0};
}

void TMBUISlideInOut::OnEnable() {
  SceneObject* target = Target();
  // The resting place at the moment of enabling; the offsets of both slides are added to it.
  startPosition = target->transform().local_position();
  if (animationWhenEnabled == Anim::SlideOut) {
    target->transform().set_local_position(startPosition + slideIn);
    SlideOut();
  } else if (animationWhenEnabled == Anim::SlideIn) {
    target->transform().set_local_position(startPosition + SlideOutOffset());
    SlideIn();
  }
}

void TMBUISlideInOut::OnDisable() {
  // Drops the running move along with its finish action, so a slide-out interrupted here does not
  // destroy the object.
  moving.reset();
  onFinished = nullptr;
  transform().set_local_position(startPosition);
}

void TMBUISlideInOut::SlideIn() {
  transform().set_local_position(startPosition + startOffset);
  if (onStartSlideIn) onStartSlideIn();
  Move(Target(), startPosition + slideIn + startOffset, slideInDuration, [this] {
    if (onFinishSlideIn) onFinishSlideIn();
  });
}

void TMBUISlideInOut::SlideOut() {
  if (onStartSlideOut) onStartSlideOut();
  Move(Target(), startPosition + SlideOutOffset() + startOffset, slideOutDuration, [this] {
    if (onFinishSlideOut) onFinishSlideOut();
    // Comes after the callback, and destroys this component's own object even when another target
    // was moved.
    if (destroyWhenSlideOutFinished) object().Destroy();
  });
}

void TMBUISlideInOut::SlideOut(int index) {
  // The index is kept, so a later SlideOut() without one goes the same way.
  slideOutTargetIndex = index;
  SlideOut();
}

void TMBUISlideInOut::SlideOutAndDestroy() {
  // Set before the slide starts, because a move with no duration finishes inside the call.
  destroyWhenSlideOutFinished = true;
  SlideOut();
}

void TMBUISlideInOut::SlideOutAndDestroy(int index) {
  destroyWhenSlideOutFinished = true;
  SlideOut(index);
}

void TMBUISlideInOut::MovePanel(Vector3 start, Vector3 end, float seconds, std::function<void()> finish) {
  transform().set_local_position(start);
  Move(&object(), end, seconds, std::move(finish));
}

void TMBUISlideInOut::Move(SceneObject* target, Vector3 dest, float seconds, std::function<void()> finish) {
  // A new move replaces the old one, whose finish action then never runs.
  moving = target;
  // Starts from where the target is now, so interrupting a slide causes no jump.
  from = target->transform().local_position();
  to = dest;
  // Unscaled time keeps the move running while game time is paused.
  began = engine::Time::Current().unscaled_time_double();
  duration = seconds;
  onFinished = std::move(finish);
  // With no duration, the target has arrived and the finish action has run by the time Move
  // returns.
  if (duration <= 0) Update();
}

void TMBUISlideInOut::Update() {
  SceneObject* target = moving.get();
  if (!target) return;
  double t = duration > 0 ? (engine::Time::Current().unscaled_time_double() - began) / duration : 1.0;
  if (t < 0) t = 0;
  if (t >= 1) {
    target->transform().set_local_position(to);
    // The state is cleared before the finish action runs, so that action can start a new move
    // without having it wiped here.
    moving.reset();
    std::function<void()> finish = std::move(onFinished);
    onFinished = nullptr;
    if (finish) finish();
    return;
  }
  // Cosine easing, slow at both ends: t 0.25 gives about 0.15, 0.5 gives 0.5 and 0.75 gives about
  // 0.85.
  float k = static_cast<float>((1 - std::cos(t * std::numbers::pi)) / 2);
  target->transform().set_local_position(from + (to - from) * k);
}

// ---- TMBUIListItemLocator ----

void TMBUIListItemLocator::Locate(Vector3 position) {
  transform().set_local_position(position);
  if (TMBUIListItemLocator* n = next.get()) {
    Vector3 b = Bounds();
    Vector3 p = transform().local_position();
    // Places the rest of the chain by recursion, so the chain must end and not loop. At x 10, with
    // bounds 50, scale 2 and margin 5, the next item goes to 50 * 2 + 10 + 5 = 115.
    n->Locate(
        {b.x * scale.x + p.x + margin.x, b.y * scale.y + p.y + margin.y, b.z * scale.z + p.z + margin.z});
  }
}

// ---- TMBUISelectedSwitcher ----

void TMBUISelectedSwitcher::OnSelect(bool isSelected) {
  if (SceneObject* s = selected.get()) s->SetActive(isSelected);
  if (SceneObject* n = normal.get()) n->SetActive(!isSelected);
}

// ---- sounds ----

void TMBUIButtonSound::OnClick() {
  if (!is_active_and_enabled()) return;
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_SoundClipRequested.Fire(type);
}

void TMBUIEventSound::OnEnable() {
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_SoundPlayRequested.Fire("Sounds/sfx/SFX_Popup_P1");
}

// ---- TMBUIDisableCollider ----

void TMBUIDisableCollider::Awake() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  if (!binder || !binder->router()) return;
  // Subscribed for the object's whole life rather than per enable, because Finished deactivates
  // the object and Started must still reach it.
  subscriptions_.On(binder->router()->evt_SceneLoadingAnimationStarted, this, &TMBUIDisableCollider::Started);
  subscriptions_.On(binder->router()->evt_SceneLoadingAnimationFinished, this,
                    &TMBUIDisableCollider::Finished);
  registered = true;
}

void TMBUIDisableCollider::OnDestroy() {
  if (!registered || TMBGlobalBinder::IsShuttingDown()) return;
  if (TMBGlobalBinder::instance()) {
    subscriptions_.Clear();
  }
}

void TMBUIDisableCollider::Started() {
  object().SetActive(true);
}
void TMBUIDisableCollider::Finished() {
  object().SetActive(false);
}

}  // namespace tmb
