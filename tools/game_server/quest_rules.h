#pragma once
// The loopback game server's quests, kept as a real server keeps them: the player's quests with
// their components and progress, time quests and the week's achievements. It reads the same quest
// file as the client and judges conditions on its own state: a start only when the quest is free and
// its trigger holds, a step done only when its condition holds for the server's values (the player's
// level, money, item piles, cats, completed quests, the step's recorded progress), a completion only
// when every step is done, rewards from the file. Daily quests draw their reward from a seeded
// generator; the week's achievements start as a set and earn one reward when five are done.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb {
class M_ReqStartQuest;
class M_RpyStartQuest;
class M_ReqUpdateQuestComponent;
class M_RpyUpdateQuestComponent;
class M_ReqCompleteQuest;
class M_RpyCompleteQuest;
class M_ReqStartTimeQuest;
class M_RpyStartTimeQuest;
class M_ReqCompleteTimeQuest;
class M_RpyCompleteTimeQuest;
class M_ReqStartQuestSet;
class M_RpyStartQuestSet;
class M_ReqRewardWeeklyAchievement;
class M_RpyRewardWeeklyAchievement;
class M_RpyGetQuestlist;
class M_RpyGetQuestComponentlist;
class TMBQuestDefinitions;
class TMBGlobalCatSkillContainer;
}  // namespace tmb

namespace tmb::loopback {

class QuestRules {
 public:
  struct Component {
    int64_t qcguid = 0;
    int32_t no = 0;
    std::string complete = "N";
    int32_t cnt = 0, arg1 = 0, arg2 = 0, arg3 = 0;
  };
  struct QuestState {
    int64_t qguid = 0;
    int32_t questId = 0;
    std::string complete = "N";
    double expireTime = 0;
    std::vector<Component> components;
  };
  struct TimeQuestState {
    int64_t tqguid = 0;
    int32_t questId = 0, catId = 0;
    std::string complete = "N";
    double expireTime = 0;
    std::vector<std::pair<int32_t, int32_t>> items;
  };
  // What the server knows of the player besides the farms' purse (money, gems, bells, hearts) and
  // piles and the cats' record of experience.
  struct Player {
    std::vector<int32_t> catKinds;
    int32_t rooms = 0, decoPoint = 0;
  };

  QuestRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
             std::shared_ptr<CatRules> cats, Player player);
  ~QuestRules();

  void AddQuest(QuestState quest);
  // Drops the player's record of a quest, as for a player who never took it up; false without one.
  bool Forget(int32_t questId);
  // Records the quest done, as if played to its end in an earlier session (its rewards not given
  // again); false when it was done already.
  bool HoldDone(int32_t questId);
  // Records a running daily quest of that cat kind asking for `items`, as if drawn in an earlier
  // session at whatever level the player then had (its start rules are not judged again); answers its
  // tqguid, 0 when the id is not a daily quest's or one of it runs already.
  int64_t HoldTimeQuest(int32_t questId, int32_t catId, std::vector<std::pair<int32_t, int32_t>> items);
  void SetWeeklyRewardExpireTime(double t);
  // Where the conditions read what the house holds (room themes, set items); none: nothing of it.
  using HouseValues = std::function<std::optional<int32_t>(const std::string&)>;
  void SetHouseValues(HouseValues values);
  // Quests whose completion opens something for good (a building): the flag each sets, and where the
  // player's flags are kept; `set` adds a flag and answers the player's whole flag text.
  void SetFlagGrants(std::map<int32_t, char> flagOf, std::function<std::string(char)> set);
  // Where the skills of the player's cats are read, which a daily quest's thanks are reckoned after;
  // asked under these rules' lock. Without it the thanks take no skill.
  void SetHeldSkills(std::function<void(TMBGlobalCatSkillContainer&)> held);

  MsgPtr<M_RpyGetQuestlist> List() const;
  MsgPtr<M_RpyGetQuestComponentlist> ComponentList(int64_t qguid) const;
  MsgPtr<M_RpyStartQuest> Start(const M_ReqStartQuest& req);
  MsgPtr<M_RpyUpdateQuestComponent> UpdateComponent(const M_ReqUpdateQuestComponent& req);
  MsgPtr<M_RpyCompleteQuest> Complete(const M_ReqCompleteQuest& req);
  MsgPtr<M_RpyStartTimeQuest> StartTime(const M_ReqStartTimeQuest& req);
  MsgPtr<M_RpyCompleteTimeQuest> CompleteTime(const M_ReqCompleteTimeQuest& req);
  MsgPtr<M_RpyStartQuestSet> StartSet(const M_ReqStartQuestSet& req);
  MsgPtr<M_RpyRewardWeeklyAchievement> RewardWeekly(const M_ReqRewardWeeklyAchievement& req);

  // The end of the week the server time lies in (Monday 00:00 in UTC+9).
  static double WeekEnd(double serverTime);

  // For the tests: the state as JSON text: {"quests": [{"questid", "complete", "components":
  // [{"no", "complete", "arg1", "arg3"}]}], "time_quests": [{"questid", "catid", "items"}],
  // "weekly_reward_expire", "exp", "bell"}.
  std::string StateJson() const;

 private:
  class Env;
  QuestState* FindQuest(int64_t qguid);
  QuestState* FindQuestById(int32_t questId);
  bool IsCompleted(int32_t questId) const;
  // The kinds of cat the player holds, whichever rule brought them.
  std::vector<int32_t> HeldCatKinds() const;
  MsgPtr<M_RpyStartQuest> StartLocked(int32_t questId, const std::vector<Component>* proposed,
                                      bool checkTrigger);

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::unique_ptr<TMBQuestDefinitions> definitions_;
  Player player_;
  std::vector<QuestState> quests_;
  std::vector<TimeQuestState> timeQuests_;
  double weeklyRewardExpire_ = 0;
  int64_t nextQguid_ = 30001, nextQcguid_ = 40001, nextTqguid_ = 50001;
  HouseValues houseValues_;
  std::map<int32_t, char> flagOf_;
  struct DailyMenu {
    int32_t level = 0;
    double saleStart = 0, saleEnd = 0;  // server time; 0 unbounded
  };
  std::map<int32_t, DailyMenu> dailyMenus_;  // by the menu's product; menus sold for gems left out
  std::function<std::string(char)> setFlag_;
  std::function<void(TMBGlobalCatSkillContainer&)> heldSkills_;
};

}  // namespace tmb::loopback
