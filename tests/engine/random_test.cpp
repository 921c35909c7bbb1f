#include "engine/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine {
namespace {

TEST(RandomTest, SeededSequencesRepeatAndRangesHoldTheirEnds) {
  Random a(42), b(42), c(43);
  std::vector<int> xa, xb, xc;
  for (int i = 0; i < 16; ++i) {
    xa.push_back(a.NextInt(0, 1000));
    xb.push_back(b.NextInt(0, 1000));
    xc.push_back(c.NextInt(0, 1000));
  }
  EXPECT_EQ(xa, xb);
  EXPECT_NE(xa, xc);

  // Integers: [min, max), every value reached; max <= min gives min.
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = a.NextInt(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(a.NextInt(7, 7), 7);
  EXPECT_EQ(a.NextInt(7, 3), 7);
  EXPECT_GE(a.NextInt(INT32_MIN, INT32_MAX), INT32_MIN);  // full span without overflow

  for (int i = 0; i < 2000; ++i) {
    float v = a.NextValue();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    float r = a.NextFloat(2.0f, 3.0f);
    ASSERT_GE(r, 2.0f);
    ASSERT_LE(r, 3.0f);
    ASSERT_LE(a.NextInsideUnitCircle().SqrMagnitude(), 1.0f);
  }

  // The shared engine instance restarts with its seed.
  Random::InitState(5);
  int first = Random::Range(0, 1 << 30);
  Random::InitState(5);
  EXPECT_EQ(Random::Range(0, 1 << 30), first);
}

}  // namespace
}  // namespace engine
