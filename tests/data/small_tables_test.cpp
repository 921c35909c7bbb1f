/*
 * Writes short XML rows through the shared fixture, loads a table from them and compares what its
 * lookups answer. The usual order is WriteRows, then Load, then the getters, since a table answers
 * from what its last Load kept. Much of the checking concerns bad rows: some mistakes end the read
 * and keep the rows before them, while a row without its key is left out and the read goes on.
 * Good rows placed after a bad one tell the two apart. The character test at the end writes no
 * rows and checks built-in data through a substituted text lookup.
 */
#include "data/tables/small_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "table_test_util.h"

namespace tmb {
namespace {

using testing::TableFolder;

class SmallTables : public TableFolder {};

TEST_F(SmallTables, ConstantsAnswerFixedValuesForMissingKeys) {
  WriteRows("ConstTable.xml", R"(
    <Element ID="SEVEN" value="7"/>
    <Element ID="RATE" value="0.25"/>
    <Element ID="WORD" value="hello"/>
    <Element ID="SEVEN" value="8"/>
    <Element ID="AFTER" value="1"/>)");
  TMBGlobalConstTableMetaData table;
  EXPECT_EQ(table.GetConstantInt("SEVEN"), -1);  // before loading
  table.Load();
  EXPECT_EQ(table.GetConstantInt("SEVEN"), 7);
  EXPECT_FLOAT_EQ(table.GetConstantFloat("SEVEN"), 7.0f);
  EXPECT_EQ(table.GetConstantString("SEVEN"), "7");
  EXPECT_FLOAT_EQ(table.GetConstantFloat("RATE"), 0.25f);
  // A fraction is not cut down to 0 when read as an integer: "0.25" gives the null value, although
  // the float getter reads the same row.
  EXPECT_EQ(table.GetConstantInt("RATE"), TMBGlobalConstTableMetaData::NullInt);
  EXPECT_EQ(table.GetConstantInt("WORD"), -1);
  // Keys are matched by case, so "seven" does not find the row "SEVEN".
  EXPECT_EQ(table.GetConstantInt("seven"), -1);
  EXPECT_FLOAT_EQ(table.GetConstantFloat("missing"), -1.0f);
  EXPECT_EQ(table.GetConstantString("missing"), "");
  EXPECT_EQ(table.GetConstantInt("AFTER"), -1);  // the repeated key stopped the file
}

TEST_F(SmallTables, ConstantRowWithoutValueStopsTheFile) {
  // Row C is complete, so a count of 1 shows that the read ended at B; leaving out B alone would
  // give 2.
  WriteRows("ConstTable.xml", R"(<Element ID="A" value="1"/><Element ID="B"/><Element ID="C" value="3"/>)");
  TMBGlobalConstTableMetaData table;
  table.Load();
  EXPECT_EQ(table.Count(), 1u);
}

TEST_F(SmallTables, LevelsRoomsAndEvents) {
  // The fourth row repeats level 1 and ends the read. Levels 1 to 3 stay, level 1 keeps exp 0
  // instead of taking 5, and level 4 is never stored, which is why the highest level below is 3.
  WriteRows("LevelTable.xml", R"(<Element level="1" exp="0"/><Element level="2" exp="100" reward_cash="1"/>
    <Element level="3" exp="300" friend_cnt="20"/><Element level="1" exp="5"/><Element level="4"/>)");
  WriteRows("RoomTable.xml",
            R"(<Element room_floor="1" furniture="5000013" roof="7000001"/><Element room_floor="2"/>)");
  WriteRows("EventTable.xml",
            R"(<Element event_id="1" money="200" name="1일째"/><Element event_id="3" cash="5"/>)");
  TMBGlobalLevelTableMetaData levels;
  TMBGlobalRoomTableMetaData rooms;
  TMBGlobalEventTableMetaData events;
  levels.Load();
  rooms.Load();
  events.Load();
  EXPECT_EQ(levels.MaxLevel(), 3);
  EXPECT_TRUE(levels.IsMaxLevel(3));
  // The test is "at or above the highest level", not equality, so levels the table has no row for,
  // up to the largest 32-bit value, also count as the top.
  EXPECT_TRUE(levels.IsMaxLevel(4));
  EXPECT_TRUE(levels.IsMaxLevel(std::numeric_limits<int32_t>::max()));
  EXPECT_FALSE(levels.IsMaxLevel(2));
  EXPECT_EQ(levels.GetLevelTable(1)->exp, 0);
  EXPECT_EQ(levels.GetLevelTable(3)->friendCount, 20);
  EXPECT_EQ(levels.GetLevelTable(4), nullptr);
  EXPECT_EQ(rooms.GetRoomTable(0), nullptr);
  EXPECT_EQ(rooms.GetRoomTable(1)->furnitureId, 5000013);
  EXPECT_EQ(rooms.GetMaxRoomFloor(), 2);
  EXPECT_EQ(events.Get(1)->name, "1일째");
  // Event ids may have gaps: 1 and 3 are loaded, and 2 answers null rather than a neighbouring
  // row.
  EXPECT_EQ(events.Get(2), nullptr);
  // This test writes no rows for the friendly table. Its highest level is then 0, so a level such
  // as 12345 counts as the top while the lookup of a row answers null.
  TMBGlobalFriendlyMetaData friendly;
  friendly.Load();
  EXPECT_EQ(friendly.MaxLevel(), 0);
  EXPECT_TRUE(friendly.IsMaxLevel(12345));
  EXPECT_EQ(friendly.GetFriendlyData(10), nullptr);
}

// A row of a keyed table without its key is refused with the reason and left out: it would
// otherwise be filed under key 0 (a level 0 made, the level it was meant to be missing). The rows
// after it still load, and a repeated key after it still stops the file, keeping the first.
TEST_F(SmallTables, RowsWithoutTheirKeyAreLeftOutAndTheOthersLoad) {
  // The tables are declared outside the cases because the lambdas hold references to them, and
  // because the levels are read once more after the loop.
  TMBGlobalLevelTableMetaData levels;
  TMBGlobalRoomTableMetaData rooms;
  TMBGlobalEventTableMetaData events;
  TMBGlobalConcertRewardTableMetaData rewards;
  // One table file with a row lacking its key. The load and the check of its result are stored as
  // functions because the four tables share no type here, which lets one loop run them in the same
  // order.
  struct Case {
    const char* file;
    const char* rows;
    const char* key;
    std::function<void()> load;
    std::function<bool()> theOthersLoad;
  };
  const Case cases[] = {
      {"LevelTable.xml",
       R"(<Element level="4" exp="0"/><Element lev="5" exp="100"/><Element level="6" exp="7"/>)"
       R"(<Element level="6" exp="8"/><Element level="9"/>)",
       "level", [&] { levels.Load(); },
       [&] {
         // The rows are 4, one without a level, 6 with exp 7, 6 again with exp 8, then 9. A null
         // level 0 shows that the keyless row was not filed under 0; exp 7 shows that the first 6
         // stayed; a null level 9 shows that the repeat ended the read.
         return levels.GetLevelTable(0) == nullptr && levels.GetLevelTable(4) && levels.GetLevelTable(6) &&
                levels.GetLevelTable(6)->exp == 7 && !levels.GetLevelTable(9) && levels.LastLevel() == 6;
       }},
      {"RoomTable.xml", R"(<Element room_floor="1"/><Element cash="3"/><Element room_floor="2"/>)",
       "room_floor", [&] { rooms.Load(); },
       [&] { return rooms.GetRoomTable(0) == nullptr && rooms.GetMaxRoomFloor() == 2; }},
      {"EventTable.xml", R"(<Element money="200"/><Element event_id="1"/>)", "event_id",
       [&] { events.Load(); }, [&] { return events.Get(0) == nullptr && events.Get(1); }},
      {"ConcertRewardTable.xml",
       R"(<Element concert_reward_id="7"/><Element cnt="2"/><Element concert_reward_id="8"/>)",
       "concert_reward_id", [&] { rewards.Load(); },
       [&] {
         return rewards.GetRewardTable(0) == nullptr && rewards.GetRewardTable(7) &&
                rewards.GetRewardTable(8);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteRows(c.file, c.rows);
    // The sink is emptied before the load so that the message counts below belong to this table
    // alone.
    log_.sink().Clear();
    c.load();
    EXPECT_TRUE(c.theOthersLoad());
    if (std::string(c.file) == "LevelTable.xml") {
      // The row number counts the refused row as well: the second 6 is the fourth row of the file,
      // while just two rows, 4 and 6, had been kept by then.
      EXPECT_TRUE(log_.Contains("LevelTable.xml: row 4: duplicate key 6; loading stopped, 2 rows kept"));
    }
    EXPECT_EQ(log_.Count(engine::LogLevel::kError,
                         std::string("row without its key \"") + c.key + "\"; the row is left out"),
              1u);
  }
  EXPECT_TRUE(levels.GetLevelTable(6) && levels.GetLevelTable(6)->exp == 7)
      << "the first of a repeated key stays";
}

TEST_F(SmallTables, BistroMenusSortOnlyAfterACompleteRead) {
  // The file order is 30, 10, 20, 40, so the ascending list expected below can come only from
  // sorting. Menus 20 and 40 end one second apart, on either side of the sale limit.
  WriteRows("BistroMenuTable.xml",
            R"(<Element menu_id="30" cash="5"/><Element menu_id="10" starter_pack="2"/>
    <Element menu_id="20" end_time="2027-01-15 11:59:59"/><Element menu_id="40" end_time="2027-01-15 12:00:00" period="3600"/>)");
  TMBGlobalBistroMenuMetaData menus;
  menus.Load();
  std::vector<int32_t> order;
  for (const auto& row : menus.GetBistroMenuDataList()) order.push_back(row->menuId);
  EXPECT_EQ(order, (std::vector<int32_t>{10, 20, 30, 40}));
  // The flag column is not limited to 1: the value 2 also reads as true.
  EXPECT_TRUE(menus.GetBistroMenuData(10)->isStarterPack);
  EXPECT_TRUE(menus.GetBistroMenuData(10)->IsDefaultMenu());
  // Menu 30 has a cash price, and menu 40 has an end time and a period. Neither counts as a
  // default menu, while menu 10, which has none of these, does.
  EXPECT_FALSE(menus.GetBistroMenuData(30)->IsDefaultMenu());
  EXPECT_FALSE(menus.GetBistroMenuData(40)->IsDefaultMenu());
  EXPECT_FALSE(menus.GetBistroMenuData(20)->IsInSaleTime());  // ended one second ago
  EXPECT_TRUE(menus.GetBistroMenuData(40)->IsInSaleTime());   // ends exactly now
  EXPECT_EQ(menus.GetBistroMenuData(99), nullptr);

  // The row of menu 2 ends this read, so the sort that follows a complete read does not run, and 3
  // stays ahead of 1.
  WriteRows("BistroMenuTable.xml",
            R"(<Element menu_id="3"/><Element menu_id="1"/><Element menu_id="2" start_time=""/>)");
  TMBGlobalBistroMenuMetaData failed;
  failed.Load();
  order.clear();
  for (const auto& row : failed.GetBistroMenuDataList()) order.push_back(row->menuId);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 1}));  // file order, unsorted
  // Loaded again, a table holds the new file's rows alone; the rows before end with the load.
  menus.Load();
  order.clear();
  for (const auto& row : menus.GetBistroMenuDataList()) order.push_back(row->menuId);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(menus.GetBistroMenuData(10), nullptr);
}

TEST_F(SmallTables, ConcertPigCatPassiveAndTips) {
  WriteRows("ConcertRewardTable.xml", R"(<Element concert_reward_id="1" reward_type="cash"/>
    <Element concert_reward_id="2" reward_type="Cash"/><Element concert_reward_id="3"/>)");
  WriteRows("PigCatTable.xml", R"(
    <Element ID="2000001" cnt_min="1" cnt_max="3" grade="easy" bell="2.5" cash="0.1"/>
    <Element ID="2000007" cnt_min="1" cnt_max="3" grade="Bistro" bell="3" cash="0"/>
    <Element ID="2000008" cnt_min="1" cnt_max="3" grade="bistro" bell="3" cash="0"/>
    <Element ID="2000009" cnt_min="1" cnt_max="3" grade="hard" bell="3" cash="0"/>)");
  WriteRows("PassiveSkillTable.xml", R"(
    <Element id="PASSIVE_MAX_HEART" description="하트" value_prefix="+" value_postfix="개"/>
    <Element id="PASSIVE_HEART_TIME" description="시간"/>
    <Element id="631" description="메뉴"/>
    <Element id="511" description="again"/>
    <Element id="PASSIVE_DECO_POINT" description="late"/>)");
  WriteRows("UserTip.xml", R"(<Element id="1" tip="a"/><Element id="2" tip="b"/>)");
  TMBGlobalConcertRewardTableMetaData concert;
  TMBGlobalPigCatMetaData pig;
  TMBGlobalPassiveSkillMetaData passive;
  TMBGlobalUserTipMetaData tips;
  concert.Load();
  pig.Load();
  passive.Load();
  tips.Load();
  // Reward types are matched by case. "cash" is recognised, while "Cash" and a missing type both
  // become max, and their rows are still kept.
  EXPECT_EQ(concert.GetRewardTable(1)->reward_type, TMBConcertRewardTable::cash);
  EXPECT_EQ(concert.GetRewardTable(2)->reward_type, TMBConcertRewardTable::max);
  EXPECT_EQ(concert.GetRewardTable(3)->reward_type, TMBConcertRewardTable::max);
  // Grades are matched by case as well: "Bistro" is taken, but the row with "bistro" is not kept,
  // nor is the one after it. That leaves 2000001 and 2000007.
  ASSERT_EQ(pig.Data().size(), 2u);
  EXPECT_EQ(pig.Find(2000007)->grade, TMBPigCatComponentGrade::Bistro);
  EXPECT_DOUBLE_EQ(pig.Find(2000001)->bell, 2.5);
  EXPECT_EQ(pig.Find(2000009), nullptr);
  // The text is the description, a space, then prefix, value and postfix: "+", "3" and "개" here.
  // The next skill has neither prefix nor postfix, so its bare value follows the space.
  EXPECT_EQ(passive.GetSkillDescription(PASSIVE_MAX_HEART, "3"), "하트 +3개");
  EXPECT_EQ(passive.GetSkillDescription(PASSIVE_HEART_TIME, "10"), "시간 10");
  // This skill's row is written with the number 631, so the id column takes numbers as well as
  // names. Its text leaves the value out: the 10 passed in does not appear.
  EXPECT_EQ(passive.GetSkillDescription(PASSIVE_BISTRO_MENU, "10"), "메뉴");
  EXPECT_EQ(passive.GetSkillDescription(PASSIVE_DECO_POINT, "1"), "");  // after the repeated 511
  EXPECT_EQ(passive.GetData(PASSIVE_MAX_HEART)->description, "하트");
  EXPECT_EQ(tips.GetTipCount(), 2);
  // Tips are fetched by position from 0, not by their id: position 1 holds the row with id 2. With
  // two tips, -1 and 2 lie outside the range and answer null.
  EXPECT_EQ(tips.GetTip(1)->tip, "b");
  EXPECT_EQ(tips.GetTip(-1), nullptr);
  EXPECT_EQ(tips.GetTip(2), nullptr);
}

TEST_F(SmallTables, PigCatRowWithoutCashStopsTheFile) {
  // The second row lacks its cash value. The third is complete, so a size of 1 means that the read
  // ended there instead of passing over one row.
  WriteRows("PigCatTable.xml", R"(<Element ID="1" cnt_min="1" cnt_max="2" grade="easy" bell="1" cash="1"/>
    <Element ID="2" cnt_min="1" cnt_max="2" grade="easy" bell="1"/><Element ID="3" cnt_min="1" cnt_max="2" grade="easy" bell="1" cash="1"/>)");
  TMBGlobalPigCatMetaData pig;
  pig.Load();
  EXPECT_EQ(pig.Data().size(), 1u);
}

TEST_F(SmallTables, FilterListsLoadIndependently) {
  // A row without a Nick is kept with empty text, but the row whose ID is not a number is not
  // kept, which leaves two.
  WriteRows("FilterNick.xml",
            R"(<Element ID="1" Nick="운영자"/><Element ID="2"/><Element ID="x" Nick="late"/>)");
  WriteRows("FilterChat.xml",
            R"(<Element ID="1" Chat="바보"/><Element ID="2" Chat="바보"/><Element ID="3" chat="lower"/>)");
  TMBGlobalTextFilter filter;
  filter.Load();
  ASSERT_EQ(filter.Nicks().size(), 2u);
  EXPECT_EQ(filter.Nicks()[1].nick, "");
  // The chat list is complete although the nick list lost a row. A word repeated under another ID
  // is kept, and attribute names are matched by case, so "chat" is not read as "Chat".
  ASSERT_EQ(filter.Chats().size(), 3u);
  EXPECT_EQ(filter.Chats()[1].chat, "바보");
  EXPECT_EQ(filter.Chats()[2].chat, "");
}

TEST(NpcTable, BuiltInCharacters) {
  // The lookup puts "name:" before the key it is given, so the name checked below shows both that
  // the lookup was used and which key it received.
  TMBTableEnv::SetTextLookup([](std::string_view key) { return "name:" + std::string(key); });
  TMBNpcInfo info;
  // Constructing the object also publishes it through the static instance pointer.
  EXPECT_EQ(TMBNpcInfo::instance, &info);
  EXPECT_EQ(info.Get(TMBNpcProperty::Cat), nullptr);
  EXPECT_EQ(info.Get(TMBNpcProperty::None), nullptr);
  const TMBNpcProperty* red = info.Get(TMBNpcProperty::RedRanger);
  ASSERT_NE(red, nullptr);
  // The value an entry is found under can differ from the Type it carries: the entry for RedRanger
  // has Type Pumpkin.
  EXPECT_EQ(red->Type, TMBNpcProperty::Pumpkin);
  EXPECT_EQ(red->spriteName, "Quest_Character07");
  EXPECT_EQ(red->name, "name:@NpcName_RedRanger");
  EXPECT_EQ(info.Get(TMBNpcProperty::SPopoki02)->atlasPath, "QuestNPC/TMB_NPC_Popoki03");
  // The lookup is static state, so it is reset here to keep the prefix out of later tests in the
  // same process.
  TMBTableEnv::Reset();
}

}  // namespace
}  // namespace tmb
