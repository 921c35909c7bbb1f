#pragma once

// Text labels: rich-text markup, line breaking and the label component.
//
// Markup (when rich text is on; anything else in angle brackets is shown as written):
//   <color=#rrggbb> <color=#rrggbbaa> <color=red> ... </color>   colour of the characters
//   <line-height=34px> <line-height=120%> <line-height=1.5em> ... </line-height>
//                        distance from the previous baseline to the baseline of each line that
//                        starts inside it (px and plain numbers are label units)
//   <nobr> ... </nobr>   no line break inside
//   <b> ... </b>         bold face;   <size=N> ... </size>   size in label units (N% of the label size)
//   <noparse> ... </noparse>   shown as written, tags and all
// Lines break at white space and between two characters of which one is Korean, Japanese or Chinese
// (never inside <nobr>); a word wider than the line breaks between characters. Line spacing adds
// `line_spacing` hundredths of the size to the font's line height.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine::ui {

struct StyledChar {
  char32_t ch = 0;
  Color color = Color::white();
  bool has_color = false;
  bool bold = false;
  bool nobr = false;
  int nobr_run = -1;             // which <nobr> span it belongs to
  float size = -1;               // label units; -1 = the label's size
  float line_height = -1;        // label units; -1 = the font's
  float line_height_scale = -1;  // fraction of the font's line height; -1 = none
};

// `base_bold` is the label's own style; colours default to `base_color`.
std::vector<StyledChar> ParseRichText(std::string_view text, bool rich_text,
                                      Color base_color = Color::white(), bool base_bold = false);
// The characters left after markup is taken out.
std::string StripRichText(std::string_view text);

enum class TextOverflow { kOverflow, kTruncate, kEllipsis };

struct TextSettings {
  const Font* font = nullptr;
  float font_size = 14;
  bool bold = false;
  TextAnchor alignment = TextAnchor::kUpperLeft;
  bool wrapping = true;
  TextOverflow overflow = TextOverflow::kOverflow;
  float line_spacing = 0;  // hundredths of the size, added to the font's line height
  bool rich_text = true;
  Color color = Color::white();
  Vector2 extents;  // the rectangle's size; wrapping and truncation use it
};

struct GlyphPlacement {
  char32_t ch = 0;
  float x = 0;         // left of the advance, from the rectangle's left edge
  float baseline = 0;  // from the rectangle's top edge, downward
  float advance = 0;
  float size = 0;
  Color color;
  int line = 0;
};

struct TextLine {
  int first = 0, end = 0;  // glyph indices [first, end)
  float width = 0;         // without trailing white space
  float baseline = 0;      // from the top of the text block
  float ascent = 0, descent = 0;
};

struct TextLayout {
  std::vector<GlyphPlacement> glyphs;
  std::vector<TextLine> lines;
  float width = 0;   // widest line
  float height = 0;  // first line's ascent to the last line's descent
  bool truncated = false;
  // The visible text, line by line ("\n" between lines), for checks.
  std::string LineText(int line) const;
};

TextLayout LayoutText(const std::vector<StyledChar>& chars, const TextSettings& settings);

class Text : public ComponentOf<Text, Graphic>, public ILayoutElement {
 public:
  using Preprocessor = std::function<std::string(std::string_view)>;

  Text();

  const std::string& text() const { return text_; }
  void set_text(std::string t);
  const std::shared_ptr<Font>& font() const { return font_; }
  void set_font(std::shared_ptr<Font> f);
  float font_size() const { return font_size_; }
  void set_font_size(float s);
  bool bold() const { return bold_; }
  void set_bold(bool b);
  TextAnchor alignment() const { return alignment_; }
  void set_alignment(TextAnchor a);
  bool wrapping() const { return wrapping_; }
  void set_wrapping(bool w);
  TextOverflow overflow() const { return overflow_; }
  void set_overflow(TextOverflow o);
  float line_spacing() const { return line_spacing_; }
  void set_line_spacing(float s);
  bool rich_text() const { return rich_text_; }
  void set_rich_text(bool r);
  // Best fit: the largest whole size in [min, max] whose text fits the rectangle.
  bool best_fit() const { return best_fit_; }
  void set_best_fit(bool b);
  float best_fit_min_size() const { return min_size_; }
  float best_fit_max_size() const { return max_size_; }
  void set_best_fit_sizes(float min_size, float max_size);
  // Runs on the text before it is laid out (for example to wrap words in <nobr>).
  void set_preprocessor(Preprocessor p);
  bool has_preprocessor() const { return static_cast<bool>(preprocessor_); }

  // The text as laid out in the rectangle now.
  const TextLayout& layout();
  // The size used (best fit may pick a smaller one than font_size).
  float font_size_used();
  int line_count() { return static_cast<int>(layout().lines.size()); }
  // Characters after preprocessing, without markup.
  std::string parsed_text() const;

  // Size the text wants: unwrapped width; height wrapped at the given (or current) width.
  Vector2 GetPreferredValues(float width = -1) const;
  float preferred_width() const override;
  float preferred_height() const override;
  float min_width() const override { return 0; }
  float min_height() const override { return 0; }
  float flexible_width() const override { return -1; }
  float flexible_height() const override { return -1; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  void Dirty();
  std::string Source() const;
  TextSettings Settings(float size, Vector2 extents) const;
  TextLayout Compute(float size, Vector2 extents) const;

  std::string text_;
  std::shared_ptr<Font> font_;
  float font_size_ = 14;
  bool bold_ = false;
  TextAnchor alignment_ = TextAnchor::kUpperLeft;
  bool wrapping_ = true;
  TextOverflow overflow_ = TextOverflow::kOverflow;
  float line_spacing_ = 0;
  bool rich_text_ = true;
  bool best_fit_ = false;
  float min_size_ = 10, max_size_ = 40;
  Preprocessor preprocessor_;
  TextLayout layout_;
  float size_used_ = 14;
  bool layout_dirty_ = true;
  Vector2 layout_extents_{-1, -1};
  // Preferred sizes as the last layout asked for them (the height for the width it was asked at).
  mutable float preferred_width_ = -1;
  mutable float preferred_height_ = -1;
  mutable float preferred_height_at_ = 0;
  mutable bool preferred_height_known_ = false;
};

}  // namespace engine::ui
