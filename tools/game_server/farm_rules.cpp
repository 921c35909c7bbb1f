/*
 * Keeps one player's farms, timed farm effects, balances and inventory piles in memory and answers
 * the farm requests from them. The constructor fills the product, farm and special item tables,
 * which later calls only read; the rest changes under a single mutex. That mutex is not recursive,
 * so a request reads the clock through Now() before it locks, and helpers such as Find and
 * AddToPileLocked rely on the caller's lock. A production passes through Work, which pays and sets
 * an end time, optionally FinishNow, which moves that end to the present, and Reward, which turns
 * finished slots into pile counts. Work, FinishNow and Upgrade make their checks before they
 * change anything, so a refused request leaves the state as it was.
 */
#include "tools/game_server/farm_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <pugixml.hpp>

#include "data/state/house_records.h"
#include "data/state/records.h"
#include "net/dataupdate.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"

namespace tmb::loopback {

namespace {

using WorkResult = M_RpyWorkFarm::Types::Result;
using RewardResult = M_RpyRewardFarm::Types::Result;
using UpdateResult = M_RpyUpdateFarm::Types::Result;
using UpgradeResult = M_RpyUpgradeFurniture::Types::Result;

// A missing attribute and one that is not a number both read as 0, so a row with gaps still loads.
int32_t Int(const pugi::xml_node& e, const char* name) {
  return e.attribute(name).as_int(0);
}

// A balance after a change, held between 0 and the largest count.
int32_t Saturated(int32_t balance, int64_t change) {
  // The sum is made in 64 bits before it is clamped, so it cannot wrap: 2147483600 plus 100 gives
  // 2147483647, and 50 minus 80 gives 0.
  return static_cast<int32_t>(std::clamp<int64_t>(balance + change, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

FarmRules::FarmRules(const std::filesystem::path& dataFolder, double serverTime)
    : origin_(serverTime), started_(std::chrono::steady_clock::now()) {
  // A table that cannot be loaded leaves its map empty and the rules still start. Without product
  // rows Work finds no valid item, without farm rows Upgrade finds no price, and without special
  // rows effects shorten nothing.
  pugi::xml_document products;
  if (products.load_file((dataFolder / "Product.xml").c_str()))
    for (const pugi::xml_node& e : products.document_element().children("Element")) {
      Product p;
      p.itemId = Int(e, "ID");
      p.farm = Int(e, "farm");
      p.limitLevel = Int(e, "limit_level");
      p.coolTime = Int(e, "cooltime");
      p.cost = Int(e, "cost");
      p.sellPrice = Int(e, "sell_price");
      p.ingredient1 = Int(e, "ingredient_1");
      p.ingredient2 = Int(e, "ingredient_2");
      // A later row with the same ID replaces the earlier one.
      products_[p.itemId] = p;
    }
  pugi::xml_document farms;
  if (farms.load_file((dataFolder / "Farm.xml").c_str()))
    for (const pugi::xml_node& e : farms.document_element().children("Element")) {
      FarmRow r;
      r.upgradeIncrease = Int(e, "upgrade_increase");
      // Nine steps are pushed for each row, present in the file or not, so the three lists have
      // equal length and a farm at level 1 to 9 can index them with its level minus 1.
      for (int lv = 2; lv <= 10; ++lv) {
        const std::string n = std::to_string(lv) + "lv";
        r.levels.push_back(Int(e, ("upgrade_level_" + n).c_str()));
        r.prices.push_back(Int(e, ("upgrade_price_" + n).c_str()));
        r.cashes.push_back(Int(e, ("upgrade_cash_" + n).c_str()));
      }
      farmRows_[Int(e, "ID")] = r;
    }
  pugi::xml_document specials;
  if (specials.load_file((dataFolder / "Special.xml").c_str()))
    for (const pugi::xml_node& e : specials.document_element().children("Element"))
      specialValues_[Int(e, "ID")] = e.attribute("value").as_float(0);
}

// Reads the effects without locking, so the caller must hold the mutex.
double FarmRules::CoolTimeOn(const FarmState& farm, const Product& product, double now) const {
  float cool = static_cast<float>(product.coolTime);
  auto held = buffs_.find(farm.fguid);
  if (held == buffs_.end()) return std::floor(cool);
  for (const Buff& b : held->second) {
    auto value = specialValues_.find(b.itemId);
    // Ended effects stay in the list, so expiry is tested here; one that ends exactly at `now` no
    // longer counts. An effect whose item has no special row is passed over too.
    if (b.type != FarmCoolTimeBuff || b.expireTime <= now || value == specialValues_.end()) continue;
    // Each effect cuts what the one before it left, so they compound: two effects of 10 take 600
    // seconds to 540 and then to 486, not 480.
    cool = cool + (cool * value->second) * -0.01f;
  }
  return std::floor(cool);
}

// Takes the mutex itself, so calling it with the lock already held would deadlock.
double FarmRules::Now() const {
  std::lock_guard lock(mutex_);
  return origin_ + RealLocked() + advanced_;
}

// Needs the mutex held. The steady clock is used so that a change of the machine's wall clock does
// not move production times.
double FarmRules::RealLocked() const {
  if (heldReal_) return *heldReal_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void FarmRules::HoldRealTime() {
  std::lock_guard lock(mutex_);
  // RealLocked answers the held value once there is one, so a second call keeps the first reading.
  heldReal_ = RealLocked();
}

void FarmRules::Advance(double seconds) {
  if (seconds < 0) return;
  std::lock_guard lock(mutex_);
  // Kept apart from the real-time part, so moving the clock on works the same whether real time is
  // held or running.
  advanced_ += seconds;
}

void FarmRules::SetPlayer(int32_t level, int32_t money, int32_t cash) {
  std::lock_guard lock(mutex_);
  level_ = level;
  money_ = money;
  cash_ = cash;
}

int32_t FarmRules::AddCash(int32_t delta) {
  std::lock_guard lock(mutex_);
  // A negative delta takes gems but stops at 0 and does not refuse; Charge is the call that
  // refuses a sum the player lacks.
  cash_ = Saturated(cash_, delta);
  return cash_;
}

void FarmRules::AddFarm(FarmState farm) {
  std::lock_guard lock(mutex_);
  farms_.push_back(std::move(farm));
}

void FarmRules::AddBuff(int64_t fguid, Buff buff) {
  std::lock_guard lock(mutex_);
  // Adds beside effects of the same type, so both shorten a production while they run.
  // ReplaceBuffs is the one that clears the type first.
  buffs_[fguid].push_back(buff);
}

void FarmRules::ReplaceBuffs(int64_t fguid, Buff buff) {
  std::lock_guard lock(mutex_);
  std::vector<Buff>& held = buffs_[fguid];
  // Only effects of the same type go; those of other types on the farm stay.
  std::erase_if(held, [&](const Buff& b) { return b.type == buff.type; });
  held.push_back(buff);
}

// Answers a copy that includes effects already ended.
std::vector<FarmRules::Buff> FarmRules::BuffsOf(int64_t fguid) const {
  std::lock_guard lock(mutex_);
  auto it = buffs_.find(fguid);
  return it == buffs_.end() ? std::vector<Buff>{} : it->second;
}

void FarmRules::AddPile(int32_t itemId, Pile pile) {
  std::lock_guard lock(mutex_);
  // The argument decides the item, whatever id the given pile carries.
  pile.itemId = itemId;
  std::erase_if(piles_, [&](const Pile& p) { return p.iguid == pile.iguid; });
  // A count of 0 or less therefore just removes the pile with that guid.
  if (pile.cnt > 0) piles_.push_back(pile);
}

// The pointer stays good after the lock is released, because the product map is not changed after
// construction.
const FarmRules::Product* FarmRules::ProductRow(int32_t itemId) const {
  auto it = products_.find(itemId);
  return it == products_.end() ? nullptr : &it->second;
}

// The pointer goes into a vector that AddFarm may reallocate, so use it only while the lock it was
// found under is held.
FarmRules::FarmState* FarmRules::Find(int64_t fguid) {
  for (FarmState& f : farms_)
    if (f.fguid == fguid) return &f;
  return nullptr;
}

// Takes no lock: it uses only its arguments and the fixed product table, so it can be called with
// or without the mutex held.
int32_t FarmRules::FinishPrice(const Slot& s, double now) const {
  const Product* p = s.item ? ProductRow(s.item) : nullptr;
  if (!p || p->coolTime <= 0) return 0;
  const double left = std::floor(s.coolTime - now);
  // Whole seconds count, so a slot with 0.9 seconds left costs nothing.
  if (left < 1) return 0;
  // The share of the row's full time still left, times a thousandth of the sell price, rounded up.
  // With 300 of 600 seconds left and a sell price of 5000 that is 0.5 * 5 = 2.5, so 3 gems. The
  // divisor is the row's time even when effects shortened the production.
  return TMBWhole32(std::ceil(left / p->coolTime * (p->sellPrice * 0.001)));
}

// Works in two passes: the first checks every requested slot and sums the cost, the second starts
// them. One bad slot refuses the whole request before money or slots are touched.
MsgPtr<M_RpyWorkFarm> FarmRules::Work(const M_ReqWorkFarm& req) {
  const double now = Now();
  std::lock_guard lock(mutex_);
  auto reply = M_RpyWorkFarm::CreateBuilder();
  reply.SetFguid(req.Fguid());
  auto fail = [&](WorkResult r) { return reply.SetResult(r).Build(); };
  FarmState* farm = Find(req.Fguid());
  if (!farm) return fail(WorkResult::RESULT_FAIL_INVALID_FGUID);
  if (farm->map == 0) return fail(WorkResult::RESULT_FAIL_DONT_DEPLOYED);
  if (req.SlotCount() == 0) return fail(WorkResult::RESULT_FAIL_INVALID_SLOT);
  // Summed in 64 bits: the rows' costs together may pass what 32 bits hold, and wrapped they would
  // fit a purse they do not.
  int64_t cost = 0;
  std::vector<int32_t> seen;
  for (const auto& s : req.SlotList()) {
    // Slot numbers start at 1. A number given twice is refused, since both entries would pass the
    // idle check below and be paid for, yet fill one slot.
    if (s->Slot() < 1 || s->Slot() > static_cast<int32_t>(farm->slots.size()) ||
        std::find(seen.begin(), seen.end(), s->Slot()) != seen.end())
      return fail(WorkResult::RESULT_FAIL_INVALID_SLOT);
    seen.push_back(s->Slot());
    if (farm->slots[static_cast<size_t>(s->Slot() - 1)].item != 0)
      return fail(WorkResult::RESULT_FAIL_ALREADY_WORKING_FARM);
    const Product* p = ProductRow(s->Item());
    if (!p || p->farm != farm->furnitureId) return fail(WorkResult::RESULT_FAIL_INVALID_ITEMID);
    if (p->limitLevel > level_) return fail(WorkResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
    if (p->ingredient1 || p->ingredient2) return fail(WorkResult::RESULT_FAIL_NOT_ENOUGH_INGREDIENT);
    cost += p->cost;
  }
  if (cost > money_) return fail(WorkResult::RESULT_FAIL_NOT_ENOUGH_MONEY);
  money_ = Saturated(money_, -cost);
  for (const auto& s : req.SlotList()) {
    Slot& slot = farm->slots[static_cast<size_t>(s->Slot() - 1)];
    slot.item = s->Item();
    // The product row is used without a null test because the first pass found it. The end time is
    // fixed here, so an effect put on the farm later does not shorten this production.
    slot.coolTime = now + CoolTimeOn(*farm, *ProductRow(s->Item()), now);
    reply.AddSlot(FarmSlot::CreateBuilder().SetSlot(s->Slot()).SetCoolTime(slot.coolTime).SetItem(slot.item));
  }
  return reply.SetResult(WorkResult::RESULT_SUCCESS).SetMoney(money_).SetComplete(0).Build();
}

MsgPtr<M_RpyRewardFarm> FarmRules::Reward(const M_ReqRewardFarm& req) {
  const double now = Now();
  std::lock_guard lock(mutex_);
  auto reply = M_RpyRewardFarm::CreateBuilder();
  reply.SetFguid(req.Fguid());
  FarmState* farm = Find(req.Fguid());
  if (!farm) return reply.SetResult(RewardResult::RESULT_FAIL_INVALID_FGUID).Build();
  if (farm->map == 0) return reply.SetResult(RewardResult::RESULT_FAIL_DONT_DEPLOYED).Build();
  // `gained` counts the harvest by item, while `order` keeps the items in the order their first
  // finished slot appears, so the reply does not follow the map's sorting by id.
  std::map<int32_t, int32_t> gained;
  std::vector<int32_t> order;
  for (size_t i = 0; i < farm->slots.size(); ++i) {
    Slot& s = farm->slots[i];
    // Only what has finished by the server's clock is harvested.
    if (s.item == 0 || s.coolTime > now) continue;
    reply.AddSlot(static_cast<int32_t>(i + 1));
    if (!gained.count(s.item)) order.push_back(s.item);
    ++gained[s.item];
    // Makes the slot idle at once, so a repeated request cannot harvest it again.
    s = Slot{};
  }
  // This is also the answer when slots are producing but none has finished yet.
  if (order.empty()) return reply.SetResult(RewardResult::RESULT_FAIL_DONT_WORKING).Build();
  for (int32_t item : order) {
    // The reply carries the pile's new total, not the gain: harvesting 2 onto a pile of 5 sends 7.
    const Pile pile = AddToPileLocked(item, gained[item]);
    reply.AddItem(RewardItem::CreateBuilder().SetIguid(pile.iguid).SetItemid(item).SetCnt(pile.cnt));
  }
  return reply.SetResult(RewardResult::RESULT_SUCCESS).Build();
}

// Prices and checks all the slots first, then charges once and ends them.
MsgPtr<M_RpyUpdateFarm> FarmRules::FinishNow(const M_ReqUpdateFarm& req) {
  const double now = Now();
  std::lock_guard lock(mutex_);
  auto reply = M_RpyUpdateFarm::CreateBuilder();
  reply.SetFguid(req.Fguid());
  auto fail = [&](UpdateResult r) { return reply.SetResult(r).Build(); };
  FarmState* farm = Find(req.Fguid());
  if (!farm) return fail(UpdateResult::RESULT_FAIL_INVALID_FGUID);
  if (farm->map == 0) return fail(UpdateResult::RESULT_FAIL_DONT_DEPLOYED);
  if (req.SlotidxCount() == 0) return fail(UpdateResult::RESULT_FAIL_INVALID_SLOT);
  int32_t price = 0;
  std::vector<int32_t> seen;
  for (int32_t idx : req.SlotidxList()) {
    // A repeated slot would be priced twice, so it is refused, as in Work.
    if (idx < 1 || idx > static_cast<int32_t>(farm->slots.size()) ||
        std::find(seen.begin(), seen.end(), idx) != seen.end())
      return fail(UpdateResult::RESULT_FAIL_INVALID_SLOT);
    seen.push_back(idx);
    const Slot& s = farm->slots[static_cast<size_t>(idx - 1)];
    if (s.item == 0) return fail(UpdateResult::RESULT_FAIL_DONT_WORKING);
    if (s.coolTime <= now) return fail(UpdateResult::RESULT_FAIL_ALREADY_COMPLETED);
    // Each slot is rounded up by itself before it is added: two slots worth 2.5 gems each cost 6,
    // not 5.
    price += FinishPrice(s, now);
  }
  // The client's figure is an offer: it must cover the server's own price, which is what is paid.
  if (req.Cash() < price) return fail(UpdateResult::RESULT_FAIL_INVALID_CASH);
  if (price > cash_) return fail(UpdateResult::RESULT_FAIL_NOT_ENOUGH_CASH);
  cash_ -= price;
  for (int32_t idx : req.SlotidxList()) {
    Slot& s = farm->slots[static_cast<size_t>(idx - 1)];
    // The slot keeps its item and only its end moves to the present. Reward accepts an end equal
    // to its own `now`, so the product can be harvested straight away.
    s.coolTime = now;
    reply.AddSlot(FarmSlot::CreateBuilder().SetSlot(idx).SetCoolTime(s.coolTime).SetItem(s.item));
  }
  return reply.SetResult(UpdateResult::RESULT_SUCCESS).SetCash(cash_).Build();
}

void FarmRules::SetUpgradeMoney(std::function<int32_t(int32_t)> afterSkills) {
  std::lock_guard lock(mutex_);
  upgradeMoney_ = std::move(afterSkills);
}

// Runs in two locked stages with the discount rule called between them, unlocked. The farm may
// change in that gap, so the second stage looks everything up again and trusts nothing from the
// first but the price it compares.
MsgPtr<M_RpyUpgradeFurniture> FarmRules::Upgrade(const M_ReqUpgradeFurniture& req) {
  // The cats' discount is read before the farms' lock is taken: the cats' rules reach the purse.
  int32_t fullPrice = -1, lowered = -1;
  std::function<int32_t(int32_t)> afterSkills;
  {
    std::lock_guard lock(mutex_);
    afterSkills = upgradeMoney_;
    // The level range keeps the index inside the nine steps. Where no price is found, `fullPrice`
    // stays -1 and the rule is not asked; the second stage then gives the refusal.
    if (const FarmState* farm = Find(req.Guid()); farm && farm->lev >= 1 && farm->lev < 10)
      if (auto row = farmRows_.find(farm->furnitureId); row != farmRows_.end())
        fullPrice = row->second.prices[static_cast<size_t>(farm->lev - 1)];
  }
  // A request paying in gems gets no discount. The clamp lets the rule lower the price but not
  // raise it or take it below 0.
  if (req.Cash() != 1 && fullPrice >= 0 && afterSkills)
    lowered = std::clamp(afterSkills(fullPrice), 0, fullPrice);
  std::lock_guard lock(mutex_);
  auto reply = M_RpyUpgradeFurniture::CreateBuilder();
  reply.SetFurnitureType(req.FurnitureType()).SetGuid(req.Guid());
  auto fail = [&](UpgradeResult r) { return reply.SetResult(r).Build(); };
  if (req.FurnitureType() != FURNITURE_TYPE_FARM)
    return fail(UpgradeResult::RESULT_FAIL_CANT_UPGRADE_FURNITURE);
  FarmState* farm = Find(req.Guid());
  if (!farm) return fail(UpgradeResult::RESULT_FAIL_INVALID_GUID);
  if (farm->map == 0) return fail(UpgradeResult::RESULT_FAIL_DONT_DEPLOYED);
  auto row = farmRows_.find(farm->furnitureId);
  if (row == farmRows_.end()) return fail(UpgradeResult::RESULT_FAIL_INVALID_FURNITUREID);
  if (farm->lev >= 10 || farm->lev < 1) return fail(UpgradeResult::RESULT_FAIL_MAX_LEVEL);
  // Step 0 leads to level 2, so a farm at level 3 uses step 2, the upgrade to level 4.
  const size_t step = static_cast<size_t>(farm->lev - 1);
  if (row->second.levels[step] > level_) return fail(UpgradeResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  if (req.Cash() == 1) {
    if (row->second.cashes[step] > cash_) return fail(UpgradeResult::RESULT_FAIL_NOT_ENOUGH_CASH);
    cash_ -= row->second.cashes[step];
  } else {
    const int32_t full = row->second.prices[step];
    // The lowered price holds only for the full price it was worked out from. If another upgrade
    // came in the gap and the step's price now differs, the full price of the new step is charged.
    const int32_t price = lowered >= 0 && full == fullPrice ? lowered : full;
    if (price > money_) return fail(UpgradeResult::RESULT_FAIL_NOT_ENOUGH_MONEY);
    money_ -= price;
  }
  // Raised only after payment; the slots added below start idle, as a default Slot has item 0.
  ++farm->lev;
  // As many as the client makes: no farm holds more slots than it keeps.
  farm->slots.resize(farm->slots.size() +
                     TMBFurnitureFarmProperty::SlotsGained(row->second.upgradeIncrease, farm->slots.size()));
  return reply.SetResult(UpgradeResult::RESULT_SUCCESS)
      .SetLev(farm->lev)
      .SetMoney(money_)
      .SetCash(cash_)
      .SetSlotCnt(static_cast<int32_t>(farm->slots.size()))
      .Build();
}

// Only farms have a place kept here; appliances, decorations and utilities are just echoed in the
// reply.
MsgPtr<M_RpyUpdateFurniture> FarmRules::Place(const M_ReqUpdateFurniture& req) {
  std::lock_guard lock(mutex_);
  auto reply = M_RpyUpdateFurniture::CreateBuilder();
  for (const auto& a : req.ApplianceList())
    reply.AddAppliance(Appliance::CreateBuilder().SetApguid(a->Guid()).SetMap(a->Map()));
  for (const auto& d : req.DecorationList())
    reply.AddDecoration(Decoration::CreateBuilder().SetDguid(d->Guid()).SetMap(d->Map()));
  for (const auto& f : req.FarmList()) {
    // Map 0 means stored, and Work, Reward, FinishNow and Upgrade refuse such a farm. Its slots
    // are left alone, so their end times keep running meanwhile.
    if (FarmState* farm = Find(f->Guid())) farm->map = f->Map();
    reply.AddFarm(Farm::CreateBuilder().SetFguid(f->Guid()).SetMap(f->Map()));
  }
  for (const auto& u : req.UtilityList())
    reply.AddUtility(Utility::CreateBuilder().SetUguid(u->Guid()).SetMap(u->Map()));
  return reply.SetResult(M_RpyUpdateFurniture::Types::Result::RESULT_SUCCESS).Build();
}

std::vector<MsgPtr<Farm>> FarmRules::FarmRecords() const {
  const double now = Now();
  std::lock_guard lock(mutex_);
  std::vector<MsgPtr<Farm>> out;
  for (const FarmState& f : farms_) {
    auto b = Farm::CreateBuilder();
    b.SetFguid(f.fguid).SetFurnitureid(f.furnitureId).SetLev(f.lev).SetMap(f.map);
    b.SetSlotCnt(static_cast<int32_t>(f.slots.size()));
    int32_t no = 0;
    // Slots carry no number of their own: the position counted from 1 is the number that requests
    // use.
    for (const Slot& s : f.slots)
      b.AddSlot(FarmSlot::CreateBuilder().SetSlot(++no).SetItem(s.item).SetCoolTime(s.item ? s.coolTime : 0));
    // Only the effects still running go out.
    if (auto held = buffs_.find(f.fguid); held != buffs_.end())
      for (const Buff& buff : held->second)
        if (buff.expireTime > now)
          b.AddBuff(tmb::Buff::CreateBuilder()
                        .SetItemid(buff.itemId)
                        .SetBufftype(buff.type)
                        .SetExpireTime(buff.expireTime));
    out.push_back(b.Build());
  }
  return out;
}

// Answers a copy, so the caller can read it without the lock and cannot change the farm through
// it.
std::optional<FarmRules::FarmState> FarmRules::FarmNow(int64_t fguid) const {
  std::lock_guard lock(mutex_);
  for (const FarmState& f : farms_)
    if (f.fguid == fguid) return f;
  return std::nullopt;
}

int32_t FarmRules::Level() const {
  std::lock_guard lock(mutex_);
  return level_;
}

bool FarmRules::HoldsFarm(int32_t furnitureId) const {
  std::lock_guard lock(mutex_);
  return std::any_of(farms_.begin(), farms_.end(),
                     [&](const FarmState& f) { return f.furnitureId == furnitureId; });
}

void FarmRules::SetBellAndHearts(int32_t bell, int32_t heart, int32_t maxHeart) {
  std::lock_guard lock(mutex_);
  bell_ = bell;
  heart_ = heart;
  maxHeart_ = maxHeart;
}

int32_t FarmRules::Bell() const {
  std::lock_guard lock(mutex_);
  return bell_;
}

int32_t FarmRules::Heart() const {
  std::lock_guard lock(mutex_);
  return heart_;
}

int32_t FarmRules::MaxHeart() const {
  std::lock_guard lock(mutex_);
  return maxHeart_;
}

bool FarmRules::Charge(int32_t money, int32_t cash, int32_t bell, int32_t heart) {
  std::lock_guard lock(mutex_);
  // A negative sum would add to a balance, so it is refused.
  if (money < 0 || cash < 0 || bell < 0 || heart < 0) return false;
  // All four balances are tested before the first is lowered, so a player short of hearts alone
  // loses no money either.
  if (money > money_ || cash > cash_ || bell > bell_ || heart > heart_) return false;
  money_ -= money;
  cash_ -= cash;
  bell_ -= bell;
  heart_ -= heart;
  return true;
}

// Negative sums are accepted and take from the balance down to 0, without telling the caller when
// there was too little.
void FarmRules::Grant(int32_t money, int32_t cash, int32_t bell, int32_t heart) {
  std::lock_guard lock(mutex_);
  money_ = Saturated(money_, money);
  cash_ = Saturated(cash_, cash);
  bell_ = Saturated(bell_, bell);
  heart_ = Saturated(heart_, heart);
}

std::optional<FarmRules::Pile> FarmRules::PileOf(int32_t itemId) const {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(piles_.begin(), piles_.end(), [&](const Pile& p) { return p.itemId == itemId; });
  if (it == piles_.end()) return std::nullopt;
  return *it;
}

std::optional<FarmRules::Pile> FarmRules::PileByGuid(int64_t iguid) const {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(piles_.begin(), piles_.end(), [&](const Pile& p) { return p.iguid == iguid; });
  // Guid 0 stands for no pile, as AddToPileLocked answers it when there is nothing to take from,
  // so it is not matched here.
  if (iguid == 0 || it == piles_.end()) return std::nullopt;
  return *it;
}

std::vector<FarmRules::Pile> FarmRules::Piles() const {
  std::lock_guard lock(mutex_);
  return piles_;
}

// Needs the mutex held. The count is 64 bits wide and may be negative, which takes from the pile.
FarmRules::Pile FarmRules::AddToPileLocked(int32_t itemId, int64_t count) {
  auto it = std::find_if(piles_.begin(), piles_.end(), [&](const Pile& p) { return p.itemId == itemId; });
  if (it == piles_.end()) {
    // Taking from an item the player does not hold creates no pile and uses up no guid.
    if (count <= 0) return Pile{0, 0, itemId};
    it = piles_.insert(piles_.end(), Pile{nextIguid_++, 0, itemId});
  }
  it->cnt = Saturated(it->cnt, count);
  // Copied before the erase, which would invalidate the iterator. A pile emptied by this change is
  // thus still answered with its guid and a count of 0.
  const Pile now = *it;
  if (now.cnt == 0) piles_.erase(it);
  return now;
}

FarmRules::Pile FarmRules::AddToPile(int32_t itemId, int32_t count) {
  std::lock_guard lock(mutex_);
  return AddToPileLocked(itemId, count);
}

FarmRules::Pile FarmRules::NewPile(int32_t itemId, int32_t count) {
  std::lock_guard lock(mutex_);
  const Pile pile{nextIguid_++, std::max(0, count), itemId};
  // With a count of 0 or less nothing is held, though the answer still carries a fresh guid.
  if (pile.cnt > 0) piles_.push_back(pile);
  return pile;
}

// Tests the guid, then the item, then the count, and answers the first that fails. `left` may be
// null and is written only when the items are taken.
FarmRules::Take FarmRules::TakeFromPile(int64_t iguid, int32_t itemId, int32_t count, Pile* left) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(piles_.begin(), piles_.end(), [iguid](const Pile& p) { return p.iguid == iguid; });
  if (iguid == 0 || it == piles_.end()) return Take::NotHeld;
  if (it->itemId != itemId) return Take::OtherItem;
  if (count < 0 || it->cnt < count) return Take::TooFew;
  it->cnt -= count;
  // Filled before an empty pile is erased: taking 3 from a pile of 3 reports its guid with a count
  // of 0, and the pile is then gone.
  if (left) *left = *it;
  if (it->cnt == 0) piles_.erase(it);
  return Take::Taken;
}

bool FarmRules::IsProduct(int32_t itemId) const {
  std::lock_guard lock(mutex_);
  return products_.count(itemId) != 0;
}

std::optional<FarmRules::Product> FarmRules::ProductOf(int32_t itemId) const {
  std::lock_guard lock(mutex_);
  const Product* p = ProductRow(itemId);
  // Answers a copy of the row, so callers get no pointer into the table.
  return p ? std::optional<Product>(*p) : std::nullopt;
}

int32_t FarmRules::Money() const {
  std::lock_guard lock(mutex_);
  return money_;
}

int32_t FarmRules::Cash() const {
  std::lock_guard lock(mutex_);
  return cash_;
}

}  // namespace tmb::loopback
