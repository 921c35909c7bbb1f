/*
 * Pins objects to screen edges and draws HUD graphics for world objects on shared canvases. An
 * anchor turns its side into a point of either an overlay canvas or a camera's pixel rectangle and
 * moves its transform there in LateUpdate. A world panel builds its group under a shared canvas in
 * Start; each LateUpdate then picks a projecting camera, decides whether the panel may show, and
 * only then moves and places the graphics. The group is not a child of the panel's object, so the
 * panel hides and destroys it itself.
 */
#include "ui/hud/world_panels.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/scene_components.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/utility_objects.h"

namespace tmb {

namespace {

using engine::Vector2;
using engine::Vector3;

// A null camera counts as unusable, so callers need no check of their own.
bool Usable(const engine::Camera* c) {
  return c && c->enabled() && c->object().active_in_hierarchy();
}

// Rounds half to the even neighbour.
float RoundEven(float v) {
  return std::nearbyint(v);
}

}  // namespace

// ---- viewport anchor ----

const std::array<Vector2, 9> TMBKilnUIViewportAnchor::positions = {
    Vector2{0, 0}, {0, 0.5f}, {0, 1}, {0.5f, 1}, {1, 1}, {1, 0.5f}, {1, 0}, {0.5f, 0}, {0.5f, 0.5f}};

// Accepts 0 to 8 or an exact, case-sensitive name; "Top" and 3 both give Side::Top. The names, the
// Side values and the positions table must keep the same order, since an index into one is used
// for the others. On failure out is left untouched.
bool TMBKilnUIViewportAnchor::ReadSide(const nlohmann::json& v, Side& out) {
  static constexpr std::array<std::string_view, 9> names{
      "BottomLeft", "Left", "TopLeft", "Top", "TopRight", "Right", "BottomRight", "Bottom", "Center"};
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    // Checked at 64 bits before the cast, so a huge number cannot wrap into a valid side.
    if (n < 0 || n >= static_cast<int64_t>(names.size())) return false;
    out = static_cast<Side>(n);
    return true;
  }
  if (!v.is_string()) return false;
  const std::string& name = v.get_ref<const std::string&>();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) {
      out = static_cast<Side>(i);
      return true;
    }
  return false;
}

bool TMBKilnUIViewportAnchor::SetField(TMBKilnUIViewportAnchor& a, std::string_view field,
                                       const nlohmann::json& v) {
  auto vector = [&v](Vector2& out) {
    // Both elements are checked before either is written, so a bad pair leaves the old offset
    // whole.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  };
  if (field == "side") return ReadSide(v, a.side);
  if (field == "relativeOffset") return vector(a.relativeOffset);
  if (field == "pixelOffset") return vector(a.pixelOffset);
  // The comma makes the result true for an accepted boolean, even when the stored value is false.
  if (field == "runOnlyOnce" && v.is_boolean()) return (a.runOnlyOnce = v.get<bool>(), true);
  return false;
}

void TMBKilnUIViewportAnchor::SetOverlayCanvas(engine::ui::Canvas* canvas) {
  overlayCanvas_ = canvas;
  // Makes the camera path place the object again, even with runOnlyOnce, should no overlay apply
  // later.
  anchored_ = false;
}

// For a 1280 by 720 viewport at the origin, TopRight with relative (-0.1, 0) and pixel (0, -10)
// gives x = 1280 * 0.9 = 1152 and y = 720 - 10 = 710.
void TMBKilnUIViewportAnchor::ApplyViewportPosition(engine::Transform& target, engine::Camera* camera,
                                                    engine::Rect viewport, Side side, Vector2 relative,
                                                    Vector2 pixel) {
  if (!camera) return;
  const Vector2 p = positions[static_cast<size_t>(side)];
  float x = viewport.x + viewport.width * (p.x + relative.x) + pixel.x;
  float y = viewport.y + viewport.height * (p.y + relative.y) + pixel.y;
  // Whole pixels for an orthographic camera only; a half goes to the even side, so 2.5 becomes 2
  // and 3.5 becomes 4.
  if (camera->orthographic()) {
    x = RoundEven(x);
    y = RoundEven(y);
  }
  // Reusing the target's present depth moves it across the view without bringing it nearer or
  // farther.
  const float distance = camera->WorldToScreenPoint(target.position()).z;
  target.set_position(camera->ScreenToWorldPoint({x, y, distance}));
}

// Tries the assigned camera, the interface binder's, a parent's, and last the first camera whose
// mask includes this object's layer.
engine::Camera* TMBKilnUIViewportAnchor::ResolveCamera() {
  if (uiCamera) return uiCamera.get();
  if (TMBUIBinder* b = TMBUIBinder::Existing(); b && b->camera()) return b->camera();
  if (auto* c = object().GetComponentInParent<engine::Camera>()) return c;
  for (engine::Camera* c : engine::Camera::AllCameras())
    if (engine::LayerMask::Contains(c->culling_mask(), object().layer())) return c;
  return nullptr;
}

engine::ui::Canvas* TMBKilnUIViewportAnchor::ScreenCanvas() const {
  if (engine::ui::Canvas* given = overlayCanvas_.get()) return given;
  // An anchor that lives on a screen overlay has no camera's view to keep to: the overlay is the
  // screen.
  auto* own = object().GetComponentInParent<engine::ui::Canvas>();
  engine::ui::Canvas* root = own ? own->root_canvas() : nullptr;
  return root && root->is_overlay() ? root : nullptr;
}

void TMBKilnUIViewportAnchor::LateUpdate() {
  // On an overlay the position is set every frame; runOnlyOnce matters only on the camera path
  // below.
  if (engine::ui::Canvas* canvas = ScreenCanvas(); canvas && canvas->is_overlay()) {
    auto* rect = canvas->object().GetComponent<engine::ui::RectTransform>();
    const engine::Rect r = rect->rect();
    const Vector2 p = positions[static_cast<size_t>(side)];
    const float s = canvas->scale_factor();
    // The rectangle is in canvas units while pixelOffset is in screen pixels, hence the division:
    // 20 pixels at scale 2 are 10 units.
    const Vector3 local{r.x + r.width * (p.x + relativeOffset.x) + pixelOffset.x / s,
                        r.y + r.height * (p.y + relativeOffset.y) + pixelOffset.y / s, 0};
    const Vector3 world = canvas->transform().TransformPoint(local);
    transform().set_position({world.x, world.y, transform().position().z});
    return;
  }
  engine::Camera* camera = ResolveCamera();
  if (!camera) return;
  const engine::Rect pixels = camera->pixel_rect();
  // Even with runOnlyOnce the object is placed again when the camera's pixel rectangle changes, as
  // after a resize.
  if (anchored_ && runOnlyOnce && pixels == viewport_) return;
  viewport_ = pixels;
  ApplyViewportPosition(transform(), camera, pixels, side, relativeOffset, pixelOffset);
  anchored_ = true;
}

bool TMBUIStaticAnchor::SetField(TMBUIStaticAnchor& a, std::string_view field, const nlohmann::json& v) {
  return field == "side" && TMBKilnUIViewportAnchor::ReadSide(v, a.side);
}

void TMBUIStaticAnchor::Start() {
  engine::Camera* camera = object().GetComponentInParent<engine::Camera>();
  if (!camera) return;
  TMBKilnUIViewportAnchor::ApplyViewportPosition(transform(), camera, camera->pixel_rect(), side, {0, 0},
                                                 {0, 0});
}

// ---- world panel ----

engine::ui::RectTransform* TMBKilnUIWorldPanel::SharedCanvas(int sortingOrder, bool useUiCamera) {
  // One canvas per key; a canvas that went with its scene is made again.
  static std::map<std::pair<int, bool>, engine::ObjectRef<engine::ui::RectTransform>> canvases;
  // A first lookup adds an empty handle under the key, and the reference lets the new canvas be
  // stored in that same entry.
  auto& held = canvases[{sortingOrder, useUiCamera}];
  if (!held) {
    engine::ui::RectTransform* canvas =
        TMBKilnUI::CreateModal("WorldActorsCanvas" + std::to_string(sortingOrder));
    auto* c = canvas->object().GetComponent<engine::ui::Canvas>();
    c->set_sorting_order(sortingOrder);
    if (useUiCamera) canvas->object().set_layer(engine::LayerMask::kUI);
    // World panels never take touches.
    if (auto* ray = canvas->object().GetComponent<engine::ui::GraphicRaycaster>()) ray->set_enabled(false);
    held = canvas;
  }
  return held.get();
}

void TMBKilnUIWorldPanel::Awake() {
  // Read once, so the swing in LateUpdate is always added to the same base and does not drift.
  if (movingPart) startPosition_ = movingPart->transform().local_position();
}

void TMBKilnUIWorldPanel::OnEnable() {
  // Every enable restarts the swing from its first position.
  motionStart_ = runtime().time().unscaled_time();
}

void TMBKilnUIWorldPanel::Start() {
  engine::ui::RectTransform* canvas = SharedCanvas(sortingOrder, useUiCamera);
  engine::ui::RectTransform* group = TMBKilnUI::Rect(&canvas->object(), object().name(), {0, 0}, {0, 0});
  TMBKilnUI::Stretch(group);
  group_ = group;
  // Graphics are bound in rising depth, and equal depths keep the order in which they were added.
  // Empty handles count as depth 0 and are skipped below. Binding happens only here, so graphics
  // have to be added before Start.
  std::stable_sort(graphics.begin(), graphics.end(),
                   [](const auto& a, const auto& b) { return (a ? a->depth : 0) < (b ? b->depth : 0); });
  for (auto& g : graphics)
    if (g) g->Bind(group);
  // Runs after binding so that the rectangles made by Bind get the canvas layer too.
  if (useUiCamera)
    for (auto* r : group->object().GetComponentsInChildren<engine::ui::RectTransform>(true))
      r->object().set_layer(canvas->object().layer());
}

void TMBKilnUIWorldPanel::LateUpdate() {
  engine::Camera* camera = nullptr;
  if (TMBBillboard* billboard = billboardProjection.get()) {
    camera = billboard->camera ? billboard->camera.get() : engine::Camera::Main(runtime());
  } else {
    camera = projectionCamera_.get();
    // The found camera is kept between frames and searched for again only when it becomes unusable
    // or stops drawing this object's layer.
    if (!Usable(camera) || !engine::LayerMask::Contains(camera->culling_mask(), object().layer()))
      projectionCamera_ = camera = TargetFollowingUI::FindProjectionCamera(object().layer());
  }
  engine::ui::RectTransform* group = group_.get();
  if (!group) return;
  engine::Camera* render = nullptr;
  if (useUiCamera) {
    TMBUIBinder* b = TMBUIBinder::Existing();
    render = b ? b->camera() : nullptr;
    auto* c = group->object().GetComponentInParent<engine::ui::Canvas>();
    // Changes the canvas only when the camera differs. The plane sits at three quarters of the far
    // clip distance: 750 for a far plane of 1000.
    if (render && c && c->world_camera() != render) {
      c->set_render_mode(engine::ui::RenderMode::kScreenSpaceCamera);
      c->set_world_camera(render);
      c->set_plane_distance(0.75f * render->far_clip_plane());
    }
  }
  // During the room-unlock show only panels that the main or the interface camera draw stay.
  bool layerShown = true;
  if (TMBKilnUIWorldPanel::currentPopupIsUnlockRoom()) {
    engine::Camera* main = engine::Camera::Main(runtime());
    TMBUIBinder* b = TMBUIBinder::Existing();
    engine::Camera* uiCamera = b ? b->camera() : nullptr;
    const int layer = object().layer();
    layerShown = (main && engine::LayerMask::Contains(main->culling_mask(), layer)) ||
                 (uiCamera && engine::LayerMask::Contains(uiCamera->culling_mask(), layer));
  }
  // Every condition must hold. A panel with a billboard ignores the toolkit's input block but
  // still yields to windowInFront.
  const bool shown =
      Usable(camera) && layerShown && (!useUiCamera || Usable(render)) &&
      !TMBKilnUIWorldPanel::isShowingSceneTransition() && !TMBKilnUIWorldPanel::isStillCutShowing() &&
      !(hideDuringOpeningTutorialDialogue && TMBKilnUIWorldPanel::isOpeningTutorialDialogue()) &&
      (billboardProjection || !TMBKilnUI::BlocksZuroveInput()) && !TMBKilnUIWorldPanel::windowInFront();
  shown_ = shown;
  if (group->object().active_self() != shown) group->object().SetActive(shown);
  for (auto& c : billboardHitTargets)
    if (c && c->enabled() != shown) c->set_enabled(shown);
  // A hidden panel skips all placement. The swing is computed from the clock, so it comes back at
  // the right phase.
  if (!shown) return;
  if (engine::SceneObject* part = movingPart.get(); part && halfPeriod > 0) {
    float t = (runtime().time().unscaled_time() - motionStart_) / halfPeriod;
    // Folds time into a triangle wave from 0 up to 1 and back. With halfPeriod 2, after 5 seconds
    // t is 2.5, which wraps to 0.5, so p is 0.5; after 2 seconds t is 1 and p reaches 1, the full
    // movement.
    t = t - 2 * std::floor(t / 2);
    const float p = 1 - std::fabs(t - 1);
    part->transform().set_local_position(startPosition_ + movement * movementCurve(p));
  }
  engine::Color light = engine::Color::white();
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance(); shadeDuringTutorial && dark)
    light = dark->LightingFor(object_ptr());
  // The canvas is updated before the graphics are placed on it.
  if (auto* c = group->object().GetComponentInParent<engine::ui::Canvas>()) c->UpdateCanvas();
  for (auto& g : graphics) {
    if (!g) continue;
    if (shadeDuringTutorial) g->SetLighting(light);
    g->Place(group, camera, 0, render);
  }
}

// LateUpdate no longer runs on a disabled panel, so the group and the hit targets have to be
// switched off here.
void TMBKilnUIWorldPanel::OnDisable() {
  shown_ = false;
  if (group_) group_->object().SetActive(false);
  for (auto& c : billboardHitTargets)
    if (c) c->set_enabled(false);
}

void TMBKilnUIWorldPanel::OnDestroy() {
  // Only this panel's group goes; the shared canvas stays for other panels with the same key.
  if (group_) runtime().Destroy(&group_->object());
}

}  // namespace tmb
