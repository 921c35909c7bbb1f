// The loopback server's shop sells only what a real server would: rows on sale at its clock, items
// below their most-owned count, cats the player does not have (with their appliance), at the price
// after the held cats' skills; and special items go only on a target of their kind, from a held pile.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/house_edit_rules.h"
#include "tools/game_server/special_item_rules.h"

namespace tmb::loopback {
namespace {

using B = M_RpyBuyItem::Types::Result;
using U = M_RpyUseItem::Types::Result;

const std::filesystem::path kSampleData = TMB_SOURCE_DIR "/tools/sample_data";

// The shop over a wallet at level 10 with plenty of both currencies, the tables of `data`.
struct SaleWorld {
  explicit SaleWorld(const std::filesystem::path& data = kSampleData)
      : farms(std::make_shared<FarmRules>(data, 1.7e9)),
        cats(std::make_shared<CatRules>(data, farms)),
        house(std::make_shared<HouseEditRules>(data, farms)),
        specials(data, cats, farms) {
    // Only the test moves the clock, so a stalled machine carries no case past a boundary.
    farms->HoldRealTime();
    // Level, money and gems, in that order. The refusal cases compare the purse with 9000 and 500,
    // and the price cases subtract from them, so a change here must reach those numbers too.
    farms->SetPlayer(10, 9000, 500);
    // HouseEditRules is constructed without cats, so the set is handed over here. The already-held
    // refusal and the skill discount both depend on the shop seeing the same CatRules object the
    // tests add cats to.
    house->SetCats(cats);
    // Farm 611 is the one valid farm target; the special item test uses 612 as the farm that does
    // not exist.
    farms->AddFarm({611, 4000001, 1, 100, {{0, 0}}});
  }
  MsgPtr<M_RpyBuyItem> Buy(int32_t shop) {
    return house->Buy(*M_ReqBuyItem::CreateBuilder().SetShopid(shop).Build());
  }
  // A request names its pile by `iguid` and its target by either `cguid` (a cat) or `fguid` (a
  // farm); the callers pass 0 for the one they do not mean.
  MsgPtr<M_RpyUseItem> Use(int64_t iguid, int64_t cguid, int64_t fguid) {
    return specials.Use(
        *M_ReqUseItem::CreateBuilder().SetIguid(iguid).SetCguid(cguid).SetFguid(fguid).Build());
  }
  nlohmann::json House() const { return nlohmann::json::parse(house->Describe()); }

  // Members are constructed in this order whatever the initialiser list says: `farms` must come
  // first because the other three receive it, and `cats` before `specials`.
  std::shared_ptr<FarmRules> farms;
  std::shared_ptr<CatRules> cats;
  std::shared_ptr<HouseEditRules> house;
  SpecialItemRules specials;
};

TEST(ShopSaleRules, RowsOutsideTheirSaleTimeAtTheirMostOwnedCountOrOfAHeldCatAreRefusedFreeOfCharge) {
  struct Case {
    const char* what;
    int32_t shop;
    std::function<void(SaleWorld&)> setUp;
    B result;
  } cases[] = {
      {"the cherry tree is not on sale yet", 38, [](SaleWorld&) {}, B::RESULT_FAIL_NOT_SALE_TIME},
      {"the snow tree is on sale now", 37, [](SaleWorld&) {}, B::RESULT_SUCCESS},
      {"99 boosts held, the most there may be", 39,
       [](SaleWorld& w) {
         w.farms->AddPile(11000001, {704, 99});
       },
       B::RESULT_FAIL_MAX_PILE_COUNT},
      {"98 held, one more fits", 39,
       [](SaleWorld& w) {
         // 98 + 1 reaches 99 exactly, so the limit itself is allowed; the case above starts at 99
         // and would pass it.
         w.farms->AddPile(11000001, {704, 98});
       },
       B::RESULT_SUCCESS},
      {"모모 is the player's already", 40,
       [](SaleWorld& w) {
         // Guid 903 is the player's own cat, 3 is its kind. Row 40 sells kind 3, so the refusal
         // goes by kind, not by guid.
         w.cats->AddCat({903, 3});
       },
       B::RESULT_FAIL_ALREADY_CAT},
      {"보리 is above the player's level", 41, [](SaleWorld&) {}, B::RESULT_FAIL_NOT_ENOUGH_LEVEL},
  };
  for (const Case& c : cases) {
    // A new world for each case, so a purchase or a pile from one row cannot change the purse or
    // the counts the next one sees.
    SaleWorld w;
    c.setUp(w);
    const auto reply = w.Buy(c.shop);
    EXPECT_EQ(reply->Result(), c.result) << c.what;
    // Only refusals check the purse here: a refused purchase must leave both currencies whole,
    // while a successful one takes a price that the later tests check.
    if (c.result != B::RESULT_SUCCESS) {
      EXPECT_EQ(w.farms->Money(), 9000) << c.what;
      EXPECT_EQ(w.farms->Cash(), 500) << c.what;
    }
  }
}

TEST(ShopSaleRules, ABoughtCatComesWithItsAppliance) {
  SaleWorld w;
  const auto reply = w.Buy(40);  // 모모, 20 gems; its hobby is the piano 3000003
  ASSERT_EQ(reply->Result(), B::RESULT_SUCCESS);
  ASSERT_TRUE(reply->HasCat());
  EXPECT_EQ(reply->Cat().Catid(), 3);
  EXPECT_EQ(reply->Cash(), 480);
  ASSERT_TRUE(reply->HasAppliance());
  EXPECT_EQ(reply->Appliance().Furnitureid(), 3000003);
  EXPECT_EQ(reply->Appliance().Map(), 0) << "into the inventory";
  ASSERT_TRUE(w.cats->CatNow(reply->Cat().Cguid()).has_value());
  bool applianceHeld = false;
  // The parsed document needs a name: `house["pieces"]` is a reference into it, and looping over a
  // temporary's element could outlive the temporary.
  const nlohmann::json house = w.House();
  for (const auto& p : house["pieces"])
    applianceHeld = applianceHeld || p["guid"] == reply->Appliance().Apguid();
  EXPECT_TRUE(applianceHeld);
  EXPECT_EQ(w.Buy(40)->Result(), B::RESULT_FAIL_ALREADY_CAT) << "one of each kind";
}

TEST(ShopSaleRules, ThePriceIsTheRowsAfterTheHeldCatsSkills) {
  // A copy of the sample data where 나비 takes 5% per level off decorations.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("shop-sale-rules-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::copy(kSampleData, data, std::filesystem::copy_options::recursive);
  std::stringstream cats;
  cats << std::ifstream(data / "Cat.xml").rdbuf();
  std::string text = cats.str();
  const std::string from = "passive_type=\"PASSIVE_SELL_PRODUCT_MONEY_PER\"";
  // Only the first match is changed, so 나비 must be the first cat with this skill in the table. If
  // the text is absent, `find` gives npos and `replace` throws, which fails the test instead of
  // running it on unchanged data.
  text.replace(text.find(from), from.size(), "passive_type=\"PASSIVE_BUY_DECORATION_MONEY_PER\"");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // SaleWorld loads it.
  std::ofstream(data / "Cat.xml") << text;
  {
    SaleWorld w(data);
    EXPECT_EQ(w.Buy(2)->Money(), 9000 - 120) << "no cat, the row's price";
    w.cats->AddCat({901, 1, 3});  // 나비 at level 3: 15% off
    // Money is the running balance: the first purchase took 120, the second takes 120 less 15%,
    // which is 102, leaving 8778.
    EXPECT_EQ(w.Buy(2)->Money(), 9000 - 120 - 102);
  }
  std::filesystem::remove_all(data);
}

TEST(SpecialItemRules, ABoostGoesOnlyOnATargetOfItsKindFromAHeldPile) {
  SaleWorld w;
  w.cats->AddCat({903, 3});
  // A cat the player owns but keeps in storage: it exists, yet it is refused as a target just as
  // an unknown guid is.
  CatRules::CatState stored{905, 10};
  stored.stored = true;
  w.cats->AddCat(stored);
  w.farms->AddPile(11000001, {704, 2});  // cat boosts
  w.farms->AddPile(11000002, {706, 1});  // a farm boost
  w.farms->AddPile(11000004, {707, 1});  // a visit ticket: no target
  struct Case {
    const char* what;
    int64_t iguid, cguid, fguid;
    U result;
  } refused[] = {
      {"no such pile", 799, 903, 0, U::RESULT_FAIL_INVALID_ITEM},
      {"a ticket has no target", 707, 903, 0, U::RESULT_FAIL_INVALID_ITEM},
      {"a cat boost on a farm", 704, 0, 611, U::RESULT_FAIL_INVALID_ARGUMENT},
      {"a stored cat", 704, 905, 0, U::RESULT_FAIL_INVALID_TARGET},
      {"no such cat", 704, 999, 0, U::RESULT_FAIL_INVALID_TARGET},
      {"no such farm", 706, 0, 612, U::RESULT_FAIL_INVALID_TARGET},
  };
  // The refusals run first, on the same piles the successes use later. The count of 1 after the
  // first boost therefore also proves that none of them consumed an item from the pile of 2.
  for (const Case& c : refused) EXPECT_EQ(w.Use(c.iguid, c.cguid, c.fguid)->Result(), c.result) << c.what;
  const double now = w.farms->Now();
  const auto first = w.Use(704, 903, 0);
  ASSERT_EQ(first->Result(), U::RESULT_SUCCESS);
  EXPECT_EQ(first->Cnt(), 1);
  EXPECT_EQ(first->Buff().Bufftype(), 1);
  EXPECT_NEAR(first->Buff().ExpireTime(), now + 3600, 5);
  const auto second = w.Use(704, 903, 0);
  ASSERT_EQ(second->Result(), U::RESULT_SUCCESS);
  EXPECT_EQ(second->Cnt(), 0) << "the pile is used up";
  // The second boost extends the running one: 3600 + 3600 seconds from `now`, not 3600 from the
  // second use.
  EXPECT_NEAR(second->Buff().ExpireTime(), now + 7200, 5) << "the same boost adds its period";
  EXPECT_EQ(w.specials.CatBuffs(903).size(), 1u) << "one boost of a kind on a cat";
  EXPECT_EQ(w.Use(704, 903, 0)->Result(), U::RESULT_FAIL_INVALID_ITEM) << "none left";
  const auto farm = w.Use(706, 0, 611);
  ASSERT_EQ(farm->Result(), U::RESULT_SUCCESS);
  ASSERT_EQ(w.farms->BuffsOf(611).size(), 1u);
  // The buff records the item's table id, 11000002, and not the guid 706 of the pile it came from.
  EXPECT_EQ(w.farms->BuffsOf(611)[0].itemId, 11000002);
}

}  // namespace
}  // namespace tmb::loopback
