// The exchange center through the running client against the loopback game server and the store's
// stand-in, as the player uses it: a money shortage's shortcut opens it on the money page; a money
// offer at exactly the player's gems goes through the confirmation to one gem-priced purchase whose
// balances are the server's; a heart offer one gem above the player's gems asks to go to the gem page
// and leads there; the gem page lists this platform's packs only, with the first-purchase badges, and
// an event's badge goes within a second of its period's end on the clocks the test moves; a gem pack
// goes through the confirmation to the store, the server credits it with its bonus and sets the
// first-purchase flag, whose badges go at once; the coupon page shows the install's own identifier
// and opens the advertising SDK's coupon entry.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/exchange_center.h"
#include "features/shops/exchange_confirm.h"
#include "features/shops/need_ingredient_window.h"
#include "features/shops/product_list_window.h"
#include "features/shops/shop_floor.h"
#include "platform/advertising_sdk.h"
#include "platform/store_billing.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/startup/analytics_controller.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/furniture/farm.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kExchangeOrchard = 611;
constexpr int32_t kExchangeTart = 2000009;
constexpr int32_t kGold1000 = 12001;  // 1000 money for 10 gems
constexpr int32_t kHeart1 = 6404;     // 1 heart for 1 gem
constexpr int32_t kGems10 = 10001;    // 10 gems at the store
constexpr int32_t kEventPack = 6401;  // 20 gems, an event of 5 % until ten minutes into the sample clock

// Tells whether the press was really made. Steps return this value, so a button that is hidden or
// not yet interactable is tried again on the next frame.
bool ExchangePress(engine::ui::Button* b) {
  if (!b || !b->object().active_in_hierarchy() || !b->interactable()) return false;
  b->Press();
  return true;
}

// Takes the first object of the type that is on screen. It doesn't ask whether the window is
// closing, so callers that care check that themselves, as the shortcut's step does.
template <class W>
W* ExchangeShown() {
  for (W* w : engine::Runtime::Current()->FindObjectsOfType<W>(false))
    if (w->object().active_in_hierarchy()) return w;
  return nullptr;
}

// A window opened at once (a confirmation, a notice, a question) that shows and is not closing.
template <class W>
W* ExchangeWindow() {
  for (W* w : engine::Runtime::Current()->FindObjectsOfType<W>(false))
    if (w->object().active_in_hierarchy() && !w->Closing()) return w;
  return nullptr;
}

// True while one of the three dialogs is up and not closing. Steps that go on in the exchange
// center wait for this to be false, so that they don't act behind a dialog.
bool AnyExchangeWindow() {
  return ExchangeWindow<TMBUIWindowConfirmPurchase>() || ExchangeWindow<TMBUIWindowNotify>() ||
         ExchangeWindow<TMBUIWindowOKCancel>();
}

// Points into the client's live user info, so each read gives the current balance. The binder
// isn't checked, so call it only once the client is running.
TMBGlobalUserInfo::MyInfoProperty* ExchangeMe() {
  return &TMBGlobalBinder::instance()->UserInfo()->MyInfo;
}

// Offers without a table row are left out. A set is enough because the checks ask which offers are
// listed, not in what order.
std::set<int32_t> Listed(const TMBUIFSWindowExchangeCenter& w) {
  std::set<int32_t> ids;
  for (const auto& o : w.Offers())
    if (o.row) ids.insert(o.row->cash_shop_id);
  return ids;
}

bool Shows(const engine::ObjectRef<engine::SceneObject>& o) {
  return o && o->active_in_hierarchy();
}

// The questions put to the player, by their text keys.
struct ExchangeQuestions : TMBSubscriber {
  std::vector<std::string> keys;
  // Keeps only the key, in order of arrival, so the test can tell which questions were asked and
  // that there were no others.
  void Asked(const std::string&, const std::string& key, const std::shared_ptr<TMBUIOKProcedure>&,
             TMBUIWindowOKCancel_AutoCloseTag, const std::any&, bool) {
    keys.push_back(key);
  }
};

TEST_F(RunningClient, TheExchangeCenterSellsMoneyHeartsAndGemsAsThePlayerAsksAndTheServerAgrees) {
  // Ten gems: the money offer costs exactly that, and after it the heart offer is one gem too dear.
  ASSERT_EQ(peers_->SetGamePurse(3100, 10), 10);
  RunningDriver run;
  TestClock clock;
  ExchangeQuestions questions;
  TMBFurnitureFarm* farm = nullptr;
  int moneyPage = -1;
  std::set<int32_t> moneyOffers, gemOffers;
  std::string confirmAmount, confirmPrice, gemConfirmAmount;
  int32_t moneyAfter = -1, cashAfter = -1, heartAfter = -1;
  nlohmann::json serverAfter;
  bool succeededShown = false, questionAsked = false, gemPageAfterQuestion = false;
  // No real count comes near 99, so the later check for 1 fails if the step that sets it is never
  // reached.
  size_t buysAfterQuestion = 99;
  bool badgesOnEveryGemRow = false, bannerWithFirstBuy = false, eventBesideFirstBuy = false;
  float viewportWithBanner = 0, viewportAfterFlag = 0;
  double advancedAt = 0, lastFrameAt = 0, eventGoneAt = 0, longestFrame = 0;
  // The server's calendar in seconds, with fractions kept by dividing as double; the event's
  // waiting time is measured with it.
  auto serverSeconds = [] {
    return static_cast<double>(TMBTableEnv::ServerDateTime().ticks) / TMBTableDateTime::kTicksPerSecond;
  };
  bool eventShownAfterAdvance = false;
  bool badgesGoneWithFlag = false, bannerGoneWithFlag = false;
  int32_t cashBeforeStore = -1, cashAfterStore = -1, serverCashAfterStore = -1;
  std::string deviceShown, installId;
  bool couponDialog = false;

  auto window = [] { return ExchangeShown<TMBUIFSWindowExchangeCenter>(); };
  // Looks up the window and the offer anew at each call, since the pages change between steps.
  // False means that nothing was pressed and the step should try again.
  auto press = [&](int32_t cashShopId) {
    TMBUIFSWindowExchangeCenter* w = window();
    const TMBUIFSWindowExchangeCenter::Offer* o = w ? w->OfferOf(cashShopId) : nullptr;
    return o && ExchangePress(o->choose.get());
  };

  // Registered before any step that can raise a question, so that none is missed. `questions` is a
  // local of the test and outlives the whole run below.
  run.Add("the questions are heard", [&](int) {
    TMBGlobalBinder::instance()->router()->evt_OKCancelPopupShow.Register(
        {&questions, &ExchangeQuestions::Asked});
    return true;
  });
  AddHarvestThenMenu(run, farm, kExchangeOrchard);
  run.Add("a slot opens the product list", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    if (ExchangeShown<TMBUIFSWindowProductList>()) return true;
    // Presses at frames 3, 23, 43 and so on of the step, until the check above finds the product
    // list on screen.
    if (!menu || menu->slotButtons.empty() || !menu->slotButtons[0] || run.Since(frame) % 20 != 3)
      return false;
    if (auto* slot = menu->slotButtons[0]->GetComponent<TMBUIFarmSlotButton>())
      PressButton(slot->SlotButton.get());
    return false;
  });
  run.Add("the fruit tart, dearer than the player's money", [&](int) {
    TMBUIFSWindowProductList* list = ExchangeShown<TMBUIFSWindowProductList>();
    const TMBKilnUIShopFloor::Card* card =
        list && list->Catalog() ? list->Catalog()->CardOfProduct(kExchangeTart) : nullptr;
    return card && ExchangePress(card->button.get());
  });
  run.Add("the money's shortcut", [&](int frame) {
    TMBUIWindowNeedIngredient* w = ExchangeShown<TMBUIWindowNeedIngredient>();
    // The window must not be closing and must have been given two frames before its first
    // shortcut, the one for the missing money, is pressed.
    if (!w || w->Closing() || run.Since(frame) < 2) return false;
    return ExchangePress(w->Shortcut(0));
  });
  run.Add("the exchange center opens on the money page", [&](int) {
    TMBUIFSWindowExchangeCenter* w = window();
    // Page 0 is the gem page, so the step waits for a later one. Page 2 would end the wait too,
    // but the check for page 1 at the end would fail.
    if (!w || w->ActivePage() < 1) return false;
    moneyPage = w->ActivePage();
    moneyOffers = Listed(*w);
    return true;
  });
  run.Add("the player chooses the money offer", [&](int) { return press(kGold1000); });
  run.Add("the confirmation shows it and the player confirms", [&](int frame) {
    auto* w = ExchangeWindow<TMBUIWindowConfirmPurchase>();
    if (!w || run.Since(frame) < 3) return false;
    confirmAmount = w->AmountLabel() ? w->AmountLabel()->text() : "";
    confirmPrice = w->GemPriceLabel() ? w->GemPriceLabel()->text() : "";
    return ExchangePress(w->ConfirmControl());
  });
  // Waits for both the request at the server and a notice with a heading. The client's balances
  // and the server's house are then read in the same frame, so the two can be compared directly.
  run.Add("the server sells it and the player reads the notice", [&](int frame) {
    TMBKilnUIMessageWindow* notice = ExchangeWindow<TMBUIWindowNotify>();
    if (peers_->GameRequests(msgid::M_ReqBuyWithGem).empty() || !notice || !notice->Heading() ||
        run.Since(frame) < 2)
      return false;
    succeededShown = notice->Heading()->text() == TMBLocalization::Get("@BuyingSucceededTitle");
    moneyAfter = ExchangeMe()->Money();
    cashAfter = ExchangeMe()->Cash();
    heartAfter = ExchangeMe()->Heart();
    serverAfter = nlohmann::json::parse(peers_->GameHouse());
    return ExchangePress(notice->ConfirmControl());
  });
  run.Add("the heart page's one-heart offer", [&](int) {
    TMBUIFSWindowExchangeCenter* w = window();
    if (!w || AnyExchangeWindow()) return false;
    // Pressing the tab doesn't finish the step: `&& false` makes it come back on the next frame
    // and choose the offer once page 2 is active.
    if (w->ActivePage() != 2) return ExchangePress(w->TabButton(2)) && false;
    return press(kHeart1);
  });
  run.Add("confirmed, it asks to go to the gem page", [&](int frame) {
    auto* confirm = ExchangeWindow<TMBUIWindowConfirmPurchase>();
    // While the confirmation is up it is pressed and the step goes on; only when it has gone is
    // the question looked for. With no gems left after the money offer, the one-gem heart must end
    // in this question and not in a purchase.
    if (confirm) return run.Since(frame) > 2 && ExchangePress(confirm->ConfirmControl()) && false;
    auto* question = ExchangeWindow<TMBUIWindowOKCancel>();
    if (!question || run.Since(frame) < 3) return false;
    // Compares the whole list, so a question raised earlier, for instance by the money purchase,
    // would fail this too.
    questionAsked = questions.keys == std::vector<std::string>{"@AskGoToCashExchangeBooth"};
    return ExchangePress(question->ConfirmControl());
  });
  run.Add("the gem page, with the first-purchase badges", [&](int frame) {
    TMBUIFSWindowExchangeCenter* w = window();
    if (!w || w->ActivePage() != 0 || AnyExchangeWindow() || run.Since(frame) < 3) return false;
    gemPageAfterQuestion = true;
    // Counted after the question has been answered. It must still be 1, the money purchase, which
    // shows that the heart offer sent nothing to the server.
    buysAfterQuestion = peers_->GameRequests(msgid::M_ReqBuyWithGem).size();
    gemOffers = Listed(*w);
    // all_of is true for an empty list, so the list must also be shown not to be empty.
    badgesOnEveryGemRow =
        !w->Offers().empty() &&
        std::all_of(w->Offers().begin(), w->Offers().end(), [](const auto& o) { return Shows(o.firstBuy); });
    bannerWithFirstBuy = w->BannerShown();
    viewportWithBanner = w->GemViewportBottom();
    // With both badges on one row, the event's badge has to move aside to its own fixed place, so
    // its position is checked as well as its being shown.
    const auto* pack = w->OfferOf(kEventPack);
    eventBesideFirstBuy = pack && Shows(pack->event) &&
                          engine::ui::RectTransform::Of(*pack->event)->anchored_position().x ==
                              TMBUIFSWindowExchangeCenter::kEventBesideFirstBuyX;
    return true;
  });
  // Moves the clocks by the time left less three seconds: with 480 seconds left, by 477. The badge
  // can then be seen both still there and gone without waiting out the whole event.
  run.Add("both clocks move to three seconds before the event's end", [&](int) {
    const TMBTableDateTime end =
        TMBMetaDataBinder::instance().cashShopMetaData().GetUsingCashShopId(kEventPack)->event_end;
    const double left = static_cast<double>(end.ticks - TMBTableEnv::ServerDateTime().ticks) /
                        TMBTableDateTime::kTicksPerSecond;
    clock.Advance(*peers_, left - 3);
    // Both marks are taken after the move, so the jump itself counts neither as waiting time nor
    // as a long frame.
    advancedAt = lastFrameAt = serverSeconds();
    return true;
  });
  // The event ends on the server's calendar, which goes with the real clock: the wait is measured on it.
  run.Add("the event's badge goes at its end", [&](int) {
    const double now = serverSeconds();
    // The longest gap between two looks at the badge. The badge may have gone just after a look,
    // so the upper limit at the end is widened by this much.
    longestFrame = std::max(longestFrame, now - lastFrameAt);
    lastFrameAt = now;
    TMBUIFSWindowExchangeCenter* w = window();
    const auto* pack = w ? w->OfferOf(kEventPack) : nullptr;
    // A missing window or row isn't taken for a badge that went; the step keeps waiting.
    if (!pack) return false;
    const double since = now - advancedAt;
    if (Shows(pack->event)) {
      // Right after the move the badge might only be left from before it. Seen later than 1.2
      // seconds, which is more than the second a badge may lag behind, it shows that the client
      // still counted the event as running.
      if (since > 1.2) eventShownAfterAdvance = true;
      return false;
    }
    eventGoneAt = since;
    return true;
  });
  // The confirmation is looked for first; until it shows, the offer is pressed at frames 1, 31, 61
  // and so on of the step. The gems are noted just before confirming, so the next step can tell
  // when the credit arrives.
  run.Add("the player buys ten gems at the store", [&](int frame) {
    if (auto* w = ExchangeWindow<TMBUIWindowConfirmPurchase>()) {
      if (run.Since(frame) < 3) return false;
      gemConfirmAmount = w->AmountLabel() ? w->AmountLabel()->text() : "";
      cashBeforeStore = ExchangeMe()->Cash();
      return ExchangePress(w->ConfirmControl());
    }
    if (run.Since(frame) % 30 == 1) press(kGems10);
    return false;
  });
  run.Add("the server credits it and the first-purchase badges go", [&](int) {
    TMBUIFSWindowExchangeCenter* w = window();
    // Three things must have happened: the server got the purchase, the client's gems changed, and
    // the store holds no purchase any more. Stopping sooner could read the balances or count the
    // consume call too early.
    if (!w || peers_->GameRequests(msgid::M_ReqBuyGem).empty() || ExchangeMe()->Cash() == cashBeforeStore ||
        !platform::StoreBillingPlugin::Class().Held().empty())
      return false;
    cashAfterStore = ExchangeMe()->Cash();
    serverCashAfterStore = nlohmann::json::parse(peers_->GameHouse()).value("cash", -1);
    badgesGoneWithFlag =
        std::none_of(w->Offers().begin(), w->Offers().end(), [](const auto& o) { return Shows(o.firstBuy); });
    bannerGoneWithFlag = !w->BannerShown();
    viewportAfterFlag = w->GemViewportBottom();
    return true;
  });
  run.Add("the coupon page", [&](int) {
    TMBUIFSWindowExchangeCenter* w = window();
    if (!w) return false;
    // The notice left by the gem purchase is closed first, then the tab is pressed, each on a
    // frame of its own; the identifier is read only once the coupon page is active.
    if (TMBKilnUIMessageWindow* notice = ExchangeWindow<TMBUIWindowNotify>())
      return ExchangePress(notice->ConfirmControl()) && false;
    if (w->ActivePage() != TMBUIFSWindowExchangeCenter::kCouponPage)
      return ExchangePress(w->TabButton(TMBUIFSWindowExchangeCenter::kCouponPage)) && false;
    engine::SceneObject* id = w->Coupons()->FindChild("DeviceId");
    auto* text = id ? id->GetComponent<engine::ui::Text>() : nullptr;
    if (!text || text->text().empty()) return false;
    deviceShown = text->text();
    // Without the controller this stays empty, and the comparison with the identifier on screen,
    // which isn't empty here, then fails.
    installId = TMBControllerIgaw::Instance() ? TMBControllerIgaw::Instance()->GetDeviceId() : "";
    engine::SceneObject* open = w->Coupons()->FindChild("OpenCoupon");
    return open && ExchangePress(open->GetComponent<engine::ui::Button>());
  });
  run.Add("the SDK's coupon entry opens", [&](int) {
    couponDialog = platform::AdvertisingSdk::Class().IsCouponDialogVisible();
    return couponDialog;
  });

  // Describes where the run stood when a step waited too long: the page, the server's time and the
  // event badge, which are what the timed steps depend on. The last figure means something only
  // after the clocks were moved.
  run.onTimeout = [&] {
    TMBUIFSWindowExchangeCenter* w = window();
    const auto* pack = w ? w->OfferOf(kEventPack) : nullptr;
    return std::string(w ? "window on page " + std::to_string(w->ActivePage()) : "no window") +
           ", server time " + TMBTableEnv::ServerDateTime().ToString() + ", event " +
           (pack && Shows(pack->event) ? "shown" : "hidden") + ", server seconds since " +
           std::to_string(serverSeconds() - advancedAt);
  };
  RoadOptions o = Options();
  o.playerReadsPopups = true;
  // The driver gets one call a frame once the house is up. RunRoad returns only after the run, so
  // the lambdas may hold the test's locals by reference.
  o.afterHouse = [&run](int frame) { return run.Frame(frame); };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";

  EXPECT_EQ(moneyPage, 1) << "the money shortage's page";
  // The exact set, so an offer from another page or for another platform would fail it as much as
  // a missing one.
  EXPECT_EQ(moneyOffers, (std::set<int32_t>{kGold1000, 6403}));
  EXPECT_EQ(confirmAmount, TMBLocalizedFormat("@ExchangeMoneyCountFormat", 1000));
  EXPECT_EQ(confirmPrice, TMBLocalizedFormat("@ExchangeGemCountFormat", 10));
  const auto buys = peers_->GameRequests(msgid::M_ReqBuyWithGem);
  ASSERT_EQ(buys.size(), 1u) << "one purchase at exactly the player's gems, none one gem above";
  // The id is read from the request's own bytes, so this checks what was really sent and not what
  // the window showed.
  EXPECT_EQ(M_ReqBuyWithGem::ParseFrom(std::span<const uint8_t>(buys[0]))->Cashshopid(), kGold1000);
  EXPECT_TRUE(succeededShown);
  EXPECT_EQ(moneyAfter, serverAfter.value("money", -1)) << "the client holds the server's totals";
  EXPECT_EQ(cashAfter, serverAfter.value("cash", -1));
  // Ten gems less the price of ten leaves none, which is the balance the heart offer's shortage
  // relies on.
  EXPECT_EQ(cashAfter, 0);
  EXPECT_GE(heartAfter, 0);
  EXPECT_TRUE(questionAsked);
  EXPECT_TRUE(gemPageAfterQuestion);
  EXPECT_EQ(buysAfterQuestion, 1u);
  for (int32_t id : {10001, 10002, 10003, 10004, 10005, 10006, 6401, 6402})
    EXPECT_EQ(gemOffers.count(id), 1u) << id;
  // Packs that must stay off the gem page, together with the money offer, which belongs to another
  // page.
  for (int32_t id : {11001, 11004, 21001, 30001, 30002, kGold1000}) EXPECT_EQ(gemOffers.count(id), 0u) << id;
  EXPECT_TRUE(badgesOnEveryGemRow) << "a player without flag 71";
  EXPECT_TRUE(bannerWithFirstBuy);
  EXPECT_EQ(viewportWithBanner, TMBUIFSWindowExchangeCenter::kBannerOffset);
  EXPECT_TRUE(eventBesideFirstBuy);
  EXPECT_TRUE(eventShownAfterAdvance) << "the badge stayed while the event ran";
  // The end lies three seconds after the move, with 0.05 seconds allowed for rounding, and the
  // badge has one second more plus the longest frame. With a longest frame of 0.02 the badge must
  // go between 2.95 and 4.02 seconds.
  EXPECT_GE(eventGoneAt, 3.0 - 0.05);
  EXPECT_LE(eventGoneAt, 4.0 + longestFrame) << "within a second of the event's end";
  EXPECT_EQ(gemConfirmAmount, TMBLocalizedFormat("@ExchangeGemCountFormat", 20)) << "10 gems and 100 % more";
  // The purse was empty after the money offer, so the balance is just the pack: 10 gems and 10
  // more as the bonus, 20 in all.
  EXPECT_EQ(cashAfterStore, 20) << "credited with the first-purchase bonus";
  EXPECT_EQ(cashAfterStore, serverCashAfterStore);
  EXPECT_TRUE(badgesGoneWithFlag);
  EXPECT_TRUE(bannerGoneWithFlag);
  EXPECT_EQ(viewportAfterFlag, TMBUIFSWindowExchangeCenter::kPlainOffset);
  const auto consumes =
      std::count_if(platform::StoreBillingPlugin::Class().Calls().begin(),
                    platform::StoreBillingPlugin::Class().Calls().end(),
                    [](const platform::StoreBillingPlugin::Call& c) { return c.method == "Consume"; });
  // Exactly one consume call for the one purchase: none would leave it held at the store, and a
  // second would mean it was handled twice.
  EXPECT_EQ(consumes, 1);
  EXPECT_EQ(deviceShown, installId) << "the install's own identifier";
  EXPECT_EQ(deviceShown.size(), 32u);
  // The length and the match with the controller alone wouldn't show this: a device identifier
  // could pass both, so the two are compared directly.
  EXPECT_NE(deviceShown, engine::Application::Device().unique_id) << "not the phone's";
  EXPECT_TRUE(couponDialog);
}

}  // namespace
}  // namespace tmb::app::testing
