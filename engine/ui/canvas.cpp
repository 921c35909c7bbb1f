/*
 * Lays out root canvases once per frame and answers questions about canvas nesting, scale and
 * group gating. An enabled canvas joins a shared registry and hooks the late update, where only
 * roots do work: the scaler sets the scale factor, the root rectangle is placed, and the marked
 * layout below is rebuilt. The order matters, because the rectangle's size is the screen size
 * divided by that scale. Group queries climb from an object through its ancestors.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"

namespace engine::ui {

namespace {
// Enabled canvases of all runtimes, oldest first. The pointers are raw, so OnDisable has to take
// each one out.
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
// Shared by all runtimes and never reset: a canvas that is enabled again gets a higher number and
// moves on top among equals.
uint64_t next_render_order = 1;
}  // namespace

int Canvas::sorting_order() const {
  if (!override_sorting_ && !is_root_canvas()) {
    if (const SceneObject* p = object().parent())
      if (Canvas* parent = p->GetComponentInParent<Canvas>()) return parent->sorting_order();
  }
  return sorting_order_;
}

float Canvas::scale_factor() const {
  if (!is_root_canvas()) {
    // Not being a root means that a parent object exists, so it needs no null check.
    if (Canvas* parent = object().parent()->GetComponentInParent<Canvas>()) return parent->scale_factor();
  }
  return scale_factor_;
}

bool Canvas::is_root_canvas() const {
  const SceneObject* p = object().parent();
  return p == nullptr || p->GetComponentInParent<Canvas>() == nullptr;
}

// Overwrites c while climbing, so the topmost active and enabled canvas wins; with none above, the
// canvas itself is returned.
Canvas* Canvas::root_canvas() {
  Canvas* c = this;
  for (SceneObject* p = object().parent(); p; p = p->parent())
    if (auto* found = p->GetComponent<Canvas>(); found && found->is_active_and_enabled()) c = found;
  return c;
}

bool Canvas::is_overlay() const {
  const Canvas* root = const_cast<Canvas*>(this)->root_canvas();
  return root->render_mode_ == RenderMode::kScreenSpaceOverlay ||
         (root->render_mode_ == RenderMode::kScreenSpaceCamera && root->world_camera() == nullptr);
}

Camera* Canvas::event_camera() const {
  const Canvas* root = const_cast<Canvas*>(this)->root_canvas();
  if (root->render_mode_ == RenderMode::kScreenSpaceOverlay) return nullptr;
  if (root->render_mode_ == RenderMode::kScreenSpaceCamera) return root->world_camera();
  // A world space canvas with no camera of its own falls back to the runtime's main camera.
  return root->world_camera() ? root->world_camera() : Camera::Main(object().runtime());
}

Vector2 Canvas::screen_size() const {
  if (render_mode_ == RenderMode::kScreenSpaceCamera && world_camera()) {
    Rect r = world_camera()->pixel_rect();
    return {r.width, r.height};
  }
  return {static_cast<float>(Application::ScreenWidth()), static_cast<float>(Application::ScreenHeight())};
}

void Canvas::UpdateCanvas() {
  RectTransform* rect = RectTransform::Of(object());
  if (is_root_canvas()) {
    // Runs first because it may change scale_factor_, which is read below.
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled()) scaler->Handle();
    if (render_mode_ != RenderMode::kWorldSpace) {
      const Vector2 screen = screen_size();
      // On a 1280 x 1920 screen with s = 2 the rectangle is 640 x 960 units, and the object's
      // scale brings it back to full size.
      const float s = scale_factor_;
      rect->set_driven(true);
      // Write the fields directly: the placement below replaces whatever Apply would compute.
      rect->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, screen / s, false);
      Transform& t = transform();
      Vector3 parent_scale = t.parent() ? t.parent()->lossy_scale() : Vector3::one();
      // Cancels the parent's world scale. A parent scale of zero cannot be cancelled, so the value
      // is then used as it is.
      auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
      Camera* cam = render_mode_ == RenderMode::kScreenSpaceCamera ? world_camera() : nullptr;
      if (!cam) {
        t.set_rotation(Quaternion::identity());
        t.set_local_scale({div(s, parent_scale.x), div(s, parent_scale.y), div(1.0f, parent_scale.z)});
        t.set_position({screen.x * 0.5f, screen.y * 0.5f, 0});
      } else {
        const Transform& ct = cam->transform();
        // Height of the view in world units. With a 60 degree field of view at plane distance 100
        // it is 2 * 100 * tan(30°), about 115.5.
        float view_height = cam->orthographic()
                                ? 2.0f * cam->orthographic_size()
                                : 2.0f * plane_distance_ * std::tan(cam->field_of_view() * 0.5f * kDeg2Rad);
        float units_per_pixel = screen.y > 0 ? view_height / screen.y : 1.0f;
        t.set_rotation(ct.rotation());
        const float k = units_per_pixel * s;
        t.set_local_scale({div(k, parent_scale.x), div(k, parent_scale.y), div(k, parent_scale.z)});
        t.set_position(ct.position() + ct.forward() * plane_distance_);
      }
    }
  }
  const Vector2 size = rect->rect().size();
  const auto& laid = rect->layout_marks().laid;
  // Has to be worked out before the laid_ fields are overwritten below, or a change of scale would
  // go unseen.
  const bool whole = !laid_out_ || scale_factor_ != laid_scale_ ||
                     reference_pixels_per_unit_ != laid_pixels_per_unit_ || size.x != laid[0] ||
                     size.y != laid[1];
  laid_out_ = true;
  laid_scale_ = scale_factor_;
  laid_pixels_per_unit_ = reference_pixels_per_unit_;
  LayoutRebuilder::RebuildMarked(*rect, whole);
  if (!whole) return;
  if (is_root_canvas() && render_mode_ != RenderMode::kWorldSpace)
    rect->ApplyChildren();  // the root itself was placed above
  else
    rect->Apply();
}

void Canvas::ForceUpdateCanvases(Runtime& runtime) {
  for (Canvas* c : AllCanvases(runtime))
    if (c->is_root_canvas()) c->UpdateCanvas();
}

void Canvas::ForceUpdateCanvases() {
  if (Runtime* rt = Runtime::Current()) ForceUpdateCanvases(*rt);
}

// Builds a new list, so a canvas enabled or disabled during a caller's loop does not disturb the
// iteration.
std::vector<Canvas*> Canvas::AllCanvases(Runtime& runtime) {
  std::vector<Canvas*> out;
  for (Canvas* c : Registry())
    if (&c->runtime() == &runtime) out.push_back(c);
  return out;
}

void Canvas::OnEnable() {
  Registry().push_back(this);
  render_order_ = next_render_order++;
  RectTransform::Of(object());
  // The hook tests this reference on each run instead of holding a raw pointer. Nested canvases
  // are hooked too, so one that becomes a root by re-parenting starts updating without being
  // enabled again.
  ObjectRef<Canvas> self(this);
  // Layout settles after the frame's updates, before the frame is drawn.
  hook_ = runtime().AddHook(FramePhase::kLateUpdate, [self] {
    if (Canvas* c = self.get(); c && c->is_active_and_enabled() && c->is_root_canvas()) c->UpdateCanvas();
  });
}

void Canvas::OnDisable() {
  std::erase(Registry(), this);
  if (hook_) runtime().RemoveHook(hook_);
  hook_ = 0;
}

// ---------------------------------------------------------------- scaler

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  switch (mode_) {
    case ScaleMode::kConstantPixelSize:
      return constant_scale_;
    case ScaleMode::kConstantPhysicalSize:
      // Reference: 96 dots per inch is one unit per pixel.
      return dpi_ / 96.0f;
    case ScaleMode::kScaleWithScreenSize:
      break;
  }
  // Also keeps zero and negative ratios away from the logarithms below.
  if (reference_resolution_.x <= 0 || reference_resolution_.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1.0f;
  const float sx = screen.x / reference_resolution_.x;
  const float sy = screen.y / reference_resolution_.y;
  switch (match_mode_) {
    case ScreenMatchMode::kExpand:
      // With a reference of 640 x 960 and a screen of 1080 x 1920, sx is 1.6875 and sy is 2:
      // expand gives 1.6875 and shrink gives 2.
      return std::min(sx, sy);
    case ScreenMatchMode::kShrink:
      return std::max(sx, sy);
    case ScreenMatchMode::kMatchWidthOrHeight:
      break;
  }
  const float log_w = std::log2(sx), log_h = std::log2(sy);
  // Blending logarithms lets opposite ratios cancel: sx = 2 and sy = 0.5 at match 0.5 give 1,
  // where a plain average would give 1.25.
  return std::exp2(log_w + (log_h - log_w) * match_);
}

void CanvasScaler::Handle() {
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->is_root_canvas()) return;
  canvas->set_reference_pixels_per_unit(reference_ppu_);
  // A world space canvas takes the pixels per unit but no scale from the screen.
  if (canvas->render_mode() == RenderMode::kWorldSpace) return;
  canvas->set_scale_factor(ComputeScaleFactor(canvas->screen_size()));
}

// ---------------------------------------------------------------- groups

namespace {
// Calls f for the enabled groups, nearest object first, until f returns false. A group that
// ignores its parents stops the climb only after its own object is finished, so other groups
// beside it still count.
template <typename F>
void ForGroups(const SceneObject& object, F&& f) {
  for (const SceneObject* o = &object; o; o = o->parent()) {
    bool stop = false;
    for (auto& c : o->components()) {
      auto* g = ComponentCast<CanvasGroup>(c.get());
      if (!g || !g->enabled()) continue;
      if (!f(*g)) return;
      if (g->ignore_parent_groups()) stop = true;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::GroupAlpha(const SceneObject& object) {
  float a = 1.0f;
  ForGroups(object, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  bool ok = true;
  ForGroups(object, [&](const CanvasGroup& g) {
    // The first refusal ends the walk; with no groups at all the answer stays true.
    ok = g.interactable();
    return ok;
  });
  return ok;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
  bool ok = true;
  ForGroups(object, [&](const CanvasGroup& g) {
    ok = g.blocks_raycasts();
    return ok;
  });
  return ok;
}

CanvasSetup CreateCanvas(Runtime& runtime, std::string name, RenderMode mode, Vector2 reference_resolution,
                         ScreenMatchMode match) {
  SceneObject* o = runtime.CreateObject(std::move(name));
  o->set_layer(LayerMask::kUI);
  RectTransform* rect = o->AddComponent<RectTransform>();
  Canvas* canvas = o->AddComponent<Canvas>();
  canvas->set_render_mode(mode);
  CanvasScaler* scaler = o->AddComponent<CanvasScaler>();
  scaler->set_ui_scale_mode(ScaleMode::kScaleWithScreenSize);
  scaler->set_reference_resolution(reference_resolution);
  scaler->set_screen_match_mode(match);
  scaler->set_reference_pixels_per_unit(100.0f);
  o->AddComponent<GraphicRaycaster>();
  // Sets the scale and the rectangle now, so the caller need not wait for the late update.
  canvas->UpdateCanvas();
  return {canvas, scaler, rect};
}

}  // namespace engine::ui
