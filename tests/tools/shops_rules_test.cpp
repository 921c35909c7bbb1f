// The loopback server's shop refuses what a real server would: it buys back only what the player holds
// and does not use, credits a store receipt only when the store signed it and only once, and sells
// money and hearts only for gems the player has.

#include "tools/game_server/shops_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "features/mail/friend_gift_window.h"
#include "platform/store_billing.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {
namespace {

using Kind = HouseEditRules::Kind;
using SellResult = M_RpySellItem::Types::Result;
using GemResult = M_RpyBuyGem::Types::Result;
using Store = platform::StoreBillingPlugin;
constexpr const char* kData = TMB_SOURCE_DIR "/tools/sample_data";
constexpr int32_t kApple = 2000001;  // sells at 15
constexpr int32_t kDeco = 5000001;   // sells at 21

// Google Test builds a new fixture for each TEST_F, so sales, credited orders and flags do not
// carry over from one test to another. Within a test they do accumulate, and many expectations
// below rely on that.
class ShopsRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test moves the clock, so a stalled machine carries no case past a boundary.
    wallet_->HoldRealTime();
    // Level 10, 1000 money and 20 gems. The totals in the tests build on these: 1030 after two
    // apples, 75 gems after the 55-gem pack.
    wallet_->SetPlayer(10, 1000, 20);
    wallet_->AddPile(kApple, {901, 12});
    house_->AddPiece({621, kDeco, Kind::Decoration, 0});
    house_->AddPiece({622, kDeco, Kind::Decoration, 0});
    // The last field is the map the piece is on: 0 is storage, as for 621 and 622, and a placed
    // piece has another value.
    house_->AddPiece({623, kDeco, Kind::Decoration, 100});  // placed
    // The room wears 711, 712 and 713. Of these only 711 gets a pile below, which makes it the
    // stack that is held but cannot be sold, beside the idle 717.
    house_->AddRoom({801, 1, 711, 712, 713});
    wallet_->AddPile(7000001, {711, 1});  // worn
    wallet_->AddPile(7000002, {717, 1});  // idle
  }
  // The request carries both the stack's guid and the item id the client claims for it, so a test
  // can name a stack the player lacks or an item of the wrong type.
  MsgPtr<M_RpySellItem> SellStack(int64_t iguid, int32_t itemId, int32_t cnt) {
    return rules_.Sell(*M_ReqSellItem::CreateBuilder()
                            .AddItem(Item::CreateBuilder().SetIguid(iguid).SetItemid(itemId).SetCnt(cnt))
                            .Build());
  }
  // Guids are passed on as given, repeats included, so that a test can offer the same piece twice
  // in one request.
  MsgPtr<M_RpySellItem> SellDecorations(std::vector<int64_t> guids) {
    auto b = M_ReqSellItem::CreateBuilder();
    for (int64_t g : guids) b.AddDecoration(Decoration::CreateBuilder().SetDguid(g).SetFurnitureid(kDeco));
    return rules_.Sell(*b.Build());
  }
  // A store receipt whose fields and signature come from the same order, product, time and token.
  // Passing another `key` leaves the fields intact and breaks only the signature; another
  // `cashShopId` leaves the signature valid and breaks only the match between row and product.
  static MsgPtr<M_ReqBuyGem> Receipt(const std::string& orderId,
                                     const std::string& key = Store::DefaultSigningKey,
                                     int32_t cashShopId = 10002,
                                     const char* product = "com.keld.tambletkr.product02") {
    // One variable feeds both the purchase time field and the signature. If the two differed, the
    // receipt would no longer match what was signed.
    const int64_t time = 1767225600000;
    return M_ReqBuyGem::CreateBuilder()
        .SetCashshopid(cashShopId)
        .SetSuccess(1)
        .SetPinfo(PurchaseInfo::CreateBuilder()
                      .SetOrderId(orderId)
                      .SetPackageName(Store::PackageName)
                      .SetProductId(product)
                      .SetPurchaseTime(time)
                      .SetPurchaseState("0")
                      .SetPurchaseToken("t")
                      .SetSignature(Store::Sign(key, orderId, product, time, "t")))
        .Build();
  }

  // A paid gift of the 55-gem package to `kakaoId`, with a receipt the store signed.
  MsgPtr<M_RpySendGift> SendGift(const std::string& kakaoId, const std::string& order,
                                 const std::string& message = "hi") {
    // The signature always uses the key `rules_` was built with, so a refusal in the gift tests
    // comes from the gift rules and not from the receipt.
    const int64_t time = 1767225600000;
    const char* product = "com.keld.tambletkr.product22";
    return rules_.SendGift(
        *M_ReqSendGift::CreateBuilder()
             .SetCashshopid(21002)
             .SetSuccess(1)
             .SetKakaoid(kakaoId)
             .SetNickname("whoever")
             .SetMessage(message)
             .SetPinfo(PurchaseInfo::CreateBuilder()
                           .SetOrderId(order)
                           .SetPackageName(Store::PackageName)
                           .SetProductId(product)
                           .SetPurchaseTime(time)
                           .SetPurchaseState("0")
                           .SetPurchaseToken("t")
                           .SetSignature(Store::Sign(Store::DefaultSigningKey, order, product, time, "t")))
             .Build());
  }

  // The order matters: `house_` is built from `wallet_`, and `rules_` from both. Since they are
  // shared, a test can change or read the wallet and house directly and `rules_` sees the same
  // state.
  std::shared_ptr<FarmRules> wallet_ = std::make_shared<FarmRules>(kData, 1.7e9);
  std::shared_ptr<HouseEditRules> house_ = std::make_shared<HouseEditRules>(kData, wallet_);
  ShopsRules rules_{kData, wallet_, house_, Store::DefaultSigningKey};
};

TEST_F(ShopsRulesTest, AStackSellsOnlyWhatIsHeldAtTheTablesPrice) {
  auto r = SellStack(901, kApple, 2);
  ASSERT_EQ(r->Result(), SellResult::RESULT_SUCCESS);
  ASSERT_EQ(r->ItemCount(), 1);
  EXPECT_EQ(r->GetItem(0).Cnt(), 10) << "the stack's count after the sale";
  EXPECT_EQ(r->DeltaMoney(), 30);
  EXPECT_EQ(r->Money(), 1030);
  EXPECT_EQ(wallet_->PileOf(kApple)->cnt, 10);
  // Ten apples are left after the first sale, so 11 is one too many. The count is checked against
  // the present stack, not the 12 it started with.
  EXPECT_EQ(SellStack(901, kApple, 11)->Result(), SellResult::RESULT_FAIL_NOT_ENOUGH_CNT);
  EXPECT_EQ(SellStack(999, kApple, 1)->Result(), SellResult::RESULT_FAIL_INVALID_ITEM)
      << "not the player's stack";
  // A count of zero is refused as an invalid item and not accepted as a sale worth nothing.
  EXPECT_EQ(SellStack(901, kApple, 0)->Result(), SellResult::RESULT_FAIL_INVALID_ITEM);
  EXPECT_EQ(SellStack(711, 7000001, 1)->Result(), SellResult::RESULT_FAIL_CANT_SELL) << "a room wears it";
  EXPECT_EQ(SellStack(717, 7000002, 1)->Result(), SellResult::RESULT_SUCCESS);
  EXPECT_EQ(SellStack(717, 7000002, 1)->Result(), SellResult::RESULT_FAIL_INVALID_ITEM)
      << "gone with the sale";
  // The item type is judged before the stack is looked up: the player has no stack 5 either, yet
  // the answer is about the type.
  EXPECT_EQ(SellStack(5, 3000004, 1)->Result(), SellResult::RESULT_FAIL_INVALID_ITEMTYPE);
  // 1000 + 30 for the apples + 30 for the theme. The refused sales in between added nothing.
  EXPECT_EQ(wallet_->Money(), 1060);
}

// A product sells at its price raised by the held cats' sale skills, as the sell window shows it; other
// goods at the table's price.
TEST_F(ShopsRulesTest, AProductSellsAtThePriceTheHeldCatsSkillsRaise) {
  struct Case {
    const char* what;
    int32_t catLevel;  // 나비's, 5 per cent a level more for products; 0 for no cat
    int64_t iguid;
    int32_t itemId, delta;
  } const cases[] = {
      {"two apples, no cat", 0, 901, kApple, 30},
      {"two apples with 나비 at level 3: 17 each", 3, 901, kApple, 34},
      {"a room theme takes no sale skill", 3, 717, 7000002, 30},
  };
  for (const Case& c : cases) {
    // The fixture's house has no cats, so each case builds its own wallet, cats and house, with
    // the same stack guids as the fixture. The clock is not held here because nothing in the case
    // depends on time.
    auto wallet = std::make_shared<FarmRules>(kData, 1.7e9);
    wallet->SetPlayer(10, 1000, 20);
    wallet->AddPile(kApple, {901, 12});
    wallet->AddPile(7000002, {717, 1});
    auto cats = std::make_shared<CatRules>(kData, wallet);
    if (c.catLevel > 0) cats->AddCat({905, 1, c.catLevel});
    auto house = std::make_shared<HouseEditRules>(kData, wallet);
    // ShopsRules takes the house but no cats of its own, so the cats are set on the house.
    house->SetCats(cats);
    ShopsRules rules{kData, wallet, house, Store::DefaultSigningKey};
    const auto r =
        rules.Sell(*M_ReqSellItem::CreateBuilder()
                        .AddItem(Item::CreateBuilder().SetIguid(c.iguid).SetItemid(c.itemId).SetCnt(
                            c.itemId == kApple ? 2 : 1))
                        .Build());
    ASSERT_EQ(r->Result(), SellResult::RESULT_SUCCESS) << c.what;
    // Level 3 gives 15%: 15 × 1.15 = 17.25, paid as 17 an apple and 34 for two. The theme stays at
    // 30 with the same cat held.
    EXPECT_EQ(r->DeltaMoney(), c.delta) << c.what;
  }
}

TEST_F(ShopsRulesTest, DecorationsSellOnlyFromStorageAndAllOrNothing) {
  // 621 could be sold alone, but 623 is placed, so the whole request is refused. The pieces must
  // all be checked before the first is removed.
  EXPECT_EQ(SellDecorations({621, 623})->Result(), SellResult::RESULT_FAIL_CANT_SELL)
      << "623 stands in a room";
  EXPECT_TRUE(house_->PieceByGuid(621)) << "a refused sale takes nothing";
  // Naming one piece twice is refused, otherwise a single decoration would be paid for twice.
  EXPECT_EQ(SellDecorations({621, 621})->Result(), SellResult::RESULT_FAIL_INVALID_ITEM);
  auto r = SellDecorations({621, 622});
  ASSERT_EQ(r->Result(), SellResult::RESULT_SUCCESS);
  EXPECT_EQ(r->DecorationCount(), 2);
  EXPECT_EQ(r->DeltaMoney(), 42);
  EXPECT_FALSE(house_->PieceByGuid(621));
  EXPECT_FALSE(house_->PieceByGuid(622));
}

TEST_F(ShopsRulesTest, AReceiptIsCreditedOnlyWhenTheStoreSignedItAndOnlyOnce) {
  rules_.SetPlayerFlags("TSRG");  // bought gems before: no first-purchase bonus
  auto first = rules_.BuyGem(*Receipt("GPA.1"));
  ASSERT_EQ(first->Result(), GemResult::RESULT_SUCCESS);
  EXPECT_EQ(first->DeltaCash(), 55);
  EXPECT_EQ(first->Cash(), 75);
  EXPECT_EQ(first->Productid(), "com.keld.tambletkr.product02");
  EXPECT_EQ(rules_.BuyGem(*Receipt("GPA.1"))->Result(), GemResult::RESULT_FAIL_DUPLICATE);
  // The order id is new, so only the signature can be the reason for the refusal; a reused id
  // would have been open to the duplicate answer instead.
  EXPECT_EQ(rules_.BuyGem(*Receipt("GPA.2", "another key"))->Result(),
            GemResult::RESULT_FAIL_INVALID_ARGUMENT);
  EXPECT_EQ(rules_.BuyGem(*Receipt("GPA.3", Store::DefaultSigningKey, 10001))->Result(),
            GemResult::RESULT_FAIL_INVALID_SHOPID)
      << "the row must be the product's";
  EXPECT_EQ(rules_.BuyGem(*Receipt("GPA.4", Store::DefaultSigningKey, 21002, "com.keld.tambletkr.product22"))
                ->Result(),
            GemResult::RESULT_FAIL_INVALID_SHOPID)
      << "a gift row goes through the gift report";
  // A purchase the store did not complete: `success` is 0 and the receipt has only a product id,
  // without order or signature. It is answered as a billing failure, not as a bad receipt.
  auto cancelled = M_ReqBuyGem::CreateBuilder()
                       .SetCashshopid(10002)
                       .SetSuccess(0)
                       .SetPinfo(PurchaseInfo::CreateBuilder().SetProductId("com.keld.tambletkr.product02"))
                       .Build();
  EXPECT_EQ(rules_.BuyGem(*cancelled)->Result(), GemResult::RESULT_FAIL_BILLING);
  EXPECT_EQ(wallet_->Cash(), 75) << "credited once";
  // Refused orders are not recorded, so a later valid report with one of those ids would not count
  // as a duplicate.
  EXPECT_EQ(rules_.CreditedOrders(), std::vector<std::string>{"GPA.1"});
}

TEST_F(ShopsRulesTest, TheFirstPackCarriesTheFirstPurchaseBonusOnceAndSetsItsFlag) {
  // No 'G' among the flags means no gems were bought yet. The first pack then pays 55 + 55 = 110
  // and appends the 'G', which stops the bonus for the second.
  rules_.SetPlayerFlags("TSR");
  auto first = rules_.BuyGem(*Receipt("GPA.1"));
  ASSERT_EQ(first->Result(), GemResult::RESULT_SUCCESS);
  EXPECT_EQ(first->DeltaCash(), 110) << "55 gems and the 100 % of FIRST_BUY_GEM_PER";
  EXPECT_EQ(first->Flags(), "TSRG");
  // The caller passes the flags the player record started with, and the ones earned since are
  // appended to them.
  EXPECT_EQ(rules_.WithShopFlags("TSR"), "TSRG") << "the next log-in carries the flag";
  auto second = rules_.BuyGem(*Receipt("GPA.2"));
  ASSERT_EQ(second->Result(), GemResult::RESULT_SUCCESS);
  EXPECT_EQ(second->DeltaCash(), 55);
  // The reply carries flags only when the purchase changed them; the second pack sets nothing new.
  EXPECT_FALSE(second->HasFlags());
}

// A building a quest opens stays open: the flag is set once and every later log-in carries it, beside
// the first purchase's.
TEST_F(ShopsRulesTest, AFlagSetDuringPlayIsKeptOnceForTheNextLogIn) {
  rules_.SetPlayerFlags("TSR");
  EXPECT_EQ(rules_.AddFlag('B'), "TSRB");
  EXPECT_EQ(rules_.AddFlag('B'), "TSRB") << "set once";
  EXPECT_EQ(rules_.AddFlag('S'), "TSRB") << "a flag the player holds is not added again";
  // Flags are appended in the order they were earned, 'B' from play and then 'G' from the
  // purchase, and both paths share one set.
  ASSERT_EQ(rules_.BuyGem(*Receipt("GPA.1"))->Flags(), "TSRBG");
  EXPECT_EQ(rules_.WithShopFlags("TSR"), "TSRBG");
}

TEST_F(ShopsRulesTest, MoneyAndHeartsAreSoldOnlyForGemsHeld) {
  using Result = M_RpyBuyWithGem::Types::Result;
  auto money = rules_.BuyWithGem(*M_ReqBuyWithGem::CreateBuilder().SetCashshopid(12001).Build());
  ASSERT_EQ(money->Result(), Result::RESULT_SUCCESS);
  EXPECT_EQ(money->DeltaMoney(), 1000);
  // Row 12001 costs 10 of the 20 gems, which leaves enough for the hearts of row 12002 below.
  EXPECT_EQ(money->Cash(), 10);
  EXPECT_EQ(rules_.BuyWithGem(*M_ReqBuyWithGem::CreateBuilder().SetCashshopid(12002).Build())->DeltaHeart(),
            5);
  // Charging the whole balance empties the purse whatever the hearts cost, so the next refusal
  // does not depend on that row's price.
  wallet_->Charge(0, wallet_->Cash());
  EXPECT_EQ(rules_.BuyWithGem(*M_ReqBuyWithGem::CreateBuilder().SetCashshopid(12001).Build())->Result(),
            Result::RESULT_FAIL_NOT_ENOUGH_CASH);
  // The purse is still empty, yet the answer is about the row: whether it can be bought with gems
  // is decided before the price is compared.
  EXPECT_EQ(rules_.BuyWithGem(*M_ReqBuyWithGem::CreateBuilder().SetCashshopid(10002).Build())->Result(),
            Result::RESULT_FAIL_INVALID_SHOPID)
      << "a store row is not bought with gems";
}

// A gem price past what 32 bits hold is more than any purse, however full; one at the top is paid.
TEST(ShopsRulesPrice, AGemPricePast32BitsIsMoreThanAnyPurse) {
  using Result = M_RpyBuyWithGem::Types::Result;
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("shops-rules-price-" + std::to_string(::getpid()));
  // The directory holds nothing but the one table written below, so the rules here are also built
  // without their other tables.
  std::filesystem::create_directories(data);
  const struct {
    // Text, not a number, because it goes into the XML as it stands; this allows values no int32_t
    // can hold, and "nan".
    const char* price;
    Result result;
    int32_t cashAfter;
  } cases[] = {
      {"2147483647", Result::RESULT_SUCCESS, 0},
      {"2147483648", Result::RESULT_FAIL_NOT_ENOUGH_CASH, most},
      {"3e9", Result::RESULT_FAIL_NOT_ENOUGH_CASH, most},
      {"1e300", Result::RESULT_FAIL_NOT_ENOUGH_CASH, most},
      {"-3e9", Result::RESULT_FAIL_NOT_ENOUGH_CASH, most},
      {"nan", Result::RESULT_FAIL_NOT_ENOUGH_CASH, most},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    // Opening the stream truncates the file, so each case has exactly one row, and the temporary
    // closes it before the rules read it.
    std::ofstream(data / "CashShopTable.xml") << "<Table><Element cash_shop_id=\"12001\" money_type=\"1\" "
                                                 "amount=\"1000\" buy_type=\"2\" buy_price=\""
                                              << c.price << "\" /></Table>";
    auto wallet = std::make_shared<FarmRules>(data, 1.7e9);
    // The fullest purse 32 bits allow, 2147483647. A price of exactly that leaves 0; one gem more
    // is refused.
    wallet->SetPlayer(10, 0, most);
    ShopsRules rules(data, wallet, std::make_shared<HouseEditRules>(data, wallet), Store::DefaultSigningKey);
    EXPECT_EQ(rules.BuyWithGem(*M_ReqBuyWithGem::CreateBuilder().SetCashshopid(12001).Build())->Result(),
              c.result);
    // The balance is checked as well as the result: 2147483648 cut to 32 bits turns negative, and
    // charging a negative price would add gems.
    EXPECT_EQ(wallet->Cash(), c.cashAfter);
  }
  std::filesystem::remove_all(data);
}

TEST_F(ShopsRulesTest, TheStarterPackIsSoldOnceIntoTheGiftBoxAndThePeriodProductGrowsAFruit) {
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> packed;
  std::vector<std::pair<int32_t, int32_t>> planted;
  ShopsRules::Deliveries d;
  d.packGift = [&](int32_t cashShopId, int32_t catId, int32_t menuId, int32_t gems) {
    packed.emplace_back(cashShopId, catId, menuId, gems);
    return int64_t{6510};
  };
  d.plantFruit = [&](int32_t cashShopId, int32_t days) {
    planted.emplace_back(cashShopId, days);
    // The fruit's guid and the time it ends, counted from the same 1.7e9 the wallet's clock starts
    // at; 30 days is 2592000 seconds later.
    return std::pair<int64_t, double>{6520, 1.7e9 + 86400.0 * days};
  };
  rules_.SetDeliveries(d);
  constexpr const char* kPack = "com.keld.tambletkr.product11";
  constexpr const char* kFruit = "com.keld.tambletkr.product101";

  auto first = rules_.BuyGem(*Receipt("pack-1", Store::DefaultSigningKey, 30001, kPack));
  ASSERT_EQ(first->Result(), GemResult::RESULT_SUCCESS);
  EXPECT_EQ(first->Flags(), std::string(1, static_cast<char>(80))) << "the pack's flag";
  EXPECT_EQ(rules_.WithShopFlags("TSR"), "TSR" + std::string(1, static_cast<char>(80)))
      << "the next log-in carries the pack's flag";
  EXPECT_EQ(first->Gguid(), 6510);
  EXPECT_EQ(first->Cash(), 20) << "the pack's gems wait in the gift";
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed[0], std::make_tuple(30001, 6, 6, 100)) << "the row's cat, menu and gems";
  // A new order id, so the refusal comes from the pack being sold already and not from a repeated
  // receipt. The size check below shows that no second gift was delivered.
  EXPECT_EQ(rules_.BuyGem(*Receipt("pack-2", Store::DefaultSigningKey, 30001, kPack))->Result(),
            GemResult::RESULT_FAIL_INVALID_SHOPID)
      << "a second pack is refused";
  EXPECT_EQ(packed.size(), 1u);

  auto fruit = rules_.BuyGem(*Receipt("fruit-1", Store::DefaultSigningKey, 40001, kFruit));
  ASSERT_EQ(fruit->Result(), GemResult::RESULT_SUCCESS);
  EXPECT_EQ(fruit->Frtguid(), 6520);
  EXPECT_EQ(fruit->Cash(), 20) << "no gems at once";
  EXPECT_EQ(fruit->DeltaCash(), 0);
  EXPECT_EQ(planted, (std::vector<std::pair<int32_t, int32_t>>{{40001, 30}}));
  EXPECT_EQ(rules_.CreditedOrders(), (std::vector<std::string>{"pack-1", "fruit-1"}));

  // These rules have sold nothing themselves, so only SetStarterPackBought can cause the refusal,
  // as for a player who bought the pack in an earlier session.
  ShopsRules bought{kData, wallet_, house_, Store::DefaultSigningKey};
  bought.SetDeliveries(d);
  bought.SetStarterPackBought(true);
  EXPECT_EQ(bought.BuyGem(*Receipt("pack-3", Store::DefaultSigningKey, 30001, kPack))->Result(),
            GemResult::RESULT_FAIL_INVALID_SHOPID)
      << "a player holding the flag already";
}

TEST_F(ShopsRulesTest, APaidGiftGoesOnlyToAFriendWithinTheDaysCountOnceADayAndNotIntoAFullBox) {
  using Check = M_RpyCheckSendGift::Types::Result;
  ShopsRules::GiftRoad road;
  road.friends = {{"f-a", "A"}, {"f-b", "B"}, {"f-full", "F"}};
  road.boxes = {{"f-full", 30}};
  road.dailyLimit = 2;
  // The gift already sent to f-b does two things: it bars f-b for the day and uses one of the two
  // daily sends, so a single further gift fills the limit.
  road.sentToday = {"f-b"};
  rules_.SetGiftRoad(road);
  auto check = [&](const char* id) {
    return rules_
        .CheckSendGift(*M_ReqCheckSendGift::CreateBuilder().SetCashshopid(21002).SetKakaoid(id).Build())
        ->Result();
  };
  struct Case {
    const char* kakaoId;
    Check result;
  };
  const std::vector<Case> cases = {{"stranger", Check::RESULT_FAIL_CANT_FIND_KAKAOID},
                                   {"f-b", Check::RESULT_FAIL_ALREADY_SENT_KAKAOID},
                                   {"f-full", Check::RESULT_FAIL_ALREADY_FULL_GIFT},
                                   {"f-a", Check::RESULT_SUCCESS}};
  for (const Case& c : cases) EXPECT_EQ(check(c.kakaoId), c.result) << c.kakaoId;
  // The same friend passed the check at level 10 a moment ago, so the level alone makes the
  // difference. SetPlayer sets money and gems too, which is why they are repeated.
  wallet_->SetPlayer(9, 1000, 20);
  EXPECT_EQ(check("f-a"), Check::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  wallet_->SetPlayer(10, 1000, 20);
  // A receipt for a friend the check refuses is not taken; one for 'A' is, and fills the day.
  auto send = [&](const char* id, const std::string& order) { return SendGift(id, order); };
  // Sending repeats the friend check but answers from its own result type: what CheckSendGift
  // calls CANT_FIND_KAKAOID is INVALID_KAKAOID here.
  EXPECT_EQ(send("stranger", "o-1")->Result(), M_RpySendGift::Types::Result::RESULT_FAIL_INVALID_KAKAOID);
  auto sent = send("f-a", "o-2");
  EXPECT_EQ(sent->Result(), M_RpySendGift::Types::Result::RESULT_SUCCESS);
  // SendGift claims the nickname "whoever"; the mail must show the one from the friend list.
  EXPECT_EQ(sent->Mail().FromNickname(), "A") << "the server's own name for the friend";
  EXPECT_EQ(sent->Mail().Message(), "hi");
  // f-a has also had a gift today by now, but the full day is what gets reported, so the daily
  // count is tested before the repeat.
  EXPECT_EQ(check("f-a"), Check::RESULT_FAIL_NOT_ENOUGH_COUNT);
  ASSERT_EQ(rules_.GiftsSent().size(), 1u);
  EXPECT_EQ(rules_.GiftsSent()[0].kakaoId, "f-a");
}

// The drills of the paid gifts: a gift the server's store fails to write is refused with
// RESULT_FAIL_UPDATE and takes nothing (neither the day's count nor the order, which a later send
// may still credit); a friend's box set empty takes gifts again.
TEST_F(ShopsRulesTest, AGiftTheStoreFailsToWriteTakesNothingAndAnEmptiedBoxTakesGifts) {
  using Result = M_RpySendGift::Types::Result;
  ShopsRules::GiftRoad road;
  road.friends = {{"f-a", "A"}, {"f-full", "F"}};
  road.boxes = {{"f-full", 30}};
  road.dailyLimit = 2;
  rules_.SetGiftRoad(road);
  // Only the next write fails, so the later sends in this test go through without a reset.
  rules_.FailGiftWrites(1);
  EXPECT_EQ(SendGift("f-a", "o-1")->Result(), Result::RESULT_FAIL_UPDATE);
  EXPECT_TRUE(rules_.GiftsSent().empty());
  EXPECT_TRUE(rules_.CreditedOrders().empty());
  EXPECT_EQ(SendGift("f-full", "o-2")->Result(), Result::RESULT_FAIL_INVALID_KAKAOID) << "her box is full";
  rules_.SetGiftBox("f-full", 0);
  EXPECT_EQ(SendGift("f-full", "o-2")->Result(), Result::RESULT_SUCCESS);
  EXPECT_EQ(SendGift("f-a", "o-1")->Result(), Result::RESULT_SUCCESS) << "the failed write took nothing";
  // Orders are listed as they were credited, not as they were first tried: o-1 failed first and
  // was accepted last.
  EXPECT_EQ(rules_.CreditedOrders(), (std::vector<std::string>{"o-2", "o-1"}));
}

// The gift window counts letters, not bytes: 32 Korean letters go, a 33rd is refused and the receipt
// stays the store's to hand over again.
TEST_F(ShopsRulesTest, AGiftMessageHoldsNoMoreLettersThanTheGiftWindowTakes) {
  using Result = M_RpySendGift::Types::Result;
  ShopsRules::GiftRoad road;
  road.friends = {{"f-a", "A"}, {"f-b", "B"}};
  road.dailyLimit = 10;
  rules_.SetGiftRoad(road);
  auto letters = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xEA\xB0\x80";  // one Hangul syllable, three bytes
    return s;
  };
  // The limit is read from the window's own class, so the test follows if the window changes. The
  // three-byte letters separate the two ways of counting: 32 letters are 96 bytes, which a byte
  // count of 32 would refuse.
  const int limit = TMBUIWindowU2UGift::Limit;
  EXPECT_EQ(SendGift("f-a", "o-long", letters(limit + 1))->Result(), Result::RESULT_FAIL_INVALID_ARGUMENT);
  EXPECT_TRUE(rules_.GiftsSent().empty());
  EXPECT_EQ(SendGift("f-a", "o-long", letters(limit))->Result(), Result::RESULT_SUCCESS)
      << "the refused receipt was not taken";
  // The empty message goes to f-b because f-a has already had a gift today and would be refused
  // for that.
  EXPECT_EQ(SendGift("f-b", "o-empty", "")->Result(), Result::RESULT_SUCCESS) << "an empty message may go";
  ASSERT_EQ(rules_.GiftsSent().size(), 2u);
  EXPECT_EQ(rules_.GiftsSent()[0].message, letters(limit));
}

TEST_F(ShopsRulesTest, AGiftSentWhileAGiftEventRunsBringsTheSenderItsScissors) {
  using Result = M_RpySendGift::Types::Result;
  const double now = wallet_->Now();
  ShopsRules::GiftRoad road;
  // A friend takes one gift a day, so each successful send needs its own; the daily limit of 10
  // stays out of the way of the five.
  for (const char* id : {"f-0", "f-1", "f-2", "f-3", "f-4"}) road.friends[id] = id;
  road.dailyLimit = 10;
  // Two events that overlap, each running from its start up to its end.
  road.events = {{1, now + 100, now + 200, 2}, {2, now + 150, now + 1000, 3}};
  rules_.SetGiftRoad(road);
  struct Case {
    const char* when;
    // Seconds to move on from the previous case, not from `now`: the clock stands at +99, +100,
    // +150, +150, +200 and +1000. The start belongs to an event and the end does not, so at +200
    // only the second event pays, and at +1000 neither does.
    double advance;
    std::string to;
    Result result;
    int32_t pile;  // the scissors pile's count after; the reply carries it when it grew
  };
  const std::vector<Case> cases = {
      {"before either starts", 99, "f-0", Result::RESULT_SUCCESS, 0},
      {"at the first one's start", 1, "f-1", Result::RESULT_SUCCESS, 2},
      {"while both run", 50, "f-2", Result::RESULT_SUCCESS, 2 + 2 + 3},
      {"refused while both run", 0, "stranger", Result::RESULT_FAIL_INVALID_KAKAOID, 7},
      {"at the first one's end", 50, "f-3", Result::RESULT_SUCCESS, 7 + 3},
      {"after both", 800, "f-4", Result::RESULT_SUCCESS, 10}};
  int32_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    wallet_->Advance(c.advance);
    // The label makes each order id different, so no send is taken for a repeat of an earlier
    // receipt.
    const auto reply = SendGift(c.to, std::string("order ") + c.when);
    ASSERT_EQ(reply->Result(), c.result);
    const auto pile = wallet_->PileOf(ShopsRules::kScissorItem);
    // With no scissors yet there is no pile at all, which counts as 0.
    EXPECT_EQ(pile ? pile->cnt : 0, c.pile);
    // An unchanged count means the send brought nothing, either for lack of an event or because it
    // was refused, and the reply must then list no items.
    if (c.pile == before) {
      EXPECT_TRUE(reply->ItemList().empty());
      continue;
    }
    before = c.pile;
    ASSERT_EQ(reply->ItemList().size(), 1u);
    const Item& item = *reply->ItemList()[0];
    EXPECT_EQ(item.Itemid(), ShopsRules::kScissorItem);
    // The reply gives the pile's new total and not the gain: while both events run, 2 held plus 2
    // and 3 is reported as 7.
    EXPECT_EQ(item.Cnt(), c.pile);
    EXPECT_EQ(item.Iguid(), pile->iguid) << "the reply names the player's own pile";
  }
}

}  // namespace
}  // namespace tmb::loopback
