/*
 * Poses the hand from elapsed time alone, and maps a target's position into the space of the
 * camera that draws the pointer. Awake stores the resting position and scale, OnEnable restarts
 * the clock, and Update passes the elapsed time to Pose, which works from the resting values, so
 * offsets do not build up. Follow and AttachHand are static and serve other pointers too.
 */
#include "ui/windows/framework/tutorial_arrow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::Vector3;

bool TMBKilnUITutorialArrow::OnOverlay(const SceneObject* target) {
  if (!target) return false;
  auto* canvas = target->GetComponentInParent<ui::Canvas>(true);
  ui::Canvas* root = canvas ? canvas->root_canvas() : nullptr;
  return root && root->render_mode() == ui::RenderMode::kScreenSpaceOverlay;
}

void TMBKilnUITutorialArrow::Follow(engine::Transform& pointer, SceneObject* target, engine::Camera* camera,
                                    bool targetUsesUiCamera, Vector3 targetOffset) {
  if (!target || !camera) return;
  const engine::Transform& t = target->transform();
  if (OnOverlay(target)) {
    // An overlay's world space is the screen.
    const Vector3 screen = t.TransformPoint(targetOffset);
    // The pointer keeps its own depth, so it moves across the view without coming nearer to the
    // camera or going farther away.
    const float depth = camera->WorldToScreenPoint(pointer.position()).z;
    pointer.set_position(camera->ScreenToWorldPoint({screen.x, screen.y, depth}));
  } else if (targetUsesUiCamera) {
    pointer.set_position(t.TransformPoint(targetOffset));
  } else if (engine::Camera* main = engine::Camera::Main()) {
    // The two cameras may differ in place and projection, so the viewport point serves as the
    // common ground between them.
    const Vector3 viewport = main->WorldToViewportPoint(t.position());
    Vector3 at = camera->ViewportToWorldPoint(viewport);
    at.z = pointer.position().z;
    pointer.set_position(at);
  }
}

ui::Image* TMBKilnUITutorialArrow::AttachHand(ui::RectTransform* anchor) {
  if (!anchor) return nullptr;
  SceneObject* hand = engine::ObjectTemplate::Instantiate(HandTemplatePath, &anchor->object());
  if (!hand) return nullptr;
  auto* image = hand->GetComponent<ui::Image>();
  if (!image) image = TMBKilnUI::Image(ui::RectTransform::Of(*hand), nullptr, engine::Color::white(), false);
  // An empty atlas name, or a sprite that cannot be created, leaves the image with the picture it
  // already has.
  if (auto* arrow = hand->GetComponent<TMBKilnUITutorialArrow>(); arrow && !arrow->atlas.empty())
    if (auto art = TMBNativeAtlas::CreateSprite(arrow->atlas, arrow->sprite, false)) image->set_sprite(art);
  return image;
}

bool TMBKilnUITutorialArrow::SetField(TMBKilnUITutorialArrow& a, std::string_view field,
                                      const nlohmann::json& v) {
  // False tells the caller that the field was not taken, whether for its type or its name.
  if (!v.is_string()) return false;
  if (field == "atlas") return (a.atlas = v.get<std::string>(), true);
  if (field == "sprite") return (a.sprite = v.get<std::string>(), true);
  return false;
}

void TMBKilnUITutorialArrow::Awake() {
  restingPosition = transform().local_position();
  restingScale = transform().local_scale();
}

void TMBKilnUITutorialArrow::OnEnable() {
  animationStart = engine::Time::Current().unscaled_time();
}

void TMBKilnUITutorialArrow::Update() {
  Pose(engine::Time::Current().unscaled_time() - animationStart);
}

void TMBKilnUITutorialArrow::Pose(float elapsed) {
  const float t = elapsed / HalfCycleSeconds;
  // Folds time into one cycle of two half cycles: 0.75 s gives t = 2.5 and p = 0.5. The clamp
  // catches rounding at the edges.
  const float p = std::clamp(t - 2.0f * std::floor(t / 2.0f), 0.0f, 2.0f);
  // Runs from 0 at the cycle's ends to 1 in its middle. For p = 0.5 it is 1 - sin(45 degrees) =
  // 0.293, which puts the hand 14.1 below rest at 1.07 times its width.
  const float b =
      std::clamp(1.0f - std::sin(std::abs(p - 1.0f) * std::numbers::pi_v<float> / 2.0f), 0.0f, 1.0f);
  // Lowest (and widest) at the cycle's ends, at rest in its middle.
  transform().set_local_position(restingPosition + Vector3::up() * (Drop * b - Drop));
  transform().set_local_scale({restingScale.x * (1.1f - 0.1f * b), restingScale.y, restingScale.z});
}

}  // namespace tmb
