#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace engine {

class Texture;
class Runtime;

enum class CameraClearFlags { kSkybox, kSolidColor, kDepth, kNothing };

// A camera looks along its object's forward (+z) axis with its up along the object's up.
//
// Spaces:
//   viewport  (0, 0) bottom left to (1, 1) top right of the camera's rect; z = distance in world units
//             in front of the camera, along its forward axis
//   screen    pixels, (0, 0) bottom left of the screen (or target texture); z as for the viewport
// The camera's pixel rect is its normalised rect over the screen size (Application::ScreenWidth/Height)
// or over the target texture. The aspect follows the pixel rect until set, and again after ResetAspect.
class Camera : public ComponentOf<Camera> {
 public:
  // The first enabled camera on an active object tagged "MainCamera", in scene order; or nullptr.
  static Camera* Main();
  static Camera* Main(Runtime& runtime);
  // Enabled cameras on active objects, by depth (scene order among equal depths).
  static std::vector<Camera*> AllCameras();
  static std::vector<Camera*> AllCameras(Runtime& runtime);

  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool o) { orthographic_ = o; }
  float orthographic_size() const { return orthographic_size_; }  // half the view height, world units
  void set_orthographic_size(float s) { orthographic_size_ = s; }
  float field_of_view() const { return field_of_view_; }  // vertical, degrees
  void set_field_of_view(float deg) { field_of_view_ = deg; }
  float aspect() const;
  void set_aspect(float aspect) { aspect_ = aspect; }
  void ResetAspect() { aspect_ = 0; }
  float near_clip_plane() const { return near_; }
  void set_near_clip_plane(float d) { near_ = d; }
  float far_clip_plane() const { return far_; }
  void set_far_clip_plane(float d) { far_ = d; }
  float depth() const { return depth_; }
  void set_depth(float d) { depth_ = d; }
  uint32_t culling_mask() const { return culling_mask_; }
  void set_culling_mask(uint32_t mask) { culling_mask_ = mask; }
  CameraClearFlags clear_flags() const { return clear_flags_; }
  void set_clear_flags(CameraClearFlags f) { clear_flags_ = f; }
  Color background_color() const { return background_; }
  void set_background_color(Color c) { background_ = c; }
  // Normalised viewport rect.
  Rect rect() const { return rect_; }
  void set_rect(Rect r) { rect_ = r; }
  Rect pixel_rect() const;
  void set_pixel_rect(Rect r);
  int pixel_width() const;
  int pixel_height() const;
  const std::shared_ptr<Texture>& target_texture() const { return target_; }
  void set_target_texture(std::shared_ptr<Texture> t) { target_ = std::move(t); }

  // Copies the settings of `other` (not its placement).
  void CopyFrom(const Camera& other);

  Matrix4x4 world_to_camera_matrix() const;  // view space looks along -z
  Matrix4x4 projection_matrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // From the near plane through the point: along the camera's forward (orthographic) or away from
  // the camera's position (perspective).
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

 private:
  bool orthographic_ = false;
  float orthographic_size_ = 5.0f;
  float field_of_view_ = 60.0f;
  float aspect_ = 0;  // 0: from the pixel rect
  float near_ = 0.3f;
  float far_ = 1000.0f;
  float depth_ = 0;
  uint32_t culling_mask_ = 0xffffffffu;
  CameraClearFlags clear_flags_ = CameraClearFlags::kSkybox;
  Color background_{0.19f, 0.3f, 0.47f, 0.0f};
  Rect rect_{0, 0, 1, 1};
  std::shared_ptr<Texture> target_;
};

}  // namespace engine
