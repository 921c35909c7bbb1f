/*
 * Settles the game shop's requests: selling items, buying gems with a store receipt, spending
 * gems, and sending paid gifts to friends. Price and bonus tables are read once at construction;
 * each request is then checked against them, the wallet and the house, and the player's state
 * changes only after the checks pass. Gem purchases and gifts share `Genuine` and the set of
 * settled orders, so one receipt pays for one thing. The handlers and setters hold `mutex_`
 * throughout, while the private helpers rely on their caller holding it. `InstallShopsRules` ties
 * each request type to its handler.
 */
#include "tools/game_server/shops_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "data/state/reckonings.h"
#include "data/state/records.h"
#include "engine/ui/font.h"
#include "platform/store_billing.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {

namespace {

using SellResult = M_RpySellItem::Types::Result;
using GemResult = M_RpyBuyGem::Types::Result;
using WithGemResult = M_RpyBuyWithGem::Types::Result;
using GiftResult = M_RpySendGift::Types::Result;
using CheckResult = M_RpyCheckSendGift::Types::Result;

// Item ids carry their type in the millions, and these two are compared with id / 1000000 in
// `Sell`: 2000015 gives 2, a product.
constexpr int32_t kSoldProduct = 2, kSoldRoomTheme = 7;
constexpr int32_t kBonusBell = 1, kBonusCash = 2;
constexpr int32_t kMoneyGame = 1, kMoneyCash = 2, kMoneyHeart = 5;
constexpr int32_t kBuyCash = 2, kBuyAndroid = 3;
// The level a player needs to send a paid gift.
constexpr int32_t kGiftLevel = 10;
// The flag of a used first-purchase bonus, and the zone the tables' dates are written in.
constexpr char kFirstBuyFlag = 71;
// Added to UTC seconds to reach the tables' clock, nine hours or 32400 seconds ahead.
constexpr int64_t kTableZoneSeconds = 9 * 3600;

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so a leap day
// falls at its end and the month formula needs no leap case. For 1970-01-01 the year becomes 1969,
// era 4, year of era 369, day of year 306; the sum is 719468 and the result 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  // Integer division rounds toward zero, so negative years are shifted by 399 to land in the era
  // below.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// "yyyy-MM-dd HH:mm:ss" (or with "T") as civil seconds of the tables' zone, a trailing "Z" marking a UTC
// instant; 0 for anything else.
int64_t CivilSeconds(std::string text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::replace(text.begin(), text.end(), 'T', ' ');
  // Three fields are enough: a date alone passes and its time stays at the zeros set above, that
  // is midnight.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3) return 0;
  const int64_t civil = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  // A UTC text is moved onto the tables' clock: 2020-01-01T00:00:00Z is kept as 09:00 that day.
  return !text.empty() && text.back() == 'Z' ? civil + kTableZoneSeconds : civil;
}

// The reverse of `DaysFromCivil`, keeping only the day of the month. Its input is already on the
// tables' clock, so the day turns at that zone's midnight.
int DayOfMonthAt(int64_t civilSeconds) {
  // The 86399 makes the division round down before 1970: second -1 belongs to day -1, not day 0.
  // The 719468 moves the count's origin to the start of era 0.
  int64_t z = (civilSeconds >= 0 ? civilSeconds : civilSeconds - 86399) / 86400 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are numbered from March here. Day of year 306 gives month 10, which is January, and the
  // line below gives day 1.
  const int64_t mp = (5 * doy + 2) / 153;
  return static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

// A file that does not load calls `f` for no row, so the maps it would fill stay empty and the
// requests that need them are refused.
template <class F>
void EachRow(const std::filesystem::path& file, F&& f) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element")) f(e);
}

// Packs one reply into a single frame. The handlers dereference what the rules return, so each
// rule must answer with a message and never with null.
template <class M>
GameAnswer Answer(const M& message) {
  GameAnswer a;
  a.frames.push_back(GameFrame::Of(message));
  return a;
}

}  // namespace

ShopsRules::ShopsRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> wallet,
                       std::shared_ptr<HouseEditRules> house, std::string signingKey)
    : wallet_(std::move(wallet)), house_(std::move(house)), signingKey_(std::move(signingKey)) {
  // The values go into `CashRow` by position, so this list has to keep the order of its fields.
  // Event dates become seconds here, and an empty or unreadable one becomes 0.
  EachRow(dataFolder / "CashShopTable.xml", [this](const pugi::xml_node& e) {
    cashRows_[e.attribute("cash_shop_id").as_int()] =
        CashRow{e.attribute("money_type").as_int(),
                e.attribute("amount").as_int(),
                e.attribute("buy_type").as_int(),
                e.attribute("buy_price").as_double(),
                e.attribute("product_id").as_string(),
                e.attribute("cat_id").as_int(),
                e.attribute("period").as_int(),
                e.attribute("event_value").as_int(),
                e.attribute("monthly_event_start").as_int(),
                e.attribute("monthly_event_end").as_int(),
                CivilSeconds(e.attribute("event_start").as_string()),
                CivilSeconds(e.attribute("event_end").as_string()),
                e.attribute("menu_id").as_int()};
  });
  // Rounded to a whole percent, with negatives raised to 0. Without this row `firstBuyPercent_`
  // keeps its initial value.
  EachRow(dataFolder / "ConstTable.xml", [this](const pugi::xml_node& e) {
    if (std::string_view(e.attribute("ID").as_string()) == "FIRST_BUY_GEM_PER")
      firstBuyPercent_ = std::max(0, static_cast<int32_t>(std::lround(e.attribute("value").as_double())));
  });
  // Bonus type first, amount second; `Sell` reads the pair in that order.
  EachRow(dataFolder / "Product.xml", [this](const pugi::xml_node& e) {
    sellBonuses_[e.attribute("ID").as_int()] = {e.attribute("sell_bonus_type").as_int(),
                                                e.attribute("sell_bonus").as_int()};
  });
  // The three tables share one map by item id, so an id found in two files keeps the later file's
  // price. A row without a price is stored as 0, which `Sell` refuses.
  for (const char* file : {"Product.xml", "Decoration.xml", "RoomTheme.xml"})
    EachRow(dataFolder / file, [this](const pugi::xml_node& e) {
      sellPrices_[e.attribute("ID").as_int()] = e.attribute("sell_price").as_int();
    });
}

// Runs over the request twice: the first pass checks and adds up, the second takes. Do not move a
// taking step into the first pass, as a refusal on a later line would then leave the sale half
// done.
MsgPtr<M_RpySellItem> ShopsRules::Sell(const M_ReqSellItem& req) {
  std::lock_guard lock(mutex_);
  auto refuse = [](SellResult r) { return M_RpySellItem::CreateBuilder().SetResult(r).Build(); };
  // An unknown item and an unpriced one both give 0, so the tests for less than 1 cover the two
  // together.
  auto price = [&](int32_t itemId) {
    auto it = sellPrices_.find(itemId);
    return it == sellPrices_.end() ? 0 : it->second;
  };
  // Everything is checked before anything is taken: a sale goes whole or not at all.
  int64_t gain = 0, bells = 0, gems = 0;
  std::map<int64_t, int32_t> taken;  // guid to count, a stack named twice sums
  for (const auto& i : req.ItemList()) {
    const int32_t type = i->Itemid() / 1000000;
    if (type != kSoldProduct && type != kSoldRoomTheme)
      return refuse(SellResult::RESULT_FAIL_INVALID_ITEMTYPE);
    if (i->Cnt() < 1) return refuse(SellResult::RESULT_FAIL_INVALID_ITEM);
    if (price(i->Itemid()) < 1) return refuse(SellResult::RESULT_FAIL_CANT_SELL);
    // The pile must hold the very item the request names, because the price is looked up by the
    // named id and not by the pile's.
    const auto pile = wallet_->PileByGuid(i->Iguid());
    if (!pile || pile->itemId != i->Itemid()) return refuse(SellResult::RESULT_FAIL_INVALID_ITEM);
    if (type == kSoldRoomTheme && house_->IsWorn(i->Iguid()))
      return refuse(SellResult::RESULT_FAIL_CANT_SELL);
    const int32_t held = pile->cnt;
    // A reference into the map, starting at 0 for a new pile. With 5 held and two lines of 3, the
    // first passes with a sum of 3 and the second fails, since 3 + 3 exceeds 5.
    int32_t& sum = taken[i->Iguid()];
    if (static_cast<int64_t>(sum) + i->Cnt() > held) return refuse(SellResult::RESULT_FAIL_NOT_ENOUGH_CNT);
    sum += i->Cnt();
    // A product sells for what the sell window offers, after the held cats' sale skills.
    const int32_t each =
        type == kSoldProduct ? house_->ProductSalePrice(price(i->Itemid())) : price(i->Itemid());
    gain += static_cast<int64_t>(each) * i->Cnt();
    // A product's bonus comes with each piece: bells or gems (experience is the cats' rules').
    if (auto b = sellBonuses_.find(i->Itemid()); b != sellBonuses_.end() && b->second.second > 0) {
      // The amount is per piece: a bonus of 2 on 3 pieces adds 6 bells. The bonus is multiplied in
      // 64 bits, as both factors can be large.
      if (b->second.first == kBonusBell) bells += static_cast<int64_t>(b->second.second) * i->Cnt();
      if (b->second.first == kBonusCash) gems += static_cast<int64_t>(b->second.second) * i->Cnt();
    }
  }
  // Each piece can be sold once per request: the insert below fails when a guid comes a second
  // time, and the sale is refused.
  std::set<int64_t> decorations;
  for (const auto& d : req.DecorationList()) {
    const auto piece = house_->PieceByGuid(d->Dguid());
    if (!piece || piece->kind != HouseEditRules::Kind::Decoration || !decorations.insert(d->Dguid()).second)
      return refuse(SellResult::RESULT_FAIL_INVALID_ITEM);
    // Only a piece whose `map` is 0 can go. Decorations bring the table's price as it stands; the
    // sale skills are applied to products alone.
    if (piece->map != 0 || price(piece->itemId) < 1) return refuse(SellResult::RESULT_FAIL_CANT_SELL);
    gain += price(piece->itemId);
  }
  // Totals are capped while still 64 bits wide, so the narrowing to 32 bits below cannot wrap.
  gain = std::min<int64_t>(gain, 1'000'000'000);
  bells = std::min<int64_t>(bells, 1'000'000);
  gems = std::min<int64_t>(gems, 1'000'000);
  auto reply = M_RpySellItem::CreateBuilder();
  // Second pass: everything was checked above under the same lock. The reply gets one entry per
  // request line, so a pile named twice appears twice.
  for (const auto& i : req.ItemList()) {
    FarmRules::Pile left;
    wallet_->TakeFromPile(i->Iguid(), i->Itemid(), i->Cnt(), &left);
    reply.AddItem(Item::CreateBuilder().SetIguid(i->Iguid()).SetItemid(i->Itemid()).SetCnt(left.cnt));
  }
  for (const auto& d : req.DecorationList()) {
    house_->RemoveStoredPiece(d->Dguid());
    reply.AddDecoration(Decoration::CreateBuilder().SetDguid(d->Dguid()).SetFurnitureid(d->Furnitureid()));
  }
  // Arguments run money, gems, bells, hearts. The grant comes before the reply is filled, so the
  // balances sent already include the sale.
  wallet_->Grant(static_cast<int32_t>(gain), static_cast<int32_t>(gems), static_cast<int32_t>(bells), 0);
  return reply.SetResult(SellResult::RESULT_SUCCESS)
      .SetMoney(wallet_->Money())
      .SetCash(wallet_->Cash())
      .SetBell(wallet_->Bell())
      .SetLev(wallet_->Level())
      .SetHeart(wallet_->Heart())
      .SetMaxHeart(wallet_->MaxHeart())
      .SetDeltaMoney(static_cast<int32_t>(gain))
      .SetDeltaBell(static_cast<int32_t>(bells))
      .SetDeltaCash(static_cast<int32_t>(gems))
      .Build();
}

// Accepts a receipt only for the row it is claimed for: a row with a product id, bought through
// the Android store, under the expected package name. The signature is then computed again from
// order, product, time and token, and must match exactly. The package name is not part of it and
// so is compared on its own.
bool ShopsRules::Genuine(const CashRow& row, const std::string& packageName, const std::string& productId,
                         const std::string& orderId, int64_t purchaseTime, const std::string& token,
                         const std::string& signature) const {
  if (row.productId.empty() || productId != row.productId || row.buyType != kBuyAndroid) return false;
  if (packageName != platform::StoreBillingPlugin::PackageName || orderId.empty() || signature.empty())
    return false;
  return signature ==
         platform::StoreBillingPlugin::Sign(signingKey_, orderId, productId, purchaseTime, token);
}

// Refusals come first and change nothing; from the insert into `orders_` on, the purchase counts
// as settled and each path ends in success. A new check therefore belongs before that insert, or a
// refused buyer could not present the receipt again.
MsgPtr<M_RpyBuyGem> ShopsRules::BuyGem(const M_ReqBuyGem& req) {
  std::lock_guard lock(mutex_);
  const PurchaseInfo& p = req.Pinfo();
  // Returns the builder and not the message, so that the paths below can add their own fields
  // before building.
  auto reply = [&](GemResult r) {
    auto b = M_RpyBuyGem::CreateBuilder();
    b.SetResult(r).SetCashshopid(req.Cashshopid()).SetProductid(p.ProductId()).SetSuccess(req.Success());
    return b;
  };
  auto answer = [&](GemResult r) { return reply(r).Build(); };
  // A sale that went through also tells the wallet as it now stands and what this sale put in it.
  auto credited = [&](int32_t cash, int32_t gained) {
    auto b = reply(GemResult::RESULT_SUCCESS);
    b.SetCash(cash).SetDeltaCash(gained);
    return b;
  };
  const auto row = cashRows_.find(req.Cashshopid());
  // Gift rows are turned away here because `SendGift` settles them. The product must match the
  // row, or a receipt for a cheap product could claim a dearer one.
  if (row == cashRows_.end() || IsGiftRow(req.Cashshopid()) || row->second.productId != p.ProductId())
    return answer(GemResult::RESULT_FAIL_INVALID_SHOPID);
  // The store reported no purchase: nothing to credit.
  if (req.Success() != 1) return answer(GemResult::RESULT_FAIL_BILLING);
  if (!Genuine(row->second, p.PackageName(), p.ProductId(), p.OrderId(), p.PurchaseTime(), p.PurchaseToken(),
               p.Signature()))
    return answer(GemResult::RESULT_FAIL_INVALID_ARGUMENT);
  const bool pack = req.Cashshopid() == kStarterPackRow;
  // The pack is sold once a player; what a second one would bring is not handed over.
  if (pack && (starterPackBought_ || !deliveries_.packGift))
    return answer(GemResult::RESULT_FAIL_INVALID_SHOPID);
  // Without a `plantFruit` callback there is nothing to deliver, so the row is refused while its
  // order is still unsettled.
  if (row->second.period != 0 && !deliveries_.plantFruit)
    return answer(GemResult::RESULT_FAIL_INVALID_SHOPID);
  // The insert tests and records in one step. `SendGift` fills the same set, so an order used for
  // a gift is a duplicate here too.
  if (!orders_.insert(p.OrderId()).second) return answer(GemResult::RESULT_FAIL_DUPLICATE);
  credited_.push_back(p.OrderId());
  if (pack) {
    starterPackBought_ = true;
    // Kept with the shop's flags: a later log-in without it would offer the pack again, and refuse it.
    if (FlagsLocked().find(kStarterPackFlag) == std::string::npos) shopFlags_ += kStarterPackFlag;
    // The pack's gems, cat and menu wait in the gift box; the player opens them there.
    const int64_t gguid =
        deliveries_.packGift(req.Cashshopid(), row->second.catId, row->second.menuId, row->second.amount);
    // The wallet has not changed and the gain is 0, because the gems are opened later from the
    // box.
    auto b = credited(wallet_->Cash(), 0);
    b.SetFlags(std::string(1, kStarterPackFlag)).SetGguid(gguid);
    return b.Build();
  }
  if (row->second.period != 0) {
    // A period product brings a fruit that gives gems day by day, none at once.
    const auto [frtguid, expires] = deliveries_.plantFruit(req.Cashshopid(), row->second.period);
    auto b = credited(wallet_->Cash(), 0);
    b.SetFrtguid(frtguid).SetExpireTime(expires);
    return b.Build();
  }
  // The first pack of gems a player buys carries the first-purchase bonus, once; packs sold elsewhere
  // (a cat's pack, a period product) carry no bonus.
  const CashRow& r = row->second;
  // Three conditions make a plain pack: it gives gems, brings no cat and has no period.
  const bool plainPack = r.moneyType == kMoneyCash && r.catId == 0 && r.period == 0;
  const bool first = plainPack && FlagsLocked().find(kFirstBuyFlag) == std::string::npos;
  // Three cases: a row that gives no gems credits 0, a plain pack goes through `GemsOf`, and
  // another gem row credits its bare amount without first-purchase or event bonus.
  const int32_t gems = r.moneyType != kMoneyCash ? 0 : plainPack ? GemsOf(r, first) : r.amount;
  // Set only after the gems are worked out with `first`; from now on `FlagsLocked` finds the flag
  // and the bonus does not come again. The reply carries the flags only when they changed here.
  if (first) shopFlags_ += kFirstBuyFlag;
  auto b = credited(wallet_->AddCash(gems), gems);
  if (first) b.SetFlags(FlagsLocked());
  return b.Build();
}

// The two bonuses are added together and then applied once. An amount of 100 with 100 percent for
// the first purchase and 50 for an event gives 100 * 250 / 100 = 250. Fractions are dropped: 55
// with 30 percent gives 71.
int32_t ShopsRules::GemsOf(const CashRow& row, bool firstPurchase) const {
  const int64_t now = static_cast<int64_t>(wallet_->Now()) + kTableZoneSeconds;
  const int day = DayOfMonthAt(now);
  // Either window is enough. The dated one excludes both its ends, while the monthly one includes
  // both days: 5 to 7 covers the 5th, 6th and 7th. A monthly start later than its end matches no
  // day.
  const bool event = row.eventValue != 0 && ((row.eventStart < now && now < row.eventEnd) ||
                                             (row.monthlyStart <= day && day <= row.monthlyEnd));
  const int64_t percent = (firstPurchase ? firstBuyPercent_ : 0) + (event ? row.eventValue : 0);
  return static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(row.amount) * (100 + percent) / 100, 1'000'000'000));
}

// Replaces the flags the player came with; those earned in the shop are kept apart in `shopFlags_`
// and survive this call.
void ShopsRules::SetPlayerFlags(std::string flags) {
  std::lock_guard lock(mutex_);
  playerFlags_ = std::move(flags);
}

// Takes no lock itself, so the caller must hold `mutex_`. The two parts are simply joined, so a
// flag in both appears twice.
std::string ShopsRules::FlagsLocked() const {
  return playerFlags_ + shopFlags_;
}

// Adds only the flags not there yet: "AB" with shop flags "BC" gives "ABC". It works on the flags
// passed in and leaves `playerFlags_` out.
std::string ShopsRules::WithShopFlags(std::string flags) const {
  std::lock_guard lock(mutex_);
  for (char f : shopFlags_)
    if (flags.find(f) == std::string::npos) flags += f;
  return flags;
}

// Adding a flag that either part already holds changes nothing, so repeated calls are harmless.
std::string ShopsRules::AddFlag(char flag) {
  std::lock_guard lock(mutex_);
  if (FlagsLocked().find(flag) == std::string::npos) shopFlags_ += flag;
  return FlagsLocked();
}

// Replaces the callbacks as a set. One left empty makes `BuyGem` refuse the rows that need it.
void ShopsRules::SetDeliveries(Deliveries deliveries) {
  std::lock_guard lock(mutex_);
  deliveries_ = std::move(deliveries);
}

// `BuyGem` decides by this value and not by the pack's flag, and the flags are not touched here. A
// caller restoring a player has to set both.
void ShopsRules::SetStarterPackBought(bool bought) {
  std::lock_guard lock(mutex_);
  starterPackBought_ = bought;
}

// Trades gems for money or hearts. No receipt is involved: the wallet's own gems pay, and the
// reply gives the new balances with what was added.
MsgPtr<M_RpyBuyWithGem> ShopsRules::BuyWithGem(const M_ReqBuyWithGem& req) {
  std::lock_guard lock(mutex_);
  auto refuse = [&](WithGemResult r) {
    return M_RpyBuyWithGem::CreateBuilder().SetResult(r).SetCashshopid(req.Cashshopid()).Build();
  };
  const auto row = cashRows_.find(req.Cashshopid());
  if (row == cashRows_.end() || row->second.buyType != kBuyCash ||
      (row->second.moneyType != kMoneyGame && row->second.moneyType != kMoneyHeart))
    return refuse(WithGemResult::RESULT_FAIL_INVALID_SHOPID);
  // The table's price in whole gems; one past what 32 bits hold is more than any purse.
  const double price = row->second.price;
  // The order matters: the price is known to be at least 1 and to fit 32 bits before it is
  // converted, and `Charge` comes last because it takes the gems. Writing the first test as a
  // negation also refuses a price that is not a number.
  if (!(price >= 1) || price > std::numeric_limits<int32_t>::max() || !wallet_->Charge(0, TMBWhole32(price)))
    return refuse(WithGemResult::RESULT_FAIL_NOT_ENOUGH_CASH);
  const bool money = row->second.moneyType == kMoneyGame;
  // The row's amount goes to exactly one of the two, money or hearts, and the other gets 0.
  wallet_->Grant(money ? row->second.amount : 0, 0, 0, money ? 0 : row->second.amount);
  return M_RpyBuyWithGem::CreateBuilder()
      .SetResult(WithGemResult::RESULT_SUCCESS)
      .SetCashshopid(req.Cashshopid())
      .SetMoney(wallet_->Money())
      .SetCash(wallet_->Cash())
      .SetHeart(wallet_->Heart())
      .SetDeltaMoney(money ? row->second.amount : 0)
      .SetDeltaHeart(money ? 0 : row->second.amount)
      .Build();
}

// The one set of gift conditions, used by `CheckSendGift` to advise and by `SendGift` to decide.
// The first failing test names the reason, so their order is what the client sees. The caller must
// hold `mutex_`.
int32_t ShopsRules::GiftRefusal(const std::string& kakaoId) const {
  if (wallet_->Level() < kGiftLevel) return static_cast<int32_t>(CheckResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  // The friend must be on the road's list, and the callback, when set, can only narrow that list.
  // `SendGift` relies on this test when it looks the nickname up with `at`, which throws for an
  // unknown id.
  if (!road_.friends.count(kakaoId) || (isFriend_ && !isFriend_(kakaoId)))
    return static_cast<int32_t>(CheckResult::RESULT_FAIL_CANT_FIND_KAKAOID);
  // The list has one entry per gift sent: with a limit of 3, three entries refuse the next gift.
  if (static_cast<int32_t>(road_.sentToday.size()) >= road_.dailyLimit)
    return static_cast<int32_t>(CheckResult::RESULT_FAIL_NOT_ENOUGH_COUNT);
  if (std::find(road_.sentToday.begin(), road_.sentToday.end(), kakaoId) != road_.sentToday.end())
    return static_cast<int32_t>(CheckResult::RESULT_FAIL_ALREADY_SENT_KAKAOID);
  // A friend without an entry passes; one with an entry is refused once the count reaches the
  // limit.
  const auto box = road_.boxes.find(kakaoId);
  if (box != road_.boxes.end() && box->second >= road_.boxLimit)
    return static_cast<int32_t>(CheckResult::RESULT_FAIL_ALREADY_FULL_GIFT);
  return static_cast<int32_t>(CheckResult::RESULT_SUCCESS);
}

// Checks the row, the receipt, the message and the friend, and only then records the gift. The
// refusals leave order, day count and boxes as they were, so the same receipt can come again.
MsgPtr<M_RpySendGift> ShopsRules::SendGift(const M_ReqSendGift& req) {
  std::lock_guard lock(mutex_);
  const PurchaseInfo& p = req.Pinfo();
  // Mail and scissors default to null, so a refusal echoes the request and carries neither.
  auto answer = [&](GiftResult r, MsgPtr<Mail> mail = nullptr, MsgPtr<Item> scissors = nullptr) {
    auto b = M_RpySendGift::CreateBuilder();
    b.SetResult(r)
        .SetCashshopid(req.Cashshopid())
        .SetKakaoid(req.Kakaoid())
        .SetProductid(p.ProductId())
        .SetSuccess(req.Success());
    if (mail) b.SetMail(std::move(mail));
    if (scissors) b.AddItem(std::move(scissors));
    return b.Build();
  };
  if (req.Kakaoid().empty()) return answer(GiftResult::RESULT_FAIL_INVALID_KAKAOID);
  const auto row = cashRows_.find(req.Cashshopid());
  if (row == cashRows_.end() || !IsGiftRow(req.Cashshopid()) || row->second.productId != p.ProductId())
    return answer(GiftResult::RESULT_FAIL_INVALID_SHOPID);
  if (req.Success() != 1) return answer(GiftResult::RESULT_FAIL_BILLING);
  if (!Genuine(row->second, p.PackageName(), p.ProductId(), p.OrderId(), p.PurchaseTime(), p.PurchaseToken(),
               p.Signature()))
    return answer(GiftResult::RESULT_FAIL_INVALID_ARGUMENT);
  // Only looks the order up, unlike `BuyGem`, because later checks can still refuse; it is
  // recorded once they have all passed.
  if (orders_.count(p.OrderId())) return answer(GiftResult::RESULT_FAIL_DUPLICATE);
  // The gift window takes no more letters than this; a longer message is no client's, and its receipt
  // stays unsettled.
  if (engine::ui::Utf8ToUtf32(req.Message()).size() > static_cast<size_t>(reckon::kGiftMessageLetters))
    return answer(GiftResult::RESULT_FAIL_INVALID_ARGUMENT);
  // The checks of 614 hold at the send too: a friend dropped or a day's count used up since then
  // takes no gift. The receipt stays unsettled for the store to hand over again.
  if (GiftRefusal(req.Kakaoid()) != static_cast<int32_t>(CheckResult::RESULT_SUCCESS))
    return answer(GiftResult::RESULT_FAIL_INVALID_KAKAOID);
  // Uses up one of the failures ordered through `FailGiftWrites`. It stands before the first
  // record, so with a count of 1 the first send fails and a repeat with the same receipt can
  // succeed.
  if (giftWriteFailures_ > 0) {
    --giftWriteFailures_;
    return answer(GiftResult::RESULT_FAIL_UPDATE);
  }
  // From here the gift succeeds. The day's list and the friend's box are updated with the order,
  // so the next `GiftRefusal` already counts this gift.
  orders_.insert(p.OrderId());
  credited_.push_back(p.OrderId());
  gifts_.push_back({req.Cashshopid(), req.Kakaoid(), req.Nickname(), req.Message(), p.OrderId()});
  road_.sentToday.push_back(req.Kakaoid());
  ++road_.boxes[req.Kakaoid()];
  // The running events' scissors go to the sender's pile, the pile's new count with the reply.
  const double now = wallet_->Now();
  int32_t scissors = 0;
  // Start is included and end is not, and overlapping events add up: running events of 2 and 3
  // give 5 scissors.
  for (const GiftRoad::Event& e : road_.events)
    if (e.scissors > 0 && e.start <= now && now < e.end) scissors += e.scissors;
  MsgPtr<Item> pile;
  // With no event running `pile` stays null and the reply names no item.
  if (scissors > 0) {
    const FarmRules::Pile added = wallet_->AddToPile(kScissorItem, scissors);
    pile = Item::CreateBuilder().SetIguid(added.iguid).SetItemid(kScissorItem).SetCnt(added.cnt).Build();
  }
  // The sender's copy: a notice naming the friend the gift went to.
  const std::string& nickname = road_.friends.at(req.Kakaoid());
  // The mail takes the current guid and moves the counter on by one. The nickname comes from the
  // friend list, while the gift record above keeps the one sent in the request.
  return answer(GiftResult::RESULT_SUCCESS,
                Mail::CreateBuilder()
                    .SetMguid(road_.nextMailGuid++)
                    .SetState("N")
                    .SetMessage(req.Message())
                    .SetCashshopid(req.Cashshopid())
                    .SetFromKakaoid(req.Kakaoid())
                    .SetFromNickname(nickname)
                    .SetRegTime(now)
                    .Build(),
                std::move(pile));
}

// A dry run before payment: it changes nothing, so a later send can still be refused.
MsgPtr<M_RpyCheckSendGift> ShopsRules::CheckSendGift(const M_ReqCheckSendGift& req) {
  std::lock_guard lock(mutex_);
  auto answer = [&](CheckResult r) {
    return M_RpyCheckSendGift::CreateBuilder()
        .SetResult(r)
        .SetCashshopid(req.Cashshopid())
        .SetKakaoid(req.Kakaoid())
        .Build();
  };
  if (req.Kakaoid().empty()) return answer(CheckResult::RESULT_FAIL_INVALID_KAKAOID);
  // A shop id of 0 asks about the friend alone and skips the row test; another id must be a gift
  // row that is in the table.
  if (req.Cashshopid() != 0 && (!IsGiftRow(req.Cashshopid()) || !cashRows_.count(req.Cashshopid())))
    return answer(CheckResult::RESULT_FAIL_INVALID_SHOPID);
  return answer(static_cast<CheckResult>(GiftRefusal(req.Kakaoid())));
}

// Sets how many sends that pass the other checks will fail next; a count of 0 or less ends the
// failures.
void ShopsRules::FailGiftWrites(int32_t count) {
  std::lock_guard lock(mutex_);
  giftWriteFailures_ = std::max(0, count);
}

// Sets the friend's count outright, with negatives raised to 0, where a sent gift adds one to it.
void ShopsRules::SetGiftBox(const std::string& kakaoId, int32_t count) {
  std::lock_guard lock(mutex_);
  road_.boxes[kakaoId] = std::max(0, count);
}

// Replaces friends, limits, events, day list, boxes and the mail counter at once. Settled orders
// and the gift record stay, so old receipts remain duplicates.
void ShopsRules::SetGiftRoad(GiftRoad road) {
  std::lock_guard lock(mutex_);
  road_ = std::move(road);
}

// An empty function lifts the extra test and leaves the road's friend list to decide alone.
void ShopsRules::SetFriendCheck(std::function<bool(const std::string&)> isFriend) {
  std::lock_guard lock(mutex_);
  isFriend_ = std::move(isFriend);
}

// Mixes two lifetimes: `sent` lists the gifts recorded by this object, while `boxes` and `today`
// describe the current road and start over with `SetGiftRoad`.
std::string ShopsRules::GiftsJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json sent = nlohmann::json::array();
  for (const Gift& g : gifts_)
    sent.push_back({{"cashshopid", g.cashShopId},
                    {"kakaoid", g.kakaoId},
                    {"nickname", g.nickname},
                    {"message", g.message},
                    {"order", g.orderId}});
  return nlohmann::json{{"sent", sent}, {"boxes", road_.boxes}, {"today", road_.sentToday.size()}}.dump();
}

// Settled orders in the order they were taken, gem purchases and gifts alike. The copy is made
// under the lock, so the caller can read it freely.
std::vector<std::string> ShopsRules::CreditedOrders() const {
  std::lock_guard lock(mutex_);
  return credited_;
}

std::vector<ShopsRules::Gift> ShopsRules::GiftsSent() const {
  std::lock_guard lock(mutex_);
  return gifts_;
}

// Each handler holds its own shared pointer, so the rules live as long as the server keeps the
// handlers.
void InstallShopsRules(GameServer& server, const std::shared_ptr<ShopsRules>& rules) {
  server.On(msgid::M_ReqSellItem,
            [rules](const GameRequest& r) { return Answer(*rules->Sell(*r.As<M_ReqSellItem>())); });
  server.On(msgid::M_ReqBuyGem,
            [rules](const GameRequest& r) { return Answer(*rules->BuyGem(*r.As<M_ReqBuyGem>())); });
  server.On(msgid::M_ReqBuyWithGem,
            [rules](const GameRequest& r) { return Answer(*rules->BuyWithGem(*r.As<M_ReqBuyWithGem>())); });
  server.On(msgid::M_ReqSendGift,
            [rules](const GameRequest& r) { return Answer(*rules->SendGift(*r.As<M_ReqSendGift>())); });
  server.On(msgid::M_ReqCheckSendGift, [rules](const GameRequest& r) {
    return Answer(*rules->CheckSendGift(*r.As<M_ReqCheckSendGift>()));
  });
}

}  // namespace tmb::loopback
