// The coin and gem prices of the windows that take either currency: how they read, their colour
// against the player's balances, and the two questions that lead to the exchange booth or to paying.

#include "ui/windows/price_rows.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/global_util.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::windows_test {
namespace {

// Takes the place of the OK/cancel window: nothing is shown, but the latest question's key and OK
// procedure are kept, so a test answers "OK" by calling ok and "not yet" by leaving it alone.
struct PriceQuestions : TMBSubscriber {
  std::string key;
  std::shared_ptr<TMBUIOKProcedure> ok;
  int asked = 0;
  std::vector<int> booth;
  void Asked(const std::string&, const std::string& k, const std::shared_ptr<TMBUIOKProcedure>& p,
             TMBUIWindowOKCancel_AutoCloseTag, const std::any&, bool) {
    // A new question replaces the key and the procedure, while the count goes on rising.
    ++asked;
    key = k;
    ok = p;
  }
  void Booth(TMBCashShopData_MoneyType type) { booth.push_back(static_cast<int>(type)); }
};

class PriceRowsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The binder of the game, with the player state.
    savedBinderSeams_.emplace("TMBGlobalBinder.");
    InstallPlayerStateSeams();
    // Reset after the seams are installed, so that no binder made earlier is carried into the
    // test.
    TMBGlobalBinder::ResetSingletonForTesting();
    // The currency texts begin with a space, which is what separates them from the number: "2,500"
    // and " 골드" read as "2,500 골드".
    TMBLocalization::SetTable({{"CurrencyCode", " 골드"}, {"CashCurrencyCode", " 보석"}});
    engine::SceneObject* parent = rt.CreateObject("Prices");
    money_ = TMBUIPriceRows::Label(parent, "MoneyCostLabel", {-110, 0}, {200, 40}, nullptr);
    gem_ = TMBUIPriceRows::Label(parent, "GemCostLabel", {110, 0}, {200, 40}, nullptr);
    router().evt_OKCancelPopupShow.Register({&questions_, &PriceQuestions::Asked});
    router().evt_GotoExchangeBoothConfirmed.Register({&questions_, &PriceQuestions::Booth});
  }
  void TearDown() override {
    // The router's registrations point at a member of this fixture, so they are removed while it
    // still exists.
    router().evt_OKCancelPopupShow.UnRegister({&questions_, &PriceQuestions::Asked});
    router().evt_GotoExchangeBoothConfirmed.UnRegister({&questions_, &PriceQuestions::Booth});
    // The seams go back before the singleton is dropped, so no binder holding this test's player
    // state outlasts it.
    savedBinderSeams_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    WindowTest::TearDown();
  }
  TMBGlobalUserInfo::MyInfoProperty& me() { return TMBGlobalBinder::instance()->UserInfo()->MyInfo; }

  engine::ui::Text* money_ = nullptr;
  engine::ui::Text* gem_ = nullptr;
  PriceQuestions questions_;
  // Optional so that the snapshot can be taken during SetUp and released at a chosen point in
  // TearDown, not when the fixture is destroyed.
  std::optional<TMBSeamSnapshot> savedBinderSeams_;
};

TEST_F(PriceRowsTest, PricesReadWithThousandsSeparatorsAndTheirCurrency) {
  ASSERT_NE(money_, nullptr);
  ASSERT_NE(gem_, nullptr);
  EXPECT_EQ(money_->color(), TMBGlobalUtil::DefaultLabelColor);
  struct Case {
    int32_t money, gems;
    const char *moneyText, *gemText;
  };
  // The cases cover one separator, two separators, a number too short for one, and zero, which
  // still shows its currency.
  for (const Case& c :
       {Case{2500, 20, "2,500 골드", "20 보석"}, Case{0, 1234567, "0 골드", "1,234,567 보석"}}) {
    TMBUIPriceRows::SetPrices(money_, gem_, c.money, c.gems);
    EXPECT_EQ(money_->text(), c.moneyText);
    EXPECT_EQ(gem_->text(), c.gemText);
  }
}

// A price is red only when the balance is below it: 2,499 coins against 2,500 is short, exactly
// 2,500 is not. Coins and gems are judged separately, so one label can be red while the other
// keeps the default colour.
TEST_F(PriceRowsTest, APriceAboveTheBalanceIsRedAndOneItMeetsIsNot) {
  struct Case {
    int32_t coins, gems;
    bool moneyShort, gemShort;
  };
  // Prices of 2,500 coins and 20 gems.
  for (const Case& c :
       {Case{2499, 20, true, false}, Case{2500, 19, false, true}, Case{9999, 99, false, false}}) {
    me().SetMoney(c.coins);
    me().SetCash(c.gems);
    // Only the prices are passed; the balances come from the player state set just above.
    TMBUIPriceRows::Recolour(money_, gem_, 2500, 20);
    EXPECT_EQ(money_->color(),
              c.moneyShort ? TMBGlobalUtil::LimitLabelColor : TMBGlobalUtil::DefaultLabelColor)
        << c.coins << " coins";
    EXPECT_EQ(gem_->color(), c.gemShort ? TMBGlobalUtil::LimitLabelColor : TMBGlobalUtil::DefaultLabelColor)
        << c.gems << " gems";
  }
}

TEST_F(PriceRowsTest, TheQuestionsLeadToTheBoothPageOrToPayingOnlyOnOK) {
  TMBUIPriceRows::AskExchange(&router(), "@AskGoToExchangeBoothGemVersion", TMBUIPriceRows::kCash);
  ASSERT_EQ(questions_.asked, 1);
  EXPECT_EQ(questions_.key, "@AskGoToExchangeBoothGemVersion");
  EXPECT_TRUE(questions_.booth.empty()) << "nothing before the player's answer";
  questions_.ok->Call();
  // The booth receives the currency given to AskExchange; kCash arrives as 2.
  EXPECT_EQ(questions_.booth, std::vector<int>{2});
  int paid = 0;
  // Asking only stores the payment in the question's OK procedure, so paid stays 0 until that
  // procedure is called.
  TMBUIPriceRows::AskToPay(&router(), "@UnlockRoomWithGem", [&] { ++paid; });
  ASSERT_EQ(questions_.asked, 2);
  EXPECT_EQ(questions_.key, "@UnlockRoomWithGem");
  EXPECT_EQ(paid, 0);
  questions_.ok->Call();
  EXPECT_EQ(paid, 1);
}

}  // namespace
}  // namespace tmb::windows_test
