#include "features/friend_help/friend_help_install.h"

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/friend_help/friend_cat_name_tags.h"
#include "features/friend_help/social_activity_controller.h"
#include "ui/hud/global_panel.h"

namespace tmb {

namespace {

void RegisterFriendHelpComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  if (registry.Has("TMBControllerSocialActivity")) return;
  registry.Register<TMBControllerSocialActivity>("TMBControllerSocialActivity");
  registry.Register<TMBControllerUIFriendCat>("TMBControllerUIFriendCat");
}

TMBControllerSocialActivity* SocialActivity() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerSocialActivity>() : nullptr;
}

}  // namespace

void InstallFriendHelp() {
  RegisterFriendHelpComponents();
  // Among the features' controllers: it hears the house's loading end, which the world's parts bring.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "friend help", [](TMBSceneBuild& b) {
    b.controllers->AddComponent<TMBControllerSocialActivity>();
    b.controllers->AddComponent<TMBControllerUIFriendCat>();
  });
  TMBUINewGlobalPanel::canHelpHere.Fill([] {
    const TMBControllerSocialActivity* c = SocialActivity();
    return c && c->CanHelpHere();
  });
}

}  // namespace tmb
