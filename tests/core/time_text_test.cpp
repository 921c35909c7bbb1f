#include <gtest/gtest.h>

#include <limits>

#include "core/date_time.h"
#include "core/global_util.h"
#include "test_support.h"

namespace tmb {
namespace {

// Device clock: 2024-03-09 15:00:30 UTC, which is Sunday 2024-03-10 00:00:30 in Korea.
constexpr double kNow = 1709996430.0;
// The server runs 100 seconds ahead of the device.
constexpr double kDelta = 100.0;

class TimeTexts : public ::testing::Test {
 protected:
  void SetUp() override { TMBClock::SetDeltaToServerTime(kDelta); }
  // The server time of a moment `secondsAgo` before now.
  static double ServerTimeAgo(double secondsAgo) { return kNow - secondsAgo + kDelta; }

  testing::ScopedClock clock_{kNow, "Asia/Seoul"};
  testing::ScopedTexts texts_;
};

TEST_F(TimeTexts, DurationShowsLargestUnitAndNextOne) {
  const std::pair<int, const char*> cases[] = {
      {90061, "1일 1시간"}, {86400, "1일"},  {86400 + 59 * 60, "1일"},
      {3660, "1시간 1분"},  {3600, "1시간"}, {3601, "1시간"},
      {61, "1분 1초"},      {60, "1분"},     {59, "59초"},
      {0, "0초"},           {-30, "-30초"},  {2 * 86400 + 3 * 3600 + 5, "2일 3시간"},
  };
  for (auto [s, text] : cases) EXPECT_EQ(TMBGlobalUtil::MakeTimeString(s), text) << s;
}

TEST_F(TimeTexts, MomentsAreShownOnTheDeviceWallClock) {
  EXPECT_EQ(TMBGlobalUtil::GetTime(ServerTimeAgo(90), "HH:mm"), "23:59");
  EXPECT_EQ(TMBGlobalUtil::GetTime(ServerTimeAgo(90.7), "HH:mm:ss"), "23:59:00");  // whole seconds
  EXPECT_EQ(TMBGlobalUtil::GetDayOfWeek(ServerTimeAgo(90)), "토요일");
  EXPECT_EQ(TMBGlobalUtil::GetDayOfWeek(ServerTimeAgo(0)), "일요일");
  // An entry from 23:59 yesterday is not today; one from 00:00 is.
  EXPECT_FALSE(TMBGlobalUtil::DayCompareWithNow(ServerTimeAgo(90)));
  EXPECT_TRUE(TMBGlobalUtil::DayCompareWithNow(ServerTimeAgo(30)));

  TMBClock::SetDeviceTimeZone("UTC");
  EXPECT_EQ(TMBGlobalUtil::GetTime(ServerTimeAgo(90), "HH:mm"), "14:59");
  EXPECT_TRUE(TMBGlobalUtil::DayCompareWithNow(ServerTimeAgo(90)));
}

TEST_F(TimeTexts, ElapsedComparisonsAtTheirBoundaries) {
  EXPECT_FALSE(TMBGlobalUtil::WeekCompareWithNow(ServerTimeAgo(604800)));
  EXPECT_TRUE(TMBGlobalUtil::WeekCompareWithNow(ServerTimeAgo(604801)));
  EXPECT_FALSE(TMBGlobalUtil::HourCompareWithNow(ServerTimeAgo(86400), 24));
  EXPECT_TRUE(TMBGlobalUtil::HourCompareWithNow(ServerTimeAgo(86401), 24));
  EXPECT_EQ(TMBGlobalUtil::GetLastDay(ServerTimeAgo(86399)), "0일 전");
  EXPECT_EQ(TMBGlobalUtil::GetLastDay(ServerTimeAgo(7 * 86400 + 23 * 3600)), "7일 전");
}

// A server time no calendar holds, or none at all, is read at the nearer end of the years 1 to 9999
// (as none when it is no number): every text of it is a date, never a count past what 64 bits hold.
TEST_F(TimeTexts, TimesBeyondTheCalendarAreReadAtItsEnds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double serverTime;
    bool overAWeek, overADay;
    const char* lastDay;
    const char* shown;    // "yyyy.MM.dd HH:mm" on the device's wall clock
    const char* expires;  // the same moment as an expiry on the device clock
  };
  const Case cases[] = {
      {-1e300, true, true, "738953일 전", "0001.01.01 08:58", "0001.01.01 09:00까지"},
      {-kInf, true, true, "738953일 전", "0001.01.01 08:58", "0001.01.01 09:00까지"},
      {1e300, false, false, "-2913105일 전", "10000.01.01 08:58", "10000.01.01 08:59까지"},
      {kInf, false, false, "-2913105일 전", "10000.01.01 08:58", "10000.01.01 08:59까지"},
      {kNaN, true, true, "19791일 전", "1970.01.01 08:58", "1970.01.01 09:00까지"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverTime);
    EXPECT_EQ(TMBGlobalUtil::WeekCompareWithNow(c.serverTime), c.overAWeek);
    EXPECT_EQ(TMBGlobalUtil::HourCompareWithNow(c.serverTime, 24), c.overADay);
    EXPECT_FALSE(TMBGlobalUtil::DayCompareWithNow(c.serverTime));
    EXPECT_EQ(TMBGlobalUtil::GetLastDay(c.serverTime), c.lastDay);
    EXPECT_EQ(TMBGlobalUtil::GetTime(c.serverTime, "yyyy.MM.dd HH:mm"), c.shown);
    EXPECT_EQ(TMBGlobalUtil::GetExpiredTimeString(c.serverTime), c.expires);
  }
}

TEST_F(TimeTexts, ClockConversions) {
  EXPECT_EQ(TMBGlobalUtil::ConvertToLocalTime(0), 32400.0);
  EXPECT_EQ(TMBClock::GetServerDateTime(), TMBDateTime::FromCivil(2024, 3, 10, 0, 2, 10));
  EXPECT_DOUBLE_EQ(TMBClock::GetLocalTime(kNow + kDelta), kNow);
  EXPECT_EQ(TMBGlobalUtil::ConvertToTimestamp(TMBDateTime::FromCivil(2024, 3, 10)), 1710028800);
  clock_.Set(kNow + 0.5);
  EXPECT_EQ(TMBGlobalUtil::Now(), 1709996430);  // ties to even
  clock_.Set(kNow + 1.5);
  EXPECT_EQ(TMBGlobalUtil::Now(), 1709996432);
  clock_.Set(kNow);
  // Expiry times are on the device clock: no server delta.
  EXPECT_EQ(TMBGlobalUtil::GetExpiredTimeString(kNow + 3600.9), "2024.03.10 01:00까지");
  EXPECT_EQ(TMBGlobalUtil::GetEndTimeString(TMBDateTime::FromCivil(2024, 3, 31, 23, 59)), "20240331 종료");
}

// The offset kept from one conversion to the next holds only within its span: each instant here is on the
// other side of a change from the one before, or in another zone.
TEST_F(TimeTexts, LocalTimeFollowsEachChangeOfTheZonesOffset) {
  struct Case {
    const char* zone;
    int64_t unix;
    TMBDateTime local;
  };
  const Case cases[] = {
      {"America/New_York", 1710053999, TMBDateTime::FromCivil(2024, 3, 10, 1, 59, 59)},  // EST
      {"America/New_York", 1710054000, TMBDateTime::FromCivil(2024, 3, 10, 3, 0, 0)},    // EDT from here
      {"America/New_York", 1710053999, TMBDateTime::FromCivil(2024, 3, 10, 1, 59, 59)},
      {"America/New_York", 1730613599, TMBDateTime::FromCivil(2024, 11, 3, 1, 59, 59)},  // EDT
      {"America/New_York", 1730613600, TMBDateTime::FromCivil(2024, 11, 3, 1, 0, 0)},    // EST again
      {"America/New_York", 1893474000, TMBDateTime::FromCivil(2030, 1, 1, 0, 0, 0)},
      {"America/New_York", 915166800, TMBDateTime::FromCivil(1999, 1, 1, 0, 0, 0)},
      {"Asia/Seoul", 1710054000, TMBDateTime::FromCivil(2024, 3, 10, 16, 0, 0)},  // the same instant
      {"America/New_York", 1710054000, TMBDateTime::FromCivil(2024, 3, 10, 3, 0, 0)},
  };
  for (const Case& c : cases) {
    TMBClock::SetDeviceTimeZone(c.zone);
    EXPECT_EQ(TMBClock::ToDeviceLocal(static_cast<double>(c.unix)), c.local) << c.zone << " " << c.unix;
  }
}

TEST_F(TimeTexts, AgesCountYearsOf365Days) {
  EXPECT_EQ(TMBGlobalUtil::GetAgeFromBirth(20000310), 24);
  // 8760 days before today, six leap days in between: 24 already, six days before the birthday.
  EXPECT_EQ(TMBGlobalUtil::GetAgeFromBirth(20000316), 24);
  EXPECT_EQ(TMBGlobalUtil::GetAgeFromBirth(20000317), 23);
  const std::pair<int, const char*> cases[] = {
      {20000310, "24세"}, {20240310, "0세"},  {20000230, "**세"}, {20001301, "**세"}, {20240311, "**세"},
      {0, "**세"},        {20000100, "**세"}, {20000229, "24세"}, {19990229, "**세"},
  };
  for (auto [b, text] : cases) EXPECT_EQ(TMBGlobalUtil::GetProfileAgeText(b), text) << b;
}

TEST(DateTime, CivilFieldsAndWeekdays) {
  const TMBDateTime t = TMBDateTime::FromCivil(2024, 2, 29, 23, 5, 7);
  EXPECT_EQ(t.Year(), 2024);
  EXPECT_EQ(t.Month(), 2);
  EXPECT_EQ(t.Day(), 29);
  EXPECT_EQ(t.Hour(), 23);
  EXPECT_EQ(t.Minute(), 5);
  EXPECT_EQ(t.Second(), 7);
  EXPECT_EQ(t.DayOfWeek(), 4);  // Thursday
  EXPECT_EQ(TMBDateTime::MinValue().Year(), 1);
  EXPECT_LT(TMBDateTime::MinValue(), TMBDateTime::FromCivilSeconds(0));
  testing::ScopedClock clock(0.0, "Asia/Seoul");
  EXPECT_EQ(TMBClock::ToDeviceLocal(0.0), TMBDateTime::FromCivil(1970, 1, 1, 9));
}

}  // namespace
}  // namespace tmb
