/*
 * Ties the quest windows to the rest of the game in two independent steps. The first works on
 * shared state: it gives the HUD panel a callback that tells whether a quest card is open, and
 * registers window components with the default registry. The second builds objects for one scene
 * beside the given panel, namely the achievement toast and the quest description card, and hands
 * the card and a hidden backdrop to the scene's quest controller. Objects are assembled while
 * inactive, so their components have their fields before they wake.
 */
#include "features/quests/quest_screens.h"

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/achievement_window.h"
#include "features/quests/daily_quest_view.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_view_windows.h"
#include "features/quests/test_quest_view.h"
#include "features/quests/weekly_reward_window.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/window_components.h"

namespace tmb {

void InstallQuestScreens() {
  // Both windows are looked up again on each call, so the callback keeps no pointer into a scene.
  // A window without an instance counts as closed.
  TMBUINewGlobalPanel::questDetailOrDailyOpen.Fill([] {
    TMBUIQuestViewDescLoader* desc = TMBUIQuestViewDescLoader::instance();
    TMBUIDailyQuestView* daily = TMBUIDailyQuestView::instance();
    return (desc && desc->Opened()) || (daily && daily->Opened());
  });
  auto& registry = engine::ComponentRegistry::Default();
  // The Has checks let a repeated call leave existing registrations alone.
  if (!registry.Has<TMBUIWeeklyAchievementReward>())
    registry.Register<TMBUIWeeklyAchievementReward>(&TMBUIWeeklyAchievementReward::SetField);
  if (!registry.Has<TMBUIFSWindowQuestAchievement>())
    registry.Register<TMBUIFSWindowQuestAchievement>(SetKilnFullScreenWindowField);
  if (!registry.Has<TMBUITestQuestView>())
    registry.Register<TMBUITestQuestView>(&TMBUITestQuestView::SetField);
}

void AddQuestScreens(TMBUINewGlobalPanel* panel) {
  if (!panel) return;
  // The toast of achievements close to their targets, over the house.
  engine::SceneObject* uiRoot = panel->object().parent();
  engine::SceneObject* toastRoot = engine::SceneObject::Create("AchievementNotification");
  // Kept inactive until the end of the toast's setup: components added to an active object would
  // wake before the fields below are assigned.
  toastRoot->SetActive(false);
  if (uiRoot) toastRoot->transform().SetParent(&uiRoot->transform(), false);
  toastRoot->set_layer(engine::LayerMask::kUI);
  auto* toastNav = toastRoot->AddComponent<TMBKilnUINavigation>();
  engine::SceneObject* shown = engine::SceneObject::Create("Toast");
  shown->transform().SetParent(&toastRoot->transform(), false);
  shown->set_layer(engine::LayerMask::kUI);
  auto* toastTitle = TMBKilnUIHudGraphic::AddText(shown, "Title", 0, 25, 440, 32, 24, "", 10);
  auto* gauge =
      TMBKilnUIHudGraphic::AddSprite(shown, "Gauge", 0, -5, 420, 14, "UI/Atlas/TMB_Quest", "Quest_Gauge", 9);
  auto* count = TMBKilnUIHudGraphic::AddText(shown, "Progress", 0, -32, 200, 26, 20, "", 10);
  // The graphics sit under the toast object while the navigation is on its root, so each one is
  // listed with it explicitly.
  for (TMBKilnUIHudGraphic* g : {toastTitle, gauge, count}) {
    g->object().set_layer(engine::LayerMask::kUI);
    toastNav->graphics.push_back(g);
  }
  engine::SceneObject* content = engine::SceneObject::Create("Content");
  content->transform().SetParent(&shown->transform(), false);
  content->set_layer(engine::LayerMask::kUI);
  auto* toast = toastRoot->AddComponent<TMBUIAchievementNotification>();
  toast->target = shown;
  toast->contentButton = content;
  toast->rootTransform = toastRoot;
  toast->navigation = toastNav;
  toast->title = toastTitle;
  toast->progressBar = gauge;
  toast->progressLabel = count;
  // The click handler holds a reference instead of a raw pointer and tests it, so a click after
  // the component is gone does nothing.
  engine::ObjectRef<TMBUIAchievementNotification> toastRef(toast);
  toastNav->AddHitControl(content, 460, 110, [toastRef] {
    if (TMBUIAchievementNotification* t = toastRef.get()) t->OnClickContent();
  });
  toastRoot->SetActive(true);

  // The description card of normal quests, one for the scene, woken when it first opens.
  engine::SceneObject* card = engine::SceneObject::Create("QuestView");
  card->SetActive(false);
  if (engine::SceneObject* root = panel->object().parent())
    card->transform().SetParent(&root->transform(), false);
  auto* view = card->AddComponent<TMBUIQuestViewDescLoader>();
  // The controller wakes with its scene, after the HUD is built.
  engine::Runtime* rt = engine::Runtime::Current();
  // The search includes inactive objects. Without a runtime or a controller the card still exists,
  // but it is not linked here and no backdrop is made.
  if (TMBControllerQuest* quests = rt ? rt->FindObjectOfType<TMBControllerQuest>(true) : nullptr) {
    quests->viewDesc = view;
    // The daily quest card's backdrop over the whole screen, kept hidden as the template each card
    // copies behind itself.
    engine::ui::RectTransform* shade =
        engine::ui::RectTransform::Create("DailyQuestWorldShade", &quests->object());
    shade->object().SetActive(false);
    shade->object().set_layer(engine::LayerMask::kUI);
    TMBKilnUI::Stretch(shade);
    // White at 35 percent opacity.
    quests->dailyWorldShade = TMBKilnUI::Image(shade, nullptr, {1, 1, 1, 0.35f}, false);
  }
}

}  // namespace tmb
