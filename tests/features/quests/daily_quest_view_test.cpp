// What a daily quest's feeding is shown to pay, from the products the server's time quest asks for and
// their counts: experience by the products' levels, money by their prices, bells by the products, each
// held to what 32 bits carry however large the server's counts.

#include "features/quests/daily_quest_view.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A card holds as many rows as a day's request asks for at most; a longer list from the server gets its
// first rows in its order and no more.
TEST(DailyQuestRows, RowsFollowTheServersOrderUpToWhatACardHolds) {
  const struct {
    int count;
    size_t shown;
  } cases[] = {{0, 0}, {3, 3}, {6, 6}, {7, 6}, {5000, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    auto quest = TimeQuest::CreateBuilder();
    for (int i = 0; i < c.count; ++i)
      quest.AddItem(TimeQuestItem::CreateBuilder().SetItemid(2000001 + i).SetCnt(1));
    const std::vector<const TimeQuestItem*> shown = TMBUIDailyQuestView::ShownItems(*quest.Build());
    ASSERT_EQ(shown.size(), c.shown);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i]->Itemid(), 2000001 + static_cast<int>(i));
  }
}

// The time left on the card is the server's expiry less its clock, to the nearest second: an expiry past
// what 32-bit seconds carry shows held to them, and one that is no number shows none.
TEST(DailyQuestTime, TheTimeLeftIsRoundedAndHeldTo32Bits) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  const std::pair<double, int32_t> cases[] = {{59.4, 59},           {59.6, 60},       {0, 0},
                                              {-3.6, -4},           {1e12, most},     {-1e12, least},
                                              {2147483647.4, most}, {std::nan(""), 0}};
  for (const auto& [left, shown] : cases) EXPECT_EQ(TMBUIDailyQuestView::ShownSeconds(left), shown) << left;
}

}  // namespace
}  // namespace tmb
