#pragma once

// Animation curves (keys with tangents, Hermite between keys) and simple tweens of position, scale and
// alpha, on game or unscaled time.

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

struct Keyframe {
  float time = 0;
  float value = 0;
  float in_tangent = 0;
  float out_tangent = 0;
};

enum class CurveWrap { kClamp, kLoop, kPingPong };

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float v);

  // Keeps keys sorted by time; a key at an existing time replaces it. Returns its index.
  int AddKey(Keyframe k);
  int AddKey(float time, float value) { return AddKey({time, value, 0, 0}); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }

  CurveWrap pre_wrap_mode = CurveWrap::kClamp;
  CurveWrap post_wrap_mode = CurveWrap::kClamp;

  // 0 without keys; the key's value with one.
  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> keys_;
};

enum class TweenStyle { kOnce, kLoop, kPingPong };

// A tween runs from its start (`delay` after Play) for `duration` seconds, applying `from` → `to`
// shaped by `curve` (linear 0..1 by default).
class Tween : public Component {
 public:
  float duration() const { return duration_; }
  void set_duration(float d) { duration_ = std::max(0.0f, d); }
  float delay() const { return delay_; }
  void set_delay(float d) { delay_ = std::max(0.0f, d); }
  bool ignore_time_scale() const { return ignore_time_scale_; }
  void set_ignore_time_scale(bool i) { ignore_time_scale_ = i; }
  TweenStyle style() const { return style_; }
  void set_style(TweenStyle s) { style_ = s; }
  const AnimationCurve& curve() const { return curve_; }
  void set_curve(AnimationCurve c) { curve_ = std::move(c); }

  // Starts (or restarts) forward or backward; a finished tween stops until played again.
  void Play(bool forward = true);
  void ResetToBeginning();
  bool playing() const { return playing_; }
  // 0..1 through the current run.
  float factor() const { return factor_; }
  // Applies a point of the run at once.
  void Sample(float factor);
  UiEvent<>& on_finished() { return on_finished_; }

  // Advances by `dt` seconds (Update does it with the runtime's time).
  void Advance(float dt);
  void Update() override;

 protected:
  Tween() = default;
  Tween(const Tween&) = default;
  virtual void OnApply(float value) = 0;

 private:
  float duration_ = 1;
  float delay_ = 0;
  bool ignore_time_scale_ = false;
  TweenStyle style_ = TweenStyle::kOnce;
  AnimationCurve curve_ = AnimationCurve::Linear(0, 0, 1, 1);
  bool playing_ = false;
  bool forward_ = true;
  float elapsed_ = 0;
  float factor_ = 0;
  UiEvent<> on_finished_;
};

// Local position from → to (for an interface element: its anchored position, and z).
class TweenPosition : public ComponentOf<TweenPosition, Tween> {
 public:
  Vector3 from, to;

 protected:
  void OnApply(float v) override;
};

class TweenScale : public ComponentOf<TweenScale, Tween> {
 public:
  Vector3 from = Vector3::one(), to = Vector3::one();

 protected:
  void OnApply(float v) override;
};

// Alpha of the canvas group on the object, else of its graphic.
class TweenAlpha : public ComponentOf<TweenAlpha, Tween> {
 public:
  float from = 1, to = 1;

 protected:
  void OnApply(float v) override;
};

}  // namespace engine::ui
