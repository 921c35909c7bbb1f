/*
 * Decides which cash-shop rows the player is offered, and builds and runs the shop window that
 * lists them. The booth opens the window and then fires a router event; the window, subscribed
 * since it was built, turns that event into a page change. A page change throws away the old
 * offers, makes new ones from the table and keeps pointers to the table's rows, so the table has
 * to outlive them. While a list page is up, its bonuses are worked out again about once a second
 * and whenever a player flag is set. Choosing an offer only sends its row to the router for
 * confirmation; no purchase is made here.
 */
#include "features/shops/exchange_center.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "data/tables/table_common.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/advertising_sdk.h"
#include "ui/startup/analytics_controller.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::Vector2;

namespace {

using ExMoney = TMBCashShopData::MoneyType;
using ExBuy = TMBCashShopData::BuyType;

// Accepts null, and acts only on a change, so the repeated refresh doesn't switch objects on or
// off that are already in the right state.
void ShowExchangePart(SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

engine::Color Rgb(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}

// The day of the month of a table date-time.
int DayOfMonth(TMBTableDateTime t) {
  // The epoch is taken off before the division, and the division drops any part of a second.
  const int64_t seconds = (t.ticks - TMBTableDateTime::kUnixEpochTicks) / TMBTableDateTime::kTicksPerSecond;
  return TMBDateTime::FromCivilSeconds(seconds).Day();
}

// Null until both the binder and its user info exist, so callers have to test the result.
const TMBGlobalUserInfo::MyInfoProperty* ExchangePlayer() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? &u->MyInfo : nullptr;
}

// Indexed by page number: tab i opens page i. The first three entries follow the order of the list
// names below, and the fourth is the coupon page, which has no list.
const char* kTabCaptions[TMBUIFSWindowExchangeCenter::kPageCount] = {
    "@ExchangePurchaseConfirmTitle_Gem", "@ExchangePurchaseConfirmTitle_GameMoney",
    "@ExchangePurchaseConfirmTitle_Heart", "@ExchangeCouponTab"};
const char* kListNames[TMBUIFSWindowExchangeCenter::kListCount] = {"GemPurchase", "MoneyPurchase",
                                                                   "HeartPurchase"};

}  // namespace

// ---- offer rules ----

bool TMBExchangeOffers::Compatible(BuyType buy, engine::Platform platform) {
  // There is no default case, so a buy type outside these three falls through to the refusal and
  // the row stays unlisted.
  switch (buy) {
    case ExBuy::cash:
      return true;
    case ExBuy::android:
      return platform == engine::Platform::kAndroid;
    case ExBuy::ios:
      return platform == engine::Platform::kIPhone;
  }
  return false;
}

bool TMBExchangeOffers::Listed(const TMBCashShopData& row, MoneyType currency, engine::Platform platform) {
  // The cheap tests come first, as the gift check below walks the whole table for each row that
  // passes. On a platform that is neither Android nor iPhone, only rows bought with cash get
  // through.
  if (row.money_type != currency || row.cat_id != 0 || !Compatible(row.buy_type, platform)) return false;
  // The range includes both its ends. A gift row with a product id matches itself in this search,
  // so it is kept out of the plain lists as well.
  const TMBGlobalCashShopMetaData& table = TMBMetaDataBinder::instance().cashShopMetaData();
  // A gift's product sold as a plain pack would reach the wrong purchase road.
  if (row.product_id && !row.product_id->empty())
    for (const auto& other : table.Data())
      if (other->cash_shop_id >= GiftRowFirst && other->cash_shop_id <= GiftRowLast && other->product_id &&
          *other->product_id == *row.product_id)
        return false;
  // The period is read from the row the id lookup returns, and from the given row only when the
  // lookup finds none. An offer whose period is set is left out.
  const TMBCashShopData* first = table.GetUsingCashShopId(row.cash_shop_id);
  return !(first ? first : &row)->period;
}

// An event runs either between two moments, both excluded, or on a range of month days, both
// included. With a monthly range of 10 to 15, days 10 and 15 count and day 16 does not. The range
// doesn't wrap round the month's end: a start later than the end matches no day. A value of 0
// means no event, whatever the dates say.
bool TMBExchangeOffers::EventApplies(const TMBCashShopData& row, TMBTableDateTime now) {
  if (row.event_value == 0) return false;
  if (row.event_start < now && now < row.event_end) return true;
  const int day = DayOfMonth(now);
  return row.monthly_event_start <= day && day <= row.monthly_event_end;
}

int32_t TMBExchangeOffers::FirstBuyPercent(bool flagHeld) {
  if (flagHeld) return 0;
  // The constant is rounded to a whole percent: 49.6 gives 50, and 0.4 gives 0.
  const float per = TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("FIRST_BUY_GEM_PER");
  // A missing constant reads as -1: no bonus rather than a loss.
  return per > 0 ? static_cast<int32_t>(std::lround(per)) : 0;
}

// A player whose data isn't there yet counts as not holding the flag, which is to say as still
// entitled to the first-purchase bonus.
bool TMBExchangeOffers::PlayerHoldsFirstBuyFlag() {
  const TMBGlobalUserInfo::MyInfoProperty* me = ExchangePlayer();
  return me && me->FlagsAsSet().count(FirstBuyFlag) > 0;
}

// Rounds down, towards minus infinity, after multiplying in 64 bits. An amount of 55 with 30
// percent gives 55 × 130 = 7150, so 71. Plain division would round -55 up to -71, so the negative
// branch adds 99 first: 7249 / 100 = 72, hence -72. A result beyond 32 bits is held at the limit
// instead of wrapping.
int32_t TMBExchangeOffers::BonusAmount(int32_t amount, int32_t percent) {
  const int64_t total = static_cast<int64_t>(amount) * (100 + static_cast<int64_t>(percent));
  const int64_t floored = total >= 0 ? total / 100 : -((-total + 99) / 100);
  return static_cast<int32_t>(std::clamp<int64_t>(floored, INT32_MIN, INT32_MAX));
}

// The percentages are added, not compounded: 50 and 20 on 100 gems give 170, not 180. The row's
// currency isn't checked, so this is for gem rows only. RefreshOffers does the same sum for
// display, and the two have to change together.
int32_t TMBExchangeOffers::GemAmount(const TMBCashShopData& row, bool flagHeld, TMBTableDateTime now) {
  // Both bonuses are the tables': together they may pass what 32 bits hold.
  const int32_t percent =
      TMBBalanceSum(FirstBuyPercent(flagHeld), EventApplies(row, now) ? row.event_value : 0);
  return percent == 0 ? row.amount : BonusAmount(row.amount, percent);
}

// The buy type picks the currency: won without decimals (1100 becomes ￦1,100), dollars with two
// (0.99 becomes $0.99), and for other types a count of gems.
std::string TMBExchangeOffers::PriceText(const TMBCashShopData& row) {
  switch (row.buy_type) {
    case ExBuy::android:
      return TMBFormat("￦{0:#,##0}", row.buy_price);
    case ExBuy::ios:
      return TMBFormat("${0:0.00}", row.buy_price);
    default:
      return TMBLocalizedFormat("@ExchangeGemCountFormat", row.buy_price);
  }
}

// Used for both the plain and the bonus amount of an offer, so the two read alike. Hearts share
// the default with unknown kinds.
const char* TMBExchangeOffers::AmountKey(ExMoney money) {
  switch (money) {
    case ExMoney::cash:
      return "@ExchangeGemCountFormat";
    case ExMoney::gameMoney:
      return "@ExchangeMoneyCountFormat";
    default:
      return "@ExchangeHeartCountFormat";
  }
}

// ---- the booth ----

// The status bar's shop buttons reach the booth by name, through the global UI controller.
TMBControllerExchangeBooth::TMBControllerExchangeBooth() {
  // These strings are matched at run time: renaming one without its sender still compiles, but the
  // button stops working.
  AnswerMessage("ShowGemShop", &TMBControllerExchangeBooth::ShowGemShop);
  AnswerMessage("ShowMoneyShop", &TMBControllerExchangeBooth::ShowMoneyShop);
  AnswerMessage("ShowHeartShop", &TMBControllerExchangeBooth::ShowHeartShop);
}

void TMBControllerExchangeBooth::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // Without a router the booth subscribes to nothing, and Open refuses from then on.
  router = b ? b->router() : nullptr;
  if (router)
    subscriptions_.On(router->evt_GotoExchangeBoothConfirmed, this,
                      &TMBControllerExchangeBooth::Evt_GotoExchangeBoothConfirmed);
}

void TMBControllerExchangeBooth::OnDestroy() {
  // The handlers are bound to this object, so outside a shutdown they have to be removed before it
  // goes.
  if (!TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
  router = nullptr;
}

void TMBControllerExchangeBooth::Evt_GotoExchangeBoothConfirmed(TMBCashShopData_MoneyType money) {
  // A value outside the three kinds opens nothing.
  switch (static_cast<ExMoney>(money)) {
    case ExMoney::gameMoney:
      ShowMoneyShop();
      break;
    case ExMoney::cash:
      ShowGemShop();
      break;
    case ExMoney::heart:
      ShowHeartShop();
      break;
    default:
      break;
  }
}

bool TMBControllerExchangeBooth::Open() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  // The router is tested before the window is opened, so the window never comes up without a way
  // to choose its page. A true result also tells the callers that they may use the router without
  // a test of their own.
  return windows && router && windows->Open(TMBControllerFullScreenWindow::Types::ExchangeCenter);
}

void TMBControllerExchangeBooth::ShowGemShop() {
  // The window has to be open before the event is fired: it subscribes while it is being built,
  // and enabling it goes back to page 0, which would undo an earlier choice.
  if (Open()) router->evt_GemShopClicked.Fire();
}

void TMBControllerExchangeBooth::ShowMoneyShop() {
  if (Open()) router->evt_MoneyShopClicked.Fire();
}

void TMBControllerExchangeBooth::ShowHeartShop() {
  if (Open()) router->evt_HeartShopClicked.Fire();
}

// ---- the window ----

// A copy answers what its original answers; its parts are its own, made when it wakes.
TMBUIFSWindowExchangeCenter::TMBUIFSWindowExchangeCenter(const TMBUIFSWindowExchangeCenter& o)
    : ComponentOf(o) {}

void TMBUIFSWindowExchangeCenter::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  _identifier = Identifier;
  // Does nothing if the page isn't there yet; OnEnable and OpenPage try again.
  Build();
}

void TMBUIFSWindowExchangeCenter::Build() {
  // The frame and its page come with the base window's first opening.
  if (built_ || !Page()) return;
  // Set once the page exists, so the parts are made and the router subscribed to a single time.
  built_ = true;
  ui::RectTransform* root = ui::RectTransform::Create("ExchangeCenter", &Page()->object());
  TMBKilnUI::Stretch(root);
  SceneObject* r = &root->object();
  // The floor keeps the layout usable when the page is narrower or has no width yet.
  const float width = std::max(Page()->rect().width, 600.0f);

  SceneObject* tabRow = TMBKilnUI::Rect(r, "Tabs", {0, 330}, {width, 60})->object_ptr();
  for (int i = 0; i < kPageCount; ++i) {
    // Centres run from -225 to 225 in steps of 150, which centres four tabs of width 140 with gaps
    // of 10. Another number of tabs needs another starting point.
    ui::RectTransform* tab = TMBKilnUI::Rect(tabRow, "Tab" + std::to_string(i),
                                             {-225.0f + 150.0f * static_cast<float>(i), 0}, {140, 54});
    ui::Image* face = TMBKilnUI::Image(tab, nullptr, Rgb(255, 206, 188), true);
    TMBPictureMark::ColorFill(&tab->object());
    // The names matter: OpenPage looks up "Normal" by name to hide it on the selected tab.
    for (const char* state : {"Normal", "Selected"}) {
      ui::RectTransform* part = ui::RectTransform::Create(state, &tab->object());
      TMBKilnUI::Stretch(part);
      ui::RectTransform* caption = ui::RectTransform::Create("Caption", &part->object());
      TMBKilnUI::Stretch(caption);
      TMBKilnUI::Text(caption, messageFont, TMBLocalization::Get(kTabCaptions[i]), 22,
                      TMBGlobalUtil::DefaultLabelColor, ui::TextAnchor::kMiddleCenter);
    }
    // The button keeps a reference that is tested at each press, not a bare pointer to the window.
    engine::ObjectRef<TMBUIFSWindowExchangeCenter> self(this);
    tabs[static_cast<size_t>(i)] = TMBKilnUI::Button(
        face,
        [self, i] {
          if (self) self->OpenPage(i);
        },
        nullptr, nullptr);
  }

  SceneObject* pageHost = TMBKilnUI::Rect(r, "Pages", {0, -30}, {width, 640})->object_ptr();
  for (int i = 0; i < kListCount; ++i) {
    ui::RectTransform* host = ui::RectTransform::Create(kListNames[i], pageHost);
    TMBKilnUI::Stretch(host);
    pages[static_cast<size_t>(i)] = &host->object();
    ui::RectTransform* viewport = ui::RectTransform::Create("List", &host->object());
    TMBKilnUI::Stretch(viewport);
    ui::ScrollRect* list = TMBKilnUI::VerticalList(viewport);
    if (list) TMBKilnUI::BindListFades(list);
    lists[static_cast<size_t>(i)] = list;
  }
  // The first-purchase banner sits below the gem list, which makes room for it while it shows.
  ui::RectTransform* banner = TMBKilnUI::Rect(pages[0].get(), "FirstBuyBonus", {0, -290}, {width, 60});
  ui::Image* bannerImage =
      TMBKilnUI::Image(banner, ShopIcon("Shop_FirstBuyBot"), engine::Color::white(), false);
  // Without its picture only the image is turned off; the caption is on a child object and still
  // shows.
  bannerImage->set_enabled(bannerImage->sprite() != nullptr);
  ui::RectTransform* bannerCaption = ui::RectTransform::Create("Caption", &banner->object());
  TMBKilnUI::Stretch(bannerCaption);
  bonus = TMBKilnUI::Text(bannerCaption, messageFont, "", 22, TMBGlobalUtil::DefaultLabelColor,
                          ui::TextAnchor::kMiddleCenter);

  ui::RectTransform* couponRect = ui::RectTransform::Create("Coupons", pageHost);
  TMBKilnUI::Stretch(couponRect);
  coupons = &couponRect->object();
  SceneObject* c = &couponRect->object();
  auto* couponPage = c->AddComponent<TMBUIExchangeCenterCoupon>();
  // The dialog is opened by a static method, so this button needs no reference to the page, unlike
  // the two below.
  ui::Button* open = Action(c, "OpenCoupon", TMBLocalization::Get("@ExchangeCouponInput"), {0, 120},
                            {320, 90}, [] { TMBUIExchangeCenterCoupon::OpenCouponDialog(); });
  if (ui::Image* image = open ? open->image() : nullptr) {
    image->set_sprite(ShopIcon("Shop_CouponBtn_normal"));
    image->set_color(engine::Color::white());
    TMBKilnUI::ApplyButtonSprites(open, image->sprite(), ShopIcon("Shop_CouponBtn_touch"), nullptr);
  }
  TMBKilnUI::Text(TMBKilnUI::Rect(c, "Instructions", {0, 0}, {width - 80, 120}), messageFont,
                  TMBLocalization::Get("@ExchangeCouponInstructions"), 20, TMBGlobalUtil::DefaultLabelColor,
                  ui::TextAnchor::kMiddleCenter);
  // Left empty here; the coupon page's Start fills it in.
  couponPage->deviceId =
      TMBKilnUI::Text(TMBKilnUI::Rect(c, "DeviceId", {0, -90}, {width - 80, 40}), messageFont, "", 20,
                      TMBGlobalUtil::DefaultLabelColor, ui::TextAnchor::kMiddleCenter);
  engine::ObjectRef<TMBUIExchangeCenterCoupon> page(couponPage);
  Action(c, "Offerwall", TMBLocalization::Get("@ExchangeCouponOfferwall"), {-120, -190}, {220, 70}, [page] {
    if (page) page->OpenOfferwall();
  });
  Action(c, "Promotion", TMBLocalization::Get("@ExchangeCouponPromotion"), {120, -190}, {220, 70}, [page] {
    if (page) page->OpenPromotion();
  });
  ShowExchangePart(c, false);

  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  router = b ? b->router() : nullptr;
  // Subscribed last, when the parts the handlers work on exist. Without a router the tabs still
  // change pages, but the shop buttons can't, and Build won't try again.
  if (router) {
    using W = TMBUIFSWindowExchangeCenter;
    subscriptions_.On(router->evt_GemShopClicked, this, &W::ShowGemPage)
        .On(router->evt_MoneyShopClicked, this, &W::ShowMoneyPage)
        .On(router->evt_HeartShopClicked, this, &W::ShowHeartPage)
        .On(router->evt_FlagSet, this, &W::Evt_FlagSet);
  }
}

void TMBUIFSWindowExchangeCenter::OnEnable() {
  TMBKilnUIFullScreenWindow::OnEnable();
  Build();
  // Enabled once while it is made, before its frame stands: nothing to show yet.
  if (!built_) return;
  // OpenPage ignores a request for the page already active, so without this reset a window closed
  // on the gem page would reopen with its old offers.
  activePage = -1;
  OpenPage(0);
}

void TMBUIFSWindowExchangeCenter::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
  router = nullptr;
  // Drops the window's hold on the sprites it cached.
  icons.clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

void TMBUIFSWindowExchangeCenter::Update() {
  // Unscaled time goes on while the game's clock is slowed or stopped, so events still start and
  // end on screen.
  const double now = engine::Time::Current().unscaled_time_double();
  if (now < nextRefresh) return;
  nextRefresh = now + 1;
  RefreshOffers();
}

// Only sprites that were found are cached; a missing name is looked up again at each call.
std::shared_ptr<engine::Sprite> TMBUIFSWindowExchangeCenter::ShopIcon(const std::string& name) {
  if (name.empty()) return nullptr;
  if (auto it = icons.find(name); it != icons.end()) return it->second;
  std::shared_ptr<engine::Sprite> sprite = TMBNativeAtlas::CreateSprite(ShopAtlas, name, false);
  if (sprite) icons[name] = sprite;
  return sprite;
}

void TMBUIFSWindowExchangeCenter::OpenPage(int page) {
  if (page == activePage || page < 0 || page >= kPageCount) return;
  Build();
  for (Offer& o : offers)
    if (ui::RectTransform* rect = o.rect.get()) {
      // Hidden before it is destroyed, so an old row can't show among the new ones if its removal
      // comes later.
      rect->object().SetActive(false);
      rect->object().Destroy();
    }
  offers.clear();
  // Set before the refresh at the end, which reads it to decide what to show.
  activePage = page;
  TMBCatalogPageControls::ShowSelectedTab(
      std::vector<engine::ObjectRef<ui::Button>>(tabs.begin(), tabs.end()), page, false);
  for (int i = 0; i < kPageCount; ++i)
    if (ui::Button* b = tabs[static_cast<size_t>(i)].get())
      ShowExchangePart(b->object().FindChild("Normal"), i != page);
  ShowExchangePart(coupons.get(), page == kCouponPage);
  for (int i = 0; i < kListCount; ++i) ShowExchangePart(pages[static_cast<size_t>(i)].get(), page == i);
  if (page == kCouponPage) return;
  ui::ScrollRect* list = lists[static_cast<size_t>(page)].get();
  ui::RectTransform* content = list ? list->content() : nullptr;
  if (!content) return;
  const engine::Platform platform = engine::Application::platform();
  // The page number also indexes the currencies, so their order has to match the tabs.
  const ExMoney currency = currencies[static_cast<size_t>(page)];
  for (const auto& row : TMBMetaDataBinder::instance().cashShopMetaData().Data())
    if (TMBExchangeOffers::Listed(*row, currency, platform)) AddOffer(content, *row);
  // One row height for each offer just added; this is the length that can be scrolled.
  content->set_size_delta({content->size_delta().x, RowHeight * static_cast<float>(offers.size())});
  // 1 is the top of the list. It is set after the height, since the position is a fraction of the
  // scrollable length.
  list->set_vertical_normalized_position(1);
  // Fills in the labels and badges at once; otherwise they would stay blank until the next timed
  // refresh.
  RefreshOffers();
}

// Appends one offer to the list. Its place comes from the number already there, so offers have to
// be added in display order to a list that was emptied first.
void TMBUIFSWindowExchangeCenter::AddOffer(ui::RectTransform* content, const TMBCashShopData& row) {
  const size_t n = offers.size();
  const bool gems = row.money_type == ExMoney::cash;
  const float width = std::max(content->rect().width, 560.0f);
  ui::RectTransform* rect =
      TMBKilnUI::Rect(&content->object(), "Offer" + std::to_string(n),
                      {0, -RowHeight * 0.5f - RowHeight * static_cast<float>(n)}, {width, RowHeight - 8});
  // Anchored to the content's top edge, so positions count downwards from it whatever height the
  // content gets later. With a row height of 100, the third offer (n = 2) has its centre at -250.
  rect->set_anchor_min({0.5f, 1});
  rect->set_anchor_max({0.5f, 1});
  SceneObject* o = &rect->object();
  TMBKilnUI::Image(rect, nullptr, Rgb(255, 241, 228), false);
  TMBPictureMark::ColorFill(o);
  Offer offer;
  // Points into the table; nothing is copied.
  offer.row = &row;
  offer.rect = rect;
  auto icon = [this](ui::Image* image, const std::string& name) {
    std::shared_ptr<engine::Sprite> s = ShopIcon(name);
    image->set_sprite(s);
    // An icon that isn't found turns its image off instead of leaving an empty one on.
    image->set_enabled(s != nullptr);
    if (s) image->SetNativeSize();
  };
  offer.bigIcon = TMBKilnUI::Image(TMBKilnUI::Rect(o, "BigIcon", {-width * 0.5f + 60, 0}, {96, 96}), nullptr,
                                   engine::Color::white(), false);
  icon(offer.bigIcon.get(), row.icon.value_or(""));
  offer.smallIcon = TMBKilnUI::Image(TMBKilnUI::Rect(o, "SmallIcon", {-width * 0.5f + 140, -20}, {36, 36}),
                                     nullptr, engine::Color::white(), false);
  icon(offer.smallIcon.get(), gems                                   ? "Shop_Gem"
                              : row.money_type == ExMoney::gameMoney ? "Inte_Money"
                                                                     : "Heart_small");
  // The row's name is the table's own text, shown as it stands.
  offer.name =
      ListLabel(o, "OfferName", row.name.value_or(""), {-40, 26}, {260, 36}, 24, ui::TextAnchor::kMiddleLeft);
  offer.amount = ListLabel(o, "OfferAmount",
                           TMBLocalizedFormat(TMBExchangeOffers::AmountKey(row.money_type), row.amount),
                           {-40, -20}, {260, 36}, 22, ui::TextAnchor::kMiddleLeft);
  // The bonus amount hangs on the plain amount and moves with it, or on the row itself if that
  // label couldn't be made.
  SceneObject* amountObject = offer.amount ? &offer.amount->object() : o;
  ui::RectTransform* changed = TMBKilnUI::Rect(amountObject, "Changed", {150, 0}, {160, 36});
  offer.changed = &changed->object();
  offer.changedCount =
      ListLabel(&changed->object(), "Count", "", {0, 0}, {160, 36}, 22, ui::TextAnchor::kMiddleLeft);
  ui::RectTransform* firstBuy = TMBKilnUI::Rect(o, "FirstBuy", {-90, RowHeight * 0.5f - 12}, {140, 28});
  offer.firstBuy = &firstBuy->object();
  offer.firstBuyLabel =
      ListLabel(&firstBuy->object(), "Label", "", {0, 0}, {140, 28}, 18, ui::TextAnchor::kMiddleCenter);
  // This is the badge's place when it stands alone; the refresh moves it when the first-purchase
  // badge is shown too.
  ui::RectTransform* event = TMBKilnUI::Rect(o, "Event", {kEventAloneX, RowHeight * 0.5f - 12}, {140, 28});
  offer.event = &event->object();
  offer.eventLabel =
      ListLabel(&event->object(), "Label", "", {0, 0}, {140, 28}, 18, ui::TextAnchor::kMiddleCenter);
  const TMBCashShopData* chosen = &row;
  engine::ObjectRef<TMBUIFSWindowExchangeCenter> self(this);
  offer.choose =
      Action(o, "ChooseOffer", TMBExchangeOffers::PriceText(row), {width * 0.5f - 100, -10}, {170, 70},
             [self, chosen] {
               // The event takes a pointer that isn't const, hence the cast. Listeners get the
               // table's own row, so a change made through it would change the table.
               if (self && self->router)
                 self->router->evt_ShowExchangePurchaseConfirm.Fire(const_cast<TMBCashShopData*>(chosen));
             });
  if (ui::Button* b = offer.choose.get())
    if (SceneObject* caption = b->object().FindChild("Caption"))
      offer.price = caption->GetComponent<ui::Text>();
  offers.push_back(std::move(offer));
}

void TMBUIFSWindowExchangeCenter::RefreshOffers() {
  // The coupon page has no offers, and -1 means no page has been opened yet.
  if (activePage < 0 || activePage == kCouponPage) return;
  const bool gemPage = activePage == 0;
  // The first-purchase bonus belongs to gems alone; on the other pages its percentage stays 0.
  const bool firstBuy = gemPage && !TMBExchangeOffers::PlayerHoldsFirstBuyFlag();
  const int32_t firstPercent = firstBuy ? TMBExchangeOffers::FirstBuyPercent(false) : 0;
  if (ui::Text* banner = bonus.get()) {
    SceneObject* holder = banner->object().parent() ? banner->object().parent()->parent() : nullptr;
    ShowExchangePart(holder, firstBuy);
    if (firstBuy) banner->set_text(TMBLocalizedFormat("@ExchangeFirstBuyBonus", firstPercent));
  }
  if (ui::ScrollRect* gemList = lists[0].get())
    if (ui::RectTransform* viewport = ui::RectTransform::Of(gemList->object())) {
      const Vector2 min = viewport->offset_min();
      // Only the bottom edge moves, to make or take back the banner's room; the left one is kept.
      viewport->set_offset_min({min.x, firstBuy ? kBannerOffset : kPlainOffset});
    }
  // Read once, so all offers in a pass are judged at the same moment.
  const TMBTableDateTime now = TMBTableEnv::ServerDateTime();
  for (Offer& o : offers) {
    if (!o.row) continue;
    const bool event = TMBExchangeOffers::EventApplies(*o.row, now);
    ShowExchangePart(o.firstBuy.get(), firstBuy);
    if (firstBuy && o.firstBuyLabel)
      o.firstBuyLabel->set_text(TMBLocalizedFormat("@FirstBuyGemDesc", firstPercent));
    ShowExchangePart(o.event.get(), event);
    if (event) {
      // Only the horizontal place changes; the height given in AddOffer is kept.
      if (ui::RectTransform* at = o.event ? ui::RectTransform::Of(*o.event) : nullptr)
        at->set_anchored_position(
            {firstBuy ? kEventBesideFirstBuyX : kEventAloneX, at->anchored_position().y});
      if (o.eventLabel) o.eventLabel->set_text(TMBLocalizedFormat("@EventBuyDesc", o.row->event_value));
    }
    // For 200 gems with 50 for the first purchase and 20 for the event, the percentage is 70 and
    // the bonus label reads 200 × 170 / 100 = 340. The plain amount stays beside it in a paler
    // colour.
    const int32_t percent = TMBBalanceSum(firstPercent, event ? o.row->event_value : 0);
    const bool withBonus = percent != 0;
    if (o.amount) o.amount->set_color(withBonus ? Rgb(160, 130, 130) : Rgb(70, 30, 0));
    ShowExchangePart(o.changed.get(), withBonus);
    if (withBonus && o.changedCount)
      o.changedCount->set_text(TMBLocalizedFormat(TMBExchangeOffers::AmountKey(o.row->money_type),
                                                  TMBExchangeOffers::BonusAmount(o.row->amount, percent)));
  }
}

// Any flag may be the first-purchase one, so the number isn't looked at. Refreshing here ends the
// bonus display at once, without waiting for the timer.
void TMBUIFSWindowExchangeCenter::Evt_FlagSet(int32_t) {
  RefreshOffers();
}

// The pointer leads into the offer list and is good only until the next page change, which empties
// it.
const TMBUIFSWindowExchangeCenter::Offer* TMBUIFSWindowExchangeCenter::OfferOf(int32_t cashShopId) const {
  for (const Offer& o : offers)
    if (o.row && o.row->cash_shop_id == cashShopId) return &o;
  return nullptr;
}

ui::Button* TMBUIFSWindowExchangeCenter::TabButton(int page) const {
  return page >= 0 && page < kPageCount ? tabs[static_cast<size_t>(page)].get() : nullptr;
}

bool TMBUIFSWindowExchangeCenter::BannerShown() const {
  ui::Text* banner = bonus.get();
  // Tests the whole chain of parents, so it is false as well when the window or the gem page is
  // hidden.
  return banner && banner->object().active_in_hierarchy();
}

float TMBUIFSWindowExchangeCenter::GemViewportBottom() const {
  ui::ScrollRect* gemList = lists[0].get();
  ui::RectTransform* viewport = gemList ? ui::RectTransform::Of(gemList->object()) : nullptr;
  // 0 also stands for a list that hasn't been built.
  return viewport ? viewport->offset_min().y : 0;
}

bool TMBUIFSWindowExchangeCenter::PageShown(int page) const {
  // The coupon page is tested first because it has no entry among the list pages; any other number
  // out of range gives false.
  SceneObject* o = page == kCouponPage              ? coupons.get()
                   : page >= 0 && page < kListCount ? pages[static_cast<size_t>(page)].get()
                                                    : nullptr;
  return o && o->active_in_hierarchy();
}

// ---- the coupon page ----

void TMBUIExchangeCenterCoupon::Start() {
  // Read once: if the controller isn't there at this moment, the label stays empty.
  if (ui::Text* text = deviceId.get())
    if (TMBControllerIgaw* igaw = TMBControllerIgaw::Instance()) text->set_text(igaw->GetDeviceId());
}

void TMBUIExchangeCenterCoupon::OpenCouponDialog() {
  // Goes straight to the advertising SDK, so it works without the controller the other two buttons
  // depend on.
  platform::AdvertisingSdk::Class().ShowCouponDialog(true);
}

void TMBUIExchangeCenterCoupon::OpenOfferwall() {
  // Without the controller the press does nothing.
  if (TMBControllerIgaw* igaw = TMBControllerIgaw::Instance()) igaw->OpenOfferwall();
}

void TMBUIExchangeCenterCoupon::OpenPromotion() {
  if (TMBControllerIgaw* igaw = TMBControllerIgaw::Instance()) igaw->OpenPromotion(PromotionName);
}

}  // namespace tmb
