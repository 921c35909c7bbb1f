#pragma once

// Shared text helpers: localised texts by "@key", the composite formatter used with them, the colour
// markup of the user interface kit and the Korean final-consonant rule.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/date_time.h"

namespace tmb {

// The game's text table. Keys are stored without their leading "@".
class TMBLocalization {
 public:
  // A text that starts with "@" is a key: the entry of the key followed by " Mobile", else the key's
  // own entry, else the text itself (so a missing entry shows on screen instead of vanishing). Any
  // other text is returned as it is.
  static std::string Get(std::string_view keyOrText);
  static bool Has(std::string_view key);
  static constexpr std::string_view kMobileSuffix = " Mobile";

  static void SetTable(std::map<std::string, std::string, std::less<>> table);
  // A JSON object of key to text. False (and the table unchanged) when the file is missing or invalid.
  static bool LoadTable(const std::filesystem::path& file);
  // The same from a table's text; `origin` names it in the log.
  static bool LoadTableText(std::string_view text, std::string_view origin);
  // The same from `size` bytes (a NUL after them) that the table takes and keeps, its texts read in place.
  static bool LoadTableText(std::unique_ptr<char[]> bytes, size_t size, std::string_view origin);
  static void Clear();
};

// One value for a placeholder.
class TMBFormatArg {
 public:
  using Value = std::variant<int64_t, uint64_t, double, float, bool, std::string, TMBDateTime>;
  TMBFormatArg(int v) : value_(static_cast<int64_t>(v)) {}
  TMBFormatArg(long v) : value_(static_cast<int64_t>(v)) {}
  TMBFormatArg(long long v) : value_(static_cast<int64_t>(v)) {}
  TMBFormatArg(unsigned v) : value_(static_cast<int64_t>(v)) {}
  TMBFormatArg(unsigned long v) : value_(static_cast<uint64_t>(v)) {}
  TMBFormatArg(unsigned long long v) : value_(static_cast<uint64_t>(v)) {}
  TMBFormatArg(double v) : value_(v) {}
  TMBFormatArg(float v) : value_(v) {}
  TMBFormatArg(bool v) : value_(v) {}
  TMBFormatArg(const char* v) : value_(std::string(v ? v : "")) {}
  TMBFormatArg(std::string_view v) : value_(std::string(v)) {}
  TMBFormatArg(const std::string& v) : value_(v) {}
  // Any other type that reads as a text (a table row's text).
  template <class Text>
  requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_same_v<Text, std::string> &&
           !std::is_convertible_v<const Text&, const char*>) TMBFormatArg(const Text& v)
      : value_(std::string(std::string_view(v))) {}  // NOLINT: as the texts above
  TMBFormatArg(const TMBDateTime& v) : value_(v) {}

  const Value& value() const { return value_; }
  // The value under one format item's format text ("D2", "00", "#,##0", "yyyyMMdd", or none).
  std::string Format(std::string_view format) const;

 private:
  Value value_;
};

// Composite formatting: "{index[,alignment][:format]}" items, "{{" and "}}" for braces. An item whose
// index has no argument, or a malformed item, is copied as it stands and logged.
std::string TMBFormatList(std::string_view format, std::span<const TMBFormatArg> args);

template <class... Args>
std::string TMBFormat(std::string_view format, const Args&... args) {
  const TMBFormatArg list[] = {TMBFormatArg(args)..., TMBFormatArg(0)};
  return TMBFormatList(format, std::span<const TMBFormatArg>(list, sizeof...(Args)));
}

// A localised text formatted with arguments: TMBFormat(TMBLocalization::Get(key), args...).
template <class... Args>
std::string TMBLocalizedFormat(std::string_view key, const Args&... args) {
  return TMBFormat(TMBLocalization::Get(key), args...);
}

// Numbers the way the formatter writes them.
std::string TMBFormatInteger(int64_t value, std::string_view format);
std::string TMBFormatNumber(double value, std::string_view format);

// The user interface kit's markup: "[RRGGBB]" or "[RRGGBBAA]" opens a colour, "[-]" closes it, and
// "[b]", "[i]", "[u]", "[s]", "[sub]", "[sup]", "[c]", "[url=...]" with their closing forms style the
// text. "[[]" is a literal "[". The labels themselves read angle-bracket tags ("<color=...>", "<b>"),
// and show what stands between "<noparse>" and "</noparse>" as written.
class TMBMarkup {
 public:
  static constexpr std::string_view kNoParseOpen = "<noparse>";
  static constexpr std::string_view kNoParseClose = "</noparse>";
  // Player-written text made safe to put into either markup and into a label: no tag in it takes
  // effect, no brace in it makes a placeholder or a quest text's name tag, and the label shows it as
  // written. Cut a text before escaping it; markup already escaped is cut by Cut alone.
  static std::string Escape(std::string_view text);
  // The start of the markup that shows at most `visible` characters (as ToPlain reads them), cut
  // between characters: no tag or escape is split, and an escape cut short is closed.
  static std::string Cut(std::string_view markup, size_t visible);
  // "[RRGGBB]" + text + "[-]"; the text is taken as markup already.
  static std::string WrapColor(std::string_view text, std::string_view rrggbb);
  // The text a reader sees: tags removed, escapes resolved.
  static std::string ToPlain(std::string_view markup);
  // Whether the bracketed text at `pos` (pointing at "[") is a tag; its length in `length`.
  static bool IsTag(std::string_view markup, size_t pos, size_t* length);
};

// UTF-8 text as UTF-16 code units (what the game counts and tests character by character).
std::u16string TMBToUtf16(std::string_view utf8);
std::string TMBToUtf8(std::u16string_view utf16);

// Whether the last UTF-16 unit of a non-empty text is a Hangul syllable with a final consonant, by the
// syllable arithmetic applied to any character: (code - 0xAC00) not a multiple of 28.
bool TMBHasKoreanFinalConsonant(std::string_view text);

}  // namespace tmb
