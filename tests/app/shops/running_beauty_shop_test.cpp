// The beauty shop in the running client against the loopback game server: with the shop open to the
// player, a tap on its building opens it on the first cat and the head tab; the player changes the cat
// and the tab, tries on a head, a front piece above the level and a back decoration (the preview turns
// round for it and back), drags the preview round, and buys: one request with four pairs, the untouched
// face with shop id 0; the server's reply dresses the cat and sets the balances. A crown dearer than the
// gems left asks to go to the gem page; a hat whose sale ends while it waits in the basket is named in
// the alert and nothing is sent; Reset gives the cat its own look back; the quest shortcuts select a
// tab, a cat and an item's row. A purchase the server refuses leaves Buy on for the basket held.

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/subscriptions.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/buildings/building_views.h"
#include "features/cat_screens/cat_rotators.h"
#include "features/quests/shortcut.h"
#include "features/shops/beauty_shop.h"
#include "platform/analytics.h"
#include "protocol/cat.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/tables.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace beauty_run {

// This is the cat's cuid, the id that the container lookup, the server's record and the request's
// Cguid take. The quest shortcut names the same kind of cat by catId instead, so its "5" and this
// 902 are not interchangeable.
constexpr int64_t kCheese = 902;
// These are item ids, not shop ids. The purchase request carries both: the ribbon 1006601 goes out
// under shop id 6601 and the wings 1006604 under 6604.
constexpr int32_t kRibbon = 1006601, kTie = 1006603, kWings = 1006604, kStraw = 1006606, kCrown = 1006609;
// Neither id is among the expected rows. The row lists are compared whole and in order, so an
// extra row for one of these would fail the comparison.
constexpr int32_t kUnsold = 1006608, kAutumnScarf = 1006607;

// Gives null both when no window exists and when it is there but inactive. The steps look it up
// afresh on each pass instead of keeping the pointer, since the window comes and goes during a
// run.
TMBUIFSWindowBeautyShop* BeautyShown() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowBeautyShop>();
  return w && w->object().active_in_hierarchy() ? w : nullptr;
}

// A missing window or row gives false, which a step passes on as its own result, so the press is
// tried again on a later frame.
bool PressRow(TMBUIFSWindowBeautyShop* w, int32_t itemId) {
  engine::SceneObject* row = w ? w->Row(itemId) : nullptr;
  return row && PressShown(row->GetComponent<engine::ui::Button>());
}

// The result is the building's Normal object, and it counts as found when that object is active.
// The house steps wait on this before a tap is tried.
engine::SceneObject* BeautyBuilding() {
  for (TMBViewBaseBuilding* v : engine::Runtime::Current()->FindObjectsOfType<TMBViewBaseBuilding>())
    if (v->type == TMBViewBaseBuilding::Types::BeautyShop && v->Normal() &&
        v->Normal()->active_in_hierarchy())
      return v->Normal();
  return nullptr;
}

// A tap on the building, tried again from a fresh look when something stood in the way.
bool TapBeauty(RunningDriver& run, int frame, int& downAt) {
  // downAt belongs to the caller and keeps its value between frames. The tap counts as done when
  // the shop is up, not when the touch has been sent.
  return TapBuildingUntil(run, frame, downAt, BeautyBuilding(), BeautyShown() != nullptr);
}

// With several windows of type W active, the first one the search returns is taken. Inactive ones
// are skipped, so a closed alert is not mistaken for a new one.
template <class W>
W* Shown() {
  for (auto* q : engine::Runtime::Current()->FindObjectsOfType<W>(false))
    if (q->object().active_in_hierarchy()) return q;
  return nullptr;
}

// Cuts the prefix off by length and reads the rest as a number: "BeautyItem1006601" with
// "BeautyItem" gives 1006601. The prefix itself is not compared, and a name with no number after
// it makes std::stoi throw.
std::vector<int32_t> RowIds(const std::vector<engine::SceneObject*>& rows, const std::string& prefix) {
  std::vector<int32_t> ids;
  for (engine::SceneObject* r : rows) ids.push_back(std::stoi(r->name().substr(prefix.size())));
  return ids;
}

// Gives -1 when there is no preview to measure. That value passes neither check made on it: it is
// not equal to 0, and it lies 181 degrees from 180.
float PreviewYaw(TMBUIFSWindowBeautyShop* w) {
  engine::SceneObject* t = w && w->Rotator() ? w->Rotator()->targetObj.get() : nullptr;
  return t ? t->transform().local_euler_angles().y : -1;
}

// What a message shows, as the player reads it: without its markup.
std::string Plain(const std::string& shown) {
  std::string plain;
  // The order of the three tests in the loop drops both brackets: '<' sets the flag before the
  // character would be added, and '>' clears it after. "<b>Hat</b>" becomes "Hat", and an unclosed
  // '<' drops everything after it.
  bool inTag = false;
  for (char c : shown) {
    if (c == '<') inTag = true;
    if (!inTag) plain += c;
    if (c == '>') inTag = false;
  }
  return plain;
}

// An alert shown: its text as the player reads it (the lines the window broke at spaces joined), and
// its OK pressed. False while none is up to take.
bool TakeAlert(std::string* alert) {
  TMBUIWindowNotify* n = Shown<TMBUIWindowNotify>();
  // An alert whose OK cannot be pressed yet counts as not there, so the caller waits. The caller's
  // string is left untouched until the alert can really be taken.
  if (!n || !n->ConfirmControl() || !n->ConfirmControl()->interactable()) return false;
  *alert = n->Body() ? Plain(n->Body()->text()) : "";
  std::replace(alert->begin(), alert->end(), '\n', ' ');
  n->ConfirmControl()->Press();
  return true;
}

// Keeps a list and not a flag, so that a second event or a wrong money type would show up in the
// comparison with {2}.
struct BoothAsked : TMBSubscriber {
  std::vector<int32_t> pages;
  void Asked(TMBCashShopData_MoneyType type) { pages.push_back(static_cast<int32_t>(type)); }
};

// The steps run over many frames and write what they see into the locals below by reference. The
// expectations come after the run has returned, when the window and the client's state can no
// longer be asked.
TEST_F(RunningClient, TheBeautyShopDressesACatWithOneRequestThatTheServerCharges) {
  RunningDriver run(60 * kFramesASecond);
  ASSERT_EQ(peers_->SetGameFlags("TSRB"), "TSRB");
  TestClock clock;
  BoothAsked booth;
  // Declared after booth, so it is destroyed before the subscriber that it refers to.
  TMBSubscriptions subscriptions;
  int downAt = -1;
  std::string firstName, secondName, moneyTotal, cashTotal, wingsPrice, question, alert;
  std::vector<int32_t> headRows, frontRows, basketAtBuy;
  bool headBadgeSelected = false, faceBadge = false, buyOffAtOpen = true, buyOffAfterReply = false;
  bool resetRestored = false, resetOffAfter = true, backTurned = false, frontTurned = false;
  float yawBefore = 0, yawAfter = 0;
  int32_t totalMoney = 0, totalCash = 0, moneyBefore = 0, clientMoney = 0, clientCash = 0;
  // Indexed by part: 0 head, 1 face, 2 front, 3 back. The tabs use the same numbers, and the
  // request's four pairs are compared in this order.
  std::array<int32_t, 4> ownBefore{}, wornAfter{};
  size_t sentBeforeAlert = 0;
  // The tabs start at -1 because 0 is a real tab. A shortcut step that was never reached then
  // cannot look like a selected head tab.
  int shortcutTab = -1, tabAfterCode11 = -1, shortcutCat = 0;
  bool shortcutRow = false, exchangeOpened = false, buyOnAfterAlert = false;
  nlohmann::json onServer;

  run.Add("the own house stands", [&](int) {
    if (!house::CurrentTree() || !house::IsMyScene() || !BeautyBuilding()) return false;
    // Registers once the house stands, well before the gem question is answered. Without a router
    // the step still passes, but the page list stays empty and its expectation fails.
    if (TMBGlobalEventRouter* r = GlobalRouter())
      subscriptions.On(r->evt_GotoExchangeBoothConfirmed, &booth, &BoothAsked::Asked);
    return true;
  });
  run.Add("a tap on the beauty shop's building opens it",
          [&](int frame) { return TapBeauty(run, frame, downAt); });
  // If the press on the next-cat control does not go through, the step runs again and takes the
  // same readings anew. Nothing has changed by then, so the repeated readings agree.
  run.Add("it shows the first cat and the heads on sale", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w || !w->SelectedCat() || w->Rows().empty() || !w->PreviewRecord()) return false;
    firstName = w->NameLabel()->text();
    headRows = RowIds(w->Rows(), "BeautyItem");
    headBadgeSelected = w->TabBadge(0);
    faceBadge = w->TabBadge(1);
    buyOffAtOpen = !w->BuyControl()->interactable();
    return PressShown(w->NextCatControl());
  });
  run.Add("the next cat; the player tries the ribbon on", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    // Waiting for the cuid shows that the change of cat has arrived. Pressing the row earlier
    // would put the ribbon on the first cat.
    if (!w || !w->SelectedCat() || w->SelectedCat()->cuid != kCheese) return false;
    secondName = w->NameLabel()->text();
    // Read from the selected cat's record and not from the preview, so these stay the cat's own
    // parts whatever is tried on later. The request and the final look are checked against them.
    for (int32_t part = 0; part < 4; ++part)
      ownBefore[static_cast<size_t>(part)] = w->SelectedCat()->GetDecoItemId(part);
    return PressRow(w, kRibbon);
  });
  run.Add("the front tab; the tie above the level", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    // Each trying-on is confirmed at the start of the step that follows it: the ribbon must be in
    // the preview's head slot before the tab is changed.
    if (!w || w->PreviewRecord()->GetDecoItemId(0) != kRibbon) return false;
    // Presses the tab but still returns false, so the step runs again. On a later pass the tab is
    // selected, this line is skipped and the rows read below are those of the front tab.
    if (w->SelectedTabIndex != 2) return PressShown(w->TabButton(2)) && false;
    frontRows = RowIds(w->Rows(), "BeautyItem");
    frontTurned = PreviewYaw(w) == 0;
    return PressRow(w, kTie);
  });
  run.Add("the back tab; the wings turn the preview round", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w || w->PreviewRecord()->GetDecoItemId(2) != kTie) return false;
    if (w->SelectedTabIndex != 3) return PressShown(w->TabButton(3)) && false;
    return PressRow(w, kWings);
  });
  run.Add("the player drags across the preview", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w || w->PreviewRecord()->GetDecoItemId(3) != kWings) return false;
    // Taken before the finger goes down, because the drag changes the yaw. Half a degree of
    // tolerance allows for rounding in the rotation, so 179.8 passes and 179 does not.
    backTurned = std::abs(PreviewYaw(w) - 180) < 0.5f;
    yawBefore = PreviewYaw(w);
    // The finger id 6 has to be the same in the begin, the moves and the end, or the moves would
    // not belong to this touch.
    engine::Input::TouchBegin(6, ScreenCentre(w->CatTexture()->object()));
    return true;
  });
  // Four moves, one per step, put the finger 30, 60, 90 and 120 to the right of the centre. The
  // step number is captured by value, as the loop has long ended when the lambdas run.
  for (int step = 1; step <= 4; ++step)
    run.Add("dragging", [&, step](int) {
      TMBUIFSWindowBeautyShop* w = BeautyShown();
      if (!w) return false;
      const engine::Vector2 c = ScreenCentre(w->CatTexture()->object());
      engine::Input::TouchMove(6, {c.x + 30.0f * step, c.y});
      return true;
    });
  run.Add("the preview turned; buy", [&](int) {
    engine::Input::TouchEnd(6);
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w) return false;
    // The yaw, totals, basket and balance are read before Buy is pressed, since the server's reply
    // changes the basket and the balance.
    yawAfter = PreviewYaw(w);
    moneyTotal = w->TotalMoneyLabel()->text();
    cashTotal = w->TotalCashLabel()->text();
    totalMoney = w->TotalGameMoney();
    totalCash = w->TotalCash();
    basketAtBuy = RowIds(w->BasketRows(), "Preview");
    // Looks for the basket row named "Preview1006604". Without that row or its Price label the
    // text stays empty, and the comparison with "8" and the currency fails.
    for (engine::SceneObject* r : w->BasketRows())
      if (r->name() == "Preview" + std::to_string(kWings))
        if (auto* t =
                r->FindChild("Price") ? r->FindChild("Price")->GetComponent<engine::ui::Text>() : nullptr)
          wingsPrice = t->text();
    moneyBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    return PressShown(w->BuyControl());
  });
  run.Add("the server's reply dresses the cat", [&](int) {
    TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
    TMBCatPropertyPtr cat = cats ? cats->GetCatProperty(kCheese) : nullptr;
    // Both bought parts are awaited in the client's cat container, which shows that the reply has
    // been applied. The balances and the server's record are read after that.
    if (!cat || cat->GetDecoItemId(0) != kRibbon || cat->GetDecoItemId(3) != kWings) return false;
    for (int32_t part = 0; part < 4; ++part) wornAfter[static_cast<size_t>(part)] = cat->GetDecoItemId(part);
    onServer = nlohmann::json::parse(peers_->GameCat(kCheese));
    clientMoney = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    clientCash = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w) return false;
    buyOffAfterReply = !w->BuyControl()->interactable();
    // The back tab is still selected from the wings, so the head tab must come first. The extra
    // pass repeats the readings above, which no purchase has changed in between.
    if (w->SelectedTabIndex != 0) return PressShown(w->TabButton(0)) && false;
    return PressRow(w, kCrown);
  });
  run.Add("too few gems for the crown: the question", [&](int frame) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    // A gem total of zero means the crown has not reached the basket yet. The wings' 8 gems are
    // gone from it, as they have been bought.
    if (!w || w->TotalCash() == 0) return false;
    // Buy is pressed on the single frame where Since gives 1, not on every frame spent waiting.
    // The trailing false keeps the step going until the question is up.
    if (!Shown<TMBUIWindowOKCancel>()) return run.Since(frame) == 1 && PressShown(w->BuyControl()) && false;
    TMBUIWindowOKCancel* q = Shown<TMBUIWindowOKCancel>();
    if (!q->ConfirmControl() || !q->ConfirmControl()->interactable()) return false;
    question = q->Body() ? Plain(q->Body()->text()) : "";
    q->ConfirmControl()->Press();
    return true;
  });
  run.Add("the exchange center opens; the player closes it", [&](int) {
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    const auto* active = windows ? windows->ActiveWindowInfo() : nullptr;
    if (!active || active->type != TMBControllerFullScreenWindow::Types::ExchangeCenter) return false;
    exchangeOpened = true;
    return windows->Close(TMBControllerFullScreenWindow::Types::ExchangeCenter);
  });
  run.Add("the straw hat, whose sale then ends; buy", [&](int frame) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    const auto* active = windows ? windows->ActiveWindowInfo() : nullptr;
    // Waits until the question is gone and the beauty shop is the active window again. Being shown
    // is not enough, as the exchange center was opened over it.
    if (!w || Shown<TMBUIWindowOKCancel>() || !active ||
        active->type != TMBControllerFullScreenWindow::Types::BeautyShop)
      return false;
    // The straw hat goes into the same head slot as the crown, so it replaces the crown in the
    // preview and the basket.
    if (w->PreviewRecord()->GetDecoItemId(0) != kStraw) return PressRow(w, kStraw) && false;
    if (run.Since(frame) < 3) return false;
    // The hat must be in the basket before the clock moves 7200 seconds on. Moved earlier, the
    // sale would be over before the hat was tried on, and the alert at purchase would not be
    // exercised.
    clock.Advance(*peers_, 2 * 3600);
    // Counted just before the press. One here and one after the run together show that the press
    // with the ended sale sent no request.
    sentBeforeAlert = peers_->GameRequests(msgid::M_ReqEquipCatDecoItem).size();
    return PressShown(w->BuyControl());
  });
  run.Add("the alert names the hat; reset", [&](int) {
    if (!TakeAlert(&alert)) return false;
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w) return false;
    buyOnAfterAlert = w->BuyControl()->interactable();
    return PressShown(w->ResetControl());
  });
  run.Add("the cat's own look is back; the shortcuts", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    // Reset has to be judged with the alert gone. The look compared against is what the selected
    // cat's record holds now, after the purchase, and not the look it had when the shop was
    // opened.
    if (!w || Shown<TMBUIWindowNotify>()) return false;
    resetRestored = w->PreviewRecord()->IsEqualDecoProperty(*w->SelectedCat());
    resetOffAfter = !w->ResetControl()->interactable();
    TMBUIShortCut* shortcut = TMBUIShortCut::instance();
    if (!shortcut) return false;
    // One call selects the back tab, the cat whose catId is 5 and the wings' row. The results are
    // read right after it in the same frame, so the shortcut has to take effect at once.
    shortcut->Execute(TMBShortCut::Types::BeautyShop, std::vector<std::string>{std::to_string(kWings), "5"});
    shortcutTab = w->SelectedTabIndex;
    shortcutCat = w->SelectedCat() ? w->SelectedCat()->catId : 0;
    shortcutRow = w->LocateShortcutItem(kWings, false) != nullptr;
    shortcut->Execute(TMBShortCut::Types::BeautyShopTab, "1");
    tabAfterCode11 = w->SelectedTabIndex;
    w->CloseControl()->Press();
    return true;
  });
  run.Add("the shop closes", [&](int) { return !BeautyShown(); });
  // The marketing side's count, read while the game runs: the SDK goes with it.
  long gemDecoCounts = -1;
  // An event is counted when both its kind and its name match, so the ribbon, which was paid for
  // with money, must leave no such entry.
  run.Add("the purchases counted", [&](int) {
    const auto& events = platform::Analytics::Instance()->Events();
    gemDecoCounts =
        std::count(events.begin(), events.end(),
                   platform::Analytics::Event{platform::Analytics::Kind::Retention, "cashCatDecoPurchased"});
    return true;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  EXPECT_EQ(report.popups,
            (std::vector<std::string>{TMBLocalization::Get("@GlobalPopupTitle") + " / " + alert}))
      << "the ended sale's alert alone";
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(firstName, "나비");
  EXPECT_EQ(secondName, "치즈");
  // New first, then by level and shop id; the unsold crown is not offered.
  EXPECT_EQ(headRows, (std::vector<int32_t>{kRibbon, 1000001, 1000005, kStraw, kCrown}));
  EXPECT_EQ(frontRows, (std::vector<int32_t>{kTie, 1000003}))
      << "the scarf whose sale ended is not offered, nor is " << kAutumnScarf;
  (void)kUnsold;
  EXPECT_TRUE(headBadgeSelected) << "the selected tab's badge is its Selected/New one";
  EXPECT_TRUE(faceBadge);
  EXPECT_TRUE(buyOffAtOpen);
  EXPECT_TRUE(frontTurned);
  EXPECT_TRUE(backTurned) << "a back decoration turns the preview round";
  EXPECT_GT(std::abs(yawAfter - yawBefore), 1.0f) << yawBefore << " -> " << yawAfter;
  // The tie is above level 10: in the basket, neither counted nor bought.
  EXPECT_EQ(basketAtBuy, (std::vector<int32_t>{kRibbon, kTie, kWings}));
  EXPECT_EQ(wingsPrice, "8" + TMBLocalization::Get("@CashCurrencyCode"));
  EXPECT_EQ(totalMoney, 400) << "500 less 두리's 20 per cent";
  EXPECT_EQ(totalCash, 8);
  EXPECT_EQ(moneyTotal, "400" + TMBLocalization::Get("@CurrencyCode"));
  EXPECT_EQ(cashTotal, "8" + TMBLocalization::Get("@CashCurrencyCode"));

  const auto bodies = peers_->GameRequests(msgid::M_ReqEquipCatDecoItem);
  ASSERT_EQ(bodies.size(), 1u) << "one purchase; the ended sale sent nothing";
  EXPECT_EQ(sentBeforeAlert, 1u);
  MsgPtr<M_ReqEquipCatDecoItem> req = M_ReqEquipCatDecoItem::ParseFrom(std::span<const uint8_t>(bodies[0]));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->Cguid(), kCheese);
  // The tie was tried on but is above the level, so the front pair carries shop id 0 and the cat's
  // own front item. The face goes out the same way, and just the head and back have real shop ids.
  EXPECT_EQ((std::vector<int32_t>{req->HeadShopid(), req->Head(), req->FaceShopid(), req->Face(),
                                  req->FrontShopid(), req->Front(), req->BackShopid(), req->Back()}),
            (std::vector<int32_t>{6601, kRibbon, 0, ownBefore[1], 0, ownBefore[2], 6604, kWings}));
  EXPECT_EQ(wornAfter, (std::array<int32_t, 4>{kRibbon, ownBefore[1], ownBefore[2], kWings}));
  ASSERT_TRUE(onServer.contains("player")) << onServer.dump();
  // Two checks in a row: the server took exactly 400, and the client's balance equals the
  // server's. A client that merely subtracted a wrong price itself would fail the second.
  EXPECT_EQ(onServer["player"]["money"].get<int32_t>(), moneyBefore - 400);
  EXPECT_EQ(clientMoney, onServer["player"]["money"].get<int32_t>());
  EXPECT_EQ(clientCash, onServer["player"]["cash"].get<int32_t>());
  EXPECT_TRUE(buyOffAfterReply) << "only the tie, above the level, is left in the basket";
  // Of the two bought, the wings were paid for with gems: counted for the marketing side, once.
  EXPECT_EQ(gemDecoCounts, 1);

  EXPECT_EQ(question, TMBLocalization::Get("@AskGoToExchangeBoothGemVersion"));
  EXPECT_EQ(booth.pages, (std::vector<int32_t>{2})) << "the gem page";
  EXPECT_TRUE(exchangeOpened);
  // The name is given with its Korean topic particle attached, which is how it stands in the
  // finished sentence.
  EXPECT_EQ(alert, TMBLocalizedFormat("@BeautyShop_NotSaleAlert", "밀짚모자는"));
  EXPECT_TRUE(buyOnAfterAlert) << "nothing went out: the basket may still be bought";
  EXPECT_TRUE(resetRestored);
  EXPECT_TRUE(resetOffAfter);
  EXPECT_EQ(shortcutTab, 3);
  EXPECT_EQ(shortcutCat, 5);
  EXPECT_TRUE(shortcutRow);
  EXPECT_EQ(tabAfterCode11, 1);
}

// A basket is priced in 64 bits: two parts whose gems together pass what 32 bits hold total the most
// they carry, never a wrapped, negative sum the player would seem to afford.
TEST_F(RunningClient, ABasketDearerThan32BitsHoldTotalsTheMostTheyCarry) {
  RunningDriver run(30 * kFramesASecond);
  ASSERT_EQ(peers_->SetGameFlags("TSRB"), "TSRB");
  int downAt = -1;
  int32_t totalCash = 0;
  std::string cashTotal;
  // The crown's and the wings' rows priced dear while the shop shows, as a synced table may price
  // them; their own prices come back before the shop closes.
  std::vector<std::pair<TMBShopData*, int32_t>> repriced;
  // Puts back each saved price through its row pointer. It may run more than once, as it writes
  // the same saved values each time.
  auto restore = [&] {
    for (auto& [row, price] : repriced) row->buy_price = price;
  };
  run.Add("the own house stands", [&](int) {
    if (!house::CurrentTree() || !house::IsMyScene() || !BeautyBuilding()) return false;
    // Finds the gem rows of the two items. The step ends right after this loop, so it runs once; a
    // second pass would save the raised price as the original one.
    for (const auto& row : world::Shops().Datas())
      if (row && (row->itemid == kCrown || row->itemid == kWings) && row->buy_type == 2) {
        repriced.emplace_back(row.get(), row->buy_price);
        // Each price fits in 32 bits, but the two add up to 3,000,000,000, above the limit of
        // 2,147,483,647. A wrapped sum would be -1,294,967,296.
        row->buy_price = 1'500'000'000;
      }
    return true;
  });
  run.Add("a tap on the beauty shop's building opens it",
          [&](int frame) { return TapBeauty(run, frame, downAt); });
  run.Add("the player tries the crown on", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w || !w->SelectedCat() || w->Rows().empty() || !w->PreviewRecord()) return false;
    return PressRow(w, kCrown);
  });
  run.Add("and the wings", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    // The crown sits in slot 0 and the wings go into slot 3, so neither replaces the other and
    // both count towards the total.
    if (!w || w->PreviewRecord()->GetDecoItemId(0) != kCrown) return false;
    if (w->SelectedTabIndex != 3) return PressShown(w->TabButton(3)) && false;
    return PressRow(w, kWings);
  });
  run.Add("the basket's total", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w || w->PreviewRecord()->GetDecoItemId(3) != kWings) return false;
    totalCash = w->TotalCash();
    cashTotal = w->TotalCashLabel() ? w->TotalCashLabel()->text() : "";
    // The total and its label are read first. After that the table gets its own prices back, since
    // its rows are shared with the rest of the client.
    restore();
    w->CloseControl()->Press();
    return true;
  });
  run.Add("the shop closes", [&](int) { return !BeautyShown(); });
  // A run that gets stuck never reaches the step that restores the prices, so the timeout does it
  // and returns the text that names the wait.
  run.onTimeout = [&] {
    restore();
    return std::string("the basket of the crown and the wings");
  };
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  // Both prices must really have been raised. With one row missing, the total would be
  // 1,500,000,000 and would prove nothing about overflow.
  EXPECT_EQ(repriced.size(), 2u);
  EXPECT_EQ(totalCash, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(cashTotal.find('-'), std::string::npos) << cashTotal;
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqEquipCatDecoItem).empty()) << "nothing was bought";
}

// Piles of one decoration held past 32 bits in all are at its pile limit, as one pile of it would be.
TEST_F(RunningClient, PilesOfADecorationPast32BitsInAllAreAtItsPileLimit) {
  RunningDriver run(30 * kFramesASecond);
  ASSERT_EQ(peers_->SetGameFlags("TSRB"), "TSRB");
  int downAt = -1;
  size_t sentBefore = 0;
  std::string alert;
  // The ribbon's row given a pile limit, as a synced table may give it, until the shop closes.
  TMBItemMetaDataBase* row = nullptr;
  int32_t pileLimit = 0;
  // The row is null until the house stands, so a run that times out before that has nothing to put
  // back.
  auto restore = [&] {
    if (row) row->pileCntMax = pileLimit;
  };
  run.Add("the own house stands; two ribbon piles held", [&](int) {
    if (!house::CurrentTree() || !house::IsMyScene() || !BeautyBuilding()) return false;
    // The table hands out a const row. The cast lets the test change the limit in the very row the
    // shop reads, which is why it has to be restored.
    row = const_cast<TMBItemMetaDataBase*>(world::Items().GetData(kRibbon));
    if (!row) return false;
    pileLimit = std::exchange(row->pileCntMax, 5);
    TMBGlobalInventory* inventory = TMBGameContextBinder::instance()->inventory();
    // Two ids make two separate piles of 2,147,483,647 and 2. Their sum, 2,147,483,649, would wrap
    // to -2,147,483,647 in 32 bits and seem to be far below the limit of 5.
    return inventory->UpdateItem(9'100'001, kRibbon, std::numeric_limits<int32_t>::max(),
                                 ItemEvent::BuyItem) &&
           inventory->UpdateItem(9'100'002, kRibbon, 2, ItemEvent::BuyItem);
  });
  run.Add("a tap on the beauty shop's building opens it",
          [&](int frame) { return TapBeauty(run, frame, downAt); });
  run.Add("the player tries the ribbon on and buys", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (!w || !w->SelectedCat() || w->Rows().empty() || !w->PreviewRecord()) return false;
    if (w->PreviewRecord()->GetDecoItemId(0) != kRibbon) return PressRow(w, kRibbon) && false;
    sentBefore = peers_->GameRequests(msgid::M_ReqEquipCatDecoItem).size();
    return PressShown(w->BuyControl());
  });
  run.Add("the alert; the shop closes", [&](int) {
    if (!TakeAlert(&alert)) return false;
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    // The alert's text has been taken by now, so the limit of 5 is no longer needed and the row
    // gets its own back before the shop closes.
    restore();
    return w && PressShown(w->CloseControl());
  });
  run.Add("the shop is closed", [&](int) { return !BeautyShown(); });
  run.onTimeout = [&] {
    restore();
    return std::string("the ribbon held past its pile limit");
  };
  const RoadReport report = RunReadingPopups(run);
  // Covers a run that ended without reaching the restoring step or the timeout. A repeated restore
  // writes the same limit again.
  restore();
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  EXPECT_EQ(alert, TMBLocalizedFormat("@BeautyShop_MaxCountAlert", "리본 머리띠는", 5));
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqEquipCatDecoItem).size(), sentBefore) << "nothing was bought";
}

// A purchase that went out and that the server refuses bought nothing: once the refusal is told, Buy
// is on for the basket still held and a second press sends it again. Each case is one way the
// server's view differs from the client's.
TEST_F(RunningClient, APurchaseTheServerRefusesMayBeTriedAgain) {
  struct Case {
    const char* what;
    int32_t itemId;
    int32_t refusal;  // the reply's result code the failure notice names
  };
  // The order matters: the steps choose the server's change by index. The purse is not refilled
  // after the first case, so in the second the server must report the ended sale even though the
  // purse is empty too.
  const std::vector<Case> cases{
      {"the server's purse was emptied", kRibbon,
       static_cast<int32_t>(M_RpyEquipCatDecoItem::Types::Result::RESULT_FAIL_NOT_ENOUGH_MONEY)},
      {"the server's clock is past the hat's sale", kStraw,
       static_cast<int32_t>(M_RpyEquipCatDecoItem::Types::Result::RESULT_FAIL_NOT_AVAILABLE_TIME)},
  };
  RunningDriver run(60 * kFramesASecond);
  ASSERT_EQ(peers_->SetGameFlags("TSRB"), "TSRB");
  int downAt = -1;
  struct Seen {
    bool offWhileOut = false, onAfterRefusal = false;
    size_t sent = 0;
    std::vector<std::string> notices;
  };
  // Sized before the run, so the references the steps take to its elements stay valid.
  std::vector<Seen> seen(cases.size());
  run.Add("the own house stands",
          [&](int) { return house::CurrentTree() && house::IsMyScene() && BeautyBuilding() != nullptr; });
  run.Add("a tap on the beauty shop's building opens it",
          [&](int frame) { return TapBeauty(run, frame, downAt); });
  for (size_t i = 0; i < cases.size(); ++i) {
    run.Add("the case's item tried on and bought", [&, i](int) {
      const Case& c = cases[i];
      Seen& s = seen[i];
      TMBUIFSWindowBeautyShop* w = BeautyShown();
      if (!w || !w->SelectedCat() || w->Rows().empty() || !w->PreviewRecord()) return false;
      if (w->PreviewRecord()->GetDecoItemId(0) != c.itemId) return PressRow(w, c.itemId) && false;
      // Changes the purse on the server alone. The client still believes it can pay, so it leaves
      // Buy on and sends the request. A result other than 0 stops the run, because the refusal
      // would then never come.
      if (i == 0 && peers_->SetGamePurse(0, 0) != 0) run.Stop("the server kept its purse");
      // Moves the game server's clock and leaves the client's where it is. To the client the hat
      // is still on sale, so the request goes out instead of the client's own alert.
      if (i == 1) peers_->AdvanceGameClock(2 * 3600);
      if (!PressShown(w->BuyControl())) return false;
      // Read in the same frame as the press, before a reply could turn Buy on again.
      s.offWhileOut = !w->BuyControl()->interactable();
      return true;
    });
    // The first round takes the refusal and presses Buy again; the second takes the refusal of
    // that retry and presses Reset, leaving a clean preview for the next case.
    for (int press = 0; press < 2; ++press)
      run.Add("the refusal told", [&, i, press](int frame) {
        Seen& s = seen[i];
        std::string notice;
        if (!TakeAlert(&notice)) {
          // Ten seconds' worth of frames without an alert stops the run with its own message
          // instead of using up the whole time allowed.
          if (run.Since(frame) > 10 * kFramesASecond) run.Stop("no refusal was told");
          return false;
        }
        s.notices.push_back(notice);
        TMBUIFSWindowBeautyShop* w = BeautyShown();
        if (!w) return false;
        if (press == 1) return PressShown(w->ResetControl());
        s.onAfterRefusal = w->BuyControl()->interactable();
        if (!s.onAfterRefusal) run.Stop("Buy stayed off after the refusal");
        return PressShown(w->BuyControl());
      });
    run.Add("the cat's own look is back; the requests counted", [&, i](int) {
      TMBUIFSWindowBeautyShop* w = BeautyShown();
      if (!w || Shown<TMBUIWindowNotify>() || !w->PreviewRecord()->IsEqualDecoProperty(*w->SelectedCat()))
        return false;
      // The count runs over the whole test and is not reset between cases: 2 after the first case
      // and 4 after the second, hence the 2 * (i + 1) expected below.
      seen[i].sent = peers_->GameRequests(msgid::M_ReqEquipCatDecoItem).size();
      return true;
    });
  }
  run.Add("the shop closes", [&](int) {
    TMBUIFSWindowBeautyShop* w = BeautyShown();
    if (w) w->CloseControl()->Press();
    // Close is pressed on each frame that still finds the window, and the step ends on the first
    // frame that does not.
    return !w;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(seen[i].offWhileOut) << "off while the purchase was on its way";
    EXPECT_TRUE(seen[i].onAfterRefusal) << "nothing was bought: the basket may be bought again";
    EXPECT_EQ(seen[i].sent, 2 * (i + 1)) << "the second press went out too";
    // The expected notice is built from the reply's message id and the case's result code, then
    // stripped of markup and line breaks just as TakeAlert does it. A refusal for another reason
    // would give a different text.
    std::string told = Plain(
        TMBFormat(TMBLocalization::Get("@CommonFail2"), msgid::M_RpyEquipCatDecoItem, cases[i].refusal));
    std::replace(told.begin(), told.end(), '\n', ' ');
    EXPECT_EQ(seen[i].notices, (std::vector<std::string>{told, told})) << "each refusal told once";
  }
}

}  // namespace beauty_run
}  // namespace tmb::app::testing
