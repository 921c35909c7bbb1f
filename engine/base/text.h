#pragma once
// Text helpers shared by every layer (protocol words, header names, file names, UTF-8 checks).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace base {

// Letters A-Z lowered; every other byte kept (UTF-8 text passes unchanged).
std::string Lower(std::string_view text);
// Without the leading and trailing ASCII white space (space, \t, \r, \n, \v, \f).
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
// Equal when A-Z and a-z are taken as the same.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The number the whole text spells, or nothing: an empty text, a "+", white space or letters around
// the digits, and a value the type cannot hold all read as nothing.
template <class Number>
std::optional<Number> ParseWhole(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [past, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || past != end) return std::nullopt;
  return value;
}

// Past one strict UTF-8 sequence of two to four bytes at `s` (no overlong form, no surrogate, nothing
// above U+10FFFF) that ends by `end`, or nullptr. Inline: the table scan calls it per non-ASCII byte.
// For a NUL-terminated text `end` may be `s + 4`: the NUL fails as a continuation byte.
[[gnu::always_inline]] inline const char* PastUtf8Sequence(const char* s, const char* end) {
  const auto c = static_cast<unsigned char>(*s);
  size_t extra = 0;
  uint32_t cp = 0, min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    return nullptr;
  }
  if (static_cast<size_t>(end - s) <= extra) return nullptr;
  for (size_t k = 1; k <= extra; ++k) {
    const auto d = static_cast<unsigned char>(s[k]);
    if ((d & 0xC0) != 0x80) return nullptr;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return nullptr;
  return s + extra + 1;
}

}  // namespace base
