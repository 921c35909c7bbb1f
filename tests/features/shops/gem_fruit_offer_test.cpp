// What the gem fruit offer buys, read from the cash shop table as the server ordered it: the gem
// fruit's row for the store the device has, never another period product listed before it, and
// nothing when the table holds no such row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tables/shop_tables.h"
#include "features/shops/purchase_confirm_windows.h"
#include "tests/data/table_test_util.h"

namespace tmb::testing {
namespace {

class GemFruitOffer : public TableFolder {};

constexpr const char* kMonthlyPass =
    R"(  <Element cash_shop_id="30002" name="월정액" money_type="2" amount="300" buy_type="3" buy_price="9900" )"
    R"(product_id="com.keld.tambletkr.product12" period="30" />)"
    "\n";
constexpr const char* kGemFruit =
    R"(  <Element cash_shop_id="40001" name="보석 열매" money_type="2" amount="1" buy_type="3" buy_price="1100" )"
    R"(product_id="com.keld.tambletkr.product101" period="30" />)"
    "\n";
constexpr const char* kGemFruitOnThePhoneStore =
    R"(  <Element cash_shop_id="41001" name="보석 열매" money_type="2" amount="1" buy_type="4" buy_price="0.99" )"
    R"(product_id="com.keld.tambletkr.product101" period="30" />)"
    "\n";
constexpr const char* kGems =
    R"(  <Element cash_shop_id="10001" name="보석 10개" money_type="2" amount="10" buy_type="3" buy_price="1100" )"
    R"(product_id="com.keld.tambletkr.product01" />)"
    "\n";

TEST_F(GemFruitOffer, IsTheGemFruitRowOfThisStoreWhateverComesFirst) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;
    int32_t offered;  // 0: none
  };
  const std::vector<Case> cases = {
      {"the monthly pass first", {kMonthlyPass, kGems, kGemFruit}, 40001},
      {"the gem fruit first", {kGemFruit, kMonthlyPass}, 40001},
      {"the other store's row first", {kGemFruitOnThePhoneStore, kGemFruit}, 40001},
      {"no gem fruit, the monthly pass held", {kMonthlyPass, kGems}, 0},
      {"the gem fruit only for the other store", {kMonthlyPass, kGemFruitOnThePhoneStore}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rows;
    for (const char* r : c.rows) rows += r;
    WriteRows("CashShopTable.xml", rows);
    TMBGlobalCashShopMetaData table;
    table.Load();
    ASSERT_EQ(table.Data().size(), c.rows.size());
    const TMBCashShopData* offer = TMBUIWindowGemFruitAlert::Offer(table);
    EXPECT_EQ(offer ? offer->cash_shop_id : 0, c.offered);
  }
}

}  // namespace
}  // namespace tmb::testing
