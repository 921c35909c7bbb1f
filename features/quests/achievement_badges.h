#pragma once

// What keeps the player aware of achievements outside their window: the achievement icon of the HUD's
// notification strip (it opens the window), the badges on the window's tabs (unseen, ready to claim)
// and the toast shown when an achievement in progress comes close to its target.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;
class Quest;
class QuestComponent;
class TMBQuestItem;

// The achievement icon of the notification strip. Its badge: "Quest_Complete" (pulsing) while
// something can be claimed or the week's reward waits, else "Quest_NewWeek" or "Quest_New" for unseen
// weekly or ordinary achievements, else none.
class TMBUINotifyIconItemAchievement : public engine::ComponentOf<TMBUINotifyIconItemAchievement> {
 public:
  static constexpr const char* TypeId = "Achievement";
  static constexpr const char* Identifier = "AchievementDefault";

  engine::ObjectRef<engine::SceneObject> badge;  // shown with the badge's region as its name
  std::string badgeRegion;                       // the region shown; empty when hidden
  bool badgePulse = false;

  std::string TypeName() const override { return "TMBUINotifyIconItemAchievement"; }
  void Awake() override;
  void OnEnable() override { _updateBadge(); }
  void OnDestroy() override;
  void OnButtonClick();
  void _updateBadge();

  // Router handlers.
  void OnStarted(const Quest*, const std::vector<const QuestComponent*>&) { _updateBadge(); }
  void OnComponent(const QuestComponent*) { _updateBadge(); }
  void OnComplete(const Quest*) { _updateBadge(); }
  void OnDialogDeactivated(engine::SceneObject* window);

 private:
  void Subscribe(bool on);
  TMBGlobalEventRouter* router_ = nullptr;
};

// The badge of one category tab of the achievement window.
class TMBUIAchievementTabBadge : public engine::ComponentOf<TMBUIAchievementTabBadge> {
 public:
  std::vector<engine::ObjectRef<engine::SceneObject>> news, completed;
  int32_t category = 1;  // Food 1, Cat 2, Tree 3, Friend 4

  std::string TypeName() const override { return "TMBUIAchievementTabBadge"; }
  void Awake() override;
  void OnEnable() override { _updateBadge(); }
  void OnDestroy() override;
  void _updateBadge();

  // Router handlers.
  void OnStarted(const Quest*, const std::vector<const QuestComponent*>&) { _updateBadge(); }
  void OnComponent(const QuestComponent*) { _updateBadge(); }
  void OnComplete(const Quest*) { _updateBadge(); }

 private:
  TMBGlobalEventRouter* router_ = nullptr;
};

// The badge of the weekly tab; it also shows "completed" while the week's reward waits.
class TMBUIWeeklyAchievementTabBadge : public engine::ComponentOf<TMBUIWeeklyAchievementTabBadge> {
 public:
  std::vector<engine::ObjectRef<engine::SceneObject>> news, completed;

  std::string TypeName() const override { return "TMBUIWeeklyAchievementTabBadge"; }
  void Awake() override;
  void OnEnable() override { _updateBadge(); }
  void OnDestroy() override;
  void _updateBadge();

  // Router handlers.
  void OnStarted(const Quest*, const std::vector<const QuestComponent*>&) { _updateBadge(); }
  void OnComponent(const QuestComponent*) { _updateBadge(); }
  void OnComplete(const Quest*) { _updateBadge(); }

 private:
  TMBGlobalEventRouter* router_ = nullptr;
};

// Shows `objects` for `on`, hides the others.
void TMBShowBadgeObjects(const std::vector<engine::ObjectRef<engine::SceneObject>>& objects, bool on);

}  // namespace tmb
