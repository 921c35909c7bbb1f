/*
 * Holds the player's bistro, the friends' bistros and the orders between them in memory, and
 * answers the protocol's requests about them. The menu table decides what can be open, what it
 * costs and what it yields, while FarmRules supplies the clock, level, cash and item piles. The
 * request methods first call Roll, which ends past days, and then check and change the state under
 * one mutex. Orders and acceptances can also be queued for a later time; DuePushes turns those
 * that are due into frames, and the handlers of InstallBistroRules send them behind the reply to a
 * request.
 */
#include "tools/game_server/bistro_rules.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/text.h"
#include "enums/common.tmb.h"
#include "protocol/bistro.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {

namespace {

// "2026-12-01 00:00:00" as seconds since the epoch (UTC); 0 for an empty or unreadable text.
double TableTime(const char* text) {
  std::tm tm{};
  // InSale reads the 0 as "no limit", so an unreadable date leaves that side of the sale open.
  if (!text || !*text || !strptime(text, "%Y-%m-%d %H:%M:%S", &tm)) return 0;
  return static_cast<double>(timegm(&tm));
}

// Copies an order into its protocol form. The state letter goes out as stored: "O" for waiting,
// "A" for accepted, "R" for refused.
MsgPtr<BistroOrder> Record(const BistroRules::Order& o) {
  return BistroOrder::CreateBuilder()
      .SetBoguid(o.boguid)
      .SetMenuid(o.menuId)
      .SetOrderKakaoid(o.fromKakaoid)
      .SetOrderNickname(o.fromNickname)
      .SetOrderUrl(o.fromUrl)
      .SetMessage(o.message)
      .SetState(o.state)
      .Build();
}

}  // namespace

BistroRules::BistroRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms)
    : farms_(std::move(farms)) {
  pugi::xml_document doc;
  // If the table cannot be loaded, no rows exist and each menu id counts as unknown.
  if (doc.load_file((dataFolder / "BistroMenuTable.xml").c_str()))
    for (const pugi::xml_node& e : doc.document_element().children("Element")) {
      // A missing attribute reads as 0, which has a meaning in several fields: no cash price, no
      // period, no sale limit.
      MenuRow r;
      r.menuId = e.attribute("menu_id").as_int();
      r.productId = e.attribute("product_id").as_int();
      r.limitLevel = e.attribute("limit_level").as_int();
      r.catId = e.attribute("catid").as_int();
      r.cash = e.attribute("cash").as_int();
      r.acceptCnt = e.attribute("accept_cnt").as_int();
      r.rewardCnt = e.attribute("reward_cnt").as_int();
      r.rewardCntFriend = e.attribute("reward_cnt_friend").as_int();
      r.period = e.attribute("period").as_int();
      r.saleStart = TableTime(e.attribute("start_time").as_string());
      r.saleEnd = TableTime(e.attribute("end_time").as_string());
      // When a menu id occurs twice, the later element replaces the earlier one.
      rows_[r.menuId] = r;
    }
  // The first day boundary strictly after now: at 2.25 days the floor is 2 and the day ends at 3;
  // at exactly 2 days it also ends at 3.
  dayEnd_ = (std::floor(farms_->Now() / DaySeconds) + 1) * DaySeconds;
}

void BistroRules::SetPlayer(std::string kakaoid, std::string nickname, bool open) {
  std::lock_guard lock(mutex_);
  player_ = std::move(kakaoid);
  nickname_ = std::move(nickname);
  own_.open = open;
}

// Changes the player's id in the orders already placed at friends too. DuePushes finds the order
// to accept by this id, so orders left under the old one could no longer be accepted. The loop
// compares with the old id and must run before player_ changes.
void BistroRules::SetPlayerId(const std::string& kakaoid) {
  std::lock_guard lock(mutex_);
  for (auto& [id, f] : friends_)
    for (Order& o : f.orders)
      if (o.fromKakaoid == player_) o.fromKakaoid = kakaoid;
  player_ = kakaoid;
}

// A positive `expireTime` ends the menu at that moment; 0 leaves it open for as long as the
// table's sale lasts.
void BistroRules::OpenOwnMenu(int32_t menuId, double expireTime) {
  std::lock_guard lock(mutex_);
  own_.menus[menuId] = expireTime;
}

// Adds the order as given, without the checks that DuePushes makes. Accept and Refuse look it up
// by its boguid, so that number should differ from those of the other orders.
void BistroRules::AddOwnOrder(Order order) {
  std::lock_guard lock(mutex_);
  own_.orders.push_back(std::move(order));
}

// Replaces the whole bistro of a friend who already has one, including its orders.
void BistroRules::AddFriend(const std::string& kakaoid, Bistro bistro) {
  std::lock_guard lock(mutex_);
  friends_[kakaoid] = std::move(bistro);
}

// With no function set, Place takes each player whose bistro was added as a friend.
void BistroRules::SetFriendCheck(std::function<bool(const std::string&)> isFriend) {
  std::lock_guard lock(mutex_);
  isFriend_ = std::move(isFriend);
}

// Counts as one of the day's orders in Place, but puts no order into the friend's bistro, so there
// is nothing there for an acceptance to find.
void BistroRules::AddMyOrder(const std::string& friendId, int32_t menuId) {
  std::lock_guard lock(mutex_);
  myOrders_.emplace_back(friendId, menuId);
}

// An order with boguid 0 gets its number on delivery. Nothing is checked until then.
void BistroRules::PushOrderAt(double at, Order order) {
  std::lock_guard lock(mutex_);
  pending_.push_back({at, false, std::move(order), {}});
}

void BistroRules::PushAcceptanceAt(double at, const std::string& friendId) {
  std::lock_guard lock(mutex_);
  pending_.push_back({at, true, {}, friendId});
}

double BistroRules::DayEnd() const {
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  // Works out the end that Roll would reach, without clearing anything, as this method is const.
  double end = dayEnd_;
  while (end <= now) end += DaySeconds;
  return end;
}

const BistroRules::MenuRow* BistroRules::Row(int32_t menuId) const {
  auto it = rows_.find(menuId);
  return it == rows_.end() ? nullptr : &it->second;
}

// Ends each day that has passed, one at a time, so a long pause is caught up in a single call. The
// caller holds mutex_. Queued pushes are kept across the change of day.
void BistroRules::Roll(double now) {
  while (dayEnd_ <= now) {
    own_.orders.clear();
    myOrders_.clear();
    for (auto& [id, f] : friends_) f.orders.clear();
    // Compared with the end of the day being closed, so it must come before dayEnd_ moves on.
    // Menus with expiry 0 stay. Friends' menus are left alone, which lets Place still tell an
    // expired menu from one never opened.
    std::erase_if(own_.menus, [this](const auto& m) { return m.second > 0 && m.second <= dayEnd_; });
    dayEnd_ += DaySeconds;
  }
}

// Both limits belong to the sale: a menu is still on sale at exactly saleEnd.
bool BistroRules::InSale(const MenuRow& row, double now) const {
  return (row.saleStart <= 0 || now >= row.saleStart) && (row.saleEnd <= 0 || now <= row.saleEnd);
}

// A default menu opens by the bistro's level alone, and a limit level of 0 keeps it closed. Other
// menus must be held in the bistro's list.
bool BistroRules::OpenIn(const Bistro& b, const MenuRow& row, double now) const {
  if (row.IsDefault()) return row.limitLevel > 0 && b.level >= row.limitLevel && InSale(row, now);
  auto it = b.menus.find(row.menuId);
  if (it == b.menus.end()) return false;
  // A held menu's own expiry outranks the sale, so one bought on the last day runs its full
  // period. With expiry 1000 it is open at 999 and closed at 1000.
  return it->second > 0 ? now < it->second : InSale(row, now);
}

// Counts the accepted orders of one menu; as Roll clears the orders, the count starts afresh each
// day.
size_t BistroRules::Accepted(const std::vector<Order>& orders, int32_t menuId) {
  return static_cast<size_t>(std::count_if(orders.begin(), orders.end(), [menuId](const Order& o) {
    return o.menuId == menuId && o.state == "A";
  }));
}

MsgPtr<M_RpyGetBistrolist> BistroRules::List(const M_ReqGetBistrolist&) {
  const double now = farms_->Now();
  const int32_t level = farms_->Level();
  std::lock_guard lock(mutex_);
  Roll(now);
  // OpenIn judges default menus by the level stored in the bistro, so it has to be refreshed
  // before the list is made.
  own_.level = level;
  auto b = M_RpyGetBistrolist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START).SetExpireTime(dayEnd_);
  for (const auto& [id, row] : rows_)
    if (OpenIn(own_, row, now)) {
      // A default menu is usually not in the held list and is then sent with expiry 0.
      auto held = own_.menus.find(id);
      b.AddMenu(
          Menu::CreateBuilder().SetMenuid(id).SetExpireTime(held == own_.menus.end() ? 0 : held->second));
    }
  for (const Order& o : own_.orders) b.AddOrder(Record(o));
  for (const auto& [friendId, menuId] : myOrders_)
    b.AddMyOrder(MyBistroOrder::CreateBuilder().SetKakaoid(friendId).SetMenuid(menuId));
  return b.Build();
}

MsgPtr<M_RpyGetBistroOrderlist> BistroRules::Orders(const M_ReqGetBistroOrderlist& req) {
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  Roll(now);
  auto b = M_RpyGetBistroOrderlist::CreateBuilder();
  b.SetMenuid(req.Menuid()).SetExpireTime(dayEnd_);
  for (const Order& o : own_.orders)
    if (o.menuId == req.Menuid()) b.AddOrder(Record(o));
  // The reply is built once just to count its orders, as an empty list is answered with a result
  // of its own.
  b.SetResult(b.Build()->OrderCount() > 0 ? GlobalResult::RESULT_GET_START
                                          : GlobalResult::RESULT_FAIL_NO_DATA);
  return b.Build();
}

MsgPtr<M_RpyGetFriendBistroOrderlist> BistroRules::FriendOrders(const M_ReqGetFriendBistroOrderlist& req) {
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  Roll(now);
  auto b = M_RpyGetFriendBistroOrderlist::CreateBuilder();
  b.SetKakaoid(req.Kakaoid()).SetMenuid(req.Menuid()).SetExpireTime(dayEnd_);
  auto f = friends_.find(req.Kakaoid());
  // An unknown friend is a failure, while a known one without orders on this menu gives the "no
  // data" result below.
  if (f == friends_.end()) return b.SetResult(GlobalResult::RESULT_FAIL).Build();
  size_t n = 0;
  for (const Order& o : f->second.orders)
    if (o.menuId == req.Menuid()) b.AddOrder(Record(o)), ++n;
  return b.SetResult(n > 0 ? GlobalResult::RESULT_GET_START : GlobalResult::RESULT_FAIL_NO_DATA).Build();
}

MsgPtr<M_RpyOpenMenu> BistroRules::Open(const M_ReqOpenMenu& req) {
  using R = M_RpyOpenMenu::Types::Result;
  const double now = farms_->Now();
  const int32_t level = farms_->Level();
  std::lock_guard lock(mutex_);
  Roll(now);
  auto b = M_RpyOpenMenu::CreateBuilder();
  b.SetMenuid(req.Menuid());
  const MenuRow* row = Row(req.Menuid());
  if (!row) return b.SetResult(R::RESULT_FAIL_INVALID_MENUID).Build();
  // Only menus with a cash price can be opened by request; the rest open by level or are put in by
  // OpenOwnMenu.
  if (row->cash <= 0) return b.SetResult(R::RESULT_FAIL_NOT_CASH_MENU).Build();
  own_.level = level;
  // Tested before the sale, so a held menu whose sale has ended is still reported as open and not
  // as invalid.
  if (OpenIn(own_, *row, now)) return b.SetResult(R::RESULT_FAIL_ALREADY_OPENED).Build();
  if (!InSale(*row, now)) return b.SetResult(R::RESULT_FAIL_INVALID_MENUID).Build();
  if (level < row->limitLevel) return b.SetResult(R::RESULT_FAIL_NOT_ENOUGH_LEVEL).Build();
  // The charge comes after all the other checks, so a request refused by them costs nothing.
  if (!farms_->Charge(0, row->cash)) return b.SetResult(R::RESULT_FAIL_NOT_ENOUGH_CASH).Build();
  // A period of 3600 bought at 1000 ends at 4600. Without a period the menu is stored with 0 and
  // closes with its sale.
  const double end = row->period > 0 ? now + row->period : 0;
  own_.menus[row->menuId] = end;
  return b.SetResult(R::RESULT_SUCCESS).SetCash(farms_->Cash()).SetExpireTime(end).Build();
}

MsgPtr<M_RpyOrderMenu> BistroRules::Place(const M_ReqOrderMenu& req) {
  using R = M_RpyOrderMenu::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  Roll(now);
  auto b = M_RpyOrderMenu::CreateBuilder();
  b.SetKakaoid(req.Kakaoid()).SetMenuid(req.Menuid()).SetExpireTime(dayEnd_);
  auto f = friends_.find(req.Kakaoid());
  // A player unfollowed since the bistros were filled is no friend to order at.
  if (f == friends_.end() || (isFriend_ && !isFriend_(req.Kakaoid())))
    return b.SetResult(R::RESULT_FAIL_CANT_FIND_KAKAOID).Build();
  // The player's own bistro must be open as well before an order can be placed elsewhere.
  if (!own_.open) return b.SetResult(R::RESULT_FAIL_NOT_OPEN_BISTRO).Build();
  Bistro& bistro = f->second;
  const MenuRow* row = Row(req.Menuid());
  if (!row) return b.SetResult(R::RESULT_FAIL_INVALID_MENUID).Build();
  if (!bistro.open) return b.SetResult(R::RESULT_FAIL_CANT_ORDER_MENU).Build();
  if (!OpenIn(bistro, *row, now)) {
    // Tells a menu that the friend held and that ran out from one not open yet; one that is merely
    // outside its sale counts as not yet open.
    auto held = bistro.menus.find(row->menuId);
    const bool ranOut = held != bistro.menus.end() && held->second > 0 && now >= held->second;
    return b.SetResult(ranOut ? R::RESULT_FAIL_EXPIRED_MENU : R::RESULT_FAIL_NOT_YET_MENU).Build();
  }
  // One order a day at each friend, whatever the menu. This also holds for the built-in orderer's
  // bistro, which is exempt from the space limits further down.
  if (std::any_of(myOrders_.begin(), myOrders_.end(),
                  [&](const auto& m) { return m.first == req.Kakaoid(); }))
    return b.SetResult(R::RESULT_FAIL_ALREADY_ORDERED).Build();
  if (static_cast<int32_t>(myOrders_.size()) >= DailyOrders)
    return b.SetResult(R::RESULT_FAIL_NOT_ENOUGH_COUNT).Build();
  if (req.Kakaoid() != NpcId) {
    if (Accepted(bistro.orders, row->menuId) >= static_cast<size_t>(row->acceptCnt))
      return b.SetResult(R::RESULT_FAIL_ALREADY_FULL_ACCEPTED).Build();
    // Waiting and accepted orders both take up a place in the list, while the test above counts
    // accepted ones only.
    const auto held = std::count_if(bistro.orders.begin(), bistro.orders.end(),
                                    [&](const Order& o) { return o.menuId == row->menuId; });
    if (static_cast<size_t>(held) >= MaxOrders)
      return b.SetResult(R::RESULT_FAIL_ALREADY_FULL_ORDERLIST).Build();
  }
  // Length is measured in UTF-16 units, so a character outside the basic plane, such as most
  // emoji, counts as two.
  if (TMBToUtf16(req.Message()).size() > MaxMessageLength) return b.SetResult(R::RESULT_FAIL_UPDATE).Build();
  Order o{nextBoguid_++, row->menuId, player_, nickname_, "", req.Message(), "O"};
  // The order is kept twice: in the friend's bistro, where an acceptance will find it, and in
  // myOrders_, which carries the daily limits.
  bistro.orders.push_back(o);
  myOrders_.emplace_back(req.Kakaoid(), row->menuId);
  return b.SetResult(R::RESULT_SUCCESS).SetOrder(Record(o)).Build();
}

// Accepts a waiting order at the player's own bistro and pays the reward. The checks run from the
// order itself to its menu and then to the day's limit, and the state changes only once all have
// passed.
GameFrame BistroRules::Accept(const M_ReqAcceptOrder& req) {
  using R = M_RpyAcceptOrder::Types::Result;
  const double now = farms_->Now();
  const int32_t level = farms_->Level();
  std::lock_guard lock(mutex_);
  Roll(now);
  own_.level = level;
  auto b = M_RpyAcceptOrder::CreateBuilder();
  auto it = std::find_if(own_.orders.begin(), own_.orders.end(),
                         [&](const Order& o) { return o.boguid == req.Boguid(); });
  if (it == own_.orders.end()) return GameFrame::Of(*b.SetResult(R::RESULT_FAIL_INVALID_BOGUID).Build());
  if (it->state != "O") return GameFrame::Of(*b.SetResult(R::RESULT_FAIL_INVALID_STATE).Build());
  const MenuRow* row = Row(it->menuId);
  // The request names the menu as well as the order, and the two must agree.
  if (!row || req.Menuid() != it->menuId)
    return GameFrame::Of(*b.SetResult(R::RESULT_FAIL_INVALID_MENUID).Build());
  if (!OpenIn(own_, *row, now)) return GameFrame::Of(*b.SetResult(R::RESULT_FAIL_NOT_YET_MENU).Build());
  // With an acceptCnt of 3, the fourth acceptance on the same menu that day fails and the order
  // stays waiting.
  if (Accepted(own_.orders, row->menuId) >= static_cast<size_t>(row->acceptCnt))
    return GameFrame::Of(*b.SetResult(R::RESULT_FAIL_NOT_ENOUGH_COUNT).Build());
  // Set before Record copies the order, so that the reply shows it as accepted. A repeated request
  // then fails the state test and yields no second reward.
  it->state = "A";
  const FarmRules::Pile pile = farms_->AddToPile(row->productId, row->rewardCnt);
  b.SetResult(R::RESULT_SUCCESS).SetOrder(Record(*it));
  b.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(row->productId).SetCnt(pile.cnt));
  return GameFrame::Of(*b.Build());
}

MsgPtr<M_RpyRefuseOrder> BistroRules::Refuse(const M_ReqRefuseOrder& req) {
  using R = M_RpyRefuseOrder::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  Roll(now);
  auto b = M_RpyRefuseOrder::CreateBuilder();
  auto it = std::find_if(own_.orders.begin(), own_.orders.end(),
                         [&](const Order& o) { return o.boguid == req.Boguid(); });
  if (it == own_.orders.end()) return b.SetResult(R::RESULT_FAIL_INVALID_BOGUID).Build();
  // The built-in orderer's orders are only ever accepted.
  if (it->state != "O" || it->fromKakaoid == NpcId) return b.SetResult(R::RESULT_FAIL_INVALID_STATE).Build();
  // Copied first, because erasing invalidates the iterator and the reply still needs the order.
  // The refused order leaves the list, which frees its place for another.
  Order refused = *it;
  refused.state = "R";
  own_.orders.erase(it);
  return b.SetResult(R::RESULT_SUCCESS).SetOrder(Record(refused)).Build();
}

// Delivers the queued orders and acceptances whose time has come and returns their frames. An
// entry that cannot be carried out is dropped, not queued again.
std::vector<GameFrame> BistroRules::DuePushes() {
  const double now = farms_->Now();
  const int32_t level = farms_->Level();
  std::vector<Pending> due;
  {
    std::lock_guard lock(mutex_);
    Roll(now);
    // Later entries move to the front and stay; one due at exactly `now` goes out. The stable form
    // keeps queueing order, not time order: entries queued for 20 and then for 10 go out in that
    // order at 30.
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [now](const Pending& p) { return p.at > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
  }
  std::vector<GameFrame> out;
  for (Pending& p : due) {
    if (!p.acceptance) {
      std::lock_guard lock(mutex_);
      // A friend orders as the player does at a friend's: only at an open bistro, a menu open in it
      // whose day's list has room, and one order once.
      own_.level = level;
      const MenuRow* row = Row(p.order.menuId);
      if (!own_.open || !row || !OpenIn(own_, *row, now)) continue;
      const auto onMenu = std::count_if(own_.orders.begin(), own_.orders.end(),
                                        [&](const Order& o) { return o.menuId == row->menuId; });
      if (static_cast<size_t>(onMenu) >= MaxOrders) continue;
      // An order that already carries a number is not added again while one with that number is in
      // the list.
      if (p.order.boguid && std::any_of(own_.orders.begin(), own_.orders.end(),
                                        [&](const Order& o) { return o.boguid == p.order.boguid; }))
        continue;
      if (!p.order.boguid) p.order.boguid = nextBoguid_++;
      own_.orders.push_back(p.order);
      out.push_back(GameFrame::Of(*M_NtfBistroOrderlist::CreateBuilder().SetOrder(Record(p.order)).Build()));
      continue;
    }
    // These are copied out so that the farm can be called once the lock is released.
    int32_t productId = 0, count = 0;
    int64_t mguid = 0;
    {
      std::lock_guard lock(mutex_);
      auto f = friends_.find(p.friendId);
      if (f == friends_.end()) continue;
      // Takes the player's first waiting order at that friend. If the day has rolled over since,
      // the order is gone and the acceptance has no effect.
      auto o = std::find_if(f->second.orders.begin(), f->second.orders.end(),
                            [&](const Order& x) { return x.fromKakaoid == player_ && x.state == "O"; });
      const MenuRow* row = o == f->second.orders.end() ? nullptr : Row(o->menuId);
      if (!row) continue;
      // No longer waiting, so a second queued acceptance cannot reward the same order again.
      o->state = "A";
      productId = row->productId;
      // The one who ordered receives rewardCntFriend; Accept gives the bistro's owner rewardCnt.
      count = row->rewardCntFriend;
      mguid = nextMguid_++;
    }
    const FarmRules::Pile pile = farms_->AddToPile(productId, count);
    out.push_back(GameFrame::Of(
        *M_NtfOrderItem::CreateBuilder()
             .SetFromKakaoid(p.friendId)
             .SetItemid(productId)
             .AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(productId).SetCnt(pile.cnt))
             .SetMail(Mail::CreateBuilder()
                          .SetMguid(mguid)
                          .SetState("N")
                          .SetMessage("@BistroOrderMailFormat")
                          .SetFromKakaoid(p.friendId)
                          .SetItemid(productId)
                          .SetRegTime(now))
             .Build()));
  }
  return out;
}

// Returns a copy that later changes do not touch. It does not roll the day, so yesterday's orders
// remain visible until a call that does; the same holds for FriendBistro and MyOrders.
std::vector<BistroRules::Order> BistroRules::OwnOrders() const {
  std::lock_guard lock(mutex_);
  return own_.orders;
}

std::optional<BistroRules::Bistro> BistroRules::FriendBistro(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  auto it = friends_.find(kakaoid);
  if (it == friends_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::string, int32_t>> BistroRules::MyOrders() const {
  std::lock_guard lock(mutex_);
  return myOrders_;
}

bool BistroRules::IsOpen(int32_t menuId) const {
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  const MenuRow* row = Row(menuId);
  // Worked out on a copy, because the current level must be set for OpenIn and this method may not
  // change own_.
  Bistro own = own_;
  own.level = farms_->Level();
  return row && OpenIn(own, *row, now);
}

std::string BistroRules::StateJson() const {
  const double now = farms_->Now();
  const int32_t level = farms_->Level();
  const int32_t cash = farms_->Cash();
  std::lock_guard lock(mutex_);
  nlohmann::json own = nlohmann::json::array(), mine = nlohmann::json::array(),
                 open = nlohmann::json::array();
  for (const Order& o : own_.orders)
    own.push_back({{"boguid", o.boguid}, {"menuid", o.menuId}, {"state", o.state}, {"from", o.fromKakaoid}});
  for (const auto& [id, menu] : myOrders_) mine.push_back({{"kakaoid", id}, {"menuid", menu}});
  Bistro b = own_;
  b.level = level;
  for (const auto& [id, row] : rows_)
    if (OpenIn(b, row, now)) open.push_back(id);
  // Repeats the loop of DayEnd, which would lock mutex_ a second time.
  double end = dayEnd_;
  while (end <= now) end += DaySeconds;
  return nlohmann::json{{"own", own}, {"mine", mine}, {"open", open}, {"cash", cash}, {"day_end", end}}
      .dump();
}

// Registers one handler for each bistro request. The handlers share ownership of the rules, which
// therefore live as long as the handlers do.
void InstallBistroRules(GameServer& server, const std::shared_ptr<BistroRules>& bistro) {
  // The reply is finished before DuePushes runs, so a list does not yet contain an order that is
  // pushed right behind it. The reply is always the first frame.
  auto answer = [bistro](GameFrame reply) {
    GameAnswer a{{std::move(reply)}};
    for (GameFrame& f : bistro->DuePushes()) a.frames.push_back(std::move(f));
    return a;
  };
  server.On(msgid::M_ReqGetBistrolist, [bistro, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*bistro->List(*r.As<M_ReqGetBistrolist>())));
  });
  server.On(msgid::M_ReqGetBistroOrderlist, [bistro, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*bistro->Orders(*r.As<M_ReqGetBistroOrderlist>())));
  });
  server.On(msgid::M_ReqGetFriendBistroOrderlist, [bistro, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*bistro->FriendOrders(*r.As<M_ReqGetFriendBistroOrderlist>())));
  });
  server.On(msgid::M_ReqOpenMenu, [bistro, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*bistro->Open(*r.As<M_ReqOpenMenu>())));
  });
  server.On(msgid::M_ReqOrderMenu, [bistro, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*bistro->Place(*r.As<M_ReqOrderMenu>())));
  });
  // Accept returns a finished frame itself, so it is passed on without GameFrame::Of.
  server.On(msgid::M_ReqAcceptOrder, [bistro, answer](const GameRequest& r) {
    return answer(bistro->Accept(*r.As<M_ReqAcceptOrder>()));
  });
  server.On(msgid::M_ReqRefuseOrder, [bistro, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*bistro->Refuse(*r.As<M_ReqRefuseOrder>())));
  });
}

}  // namespace tmb::loopback
