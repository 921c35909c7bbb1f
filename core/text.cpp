#include "core/text.h"

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/text.h"
#include "engine/log.h"

namespace tmb {

// ---- localisation ----

namespace {

// Every key and text of the table side by side in one block, and the entries sorted by key, each key
// once. A map of strings took a heap block or three for each entry (its node, its key, its text) and as
// many frees when the next table came, which was most of the table's loading. A table read in the tools'
// form keeps the file's own bytes, its texts' escapes read in place, rather than a copy of them.
struct TextEntries {
  struct Entry {
    size_t key, keySize, text, textSize;  // where they lie in the block
  };
  std::unique_ptr<char[]> file;  // the block when taken from the file; `bytes` otherwise
  std::string bytes;
  std::vector<Entry> entries;

  const char* Block() const { return file ? file.get() : bytes.data(); }
  std::string_view KeyOf(const Entry& e) const { return {Block() + e.key, e.keySize}; }
  std::string_view TextOf(const Entry& e) const { return {Block() + e.text, e.textSize}; }
  const Entry* Find(std::string_view key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [this](const Entry& e, std::string_view k) { return KeyOf(e) < k; });
    return it != entries.end() && KeyOf(*it) == key ? &*it : nullptr;
  }
  void Add(std::string_view key, std::string_view text) {
    Entry e{bytes.size(), key.size(), 0, text.size()};
    bytes.append(key);
    e.text = bytes.size();
    bytes.append(text);
    entries.push_back(e);
  }
  // Entries added in the order they were met: sorted by key, of a key met twice the later kept; then the
  // keys lose a leading '@', and of a key met with and without it the one sorting later as written stays.
  void Finish() {
    SortKeepingLast();
    bool marked = false;
    for (Entry& e : entries) {
      if (e.keySize > 0 && Block()[e.key] == '@') {
        ++e.key;
        --e.keySize;
        marked = true;
      }
    }
    if (marked) SortKeepingLast();
  }

 private:
  void SortKeepingLast() {
    auto less = [this](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); };
    // The tools write the keys in order, each once: then there is nothing to do.
    bool ordered = true;
    for (size_t i = 1; i < entries.size() && ordered; ++i) ordered = less(entries[i - 1], entries[i]);
    if (ordered) return;
    std::stable_sort(entries.begin(), entries.end(), less);
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i + 1 < entries.size() && KeyOf(entries[i]) == KeyOf(entries[i + 1])) continue;
      entries[kept++] = entries[i];
    }
    entries.resize(kept);
  }
};

struct TextTable {
  std::mutex mutex;
  TextEntries entries;
};

TextTable& Table() {
  static TextTable table;
  return table;
}

// The old table goes after the lock is let go.
void Install(TextEntries entries) {
  std::lock_guard lock(Table().mutex);
  std::swap(Table().entries, entries);
}

}  // namespace

std::string TMBLocalization::Get(std::string_view keyOrText) {
  if (keyOrText.empty() || keyOrText.front() != '@') return std::string(keyOrText);
  const std::string_view key = keyOrText.substr(1);
  const std::string phoneKey = std::string(key).append(kMobileSuffix);
  std::lock_guard lock(Table().mutex);
  const TextEntries& table = Table().entries;
  // A text written for the phone's screen wins over the general one.
  const TextEntries::Entry* entry = table.Find(phoneKey);
  if (entry == nullptr) entry = table.Find(key);
  if (entry == nullptr) return std::string(keyOrText);
  return std::string(table.TextOf(*entry));
}

bool TMBLocalization::Has(std::string_view key) {
  if (!key.empty() && key.front() == '@') key.remove_prefix(1);
  std::lock_guard lock(Table().mutex);
  return Table().entries.Find(key) != nullptr;
}

void TMBLocalization::SetTable(std::map<std::string, std::string, std::less<>> table) {
  TextEntries entries;
  size_t bytes = 0;
  for (const auto& [key, text] : table) bytes += key.size() + text.size();
  entries.bytes.reserve(bytes);
  entries.entries.reserve(table.size());
  for (const auto& [key, text] : table) entries.Add(key, text);
  entries.Finish();
  Install(std::move(entries));
}

namespace {

// The first byte at or after `p` that ends or changes a plain run of a text: '"', '\\' or a control
// character (bytes beyond ASCII are plain: the whole text was found to be UTF-8). Eight bytes a step.
const char* PastPlainRun(const char* p, const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes a step where the processor has them: most texts end within one or two.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                lastControl = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v);
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto zeroByte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    // Only the lowest bit set is exact (a borrow marks bytes above a true one): it is all that is used.
    const uint64_t stops =
        zeroByte(w ^ (kOnes * '"')) | zeroByte(w ^ (kOnes * '\\')) | ((w - kOnes * 0x20) & ~w & kHighs);
    if (stops != 0) return p + (std::countr_zero(stops) >> 3);
    p += 8;
  }
  while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

// The `size` bytes of a string's content, known to hold only the one-letter escapes, with the escapes
// read; written over the content itself, which the result never outgrows. The size it then has.
size_t UnescapeInPlace(char* s, size_t size) {
  char* w = s;
  const char* r = s;
  const char* const end = s + size;
  while (r != end) {
    const char* slash = static_cast<const char*>(std::memchr(r, '\\', static_cast<size_t>(end - r)));
    if (slash == nullptr) slash = end;
    std::memmove(w, r, static_cast<size_t>(slash - r));
    w += slash - r;
    r = slash;
    if (r == end) break;
    switch (r[1]) {
      case 'b':
        *w++ = '\b';
        break;
      case 'f':
        *w++ = '\f';
        break;
      case 'n':
        *w++ = '\n';
        break;
      case 'r':
        *w++ = '\r';
        break;
      case 't':
        *w++ = '\t';
        break;
      default:  // '"', '\\', '/'
        *w++ = r[1];
        break;
    }
    r += 2;
  }
  return static_cast<size_t>(w - s);
}

// The text table as the tools write it: one object of keys to texts, with no escape other than the
// one-letter ones, only white space around. Read here without the general parser, which took most of the
// table's loading time; false for any other text, which the general parser then reads. For a text of
// this form both give the same entries: a key met twice keeps its later text. The entries lie in `text`
// itself: its escapes are read in place once the whole text was found to be of the form, so that a text
// of another form is left as it was for the general parser.
bool ReadPlainTextTable(char* text, size_t size, TextEntries& table) {
  // Strict UTF-8 throughout (what the general parser asks of its texts; outside them only ASCII is
  // allowed), checked at once, so that the texts' runs pass over bytes beyond ASCII.
  if (!simdjson::validate_utf8(text, size)) return false;
  const char* p = text;
  const char* const end = p + size;
  // No entry takes fewer than six bytes of the text, and a table's take some fifty each: room for one in
  // every 32 bytes is seldom grown and never much more than the text.
  table.entries.reserve(size / 32);
  // The strings holding an escape: the entry's index, and whether it is its key.
  std::vector<std::pair<size_t, bool>> escaped;
  auto skipSpace = [&] {
    while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
  };
  // Where the string's content lies, its escapes not yet read.
  auto readString = [&](size_t& at, size_t& length, bool isKey) {
    if (p == end || *p != '"') return false;
    const char* content = ++p;
    bool hasEscape = false;
    for (;;) {
      p = PastPlainRun(p, end);
      if (p == end) return false;
      const auto c = static_cast<unsigned char>(*p);
      if (c == '"') break;
      if (c < 0x20) return false;
      // A backslash.
      if (end - p < 2) return false;
      switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        default:
          return false;  // "\u" and anything else: the general parser's
      }
      hasEscape = true;
      p += 2;
    }
    at = static_cast<size_t>(content - text);
    length = static_cast<size_t>(p - content);
    if (hasEscape) escaped.emplace_back(table.entries.size(), isKey);
    ++p;
    return true;
  };
  skipSpace();
  if (p == end || *p != '{') return false;
  ++p;
  skipSpace();
  if (p != end && *p == '}') {
    ++p;
  } else {
    for (;;) {
      TextEntries::Entry entry{};
      if (!readString(entry.key, entry.keySize, true)) return false;
      skipSpace();
      if (p == end || *p != ':') return false;
      ++p;
      skipSpace();
      if (!readString(entry.text, entry.textSize, false)) return false;
      table.entries.push_back(entry);
      skipSpace();
      if (p == end) return false;
      if (*p == '}') {
        ++p;
        break;
      }
      if (*p != ',') return false;
      ++p;
      skipSpace();
    }
  }
  skipSpace();
  if (p != end) return false;
  for (const auto& [index, isKey] : escaped) {
    TextEntries::Entry& e = table.entries[index];
    if (isKey)
      e.keySize = UnescapeInPlace(text + e.key, e.keySize);
    else
      e.textSize = UnescapeInPlace(text + e.text, e.textSize);
  }
  return true;
}

}  // namespace

bool TMBLocalization::LoadTable(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    engine::Log::Warning("Text table not found: " + file.string());
    return false;
  }
  // Read whole in one read, then parsed from memory: the parser reading the stream itself takes each
  // character through the stream, several times the cost.
  std::string text;
  const std::streamoff size = in.tellg();
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(text.data(), size);
    text.resize(static_cast<size_t>(in.gcount()));
  }
  if (size < 0 || in.bad()) {
    engine::Log::Error("Text table could not be read: " + file.string());
    return false;
  }
  return LoadTableText(text, file.string());
}

bool TMBLocalization::LoadTableText(std::string_view text, std::string_view origin) {
  auto bytes = std::make_unique_for_overwrite<char[]>(text.size() + 1);
  std::memcpy(bytes.get(), text.data(), text.size());
  bytes[text.size()] = '\0';
  return LoadTableText(std::move(bytes), text.size(), origin);
}

bool TMBLocalization::LoadTableText(std::unique_ptr<char[]> bytes, size_t size, std::string_view origin) {
  if (!bytes) return LoadTableText(std::string_view(), origin);
  TextEntries plain;
  if (ReadPlainTextTable(bytes.get(), size, plain)) {
    plain.file = std::move(bytes);
    plain.Finish();
    Install(std::move(plain));
    return true;
  }
  nlohmann::json json = nlohmann::json::parse(std::string_view(bytes.get(), size), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    engine::Log::Error("Text table is not a JSON object: " + std::string(origin));
    return false;
  }
  TextEntries table;
  // The object's keys come in order, each once.
  for (auto it = json.begin(); it != json.end(); ++it)
    if (it->is_string()) table.Add(it.key(), it->get_ref<const std::string&>());
  table.Finish();
  Install(std::move(table));
  return true;
}

void TMBLocalization::Clear() {
  Install(TextEntries{});
}

// ---- numbers ----

namespace {

std::string Group(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

struct Digits {
  bool negative = false;
  std::string integer;   // no sign, no leading zeros except a lone "0"
  std::string fraction;  // as many digits as asked for
};

Digits FromInteger(int64_t v) {
  Digits d;
  d.negative = v < 0;
  const uint64_t mag =
      d.negative ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  d.integer = std::to_string(mag);
  return d;
}

Digits FromUnsigned(uint64_t v) {
  Digits d;
  d.integer = std::to_string(v);
  return d;
}

Digits FromDouble(double v, int decimals) {
  Digits d;
  if (!std::isfinite(v)) {
    d.integer = std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
    return d;
  }
  d.negative = std::signbit(v);
  // Rounding half away from zero, on the decimal value the double stands for.
  const double scale = std::pow(10.0, decimals);
  double mag = std::fabs(v);
  double scaled = std::round(mag * scale);
  char buf[400];
  if (scaled < 9e15) {
    std::snprintf(buf, sizeof(buf), "%.0f", scaled);
    std::string all = buf;
    if (static_cast<int>(all.size()) <= decimals) all.insert(0, decimals - all.size() + 1, '0');
    d.integer = all.substr(0, all.size() - decimals);
    d.fraction = all.substr(all.size() - decimals);
  } else {
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, mag);
    std::string all = buf;
    auto dot = all.find('.');
    d.integer = all.substr(0, dot);
    d.fraction = dot == std::string::npos ? "" : all.substr(dot + 1);
  }
  return d;
}

bool AllZero(const Digits& d) {
  for (char c : d.integer)
    if (c != '0') return false;
  for (char c : d.fraction)
    if (c != '0') return false;
  return true;
}

int ParsePrecision(std::string_view f, int fallback) {
  if (f.size() <= 1) return fallback;
  int n = 0;
  auto r = std::from_chars(f.data() + 1, f.data() + f.size(), n);
  if (r.ec != std::errc() || r.ptr != f.data() + f.size() || n < 0 || n > 99) return -1;
  return n;
}

struct CustomPattern {
  std::string prefix, suffix;
  int minInt = 0;
  bool group = false;
  int minDec = 0, maxDec = 0;
  bool percent = false;
};

CustomPattern ParseCustom(std::string_view f) {
  auto semi = f.find(';');
  if (semi != std::string_view::npos) f = f.substr(0, semi);
  CustomPattern p;
  bool seenPlaceholder = false, afterDot = false;
  std::string pendingLiteral;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '0' || c == '#') {
      if (!seenPlaceholder) p.prefix = pendingLiteral;
      pendingLiteral.clear();
      seenPlaceholder = true;
      if (afterDot) {
        ++p.maxDec;
        if (c == '0') p.minDec = p.maxDec;
      } else if (c == '0') {
        ++p.minInt;
      }
    } else if (c == '.' && !afterDot) {
      afterDot = true;
      if (!seenPlaceholder) p.prefix = pendingLiteral, pendingLiteral.clear();
      seenPlaceholder = true;
    } else if (c == ',') {
      if (seenPlaceholder && !afterDot) p.group = true;
    } else if (c == '\'' || c == '"') {
      size_t end = f.find(c, i + 1);
      if (end == std::string_view::npos) end = f.size();
      pendingLiteral.append(f.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\') {
      if (i + 1 < f.size()) pendingLiteral += f[++i];
    } else {
      if (c == '%') p.percent = true;
      pendingLiteral += c;
    }
  }
  if (!seenPlaceholder)
    p.prefix = pendingLiteral;
  else
    p.suffix = pendingLiteral;
  return p;
}

std::string ApplyCustom(Digits d, const CustomPattern& p) {
  if (d.integer == "0") d.integer.clear();
  while (d.fraction.size() > static_cast<size_t>(p.minDec) && !d.fraction.empty() && d.fraction.back() == '0')
    d.fraction.pop_back();
  std::string integer = d.integer;
  if (static_cast<int>(integer.size()) < p.minInt) integer.insert(0, p.minInt - integer.size(), '0');
  if (p.group) integer = Group(integer);
  std::string out;
  if (d.negative && !AllZero(d)) out += '-';
  out += p.prefix;
  out += integer;
  if (!d.fraction.empty()) {
    out += '.';
    out += d.fraction;
  }
  out += p.suffix;
  return out;
}

std::string Standard(const Digits& d, bool group, bool showFraction) {
  std::string out;
  if (d.negative && !AllZero(d)) out += '-';
  out += group ? Group(d.integer) : d.integer;
  if (showFraction && !d.fraction.empty()) {
    out += '.';
    out += d.fraction;
  }
  return out;
}

bool IsStandard(std::string_view f) {
  if (f.empty() || !std::isalpha(static_cast<unsigned char>(f[0]))) return false;
  for (size_t i = 1; i < f.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(f[i]))) return false;
  return true;
}

std::string Shortest(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf), v);
  return std::string(buf, r.ptr);
}

std::string Shortest(float v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf), v);
  return std::string(buf, r.ptr);
}

std::string FormatDigits(const Digits& base, std::string_view f, bool isInteger, double original) {
  if (IsStandard(f)) {
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
    switch (kind) {
      case 'D': {
        int width = ParsePrecision(f, 0);
        if (width < 0 || !isInteger) break;
        Digits d = base;
        if (static_cast<int>(d.integer.size()) < width) d.integer.insert(0, width - d.integer.size(), '0');
        return Standard(d, false, false);
      }
      case 'N':
      case 'F': {
        int decimals = ParsePrecision(f, 2);
        if (decimals < 0) break;
        Digits d = isInteger ? base : FromDouble(original, decimals);
        if (isInteger) d.fraction.assign(decimals, '0');
        return Standard(d, kind == 'N', true);
      }
      case 'X': {
        int width = ParsePrecision(f, 0);
        if (width < 0 || !isInteger) break;
        uint64_t mag = std::stoull(base.integer);
        if (base.negative) mag = ~mag + 1;
        char buf[32];
        std::snprintf(buf, sizeof(buf), f[0] == 'X' ? "%0*llX" : "%0*llx", width,
                      static_cast<unsigned long long>(mag));
        return buf;
      }
      default:
        break;
    }
  }
  CustomPattern p = ParseCustom(f);
  Digits d = isInteger ? base : FromDouble(p.percent ? original * 100.0 : original, p.maxDec);
  if (isInteger && p.percent) d.integer += "00";
  return ApplyCustom(d, p);
}

}  // namespace

std::string TMBFormatInteger(int64_t value, std::string_view format) {
  if (format.empty()) return std::to_string(value);
  return FormatDigits(FromInteger(value), format, true, static_cast<double>(value));
}

std::string TMBFormatNumber(double value, std::string_view format) {
  if (format.empty()) return Shortest(value);
  return FormatDigits(Digits{}, format, false, value);
}

std::string TMBFormatArg::Format(std::string_view format) const {
  struct Visitor {
    std::string_view f;
    std::string operator()(int64_t v) const { return TMBFormatInteger(v, f); }
    std::string operator()(uint64_t v) const {
      if (f.empty()) return std::to_string(v);
      return FormatDigits(FromUnsigned(v), f, true, static_cast<double>(v));
    }
    std::string operator()(double v) const { return TMBFormatNumber(v, f); }
    std::string operator()(float v) const { return f.empty() ? Shortest(v) : TMBFormatNumber(v, f); }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const TMBDateTime& v) const {
      if (f.empty()) return TMBFormatDateTime(v);
      if (f.size() == 1) {
        switch (f[0]) {
          case 'd':
            return TMBFormatDateTime(v, "yyyy-MM-dd");
          case 'D':
            return TMBFormatDateTime(v, "yyyy'년' M'월' d'일' dddd");
          case 't':
            return TMBFormatDateTime(v, "tt h:mm");
          case 'T':
            return TMBFormatDateTime(v, "tt h:mm:ss");
          case 'g':
            return TMBFormatDateTime(v, "yyyy-MM-dd tt h:mm");
          case 'G':
            return TMBFormatDateTime(v);
          default:
            break;
        }
      }
      return TMBFormatDateTime(v, f);
    }
  };
  return std::visit(Visitor{format}, value_);
}

std::string TMBFormatList(std::string_view format, std::span<const TMBFormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '{') {
      if (i + 1 < format.size() && format[i + 1] == '{') {
        out += '{';
        i += 2;
        continue;
      }
      const size_t close = format.find('}', i + 1);
      if (close == std::string_view::npos) {
        engine::Log::Warning("Format item without closing brace in \"" + std::string(format) + "\"");
        out.append(format.substr(i));
        break;
      }
      std::string_view item = format.substr(i + 1, close - i - 1);
      std::string_view fmt;
      if (auto colon = item.find(':'); colon != std::string_view::npos) {
        fmt = item.substr(colon + 1);
        item = item.substr(0, colon);
      }
      int alignment = 0;
      bool alignOk = true;
      if (auto comma = item.find(','); comma != std::string_view::npos) {
        std::string_view a = item.substr(comma + 1);
        while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
        auto r = std::from_chars(a.data(), a.data() + a.size(), alignment);
        // Bounded before any use: the magnitude of the lowest int is none.
        alignOk =
            r.ec == std::errc() && r.ptr == a.data() + a.size() && alignment >= -1000 && alignment <= 1000;
        item = item.substr(0, comma);
      }
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
      size_t index = 0;
      auto r = std::from_chars(item.data(), item.data() + item.size(), index);
      if (item.empty() || r.ec != std::errc() || r.ptr != item.data() + item.size() || index >= args.size() ||
          !alignOk) {
        engine::Log::Warning("Format item {" + std::string(format.substr(i + 1, close - i - 1)) +
                             "} has no argument in \"" + std::string(format) + "\"");
        out.append(format.substr(i, close - i + 1));
        i = close + 1;
        continue;
      }
      std::string text = args[index].Format(fmt);
      const size_t width = static_cast<size_t>(std::abs(alignment));
      const size_t len = TMBToUtf16(text).size();
      if (len < width) {
        if (alignment > 0)
          text.insert(0, width - len, ' ');
        else
          text.append(width - len, ' ');
      }
      out += text;
      i = close + 1;
      continue;
    }
    if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
      out += '}';
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// ---- markup ----

namespace {

bool IsHex(std::string_view s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool TMBMarkup::IsTag(std::string_view m, size_t pos, size_t* length) {
  if (pos >= m.size() || m[pos] != '[') return false;
  const size_t close = m.find(']', pos + 1);
  if (close == std::string_view::npos) return false;
  std::string_view inner = m.substr(pos + 1, close - pos - 1);
  static constexpr std::string_view kStyles[] = {"-",  "b",   "/b",   "i",   "/i",   "u", "/u", "s",
                                                 "/s", "sub", "/sub", "sup", "/sup", "c", "/c", "/url"};
  bool tag = false;
  for (auto s : kStyles) tag = tag || inner == s;
  if (!tag && (inner.size() == 6 || inner.size() == 8) && IsHex(inner)) tag = true;
  if (!tag && inner.substr(0, 4) == "url=") tag = true;
  if (tag && length) *length = close - pos + 1;
  return tag;
}

std::string TMBMarkup::Escape(std::string_view text) {
  // Each opening bracket of either markup, and of placeholders, is shown by the label as written: no
  // tag can start.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '[' || c == '<' || c == '{') {
      out += kNoParseOpen;
      out += c;
      out += kNoParseClose;
    } else {
      out += c;
    }
  }
  return out;
}

std::string TMBMarkup::WrapColor(std::string_view text, std::string_view rrggbb) {
  std::string out = "[";
  out += rrggbb;
  out += "]";
  out += text;
  out += "[-]";
  return out;
}

std::string TMBMarkup::ToPlain(std::string_view m) {
  std::string out;
  size_t i = 0;
  while (i < m.size()) {
    if (m.substr(i, kNoParseOpen.size()) == kNoParseOpen) {
      const size_t from = i + kNoParseOpen.size();
      const size_t end = std::min(m.find(kNoParseClose, from), m.size());
      out.append(m.substr(from, end - from));
      i = std::min(m.size(), end + kNoParseClose.size());
      continue;
    }
    if (m[i] == '[') {
      if (m.substr(i, 3) == "[[]") {
        out += '[';
        i += 3;
        continue;
      }
      size_t len = 0;
      if (IsTag(m, i, &len)) {
        i += len;
        continue;
      }
    }
    out += m[i++];
  }
  return out;
}

std::string TMBMarkup::Cut(std::string_view m, size_t visible) {
  // Walks as ToPlain reads, counting the characters a reader sees.
  auto width = [&m](size_t at) {
    size_t n = 1;
    while (at + n < m.size() && (static_cast<unsigned char>(m[at + n]) & 0xC0) == 0x80) ++n;
    return n;
  };
  size_t seen = 0, i = 0;
  while (i < m.size()) {
    if (m.substr(i, kNoParseOpen.size()) == kNoParseOpen) {
      const size_t from = i + kNoParseOpen.size();
      const size_t end = std::min(m.find(kNoParseClose, from), m.size());
      if (seen == visible && from < end) return std::string(m.substr(0, i));
      for (size_t j = from; j < end; j += width(j), ++seen)
        if (seen == visible) return std::string(m.substr(0, j)) + std::string(kNoParseClose);
      i = std::min(m.size(), end + kNoParseClose.size());
      continue;
    }
    size_t len = 0;
    if (m[i] == '[' && m.substr(i, 3) != "[[]" && IsTag(m, i, &len)) {
      i += len;
      continue;
    }
    if (seen == visible) return std::string(m.substr(0, i));
    i += m.substr(i, 3) == "[[]" ? 3 : width(i);
    ++seen;
  }
  return std::string(m);
}

// ---- UTF ----

std::u16string TMBToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      n = 2;
    } else if ((c >> 4) == 0xE) {
      n = 3;
    } else if ((c >> 3) == 0x1E) {
      n = 4;
    }
    if (n > 1) {
      bool ok = i + n <= s.size();
      uint32_t v = c & (0xFF >> (n + 1));
      for (size_t k = 1; ok && k < n; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 0x2) ok = false;
        v = (v << 6) | (cc & 0x3F);
      }
      if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
        cp = v;
      else
        n = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += n;
  }
  return out;
}

std::string TMBToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool TMBHasKoreanFinalConsonant(std::string_view text) {
  if (text.empty()) return false;
  const std::u16string units = TMBToUtf16(text);
  const uint32_t c = units.back();
  return c % 28 != 16;
}

}  // namespace tmb
