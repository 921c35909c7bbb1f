/*
 * Plays a cat's named motion from its table row: an in clip, loop clips and an out clip, with
 * props, effects and a sound. ProceedMotion works out the total time, schedules EndMotion and asks
 * the view for the props; StartMotion runs once the last prop has answered. FillMotion then keeps
 * queuing clips picked by probability until the remaining time in _timer is used up. EndMotion
 * plays the out clip, and OnEnded clears effects and props and calls back.
 */
#include "world/base/cat_motion.h"

#include <algorithm>

#include "data/tables/meta_data_binder.h"
#include "engine/media/animation.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "world/base/cat_view.h"
#include "world/base/world_services.h"

namespace tmb {

TMBCatMotionHandler::TMBCatMotionHandler() {
  // Invoke and CancelInvoke reach these methods by the same strings, so a rename must change both.
  AnswerMessage("FillMotion", &TMBCatMotionHandler::FillMotion);
  AnswerMessage("EndMotion", &TMBCatMotionHandler::EndMotion);
  AnswerMessage("OnEnded", &TMBCatMotionHandler::OnEnded);
}

// A copy takes over only the repeat time besides the base part; callback, motion progress and view
// are not carried over, so the view is looked up below the copy's own object.
TMBCatMotionHandler::TMBCatMotionHandler(const TMBCatMotionHandler& o)
    : engine::ComponentOf<TMBCatMotionHandler>(o), motionRepeatBaseTime(o.motionRepeatBaseTime) {}

void TMBCatMotionHandler::Awake() {
  _catView = object().GetComponentInChildren<TMBCatView>(true);
}

engine::Animation* TMBCatMotionHandler::Anim() const {
  return GetComponent<engine::Animation>();
}

TMBCatView* TMBCatMotionHandler::View() {
  if (!_catView.get()) _catView = object().GetComponentInChildren<TMBCatView>(true);
  return _catView.get();
}

// Cancels all three delayed calls, or steps of an old motion would fall into the next one.
void TMBCatMotionHandler::StopMotion() {
  CancelInvoke("FillMotion");
  CancelInvoke("EndMotion");
  CancelInvoke("OnEnded");
}

float TMBCatMotionHandler::ProceedMotion(const std::string& motionName, float time,
                                         std::function<void()> endMotionCallBack) {
  StopMotion();
  _endMotionCallBack = std::move(endMotionCallBack);
  _assignedAnimDataList.clear();
  _motionData = TMBMetaDataBinder::instance().catMotionMetaData().GetData(motionName);
  if (!_motionData) return _totalPlayTime;
  ++_serial;
  float inLength = 0;
  if (_motionData->inAnim.Active()) inLength = AssignAnim(_motionData->inAnim, true);
  // A motion without loop clips plays its in and out clips only.
  const float firstLength = _motionData->anims.empty() ? 0 : AssignAnim(_motionData->anims.front(), true);
  float outLength = 0;
  engine::Animation* anim = Anim();
  if (_motionData->outAnim.Active() && anim)
    if (auto clip = anim->GetClip(_motionData->outAnim.animName)) outLength = clip->length();
  // A given time replaces the sum of clip lengths. With in 1, loop 2, out 1 and time 10, EndMotion
  // comes at 9 and OnEnded at 10; with time 0 the total is 4.
  const float total = time != 0 ? time : inLength + firstLength + outLength;
  _totalPlayTime = total;
  _timer = total;
  Invoke("EndMotion", std::max(0.0f, total - outLength));
  _targetNumCreateProps = static_cast<int32_t>(_motionData->propsList.size());
  _currentNumCreateProps = 0;
  TMBCatView* view = View();
  if (_targetNumCreateProps == 0 || !view) {
    StartMotion();
  } else {
    // The serial marks this motion, so a prop that answers after a newer motion began is not
    // counted for it.
    const uint32_t serial = _serial;
    const std::vector<TMBCatPropsData> props = _motionData->propsList;
    auto alive = engine::ObjectRef<TMBCatMotionHandler>(this);
    for (const TMBCatPropsData& p : props)
      view->AttachProps(p, [alive, serial] {
        TMBCatMotionHandler* self = alive.get();
        if (self && self->_serial == serial) self->OnCompleteAttachProps();
      });
  }
  return _totalPlayTime;
}

void TMBCatMotionHandler::OnCompleteAttachProps() {
  ++_currentNumCreateProps;
  if (_currentNumCreateProps == _targetNumCreateProps) StartMotion();
}

float TMBCatMotionHandler::AssignAnim(const TMBCatAnimData& animData, bool) {
  engine::Animation* anim = Anim();
  auto clip = anim ? anim->GetClip(animData.animName) : nullptr;
  // A clip the cat does not hold adds no length and is not assigned, so StartMotion never tries
  // it.
  if (!clip) return 0;
  _assignedAnimDataList.push_back(animData);
  return clip->length();
}

void TMBCatMotionHandler::StartMotion() {
  if (!_motionData) return;
  if (TMBCatView* view = View())
    for (const TMBCatEffectData& e : _motionData->effects)
      view->PlayEffect(e.effectName, e.layerName, e.target);
  if (!_motionData->soundPath.empty()) TMBWorldSound::Play(_motionData->soundPath);
  float played = 0;
  // The first clip is played at once, the others queue behind it.
  for (size_t i = 0; i < _assignedAnimDataList.size(); ++i)
    played += PlayAnim(_assignedAnimDataList[i], i == 0);
  _timer -= played;
  // Nothing played (no clip held): the queue is not refilled, the out clip still comes on time.
  if (_timer > 0 && played > 0) Invoke("FillMotion", played);
}

float TMBCatMotionHandler::PlayAnim(const TMBCatAnimData& animData, bool isStartAnim) {
  engine::Animation* anim = Anim();
  if (!anim) return 0;
  const engine::QueueMode mode =
      isStartAnim ? engine::QueueMode::kPlayNow : engine::QueueMode::kCompleteOthers;
  engine::AnimationState* state = anim->PlayQueued(animData.animName, mode);
  if (TMBCatView* view = View())
    for (const TMBCatPropsAnimData& pa : animData.propsAnims)
      if (engine::SceneObject* prop = view->GetAttachedProps(pa.propsId))
        if (auto* propAnim = prop->GetComponent<engine::Animation>()) propAnim->PlayQueued(pa.animName, mode);
  return state ? state->length() : 0;
}

void TMBCatMotionHandler::FillMotion() {
  if (!_motionData) return;
  // With a base time of 5, 7 seconds left and clips of 2 seconds, three clips are queued (6
  // seconds), _timer drops to 1 and the next fill comes 6 seconds later.
  const float span = std::min(motionRepeatBaseTime, _timer);
  float filled = 0;
  if (span > 0) {
    while (filled < span) {
      const TMBCatAnimData* clip = _motionData->GetAnimDataByProb(engine::Random::Value());
      const float added = clip ? PlayAnim(*clip, false) : 0;
      // A clip the cat does not hold, or one of no length, would never cover the span.
      if (added <= 0) break;
      filled += added;
    }
  }
  _timer -= filled;
  if (_timer > 0 && filled > 0) Invoke("FillMotion", filled);
}

void TMBCatMotionHandler::EndMotion() {
  float out = 0;
  // Played at once rather than queued, since a loop clip may still be running when the time is up.
  if (_motionData && _motionData->outAnim.Active()) out = PlayAnim(_motionData->outAnim, true);
  Invoke("OnEnded", out);
}

void TMBCatMotionHandler::OnEnded() {
  if (TMBCatView* view = View()) {
    view->ClearEffects();
    view->ClearProps();
  }
  if (_endMotionCallBack) {
    // Called through a copy, since the callback may start another motion, which replaces
    // _endMotionCallBack while it runs.
    std::function<void()> done = _endMotionCallBack;
    done();
  }
}

}  // namespace tmb
