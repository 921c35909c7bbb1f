/*
 * Loads the shop, set, cash shop and lucky box tables from small XML files and checks which rows
 * survive and what the look-ups answer. Tests write their rows into the fixture's folder, or take
 * the sample set, then call Load on a container and read the rows back from it. A refused value
 * never reaches the test as an exception: it shows as rows missing from the container. Sale
 * windows follow the server clock moved by SetServerNow, and the product look-up of the cash shop
 * follows the platform set on the engine, so expectations depend on the last of those calls before
 * them.
 */
#include "data/tables/shop_tables.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "table_test_util.h"

namespace tmb {
namespace {

using testing::TableFolder;

class ShopTables : public TableFolder {
 protected:
  // The last argument counts ticks below the second. There are ten million to a second, so
  // 5'000'000 is half a second.
  static TMBTableDateTime At(int y, int mo, int d, int h, int mi, int s, int64_t sub = 0) {
    return TMBTableDateTime::FromCivil(y, mo, d, h, mi, s, sub);
  }
};

TEST_F(ShopTables, ShopRowsOnASetClock) {
  WriteRows("ShopTable.xml", R"(
    <Element shop_id="1" itemid="5000001" buy_type="1" buy_price="100" new="1" start_time="2027-01-15 12:00:01"/>
    <Element shop_id="2" itemid="5000002" new="2" end_time="2027-01-15 12:00:00"/>
    <Element shop_id="3" itemid="5000001" start_time="" end_time=""/>
    <Element shop_id="4" itemid="5000003" start_time="soon"/>
    <Element shop_id="5" itemid="5000004"/>)");
  TMBGlobalShopItemContainer shop;
  shop.Load();
  ASSERT_EQ(shop.Datas().size(), 3u);  // the bad date stops the file at row 4
  const TMBShopData& future = *shop.Datas()[0];
  const TMBShopData& endsNow = *shop.Datas()[1];
  const TMBShopData& open = *shop.Datas()[2];
  EXPECT_TRUE(future.isNew);
  // A "new" of 2 does not set the flag, so the column is not read as "anything but zero".
  EXPECT_FALSE(endsNow.isNew);
  EXPECT_FALSE(open.isNew);

  // Server time is 2027-01-15 12:00:00 in the +09:00 zone.
  EXPECT_FALSE(future.IsInSaleTime());
  // The end is inclusive: the clock stands exactly on it and the row is still on sale. One tick
  // later, further down, it is not.
  EXPECT_TRUE(endsNow.IsInSaleTime());
  EXPECT_TRUE(endsNow.IsEndTimeExist());
  // An empty time means no limit on that side, unlike "soon" in row 4, which is refused.
  EXPECT_TRUE(open.IsInSaleTime());
  EXPECT_FALSE(open.IsEndTimeExist());
  // The start is inclusive too: the row opens at 12:00:01 itself.
  SetServerNow(At(2027, 1, 15, 12, 0, 1));
  EXPECT_TRUE(future.IsInSaleTime());
  SetServerNow({At(2027, 1, 15, 12, 0, 0).ticks + 1});
  EXPECT_FALSE(endsNow.IsInSaleTime());

  // Rows 1 and 3 both sell item 5000001, and the earlier one answers.
  EXPECT_EQ(shop.GetUsingItemId(5000001)->shop_id, 1);
  EXPECT_EQ(shop.GetUsingItemId(42), nullptr);
  TMBShopData copy(future);
  EXPECT_EQ(copy.startTime, future.startTime);
  EXPECT_EQ(copy.itemid, 5000001);
}

// Shop rows of one shape are read from their columns' places, without the walk over them, when the shape
// names each column once and the numbers are plain: every row reads as the walk reads the same row through
// the document (a root attribute with an entity sends the file there), sale times in either order, a
// repeated column, a number of another form, an absent or unknown column and a refused row included.
TEST_F(ShopTables, RowsReadFromTheirPlacesAsTheWalkReadsThem) {
  // Flattens a container to one text line per row, so that two readings can be compared whole; a
  // refused row shows as a missing line. Times are written as ticks to keep differences below a
  // second. A column is compared only if it is listed here, so a new one must be added.
  auto dump = [](const TMBGlobalShopItemContainer& shop) {
    std::ostringstream out;
    for (const auto& row : shop.Datas()) {
      out << row->shop_id << '|' << row->itemid << '|' << row->name << '|' << row->buy_type << '|'
          << row->buy_level << '|' << row->buy_price << '|' << row->pile_cnt_max << '|' << row->isNew << '|'
          << row->startTime.ticks << '|' << row->endTime.ticks << '\n';
    }
    return out.str();
  };
  // Every case starts with these two rows, so in the other cases the rows under test arrive after
  // rows with a different set of columns.
  const std::string plain =
      R"(<Element shop_id="100000" itemid="5100000" name="포근한 구름빛 고양이 소파 0" buy_type="1" buy_level="1" buy_price="100" pile_cnt_max="99" new="0" />
         <Element shop_id="100001" itemid="5100001" name="n" buy_type="2" buy_level="40" buy_price="-3" pile_cnt_max="1" new="1" />
)";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"rows of one shape", plain},
      {"sale times and an unknown column",
       plain +
           R"(<Element shop_id="1" start_time="2027-01-15 12:00:01" end_time="2027-02-01 00:00:00" other="x" new="2" />
                  <Element shop_id="2" start_time="" end_time="2027-01-15 12:00:00" other="y" new="1" />)"},
      {"the end before the start, both refused",
       plain + R"(<Element shop_id="1" end_time="2027-02-01 00:00:00" start_time="2027-01-15 12:00:01" />
                  <Element shop_id="2" end_time="later" start_time="soon" />)"},
      {"the start before the end, both refused",
       plain + R"(<Element shop_id="1" start_time="2027-01-15 12:00:01" end_time="2027-02-01 00:00:00" />
                  <Element shop_id="2" start_time="soon" end_time="later" />)"},
      {"only the key", plain + R"(<Element shop_id="1" /><Element shop_id="2" />)"},
      {"repeated columns",
       plain + R"(<Element shop_id="1" name="a" buy_price="5" name="b" buy_price="6" new="1" new="0" />
                                      <Element shop_id="2" name="c" buy_price="7" name="d" buy_price="8" new="0" new="1" />
                                      <Element shop_id="3" name="e" buy_price="x" name="f" buy_price="9" new="1" new="1" />)"},
      {"numbers of other forms",
       plain + R"(<Element shop_id="1" buy_price=" 5" new="01" buy_level="1234567890" />
                                            <Element shop_id="2" buy_price="+5" new="" buy_level="123456789" />)"},
      {"a refused number",
       plain + R"(<Element shop_id="1" buy_price="1" /><Element shop_id="2" buy_price="5x" />
                                      <Element shop_id="3" buy_price="2" />)"},
  };
  ExpectRowsReadAsTheDocumentReadsThem<TMBGlobalShopItemContainer>("ShopTable.xml", cases, dump);
}

// The shop's number columns take what the strict reader takes, plain numbers read on a path of their own
// included, and refuse the rest, the empty text as well.
TEST_F(ShopTables, NumberColumnsGiveTheStrictReadersValueOrRefusal) {
  // The values sit around the edges of a 32-bit number: nine digits, ten digits that still fit,
  // 2147483648, which is one above the largest value, and eleven digits. The others vary the form
  // with leading zeros, spaces, signs, trailing letters and no text at all.
  const char* const texts[] = {"100", "-3", "0",  "000000042", "123456789", "1234567890", "2147483648",
                               " 5",  "5 ", "+5", "-",         "5x",        "",           "99999999999"};
  for (const char* text : texts) {
    // Stays empty when the strict reader throws, which makes refusal an expected result of its
    // own. The test thus takes its expectations from that reader and does not spell out which
    // forms are accepted.
    std::optional<int32_t> strict;
    try {
      strict = table_parse::Int32(std::string_view(text));
    } catch (const TMBTableError&) {
    }
    // The other two columns hold plain valid numbers, so an empty container below can only come
    // from the price being refused.
    WriteRows("ShopTable.xml",
              std::string(R"(<Element shop_id="1" itemid="5000001" buy_price=")") + text + R"("/>)");
    TMBGlobalShopItemContainer shop;
    shop.Load();
    if (strict) {
      ASSERT_EQ(shop.Datas().size(), 1u) << '"' << text << '"';
      EXPECT_EQ(shop.Datas()[0]->buy_price, *strict) << '"' << text << '"';
    } else {
      EXPECT_TRUE(shop.Datas().empty()) << '"' << text << '"';
    }
  }
}

TEST_F(ShopTables, SetsAndTheirItems) {
  UseSampleData();
  TMBGlobalItemMetaData items;
  items.Load();
  // The container keeps to the item table it is given here, so that table must be loaded before
  // shop.Load(), which builds the set index from it, and must outlive the container.
  TMBGlobalShopItemContainer shop(&items);
  shop.Load();
  EXPECT_EQ(log_.Count(engine::LogLevel::kError), 0u);
  EXPECT_EQ(shop.SetDatasAll().size(), 3u);
  ASSERT_EQ(shop.SetDatas().size(), 2u);  // "shop_order" 0 is not shown
  EXPECT_EQ(shop.SetDatas()[0]->set_id, 1);
  const auto& bySet = shop.ShopDataBySetId();
  // A set without shop rows has no entry at all, not an empty list, so test for the id before
  // calling at().
  EXPECT_EQ(bySet.count(3), 0u);
  ASSERT_EQ(bySet.count(1), 1u);
  // Set 1: decorations 5000001-5000004 and room themes 7000002, 7010001, 7020002, each with a shop row.
  EXPECT_EQ(bySet.at(1).size(), 7u);
  const auto* setItems = shop.GetItemsData(1);
  ASSERT_NE(setItems, nullptr);
  ASSERT_EQ(setItems->size(), 7u);
  EXPECT_EQ((*setItems)[0]->itemId, 5000001);
  EXPECT_EQ((*setItems)[4]->itemId, 7000002);  // decorations first, then themes
  EXPECT_EQ((*setItems)[6]->itemId, 7020002);
  // Id 0 gives a list as well, so a non-null answer does not prove that a real set was asked for.
  // An id nothing belongs to, such as 99, gives null.
  const auto* unset = shop.GetItemsData(0);
  ASSERT_NE(unset, nullptr);
  EXPECT_EQ(unset->front()->itemId, 5000013);
  EXPECT_EQ(shop.GetItemsData(99), nullptr);
  // The winter set's window: on sale on the fixture's clock, not before it opens.
  const TMBShopSetItemData* winter = shop.SetDatas()[1];
  EXPECT_TRUE(winter->IsInSaleTime());
  // The same row pointer changes its answer once the clock moves: the window is judged at each
  // call and not stored at load.
  SetServerNow(At(2026, 11, 30, 23, 59, 59));
  EXPECT_FALSE(winter->IsInSaleTime());
}

TEST_F(ShopTables, SetFileFailingPartWayKeepsItsRowsButShowsNone) {
  WriteRows("SetItemTable.xml", R"(<Element set_id="1" shop_order="1"/><Element set_id="2" shop_order="2"/>
    <Element set_id="3" shop_order="3"/><Element set_id="4" shop_order="4"/><Element set_id="5" shop_order="x"/>)");
  TMBGlobalShopItemContainer shop;
  shop.Load();
  // Row 5 is refused for its order "x". Rows 1 to 4 stay in the full list, yet the shown list is
  // empty although their orders are not 0, so code that reads it must cope with none after a
  // partial load.
  EXPECT_EQ(shop.SetDatasAll().size(), 4u);
  EXPECT_TRUE(shop.SetDatas().empty());
}

TEST_F(ShopTables, CashShopLookups) {
  WriteRows("CashShopTable.xml", R"(
    <Element cash_shop_id="10001" product_id="gem10" buy_type="4" money_type="2" amount="10" buy_price="0.99" period="0"/>
    <Element cash_shop_id="10002" product_id="gem10" buy_type="3" money_type="7" amount="10" buy_price="1100" period="30"/>
    <Element cash_shop_id="21000" product_id="g0" buy_type="3"/>
    <Element cash_shop_id="21001" product_id="g1" buy_type="3"/>
    <Element cash_shop_id="21999" product_id="g2" buy_type="3" Amount=""/>
    <Element cash_shop_id="22000" product_id="g3" buy_type="3"/>
    <Element cash_shop_id="30001" buy_type="3" event_start="2027-01-01 00:00:00" event_end="2027-02-01 00:00:00"/>
    <Element cash_shop_id="30002" amount=""/>
    <Element cash_shop_id="30003"/>)");
  TMBGlobalCashShopMetaData cash;
  cash.Load();
  // Nine rows are written and seven kept. The empty "amount" of 30002 stops the file there, so
  // 30003 is lost with it. "Amount" in row 21999 differs in case, is not taken for that column,
  // and does no harm.
  ASSERT_EQ(cash.Data().size(), 7u);
  EXPECT_EQ(cash.GetUsingCashShopId(30002), nullptr);
  EXPECT_EQ(static_cast<int32_t>(cash.GetUsingCashShopId(10002)->money_type), 7);  // kept unchecked
  EXPECT_DOUBLE_EQ(cash.GetUsingCashShopId(10001)->buy_price, 0.99);
  EXPECT_EQ(cash.GetUsingCashShopId(30001)->event_end, TMBTableDateTime::FromCivil(2027, 2, 1));
  // A missing product id is held as absent, which callers must check before reading the value.
  EXPECT_FALSE(cash.GetUsingCashShopId(30001)->product_id.has_value());

  engine::Application::SetPlatform(engine::Platform::kAndroid);
  // Two rows share "gem10", and the platform picks between them: buy_type 3 answers on Android and
  // 4 on iPhone.
  EXPECT_EQ(cash.GetUsingProductId("gem10")->cash_shop_id, 10002);
  engine::Application::SetPlatform(engine::Platform::kIPhone);
  EXPECT_EQ(cash.GetUsingProductId("gem10")->cash_shop_id, 10001);
  // The platform is set through a static call and not on this table, so it outlasts the look-up
  // and has to be put back.
  engine::Application::SetPlatform(engine::Platform::kAndroid);
  EXPECT_EQ(cash.GetUsingProductId("none"), nullptr);
  // The first row with the product id decides, whatever its channel.
  EXPECT_FALSE(cash.IsPeriodProduct("gem10"));
  // Asked by id, the row itself decides: 10002 has a period of 30. Id 4 has no row and simply
  // gives false.
  EXPECT_TRUE(cash.IsPeriodCashShopId(10002));
  EXPECT_FALSE(cash.IsPeriodCashShopId(4));

  const auto& gifts = cash.GetU2UCashShopData();
  // Gift products lie strictly between 21000 and 22000: 21001 and 21999 are in, both round numbers
  // are out.
  ASSERT_EQ(gifts.size(), 2u);
  EXPECT_EQ(gifts[0]->cash_shop_id, 21001);
  EXPECT_EQ(gifts[1]->cash_shop_id, 21999);
  EXPECT_TRUE(cash.IsU2UCashShopData("g1"));
  EXPECT_FALSE(cash.IsU2UCashShopData("g0"));
  EXPECT_FALSE(cash.IsU2UCashShopData("g3"));

  // A synced table read again gives the gift products of its new rows, not of the rows it freed.
  WriteRows("CashShopTable.xml", R"(<Element cash_shop_id="21002" product_id="g4" buy_type="3"/>)");
  // This call frees the old rows, so the pointers reached through gifts must not be used after it.
  cash.Load();
  ASSERT_EQ(cash.GetU2UCashShopData().size(), 1u);
  EXPECT_EQ(cash.GetU2UCashShopData()[0]->cash_shop_id, 21002);
  EXPECT_TRUE(cash.IsU2UCashShopData("g4"));
  EXPECT_FALSE(cash.IsU2UCashShopData("g1"));
}

TEST_F(ShopTables, CashShopEmptiesItselfOnlyWhenTheFileIsRead) {
  WriteRows("CashShopTable.xml", R"(<Element cash_shop_id="1"/>)");
  TMBGlobalCashShopMetaData cash;
  cash.Load();
  cash.Load();
  // The second read replaced the row; adding to it would give 2.
  EXPECT_EQ(cash.Data().size(), 1u);
  std::filesystem::remove(folder() / "CashShopTable.xml");
  cash.Load();
  // With no file to read, the earlier row stays, so a failed sync does not empty the cash shop.
  // The lucky box tables behave differently.
  EXPECT_EQ(cash.Data().size(), 1u);
}

TEST_F(ShopTables, LuckyBoxWindowsAndTheFortuneBoxSecond) {
  WriteRows("LuckyBoxTable.xml", R"(
    <Element box_id="1" shop_order="1" end_time="2027-01-15 12:00:00"/>
    <Element box_id="12" shop_order="2" end_time="2027-01-15 12:00:00"/>
    <Element box_id="3" shop_order="0"/>
    <Element box_id="4" shop_order="3" start_time="2027-01-15 12:00:00.5"/>
    <Element box_id="5" shop_order="4" new="1"/>)");
  WriteRows("LuckyBoxItemTable.xml", R"(
    <Element box_id="1" reward_type="bell" itemid="0" cnt="100"/>
    <Element box_id="1" reward_type="item" itemid="5000001" overlap="1"/>
    <Element box_id="2" reward_type="Cash" itemid="5000001"/>
    <Element box_id="2" reward_type="cash"/>)");
  TMBGlobalLuckyBoxTableMetaData boxes;
  boxes.Load();
  ASSERT_EQ(boxes.luckyBoxesAll().size(), 5u);
  const TMBLuckyBoxTableData& plain = *boxes.GetLuckBoxData(1);
  const TMBLuckyBoxTableData& fortune = *boxes.GetLuckBoxData(12);
  EXPECT_TRUE(fortune.IsFortuneBox());
  const auto halfPast = TMBTableDateTime::FromCivil(2027, 1, 15, 12, 0, 0, 5'000'000);
  EXPECT_FALSE(plain.IsInSaleTime(halfPast));
  // For box 12 the time is cut to the whole second before it meets the end: 12:00:00.5 counts as
  // 12:00:00 and is still on sale, until 12:00:01. Box 1 compares the uncut time and is already
  // closed.
  EXPECT_TRUE(fortune.IsInSaleTime(halfPast));
  EXPECT_FALSE(fortune.IsInSaleTime(TMBTableDateTime::FromCivil(2027, 1, 15, 12, 0, 1)));
  // The start is compared with the uncut time.
  EXPECT_TRUE(boxes.GetLuckBoxData(4)->IsInSaleTime(halfPast));
  EXPECT_FALSE(
      boxes.GetLuckBoxData(4)->IsInSaleTime(TMBTableDateTime::FromCivil(2027, 1, 15, 12, 0, 0, 4'999'999)));

  // Asks for the list anew at each call, so the result follows the clock set just before.
  auto ids = [&] {
    std::vector<int32_t> out;
    for (auto* box : boxes.luckyBoxes()) out.push_back(box->box_id);
    return out;
  };
  // At 12:00:00 boxes 1 and 12 stand on their inclusive end, box 3 is hidden by its order of 0,
  // and box 4 opens half a second later.
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 12, 5}));
  SetServerNow(halfPast);
  // Half a second on, box 1 has closed and box 4 has opened on its exact start, while box 12 holds
  // on through the cut second.
  EXPECT_EQ(ids(), (std::vector<int32_t>{12, 4, 5}));

  // Item 5000001 is also in a row of box 2; the first row in the file answers.
  EXPECT_EQ(boxes.GetLuckBoxItemData(5000001)->box_id, 1);
  EXPECT_TRUE(boxes.GetLuckBoxItemData(5000001)->overlap);
  ASSERT_EQ(boxes.luckyBoxItems().size(), 4u);
  EXPECT_EQ(boxes.luckyBoxItems()[0]->rewardType, TMBLuckyBoxItemTableData::bell);
  // Kind names are matched by case, and an unknown one falls back to item instead of refusing the
  // row.
  EXPECT_EQ(boxes.luckyBoxItems()[2]->rewardType, TMBLuckyBoxItemTableData::item);  // "Cash" is no kind
  EXPECT_EQ(boxes.luckyBoxItems()[3]->rewardType, TMBLuckyBoxItemTableData::cash);
  // Each load empties the lists first, so a missing file leaves them empty.
  std::filesystem::remove(folder() / "LuckyBoxTable.xml");
  boxes.Load();
  EXPECT_TRUE(boxes.luckyBoxesAll().empty());
  // The two files load apart from each other: the reward rows are read again though the box file
  // is gone, and they number 4, not 8, because their list was emptied first.
  EXPECT_EQ(boxes.luckyBoxItems().size(), 4u);
}

}  // namespace
}  // namespace tmb
