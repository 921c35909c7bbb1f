#pragma once

// The rectangle of an interface element. It accompanies the object's transform: the transform keeps
// rotation, scale and z, and this component places the transform's local x and y from the anchors,
// the pivot and the parent's rectangle (an object without a rectangle parent counts as a zero-sized
// parent at its origin). Every setter re-places the object and its subtree at once, so geometry read
// after a change is current.
//
//   parent rect P (local to the parent), anchors amin..amax (fractions of P), pivot p, size delta d:
//   own size   = P.size * (amax - amin) + d
//   own rect   = (-p * size, size), local to the own pivot
//   local x,y  = P.min + P.size * lerp(amin, amax, p) + anchored position

#include <cstdint>
#include <limits>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace engine::ui {

enum class Axis { kHorizontal = 0, kVertical = 1 };
enum class Edge { kLeft, kRight, kTop, kBottom };

class RectTransform : public ComponentOf<RectTransform> {
 public:
  void Awake() override {
    if (pending_apply_) Apply();
  }
  // Coming and going changes the layout of the parent's group and of the own subtree.
  void OnEnable() override;
  void OnDisable() override;

  // The rectangle of `object`, added when it has none.
  static RectTransform* Of(SceneObject& object);
  // A new child object with a rectangle (anchors and pivot centred, size zero).
  static RectTransform* Create(std::string name, SceneObject* parent);

  Vector2 anchor_min() const { return anchor_min_; }
  Vector2 anchor_max() const { return anchor_max_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchored_position() const { return anchored_position_; }
  Vector2 size_delta() const { return size_delta_; }
  void set_anchor_min(Vector2 v);
  void set_anchor_max(Vector2 v);
  void set_anchors(Vector2 min, Vector2 max);
  // Moving the pivot keeps the anchored position (the rectangle moves around the pivot).
  void set_pivot(Vector2 v);
  void set_anchored_position(Vector2 v);
  void set_size_delta(Vector2 v);

  // All five at once, placed once (`apply` false leaves the placement to a later Apply).
  void Set(Vector2 anchor_min, Vector2 anchor_max, Vector2 pivot, Vector2 anchored_position,
           Vector2 size_delta, bool apply = true);

  // Offsets of the rectangle's corners from the anchor corners.
  Vector2 offset_min() const;
  Vector2 offset_max() const;
  void set_offset_min(Vector2 v);
  void set_offset_max(Vector2 v);

  // Local to the own pivot.
  Rect rect() const;
  Vector2 size() const { return rect().size(); }
  // Keeps the anchors and sets the size along one axis.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one edge of the parent, `inset` from it, with the given size.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Anchors (0,0)-(1,1), zero offsets: fills the parent.
  void Stretch();

  // Corners in local space of the own transform, or in world space: bottom left, top left, top right,
  // bottom right.
  void GetLocalCorners(Vector3 out[4]) const;
  void GetWorldCorners(Vector3 out[4]) const;

  // The rectangle of the parent, or null.
  RectTransform* parent_rect() const;

  // Places this transform and all rectangle descendants from the current values.
  void Apply();
  void ApplyChildren();

  // Layout groups and fitters drive some values; a driven rectangle still accepts setters.
  bool driven() const { return driven_; }
  void set_driven(bool d) { driven_ = d; }

  // What the layout keeps of this rectangle between frames, so that it lays out again only what
  // changed (LayoutRebuilder).
  struct LayoutMarks {
    // Waiting to be laid out again: 1 for its own sizes or place, 2 with its whole subtree.
    int8_t pending = 0;
    // During a rebuild: 1 on the way down to a change, 2 where the whole subtree is laid out.
    int8_t mark = 0;
    // The size it had when it was last laid out (not a number before that).
    float laid[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  };
  LayoutMarks& layout_marks() { return layout_marks_; }

 private:
  void ApplySelf();
  Vector2 anchor_min_{0.5f, 0.5f};
  Vector2 anchor_max_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchored_position_;
  Vector2 size_delta_{100, 100};
  bool driven_ = false;
  bool pending_apply_ = false;
  LayoutMarks layout_marks_;
};

// Screen points (pixels, origin bottom left) against rectangles. `camera` is null for overlay canvases,
// whose world space is the screen.
// What a hit test needs of a rectangle's world placement, as RectTransform and Transform work it out.
struct RectPlacement {
  Vector3 position;          // Transform::position
  Quaternion rotation;       // Transform::rotation
  Matrix4x4 local_to_world;  // Transform::local_to_world_matrix
  Rect rect;                 // RectTransform::rect
};

struct RectTransformUtility {
  // The point in the rectangle's local space (plane z = 0); false when the ray misses the plane.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen_point,
                                                 const Camera* camera, Vector2* local_point);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen_point,
                                                 const Camera* camera, Vector3* world_point);
  // Edges count as inside. `padding` (left, bottom, right, top) shrinks the rectangle (negative grows it).
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen_point,
                                           const Camera* camera, Vector4 padding = {});
  // The same answer from a placement worked out beforehand (for many rectangles of one tree at once).
  static bool RectangleContainsScreenPoint(const RectPlacement& placement, Vector2 screen_point,
                                           const Camera* camera, Vector4 padding = {});
  static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);
};

}  // namespace engine::ui
