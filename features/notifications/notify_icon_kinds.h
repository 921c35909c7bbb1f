#pragma once

// The icons of the notification strip, one class a kind: each fixes its identity (type, identifier,
// place in the row), its picture, its badge, where a press leads and which game events refresh its
// badge or take it off the strip. The strip's controller makes them; the strip shows, orders and drops
// them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "ui/hud/notify_icons.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBGlobalEventRouter;
class TMBSeed;
class TMBSeedProperty;
class Quest;
class QuestComponent;
class TimeQuest;

// What every kind shares: when shown, its picture and then its badge; its router handlers from its
// creation until the strip drops it.
class TMBUINotifyIconItemKind : public TMBUINotifyIconItemBase {
 public:
  ~TMBUINotifyIconItemKind() override;
  void OnShow(TMBUINotifyIconItemLoader* row) override;
  void Destroy() override;

 protected:
  // Called at the end of a kind's constructor: its handlers are registered from then on.
  void Listen();
  virtual void Subscribe(TMBGlobalEventRouter& router, TMBSubscriptions& to) { (void)router, (void)to; }
  virtual void _applyIcon() {}
  virtual void _updateBadge() {}
  TMBUINotifyIconItemLoader* Row() const { return itemLoader.get(); }

 private:
  TMBSubscriptions subscriptions_;
};

// Every quest in progress, ordered by its server id, for the quest icon's place.
int32_t TMBNotifyQuestRank(int32_t questId);

class TMBUINotifyIconItemAchievement : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "Achievement";
  static constexpr const char* DefaultIdentifier = "AchievementDefault";
  TMBUINotifyIconItemAchievement();
  void OnButtonClick() override;
  void _updateBadge() override;

  // Router handlers.
  void OnStarted(const Quest*, const std::vector<const QuestComponent*>&) { _updateBadge(); }
  void OnComponent(const QuestComponent*) { _updateBadge(); }
  void OnComplete(const Quest*) { _updateBadge(); }
  void OnRechecked() { _updateBadge(); }
  void OnDialogDeactivated(engine::SceneObject* window);

 protected:
  void Subscribe(TMBGlobalEventRouter& router, TMBSubscriptions& to) override;
  void _applyIcon() override;
};

class TMBUINotifyIconItemSeed : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "Seed";
  explicit TMBUINotifyIconItemSeed(std::shared_ptr<TMBSeedProperty> seed);
  const std::shared_ptr<TMBSeedProperty>& SeedProperty() const { return seed_; }
  bool IsNew() const { return _isNew(); }
  void OnButtonClick() override;
  void _updateBadge() override;

  // Router handlers.
  void OnSeedTouched(TMBSeed* seed);

 protected:
  void Subscribe(TMBGlobalEventRouter& router, TMBSubscriptions& to) override;
  void _applyIcon() override;

 private:
  std::shared_ptr<TMBSeedProperty> seed_;
};

class TMBUINotifyIconItemStarterPack : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "StarterPack";
  TMBUINotifyIconItemStarterPack();
  void OnButtonClick() override;

 protected:
  void _applyIcon() override;
};

class TMBUINotifyIconItemDailyQuest : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "Quest";
  explicit TMBUINotifyIconItemDailyQuest(int32_t questId);
  int32_t QuestId() const { return questId_; }
  void OnButtonClick() override;
  void _updateBadge() override;

  // Router handlers.
  void OnTimeQuestComplete(const TimeQuest* quest);
  void OnInventoryUpdated() { _updateBadge(); }

 protected:
  void Subscribe(TMBGlobalEventRouter& router, TMBSubscriptions& to) override;
  void _applyIcon() override;

 private:
  int32_t questId_;
};

class TMBUINotifyIconItemQuest : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "Quest";
  static constexpr const char* ProgressRemovedKey = "NotificationProgressRemoved";
  explicit TMBUINotifyIconItemQuest(int32_t questId);
  int32_t QuestId() const { return questId_; }
  void OnButtonClick() override;
  void _updateBadge() override;
  // The progress mark of a quest and its number of completed steps: "{0}-{1}".
  static std::string ProgressKey(int32_t questId, int32_t completed);

  // Router handlers.
  void OnComponents(const std::vector<const QuestComponent*>&) { _updateBadge(); }
  void OnUpdateComponent(const QuestComponent* component);
  void OnComplete(const Quest* quest);
  void OnUpdate(const Quest*) { _updateBadge(); }
  void OnBadgeUpdate() { _updateBadge(); }

 protected:
  void Subscribe(TMBGlobalEventRouter& router, TMBSubscriptions& to) override;
  void _applyIcon() override;

 private:
  void _updateBadgeNormal();
  int32_t questId_;
};

class TMBUINotifyIconItemPigCat : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "PigCat";
  TMBUINotifyIconItemPigCat();
  void OnButtonClick() override;
  void _updateBadge() override;

 protected:
  void _applyIcon() override;
};

class TMBUINotifyIconItemGroupConcert : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "GroupConcert";
  TMBUINotifyIconItemGroupConcert();
  void OnButtonClick() override;

 protected:
  void _applyIcon() override;
};

class TMBUINotifyIconItemGemFruit : public TMBUINotifyIconItemKind {
 public:
  static constexpr const char* Type = "GemFruit";
  explicit TMBUINotifyIconItemGemFruit(bool withBadge);
  bool WithBadge() const { return withBadge_; }
  void OnButtonClick() override;
  void _updateBadge() override;

 protected:
  void _applyIcon() override;

 private:
  bool withBadge_;
};

}  // namespace tmb
