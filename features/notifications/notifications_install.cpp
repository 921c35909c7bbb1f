#include "features/notifications/notifications_install.h"

#include "core/scene_parts.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "features/notifications/notify_icons_controller.h"
#include "features/quests/quest_controller.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/notify_icons.h"
#include "world/scene/input_controller.h"

namespace tmb {

namespace {

// Where the strip's anchor stands on the panel, in canvas units of the reference screen: the strip
// spans the screen's width under the status bar.
constexpr engine::Vector3 kStripAnchor{-300, 330, 0};

}  // namespace

void InstallNotifications() {
  TMBControllerInput::notifyIconsTarget.Fill([](engine::Vector3 screen) -> engine::SceneObject* {
    TMBControllerNotifyIconsList* strip = TMBControllerNotifyIconsList::instance();
    TMBUINotifyIconsListLoader* list = strip ? strip->listLoader.get() : nullptr;
    engine::SceneObject* target = nullptr;
    return list && list->TryGetPointerTarget(screen, &target) ? target : nullptr;
  });
  // On the own house's panel, which the interface made; the strip's controller looks at the quest
  // controller, which the quests added before.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "notifications", [](TMBSceneBuild& b) {
    if (auto* hub = b.controllers->GetComponent<TMBControllerUIGlobalUI>())
      AddNotifications(hub->MyPanel.get(), b.controllers);
  });
}

void AddNotifications(TMBUINewGlobalPanel* panel, engine::SceneObject* controllers) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!panel || !controllers || !rt) return;
  engine::SceneObject* anchor = engine::SceneObject::Create("NotificationIcons");
  anchor->transform().SetParent(&panel->object().transform(), false);
  anchor->set_layer(engine::LayerMask::kUI);
  anchor->transform().set_local_position(kStripAnchor);
  engine::SceneObject* row = rt->CreateTemplateObject("NotifyIconRow");
  engine::ui::RectTransform::Of(*row)->set_size_delta({TMBUINotifyIconItemLoader::kIconSize, 140});
  row->AddComponent<TMBUINotifyIconItemLoader>();
  auto* list = anchor->AddComponent<TMBUINotifyIconsListLoader>();
  list->rowTemplate = row;
  panel->notificationPanel = anchor;
  controllers->AddComponent<TMBControllerNotifyIconsList>()->listLoader = list;
  // The strip steps aside while furniture is deployed.
  if (TMBControllerQuest* quests = controllers->GetComponent<TMBControllerQuest>())
    quests->notificationIcons = anchor;
}

}  // namespace tmb
