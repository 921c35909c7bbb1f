#pragma once
// A table file rewritten in the other forms XML allows for the same rows: the readers must give the
// same rows (and refuse the same files) whichever form a file comes in. The rewrite is lexical: each
// run of attributes in the form the sample tool writes (` name="value"`, or with the other quote) in a
// start tag is written in the chosen form, and every other byte stays, so that it applies as well to
// a text that is no XML at all.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tmb::table_forms {

enum class Form {
  kTool,          // as the tool writes it
  kOrder,         // the attributes of each row in another order
  kSpaces,        // tabs, line breaks and runs of spaces between attributes and around each '='
  kSingleQuotes,  // values in single quotes (but those that hold one)
  kReferences,    // a third of the values with their first character as a reference
  kAbsent,        // every third row without its last column of an empty or zero value
  kMixed,         // as an editor's hand leaves it: line breaks, tabs, runs of spaces and ` = ` mixed between
                  // the attributes, and each empty element closed by its end tag rather than "/>"
};

struct FormName {
  Form form;
  const char* name;
};
inline constexpr std::array<FormName, 7> kForms = {{{Form::kTool, "tool"},
                                                    {Form::kOrder, "order"},
                                                    {Form::kSpaces, "spaces"},
                                                    {Form::kSingleQuotes, "single_quotes"},
                                                    {Form::kReferences, "references"},
                                                    {Form::kAbsent, "absent"},
                                                    {Form::kMixed, "mixed"}}};

namespace detail {

struct Attribute {
  std::string_view name;
  std::string_view value;  // as written, references and all
  char quote;
};

inline bool NameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
inline bool NameChar(char c) {
  return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The attribute in the tool's form at `at` (its leading space), or false.
inline bool ReadAttribute(std::string_view text, size_t& at, Attribute& a) {
  size_t i = at;
  if (i >= text.size() || text[i] != ' ') return false;
  ++i;
  const size_t name = i;
  if (i >= text.size() || !NameStart(text[i])) return false;
  while (i < text.size() && NameChar(text[i])) ++i;
  if (i + 1 >= text.size() || text[i] != '=' || (text[i + 1] != '"' && text[i + 1] != '\'')) return false;
  const char quote = text[i + 1];
  const size_t value = i + 2;
  const size_t close = text.find(quote, value);
  if (close == std::string_view::npos ||
      text.substr(value, close - value).find('<') != std::string_view::npos)
    return false;
  a = {text.substr(name, i - name), text.substr(value, close - value), quote};
  at = close + 1;
  return true;
}

// The first character of `value` as a character reference (hexadecimal or decimal) or, for one XML
// names, its entity; the rest as it is. A value that starts with a reference, or with a byte that
// starts no UTF-8 character, stays.
inline std::string WithReference(std::string_view value, bool hex) {
  if (value.empty() || value[0] == '&') return std::string(value);
  const auto lead = static_cast<unsigned char>(value[0]);
  size_t length = 1;
  uint32_t code = lead;
  if (lead >= 0xF0) {
    length = 4, code = lead & 0x07u;
  } else if (lead >= 0xE0) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xC0) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0x80) {
    return std::string(value);
  }
  if (length > value.size()) return std::string(value);
  for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(value[i]) & 0x3Fu);
  std::string out;
  switch (code) {
    case '>':
      out = "&gt;";
      break;
    case '"':
      out = "&quot;";
      break;
    case '\'':
      out = "&apos;";
      break;
    default: {
      char digits[16];
      static constexpr char kHex[] = "0123456789ABCDEF";
      size_t n = 0;
      for (uint32_t c = code; n == 0 || c != 0; c /= hex ? 16 : 10)
        digits[n++] = hex ? kHex[c % 16] : "0123456789"[c % 10];
      out = hex ? "&#x" : "&#";
      while (n > 0) out += digits[--n];
      out += ';';
    }
  }
  out.append(value.substr(length));
  return out;
}

// The attributes of row `row` (counted over the text's start tags) in `form`.
inline void Write(std::string& out, std::vector<Attribute> attributes, size_t row, Form form) {
  const size_t n = attributes.size();
  if (form == Form::kOrder && n > 1) {
    // Turned by the row's place, and reversed every other row: most rows differ from the one before.
    std::vector<Attribute> turned;
    for (size_t i = 0; i < n; ++i) turned.push_back(attributes[(i + row) % n]);
    if (row % 2 == 1) std::reverse(turned.begin(), turned.end());
    attributes = std::move(turned);
  }
  if (form == Form::kAbsent && row % 3 == 2) {
    // An optional column: its value is what its absence reads as.
    for (size_t i = n; i-- > 1;) {
      if (attributes[i].value.empty() || attributes[i].value == "0") {
        attributes.erase(attributes.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  static constexpr std::array<const char*, 4> kBetween = {"\t", "\n    ", "   ", "\r\n\t"};
  static constexpr std::array<const char*, 3> kEquals = {" = ", "\t=\n  ", "="};
  // Mostly one space and ` = `, as hand-written files have them, now and then a line break with tabs, a
  // tab or a run of spaces.
  static constexpr std::array<const char*, 5> kMixedBetween = {" ", "\n\t\t", "  ", " ", "\t"};
  static constexpr std::array<const char*, 4> kMixedEquals = {" = ", "=", " = ", "\t= "};
  for (size_t i = 0; i < attributes.size(); ++i) {
    const Attribute& a = attributes[i];
    const size_t turn = row + i;
    out += form == Form::kSpaces  ? kBetween[turn % kBetween.size()]
           : form == Form::kMixed ? kMixedBetween[turn % kMixedBetween.size()]
                                  : " ";
    out += a.name;
    out += form == Form::kSpaces  ? kEquals[turn % kEquals.size()]
           : form == Form::kMixed ? kMixedEquals[(turn / 2) % kMixedEquals.size()]
                                  : "=";
    char quote = a.quote;
    if (form == Form::kSingleQuotes && quote == '"' && a.value.find('\'') == std::string_view::npos)
      quote = '\'';
    out += quote;
    if (form == Form::kReferences && turn % 3 == 0)
      out += WithReference(a.value, turn % 2 == 0);
    else
      out += a.value;
    out += quote;
  }
  if (form == Form::kSpaces && !attributes.empty()) out += "\n  ";
}

}  // namespace detail

// `text` in `form`.
inline std::string InForm(std::string_view text, Form form) {
  if (form == Form::kTool) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t row = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('<', i);
    if (open == std::string_view::npos || open + 1 >= text.size()) break;
    size_t at = open + 1;
    if (!detail::NameStart(text[at])) {
      out.append(text.substr(i, at - i));
      i = at;
      continue;
    }
    while (at < text.size() && detail::NameChar(text[at])) ++at;
    const std::string_view name = text.substr(open + 1, at - open - 1);
    out.append(text.substr(i, at - i));
    std::vector<detail::Attribute> attributes;
    detail::Attribute a;
    while (detail::ReadAttribute(text, at, a)) attributes.push_back(a);
    const size_t turn = row;
    if (!attributes.empty()) detail::Write(out, std::move(attributes), row++, form);
    if (form == Form::kMixed) {
      // An empty element's "/>" (after spaces) as a start tag and its end tag, every other one on a line
      // of its own.
      size_t close = at;
      while (close < text.size() && text[close] == ' ') ++close;
      if (text.substr(close, 2) == "/>") {
        out += turn % 2 == 0 ? ">" : ">\n  ";
        out += "</";
        out += name;
        out += '>';
        at = close + 2;
      }
    }
    i = at;
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace tmb::table_forms
