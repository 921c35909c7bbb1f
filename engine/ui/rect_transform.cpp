/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and a local position,
 * and tests screen points against such rectangles. The stored fields are the source: rect()
 * derives the size from the parent's rectangle on each call, and Apply writes the resulting
 * position into the transform, then does the same for the child rectangles. Setters store first,
 * then mark the layout and apply, so both see the new values. The point tests cast a ray onto the
 * rectangle's plane, bring the hit into local space and compare it there with the padded bounds.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/runtime.h"
#include "engine/ui/layout.h"

namespace engine::ui {

RectTransform* RectTransform::Of(SceneObject& object) {
  if (auto* r = object.GetComponent<RectTransform>()) return r;
  return object.AddComponent<RectTransform>();
}

RectTransform* RectTransform::Create(std::string name, SceneObject* parent) {
  Runtime* rt = parent ? &parent->runtime() : Runtime::Current();
  SceneObject* o = rt->CreateObject(std::move(name), parent);
  // A new object takes its parent's layer here, once; later changes to the parent's layer are not
  // followed by this code.
  if (parent) o->set_layer(parent->layer());
  RectTransform* r = o->AddComponent<RectTransform>();
  r->Apply();
  return r;
}

void RectTransform::set_anchor_min(Vector2 v) {
  anchor_min_ = v;
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}
void RectTransform::set_anchor_max(Vector2 v) {
  anchor_max_ = v;
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}
void RectTransform::set_anchors(Vector2 min, Vector2 max) {
  anchor_min_ = min;
  anchor_max_ = max;
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}
void RectTransform::set_pivot(Vector2 v) {
  pivot_ = v;
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}
void RectTransform::set_anchored_position(Vector2 v) {
  anchored_position_ = v;
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}
void RectTransform::set_size_delta(Vector2 v) {
  size_delta_ = v;
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}

// With `apply` false the fields change without a layout mark or placement, so the transform keeps
// its old position until Apply runs.
void RectTransform::Set(Vector2 anchor_min, Vector2 anchor_max, Vector2 pivot, Vector2 anchored_position,
                        Vector2 size_delta, bool apply) {
  anchor_min_ = anchor_min;
  anchor_max_ = anchor_max;
  pivot_ = pivot;
  anchored_position_ = anchored_position;
  size_delta_ = size_delta;
  if (apply) {
    LayoutRebuilder::MarkLayoutForRebuild(*this);
    Apply();
  }
}

// Lower left corner measured from the lower left anchor point; the parent's size cancels out, so
// no parent is needed.
Vector2 RectTransform::offset_min() const {
  return anchored_position_ - Vector2::Scale(size_delta_, pivot_);
}
Vector2 RectTransform::offset_max() const {
  return anchored_position_ + Vector2::Scale(size_delta_, Vector2::one() - pivot_);
}
// Moves only the lower left corner: the change in size and the shift of the pivot cancel at the
// opposite corner. With size delta 100, pivot 0.5 and anchored position 0, going from -50 to -30
// gives size delta 80 and position 10, so offset_max stays 50.
void RectTransform::set_offset_min(Vector2 v) {
  Vector2 off = v - offset_min();
  size_delta_ -= off;
  anchored_position_ += Vector2::Scale(off, Vector2::one() - pivot_);
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}
void RectTransform::set_offset_max(Vector2 v) {
  Vector2 off = v - offset_max();
  size_delta_ += off;
  // Shifting by the pivot's share of the growth keeps offset_min where it was.
  anchored_position_ += Vector2::Scale(off, pivot_);
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}

void RectTransform::OnEnable() {
  // Marks the subtree too, since sizes below may have been affected while this was off.
  LayoutRebuilder::MarkLayoutForRebuild(*this, true);
}

void RectTransform::OnDisable() {
  // The parent is marked instead of this rectangle, because a group there lays out only active
  // children and has to arrange the rest again.
  if (RectTransform* p = parent_rect()) LayoutRebuilder::MarkLayoutForRebuild(*p);
}

RectTransform* RectTransform::parent_rect() const {
  SceneObject* p = object().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

// Coordinates are relative to the pivot, so the origin is the pivot itself. In a parent 200 wide,
// anchors 0.25 to 0.75 and size delta 20 give width 120, and pivot 0.5 puts it at -60 to 60. The
// parent's size is found by walking up the tree, so the cost grows with depth.
Rect RectTransform::rect() const {
  Vector2 parent_size;
  if (RectTransform* p = parent_rect()) parent_size = p->rect().size();
  Vector2 size = Vector2::Scale(parent_size, anchor_max_ - anchor_min_) + size_delta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Solves rect()'s size formula for the size delta: under a parent 200 wide with anchors 0 to 1,
// size 150 stores -50. The pivot stays in place, so the edges move around it.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int i = static_cast<int>(axis);
  Vector2 parent_size;
  if (RectTransform* p = parent_rect()) parent_size = p->rect().size();
  float span = i == 0 ? parent_size.x * (anchor_max_.x - anchor_min_.x)
                      : parent_size.y * (anchor_max_.y - anchor_min_.y);
  if (i == 0)
    size_delta_.x = size - span;
  else
    size_delta_.y = size - span;
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const bool horizontal = edge == Edge::kLeft || edge == Edge::kRight;
  const bool far_edge = edge == Edge::kTop || edge == Edge::kRight;
  const float a = far_edge ? 1.0f : 0.0f;
  if (horizontal) {
    anchor_min_.x = anchor_max_.x = a;
    size_delta_.x = size;
    // The anchored position locates the pivot, not the edge. For the right edge with inset 10,
    // size 50 and pivot 0.5 it is -35, which leaves the right side at -10 from the parent's edge.
    anchored_position_.x = far_edge ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
  } else {
    anchor_min_.y = anchor_max_.y = a;
    size_delta_.y = size;
    anchored_position_.y = far_edge ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
  }
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}

void RectTransform::Stretch() {
  anchor_min_ = {0, 0};
  anchor_max_ = {1, 1};
  size_delta_ = {0, 0};
  anchored_position_ = Vector2::Scale(size_delta_, pivot_);
  LayoutRebuilder::MarkLayoutForRebuild(*this);
  Apply();
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
  Rect r = rect();
  out[0] = {r.xMin(), r.yMin(), 0};
  out[1] = {r.xMin(), r.yMax(), 0};
  out[2] = {r.xMax(), r.yMax(), 0};
  out[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  GetLocalCorners(out);
  Matrix4x4 m = transform().local_to_world_matrix();
  for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint3x4(out[i]);
}

void RectTransform::ApplySelf() {
  Rect parent;
  if (RectTransform* p = parent_rect()) parent = p->rect();
  // Pivots outside 0..1 are legal, so no clamping lerp here.
  Vector2 ref{anchor_min_.x + (anchor_max_.x - anchor_min_.x) * pivot_.x,
              anchor_min_.y + (anchor_max_.y - anchor_min_.y) * pivot_.y};
  Vector2 pos = parent.position() + Vector2::Scale(parent.size(), ref) + anchored_position_;
  Vector3 lp = transform().local_position();
  // Layout owns x and y only; z is kept as it was set.
  transform().set_local_position({pos.x, pos.y, lp.z});
}

void RectTransform::Apply() {
  // Set before it sits on an object (a template's fields): placed once it is attached.
  if (!object_ptr()) {
    pending_apply_ = true;
    return;
  }
  pending_apply_ = false;
  ApplySelf();
  ApplyChildren();
}

void RectTransform::ApplyChildren() {
  // A child without a rectangle ends the descent: rectangles below it find no parent rectangle and
  // so do not depend on this one.
  for (SceneObject* child : object().children())
    if (auto* r = child->GetComponent<RectTransform>()) r->Apply();
}

// ---------------------------------------------------------------- screen points

namespace {

// Where the ray through a screen point meets the plane through `origin` that faces the viewer
// after `rotation`. Without a camera the screen is the world's x-y plane, seen along +z.
bool ScreenRayOntoPlane(Vector2 screen_point, const Camera* camera, const Quaternion& rotation,
                        Vector3 origin, Vector3* world_point) {
  Plane plane(rotation * Vector3::back(), origin);
  // Without a camera the ray starts at z -10000, so a plane behind that point is missed.
  Ray ray = camera ? camera->ScreenPointToRay({screen_point.x, screen_point.y, 0})
                   : Ray({screen_point.x, screen_point.y, -1e4f}, Vector3::forward());
  float enter = 0;
  if (!plane.Raycast(ray, &enter)) {
    // A ray starting on the plane (distance 0) still hits it.
    if (std::fabs(plane.GetDistanceToPoint(ray.origin)) > 1e-6f) return false;
    enter = 0;
  }
  *world_point = ray.GetPoint(enter);
  return true;
}

// Padding x, y, z, w insets left, bottom, right and top; negative values enlarge the area. Borders
// count as inside: with xMin 0 and padding.x 10, x = 10 passes and 9 fails.
bool InsidePadded(const Rect& r, Vector2 p, Vector4 padding) {
  return p.x >= r.xMin() + padding.x && p.x <= r.xMax() - padding.z && p.y >= r.yMin() + padding.y &&
         p.y <= r.yMax() - padding.w;
}

}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen_point,
                                                              const Camera* camera, Vector3* world_point) {
  const Transform& t = rect.transform();
  return ScreenRayOntoPlane(screen_point, camera, t.rotation(), t.position(), world_point);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen_point,
                                                              const Camera* camera, Vector2* local_point) {
  Vector3 world;
  // On a miss `local_point` is left untouched, so callers must check the result before reading it.
  if (!ScreenPointToWorldPointInRectangle(rect, screen_point, camera, &world)) return false;
  Vector3 local = rect.transform().InverseTransformPoint(world);
  *local_point = {local.x, local.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen_point,
                                                        const Camera* camera, Vector4 padding) {
  Vector2 p;
  if (!ScreenPointToLocalPointInRectangle(rect, screen_point, camera, &p)) return false;
  return InsidePadded(rect.rect(), p, padding);
}

// Works from the stored placement alone, without reading a transform, so the answer is as current
// as that placement. The matrix is inverted only after the ray has hit the plane.
bool RectTransformUtility::RectangleContainsScreenPoint(const RectPlacement& placement, Vector2 screen_point,
                                                        const Camera* camera, Vector4 padding) {
  Vector3 world;
  if (!ScreenRayOntoPlane(screen_point, camera, placement.rotation, placement.position, &world)) return false;
  const Vector3 local = placement.local_to_world.Inverse().MultiplyPoint3x4(world);
  return InsidePadded(placement.rect, {local.x, local.y}, padding);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 world) {
  if (!camera) return {world.x, world.y};
  Vector3 s = camera->WorldToScreenPoint(world);
  // Depth is dropped, so the result alone does not tell how far away the point was.
  return {s.x, s.y};
}

}  // namespace engine::ui
