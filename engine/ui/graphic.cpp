/*
 * Builds the meshes of UI graphics, works out how rectangle masks clip them, and answers hit
 * tests. Graphic::mesh rebuilds only when marked dirty: OnPopulateMesh fills the helper, then the
 * enabled modifiers on the same object, such as Shadow and Outline, rework it. Hit tests and
 * clipping do not use the mesh; they walk up the object tree and consult the filters and masks
 * found there. Colour, tint and group alpha are baked into the vertices at rebuild time, so a
 * change to them shows only after SetVerticesDirty.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"

namespace engine::ui {

// ---------------------------------------------------------------- vertex helper

void VertexHelper::AddQuad(Vector2 min, Vector2 max, Color32 color, Vector2 uv_min, Vector2 uv_max) {
  // Taken before the vertices are added, since indices count from the start of the whole mesh.
  // With 4 vertices present the triangles are 4, 5, 6 and 6, 7, 4.
  int i = current_vert_count();
  AddVert({min.x, min.y, 0}, color, {uv_min.x, uv_min.y});
  AddVert({min.x, max.y, 0}, color, {uv_min.x, uv_max.y});
  AddVert({max.x, max.y, 0}, color, {uv_max.x, uv_max.y});
  AddVert({max.x, min.y, 0}, color, {uv_max.x, uv_min.y});
  AddTriangle(i, i + 1, i + 2);
  AddTriangle(i + 2, i + 3, i);
}

float VertexHelper::TriangleArea() const {
  float area = 0;
  // Writing the bound as i + 2 < size skips an incomplete last triangle and avoids unsigned
  // wrap-around on an empty list.
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    Vector3 a = vertices_[indices_[i]].position, b = vertices_[indices_[i + 1]].position,
            c = vertices_[indices_[i + 2]].position;
    // Half the cross product of two edges; fabs makes the winding irrelevant. Corners (0,0),
    // (0,2), (4,2) give |0 - 8| / 2 = 4. Depth is ignored.
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

Rect VertexHelper::Bounds() const {
  if (vertices_.empty()) return {};
  // Starting from inverted infinities lets the first vertex set both corners; the early return
  // keeps those infinities from reaching the caller.
  Vector2 mn{kInfinity, kInfinity}, mx{-kInfinity, -kInfinity};
  for (auto& v : vertices_) {
    mn = Vector2::Min(mn, {v.position.x, v.position.y});
    mx = Vector2::Max(mx, {v.position.x, v.position.y});
  }
  return Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

// ---------------------------------------------------------------- graphic

RectTransform& Graphic::rect_transform() const {
  return *RectTransform::Of(object());
}

Canvas* Graphic::canvas() const {
  return object().GetComponentInParent<Canvas>();
}

float Graphic::group_alpha() const {
  return CanvasGroup::GroupAlpha(object());
}

Color Graphic::vertex_color() const {
  Color c = color_ * tint_;
  // Alphas multiply: colour 0.8, tint 0.5 and group 0.5 leave 0.2.
  c.a *= group_alpha();
  return c;
}

void Graphic::CrossFadeColor(Color target, float /*duration*/, bool /*ignore_time_scale*/, bool use_alpha) {
  // Headless: the fade lands at once; what matters to the game is the colour it ends on.
  tint_ = use_alpha ? target : Color(target.r, target.g, target.b, tint_.a);
  SetVerticesDirty();
}

void Graphic::CrossFadeAlpha(float alpha, float, bool) {
  tint_.a = alpha;
  SetVerticesDirty();
}

// Returns a reference to the cached mesh, whose contents a later call may rewrite. Modifiers run
// in component order, each on the output of the one before: a quad with a Shadow and then an
// Outline grows from 4 to 8 to 40 vertices.
const VertexHelper& Graphic::mesh() {
  if (mesh_dirty_) {
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    for (auto& c : object().components()) {
      if (c.get() == this || !c->enabled()) continue;
      if (auto* m = ComponentCast<IMeshModifier>(c.get())) m->ModifyMesh(mesh_);
    }
    // Cleared last, so a SetVerticesDirty made while populating or modifying does not cause
    // another rebuild.
    mesh_dirty_ = false;
  }
  return mesh_;
}

void Graphic::FillRect(VertexHelper& vh, Rect r, Vector2 uv_min, Vector2 uv_max) const {
  vh.AddQuad(r.min(), r.max(), Color32::FromColor(vertex_color()), uv_min, uv_max);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  FillRect(vh, rect_transform().rect());
}

bool Graphic::Raycast(Vector2 screen_point, const Camera* camera) const {
  if (!is_active_and_enabled()) return false;
  if (!RectTransformUtility::RectangleContainsScreenPoint(rect_transform(), screen_point, camera,
                                                          raycast_padding_))
    return false;
  // The walk starts at the graphic's own object, so a mask beside it can veto the hit too.
  // Disabled filters are ignored. On a canvas with its own sorting the filters are still asked
  // before the walk stops.
  for (const SceneObject* o = &object(); o; o = o->parent()) {
    for (auto& c : o->components()) {
      if (!c->enabled()) continue;
      if (auto* f = ComponentCast<const IRaycastFilter>(c.get());
          f && !f->IsRaycastLocationValid(screen_point, camera))
        return false;
    }
    // A canvas that sorts on its own stops the filters of what lies above it.
    if (auto* cv = o->GetComponent<Canvas>(); cv && cv->override_sorting()) break;
  }
  return true;
}

// Starts at the parent, so a mask on the graphic's own object does not clip it. Without masks it
// returns false and writes default values, so callers check the result first. Either pointer may
// be null.
bool Graphic::GetClipRect(Rect* rect, Vector2* softness) const {
  bool any = false;
  Rect clip;
  Vector2 soft;
  const Transform& self = transform();
  for (const SceneObject* o = object().parent(); o; o = o->parent()) {
    auto* m = o->GetComponent<RectMask2D>();
    if (!m || !m->enabled()) continue;
    Rect r = m->clip_rect();
    // All four corners are converted because a mask may be rotated relative to the graphic. The
    // result is then the box around the rotated rectangle, which is larger than the mask itself.
    Vector3 corners[4] = {
        {r.xMin(), r.yMin(), 0}, {r.xMin(), r.yMax(), 0}, {r.xMax(), r.yMax(), 0}, {r.xMax(), r.yMin(), 0}};
    Vector2 mn{kInfinity, kInfinity}, mx{-kInfinity, -kInfinity};
    for (auto& c : corners) {
      Vector3 local = self.InverseTransformPoint(m->transform().TransformPoint(c));
      mn = Vector2::Min(mn, {local.x, local.y});
      mx = Vector2::Max(mx, {local.x, local.y});
    }
    Rect here = Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
    if (!any) {
      clip = here;
    } else {
      float x0 = std::max(clip.xMin(), here.xMin()), y0 = std::max(clip.yMin(), here.yMin());
      float x1 = std::min(clip.xMax(), here.xMax()), y1 = std::min(clip.yMax(), here.yMax());
      // The max keeps masks that do not overlap from giving a negative size: 0..10 against 20..30
      // becomes 20..20, an empty clip.
      clip = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
    }
    soft = Vector2::Max(soft, {static_cast<float>(m->softness().x), static_cast<float>(m->softness().y)});
    any = true;
  }
  if (rect) *rect = clip;
  if (softness) *softness = soft;
  return any;
}

float Graphic::ClipAlphaAt(Vector2 local_point) const {
  float alpha = 1.0f;
  for (const SceneObject* o = object().parent(); o; o = o->parent()) {
    auto* m = o->GetComponent<RectMask2D>();
    if (!m || !m->enabled()) continue;
    // Here the point moves into the mask's space, so rotated masks are tested exactly rather than
    // by the enclosing box of GetClipRect.
    Vector3 p =
        m->transform().InverseTransformPoint(transform().TransformPoint({local_point.x, local_point.y, 0}));
    Rect r = m->clip_rect();
    float dx = std::min(p.x - r.xMin(), r.xMax() - p.x);
    float dy = std::min(p.y - r.yMin(), r.yMax() - p.y);
    if (dx < 0 || dy < 0) return 0.0f;
    Vector2Int s = m->softness();
    // The fade grows with the distance to the nearer edge: 4 units inside with a softness of 10
    // gives 0.4. Nested masks take the smallest value, not the product. The test for zero avoids a
    // division by zero on hard edges.
    if (s.x > 0) alpha = std::min(alpha, Clamp01(dx / static_cast<float>(s.x)));
    if (s.y > 0) alpha = std::min(alpha, Clamp01(dy / static_cast<float>(s.y)));
  }
  return alpha;
}

void Graphic::OnEnable() {
  RectTransform::Of(object());
  SetVerticesDirty();
  SetLayoutDirty();
}

// The cached mesh is left alone here; OnEnable marks it stale when the graphic comes back.
void Graphic::OnDisable() {
  SetLayoutDirty();
}

void Graphic::SetLayoutDirty() {
  MarkLayoutOf(*this);
}

// ---------------------------------------------------------------- shadow and outline

std::vector<int> Shadow::AddShadowCopy(VertexHelper& vh, int count, const std::vector<int>& original,
                                       Vector2 offset) {
  auto& verts = vh.vertices();
  const int base = static_cast<int>(verts.size());
  for (int i = 0; i < count; ++i) {
    // A copy, not a reference: push_back below may reallocate the list.
    UIVertex v = verts[i];
    v.position.x += offset.x;
    v.position.y += offset.y;
    Color32 c = Color32::FromColor(color_);
    // Scales the shadow by the vertex's own alpha, so it fades with the graphic: 100 with a vertex
    // alpha of 51 gives 20. The product is computed as int and cannot overflow a byte.
    if (use_graphic_alpha_) c.a = static_cast<uint8_t>(c.a * v.color.a / 255);
    v.color = c;
    verts.push_back(v);
  }
  std::vector<int> out;
  out.reserve(original.size());
  // Shifts the triangles onto the copied vertices: with 4 vertices before the copy, 0, 1, 2
  // becomes 4, 5, 6. The original triangles may refer only to the first `count` vertices.
  for (int i : original) out.push_back(i + base);
  return out;
}

void Shadow::ModifyMesh(VertexHelper& vh) {
  std::vector<int> original = vh.indices();
  std::vector<int> all = AddShadowCopy(vh, vh.current_vert_count(), original, distance_);
  // Shadow triangles go first so the original draws over them.
  all.insert(all.end(), original.begin(), original.end());
  // Only the drawing order changes; the original vertices keep their places at the front, so their
  // indices stay valid.
  vh.indices() = std::move(all);
}

void Outline::ModifyMesh(VertexHelper& vh) {
  // Fixed before the loop, because each pass appends vertices and a fresh count would make later
  // passes copy the earlier copies. A quad ends with 20 vertices and 30 indices.
  const int count = vh.current_vert_count();
  std::vector<int> original = vh.indices();
  std::vector<int> all;
  const Vector2 d = distance_;
  for (Vector2 off : {Vector2{d.x, d.y}, Vector2{d.x, -d.y}, Vector2{-d.x, d.y}, Vector2{-d.x, -d.y}}) {
    std::vector<int> s = AddShadowCopy(vh, count, original, off);
    all.insert(all.end(), s.begin(), s.end());
  }
  all.insert(all.end(), original.begin(), original.end());
  vh.indices() = std::move(all);
}

// ---------------------------------------------------------------- masks

bool Mask::IsRaycastLocationValid(Vector2 screen_point, const Camera* camera) const {
  // Tests the rectangle, not the shape of the masking graphic. Without a RectTransform there is
  // nothing to test, and the hit passes.
  const RectTransform* r = object().GetComponent<RectTransform>();
  return !r || RectTransformUtility::RectangleContainsScreenPoint(*r, screen_point, camera);
}

Rect RectMask2D::clip_rect() const {
  const RectTransform* r = object().GetComponent<RectTransform>();
  Rect rect = r ? r->rect() : Rect();
  // Padding is left, bottom, right, top. The max stops oversized padding from inverting the
  // rectangle: 0..100 with 70 left and 50 right gives 70..70, an empty clip.
  return Rect::MinMaxRect(rect.xMin() + padding_.x, rect.yMin() + padding_.y,
                          std::max(rect.xMin() + padding_.x, rect.xMax() - padding_.z),
                          std::max(rect.yMin() + padding_.y, rect.yMax() - padding_.w));
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screen_point, const Camera* camera) const {
  const RectTransform* r = object().GetComponent<RectTransform>();
  // The padding is passed on so that hits follow the padded rectangle. Softness plays no part: a
  // point in the faded border still takes hits.
  return !r || RectTransformUtility::RectangleContainsScreenPoint(*r, screen_point, camera, padding_);
}

}  // namespace engine::ui
