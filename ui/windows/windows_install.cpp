/*
 * Connects the windows to the rest of the program in three steps run by InstallWindows. It
 * registers the component classes that templates name, fills in the answers that input, idle
 * checks and the network ask of the windows, and adds to the intro and main scenes a builder that
 * creates the window controllers. The answers about controllers look them up at each call, so they
 * can be installed before a scene has built one and have to cope with none being there.
 */
#include "ui/windows/windows_install.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/bitmap_digits.h"
#include "ui/windows/framework/disable_collider.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/list_item_locator.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/npc_scene_switcher.h"
#include "ui/windows/framework/selected_switcher.h"
#include "ui/windows/framework/slide_in_out.h"
#include "ui/windows/framework/ui_sounds.h"
#include "ui/windows/framework/window_frame.h"
#include "ui/windows/window_components.h"
#include "world/scene/input_controller.h"

namespace tmb {

namespace {

// The components the windows' templates name.
void RegisterWindowTemplateComponents() {
  RegisterWindowComponents();
  auto& registry = engine::ComponentRegistry::Default();
  // The Has checks leave an earlier registration of the same class, with its setter, in force.
  if (!registry.Has<TMBUINpcSceneSwitcher>()) registry.Register<TMBUINpcSceneSwitcher>();
  // Stores the value only when it is a number; the comma then yields true, so the result tells
  // whether the field was taken. The lambdas below capture this helper by copy, since the local
  // itself ends with this function.
  auto number = [](const nlohmann::json& v, float& out) {
    return v.is_number() && (out = v.get<float>(), true);
  };
  if (!registry.Has<TMBUISlideInOut>())
    registry.Register<TMBUISlideInOut>(
        [number](TMBUISlideInOut& c, std::string_view f, const nlohmann::json& v) {
          if (f == "slideInDuration") return number(v, c.slideInDuration);
          if (f == "slideOutDuration") return number(v, c.slideOutDuration);
          // An index must be a JSON integer: 1 is stored, while 1.0 falls through to the final
          // false.
          if (f == "slideOutTargetIndex" && v.is_number_integer())
            return (c.slideOutTargetIndex = v.get<int>(), true);
          if (f == "destroyWhenSlideOutFinished" && v.is_boolean())
            return (c.destroyWhenSlideOutFinished = v.get<bool>(), true);
          return false;
        });
  if (!registry.Has<TMBUIButtonSound>())
    registry.Register<TMBUIButtonSound>([](TMBUIButtonSound& c, std::string_view f, const nlohmann::json& v) {
      if (f == "type" && v.is_number_integer()) return (c.type = v.get<int32_t>(), true);
      return false;
    });
  if (!registry.Has<TMBUIFullScreenScale>())
    registry.Register<TMBUIFullScreenScale>(
        [number](TMBUIFullScreenScale& c, std::string_view f, const nlohmann::json& v) {
          if (f == "width" && v.is_boolean()) return (c.width = v.get<bool>(), true);
          if (f == "height" && v.is_boolean()) return (c.height = v.get<bool>(), true);
          if (f == "marginWidth") return number(v, c.marginWidth);
          if (f == "marginHeight") return number(v, c.marginHeight);
          return false;
        });
  // The rest carry no authored values a template sets.
  registry.Register<TMBUIEventSound>();
  registry.Register<TMBUIDisableCollider>();
  registry.Register<TMBUIListItemLocator>();
  registry.Register<TMBUISelectedSwitcher>();
  registry.Register<TMBUIRootScale>();
  registry.Register<TMBKilnUIRootScale>();
  registry.Register<TMBKilnUIBitmapDigits>();
  if (!registry.Has<TMBUIWindowFrameAttacher>())
    registry.Register<TMBUIWindowFrameAttacher>(
        [](TMBUIWindowFrameAttacher& a, std::string_view f, const nlohmann::json& v) {
          // Name and type are tested together, so a known name with the wrong type, such as
          // "title" with a number, falls through to the final false.
          if (f == "title" && v.is_string()) return (a.title = v.get<std::string>(), true);
          if (f == "titleIconSpriteName" && v.is_string())
            return (a.titleIconSpriteName = v.get<std::string>(), true);
          if (f == "showTopCloseButton" && v.is_boolean())
            return (a.showTopCloseButton = v.get<bool>(), true);
          return false;
        });
}

// What the windows answer the world and the network front.
void InstallWindowAnswers() {
  TMBIconRoad::Install();
  TMBControllerInput::blocksInput.Fill([] { return TMBKilnUI::BlocksZuroveInput(); });
  // Idle means that the controller exists and has no active window. With no controller the answer
  // is false, so a scene without full-screen windows does not count as idle here.
  TMBControllerIdle::fullScreenWindowIdle.Fill([] {
    TMBControllerFullScreenWindow* c = TMBControllerFullScreenWindow::instance();
    return c && !c->ActiveWindow();
  });
  TMBControllerIdle::modalWindowIdle.Fill([] {
    TMBControllerModalWindow* c = TMBControllerModalWindow::instance();
    return c && !c->ActiveWindow();
  });
  // The notice joins the modal queue with its title and text; when no modal controller exists at
  // that moment, it is dropped.
  TMBNetwork::enqueueInGameNotice.Fill([](const std::string& title, const std::string& message) {
    if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
      windows->EnqueueWindow(TMBControllerModalWindow::Types::InGameNotice,
                             std::make_shared<TMBWindowData>(TMBWindowData{title, message}));
  });
}

}  // namespace

void InstallWindows() {
  RegisterWindowTemplateComponents();
  InstallWindowAnswers();
  // The modal queue on both scenes (the intro's notices and errors); the full-screen windows only on
  // the game scene, whose table is read from Start on, after the object is built.
  for (const char* scene : {TMBSceneParts::kIntro, TMBSceneParts::kMain}) {
    // Compares the text, since equal C strings may have different addresses. The builder captures
    // the flag by value, so it does not depend on this local after the loop pass ends.
    const bool game = std::string(scene) == TMBSceneParts::kMain;
    TMBSceneParts::Add(scene, TMBSceneStage::Windows, "windows", [game](TMBSceneBuild& b) {
      b.controllers->AddComponent<TMBControllerModalWindow>()->windowProps =
          TMBControllerModalWindow::StandardWindowProps();
      if (game)
        b.controllers->AddComponent<TMBControllerFullScreenWindow>()->windowProps =
            TMBControllerFullScreenWindow::StandardWindowProps();
    });
  }
}

}  // namespace tmb
