/*
 * Gives table loaders their common ground: strict parsing of numbers, enums and dates, replaceable
 * sources for folder, clock, zone, random numbers and text, quick reading of whole files, and
 * checks on the parsed XML. A path from TMBTableEnv::FilePath goes to TMBReadTableFile, the buffer
 * it fills can be parsed in place by TMBOpenTableDocument, and rows can then be tested by
 * TMBKeyColumn and TMBCheckRowText before the value getters convert attributes. Parsers throw
 * TMBTableError on bad input, while file reading answers false. The environment is one unlocked
 * object for the process; the folder scope, spare buffer and remembered key belong to a thread.
 */
#include "data/tables/table_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/text.h"
#include "data/tables/column_plan.h"
#include "engine/application.h"
#include "engine/base/text.h"
#include "engine/log.h"
#include "engine/random.h"

namespace tmb {

// ---------------------------------------------------------------------------------------------
// Numbers

namespace table_parse {

// The result is a view into the caller's characters and lives no longer than they do. Blank text
// gives an empty view. The set of blanks is spelled out, so the locale has no influence.
std::string_view Trim(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

// Callers pass the untrimmed text, so the message shows stray blanks too. As this does not return,
// the parsers need no value for the failing path.
[[noreturn]] void Malformed(std::string_view kind, std::string_view text) {
  throw TMBTableError("malformed " + std::string(kind) + " \"" + std::string(text) + "\"");
}

// std::from_chars skips no blanks and takes no leading plus, so both are removed first. It must
// then use up the rest: "12x" stops at the x and is refused, and so are empty text and a number
// too large for T.
template <class T>
T ParseInteger(std::string_view raw, std::string_view kind) {
  std::string_view text = Trim(raw);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would lose its plus and be read as -5.
    if (!text.empty() && text.front() == '-') Malformed(kind, raw);
  }
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) Malformed(kind, raw);
  return value;
}

// Follows the steps of ParseInteger. A number out of T's range, such as "1e50" for a float, is an
// error and does not turn into infinity.
template <class T>
T ParseReal(std::string_view raw, std::string_view kind) {
  std::string_view text = Trim(raw);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') Malformed(kind, raw);
  }
  T value{};
  // Plain decimal with "." only: no hex floats, no "inf" or "nan" spellings accepted by accident.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
      Malformed(kind, raw);
  }
  // The general format takes plain and exponent notation alike: "1.5" and "15e-1" give the same
  // number.
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) Malformed(kind, raw);
  return value;
}

}  // namespace

int32_t Int32(std::string_view text) {
  return ParseInteger<int32_t>(text, "integer");
}
// A quick path for the usual short number, done in one pass without measuring the string. It stops
// after nine digits because 999999999 still fits an int32_t, so the arithmetic cannot overflow.
// The text must not be null.
int32_t Int32(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  int32_t value = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 9) value = value * 10 + (*p++ - '0'), ++digits;
  if (*p == '\0' && digits > 0) return negative ? -value : value;
  // Blanks, a plus, a tenth digit or stray letters end up here. The strict parser starts again
  // from the first character and either accepts the text or throws.
  return Int32(std::string_view(text));
}
int64_t Int64(std::string_view text) {
  return ParseInteger<int64_t>(text, "64-bit integer");
}
double Double(std::string_view text) {
  return ParseReal<double>(text, "number");
}
float Float(std::string_view text) {
  return ParseReal<float>(text, "number");
}

}  // namespace table_parse

// Names must match exactly, with case and blanks. When no name matches, value keeps what it held
// before.
bool TMBTryParseEnumName(std::string_view text, std::initializer_list<TMBEnumName> members, int32_t& value) {
  for (const TMBEnumName& member : members) {
    if (member.name == text) {
      value = member.value;
      return true;
    }
  }
  return false;
}

// Names are tried first. With allowNumbers a number is accepted too and is not compared with the
// members, so "42" gives 42 even if no member has that value; a caller that needs a known member
// has to test the result.
int32_t TMBParseEnum(std::string_view text, std::initializer_list<TMBEnumName> members,
                     std::string_view enumName, bool allowNumbers) {
  int32_t value = 0;
  if (TMBTryParseEnumName(text, members, value)) return value;
  if (allowNumbers) {
    std::string_view trimmed = table_parse::Trim(text);
    if (!trimmed.empty() && (trimmed.front() == '-' || trimmed.front() == '+' ||
                             (trimmed.front() >= '0' && trimmed.front() <= '9'))) {
      // A malformed number such as "3x" is dropped here, so that the error thrown below names the
      // enum instead of an integer.
      try {
        return table_parse::Int32(trimmed);
      } catch (const TMBTableError&) {
      }
    }
  }
  throw TMBTableError("\"" + std::string(text) + "\" is no member of " + std::string(enumName));
}

// ---------------------------------------------------------------------------------------------
// TMBXmlValueGetter

int32_t TMBXmlValueGetter::GetInt32(const pugi::xml_attribute& attribute) {
  // A missing attribute is 0, but one that is present with blank text throws, because the parser
  // refuses empty numbers. The other numeric getters make the same distinction.
  return attribute ? table_parse::Int32(attribute.value()) : 0;
}

int64_t TMBXmlValueGetter::GetLong(const pugi::xml_attribute& attribute) {
  return attribute ? table_parse::Int64(attribute.value()) : 0;
}

double TMBXmlValueGetter::GetDouble(const pugi::xml_attribute& attribute) {
  return attribute ? table_parse::Double(attribute.value()) : 0.0;
}

bool TMBXmlValueGetter::GetBoolean(const pugi::xml_attribute& attribute) {
  // Just the number 1 is true: "1" and "+01" are, "0" and "2" are not, and the word "true" throws
  // since it is no integer.
  return attribute ? table_parse::Int32(attribute.value()) == 1 : false;
}

std::string TMBXmlValueGetter::GetString(const pugi::xml_attribute& attribute) {
  // Makes a copy, so the string stays good after the document and its buffer are gone.
  return attribute ? std::string(attribute.value()) : std::string();
}

int32_t TMBXmlValueGetter::GetInt32(const TMBTableAttribute& attribute) {
  return attribute ? table_parse::Int32(attribute.value()) : 0;
}

bool TMBXmlValueGetter::GetBoolean(const TMBTableAttribute& attribute) {
  return attribute ? table_parse::Int32(attribute.value()) == 1 : false;
}

std::string TMBXmlValueGetter::GetString(const TMBTableAttribute& attribute) {
  return attribute ? std::string(attribute.value()) : std::string();
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day comes last, where it does not shift other months.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // For 1970-01-01 the year is now 1969, with era 4 and yoe 369; doy is 306 and doe 135080, and 4
  // * 146097 + 135080 - 719468 = 0. The -3 wraps round as an unsigned number, and the addition
  // wraps it back.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil; the two must change together. Adding 719468 moves day 0 from
// 1970-01-01 to 0000-03-01, the start of a 400-year era of 146097 days.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. For 1970-01-01 doe is 135080, and (135080 - 92
  // + 3 - 0) / 365 gives 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  // January and February were counted with the year before, so the civil year is one more: 1969
  // becomes 1970 for month 1.
  y += m <= 2;
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the array directly.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits.
bool Digits(std::string_view& text, size_t count, int& value) {
  // The text moves on only when the full count of digits was there, so "7" fails where two digits
  // are wanted. After a failure value may hold a partial number and must not be used.
  if (text.size() < count) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  text.remove_prefix(count);
  return true;
}

bool Expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

// Does no range checks; the fields must already form a real date and time. The result is a clock
// reading with no zone attached to it.
TMBTableDateTime TMBTableDateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                                             int64_t subSecondTicks) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return {kUnixEpochTicks + seconds * kTicksPerSecond + subSecondTicks};
}

TMBTableDateTime TMBTableDateTime::FromUnixTicks(int64_t unixTicks, const TMBTimeZone& zone) {
  // Rounds down to whole seconds, before 1970 too. Plain division would cut toward zero and put
  // one tick before the epoch in second 0 instead of second -1, which could ask the zone about the
  // wrong second.
  const int64_t seconds =
      unixTicks >= 0 ? unixTicks / kTicksPerSecond : -((-unixTicks + kTicksPerSecond - 1) / kTicksPerSecond);
  // The offset is asked for this very instant, so a zone with summer time can answer differently
  // for January and July.
  return {kUnixEpochTicks + unixTicks + zone.OffsetSeconds(seconds) * kTicksPerSecond};
}

// Takes a date, then optionally a time with or without seconds, up to seven fraction digits and a
// zone designator. A designator needs a time before it: "2024-03-01Z" fails.
TMBTableDateTime TMBTableDateTime::Parse(std::string_view raw, const TMBTimeZone& zone) {
  std::string_view text = table_parse::Trim(raw);
  auto fail = [&]() -> TMBTableDateTime {
    throw TMBTableError("malformed date-time \"" + std::string(raw) + "\"");
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t fraction = 0;
  if (!Digits(text, 4, year)) return fail();
  if (text.empty() || (text.front() != '-' && text.front() != '/')) return fail();
  // The first separator is remembered because the second must be the same: "2024/03/01" passes,
  // "2024-03/01" does not.
  const char dateSeparator = text.front();
  text.remove_prefix(1);
  if (!Digits(text, 2, month) || !Expect(text, dateSeparator) || !Digits(text, 2, day)) return fail();
  // The month is tested ahead of the day: || stops at a bad month, so DaysInMonth is not called
  // with an index outside its array.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return fail();
  if (!text.empty()) {
    if (text.front() != ' ' && text.front() != 'T') return fail();
    text.remove_prefix(1);
    if (!Digits(text, 2, hour) || !Expect(text, ':') || !Digits(text, 2, minute)) return fail();
    if (!text.empty() && text.front() == ':') {
      text.remove_prefix(1);
      if (!Digits(text, 2, second)) return fail();
      if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        size_t digits = 0;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
          if (++digits > 7) return fail();
          fraction = fraction * 10 + (text.front() - '0');
          text.remove_prefix(1);
        }
        if (digits == 0) return fail();
        // Scales the fraction to ticks of a seventh decimal place: ".5" is read as 5 with one
        // digit and grows by six zeros to 5000000.
        for (size_t i = digits; i < 7; ++i) fraction *= 10;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return fail();
  }
  TMBTableDateTime local = FromCivil(year, month, day, hour, minute, second, fraction);
  // Without a designator the text already is the wall-clock reading wanted, and the zone is not
  // consulted.
  if (text.empty()) return local;
  // A zone designator: the text names a UTC instant.
  int64_t designatorOffset = 0;
  if (text == "Z") {
    text.remove_prefix(1);
  } else if (text.front() == '+' || text.front() == '-') {
    const int sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
    int oh = 0, om = 0;
    if (!Digits(text, 2, oh) || !Expect(text, ':') || !Digits(text, 2, om) || !text.empty() || oh > 14 ||
        om > 59)
      return fail();
    designatorOffset = sign * (oh * 3600 + om * 60);
  } else {
    return fail();
  }
  // Takes the designator off to reach UTC, then adds the table zone's offset. "10:00+02:00" is
  // 08:00 UTC, and in a zone nine hours ahead the result reads 17:00.
  const int64_t unixTicks = local.ticks - kUnixEpochTicks - designatorOffset * kTicksPerSecond;
  return FromUnixTicks(unixTicks, zone);
}

std::string TMBTableDateTime::ToString() const {
  const int64_t unixTicks = ticks - kUnixEpochTicks;
  int64_t seconds = unixTicks / kTicksPerSecond;
  int64_t sub = unixTicks % kTicksPerSecond;
  // Division cuts toward zero, so times before 1970 leave negative remainders; here and for the
  // days below, one unit is borrowed. One tick before the epoch becomes 1969-12-31
  // 23:59:59.9999999.
  if (sub < 0) {
    sub += kTicksPerSecond;
    --seconds;
  }
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02d:%02d:%02d.%07lld", static_cast<long long>(y), m,
                d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60), static_cast<long long>(sub));
  return buffer;
}

int64_t TMBDeviceTimeZone::OffsetSeconds(int64_t unixSeconds) const {
  // Reads the device's local clock fields as if they were UTC seconds and subtracts the real ones:
  // a device two hours ahead gives 7200.
  return TMBClock::ToDeviceLocal(static_cast<double>(unixSeconds)).CivilSeconds() - unixSeconds;
}

bool TMBIsInSaleWindow(TMBTableDateTime start, TMBTableDateTime end, TMBTableDateTime now) {
  // A bound that is not set leaves its side open. Set bounds belong to the window, so a sale is
  // still on at exactly its end time.
  if (start.IsSet() && now < start) return false;
  if (end.IsSet() && end < now) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Environment

namespace {

// An empty member means that no replacement was set, and the TMBTableEnv method that reads it uses
// its built-in source.
struct TableEnvState {
  std::optional<std::string> folder;
  std::shared_ptr<const TMBTimeZone> zone;
  TMBTableEnv::ServerTimeSource serverTime;
  TMBTableEnv::RandomSource random;
  TMBTableEnv::TextLookup text;
};

TableEnvState& EnvState() {
  // Built on first use, so it is ready even when a static object elsewhere asks for it during
  // startup. Later access takes no lock, so setters must not run while other threads read.
  static TableEnvState state;
  return state;
}

}  // namespace

void TMBTableEnv::SetDataFolder(std::string folder) {
  EnvState().folder = std::move(folder);
}

std::string TMBTableEnv::DataFolder() {
  if (EnvState().folder) return *EnvState().folder;
  return engine::Application::PersistentDataPath().string();
}

std::string TMBTableEnv::FilePath(std::string_view fileName) {
  // In one block: the folder's copy grown by the name took two for every table file.
  const std::optional<std::string>& set = EnvState().folder;
  std::string persistent;
  if (!set) persistent = DataFolder();
  const std::string& folder = set ? *set : persistent;
  std::string path;
  path.reserve(folder.size() + 1 + fileName.size());
  path += folder;
  // Adds a slash just when one is needed: "/d" and "/d/" both lead to "/d/A.xml". A folder set to
  // empty text leaves the bare file name, a path relative to the working directory.
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName;
  return path;
}

void TMBTableEnv::SetTimeZone(std::shared_ptr<const TMBTimeZone> zone) {
  EnvState().zone = std::move(zone);
}

// The reference points at the zone held in the shared state, so it must not be kept over a call of
// SetTimeZone or Reset.
const TMBTimeZone& TMBTableEnv::TimeZone() {
  static const TMBDeviceTimeZone device;
  return EnvState().zone ? *EnvState().zone : device;
}

void TMBTableEnv::SetServerTimeSource(ServerTimeSource source) {
  EnvState().serverTime = std::move(source);
}

// A replaced source must deliver ticks since 1970 in UTC, not seconds; the built-in clock's
// seconds are scaled to match. The result is in the table zone, ready to compare with parsed
// dates.
TMBTableDateTime TMBTableEnv::ServerDateTime() {
  int64_t unixTicks;
  if (EnvState().serverTime) {
    unixTicks = EnvState().serverTime();
  } else {
    const double serverSeconds = TMBClock::GetServerTime();
    unixTicks = static_cast<int64_t>(
        std::floor(serverSeconds * static_cast<double>(TMBTableDateTime::kTicksPerSecond)));
  }
  return TMBTableDateTime::FromUnixTicks(unixTicks, TimeZone());
}

void TMBTableEnv::SetRandomSource(RandomSource source) {
  EnvState().random = std::move(source);
}

float TMBTableEnv::RandomUnit() {
  if (EnvState().random) return EnvState().random();
  return engine::Random::Value();
}

void TMBTableEnv::SetTextLookup(TextLookup lookup) {
  EnvState().text = std::move(lookup);
}

std::string TMBTableEnv::LocalizedText(std::string_view key) {
  if (EnvState().text) return EnvState().text(key);
  return TMBLocalization::Get(key);
}

// Puts back the built-in folder, zone, clock, random numbers and text lookup in one assignment, so
// a member added to the state is covered too.
void TMBTableEnv::Reset() {
  EnvState() = TableEnvState{};
}

// ---------------------------------------------------------------------------------------------
// Files and documents

bool TMBTableFileExists(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts as existing, while a directory
  // does not.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// The innermost scope of this thread. Scopes form a chain through outer_, so they must end in
// reverse order of their creation and on the thread that made them.
thread_local TMBTableFolderScope* currentFolderScope = nullptr;

}  // namespace

TMBTableFolderScope::TMBTableFolderScope(const std::string& folder) : outer_(currentFolderScope) {
  if (!folder.empty()) {
    prefix_ = folder.back() == '/' ? folder : folder + '/';
    // Holding the folder open lets Open() name files relative to it, without walking the whole
    // path for each one. If this fails, folder_ is negative and Open() uses full paths.
    folder_ = ::open(prefix_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  currentFolderScope = this;
}

TMBTableFolderScope::~TMBTableFolderScope() {
  if (folder_ >= 0) ::close(folder_);
  currentFolderScope = outer_;
}

int TMBTableFolderScope::Open(const std::string& path) {
  // Considers the innermost scope alone, and just for files directly in its folder. With prefix
  // "/d/", "/d/A.xml" is opened as "A.xml", while "/d/x/A.xml" goes through the plain open below.
  const TMBTableFolderScope* scope = currentFolderScope;
  if (scope != nullptr && scope->folder_ >= 0 && path.size() > scope->prefix_.size() &&
      path.compare(0, scope->prefix_.size(), scope->prefix_) == 0 &&
      path.find('/', scope->prefix_.size()) == std::string::npos)
    return ::openat(scope->folder_, path.c_str() + scope->prefix_.size(), O_RDONLY | O_CLOEXEC);
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

namespace {

// Reads the file at `path` into `room`: the bytes read, fewer when the file shrank while being read (it is
// taken as it is now), or -1 when it is missing or cannot be read. `room.Offer()` is what the room holds
// already, `room.Resize(n)` makes it n bytes, keeping those before. Most table files fit what the room
// holds from the file before, so they are read until their end without asking the file's size, a call
// that cost more than the read that finds the end; a file that outgrows the room is asked, and refused
// when it is not a regular file (a device reads on without end).
template <class Room>
ssize_t ReadWholeTableFile(const std::string& path, Room&& room) {
  const int fd = TMBTableFolderScope::Open(path);
  if (fd < 0) {
    // Empties the room, so that a reader who overlooks the -1 does not find the text of an earlier
    // file there.
    room.Resize(0);
    return -1;
  }
  size_t limit = room.Offer(), at = 0;
  bool sized = false, failed = false;
  room.Resize(limit);
  for (;;) {
    // With 100 bytes offered and a file of 500, the first read fills the 100, the size is asked
    // and the room grown, and the next read brings 400. Filling the room a second time ends the
    // loop, so bytes appended after the size was asked are not read.
    if (at == limit) {
      if (sized) break;
      struct stat info {};
      if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        failed = true;
        break;
      }
      sized = true;
      // The maximum keeps the bytes already read if the file has shrunk below them in the
      // meantime.
      limit = std::max(at, static_cast<size_t>(info.st_size));
      if (at == limit) break;
      room.Resize(limit);
    }
    const ssize_t n = ::read(fd, room.data() + at, limit - at);
    // A signal interrupted the read before it delivered anything; that is no failure, and the read
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts the room down to what was read, since it was made as large as the offer and may hold old
  // bytes after the text.
  room.Resize(failed ? 0 : at);
  return failed ? -1 : static_cast<ssize_t>(at);
}

bool StartsWithByteOrderMark(std::string_view text) {
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
         static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

// A thread's last table text room, kept for the next file: a load reads some thirty files one after
// another, each into a block of its own that was freed at once. Only rooms up to kSpareLimit are kept.
struct SpareTextRoom {
  static constexpr size_t kSpareLimit = 256 * 1024;
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
  // Takes `room` when it is within the limit and larger than the one kept.
  void Keep(std::unique_ptr<char[]>& room, size_t roomCapacity) {
    // Refusing smaller blocks keeps the largest one seen within the limit, so a short file does
    // not displace a block that would fit the next long one.
    if (!room || roomCapacity > kSpareLimit || roomCapacity <= capacity) return;
    bytes = std::move(room);
    capacity = roomCapacity;
  }
};
thread_local SpareTextRoom spareTextRoom;

}  // namespace

TMBTableText::~TMBTableText() {
  // Hands the block on instead of freeing it, which lets the next text on this thread start with
  // room to spare.
  spareTextRoom.Keep(bytes_, capacity_);
}

// Provides size bytes and one more for the closing zero. The old contents survive only if the
// present block is large enough; a swapped-in block holds unrelated bytes.
void TMBTableText::Allocate(size_t size) {
  SpareTextRoom& spare = spareTextRoom;
  if (capacity_ < size + 1 && spare.capacity >= size + 1) {
    bytes_ = std::move(spare.bytes);
    // The spare's capacity must drop to 0 along with its block, or a later text would count on a
    // block that is gone.
    capacity_ = std::exchange(spare.capacity, 0);
  } else if (capacity_ < size + 1) {
    bytes_ = std::make_unique_for_overwrite<char[]>(size + 1);
    capacity_ = size + 1;
  }
  size_ = size;
  bytes_[size] = '\0';
}

size_t TMBTableText::Offer() const {
  const size_t room = std::max(capacity_, spareTextRoom.capacity);
  // One byte is held back for the closing zero: a block of 1024 offers 1023, which Allocate can
  // serve without new memory.
  return room > 0 ? room - 1 : 0;
}

void TMBTableText::Resize(size_t size) {
  // Lets a missing file leave an unused text without a block.
  if (size == 0 && !bytes_) return;
  // Allocate is enough when the block has room or when there are no bytes to keep; otherwise the
  // part read so far has to be copied to a larger block.
  if (capacity_ >= size + 1 || size_ == 0) {
    Allocate(size);
    return;
  }
  auto bigger = std::make_unique_for_overwrite<char[]>(size + 1);
  std::memcpy(bigger.get(), bytes_.get(), size_);
  spareTextRoom.Keep(bytes_, capacity_);
  bytes_ = std::move(bigger);
  capacity_ = size + 1;
  size_ = size;
  bytes_[size] = '\0';
}

bool TMBReadTableFile(const std::string& path, std::string& text) {
  struct Room {
    std::string& text;
    // Offers the capacity left from earlier use, so a string used again for file after file can
    // skip asking for the size.
    size_t Offer() const { return text.capacity(); }
    void Resize(size_t size) { text.resize(size); }
    char* data() { return text.data(); }
  };
  text.clear();
  if (ReadWholeTableFile(path, Room{text}) < 0) return false;
  // The mark is three bytes, EF BB BF, and would otherwise stand as text in front of the first
  // tag.
  if (StartsWithByteOrderMark(text)) text.erase(0, 3);
  return true;
}

bool TMBReadTableFile(const std::string& path, TMBTableText& text) {
  if (ReadWholeTableFile(path, text) < 0) return false;
  if (StartsWithByteOrderMark(text.view())) text.DropFront(3);
  return true;
}

void TMBKeyColumn::Refuse(size_t rowNumber) {
  ++refused_;
  TMBReportRefusedRow(fileName_, rowNumber, std::string("row without its key \"") + column_ + "\"");
}

// Asks whether the key is there, not whether it has a value: a row with an empty key is admitted.
// Without a key column set, rows pass untested.
bool TMBKeyColumn::Admits(const pugi::xml_node& row, size_t rowNumber) {
  if (!column_ || row.attribute(column_)) return true;
  Refuse(rowNumber);
  return false;
}

bool TMBKeyColumn::Admits(const TMBTableRow& row, size_t rowNumber) {
  if (Holds(row)) return true;
  Refuse(rowNumber);
  return false;
}

bool TMBKeyColumn::Holds(const TMBTableRow& row) {
  // Rows of one shape have the same columns, so after one of them has shown the key, the rest pass
  // on this comparison. Shape 0 is kept out because it identifies no shape.
  if (!column_ || (row.shape() != 0 && row.shape() == checkedShape_)) return true;
  // Once a row of the walk was looked through by name, the key's name id tells it in rows of other
  // shapes (of other orders, say).
  struct KnownKey {
    const char* column = nullptr;
    uint64_t walk = 0;
    uint32_t id = 0;
  };
  thread_local KnownKey known;
  const uint32_t* ids = TMBRowNameIds(row.shape());
  // An id counts within its own walk, so both the walk and the column must match. Columns are
  // compared by address; the same name at another address just takes the slower search by name.
  if (ids != nullptr && known.column == column_ && known.walk == TMBRowShapeWalk(row.shape())) {
    for (size_t k = 0; k < row.size(); ++k)
      if (ids[k] == known.id) {
        checkedShape_ = row.shape();
        return true;
      }
    return false;
  }
  size_t k = 0;
  for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute(), ++k)
    if (std::strcmp(a.name(), column_) == 0) {
      checkedShape_ = row.shape();
      // Remembered for the thread, so that the next shape of this walk can be tested by comparing
      // numbers instead of strings.
      if (ids != nullptr) known = {column_, TMBRowShapeWalk(row.shape()), ids[k]};
      return true;
    }
  return false;
}

void TMBReportRefusedRow(std::string_view fileName, size_t row, std::string_view reason) {
  std::string message = "data table ";
  message += fileName;
  message += ": row ";
  message += std::to_string(row);
  message += ": ";
  message += reason;
  message += "; the row is left out";
  engine::Log::Error(message);
}

void TMBReportTableFailure(std::string_view fileName, size_t row, std::string_view reason, size_t rowsKept) {
  std::string message = "data table ";
  message += fileName;
  // Row 0 stands for a failure that belongs to no row, such as a malformed document, and the
  // message then leaves the row out.
  if (row > 0) {
    message += ": row ";
    message += std::to_string(row);
  }
  message += ": ";
  message += reason;
  message += "; loading stopped, ";
  message += std::to_string(rowsKept);
  message += " rows kept";
  engine::Log::Error(message);
}

// Returns the single root element or throws TMBTableError. The buffer is changed by parsing, and
// the document's strings point into it, so it must stay alive and unmoved as long as the document
// is used.
pugi::xml_node TMBOpenTableDocument(pugi::xml_document& document, char* data, size_t size) {
  // parse_doctype keeps the declaration as a node so that it can be refused; pugixml itself never
  // reads an external subset or expands a declared entity.
  // parse_fragment keeps text outside the root as nodes, so that it can be refused below.
  const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_fragment;
  pugi::xml_parse_result parsed = document.load_buffer_inplace(data, size, options, pugi::encoding_utf8);
  if (!parsed) {
    throw TMBTableError(std::string("malformed XML: ") + parsed.description() + " at offset " +
                        std::to_string(parsed.offset));
  }
  // Runs ahead of the search for the root, so a type declaration is refused with its own message
  // whatever else is wrong.
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_doctype) throw TMBTableError("document type declaration refused");
  }
  // pugixml reads on past the first root element; a table file is one document.
  pugi::xml_node root;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element) {
      if (root) throw TMBTableError(std::string("a second root element <") + node.name() + ">");
      root = node;
    } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      // Blanks and line breaks round the root are normal and pass; other characters mean a damaged
      // file or two files run together.
      if (!table_parse::Trim(node.value()).empty()) throw TMBTableError("text outside the root element");
    }
  }
  if (!root) throw TMBTableError("no root element");
  return root;
}

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, and no NUL (a value would
// end early there).
bool Utf8Valid(std::string_view text) {
  const char* s = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Plain ASCII eight bytes at a time.
    while (i + 8 <= n) {
      // Copied with memcpy because the text may start at an address that is not aligned for a
      // 64-bit read.
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      // The mask picks the top bit of each of the eight bytes, which plain ASCII never sets. One
      // set bit sends the word to the step-by-step part, and the quick loop is tried again after
      // the next character.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '\0') return false;  // a value would end early; the rows say how
      ++i;
      continue;
    }
    // Checks one sequence of several bytes and gives the place after it, or null if it is broken
    // or cut off by the end of the text.
    const char* past = base::PastUtf8Sequence(s + i, s + n);
    if (past == nullptr) return false;
    i = static_cast<size_t>(past - s);
  }
  return true;
}

}  // namespace

// Throws at the first bad value and names its attribute, so the caller can report the row. It goes
// down into nested elements by calling itself, as deep as the row is nested.
void TMBCheckRowText(const pugi::xml_node& row) {
  for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
    if (!Utf8Valid(a.value()))
      throw TMBTableError(std::string("invalid UTF-8 in attribute \"") + a.name() + "\"");
  }
  for (pugi::xml_node child = row.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) TMBCheckRowText(child);
}

}  // namespace tmb
