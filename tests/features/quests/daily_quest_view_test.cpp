// What a daily quest's feeding is shown to pay, from the products the server's time quest asks for and
// their counts: experience by the products' levels, money by their prices, bells by the products, each
// held to what 32 bits carry however large the server's counts.

#include "features/quests/daily_quest_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "data/tables/meta_data_binder.h"
#include "protocol/quest.tmb.h"
#include "tests/support/tables.h"

namespace tmb {
namespace {

TEST(DailyQuestRewards, TheRewardsFollowTheProductsAndTheirCountsHeldTo32Bits) {
  testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  // 사과 (2000001): level 1, sold at 15; 딸기 (2000002): level 2, sold at 30.
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> items;
    int32_t exp, money, bells;
  } cases[] = {
      {"two apples", {{2000001, 2}}, 30, 45, 1},
      {"three strawberries and an apple", {{2000002, 3}, {2000001, 1}}, 80, 157, 2},
      {"apples past 32 bits", {{2000001, most}}, most, most, 1},
      {"strawberries whose experience passes 32 bits", {{2000002, 1'000'000'000}}, most, most, 1},
      {"apples below 32 bits", {{2000001, least}}, least, least, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto quest = TimeQuest::CreateBuilder();
    quest.SetTqguid(31).SetQuestid(4000001);
    for (const auto& [id, cnt] : c.items)
      quest.AddItem(TimeQuestItem::CreateBuilder().SetItemid(id).SetCnt(cnt));
    const TMBUIDailyQuestView::Rewards r = TMBUIDailyQuestView::ComputeRewards(*quest.Build());
    EXPECT_EQ(r.exp, c.exp);
    EXPECT_EQ(r.money, c.money);
    EXPECT_EQ(r.bells, c.bells);
  }
}

}  // namespace
}  // namespace tmb
