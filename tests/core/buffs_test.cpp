#include "core/buffs.h"

#include <gtest/gtest.h>

#include <map>

#include "test_support.h"

namespace tmb {
namespace {

using C = TMBSpecialItemBuffContainer;

class Buffs : public ::testing::Test {
 protected:
  TMBSeam<std::optional<float>(int32_t)>::Override values_ =
      C::specialItemValue.Replace([](int32_t id) -> std::optional<float> {
        static const std::map<int32_t, float> rows = {{501, 50.0f}, {502, 30.0f}};
        auto it = rows.find(id);
        if (it == rows.end()) return std::nullopt;
        return it->second;
      });
  testing::ScopedClock clock_{1000.0};
};

TEST_F(Buffs, ValueArithmetic) {
  struct Case {
    std::vector<TMBBuffRecord> buffs;
    int32_t type;
    float in;
    float out;
  };
  const Case cases[] = {
      {{}, C::SPECIAL_CAT_EXP_PER, 12.7f, 12.0f},  // floor only
      {{{501, C::SPECIAL_CAT_EXP_PER, 2000}}, C::SPECIAL_CAT_EXP_PER, 10.0f, 15.0f},
      {{{501, C::SPECIAL_CAT_EXP_PER, 2000}, {501, C::SPECIAL_CAT_EXP_PER, 2000}},
       C::SPECIAL_CAT_EXP_PER,
       10.0f,
       22.0f},
      {{{502, C::SPECIAL_FARM_COOLTIME_PER, 2000}}, C::SPECIAL_FARM_COOLTIME_PER, 100.0f, 70.0f},
      {{{999, C::SPECIAL_CAT_EXP_PER, 2000}}, C::SPECIAL_CAT_EXP_PER, 10.0f, 10.0f},        // unknown item
      {{{501, C::SPECIAL_CAT_EXP_PER, 2000}}, C::SPECIAL_FARM_COOLTIME_PER, 10.0f, 10.0f},  // other type
      {{{501, C::SPECIAL_CAT_EXP_PER, 10}}, C::SPECIAL_CAT_EXP_PER, 10.0f, 15.0f},  // expired still counts
  };
  for (const auto& c : cases) {
    C container;
    for (const auto& b : c.buffs) container.AddBuff(b);
    float v = c.in;
    container.ApplyBuffValue(c.type, v);
    EXPECT_FLOAT_EQ(v, c.out);
  }
}

TEST_F(Buffs, GetBuffsDropsExpiredIncludingThisSecond) {
  C container;
  container.AddBuff({501, 1, 999.0});
  container.AddBuff({501, 1, 1000.0});
  container.AddBuff({502, 11, 1001.0});
  container.AddBuff({502, 11, 1001.0});  // duplicates are kept
  auto& list = container.GetBuffs();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].itemId, 502);
  container.RemoveBuffs([](const TMBSpecialItemBuffInfo& b) { return b.type == 11; });
  EXPECT_EQ(container.Count(), 0u);
}

// The server's clock runs its own way from the device's: a buff lasts until the server's time passes
// its expiry, whichever way the device clock is off.
TEST_F(Buffs, GetBuffsExpiresByTheServersClock) {
  struct Case {
    double delta;  // server minus device
    double expire;
    bool kept;
  };
  const Case cases[] = {
      {-1.0e8, 1000.0 - 1.0e8 + 60, true},  // server far behind: its buff is not over yet
      {-1.0e8, 1000.0 - 1.0e8, false},      // its very second
      {-1.0e8, 1500.0, true},               // long ahead of the server's now
      {3600.0, 1000.0 + 60, false},         // server ahead: by the device it would still run
      {3600.0, 1000.0 + 3600 + 1, true},
      {0.0, 1000.5, true},
  };
  for (const auto& c : cases) {
    TMBClock::SetDeltaToServerTime(c.delta);
    C container;
    container.AddBuff({501, C::SPECIAL_CAT_EXP_PER, c.expire});
    EXPECT_EQ(container.GetBuffs().size(), c.kept ? 1u : 0u) << "delta " << c.delta << " expiry " << c.expire;
  }
  clock_.Advance(61);
  TMBClock::SetDeltaToServerTime(-1.0e8);
  C later;
  later.AddBuff({501, C::SPECIAL_CAT_EXP_PER, 1000.0 - 1.0e8 + 60});
  EXPECT_TRUE(later.GetBuffs().empty()) << "a minute on, the server's minute is over";
}

TEST(SimpleCounter, CountsToItsTarget) {
  TMBSimpleCounter c(3);
  EXPECT_FALSE(c.Count());
  EXPECT_FALSE(c.IsMax());
  EXPECT_FALSE(c.Count());
  EXPECT_TRUE(c.Count());
  EXPECT_TRUE(c.IsMax());
  EXPECT_TRUE(c.Count());
  EXPECT_FALSE(c.IsMax());
  TMBSimpleCounter zero(0);
  EXPECT_TRUE(zero.Count());
}

}  // namespace
}  // namespace tmb
