/*
 * Works out world placement from local position, rotation and scale by climbing through the
 * owners' parents on each call; no world value is stored, so a deeper object costs more to read.
 * The world setters go the other way: they turn the value into a local one against the parent's
 * present placement, store it and raise the placement epoch. The tree calls keep no state here and
 * hand over to the owning scene object.
 */
#include "engine/transform.h"

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

Vector3 Transform::position() const {
  SceneObject* p = owner_->parent();
  return p ? p->transform().local_to_world_matrix().MultiplyPoint3x4(local_position_) : local_position_;
}

void Transform::set_position(Vector3 world) {
  SceneObject* p = owner_->parent();
  // Undoes the parent's whole matrix: under an unrotated parent at x = 10 with scale 2, world x =
  // 14 is stored as local x = 2.
  local_position_ = p ? p->transform().InverseTransformPoint(world) : world;
  NotePlacementChanged();
}

Quaternion Transform::rotation() const {
  SceneObject* p = owner_->parent();
  return p ? p->transform().rotation() * local_rotation_ : local_rotation_;
}

void Transform::set_rotation(Quaternion q) {
  SceneObject* p = owner_->parent();
  // Solves parent * local = q, so the parent's inverse has to stand on the left.
  local_rotation_ = (p ? Quaternion::Inverse(p->transform().rotation()) * q : q).Normalized();
  NotePlacementChanged();
}

Vector3 Transform::lossy_scale() const {
  SceneObject* p = owner_->parent();
  if (!p) return local_scale_;
  // Take the rotation out of the world matrix and read the scale off the diagonal.
  Matrix4x4 m = Matrix4x4::Rotate(Quaternion::Inverse(rotation())) * local_to_world_matrix();
  // Rotated parents with uneven scale also leave terms off the diagonal (skew), which are dropped
  // here.
  return {m(0, 0), m(1, 1), m(2, 2)};
}

Matrix4x4 Transform::local_to_world_matrix() const {
  Matrix4x4 local = Matrix4x4::TRS(local_position_, local_rotation_, local_scale_);
  SceneObject* p = owner_->parent();
  return p ? p->transform().local_to_world_matrix() * local : local;
}

// In self space the step is turned but not scaled, so a delta of length 1 moves one world unit
// whatever the object's scale.
void Transform::Translate(Vector3 delta, Space relative_to) {
  if (relative_to == Space::kWorld)
    set_position(position() + delta);
  else
    set_position(position() + TransformDirection(delta));
}

void Transform::Rotate(Vector3 euler_deg, Space relative_to) {
  Quaternion e = Quaternion::Euler(euler_deg);
  // A turn about the object's own axes multiplies on the right, one about world axes on the left.
  if (relative_to == Space::kSelf)
    set_local_rotation(local_rotation_ * e);
  else
    set_rotation(e * rotation());
}

void Transform::Rotate(Vector3 axis, float angle_deg, Space relative_to) {
  if (relative_to == Space::kSelf)
    set_local_rotation(local_rotation_ * Quaternion::AngleAxis(angle_deg, axis));
  else
    set_rotation(Quaternion::AngleAxis(angle_deg, axis) * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle_deg) {
  Quaternion q = Quaternion::AngleAxis(angle_deg, axis);
  set_position(point + q * (position() - point));
  set_rotation(q * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 world_up) {
  Vector3 dir = target - position();
  // Within about 1e-6 units of the target there is no usable direction, so the rotation is kept.
  if (dir.SqrMagnitude() < 1e-12f) return;
  set_rotation(Quaternion::LookRotation(dir, world_up));
}

Transform* Transform::parent() const {
  SceneObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

Transform* Transform::root() const {
  return &owner_->root()->transform();
}

int Transform::child_count() const {
  return owner_->child_count();
}

Transform* Transform::GetChild(int index) const {
  SceneObject* c = owner_->GetChild(index);
  return c ? &c->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  SceneObject* c = owner_->FindChild(path);
  return c ? &c->transform() : nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  return owner_->IsChildOf(*ancestor.owner_);
}

int Transform::sibling_index() const {
  return owner_->sibling_index();
}
void Transform::SetSiblingIndex(int index) {
  owner_->SetSiblingIndex(index);
}
void Transform::SetAsFirstSibling() {
  owner_->SetSiblingIndex(0);
}
void Transform::SetAsLastSibling() {
  owner_->SetSiblingIndex(1 << 30);
}

void Transform::SetParent(Transform* parent, bool world_position_stays) {
  owner_->SetParent(parent ? parent->owner_ : nullptr, world_position_stays);
}

}  // namespace engine
