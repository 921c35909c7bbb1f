// The farm's product list through the running client against the loopback game server: a slot of the
// orchard's menu opens the list of its products; an apple, whose price the player has, goes to the
// slot; a fruit tart, which costs more money than the player has and takes strawberries the player
// lacks, opens the window of what is missing, which lists both, and its strawberry shortcut leads to
// the orchard that grows them.

#include <string>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/need_ingredient_window.h"
#include "features/shops/product_list_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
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

// Button positions count from 0 while the farm's slots count from 1: pressing button 0 below is
// checked on farm->GetSlot(1), and button 1 belongs to GetSlot(2). A missing menu, a position past
// the end and an empty entry all give null, which the steps take as not ready yet.
TMBUIFarmSlotButton* ListSlotButton(TMBUIFarmMenu* menu, size_t i) {
  if (!menu || i >= menu->slotButtons.size() || !menu->slotButtons[i]) return nullptr;
  return menu->slotButtons[i]->GetComponent<TMBUIFarmSlotButton>();
}

// Null means either that no list exists or that it is inactive in the hierarchy, so the same call
// serves to wait for the list and to prove it has gone.
TMBUIFSWindowProductList* ShownProductList() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowProductList>();
  return w && w->object().active_in_hierarchy() ? w : nullptr;
}

// A window that is still active but already closing is passed over, so the shortcut step counts it
// as gone as soon as Closing() turns true.
TMBUIWindowNeedIngredient* ShownNeeds() {
  for (auto* w : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowNeedIngredient>(false))
    if (w->object().active_in_hierarchy() && !w->Closing()) return w;
  return nullptr;
}

// False covers every stage at which the card can't be pressed yet: no list on screen, no catalogue
// in it, no card for the product, or a button that PressShown doesn't press. The step that returns
// it is simply tried again on a later frame.
bool PressProduct(int32_t itemId) {
  TMBUIFSWindowProductList* list = ShownProductList();
  const TMBKilnUIShopFloor::Card* card =
      list && list->Catalog() ? list->Catalog()->CardOfProduct(itemId) : nullptr;
  return card && PressShown(card->button.get());
}

TEST_F(RunningShops, AProductLackingMoneyAndAnIngredientListsBothAndItsShortcutLeadsToTheFarm) {
  // The steps added below capture these locals by reference and run only inside Run, so the locals
  // have to stay in scope until Run has returned.
  RunningDriver run;
  TMBFurnitureFarm* farm = nullptr;
  bool appleWaits = false, listClosedAfterApple = false, tartLeftTheSlot = false,
       listClosedByShortcut = false;
  bool orchardMenuShown = false;
  size_t entries = 0;
  std::string moneyEntry, ingredientEntry;
  // Starts at a count the final check rejects, so a run that stops before the last step can't pass
  // the expectation of 0 requests by default.
  size_t workRequests = 99;
  // farm is still null at this point. The later steps call farm->GetSlot without a null check, so
  // they depend on the steps added here having set it first.
  AddHarvestThenMenu(run, farm, kListOrchard);
  run.Add("the first slot opens the product list", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    TMBUIFarmSlotButton* slot = ListSlotButton(menu, 0);
    // The press is held back until Since reaches 3, even if the slot's button is found earlier.
    if (!slot || run.Since(frame) < 3) return false;
    return PressButton(slot->SlotButton.get());
  });
  run.Add("the apple's card", [&](int) { return PressProduct(kListApple); });
  run.Add("the apple waits in the slot", [&](int) {
    // The list was opened from button 0, so the apple is looked for in slot 1. GetSlot is tested
    // first because it may give null.
    appleWaits = farm->GetSlot(1) && farm->GetSlot(1)->IsWaitingWork();
    // Taken again on each try, so the value that stays is the one from the frame in which the
    // apple was found waiting. The step doesn't wait for the list to close: a list left open fails
    // its own expectation instead of stalling the run here.
    listClosedAfterApple = ShownProductList() == nullptr;
    return appleWaits;
  });
  run.Add("the next slot opens the list again", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    TMBUIFarmSlotButton* slot = ListSlotButton(menu, 1);
    // Looked at before pressing, so a press made on one frame is confirmed on a later one and an
    // open list doesn't get its slot pressed again.
    if (ShownProductList()) return true;
    // Presses when Since is 3, 23, 43 and so on. A press that came too early is thus repeated,
    // with 20 frames for the list to appear in between.
    if (!slot || run.Since(frame) < 3 || run.Since(frame) % 20 != 3) return false;
    PressButton(slot->SlotButton.get());
    return false;
  });
  run.Add("the fruit tart's card", [&](int) { return PressProduct(kFruitTart); });
  run.Add("what is missing", [&](int frame) {
    TMBUIWindowNeedIngredient* w = ShownNeeds();
    if (!w || run.Since(frame) < 2) return false;
    entries = w->EntryCount();
    // A missing label becomes empty text, so the comparison after the run fails with a readable
    // message instead of the step reading through null.
    moneyEntry = w->Name(0) ? w->Name(0)->text() : "";
    ingredientEntry = w->Name(1) ? w->Name(1)->text() : "";
    // The list was opened from button 1 this time, so the tart would have gone to slot 2. This is
    // read before the shortcut is pressed, while the window of missing things is still up.
    tartLeftTheSlot = !(farm->GetSlot(2) && farm->GetSlot(2)->IsWaitingWork());
    // Entry 0 is the money and entry 1 the strawberries, so the shortcut to the orchard is the one
    // at 1.
    return PressShown(w->Shortcut(1));
  });
  run.Add("the shortcut leads to the orchard", [&](int frame) {
    if (ShownNeeds() || ShownProductList() || run.Since(frame) < 2) return false;
    // Reached only once both the window of missing things and the product list are gone, so the
    // flag needs no condition of its own.
    listClosedByShortcut = true;
    TMBUIFarmMenu* menu = ShownFarmMenu();
    orchardMenuShown = menu != nullptr;
    // Counted over the whole run up to this frame, so it covers the apple put in slot 1 as well as
    // the refused tart.
    workRequests = peers_->GameRequests(msgid::M_ReqWorkFarm).size();
    return orchardMenuShown;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  // run.failed holds the name of the step that was never completed, and is empty when the whole
  // road was walked.
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(appleWaits) << "a product the player can pay for goes to the slot";
  EXPECT_TRUE(listClosedAfterApple);
  // The entry texts mean something only if there are exactly two entries, so a different count
  // ends the test here.
  ASSERT_EQ(entries, 2u) << "the money, then the strawberries";
  // The entry names the full price. With the purse of 3,100 that the next test mentions, a
  // shortfall would read 1,900 instead.
  EXPECT_EQ(moneyEntry, "5,000 골드");
  EXPECT_EQ(ingredientEntry, "딸기");
  EXPECT_TRUE(tartLeftTheSlot) << "a product whose needs are not met never reaches the farm";
  EXPECT_TRUE(listClosedByShortcut);
  EXPECT_TRUE(orchardMenuShown) << "the strawberries grow in the orchard";
  EXPECT_EQ(workRequests, 0u) << "nothing was started";
}

// What the orchard's cards show as the player reads them: the apple's work time shortened by the
// boost working on the orchard, its price and how many are held; the fruit tart's ingredient and
// money, both more than the player has, in the colour of a shortage, its sale price above the strip.
TEST_F(RunningShops, TheOrchardsProductCardsShowTheBoostedTimeAndWhatThePlayerLacks) {
  RunningDriver run;
  TMBFurnitureFarm* farm = nullptr;
  std::string appleTime, applePriceCaption, applePrice, appleOwned, tartIngredient, tartMoney, appleMoney;
  engine::Color tartIngredientColor, tartMoneyColor, appleMoneyColor;
  // Each flag starts at the opposite of what is expected, which is why tartOnTop alone starts
  // true. A step that never ran can't satisfy the checks.
  bool appleStripShown = false, tartStripShown = false, appleOnTop = false, tartOnTop = true;
  AddHarvestThenMenu(run, farm, kListOrchard);
  run.Add("the first slot opens the product list", [&](int frame) {
    TMBUIFarmSlotButton* slot = ListSlotButton(ShownFarmMenu(), 0);
    if (!slot || run.Since(frame) < 3) return false;
    return PressButton(slot->SlotButton.get());
  });
  run.Add("the player reads the apple's and the tart's cards", [&](int) {
    TMBUIFSWindowProductList* list = ShownProductList();
    TMBKilnUIShopFloor* floor = list ? list->Catalog() : nullptr;
    const TMBKilnUIShopFloor::Card* apple = floor ? floor->CardOfProduct(kListApple) : nullptr;
    const TMBKilnUIShopFloor::Card* tart = floor ? floor->CardOfProduct(kFruitTart) : nullptr;
    // Both cards must be there in the same frame, since the step reads them in one pass and is
    // then finished.
    if (!apple || !tart) return false;
    auto text = [](const engine::ObjectRef<engine::ui::Text>& t) { return t ? t->text() : std::string("?"); };
    appleTime = text(apple->time);
    applePriceCaption = text(apple->priceLabel);
    applePrice = text(apple->details);
    appleOwned = text(apple->owned);
    // A product's ingredients come before its money in recipeCosts. The apple has no ingredient,
    // so its money is at 0; the tart has strawberries at 0 and its money at 1.
    appleMoney = text(apple->recipeCosts[0].label);
    appleMoneyColor = apple->recipeCosts[0].label->color();
    appleStripShown = apple->recipeRequirements->active_self();
    // Where the sale price stands is told from its parent: under priceWithoutRequirements for the
    // apple, elsewhere for the tart.
    appleOnTop = apple->salePrice->parent() == apple->priceWithoutRequirements.get();
    tartIngredient = text(tart->recipeCosts[0].label);
    tartIngredientColor = tart->recipeCosts[0].label->color();
    tartMoney = text(tart->recipeCosts[1].label);
    tartMoneyColor = tart->recipeCosts[1].label->color();
    tartStripShown = tart->recipeRequirements->active_self();
    tartOnTop = tart->salePrice->parent() == tart->priceWithoutRequirements.get();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // The orchard's magic gear takes 25.5% off the apple's minute: 44 seconds.
  EXPECT_EQ(appleTime, TMBGlobalUtil::MakeTimeString(44));
  // 60 seconds less 25.5% is 44.7, and the card is expected to show 44, so the fraction is dropped
  // and not rounded up to 45. This second check makes sure the two times also differ as text,
  // which they would not if the format were too coarse.
  EXPECT_NE(appleTime, TMBGlobalUtil::MakeTimeString(60));
  EXPECT_EQ(applePriceCaption, "판매가");
  EXPECT_EQ(applePrice, "15 골드");
  EXPECT_EQ(appleOwned, "보유 4") << "three held and the one just harvested";
  EXPECT_EQ(appleMoney, "10 골드");
  EXPECT_EQ(appleMoneyColor, TMBGlobalUtil::DefaultLabelColor) << "the player has the apple's price";
  EXPECT_TRUE(appleStripShown);
  EXPECT_TRUE(appleOnTop) << "no ingredient: the sale price stands where the strip would";
  EXPECT_EQ(tartIngredient, "딸기");
  EXPECT_EQ(tartIngredientColor, TMBGlobalUtil::LimitLabelColor) << "no strawberries are held";
  EXPECT_EQ(tartMoney, "5,000 골드");
  EXPECT_EQ(tartMoneyColor, TMBGlobalUtil::LimitLabelColor) << "the purse holds 3,100";
  EXPECT_TRUE(tartStripShown);
  EXPECT_FALSE(tartOnTop);
}

}  // namespace
}  // namespace tmb::app::testing
