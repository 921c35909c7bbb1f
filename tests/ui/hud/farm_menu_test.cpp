// The farm menu's slot buttons: the remaining time as they show it, and their looks by farm kind.

#include "ui/hud/farm_menu.h"

#include <gtest/gtest.h>

namespace tmb::hud_test {
namespace {

TEST(FarmSlotButton, TheRemainingTimeShowsHoursFromOneHourOn) {
  struct Case {
    int64_t seconds;
    const char* shown;
  };
  const Case cases[] = {{59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}, {3725, "01:02:05"},
                        {0, "00:00"},  {-5, "00:00"},   {90000, "01:00:00"}};
  for (const Case& c : cases)
    EXPECT_EQ(TMBUIFarmSlotButton::MakeTimeStringSimple(c.seconds), c.shown) << c.seconds;
}

TEST(FarmSlotButton, EachFarmKindHasItsSpritesAndTint) {
  using T = TMBUIFarmSlotButton::FarmType;
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::FlowerPot), "Bot_Farm01");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::Fishing), "Bot_Farm02");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::FirePot), "Bot_Farm03");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::MagicPot), "Bot_Farm04");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(static_cast<T>(9)), "Bot_Farm01");
  const engine::Color fishing = TMBUIFarmSlotButton::BackgroundTint(T::Fishing);
  EXPECT_NEAR(fishing.r * 255, 204, 1e-3);
  EXPECT_NEAR(fishing.g * 255, 245, 1e-3);
  EXPECT_NEAR(fishing.b * 255, 255, 1e-3);
  EXPECT_EQ(fishing.a, 1);
}

}  // namespace
}  // namespace tmb::hud_test
