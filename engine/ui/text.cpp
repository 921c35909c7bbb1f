/*
 * Turns marked-up text into styled characters, breaks them into lines, positions the glyphs and
 * draws them as quads. ParseRichText feeds LayoutText, and the label runs both through Compute
 * after its preprocessor. The label caches its layout and preferred sizes. Setters drop those
 * caches through Dirty, and the next layout() call recomputes them. Vertical positions run
 * downward from the top of the rectangle until OnPopulateMesh flips them into the rectangle's
 * upward axis.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine::ui {

// ---------------------------------------------------------------- markup

namespace {

// Reads two hex digits per channel, in either case. "ff8000" gives 255, 128, 0 and leaves alpha at
// its preset 255; eight digits set alpha too. `out` is written only on success, so a failed parse
// leaves the caller's colour alone.
bool ParseHexColor(std::string_view hex, Color* out) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    unsigned x = 0;
    for (int k = 0; k < 2; ++k) {
      char c = hex[i * 2 + k];
      x <<= 4;
      if (c >= '0' && c <= '9')
        x |= c - '0';
      else if (c >= 'a' && c <= 'f')
        x |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        x |= c - 'A' + 10;
      else
        return false;
    }
    v[i] = x;
  }
  *out = Color32(v[0], v[1], v[2], v[3]).ToColor();
  return true;
}

// The match is exact and case-sensitive. The parser passes the value as typed, so "red" is found
// but "Red" is not, and that tag then stays visible as text.
bool NamedColor(std::string_view name, Color* out) {
  struct Named {
    const char* n;
    Color c;
  };
  static const Named table[] = {{"white", Color::white()},     {"black", Color::black()},
                                {"red", Color::red()},         {"green", Color::green()},
                                {"blue", Color::blue()},       {"yellow", Color::yellow()},
                                {"orange", Color(1, 0.5f, 0)}, {"purple", Color(0.63f, 0.13f, 0.94f)},
                                {"grey", Color::gray()},       {"gray", Color::gray()}};
  for (auto& n : table)
    if (name == n.n) {
      *out = n.c;
      return true;
    }
  return false;
}

// Gives one byte per code point. Anything outside ASCII becomes '?', so it cannot accidentally
// spell a tag name.
std::string Ascii(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// Succeeds only if strtof consumes the whole string, so "12" passes and "12px" fails; callers
// strip units first. The copy supplies the terminating null that strtof needs. `v` may be written
// even when the result is false.
bool ParseNumber(std::string_view s, float* v) {
  if (s.empty()) return false;
  std::string tmp(s);
  char* end = nullptr;
  *v = std::strtof(tmp.c_str(), &end);
  return end == tmp.c_str() + tmp.size();
}

struct Style {
  Color color;
  bool has_color = false;
  bool bold = false;
  int nobr = 0;
  float size = -1;
  float line_height = -1;
  float line_height_scale = -1;
};

}  // namespace

// Walks the text once, keeping a stack each for colours, sizes and line heights, and depth
// counters for bold and nobr. Each emitted character gets a snapshot of the innermost values, so
// closing a tag restores the enclosing one. Tags still open at the end simply apply to the rest of
// the text.
std::vector<StyledChar> ParseRichText(std::string_view text, bool rich_text, Color base_color,
                                      bool base_bold) {
  std::u32string s = Utf8ToUtf32(text);
  std::vector<StyledChar> out;
  out.reserve(s.size());
  std::vector<Color> colors;
  std::vector<float> sizes;
  std::vector<std::pair<float, float>> line_heights;
  int bold_depth = 0, nobr_depth = 0, nobr_run = -1, next_run = 0;
  auto emit = [&](char32_t c) {
    StyledChar sc;
    sc.ch = c;
    sc.has_color = !colors.empty();
    sc.color = colors.empty() ? base_color : colors.back();
    sc.bold = base_bold || bold_depth > 0;
    sc.nobr = nobr_depth > 0;
    sc.nobr_run = nobr_depth > 0 ? nobr_run : -1;
    sc.size = sizes.empty() ? -1 : sizes.back();
    if (!line_heights.empty()) {
      sc.line_height = line_heights.back().first;
      sc.line_height_scale = line_heights.back().second;
    }
    out.push_back(sc);
  };
  static constexpr std::u32string_view kNoParseEnd = U"</noparse>";
  for (size_t i = 0; i < s.size(); ++i) {
    if (!rich_text || s[i] != U'<') {
      emit(s[i]);
      continue;
    }
    size_t close = s.find(U'>', i + 1);
    // With no '>' left in the text, this '<' cannot open a tag and is shown as it is.
    if (close == std::u32string::npos) {
      emit(s[i]);
      continue;
    }
    std::string tag = Ascii(std::u32string_view(s).substr(i + 1, close - i - 1));
    std::string lower;
    for (char c : tag) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    bool known = true;
    if (lower == "noparse") {
      // Everything up to the closing tag (or the end) is shown as written.
      size_t end = close + 1;
      for (; end < s.size(); ++end) {
        if (s[end] != U'<' || end + kNoParseEnd.size() > s.size()) continue;
        bool match = true;
        // Non-ASCII characters are mapped to 0 before tolower, which keeps its argument in range
        // and can never match the closing tag.
        for (size_t k = 0; k < kNoParseEnd.size() && match; ++k)
          match = std::tolower(static_cast<int>(s[end + k] < 128 ? s[end + k] : 0)) ==
                  static_cast<int>(kNoParseEnd[k]);
        if (match) break;
      }
      for (size_t k = close + 1; k < end && k < s.size(); ++k) emit(s[k]);
      // Stops one short because the loop increments i. In "<noparse><b></noparse>x" the closing
      // tag starts at 12 and is 10 long, so i becomes 21 and the next pass reads 'x' at 22.
      // Without a closing tag, i ends on the last character and the loop finishes.
      i = std::min(s.size(), end + kNoParseEnd.size()) - 1;
      continue;
    }
    if (lower == "b")
      ++bold_depth;
    else if (lower == "/b") {
      // A stray closing tag changes nothing, but it still counts as known and is removed from the
      // output.
      if (bold_depth > 0) --bold_depth;
    } else if (lower == "nobr") {
      // Only the outermost <nobr> takes a new run number, so nested spans share it. Two adjacent
      // spans get different numbers, which lets a line break fall between them.
      if (nobr_depth++ == 0) nobr_run = next_run++;
    } else if (lower == "/nobr") {
      if (nobr_depth > 0) --nobr_depth;
    } else if (lower == "/color") {
      if (!colors.empty()) colors.pop_back();
    } else if (lower == "/size") {
      if (!sizes.empty()) sizes.pop_back();
    } else if (lower == "/line-height") {
      if (!line_heights.empty()) line_heights.pop_back();
    } else if (lower.rfind("color=", 0) == 0) {
      std::string v = tag.substr(6);
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
      Color c;
      if ((!v.empty() && v[0] == '#' && ParseHexColor(std::string_view(v).substr(1), &c)) ||
          NamedColor(v, &c))
        colors.push_back(c);
      else
        known = false;
    } else if (lower.rfind("size=", 0) == 0) {
      std::string v = lower.substr(5);
      float n;
      bool pct = !v.empty() && v.back() == '%';
      if (pct) v.pop_back();
      if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.resize(v.size() - 2);
      // A percentage shares the float with absolute sizes: 50% is stored as -0.5 - 1000 = -1000.5,
      // and CharSize turns it back into a fraction of the label size.
      if (ParseNumber(v, &n))
        sizes.push_back(pct ? -n / 100.0f - 1000.0f : n);  // percent marked below -1000
      else
        known = false;
    } else if (lower.rfind("line-height=", 0) == 0) {
      std::string v = lower.substr(12);
      float n;
      // Percentages are a fraction of the font's line height (120% is stored as 1.2). Em values go
      // into the same field below -1000 (1.5em is stored as -1001.5), so LayoutText can tell the
      // two apart.
      if (v.size() > 1 && v.back() == '%' && ParseNumber(std::string_view(v).substr(0, v.size() - 1), &n))
        line_heights.push_back({-1, n / 100.0f});
      else if (v.size() > 2 && v.substr(v.size() - 2) == "em" &&
               ParseNumber(std::string_view(v).substr(0, v.size() - 2), &n))
        line_heights.push_back({-1, -n - 1000.0f});  // em: resolved against the size below
      else if (v.size() > 2 && v.substr(v.size() - 2) == "px" &&
               ParseNumber(std::string_view(v).substr(0, v.size() - 2), &n))
        line_heights.push_back({n, -1});
      else if (ParseNumber(v, &n))
        line_heights.push_back({n, -1});
      else
        known = false;
    } else {
      known = false;
    }
    // Only the '<' is emitted, and scanning resumes right after it. In "x < y <b>z" the first
    // candidate is " y <b", which is unknown, yet the real <b> is still recognised when the loop
    // reaches it.
    if (!known) {
      emit(s[i]);
      continue;
    }
    // Moves to the '>' so that the loop's increment steps past the whole tag.
    i = close;
  }
  return out;
}

std::string StripRichText(std::string_view text) {
  std::u32string out;
  for (const StyledChar& c : ParseRichText(text, true)) out.push_back(c.ch);
  return Utf32ToUtf8(out);
}

// ---------------------------------------------------------------- line breaking

namespace {

// Newline is absent because LayoutText handles it separately. The no-break space U+00A0 is absent
// too, so it offers no break between Latin words.
bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x3000;
}

bool IsCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Decodes StyledChar::size. Zero or more is absolute; -1000.5 with a base of 14 gives 14 * 0.5 =
// 7; anything in between, including the default -1, means the base size.
float CharSize(const StyledChar& c, float base) {
  if (c.size >= 0) return c.size;
  if (c.size <= -1000.0f) return base * (-(c.size + 1000.0f));
  return base;
}

}  // namespace

// An index out of range gives an empty string. Trailing spaces are included, although the line's
// width leaves them out.
std::string TextLayout::LineText(int line) const {
  if (line < 0 || line >= static_cast<int>(lines.size())) return {};
  std::u32string s;
  for (int i = lines[line].first; i < lines[line].end; ++i) s.push_back(glyphs[i].ch);
  return Utf32ToUtf8(s);
}

// Works in two passes: the first picks ranges of `chars`, the second creates glyphs from them.
// Newlines produce no glyph, so glyph indices and character indices drift apart after the first
// one. Truncation comes next and alignment last, since alignment needs the final line widths and
// block height. Without a font the result has no lines at all.
TextLayout LayoutText(const std::vector<StyledChar>& chars, const TextSettings& st) {
  TextLayout out;
  if (!st.font) return out;
  const Font& font = *st.font;
  const float max_width = st.extents.x;
  const bool wrap = st.wrapping && max_width > 0;

  // Pass 1: break into lines of indices into `chars` ([begin, end), newline excluded).
  struct Range {
    int begin, end;
  };
  std::vector<Range> ranges;
  // Advances are indexed like `chars` and serve both passes, so the widths used for breaking are
  // the same ones used for placing.
  std::vector<float> adv(chars.size());
  for (size_t i = 0; i < chars.size(); ++i)
    adv[i] = chars[i].ch == U'\n'
                 ? 0
                 : font.AdvanceAt(chars[i].ch, CharSize(chars[i], st.font_size), chars[i].bold);
  auto can_break_before = [&](int i) {
    // Between chars[i-1] and chars[i].
    if (i <= 0) return false;
    const StyledChar& a = chars[i - 1];
    const StyledChar& b = chars[i];
    // Forbids a break only when both neighbours are in the same run, so the edges of a nobr span
    // may still break.
    if (a.nobr && b.nobr && a.nobr_run == b.nobr_run) return false;
    // In a run of spaces the break comes after the last one, so the next line starts with a
    // visible character.
    if (IsSpace(a.ch)) return !IsSpace(b.ch);
    if (IsSpace(b.ch)) return false;  // spaces stay on the line they follow
    return IsCjk(a.ch) || IsCjk(b.ch);
  };
  int line_begin = 0;
  float x = 0;
  int last_break = -1;
  for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
    if (chars[i].ch == U'\n') {
      ranges.push_back({line_begin, i});
      line_begin = i + 1;
      x = 0;
      last_break = -1;
      continue;
    }
    if (i > line_begin && can_break_before(i)) last_break = i;
    const bool space = IsSpace(chars[i].ch);
    // Spaces never trigger a wrap; they may hang past the edge. The `i > line_begin` test keeps at
    // least one character on every line, so a glyph wider than the rectangle cannot stall the
    // loop.
    if (wrap && !space && i > line_begin && x + adv[i] > max_width + 1e-3f) {
      // With width 50 and advances of 10, "ab cdef" overflows at 'e' (50 + 10). The last break is
      // 3, so the line is [0, 3) and the next starts at 'c' with x rebuilt to 20 for "cd". Without
      // a usable break the line is cut right before i, even inside a nobr span.
      int at = last_break > line_begin ? last_break : i;
      ranges.push_back({line_begin, at});
      line_begin = at;
      x = 0;
      for (int k = at; k < i; ++k) x += adv[k];
      last_break = -1;
      for (int k = at + 1; k <= i; ++k)
        if (can_break_before(k)) last_break = k;
      if (last_break == i) last_break = -1;
    }
    x += adv[i];
  }
  // The final range is added even when empty, so empty text yields one line, and so does the
  // position after a trailing newline.
  ranges.push_back({line_begin, static_cast<int>(chars.size())});

  // Pass 2: place the lines.
  const float base_line_height = font.LineHeightAt(st.font_size);
  float baseline = 0;
  for (size_t li = 0; li < ranges.size(); ++li) {
    const Range& r = ranges[li];
    TextLine line;
    line.first = static_cast<int>(out.glyphs.size());
    // Starting from the label size means smaller characters never shrink a line; only larger ones
    // make it taller.
    float size = st.font_size;
    for (int i = r.begin; i < r.end; ++i) size = std::max(size, CharSize(chars[i], st.font_size));
    line.ascent = font.AscentAt(size);
    line.descent = font.DescentAt(size);
    float advance = font.LineHeightAt(size) + st.font_size * st.line_spacing / 100.0f;
    // A <line-height> in effect where the line starts sets its distance from the previous baseline.
    const StyledChar* lead = r.begin < static_cast<int>(chars.size())
                                 ? &chars[r.begin]
                                 : (r.begin > 0 ? &chars[r.begin - 1] : nullptr);
    if (lead && lead->line_height >= 0)
      advance = lead->line_height;
    else if (lead && lead->line_height_scale >= 0)
      advance = base_line_height * lead->line_height_scale;
    else if (lead && lead->line_height_scale <= -1000.0f)
      advance = st.font_size * (-(lead->line_height_scale + 1000.0f));
    // The first line sits at its own ascent, so <line-height> and line spacing affect only the
    // lines after it.
    baseline = li == 0 ? line.ascent : baseline + advance;
    line.baseline = baseline;
    float pen = 0, width = 0;
    for (int i = r.begin; i < r.end; ++i) {
      GlyphPlacement g;
      g.ch = chars[i].ch;
      g.x = pen;
      g.baseline = baseline;
      g.advance = adv[i];
      g.size = CharSize(chars[i], st.font_size);
      g.color = chars[i].has_color ? chars[i].color : st.color;
      g.line = static_cast<int>(li);
      out.glyphs.push_back(g);
      pen += adv[i];
      // Width stops at the last visible glyph, which keeps trailing spaces from shifting centred
      // or right-aligned lines.
      if (!IsSpace(chars[i].ch)) width = pen;
    }
    line.end = static_cast<int>(out.glyphs.size());
    line.width = width;
    out.lines.push_back(line);
  }
  // Height of the first n lines. Descent is subtracted because it is measured upward from the
  // baseline, so a part below the baseline is negative and adds height. Valid here because the
  // baselines have not yet been shifted by alignment.
  auto block_height = [&](size_t n) {
    return n == 0 ? 0.0f : out.lines[n - 1].baseline - out.lines[n - 1].descent;
  };

  // Truncation: whole lines that end below the rectangle go.
  if (st.overflow != TextOverflow::kOverflow && st.extents.y > 0) {
    size_t keep = out.lines.size();
    while (keep > 0 && block_height(keep) > st.extents.y + 1e-3f) --keep;
    if (keep < out.lines.size()) {
      out.truncated = true;
      // Glyphs are cut at the end of the last kept line so the line ranges stay valid. If no line
      // fits, both lists become empty and no ellipsis is added.
      out.glyphs.resize(keep ? out.lines[keep - 1].end : 0);
      out.lines.resize(keep);
      if (st.overflow == TextOverflow::kEllipsis && keep > 0) {
        TextLine& last = out.lines.back();
        const float dots = font.AdvanceAt(U'\u2026', st.font_size, st.bold);
        // Drops glyphs until the dots fit. With width 50 and all advances 10, "abcde" loses 'e',
        // since 'd' ends at 40 and 40 + 10 fits. Trailing spaces go next, so the dots touch the
        // last visible glyph.
        while (last.end > last.first &&
               out.glyphs[last.end - 1].x + out.glyphs[last.end - 1].advance + dots > max_width &&
               max_width > 0)
          --last.end;
        while (last.end > last.first && IsSpace(out.glyphs[last.end - 1].ch)) --last.end;
        out.glyphs.resize(last.end);
        GlyphPlacement g;
        g.ch = U'\u2026';
        g.x = last.end > last.first ? out.glyphs[last.end - 1].x + out.glyphs[last.end - 1].advance : 0;
        g.baseline = last.baseline;
        g.advance = dots;
        g.size = st.font_size;
        g.color = st.color;
        g.line = static_cast<int>(out.lines.size()) - 1;
        out.glyphs.push_back(g);
        last.end = static_cast<int>(out.glyphs.size());
        last.width = g.x + dots;
      }
    }
  }
  for (auto& l : out.lines) out.width = std::max(out.width, l.width);
  out.height = block_height(out.lines.size());

  // Alignment inside the rectangle.
  const float fx = AnchorFractionX(st.alignment), fy = AnchorFractionFromTop(st.alignment);
  const float dy = (st.extents.y - out.height) * fy;
  for (auto& l : out.lines) {
    // The free space is shared out by the alignment fraction: a 60-wide line in a 100-wide
    // rectangle with fraction 0.5 moves by 20. A line wider than the rectangle gives a negative
    // shift. `width` and `height` of the layout are not affected.
    const float dx = (st.extents.x - l.width) * fx;
    for (int i = l.first; i < l.end; ++i) {
      out.glyphs[i].x += dx;
      out.glyphs[i].baseline += dy;
    }
    l.baseline += dy;
  }
  return out;
}

// ---------------------------------------------------------------- label

Text::Text() {
  font_ = Font::Default();
}

// Must run after any change that affects layout. It resets the layout and both preferred-size
// caches, then tells the base graphic that vertices and layout are out of date.
void Text::Dirty() {
  layout_dirty_ = true;
  preferred_width_ = -1;
  preferred_height_known_ = false;
  SetVerticesDirty();
  SetLayoutDirty();
}
void Text::set_text(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  Dirty();
}
void Text::set_font(std::shared_ptr<Font> f) {
  font_ = std::move(f);
  Dirty();
}
void Text::set_font_size(float s) {
  font_size_ = s;
  Dirty();
}
void Text::set_bold(bool b) {
  bold_ = b;
  Dirty();
}
void Text::set_alignment(TextAnchor a) {
  alignment_ = a;
  Dirty();
}
void Text::set_wrapping(bool w) {
  wrapping_ = w;
  Dirty();
}
void Text::set_overflow(TextOverflow o) {
  overflow_ = o;
  Dirty();
}
void Text::set_line_spacing(float s) {
  line_spacing_ = s;
  Dirty();
}
void Text::set_rich_text(bool r) {
  rich_text_ = r;
  Dirty();
}
void Text::set_best_fit(bool b) {
  best_fit_ = b;
  Dirty();
}
void Text::set_best_fit_sizes(float min_size, float max_size) {
  min_size_ = std::min(min_size, max_size);
  max_size_ = max_size;
  Dirty();
}
void Text::set_preprocessor(Preprocessor p) {
  preprocessor_ = std::move(p);
  Dirty();
}

// Runs the preprocessor anew on each call, and best fit calls this once for every size it tries.
// Empty text skips the preprocessor.
std::string Text::Source() const {
  return preprocessor_ && !text_.empty() ? preprocessor_(text_) : text_;
}

std::string Text::parsed_text() const {
  std::u32string out;
  for (auto& c : ParseRichText(Source(), rich_text_)) out.push_back(c.ch);
  return Utf32ToUtf8(out);
}

TextSettings Text::Settings(float size, Vector2 extents) const {
  TextSettings s;
  s.font = font_.get();
  s.font_size = size;
  s.bold = bold_;
  s.alignment = alignment_;
  s.wrapping = wrapping_;
  s.overflow = overflow_;
  s.line_spacing = line_spacing_;
  s.rich_text = rich_text_;
  s.color = color();
  s.extents = extents;
  return s;
}

TextLayout Text::Compute(float size, Vector2 extents) const {
  return LayoutText(ParseRichText(Source(), rich_text_, color(), bold_), Settings(size, extents));
}

// Recomputes when a setter marked the layout dirty or the rectangle's size changed. The reference
// points at the cached member, so a later recomputation overwrites what it shows.
const TextLayout& Text::layout() {
  Vector2 extents = rect_transform().rect().size();
  if (!layout_dirty_ && extents == layout_extents_) return layout_;
  layout_extents_ = extents;
  layout_dirty_ = false;
  float size = font_size_;
  if (best_fit_ && font_) {
    // Largest whole size that fits; the minimum when none does.
    auto fits = [&](float s) {
      TextSettings st = Settings(s, extents);
      // Truncation would cut the text down to the rectangle and make every size seem to fit, so it
      // is turned off for the trial.
      st.overflow = TextOverflow::kOverflow;
      TextLayout l = LayoutText(ParseRichText(Source(), rich_text_, color(), bold_), st);
      return l.height <= extents.y + 1e-3f && (wrapping_ || l.width <= extents.x + 1e-3f);
    };
    // Binary search over whole sizes, relying on larger text never fitting where smaller text does
    // not. With 10 to 40 it tries 25 first, then 33 if that fits or 17 if not. `best` starts at
    // the rounded-up minimum, which is the result when nothing fits.
    int lo = static_cast<int>(std::ceil(min_size_)), hi = static_cast<int>(std::floor(max_size_));
    int best = lo;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (fits(static_cast<float>(mid))) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = static_cast<float>(best);
  }
  size_used_ = size;
  layout_ = Compute(size, extents);
  return layout_;
}

float Text::font_size_used() {
  // size_used_ is updated only while laying out, so the layout has to be brought up to date first.
  layout();
  return size_used_;
}

// Zero extents switch off wrapping in x and truncation in y, so the first layout gives the natural
// width and the second the full height at width w. Both use font_size_, not the size best fit
// would choose.
Vector2 Text::GetPreferredValues(float width) const {
  if (!font_) return {};
  TextLayout unwrapped = Compute(font_size_, {0, 0});
  float w = width >= 0 ? width : rect_transform().rect().width;
  TextSettings st = Settings(font_size_, {w, 0});
  st.overflow = TextOverflow::kOverflow;
  st.alignment = TextAnchor::kUpperLeft;
  TextLayout wrapped = LayoutText(ParseRichText(Source(), rich_text_, color(), bold_), st);
  return {unwrapped.width, wrapped.height};
}

float Text::preferred_width() const {
  if (!font_) return 0;
  // A negative value marks the cache as empty; Dirty sets it back to -1.
  if (preferred_width_ < 0) preferred_width_ = Compute(font_size_, {0, 0}).width;
  return preferred_width_;
}

float Text::preferred_height() const {
  const float width = rect_transform().rect().width;
  // The height depends on where lines wrap, so the cached value holds only for the width it was
  // measured at.
  if (!preferred_height_known_ || width != preferred_height_at_) {
    preferred_height_ = GetPreferredValues(width).y;
    preferred_height_at_ = width;
    preferred_height_known_ = true;
  }
  return preferred_height_;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  const TextLayout& l = layout();
  Rect r = rect_transform().rect();
  for (const GlyphPlacement& g : l.glyphs) {
    if (IsSpace(g.ch) || g.ch == U'\n') continue;
    // Flips the downward baseline into the rectangle's upward axis. With yMax 50, baseline 20,
    // ascent 15 and descent -5, the quad spans from 25 to 45.
    const float top = r.yMax() - g.baseline + (font_ ? font_->AscentAt(g.size) : g.size);
    const float bottom = r.yMax() - g.baseline + (font_ ? font_->DescentAt(g.size) : 0);
    // Tint and group alpha are applied here rather than in the layout, so they multiply markup
    // colours as well as the label colour.
    Color c = g.color * tint();
    c.a *= group_alpha();
    vh.AddQuad({r.xMin() + g.x, bottom}, {r.xMin() + g.x + g.advance, top}, Color32::FromColor(c), {0, 0},
               {1, 1});
  }
}

}  // namespace engine::ui
