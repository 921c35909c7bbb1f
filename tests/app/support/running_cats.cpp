#include "tests/app/support/running_cats.h"

#include "engine/camera.h"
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
  const engine::Vector3 p =
      cam->WorldToScreenPoint(c->transform().position() + engine::Vector3(0, 0.6f * 1.35f, 0));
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

}  // namespace tmb::app::testing
