#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/tables/column_plan.h"
#include "data/tables/table_common.h"
#include "engine/log.h"
#include "tests/paths.h"
#include "tools/sample_data/table_forms.h"

namespace tmb {
namespace {

using Rows = std::vector<std::vector<std::pair<std::string, std::string>>>;

struct Walk {
  bool complete = false;
  size_t taken = 0;
  Rows rows;
};

// The rows as the XML document gives them: the reference every file must read the same against.
Walk ThroughTheDocument(std::string text) {
  Walk w;
  const TMBTableLoadResult r =
      TMBParseTableRows("T.xml", text, "Element", TMBKeyColumn::None(), [&](const pugi::xml_node& row) {
        auto& columns = w.rows.emplace_back();
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute())
          columns.emplace_back(a.name(), a.value());
      });
  w.complete = r.complete;
  w.taken = r.rows;
  return w;
}

Walk AsAttributeRows(std::string text) {
  Walk w;
  const TMBTableLoadResult r =
      TMBParseAttributeRows("T.xml", text, "Element", TMBKeyColumn::None(), [&](const TMBTableRow& row) {
        auto& columns = w.rows.emplace_back();
        for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute())
          columns.emplace_back(a.name(), a.value());
      });
  w.complete = r.complete;
  w.taken = r.rows;
  return w;
}

// The text read straight from it and through the document, in every form the same rows can take:
// both give the same rows and stop at the same row (or take them all).
::testing::AssertionResult ReadsAsTheDocument(const std::string& text) {
  for (const auto& [form, name] : table_forms::kForms) {
    const std::string formed = table_forms::InForm(text, form);
    const Walk expected = ThroughTheDocument(formed);
    const Walk got = AsAttributeRows(formed);
    if (got.complete != expected.complete || got.taken != expected.taken || got.rows != expected.rows) {
      return ::testing::AssertionFailure()
             << "in the " << name << " form " << ::testing::PrintToString(formed) << ": read " << got.complete
             << ", " << got.taken << " rows " << ::testing::PrintToString(got.rows) << "; the document "
             << expected.complete << ", " << expected.taken << " rows "
             << ::testing::PrintToString(expected.rows);
    }
  }
  return ::testing::AssertionSuccess();
}

// A keyed walk leaves out a row without its key column, on either road, with the column in the
// reason, and goes on: the rows before and after it are taken. Rows of one shape are checked once,
// yet a row of another shape is checked on its own, and a walk that names no key takes every row.
TEST(AttributeRows, AKeyedWalkLeavesOutARowWithoutItsKeyAndGoesOn) {
  engine::ScopedLogCapture log;
  const std::string text =
      "<Table><Element box_id=\"1\" a=\"x\"/><Element box_id=\"2\" a=\"y\"/><Element a=\"z\"/>"
      "<Element box_id=\"4\"/><Element a=\"w\"/><Element box_id=\"6\" a=\"v\"/></Table>";
  std::string copy = text;
  std::vector<std::string> ids;
  const TMBTableLoadResult placed =
      TMBParseAttributeRows("K.xml", copy, "Element", TMBKeyColumn("box_id"),
                            [&](const TMBTableRow& row) { ids.push_back(row.first_attribute().value()); });
  EXPECT_TRUE(placed.complete);
  EXPECT_EQ(placed.rows, 4u);
  EXPECT_EQ(placed.refused, 2u);
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "4", "6"}));
  copy = text;
  std::vector<std::string> walkedIds;
  const TMBTableLoadResult walked = TMBParseTableRows(
      "K.xml", copy, "Element", TMBKeyColumn("box_id"),
      [&](const pugi::xml_node& row) { walkedIds.push_back(row.attribute("box_id").value()); });
  EXPECT_TRUE(walked.complete);
  EXPECT_EQ(walked.rows, 4u);
  EXPECT_EQ(walked.refused, 2u);
  EXPECT_EQ(walkedIds, ids);
  for (const char* row : {"row 3", "row 5"})
    EXPECT_EQ(
        log.Count(engine::LogLevel::kError,
                  std::string("K.xml: ") + row + ": row without its key \"box_id\"; the row is left out"),
        2u)
        << row;
  EXPECT_EQ(log.Count(engine::LogLevel::kError, "loading stopped"), 0u);
  copy = text;
  EXPECT_TRUE(TMBParseAttributeRows("K.xml", copy, "Element", TMBKeyColumn::None(), [](const TMBTableRow&) {
              }).complete);
  // A row of another order has its key told by the name's id, wherever it stands.
  std::string reordered =
      "<Table><Element box_id=\"1\" a=\"x\"/><Element a=\"y\" box_id=\"2\"/><Element b=\"1\" a=\"y\" "
      "box_id=\"3\"/></Table>";
  const TMBTableLoadResult taken =
      TMBParseAttributeRows("K.xml", reordered, "Element", TMBKeyColumn("box_id"), [](const TMBTableRow&) {});
  EXPECT_TRUE(taken.complete);
  EXPECT_EQ(taken.rows, 3u);
}

// Plain files are read straight from their text, others through the document: whichever road a file
// takes, it gives the same rows, in the same order, and is refused where the document refuses it.
TEST(AttributeRows, EveryFileReadsAsTheDocumentReadsIt) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  const std::vector<std::pair<const char*, std::string>> files = {
      {"plain rows",
       head + "<Table>\n  <Element ID=\"1\" name=\"가구\" />\n  <Element ID='2' a=\"x>y\"/>\n</Table>\n"},
      {"the other quote inside a value", "<Table><Element a=\"it's\" b='say \"hi\"'/></Table>"},
      {"comments, an open row and attributes on the root",
       "<!-- a --><Table v=\"3\"><!-- b --><Element a=\"1\"></Element>\r\n<Element/></Table><!-- c -->"},
      {"an empty root", "<Table/>"},
      {"no rows, other elements", "<Table><Row a=\"1\"/><Element a=\"2\"/></Table>"},
      {"entities", "<Table><Element a=\"&lt;&amp;&gt;&quot;&apos;\" b=\"x\"/></Table>"},
      {"a tab and line breaks in values, after a plain row",
       "<Table><Element a=\"1\"/><Element a=\"x\ty\" b=\"p\r\nq\" c=\"r\ns\"/></Table>"},
      {"a child element and text in a row",
       "<Table><Element a=\"1\"><Part b=\"2\"/>words</Element><Element a=\"3\"/></Table>"},
      {"CDATA beside the rows", "<Table><Element a=\"1\"/><![CDATA[ x ]]></Table>"},
      {"white space around the equals sign", "<Table><Element a = \"1\" b=\"2\"/></Table>"},
      {"a name beyond ASCII", "<Table><Element 이름=\"1\"/></Table>"},
      {"a second root", "<Table><Element a=\"1\"/></Table><Table/>"},
      {"text after the root", "<Table><Element a=\"1\"/></Table>words"},
      {"a document type", "<!DOCTYPE Table [<!ENTITY e \"x\">]><Table><Element a=\"&e;\"/></Table>"},
      {"an end tag of another name", "<Table><Element a=\"1\"></Other></Table>"},
      {"a row left open", "<Table><Element a=\"1\"></Table>"},
      {"a value left open", "<Table><Element a=\"1/></Table>"},
      {"attributes without space between", "<Table><Element a=\"1\"b=\"2\"/></Table>"},
      {"a value without quotes", "<Table><Element a=1/></Table>"},
      {"a cut file", "<Table><Element a=\"1\"/>"},
      {"a comment left open", "<Table><Element a=\"1\"/><!-- </Table>"},
      {"nothing at all", ""},
      {"bytes that are not UTF-8 in the second row",
       "<Table><Element a=\"1\"/><Element a=\"\xFF\"/></Table>"},
      {"a character reference", "<Table><Element a=\"&#65;\"/></Table>"},
      {"names that grow, shrink, change and move from the row before",
       "<Table><Element ab=\"1\" a_long_column_name=\"2\"/><Element abc=\"1\" a_long_column_name_x=\"2\"/>"
       "<Element a=\"1\" a_long_column_nam=\"2\"/><Element a=\"1\" a_long_column_nam=\"2\" c=\"3\"/>"
       "<Element a=\"1\"/><Element b=\"1\" a=\"2\"/><Element b=\"1\" a=\"2\"/></Table>"},
      {"a name as the row before but for a byte beyond ASCII",
       "<Table><Element ab=\"1\"/><Element ab\xEA\xB0\x80=\"1\"/></Table>"},
      {"rows closed by end tags, then one whose end tag follows text, a child or another name",
       "<Table>\n  <Element a = \"1\"\tb=\"2\"></Element>\n  <Element a = \"3\"\tb=\"4\"></Element>\n"
       "  <Element a = \"5\"\tb=\"6\"></Element>\n  <Element a = \"7\"\tb=\"8\">x</Element>\n</Table>"},
      {"rows closed by end tags, then a row that holds a row",
       "<Table><Element a = \"1\"></Element><Element a = \"2\"></Element><Element a = \"3\"></Element>"
       "<Element a = \"4\"><Element a = \"5\"></Element></Element></Table>"},
      {"rows closed by end tags, then one closed by another name",
       "<Table><Element a = \"1\"></Element> <Element a = \"2\"></Element> <Element a = \"3\"></Elemenx> "
       "</Table>"},
      {"rows closed by end tags, their white space changing",
       "<Table><Element a = \"1\"></Element>\n<Element a = \"2\">\n</Element>\n<Element a = "
       "\"3\"></Element>\n"
       "<Element\ta = \"4\"></Element >\n<Element a = \"5\"></Element></Table>"},
      {"columns of the row before in other forms",
       "<Table><Element a=\"1\" name_of_13_ch=\"2\" name_of_14_chr=\"3\" b=\"4\"/>"
       "<Element a='1' name_of_13_ch=\"2\" name_of_14_chr='3'  b=\"4\"/>"
       "<Element a=\"1\"\tname_of_13_ch=\"2\" name_of_14_chr=\"3\" b=\"4\"/>"
       "<Element a=\"1\" name_of_13_chx=\"2\" name_of_14_ch=\"3\" bc=\"4\"/>"
       "<Element a=\"1\" name_of_13_ch=\"2\" name_of_14_chr=\"3\" b=\"4\" c=\"5\"/></Table>"},
      {"a row repeated up to the very end",
       "<Table><Element name_of_sixteen_b=\"1\"/><Element name_of_sixteen_b=\"1\"/></Table>"},
  };
  engine::ScopedLogCapture log;
  for (const auto& [what, text] : files) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(ReadsAsTheDocument(text));
  }
  for (const auto& [form, name] : table_forms::kForms) {
    SCOPED_TRACE(name);
    EXPECT_EQ(AsAttributeRows(table_forms::InForm(files[0].second, form)).rows,
              (Rows{{{"ID", "1"}, {"name", "가구"}}, {{"ID", "2"}, {"a", "x>y"}}}));
  }
}

// Rows whose ends change form from row to row ("/>", an end tag, white space around either) read as
// the document reads them, straight from the text; and so does a file where one row, deep among such
// rows, ends in a way only the document reads (or refuses): a comment, text or a child in it, an end
// tag of another name or left open.
TEST(AttributeRows, RowsEndingInChangingFormsReadAsTheDocument) {
  static const char* const kEnds[] = {"/>", " />", "></Element>", ">\n\t</Element >", "\n></Element>"};
  static const char* const kBetween[] = {"\n  ", "\n\t", " ", "\r\n"};
  auto rows = [](const std::string& at30) {
    std::string text = "<Table>\n";
    for (int i = 0; i < 60; ++i) {
      text += "<Element\tID = \"" + std::to_string(i) + "\" name = \"가구 " + std::to_string(i) +
              "\"\n\tsize=\"" + std::to_string(1 + i % 2) + "\"";
      text += i == 30 && !at30.empty() ? at30 : kEnds[i % 5];
      text += kBetween[i % 4];
    }
    return text + "</Table>\n";
  };
  engine::ScopedLogCapture log;
  bool fromText = true;
  const std::string plain = rows("");
  std::string scanned = plain;
  const TMBTableLoadResult read =
      TMBParseAttributeRows("T.xml", scanned, "Element", TMBKeyColumn::None(),
                            [&](const TMBTableRow& row) { fromText = fromText && row.shape() != 0; });
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.rows, 60u);
  EXPECT_TRUE(fromText) << "rows in changing forms were read through the document";
  EXPECT_TRUE(ReadsAsTheDocument(plain));
  for (const char* end : {"></Element><!-- a note -->", ">words</Element>", "><Part a=\"1\"/></Element>",
                          "></Elemen>", "></Element", "></Element><?pi x?>", ">\n</Element>\n<!---->"}) {
    SCOPED_TRACE(end);
    EXPECT_TRUE(ReadsAsTheDocument(rows(end)));
  }
}

// Every sample table, in every form, reads as the document reads it.
TEST(AttributeRows, TheSampleTablesReadAsTheDocumentInEveryForm) {
  engine::ScopedLogCapture log;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TMB_SOURCE_DIR "/tools/sample_data")) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(ReadsAsTheDocument(text.str()));
    // A file the scan reads in the tool's form it reads in every form, not the document.
    auto scanned = [](std::string formed) {
      bool all = true;
      TMBParseAttributeRows("T.xml", formed, "Element", TMBKeyColumn::None(),
                            [&](const TMBTableRow& row) { all = all && row.shape() != 0; });
      return all;
    };
    if (scanned(text.str())) {
      for (const auto& [form, name] : table_forms::kForms)
        EXPECT_TRUE(scanned(table_forms::InForm(text.str(), form))) << "in the " << name << " form";
    }
    ++files;
  }
  EXPECT_GT(files, 20u);
}

// The scan finds a value's end from bits worked out for each 64 bytes of the text: a value, a quote, a
// character beyond ASCII or a byte that sends the file to the document may fall at any place of a block,
// across the edge between two, or at the very end of the text.
TEST(AttributeRows, ValuesReadAlikeWhereverTheyFallInTheText) {
  const std::string longValue(150, 'x');
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"short values", "<Element a=\"1\" b=\"22\" c=\"\"/>"},
      {"characters beyond ASCII", "<Element name=\"가구 한 줄\" b=\"\xF0\x9F\x90\xB1\"/>"},
      {"the other quote inside", "<Element a=\"it's\" b='say \"hi\"' c=\"'\"/>"},
      {"a value over several blocks", "<Element a=\"" + longValue + "\" b=\"2\"/>"},
      {"a '<' in a value", "<Element a=\"12345\" b=\"x<y\"/>"},
      {"an entity in a value", "<Element a=\"12345\" b=\"x&amp;y\"/>"},
      {"a tab in a value", "<Element a=\"12345\" b=\"x\ty\"/>"},
      {"a control character in a value", "<Element a=\"12345\" b=\"x\x01y\"/>"},
      {"a cut character beyond ASCII", "<Element a=\"12345\" b=\"x\xEA\xB0\"/>"},
  };
  engine::ScopedLogCapture log;
  // The two rows alone, and followed by enough plain rows that they lie in a whole chunk of blocks, before
  // the text's last, partial one (the bits of a whole chunk may be worked out by other means than those
  // of the last).
  std::string plainRows;
  for (int i = 0; i < 100; ++i) plainRows += "<Element a=\"1\" b=\"2\"/>";
  for (const auto& [what, row] : rows) {
    for (const std::string& after : {std::string(), plainRows}) {
      for (size_t pad = 0; pad <= 140; ++pad) {
        SCOPED_TRACE(std::string(what) + (after.empty() ? "" : ", plain rows after") + ", moved by " +
                     std::to_string(pad));
        const std::string text = "<Table>" + std::string(pad, ' ') + row + row + after + "</Table>";
        ASSERT_TRUE(ReadsAsTheDocument(text));
      }
    }
  }
  // Texts that end inside or right after a value, at every length around a block's edge.
  for (size_t pad = 0; pad <= 140; ++pad) {
    const std::string head = "<Table>" + std::string(pad, ' ') + "<Element a=\"";
    for (const std::string& text : {head, head + "1", head + "1\"", head + "1\"/>", head + "1\"/></Table>",
                                    head + "\xEA\xB0\x80\"/></Table>", head + "\xEA\xB0"}) {
      ASSERT_TRUE(ReadsAsTheDocument(text));
    }
  }
}

using Breaks = std::vector<std::pair<const char*, std::string>>;

// `count` rows made by `row`, each of `breaks` among them at row `early`, midway and last; enough rows
// that they run over more than one window of the list of stops (2 KB), moved by `padStep` bytes at a
// time over a block: every text reads as the document reads it.
void BreaksReadAsTheDocument(const Breaks& breaks, const std::function<std::string(int)>& row, int count,
                             int early, size_t padStep) {
  for (const auto& [what, broken] : breaks) {
    for (const int at : {early, count / 2, count}) {
      for (size_t pad = 0; pad < 64; pad += padStep) {
        SCOPED_TRACE(std::string(what) + ", at row " + std::to_string(at) + ", moved by " +
                     std::to_string(pad));
        std::string text = "<Table>" + std::string(pad, ' ') + "\n";
        for (int i = 0; i < count; ++i) {
          if (i == at) text += broken;
          text += row(i);
        }
        if (at == count) text += broken;
        text += "</Table>";
        ASSERT_TRUE(ReadsAsTheDocument(text));
      }
    }
  }
}

// Forty rows made by `row` up to the text's very end, cut by a byte more each time: every text reads
// as the document reads it.
void CutRowsReadAsTheDocument(const std::function<std::string(int)>& row) {
  for (size_t cut = 0; cut < 40; ++cut) {
    std::string text = "<Table>\n";
    for (int i = 0; i < 40; ++i) text += row(i);
    text += "</Table>";
    text.erase(text.size() - 8 - cut, cut);
    ASSERT_TRUE(ReadsAsTheDocument(text));
  }
}

// Rows that repeat the row before whole (its names, and the bytes from its last value to the next row's
// first name) are told at once from the places of their quotes: a row that breaks the repetition at any
// column or at its end, anywhere among them and wherever the text's blocks fall, reads as the document
// reads it, and so do the rows of the repeated shape after it.
TEST(AttributeRows, RowsRepeatingTheRowBeforeReadAsTheDocumentReadsThem) {
  auto row = [](int i) {
    return "  <Element ID=\"" + std::to_string(5100000 + i) + "\" name=\"가구 " + std::to_string(i) +
           "\" size=\"" + std::to_string(1 + i % 2) + "\" prefab=\"Furniture/Deco/" + std::to_string(i) +
           "\" a_name_of_13=\"" + std::string(static_cast<size_t>(i % 9), 'x') + "\" />\n";
  };
  const Breaks breaks = {
      {"none", ""},
      {"a name changed midway",
       "  <Element ID=\"1\" name=\"n\" sizf=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"a name one byte longer",
       "  <Element ID=\"1\" name=\"n\" size=\"1\" prefabs=\"p\" a_name_of_13=\"\" />\n"},
      {"a column fewer", "  <Element ID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" />\n"},
      {"a column more",
       "  <Element ID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" b=\"2\" />\n"},
      {"the columns in another order",
       "  <Element name=\"n\" ID=\"1\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"the other quote in a value",
       "  <Element ID=\"1\" name=\"it's\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"a value in the other quotes",
       "  <Element ID=\"1\" name='n' size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"a character beyond ASCII and a '>' in values",
       "  <Element ID=\"1\" name=\"\xF0\x9F\x90\xB1>\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"two spaces before a name",
       "  <Element ID=\"1\" name=\"n\"  size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"another end", "  <Element ID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\"\"/>\n"},
      {"an open row",
       "  <Element ID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\"\"></Element>\n"},
      {"a comment and a line end of two bytes after a row",
       "  <Element ID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" /><!-- x -->\r\n"},
      {"a row of no columns", "  <Element />\n"},
      {"a value left open", "  <Element ID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\" />\n"},
      {"a '<' in a value", "  <Element ID=\"1\" name=\"n<\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"no space after the row's name",
       "  <Element\tID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      // Names met before, at other places: in the other quote, longer, shorter, or one never met.
      {"another order, a value in the other quotes",
       "  <Element size=\"1\" name='n' ID=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"another order, a name one byte longer",
       "  <Element size=\"1\" IDs=\"1\" name=\"n\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"another order, a name one byte shorter",
       "  <Element prefab=\"p\" ID=\"1\" nam=\"n\" size=\"1\" a_name_of_13=\"\" />\n"},
      {"another order, a name never met",
       "  <Element name=\"n\" ID=\"1\" other=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"a tab before a name, in two rows alike",
       "  <Element ID=\"1\"\tname=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"
       "  <Element ID=\"1\"\tname=\"n\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"another order and a column fewer", "  <Element name=\"n\" ID=\"1\" size=\"1\" prefab=\"p\" />\n"},
      {"another order and a column more",
       "  <Element a_name_of_13=\"\" ID=\"1\" name=\"n\" size=\"1\" prefab=\"p\" ID2=\"2\" />\n"},
      {"another order and another end",
       "  <Element name=\"n\" ID=\"1\" size=\"1\" prefab=\"p\" a_name_of_13=\"\"/>\n"},
      {"another order and an open row",
       "  <Element name=\"n\" ID=\"1\" size=\"1\" prefab=\"p\" a_name_of_13=\"\"></Element>\n"},
      // Values other than plain text, in a row otherwise repeated or of another order.
      {"references and white space in values",
       "  <Element ID=\"&#x35;1\" name=\"&#xAC00;&amp;\tb\" size=\"\r\n1\" prefab=\"p&lt;\" "
       "a_name_of_13=\"&#53;\" />\n"},
      {"another order, a reference in the last value",
       "  <Element name=\"n\" ID=\"1\" size=\"1\" prefab=\"p\" a_name_of_13=\"x&gt;\" />\n"},
      {"a reference XML does not define",
       "  <Element ID=\"1\" name=\"&nbsp;\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"a character XML does not hold, after another order",
       "  <Element name=\"n\" ID=\"1\" size=\"1\" prefab=\"p\" a_name_of_13=\"&#1;\" />\n"},
      {"another order, a '<' in a value",
       "  <Element name=\"n\" ID=\"1<\" size=\"1\" prefab=\"p\" a_name_of_13=\"\" />\n"},
      {"another order, a control character in a value",
       "  <Element name=\"n\" ID=\"1\" size=\"\x02\" prefab=\"p\" a_name_of_13=\"\" />\n"},
  };
  engine::ScopedLogCapture log;
  BreaksReadAsTheDocument(breaks, row, 80, 2, 3);
  // The repeated rows up to the text's very end, each of the last ones a byte shorter.
  CutRowsReadAsTheDocument(row);
}

// Rows read straight from the text say which of them share their column names, in order, and how many
// rows the file holds; rows from the document say neither.
TEST(AttributeRows, RowsOfTheSameColumnsShareAShape) {
  auto shapes = [](std::string text, std::vector<size_t>* walkRows = nullptr) {
    std::vector<uint64_t> found;
    TMBParseAttributeRows("S.xml", text, "Element", TMBKeyColumn::None(), [&](const TMBTableRow& row) {
      found.push_back(row.shape());
      if (walkRows) walkRows->push_back(row.walkRows());
    });
    return found;
  };
  std::vector<size_t> walkRows;
  const std::vector<uint64_t> s = shapes(
      "<Table><Element a=\"1\" b=\"2\"/><Element a=\"3\" b=\"4\"/><Element a=\"5\"/><Element a=\"6\" "
      "b=\"7\"/>"
      "<Element a=\"8\" c=\"9\"/><Element b=\"1\" a=\"2\"/><Element b=\"3\" a=\"4\"/></Table>",
      &walkRows);
  ASSERT_EQ(s.size(), 7u);
  EXPECT_NE(s[0], 0u);
  EXPECT_EQ(s[1], s[0]);
  EXPECT_NE(s[2], s[1]);  // fewer columns
  EXPECT_NE(s[3], s[2]);  // more again
  EXPECT_NE(s[3], 0u);
  EXPECT_NE(s[4], s[3]);  // another name
  EXPECT_NE(s[5], s[4]);
  EXPECT_NE(s[5], s[0]);  // the same names in another order
  EXPECT_EQ(s[6], s[5]);
  EXPECT_EQ(walkRows, std::vector<size_t>(7, 7u));
  // Names that differ in their last byte only, of a length read in two words.
  const std::vector<uint64_t> late = shapes(
      "<Table><Element a=\"1\" name_of_13_ch=\"2\"/><Element a=\"1\" name_of_13_cx=\"2\"/>"
      "<Element a=\"1\" name_of_13_cx=\"2\"/></Table>");
  ASSERT_EQ(late.size(), 3u);
  EXPECT_NE(late[1], late[0]);
  EXPECT_EQ(late[2], late[1]);
  // Another file never shares a shape with this one.
  const std::vector<uint64_t> other = shapes("<Table><Element a=\"1\" b=\"2\"/></Table>");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_NE(other[0], s[0]);
  // Through the document (a child element here): no shape and no count beforehand.
  walkRows.clear();
  EXPECT_EQ(shapes("<Table><Element a=\"&lt;\"><Part/></Element><Element a=\"1\"/></Table>", &walkRows),
            (std::vector<uint64_t>{0, 0}));
  EXPECT_EQ(walkRows, (std::vector<size_t>{0, 0}));
}

// A shape stays its names' however many other orders lie between its rows, and each name keeps one id
// throughout the walk, whatever its place; rows from the document, or once their walk is over, have none.
TEST(AttributeRows, NamesKeepTheirIdsAndShapesInAnyOrder) {
  std::string text = "<Table>";
  const std::vector<std::string> orders = {"a b c", "b c a", "c a b", "c b a", "b a c", "a c b", "a b c"};
  for (const std::string& order : orders) {
    text += "<Element";
    for (const char name : order)
      if (name != ' ') text += std::string(" ") + name + "=\"" + name + "\"";
    text += "/>";
  }
  text += "</Table>";
  std::vector<uint64_t> shapes;
  std::map<std::string, std::set<uint32_t>> ids;
  TMBParseAttributeRows("S.xml", text, "Element", TMBKeyColumn::None(), [&](const TMBTableRow& row) {
    shapes.push_back(row.shape());
    const uint32_t* rowIds = TMBRowNameIds(row.shape());
    ASSERT_NE(rowIds, nullptr);
    size_t k = 0;
    for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute(), ++k)
      ids[a.name()].insert(rowIds[k]);
  });
  ASSERT_EQ(shapes.size(), orders.size());
  EXPECT_EQ(std::set<uint64_t>(shapes.begin(), shapes.end()).size(), 6u);
  EXPECT_EQ(shapes.back(), shapes.front());
  ASSERT_EQ(ids.size(), 3u);
  std::set<uint32_t> all;
  for (const auto& [name, its] : ids) {
    EXPECT_EQ(its.size(), 1u) << name;
    all.insert(*its.begin());
  }
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(all.count(0), 0u);
  EXPECT_EQ(TMBRowNameIds(shapes.front()), nullptr);
  std::string document = "<Table><Element a=\"1\"><Part/></Element></Table>";
  TMBParseAttributeRows("S.xml", document, "Element", TMBKeyColumn::None(),
                        [&](const TMBTableRow& row) { EXPECT_EQ(TMBRowNameIds(row.shape()), nullptr); });
}

// Rows whose columns come in ever other orders are told by each name's length and first bytes: names
// alike in both (and unlike after), in the other quote, never met or of another length, values with
// the other quote or a reference, rows of a column fewer or more, of another end or repeating the row
// before, anywhere among them, read as the document reads them; so do rows of so many names that the
// look-up cannot keep them apart. A row's ids are those of its names, whichever road told it.
TEST(AttributeRows, RowsInOtherOrdersReadAsTheDocumentReadsThem) {
  const std::vector<std::string> names = {"ID", "a", "column_of_12", "column_of_1x", "name", "sell_price"};
  auto row = [&](int i) {
    // An order drawn for the row alone, so that most rows differ from the one before.
    auto seed = static_cast<uint32_t>(i) * 2654435761u + 7u;
    auto next = [&seed](uint32_t below) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % below;
    };
    std::vector<size_t> order(names.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    for (size_t k = order.size(); k > 1; --k) std::swap(order[k - 1], order[next(static_cast<uint32_t>(k))]);
    std::string text = "  <Element";
    for (const size_t k : order) text += " " + names[k] + "=\"" + std::to_string(i * 7 + k) + "\"";
    return text + " />\n";
  };
  const Breaks breaks = {
      {"none", ""},
      {"a name alike in length and first bytes, never met",
       "  <Element a=\"1\" column_of_1y=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"},
      {"a name one byte longer",
       "  <Element a=\"1\" column_of_1xx=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"},
      {"a value in the other quotes",
       "  <Element a=\"1\" column_of_1x='2' ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"},
      {"the other quote in a value",
       "  <Element a=\"1\" column_of_1x=\"it's\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" "
       "/>\n"},
      {"a reference in a value",
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"&#51;\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" "
       "/>\n"},
      {"a reference XML does not define",
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"&x;\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" "
       "/>\n"},
      {"a column fewer", "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" />\n"},
      {"a column more",
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" "
       "b=\"7\" "
       "/>\n"},
      {"a name twice",
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" a=\"6\" />\n"},
      {"another end",
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\"/>\n"},
      {"an open row",
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\">"
       "</Element>\n"},
      {"a tab before a name",
       "  <Element a=\"1\"\tcolumn_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"},
      {"a '<' in a value",
       "  <Element a=\"1\" column_of_1x=\"2<\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"},
      {"the same row three times",
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"
       "  <Element a=\"1\" column_of_1x=\"2\" ID=\"3\" name=\"4\" sell_price=\"5\" column_of_12=\"6\" />\n"},
  };
  engine::ScopedLogCapture log;
  BreaksReadAsTheDocument(breaks, row, 90, 3, 7);
  // Rows of four columns among two hundred names: more than the look-up keeps apart.
  std::string many = "<Table>\n";
  for (int i = 0; i < 400; ++i) {
    many += "  <Element";
    for (int k = 0; k < 4; ++k)
      many += " n" + std::to_string((i * 37 + k * 53) % 200) + "=\"" + std::to_string(k) + "\"";
    many += " />\n";
  }
  many += "</Table>";
  EXPECT_TRUE(ReadsAsTheDocument(many));
  std::map<std::string, std::set<uint32_t>> ids;
  std::string copy = many;
  TMBParseAttributeRows("S.xml", copy, "Element", TMBKeyColumn::None(), [&](const TMBTableRow& row) {
    const uint32_t* rowIds = TMBRowNameIds(row.shape());
    ASSERT_NE(rowIds, nullptr);
    size_t k = 0;
    for (TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute(), ++k)
      ids[a.name()].insert(rowIds[k]);
  });
  EXPECT_EQ(ids.size(), 200u);
  std::set<uint32_t> all;
  for (const auto& [name, its] : ids) {
    EXPECT_EQ(its.size(), 1u) << name;
    all.insert(*its.begin());
  }
  EXPECT_EQ(all.size(), 200u);
}

// Rows of the same names in the same order with other white space before their names and around their
// '=' are told from the places of their quotes: white space drawn for each attribute (up to and past
// what one look at the bytes between two quotes takes), values of any length, and rows that break the
// run in their names, their white space, their values or their end, anywhere among them, read as the
// document reads them; so does a file given up after them, whose bytes are put back.
TEST(AttributeRows, RowsInOtherWhiteSpaceReadAsTheDocumentReadsThem) {
  const std::vector<std::string> names = {"ID", "name", "a_name_of_twenty_bytes", "b"};
  auto row = [&](int i) {
    auto seed = static_cast<uint32_t>(i) * 2654435761u + 11u;
    auto next = [&seed](uint32_t below) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % below;
    };
    static const std::array<const char*, 5> kBefore = {" ", "\t", "\n  ", "\r\n\t", "  "};
    static const std::array<const char*, 4> kAround = {"", " ", "\t", "\n"};
    std::string text = "  <Element";
    for (size_t k = 0; k < names.size(); ++k) {
      const std::string value = k == 1 ? "가구 " + std::string(next(90), 'x') : std::to_string(i * 7 + k);
      text += std::string(kBefore[next(5)]) + names[k] + kAround[next(4)] + "=" + kAround[next(4)] + "\"" +
              value + "\"";
    }
    return text + " />\n";
  };
  const std::string longName = "a_name_of_twenty_bytes";
  auto broken = [&](const std::string& before, const std::string& nameValue) {
    return "  <Element ID = \"1\"" + before + nameValue + "\t" + longName + "=\"2\" b=\"3\" />\n";
  };
  const Breaks breaks = {
      {"none", ""},
      {"the common form", broken(" ", "name=\"n\"")},
      {"white space before the '=' alone", broken("\n", "name\t=\"n\"")},
      {"white space after the '=' alone", broken("\n", "name=\r\n\"n\"")},
      {"a name one byte longer", broken("\n", "names = \"n\"")},
      {"a name one byte shorter", broken("\n", "nam = \"n\"")},
      {"a name changed", broken("\n", "nbme = \"n\"")},
      {"two '='", broken("\n", "name = = \"n\"")},
      {"no '='", broken("\n", "name \"n\"")},
      {"no white space before a name", broken("", "name = \"n\"")},
      {"a control character before a name", broken("\n\x01", "name = \"n\"")},
      {"a character beyond ASCII before a name", broken("\n\xC2\xA0", "name = \"n\"")},
      {"white space of 32 bytes before a name", broken(std::string(32, ' '), "name = \"n\"")},
      {"white space around a long name of 32 bytes and one more",
       "  <Element ID=\"1\" name=\"n\"\n" + std::string(6, ' ') + longName + " = \"2\" b=\"3\" />\n" +
           "  <Element ID=\"1\" name=\"n\"\n" + std::string(7, ' ') + longName + " = \"2\" b=\"3\" />\n"},
      {"a value in single quotes", broken("\n", "name = 'n'")},
      {"the other quote in a value", broken("\n", "name = \"it's\"")},
      {"a tab and a line break in a value", broken("\n", "name = \"a\tb\r\nc\"")},
      {"a reference in a value", broken("\n", "name = \"&#xAC00;&amp;\"")},
      {"a reference XML does not define", broken("\n", "name = \"&nbsp;\"")},
      {"a '<' in a value", broken("\n", "name = \"a<b\"")},
      {"a control character in a value", broken("\n", "name = \"a\x02\"")},
      {"a value over two blocks", broken("\n", "name = \"" + std::string(140, 'y') + "\"")},
      {"a column fewer", "  <Element ID = \"1\"\nname=\"n\"\t" + longName + "=\"2\" />\n"},
      {"a column more", "  <Element ID = \"1\"\nname=\"n\"\t" + longName + "=\"2\" b=\"3\" c=\"4\" />\n"},
      {"another order", "  <Element name = \"n\"\nID=\"1\"\t" + longName + "=\"2\" b=\"3\" />\n"},
      {"another end", "  <Element ID = \"1\"\nname=\"n\"\t" + longName + "=\"2\" b=\"3\"/>\n"},
      {"an open row", "  <Element ID = \"1\"\nname=\"n\"\t" + longName + "=\"2\" b=\"3\"></Element>\n"},
      {"a row of no columns", "  <Element/>\n"},
      {"a row name one byte longer",
       "  <Elements ID = \"1\"\nname=\"n\"\t" + longName + "=\"2\" b=\"3\" />\n"},
      {"CDATA, which leaves the file to the document", "  <![CDATA[ x ]]>\n"},
  };
  engine::ScopedLogCapture log;
  BreaksReadAsTheDocument(breaks, row, 80, 2, 5);
  // The rows up to the text's very end, each of the last ones a byte shorter.
  CutRowsReadAsTheDocument(row);
  // Told from the text, not the document: each row has its shape.
  std::string text = "<Table>\n";
  for (int i = 0; i < 60; ++i) text += row(i);
  text += "</Table>";
  size_t rows = 0;
  TMBParseAttributeRows("W.xml", text, "Element", TMBKeyColumn::None(), [&](const TMBTableRow& row) {
    EXPECT_NE(row.shape(), 0u);
    ++rows;
  });
  EXPECT_EQ(rows, 60u);
}

// A row refused by its reader stops the walk there, as in the document walk: the rows before it are
// kept and the failure names the file and the row.
TEST(AttributeRows, ARefusedRowStopsTheWalkAtItsRow) {
  engine::ScopedLogCapture log;
  for (const std::string& text : {std::string("<Table><Element n=\"1\"/><Element n=\"2\"/><Element n=\"x\"/>"
                                              "<Element n=\"4\"/></Table>"),
                                  std::string("<Table><Element n=\"1\"/><Element n=\"2\"/><Element n=\"x\"/>"
                                              "<Element n=\"&#52;\"/></Table>")}) {
    std::string copy = text;
    std::vector<int32_t> kept;
    const TMBTableLoadResult r = TMBParseAttributeRows(
        "N.xml", copy, "Element", TMBKeyColumn::None(),
        [&](const TMBTableRow& row) { kept.push_back(table_parse::Int32(row.first_attribute().value())); });
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.rows, 2u);
    EXPECT_EQ(kept, (std::vector<int32_t>{1, 2}));
  }
  EXPECT_EQ(log.Count(engine::LogLevel::kError, "N.xml: row 3"), 2u);
}

}  // namespace
}  // namespace tmb
