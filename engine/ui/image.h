#pragma once

// Image graphics: sprites (simple, sliced, tiled, filled), raw textures, and meshes built by code.

#include <functional>
#include <memory>

#include "engine/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine::ui {

enum class ImageType { kSimple, kSliced, kTiled, kFilled };
enum class FillMethod { kHorizontal, kVertical, kRadial90, kRadial180, kRadial360 };
// Fill origins, by method:
//   horizontal  0 left, 1 right            vertical   0 bottom, 1 top
//   radial 90   0 bottom left, 1 top left, 2 top right, 3 bottom right (the corner it turns around)
//   radial 180  0 bottom, 1 left, 2 top, 3 right (the edge it turns around)
//   radial 360  0 bottom, 1 right, 2 top, 3 left (where the sweep starts)

class Image : public ComponentOf<Image, Graphic>, public ILayoutElement {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void set_sprite(std::shared_ptr<Sprite> s) {
    sprite_ = std::move(s);
    SetVerticesDirty();
    SetLayoutDirty();
  }
  // Shown instead of `sprite` while set (sprite-swap transitions use it).
  const std::shared_ptr<Sprite>& override_sprite() const { return override_sprite_; }
  void set_override_sprite(std::shared_ptr<Sprite> s) {
    override_sprite_ = std::move(s);
    SetVerticesDirty();
    SetLayoutDirty();
  }
  const std::shared_ptr<Sprite>& active_sprite() const {
    return override_sprite_ ? override_sprite_ : sprite_;
  }

  ImageType type() const { return type_; }
  void set_type(ImageType t) {
    type_ = t;
    SetVerticesDirty();
    SetLayoutDirty();
  }
  bool preserve_aspect() const { return preserve_aspect_; }
  void set_preserve_aspect(bool p) {
    preserve_aspect_ = p;
    SetVerticesDirty();
  }
  bool fill_center() const { return fill_center_; }
  void set_fill_center(bool f) {
    fill_center_ = f;
    SetVerticesDirty();
  }
  FillMethod fill_method() const { return fill_method_; }
  void set_fill_method(FillMethod m) {
    fill_method_ = m;
    SetVerticesDirty();
  }
  float fill_amount() const { return fill_amount_; }
  void set_fill_amount(float a) {
    fill_amount_ = Clamp01(a);
    SetVerticesDirty();
  }
  bool fill_clockwise() const { return fill_clockwise_; }
  void set_fill_clockwise(bool c) {
    fill_clockwise_ = c;
    SetVerticesDirty();
  }
  int fill_origin() const { return fill_origin_; }
  void set_fill_origin(int o) {
    fill_origin_ = o;
    SetVerticesDirty();
  }
  float pixels_per_unit_multiplier() const { return ppu_multiplier_; }
  void set_pixels_per_unit_multiplier(float m) {
    ppu_multiplier_ = std::max(0.01f, m);
    SetVerticesDirty();
    SetLayoutDirty();
  }
  // Sprite pixels per canvas unit.
  float pixels_per_unit() const;
  bool has_border() const;

  // Sprite size in canvas units.
  void SetNativeSize() override;

  // Layout: the sprite's size (simple, filled) or its border sum (sliced, tiled); 0 without a sprite.
  float preferred_width() const override;
  float preferred_height() const override;
  float min_width() const override { return 0; }
  float min_height() const override { return 0; }
  float flexible_width() const override { return -1; }
  float flexible_height() const override { return -1; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Rect DrawingRect() const;
  void GenerateSimple(VertexHelper& vh) const;
  void GenerateSliced(VertexHelper& vh, bool tile_center) const;
  void GenerateFilled(VertexHelper& vh) const;
  Vector4 AdjustedBorders(Rect r) const;
  Vector4 OuterUv() const;

  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Sprite> override_sprite_;
  ImageType type_ = ImageType::kSimple;
  bool preserve_aspect_ = false;
  bool fill_center_ = true;
  FillMethod fill_method_ = FillMethod::kRadial360;
  float fill_amount_ = 1.0f;
  bool fill_clockwise_ = true;
  int fill_origin_ = 0;
  float ppu_multiplier_ = 1.0f;
};

// A texture drawn over a rectangle of its own (uv rect in fractions of the texture).
class RawImage : public ComponentOf<RawImage, Graphic> {
 public:
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void set_texture(std::shared_ptr<Texture> t) {
    texture_ = std::move(t);
    SetVerticesDirty();
  }
  Rect uv_rect() const { return uv_rect_; }
  void set_uv_rect(Rect r) {
    uv_rect_ = r;
    SetVerticesDirty();
  }
  void SetNativeSize() override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect uv_rect_{0, 0, 1, 1};
};

// A graphic whose mesh comes from code (local space of the rectangle). With `raycast_on_mesh`, hits
// need to land on one of its triangles, not just inside the rectangle.
class CustomMeshGraphic : public ComponentOf<CustomMeshGraphic, Graphic> {
 public:
  using Builder = std::function<void(VertexHelper& vh, const Rect& rect, Color32 color)>;
  void set_builder(Builder b) {
    builder_ = std::move(b);
    SetVerticesDirty();
  }
  bool raycast_on_mesh() const { return raycast_on_mesh_; }
  void set_raycast_on_mesh(bool r) { raycast_on_mesh_ = r; }
  bool Raycast(Vector2 screen_point, const Camera* camera) const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Builder builder_;
  bool raycast_on_mesh_ = false;
};

}  // namespace engine::ui
