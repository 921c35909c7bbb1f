// The prices the shop shows of the table's coin prices, which the server reckons in float and 32 bits:
// the catalogue's card, and the buy-again question with its colour against the player's purse, show
// a price near the 32-bit top as the most they carry.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/global_util.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/component_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/shops/purchase_confirm_windows.h"
#include "features/shops/shop_floor.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/window_components.h"

namespace tmb {
// Both tests put a price into a shop row and compare the label with MakeDividedCount of the
// expected number plus the currency sign. The first goes through the modal queue and edits the row
// inside the shared table, so SetUp saves its price and TearDown puts it back. The second shows
// copies of the row on the catalogue floor and leaves the table alone.
void InstallPlayerStateSeams();
namespace {

constexpr int32_t kPiece = 5000015;  // a decoration sold for coins

class ShopPrices : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    InstallPlayerStateSeams();
    WindowTest::SetUp();
    TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&tables.itemMetaData(), &tables.shopItemContainer()});
    // row_ points into the container and does not own the row, so the tables must stay loaded
    // while a test uses it.
    for (const auto& r : tables.shopItemContainer().Datas())
      if (r && r->itemid == kPiece) row_ = r.get();
    ASSERT_NE(row_, nullptr);
    ASSERT_EQ(row_->buy_type, 1);
    price_ = row_->buy_price;
    auto& registry = engine::ComponentRegistry::Default();
    // The default registry outlives a single test, so the type is registered only when it is not
    // there yet.
    if (!registry.Has<TMBUIWindowRePurchase>())
      registry.Register<TMBUIWindowRePurchase>(SetMessageWindowField);
    TMBLocalization::SetTable({{"CurrencyCode", "G"}});
    windows_ = MakeModalController(
        {{TMBControllerModalWindow::Types::RePurchase, TMBControllerModalWindow::InstantiateTypes::Dynamic,
          TMBUIWindowRePurchase::TemplatePath, false}});
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at an ASSERT, so row_ can still be null.
    if (row_) row_->buy_price = price_;
    WindowTest::TearDown();
  }
  // Null when no window is active or the active one is hidden, so a caller checks the result
  // before use.
  TMBUIWindowRePurchase* Shown() const {
    engine::SceneObject* w = windows_->ActiveWindow();
    return w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowRePurchase>() : nullptr;
  }
  TMBShopData* row_ = nullptr;
  int32_t price_ = 0;
  TMBControllerModalWindow* windows_ = nullptr;
};

TEST_F(ShopPrices, TheBuyAgainPriceNearThe32BitTopIsShownAndWeighedAsTheMostTheyCarry) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  // A purse equal to the price is enough: the last case is not short. As a float, 2^31 - 1 becomes
  // 2^31, one more than 32 bits carry, yet the label must show 2^31 - 1.
  const struct {
    int32_t price, money;
    bool short_;
  } cases[] = {{250, 300, false}, {250, 100, true}, {most, 300, true}, {most, most, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + " against " + std::to_string(c.money));
    row_->buy_price = c.price;
    TMBGlobalBinder::instance()->UserInfo()->MyInfo.SetMoney(c.money);
    // The window gets a pointer to the row, so price and purse are set before it is queued.
    windows_->EnqueueWindow(TMBControllerModalWindow::Types::RePurchase,
                            std::make_shared<TMBWindowData>(TMBWindowData{row_}));
    Step(2);
    TMBUIWindowRePurchase* w = Shown();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->CanBuy());
    ASSERT_NE(w->CostLabel(), nullptr);
    EXPECT_EQ(w->CostLabel()->text(), TMBGlobalUtil::MakeDividedCount(c.price) + "G");
    EXPECT_EQ(w->CostLabel()->color() == TMBGlobalUtil::LimitLabelColor, c.short_);
    EXPECT_TRUE(windows_->CloseActiveWindow());
    Step(10);
  }
}

TEST_F(ShopPrices, ACardsPriceNearThe32BitTopIsTheMostTheyCarry) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  engine::ui::RectTransform* page = engine::ui::RectTransform::Create("Page", nullptr);
  page->set_size_delta({640, 960});
  auto* floor = rt.CreateObject("Floor")->AddComponent<TMBKilnUIShopFloor>();
  // In float, most - 1 is also rounded up to 2^31, so its label shows most; 250 is exact and stays
  // 250.
  for (int32_t price : {250, most - 1, most}) {
    SCOPED_TRACE(price);
    TMBShopData row = *row_;
    row.buy_level = 0;
    row.buy_price = price;
    ASSERT_TRUE(floor->ShowShop(page, nullptr, {row}));
    ASSERT_FALSE(floor->Cards().empty());
    const TMBKilnUIShopFloor::Card& card = floor->Cards().front();
    ASSERT_NE(card.time.get(), nullptr);
    EXPECT_EQ(card.time->text(), TMBGlobalUtil::MakeDividedCount(price == 250 ? 250 : most) + "G");
    floor->Hide();
  }
}

}  // namespace
}  // namespace tmb
