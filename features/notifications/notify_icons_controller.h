#pragma once

// Decides which icons the notification strip holds. It re-derives one kind of icon at a time from the
// game state when an event says that kind may have changed (quests starting or loading, seeds, the pig
// cat, the player's level and flags, the end of the scene-loading animation), and polls once a second
// for what changes without an event (quests that lapse, cats at their top level for a group concert,
// the gem fruit). Cat-assigned and daily quests join the strip only once the player has touched the
// cat that holds them; those registrations are kept across starts.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBCatProperty;
class TMBGlobalEventRouter;
class TMBSeed;
class TMBSeedProperty;
class TMBUINotifyIconItemSeed;
class TMBUINotifyIconsListLoader;
class Quest;
class QuestComponent;
enum class TMBPigCatState : int32_t;

class TMBControllerNotifyIconsList : public engine::ComponentOf<TMBControllerNotifyIconsList> {
 public:
  // A group concert takes this many cats at their top level (the concerts' own minimum).
  static constexpr int32_t MinMaxLevelCatCount = 3;
  // The player's flag that the starter pack has been bought.
  static constexpr int32_t StarterPackFlag = 80;
  static constexpr int32_t DefaultStarterPackMinLevel = 2, DefaultStarterPackMaxLevel = 14;

  // The last controller made, none once it is gone.
  static TMBControllerNotifyIconsList* instance() { return instance_.get(); }

  engine::ObjectRef<TMBUINotifyIconsListLoader> listLoader;
  float updateInterval = 1;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // The strip's own refresh and clear.
  void Refresh();
  void Clear();

  // Each takes every icon of its kind off the strip and adds what the game state calls for.
  void RefreshQuests();
  void RefreshAchievements();
  void RefreshSeeds();
  void RefreshPigCat();
  void RefreshStarterPack(int32_t level);
  void RefreshGroupConcert();
  void RefreshGemFruit();
  // The seed icons the last seed refresh weighed, in the order it weighed them.
  const std::vector<std::shared_ptr<TMBUINotifyIconItemSeed>>& SeedCandidates() const { return _seedItems; }

  // Router handlers.
  void OnSeedLoaded(TMBSeed* seed);
  void OnQuestListLoadingEnded();
  void OnQuestStarted(const Quest* quest, const std::vector<const QuestComponent*>& components);
  void OnSeedOpened(int64_t sguid, TMBCatProperty* cat, TMBSeedProperty* seed);
  void OnPigCatStateChanged(TMBPigCatState state);
  void OnRegisterDailyQuest(int64_t tqguid);
  void OnRegisterCatQuest(int64_t qguid);
  void OnSceneLoadingAnimationFinished();
  void OnFlagSet(int32_t flag);
  void OnLevelChanged(int32_t level);

 private:
  void Poll();
  TMBSubscriptions subscriptions_;
  double lastPoll_ = 0;
  bool seedsKnown_ = false;
  std::vector<std::shared_ptr<TMBUINotifyIconItemSeed>> _seedItems;
  static inline engine::ObjectRef<TMBControllerNotifyIconsList> instance_;
};

}  // namespace tmb
