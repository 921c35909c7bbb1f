// The amounts a concert's rewards show, from the synced reward table: a row's count times the cats that
// took part, money with the concert money bonus, each held to what 32 bits carry.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/small_tables.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "features/cat_activities/concert_shows.h"

namespace tmb {
namespace {

// Runs a table of reward rows through the static RewardAmount, whose hidden input is the passive
// skill container in the shared game context. The fixture resets that context before and after the
// test, so no skill carries over into another one.
class ConcertAmounts : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGameContextBinder::ResetSingletonForTesting();
    rt_ = std::make_unique<engine::Runtime>();
  }
  void TearDown() override {
    // The runtime goes before the context is reset, so its objects are not torn down after the
    // state they may use.
    rt_.reset();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(ConcertAmounts, ARowsAmountIsItsCountTimesTheCatsHeldTo32Bits) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  using R = TMBConcertRewardTable;
  // Money of 100 for two cats is 200, and 50 percent more makes 300. The last row reaches
  // 3,000,000,000 without a bonus; wrapped to 32 bits it would show -1,294,967,296 instead of the
  // maximum.
  const struct {
    const char* name;
    R::rewardType type;
    int32_t cnt, cats;
    float moneyBonus;  // percent
    int32_t shown;
  } cases[] = {
      {"exp for one cat", R::exp, 30, 1, 0, 30},
      {"bells for three cats", R::bell, 7, 3, 0, 21},
      {"money with half again as bonus", R::money, 100, 2, 50, 300},
      {"gems past 32 bits for a hundred cats", R::cash, most, 100, 0, most},
      {"a count below 32 bits for two cats", R::exp, least, 2, 0, least},
      {"money whose bonus passes 32 bits", R::money, 2'000'000'000, 1, 50, most},
      {"money past 32 bits for two cats", R::money, 1'500'000'000, 2, 0, most},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMBGlobalCatSkillContainer* skills = TMBGameContextBinder::instance()->catSkillContainer();
    // The container outlives a pass of the loop, so each case must drop the bonus the one before
    // it added.
    skills->ClearPassiveSkill();
    if (c.moneyBonus != 0)
      skills->AddPassiveSkill(PASSIVE_CONCERT_CAT_MONEY_PER,
                              {PASSIVE_CONCERT_CAT_MONEY_PER, 0, 1, c.moneyBonus});
    R row;
    row.reward_type = c.type;
    row.cnt = c.cnt;
    EXPECT_EQ(TMBConcertShow::RewardAmount(row, c.cats), c.shown);
  }
}

}  // namespace
}  // namespace tmb
