#include "data/tables/table_common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/tables/short_number.h"
#include "data/tables/small_tables.h"
#include "table_test_util.h"

namespace tmb {
namespace {

using testing::TableFolder;

TEST(TableValues, StrictNumbersAcceptOnlyDecimalText) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"42", true, 42},
      {" -7 ", true, -7},
      {"+5", true, 5},
      {"2147483647", true, 2147483647},
      {"", false, 0},
      {"  ", false, 0},
      {"abc", false, 0},
      {"12abc", false, 0},
      {"1.5", false, 0},
      {"2147483648", false, 0},
      {"+-1", false, 0},
      {"0x10", false, 0},
      {"-", false, 0},
      {"-0", true, 0},
      {"007", true, 7},
      {"123456789", true, 123456789},
      {"1234567890", true, 1234567890},
      {"-2147483648", true, -2147483647 - 1},
      {"-2147483649", false, 0},
      {"5 ", true, 5},
      {"--5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.ok) {
      EXPECT_EQ(table_parse::Int32(c.text), c.value);
    } else {
      EXPECT_THROW(table_parse::Int32(c.text), TMBTableError);
    }
  }
  EXPECT_DOUBLE_EQ(table_parse::Double(" 2.5 "), 2.5);
  EXPECT_FLOAT_EQ(table_parse::Float("3"), 3.0f);
  EXPECT_THROW(table_parse::Double("1,5"), TMBTableError);
  EXPECT_THROW(table_parse::Double("inf"), TMBTableError);
  EXPECT_THROW(table_parse::Double("nan"), TMBTableError);
}

// The rows' inline number reader takes the common short forms itself and leaves every other text to the
// strict reader: whatever it takes, it reads as the strict reader does, and it takes nothing the strict
// reader refuses. Each text lies at the head of room with eight readable bytes, as a row's value does.
TEST(TableValues, TheRowsQuickNumbersReadAsTheStrictReader) {
  const char* const texts[] = {"0",        "7",        "9",     "/",  ":",   "a",   "-",   "+",   " ",
                               "",         "00",       "07",    "42", "99",  "-5",  "+5",  " 5",  "5 ",
                               "5a",       "a5",       "9/",    "/9", "--",  "100", "-12", "999", "007",
                               "12345678", "99999999", "1234 ", "-0", "0x1", "1.5", "\t7"};
  for (const char* text : texts) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    char room[16] = {};
    const size_t size = std::strlen(text);
    std::memcpy(room, text, size);
    bool strictTakes = true;
    int32_t strict = 0;
    try {
      strict = table_parse::Int32(std::string_view(text, size));
    } catch (const TMBTableError&) {
      strictTakes = false;
    }
    int32_t quick = -1;
    const bool took = table_parse::ShortInt32(room, size, quick);
    if (took) {
      EXPECT_TRUE(strictTakes);
      EXPECT_EQ(quick, strict);
    }
    // Plain digits, up to eight, are what it is for.
    const bool plain = size >= 1 && size <= 8 && std::strspn(text, "0123456789") == size;
    if (plain) {
      EXPECT_TRUE(took);
    }
  }
}

TEST(TableValues, GetterAnswersDefaultsForMissingAttributesAndFailsOnEmptyNumbers) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<E one="1" two="2" word="true" empty="" big="9000000000" real="0.25"/>)"));
  pugi::xml_node e = doc.first_child();
  EXPECT_EQ(TMBXmlValueGetter::GetInt32(e.attribute("missing")), 0);
  EXPECT_EQ(TMBXmlValueGetter::GetLong(e.attribute("big")), 9000000000LL);
  EXPECT_DOUBLE_EQ(TMBXmlValueGetter::GetDouble(e.attribute("real")), 0.25);
  EXPECT_EQ(TMBXmlValueGetter::GetString(e.attribute("missing")), "");
  EXPECT_EQ(TMBXmlValueGetter::GetString(e.attribute("empty")), "");
  EXPECT_THROW(TMBXmlValueGetter::GetInt32(e.attribute("empty")), TMBTableError);
  EXPECT_THROW(TMBXmlValueGetter::GetInt32(e.attribute("big")), TMBTableError);
  // Only the integer 1 is true; words fail.
  EXPECT_TRUE(TMBXmlValueGetter::GetBoolean(e.attribute("one")));
  EXPECT_FALSE(TMBXmlValueGetter::GetBoolean(e.attribute("two")));
  EXPECT_FALSE(TMBXmlValueGetter::GetBoolean(e.attribute("missing")));
  EXPECT_THROW(TMBXmlValueGetter::GetBoolean(e.attribute("word")), TMBTableError);
}

TEST(TableValues, EnumerationsByNameOrNumber) {
  EXPECT_EQ(TMBParseEnum("Head", {{"Root", 0}, {"Head", 1}}, "AttachTarget"), 1);
  EXPECT_EQ(TMBParseEnum("1", {{"Root", 0}, {"Head", 1}}, "AttachTarget"), 1);
  EXPECT_THROW(TMBParseEnum("head", {{"Root", 0}, {"Head", 1}}, "AttachTarget"), TMBTableError);
  EXPECT_THROW(TMBParseEnum("", {{"Root", 0}}, "AttachTarget"), TMBTableError);
}

TEST(TableDates, InvariantFormsParseAsWallClockTime) {
  TMBFixedTimeZone seoul(9 * 3600);
  struct Case {
    const char* text;
    TMBTableDateTime expected;
  };
  const Case cases[] = {
      {"2027-01-31 12:00:00", TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0)},
      {"2027-01-31T12:00:00", TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0)},
      {"2027/01/31 12:00", TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0)},
      {"2027-01-31", TMBTableDateTime::FromCivil(2027, 1, 31)},
      {"2027-01-31 12:00:00.5", TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0, 5'000'000)},
      {"2027-01-31 12:00:00.0000001", TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0, 1)},
      {"2024-02-29 23:59:59", TMBTableDateTime::FromCivil(2024, 2, 29, 23, 59, 59)},
      // An explicit UTC instant lands on the zone's wall clock.
      {"2027-01-31T03:00:00Z", TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0)},
      {"2027-01-31T12:00:00+09:00", TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TMBTableDateTime::Parse(c.text, seoul), c.expected);
  }
  for (const char* bad : {"", "2027-13-01", "2027-02-29", "2027-01-31 24:00", "31/01/2027",
                          "2027-01-31 12:00:00.12345678", "2027-01-31 12:00 PM", "2027-01-31Z12"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TMBTableDateTime::Parse(bad, seoul), TMBTableError);
  }
  EXPECT_EQ(TMBTableDateTime::FromCivil(1, 1, 1).ticks, 0);
  EXPECT_FALSE(TMBTableDateTime{}.IsSet());
  EXPECT_EQ(TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0, 5'000'000).ToString(),
            "2027-01-31 12:00:00.5000000");
}

TEST(TableDates, ServerTimeIsReadInTheInjectedZone) {
  TMBTableEnv::Reset();
  // 2027-01-31 03:00:00 UTC
  const int64_t unixSeconds = 1801364400;
  TMBTableEnv::SetServerTimeSource([&] { return unixSeconds * TMBTableDateTime::kTicksPerSecond; });
  TMBTableEnv::SetTimeZone(std::make_shared<TMBFixedTimeZone>(9 * 3600));
  EXPECT_EQ(TMBTableEnv::ServerDateTime(), TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0));
  TMBTableEnv::SetTimeZone(std::make_shared<TMBFixedTimeZone>(-5 * 3600));
  EXPECT_EQ(TMBTableEnv::ServerDateTime(), TMBTableDateTime::FromCivil(2027, 1, 30, 22, 0, 0));
  TMBTableEnv::Reset();
}

TEST(TableDates, SaleWindowBoundsAreInclusive) {
  const auto start = TMBTableDateTime::FromCivil(2027, 1, 1);
  const auto end = TMBTableDateTime::FromCivil(2027, 1, 31, 12, 0, 0);
  const TMBTableDateTime notSet;
  EXPECT_TRUE(TMBIsInSaleWindow(start, end, start));
  EXPECT_TRUE(TMBIsInSaleWindow(start, end, end));
  EXPECT_FALSE(TMBIsInSaleWindow(start, end, {start.ticks - 1}));
  EXPECT_FALSE(TMBIsInSaleWindow(start, end, {end.ticks + 1}));
  EXPECT_TRUE(TMBIsInSaleWindow(notSet, notSet, end));
  EXPECT_TRUE(TMBIsInSaleWindow(notSet, end, start));
  EXPECT_TRUE(TMBIsInSaleWindow(start, notSet, {end.ticks + 1}));
}

// The dictionary of a table: every key found again however far the index grew and whatever the keys'
// spacing, a second row of a key refused with the first kept, and every row ended once, whether its
// room came from the dictionary's arena or from the heap.
struct CountedRow {
  explicit CountedRow(int& ended) : ended_(&ended) {}
  CountedRow() = default;
  ~CountedRow() {
    if (ended_) ++*ended_;
  }
  int value = 0;
  std::string text;
  int* ended_ = nullptr;
};

TEST(TableDictionary, FindsEveryKeyRefusesASecondAndEndsEachRowOnce) {
  int ended = 0;
  {
    TMBOrderedDict<int32_t, CountedRow> dict;
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < 3000; ++i) keys.push_back(5100000 + i);  // a block in a row
    for (int32_t i = 1; i <= 200; ++i) keys.push_back(i * 65536);    // a power of two apart
    for (int32_t i = 1; i <= 200; ++i) keys.push_back(-i * 1000);    // negative
    keys.push_back(0);
    for (const int32_t key : keys) {
      TMBRowPtr<CountedRow> row = TMBNewRow<CountedRow>(dict.arena());
      row->ended_ = &ended;
      row->value = key;
      row->text = "a text too long to be kept inside the string itself " + std::to_string(key);
      dict.Add(key, std::move(row));
    }
    auto heapRow = std::make_unique<CountedRow>(ended);
    heapRow->value = 7;
    dict.Add(7, std::move(heapRow));
    ASSERT_EQ(dict.size(), keys.size() + 1);
    for (const int32_t key : keys) {
      const CountedRow* row = dict.Find(key);
      ASSERT_NE(row, nullptr) << key;
      EXPECT_EQ(row->value, key);
      EXPECT_TRUE(dict.Contains(key));
    }
    EXPECT_EQ(dict.Find(5100000 + 3000), nullptr);
    EXPECT_EQ(dict.Find(-1), nullptr);
    EXPECT_FALSE(dict.Contains(65536 * 201));
    EXPECT_EQ(dict.rows().front()->value, 5100000);  // file order
    EXPECT_EQ(dict.rows().back()->value, 7);

    TMBRowPtr<CountedRow> again = TMBNewRow<CountedRow>(dict.arena());
    again->ended_ = &ended;
    again->value = -1;
    EXPECT_THROW(dict.Add(5100001, std::move(again)), TMBTableError);
    EXPECT_EQ(ended, 1);  // the refused row, at once
    EXPECT_EQ(dict.Find(5100001)->value, 5100001);
    EXPECT_EQ(dict.size(), keys.size() + 1);

    TMBOrderedDict<int32_t, CountedRow> moved = std::move(dict);
    EXPECT_EQ(moved.Find(5100002)->value, 5100002);
    TMBRowPtr<CountedRow> later = TMBNewRow<CountedRow>(moved.arena());
    later->ended_ = &ended;
    moved.Add(1, std::move(later));
    EXPECT_EQ(moved.size(), keys.size() + 2);

    // A table loaded again over one that holds rows of its own arena.
    TMBOrderedDict<int32_t, CountedRow> reloaded;
    for (int32_t key : {11, 12}) {
      TMBRowPtr<CountedRow> row = TMBNewRow<CountedRow>(reloaded.arena());
      row->ended_ = &ended;
      row->text = "a text too long to be kept inside the string itself";
      reloaded.Add(key, std::move(row));
    }
    const int endedBefore = ended;
    reloaded = std::move(moved);
    EXPECT_EQ(ended, endedBefore + 2);  // the rows it held
    EXPECT_EQ(reloaded.Find(11), nullptr);
    EXPECT_EQ(reloaded.Find(5100002)->value, 5100002);
    EXPECT_EQ(reloaded.size(), keys.size() + 2);
  }
  EXPECT_EQ(ended, 3000 + 200 + 200 + 1 + 1 + 1 + 1 + 2);
}

// A row text keeps a short text inside itself and a longer one on the heap; either reads the same.
TEST(TableRowText, EveryLengthReadsBackAsItWasGiven) {
  for (const size_t length : {0, 1, 15, 16, 22, 23, 24, 25, 39, 40, 200}) {
    SCOPED_TRACE(length);
    std::string given(length, 'a');
    for (size_t i = 0; i < length; ++i) given[i] = static_cast<char>('a' + i % 26);
    const TMBRowText text = std::string_view(given);
    EXPECT_EQ(text.view(), given);
    EXPECT_EQ(text.size(), length);
    EXPECT_EQ(text.empty(), length == 0);
    EXPECT_EQ(std::strlen(text.c_str()), length);
    EXPECT_TRUE(text == given);
    EXPECT_EQ("x/" + text, "x/" + given);
    EXPECT_EQ(std::string("y/") + text, "y/" + given);
    TMBRowText copy = text;
    EXPECT_EQ(copy.view(), given);
    TMBRowText moved = std::move(copy);
    EXPECT_EQ(moved.view(), given);
    // Over a shorter and a longer text than itself, and over itself.
    for (const std::string& before : {std::string("ab"), std::string(100, 'z')}) {
      TMBRowText over(before);
      over = given;
      EXPECT_EQ(over.view(), given);
      EXPECT_EQ(std::strlen(over.c_str()), length);
    }
    moved = moved.view();
    EXPECT_EQ(moved.view(), given);
    if (length > 2) {
      EXPECT_EQ(text.substr(text.find_last_of(given[length - 2]) + 1), given.substr(length - 1));
    }
  }
  const TMBRowText unset;
  EXPECT_TRUE(unset.empty());
  EXPECT_STREQ(unset.c_str(), "");
}

// Texts filled from a row handed over with an arena take their room there (none of the heap), read as
// they were given over one another, and a copy or a move out of the row owns its text, so that it
// outlives the arena (the sanitizer builds see a read of the arena's freed room).
TEST(TableRowText, ArenaTextsStayWithTheArenaAndCopiesOwnTheirs) {
  const std::string longName = "포근한 구름빛 고양이 소파 12";  // beyond what a row keeps inside
  const std::string path = "Furniture/Appliance/3000001";
  std::string file = "<Table><Element name=\"" + longName + "\" prefab=\"" + path +
                     "\" icon=\"a\" /><Element name=\"" + path + "\" prefab=\"b\" icon=\"" + longName +
                     "\" /></Table>";
  struct Row {
    TMBRowText name, prefab, icon;
  };
  std::vector<Row> copies, moved;
  {
    auto arena = std::make_unique<TMBRowArena>();
    std::vector<Row> rows;
    auto onRow = [&](const TMBTableRow& element) {
      Row& row = rows.emplace_back();
      const TMBTableRow inArena = element.KeepingTextsIn(*arena);
      for (TMBTableAttribute a = inArena.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view n = a.name();
        TMBRowText& text = n == "name" ? row.name : n == "prefab" ? row.prefab : row.icon;
        text = a;
        EXPECT_EQ(text.view(), a.valueView());
        text = a;  // over itself, as a reload fills a row again
        EXPECT_EQ(text.view(), a.valueView());
      }
    };
    size_t started = 0;
    TMBWalkAttributeRows(file, "Element", TMBKeyColumn::None(), onRow, started);
    ASSERT_EQ(rows.size(), 2u);
    // Two rows, each with one long name and one long path, each filled twice.
    const size_t filled = 2 * 2 * (longName.size() + 1 + path.size() + 1);
    EXPECT_EQ(arena->used(), filled);
    for (const Row& row : rows) copies.push_back(row);
    for (Row& row : rows) moved.push_back(std::move(row));
    EXPECT_EQ(arena->used(), filled);
    EXPECT_NE(copies[0].name.data(), moved[0].name.data());
    rows.clear();
    arena.reset();
  }
  for (const std::vector<Row>* kept : {&copies, &moved}) {
    EXPECT_EQ((*kept)[0].name, longName);
    EXPECT_EQ((*kept)[0].prefab, path);
    EXPECT_EQ((*kept)[0].icon, "a");
    EXPECT_EQ((*kept)[1].name, path);
    EXPECT_EQ((*kept)[1].prefab, "b");
    EXPECT_EQ((*kept)[1].icon, longName);
  }
}

TEST(TableDictionary, TextAndEnumerationKeys) {
  TMBOrderedDict<std::string, CountedRow> byName;
  byName.Add("walk", std::make_unique<CountedRow>());
  EXPECT_NE(byName.Find("walk"), nullptr);
  EXPECT_EQ(byName.Find("run"), nullptr);
  EXPECT_THROW(byName.Add("walk", std::make_unique<CountedRow>()), TMBTableError);
  enum class Kind : int32_t { kFirst = 0, kSecond = 1, kLast = 40 };
  TMBOrderedDict<Kind, CountedRow> byKind;
  byKind.Add(Kind::kFirst, std::make_unique<CountedRow>());
  byKind.Add(Kind::kLast, std::make_unique<CountedRow>());
  EXPECT_TRUE(byKind.Contains(Kind::kFirst));
  EXPECT_TRUE(byKind.Contains(Kind::kLast));
  EXPECT_FALSE(byKind.Contains(Kind::kSecond));
}

// The row walk: partial loads, skipped nodes, refused documents, all through one simple table.
class TableLoading : public TableFolder {};

TEST_F(TableLoading, MissingFileLeavesTheTableEmptyWithoutAnError) {
  TMBGlobalConstTableMetaData table;
  table.Load();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(log_.Count(engine::LogLevel::kError), 0u);
}

// Both forms of a read text give the same bytes and answers, the room read into without a zero fill
// ending in a NUL as a std::string does.
TEST_F(TableLoading, AFileReadsAlikeIntoEitherText) {
  const std::string big(70000, 'x');
  const std::vector<std::pair<const char*, std::string>> files = {
      {"empty.xml", ""},
      {"mark.xml", "\xEF\xBB\xBF"},
      {"marked.xml", "\xEF\xBB\xBF<Table/>"},
      {"short.xml", "\xEF\xBB"},
      {"plain.xml", "<Table><Element a=\"1\"/></Table>"},
      {"big.xml", "\xEF\xBB\xBF" + big},
  };
  for (const auto& [name, content] : files) Write(name, content);
  std::filesystem::create_directories(std::filesystem::path(TMBTableEnv::DataFolder()) / "folder.xml");
  std::vector<std::string> names = {"missing.xml", "folder.xml"};
  for (const auto& file : files) names.push_back(file.first);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = TMBTableEnv::FilePath(name);
    std::string asString = "left over";
    TMBTableText asText;
    asText.Allocate(3);
    const bool stringRead = TMBReadTableFile(path, asString);
    EXPECT_EQ(TMBReadTableFile(path, asText), stringRead);
    EXPECT_EQ(asText.view(), asString);
    EXPECT_EQ(asText.data()[asText.size()], '\0');
  }
  TMBTableText text;
  ASSERT_TRUE(TMBReadTableFile(TMBTableEnv::FilePath("big.xml"), text));
  EXPECT_EQ(text.view(), big);
  // Files about the size of the room the text already holds: read to their end in it, or grown past it
  // with the bytes read so far kept.
  const size_t room = text.Offer();
  ASSERT_GE(room, big.size());
  for (const size_t size : {room - 1, room, room + 1, 3 * room + 5}) {
    SCOPED_TRACE(size);
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
    Write("sized.xml", content);
    ASSERT_TRUE(TMBReadTableFile(TMBTableEnv::FilePath("sized.xml"), text));
    EXPECT_EQ(text.view(), content);
    EXPECT_EQ(text.data()[text.size()], '\0');
  }
  // A device is no table: it would read on without end.
  const auto device = std::filesystem::path(TMBTableEnv::DataFolder()) / "device.xml";
  std::filesystem::create_symlink("/dev/zero", device);
  EXPECT_FALSE(TMBReadTableFile(device.string(), text));
  EXPECT_TRUE(text.empty());
  std::string asString;
  EXPECT_FALSE(TMBReadTableFile(device.string(), asString));
}

// Inside a folder scope every path reads as it does outside one: the folder's own files, those of a
// folder inside it, those elsewhere, missing ones and folders; whatever the folder was given as.
TEST_F(TableLoading, AFolderScopeReadsEveryPathAsItIs) {
  namespace fs = std::filesystem;
  const fs::path data = TMBTableEnv::DataFolder();
  Write("a.xml", "<Table><Element a=\"1\"/></Table>");
  Write("marked.xml", "\xEF\xBB\xBF<Table/>");
  fs::create_directories(data / "sub");
  std::ofstream(data / "sub" / "a.xml") << "inner";
  fs::create_directories(data / "dir.xml");
  const fs::path beside = data.parent_path() / (data.filename().string() + "-beside");
  fs::create_directories(beside);
  std::ofstream(beside / "a.xml") << "beside";
  const std::vector<std::string> paths = {
      TMBTableEnv::FilePath("a.xml"),           TMBTableEnv::FilePath("marked.xml"),
      TMBTableEnv::FilePath("missing.xml"),     TMBTableEnv::FilePath("dir.xml"),
      TMBTableEnv::FilePath("sub/a.xml"),       TMBTableEnv::FilePath("sub"),
      (data / "sub" / ".." / "a.xml").string(), (beside / "a.xml").string(),
      data.string() + "-beside/a.xml",          "",
  };
  std::vector<std::pair<bool, std::string>> outside;
  for (const std::string& path : paths) {
    std::string text;
    const bool read = TMBReadTableFile(path, text);
    outside.emplace_back(read, text);
  }
  for (const std::string& folder :
       {data.string(), data.string() + "/", (data / "missing").string(), std::string()}) {
    SCOPED_TRACE(folder);
    TMBTableFolderScope scope(folder);
    for (size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i]);
      std::string text = "left over";
      EXPECT_EQ(TMBReadTableFile(paths[i], text), outside[i].first);
      EXPECT_EQ(text, outside[i].second);
    }
  }
  EXPECT_TRUE(outside[0].first);
  EXPECT_EQ(outside[4].second, "inner");
  EXPECT_EQ(outside[7].second, "beside");
  fs::remove_all(beside);
}

// A scope reads the folder it found: one put in the folder's place meanwhile is read once the scope ends.
// An inner scope gives way to the outer one when it ends.
TEST_F(TableLoading, AFolderScopeKeepsTheFolderItFoundAndNests) {
  namespace fs = std::filesystem;
  const fs::path data = TMBTableEnv::DataFolder();
  Write("a.xml", "first");
  fs::create_directories(data / "sub");
  std::ofstream(data / "sub" / "a.xml") << "inner";
  const std::string path = TMBTableEnv::FilePath("a.xml");
  const fs::path moved = data.string() + "-moved";
  std::string text;
  {
    TMBTableFolderScope scope(data.string());
    fs::rename(data, moved);
    fs::create_directories(data);
    std::ofstream(data / "a.xml") << "second";
    ASSERT_TRUE(TMBReadTableFile(path, text));
    EXPECT_EQ(text, "first");
    {
      TMBTableFolderScope inner((moved / "sub").string());
      ASSERT_TRUE(TMBReadTableFile((moved / "sub" / "a.xml").string(), text));
      EXPECT_EQ(text, "inner");
      ASSERT_TRUE(TMBReadTableFile(path, text));
      EXPECT_EQ(text, "second");  // not the inner scope's folder: read as it is
    }
    ASSERT_TRUE(TMBReadTableFile(path, text));
    EXPECT_EQ(text, "first");
  }
  ASSERT_TRUE(TMBReadTableFile(path, text));
  EXPECT_EQ(text, "second");
  fs::remove_all(moved);
}

TEST_F(TableLoading, ByteOrderMarkCommentsAndOtherElementsAreSkipped) {
  CopyFixture("bom_comments.xml", "ConstTable.xml");
  TMBGlobalConstTableMetaData table;
  table.Load();
  EXPECT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.GetConstantInt("A"), 1);
  EXPECT_EQ(table.GetConstantString("B"), "");
  EXPECT_EQ(table.GetConstantString("C"), " 3 ");
  EXPECT_EQ(table.GetConstantInt("C"), 3);
}

TEST_F(TableLoading, DocumentTypeDeclarationIsRefusedAndNoEntityIsRead) {
  CopyFixture("doctype.xml", "ConstTable.xml");
  TMBGlobalConstTableMetaData table;
  table.Load();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(log_.Count(engine::LogLevel::kError, "ConstTable.xml"), 1u);
  EXPECT_TRUE(log_.Contains("document type declaration refused"));
}

TEST_F(TableLoading, MalformedDocumentLoadsNothingAndIsLoggedWithTheFileName) {
  CopyFixture("truncated.xml", "ConstTable.xml");
  TMBGlobalConstTableMetaData table;
  table.Load();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(log_.Count(engine::LogLevel::kError, "ConstTable.xml"), 1u);
  EXPECT_TRUE(log_.Contains("malformed XML"));
}

TEST_F(TableLoading, ABadTenthRowKeepsTheFirstNine) {
  std::string rows;
  for (int level = 1; level <= 12; ++level) {
    rows += "<Element level=\"" + std::to_string(level) + "\" exp=\"" +
            (level == 10 ? "ten" : std::to_string(level * 10)) + "\"/>\n";
  }
  WriteRows("LevelTable.xml", rows);
  TMBGlobalLevelTableMetaData table;
  table.Load();
  EXPECT_EQ(table.MaxLevel(), 9);
  EXPECT_NE(table.GetLevelTable(9), nullptr);
  EXPECT_EQ(table.GetLevelTable(10), nullptr);
  EXPECT_EQ(table.GetLevelTable(11), nullptr);
  EXPECT_TRUE(log_.Contains("LevelTable.xml: row 10"));
  EXPECT_TRUE(log_.Contains("9 rows kept"));
}

// A table file is one well-formed document: rows in a second root element are not dropped quietly,
// the file is refused and the refusal is logged with its name.
TEST_F(TableLoading, ASecondRootElementOrTextBesideTheRootRefusesTheFile) {
  const char* documents[] = {
      "<Table><Element ID=\"A\" value=\"1\"/></Table>\n<Table><Element ID=\"B\" value=\"2\"/></Table>",
      "<Table><Element ID=\"A\" value=\"1\"/></Table><Element ID=\"B\" value=\"2\"/>",
      "<Table><Element ID=\"A\" value=\"1\"/></Table>trailing words",
  };
  size_t refused = 0;
  for (const char* text : documents) {
    SCOPED_TRACE(text);
    Write("ConstTable.xml", text);
    TMBGlobalConstTableMetaData table;
    table.Load();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(log_.Count(engine::LogLevel::kError, "ConstTable.xml"), ++refused);
  }
  EXPECT_TRUE(log_.Contains("a second root element <Table>"));
  EXPECT_TRUE(log_.Contains("a second root element <Element>"));
  EXPECT_TRUE(log_.Contains("text outside the root element"));
}

// Bytes that are not UTF-8 in a value stop the file at that row, named with the file and the row;
// the rows before it stay. The item table walks its rows itself and follows the same rule.
TEST_F(TableLoading, InvalidUtf8InAnAttributeStopsAtItsRow) {
  // (A character reference is decoded by the parser into the surrogate's bytes.)
  const char* bad[] = {"\xFF",     "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                       "\xE4\xB8", "&#xD800;"};
  size_t refused = 0;
  for (const char* bytes : bad) {
    WriteRows("ConstTable.xml", std::string("<Element ID=\"A\" value=\"1\"/>\n<Element ID=\"B\" value=\"x") +
                                    bytes + "y\"/>\n<Element ID=\"C\" value=\"3\"/>");
    TMBGlobalConstTableMetaData table;
    table.Load();
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(
        log_.Count(engine::LogLevel::kError, "ConstTable.xml: row 2: invalid UTF-8 in attribute \"value\""),
        ++refused);
  }
  // Bytes that are not UTF-8 outside every attribute refuse no row.
  WriteRows("ConstTable.xml", "<!-- \xFF --><Element ID=\"A\" value=\"1\"/>");
  TMBGlobalConstTableMetaData commented;
  commented.Load();
  EXPECT_EQ(commented.Count(), 1u);
  // Korean text and four-byte forms are kept.
  WriteRows("ConstTable.xml",
            "<Element ID=\"A\" value=\"\xEA\xB3\xA0\xEC\x96\x91\xEC\x9D\xB4 \xF0\x9F\x90\xB1\"/>");
  TMBGlobalConstTableMetaData good;
  good.Load();
  EXPECT_EQ(good.GetConstantString("A"), "\xEA\xB3\xA0\xEC\x96\x91\xEC\x9D\xB4 \xF0\x9F\x90\xB1");
}

TEST_F(TableLoading, AnEmptyDocumentOrOneWithoutRowsLeavesTheTableEmpty) {
  Write("ConstTable.xml", "");
  TMBGlobalConstTableMetaData empty;
  empty.Load();
  EXPECT_EQ(empty.Count(), 0u);
  WriteRows("ConstTable.xml", "<Row ID=\"A\" value=\"1\"/>");
  TMBGlobalConstTableMetaData other;
  other.Load();
  EXPECT_EQ(other.Count(), 0u);
}

}  // namespace
}  // namespace tmb
