#include "features/pigcat/pigcat_install.h"

#include <nlohmann/json.hpp>

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/pigcat/pigcat_controller.h"
#include "features/pigcat/pigcat_tree.h"
#include "features/pigcat/pigcat_windows.h"
#include "ui/hud/notify_icons.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

namespace {

// Beside the tree's foot, left of it and clear of the shops.
constexpr float kPigCatX = -6.5f;

void RegisterPigCatComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  if (registry.Has<TMBPigCatControl>()) return;
  registry.Register<TMBPigCatControl>();
  registry.Register<TMBControllerPigcat>();
  registry.Register<TMBUIPigCatUI>();
  registry.Register<TMBUIPigCatSuccessUI>();
  registry.Register<TMBUIPigCatFailureUI>();
  registry.Register<TMBUIPigCatList>();
  registry.Register<TMBUIPigCatComponentItem>();
  registry.Register<TMBUIProductIconPanel>();
  registry.Register<TMBUIProductIcon>();
}

// Whether one of the pig cat's windows is open: the notification strip steps aside for them.
bool PigCatWindowOpen() {
  for (const TMBUIWindowBase* w : TMBUIWindowBase::list())
    if (w && w->Active() &&
        (dynamic_cast<const TMBUIPigCatUI*>(w) || dynamic_cast<const TMBUIPigCatSuccessUI*>(w) ||
         dynamic_cast<const TMBUIPigCatFailureUI*>(w)))
      return true;
  return false;
}

void AddPigCat(TMBSceneBuild& b) {
  engine::SceneObject* spot = b.rt.CreateObject("PigCatControl");
  spot->transform().set_position({kPigCatX, 0, 0});
  engine::SceneObject* puff = b.rt.CreateObject("Collider", spot);
  puff->transform().set_local_position({0, 0.8f, -1});
  auto* control = spot->AddComponent<TMBPigCatControl>();
  control->Collider = puff;
  auto* controller = b.controllers->AddComponent<TMBControllerPigcat>();
  controller->pigcatCtrl = control;
}

}  // namespace

void InstallPigCat() {
  RegisterPigCatComponents();
  TMBUINotifyIconsListLoader::pigCatWindowOpen.Fill(PigCatWindowOpen);
  // Among the world's controllers, with the pig cat beside the tree, which wakes before the tree is
  // built so that it hears the tree's loading end.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::World, "pig cat", AddPigCat);
}

}  // namespace tmb
