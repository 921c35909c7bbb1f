/*
 * Evaluates keyed curves and drives component tweens with them. Each frame Update picks scaled or
 * unscaled time for Advance, which turns the time since the delay into a 0..1 factor according to
 * the style. Sample stores that factor, passes it through the curve and gives the result to the
 * subclass's OnApply. Curve output is not clamped, so the subclasses interpolate unclamped and a
 * curve may overshoot its end values.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// ---------------------------------------------------------------- curve

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
  for (auto& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero below, so the curve collapses to one key holding v0.
  if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
  const float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

int AnimationCurve::AddKey(Keyframe k) {
  // Finds the first key not earlier than k: either the key to replace or the place that keeps the
  // order Evaluate's binary search needs.
  auto it = std::lower_bound(keys_.begin(), keys_.end(), k.time,
                             [](const Keyframe& a, float t) { return a.time < t; });
  if (it != keys_.end() && it->time == k.time) {
    *it = k;
    return static_cast<int>(it - keys_.begin());
  }
  // Inserting may reallocate, so the index is taken from the returned iterator.
  it = keys_.insert(it, k);
  return static_cast<int>(it - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (keys_.size() == 1) return keys_[0].value;
  const float t0 = keys_.front().time, t1 = keys_.back().time;
  const float span = t1 - t0;
  auto wrap = [&](CurveWrap mode, float t) {
    if (span <= 0) return t0;
    switch (mode) {
      case CurveWrap::kLoop:
        return t0 + Repeat(t - t0, span);
      case CurveWrap::kPingPong:
        return t0 + PingPong(t - t0, span);
      case CurveWrap::kClamp:
        break;
    }
    return Clamp(t, t0, t1);
  };
  if (time < t0) time = wrap(pre_wrap_mode, time);
  if (time > t1) time = wrap(post_wrap_mode, time);
  // Finds the first key strictly later than time, so a time exactly on a key starts that key's
  // segment, and the last key's time yields its value below.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  if (it == keys_.begin()) return keys_.front().value;
  if (it == keys_.end()) return keys_.back().value;
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  const float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  // An infinite tangent holds the value (a step).
  if (!std::isfinite(a.out_tangent) || !std::isfinite(b.in_tangent)) return a.value;
  const float s = (time - a.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  // Tangents are slopes per unit of time, hence the factor dt. With keys (0, 0) and (2, 4),
  // tangents 2 and time 0.5, s is 0.25 and the sum is 0.5625 + 0.625 - 0.1875 = 1, on the straight
  // line.
  return h00 * a.value + h10 * dt * a.out_tangent + h01 * b.value + h11 * dt * b.in_tangent;
}

// ---------------------------------------------------------------- tweens

void Tween::Play(bool forward) {
  forward_ = forward;
  playing_ = true;
  elapsed_ = 0;
  factor_ = forward ? 0.0f : 1.0f;
  // Shows the starting value at once, even while a delay is still to run.
  Sample(factor_);
}

// Leaves playing_ alone: a running tween goes on from its start, delay included, and a stopped one
// stays stopped.
void Tween::ResetToBeginning() {
  elapsed_ = 0;
  factor_ = forward_ ? 0.0f : 1.0f;
  Sample(factor_);
}

void Tween::Sample(float factor) {
  factor_ = Clamp01(factor);
  OnApply(curve_.Evaluate(factor_));
}

void Tween::Advance(float dt) {
  if (!playing_) return;
  elapsed_ += dt;
  float run = elapsed_ - delay_;
  if (run < 0) return;
  float f = duration_ > 0 ? run / duration_ : 1.0f;
  bool finished = false;
  switch (style_) {
    case TweenStyle::kOnce:
      if (f >= 1) {
        f = 1;
        finished = true;
      }
      break;
    case TweenStyle::kLoop:
      // Keeps the fraction: 2.25 runs becomes 0.25, and exactly 1 becomes 0.
      f = f - std::floor(f);
      break;
    case TweenStyle::kPingPong:
      f = PingPong(f, 1.0f);
      break;
  }
  Sample(forward_ ? f : 1 - f);
  if (finished) {
    // Cleared before the listeners run, so one that calls Play again is not stopped afterwards.
    playing_ = false;
    on_finished_.Invoke();
  }
}

void Tween::Update() {
  const Time& t = runtime().time();
  Advance(ignore_time_scale_ ? t.unscaled_delta_time() : t.delta_time());
}

void TweenPosition::OnApply(float v) {
  Vector3 p = Vector3::LerpUnclamped(from, to, v);
  // An interface element is placed by its rectangle; moving only the transform would be undone.
  if (auto* r = GetComponent<RectTransform>()) {
    // x and y are written back unchanged here; only z comes from the tween.
    Vector3 lp = transform().local_position();
    transform().set_local_position({lp.x, lp.y, p.z});
    r->set_anchored_position({p.x, p.y});
  } else {
    transform().set_local_position(p);
  }
}

void TweenScale::OnApply(float v) {
  transform().set_local_scale(Vector3::LerpUnclamped(from, to, v));
}

void TweenAlpha::OnApply(float v) {
  const float a = LerpUnclamped(from, to, v);
  if (auto* g = GetComponent<CanvasGroup>()) {
    g->set_alpha(a);
  } else if (auto* gr = GetComponent<Graphic>()) {
    Color c = gr->color();
    c.a = a;
    gr->set_color(c);
  }
}

}  // namespace engine::ui
