#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace engine {

class Runtime;
class Collider;

// A box in world space: unit axes and the half extent along each (extents may be huge, never infinite).
struct OrientedBox {
  Vector3 center;
  Vector3 axis[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  float extent[3] = {0, 0, 0};
};
// Touching faces count as overlapping.
bool OrientedBoxesOverlap(const OrientedBox& a, const OrientedBox& b);

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  SceneObject* object() const;
  Transform* transform() const;
};

// Components on an object with colliders that want trigger notices implement this. Notices go to every
// component of both objects (disabled ones too), after the physics step of a fixed step. Components
// may instead answer the by-name messages "OnTriggerEnter", "OnTriggerStay" and "OnTriggerExit",
// which carry the other Collider* as their argument.
class TriggerReceiver {
 public:
  virtual ~TriggerReceiver() = default;
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
};

// A collider takes part in physics while it is enabled and its object is active in the hierarchy.
class Collider : public Component {
 public:
  Collider() = default;
  Collider(const Collider& o) : Component(o), is_trigger_(o.is_trigger_) {}
  ~Collider() override;

  bool is_trigger() const { return is_trigger_; }
  void set_trigger(bool trigger) { is_trigger_ = trigger; }

  // Axis-aligned world bounds of the world shape.
  virtual Bounds bounds() const = 0;
  // The ray against this collider alone (enabled and active or not).
  virtual bool Raycast(const Ray& ray, RaycastHit* hit, float max_distance) const = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool is_trigger_ = false;
};

// A box given in the object's local space (so it turns and scales with the object). Ray tests are exact
// for any rotation and scale; a size component may be infinite (a box without end along that axis).
class BoxCollider : public ComponentOf<BoxCollider, Collider> {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c) {
    center_ = c;
    Transform::NotePlacementChanged();
  }
  Vector3 size() const { return size_; }
  void set_size(Vector3 s) {
    size_ = s;
    Transform::NotePlacementChanged();
  }

  Bounds bounds() const override;
  bool Raycast(const Ray& ray, RaycastHit* hit, float max_distance) const override;

  struct OrientedBox WorldBox() const;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one();
};

// Queries on the colliders of a runtime (the current one when not given). Layer masks test the
// collider's object layer. Triggers are hit by ray casts unless queries_hit_triggers is off.
class Physics {
 public:
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);  // all but "Ignore Raycast"
  static constexpr float kMaxDistance = std::numeric_limits<float>::infinity();

  static bool Raycast(const Ray& ray, RaycastHit* hit = nullptr, float max_distance = kMaxDistance,
                      uint32_t layer_mask = kDefaultRaycastLayers);
  static bool Raycast(Runtime& runtime, const Ray& ray, RaycastHit* hit = nullptr,
                      float max_distance = kMaxDistance, uint32_t layer_mask = kDefaultRaycastLayers);
  // Every hit, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float max_distance = kMaxDistance,
                                            uint32_t layer_mask = kDefaultRaycastLayers);
  static std::vector<RaycastHit> RaycastAll(Runtime& runtime, const Ray& ray,
                                            float max_distance = kMaxDistance,
                                            uint32_t layer_mask = kDefaultRaycastLayers);

  static bool queries_hit_triggers();
  static void set_queries_hit_triggers(bool hit);

  // Colliders taking part in the runtime's physics now.
  static size_t ActiveColliderCount(Runtime& runtime);
  // Runs the trigger pass at once (the runtime does it in each fixed step).
  static void Simulate(Runtime& runtime);
};

}  // namespace engine
