/*
 * Checks the arithmetic of TMBMap, which packs a room and an index into one number as room * 100 +
 * index and reads them back by division and remainder. The first test runs a table through that
 * round trip; the second rewrites, resets and copies values. Zero stands for the inventory.
 */
#include <gtest/gtest.h>

#include "data/state/house_records.h"

namespace tmb {
namespace {

TEST(TMBMapTest, BuildsAndTakesApartLocations) {
  struct Case {
    int32_t room, idx, value, readRoom, readIdx;
    bool inInven;
  } cases[] = {
      {3, 5, 305, 3, 5, false},   {0, 0, 0, 0, 0, true},       {12, 13, 1213, 12, 13, false},
      {1, 100, 200, 2, 0, false},                               // an index of 100 carries into the room
      {2, 0, 200, 2, 0, false},   {-1, 5, -95, 0, -95, false},  // truncation toward zero, remainder with the
                                                                // value's sign
  };
  for (const Case& c : cases) {
    TMBMap m(c.room, c.idx);
    EXPECT_EQ(m.Value(), c.value) << c.room << "/" << c.idx;
    EXPECT_EQ(m.RoomNum(), c.readRoom) << c.value;
    EXPECT_EQ(m.Index(), c.readIdx) << c.value;
    EXPECT_EQ(m.IsInInven(), c.inInven) << c.value;
  }
}

TEST(TMBMapTest, InventoryMoveCopyAndValidity) {
  TMBMap m(0);
  EXPECT_TRUE(m.IsInInven());
  EXPECT_EQ(m.ReGenerate(2, 0), 200);
  EXPECT_FALSE(m.IsInInven());
  m.MoveToInven();
  EXPECT_EQ(m.Value(), 0);

  TMBMap a(305);
  TMBMap b(a);
  b.ReGenerate(4, 1);
  EXPECT_EQ(a.Value(), 305);
  EXPECT_EQ(b.Value(), 401);

  // Go by the values here and not by the name: true comes back for 0 and 100, false for 99 and -1.
  EXPECT_TRUE(TMBMap::InvalidMap(0));
  EXPECT_TRUE(TMBMap::InvalidMap(100));
  EXPECT_FALSE(TMBMap::InvalidMap(99));
  EXPECT_FALSE(TMBMap::InvalidMap(-1));
  EXPECT_EQ(TMBMap(99).Value(), 99);  // kept as given
}

}  // namespace
}  // namespace tmb
