/*
 * Turns a sprite, a raw texture or a caller's builder into the vertices of a UI graphic, in the
 * local space of its rectangle. An image's mesh call picks a generator by type; the generators
 * share helpers for the drawn rectangle, texture coordinates and border widths, and read whichever
 * sprite is active at that moment. Sprite pixels become canvas units through a division by
 * pixels_per_unit, in layout sizes and borders alike.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"

namespace engine::ui {

namespace {
Color32 ToColor32(Color c) {
  return Color32::FromColor(c);
}
}  // namespace

// Divides the sprite's density by the canvas's reference: 200 against 100 gives 2, so a sprite 64
// pixels wide measures 32 units. A missing sprite or canvas, or a reference that is not positive,
// counts as 100.
float Image::pixels_per_unit() const {
  float sprite_ppu = 100.0f;
  if (const auto& s = active_sprite()) sprite_ppu = s->pixels_per_unit();
  float reference = 100.0f;
  if (Canvas* c = canvas()) reference = c->reference_pixels_per_unit();
  const float scale = sprite_ppu / (reference > 0 ? reference : 100.0f);
  // Sizes divide by the scale: near zero it would make them endless, and an endless border times the
  // share it keeps is no number at all.
  constexpr float kMinScale = 1e-6f, kMaxScale = 1e6f;
  // The negated test also catches a scale that is not a number, which a plain less-than check
  // would let through.
  if (!(scale >= kMinScale)) return kMinScale;
  return std::min(scale, kMaxScale);
}

bool Image::has_border() const {
  const auto& s = active_sprite();
  return s && s->HasBorder();
}

void Image::SetNativeSize() {
  const auto& s = active_sprite();
  if (!s) return;
  const float ppu = pixels_per_unit();
  RectTransform& r = rect_transform();
  // With both anchors at one point the size delta is the size itself, not a difference from the
  // parent's span.
  r.set_anchor_max(r.anchor_min());
  r.set_size_delta({s->rect().width / ppu, s->rect().height / ppu});
  SetVerticesDirty();
}

// Sliced and tiled images ask only for room for their two borders, and the multiplier thins those:
// borders of 10 and 10 pixels at scale 1 and multiplier 2 need 10 units. The other types ignore
// the multiplier.
float Image::preferred_width() const {
  const auto& s = active_sprite();
  if (!s) return 0;
  const float ppu = pixels_per_unit() * ppu_multiplier_;
  if (type_ == ImageType::kSliced || type_ == ImageType::kTiled) return (s->border().x + s->border().z) / ppu;
  return s->rect().width / pixels_per_unit();
}

float Image::preferred_height() const {
  const auto& s = active_sprite();
  if (!s) return 0;
  const float ppu = pixels_per_unit() * ppu_multiplier_;
  if (type_ == ImageType::kSliced || type_ == ImageType::kTiled) return (s->border().y + s->border().w) / ppu;
  return s->rect().height / pixels_per_unit();
}

// uv of the sprite's rectangle on its texture: (u0, v0, u1, v1).
Vector4 Image::OuterUv() const {
  const auto& s = active_sprite();
  if (!s || !s->texture() || s->texture()->width() <= 0 || s->texture()->height() <= 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(s->texture()->width()), h = static_cast<float>(s->texture()->height());
  Rect r = s->rect();
  return {r.xMin() / w, r.yMin() / h, r.xMax() / w, r.yMax() / h};
}

// Fits the sprite's proportions inside the rectangle, and the pivot shares out the room left over.
// A square sprite in a 200 by 100 rectangle is 100 wide, and a pivot of 0.5 moves it 50 in from
// the left.
Rect Image::DrawingRect() const {
  Rect r = rect_transform().rect();
  const auto& s = active_sprite();
  if (!preserve_aspect_ || !s || s->rect().height <= 0 || r.height <= 0) return r;
  const float sprite_ratio = s->rect().width / s->rect().height;
  const float rect_ratio = r.width / r.height;
  const Vector2 pivot = rect_transform().pivot();
  if (sprite_ratio > rect_ratio) {
    const float h = r.width / sprite_ratio;
    return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
  }
  const float w = r.height * sprite_ratio;
  return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

Vector4 Image::AdjustedBorders(Rect r) const {
  const auto& s = active_sprite();
  if (!s) return {};
  const float scale = pixels_per_unit() * ppu_multiplier_;
  const Vector4 sb = s->border();
  Vector4 b = sb / scale;
  // Borders wider than the rectangle shrink in proportion, so the corners meet instead of overlapping.
  // The shares come from the sprite's own pixels, which stay finite however far the scale grows them.
  const float bw = sb.x + sb.z, bh = sb.y + sb.w;
  // Pixel borders of 30 and 10 at scale 1 in a width of 20 become 15 and 5. Each axis shrinks on
  // its own.
  if (bw > 0 && bw > r.width * scale) {
    b.x = r.width * (sb.x / bw);
    b.z = r.width * (sb.z / bw);
  }
  if (bh > 0 && bh > r.height * scale) {
    b.y = r.height * (sb.y / bh);
    b.w = r.height * (sb.w / bh);
  }
  return b;
}

void Image::GenerateSimple(VertexHelper& vh) const {
  Vector4 uv = OuterUv();
  Rect r = DrawingRect();
  vh.AddQuad(r.min(), r.max(), ToColor32(vertex_color()), {uv.x, uv.y}, {uv.z, uv.w});
}

// Corners keep their border size while the edges stretch along their length; only the centre is
// ever tiled. The full rectangle is used, so preserve_aspect has no effect here.
void Image::GenerateSliced(VertexHelper& vh, bool tile_center) const {
  const auto& s = active_sprite();
  Rect r = rect_transform().rect();
  Vector4 b = AdjustedBorders(r);
  Vector4 outer = OuterUv();
  Vector4 inner = outer;
  if (s && s->texture() && s->texture()->width() > 0) {
    const float w = static_cast<float>(s->texture()->width()), h = static_cast<float>(s->texture()->height());
    Rect sr = s->rect();
    Vector4 sb = s->border();
    inner = {(sr.xMin() + sb.x) / w, (sr.yMin() + sb.y) / h, (sr.xMax() - sb.z) / w, (sr.yMax() - sb.w) / h};
  }
  const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
  const float us[4] = {outer.x, inner.x, inner.z, outer.z};
  const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
  const Color32 c = ToColor32(vertex_color());
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const bool center = i == 1 && j == 1;
      if (center && !fill_center_) continue;
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      if (center && tile_center && s) {
        // Tiles of the sprite's inner size, the last ones cut short.
        const float tw = std::max(
            1e-3f, (s->rect().width - s->border().x - s->border().z) / (pixels_per_unit() * ppu_multiplier_));
        // The floor keeps the tile counts below from dividing by zero when the borders take up the
        // whole sprite.
        const float th = std::max(1e-3f, (s->rect().height - s->border().y - s->border().w) /
                                             (pixels_per_unit() * ppu_multiplier_));
        // A centre 100 wide with tiles of 32 needs 4 of them; the cap of 1000 per axis bounds the
        // size of the mesh.
        const int nx = std::min(1000, static_cast<int>(std::ceil((xs[2] - xs[1]) / tw)));
        const int ny = std::min(1000, static_cast<int>(std::ceil((ys[2] - ys[1]) / th)));
        for (int ty = 0; ty < ny; ++ty) {
          for (int tx = 0; tx < nx; ++tx) {
            float x0 = xs[1] + tx * tw, y0 = ys[1] + ty * th;
            float x1 = std::min(x0 + tw, xs[2]), y1 = std::min(y0 + th, ys[2]);
            // A cut tile shows the same share of the picture: a last tile 4 wide out of 32 spans
            // an eighth of the inner u range.
            float u1 = us[1] + (us[2] - us[1]) * (x1 - x0) / tw,
                  v1 = vs[1] + (vs[2] - vs[1]) * (y1 - y0) / th;
            vh.AddQuad({x0, y0}, {x1, y1}, c, {us[1], vs[1]}, {u1, v1});
          }
        }
        continue;
      }
      vh.AddQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, c, {us[i], vs[j]}, {us[i + 1], vs[j + 1]});
    }
  }
}

namespace {
// The farthest point from `c` along `dir` that stays inside `r` (c is inside or on the edge).
Vector2 ExitPoint(const Rect& r, Vector2 c, Vector2 dir) {
  // Each axis the direction moves along limits the travel, and the nearest edge wins. From (50,
  // 25) in a 100 by 50 rectangle at 45 degrees, x allows about 70.7 and y about 35.4, so the ray
  // stops at (75, 50).
  float t = kInfinity;
  if (dir.x > 1e-7f) t = std::min(t, (r.xMax() - c.x) / dir.x);
  if (dir.x < -1e-7f) t = std::min(t, (r.xMin() - c.x) / dir.x);
  if (dir.y > 1e-7f) t = std::min(t, (r.yMax() - c.y) / dir.y);
  if (dir.y < -1e-7f) t = std::min(t, (r.yMin() - c.y) / dir.y);
  if (!std::isfinite(t)) t = 0;
  return c + dir * t;
}
}  // namespace

void Image::GenerateFilled(VertexHelper& vh) const {
  if (fill_amount_ <= 0.001f) return;
  Rect r = DrawingRect();
  Vector4 uv = OuterUv();
  const Color32 c = ToColor32(vertex_color());
  // Texture coordinates follow the position in the whole drawing rectangle, so a partial fill
  // uncovers the picture in place rather than squeezing it.
  auto uv_at = [&](Vector2 p) {
    float fx = r.width != 0 ? (p.x - r.x) / r.width : 0, fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
    return Vector2{uv.x + (uv.z - uv.x) * fx, uv.y + (uv.w - uv.y) * fy};
  };
  if (fill_method_ == FillMethod::kHorizontal || fill_method_ == FillMethod::kVertical) {
    Vector2 mn = r.min(), mx = r.max();
    if (fill_method_ == FillMethod::kHorizontal) {
      // An origin of 1 fixes the right edge, any other value the left: 0.25 of a width of 200
      // keeps 50 units there.
      const float w = r.width * fill_amount_;
      if (fill_origin_ == 1)
        mn.x = mx.x - w;
      else
        mx.x = mn.x + w;
    } else {
      const float h = r.height * fill_amount_;
      if (fill_origin_ == 1)
        mn.y = mx.y - h;
      else
        mx.y = mn.y + h;
    }
    vh.AddQuad(mn, mx, c, uv_at(mn), uv_at(mx));
    return;
  }
  // Radial fills: a fan around the centre of the turn, clipped to the rectangle.
  Vector2 centre;
  float start_deg = 0, sweep_deg = 360;  // counter-clockwise degrees from +x
  // Wraps the origin into 0 to 3, negatives included: 5 becomes 1 and -1 becomes 3.
  const int o = ((fill_origin_ % 4) + 4) % 4;
  if (fill_method_ == FillMethod::kRadial360) {
    centre = r.center();
    const float starts[4] = {270, 0, 90, 180};  // bottom, right, top, left
    start_deg = starts[o];
    sweep_deg = 360;
  } else if (fill_method_ == FillMethod::kRadial180) {
    const Vector2 mids[4] = {{r.center().x, r.yMin()},
                             {r.xMin(), r.center().y},
                             {r.center().x, r.yMax()},
                             {r.xMax(), r.center().y}};
    centre = mids[o];
    // Clockwise sweeps start from the edge's counter-clockwise end (bottom edge: from the left).
    const float cw_starts[4] = {180, 90, 0, 270};
    // The counter-clockwise sweep covers the same half from its other end: for the bottom edge, 0
    // up to 180 instead of 180 down to 0.
    start_deg = fill_clockwise_ ? cw_starts[o] : cw_starts[o] - 180;
    sweep_deg = 180;
  } else {
    const Vector2 corners[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    centre = corners[o];
    const float cw_starts[4] = {90, 0, 270, 180};  // bottom left turns from up to right
    start_deg = fill_clockwise_ ? cw_starts[o] : cw_starts[o] - 90;
    sweep_deg = 90;
  }
  const float dir = fill_clockwise_ ? -1.0f : 1.0f;
  const float end_deg = start_deg + dir * sweep_deg * fill_amount_;
  // Sample at the ends and at every corner direction in between, so the outline follows the edges.
  std::vector<float> angles{start_deg};
  const Vector2 rc[4] = {
      {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  std::vector<float> corner_angles;
  for (auto& p : rc) {
    Vector2 d = p - centre;
    // A corner that is itself the centre has no direction.
    if (d.SqrMagnitude() < 1e-10f) continue;
    corner_angles.push_back(std::atan2(d.y, d.x) * kRad2Deg);
  }
  const float lo = std::min(start_deg, end_deg), hi = std::max(start_deg, end_deg);
  for (float a : corner_angles) {
    // atan2 answers within -180 to 180 while a sweep can reach from -360 to 630, so copies whole
    // turns apart are tried. In a square filled clockwise by a quarter from the bottom (270 to
    // 180), the bottom left corner at -135 matches as 225.
    for (float k = -720; k <= 720; k += 360) {
      float v = a + k;
      if (v > lo + 1e-4f && v < hi - 1e-4f) angles.push_back(v);
    }
  }
  angles.push_back(end_deg);
  // Ascending order gives the triangles one winding whichever way the fill turns, and puts the
  // corners between the ends.
  std::sort(angles.begin(), angles.end());
  const int base = vh.current_vert_count();
  vh.AddVert({centre.x, centre.y, 0}, c, uv_at(centre));
  for (float a : angles) {
    Vector2 d{std::cos(a * kDeg2Rad), std::sin(a * kDeg2Rad)};
    Vector2 p = ExitPoint(r, centre, d);
    vh.AddVert({p.x, p.y, 0}, c, uv_at(p));
  }
  for (size_t i = 1; i + 1 < angles.size() + 1; ++i)
    vh.AddTriangle(base, base + static_cast<int>(i), base + static_cast<int>(i) + 1);
}

// A sliced image with no border is drawn as a simple one, which honours preserve_aspect. A tiled
// one still takes the sliced path, where the centre then covers the whole rectangle.
void Image::OnPopulateMesh(VertexHelper& vh) {
  switch (type_) {
    case ImageType::kSimple:
      GenerateSimple(vh);
      break;
    case ImageType::kSliced:
      if (has_border())
        GenerateSliced(vh, false);
      else
        GenerateSimple(vh);
      break;
    case ImageType::kTiled:
      if (active_sprite())
        GenerateSliced(vh, true);
      else
        GenerateSimple(vh);
      break;
    case ImageType::kFilled:
      GenerateFilled(vh);
      break;
  }
}

// ---------------------------------------------------------------- raw image

void RawImage::SetNativeSize() {
  // One unit per texel shown, with no pixels-per-unit scale: a texture 256 wide with a uv width of
  // 0.5 gives 128.
  if (!texture_) return;
  RectTransform& r = rect_transform();
  r.set_anchor_max(r.anchor_min());
  r.set_size_delta({texture_->width() * uv_rect_.width, texture_->height() * uv_rect_.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  Rect r = rect_transform().rect();
  vh.AddQuad(r.min(), r.max(), Color32::FromColor(vertex_color()), uv_rect_.min(), uv_rect_.max());
}

// ---------------------------------------------------------------- custom mesh

void CustomMeshGraphic::OnPopulateMesh(VertexHelper& vh) {
  if (builder_) builder_(vh, rect_transform().rect(), Color32::FromColor(vertex_color()));
}

bool CustomMeshGraphic::Raycast(Vector2 screen_point, const Camera* camera) const {
  if (!Graphic::Raycast(screen_point, camera)) return false;
  if (!raycast_on_mesh_) return true;
  Vector2 p;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect_transform(), screen_point, camera, &p))
    return false;
  const VertexHelper& m = const_cast<CustomMeshGraphic*>(this)->mesh();
  auto cross = [](Vector2 a, Vector2 b, Vector2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  for (size_t i = 0; i + 2 < m.indices().size(); i += 3) {
    Vector3 a3 = m.vertices()[m.indices()[i]].position, b3 = m.vertices()[m.indices()[i + 1]].position,
            c3 = m.vertices()[m.indices()[i + 2]].position;
    Vector2 a{a3.x, a3.y}, b{b3.x, b3.y}, c{c3.x, c3.y};
    // Each cross product tells which side of an edge the point is on; mixed signs mean outside,
    // for either winding. With corners (0,0), (10,0), (0,10), the point (2,2) gives 20, 60 and 20,
    // while (20,2) gives 20, -120 and 200.
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

}  // namespace engine::ui
