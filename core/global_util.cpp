/*
 * Turns server times, birth dates, numbers and player-written text into what the game displays,
 * judges names and chat against forbidden words, and keeps sets of strings in the stored settings.
 * Questions about a server time start from Elapsed, which bounds the value first; LocalMoment
 * turns that difference into a calendar date for formatting and same-day tests. The filters
 * convert UTF-8 to UTF-16 to judge characters, then convert back to search for words. A string set
 * has no copy in memory: a change reads the whole stored text, splits it, edits the list, joins it
 * and writes it back.
 */
#include "core/global_util.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/text.h"
#include "core/unicode_classes.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace tmb {

// ---- time, date and duration ----

std::string TMBGlobalUtil::MakeTimeString(int32_t s) {
  // Each remainder feeds the next smaller unit, and units below the two shown are dropped. 90061
  // gives 1 day, 1 hour, 1 minute and 1 second and shows day and hour. 3605 gives 1 hour, 0
  // minutes and 5 seconds and shows the hour alone, because only the next smaller unit is looked
  // at.
  const int32_t days = s / dayInSecond;
  const int32_t r = s % dayInSecond;
  const int32_t hours = r / hourInSecond;
  const int32_t minutes = (r % hourInSecond) / minInSecond;
  const int32_t seconds = (r % hourInSecond) % minInSecond;
  if (days >= 1) {
    if (hours > 0) return TMBLocalizedFormat("@RemainTimeOverDayWithHour", days, hours);
    return TMBLocalizedFormat("@RemainTimeOverDay", days);
  }
  if (hours >= 1) {
    if (minutes > 0) return TMBLocalizedFormat("@RemainTimeOverHourWithMin", hours, minutes);
    return TMBLocalizedFormat("@RemainTimeOverHour", hours);
  }
  if (minutes >= 1) {
    if (seconds > 0) return TMBLocalizedFormat("@RemainTimeOverMinWithSec", minutes, seconds);
    return TMBLocalizedFormat("@RemainTimeOverMin", minutes);
  }
  return TMBLocalizedFormat("@RemainTimeUnderMin", seconds);
}

int32_t TMBGlobalUtil::Now() {
  return static_cast<int32_t>(std::nearbyint(TMBClock::GetSystemTime()));
}

namespace {

// A moment a reply carries, held to the calendar's years 1 to 9999 so that every count of seconds
// from it is a whole number a date holds; one that is no number reads as none, as a time left out.
double CalendarMoment(double t) {
  constexpr auto kFirst = static_cast<double>(TMBDateTime::kFirstCivilSecond);
  constexpr auto kLast = static_cast<double>(TMBDateTime::kLastCivilSecond);
  // The NaN test has to come first: clamp compares, each comparison with NaN is false, and NaN
  // would pass through to the int64_t casts below, where converting it is undefined.
  return std::isnan(t) ? 0.0 : std::clamp(t, kFirst, kLast);
}

}  // namespace

double TMBGlobalUtil::Elapsed(double serverTime) {
  return TMBClock::GetSystemTime() - TMBClock::GetLocalTime(CalendarMoment(serverTime));
}

// Steps back from the local clock by the elapsed seconds instead of converting the server time
// itself. The fraction is cut towards zero: 90.7 seconds elapsed gives now minus 90 seconds, and
// -30.5, a future time, gives now plus 30.
TMBDateTime TMBGlobalUtil::LocalMoment(double serverTime) {
  const auto elapsed = static_cast<int64_t>(std::trunc(Elapsed(serverTime)));
  return TMBClock::LocalNow().AddSeconds(-elapsed);
}

std::string TMBGlobalUtil::GetTime(double serverTime, std::string_view dateFormat) {
  // A format given as a key ("@GemFruit_NotiMailTimeFormat") is looked up first.
  return TMBFormatDateTime(LocalMoment(serverTime), TMBLocalization::Get(dateFormat));
}

std::string TMBGlobalUtil::GetDayOfWeek(double serverTime) {
  return TMBKoreanDayName(LocalMoment(serverTime).DayOfWeek());
}

// Compares calendar days, not a span of 24 hours: at 00:01 a moment of 23:59 the evening before is
// already another day.
bool TMBGlobalUtil::DayCompareWithNow(double serverTime) {
  return LocalMoment(serverTime).SameDay(TMBClock::LocalNow());
}

bool TMBGlobalUtil::HourCompareWithNow(double serverTime, int32_t hours) {
  // Strictly more than the given hours must have passed: with hours 1, 3600 seconds is false and
  // 3601 is true. The product is widened first, since in 32 bits it would overflow from 596524
  // hours on.
  return static_cast<int64_t>(hours) * hourInSecond < static_cast<int64_t>(std::trunc(Elapsed(serverTime)));
}

bool TMBGlobalUtil::WeekCompareWithNow(double serverTime) {
  // 604800 is 7 x 86400. With the fraction cut off, the answer turns true at 604801 whole seconds.
  return static_cast<int64_t>(std::trunc(Elapsed(serverTime))) > 604800;
}

std::string TMBGlobalUtil::GetLastDay(double serverTime) {
  // Counts full periods of 86400 seconds, not changes of date: 172799 seconds is still 1 day.
  const auto days = static_cast<int64_t>(std::trunc(Elapsed(serverTime))) / dayInSecond;
  return TMBLocalizedFormat("@LastDay", days);
}

std::string TMBGlobalUtil::GetExpiredTimeString(double expireTime) {
  // The remaining seconds are measured against the system clock and then added to the local clock,
  // so the text shows a local date. A time already past gives a negative remainder and thus a past
  // date.
  const auto remain =
      static_cast<int64_t>(std::trunc(CalendarMoment(expireTime) - TMBClock::GetSystemTime()));
  return TMBLocalizedFormat("@Gift_ExpireTimeFormat", TMBClock::LocalNow().AddSeconds(remain));
}

std::string TMBGlobalUtil::GetEndTimeString(const TMBDateTime& endTime) {
  return TMBLocalizedFormat("@Shop_EndTimeFormat", endTime);
}

// Adds a fixed nine hours (32400 seconds), whatever zone the device is set to.
double TMBGlobalUtil::ConvertToLocalTime(double time) {
  return time + TimeZoneSeconds;
}

int64_t TMBGlobalUtil::ConvertToTimestamp(const TMBDateTime& time) {
  return time.CivilSeconds();
}

namespace {

// The month must be 1 to 12, as it indexes the table; IsBirthDate tests that first. Century years
// are leap years only when divisible by 400: February has 29 days in 2000 and 28 in 1900.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

// A date number YYYYMMDD that names a real day, not after today.
bool IsBirthDate(int32_t b) {
  // The lower bound makes the year at least 1 and the upper one keeps it to four digits. The later
  // steps run only while valid holds, so DaysInMonth never sees a month outside its table.
  // 20230229 passes the range tests and fails here because February 2023 has 28 days.
  bool valid = b >= 10000 && b <= 99999999;
  const int day = b % 100;
  const int mmdd = b % 10000;
  valid = valid && day >= 1 && mmdd >= 100 && mmdd <= 1299;
  if (valid) {
    const int year = b / 10000;
    const int month = mmdd / 100;
    valid = month >= 1 && month <= 12 && day <= DaysInMonth(year, month);
  }
  if (valid) {
    const TMBDateTime today = TMBClock::LocalNow();
    // Today is put in the same YYYYMMDD form, whose numeric order is date order, so one comparison
    // is enough. A birth date of today is accepted.
    const int64_t todayNumber =
        static_cast<int64_t>(today.Year()) * 10000 + today.Month() * 100 + today.Day();
    valid = todayNumber >= b;
  }
  return valid;
}

}  // namespace

// A marked number such as 119990215 becomes 19990215 before it is checked. The validity check must
// precede FromCivil, so that only real dates are built.
int32_t TMBGlobalUtil::GetAgeFromBirth(int32_t b) {
  // The hidden-age marker is not part of the date; a value that names no day has no age.
  if (b >= 100000000 && b <= 199999999) b -= 100000000;
  if (!IsBirthDate(b)) return 0;
  const int year = (b / 10000) % 10000;
  const int month = (b % 10000) / 100;
  const int day = b % 100;
  const TMBDateTime birth = TMBDateTime::FromCivil(year, month, day);
  const int64_t hours = (TMBClock::LocalNow().CivilSeconds() - birth.CivilSeconds()) / hourInSecond;
  // 8760 hours are 365 days, and the division drops the unfinished year: 7300 days are 175200
  // hours and give 20.
  return static_cast<int32_t>(hours / 8760);
}

std::string TMBGlobalUtil::GetProfileAgeText(int32_t b) {
  // Tests the number as it came, marker included: a marked one lies above 99999999, fails, and
  // shows "**". Taking the marker off before this test would reveal the hidden age.
  if (!IsBirthDate(b)) return TMBLocalizedFormat("@AgeFormat", "**");
  return TMBLocalizedFormat("@AgeFormat", GetAgeFromBirth(b));
}

// ---- numbers and text ----

std::string TMBGlobalUtil::MakeDividedCount(int64_t value) {
  // Negative values leave here too, without commas. The loop below counts characters, so a minus
  // sign would count as a digit and -123456 would become "-,123,456".
  if (value <= 999) return std::to_string(value);
  const std::string digits = std::to_string(value);
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: for 1234567,
    // before index 1 and index 4, giving 1,234,567. The test on i keeps one from leading the text.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

bool TMBGlobalUtil::HasKoreanFinalConsonant(std::string_view text) {
  return TMBHasKoreanFinalConsonant(text);
}

std::string TMBGlobalUtil::AddKoreanSubjectParticles(std::string_view text, std::string_view withFinal,
                                                     std::string_view withoutFinal) {
  std::string out(text);
  out += HasKoreanFinalConsonant(text) ? withFinal : withoutFinal;
  return out;
}

#define TMB_PARTICLE(Name, WithFinal, WithoutFinal)                         \
  std::string TMBGlobalUtil::Name(std::string_view text) {                  \
    return AddKoreanSubjectParticles(text, TMBLocalization::Get(WithFinal), \
                                     TMBLocalization::Get(WithoutFinal));   \
  }
// The form used after a final consonant comes first, whatever order the method's name suggests:
// AddKoreanWAKWA passes KWA, then WA.
TMB_PARTICLE(AddKoreanIKA, "@KrSubjectParticle_I", "@KrSubjectParticle_KA")
TMB_PARTICLE(AddKoreanEUNNEUN, "@KrSubjectParticle_EUN", "@KrSubjectParticle_NEUN")
TMB_PARTICLE(AddKoreanEULREUL, "@KrSubjectParticle_EUL", "@KrSubjectParticle_REUL")
TMB_PARTICLE(AddKoreanWAKWA, "@KrSubjectParticle_KWA", "@KrSubjectParticle_WA")
TMB_PARTICLE(AddKoreanAYA, "@KrSubjectParticle_A", "@KrSubjectParticle_YA")
TMB_PARTICLE(AddKoreanEURORO, "@KrSubjectParticle_EURO", "@KrSubjectParticle_RO")
#undef TMB_PARTICLE

std::string TMBGlobalUtil::WrapDefaultColorTag(std::string_view text) {
  return TMBMarkup::WrapColor(text, DEFAULT_FONT_COLOR_CODE);
}

std::string TMBGlobalUtil::EscapeMarkup(std::string_view text) {
  return TMBMarkup::Escape(text);
}

namespace {

// Returns -1 for a character that is no hex digit, which GetColor recognises by its sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The first character is skipped without being looked at, and anything after the seventh is
// ignored. "#461E00" gives 70, 30, 0. The loop stops at the first bad digit, and v is read only
// once all six entries are filled.
engine::Color TMBGlobalUtil::GetColor(std::string_view code) {
  int v[6];
  bool ok = code.size() >= 7;
  for (int i = 0; ok && i < 6; ++i) {
    v[i] = HexValue(code[1 + i]);
    ok = v[i] >= 0;
  }
  if (!ok) {
    engine::Log::Error("Bad colour code '" + std::string(code) + "'");
    return DefaultLabelColor;
  }
  return GetColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

engine::Color TMBGlobalUtil::GetColor(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          1.0f};
}

namespace {

// The second loop stops at b, so a text of nothing but white space gives an empty string and e
// cannot run below zero.
std::u16string Trim(std::u16string s) {
  size_t b = 0, e = s.size();
  while (b < e && unicode::IsWhiteSpace(s[b])) ++b;
  while (e > b && unicode::IsWhiteSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string TMBGlobalUtil::LineBreak(std::string_view text) {
  // Searching bytes is enough: in UTF-8 the space's byte never occurs inside a longer character.
  // Only the last space becomes the line break, so "buy it now" breaks before "now".
  const size_t blank = text.rfind(' ');
  if (blank == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, blank));
  out += "\n";
  out += TMBToUtf8(Trim(TMBToUtf16(text.substr(blank + 1))));
  return out;
}

bool TMBGlobalUtil::IsBlank(std::string_view text) {
  const std::u16string units = TMBToUtf16(text);
  return std::all_of(units.begin(), units.end(), unicode::IsWhiteSpace);
}

// ---- input filters ----

namespace {

// The table's words, or none before it has loaded.
std::shared_ptr<const TMBForbiddenWords> Words() {
  // One shared empty table stands in for a null result, so callers can dereference what they get
  // without testing it.
  static const auto none = std::make_shared<const TMBForbiddenWords>();
  std::shared_ptr<const TMBForbiddenWords> words = TMBGlobalUtil::forbiddenWords();
  return words ? words : none;
}

// A letter of any letter category or a decimal digit of any script, as the rule's tests name them;
// never a half of a pair.
bool IsLetterOrDigit(char16_t c) {
  return unicode::IsLetter(c) || unicode::IsDecimalDigit(c);
}

// Rejoins a word that digits or dashes split up: "b4-ad" becomes "bad". The result serves only for
// searching; the caller's text is unchanged.
std::u16string StripDigitsAndDashes(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s)
    if (!unicode::IsDecimalDigit(c) && c != u'-') out += c;
  return out;
}

// The first rule broken decides the result: length, then characters, then words. Lengths count
// UTF-16 units, so a composed Hangul syllable counts as one. The search is for an exact,
// case-sensitive substring, and found is emptied at the start, so it holds a word only with
// invalidnick.
ValidNickResult CheckNameAgainst(std::string_view name, size_t minLen, size_t maxLen,
                                 const std::vector<std::string>& words, std::string* found) {
  if (found) found->clear();
  const std::u16string units = TMBToUtf16(name);
  if (units.size() < minLen) return ValidNickResult::invalidminsize;
  if (units.size() > maxLen) return ValidNickResult::invalidmaxsize;
  for (char16_t c : units)
    if (!IsLetterOrDigit(c)) return ValidNickResult::invalidcharacter;
  const std::string stripped = TMBToUtf8(StripDigitsAndDashes(units));
  for (const std::string& word : words) {
    // An empty word would be found in every name.
    if (!word.empty() && stripped.find(word) != std::string::npos) {
      if (found) *found = word;
      return ValidNickResult::invalidnick;
    }
  }
  return ValidNickResult::valid;
}

ValidNickResult CheckName(std::string_view name, size_t minLen, size_t maxLen, std::string* found) {
  // The temporary pointer from Words() lives until this full expression ends, which keeps the list
  // alive for the whole check.
  return CheckNameAgainst(name, minLen, maxLen, Words()->nicks, found);
}

}  // namespace

ValidNickResult TMBGlobalUtil::IsValidNick(std::string_view name, std::string* forbiddenWord) {
  return CheckName(name, 2, 10, forbiddenWord);
}

ValidNickResult TMBGlobalUtil::IsValidNick(std::string_view name, const std::vector<std::string>& nicks,
                                           std::string* forbiddenWord) {
  return CheckNameAgainst(name, 2, 10, nicks, forbiddenWord);
}

ValidNickResult TMBGlobalUtil::IsValidCatName(std::string_view name, std::string* forbiddenWord) {
  return CheckName(name, 1, 5, forbiddenWord);
}

ValidNickResult TMBGlobalUtil::IsValidCatName(std::string_view name, const std::vector<std::string>& nicks,
                                              std::string* forbiddenWord) {
  return CheckNameAgainst(name, 1, 5, nicks, forbiddenWord);
}

// Takes out digits, dashes and the listed marks before searching, so "b!4a~d" is searched as
// "bad". There is no length rule, and a message with nothing left is valid.
bool TMBGlobalUtil::IsValidChat(std::string_view message, std::string* forbiddenWord) {
  if (forbiddenWord) forbiddenWord->clear();
  std::u16string units = StripDigitsAndDashes(Trim(TMBToUtf16(message)));
  static constexpr std::u16string_view kMarks = u"!@#$%^&*()-_+=<>?/~`";
  std::u16string stripped;
  for (char16_t c : units)
    if (kMarks.find(c) == std::u16string_view::npos) stripped += c;
  const std::string text = TMBToUtf8(stripped);
  // The table is held by name because a range-for directly over Words()->chats could lose the
  // temporary pointer, and the list with it, before the loop runs.
  const std::shared_ptr<const TMBForbiddenWords> words = Words();
  for (const std::string& word : words->chats) {
    if (!word.empty() && text.find(word) != std::string::npos) {
      if (forbiddenWord) *forbiddenWord = word;
      return false;
    }
  }
  return true;
}

namespace {
std::vector<std::string> TrimmedWords(std::vector<std::string> words, const char* list) {
  std::vector<std::string> kept;
  kept.reserve(words.size());
  // The index is kept for the warning, which gives the word's place in the incoming list counted
  // from 1, not its place among the words kept.
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = TMBToUtf8(Trim(TMBToUtf16(words[i])));
    if (word.empty()) {
      engine::Log::Warning(
          TMBFormat("forbidden {0} word {1} is white space or empty; left out", list, i + 1));
      continue;
    }
    kept.push_back(std::move(word));
  }
  return kept;
}
}  // namespace

// The filters still test for empty words themselves, because a list handed to IsValidNick or
// IsValidCatName does not have to come through here.
TMBForbiddenWords TMBForbiddenWords::Of(std::vector<std::string> nicks, std::vector<std::string> chats) {
  return TMBForbiddenWords{TrimmedWords(std::move(nicks), "nickname"),
                           TrimmedWords(std::move(chats), "chat")};
}

// ---- stored string sets ----

namespace {

// Keeps a key that is absent apart from one that holds an empty text; the set methods treat the
// two differently.
std::optional<std::string> Stored(std::string_view k) {
  engine::Settings& s = engine::Settings::Game();
  if (!s.HasKey(k)) return std::nullopt;
  return s.GetString(k);
}

// The exact reverse of Join for a list with at least one member. There is always one member more
// than there are separators, so "|a" reads as an empty member and "a", and an empty text reads as
// one empty member.
std::vector<std::string> Split(const std::string& value) {
  std::vector<std::string> members;
  size_t start = 0;
  while (true) {
    const size_t bar = value.find(TMBGlobalUtil::SharedStringSet::kSeparator, start);
    if (bar == std::string::npos) {
      members.push_back(value.substr(start));
      return members;
    }
    members.push_back(value.substr(start, bar - start));
    start = bar + 1;
  }
}

std::string Join(const std::vector<std::string>& members) {
  std::string out;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) out += TMBGlobalUtil::SharedStringSet::kSeparator;
    out += members[i];
  }
  return out;
}

bool Holds(const std::vector<std::string>& members, std::string_view v) {
  for (const auto& p : members)
    if (p == v) return true;
  return false;
}

}  // namespace

std::vector<std::string> TMBGlobalUtil::SharedStringSet::Members(std::string_view k) {
  auto value = Stored(k);
  if (!value) return {};
  return Split(*value);
}

bool TMBGlobalUtil::SharedStringSet::Contains(std::string_view k, std::string_view v) {
  auto value = Stored(k);
  return value && Holds(Split(*value), v);
}

bool TMBGlobalUtil::SharedStringSet::Add(std::string_view k, std::string_view v) {
  if (v.find(kSeparator) != std::string_view::npos) {
    engine::Log::Warning("Refused a member of the set '" + std::string(k) + "' that holds the separator");
    return false;
  }
  std::vector<std::string> members = Split(Stored(k).value_or(std::string()));
  // The key's presence is tested as well, because an absent key has just been split as an empty
  // text into one empty member. Without that test, adding an empty string to a set never stored
  // would be taken for a duplicate.
  if (Stored(k) && Holds(members, v)) return false;
  members.emplace_back(v);
  engine::Settings::Game().SetString(k, Join(members));
  return true;
}

bool TMBGlobalUtil::SharedStringSet::Remove(std::string_view k, std::string_view v) {
  auto value = Stored(k);
  if (!value) return false;
  std::vector<std::string> members = Split(*value);
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (*it == v) {
      // Erasing invalidates the iterator, so the method writes and returns at once; just the first
      // match goes. When nothing matches, the settings are not written.
      members.erase(it);
      engine::Settings::Game().SetString(k, Join(members));
      return true;
    }
  }
  return false;
}

void TMBGlobalUtil::SharedStringSet::Clear(std::string_view k) {
  engine::Settings::Game().SetString(k, "");
}

// Keeps what is in both lists, in the order of vs and not the stored one: "a|b|c" filtered by c,
// x, a becomes "c|a". A member repeated in vs is kept as often as it appears there. The key is
// written even if it was absent.
void TMBGlobalUtil::SharedStringSet::Filter(std::string_view k, const std::vector<std::string>& vs) {
  auto value = Stored(k);
  const std::vector<std::string> members = value ? Split(*value) : std::vector<std::string>{};
  std::vector<std::string> kept;
  for (const auto& v : vs)
    if (value && Holds(members, v)) kept.push_back(v);
  engine::Settings::Game().SetString(k, Join(kept));
}

// True the first time a key is asked about, and that same call records it, so asking uses up the
// one chance. The key must not contain the separator: Add would refuse it, and the answer would be
// true on every call.
bool TMBGlobalUtil::PlayOnlyOnce(std::string_view key) {
  if (SharedStringSet::Contains(PLAY_ONCE, key)) return false;
  SharedStringSet::Add(PLAY_ONCE, key);
  return true;
}

// Being in the set is the flag. Repeating a call changes nothing, since Add skips a member already
// there and Remove one that is absent.
void TMBGlobalUtil::SetNewFlag(std::string_view id, bool on) {
  if (on)
    SharedStringSet::Add(NEW_FLAG_SET, id);
  else
    SharedStringSet::Remove(NEW_FLAG_SET, id);
}

bool TMBGlobalUtil::IsNewFlagOn(std::string_view id) {
  return SharedStringSet::Contains(NEW_FLAG_SET, id);
}

// Deletes just the keys named here. The sets under PLAY_ONCE and NEW_FLAG_SET are not among them,
// so things already played and new flags survive.
void TMBGlobalUtil::DeletePlayerPreferences() {
  engine::Settings& s = engine::Settings::Game();
  for (const char* key :
       {"CandidateNewTag", "CandidateCompleteTag", "CandidateProgressRemoved", "NotificationNewRemoved",
        "NotificationProgressRemoved", "AchievementNewRemoved", "REVIEW"})
    s.DeleteKey(key);
}

}  // namespace tmb
