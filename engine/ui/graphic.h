#pragma once

// Graphics: the drawable elements of a canvas. Nothing is drawn on this machine, but every graphic
// builds the mesh it would draw (vertices in the rectangle's local space), so geometry can be checked,
// and answers ray casts at screen points.

#include <memory>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

class Canvas;

struct UIVertex {
  Vector3 position;
  Color32 color;
  Vector2 uv0;
};

// The triangles a graphic draws.
class VertexHelper {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int current_vert_count() const { return static_cast<int>(vertices_.size()); }
  int current_index_count() const { return static_cast<int>(indices_.size()); }
  void AddVert(Vector3 position, Color32 color, Vector2 uv) { vertices_.push_back({position, color, uv}); }
  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddTriangle(int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
  }
  // Corners in order bottom left, top left, top right, bottom right.
  void AddQuad(Vector2 min, Vector2 max, Color32 color, Vector2 uv_min, Vector2 uv_max);
  std::vector<UIVertex>& vertices() { return vertices_; }
  const std::vector<UIVertex>& vertices() const { return vertices_; }
  std::vector<int>& indices() { return indices_; }
  const std::vector<int>& indices() const { return indices_; }
  // Area covered by the triangles (overlaps counted twice): handy for fill checks.
  float TriangleArea() const;
  // Axis-aligned bounds of the vertices; zero rect when empty.
  Rect Bounds() const;

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

// Lets a component veto a ray cast at a screen point for its own object and everything below it.
class IRaycastFilter {
 public:
  virtual ~IRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screen_point, const Camera* camera) const = 0;
};

// Changes the mesh of the graphic on the same object (shadows, outlines).
class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class Graphic : public Component, public IRaycastFilter {
 public:
  Color color() const { return color_; }
  void set_color(Color c) {
    color_ = c;
    SetVerticesDirty();
  }
  bool raycast_target() const { return raycast_target_; }
  void set_raycast_target(bool r) { raycast_target_ = r; }
  // Left, bottom, right, top; positive values shrink the area that takes hits.
  Vector4 raycast_padding() const { return raycast_padding_; }
  void set_raycast_padding(Vector4 p) { raycast_padding_ = p; }
  const std::shared_ptr<Material>& material() const { return material_; }
  void set_material(std::shared_ptr<Material> m) { material_ = std::move(m); }

  // Colour applied on top of `color` by control transitions (colour tint).
  Color tint() const { return tint_; }
  void CrossFadeColor(Color target, float duration, bool ignore_time_scale, bool use_alpha);
  void CrossFadeAlpha(float alpha, float duration, bool ignore_time_scale);

  RectTransform& rect_transform() const;
  Canvas* canvas() const;
  // Alpha of the canvas groups above.
  float group_alpha() const;
  // The colour the vertices get: colour x tint x group alpha.
  Color vertex_color() const;

  // Rebuilt on demand after a change.
  void SetVerticesDirty() { mesh_dirty_ = true; }
  const VertexHelper& mesh();
  virtual void SetNativeSize() {}

  // A hit test at a screen point: inside the rectangle (with padding), and every filter on this object
  // and above lets it through.
  // An override answers false wherever this one does (it starts with it): the ray caster passes over
  // a graphic whose rectangle does not hold the point.
  virtual bool Raycast(Vector2 screen_point, const Camera* camera) const;
  bool IsRaycastLocationValid(Vector2, const Camera*) const override { return true; }

  // Clip rectangle of the rectangle masks above, in this graphic's local space, and whether there is one.
  bool GetClipRect(Rect* rect, Vector2* softness) const;
  // 0..1 visibility of a local point under soft rectangle masks (1 without masks).
  float ClipAlphaAt(Vector2 local_point) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;
  virtual void OnPopulateMesh(VertexHelper& vh);
  // For subclasses whose change alters the layout sizes they report.
  void SetLayoutDirty();
  // Helper for subclasses: the rectangle as a quad with uv 0..1.
  void FillRect(VertexHelper& vh, Rect r, Vector2 uv_min = {0, 0}, Vector2 uv_max = {1, 1}) const;

 private:
  Color color_ = Color::white();
  Color tint_ = Color::white();
  bool raycast_target_ = true;
  Vector4 raycast_padding_;
  std::shared_ptr<Material> material_;
  VertexHelper mesh_;
  bool mesh_dirty_ = true;
};

// A drop shadow: a copy of the mesh moved by `effect_distance` in `effect_color`, drawn below.
class Shadow : public ComponentOf<Shadow>, public IMeshModifier {
 public:
  Color effect_color() const { return color_; }
  void set_effect_color(Color c) { color_ = c; }
  Vector2 effect_distance() const { return distance_; }
  void set_effect_distance(Vector2 d) { distance_ = d; }
  bool use_graphic_alpha() const { return use_graphic_alpha_; }
  void set_use_graphic_alpha(bool u) { use_graphic_alpha_ = u; }
  void ModifyMesh(VertexHelper& vh) override;

 protected:
  // Appends a moved, recoloured copy of the first `count` vertices; returns the copy's triangles.
  std::vector<int> AddShadowCopy(VertexHelper& vh, int count, const std::vector<int>& original,
                                 Vector2 offset);
  Color color_{0, 0, 0, 0.5f};
  Vector2 distance_{1, -1};
  bool use_graphic_alpha_ = true;
};

// Four shadows, one to each diagonal.
class Outline : public ComponentOf<Outline, Shadow> {
 public:
  void ModifyMesh(VertexHelper& vh) override;
};

// Clips the subtree to the graphic on the same object (a stencil mask). Hits outside it miss.
class Mask : public ComponentOf<Mask>, public IRaycastFilter {
 public:
  bool show_mask_graphic() const { return show_; }
  void set_show_mask_graphic(bool s) { show_ = s; }
  bool IsRaycastLocationValid(Vector2 screen_point, const Camera* camera) const override;

 private:
  bool show_ = true;
};

// Clips the subtree to its own rectangle (minus padding), fading over `softness` units at the edges.
class RectMask2D : public ComponentOf<RectMask2D>, public IRaycastFilter {
 public:
  Vector4 padding() const { return padding_; }
  void set_padding(Vector4 p) { padding_ = p; }
  Vector2Int softness() const { return softness_; }
  void set_softness(Vector2Int s) { softness_ = {std::max(0, s.x), std::max(0, s.y)}; }
  // The clipping rectangle in the mask's own local space.
  Rect clip_rect() const;
  bool IsRaycastLocationValid(Vector2 screen_point, const Camera* camera) const override;

 private:
  Vector4 padding_;
  Vector2Int softness_;
};

}  // namespace engine::ui
