#pragma once

// What a screen shows a player and the game server pays or charges alike, reckoned from the synced
// tables' rows and the player's passive skills: the screens call these, and so do the loopback
// server's rules, which reckon as a real server does and include no screen. Each takes the skills
// it reckons with (none: no bonus), so that a holder outside the game's context reckons too.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "enums/common.tmb.h"

namespace tmb {

class TMBCatProperty;
class TMBConcertRewardTable;
class TMBGlobalCatSkillContainer;
class TMBProductMetaData;
struct TMBCatOrderMetaData;

// What an order brings and takes, after the player's passive skills in their order: money, the player's
// and the cat's experience, and the seconds of work. The cat's own buffs come on top at each screen.
struct TMBCatOrderValues {
  float money = 0, exp = 0, catExp = 0, coolTime = 0;
  // By the skills of the game's context.
  static TMBCatOrderValues Of(const TMBCatOrderMetaData& order, const TMBCatProperty& cat);
  // The same by the skills given, for a cat at that level.
  static TMBCatOrderValues Of(const TMBCatOrderMetaData& order, int32_t catLevel,
                              const TMBGlobalCatSkillContainer* skills);
};

namespace reckon {

// What a flat skill type and then a percent one add to a reward of `origin`, as the reward screen
// takes them apart: the percent type reckons on the origin raised by the flat total. A total is
// empty when its type is not held.
struct SkillTotals {
  std::optional<float> flat, percent;
  float percentOrigin = 0;
};
SkillTotals SectionTotals(const TMBGlobalCatSkillContainer& skills, PassiveType flatType,
                          PassiveType percentType, float origin);

// The money the help skills take off a farm help of `base`: each skill's total by its whole part (the
// percent skill reckons on the base raised by the flat total). `share` is told each held entry's
// share, as its icon shows it (below zero: none), with the owning cat.
int32_t HelpSkillBonus(const TMBGlobalCatSkillContainer& skills, float base,
                       const std::function<void(int32_t amount, int64_t owner)>& share = {});

// The skill that lowers a farm upgrade's money price.
constexpr PassiveType kUpgradeSkill = PASSIVE_UPGRADE_FARM_MONEY_PER;
// An upgrade's money price after the upgrade skill, truncated and held to 32 bits.
int32_t UpgradeMoneyPrice(int32_t fullPrice, const TMBGlobalCatSkillContainer* skills);

// The amount a concert reward row gives `cats` cats: money gets the concert money bonus, truncated;
// the amount is held to what 32 bits carry.
int32_t ConcertRewardAmount(const TMBConcertRewardTable& row, int32_t cats,
                            const TMBGlobalCatSkillContainer* skills);

// The bells `count` of a product at its pig-cat table's `bell` pay after the bell skill, rounded up
// (not yet held to 32 bits: the window shows none past them).
double PigCatFeedBells(double bell, int32_t count, const TMBGlobalCatSkillContainer* skills);

// A daily quest's pay for its wanted products after the sale and quest skills.
constexpr int32_t kBistroFarmId = 10000001;  // a bistro menu's product: two bells rather than one
struct WantedProduct {
  const TMBProductMetaData* product = nullptr;
  int32_t cnt = 0;
};
struct DailyQuestRewards {
  int32_t exp = 0, money = 0, bells = 0;
  // The experience and money the skills' badge measures against: the products' own, before the
  // card's share and the quest skills.
  float skillExp = 0, skillMoney = 0;
};
DailyQuestRewards DailyQuestPay(const std::vector<WantedProduct>& wanted,
                                const TMBGlobalCatSkillContainer* skills);

// The most letters (code points) a friend gift's message carries.
constexpr int32_t kGiftMessageLetters = 32;

}  // namespace reckon
}  // namespace tmb
