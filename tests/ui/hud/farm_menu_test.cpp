// The farm menu's slot buttons: the remaining time as they show it, and their looks by farm kind. The
// gem price of finishing the ticked slots now, as the menu shows it and the finish asks for it.

#include "ui/hud/farm_menu.h"

#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/ok_procedure.h"
#include "data/state/house_records.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/farm_controllers.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/timed_work.h"
#include "world/furniture/farm.h"

namespace tmb {
void InstallPlayerStateSeams();
}

namespace tmb::hud_test {
namespace {

TEST(FarmSlotButton, TheRemainingTimeShowsHoursFromOneHourOn) {
  struct Case {
    int64_t seconds;
    const char* shown;
  };
  const Case cases[] = {{59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}, {3725, "01:02:05"},
                        {0, "00:00"},  {-5, "00:00"},   {90000, "01:00:00"}};
  for (const Case& c : cases)
    EXPECT_EQ(TMBUIFarmSlotButton::MakeTimeStringSimple(c.seconds), c.shown) << c.seconds;
}

TEST(FarmSlotButton, EachFarmKindHasItsSpritesAndTint) {
  using T = TMBUIFarmSlotButton::FarmType;
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::FlowerPot), "Bot_Farm01");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::Fishing), "Bot_Farm02");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::FirePot), "Bot_Farm03");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(T::MagicPot), "Bot_Farm04");
  EXPECT_STREQ(TMBUIFarmSlotButton::SpriteBase(static_cast<T>(9)), "Bot_Farm01");
  const engine::Color fishing = TMBUIFarmSlotButton::BackgroundTint(T::Fishing);
  EXPECT_NEAR(fishing.r * 255, 204, 1e-3);
  EXPECT_NEAR(fishing.g * 255, 245, 1e-3);
  EXPECT_NEAR(fishing.b * 255, 255, 1e-3);
  EXPECT_EQ(fishing.a, 1);
}

struct FinishPrompts : TMBSubscriber {
  std::vector<std::string> messages;
  void On(const std::string&, const std::string& message, const std::shared_ptr<TMBUIOKProcedure>&,
          TMBUIWindowOKCancel_AutoCloseTag, const std::any&, bool) {
    messages.push_back(message);
  }
};

// A farm of ticked slots counting down, its slot menu's controller and the menu's panel.
class FarmFinishNow : public HudTest {
 protected:
  void SetUp() override {
    InstallPlayerStateSeams();
    HudTest::SetUp();
    TMBClock::SetSystemTimeSource([] { return kNow; });
    TMBLocalization::SetTable({{"ImmediateDone", "{0} gems?"}});
    product_.itemId = 4100001;
    product_.coolTime = 1;
    engine::SceneObject* o = rt_->CreateObject("Field");
    farm_ = o->AddComponent<TMBFurnitureFarm>();
    farm_->property = std::make_shared<TMBFurnitureProperty>();
    farm_->property->type = FURNITURE_TYPE_FARM;
    farm_->property->fguid = 5;
    controller_ = rt_->CreateObject("Controller")->AddComponent<TMBControllerUIFarmSlotMenu>();
    controller_->farm = farm_;
    menu_ = rt_->CreateObject("FarmMenu")->AddComponent<TMBUIFarmMenu>();
    router_->evt_OKCancelPopupShow.Register({&prompts_, &FinishPrompts::On});
  }
  void TearDown() override {
    router_->evt_OKCancelPopupShow.UnRegister({&prompts_, &FinishPrompts::On});
    TMBClock::Reset();
    HudTest::TearDown();
  }
  void Slot(int32_t remain) {
    auto* s = rt_->CreateObject("Slot", &farm_->object())->AddComponent<TMBFurnitureFarmSlot>();
    s->index = static_cast<int32_t>(farm_->slots.size());
    s->ownerFarm = farm_;
    s->product = &product_;
    s->rewardStatus = FarmRewardStatus::InCoolTime;
    s->isSelected = true;
    s->worker = std::make_shared<TMBSpendingTimeWorkUntil>();
    s->worker->until = static_cast<int32_t>(kNow) + remain;
    farm_->slots.push_back(s);
  }

  static constexpr double kNow = 1700000000;
  TMBProductMetaData product_;
  TMBFurnitureFarm* farm_ = nullptr;
  TMBControllerUIFarmSlotMenu* controller_ = nullptr;
  TMBUIFarmMenu* menu_ = nullptr;
  FinishPrompts prompts_;
};

// Each slot's price is its share of the time left of the product's price; the sum of slots near 32 bits
// is held to them, so a player without the gems is sent to the booth, never asked for a wrapped total.
TEST_F(FarmFinishNow, TheTotalOfTheTickedSlotsIsHeldTo32Bits) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t sellPrice;
    std::vector<int32_t> remains;
    int32_t total;
    const char* prompt;
  };
  const Case cases[] = {
      {"small", 1000, {50, 120}, 170, "170 gems?"},
      {"two near the most", 4000, {400000000, 400000000}, most, "@AskGoToExchangeBoothGemVersion"},
      {"one past the most", most, {1000000}, most, "@AskGoToExchangeBoothGemVersion"},
  };
  TMBGlobalBinder::instance()->UserInfo()->MyInfo.SetCash(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TMBFurnitureFarmSlot* s : farm_->slots) s->object().Destroy();
    farm_->slots.clear();
    prompts_.messages.clear();
    product_.sellPrice = c.sellPrice;
    for (int32_t r : c.remains) Slot(r);
    menu_->set_slots(&farm_->slots);
    EXPECT_EQ(menu_->TickedGemTotal(), c.total);
    controller_->OnClickImmediateDone();
    EXPECT_EQ(prompts_.messages, std::vector<std::string>{c.prompt});
  }
}

}  // namespace
}  // namespace tmb::hud_test
