/*
 * Checks how the item tables are read from their XML files, looked up by id and pre-parsed ahead
 * of loading. A table is filled either by Load alone or by PrepareItems, stepped once per frame,
 * followed by Load, which uses the prepared results that still fit and parses the other files
 * itself. Both ways must end in the same rows. The tests write small files or use the sample data,
 * and read the outcome from the lookups, the log and preparedKindsUsed, which tells how many kinds
 * came from the pre-parse.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "data/tables/item_meta_data.h"
#include "engine/settings.h"
#include "table_test_util.h"
#include "tests/support/wait.h"

namespace tmb {
namespace {

using testing::TableFolder;

// Adds two helpers to the table folder: one turns a whole table into text so that two tables can
// be compared, the other runs a pre-parse to its end before Load is called.
class ItemTable : public TableFolder {
 protected:
  // Every kind's rows as text, in file order, with the columns that tell rows apart.
  static std::string Dump(const TMBGlobalItemMetaData& table) {
    std::ostringstream out;
    for (int kind = 0; kind < ITEM_TYPE_MAX; ++kind) {
      for (const TMBItemMetaDataBase* row : table.GetCollection(static_cast<ItemType>(kind))) {
        // The kind number and the dynamic type are part of each line, so a row filed under another
        // kind or built as another class changes the text even when its columns agree. The type
        // name is only compared within one run and need not be readable.
        out << kind << ' ' << typeid(*row).name() << ' ' << row->itemId << ' ' << row->name << ' '
            << row->icon << ' ' << row->pileCntMax << ' ' << row->description;
        // The collections hand out base pointers, so columns of a single kind are reached through
        // a cast that gives null for the other kinds.
        if (auto* cat = dynamic_cast<const TMBCatMetaData*>(row)) {
          out << " exps" << cat->exps.size() << " orders" << cat->orders.size() << " p" << cat->passiveType;
        }
        if (auto* farm = dynamic_cast<const TMBFarmMetaData*>(row))
          out << " price10=" << farm->upgradePrices[8];
        if (auto* deco = dynamic_cast<const TMBDecorationMetaData*>(row)) out << " set=" << deco->set_id;
        out << '\n';
      }
    }
    return out.str();
  }

  // Steps the routine until it reports its end, then waits for the parses, since the last step
  // does not mean that they are finished. Load does not wait for a running pre-parse, so without
  // this wait the number of prepared kinds would depend on timing. A failed ASSERT leaves only
  // this helper; the calling test goes on.
  static void RunPrepare(TMBGlobalItemMetaData& table) {
    auto routine = table.PrepareItems();
    int frames = 0;
    while (routine.Step()) ++frames;
    // The count holds even in tests that write one or two files: a kind whose file is absent still
    // takes its frame.
    EXPECT_GE(frames, 11);  // one file per frame
    ASSERT_TRUE(deadline::WaitUntil([&] { return table.PreparedParsesFinished(); }));
  }
};

TEST_F(ItemTable, SampleSetAnswersByIdBlock) {
  UseSampleData();
  TMBGlobalItemMetaData table;
  table.Load();
  EXPECT_EQ(log_.Count(engine::LogLevel::kError), 0u);
  for (int kind = 0; kind < ITEM_TYPE_MAX; ++kind) {
    SCOPED_TRACE(kind);
    // Emotion is the one kind without rows in the sample data; each of the others must have some.
    EXPECT_EQ(table.GetCollection(static_cast<ItemType>(kind)).empty(), kind == ITEM_TYPE_EMOTION);
  }
  // A decoration id belongs to its kind only.
  EXPECT_EQ(TMBGlobalItemMetaData::GetItemType(5000001), ITEM_TYPE_DECORATION);
  // The id alone decides the kind. A getter of another kind answers null for it, and GetData,
  // which takes any id, must return the very same row object as the getter of the right kind.
  ASSERT_NE(table.GetDecorationData(5000001), nullptr);
  EXPECT_EQ(table.GetFarmData(5000001), nullptr);
  EXPECT_EQ(table.GetData(5000001), table.GetDecorationData(5000001));
  // Ids that are negative or beyond the known blocks give null instead of reaching outside the
  // collections.
  EXPECT_EQ(table.GetCatData(-5), nullptr);
  EXPECT_EQ(table.GetData(12000000), nullptr);
  EXPECT_EQ(table.GetData(-1000001), nullptr);
  // Decorations and room themes carry a set id. A tree has none and gives 0, and so does 5999999,
  // an id in the decoration block that has no row; 0 therefore does not tell whether the item
  // exists.
  EXPECT_EQ(table.GetSetId(5000001), 1);
  EXPECT_EQ(table.GetSetId(7000002), 1);
  EXPECT_EQ(table.GetSetId(6000002), 0);
  EXPECT_EQ(table.GetSetId(5999999), 0);
  EXPECT_FALSE(TMBGlobalItemMetaData::IsDeployAvailable(9000001));
  EXPECT_TRUE(TMBGlobalItemMetaData::IsDeployAvailable(10000001));
  EXPECT_FALSE(TMBGlobalItemMetaData::IsDeployAvailable(2000001));

  std::vector<const TMBProductMetaData*> products;
  table.GetDataUsingFarmId(products, 4000001);
  ASSERT_EQ(products.size(), 3u);
  EXPECT_EQ(products[0]->itemId, 2000001);
  // Three products belong to each of the two farms, so the second call brings the vector to six. A
  // caller that reuses a vector for one farm's products has to clear it first.
  table.GetDataUsingFarmId(products, 4000002);  // appends, does not clear
  EXPECT_EQ(products.size(), 6u);

  const TMBTreeMetaData* tree = table.GetTreeData(6000001);
  ASSERT_NE(tree, nullptr);
  // Only the id is copied into this bare base object, so the furniture type it reports can come
  // from nothing but the id: a tree's id counts as decoration.
  TMBFurnitureMetaDataBase treeAsFurniture;
  treeAsFurniture.itemId = tree->itemId;
  EXPECT_EQ(treeAsFurniture.GetFurnitureType(), FURNITURE_TYPE_DECORATION);
  EXPECT_FALSE(tree->IsSnowTree());
  EXPECT_TRUE(table.GetTreeData(6000002)->IsSnowTree());
  EXPECT_EQ(table.GetApplianceData(3000001)->GetFurnitureType(), FURNITURE_TYPE_APPLIANCE);
  EXPECT_EQ(table.GetUtilityData(10000001)->upgrade_prefab, "");
  EXPECT_EQ(table.GetUtilityData(10000001)->upgradeCntLv[7], 9);
}

TEST(ItemIds, RoomThemePartsAndKinds) {
  // The part follows from the id's range alone, with no table loaded. 6999999 and 7030000 lie just
  // outside the range at either end and give ROOMTheme_PARTTYPE_MAX, while 7029999 is still a
  // tile.
  EXPECT_EQ(TMBRoomThemeMetaData::GetRoomThemePartType(7000001), ROOMTheme_PARTTYPE_ROOF);
  EXPECT_EQ(TMBRoomThemeMetaData::GetRoomThemePartType(7015000), ROOMTheme_PARTTYPE_WALL);
  EXPECT_EQ(TMBRoomThemeMetaData::GetRoomThemePartType(7029999), ROOMTheme_PARTTYPE_TILE);
  EXPECT_EQ(TMBRoomThemeMetaData::GetRoomThemePartType(6999999), ROOMTheme_PARTTYPE_MAX);
  EXPECT_EQ(TMBRoomThemeMetaData::GetRoomThemePartType(7030000), ROOMTheme_PARTTYPE_MAX);
  // A negative id can still be given a kind: -999999 counts as a cat. A kind is thus no proof that
  // a row exists, and the lookup has to check for itself.
  EXPECT_EQ(TMBGlobalItemMetaData::GetItemType(-999999), ITEM_TYPE_CAT);
  EXPECT_EQ(TMBTreeMetaData::GetDefaultThemeId(), 6000001);
}

TEST_F(ItemTable, CatColumns) {
  // The rows are ordered so that the unknown passive name in row 4 comes after all those whose
  // columns are checked; row 5 is there to show that reading has ended.
  WriteRows("Cat.xml", R"(
    <Element ID="1" order1="101" order3="103" a_exp="10" b_exp="30" collection_camera_info="1|2|3|4" new="0" passive_type="PASSIVE_DECO_POINT"/>
    <Element ID="2" order1="101" main_order="105" collection_camera_info="1|2|3" new="2" passive_type="601"/>
    <Element ID="3" new="yes" hobby_name=""/>
    <Element ID="4" passive_type="PASSIVE_NOTHING"/>
    <Element ID="5"/>
  )");
  TMBGlobalItemMetaData table;
  table.Load();
  const TMBCatMetaData* one = table.GetCatData(1);
  ASSERT_NE(one, nullptr);
  // The missing order2 leaves no gap, so a position in this list is not the number in the column's
  // name: order3 is at index 1. Without a main_order column the first entry serves as the main
  // order, while row 2 names 105 and gets it.
  EXPECT_EQ(one->orders, (std::vector<int32_t>{101, 103}));
  EXPECT_EQ(one->MainOrder(), 101);
  // Levels count from 1: a_exp answers level 1 and b_exp level 2. Level 0 and levels past the last
  // column give 0 instead of reading outside the list.
  EXPECT_EQ(one->GetRequirementExp(1), 10);
  EXPECT_EQ(one->GetRequirementExp(2), 30);
  EXPECT_EQ(one->GetRequirementExp(0), 0);
  EXPECT_EQ(one->GetRequirementExp(3), 0);
  // The first of the four parts goes to w and the other three to x, y and z, so "1|2|3|4" becomes
  // x 2, y 3, z 4, w 1. Row 2 has only three parts and its x stays 0.
  EXPECT_FLOAT_EQ(one->collectionCameraInfo.x, 2);
  EXPECT_FLOAT_EQ(one->collectionCameraInfo.y, 3);
  EXPECT_FLOAT_EQ(one->collectionCameraInfo.z, 4);
  EXPECT_FLOAT_EQ(one->collectionCameraInfo.w, 1);
  EXPECT_FALSE(one->_isNew);
  EXPECT_EQ(one->passiveType, PASSIVE_DECO_POINT);
  EXPECT_FALSE(one->hobbyName.has_value());

  const TMBCatMetaData* two = table.GetCatData(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->MainOrder(), 105);
  EXPECT_FLOAT_EQ(two->collectionCameraInfo.x, 0);
  // Both "2" here and "yes" in row 3 count as new, so the flag is not limited to the text "1"; "0"
  // in row 1 is false.
  EXPECT_TRUE(two->_isNew);
  // The passive type may be written as a name or as its number: 601 gives the same value as the
  // name in row 1.
  EXPECT_EQ(two->passiveType, PASSIVE_DECO_POINT);
  ASSERT_NE(table.GetCatData(3), nullptr);
  EXPECT_TRUE(table.GetCatData(3)->_isNew);
  // An attribute that is present but empty is kept as an empty string, apart from the absent one
  // in row 1, which has no value at all.
  EXPECT_EQ(table.GetCatData(3)->hobbyName, std::optional<std::string>(""));
  // An unknown passive name stops the file at that row.
  EXPECT_EQ(table.GetCatData(4), nullptr);
  EXPECT_EQ(table.GetCatData(5), nullptr);
  EXPECT_TRUE(log_.Contains("Cat.xml: row 4"));
}

TEST_F(ItemTable, InvalidUtf8InAValueStopsTheFileAtItsRow) {
  // The byte C3 opens a two-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue it. The
  // escapes need an ordinary string literal, as a raw one would keep them as text.
  WriteRows("Cat.xml", "<Element ID=\"7\"/><Element ID=\"8\" name=\"\xC3\x28\"/><Element ID=\"9\"/>");
  TMBGlobalItemMetaData table;
  table.Load();
  EXPECT_NE(table.GetCatData(7), nullptr);
  EXPECT_EQ(table.GetCatData(8), nullptr);
  EXPECT_EQ(table.GetCatData(9), nullptr);
  EXPECT_TRUE(log_.Contains("Cat.xml: row 2: invalid UTF-8 in attribute \"name\""));
}

// An item row without its ID would be filed as item 0: it is left out with its reason, and the rows
// after it load, whether the file was pre-parsed or not.
TEST_F(ItemTable, ARowWithoutItsIdIsLeftOutAndTheRestLoad) {
  for (bool prepare : {false, true}) {
    SCOPED_TRACE(prepare);
    WriteRows("Decoration.xml", R"(<Element ID="5000001"/><Element name="lost"/><Element ID="5000003"/>)");
    // The log is shared by both passes; clearing it lets the count of exactly one below hold for
    // each pass on its own.
    log_.sink().Clear();
    TMBGlobalItemMetaData table;
    if (prepare) RunPrepare(table);
    table.Load();
    EXPECT_NE(table.GetDecorationData(5000001), nullptr);
    EXPECT_EQ(table.GetData(0), nullptr);
    EXPECT_NE(table.GetDecorationData(5000003), nullptr);
    // A row left out for its missing ID does not spoil the prepared result, which Load still uses.
    // A bad value does, as the test of a bad file further down shows.
    EXPECT_EQ(table.preparedKindsUsed() > 0, prepare);
    EXPECT_EQ(log_.Count(engine::LogLevel::kError,
                         "Decoration.xml: row 2: row without its key \"ID\"; the row is left out"),
              1u);
  }
}

TEST_F(ItemTable, NewCatFlagClearsOnceTheDetailsWereSeen) {
  // The flag depends on the game's settings, so a store is installed in the test's own folder
  // first and taken out again at the end, which keeps the confirmation below from reaching other
  // tests.
  engine::Settings::InstallGame(std::make_unique<engine::Settings>(folder() / "settings.json"));
  WriteRows("Cat.xml", R"(<Element ID="7" new="1"/>)");
  TMBGlobalItemMetaData table;
  table.Load();
  const TMBCatMetaData* cat = table.GetCatData(7);
  ASSERT_NE(cat, nullptr);
  EXPECT_TRUE(cat->IsNew());
  // The key ends in the cat's id. IsNew looks the setting up on each call, so the same row changes
  // its answer without a reload, although its column still says new.
  engine::Settings::Game().SetInt("CONFIRM_NEWCAT7", 1);
  EXPECT_FALSE(cat->IsNew());
  engine::Settings::InstallGame(nullptr);
}

TEST_F(ItemTable, ReaderRulesDifferPerColumn) {
  // The first row repeats deco_point with a text that is no number; it loads only because the
  // repeat is never parsed. The empty deco_point in the second row is refused and takes the third
  // row with it.
  WriteRows("Decoration.xml", R"(
    <Element ID="5000001" deco_point="4" atlas="A" deco_point="x" atlas="B"/>
    <Element ID="5000002" deco_point=""/>
    <Element ID="5000003"/>)");
  WriteRows("Product.xml",
            R"(<Element ID="2000001" cost=""/><Element ID="2000001"/><Element ID="2000003"/>)");
  WriteRows(
      "Farm.xml",
      R"(<Element ID="4000001" upgrade_price_10lv="900" upgrade_price_11lv="1100" upgrade_level_2lv="2"/>)");
  WriteRows("Special.xml",
            R"(<Element ID="11000001" type="11" value="12.5"/><Element ID="11000002" type="21"/>)");
  TMBGlobalItemMetaData table;
  table.Load();
  // The getter column fails on an empty value; the int reader maps it to 0.
  ASSERT_NE(table.GetDecorationData(5000001), nullptr);
  EXPECT_EQ(table.GetDecorationData(5000002), nullptr);
  // A getter column repeated in a row: the first is read, the others never.
  EXPECT_EQ(table.GetDecorationData(5000001)->decoPoint, 4);
  EXPECT_EQ(table.GetDecorationData(5000001)->atlas, "A");
  EXPECT_EQ(table.GetDecorationData(5000003), nullptr);
  ASSERT_NE(table.GetProductData(2000001), nullptr);
  EXPECT_EQ(table.GetProductData(2000001)->cost, 0);
  // A repeated id keeps the rows before it only.
  EXPECT_EQ(table.GetProductData(2000003), nullptr);
  EXPECT_EQ(table.GetCollection(ITEM_TYPE_PRODUCT).size(), 1u);
  const TMBFarmMetaData* farm = table.GetFarmData(4000001);
  ASSERT_NE(farm, nullptr);
  // Price and level columns start at level 2, so the index is the level minus 2: level 10 is at 8
  // and level 2 at 0.
  EXPECT_EQ(farm->upgradePrices[8], 900);
  EXPECT_EQ(farm->upgradeLevels[0], 2);
  // The lookup returns any other key unchanged, so a text asked for under a wrong key would show
  // up in the result. The value 12.5 takes the place of {0} and keeps its decimals.
  TMBTableEnv::SetTextLookup([](std::string_view key) {
    return key == "@SpecialItem_Desc_FarmCoolTimePer" ? std::string("재배 시간 {0}% 단축") : std::string(key);
  });
  EXPECT_EQ(table.GetSpecialItemData(11000001)->GetDescText(), "재배 시간 12.5% 단축");
  EXPECT_EQ(table.GetSpecialItemData(11000002)->GetDescText(), "");
}

// Decoration rows of one shape are read from their columns' places, without the walk over them, when the
// shape names each column once and the numbers are plain: every row reads as the walk reads the same row
// through the document (a root attribute with an entity sends the file there), a repeated column, a
// number of another form, an absent or unknown column and a refused row included.
TEST_F(ItemTable, DecorationRowsReadFromTheirPlacesAsTheWalkReadsThem) {
  // Prints the decoration columns in full, unlike Dump, with a bar between them, so a value put in
  // its neighbour's place or an empty one shows as a difference. The cast needs no check because
  // this collection holds decorations only.
  auto dump = [](const TMBGlobalItemMetaData& table) {
    std::ostringstream out;
    for (const TMBItemMetaDataBase* base : table.GetCollection(ITEM_TYPE_DECORATION)) {
      const auto& row = static_cast<const TMBDecorationMetaData&>(*base);
      out << row.itemId << '|' << row.name << '|' << row.icon << '|' << row.pileCntMax << '|'
          << row.description << '|' << row.size << '|' << row.prefab << '|' << row.audioclip << '|'
          << row.roomPart << '|' << row.decoPoint << '|' << row.sellPrice << '|' << row.set_id << '|'
          << row.atlas << '\n';
    }
    return out.str();
  };
  // Both rows name the same columns in the same order, with different values. Each case starts
  // with them, so its own rows arrive after another shape has been read; these mostly come in twos
  // or threes, so that a shape is also met again.
  const std::string plain =
      R"(<Element ID="5000001" name="포근한 구름빛 고양이 소파 1" icon="deco_1" size="2" prefab="Furniture/Deco/5000001" room_part="1" deco_point="5" sell_price="20" set_id="3" atlas="FurnitureAtlas" />
         <Element ID="5000002" name="n" icon="i" size="1" prefab="p" room_part="0" deco_point="12345678" sell_price="-7" set_id="0" atlas="" />
)";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"rows of one shape", plain},
      {"every column, an alias and an unknown one",
       plain +
           R"(<Element ID="5000003" pile_cnt_max="9" description="설명" audioclip="a" alias="x" other="y" name="m" />
                  <Element ID="5000004" pile_cnt_max="8" description="d" audioclip="b" alias="z" other="w" name="o" />)"},
      {"only the key", plain + R"(<Element ID="5000003" /><Element ID="5000004" />)"},
      {"repeated columns",
       plain + R"(<Element ID="5000003" atlas="A" deco_point="4" atlas="B" deco_point="9" name="a" name="b" />
                                      <Element ID="5000004" atlas="C" deco_point="6" atlas="D" deco_point="y" name="c" name="d" />
                                      <Element ID="5000005" atlas="E" deco_point="7" atlas="F" deco_point="8" name="e" name="f" />)"},
      {"numbers of other forms",
       plain +
           R"(<Element ID="5000003" size=" 2" deco_point="+7" sell_price="123456789" set_id="0000000042" />
                                            <Element ID="5000004" size="" deco_point="7 " sell_price="1234567890" set_id="-0" />)"},
      {"a refused number",
       plain + R"(<Element ID="5000003" deco_point="1" /><Element ID="5000004" deco_point="x" />
                                      <Element ID="5000005" deco_point="2" />)"},
      {"an empty number the getter refuses",
       plain + R"(<Element ID="5000003" set_id="1" /><Element ID="5000004" set_id="" />)"},
      {"a number too large", plain + R"(<Element ID="5000003" ID="5000004" /><Element ID="2147483648" />)"},
  };
  ExpectRowsReadAsTheDocumentReadsThem<TMBGlobalItemMetaData>("Decoration.xml", cases, dump);
}

// Plain numbers are read on a path of their own; every text must still give the strict reader's value
// or refusal, through the int reader (the empty text is 0) and through the getter (it is refused).
TEST_F(ItemTable, NumberColumnsGiveTheStrictReadersValueOrRefusal) {
  // The list covers both ends of the 32-bit range and the first value beyond each, leading zeros,
  // signs, blanks, and eight-character texts with one wrong byte at the start, in the middle or at
  // the end.
  const char* const texts[] = {
      "7", "-7", "0", "-0", "000000042", "123456789", "1234567890", "2147483647", "2147483648", "-2147483648",
      "-2147483649", "99999999999", " 7", "7 ", "+7", "-", "+-7", "--7", "7a", "", "1.5",
      // Eight digits and fewer, read at once, with the bytes just beside the digits' range at each end.
      "12345678", "99999999", "00000000", "1/", ":1", "1234567:", "1234/678", "12 45678", "9", "10",
      "0000009"};
  for (const char* text : texts) {
    // The strict reader provides the expected result, and an empty optional stands for its
    // refusal. The test thus needs no table of expected values and follows that reader if its
    // rules change.
    std::optional<int32_t> strict;
    try {
      strict = table_parse::Int32(std::string_view(text));
    } catch (const TMBTableError&) {
    }
    // The same text goes through both ways of reading: cost uses the int reader and deco_point the
    // getter. Each file has a single row, so a refused number shows as a missing row.
    WriteRows("Product.xml", std::string(R"(<Element ID="2000001" cost=")") + text + R"("/>)");
    WriteRows("Decoration.xml", std::string(R"(<Element ID="5000001" deco_point=")") + text + R"("/>)");
    TMBGlobalItemMetaData table;
    table.Load();
    const TMBProductMetaData* product = table.GetProductData(2000001);
    // The empty text is the one place where the two ways part: the product loads with cost 0,
    // while the decoration below is expected only where the strict reader gave a value.
    if (strict || *text == '\0') {
      ASSERT_NE(product, nullptr) << '"' << text << '"';
      EXPECT_EQ(product->cost, strict.value_or(0)) << '"' << text << '"';
    } else {
      EXPECT_EQ(product, nullptr) << '"' << text << '"';
    }
    const TMBDecorationMetaData* deco = table.GetDecorationData(5000001);
    if (strict) {
      ASSERT_NE(deco, nullptr) << '"' << text << '"';
      EXPECT_EQ(deco->decoPoint, *strict) << '"' << text << '"';
    } else {
      EXPECT_EQ(deco, nullptr) << '"' << text << '"';
    }
  }
}

TEST_F(ItemTable, PreParseGivesTheSameRowsAsLoadingOnTheMainThread) {
  UseSampleData();
  TMBGlobalItemMetaData plain;
  plain.Load();
  EXPECT_EQ(plain.preparedKindsUsed(), 0);

  TMBGlobalItemMetaData prepared;
  RunPrepare(prepared);
  prepared.Load();
  EXPECT_EQ(prepared.preparedKindsUsed(), 11);
  EXPECT_FALSE(prepared.preparing());
  EXPECT_EQ(Dump(prepared), Dump(plain));
  // Two empty tables would also compare equal, so the comparison above counts only if there are
  // rows.
  EXPECT_FALSE(Dump(plain).empty());
}

TEST_F(ItemTable, FileReplacedAfterThePreParseIsParsedAgain) {
  WriteRows("Product.xml", R"(<Element ID="2000001" name="old"/>)");
  WriteRows("Tree.xml", R"(<Element ID="6000001" name="tree"/>)");
  TMBGlobalItemMetaData table;
  RunPrepare(table);
  // The order matters: the file changes after its parse has finished and before Load. Load has to
  // notice this and read the file again, since the prepared rows hold the old name and lack the
  // second product.
  WriteRows("Product.xml", R"(<Element ID="2000001" name="new"/><Element ID="2000002" name="more"/>)");
  table.Load();
  EXPECT_EQ(table.preparedKindsUsed(), 1);  // the tree only
  ASSERT_NE(table.GetProductData(2000001), nullptr);
  EXPECT_EQ(table.GetProductData(2000001)->name, "new");
  EXPECT_NE(table.GetProductData(2000002), nullptr);
  EXPECT_EQ(table.GetTreeData(6000001)->name, "tree");
}

TEST_F(ItemTable, PreParseOfABadFileKeepsTheSameRowsAsTheMainThread) {
  WriteRows("Appliance.xml",
            R"(<Element ID="3000001"/><Element ID="3000002" size="big"/><Element ID="3000003"/>)");
  TMBGlobalItemMetaData table;
  RunPrepare(table);
  table.Load();
  // The failed pre-parse is not used. Load parses the file itself and ends at the same row, so
  // 3000001 is kept and the two after it are missing.
  EXPECT_EQ(table.preparedKindsUsed(), 0);
  EXPECT_NE(table.GetApplianceData(3000001), nullptr);
  EXPECT_EQ(table.GetApplianceData(3000002), nullptr);
  EXPECT_EQ(table.GetApplianceData(3000003), nullptr);
}

// Both routines work on one table, which follows only the latest pre-parse. Starting another or
// calling Load makes the older routine end at its next step instead of starting parses whose
// results nobody takes.
TEST_F(ItemTable, LoadDuringAPreParseDoesNotWaitAndASecondPrepareStopsTheFirst) {
  WriteRows("Cat.xml", R"(<Element ID="1"/>)");
  TMBGlobalItemMetaData table;
  auto first = table.PrepareItems();
  EXPECT_TRUE(first.Step());  // waiting for the next frame
  auto second = table.PrepareItems();
  EXPECT_FALSE(first.Step());  // replaced
  EXPECT_TRUE(second.Step());
  table.Load();  // nothing started yet: parsed here
  EXPECT_NE(table.GetCatData(1), nullptr);
  EXPECT_FALSE(second.Step());  // Load ended the pre-parse
}

}  // namespace
}  // namespace tmb
