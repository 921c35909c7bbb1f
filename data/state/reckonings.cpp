/*
 * Turns table rows into the amounts paid or charged, running them through the player's passive
 * skills. Each skill works on the value the step before it left, so the order of the calls is part
 * of the result. A null skill container means the plain table amount. Results returned as int32_t
 * go through TMBWhole32 at the end, while order values and pig-cat bells stay floating point for
 * the caller.
 */
#include "data/state/reckonings.h"

#include <algorithm>
#include <cmath>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_rows.h"
#include "data/tables/small_tables.h"

namespace tmb {

TMBCatOrderValues TMBCatOrderValues::Of(const TMBCatOrderMetaData& order, const TMBCatProperty& cat) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return Of(order, cat.Level(), ctx ? ctx->catSkillContainer() : nullptr);
}

TMBCatOrderValues TMBCatOrderValues::Of(const TMBCatOrderMetaData& order, int32_t catLevel,
                                        const TMBGlobalCatSkillContainer* skills) {
  TMBCatOrderValues v;
  v.money = static_cast<float>(order.money);
  v.exp = static_cast<float>(order.exp);
  v.catExp = static_cast<float>(order.catExp);
  v.coolTime = order.coolTime;
  if (!skills) return v;
  // Each call changes the value in place, so the flat types must come before the percent ones: 100
  // with a flat 10 and then 20 percent gives 132, the other way round 130.
  skills->ApplySkillValue(PASSIVE_ORDER_CAT_MONEY, v.money);
  skills->ApplySkillValue(PASSIVE_ORDER_CAT_EXP, v.exp);
  skills->ApplySkillValue(PASSIVE_ORDER_CAT_EXP, v.catExp);
  skills->ApplySkillValue(PASSIVE_ORDER_CAT_MONEY_PER, v.money);
  skills->ApplySkillValue(PASSIVE_ORDER_CAT_EXP_PER, v.exp);
  skills->ApplySkillValue(PASSIVE_ORDER_CAT_EXP_PER, v.catExp);
  // At the top level this one type raises both experience values as well as the money.
  if (catLevel == TMBCatProperty::MAX_LEVEL) {
    skills->ApplySkillValue(PASSIVE_ORDER_CAT_MONEY_PER_MAXLEVEL, v.money);
    skills->ApplySkillValue(PASSIVE_ORDER_CAT_MONEY_PER_MAXLEVEL, v.exp);
    skills->ApplySkillValue(PASSIVE_ORDER_CAT_MONEY_PER_MAXLEVEL, v.catExp);
  }
  skills->ApplySkillValue(PASSIVE_ORDER_CAT_COOLTIME, v.coolTime);
  return v;
}

namespace reckon {

SkillTotals SectionTotals(const TMBGlobalCatSkillContainer& skills, PassiveType flatType,
                          PassiveType percentType, float origin) {
  SkillTotals t;
  if (skills.IsContainPassiveSkill(flatType)) t.flat = skills.GetSkillValue(flatType, origin);
  // With an origin of 100 and a flat total of 10 the percent type reckons on 110, so 20 percent
  // shows as 22 rather than 20.
  t.percentOrigin = t.flat ? origin + *t.flat : origin;
  if (skills.IsContainPassiveSkill(percentType))
    t.percent = skills.GetSkillValue(percentType, t.percentOrigin);
  return t;
}

int32_t HelpSkillBonus(const TMBGlobalCatSkillContainer& skills, float base,
                       const std::function<void(int32_t, int64_t)>& share) {
  // Unlike an order's, each total counts by its whole part, and so does each share against what is
  // left of it: a fractional bonus never takes a coin of the help's own money.
  int32_t taken = 0;
  auto run = [&](PassiveType type, bool flat) {
    if (!skills.IsContainPassiveSkill(type)) return;
    const float bonus = skills.GetSkillValue(type, base);
    float remaining = bonus;
    if (const auto* list = skills.GetPassiveSkill(type))
      for (const TMBCatSkillInfo& e : *list) {
        // An entry's value counts once per level: 5 percent at level 2 on a base of 200 is 20.
        const float part = flat ? e.value * static_cast<float>(e.level)
                                : base * (e.value / 100.0f * static_cast<float>(e.level));
        // Shares are handed out in list order until the total is used up. With a total of 8 and
        // three entries of 6, the calls get 6, 2 and -4; the last is the below-zero case that
        // stands for no share.
        if (share) share(TMBWhole32(std::trunc(std::min(remaining, part))), e.ownerUid);
        remaining -= std::trunc(part);
      }
    // The base rises by the full bonus, fraction included, while only the whole part is counted as
    // taken. A base of 100 with a flat 5.5 takes 5, then 10 percent of 105.5 takes 10, 15 in all.
    if (flat) base += bonus;
    taken = TMBBalanceSum(taken, TMBWhole32(std::trunc(bonus)));
  };
  // The flat type must run first, since it raises the base the percent type reads.
  run(PASSIVE_HELP_MONEY, true);
  run(PASSIVE_HELP_MONEY_PER, false);
  return taken;
}

int32_t UpgradeMoneyPrice(int32_t fullPrice, const TMBGlobalCatSkillContainer* skills) {
  // A price near the top of 32 bits reads past them as a float: held to them, as converting it would be
  // undefined (and wrapped, it let a player without the money ask for the upgrade).
  float money = static_cast<float>(fullPrice);
  if (skills) skills->ApplySkillValue(kUpgradeSkill, money);
  return TMBWhole32(money);
}

int32_t ConcertRewardAmount(const TMBConcertRewardTable& row, int32_t cats,
                            const TMBGlobalCatSkillContainer* skills) {
  double each = row.cnt;
  if (row.reward_type == TMBConcertRewardTable::money) {
    float money = static_cast<float>(row.cnt);
    if (skills) skills->ApplySkillValue(PASSIVE_CONCERT_CAT_MONEY_PER, money);
    // Truncated per cat, before multiplying: 10.5 for 3 cats pays 30, not 31. Reward types other
    // than money skip the skill.
    each = std::trunc(static_cast<double>(money));
  }
  return TMBWhole32(each * cats);
}

double PigCatFeedBells(double rowBell, int32_t count, const TMBGlobalCatSkillContainer* skills) {
  float bell = static_cast<float>(rowBell) * static_cast<float>(count);
  if (skills) skills->ApplySkillValue(PASSIVE_PIGCAT_BELL, bell);
  // Rounded up once for the whole count: 3 at 0.4 bells make 1.2 and pay 2, where rounding each
  // would pay 3.
  return std::ceil(static_cast<double>(bell));
}

DailyQuestRewards DailyQuestPay(const std::vector<WantedProduct>& wanted,
                                const TMBGlobalCatSkillContainer* skills) {
  auto bonus = [skills](PassiveType type, float value) {
    return skills ? skills->GetSkillValue(type, value) : 0.0f;
  };
  // Experience starts at 10, so a list with no usable product still pays that much, with no money
  // or bells.
  float exp = 10, money = 0, bells = 0;
  for (const WantedProduct& w : wanted) {
    const TMBProductMetaData* p = w.product;
    if (!p) continue;
    const float price = static_cast<float>(p->sellPrice) +
                        bonus(PASSIVE_SELL_PRODUCT_MONEY, static_cast<float>(p->sellPrice));
    // Bells go by entry, not by the number wanted: 5 of one product still bring 1 or 2.
    bells += p->farm == kBistroFarmId ? 2 : 1;
    // Multiplied as doubles, so large counts cannot overflow an integer. Level 3 with 2 wanted
    // adds 60.
    exp += static_cast<float>(static_cast<double>(p->limitLevel) * w.cnt * 10);
    money += price * static_cast<float>(w.cnt);
  }
  money += bonus(PASSIVE_SELL_PRODUCT_MONEY_PER, money);
  // Taken after the sale skills but before the money is raised by half and the quest skills run.
  const float skillExp = exp, skillMoney = money;
  // The raise is floored before the quest skills see it: 45 becomes 67.
  money = std::floor(money * 1.5f);
  // The percent bonus reckons on money already raised by the flat one; experience follows the same
  // order.
  money += bonus(PASSIVE_QUEST_ALL, money);
  money += bonus(PASSIVE_QUEST_ALL_PER, money);
  exp += bonus(PASSIVE_QUEST_ALL, exp);
  exp += bonus(PASSIVE_QUEST_ALL_PER, exp);
  bells += bonus(PASSIVE_DAILY_QUEST_BELL, bells);
  // Worked out from the server's counts, each held to what 32 bits carry.
  return {TMBWhole32(exp), TMBWhole32(money), TMBWhole32(bells), skillExp, skillMoney};
}

}  // namespace reckon
}  // namespace tmb
