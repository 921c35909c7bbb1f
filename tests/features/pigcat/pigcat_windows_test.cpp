// The pig cat's windows' sums and marks: the early start's price, the count markup of a row, the
// reward gauge's width and the amount marks of the product icons.

#include "features/pigcat/pigcat_windows.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tmb::testing {
namespace pigcat_windows_test {

TEST(PigCatSums, TheEarlyStartCostsTheRemainingMinutesOverTheMinutesAGemBuys) {
  struct Case {
    double remaining;
    float minutesPerGem;
    int32_t price;
  };
  const Case cases[] = {
      {10860, 10, 19},  // 181 minutes
      {59, 10, 1},      // under a minute still costs a gem
      {600, 10, 1},     // exactly ten minutes
      {601, 10, 2},
      {0, 10, 0},    // due now
      {-30, 10, 0},  // past its arrival
      {600, 0, 0},   // a rate of none buys nothing
      {1e15, 10, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    EXPECT_EQ(pigcat_ui::StartPrice(c.remaining, c.minutesPerGem), c.price);
  }
}

TEST(PigCatSums, ARowsCountIsGreyedWhenFedRedWhenShortAndBlueWhenCovered) {
  EXPECT_EQ(pigcat_ui::CountText(true, 0, 3), "[A08282]3/3[-]");
  EXPECT_EQ(pigcat_ui::CountText(false, 2, 3), "[FF0000]2/3[-]");
  EXPECT_EQ(pigcat_ui::CountText(false, 3, 3), "[0064DC]3[-][703000]/3[-]");
  EXPECT_EQ(pigcat_ui::CountText(false, 9, 3), "[0064DC]9[-][703000]/3[-]");
}

TEST(PigCatSums, TheGaugeIsFullOnceTheRewardPassesItsMinimum) {
  EXPECT_FLOAT_EQ(TMBUIPigCatUI::GaugeWidth(0), TMBUIPigCatUI::_rewardGaugeMin);
  EXPECT_FLOAT_EQ(TMBUIPigCatUI::GaugeWidth(1), TMBUIPigCatUI::_rewardGaugeMin);
  EXPECT_FLOAT_EQ(TMBUIPigCatUI::GaugeWidth(10), TMBUIPigCatUI::_rewardGaugeMax);
}

TEST(PigCatSums, AnAmountAtTheFirstThresholdIsLittleAndOneMoreNormal) {
  TMBUIProductIconPanel panel;
  panel.ranges = {2, 4};
  EXPECT_EQ(panel.MarkOf(1), "Pig_IconLittle");
  EXPECT_EQ(panel.MarkOf(2), "Pig_IconLittle");
  EXPECT_EQ(panel.MarkOf(3), "Pig_IconNormal");
  EXPECT_EQ(panel.MarkOf(4), "Pig_IconNormal");
  EXPECT_EQ(panel.MarkOf(5), "Pig_IconMany");
}

}  // namespace pigcat_windows_test
}  // namespace tmb::testing
