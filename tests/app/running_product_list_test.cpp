// The farm's product list through the running client against the loopback game server: a slot of the
// orchard's menu opens the list of its products; an apple, whose price the player has, goes to the
// slot; a fruit tart, which costs more money than the player has and takes strawberries the player
// lacks, opens the window of what is missing, which lists both, and its strawberry shortcut leads to
// the orchard that grows them.

#include <string>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/need_ingredient_window.h"
#include "features/shops/product_list_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/running_driver.h"
#include "tests/app/running_shops.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "world/furniture/farm.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kListOrchard = 611;
constexpr int32_t kListApple = 2000001, kFruitTart = 2000009;

// Null for a missing menu, an index past the end or an empty entry, so a step can poll it each
// frame until the button exists. The index counts from 0 while the test reads farm slots from 1:
// button 0 belongs to GetSlot(1).
TMBUIFarmSlotButton* ListSlotButton(TMBUIFarmMenu* menu, size_t i) {
  if (!menu || i >= menu->slotButtons.size() || !menu->slotButtons[i]) return nullptr;
  return menu->slotButtons[i]->GetComponent<TMBUIFarmSlotButton>();
}

TMBUIFSWindowProductList* ShownProductList() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowProductList>();
  return w && w->object().active_in_hierarchy() ? w : nullptr;
}

// A window that is already closing counts as gone, so the shortcut step does not wait for its
// object to be deactivated.
TMBUIWindowNeedIngredient* ShownNeeds() {
  for (auto* w : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowNeedIngredient>(false))
    if (w->object().active_in_hierarchy() && !w->Closing()) return w;
  return nullptr;
}

// Looks the list and card up afresh on each call and returns false while either is absent or the
// press is not taken, which makes the calling step try again on the next frame.
bool PressProduct(int32_t itemId) {
  TMBUIFSWindowProductList* list = ShownProductList();
  const TMBKilnUIShopFloor::Card* card =
      list && list->Catalog() ? list->Catalog()->CardOfProduct(itemId) : nullptr;
  return card && PressShown(card->button.get());
}

TEST_F(RunningShops, AProductLackingMoneyAndAnIngredientListsBothAndItsShortcutLeadsToTheFarm) {
  RunningDriver run;
  TMBFurnitureFarm* farm = nullptr;
  bool appleWaits = false, listClosedAfterApple = false, tartLeftTheSlot = false,
       listClosedByShortcut = false;
  bool orchardMenuShown = false;
  size_t entries = 0;
  std::string moneyEntry, ingredientEntry;
  // Starts at a value the final check rejects, so the expected 0 can come from the last step alone
  // and not from a run that stopped early.
  size_t workRequests = 99;
  // farm is still null here and the later steps read it through their captures, so the steps added
  // by this call have to come before them.
  AddHarvestThenMenu(run, farm, kListOrchard);
  run.Add("the first slot opens the product list", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    TMBUIFarmSlotButton* slot = ListSlotButton(menu, 0);
    if (!slot || run.Since(frame) < 3) return false;
    return PressButton(slot->SlotButton.get());
  });
  run.Add("the apple's card", [&](int) { return PressProduct(kListApple); });
  run.Add("the apple waits in the slot", [&](int) {
    appleWaits = farm->GetSlot(1) && farm->GetSlot(1)->IsWaitingWork();
    // Sampled on the same frame the apple is first seen waiting, so the list has to be closed by
    // then for the check to hold.
    listClosedAfterApple = ShownProductList() == nullptr;
    return appleWaits;
  });
  run.Add("the next slot opens the list again", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    TMBUIFarmSlotButton* slot = ListSlotButton(menu, 1);
    // Tested before the slot, so the step ends once the list is up, whatever the menu shows.
    if (ShownProductList()) return true;
    // Presses when Since gives 3, 23, 43 and so on: a press that had no effect is repeated, with
    // time between for the list to appear.
    if (!slot || run.Since(frame) < 3 || run.Since(frame) % 20 != 3) return false;
    PressButton(slot->SlotButton.get());
    return false;
  });
  run.Add("the fruit tart's card", [&](int) { return PressProduct(kFruitTart); });
  run.Add("what is missing", [&](int frame) {
    TMBUIWindowNeedIngredient* w = ShownNeeds();
    if (!w || run.Since(frame) < 2) return false;
    entries = w->EntryCount();
    // Entry 0 is the money and entry 1 the strawberries. A missing name becomes an empty string,
    // which fails the comparison after the run instead of crashing inside it.
    moneyEntry = w->Name(0) ? w->Name(0)->text() : "";
    ingredientEntry = w->Name(1) ? w->Name(1)->text() : "";
    // Also true when slot 2 does not exist, since either case means the tart is not waiting there.
    tartLeftTheSlot = !(farm->GetSlot(2) && farm->GetSlot(2)->IsWaitingWork());
    return PressShown(w->Shortcut(1));
  });
  run.Add("the shortcut leads to the orchard", [&](int frame) {
    if (ShownNeeds() || ShownProductList() || run.Since(frame) < 2) return false;
    listClosedByShortcut = true;
    TMBUIFarmMenu* menu = ShownFarmMenu();
    orchardMenuShown = menu != nullptr;
    workRequests = peers_->GameRequests(msgid::M_ReqWorkFarm).size();
    return orchardMenuShown;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(appleWaits) << "a product the player can pay for goes to the slot";
  EXPECT_TRUE(listClosedAfterApple);
  ASSERT_EQ(entries, 2u) << "the money, then the strawberries";
  EXPECT_EQ(moneyEntry, "5,000 골드");
  EXPECT_EQ(ingredientEntry, "딸기");
  EXPECT_TRUE(tartLeftTheSlot) << "a product whose needs are not met never reaches the farm";
  EXPECT_TRUE(listClosedByShortcut);
  EXPECT_TRUE(orchardMenuShown) << "the strawberries grow in the orchard";
  // The apple is still waiting in its slot at this point, so even the accepted product has sent no
  // work request.
  EXPECT_EQ(workRequests, 0u) << "nothing was started";
}

}  // namespace
}  // namespace tmb::app::testing
