#pragma once

// Canvases: the roots that interface elements are drawn on, their scalers and their groups.
//
// Placement of a root canvas (its rectangle is driven):
//   screen overlay        world space is the screen: 1 world unit = 1 pixel, origin bottom left; the
//                         rectangle is the screen size / scale factor, centred on the screen
//   screen with a camera  the same rectangle, facing the camera at plane distance, sized to fill its view
//                         (without a camera it behaves as an overlay)
//   world space           placed by hand like any rectangle
// Overlay canvases are drawn above every camera; among canvases the higher sorting order is on top,
// then the one enabled later. A nested canvas takes its own sorting order only with override sorting.

#include <functional>
#include <memory>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Runtime;
}

namespace engine::ui {

enum class RenderMode { kScreenSpaceOverlay, kScreenSpaceCamera, kWorldSpace };

class Canvas : public ComponentOf<Canvas> {
 public:
  RenderMode render_mode() const { return render_mode_; }
  void set_render_mode(RenderMode m) { render_mode_ = m; }
  int sorting_order() const;
  void set_sorting_order(int order) { sorting_order_ = order; }
  bool override_sorting() const { return override_sorting_; }
  void set_override_sorting(bool o) { override_sorting_ = o; }
  Camera* world_camera() const { return world_camera_.get(); }
  void set_world_camera(Camera* camera) { world_camera_ = camera; }
  float plane_distance() const { return plane_distance_; }
  void set_plane_distance(float d) { plane_distance_ = d; }
  // Set by the scaler; 1 without one.
  float scale_factor() const;
  void set_scale_factor(float s) { scale_factor_ = s > 0 ? s : 1.0f; }
  float reference_pixels_per_unit() const { return reference_pixels_per_unit_; }
  void set_reference_pixels_per_unit(float p) { reference_pixels_per_unit_ = p; }

  bool is_root_canvas() const;
  Canvas* root_canvas();
  // The camera that sees this canvas's events: null for an overlay (or a camera canvas without one).
  Camera* event_camera() const;
  bool is_overlay() const;
  // Screen size in pixels the root is laid out on.
  Vector2 screen_size() const;
  // Order in which root canvases were enabled; later draws on top among equals.
  uint64_t render_order() const { return render_order_; }

  // Runs the scaler, places the root, and lays out and places what changed below since the last
  // update (everything the first time, and when the screen size or the scale changed).
  void UpdateCanvas();
  // Every enabled root canvas of the runtime, now.
  static void ForceUpdateCanvases(Runtime& runtime);
  static void ForceUpdateCanvases();
  // Enabled canvases of a runtime, in the order enabled.
  static std::vector<Canvas*> AllCanvases(Runtime& runtime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode render_mode_ = RenderMode::kScreenSpaceOverlay;
  int sorting_order_ = 0;
  bool override_sorting_ = false;
  ObjectRef<Camera> world_camera_;
  float plane_distance_ = 100.0f;
  float scale_factor_ = 1.0f;
  float reference_pixels_per_unit_ = 100.0f;
  uint64_t render_order_ = 0;
  int hook_ = 0;
  // What the last update laid out for: a change of scale lays out everything again.
  bool laid_out_ = false;
  float laid_scale_ = 0;
  float laid_pixels_per_unit_ = 0;
};

enum class ScaleMode { kConstantPixelSize, kScaleWithScreenSize, kConstantPhysicalSize };
enum class ScreenMatchMode { kMatchWidthOrHeight, kExpand, kShrink };

// Scales a root canvas to the screen. With scale-with-screen-size:
//   expand   min(w / ref w, h / ref h): the whole reference area stays visible
//   shrink   max(...): the reference area covers the screen
//   match    2^lerp(log2(w / ref w), log2(h / ref h), match)
class CanvasScaler : public ComponentOf<CanvasScaler> {
 public:
  ScaleMode ui_scale_mode() const { return mode_; }
  void set_ui_scale_mode(ScaleMode m) { mode_ = m; }
  Vector2 reference_resolution() const { return reference_resolution_; }
  void set_reference_resolution(Vector2 r) { reference_resolution_ = r; }
  ScreenMatchMode screen_match_mode() const { return match_mode_; }
  void set_screen_match_mode(ScreenMatchMode m) { match_mode_ = m; }
  float match_width_or_height() const { return match_; }
  void set_match_width_or_height(float m) { match_ = Clamp01(m); }
  float reference_pixels_per_unit() const { return reference_ppu_; }
  void set_reference_pixels_per_unit(float p) { reference_ppu_ = p; }
  float scale_factor() const { return constant_scale_; }  // constant pixel size
  void set_scale_factor(float s) { constant_scale_ = s; }
  // Screen dots per inch for the physical mode (96 unless set).
  float fallback_screen_dpi() const { return dpi_; }
  void set_fallback_screen_dpi(float d) { dpi_ = d; }

  // The factor for a screen size.
  float ComputeScaleFactor(Vector2 screen) const;
  void Handle();

 private:
  ScaleMode mode_ = ScaleMode::kConstantPixelSize;
  Vector2 reference_resolution_{800, 600};
  ScreenMatchMode match_mode_ = ScreenMatchMode::kMatchWidthOrHeight;
  float match_ = 0.0f;
  float reference_ppu_ = 100.0f;
  float constant_scale_ = 1.0f;
  float dpi_ = 96.0f;
};

// Fades and gates a subtree. Groups multiply down the tree until one that ignores its parents.
class CanvasGroup : public ComponentOf<CanvasGroup> {
 public:
  float alpha() const { return alpha_; }
  void set_alpha(float a) { alpha_ = Clamp01(a); }
  bool interactable() const { return interactable_; }
  void set_interactable(bool i) { interactable_ = i; }
  bool blocks_raycasts() const { return blocks_raycasts_; }
  void set_blocks_raycasts(bool b) { blocks_raycasts_ = b; }
  bool ignore_parent_groups() const { return ignore_parent_groups_; }
  void set_ignore_parent_groups(bool i) { ignore_parent_groups_ = i; }

  // Over the enabled groups from `object` upward.
  static float GroupAlpha(const SceneObject& object);
  static bool AllowsInteraction(const SceneObject& object);
  static bool AllowsRaycasts(const SceneObject& object);

 private:
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocks_raycasts_ = true;
  bool ignore_parent_groups_ = false;
};

// The usual set: an object with a rectangle, a canvas, a scaler and a graphics ray caster.
struct CanvasSetup {
  Canvas* canvas;
  CanvasScaler* scaler;
  RectTransform* rect;
};
CanvasSetup CreateCanvas(Runtime& runtime, std::string name,
                         RenderMode mode = RenderMode::kScreenSpaceOverlay,
                         Vector2 reference_resolution = {640, 960},
                         ScreenMatchMode match = ScreenMatchMode::kExpand);

}  // namespace engine::ui
