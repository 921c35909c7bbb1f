// The exchange center's offers and their confirmation: bonuses in whole per cent, floored, as the
// server grants them (the first purchase, a timed event strictly inside its period, a monthly event);
// prices written by their buy kind; a page lists only its currency's rows this platform can pay for,
// never a cat pack, a period product or a gift's product; the confirmation shows the gems with their
// bonuses, sends one purchase at exactly the player's gems and asks for the gem page one gem above.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "data/tables/table_common.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "features/shops/exchange_center.h"
#include "features/shops/exchange_confirm.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::windows_test {
namespace {

using Money = TMBCashShopData::MoneyType;
using Buy = TMBCashShopData::BuyType;

TMBTableDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return TMBTableDateTime::FromCivil(y, mo, d, h, mi, s);
}

// Builds an Android gem row by hand, so the bonus and price tests need no table entry. The monthly
// days keep their defaults; a test that wants a monthly event sets them itself.
TMBCashShopData GemRow(int32_t amount, int32_t event, TMBTableDateTime start, TMBTableDateTime end) {
  TMBCashShopData row;
  row.cash_shop_id = 6490;
  row.money_type = Money::cash;
  row.buy_type = Buy::android;
  row.amount = amount;
  row.event_value = event;
  row.event_start = start;
  row.event_end = end;
  return row;
}

// Stands in for the dialogs and the page switch. One call of Question fills both lists, so
// questions[i] and procedures[i] belong to the same popup. The procedure is kept so a test can run
// the OK action itself.
struct ExchangeLog : TMBSubscriber {
  std::vector<std::string> questions;
  std::vector<std::shared_ptr<TMBUIOKProcedure>> procedures;
  std::vector<int32_t> booths;
  void Question(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>& ok,
                TMBUIWindowOKCancel_AutoCloseTag, const std::any&, bool) {
    questions.push_back(text);
    procedures.push_back(ok);
  }
  // The money type is kept as a plain number so that a whole list can be compared, and printed on
  // failure, without help from the enum.
  void Booth(TMBCashShopData_MoneyType m) { booths.push_back(static_cast<int32_t>(m)); }
};

class ExchangeTest : public WindowTest {
 protected:
  // The network override comes before everything else, so that a binder built afterwards, above
  // all the one following the singleton reset, gets the recording front. front_ stays null until
  // that factory has run.
  void SetUp() override {
    network_.emplace(TMBGlobalBinder::network, [this](TMBGlobalBinder&) -> std::shared_ptr<TMBNetwork> {
      auto front = std::make_shared<testing::RecordingFront>();
      front_ = front.get();
      return front;
    });
    WindowTest::SetUp();
    // The binder of the game, with the player state.
    savedBinderSeams_.emplace("TMBGlobalBinder.");
    // The snapshot above is taken before these seams go in; taken later, it would hold the test's
    // own player state as the state to go back to.
    InstallPlayerStateSeams();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.cashShopMetaData(), &t.constTableMetaData()});
    // The amounts and gem prices the tests expect are built from these formats, so "{0} 보석" with
    // 693 reads "693 보석".
    TMBLocalization::SetTable({{"@ExchangeGemCountFormat", "{0} 보석"},
                               {"@ExchangeMoneyCountFormat", "{0} 골드"},
                               {"@ExchangeHeartCountFormat", "{0} 하트"}});
    // The lambda reads now_ at each call, so a test moves the clock just by assigning now_. It
    // also captures the fixture, which is why TearDown has to take it out again.
    TMBTableEnv::SetServerTimeSource([this] { return now_.ticks - TMBTableDateTime::kUnixEpochTicks; });
    // With a fixed offset of zero, the civil dates written in the tests mean the same instant
    // whatever zone the machine is set to.
    TMBTableEnv::SetTimeZone(std::make_shared<TMBFixedTimeZone>(0));
    router().evt_OKCancelPopupShow.Register({&log_, &ExchangeLog::Question});
    router().evt_GotoExchangeBoothConfirmed.Register({&log_, &ExchangeLog::Booth});
  }
  void TearDown() override {
    // The router was handed a pointer to log_, a member of this fixture, so both handlers must be
    // gone before the fixture is.
    router().evt_OKCancelPopupShow.UnRegister({&log_, &ExchangeLog::Question});
    router().evt_GotoExchangeBoothConfirmed.UnRegister({&log_, &ExchangeLog::Booth});
    TMBTableEnv::SetServerTimeSource(nullptr);
    TMBTableEnv::SetTimeZone(nullptr);
    // The binder is reset only after its seams are back, so the next one is not built from this
    // test's player state. The network override is dropped after that.
    savedBinderSeams_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    network_.reset();
    WindowTest::TearDown();
  }
  static const TMBCashShopData& Row(int32_t id) {
    const TMBCashShopData* row = TMBMetaDataBinder::instance().cashShopMetaData().GetUsingCashShopId(id);
    EXPECT_NE(row, nullptr) << id;
    return *row;
  }
  // Goes through the binder at each call and returns a reference, so setting flags or gems here
  // changes the state held there, not a copy.
  TMBGlobalUserInfo::MyInfoProperty& Me() { return TMBGlobalBinder::instance()->UserInfo()->MyInfo; }
  // The object stays inactive until the component has its buttons, so activation finds them
  // already filled in. The window is given a pointer to the row, so pass one that outlives it, as
  // the table's rows do; the cast is there because Row returns a const reference.
  TMBUIWindowConfirmPurchase* Open(const TMBCashShopData& row) {
    engine::SceneObject* o = rt.CreateObject("ExchangePurchaseConfirm");
    o->SetActive(false);
    auto* w = o->AddComponent<TMBUIWindowConfirmPurchase>();
    w->buttons = {{"@BtnText_Cancel", "Cancel"}, {"@BtnText_OK", "OK"}};
    o->SetActive(true);
    w->Set({const_cast<TMBCashShopData*>(&row)}, nullptr);
    return w;
  }

  TMBTableDateTime now_ = At(2027, 1, 15, 12);
  testing::RecordingFront* front_ = nullptr;
  ExchangeLog log_;

 private:
  // Both are optional so that SetUp and TearDown decide when they take effect and when they end,
  // instead of the fixture's construction and destruction.
  std::optional<decltype(TMBGlobalBinder::network)::Override> network_;
  std::optional<TMBSeamSnapshot> savedBinderSeams_;
};

TEST_F(ExchangeTest, BonusesAreWholePerCentFlooredAsTheServerGrantsThem) {
  const TMBTableDateTime start = At(2027, 1, 10), end = At(2027, 1, 20);
  struct Case {
    const char* what;
    int32_t amount, event;
    // True once the first purchase bonus is used up. While false it adds 100 %, on top of any
    // event: 50 gems with an event of 20 give 50 + 50 + 10 = 110.
    bool flag;
    TMBTableDateTime now;
    // Fractions are dropped: 5 % of 33 is 1.65, which adds 1 and gives 34. In the last case the
    // event alone brings 2147483647 and the pack and first purchase 200 more, so the sum is held
    // at the 32-bit maximum instead of wrapping.
    int32_t shown;
  } cases[] = {
      {"first purchase, outside the event", 100, 10, false, At(2027, 2, 15), 200},
      {"first purchase used, no event value", 100, 0, true, At(2027, 1, 15), 100},
      {"an event of 10 inside its period", 100, 10, true, At(2027, 1, 15), 110},
      {"an event of 5: 105, not the single-precision 104", 100, 5, true, At(2027, 1, 15), 105},
      {"at event_start no event bonus", 100, 10, true, start, 100},
      {"at event_end no event bonus", 100, 10, true, end, 100},
      {"first purchase and an event of 20 on 50", 50, 20, false, At(2027, 1, 15), 110},
      {"floored: 5 % of 33", 33, 5, true, At(2027, 1, 15), 34},
      {"an event past 32 bits beside the first purchase's", 100, std::numeric_limits<int32_t>::max(), false,
       At(2027, 1, 15), std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMBExchangeOffers::GemAmount(GemRow(c.amount, c.event, start, end), c.flag, c.now), c.shown)
        << c.what;
}

TEST_F(ExchangeTest, AMonthlyEventRunsOnItsDaysAndAnEventWithoutValueNever) {
  // The timed period is left empty, so only the days of the month can make this event apply. The
  // last day counts in full: the 7th at 23:59:59 is in, the 8th at midnight is out.
  TMBCashShopData monthly = GemRow(40, 10, {}, {});
  monthly.monthly_event_start = 1;
  monthly.monthly_event_end = 7;
  TMBCashShopData never = monthly;
  never.monthly_event_start = never.monthly_event_end = 0;
  // Both its timed period and its monthly days cover the date tested, so the event value of 0 is
  // the only thing that can turn it down.
  TMBCashShopData valueless = GemRow(40, 0, At(2027, 1, 1), At(2027, 2, 1));
  valueless.monthly_event_start = 1;
  valueless.monthly_event_end = 31;
  struct Case {
    const TMBCashShopData* row;
    TMBTableDateTime now;
    bool applies;
  } cases[] = {{&monthly, At(2027, 3, 1), true},
               {&monthly, At(2027, 3, 7, 23, 59, 59), true},
               {&monthly, At(2027, 3, 8), false},
               {&never, At(2027, 3, 1), false},
               {&valueless, At(2027, 1, 15), false}};
  for (const Case& c : cases)
    EXPECT_EQ(TMBExchangeOffers::EventApplies(*c.row, c.now), c.applies) << c.now.ToString();
}

TEST_F(ExchangeTest, PricesAreWrittenByTheirBuyKind) {
  struct Case {
    Buy buy;
    double price;
    // Compared byte for byte: the won sign is the full-width ￦ (U+FFE6), not ₩ (U+20A9). Won
    // prices carry thousands separators and no decimals, dollar prices two decimals.
    const char* text;
  } cases[] = {{Buy::android, 3300, "￦3,300"},
               {Buy::ios, 0.99, "$0.99"},
               {Buy::android, 33000, "￦33,000"},
               {Buy::ios, 4.99, "$4.99"},
               {Buy::cash, 10, "10 보석"}};
  for (const Case& c : cases) {
    TMBCashShopData row = GemRow(10, 0, {}, {});
    row.buy_type = c.buy;
    row.buy_price = c.price;
    EXPECT_EQ(TMBExchangeOffers::PriceText(row), c.text);
  }
}

TEST_F(ExchangeTest, APageListsItsCurrencysRowsThisPlatformPaysForAndNoPackSoldElsewhere) {
  using P = engine::Platform;
  // 10001 and 11001 are gem packs for different stores, so each is listed on one phone platform
  // only, and 10001 is not listed on Windows. 12001 and 12002 cost gems and appear on the page of
  // the currency they give, not on the gem page.
  struct Case {
    int32_t id;
    Money page;
    P platform;
    bool listed;
  } cases[] = {
      {10001, Money::cash, P::kAndroid, true},  {11001, Money::cash, P::kAndroid, false},
      {11001, Money::cash, P::kIPhone, true},   {10001, Money::cash, P::kIPhone, false},
      {10001, Money::cash, P::kWindows, false}, {6401, Money::cash, P::kAndroid, true},
      {21001, Money::cash, P::kAndroid, false}, {30001, Money::cash, P::kAndroid, false},
      {30002, Money::cash, P::kAndroid, false}, {12001, Money::gameMoney, P::kAndroid, true},
      {12001, Money::cash, P::kAndroid, false}, {12002, Money::heart, P::kIPhone, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMBExchangeOffers::Listed(Row(c.id), c.page, c.platform), c.listed) << c.id;
  // Starts from a row the cases above found listed, and takes over the product of 21001 but not
  // its id. A check that knew gifts by their id alone would let this one through.
  TMBCashShopData giftsProduct = Row(10001);
  giftsProduct.cash_shop_id = 6491;
  giftsProduct.product_id = Row(21001).product_id;
  EXPECT_FALSE(TMBExchangeOffers::Listed(giftsProduct, Money::cash, P::kAndroid))
      << "a gift's product sold as a plain pack";
}

TEST_F(ExchangeTest, TheConfirmationShowsTheGemsWithTheirBonusesAndEachPriceBesideItsIcon) {
  Me().SetFlags("TSR");
  // The fixture's default clock, 15 January, lies past this event's end, so the time is moved back
  // before the window opens.
  now_ = At(2027, 1, 1);
  TMBUIWindowConfirmPurchase* gems = Open(Row(10004));  // 330 gems, an event of 10 until 2027-01-05
  // 330 gems, 330 more for the first purchase and 33 for the event make 693. With G among the
  // flags the first purchase counts as used, leaving 330 + 33 = 363.
  EXPECT_EQ(gems->AmountLabel()->text(), "693 보석") << "first purchase 100 % and the event's 10 %";
  EXPECT_EQ(gems->PriceLabel()->text(), "￦33,000");
  EXPECT_TRUE(gems->PriceLabel()->object().active_self());
  EXPECT_FALSE(gems->GemPriceLabel()->object().active_self());
  Me().SetFlags("TSRG");
  EXPECT_EQ(Open(Row(10004))->AmountLabel()->text(), "363 보석") << "the first purchase used";
  TMBUIWindowConfirmPurchase* money = Open(Row(12001));
  EXPECT_EQ(money->AmountLabel()->text(), "1000 골드") << "money and hearts carry no bonus";
  EXPECT_EQ(money->GemPriceLabel()->text(), "10 보석");
  EXPECT_TRUE(money->GemPriceLabel()->object().active_self());
  EXPECT_FALSE(money->PriceLabel()->object().active_self());
  EXPECT_EQ(money->title, "@ExchangePurchaseConfirmTitle_GameMoney");
  EXPECT_EQ(Open(Row(12002))->title, "@ExchangePurchaseConfirmTitle_Heart");
}

TEST_F(ExchangeTest, AnOfferAtExactlyThePlayersGemsIsBoughtAndOneGemAboveAsksForTheGemPage) {
  struct Case {
    int32_t id, gems;
    bool sent;
  } cases[] = {{12001, 10, true}, {12001, 9, false}, {12002, 3, true}, {12002, 2, false}};
  for (const Case& c : cases) {
    // The front and the log live as long as the fixture, so what an earlier case left must go
    // before the counts below mean anything.
    front_->sent.clear();
    log_.questions.clear();
    log_.procedures.clear();
    log_.booths.clear();
    Me().SetCash(c.gems);
    Open(Row(c.id))->Confirm();
    if (c.sent) {
      ASSERT_EQ(front_->Count(msgid::M_ReqBuyWithGem), 1u) << c.id << " at " << c.gems;
      EXPECT_EQ(front_->Last<M_ReqBuyWithGem>()->Cashshopid(), c.id);
      EXPECT_TRUE(log_.questions.empty());
      continue;
    }
    EXPECT_EQ(front_->Count(msgid::M_ReqBuyWithGem), 0u) << c.id << " at " << c.gems;
    // Stops the test unless there is exactly one question, which also guarantees that
    // procedures[0] exists for the lines below.
    ASSERT_EQ(log_.questions, std::vector<std::string>{"@AskGoToCashExchangeBooth"});
    ASSERT_TRUE(log_.procedures[0] && log_.procedures[0]->procedure);
    // Plays the player pressing OK; until then no page has been asked for.
    log_.procedures[0]->procedure();
    EXPECT_EQ(log_.booths, std::vector<int32_t>{2}) << "OK leads to the gem page";
  }
}

// A purchase that did not go (held back behind one still unanswered, or without a connection) keeps
// the window open for another try; one that went closes it.
TEST_F(ExchangeTest, AGemPurchaseThatDidNotGoOutLeavesItsWindowOpen) {
  struct Case {
    const char* what;
    bool connected, heldBack, closes;
  } cases[] = {{"held back", true, true, false},
               {"no connection", false, false, false},
               {"went out", true, false, true}};
  // Far above the 10 gems row 12001 costs, so no case ends in the question about the gem page.
  Me().SetCash(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    front_->sent.clear();
    front_->connected = c.connected;
    front_->heldBack = c.heldBack;
    // A window that closes may be destroyed with it: held by a reference that tells.
    engine::ObjectRef<TMBUIWindowConfirmPurchase> w = Open(Row(12001));
    ASSERT_TRUE(w);
    w->Confirm();
    rt.StepFor(1.0 / 30);
    // The recording front notes the request even when it is held back or there is no connection,
    // so the count is 1 in all three cases. It shows that the window tried, not that the purchase
    // went.
    EXPECT_EQ(front_->Count(msgid::M_ReqBuyWithGem), 1u);
    // Closed means either destroyed, when the reference tests false, or still there but inactive.
    // Testing w first keeps a destroyed window from being touched.
    EXPECT_EQ(!(w && w->object().active_in_hierarchy()), c.closes);
  }
}

}  // namespace
}  // namespace tmb::windows_test
