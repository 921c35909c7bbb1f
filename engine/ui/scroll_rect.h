#pragma once

// A scroll view: content moved inside a viewport by drags, the wheel, or code.
//
// Movement types: unrestricted; elastic (content may be pulled past the ends, resisting more the
// further it goes, and springs back over about `elasticity` seconds after release); clamped (never past
// the ends). With inertia, the content keeps the speed it had when released and slows by
// `deceleration_rate` per second (the speed is multiplied by rate^dt) until below 1 unit a second.
// Time is unscaled, so a paused game still scrolls.
//
// Drag pass-through: with `pass_drag_to_parent`, a drag that starts mostly across the scroll axis goes
// to the nearest drag handler above (an outer scroll view) instead.

#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

enum class MovementType { kUnrestricted, kElastic, kClamped };

class ScrollRect : public ComponentOf<ScrollRect>,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  RectTransform* content() const { return content_.get(); }
  void set_content(RectTransform* c) { content_ = c; }
  // The viewport, or the scroll view's own rectangle when unset.
  RectTransform* viewport() const;
  void set_viewport(RectTransform* v) { viewport_ = v; }
  bool horizontal() const { return horizontal_; }
  void set_horizontal(bool h) { horizontal_ = h; }
  bool vertical() const { return vertical_; }
  void set_vertical(bool v) { vertical_ = v; }
  MovementType movement_type() const { return movement_; }
  void set_movement_type(MovementType m) { movement_ = m; }
  float elasticity() const { return elasticity_; }
  void set_elasticity(float e) { elasticity_ = e; }
  bool inertia() const { return inertia_; }
  void set_inertia(bool i) { inertia_ = i; }
  float deceleration_rate() const { return deceleration_rate_; }
  void set_deceleration_rate(float r) { deceleration_rate_ = r; }
  float scroll_sensitivity() const { return scroll_sensitivity_; }
  void set_scroll_sensitivity(float s) { scroll_sensitivity_ = s; }
  bool pass_drag_to_parent() const { return pass_drag_; }
  void set_pass_drag_to_parent(bool p) { pass_drag_ = p; }

  Vector2 velocity() const { return velocity_; }
  void set_velocity(Vector2 v) { velocity_ = v; }
  bool dragging() const { return dragging_; }
  void StopMovement() { velocity_ = {}; }

  // 0 = left / bottom end, 1 = right / top end; content no larger than the viewport reads 0.
  Vector2 normalized_position();
  void set_normalized_position(Vector2 p);
  float horizontal_normalized_position();
  void set_horizontal_normalized_position(float v) { SetNormalized(0, v); }
  float vertical_normalized_position();
  void set_vertical_normalized_position(float v) { SetNormalized(1, v); }

  // Called with the normalised position whenever the content moves.
  UiEvent<Vector2>& on_value_changed() { return on_value_changed_; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  // Runs the frame's movement with a given time step (LateUpdate does it with unscaled time).
  void Step(float dt);
  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct Bounds2 {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
  };
  Bounds2 ViewBounds() const;
  Bounds2 ContentBounds() const;
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  void SetNormalized(int axis, float value);
  bool TakesDrag(const PointerEventData& e) const;
  void UpdatePrevData();

  ObjectRef<RectTransform> content_;
  ObjectRef<RectTransform> viewport_;
  bool horizontal_ = true, vertical_ = true;
  MovementType movement_ = MovementType::kElastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float deceleration_rate_ = 0.135f;
  float scroll_sensitivity_ = 1.0f;
  bool pass_drag_ = false;
  Vector2 velocity_;
  bool dragging_ = false;
  bool routed_to_parent_ = false;
  ObjectRef<SceneObject> parent_drag_;
  Vector2 pointer_start_local_;
  Vector2 content_start_;
  Vector2 prev_position_;
  bool has_prev_ = false;
  UiEvent<Vector2> on_value_changed_;
};

}  // namespace engine::ui
