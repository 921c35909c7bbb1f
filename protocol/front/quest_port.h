#pragma once

// Where the network front hands the quest replies: the quest context of the layers above keeps the
// player's quests, time quests and components as the server sent them (the records themselves,
// shared, never copied). The front checks each reply's result first; the context is told only of
// what succeeded, apart from the two answers it must hear whatever the result (a quest set, and a
// time quest whose start was refused, which frees its cat).

#include <cstdint>
#include <vector>

#include "net/message.h"

namespace tmb {

class Quest;
class QuestComponent;
class TimeQuest;
class M_RpyCompleteQuest;
class M_RpyCompleteTimeQuest;
class M_RpyStartandCompleteQuest;

// One weekly achievement the client proposes in a quest set: the quest, its starting count, what it
// counts (an item, cat or menu id, or 0) and how many.
struct TMBWeeklyQuestComponentInfo {
  TMBWeeklyQuestComponentInfo() = default;
  TMBWeeklyQuestComponentInfo(int32_t questId, int32_t initValue, int32_t lhs, int32_t rhs)
      : QuestId(questId), InitValue(initValue), Lhs(lhs), Rhs(rhs) {}
  int32_t QuestId = 0, InitValue = 0, Lhs = 0, Rhs = 0;
  bool operator==(const TMBWeeklyQuestComponentInfo&) const = default;
};

class TMBQuestPort {
 public:
  using Components = std::vector<MsgPtr<QuestComponent>>;
  virtual ~TMBQuestPort() = default;

  // A new quest list is asked for (not a restore's): what was held is forgotten.
  virtual void _onQuestListRequested() {}
  // The quest list: completed records and those in progress, by quest id.
  virtual void _addCompleted(const MsgPtr<Quest>&) {}
  virtual void _addNowDoing(const MsgPtr<Quest>&) {}
  virtual void _addCompleted(const MsgPtr<TimeQuest>&) {}
  virtual void _addNowDoing(const MsgPtr<TimeQuest>&) {}

  virtual void _onStart(const MsgPtr<Quest>&, const Components&) {}
  virtual void _onStart(const MsgPtr<TimeQuest>&) {}
  // A time quest's start was refused: the cat of that kind is free again.
  virtual void _onTimeQuestStartRefused(int32_t /*catId*/) {}
  virtual void _onComponents(const Components&) {}
  virtual void _onComponent(const MsgPtr<QuestComponent>&) {}
  virtual void _onUpdate(const MsgPtr<Quest>&) {}
  // A completion; `reply` carries the totals after the rewards (none for a start-and-complete).
  virtual void _onComplete(const MsgPtr<Quest>&, const M_RpyCompleteQuest* /*reply*/) {}
  // A time quest completed; `reply` carries the totals after its rewards.
  virtual void _onComplete(const MsgPtr<TimeQuest>&, const M_RpyCompleteTimeQuest* /*reply*/) {}
  // A quest set was answered, whatever the result.
  virtual void _onWeeklyAchievementsStart() {}
};

}  // namespace tmb
