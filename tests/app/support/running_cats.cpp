/*
 * Finds the cat menu on show and plays a finger's part on a cat, through the engine's touch input
 * and a physics ray. CatCarry::Step takes its starting point from CatMenuTapPoint and then moves a
 * scripted drag on by one frame a call. It therefore has to be called once a frame, on the same
 * object, until it returns true.
 */
#include "tests/app/support/running_cats.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "world/house/camera_controller.h"
#include "world/house/cat_actions.h"
#include "world/house/cats.h"

namespace tmb::app::testing {

TMBUICatMenu* OpenedCatMenu() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBKilnUINavigation* active = hub && hub->GlobalPanel() ? hub->GlobalPanel()->ActivePanel() : nullptr;
  return active ? active->GetComponent<TMBUICatMenu>() : nullptr;
}

std::optional<engine::Vector3> CatMenuTapPoint(TMBCatAI* c) {
  engine::Camera* cam = engine::Camera::Main();
  if (!cam || !c || c->moveDirection != engine::Vector3() || !c->CurrentAction() ||
      c->CurrentAction()->isIgnoreTouch || c->targetRoom.get())
    return std::nullopt;
  // 0.6 * 1.35 puts the aim 0.81 units above the cat's origin.
  const engine::Vector3 p =
      cam->WorldToScreenPoint(c->transform().position() + engine::Vector3(0, 0.6f * 1.35f, 0));
  // Outside this pixel window the call only asks the camera to focus on the cat; a later call
  // finds the point.
  if (p.x < 40 || p.x > 1040 || p.y < 40 || p.y > 2300) {
    if (auto* controller = cam->GetComponent<TMBControllerCamera>())
      controller->Focus(&c->transform(), TMBControllerCamera::FocusTypes::Default, false);
    return std::nullopt;
  }
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(p), &hit) || hit.object() != c->object_ptr())
    return std::nullopt;
  return p;
}

bool CatCarry::Step(TMBCatAI* cat) {
  // Frame counts since touch-down: the finger arrives at 20 and lifts at 24, and the wait ends by
  // 144.
  constexpr int kDrawn = 20, kLifted = 24, kSettled = kLifted + 120;
  if (!TMBCatAI::IsLive(cat)) return false;
  if (frames_ < 0) {
    const std::optional<engine::Vector3> at = CatMenuTapPoint(cat);
    if (!at) return false;
    from_ = *at;
    // Across the screen's middle, which the house fills.
    to_ = from_ + engine::Vector3(from_.x < 540 ? 220.0f : -220.0f, 60.0f, 0);
    engine::Input::TouchBegin(finger_, {from_.x, from_.y});
    frames_ = 0;
    return false;
  }
  ++frames_;
  // From frame 20 to 23 `t` stays at 1, so the finger rests at its goal before it lifts.
  if (frames_ < kLifted) {
    const float t = std::min(1.0f, static_cast<float>(frames_) / static_cast<float>(kDrawn));
    const engine::Vector3 at = from_ + (to_ - from_) * t;
    engine::Input::TouchMove(finger_, {at.x, at.y});
    pickedUp = pickedUp || cat->isDragging;
    return false;
  }
  if (frames_ == kLifted) {
    // Read before the touch ends, so it tells whether the cat was still held at the release.
    dropped = cat->isDragging;
    engine::Input::TouchEnd(finger_);
    return false;
  }
  return !cat->isDragging || frames_ >= kSettled;
}

}  // namespace tmb::app::testing
