#include "features/quests/quest_screens.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/achievement_window.h"
#include "features/quests/daily_quest_view.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_view_windows.h"
#include "protocol/quest.tmb.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/navigation.h"
#include "ui/windows/window_components.h"

namespace tmb {

// ---- the strip's quest icons ----

void TMBUIQuestNotificationIcons::Awake() {
  router_ = GlobalRouter();
  Subscribe(true);
}

void TMBUIQuestNotificationIcons::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) Subscribe(false);
  router_ = nullptr;
}

void TMBUIQuestNotificationIcons::Subscribe(bool on) {
  if (!router_) return;
  TMBGlobalEventRouter& r = *router_;
  auto reg = [on](auto& event, auto delegator) {
    if (on)
      event.Register(delegator);
    else
      event.UnRegister(delegator);
  };
  using C = TMBUIQuestNotificationIcons;
  reg(r.evt_QuestStarted, decltype(r.evt_QuestStarted)::Delegator(this, &C::OnStarted));
  reg(r.evt_QuestComplete, decltype(r.evt_QuestComplete)::Delegator(this, &C::OnComplete));
  reg(r.evt_TimeQuestStarted, decltype(r.evt_TimeQuestStarted)::Delegator(this, &C::OnTimeStarted));
  reg(r.evt_TimeQuestComplete, decltype(r.evt_TimeQuestComplete)::Delegator(this, &C::OnTimeComplete));
  reg(r.evt_QuestListLoadingEnded, decltype(r.evt_QuestListLoadingEnded)::Delegator(this, &C::Rebuild));
}

engine::SceneObject* TMBUIQuestNotificationIcons::IconOf(int32_t questId) const {
  for (size_t i = 0; i < shown_.size() && i < icons_.size(); ++i)
    if (shown_[i] == questId) return icons_[i].get();
  return nullptr;
}

void TMBUIQuestNotificationIcons::Rebuild() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBQuestContext* c = b ? b->QuestContext() : nullptr;
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  std::vector<int32_t> wanted;
  if (c && quests) {
    for (const auto& [id, q] : c->NowDoingTDictionary())
      if (q && TMBQuestCollection::Type(id) == TMBQuestCollection::Types::Daily) wanted.push_back(id);
    std::vector<std::pair<int64_t, int32_t>> normal;
    for (const auto& [id, q] : c->NowDoingDictionary()) {
      const TMBQuestItem* def = quests->Get(id);
      if (q && def && TMBQuestCollection::Type(id) == TMBQuestCollection::Types::Normal &&
          !def->IsCatAssigned())
        normal.emplace_back(q->Qguid(), id);
    }
    std::sort(normal.begin(), normal.end());
    for (const auto& [qguid, id] : normal) wanted.push_back(id);
  }
  if (wanted == shown_) return;
  for (auto& icon : icons_)
    if (icon) icon->Destroy();
  icons_.clear();
  shown_ = wanted;
  float x = -TMBUIQuestNotificationIcons::kSpacing;
  for (int32_t id : shown_) {
    engine::SceneObject* icon = engine::SceneObject::Create("Quest" + std::to_string(id));
    icon->transform().SetParent(&object().transform(), false);
    icon->set_layer(engine::LayerMask::kUI);
    icon->transform().set_local_position({x, 0, 0});
    x -= TMBUIQuestNotificationIcons::kSpacing;
    // Each icon takes its touches through a navigation of its own: the strip's hit areas are laid
    // out once, and the quests in progress change.
    icon->AddComponent<TMBKilnUINavigation>()->AddHitControl(icon, 90, 90, [id] {
      if (TMBGlobalBinder* binder = TMBGlobalBinder::Existing()) binder->router()->evt_QuestSelect.Fire(id);
    });
    icons_.push_back(engine::ObjectRef<engine::SceneObject>(icon));
  }
}

void InstallQuestScreens() {
  TMBUINewGlobalPanel::questDetailOrDailyOpen.Fill([] {
    TMBUIQuestViewDescLoader* desc = TMBUIQuestViewDescLoader::instance();
    TMBUIDailyQuestView* daily = TMBUIDailyQuestView::instance();
    return (desc && desc->Opened()) || (daily && daily->Opened());
  });
  auto& registry = engine::ComponentRegistry::Default();
  if (!registry.Has("TMBUIFSWindowQuestAchievement"))
    registry.Register<TMBUIFSWindowQuestAchievement>(
        "TMBUIFSWindowQuestAchievement",
        [](TMBUIFSWindowQuestAchievement& w, std::string_view f, const nlohmann::json& v) {
          return SetKilnFullScreenWindowField(w, f, v);
        });
}

void AddQuestScreens(TMBUINewGlobalPanel* panel) {
  if (!panel) return;
  engine::SceneObject* strip = engine::SceneObject::Create("NotificationIcons");
  strip->transform().SetParent(&panel->object().transform(), false);
  strip->set_layer(engine::LayerMask::kUI);
  strip->transform().set_local_position({250, 300, 0});
  auto* nav = strip->AddComponent<TMBKilnUINavigation>();
  engine::SceneObject* icon = engine::SceneObject::Create(TMBUINotifyIconItemAchievement::Identifier);
  icon->transform().SetParent(&strip->transform(), false);
  icon->set_layer(engine::LayerMask::kUI);
  engine::SceneObject* badge = engine::SceneObject::Create("Badge");
  badge->transform().SetParent(&icon->transform(), false);
  badge->set_layer(engine::LayerMask::kUI);
  badge->transform().set_local_position({30, 30, 0});
  badge->SetActive(false);
  auto* item = icon->AddComponent<TMBUINotifyIconItemAchievement>();
  item->badge = badge;
  engine::ObjectRef<TMBUINotifyIconItemAchievement> ref(item);
  nav->AddHitControl(icon, 90, 90, [ref] {
    if (TMBUINotifyIconItemAchievement* i = ref.get()) i->OnButtonClick();
  });
  strip->AddComponent<TMBUIQuestNotificationIcons>();
  panel->notificationPanel = strip;
  // The toast of achievements close to their targets, over the house.
  engine::SceneObject* uiRoot = panel->object().parent();
  engine::SceneObject* toastRoot = engine::SceneObject::Create("AchievementNotification");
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
  if (TMBControllerQuest* quests = rt ? rt->FindObjectOfType<TMBControllerQuest>(true) : nullptr) {
    quests->notificationIcons = strip;
    quests->viewDesc = view;
  }
}

}  // namespace tmb
