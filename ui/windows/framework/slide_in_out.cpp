/*
 * Runs one position tween at a time: SlideIn, SlideOut and MovePanel hand a destination and a
 * finish action to Move, and Update eases the object there frame by frame. Slide destinations are
 * measured from startPosition, which OnEnable records, so slides rely on the component having been
 * enabled first.
 */
#include "ui/windows/framework/slide_in_out.h"

#include <cmath>
#include <numbers>

#include "engine/time.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector3;

SceneObject* TMBUISlideInOut::Target() {
  if (!targetObject) targetObject = &object();
  return targetObject.get();
}

Vector3 TMBUISlideInOut::SlideOutOffset() const {
  // An index outside the list gives a zero offset, and so does an empty list.
  if (slideOutTargetIndex >= 0 && slideOutTargetIndex < static_cast<int>(slideOut.size()))
    return slideOut[static_cast<size_t>(slideOutTargetIndex)];
  return {0, 0, 0};
}

void TMBUISlideInOut::OnEnable() {
  SceneObject* target = Target();
  // Must be read before the lines below displace the target, since later destinations add to it.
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
  // Dropping the move drops its finish action too, so a disable midway reports no completion.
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
    if (destroyWhenSlideOutFinished) object().Destroy();
  });
}

void TMBUISlideInOut::SlideOut(int index) {
  slideOutTargetIndex = index;
  SlideOut();
}

void TMBUISlideInOut::SlideOutAndDestroy() {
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
  from = target->transform().local_position();
  to = dest;
  began = engine::Time::Current().unscaled_time_double();
  duration = seconds;
  onFinished = std::move(finish);
  // Without a duration the move completes inside this call, finish action included.
  if (duration <= 0) Update();
}

void TMBUISlideInOut::Update() {
  SceneObject* target = moving.get();
  if (!target) return;
  double t = duration > 0 ? (engine::Time::Current().unscaled_time_double() - began) / duration : 1.0;
  if (t < 0) t = 0;
  if (t >= 1) {
    target->transform().set_local_position(to);
    moving.reset();
    // Taken out and cleared before the call, because the action may start another move that stores
    // its own onFinished.
    std::function<void()> finish = std::move(onFinished);
    onFinished = nullptr;
    if (finish) finish();
    return;
  }
  // Cosine ease, slow at both ends: t = 0.25 gives k = (1 - 0.707) / 2 = 0.146, and t = 0.5 gives
  // 0.5.
  float k = static_cast<float>((1 - std::cos(t * std::numbers::pi)) / 2);
  target->transform().set_local_position(from + (to - from) * k);
}

}  // namespace tmb
