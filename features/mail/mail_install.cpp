/*
 * Tells the engine which mail and lucky box components exist and how their data fields are set,
 * then records what the main scene gets when it is built. InstallMail registers the components
 * first and then adds three scene parts: two controllers and a menu on an existing button. The
 * functions given to the scene parts work on the scene build they are handed, so nothing here
 * touches a scene directly.
 */
#include "features/mail/mail_install.h"

#include <nlohmann/json.hpp>

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/mail/lucky_box.h"
#include "features/mail/lucky_box_windows.h"
#include "features/mail/mail_box_window.h"
#include "features/mail/mail_controller.h"
#include "features/mail/mail_delivery.h"
#include "features/mail/mail_windows.h"
#include "features/mail/visitor_book_window.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/window_components.h"

namespace tmb {

namespace {

void RegisterComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // One type stands for the whole group: if it is registered, the rest is taken to be so too. Keep
  // new mail components inside this function, behind the same check.
  if (registry.Has<TMBUIFSWindowMailBox>()) return;
  registry.Register<TMBUIFSWindowMailBox>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIMailDeliveryIntroLoader>(
      [](TMBUIMailDeliveryIntroLoader& l, std::string_view f, const nlohmann::json& v) {
        // A setter returns true when it took the field. A known name with a value of the wrong
        // kind gives false, just like an unknown name.
        if (f == "smokeTemplate" && v.is_string()) return (l.smokeTemplate = v.get<std::string>(), true);
        return false;
      });
  registry.Register<TMBUIFSWindowVisitorBook>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIWindowVisitorBookWrite>(SetMessageWindowField);
  registry.Register<TMBUIWindowMailRead>(SetMessageWindowField);
  registry.Register<TMBUIWindowGiftMailRead>(SetMessageWindowField);
  registry.Register<TMBUIWindowMailWrite>(
      [](TMBUIWindowMailWrite& w, std::string_view f, const nlohmann::json& v) {
        // The window's own field is tried first; whatever it does not take goes on to the setter
        // shared by the message windows.
        if (f == "recipientPrompt" && v.is_string()) return (w.recipientPrompt = v.get<std::string>(), true);
        return SetMessageWindowField(w, f, v);
      });
}

void RegisterLuckyBoxComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // This group has a guard type of its own, so it does not depend on the mail components being
  // registered.
  if (registry.Has<TMBUIFSWindowLuckyBox>()) return;
  registry.Register<TMBUIFSWindowLuckyBox>(
      [](TMBUIFSWindowLuckyBox& w, std::string_view f, const nlohmann::json& v) {
        if (f == "priceOutlineWidth" && v.is_number()) return (w.priceOutlineWidth = v.get<float>(), true);
        return SetKilnFullScreenWindowField(w, f, v);
      });
  registry.Register<TMBUIWindowLuckyBox>([](TMBUIWindowLuckyBox& w, std::string_view f,
                                            const nlohmann::json& v) {
    if (f == "rewardDigitSpacing" && v.is_number()) return (w.rewardDigitSpacing = v.get<float>(), true);
    if (f == "shakeSeconds" && v.is_number()) return (w.shakeSeconds = v.get<float>(), true);
    // A step must be above zero: 0 or -0.1 is not taken here, and the member keeps the value it
    // had.
    if (f == "rewardNumberStepSeconds" && v.is_number() && v.get<float>() > 0)
      return (w.rewardNumberStepSeconds = v.get<float>(), true);
    // Exactly two numbers are accepted, so [3, -3] fills both offsets while a list of one or three
    // falls through to the shared setter.
    if (f == "rewardNumberOffsets" && v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
      return (w.rewardNumberOffsets = {v[0].get<float>(), v[1].get<float>()}, true);
    if (f == "retryPriceOutlineWidth" && v.is_number())
      return (w.retryPriceOutlineWidth = v.get<float>(), true);
    return SetMessageWindowField(w, f, v);
  });
  // Registered without a field setter, as the scene part in InstallMail adds this component in
  // code and hands it its badge there.
  registry.Register<TMBUILuckyBoxMenu>();
}

}  // namespace

void InstallMail() {
  RegisterComponents();
  RegisterLuckyBoxComponents();
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "mail",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerMail>(); });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "luckybox",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerLuckyBox>(); });
  // The global menu's lucky-cat button carries the menu and its badge.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "luckybox menu", [](TMBSceneBuild& b) {
    // The interface is not awake yet: the button is found among the sleeping objects too.
    for (TMBUIGlobalMenuButton* button : b.rt.FindObjectsOfType<TMBUIGlobalMenuButton>(true)) {
      // Other buttons are passed over, and so is a lucky-cat button that already carries the menu,
      // which keeps it from getting a second one.
      if (button->type != TMBUIGlobalMenuButton_Types::LuckyCat ||
          button->object().GetComponent<TMBUILuckyBoxMenu>())
        continue;
      auto* menu = button->object().AddComponent<TMBUILuckyBoxMenu>();
      menu->newBadge = button->object().FindChild(TMBControllerUINewBadge::NewBadge);
    }
  });
}

}  // namespace tmb
