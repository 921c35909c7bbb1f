/*
 * Checks the text helpers: the localization table, composite formats, Korean particles, markup
 * escaping and cutting, and the name and chat filters. Most tests walk a table of inputs with
 * their expected results, so a new rule usually means a new row. Localization and the forbidden
 * words are shared static state: a test fills them through ScopedTexts, SetTable() or
 * ForbiddenWords() before it asks anything. The markup tests also pass escaped text through the
 * engine's own rich-text parser, because a label has to show exactly what the player typed.
 */
#include "core/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/global_util.h"
#include "engine/log.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "test_support.h"

namespace tmb {
namespace {

TEST(Localization, KeysResolveAndMissingKeysShowThemselves) {
  testing::ScopedTexts texts;
  EXPECT_EQ(TMBLocalization::Get("@GlobalPopupTitle"), "알림");
  // A missing key comes back with its '@', so the gap shows on screen. Text without '@' is not
  // looked up at all.
  EXPECT_EQ(TMBLocalization::Get("@NoSuchKey"), "@NoSuchKey");
  EXPECT_EQ(TMBLocalization::Get("plain text"), "plain text");
  EXPECT_EQ(TMBLocalizedFormat("@RemainTimeOverDayWithHour", 2, 3), "2일 3시간");
  EXPECT_FALSE(TMBLocalization::LoadTable("/nonexistent/texts.json"));
  EXPECT_TRUE(TMBLocalization::Has("@LastDay"));  // a failed load keeps the table
}

// The phone's own wording wins; a key with only the general text, or only the phone's, still shows.
TEST(Localization, APhoneTextWinsOverTheGeneralOne) {
  testing::ScopedTexts texts;
  // Table keys may be written with or without '@'. A lookup of "@Both" tries "Both Mobile" first
  // and falls back to "Both", so it gives "phone".
  TMBLocalization::SetTable({{"Both", "general"},
                             {"Both Mobile", "phone"},
                             {"@OnlyGeneral", "general only"},
                             {"OnlyPhone Mobile", "phone only"}});
  EXPECT_EQ(TMBLocalization::Get("@Both"), "phone");
  EXPECT_EQ(TMBLocalization::Get("@OnlyGeneral"), "general only");
  EXPECT_EQ(TMBLocalization::Get("@OnlyPhone"), "phone only");
  EXPECT_EQ(TMBLocalization::Get("@Both Mobile"), "phone");
  // Without the '@' this is plain text, although the table holds such a key.
  EXPECT_EQ(TMBLocalization::Get("Both"), "Both");
}

// Every text table reads as the general JSON reader reads it, whether it is of the plain form the tools
// write (read without that reader) or not; a file that is no JSON object leaves the table as it was.
TEST(Localization, EveryTextTableReadsAsJson) {
  // One file content and what loading it must give; what names the row in a failure, and entries
  // counts only when valid is true.
  struct Case {
    const char* what;
    std::string text;
    bool valid;
    std::map<std::string, std::string> entries;  // all of them, when valid
  };
  // For a repeated key the last value decides, even when it is no text: "1" and then 3 leaves no
  // A. Where both "@A" and "A" stand, the text of "A" is kept, while "@B" alone reads as B. Values
  // that are not strings are skipped without failing the file. The long texts put an escape or a
  // bad byte beyond the first eight or sixteen bytes, so a reader that takes blocks of that size
  // is tested past its first block. The NUL row gives its length, 12, since the string would
  // otherwise end at the NUL.
  const std::vector<Case> cases = {
      {"plain", "{\"A\": \"가\", \"B\": \"b c\"}", true, {{"A", "가"}, {"B", "b c"}}},
      {"white space everywhere", " \r\n\t{ \"A\" : \"a\" ,\n\"B\":\"\"\t} \n", true, {{"A", "a"}, {"B", ""}}},
      {"an empty object", "{ }", true, {}},
      {"escapes",
       "{\"A\": \"x\\\"y\", \"B\": \"\\u00e9\\n\", \"C\\u0041\": \"c\"}",
       true,
       {{"A", "x\"y"}, {"B", "\xC3\xA9\n"}, {"CA", "c"}}},
      {"one-letter escapes in a key and in texts",
       "{\"A\": \"1\\n2\", \"C\\/A\": \"\\\\x\\\"\", \"B\": \"\\b\\f\\r\\t\"}",
       true,
       {{"A", "1\n2"}, {"C/A", "\\x\""}, {"B", "\b\f\r\t"}}},
      {"one-letter escapes, then one only the general reader reads",
       "{\"A\": \"x\\ty\", \"C\\/A\": \"z\", \"B\": \"\\u0041\\n\"}",
       true,
       {{"A", "x\ty"}, {"C/A", "z"}, {"B", "A\n"}}},
      {"a key twice", "{\"A\": \"1\", \"B\": \"b\", \"A\": \"2\"}", true, {{"A", "2"}, {"B", "b"}}},
      {"a key twice, a number the second time", "{\"A\": \"1\", \"A\": 3}", true, {}},
      {"values that are no text",
       "{\"A\": 1, \"B\": \"b\", \"C\": {\"D\": \"d\"}, \"E\": [\"e\"], \"F\": null, \"G\": true}",
       true,
       {{"B", "b"}}},
      {"a key with and without '@'",
       "{\"@A\": \"1\", \"A\": \"2\", \"@B\": \"3\"}",
       true,
       {{"A", "2"}, {"B", "3"}}},
      {"keys out of order, one also with '@'",
       "{\"B\": \"b\", \"@A\": \"x\", \"A\": \"a\"}",
       true,
       {{"A", "a"}, {"B", "b"}}},
      {"escapes and Korean past the first eight bytes of a text",
       "{\"A\": \"0123456789\\\"abcdefghij\", \"B\": \"가나다라마바사아자차카\\n\"}",
       true,
       {{"A", "0123456789\"abcdefghij"}, {"B", "가나다라마바사아자차카\n"}}},
      {"escapes past the first sixteen bytes of a text, and Korean around them",
       "{\"A\": \"0123456789abcdefghij\\\"k\\\\\", \"B\": \"가나다라마바사아자차카타파하\\t끝\"}",
       true,
       {{"A", "0123456789abcdefghij\"k\\"}, {"B", "가나다라마바사아자차카타파하\t끝"}}},
      {"a control character past the first sixteen bytes of a text",
       "{\"A\": \"0123456789abcdefghijk\x1F\"}",
       false,
       {}},
      {"a byte-order mark", "\xEF\xBB\xBF{\"A\": \"a\"}", true, {{"A", "a"}}},
      {"all four lengths of UTF-8",
       "{\"A\": \"a\xC3\xA9\xEA\xB0\x80\xF0\x9F\x90\xB1\"}",
       true,
       {{"A", "a\xC3\xA9\xEA\xB0\x80\xF0\x9F\x90\xB1"}}},
      {"nothing", "", false, {}},
      {"an array", "[\"A\"]", false, {}},
      {"a cut object", "{\"A\": \"a\"", false, {}},
      {"a cut text", "{\"A\": \"a", false, {}},
      {"words after the object", "{\"A\": \"a\"} x", false, {}},
      {"a comma before the end", "{\"A\": \"a\",}", false, {}},
      {"a key without quotes", "{A: \"a\"}", false, {}},
      {"a line break inside a text", "{\"A\": \"x\ny\"}", false, {}},
      {"a control character past the first eight bytes of a text",
       "{\"A\": \"0123456789abc\x01\"}",
       false,
       {}},
      {"a NUL inside a text", std::string("{\"A\": \"x\0y\"}", 12), false, {}},
      {"a byte that is not UTF-8", "{\"A\": \"\xFF\"}", false, {}},
      {"a cut character", "{\"A\": \"\xEA\xB0\"}", false, {}},
      {"an overlong form", "{\"A\": \"\xC0\xAF\"}", false, {}},
      {"a surrogate", "{\"A\": \"\xED\xA0\x80\"}", false, {}},
      {"beyond U+10FFFF", "{\"A\": \"\xF4\x90\x80\x80\"}", false, {}},
  };
  // The process id keeps test processes that run at the same time from writing to one file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tmb_texts_" + std::to_string(::getpid()) + ".json");
  engine::ScopedLogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a known entry: a failed load must leave "Before" in place and a good
    // one must remove it, which also keeps one row from leaning on the row before.
    TMBLocalization::SetTable({{"Before", "before"}});
    // The temporary stream is destroyed at the end of this statement, so the file is written out
    // and closed before LoadTable() opens it. Binary mode keeps line breaks and odd bytes as
    // given.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(TMBLocalization::LoadTable(file), c.valid);
    const std::map<std::string, std::string> expected =
        c.valid ? c.entries : std::map<std::string, std::string>{{"Before", "before"}};
    // Holds every key that a row expects, plus ones that must not appear, such as D, which stands
    // only inside a nested object. A new row with another key needs that key here, or it goes
    // unchecked.
    for (const char* key : {"A", "B", "C", "CA", "C/A", "D", "E", "F", "G", "Before"}) {
      SCOPED_TRACE(key);
      const auto it = expected.find(key);
      ASSERT_EQ(TMBLocalization::Has(key), it != expected.end());
      if (it != expected.end()) {
        EXPECT_EQ(TMBLocalization::Get(std::string("@") + key), it->second);
      }
    }
  }
  std::filesystem::remove(file);
  TMBLocalization::Clear();
}

struct FormatCase {
  const char* format;
  std::string expected;
};

TEST(CompositeFormat, NumbersAndDates) {
  const TMBDateTime date = TMBDateTime::FromCivil(2024, 3, 5, 15, 4, 9);
  // The numbers in braces are argument positions in the call below: 0 is 7, 1 the date, 2 is 2.5,
  // 3 is 1234567, 4 is -5, 5 the name and 6 true. A half rounds away from zero, so 2.5 under "0"
  // gives 3. The minus sign does not count as a digit, so -5 under D3 is -005. A positive
  // alignment pads on the left, a negative one on the right, and doubled braces stand for one.
  const FormatCase cases[] = {
      {"{0}", "7"},
      {"{0:D2}", "07"},
      {"{0:00}", "07"},
      {"{0:#,##0}", "7"},
      {"[{0,3}]", "[  7]"},
      {"[{0,-3}]", "[7  ]"},
      {"{{{0}}}", "{7}"},
      {"{1:yyyyMMdd}", "20240305"},
      {"{1:HH:mm}", "15:04"},
      {"{1:yyyy.MM.dd tt h:mm:ss}", "2024.03.05 오후 3:04:09"},
      {"{1:dddd}", "화요일"},
      {"{1:'at' H'h'}", "at 15h"},
      {"{2}", "2.5"},
      {"{2:0.00}", "2.50"},
      {"{2:0}", "3"},
      {"{2:F1}", "2.5"},
      {"{3:#,##0}", "1,234,567"},
      {"{3:N0}", "1,234,567"},
      {"{4:D3}", "-005"},
      {"{4:00}", "-05"},
      {"{5}", "이름"},
      {"{6}", "True"},
      {"{9}", "{9}"},                // no such argument: left as written
      {"[{0,1001}]", "[{0,1001}]"},  // an alignment past the bound: left as written
      {"[{0,-2147483648}]", "[{0,-2147483648}]"},
      {"{x}", "{x}"},
      {"a}b", "a}b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TMBFormat(c.format, 7, date, 2.5, 1234567, -5, std::string("이름"), true), c.expected)
        << c.format;
  }
}

TEST(CompositeFormat, MissingArgumentIsLogged) {
  engine::ScopedLogCapture log;
  // The placeholder with an argument is still filled in; only the one without stays as written,
  // with one warning.
  EXPECT_EQ(TMBFormat("{0} {1}", 1), "1 {1}");
  EXPECT_EQ(log.Count(engine::LogLevel::kWarning), 1u);
}

TEST(DividedCount, GroupsByThreesAboveNineHundredNinetyNine) {
  // Inner groups keep their zeros, so 1000001 ends in "001". Only values above 999 are grouped,
  // which leaves -5000 without a comma, and the longest row needs 64 bits.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1000001, "1,000,001"},
      {1234567, "1,234,567"},
      {-5000, "-5000"},
      {100000, "100,000"},
      {999999999999999999LL, "999,999,999,999,999,999"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(TMBGlobalUtil::MakeDividedCount(v), text) << v;
}

// Hangul syllables start at U+AC00 in runs of 28, and the first of each run has no final
// consonant. Since 0xAC00 % 28 is 16, a last UTF-16 unit with remainder 16 means no final
// consonant: 이 is 51060, remainder 16, and 냥 is 45285, remainder 9. The same sum is applied to
// characters that are not Hangul, as the last two rows show.
TEST(KoreanParticles, FinalConsonantRuleOnCaseTable) {
  testing::ScopedTexts texts;
  struct Case {
    const char* word;
    bool final;
    const char* ika;
    const char* eulreul;
    const char* euroro;
  };
  const Case cases[] = {
      {"고양이", false, "고양이가", "고양이를", "고양이로"},  // 이: no final consonant
      {"냥냥", true, "냥냥이", "냥냥을", "냥냥으로"},         // 냥: final ㅇ
      {"밥", true, "밥이", "밥을", "밥으로"},
      {"A", true, "A이", "A을", "A으로"},     // 65 % 28 != 16
      {"x,", false, "x,가", "x,를", "x,로"},  // 44 % 28 == 16
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TMBGlobalUtil::HasKoreanFinalConsonant(c.word), c.final) << c.word;
    EXPECT_EQ(TMBGlobalUtil::AddKoreanIKA(c.word), c.ika);
    EXPECT_EQ(TMBGlobalUtil::AddKoreanEULREUL(c.word), c.eulreul);
    EXPECT_EQ(TMBGlobalUtil::AddKoreanEURORO(c.word), c.euroro);
  }
  EXPECT_EQ(TMBGlobalUtil::AddKoreanEUNNEUN("책"), "책은");
  EXPECT_EQ(TMBGlobalUtil::AddKoreanWAKWA("나비"), "나비와");
  EXPECT_EQ(TMBGlobalUtil::AddKoreanAYA("철수"), "철수야");
  // A character outside the basic plane ends in a low surrogate unit: 😀 is U+1F600, last unit 0xDE00.
  EXPECT_EQ(TMBGlobalUtil::HasKoreanFinalConsonant("😀"), 0xDE00 % 28 != 16);
}

TEST(Markup, PlayerTextCannotOpenTags) {
  EXPECT_EQ(TMBGlobalUtil::WrapDefaultColorTag("hi"), "[461E00]hi[-]");
  // Covers color, link and style tags, unbalanced brackets, an attempt to close the escape itself,
  // and format placeholders, which would otherwise be filled in when the text becomes part of a
  // format.
  const std::string hostile[] = {
      "[ff0000]red",   "[-]",      "[url=http://x]click[/url]", "[[]", "a[b]c",   "[b][i]",
      "<size=300>big", "<b>x</b>", "</noparse><color=red>y",    "<",   "a<<b>>c", "{0}",
      "{CatName#3}님"};
  for (const auto& text : hostile) {
    // Escaping comes first and wrapping second; the other way round, the wrapper's own color tag
    // would be escaped and shown as text.
    const std::string wrapped = TMBGlobalUtil::WrapDefaultColorTag(TMBGlobalUtil::EscapeMarkup(text));
    EXPECT_EQ(TMBMarkup::ToPlain(wrapped), text) << text;
    // The only tags left are the wrapper's own.
    size_t tags = 0;
    for (size_t i = 0; i < wrapped.size(); ++i) {
      size_t len = 0;
      // The jump lands on the tag's last character and the loop's ++i steps past it: for the
      // 8-character "[461E00]" at 0, i goes to 7 and then to 8. The marks of an escape must not
      // count as tags, or the total would exceed 2.
      if (TMBMarkup::IsTag(wrapped, i, &len)) ++tags, i += len - 1;
    }
    EXPECT_EQ(tags, 2u) << wrapped;
    // A label shows the escaped text as written, unstyled.
    std::u32string shown;
    for (const auto& c : engine::ui::ParseRichText(TMBMarkup::Escape(text), true)) {
      shown.push_back(c.ch);
      // A negative size means that no size was set, so any value from 0 up would show that a tag
      // in the player's text took effect.
      EXPECT_FALSE(c.bold || c.has_color || c.size >= 0) << text;
    }
    EXPECT_EQ(engine::ui::Utf32ToUtf8(shown), text);
  }
  // Nor do bytes that an overlong reading would take for '<'.
  for (const auto& c :
       engine::ui::ParseRichText(TMBMarkup::Escape("\xC0\xBCsize=300>big\xC0\xBC/size>"), true))
    EXPECT_LT(c.size, 0);
  EXPECT_EQ(TMBMarkup::ToPlain("[ff0000]red[-] and [b]bold[/b]"), "red and bold");
  EXPECT_EQ(TMBMarkup::ToPlain("[[]b]"), "[b]") << "the older escape still reads back";
  // A placeholder in a player's text stays text when the text becomes a format.
  EXPECT_EQ(TMBMarkup::ToPlain(TMBFormat(TMBMarkup::Escape("{0}{1}") + " {0}", "x")), "{0}{1} x");
}

// Markup is cut between the characters a reader sees, never inside a tag or an escape.
TEST(Markup, CutKeepsTagsAndEscapesWhole) {
  // Three escaped characters that a reader sees as three, however many bytes their escapes take.
  const std::string e = TMBMarkup::Escape("[<{");
  // A cut before the end drops what follows, closing tags included: 2 of "[ff0000]red[-]" gives
  // "[ff0000]re", while 3 reaches the end and keeps "[-]". An escape is different: cut inside, or
  // never closed in the input, it gets its "</noparse>", since the text after it would otherwise
  // be read as escaped too. "a" + e + "b" cut to 4 is the a and the three escaped characters. A
  // count beyond the length returns the whole markup.
  const struct {
    std::string markup;
    size_t visible;
    std::string cut;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"가나다", 2, "가나"},
      {"[ff0000]red[-]", 2, "[ff0000]re"},
      {"[ff0000]red[-]", 3, "[ff0000]red[-]"},
      {"a" + e + "b", 1, "a"},
      {"a" + e + "b", 2, "a<noparse>[</noparse>"},
      {"a" + e + "b", 4, "a" + e},
      {"a<noparse>가나다</noparse>", 2, "a<noparse>가</noparse>"},
      {"a<noparse>[[", 2, "a<noparse>[</noparse>"},
      {"[[]b]", 1, "[[]"},
      {"", 3, ""},
  };
  for (const auto& c : cases) {
    const std::string cut = TMBMarkup::Cut(c.markup, c.visible);
    EXPECT_EQ(cut, c.cut) << c.markup << " to " << c.visible;
    const std::string plain = TMBMarkup::ToPlain(c.markup);
    EXPECT_EQ(TMBMarkup::ToPlain(cut), TMBMarkup::ToPlain(c.cut));
    // Compares only as many bytes as the cut text has, so 0 means that the full plain text begins
    // with it.
    EXPECT_EQ(plain.compare(0, TMBMarkup::ToPlain(cut).size(), TMBMarkup::ToPlain(cut)), 0) << c.markup;
  }
}

TEST(TextHelpers, ColorsAndLineBreak) {
  const engine::Color c = TMBGlobalUtil::GetColor("#FF8000");
  // 0x80 is 128, hence 128/255 for green; six digits give full opacity.
  EXPECT_EQ(c, engine::Color(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
  {
    engine::ScopedLogCapture log;
    // A malformed color falls back to the default label color and logs one error.
    EXPECT_EQ(TMBGlobalUtil::GetColor("#12"), TMBGlobalUtil::DefaultLabelColor);
    EXPECT_EQ(log.Count(engine::LogLevel::kError), 1u);
  }
  // Only the last space becomes the line break. With two spaces at the end, the first stays and
  // the second turns into the break; a text without a space is left alone.
  EXPECT_EQ(TMBGlobalUtil::LineBreak("one two three"), "one two\nthree");
  EXPECT_EQ(TMBGlobalUtil::LineBreak("one two  "), "one two \n");
  EXPECT_EQ(TMBGlobalUtil::LineBreak("single"), "single");
}

// The text filter table's words, as its load hands them to the filters.
auto ForbiddenWords(std::vector<std::string> nicks, std::vector<std::string> chats) {
  // The word lists are built once, when this is called, and each query gets the same shared,
  // constant object. The tests keep the returned value in a variable while they need the words.
  return TMBGlobalUtil::forbiddenWords.Replace(
      [words = std::make_shared<const TMBForbiddenWords>(
           TMBForbiddenWords::Of(std::move(nicks), std::move(chats)))] { return words; });
}

TEST(InputFilters, NamesAndChats) {
  auto words = ForbiddenWords({"바보", "bad"}, {"욕설", "nope"});
  std::string word;
  struct NickCase {
    const char* name;
    ValidNickResult player;
    ValidNickResult cat;
  };
  // Lengths count characters, not bytes: the five syllables of the second row are 15 bytes and
  // still fit. A cat name may have one to five characters; a player's needs more than one and may
  // have six, but not eleven. Digits are allowed and count toward the length, yet are dropped
  // before the word search, so "바1보" is caught as "바보" and "b4a2d" as "bad".
  const NickCase cases[] = {
      {"a", ValidNickResult::invalidminsize, ValidNickResult::valid},
      {"고양이고양", ValidNickResult::valid, ValidNickResult::valid},
      {"고양이고양이", ValidNickResult::valid, ValidNickResult::invalidmaxsize},
      {"abcdefghijk", ValidNickResult::invalidmaxsize, ValidNickResult::invalidmaxsize},
      {"a b", ValidNickResult::invalidcharacter, ValidNickResult::invalidcharacter},
      {"a!", ValidNickResult::invalidcharacter, ValidNickResult::invalidcharacter},
      {"😀x", ValidNickResult::invalidcharacter, ValidNickResult::invalidcharacter},
      {"바1보", ValidNickResult::invalidnick, ValidNickResult::invalidnick},
      {"b4a2d", ValidNickResult::invalidnick, ValidNickResult::invalidnick},
      {"냥이1234", ValidNickResult::valid, ValidNickResult::invalidmaxsize},
      // A decimal digit of any script is a digit, and goes before the words are looked for: the
      // full-width digit of a Korean keyboard, an Arabic-Indic one.
      {"바\uFF11보", ValidNickResult::invalidnick, ValidNickResult::invalidnick},
      {"b\u0663ad", ValidNickResult::invalidnick, ValidNickResult::invalidnick},
      {"냥\uFF19\u0669", ValidNickResult::valid, ValidNickResult::valid},
      // Letters are those of a letter category: circled letters (symbols), a combining accent (a
      // mark) and a Roman numeral (a letter number) are none; a lengthening mark and Jamo are.
      {"\u24D0\u24D1", ValidNickResult::invalidcharacter, ValidNickResult::invalidcharacter},
      {"e\u0301a", ValidNickResult::invalidcharacter, ValidNickResult::invalidcharacter},
      {"\u216B냥", ValidNickResult::invalidcharacter, ValidNickResult::invalidcharacter},
      {"냥\u30FC\u3131", ValidNickResult::valid, ValidNickResult::valid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TMBGlobalUtil::IsValidNick(c.name, &word), c.player) << c.name;
    EXPECT_EQ(TMBGlobalUtil::IsValidCatName(c.name), c.cat) << c.name;
  }
  // The word handed back is the one from the list, without the digit the player put in. A valid
  // name empties it, so an earlier hit does not linger.
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("바1보", &word), ValidNickResult::invalidnick);
  EXPECT_EQ(word, "바보");
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("착한냥", &word), ValidNickResult::valid);
  EXPECT_EQ(word, "");

  // Chats drop spaces, punctuation, underscores and digits before the search, so "n1o-p(e)" is
  // read as "nope". Unlike in names, such characters are no error in themselves. The word pointer
  // may be left out.
  EXPECT_FALSE(TMBGlobalUtil::IsValidChat("  욕!설_ ", &word));
  EXPECT_EQ(word, "욕설");
  EXPECT_FALSE(TMBGlobalUtil::IsValidChat("n1o-p(e)"));
  EXPECT_TRUE(TMBGlobalUtil::IsValidChat("좋은 하루", &word));
  EXPECT_EQ(word, "");
  EXPECT_FALSE(TMBGlobalUtil::IsValidChat("욕\uFF11설", &word));
  EXPECT_EQ(word, "욕설");

  // An empty word, which every text contains, forbids nothing.
  auto others = ForbiddenWords({"", "바보"}, {""});
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("착한냥"), ValidNickResult::valid);
  // The second argument adds words for this call alone; an empty one there must forbid nothing
  // either.
  EXPECT_EQ(TMBGlobalUtil::IsValidCatName("착한냥", {""}), ValidNickResult::valid);
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("바보냥", &word), ValidNickResult::invalidnick);
  EXPECT_EQ(word, "바보");
  EXPECT_TRUE(TMBGlobalUtil::IsValidChat("hello"));
}

// Blank is empty or white space alone, Unicode's: the ideographic and the no-break space count.
TEST(InputFilters, BlankTextIsWhiteSpaceOfAnyKind) {
  for (const char* blank : {"", " ", "\t\r\n", "\u3000", "\u00A0 \u3000", "\u2003\u205F"})
    EXPECT_TRUE(TMBGlobalUtil::IsBlank(blank)) << blank;
  // U+200B has no width, but Unicode does not class it as white space, so a text made of it alone
  // is not blank.
  for (const char* shown : {"a", " \u3000냥", "\u3000.", "\u200B"})
    EXPECT_FALSE(TMBGlobalUtil::IsBlank(shown)) << shown;
}

TEST(InputFilters, NothingIsForbiddenBeforeTheTableLoads) {
  // A null table stands for one that has not loaded; the filters then look for no words and let
  // the text through.
  auto none = TMBGlobalUtil::forbiddenWords.Replace([] { return nullptr; });
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("바보냥"), ValidNickResult::valid);
  EXPECT_TRUE(TMBGlobalUtil::IsValidChat("욕설"));
}

// Words are trimmed as they are handed over: one of white space alone, which every message with a
// space would hold, is left out and told, and a word with spaces around it is found without them.
TEST(InputFilters, ForbiddenWordsAreTrimmedAndOnesLeftEmptyAreDropped) {
  // Must come before ForbiddenWords(), because the warnings are logged while the lists are built.
  engine::ScopedLogCapture log;
  auto words = ForbiddenWords({" \t", " 바보 "}, {" ", "\u3000", "  욕설\t"});
  EXPECT_TRUE(TMBGlobalUtil::IsValidChat("안녕 친구"));
  std::string word;
  EXPECT_FALSE(TMBGlobalUtil::IsValidChat("이 욕설 좀", &word));
  EXPECT_EQ(word, "욕설");
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("바보냥", &word), ValidNickResult::invalidnick);
  EXPECT_EQ(word, "바보");
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("착한냥"), ValidNickResult::valid);
  // One name word and two chat words consist of white space alone, which makes three warnings; the
  // padded words are trimmed and kept without one.
  EXPECT_EQ(log.Count(engine::LogLevel::kWarning, "is white space or empty; left out"), 3u);
}

}  // namespace
}  // namespace tmb
