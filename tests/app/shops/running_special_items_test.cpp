// The special items through the running client against the loopback game server: a boost bought from
// the shop's special tab through its purchase window, whose notice leads to the inventory's special
// page, then used from there on a chosen cat through the target window, which asks first; the server
// takes one from the pile and the cat carries the boost.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/inventory_window.h"
#include "features/shops/purchase_confirm_windows.h"
#include "features/shops/shop_floor.h"
#include "features/shops/special_item_windows.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/touch.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kShopCatBoost = 11000001;  // shop row 39, 5 gems; the sample player holds one (pile 704)
constexpr int32_t kCatBoostShopId = 39, kCatBoostGems = 5;
constexpr int64_t kHeldBoostPile = 704, kBoostedMomo = 903, kStoredDoori = 905;

// Missing inventory and missing item both read as 0, so a used-up pile gives the same answer
// whether or not its entry remains.
int32_t HeldBoosts() {
  TMBGlobalInventory* inv = TMBGameContextBinder::instance()->inventory();
  const TMBInventoryItem* i = inv ? inv->GetItemUsingItemId(kShopCatBoost) : nullptr;
  return i ? i->cnt : 0;
}

// The server's count for one pile, looked up by the pile's iguid and not by item. A pile that
// isn't listed counts as 0.
int32_t ServerPile(const nlohmann::json& house, int64_t iguid) {
  for (const auto& p : house["piles"])
    if (p["iguid"] == iguid) return p["cnt"];
  return 0;
}

TEST_F(RunningShops, ABoostBoughtInTheShopIsUsedFromTheInventoryOnTheChosenCat) {
  RunningDriver run;
  int32_t cashBefore = 0, cashAfterBuying = 0, heldBefore = 0, heldAfterBuying = 0, heldAfterUse = 0;
  std::string costShown, abilityShown, noticeShown, countOnCard;
  int inventoryTab = -1;
  // storedListed starts true because it is expected to end false: only the step that goes through
  // the cat rows can clear it.
  bool storedListed = true, askedFirst = false, nothingUsedBeforeOk = false;
  size_t catRows = 0;
  std::vector<MsgPtr<M_ReqUseItem>> uses;
  nlohmann::json house;
  auto cash = [] { return TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash(); };
  AddShopOpened(run);
  run.Add("the special tab, the boost's card", [&](int) {
    TMBUIFSWindowInteriorShop* w = ShopShown();
    if (!w || !w->Catalog()) return false;
    // Presses the tab but reports not done, so the boost's card is looked for only after tab 3 has
    // become active.
    if (w->ActiveTab() != 3) return PressShown(w->TabButton(3)) && false;
    const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kShopCatBoost);
    if (!card) return false;
    // Gems and held boosts are noted just before the press. If the press doesn't succeed they are
    // simply taken again on the next try.
    cashBefore = cash();
    heldBefore = HeldBoosts();
    return PressShown(card->button.get());
  });
  run.Add("the purchase window shows the boost and buys it", [&](int) {
    auto* w = WindowShown<TMBUIWindowSpecialItemPurchaseConfirm>();
    if (!w || !w->CanBuy()) return false;
    costShown = w->CostLabel() ? w->CostLabel()->text() : "";
    abilityShown = w->AbilityLabel() ? w->AbilityLabel()->text() : "";
    return PressShown(w->ConfirmControl());
  });
  run.Add("the server sells it", [&](int) {
    // Waits for exactly one more than before. A purchase that gave two would stall here and be
    // reported as this step's failure.
    if (HeldBoosts() != heldBefore + 1) return false;
    heldAfterBuying = HeldBoosts();
    cashAfterBuying = cash();
    return true;
  });
  run.Add("the purchase notice names the boost; its OK opens the inventory's special page", [&](int) {
    auto* w = WindowShown<TMBUIWindowBuySucceeded>();
    if (!w || !w->Body()) return false;
    noticeShown = w->Body()->text();
    return PressShown(w->ConfirmControl());
  });
  run.Add("the boost's use button on the special page", [&](int) {
    TMBUIFSWindowInventory* w = InventoryShown();
    if (!w) return false;
    // No step presses an inventory tab. The tab found here is the one the notice's OK chose, which
    // is what the check after the run is about.
    inventoryTab = w->SelectedTabIndex();
    const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kShopCatBoost);
    if (!card) return false;
    countOnCard = card->inventoryCount ? card->inventoryCount->text() : "";
    return PressShown(card->action.get());
  });
  run.Add("모모's row", [&](int) {
    auto* w = WindowShown<TMBUIWindowSpecialItemTargetSelect>();
    if (!w || !w->CatListShown() || w->Rows().empty()) return false;
    catRows = w->Rows().size();
    const TMBUIWindowSpecialItemTargetSelect::Row* momo = nullptr;
    // Cleared and gathered anew on each try. The loop has no early exit once the wanted cat is
    // found, because the stored cat could be listed after it.
    storedListed = false;
    for (const auto& r : w->Rows()) {
      storedListed = storedListed || r.guid == kStoredDoori;
      if (r.guid == kBoostedMomo) momo = &r;
    }
    // momo points into the window's rows, so it is used at once and not kept for another frame. If
    // the cat isn't listed the step goes on waiting.
    return momo && PressShown(momo->select.get());
  });
  run.Add("the question, then OK", [&](int frame) {
    TMBUIWindowOKCancel* q = WindowShown<TMBUIWindowOKCancel>();
    if (!q || run.Since(frame) < 2 || !q->ConfirmControl()) return false;
    askedFirst = true;
    // Looked at before OK is pressed, the last moment at which no use request may have gone out.
    nothingUsedBeforeOk = peers_->GameRequests(msgid::M_ReqUseItem).empty();
    return PressShown(q->ConfirmControl());
  });
  run.Add("the server puts the boost on the cat", [&](int) {
    // The step runs again on each frame until the boost arrives, and it reads all requests each
    // time. Without clearing, one request seen on three frames would be counted as three.
    uses.clear();
    for (const auto& body : peers_->GameRequests(msgid::M_ReqUseItem))
      uses.push_back(M_ReqUseItem::ParseFrom(std::span<const uint8_t>(body)));
    TMBCatPropertyPtr momo = TMBGameContextBinder::instance()->catContainer()->GetCatProperty(kBoostedMomo);
    // The request shows that the client asked, the buff on the cat that the answer was applied.
    // Only with both is the count after use worth reading.
    if (uses.empty() || !momo || momo->buffContainer.GetBuffs().empty()) return false;
    heldAfterUse = HeldBoosts();
    house = nlohmann::json::parse(peers_->GameHouse());
    return true;
  });
  // This runner is used because the popups it gathers in the report are needed below for the
  // message to the player.
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(costShown, "5 보석") << "the row's gem price";
  EXPECT_EQ(abilityShown, "고양이 경험치 10% 증가");
  EXPECT_EQ(heldAfterBuying, heldBefore + 1);
  EXPECT_NE(noticeShown.find("경험치 부스터"), std::string::npos) << noticeShown;
  EXPECT_EQ(inventoryTab, TMBUIWindowBuySucceeded::kSpecialTab);
  // The sample player holds one boost, so buying makes two and the card should read x2; after one
  // use a single boost is left.
  EXPECT_EQ(countOnCard, "x" + std::to_string(heldAfterBuying))
      << "the inventory's card holds the bought one";
  EXPECT_EQ(cashAfterBuying, cashBefore - kCatBoostGems) << "the server's balance";
  EXPECT_FALSE(storedListed) << "a stored cat takes no boost";
  EXPECT_EQ(catRows, 4u) << "the four cats in the house";
  EXPECT_TRUE(askedFirst && nothingUsedBeforeOk) << "the player confirms before anything goes out";
  ASSERT_EQ(uses.size(), 1u);
  // The use draws on the pile the player had before buying. As that pile must later match the
  // client's total, the bought boost has joined it: 1 + 1 - 1 = 1.
  EXPECT_EQ(uses[0]->Iguid(), kHeldBoostPile);
  EXPECT_EQ(uses[0]->Cguid(), kBoostedMomo);
  EXPECT_EQ(uses[0]->Fguid(), 0);
  EXPECT_EQ(heldAfterUse, heldAfterBuying - 1) << "one boost used";
  EXPECT_EQ(ServerPile(house, kHeldBoostPile), heldAfterUse) << "the server holds as many";
  // Other popups may appear during the run, so one that contains the sentence naming both the cat
  // and the boost is enough.
  EXPECT_TRUE(std::any_of(report.popups.begin(), report.popups.end(), [](const std::string& p) {
    return p.find("모모에게 경험치 부스터를 사용했어요") != std::string::npos;
  })) << "the player is told";
  const nlohmann::json bought = LastEntries(house, msgid::M_ReqBuyItem);
  ASSERT_TRUE(bought.is_array() && !bought.empty());
  // The first field is the shop row, 39, not the boost's item id.
  EXPECT_EQ(bought[0][0], kCatBoostShopId) << "the boost's shop row";
}

}  // namespace
}  // namespace tmb::app::testing
