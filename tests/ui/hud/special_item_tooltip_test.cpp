// The special-item tooltip: the first buff's icon, effect and time left on the server's clock; a
// record the tables lack keeps what it showed; the controller opens it where the indicator asks and
// a second touch closes it; the indicator's slots are buttons that ask for it.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/date_time.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/resources.h"
#include "hud_fixture.h"
#include "tests/paths.h"
#include "tests/support/tables.h"
#include "ui/hud/navigation.h"
#include "ui/hud/reward_effect.h"
#include "ui/hud/special_item_indicator.h"
#include "world/house/factory.h"

namespace tmb::hud_test {
namespace {

// Checks the special-item tooltip twice over: directly, by calling Show and Close on a built
// tooltip, and through touches, where an indicator's buttons ask the controller to open or close
// it. The fixture loads the sample tables, installs the factory seams and sets the device's clock
// apart from the server's, so that a countdown on the wrong clock gives a different text. The
// clock, the localization, the seams and the resource root are process-wide, so TearDown resets
// them for the tests that follow.
class SpecialItemTooltipTest : public HudTest {
 protected:
  // The device's clock reads 5000; the server's runs 1000 behind it.
  static constexpr double kDeviceNow = 5000, kServerNow = 4000;

  void SetUp() override {
    HudTest::SetUp();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
    InstallRewardFactorySeams();
    TMBLocalization::LoadTable(TMB_SOURCE_DIR "/tools/sample_data/TextTable.json");
    TMBClock::SetSystemTimeSource([] { return kDeviceNow; });
    // The delta is what is added to the device's time: 4000 - 5000 = -1000, so the server's clock
    // reads 4000 while the device's reads 5000.
    TMBClock::SetDeltaToServerTime(kServerNow - kDeviceNow);
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  }
  void TearDown() override {
    TMBClock::Reset();
    TMBLocalization::Clear();
    TMBSeamRegistry::Clear("TMBGlobalFactory.");
    HudTest::TearDown();
    engine::Resources::SetRoot({});
  }
  // The expiry is an absolute second on the server's clock, not a duration, so callers add the
  // wanted time left to kServerNow.
  static TMBSpecialItemBuffInfo Buff(int32_t itemId, int32_t type, double expire) {
    TMBSpecialItemBuffInfo b;
    b.itemId = itemId;
    b.type = type;
    b.expireTime = expire;
    return b;
  }
};

TEST_F(SpecialItemTooltipTest, ShowsTheFirstBuffsIconEffectAndTimeLeftOnTheServersClock) {
  TMBUISpecialItemTooltip* tip = TMBUISpecialItemTooltip::Build(Under(root_, "Tooltip", {0, 0, 0}));
  ASSERT_NE(tip, nullptr);
  // Hidden first, so that the check after Show({}) proves an empty list leaves the tooltip closed.
  tip->object().SetActive(false);
  tip->Show({});
  EXPECT_FALSE(tip->object().active_self()) << "an empty list shows nothing";

  // The cases run in order on one tooltip, and the last relies on the one before it. Times are cut
  // down to whole units: 3661 seconds read as one hour and one minute, the odd second dropped, and
  // 42.5 as 42 seconds. The gear ending at 5000 - 900 = 4100 has 100 seconds left on the server's
  // clock, hence 1 minute 40.
  struct Case {
    const char* name;
    std::vector<TMBSpecialItemBuffInfo> buffs;
    std::string icon, description, timeLeft;
  } cases[] = {
      {"a magic gear with an hour and a minute left",
       {Buff(11000002, 11, kServerNow + 3661), Buff(11000001, 1, kServerNow + 60)},
       "Icon_MagicGear",
       "농장 생산 시간 25.5% 단축",
       "남은 시간 1시간 1분"},
      {"a cat can ending within the minute",
       {Buff(11000001, 1, kServerNow + 42.5)},
       "Icon_CatCan",
       "고양이 경험치 10% 증가",
       "남은 시간 42초"},
      // By the device's clock it would have ended 900 seconds ago.
      {"a gear the device's clock has passed",
       {Buff(11000002, 11, kDeviceNow - 900)},
       "Icon_MagicGear",
       "농장 생산 시간 25.5% 단축",
       "남은 시간 1분 40초"},
      {"an ended one shows no time left",
       {Buff(11000001, 1, kServerNow - 5)},
       "Icon_CatCan",
       "고양이 경험치 10% 증가",
       "남은 시간 0초"},
      // The tables lack it: the tooltip shows what it showed before.
      {"an item the tables lack",
       {Buff(99999999, 11, kServerNow + 10)},
       "Icon_CatCan",
       "고양이 경험치 10% 증가",
       "남은 시간 0초"},
  };
  for (Case& c : cases) {
    std::vector<TMBSpecialItemBuffInfo*> list;
    // Show takes pointers, so the list points into the case's own buffs, which live until the test
    // ends.
    for (auto& b : c.buffs) list.push_back(&b);
    // Closed before each Show, so the active check proves that this call opened it. Closing must
    // not wipe the labels, or the case with the unknown item would find nothing kept.
    tip->Close();
    tip->Show(list);
    EXPECT_TRUE(tip->object().active_self()) << c.name;
    EXPECT_EQ(tip->iconSprite->spriteName, c.icon) << c.name;
    EXPECT_EQ(tip->descLabel->Text(), c.description) << c.name;
    EXPECT_EQ(tip->remainTimeLabel->Text(), c.timeLeft) << c.name;
  }
  tip->Close();
  EXPECT_FALSE(tip->object().active_self());
}

// Follows a touch from a slot's button to the controller, which keeps the one open or closed state
// that the indicator's buttons and the tooltip's own button both change.
TEST_F(SpecialItemTooltipTest, TheIndicatorsButtonsAskForTheTooltipAndASecondTouchClosesIt) {
  auto* controller =
      Under(root_, "Controllers", {0, 0, 0})->AddComponent<TMBControllerSpecialItemIndicators>();
  TMBUISpecialItemIndicator* indicator = TMBGlobalFactory::CreateSpecailItemIndicator();
  ASSERT_NE(indicator, nullptr);
  indicator->object().transform().SetParent(&root_->transform(), false);
  TMBKilnUINavigation* nav = indicator->EnableTouch();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(indicator->EnableTouch(), nav) << "made once";
  EXPECT_EQ(nav->controls.size(), indicator->sprites.size()) << "every slot is a button";
  Frame();

  // Controls are looked up by the scene object of their sprite, and the same control is pressed
  // throughout, so each press acts on the state the last one left.
  TMBKilnUINavigation::Control* first = nav->FindControl(&indicator->sprites.front()->object());
  ASSERT_NE(first, nullptr);
  nav->Activate(*first);
  EXPECT_EQ(controller->Tooltip(), nullptr) << "no buffs, no tooltip";

  indicator->Set({Buff(11000002, 11, kServerNow + 600)});
  nav->Activate(*first);
  ASSERT_TRUE(controller->TooltipShown());
  TMBUISpecialItemTooltip* tip = controller->Tooltip();
  EXPECT_EQ(tip->remainTimeLabel->Text(), "남은 시간 10분");
  // The tooltip is expected 10 left of and 20 below the indicator in interface units; kScale turns
  // that offset into world units before it is added to the world position.
  const engine::Vector3 asked = indicator->transform().position() + engine::Vector3(-10, -20, 0) * kScale;
  EXPECT_NEAR(tip->transform().position().x, asked.x, 1e-4f);
  EXPECT_NEAR(tip->transform().position().y, asked.y, 1e-4f);
  nav->Activate(*first);
  EXPECT_FALSE(controller->TooltipShown()) << "a second touch closes it";
  // Opened a third time so that the tooltip's own button has something to close. The pointer read
  // after the first opening is still used below, so closing has to hide the tooltip and not
  // destroy it.
  nav->Activate(*first);
  EXPECT_TRUE(controller->TooltipShown());
  // The tooltip's own button puts it away too.
  TMBKilnUINavigation* tipNav = tip->navigation.get();
  ASSERT_NE(tipNav, nullptr);
  TMBKilnUINavigation::Control* own = tipNav->FindControl(&tip->bg->object());
  ASSERT_NE(own, nullptr);
  tipNav->Activate(*own);
  EXPECT_FALSE(controller->TooltipShown());
}

}  // namespace
}  // namespace tmb::hud_test
