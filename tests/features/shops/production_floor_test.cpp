// The catalogue's production cards while the tutorial chooses the product: the list stands still and
// only the first card answers from the moment the restriction turns on, the first card carries the
// tutorial's target, and a list shown again under the same restriction still stands still. A card's
// work time is the product's, shortened by the farm's boost and held to what 32 bits carry.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/buffs.h"
#include "core/date_time.h"
#include "core/text.h"
#include "data/state/house_records.h"
#include "data/tables/item_rows.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/shop_floor.h"
#include "tests/core/test_support.h"
#include "tests/ui/windows/window_fixture.h"
#include "world/furniture/farm.h"

namespace tmb::windows_test {
namespace {

class ProductionFloorTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (int32_t i = 0; i < 3; ++i) {
      products_[i].itemId = 2000001 + i;
      products_[i].name = "product " + std::to_string(i);
      products_[i].limitLevel = 1;
    }
    farm_ = rt.CreateObject("Patch")->AddComponent<TMBFurnitureFarm>();
    farm_->products = {&products_[0], &products_[1], &products_[2]};
    page_ = engine::ui::RectTransform::Create("Page", nullptr);
    page_->set_size_delta({640, 960});
    floor_ = rt.CreateObject("Floor")->AddComponent<TMBKilnUIShopFloor>();
    ASSERT_TRUE(floor_->ShowProduction(page_, nullptr, farm_, 1,
                                       [this](const TMBProductMetaData* p) { chosen_.push_back(p); }));
  }
  // The card bound to the row, none while none is.
  const TMBKilnUIShopFloor::Card* CardOfRow(int row) const {
    for (const TMBKilnUIShopFloor::Card& c : floor_->Cards())
      if (c.index == row && c.rect && c.rect->object().active_self()) return &c;
    return nullptr;
  }

  TMBProductMetaData products_[3];
  TMBFurnitureFarm* farm_ = nullptr;
  engine::ui::RectTransform* page_ = nullptr;
  TMBKilnUIShopFloor* floor_ = nullptr;
  std::vector<const TMBProductMetaData*> chosen_;
};

TEST_F(ProductionFloorTest, TheTutorialsRestrictionHoldsFromTheMomentItTurnsOn) {
  ASSERT_NE(CardOfRow(1), nullptr);
  ASSERT_TRUE(CardOfRow(1)->button->interactable());
  floor_->SetProductionTutorial(true);
  // No frame passes: the cards are bound again at once.
  const TMBKilnUIShopFloor::Card* first = CardOfRow(0);
  const TMBKilnUIShopFloor::Card* second = CardOfRow(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(floor_->ProductionTutorialTarget(), first->rect.get());
  EXPECT_NE(first->rect->object().FindChild(TMBKilnUIShopFloor::ProductionTutorialTargetName), nullptr);
  EXPECT_TRUE(first->button->interactable());
  EXPECT_FALSE(second->button->interactable());
  EXPECT_FALSE(floor_->List()->vertical());
  second->button->Press();
  EXPECT_TRUE(chosen_.empty()) << "another product does not answer";
  first->button->Press();
  EXPECT_EQ(chosen_, (std::vector<const TMBProductMetaData*>{&products_[0]}));

  // The list shown again while the tutorial still restricts it.
  floor_->Hide();
  ASSERT_TRUE(floor_->ShowProduction(page_, nullptr, farm_, 1, nullptr));
  floor_->SetProductionTutorial(true);
  EXPECT_FALSE(floor_->List()->vertical()) << "the list stands still";

  floor_->SetProductionTutorial(false);
  ASSERT_NE(CardOfRow(1), nullptr);
  EXPECT_TRUE(CardOfRow(1)->button->interactable());
  EXPECT_TRUE(floor_->List()->vertical());
}

// A product above the unlocking level shows its lock and the level it waits for, no costs, the sale
// price where the strip would be, and takes no tap; one unlocked shows its costs in the strip.
TEST_F(ProductionFloorTest, ALockedProductShowsItsLevelAndNoCosts) {
  products_[1].limitLevel = 5;
  products_[1].cost = 30;
  products_[0].cost = 10;
  ASSERT_TRUE(floor_->ShowProduction(page_, nullptr, farm_, 1, nullptr));
  const TMBKilnUIShopFloor::Card* open = CardOfRow(0);
  const TMBKilnUIShopFloor::Card* locked = CardOfRow(1);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(locked, nullptr);
  EXPECT_TRUE(locked->lockIcon->object().active_self());
  EXPECT_TRUE(locked->requirements->object().active_self());
  EXPECT_FALSE(locked->recipeRequirements->active_self()) << "no cost slots for a locked product";
  EXPECT_EQ(locked->salePrice->parent(), locked->priceWithRequirements.get());
  EXPECT_FALSE(locked->button->interactable());
  EXPECT_FALSE(open->lockIcon->object().active_self());
  EXPECT_FALSE(open->requirements->object().active_self());
  EXPECT_TRUE(open->recipeRequirements->active_self()) << "its price in money";
  EXPECT_TRUE(open->recipeCosts[0].label->object().parent()->active_self());
  EXPECT_FALSE(open->recipeCosts[1].label->object().parent()->active_self());
  EXPECT_EQ(open->salePrice->parent(), open->priceWithoutRequirements.get()) << "no ingredient";
  EXPECT_TRUE(open->button->interactable());
}

// A boost's rate comes from the synced item table: one that would stretch the work time past what 32
// bits carry shows the most they do, never a time converted out of range.
TEST_F(ProductionFloorTest, ACardsWorkTimeWithTheFarmsBoostIsHeldTo32Bits) {
  constexpr int32_t kBoost = 11000101;
  float rate = 0;
  auto values =
      TMBSpecialItemBuffContainer::specialItemValue.Replace([&rate](int32_t id) -> std::optional<float> {
        return id == kBoost ? std::optional(rate) : std::nullopt;
      });
  products_[0].coolTime = 600;
  farm_->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
  farm_->derivedProperty->buffContainer.AddBuff(
      {kBoost, TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER, 4e9});
  TMBLocalization::SetTable({{"RemainTimeOverMin", "{0}m"}, {"RemainTimeOverDayWithHour", "{0}d {1}h"}});
  const struct {
    float rate;  // percent off
    const char* shown;
  } cases[] = {{0, "10m"}, {50, "5m"}, {-1e12f, "24855d 3h"}};  // the last: 2^31 - 1 seconds
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    rate = c.rate;
    ASSERT_TRUE(floor_->ShowProduction(page_, nullptr, farm_, 1, nullptr));
    const TMBKilnUIShopFloor::Card* card = CardOfRow(0);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->time.get(), nullptr);
    EXPECT_EQ(card->time->text(), c.shown);
  }
}

// A farm's boost shortens the time a card shows only while it lasts by the server's clock.
TEST_F(ProductionFloorTest, ACardsWorkTimeIsShortenedOnlyByARunningBoost) {
  constexpr int32_t kBoost = 11000101;
  auto values = TMBSpecialItemBuffContainer::specialItemValue.Replace(
      [](int32_t id) -> std::optional<float> { return id == kBoost ? std::optional(50.0f) : std::nullopt; });
  constexpr double kNow = 1.7e9;
  testing::ScopedClock clock(kNow);
  TMBClock::SetDeltaToServerTime(3600);  // the server an hour ahead of the device
  products_[0].coolTime = 600;
  TMBLocalization::SetTable({{"RemainTimeOverMin", "{0}m"}});
  const struct {
    const char* name;
    double expire;
    const char* shown;
  } cases[] = {{"running", kNow + 3600 + 60, "5m"},
               {"ended this second", kNow + 3600, "10m"},
               {"ended by the server, not by the device", kNow + 60, "10m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    farm_->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
    farm_->derivedProperty->buffContainer.AddBuff(
        {kBoost, TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER, c.expire});
    ASSERT_TRUE(floor_->ShowProduction(page_, nullptr, farm_, 1, nullptr));
    const TMBKilnUIShopFloor::Card* card = CardOfRow(0);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->time.get(), nullptr);
    EXPECT_EQ(card->time->text(), c.shown);
  }
}

}  // namespace
}  // namespace tmb::windows_test
