/*
 * Keeps the player's cats, experience and appliances and answers the wish, order and order reward
 * requests for them. Order charges hearts and stores an end time on the cat; Reward pays once that
 * time has come and clears the order. Money and hearts go through the farm rules, while the
 * experience of player and cats is kept here. One lock guards the state, and names ending in
 * Locked, as well as Find, Row and LevelFor, take no lock themselves. The pay, experience and
 * heart clock rules run with the lock held, so they must not call back into methods that take it.
 */
#include "tools/game_server/cat_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <pugixml.hpp>

#include "data/state/records.h"
#include "net/dataupdate.tmb.h"
#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"

namespace tmb::loopback {

namespace {

using CatInteractResult = M_RpyInteractCat::Types::Result;
using CatOrderResult = M_RpyOrderCat::Types::Result;
using CatRewardResult = M_RpyRewardCat::Types::Result;

// The first and third are also the ends of the range Interact accepts, so types 3 and 5 pass as
// wishes too. The last is outside that range and is handled before it.
constexpr int32_t kWishHunting = 2, kWishHungry = 4, kWishToilet = 6, kFurTuft = 7;
// The item ids Interact takes for a hungry wish; other ids are refused before the pile is looked
// at.
constexpr int32_t kFeeds[] = {2000001, 2000002, 2010003, 2020001};

int32_t CatRulesInt(const pugi::xml_node& e, const char* name) {
  // A missing attribute reads as 0, the value the rules below treat as no order or no step.
  return e.attribute(name).as_int(0);
}

}  // namespace

// A table that fails to load is skipped without an error: with no order rows each new order is
// refused, and with no cat rows every cat's level works out as 1.
CatRules::CatRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms)
    : farms_(std::move(farms)) {
  pugi::xml_document orders;
  if (orders.load_file((dataFolder / "CatOrderTable.xml").c_str()))
    for (const pugi::xml_node& e : orders.document_element().children("Element")) {
      OrderRow r;
      r.id = CatRulesInt(e, "id");
      r.appliance = CatRulesInt(e, "appliance");
      r.unlockCatLevel = CatRulesInt(e, "unlock_limit_cat_level");
      r.heart = CatRulesInt(e, "heart");
      r.coolTime = CatRulesInt(e, "cooltime");
      r.exp = CatRulesInt(e, "exp");
      r.catExp = CatRulesInt(e, "cat_exp");
      r.money = CatRulesInt(e, "money");
      // A repeated id keeps the last row read.
      orders_[r.id] = r;
    }
  pugi::xml_document cats;
  if (cats.load_file((dataFolder / "Cat.xml").c_str()))
    for (const pugi::xml_node& e : cats.document_element().children("Element")) {
      const int32_t id = CatRulesInt(e, "ID");
      for (const char* o : {"order1", "order2"})
        if (int32_t order = CatRulesInt(e, o)) kindOrders_[id].push_back(order);
      // Nine steps bring a cat from level 1 to at most level 10. A column left out adds a 0, which
      // LevelFor passes over.
      for (int lv = 1; lv <= 9; ++lv)
        kindSteps_[id].push_back(CatRulesInt(e, ("lv" + std::to_string(lv) + "_exp").c_str()));
    }
  pugi::xml_document constants;
  if (constants.load_file((dataFolder / "ConstTable.xml").c_str()))
    for (const pugi::xml_node& e : constants.document_element().children("Element"))
      if (std::string(e.attribute("ID").as_string()) == "REWARD_INTERACT_CAT_EXP")
        wishExp_ = static_cast<int32_t>(std::lround(e.attribute("value").as_double(5)));
}

void CatRules::SetPlayer(Player player) {
  std::lock_guard lock(mutex_);
  player_ = player;
}

void CatRules::SetOrderPay(OrderPayRule rule) {
  std::lock_guard lock(mutex_);
  orderPay_ = std::move(rule);
}

void CatRules::SetInteractExp(InteractExpRule rule) {
  std::lock_guard lock(mutex_);
  interactExp_ = std::move(rule);
}

void CatRules::SetOrderBoost(std::function<OrderBoost(int64_t cguid)> rule) {
  std::lock_guard lock(mutex_);
  // Unlike the other rules, this one is called with the lock released, so it may use the methods
  // here.
  orderBoost_ = std::move(rule);
}

// Used by Order for the working time and by Reward for the pay, so both follow the same rule.
// Without a pay rule the table row is used as it stands.
CatRules::OrderPay CatRules::PayLocked(const OrderRow& row, const CatState& cat) const {
  OrderPay pay = orderPay_ ? orderPay_(row, cat.lev, cats_)
                           : OrderPay{row.money, row.exp, row.catExp, static_cast<double>(row.coolTime)};
  // The boost the order kept raises its cat experience, whole, as the cat's panel shows it.
  if (cat.orderBuffItemId != 0) {
    const float catExp = static_cast<float>(pay.catExp);
    // The fraction is dropped: 25 experience with 50 percent makes 37.5 and pays 37.
    pay.catExp = TMBWhole32(std::floor(catExp + catExp * cat.orderBuffPercent * 0.01f));
  }
  return pay;
}

void CatRules::SetHeartClock(std::function<HeartTimes()> clock) {
  std::lock_guard lock(mutex_);
  heartClock_ = std::move(clock);
}

CatRules::HeartTimes CatRules::HeartsNow() const {
  std::lock_guard lock(mutex_);
  return HeartsLocked();
}

CatRules::HeartTimes CatRules::HeartsLocked() const {
  // The clock, once set, replaces the times stored with the player.
  if (heartClock_) return heartClock_();
  return {player_.heartTime, player_.heartCoolTime};
}

void CatRules::AddCat(CatState cat) {
  std::lock_guard lock(mutex_);
  // No check for a repeated cguid is made, and lookups stop at the first match, so the number must
  // be new.
  cats_.push_back(cat);
}

bool CatRules::IsKind(int32_t catId) const {
  std::lock_guard lock(mutex_);
  // Asked of kindSteps_ because each cat row fills it. kindOrders_ has no entry for a kind without
  // orders, and gains an empty one when Order looks such a kind up.
  return kindSteps_.count(catId) != 0;
}

// Takes the kind unchecked; IsKind tells whether the table knows it. The returned cat is a copy,
// so later changes go through Edit.
CatRules::CatState CatRules::Adopt(int32_t catId) {
  std::lock_guard lock(mutex_);
  int64_t last = 0;
  for (const CatState& c : cats_) last = std::max(last, c.cguid);
  CatState cat;
  // One above the highest number in use: cats 3 and 8 give 9, and the first cat of an empty list
  // gets 1.
  cat.cguid = last + 1;
  cat.catId = catId;
  cats_.push_back(cat);
  return cat;
}

void CatRules::AddAppliance(Appliance appliance) {
  std::lock_guard lock(mutex_);
  appliances_.push_back(appliance);
}

// Changes only the map of a known appliance and adds an unknown one whole. An appliance on map 0
// cannot serve an order.
void CatRules::MoveAppliance(Appliance appliance) {
  std::lock_guard lock(mutex_);
  for (Appliance& a : appliances_)
    if (a.apguid == appliance.apguid) {
      a.map = appliance.map;
      return;
    }
  appliances_.push_back(appliance);
}

// The pointer leads into cats_, where adding a cat may move the elements, so it holds only while
// the caller keeps the lock.
CatRules::CatState* CatRules::Find(int64_t cguid) {
  for (CatState& c : cats_)
    if (c.cguid == cguid) return &c;
  return nullptr;
}

const CatRules::OrderRow* CatRules::Row(int32_t orderId) const {
  auto it = orders_.find(orderId);
  return it == orders_.end() ? nullptr : &it->second;
}

// Counts the steps the experience has reached. They are totals, not amounts per level: steps 10,
// 30 and 60 put 30 experience at level 3. A step of 0 is skipped, as it would otherwise count as
// reached by every cat.
int32_t CatRules::LevelFor(int32_t catId, int32_t exp) const {
  auto it = kindSteps_.find(catId);
  if (it == kindSteps_.end()) return 1;
  int32_t level = 1;
  for (int32_t step : it->second)
    if (step > 0 && exp >= step) ++level;
  return level;
}

void CatRules::ClientSignedIn() {
  std::lock_guard lock(mutex_);
  // Only the numbers are forgotten, since the client counts from 0 again. The day's count stays,
  // so signing in again does not earn more tufts than the day allows.
  cleanedTufts_.clear();
}

// Pays for a fur tuft or a cat's wish. For a tuft the request's cguid is the tuft's number, not a
// cat, and no cat gains from it. Both ways end in the same grant to player and purse.
MsgPtr<M_RpyInteractCat> CatRules::Interact(const M_ReqInteractCat& req) {
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto reply = M_RpyInteractCat::CreateBuilder();
  reply.SetCguid(req.Cguid()).SetInteractType(req.InteractType());
  auto fail = [&](CatInteractResult r) { return reply.SetResult(r).Build(); };
  const int32_t type = req.InteractType();
  int32_t deltaExp = 0, deltaMoney = 0, deltaHeart = 0;
  if (type == kFurTuft) {
    // The tufts are numbered by the client, from 0 each time it starts: a number is paid once in a
    // run, and a day, whatever its runs, pays only so many.
    const int64_t day = static_cast<int64_t>(std::floor(now / 86400));
    if (day != tuftDay_) {
      tuftDay_ = day;
      tuftsPaid_ = 0;
      cleanedTufts_.clear();
    }
    if (req.Cguid() < 0 || req.Itemid() != 0 || cleanedTufts_.count(req.Cguid()))
      return fail(CatInteractResult::RESULT_FAIL_INVALID_ARGUMENT);
    if (tuftsPaid_ >= kMaxFurTufts) return fail(CatInteractResult::RESULT_FAIL_COOL_TIME);
    cleanedTufts_.insert(req.Cguid());
    ++tuftsPaid_;
    deltaExp = kFurExp;
    deltaMoney = kFurMoney;
  } else {
    if (type < kWishHunting || type > kWishToilet)
      return fail(CatInteractResult::RESULT_FAIL_INVALID_INTERACT_TYPE);
    CatState* cat = Find(req.Cguid());
    // A cat in the storage is in no house to show a wish in.
    if (!cat || cat->stored) return fail(CatInteractResult::RESULT_FAIL_INVALID_CGUID);
    // One wait for all wishes of a cat, whatever their type.
    if (now - cat->lastWish < kInteractCoolTime) return fail(CatInteractResult::RESULT_FAIL_COOL_TIME);
    if (type == kWishHungry) {
      if (std::find(std::begin(kFeeds), std::end(kFeeds), req.Itemid()) == std::end(kFeeds))
        return fail(CatInteractResult::RESULT_FAIL_INVALID_ITEMID);
      const std::optional<FarmRules::Pile> held = farms_->PileOf(req.Itemid());
      // Checked after the wait, so a wish that comes too early costs no feed.
      if (!held || held->cnt < 1) return fail(CatInteractResult::RESULT_FAIL_NOT_ENOUGH_ITEM);
      const FarmRules::Pile left = farms_->AddToPile(req.Itemid(), -1);
      reply.AddSubitem(Item::CreateBuilder().SetIguid(left.iguid).SetItemid(req.Itemid()).SetCnt(left.cnt));
      // A fed cat thanks with a heart while there is room for one.
      if (farms_->Heart() < farms_->MaxHeart()) deltaHeart = 1;
    } else if (req.Itemid() != 0) {
      return fail(CatInteractResult::RESULT_FAIL_INVALID_ARGUMENT);
    }
    // Set only once nothing can refuse the wish any more, so a refused one starts no new wait.
    cat->lastWish = now;
    // The rule is handed cats_ directly, because asking for the cats through CatsNow would lock a
    // second time.
    deltaExp = interactExp_ ? interactExp_(wishExp_, cats_) : wishExp_;
    deltaMoney = kWishMoney;
    cat->exp = TMBBalanceSum(cat->exp, kWishCatExp);
    // A level given above what the experience reaches is kept, not lowered.
    cat->lev = std::max(cat->lev, LevelFor(cat->catId, cat->exp));
    reply.SetCatlev(cat->lev).SetCatexp(cat->exp).SetDeltaCatexp(kWishCatExp);
  }
  player_.exp = TMBBalanceSum(player_.exp, deltaExp);
  farms_->Grant(deltaMoney, 0, 0, deltaHeart);
  // The hearts spent above start the next heart's time.
  const HeartTimes hearts = HeartsLocked();
  return reply.SetResult(CatInteractResult::RESULT_SUCCESS)
      .SetLev(farms_->Level())
      .SetExp(player_.exp)
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetDeltaExp(deltaExp)
      .SetDeltaMoney(deltaMoney)
      .SetDeltaCash(0)
      .SetDeltaHeart(deltaHeart)
      .SetHeart(farms_->Heart())
      .SetMaxHeart(farms_->MaxHeart())
      .SetHeartTime(hearts.heartTime)
      .SetHeartCoolTime(hearts.heartCoolTime)
      .Build();
}

// Starts an order, or cancels the running one when the order id is 0. Refusals are tested one by
// one and the first that applies is answered; the hearts are taken last, so a refused order costs
// nothing.
MsgPtr<M_RpyOrderCat> CatRules::Order(const M_ReqOrderCat& req) {
  const double now = farms_->Now();
  std::function<OrderBoost(int64_t)> boostOf;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock so that the rule can be called without it, even if SetOrderBoost
    // replaces it meanwhile. The boost is asked before the checks, so also for an order refused
    // below.
    boostOf = orderBoost_;
  }
  // Asked before the lock is taken: the boosts' rules take their own and then these.
  const OrderBoost boost = boostOf && req.Orderid() != 0 ? boostOf(req.Cguid()) : OrderBoost{};
  std::lock_guard lock(mutex_);
  auto reply = M_RpyOrderCat::CreateBuilder();
  reply.SetCguid(req.Cguid());
  auto fail = [&](CatOrderResult r) { return reply.SetResult(r).Build(); };
  CatState* cat = Find(req.Cguid());
  if (!cat) return fail(CatOrderResult::RESULT_FAIL_INVALID_CGUID);
  int64_t apguid = 0;
  if (req.Orderid() == 0) {
    // A cancel ends the order; the hearts it cost are not given back.
    if (cat->orderId == 0) return fail(CatOrderResult::RESULT_FAIL_DONT_ORDERED);
    cat->orderId = 0;
    cat->orderBuffItemId = 0;
    cat->coolTime = 0;
  } else {
    if (cat->orderId != 0) return fail(CatOrderResult::RESULT_FAIL_ALREADY_ORDERED);
    // A cat in the storage is in no house to work in, as the storage ends its order.
    if (cat->stored) return fail(CatOrderResult::RESULT_FAIL_INVALID_CGUID);
    const OrderRow* row = Row(req.Orderid());
    if (!row) return fail(CatOrderResult::RESULT_FAIL_INVALID_ORDERID);
    // A kind with no orders gives an empty list here, and the order is refused as one the cat
    // cannot take.
    const auto& takes = kindOrders_[cat->catId];
    if (std::find(takes.begin(), takes.end(), row->id) == takes.end())
      return fail(CatOrderResult::RESULT_FAIL_CANT_ORDER_ORDERID);
    if (cat->lev < row->unlockCatLevel) return fail(CatOrderResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
    if (farms_->Heart() < row->heart) return fail(CatOrderResult::RESULT_FAIL_NOT_ENOUGH_HEART);
    auto at = std::find_if(appliances_.begin(), appliances_.end(),
                           [&](const Appliance& a) { return a.furnitureId == row->appliance && a.map != 0; });
    if (at == appliances_.end()) return fail(CatOrderResult::RESULT_FAIL_APPLIANCE);
    // The check above is the refusal's order; the charge checks again with the taking.
    if (!farms_->Charge(0, 0, 0, std::max(0, row->heart)))
      return fail(CatOrderResult::RESULT_FAIL_NOT_ENOUGH_HEART);
    apguid = at->apguid;
    cat->orderId = row->id;
    // The boost is stored with the order, so Reward pays by the boost of the start, whatever holds
    // by the end.
    cat->orderBuffItemId = boost.itemId;
    cat->orderBuffPercent = boost.percent;
    // An end time, not a length: 600 seconds started at 1000 store 1600, and Reward pays from 1600
    // on.
    cat->coolTime = now + PayLocked(*row, *cat).seconds;
  }
  const HeartTimes hearts = HeartsLocked();
  return reply.SetResult(CatOrderResult::RESULT_SUCCESS)
      .SetOrderid(cat->orderId)
      .SetCoolTime(cat->coolTime)
      .SetHeart(farms_->Heart())
      .SetHeartCoolTime(hearts.heartCoolTime)
      .SetApguid(apguid)
      .SetOrderbuffItemid(cat->orderBuffItemId)
      .Build();
}

// Pays a finished order once: clearing the order id makes a second request fail as not ordered.
MsgPtr<M_RpyRewardCat> CatRules::Reward(const M_ReqRewardCat& req) {
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto reply = M_RpyRewardCat::CreateBuilder();
  reply.SetCguid(req.Cguid());
  auto fail = [&](CatRewardResult r) { return reply.SetResult(r).Build(); };
  CatState* cat = Find(req.Cguid());
  if (!cat) return fail(CatRewardResult::RESULT_FAIL_INVALID_CGUID);
  if (cat->orderId == 0) return fail(CatRewardResult::RESULT_FAIL_DONT_ORDERED);
  // Only what has ended by the server's clock is paid.
  if (cat->coolTime > now) return fail(CatRewardResult::RESULT_FAIL_COOL_TIME);
  const OrderRow* row = Row(cat->orderId);
  // An order id set from outside, through AddCat or Edit, may have no table row.
  if (!row) return fail(CatRewardResult::RESULT_FAIL_INVALID_ORDERID);
  // Written to the reply now, because both values are cleared on the cat below.
  reply.SetOrderid(cat->orderId).SetOrderbuffItemid(cat->orderBuffItemId);
  // Paid as the client shows it, for the cat at the level it worked at.
  const OrderPay pay = PayLocked(*row, *cat);
  player_.exp = TMBBalanceSum(player_.exp, pay.exp);
  farms_->Grant(pay.money, 0, 0, 0);
  cat->exp = TMBBalanceSum(cat->exp, pay.catExp);
  cat->lev = std::max(cat->lev, LevelFor(cat->catId, cat->exp));
  cat->orderId = 0;
  cat->orderBuffItemId = 0;
  cat->coolTime = 0;
  const HeartTimes hearts = HeartsLocked();
  return reply.SetResult(CatRewardResult::RESULT_SUCCESS)
      .SetLev(farms_->Level())
      .SetExp(player_.exp)
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetDeltaExp(pay.exp)
      .SetDeltaMoney(pay.money)
      .SetDeltaCash(0)
      .SetHeart(farms_->Heart())
      .SetMaxHeart(farms_->MaxHeart())
      .SetHeartTime(hearts.heartTime)
      .SetHeartCoolTime(hearts.heartCoolTime)
      .SetCatlev(cat->lev)
      .SetCatexp(cat->exp)
      .SetDeltaCatexp(pay.catExp)
      .Build();
}

// Runs the change with the lock held, so a check and the change that depends on it are one step.
// The callback must not call a method here that locks, and must not keep the reference after it
// returns. An unknown cat gives false and the callback is not run.
bool CatRules::Edit(int64_t cguid, const std::function<void(CatState&)>& change) {
  std::lock_guard lock(mutex_);
  CatState* cat = Find(cguid);
  if (!cat) return false;
  change(*cat);
  return true;
}

std::vector<CatRules::CatState> CatRules::CatsNow() const {
  std::lock_guard lock(mutex_);
  return cats_;
}

// A copy taken at this moment, which may be out of date when the caller acts on it. Where that
// matters, the test belongs inside Edit.
std::optional<CatRules::CatState> CatRules::CatNow(int64_t cguid) const {
  std::lock_guard lock(mutex_);
  for (const CatState& c : cats_)
    if (c.cguid == cguid) return c;
  return std::nullopt;
}

// The handlers share ownership of the rules, so these stay alive as long as one of them exists.
void InstallCatRules(GameServer& server, const std::shared_ptr<CatRules>& cats) {
  server.On(msgid::M_ReqInteractCat, [cats](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*cats->Interact(*r.As<M_ReqInteractCat>()))}};
  });
  server.On(msgid::M_ReqOrderCat, [cats](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*cats->Order(*r.As<M_ReqOrderCat>()))}};
  });
  server.On(msgid::M_ReqRewardCat, [cats](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*cats->Reward(*r.As<M_ReqRewardCat>()))}};
  });
}

int32_t CatRules::AddPlayerExp(int32_t exp) {
  std::lock_guard lock(mutex_);
  // Held at the top: experience gathered over a long play may pass what 32 bits hold.
  player_.exp = TMBBalanceSum(player_.exp, exp);
  // Read under the same lock as the change, so the caller gets the total that includes its own
  // gain.
  return player_.exp;
}

CatRules::Player CatRules::PlayerNow() const {
  std::lock_guard lock(mutex_);
  return player_;
}

}  // namespace tmb::loopback
