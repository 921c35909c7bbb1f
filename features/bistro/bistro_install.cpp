/*
 * Makes the bistro known to the game at start-up: its three window components go to the component
 * registry, its controller is added when the main scene's world stage is built, and the network
 * front gets a way to reach that controller.
 */
#include "features/bistro/bistro_install.h"

#include <nlohmann/json.hpp>

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/scene_object.h"
#include "features/bistro/bistro_controller.h"
#include "features/bistro/bistro_order_windows.h"
#include "features/bistro/bistro_windows.h"
#include "protocol/front/network.h"
#include "ui/windows/window_components.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

void RegisterBistroComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // The menu window stands for all three, which are registered together here, so a second call
  // registers none again.
  if (registry.Has<TMBUIFSWindowBistroMenu>()) return;
  registry.Register<TMBUIFSWindowBistroMenu>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIFSWindowBistroOrder>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIFSWindowVisitBistroOrder>(SetKilnFullScreenWindowField);
}

}  // namespace

void InstallBistro() {
  RegisterBistroComponents();
  // Among the world's controllers; the network front passes it the orders the server accepted and
  // refused.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::World, "bistro",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerBistro>(); });
  // A lookup is stored, not a controller, because the controller comes only when the scene is
  // built.
  TMBNetwork::bistroOrderTaker.Fill(
      []() -> TMBBistroOrderTaker* { return house::SceneController<TMBControllerBistro>(); });
}

}  // namespace tmb
