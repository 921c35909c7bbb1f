// A special item's buff in the running client: the sample orchard works under a magic gear, so an
// indicator stands beside it with the gear's icon; a tap on the icon opens the tooltip with the
// gear's effect and the time left on the server's clock, a second tap closes it, and once both
// clocks pass the gear's end the indicator goes, and with it a tooltip left open.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/road/local_peers.h"
#include "data/state/house_records.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/navigation.h"
#include "ui/hud/special_item_indicator.h"
#include "world/furniture/farm.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kGearedOrchard = 611;
constexpr int32_t kMagicGear = 11000002;

TMBFurnitureFarm* GearedFarm() {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? dynamic_cast<TMBFurnitureFarm*>(fc->GetFurniture(kGearedOrchard, FURNITURE_TYPE_FARM))
            : nullptr;
}

TMBControllerSpecialItemIndicators* BuffIndicators() {
  return engine::Runtime::Current()->FindObjectOfType<TMBControllerSpecialItemIndicators>();
}

// The sprites of the indicator's shown slots.
std::vector<std::string> ShownSlots(TMBUISpecialItemIndicator* indicator) {
  std::vector<std::string> shown;
  if (indicator)
    for (auto& slot : indicator->sprites)
      if (slot.get() && slot->object().active_in_hierarchy()) shown.push_back(slot->spriteName);
  return shown;
}

TEST_F(RunningClient, AMagicGearOnAFarmShowsBesideItAndItsTooltipTellsTheTimeLeftUntilItEnds) {
  RunningDriver run;
  TestClock clock;
  TMBFurnitureFarm* farm = nullptr;
  TMBUISpecialItemIndicator* indicator = nullptr;
  nlohmann::json sent, afterEnd;
  std::vector<TMBSpecialItemBuffInfo> held;
  std::vector<std::string> slots;
  std::string description, timeLeft;
  bool closed = false, visibleOnScreen = false, tooltipAfterEnd = true;

  run.Add("the orchard is built", [&](int) {
    farm = GearedFarm();
    return farm && farm->derivedProperty;
  });
  run.Add("an indicator stands beside it", [&](int) {
    TMBControllerSpecialItemIndicators* c = BuffIndicators();
    indicator = c ? c->IndicatorOf(farm->object_ptr()) : nullptr;
    slots = ShownSlots(indicator);
    if (slots.empty()) return false;
    auto* nav = indicator->GetComponent<TMBKilnUINavigation>();
    visibleOnScreen = nav && nav->Visible();
    held = farm->derivedProperty->buffContainer.GetBuffs();
    sent = nlohmann::json::parse(peers_->GameFarm(kGearedOrchard));
    return visibleOnScreen;
  });
  auto tapIcon = [&](int frame) {
    return run.Since(frame) > 2 && PressButton(&indicator->sprites.front()->object());
  };
  run.Add("a tap on the gear's icon", tapIcon);
  run.Add("the tooltip tells the gear", [&](int frame) {
    TMBControllerSpecialItemIndicators* c = BuffIndicators();
    if (!c->TooltipShown()) {
      // A tap the interface did not take yet: the player taps again after a while.
      if (run.Since(frame) % 120 == 119) PressButton(&indicator->sprites.front()->object());
      return false;
    }
    TMBUISpecialItemTooltip* tip = c->Tooltip();
    description = tip->descLabel->Text();
    timeLeft = tip->remainTimeLabel->Text();
    return true;
  });
  run.Add("a second tap", tapIcon);
  run.Add("closes it", [&](int) {
    closed = !BuffIndicators()->TooltipShown();
    return closed;
  });
  run.Add("a third tap opens it again", [&](int frame) {
    if (BuffIndicators()->TooltipShown()) return true;
    if (run.Since(frame) % 120 == 3) PressButton(&indicator->sprites.front()->object());
    return false;
  });
  run.Add("both clocks pass the gear's two hours", [&](int) {
    clock.Advance(*peers_, 7200);
    return true;
  });
  run.Add("the indicator goes", [&](int) {
    if (BuffIndicators()->IndicatorOf(farm->object_ptr())) return false;
    tooltipAfterEnd = BuffIndicators()->TooltipShown();
    afterEnd = nlohmann::json::parse(peers_->GameFarm(kGearedOrchard));
    return true;
  });
  run.onTimeout = [&] {
    return std::string("farm ") + (farm ? "built" : "missing") + ", indicator " +
           (indicator ? "made" : "none") + ", buffs held " +
           std::to_string(farm && farm->derivedProperty ? farm->derivedProperty->buffContainer.Count() : 0);
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(run.failed, "") << "stopped waiting at this step";

  // What the server sent is what the client holds: the gear, ending two hours after the server's start.
  ASSERT_EQ(sent["buffs"].size(), 1u) << sent.dump();
  EXPECT_EQ(sent["buffs"][0]["itemid"], kMagicGear);
  EXPECT_EQ(sent["buffs"][0]["bufftype"], TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].itemId, kMagicGear);
  EXPECT_DOUBLE_EQ(held[0].expireTime, sent["buffs"][0]["expire_time"].get<double>());
  EXPECT_EQ(slots, (std::vector<std::string>{"Icon_MagicGear"}));
  EXPECT_TRUE(visibleOnScreen);
  // Table value 25.5; less than two hours are left on the server's clock, however far the device's is.
  EXPECT_EQ(description, "농장 생산 시간 25.5% 단축");
  EXPECT_EQ(timeLeft.rfind("남은 시간 1시간 ", 0), 0u) << timeLeft;
  EXPECT_TRUE(closed);
  EXPECT_FALSE(tooltipAfterEnd) << "the tooltip of an ended gear goes with its indicator";
  EXPECT_GT(afterEnd["now"].get<double>(), sent["buffs"][0]["expire_time"].get<double>()) << afterEnd.dump();
}

}  // namespace
}  // namespace tmb::app::testing
