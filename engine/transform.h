#pragma once

#include <atomic>
#include <cstdint>

// Placement of a scene object relative to its parent. Every scene object has exactly one, reached by
// SceneObject::transform(); the tree itself (parent, ordered children) lives on the scene object and is
// mirrored here for convenience. World values are computed from the chain of parents when asked.

#include <string_view>

#include "engine/math.h"

namespace engine {

class SceneObject;

enum class Space { kWorld, kSelf };

class Transform {
 public:
  explicit Transform(SceneObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return *owner_; }

  // ---- local placement ----
  Vector3 local_position() const { return local_position_; }
  void set_local_position(Vector3 p) {
    local_position_ = p;
    NotePlacementChanged();
  }
  Quaternion local_rotation() const { return local_rotation_; }
  void set_local_rotation(Quaternion q) {
    local_rotation_ = q.Normalized();
    NotePlacementChanged();
  }
  Vector3 local_scale() const { return local_scale_; }
  void set_local_scale(Vector3 s) {
    local_scale_ = s;
    NotePlacementChanged();
  }
  Vector3 local_euler_angles() const { return local_rotation_.EulerAngles(); }
  void set_local_euler_angles(Vector3 deg) {
    local_rotation_ = Quaternion::Euler(deg);
    NotePlacementChanged();
  }

  // Rises whenever any object's placement or parent changes (in any runtime), so that what is worked
  // out from world placements (the physics' world bounds) knows when to work it out again.
  static uint64_t placement_epoch() { return placement_epoch_.load(std::memory_order_relaxed); }
  static void NotePlacementChanged() { placement_epoch_.fetch_add(1, std::memory_order_relaxed); }

  // ---- world placement ----
  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 euler_angles() const { return rotation().EulerAngles(); }
  void set_euler_angles(Vector3 deg) { set_rotation(Quaternion::Euler(deg)); }
  // World scale as far as a scale can describe it (exact without skew).
  Vector3 lossy_scale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q) {
    set_position(p);
    set_rotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  // Turns the object so that its forward is `dir` (up kept as world up where possible).
  void set_forward(Vector3 dir) { set_rotation(Quaternion::LookRotation(dir)); }
  void set_up(Vector3 dir) { set_rotation(Quaternion::FromToRotation(Vector3::up(), dir)); }
  void set_right(Vector3 dir) { set_rotation(Quaternion::FromToRotation(Vector3::right(), dir)); }

  Matrix4x4 local_to_world_matrix() const;
  Matrix4x4 world_to_local_matrix() const { return local_to_world_matrix().Inverse(); }

  // Local -> world: points get position, rotation and scale; directions only rotation; vectors
  // rotation and scale.
  Vector3 TransformPoint(Vector3 p) const { return local_to_world_matrix().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 TransformVector(Vector3 v) const { return local_to_world_matrix().MultiplyVector(v); }
  Vector3 InverseTransformPoint(Vector3 p) const { return world_to_local_matrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 InverseTransformVector(Vector3 v) const { return world_to_local_matrix().MultiplyVector(v); }

  void Translate(Vector3 delta, Space relative_to = Space::kSelf);
  void Rotate(Vector3 euler_deg, Space relative_to = Space::kSelf);
  void Rotate(Vector3 axis, float angle_deg, Space relative_to = Space::kSelf);
  void RotateAround(Vector3 point, Vector3 axis, float angle_deg);
  void LookAt(Vector3 target, Vector3 world_up = Vector3::up());
  void LookAt(const Transform& target, Vector3 world_up = Vector3::up()) {
    LookAt(target.position(), world_up);
  }

  // ---- tree (forwards to the scene object) ----
  Transform* parent() const;
  Transform* root() const;
  int child_count() const;
  Transform* GetChild(int index) const;
  // Child by name, or by a path of names separated by '/' ("FloorRoot/Tile"); inactive ones included.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  int sibling_index() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling();
  void SetAsLastSibling();
  // Re-parent. With world_position_stays the world placement is kept (local values recomputed);
  // otherwise the local values are kept. nullptr detaches to the root of the object's scene.
  void SetParent(Transform* parent, bool world_position_stays = true);

 private:
  SceneObject* owner_;
  Vector3 local_position_;
  Quaternion local_rotation_;
  Vector3 local_scale_ = Vector3::one();
  static inline std::atomic<uint64_t> placement_epoch_{0};
  friend class SceneObject;
  friend class Runtime;
};

}  // namespace engine
