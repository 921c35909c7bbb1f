#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include "engine/base/pattern.h"
#include "engine/ui/layout.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {
namespace {

TEST(UiRichTextTest, TagsStyleCharactersAndUnknownTagsStayAsText) {
  auto chars =
      ParseRichText("<color=#ff0000>re<b>d</b></color> <foo>x<nobr>ab</nobr>c<", true, Color::white());
  std::u32string plain;
  for (auto& c : chars) plain.push_back(c.ch);
  EXPECT_EQ(Utf32ToUtf8(plain), "red <foo>xabc<");
  EXPECT_TRUE(chars[0].has_color);
  EXPECT_EQ(chars[0].color, Color(1, 0, 0, 1));
  EXPECT_FALSE(chars[0].bold);
  EXPECT_TRUE(chars[2].bold);
  EXPECT_FALSE(chars[3].has_color);  // after </color>
  EXPECT_EQ(chars[3].color, Color::white());
  const size_t a = Utf32ToUtf8(plain).find("ab");
  EXPECT_TRUE(chars[a].nobr);
  EXPECT_TRUE(chars[a + 1].nobr);
  EXPECT_EQ(chars[a].nobr_run, chars[a + 1].nobr_run);
  EXPECT_FALSE(chars[a + 2].nobr);

  // With rich text off, markup is text.
  EXPECT_EQ(ParseRichText("<b>x</b>", false).size(), 8u);
  // Colours with alpha, names and nesting restore the outer colour.
  auto nested = ParseRichText("<color=#00ff0080>a<color=red>b</color>c</color>", true);
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_NEAR(nested[0].color.a, 128 / 255.0f, 1e-5f);
  EXPECT_EQ(nested[1].color, Color::red());
  EXPECT_EQ(nested[2].color, nested[0].color);
  // A malformed value leaves the tag as written.
  EXPECT_EQ(StripRichText("<color=#12>x</color>"), "<color=#12>x");
  EXPECT_EQ(StripRichText("<line-height=34px>가나</line-height>"), "가나");
}

// What stands between <noparse> and </noparse> is shown as written, tags and all, in any letter case;
// an unclosed one runs to the end.
TEST(UiRichTextTest, NoParseShowsItsTextAsWritten) {
  auto chars = ParseRichText("<b>a<noparse><size=300>b</b></NoParse>c</b>", true);
  std::u32string plain;
  for (auto& c : chars) plain.push_back(c.ch);
  EXPECT_EQ(Utf32ToUtf8(plain), "a<size=300>b</b>c");
  for (const auto& c : chars) {
    EXPECT_TRUE(c.bold) << "the bold run goes on through the literal text";
    EXPECT_LT(c.size, 0) << "no size took effect";
  }
  EXPECT_EQ(StripRichText("x<noparse><color=red>y"), "x<color=red>y");
  EXPECT_EQ(StripRichText("<noparse></noparse><b>z"), "z");
}

// A bad byte shows as one replacement character and the text goes on after it, also when a lead byte
// near the end promises more bytes than are left. Overlong forms, surrogates and values past U+10FFFF
// are bad bytes too: an overlong '<' read as one would open a tag in text escaped byte by byte.
TEST(UiRichTextTest, BadUtf8IsOneReplacementCharacterAndTheRestIsShown) {
  struct Case {
    std::string_view text;
    std::u32string shown;
  };
  const Case cases[] = {
      {"a\xF4<b", U"a\uFFFD<b"},
      {"a\xE3", U"a\uFFFD"},
      {"\xC3(x", U"\uFFFD(x"},
      {"\x80\xEA\xB0\x80", U"\uFFFD\uAC00"},
      {"\xC0\xBCsize=9>", U"\uFFFD\uFFFDsize=9>"},
      {"\xE0\x80\xBC", U"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x80\x80\xBC", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC2\xA9\xF0\x9F\x98\x80", U"\u00A9\U0001F600"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf32(c.text), c.shown) << c.text;
}

// A font whose advance is 10 per character at size 10 and line height 12.
class UiTextLayoutTest : public ::testing::Test {
 protected:
  FixedFont font{10, 12};
  TextLayout Layout(std::string_view text, float width, float height = 0,
                    TextOverflow overflow = TextOverflow::kOverflow, float line_spacing = 0) {
    TextSettings s;
    s.font = &font;
    s.font_size = 10;
    s.extents = {width, height};
    s.overflow = overflow;
    s.line_spacing = line_spacing;
    return LayoutText(ParseRichText(text, true), s);
  }
  static std::vector<std::string> Lines(const TextLayout& l) {
    std::vector<std::string> out;
    for (int i = 0; i < static_cast<int>(l.lines.size()); ++i) out.push_back(l.LineText(i));
    return out;
  }
};

TEST_F(UiTextLayoutTest, WrapsAtSpacesKoreanBetweenSyllablesAndNobrKeepsWordsWhole) {
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"aaa bbb ccc", 55, {"aaa ", "bbb ", "ccc"}},
      {"aaa bbb ccc", 75, {"aaa bbb ", "ccc"}},
      {"aaa bbb ccc", 0, {"aaa bbb ccc"}},       // no width: no wrapping
      {"abcdefgh", 35, {"abc", "def", "gh"}},    // a word wider than the line
      {"가나 다라마", 45, {"가나 다", "라마"}},  // Korean breaks between syllables
      {"<nobr>가나</nobr> <nobr>다라마</nobr>", 45, {"가나 ", "다라마"}},
      {"a\n\nb", 100, {"a", "", "b"}},
  };
  for (const Case& k : cases) EXPECT_EQ(Lines(Layout(k.text, k.width)), k.lines) << k.text;
  TextLayout l = Layout("aaa bbb ccc", 55);
  EXPECT_FLOAT_EQ(l.lines[0].width, 30);  // the trailing space does not count
  EXPECT_FLOAT_EQ(l.width, 30);
}

TEST_F(UiTextLayoutTest, LineHeightsFromFontSpacingAndMarkup) {
  TextLayout plain = Layout("a\nb\nc", 100);
  ASSERT_EQ(plain.lines.size(), 3u);
  EXPECT_FLOAT_EQ(plain.lines[0].baseline, 9.6f);  // ascent
  EXPECT_FLOAT_EQ(plain.lines[1].baseline - plain.lines[0].baseline, 12);
  EXPECT_FLOAT_EQ(plain.height, 9.6f + 24 + 2.4f);

  TextLayout spaced = Layout("a\nb", 100, 0, TextOverflow::kOverflow, 50);
  EXPECT_FLOAT_EQ(spaced.lines[1].baseline - spaced.lines[0].baseline, 17);

  TextLayout marked = Layout("<line-height=34px>a\nb\nc</line-height>\nd", 100);
  EXPECT_FLOAT_EQ(marked.lines[1].baseline - marked.lines[0].baseline, 34);
  EXPECT_FLOAT_EQ(marked.lines[2].baseline - marked.lines[1].baseline, 34);
  EXPECT_FLOAT_EQ(marked.lines[3].baseline - marked.lines[2].baseline, 12);
  TextLayout percent = Layout("<line-height=150%>a\nb", 100);
  EXPECT_FLOAT_EQ(percent.lines[1].baseline - percent.lines[0].baseline, 18);
}

TEST_F(UiTextLayoutTest, TruncationAndEllipsisDropLinesBelowTheRectangle) {
  // Two lines need 9.6 + 12 + 2.4 = 24.
  TextLayout t = Layout("aaa bbb ccc", 55, 25, TextOverflow::kTruncate);
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"aaa ", "bbb "}));
  EXPECT_TRUE(t.truncated);
  TextLayout e = Layout("aaaaa bbbbb ccc", 55, 25, TextOverflow::kEllipsis);
  ASSERT_EQ(e.lines.size(), 2u);
  EXPECT_EQ(e.LineText(1), "bbbb\u2026");
  EXPECT_LE(e.lines[1].width, 55);
  TextLayout o = Layout("aaa bbb ccc", 55, 25, TextOverflow::kOverflow);
  EXPECT_EQ(o.lines.size(), 3u);
}

TEST_F(UiTextLayoutTest, AlignmentPlacesLinesInTheRectangle) {
  TextSettings s;
  s.font = &font;
  s.font_size = 10;
  s.extents = {100, 50};
  s.alignment = TextAnchor::kMiddleRight;
  TextLayout l = LayoutText(ParseRichText("ab", true), s);
  EXPECT_FLOAT_EQ(l.glyphs[0].x, 80);
  EXPECT_FLOAT_EQ(l.lines[0].baseline, (50 - 12) / 2.0f + 9.6f);
  s.alignment = TextAnchor::kLowerCenter;
  l = LayoutText(ParseRichText("ab", true), s);
  EXPECT_FLOAT_EQ(l.glyphs[0].x, 40);
  EXPECT_FLOAT_EQ(l.lines[0].baseline, 50 - 12 + 9.6f);
}

using UiTextTest = UiTest;

TEST_F(UiTextTest, BestFitPicksTheLargestSizeThatFits) {
  CanvasSetup c = Overlay("Root");
  auto* label = Box(&c.rect->object(), "Label", {}, {100, 30})->object().AddComponent<Text>();
  label->set_font(std::make_shared<FixedFont>(10, 12));
  label->set_text("aaaaaaaaaa");
  label->set_font_size(40);
  label->set_best_fit(true);
  label->set_best_fit_sizes(5, 40);
  // Size 12: 8 a line, two lines 2.4 x 12 = 28.8 high; size 13 needs 31.2.
  EXPECT_FLOAT_EQ(label->font_size_used(), 12);
  EXPECT_EQ(label->line_count(), 2);
  label->rect_transform().set_size_delta({200, 30});
  EXPECT_FLOAT_EQ(label->font_size_used(), 20);  // one line of 200, 24 high; 21 would wrap
  label->set_best_fit_sizes(25, 40);
  EXPECT_FLOAT_EQ(label->font_size_used(), 25);  // nothing fits: the minimum
}

TEST_F(UiTextTest, DefaultFontMeasuresRealGlyphsTheSameAtEverySize) {
  std::shared_ptr<Font> font = Font::Default();
  ASSERT_NE(font, nullptr) << "fonts-nanum missing";
  EXPECT_NE(font->face_info().family_name.find("Nanum"), std::string::npos);
  const float ga = font->AdvanceAt(U'가', 90, false);
  const float a = font->AdvanceAt(U'a', 90, false);
  EXPECT_GT(ga, 40);
  EXPECT_LT(ga, 100);
  EXPECT_GT(ga, a);  // a Hangul syllable is wider than a Latin letter
  EXPECT_NEAR(font->AdvanceAt(U'가', 20, false), ga * 20 / 90, 1e-4f);
  // Without a bold face, bold is a widened regular.
  auto regular_only = Font::FromFiles("/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
  ASSERT_NE(regular_only, nullptr);
  EXPECT_GT(regular_only->AdvanceAt(U'W', 30, true), regular_only->AdvanceAt(U'W', 30, false));
  EXPECT_EQ(Font::FromFiles("/nonexistent/font.ttf"), nullptr);
  EXPECT_TRUE(font->HasCharacter(U'한'));

  CanvasSetup c = Overlay("Root");
  auto* label = Box(&c.rect->object(), "Label", {}, {1000, 100})->object().AddComponent<Text>();
  label->set_font_size(30);
  label->set_text("가나다");
  const float one = font->AdvanceAt(U'가', 30, false) + font->AdvanceAt(U'나', 30, false) +
                    font->AdvanceAt(U'다', 30, false);
  EXPECT_NEAR(label->preferred_width(), one, 1e-3f);
  // Just too narrow for the three syllables: the last one wraps.
  label->rect_transform().set_size_delta({one - 1, 100});
  EXPECT_EQ(label->line_count(), 2);
  EXPECT_NEAR(label->preferred_height(), font->AscentAt(30) - font->DescentAt(30) + font->LineHeightAt(30),
              1e-3f);
}

// The screen toolkit sets line spacing so that lines sit a chosen distance apart:
// spacing = (lineHeight / size - faceLineHeight x scale / pointSize) x 100.
TEST_F(UiTextTest, LineSpacingFormulaPutsLinesTheChosenDistanceApart) {
  std::shared_ptr<Font> font = Font::Default();
  ASSERT_NE(font, nullptr);
  const FaceInfo& face = font->face_info();
  const float size = 30, line_height = 50;
  CanvasSetup c = Overlay("Root");
  auto* label = Box(&c.rect->object(), "Label", {}, {400, 400})->object().AddComponent<Text>();
  label->set_font_size(size);
  label->set_line_spacing((line_height / size - face.line_height * face.scale / face.point_size) * 100);
  label->set_text("첫 줄\n둘째 줄");
  const TextLayout& l = label->layout();
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_NEAR(l.lines[1].baseline - l.lines[0].baseline, line_height, 1e-3f);
}

// The toolkit's word keeper wraps every run of non-space characters in <nobr>.
TEST_F(UiTextTest, PreprocessorRunsBeforeLayout) {
  CanvasSetup c = Overlay("Root");
  auto* label = Box(&c.rect->object(), "Label", {}, {45, 100})->object().AddComponent<Text>();
  label->set_font(std::make_shared<FixedFont>(10, 12));
  label->set_font_size(10);
  label->set_text("가나 다라마");
  EXPECT_EQ(label->layout().LineText(1), "라마");
  label->set_preprocessor([](std::string_view s) {
    static const base::Pattern word("\\S+");
    return word.Replace(std::string(s), "<nobr>$&</nobr>");
  });
  EXPECT_EQ(label->layout().LineText(0), "가나 ");
  EXPECT_EQ(label->layout().LineText(1), "다라마");
  EXPECT_EQ(label->parsed_text(), "가나 다라마");
}

TEST_F(UiTextTest, WrappedTextDrivesItsHeightInAVerticalGroup) {
  CanvasSetup c = Overlay("Root");
  RectTransform* list = Box(&c.rect->object(), "List", {}, {55, 400});
  auto* group = list->object().AddComponent<VerticalLayoutGroup>();
  group->set_child_force_expand_height(false);
  auto* label = Box(&list->object(), "Label", {}, {1, 1})->object().AddComponent<Text>();
  label->set_font(std::make_shared<FixedFont>(10, 12));
  label->set_font_size(10);
  label->set_text("aaa bbb ccc");
  LayoutRebuilder::ForceRebuildLayoutImmediate(*list);
  EXPECT_FLOAT_EQ(label->rect_transform().rect().width, 55);
  EXPECT_FLOAT_EQ(label->rect_transform().rect().height, 9.6f + 24 + 2.4f);
  EXPECT_FLOAT_EQ(label->preferred_width(), 110);
}

}  // namespace
}  // namespace ui_test
