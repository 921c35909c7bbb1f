/*
 * Registers the friend help components with the component registry and adds two parts to the main
 * scene: the three controllers at the Controllers stage and the Gift button's binding at the
 * Panels stage. It also fills the HUD's canHelpHere slot, which finds the social activity
 * controller anew on each call. The button's action likewise asks for the gift controller at the
 * click, so neither holds a pointer that a scene change could leave stale.
 */
#include "features/friend_help/friend_help_install.h"

#include <nlohmann/json.hpp>

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/friend_help/friend_cat_name_tags.h"
#include "features/friend_help/social_activity_controller.h"
#include "features/friend_help/u2u_gift_controller.h"
#include "features/mail/friend_gift_window.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/window_components.h"

namespace tmb {

namespace {

void RegisterFriendHelpComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // The types below are registered together, so the first one's presence stands for them all and a
  // second install registers nothing twice.
  if (registry.Has<TMBControllerSocialActivity>()) return;
  registry.Register<TMBControllerSocialActivity>();
  registry.Register<TMBControllerUIFriendCat>();
  // The setter answers whether it took the field. A known name with a value of the wrong kind,
  // such as MinUserLevel given as a string, is answered with false and changes nothing.
  registry.Register<TMBControllerU2UGift>(
      [](TMBControllerU2UGift& c, std::string_view f, const nlohmann::json& v) {
        if (f == "MinUserLevel" && v.is_number_integer()) return (c.MinUserLevel = v.get<int32_t>(), true);
        if (f == "deliveryIntroPrefabPath" && v.is_string())
          return (c.deliveryIntroPrefabPath = v.get<std::string>(), true);
        return false;
      });
  registry.Register<TMBUIFSWindowU2UGift>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIWindowU2UGift>(
      [](TMBUIWindowU2UGift& w, std::string_view f, const nlohmann::json& v) {
        if (f == "updateInterval" && v.is_number()) return (w.updateInterval = v.get<float>(), true);
        // Fields other than a numeric updateInterval go on to the setter for message windows.
        return SetMessageWindowField(w, f, v);
      });
}

TMBControllerSocialActivity* SocialActivity() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerSocialActivity>() : nullptr;
}

// The visit panel's Gift button gives the owner of the house shown a gift.
void BindGiftButton(TMBSceneBuild& b) {
  auto* hub = b.controllers->GetComponent<TMBControllerUIGlobalUI>();
  TMBUINewGlobalPanel* friendPanel = hub ? hub->FriendPanel.get() : nullptr;
  engine::SceneObject* bottom = friendPanel ? friendPanel->object().FindChild("VisitNormalPanel") : nullptr;
  engine::SceneObject* button = bottom ? bottom->FindChild("GiftButton") : nullptr;
  auto* nav = bottom ? bottom->GetComponent<TMBKilnUINavigation>() : nullptr;
  // A layout without the panel, the button or its navigation leaves the button unbound and the
  // rest of the install unaffected.
  if (!nav || !button) return;
  nav->BindAction(
      button,
      [] {
        if (TMBControllerU2UGift* gifts = TMBControllerU2UGift::instance()) gifts->OnClickU2UGift();
      },
      false);
}

}  // namespace

void InstallFriendHelp() {
  RegisterFriendHelpComponents();
  // Among the features' controllers: it hears the house's loading end, which the world's parts bring.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "friend help", [](TMBSceneBuild& b) {
    b.controllers->AddComponent<TMBControllerSocialActivity>();
    b.controllers->AddComponent<TMBControllerUIFriendCat>();
    b.controllers->AddComponent<TMBControllerU2UGift>();
  });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "gift button", BindGiftButton);
  TMBUINewGlobalPanel::canHelpHere.Fill([] {
    const TMBControllerSocialActivity* c = SocialActivity();
    // Without the controller the answer is false, so the HUD offers no help.
    return c && c->CanHelpHere();
  });
}

}  // namespace tmb
