#pragma once

// The own house's quest controller: re-runs the quest check (triggers, then completions) after every
// game event that can change a condition, marks the cats that bring a new cat quest or daily quest,
// schedules a check for every quest that lapses, asks for the weekly achievement reward and guards it
// against a second request, and runs the quest context's spaced start requests on its object.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBCatAI;
class TMBCatProperty;
class TMBCatRewardInfo;
class TMBFurnitureBase;
class TMBTreeRoom;
class TMBFriendProperty;
class TMBUIQuestViewDescLoader;
class Quest;
class QuestComponent;
class TimeQuest;
enum class TMBControllerModalWindow_Types : int32_t;

class TMBControllerQuest : public engine::ComponentOf<TMBControllerQuest> {
 public:
  static constexpr int32_t WeeklyRewardQuestCount = 5;
  static constexpr const char* CAT_QUEST_NEW_TAG_REMOVED = "CatQuestNewTagRemoved";
  static constexpr const char* DAILY_QUEST_NEW_TAG_REMOVED = "DailyQuestNewTagRemoved";

  static TMBControllerQuest* instance() { return _instance.get(); }

  TMBControllerQuest();
  void Awake() override;
  void OnDestroy() override;

  bool WeeklyRewardPending = false;
  bool Active() const { return _active; }

  void RequestWeeklyReward(const std::vector<int32_t>& questIds);
  // A quest text with its cat and cat-order placeholders expanded.
  static std::string ReplaceTitle(std::string_view text);
  static bool IsCatQuestNew(int64_t qguid);
  static bool IsDailyQuestNew(int64_t tqguid);
  void MakeCheckSchudule();
  // Runs `step` after `seconds` of game time on this object.
  void StartChildRoutine(float seconds, std::function<void()> step);
  void _check();
  // The timed expiry check: drops every lapsed quest, then checks.
  void OnWeeklyAchievementTimeExpired();

  // Router handlers.
  void OnSceneLoadingAnimationFinished();
  void OnQuestListLoadingEnded();
  void OnQuestStarted(const Quest* quest, const std::vector<const QuestComponent*>& components);
  void OnTimeQuestStarted(const TimeQuest* quest);
  void OnCatTouched(TMBCatAI* cat);
  void OnReqTimeQuestComplete(TMBCatAI* cat);
  void OnWeeklyRewardReceived(int32_t bell, int32_t cash, int32_t money);
  void OnWeeklyRewardRejected() { WeeklyRewardPending = false; }
  void OnReconnectDone(bool succeeded);
  void OnDeploymentStart();
  void OnDeploymentDone();
  void OnItemCountChanged(int32_t, int32_t, int32_t, int32_t) { _check(); }
  void OnFurniture(TMBFurnitureBase*) { _check(); }
  void OnCatFriendlyChanged(TMBCatProperty*, int32_t) { _check(); }
  void OnCatDecoChanged(int64_t) { _check(); }
  void OnTreeRoomCreated(TMBTreeRoom*) { _check(); }
  void OnCat(TMBCatAI*) { _check(); }
  void OnCatRewarded(TMBCatAI*, const std::shared_ptr<TMBCatRewardInfo>&) { _check(); }
  void OnValue(int32_t) { _check(); }
  void OnCatLevelChanged(TMBCatProperty*) { _check(); }
  void OnModalWindowClosed(TMBControllerModalWindow_Types) { _check(); }
  void OnQuestComplete(const Quest*) { _check(); }
  void OnTimeQuestComplete(const TimeQuest*) { _check(); }
  void OnFriend(const std::string&) { _check(); }
  void OnFriendUpdated(TMBFriendProperty*) { _check(); }
  // The quest windows: a quest's card by its kind, the intro of a started quest, an intro continued.
  void OnQuestSelect(int32_t questId);
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& datas);
  void OnQuestIntroContinue(int32_t questId, int32_t page);
  // The event-notice option, switched by the player, is sent to the server as the push flag.
  void OnOptionChanged(TMBGlobalOptions_Types option, const TMBOptionValue& value);

  // The scene's description card of normal quests.
  engine::ObjectRef<TMBUIQuestViewDescLoader> viewDesc;
  // The backdrop a daily quest's card copies behind itself.
  engine::ObjectRef<engine::ui::Image> dailyWorldShade;
  // The scene's quest notification icons, hidden while furniture is deployed.
  engine::ObjectRef<engine::SceneObject> notificationIcons;

 private:
  void Subscribe();
  void MarkCatsOf(const Quest& quest, bool emotion);
  void MarkCatOf(const TimeQuest& quest);

  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
  bool _active = false;
  static inline engine::ObjectRef<TMBControllerQuest> _instance;
};

}  // namespace tmb
