#pragma once

// What keeps the player aware of achievements outside their window: what the achievements in progress
// hold (the notification strip's achievement icon reads it too), the badges on the window's tabs
// (unseen, ready to claim) and the toast shown when an achievement in progress comes close to its
// target.

#include <cstdint>
#include <string>
#include <vector>

#include "core/subscriptions.h"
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

// What the achievements in progress of one kind (ordinary or weekly) hold: any the player has not
// seen, any ready to claim, and how many are under way. `category` < 0 takes every category.
struct TMBAchievementScan {
  bool unseen = false, claimable = false;
  int32_t inProgress = 0;
};
TMBAchievementScan TMBScanAchievements(bool weekly, int32_t category);
// Whether the week's reward waits: no weekly achievement under way, some done, the reward not yet taken.
bool TMBWeeklyRewardWaits(int32_t weeklyInProgress);

// The badge of one category tab of the achievement window.
class TMBUIAchievementTabBadge : public engine::ComponentOf<TMBUIAchievementTabBadge> {
 public:
  std::vector<engine::ObjectRef<engine::SceneObject>> news, completed;
  int32_t category = 1;  // Food 1, Cat 2, Tree 3, Friend 4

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
  TMBSubscriptions subscriptions_;
};

// The badge of the weekly tab; it also shows "completed" while the week's reward waits.
class TMBUIWeeklyAchievementTabBadge : public engine::ComponentOf<TMBUIWeeklyAchievementTabBadge> {
 public:
  std::vector<engine::ObjectRef<engine::SceneObject>> news, completed;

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
  TMBSubscriptions subscriptions_;
};

// The toast of an ordinary achievement in progress that has come to 80 % of its target or more: it
// fades in, stays two seconds and fades out; a touch opens the achievement window on it. While the
// player visits a friend it shows elsewhere and takes no touches.
class TMBUIAchievementNotification : public engine::ComponentOf<TMBUIAchievementNotification> {
 public:
  engine::ObjectRef<engine::SceneObject> target, contentButton, rootTransform;
  engine::ObjectRef<TMBKilnUIHudGraphic> title, progressBar, progressLabel;
  engine::ObjectRef<TMBKilnUINavigation> navigation;
  float showDuration = 2;
  engine::Vector3 myPosition{0, 250, 0}, friendsPosition{0, 150, 0};
  float _enterDuration = 0.2f, _exitDuration = 0.2f;
  float gaugeWidthMin = 6, gaugeWidthMax = 420;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void OnClickContent();
  void OnClickClose();
  bool Showing() const;
  float Opacity() const { return opacity_; }
  int32_t CurrentProgress() const { return _currentProgress; }
  int32_t ProgressMax() const { return _progressMax; }
  int32_t QuestGid() const { return _questGid; }

  // Router handlers.
  void OnQuestComponents(const std::vector<const QuestComponent*>& components);
  void OnQuestUpdateComponent(const QuestComponent* component);
  void OnSceneLoadingAnimationFinished() { _sceneLoadingFinished = true; }

 private:
  void _set(const TMBQuestItem& definition);
  void _open();
  void FadeTo(float targetOpacity, float seconds);
  void OnCloseAnimationFinished();
  void ApplyOpacity();
  void Subscribe(bool on);

  TMBGlobalEventRouter* router_ = nullptr;
  bool _sceneLoadingFinished = false;
  int32_t _currentProgress = 0, _progressMax = 1, _questGid = 0;
  float opacity_ = 0;
  bool hide_ = false, fading_ = false;
  float hideAt_ = 0, fadeFrom_ = 0, fadeTo_ = 0, fadeT_ = 0, fadeSeconds_ = 0;
  TMBSubscriptions subscriptions_;
};

// Shows `objects` for `on`, hides the others.
void TMBShowBadgeObjects(const std::vector<engine::ObjectRef<engine::SceneObject>>& objects, bool on);

}  // namespace tmb
