// The inventory through the running client against the loopback game server, as the player uses it:
// opened from the bottom menu, it sells two potatoes of a stack of twelve with the slider and two
// of three stored decorations, takes the server's refusal of a sale silently, and puts a stored
// appliance back into the house. The shortcuts open it (and the interior shop) on a tab and at an item. In
// the sell window of a product 나비's skill shows: a tap on its icon opens the tooltip over the window.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/shortcut.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/inventory_window.h"
#include "features/shops/sell_item_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
#include "tests/app/support/running_skill_icons.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/navigation.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/cats/cat_skill.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace inventory_run {

// The tests lean on what the server's house holds at the start: twelve potatoes in one pile, three
// of the stored decoration and at least one of the stored appliance. Changing those holdings
// breaks the counts expected below.
constexpr int32_t kPotato = 2000004, kStoredDecoration = 5000010, kStoredAppliance = 3000004;
// The guid of the pile, not an item id: a sale names the pile it takes from, so the request is
// checked against this number.
constexpr int64_t kPotatoPile = 708;

// The notice that shows, opened over whatever else shows.
TMBUIWindowNotify* NoticeShown() {
  // Null when no notice is up, and also while one is closing or has no confirm control, so a
  // non-null result is a notice the player could still answer.
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* o =
      windows ? windows->StaticInstance(TMBControllerModalWindow::Types::Notify) : nullptr;
  auto* w = o && o->active_in_hierarchy() ? o->GetComponent<TMBUIWindowNotify>() : nullptr;
  return w && !w->Closing() && w->ConfirmControl() ? w : nullptr;
}

// Zero stands for no pile at all, so a caller can wait for a number without checking for null
// first.
int32_t HeldCount(int32_t itemId) {
  const TMBInventoryItem* pile = house::Inventory()->GetItemUsingItemId(itemId);
  return pile ? pile->cnt : 0;
}

// Counts the pieces in storage under one furniture id, zero when there are none; the sale below
// takes it from 3 to 1.
int32_t StoredCount(int32_t furnitureId) {
  const TMBInventoryFurniture* f = house::Inventory()->GetFurnitrue(furnitureId);
  return f ? f->Cnt() : 0;
}

// Parses every sell request the server has received so far, anew at each call. The size therefore
// serves as a running count: 1 after the potatoes, 2 after the decorations, 3 after the refused
// sale.
std::vector<MsgPtr<M_ReqSellItem>> Sales(LocalPeers& peers) {
  std::vector<MsgPtr<M_ReqSellItem>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqSellItem))
    out.push_back(M_ReqSellItem::ParseFrom(std::span<const uint8_t>(body)));
  return out;
}

// The steps run in the order they are added, each called frame by frame until it returns true, and
// they only record what they see; the expectations follow after the run. The order matters: the
// three sales are later told apart by their index, and the refused sale needs the one decoration
// that the sale before it leaves.
TEST_F(RunningShops, TheInventorySellsFromAStackAndFromStoredPiecesAndReturnsFurnitureToTheHouse) {
  RunningDriver run;
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };
  // The flags start at the value that fails, sentBeforeConfirm at true for that reason, so a step
  // that is never reached cannot count as a success.
  bool openedOnProducts = false, openedAtAll = false, sentBeforeConfirm = true;
  int32_t productCardCount = 0, stackRows = 0;
  int decorationMost = 0, minusPresses = 0;  // the decorations' window opens at its most
  bool refusedSilently = false;
  int refusedAt = -1;
  // Client and server start at different numbers, -1 against -2, so the later comparison for
  // equality fails if the totals were never read.
  int32_t clientMoney = -1, serverMoney = -2, clientBell = -1, serverBell = -2;
  nlohmann::json pile;
  bool closedForPlacement = false, placing = false;
  TMBUIWindowSellItem* window = nullptr;

  // Describes where the run got stuck: the tab and sub tab, the rows listed, the active modal
  // window and the decorations still stored. The window and the controller may both be missing at
  // that moment, so each has a substitute text.
  run.onTimeout = [&] {
    TMBUIFSWindowInventory* w = InventoryShown();
    TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
    return std::string("inventory ") +
           (w ? std::to_string(w->SelectedTabIndex()) + "/" + std::to_string(w->SubTabIndex()) + " rows " +
                    std::to_string(w->Catalog()->ItemCount())
              : "no") +
           ", modal " + (m ? m->ActiveWindowId() : "-") + ", stored " +
           std::to_string(StoredCount(kStoredDecoration));
  };
  run.Add("the own house stands", [&](int) { return house::CurrentTree() && house::IsMyScene(); });
  run.Add("the player opens the inventory from the bottom menu",
          [&](int) { return OpenInventoryFromMenu(); });
  run.Add("it opens on the products, and the potatoes' card sells", [&](int) {
    TMBUIFSWindowInventory* w = InventoryShown();
    if (!w) return false;
    openedOnProducts = w->SelectedTabIndex() == 0;
    productCardCount = w->Catalog()->ItemCount();
    // The card may not be there on the first frames; the step then runs again, and the tab and row
    // count above are taken afresh, so the values of the last frame are the ones kept.
    const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kPotato);
    if (!card) return false;
    // The card's row carries the size of the whole stack, so twelve potatoes make one card with a
    // count of 12 and not twelve cards.
    const TMBInventoryViewData* row = w->Catalog()->RowOf(*card);
    stackRows = row ? row->cnt : 0;
    return PressShown(card->sell.get());
  });
  run.Add("the sell window offers all twelve", [&](int) {
    window = ActiveModal<TMBUIWindowSellItem>();
    if (!window || !window->Slider()) return false;
    // Both the number the window would sell and the text the player reads must say 12; checking
    // one alone would miss a label that does not follow the slider.
    openedAtAll = window->SellCnt() == 12 && window->Quantity()->text() == "12";
    return true;
  });
  run.Add("the player slides down to two and sells", [&](int) {
    window = ActiveModal<TMBUIWindowSellItem>();
    if (!window) return false;
    // One press a frame, and only a press that was taken is counted: going from 12 down to 2 makes
    // exactly 10.
    if (window->SellCnt() > 2) {
      minusPresses += PressShown(window->Minus()) ? 1 : 0;
      return false;
    }
    // Read just before the confirm button is pressed, the last moment at which the server must not
    // have received a sale yet.
    sentBeforeConfirm = !Sales(*peers_).empty();
    return PressShown(window->ConfirmControl());
  });
  run.Add("the server holds ten and the client shows its totals", [&](int) {
    // The client's own pile falling from 12 to 10 shows that the sale has been applied here; only
    // then is it fair to compare its totals with the server's.
    if (HeldCount(kPotato) != 10) return false;
    pile = nlohmann::json::parse(peers_->GamePile(kPotato));
    const auto farm = nlohmann::json::parse(peers_->GameFarm(611));
    clientMoney = user()->Money();
    serverMoney = farm.value("money", -2);
    clientBell = user()->Bell();
    serverBell = nlohmann::json::parse(peers_->GameQuests()).value("bell", -2);
    return true;
  });
  run.Add("the furniture tab's decorations: two of three sold", [&](int) {
    TMBUIFSWindowInventory* w = InventoryShown();
    window = ActiveModal<TMBUIWindowSellItem>();
    // This step serves two situations. Without a sell window it goes to the furniture tab and
    // presses the card; with one it lowers the count and confirms. The presses joined with "&&
    // false" keep the step running, so only the confirm ends it.
    if (!window) {
      if (!w || ActiveModal<TMBKilnUIMessageWindow>()) return false;
      if (w->SelectedTabIndex() != 1) return PressShown(w->TabButton(1)) && false;
      const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kStoredDecoration);
      return card && PressShown(card->sell.get()) && false;
    }
    // Noted before the minus button is pressed, since the window offers all three only until then;
    // one press brings it to 2.
    if (window->SellCnt() == 3) decorationMost = 3;
    if (window->SellCnt() > 2) return PressShown(window->Minus()) && false;
    return PressShown(window->ConfirmControl());
  });
  run.Add("one decoration stays stored", [&](int) { return StoredCount(kStoredDecoration) == 1; });
  // The end is tested first, then the opening on the step's first frame, then the confirm on later
  // frames. The sale is opened through the router's event and not by a card, because no card would
  // carry a guid unknown to the server.
  run.Add("a sale of a piece the server no longer holds is refused, silently", [&](int frame) {
    // Half a second after the refusal came: no notice, and the piece still stored.
    if (Sales(*peers_).size() == 3 && !ActiveModal<TMBUIWindowSellItem>()) {
      // The frame is kept once, so the wait is measured from the first sight of the finished sale.
      if (refusedAt < 0) refusedAt = frame;
      refusedSilently = !NoticeShown() && StoredCount(kStoredDecoration) == 1;
      // A notice or a changed count ends the step at once with the flag false, so the test fails
      // on the expectation about silence and not on a timeout. Otherwise it keeps watching for
      // more than 30 frames, as a notice could come late.
      return !refusedSilently || frame - refusedAt > 30;
    }
    if (run.Since(frame) != 1) {
      // The count of 1 matches the single guid given in the row below, so the confirm goes to that
      // window and not to one offering more.
      if (auto* w = ActiveModal<TMBUIWindowSellItem>(); w && w->SellCnt() == 1)
        PressShown(w->ConfirmControl());
      return false;
    }
    // The card the player pressed stood for a piece that is gone on the server.
    auto row = std::make_shared<TMBInventoryViewData>(kStoredDecoration);
    // The item id is a real one but the guid is not held by the server, which makes the server
    // refuse. The count has to agree with the number of guids.
    row->guids = {987654321};
    row->cnt = 1;
    TMBGlobalBinder::instance()->router()->evt_UIOpenItemSell.Fire(row);
    return false;
  });
  run.Add("the stored appliance goes back into the house", [&](int frame) {
    TMBUIFSWindowInventory* w = InventoryShown();
    // The inventory going away is the sign that the placement has begun. Deployment mode may
    // follow some frames later; after 600 frames the step ends anyway, and the expectation on
    // placing reports the failure.
    if (!w) {
      closedForPlacement = true;
      placing = TMBGlobalBinder::instance()->State()->IsDeploymentMode;
      return placing || run.Since(frame) > 600;
    }
    if (ActiveModal<TMBKilnUIMessageWindow>() || NoticeShown()) return false;
    // Sub tab 4 of tab 1 lists the appliance. The card's action button is pressed this time, not
    // its sell button.
    if (w->SubTabIndex() != 4) return PressShown(w->SubTabButton(1, 4)) && false;
    const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kStoredAppliance);
    return card && PressShown(card->action.get()) && false;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(report.popups.empty()) << report.popups.front();
  EXPECT_TRUE(openedOnProducts);
  EXPECT_EQ(productCardCount, 5) << "one row per product held";
  EXPECT_EQ(stackRows, 12);
  EXPECT_TRUE(openedAtAll) << "the window opens offering every piece";
  EXPECT_EQ(minusPresses, 10);
  EXPECT_FALSE(sentBeforeConfirm) << "nothing goes out before the player confirms";
  const auto sales = Sales(*peers_);
  // An assertion and not an expectation, because the lines below index the three sales and must
  // not run with fewer.
  ASSERT_EQ(sales.size(), 3u);
  ASSERT_EQ(sales[0]->ItemCount(), 1);
  EXPECT_EQ(sales[0]->DecorationCount(), 0);
  EXPECT_EQ(sales[0]->ItemList()[0]->Iguid(), kPotatoPile);
  EXPECT_EQ(sales[0]->ItemList()[0]->Cnt(), 2) << "one guid with the count";
  EXPECT_EQ(pile.value("cnt", -1), 10) << "the server holds ten";
  EXPECT_EQ(clientMoney, serverMoney);
  EXPECT_EQ(clientBell, serverBell) << "the potatoes' bonus is no bells; the totals still match";
  EXPECT_EQ(decorationMost, 3);
  // Stored pieces travel in the decoration list with a guid each, so selling two gives two
  // entries, while two potatoes are one entry with count 2.
  EXPECT_EQ(sales[1]->ItemCount(), 0);
  ASSERT_EQ(sales[1]->DecorationCount(), 2) << "the first two guids, each with count 1";
  EXPECT_EQ(sales[1]->DecorationList()[0]->Dguid(), 629);
  EXPECT_EQ(sales[1]->DecorationList()[1]->Dguid(), 630);
  EXPECT_TRUE(refusedSilently) << "a refused sale changes nothing and tells nothing";
  EXPECT_TRUE(closedForPlacement) << "the inventory closes for the placement";
  EXPECT_TRUE(placing) << "the appliance is placed";
}

// 나비 (in the house, level 3) sells products for 5 per cent a level more: the potatoes' sell window
// shows its icon, and a tap on the icon through the screen opens the skill's tooltip, drawn over the
// window.
TEST_F(RunningShops, TheSkillIconOfTheSellWindowOpensItsTooltipOverTheWindow) {
  // The window and indicator found in one step are used by the next, which holds because the sell
  // window stays open until the end of the run.
  RunningDriver run;
  TMBUIWindowSellItem* window = nullptr;
  TMBUICatPassiveSkillIndicator* indicator = nullptr;
  std::vector<std::string> icons;
  std::vector<PassiveType> skillsShown;
  std::string tooltipLine;
  int tooltipRows = 0, tooltipOrder = -1, windowOrder = -1;
  InterfaceTap tap{3};
  int tapAt = -1;

  // Separates the ways the icon can be missing: no window, no indicator in it, an indicator that
  // is hidden, or one without icons.
  run.onTimeout = [&] {
    auto* w = ActiveModal<TMBUIWindowSellItem>();
    TMBUICatPassiveSkillIndicator* i = w ? w->SkillIndicator() : nullptr;
    if (!i) return std::string(w ? "sell window, no indicator" : "no sell window");
    return std::string("sell window, indicator ") + (i->object().active_in_hierarchy() ? "shown" : "hidden") +
           ", " + std::to_string(i->icons.size()) + " overlay icons, " +
           std::to_string(i->canvasIcons.size()) + " slots";
  };
  // Waits for the skill as well as the house, since the icon expected in the sell window depends
  // on it; the context may not exist yet on early frames.
  run.Add("the own house stands and 나비's skill is held", [&](int) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
    TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr;
    return house::CurrentTree() && house::IsMyScene() && skills &&
           skills->IsContainPassiveSkill(PASSIVE_SELL_PRODUCT_MONEY_PER);
  });
  run.Add("the player opens the inventory from the bottom menu",
          [&](int) { return OpenInventoryFromMenu(); });
  run.Add("the potatoes' card sells", [&](int) {
    TMBUIFSWindowInventory* w = InventoryShown();
    const TMBKilnUIShopFloor::Card* card = w ? w->Catalog()->CardOf(kPotato) : nullptr;
    return card && PressShown(card->sell.get());
  });
  run.Add("the sell window shows 나비's icon", [&](int frame) {
    window = ActiveModal<TMBUIWindowSellItem>();
    indicator = window && !window->Closing() ? window->SkillIndicator() : nullptr;
    if (!indicator || !indicator->object().active_in_hierarchy() || run.Since(frame) < 3) return false;
    icons = ShownSkillIcons(*indicator);
    if (icons.empty()) return false;  // the icons' atlas is still on its way
    // An unset list becomes an empty one, which then fails the comparison with the window's price
    // skills.
    skillsShown = indicator->passiveTypes.value_or(std::vector<PassiveType>{});
    return true;
  });
  // A tap the window did not take yet is tried again a while later.
  run.Add("a tap on the icon opens the skill's tooltip", [&](int frame) {
    auto* skill = engine::Runtime::Current()->FindObjectOfType<TMBControllerCatSkill>();
    // A tap lasts several frames. While the finger is down the frame belongs to the tap alone,
    // which is carried on without a target before anything else is looked at.
    if (tap.down) {
      tap.On(nullptr);
      return false;
    }
    // A tooltip counts only after a tap was made here, so one that was already showing cannot pass
    // for the result.
    if (skill && skill->TooltipShown() && tapAt >= 0) {
      auto* tip = skill->Tooltip()->GetComponent<TMBUICatPassiveSkillTooltip>();
      if (!tip || !tip->navigation || !tip->navigation->Visible()) return false;
      tooltipRows = 0;
      for (auto& row : tip->tooltipItems)
        if (row && row->isSetInfo) {
          ++tooltipRows;
          tooltipLine = row->descLabel ? row->descLabel->Text() : "";
        }
      // Both canvases are measured in the same frame, so the two orders can be compared.
      tooltipOrder = CanvasOrder(tip->navigation->CanvasRect());
      auto* w = ActiveModal<TMBUIWindowSellItem>();
      windowOrder = w ? CanvasOrder(w->CanvasRect()) : -1;
      return true;
    }
    engine::ui::Image* icon = indicator ? FirstIconShown(*indicator) : nullptr;
    // More than 60 frames must pass between taps: after one at frame 100 the next can come at
    // frame 161, which leaves the tooltip time to appear.
    if (icon && run.Since(frame) > 2 && (tapAt < 0 || frame - tapAt > 60)) {
      tap.On(&icon->object());
      tapAt = frame;
    }
    return false;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(skillsShown, TMBUIWindowSellItem::PriceSkills());
  EXPECT_EQ(icons, (std::vector<std::string>{"cat_icon_01"})) << "나비's icon only";
  EXPECT_EQ(tooltipRows, 1) << "나비's skill";
  EXPECT_NE(tooltipLine.find("15"), std::string::npos) << "5 per cent at each of 3 levels: " << tooltipLine;
  EXPECT_GT(tooltipOrder, windowOrder) << "the tooltip is drawn over the window, not under its card";
}

// Three shortcuts are tried one after another in the same house. Each is fired on the first frame
// of its step only, as the step is called again every frame while the window opens, and the
// inventory is closed in between so the next one starts without it.
TEST_F(RunningShops, ShortcutsOpenTheInventoryAndTheShopOnATabAndAtAnItem) {
  RunningDriver run;
  bool themesIdleOnly = false, handOnAppliance = false, shopAtCeiling = false;
  int shopTab = -1;
  // Looked up at each use, since the instance may still be null when the steps are added; the
  // first step waits for it.
  auto shortcut = [] { return TMBUIShortCut::instance(); };
  run.Add("the own house stands",
          [&](int) { return house::CurrentTree() && house::IsMyScene() && shortcut(); });
  run.Add("a shortcut opens the inventory on the roofs of the themes", [&](int frame) {
    if (run.Since(frame) == 1)
      shortcut()->Execute(TMBShortCut::Types::InventoryTab, std::vector<std::string>{"2", "1"});
    TMBUIFSWindowInventory* w = InventoryShown();
    if (!w) return false;
    // The spare roof is listed; the roofs the rooms wear are not.
    themesIdleOnly = w->SelectedTabIndex() == 2 && w->SubTabIndex() == 1 && w->Catalog()->ItemCount() == 1 &&
                     w->Catalog()->CardOf(7000003) != nullptr;
    w->OnClickClose();
    return true;
  });
  run.Add("the cat panel's shortcut opens it at the cook's stored appliance", [&](int frame) {
    // Calls the hook of the cat panel directly, without opening the panel. Only an item id is
    // given, so the window itself has to find tab 1 and sub tab 4.
    if (run.Since(frame) == 1) TMBUICatInfoPanel::Seams::openInventoryAt(kStoredAppliance);
    TMBUIFSWindowInventory* w = InventoryShown();
    const TMBKilnUIShopFloor::Card* card = w ? w->Catalog()->CardOf(kStoredAppliance) : nullptr;
    if (!card) return false;
    // The pointer must exist on this very card and be switched on, not merely somewhere in the
    // window.
    handOnAppliance = w->SelectedTabIndex() == 1 && w->SubTabIndex() == 4 && card->tutorialPointer &&
                      card->tutorialPointer->object().active_self();
    w->OnClickClose();
    return true;
  });
  run.Add("a shortcut opens the shop at a ceiling piece", [&](int frame) {
    if (run.Since(frame) == 1) shortcut()->Execute(TMBShortCut::Types::InteriorShop, "5000002");
    auto* shop = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowInteriorShop>();
    if (!shop || !shop->object().active_in_hierarchy() || !shop->Catalog()) return false;
    shopTab = shop->ActiveTab();
    // Evaluated again each frame until the card is listed and an indicator is up, because the two
    // need not arrive together.
    shopAtCeiling = shop->Catalog()->CardOf(5000002) != nullptr && !shortcut()->Indicators().empty();
    return shopAtCeiling;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(themesIdleOnly);
  EXPECT_TRUE(handOnAppliance) << "the window marks the appliance's card itself";
  EXPECT_EQ(shopTab, 1);
  EXPECT_TRUE(shopAtCeiling) << "the card is located and pointed at";
}

}  // namespace inventory_run
}  // namespace tmb::app::testing
