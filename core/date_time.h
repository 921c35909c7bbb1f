#pragma once

// A calendar date and time of day as a wall clock shows it, with no time zone attached, plus the
// device's clock and zone that the game reads it from.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tmb {

class TMBDateTime {
 public:
  constexpr TMBDateTime() = default;
  // Seconds since 1970-01-01 00:00 of the same calendar (not an instant: no zone).
  static constexpr TMBDateTime FromCivilSeconds(int64_t seconds) {
    TMBDateTime t;
    t.seconds_ = seconds;
    return t;
  }
  static TMBDateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // The calendar's first and last seconds, 0001-01-01 00:00:00 and 9999-12-31 23:59:59.
  static constexpr int64_t kFirstCivilSecond = -62135596800;
  static constexpr int64_t kLastCivilSecond = 253402300799;
  // The earliest representable value, 0001-01-01 00:00:00: "not set" in the game's data.
  static TMBDateTime MinValue();

  int64_t CivilSeconds() const { return seconds_; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int DayOfWeek() const;  // 0 Sunday .. 6 Saturday

  TMBDateTime AddSeconds(int64_t s) const { return FromCivilSeconds(seconds_ + s); }
  bool SameDay(const TMBDateTime& o) const;

  auto operator<=>(const TMBDateTime&) const = default;

 private:
  int64_t seconds_ = 0;
};

// Formats with a custom date and time pattern of the Korean culture: yyyy yy MM M dd d HH H hh h
// mm m ss s tt dddd ddd, 'quoted' or "quoted" literals and \-escapes; anything else is copied.
std::string TMBFormatDateTime(const TMBDateTime& t, std::string_view pattern);
// The culture's default form, "yyyy-MM-dd tt h:mm:ss".
std::string TMBFormatDateTime(const TMBDateTime& t);
// Full Korean weekday name ("일요일" .. "토요일"), 0 Sunday.
const char* TMBKoreanDayName(int dayOfWeek);

// The device's clock and time zone. Tests set both; the game reads the real ones.
class TMBClock {
 public:
  // Device clock now, seconds since 1970-01-01 00:00 UTC, fractions kept.
  static double GetSystemTime();
  // The server's time minus the device's, taken from each accepted log-in reply.
  static double DeltaToServerTime();
  static void SetDeltaToServerTime(double delta);
  // A moment on the server's clock as the same moment on the device's clock.
  static double GetLocalTime(double serverTime);
  // Now on the server's clock: the device clock plus the server delta.
  static double GetServerTime();

  // The server's current time on the device's wall clock: device clock plus the server delta.
  static TMBDateTime GetServerDateTime();

  // The device's zone (an IANA name). Unknown names fall back to UTC and are logged.
  static void SetDeviceTimeZone(std::string_view zoneName);
  static std::string DeviceTimeZone();
  // An instant (seconds since the epoch, UTC) on the device's wall clock; fractions are dropped.
  static TMBDateTime ToDeviceLocal(double unixSeconds);
  // The device's local date and time now.
  static TMBDateTime LocalNow();

  // Replaces the device clock (nullptr: the real clock again); tests and benchmarks only, the program
  // runs on the real clock.
  static void SetSystemTimeSource(std::function<double()> source);
  // Back to the real clock, the real zone and no server delta.
  static void Reset();
};

}  // namespace tmb
