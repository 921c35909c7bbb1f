/*
 * Turns drags, wheel steps and normalised values into the content's anchored position, and lets
 * Step spring, glide or clamp it once a frame. The geometry is worked out in the viewport's local
 * space: ViewBounds and ContentBounds feed CalculateOffset, the shift that would bring the content
 * back over the viewport. OnBeginDrag settles whether this view or a handler above owns the drag,
 * and the later drag events follow that choice. velocity_ links the phases: Step measures it while
 * dragging and spends it after release, with the previous frame's position as its reference.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>

#include "engine/runtime.h"

namespace engine::ui {

namespace {
// Spring toward a target, critically damped (the standard game smoothing step).
float SmoothDamp(float current, float target, float* velocity, float smooth_time, float dt) {
  // The floor keeps omega finite when the smoothing time is zero.
  smooth_time = std::max(0.0001f, smooth_time);
  const float omega = 2.0f / smooth_time;
  const float x = omega * dt;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (*velocity + omega * change) * dt;
  *velocity = (*velocity - omega * temp) * exp;
  float out = target + (change + temp) * exp;
  // No overshoot past the target.
  if ((target - current > 0.0f) == (out > target)) {
    // Since out is the target by now, the velocity below becomes zero and the spring comes to
    // rest.
    out = target;
    *velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

// Stretch shown for a pull of `over` past an end; it approaches view_size but does not reach it.
// For a view of 100, a pull of 20 shows about 9.9 and a pull of 100 about 35.5. The sign of `over`
// is kept.
float RubberDelta(float over, float view_size) {
  if (view_size <= 0) return 0;
  return (1 - 1 / (std::fabs(over) * 0.55f / view_size + 1)) * view_size * Sign(over);
}
}  // namespace

RectTransform* ScrollRect::viewport() const {
  if (viewport_) return viewport_.get();
  return object().GetComponent<RectTransform>();
}

ScrollRect::Bounds2 ScrollRect::ViewBounds() const {
  RectTransform* v = viewport();
  Rect r = v ? v->rect() : Rect();
  return {r.min(), r.max()};
}

// The content's rectangle in the viewport's space, grown to the viewport so a small content sits
// at its pivot end rather than floating.
ScrollRect::Bounds2 ScrollRect::ContentBounds() const {
  RectTransform* c = content_.get();
  RectTransform* v = viewport();
  if (!c || !v) return {};
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  Vector2 mn{kInfinity, kInfinity}, mx{-kInfinity, -kInfinity};
  for (auto& w : corners) {
    Vector3 l = v->transform().InverseTransformPoint(w);
    mn = Vector2::Min(mn, {l.x, l.y});
    mx = Vector2::Max(mx, {l.x, l.y});
  }
  // Growth goes away from the pivot. Content 0..40 with pivot 0 in a view 0..100 has an excess of
  // 60, so the center moves from 20 to 50 and the bounds become 0..100; with pivot 1 the right
  // edge would stay at 40.
  Bounds2 b{mn, mx};
  Bounds2 view = ViewBounds();
  Vector2 size = b.size(), center = b.center();
  Vector2 pivot = c->pivot();
  Vector2 excess = view.size() - size;
  if (excess.x > 0) {
    center.x -= excess.x * (pivot.x - 0.5f);
    size.x = view.size().x;
  }
  if (excess.y > 0) {
    center.y -= excess.y * (pivot.y - 0.5f);
    size.y = view.size().y;
  }
  return {center - size * 0.5f, center + size * 0.5f};
}

// Correction needed if the content were moved by `delta` from where it is now; zero on a locked
// axis. View 0..100 and content 0..300 moved by 20 leave a gap on the left, so x is -20. The delta
// is in anchored position units but is added to viewport-space bounds, which relies on both having
// the same scale and axes.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movement_ == MovementType::kUnrestricted) return offset;
  Bounds2 view = ViewBounds();
  Bounds2 content = ContentBounds();
  Vector2 mn = content.min + delta, mx = content.max + delta;
  if (horizontal_) {
    if (mn.x > view.min.x)
      offset.x = view.min.x - mn.x;
    else if (mx.x < view.max.x)
      offset.x = view.max.x - mx.x;
  }
  // The top is tested first here, the left above. That end wins when the content leaves gaps at
  // both.
  if (vertical_) {
    if (mx.y < view.max.y)
      offset.y = view.max.y - mx.y;
    else if (mn.y > view.min.y)
      offset.y = view.min.y - mn.y;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  RectTransform* c = content_.get();
  if (!c) return;
  Vector2 cur = c->anchored_position();
  if (!horizontal_) p.x = cur.x;
  if (!vertical_) p.y = cur.y;
  // Setting the position re-places the content's whole subtree, so an unchanged position is
  // skipped.
  if (p != cur) c->set_anchored_position(p);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != InputButton::kLeft) return;
  // A press stops a glide at once, before it is known whether a drag will follow.
  velocity_ = {};
}

// Compares the travel since the press. A horizontal view gives away a move of (3, 8) and keeps (8,
// 3); a tie stays here, and so does every drag when both axes scroll.
bool ScrollRect::TakesDrag(const PointerEventData& e) const {
  if (!pass_drag_) return true;
  Vector2 d = e.position - e.press_position;
  if (horizontal_ && !vertical_) return std::fabs(d.x) >= std::fabs(d.y);
  if (vertical_ && !horizontal_) return std::fabs(d.y) >= std::fabs(d.x);
  return true;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != InputButton::kLeft || !is_active_and_enabled() || !content_) return;
  // Decided once and held until OnEndDrag, so a drag that changes direction midway does not switch
  // owner. With no handler above, the drag moves nothing.
  routed_to_parent_ = !TakesDrag(e);
  if (routed_to_parent_) {
    parent_drag_ =
        object().parent() ? ExecuteEvents::GetEventHandler<IDragHandler>(object().parent()) : nullptr;
    if (SceneObject* p = parent_drag_.get()) {
      // The handler above gets the initialise call before the begin call, so an outer ScrollRect
      // stops its own glide first.
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          p, e, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
      ExecuteEvents::Execute<IBeginDragHandler>(p, e, &IBeginDragHandler::OnBeginDrag);
    }
    return;
  }
  RectTransform* v = viewport();
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, e.position, e.press_event_camera(),
                                                                &pointer_start_local_))
    return;
  content_start_ = content_->anchored_position();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (routed_to_parent_) {
    if (SceneObject* p = parent_drag_.get())
      ExecuteEvents::Execute<IDragHandler>(p, e, &IDragHandler::OnDrag);
    return;
  }
  if (!dragging_ || e.button != InputButton::kLeft || !is_active_and_enabled() || !content_) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewport(), e.position,
                                                                e.press_event_camera(), &local))
    return;
  // Measured from the start of the drag instead of the last event, so corrections made on the way
  // do not add up and the content meets the pointer again when it comes back.
  Vector2 position = content_start_ + (local - pointer_start_local_);
  // CalculateOffset starts from the current placement, hence the difference. Adding the result
  // puts the content exactly at the end it passed.
  Vector2 offset = CalculateOffset(position - content_->anchored_position());
  position += offset;
  if (movement_ == MovementType::kElastic) {
    Bounds2 view = ViewBounds();
    // The offset points back inward, so subtracting its rubber delta lets the content out again by
    // the damped amount.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (routed_to_parent_) {
    if (SceneObject* p = parent_drag_.get())
      ExecuteEvents::Execute<IEndDragHandler>(p, e, &IEndDragHandler::OnEndDrag);
    routed_to_parent_ = false;
    parent_drag_ = nullptr;
    return;
  }
  if (e.button != InputButton::kLeft) return;
  // velocity_ is left as Step last measured it; that is the speed the glide starts with.
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!is_active_and_enabled() || !content_ || scroll_sensitivity_ == 0) return;
  Vector2 delta = e.scroll_delta;
  delta.y *= -1;  // wheel up moves the content down, showing what is above
  if (vertical_ && !horizontal_) {
    // A one-axis view takes the larger of the two wheel components, so a sideways wheel also
    // scrolls a vertical list.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal_ && !vertical_) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = content_->anchored_position() + delta * scroll_sensitivity_;
  // Elastic content may go past the end here; Step springs it back.
  if (movement_ == MovementType::kClamped)
    position += CalculateOffset(position - content_->anchored_position());
  SetContentAnchoredPosition(position);
}

void ScrollRect::Step(float dt) {
  RectTransform* c = content_.get();
  if (!c) return;
  Vector2 offset = CalculateOffset({});
  if (!dragging_ && (offset != Vector2{} || velocity_ != Vector2{})) {
    Vector2 position = c->anchored_position();
    float pos[2] = {position.x, position.y};
    float vel[2] = {velocity_.x, velocity_.y};
    const float off[2] = {offset.x, offset.y};
    // The axes are handled apart, so one can spring back while the other still glides. The spring
    // is tested before inertia and therefore works with inertia off.
    for (int axis = 0; axis < 2; ++axis) {
      if (movement_ == MovementType::kElastic && off[axis] != 0) {
        float speed = vel[axis];
        float smooth = elasticity_;
        pos[axis] = SmoothDamp(pos[axis], pos[axis] + off[axis], &speed, smooth, dt);
        if (std::fabs(speed) < 1) speed = 0;
        vel[axis] = speed;
      } else if (inertia_) {
        // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135, two
        // steps of 0.5 s leave the same 13.5 % of the speed as one step of 1 s.
        vel[axis] *= std::pow(deceleration_rate_, dt);
        if (std::fabs(vel[axis]) < 1) vel[axis] = 0;
        pos[axis] += vel[axis] * dt;
      } else {
        vel[axis] = 0;
      }
    }
    velocity_ = {vel[0], vel[1]};
    if (!horizontal_) velocity_.x = 0;
    if (!vertical_) velocity_.y = 0;
    Vector2 p{pos[0], pos[1]};
    if (movement_ == MovementType::kClamped) {
      // The glide may have carried the content past an end within this step. It is pulled back,
      // and the speed is dropped on the axis that hit.
      Vector2 o = CalculateOffset(p - c->anchored_position());
      p += o;
      if (o.x != 0) velocity_.x = 0;
      if (o.y != 0) velocity_.y = 0;
    }
    SetContentAnchoredPosition(p);
  }
  if (dragging_ && inertia_ && dt > 0) {
    Vector2 now = c->anchored_position();
    Vector2 v = (now - prev_position_) / dt;
    // Blends toward the latest speed, by a fifth at dt 0.02, so one uneven frame before release
    // does not decide the glide.
    velocity_ = Vector2::Lerp(velocity_, v, dt * 10);
  }
  Vector2 now = c->anchored_position();
  // Comparing with the last frame catches moves by drag, wheel and code alike. The first step has
  // nothing to compare with and raises no event.
  if (!has_prev_ || now != prev_position_) {
    if (has_prev_) on_value_changed_.Invoke(normalized_position());
  }
  // Comes after the speed measurement and the event, which need the old position. A move made by a
  // listener is absorbed here and not reported next frame.
  UpdatePrevData();
}

void ScrollRect::UpdatePrevData() {
  if (RectTransform* c = content_.get()) prev_position_ = c->anchored_position();
  has_prev_ = true;
}

void ScrollRect::LateUpdate() {
  Step(runtime().time().unscaled_delta_time());
}

void ScrollRect::OnDisable() {
  // The rest of a drag in progress is then ignored by OnDrag until another OnBeginDrag.
  dragging_ = false;
  velocity_ = {};
}

Vector2 ScrollRect::normalized_position() {
  return {horizontal_normalized_position(), vertical_normalized_position()};
}

void ScrollRect::set_normalized_position(Vector2 p) {
  SetNormalized(0, p.x);
  SetNormalized(1, p.y);
}

// Share of the hidden width lying left of the view. View 0..100 and content -50..250 give 50 / 200
// = 0.25. The size test also keeps the divisor above zero.
float ScrollRect::horizontal_normalized_position() {
  Bounds2 view = ViewBounds(), content = ContentBounds();
  if (content.size().x <= view.size().x) return view.min.x > content.min.x ? 1.0f : 0.0f;
  return (view.min.x - content.min.x) / (content.size().x - view.size().x);
}

float ScrollRect::vertical_normalized_position() {
  Bounds2 view = ViewBounds(), content = ContentBounds();
  if (content.size().y <= view.size().y) return view.min.y > content.min.y ? 1.0f : 0.0f;
  return (view.min.y - content.min.y) / (content.size().y - view.size().y);
}

// Inverse of the readings above: with view 0..100, content -50..250 and value 0.5, the content's
// minimum should be -100, so it moves by -50. Values outside 0..1 are not clamped. A difference
// below 0.01 changes nothing and leaves the velocity as it is.
void ScrollRect::SetNormalized(int axis, float value) {
  RectTransform* c = content_.get();
  if (!c) return;
  Bounds2 view = ViewBounds(), content = ContentBounds();
  const float view_size = axis == 0 ? view.size().x : view.size().y;
  const float content_size = axis == 0 ? content.size().x : content.size().y;
  const float content_min = axis == 0 ? content.min.x : content.min.y;
  const float view_min = axis == 0 ? view.min.x : view.min.y;
  const float hidden = content_size - view_size;
  const float wanted_min = view_min - value * hidden;
  const float delta = wanted_min - content_min;
  Vector2 p = c->anchored_position();
  if (std::fabs(delta) < 0.01f) return;
  if (axis == 0)
    p.x += delta;
  else
    p.y += delta;
  // Set through the content directly through the content directly: normalised setters work even on a locked
  // axis.
  c->set_anchored_position(p);
  velocity_ = {};
}

}  // namespace engine::ui
