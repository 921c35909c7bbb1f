#pragma once

// The client's copy of the player's quest state and what drives it forward. The server owns the
// state: the context holds the records it sends (quests, time quests, components) and decides when to
// ask for a quest to start, a component's progress or completion, a quest's completion, or a step
// finished now for gems, and drops quests whose time has run out. One instance for the run, made by
// the global binder before the quest variables; the network front hands it the replies.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"
#include "net/message.h"
#include "protocol/front/quest_port.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBGlobalPacketFilter;
class TMBNetwork;
class TMBQuestVariables;
class TMBQuestItem;

class TMBQuestContext : public TMBQuestPort, public TMBSubscriber {
 public:
  static constexpr int32_t TUTORIAL_INTRO_QUESTID = 3000001;
  static constexpr int32_t LAST_TUTORIAL_QUESTID = 3000008;
  // The least spacing of start requests, in seconds of the game's clock.
  static constexpr float guaranteeTime = 0.3f;
  // Requests any number of which may await their replies at once: starts, time-quest starts,
  // component lists, quest and component updates, and completions (several quests finish together).
  static constexpr int32_t kConcurrentRequests[] = {784, 795, 782, 790, 788, 792, 797};

  // What the context reaches of the game; the global binder's services unless a test gives its own.
  struct Links {
    std::function<TMBNetwork*()> network;
    std::function<TMBQuestVariables*()> variables;
    std::function<float()> clock;  // the game's running clock
    // Runs a step after a delay of game time (the quest controller's routines); at once without one.
    std::function<void(float seconds, std::function<void()> step)> later;
  };

  TMBQuestContext(TMBGlobalEventRouter* router, TMBGlobalPacketFilter* filter, Links links = {});
  ~TMBQuestContext() override;
  TMBQuestContext(const TMBQuestContext&) = delete;
  TMBQuestContext& operator=(const TMBQuestContext&) = delete;

  // ---- from the network front ----
  void _onQuestListRequested() override {
    ClearAllQuestContext();
    _listAwaited = true;
  }
  void _addCompleted(const MsgPtr<Quest>& q) override;
  void _addNowDoing(const MsgPtr<Quest>& q) override;
  void _addCompleted(const MsgPtr<TimeQuest>& q) override;
  void _addNowDoing(const MsgPtr<TimeQuest>& q) override;
  void _onStart(const MsgPtr<Quest>& q, const Components& components) override;
  void _onStart(const MsgPtr<TimeQuest>& q) override;
  void _onTimeQuestStartRefused(int32_t catId) override;
  void _onComponents(const Components& components) override;
  void _onComponent(const MsgPtr<QuestComponent>& c) override;
  void _onUpdate(const MsgPtr<Quest>& q) override;
  void _onComplete(const MsgPtr<Quest>& q, const M_RpyCompleteQuest* reply) override;
  void _onComplete(const MsgPtr<TimeQuest>& q, const M_RpyCompleteTimeQuest* reply) override;
  void _onWeeklyAchievementsStart() override { _requestedWeeklyAchievements = false; }
  // A reply is about to be handled: a step update's answers the oldest update awaiting one.
  void OnPacketArriving(int32_t replyId);
  // A reply has been handled. A step's report or a completion that the handler did not apply was
  // refused: what waited for it waits no longer.
  void OnPacketReceived(int32_t replyId);
  // The connection was cut: nothing sent on it will be answered.
  void OnReconnectStarted();
  // A reconnect keeps the marks of the requests awaiting their replies: what was asked before the cut
  // may have been done on the server. Once the session is back, the server's quest list is asked for.
  void OnSessionRestored();
  void OnQuestListLoadingEnded();
  // Forgets every request awaiting its reply, so that the next check asks again.
  void ClearRequestMarks();

  // ---- requests and checks ----
  void ReqStartQuest(int32_t questId);
  using Sender = std::function<void()>;
  Sender reqStartQuest(int32_t questId, int32_t numComponents, int32_t relatedId);
  Sender reqStartTimeQuest(int32_t questId, int32_t catId, std::vector<std::pair<int32_t, int32_t>> items);
  // Runs a throttled sender: at once after a quiet spell, else at least guaranteeTime after the last.
  void RunSender(Sender sender);
  void CheckTriggers();
  bool CheckAndRequestComponentComplete(int64_t qcguid);
  void CheckAndRequestAllComponentsComplete();
  bool _checkAndRequestComponentComplete(const QuestComponent& c);
  bool UpdateComponentArgument(int64_t qcguid, int32_t argNo, int32_t value);
  void CheckCompletes();
  void ReqCompleteQuest(int64_t qguid);
  int32_t GetFinishNowComponentCash(int64_t qcguid) const;
  void ReqFinishNowComponent(int64_t qcguid);
  int32_t GetFinishNowCash(int64_t qguid) const;
  void ReqCompleteTimeQuest(int64_t tqguid);
  void UpdateQuestComponents(int64_t qguid);
  bool CheckQuestExpired();
  void ClearAllQuestContext();

  // ---- weekly achievements ----
  void ReqStartWeeklyAchievements();
  std::optional<TMBWeeklyQuestComponentInfo> MakeDetailWeekAchievement(int32_t questId) const;
  static int32_t Make5Multiple(int32_t v);
  int32_t GetNumNowDoingWeeklyQuests() const;
  const std::vector<TMBWeeklyQuestComponentInfo>& WeeklyComponents() const { return _weeklyComponents; }
  bool RequestedWeeklyAchievements() const { return _requestedWeeklyAchievements; }

  // ---- lookups ----
  bool IsCompleted(int32_t questId) const;
  bool IsNowDoing(int32_t questId) const;
  bool IsTutorial() const;
  bool IsTutorialCompleted() const { return IsCompleted(LAST_TUTORIAL_QUESTID); }
  int32_t FindQuestId(int64_t qguid) const;
  int64_t FindQGuid(int32_t questId) const;
  MsgPtr<Quest> FindQuestByQuestId(int32_t questId) const;
  MsgPtr<Quest> FindQuestByQguid(int64_t qguid) const;
  MsgPtr<TimeQuest> FindTimeQuestByQuestId(int32_t questId) const;
  MsgPtr<TimeQuest> FindTimeQuestByTqguid(int64_t tqguid) const;
  MsgPtr<QuestComponent> FindComponent(int64_t qcguid) const;
  MsgPtr<QuestComponent> FindComponent(int64_t qguid, int32_t no) const;
  int64_t FindQCGuid(int64_t qguid, int32_t no) const;
  bool IsAllComponentsCompleted(int64_t qguid) const;
  int32_t NumCompletedComponents(int64_t qguid) const;
  bool IsTimeQuestCompleted(int32_t questId) const;
  // The quest's completion was asked for and is still awaited.
  bool CompletionRequested(int32_t questId) const { return _requestedCompleteQuests.count(questId) != 0; }
  int32_t WorkshopLevel() const { return _workshopLevel; }
  void _fill(int32_t level) { _workshopLevel = level; }
  std::vector<int32_t> Completed() const;
  std::vector<int32_t> NowDoing() const;
  std::vector<int32_t> CompletedT() const;
  std::vector<int32_t> NowDoingT() const;
  const std::map<int32_t, MsgPtr<Quest>>& CompletedDictionary() const { return _completed; }
  const std::map<int32_t, MsgPtr<Quest>>& NowDoingDictionary() const { return _nowDoing; }
  const std::map<int32_t, MsgPtr<TimeQuest>>& CompletedTDictionary() const { return _completedT; }
  const std::map<int32_t, MsgPtr<TimeQuest>>& NowDoingTDictionary() const { return _nowDoingT; }
  const std::map<int64_t, MsgPtr<QuestComponent>>& CachedComponents() const { return _cachedComponents; }

 private:
  TMBNetwork* Network() const;
  TMBQuestVariables* Variables() const;
  double CoolTime(double serverTime) const;

  TMBGlobalEventRouter* router_;
  TMBGlobalPacketFilter* filter_;
  Links links_;
  int32_t _workshopLevel = 1;
  // Entries without a record stand for quests the definitions flag completed.
  std::map<int32_t, MsgPtr<Quest>> _completed;
  std::map<int32_t, MsgPtr<Quest>> _nowDoing;
  std::map<int32_t, MsgPtr<TimeQuest>> _completedT;
  std::map<int32_t, MsgPtr<TimeQuest>> _nowDoingT;
  std::set<int64_t> _requestedQuestComponentsByQGuid;
  std::map<int64_t, MsgPtr<QuestComponent>> _cachedComponents;
  std::set<int64_t> _requestedFinishNowComponents;
  std::set<int64_t> _requestedCompleteComponents;
  std::set<int32_t> _requestedTriggerQuests;
  std::set<int32_t> _requestedCompleteQuests;
  bool _requestedWeeklyAchievements = false;
  // Between asking the server's quest list and its end: what is held is not what the server holds, so
  // no quest is started on it.
  bool _listAwaited = false;
  std::vector<TMBWeeklyQuestComponentInfo> _weeklyComponents;
  float lastQuestPacketSentTime = -1000.0f;
  bool replyApplied_ = false;  // the reply being handled reached the context
  // The step updates sent and not yet answered, oldest first, each with the mark it set (none once the
  // marks were cleared). The server answers them in order, and a refusal names no step: it answers
  // the oldest.
  enum class UpdateMark { None, Complete, FinishNow };
  struct SentUpdate {
    int64_t qcguid = 0;
    UpdateMark mark = UpdateMark::None;
  };
  void _sentUpdate(bool wentOut, int64_t qcguid, UpdateMark mark);
  std::deque<SentUpdate> _unansweredUpdates;
  std::optional<SentUpdate> _answeredUpdate;  // the update the reply being handled answers
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
