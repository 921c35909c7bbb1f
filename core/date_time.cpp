/*
 * Splits, builds and formats zone-less calendar times, and turns instants from an adjustable clock
 * into them. A calendar time is one count of seconds, broken into date and time of day on demand.
 * The clock functions share one mutex-guarded state holding the time source, server delta and
 * zone. Server time is the system time plus the delta, and ToDeviceLocal then adds the zone's
 * offset. The mutex is not recursive, so no function may call another locking one while holding
 * it.
 */
#include "core/date_time.h"

#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "engine/log.h"

namespace tmb {

namespace {

using Seconds = std::chrono::seconds;

date::local_seconds ToLocal(int64_t s) {
  return date::local_seconds{Seconds{s}};
}

struct CivilParts {
  date::year_month_day ymd;
  date::hh_mm_ss<Seconds> tod;
};

// Flooring to the day rounds towards the past, which keeps the time of day non-negative before
// 1970: -1 becomes 1969-12-31 23:59:59.
CivilParts Split(int64_t s) {
  auto tp = ToLocal(s);
  auto day = date::floor<date::days>(tp);
  return {date::year_month_day{day}, date::hh_mm_ss<Seconds>{tp - day}};
}

// Both tables start at Sunday to match the index from DayOfWeek.
const char* const kDayNames[] = {"일요일", "월요일", "화요일", "수요일", "목요일", "금요일", "토요일"};
const char* const kShortDayNames[] = {"일", "월", "화", "수", "목", "금", "토"};

// The width is a minimum filled with zeros: 5 at width 2 gives "05", while 2024 at width 3 stays
// "2024".
void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%0*d", width, value);
  out += buf;
}

// The mutex guards all the other fields. An empty source means the real clock, and an empty
// zoneName means the zone has not been chosen yet.
struct ClockState {
  std::mutex mutex;
  std::function<double()> source;
  double delta = 0.0;
  const date::time_zone* zone = nullptr;
  std::string zoneName;
  // The zone's last answer and the span of instants it holds for (the zone's own look-up builds a
  // record with its abbreviation each time: most of turning a table's dates into local time).
  const date::time_zone* spanZone = nullptr;
  // The span includes its begin and excludes its end; the initial zeros hold no instant, so the
  // first conversion does a look-up.
  int64_t spanBegin = 0, spanEnd = 0, spanOffset = 0;
};

ClockState& TheClockState() {
  static ClockState state;
  return state;
}

// Tries the system's zone, then the UTC entry of the zone data. A null result stands for UTC
// without zone data, which ToDeviceLocal treats as offset zero.
const date::time_zone* DefaultZone(std::string& name) {
  try {
    const date::time_zone* z = date::current_zone();
    name = std::string(z->name());
    return z;
  } catch (const std::exception&) {
  }
  try {
    const date::time_zone* z = date::locate_zone("UTC");
    name = "UTC";
    return z;
  } catch (const std::exception&) {
  }
  name = "UTC";
  return nullptr;
}

}  // namespace

TMBDateTime TMBDateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
  auto d = date::local_days{date::year{year} / date::month{static_cast<unsigned>(month)} /
                            date::day{static_cast<unsigned>(day)}};
  // Time parts are added as durations, so they carry over: hour 24 on 31 January gives midnight on
  // 1 February.
  auto tp = d + std::chrono::hours{hour} + std::chrono::minutes{minute} + Seconds{second};
  return FromCivilSeconds(tp.time_since_epoch().count());
}

TMBDateTime TMBDateTime::MinValue() {
  return FromCivilSeconds(kFirstCivilSecond);
}

int TMBDateTime::Year() const {
  return static_cast<int>(Split(seconds_).ymd.year());
}
int TMBDateTime::Month() const {
  return static_cast<int>(static_cast<unsigned>(Split(seconds_).ymd.month()));
}
int TMBDateTime::Day() const {
  return static_cast<int>(static_cast<unsigned>(Split(seconds_).ymd.day()));
}
int TMBDateTime::Hour() const {
  return static_cast<int>(Split(seconds_).tod.hours().count());
}
int TMBDateTime::Minute() const {
  return static_cast<int>(Split(seconds_).tod.minutes().count());
}
int TMBDateTime::Second() const {
  return static_cast<int>(Split(seconds_).tod.seconds().count());
}
int TMBDateTime::DayOfWeek() const {
  return static_cast<int>(date::weekday{date::floor<date::days>(ToLocal(seconds_))}.c_encoding());
}
bool TMBDateTime::SameDay(const TMBDateTime& o) const {
  return date::floor<date::days>(ToLocal(seconds_)) == date::floor<date::days>(ToLocal(o.seconds_));
}

// The double remainder wraps any number into 0 to 6, negatives included: -1 gives 6, Saturday, and
// 7 gives 0, Sunday.
const char* TMBKoreanDayName(int dayOfWeek) {
  return kDayNames[((dayOfWeek % 7) + 7) % 7];
}

// Walks the pattern by runs of one repeated character, whose length picks the form. With
// "yyyy-MM-dd tt h:mm:ss", 14:07:09 on 5 March 2024 gives "2024-03-05 오후 2:07:09".
std::string TMBFormatDateTime(const TMBDateTime& t, std::string_view p) {
  std::string out;
  const CivilParts parts = Split(t.CivilSeconds());
  const int year = static_cast<int>(parts.ymd.year());
  const int month = static_cast<int>(static_cast<unsigned>(parts.ymd.month()));
  const int day = static_cast<int>(static_cast<unsigned>(parts.ymd.day()));
  const int hour = static_cast<int>(parts.tod.hours().count());
  const int minute = static_cast<int>(parts.tod.minutes().count());
  const int second = static_cast<int>(parts.tod.seconds().count());
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    switch (c) {
      case 'y':
        // One or two letters take the year within its century: 2005 gives "5" for y and "05" for
        // yy.
        if (run <= 2)
          AppendNumber(out, year % 100, static_cast<int>(run));
        else
          AppendNumber(out, year, static_cast<int>(run));
        break;
      case 'M':
        AppendNumber(out, month, run >= 2 ? 2 : 1);
        break;
      case 'd':
        if (run >= 4)
          out += kDayNames[t.DayOfWeek()];
        else if (run == 3)
          out += kShortDayNames[t.DayOfWeek()];
        else
          AppendNumber(out, day, static_cast<int>(run));
        break;
      case 'H':
        AppendNumber(out, hour, run >= 2 ? 2 : 1);
        break;
      case 'h':
        // The twelve-hour clock has no zero: hours 0 and 12 both show 12, and 13 shows 1.
        AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, run >= 2 ? 2 : 1);
        break;
      case 'm':
        AppendNumber(out, minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        AppendNumber(out, second, run >= 2 ? 2 : 1);
        break;
      case 't':
        out += hour < 12 ? "오전" : "오후";
        break;
      case '\'':
      case '"': {
        // The search starts right after the opening quote, not after the run, so two adjacent
        // quotes form an empty literal. An unclosed quote takes the rest of the pattern.
        size_t end = p.find(c, i + 1);
        if (end == std::string_view::npos) end = p.size();
        out.append(p.substr(i + 1, end - i - 1));
        i = end + 1;
        // The index already stands past the literal, so the shared step by run at the loop's end
        // must be skipped.
        continue;
      }
      case '\\':
        // A backslash that ends the pattern adds nothing.
        if (i + 1 < p.size()) out += p[i + 1];
        i += 2;
        continue;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

std::string TMBFormatDateTime(const TMBDateTime& t) {
  return TMBFormatDateTime(t, "yyyy-MM-dd tt h:mm:ss");
}

double TMBClock::GetSystemTime() {
  std::function<double()> source;
  {
    std::lock_guard lock(TheClockState().mutex);
    // Copied under the lock but called outside it, so a source that itself uses TMBClock does not
    // deadlock.
    source = TheClockState().source;
  }
  if (source) return source();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double TMBClock::DeltaToServerTime() {
  std::lock_guard lock(TheClockState().mutex);
  return TheClockState().delta;
}

void TMBClock::SetDeltaToServerTime(double delta) {
  std::lock_guard lock(TheClockState().mutex);
  TheClockState().delta = delta;
}

double TMBClock::GetLocalTime(double serverTime) {
  // The delta is server minus device: with a delta of 5, server time 1000 is device time 995.
  return serverTime - DeltaToServerTime();
}

void TMBClock::SetDeviceTimeZone(std::string_view zoneName) {
  const date::time_zone* zone = nullptr;
  try {
    // locate_zone throws for an unknown name, which leaves zone null.
    zone = date::locate_zone(zoneName);
  } catch (const std::exception&) {
    engine::Log::Warning("Unknown time zone '" + std::string(zoneName) + "'; using UTC");
  }
  std::lock_guard lock(TheClockState().mutex);
  if (zone) {
    TheClockState().zone = zone;
    TheClockState().zoneName = std::string(zoneName);
  } else {
    TheClockState().zone = nullptr;
    // The name must not stay empty, or the next use would detect the system's zone in place of
    // UTC.
    TheClockState().zoneName = "UTC";
  }
}

std::string TMBClock::DeviceTimeZone() {
  std::lock_guard lock(TheClockState().mutex);
  // Detection waits for the first use and stores the name, so later calls skip it.
  if (TheClockState().zoneName.empty()) TheClockState().zone = DefaultZone(TheClockState().zoneName);
  return TheClockState().zoneName;
}

TMBDateTime TMBClock::ToDeviceLocal(double unixSeconds) {
  // Floor, unlike a plain cast, also rounds down before the epoch: -0.5 becomes -1.
  const auto seconds = static_cast<int64_t>(std::floor(unixSeconds));
  ClockState& state = TheClockState();
  std::lock_guard lock(state.mutex);
  if (state.zoneName.empty()) state.zone = DefaultZone(state.zoneName);
  const date::time_zone* zone = state.zone;
  if (!zone) return TMBDateTime::FromCivilSeconds(seconds);
  // An offset holds between two zone changes, so a look-up is needed only for another zone or an
  // instant outside the span. With an offset of 32400, instant 0 shows as 09:00.
  if (zone != state.spanZone || seconds < state.spanBegin || seconds >= state.spanEnd) {
    const date::sys_info info = zone->get_info(date::sys_seconds{Seconds{seconds}});
    state.spanZone = zone;
    state.spanBegin = info.begin.time_since_epoch().count();
    state.spanEnd = info.end.time_since_epoch().count();
    state.spanOffset = info.offset.count();
  }
  return TMBDateTime::FromCivilSeconds(seconds + state.spanOffset);
}

double TMBClock::GetServerTime() {
  return GetSystemTime() + DeltaToServerTime();
}

TMBDateTime TMBClock::GetServerDateTime() {
  return ToDeviceLocal(GetServerTime());
}

TMBDateTime TMBClock::LocalNow() {
  return ToDeviceLocal(GetSystemTime());
}

void TMBClock::SetSystemTimeSource(std::function<double()> source) {
  std::lock_guard lock(TheClockState().mutex);
  TheClockState().source = std::move(source);
}

void TMBClock::Reset() {
  std::lock_guard lock(TheClockState().mutex);
  TheClockState().source = nullptr;
  TheClockState().delta = 0.0;
  TheClockState().zone = nullptr;
  // Clearing the name triggers zone detection on the next use. The cached span can stay, since
  // ToDeviceLocal checks its zone before relying on it.
  TheClockState().zoneName.clear();
}

}  // namespace tmb
