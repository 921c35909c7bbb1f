/*
 * Plays the server's side of the pig cat visits: the player's own visit and those of friends, each
 * a list of components to feed. The player's visit goes from W (planned) to S (started) to C (all
 * fed), and collecting its bells with Complete plans the next one in the same step. The expire
 * time means the arrival while the state is W and the departure once it is S. Gems, money, bells
 * and item stacks belong to FarmRules, which is charged only after a request has passed its other
 * checks. One mutex guards the visits and the queue of friends' feedings, and that queue moves
 * only when a request is answered.
 */
#include "tools/game_server/pigcat_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "data/state/cat_containers.h"
#include "data/state/reckonings.h"
#include "data/state/records.h"
#include "enums/common.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "tools/game_server/farm_rules.h"
#include "world/house/house_checks.h"

namespace tmb::loopback {

namespace {

// The grades a plan draws its products from, each at most twice; the bistro's grade is never drawn.
constexpr const char* kGrades[] = {"easy", "normal", "hard"};
// With three grades a plan holds at most six products, and as each splits into up to three parts,
// at most eighteen components.
constexpr size_t kPerGrade = 2;
// A client's price reckoned a moment before the server's may have been for a few seconds more.
constexpr double kPriceSlackSeconds = 5;

// How a component is paid for, the player's own or a friend's alike: from the stack `iguid`, which
// must hold the component's item and count, or without a stack with exactly the gems the table asks
// (`price`, none for an item the table lacks). A refusal takes nothing; `paid` is the gems taken.
template <class Result>
Result PayForComponent(FarmRules& farms, const PigCatRules::Component& c, int64_t iguid, int32_t cash,
                       std::optional<int32_t> price, FarmRules::Pile* left, int32_t* paid) {
  *paid = 0;
  // A stack and gems together are refused before the stack is touched, so a component is never
  // paid for twice.
  if (iguid != 0 && cash != 0) return Result::RESULT_FAIL_INVALID_CASH;
  if (iguid != 0) {
    switch (farms.TakeFromPile(iguid, c.itemId, c.cnt, left)) {
      case FarmRules::Take::NotHeld:
        return Result::RESULT_FAIL_INVALID_IGUID;
      case FarmRules::Take::OtherItem:
        return Result::RESULT_FAIL_INVALID_ITEMID;
      case FarmRules::Take::TooFew:
        return Result::RESULT_FAIL_NOT_ENOUGH_COUNT;
      case FarmRules::Take::Taken:
        return Result::RESULT_SUCCESS;
    }
  }
  // The match is exact, with no slack as Start allows, since this price does not change with time.
  // Zero gems pass only where the table's price is itself zero.
  if (!price || cash != *price) return Result::RESULT_FAIL_INVALID_CASH;
  if (!farms.Charge(0, *price)) return Result::RESULT_FAIL_NOT_ENOUGH_CASH;
  *paid = *price;
  return Result::RESULT_SUCCESS;
}

// Copies the component as it stands at the call, so a reply that reports a feeding must call this
// after the fields have changed.
MsgPtr<PigCatComponent> Record(const PigCatRules::Component& c) {
  return PigCatComponent::CreateBuilder()
      .SetPcguid(c.pcguid)
      .SetItemid(c.itemId)
      .SetCnt(c.cnt)
      .SetComplete(c.complete)
      .SetHelp(c.help)
      .SetFromKakaoid(c.fromKakaoid)
      .SetFromNickname(c.fromNickname)
      .SetFromUrl(c.fromUrl)
      .Build();
}

template <class Builder>
void AddComponents(Builder& b, const PigCatRules::Visit& v) {
  for (const auto& c : v.components) b.AddComponent(Record(c));
}

// How a product's total is split over a plan's components: a third, a third and the rest, the empty
// parts left out.
std::vector<int32_t> Split(int32_t total) {
  // A total of 10 gives 3, 3 and 4; a total of 2 gives a single 2, its thirds being zero. The
  // remainder goes to the last part, so the parts add up to the total.
  std::vector<int32_t> parts;
  for (int32_t p : {total / 3, total / 3, total / 3 + total % 3})
    if (p > 0) parts.push_back(p);
  return parts;
}

// Keeps the client's order, which CheckPlan relies on to find a product's parts side by side and
// in the order of Split.
template <class Req>
std::vector<std::pair<int32_t, int32_t>> PlanItems(const Req& req) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const auto& c : req.ComponentList()) out.emplace_back(c->Itemid(), c->Cnt());
  return out;
}

// The stream's default of six digits would turn 1700000000.25 into 1.7e+09; fifteen keep the
// seconds and their fraction.
std::string TimeText(double t) {
  std::ostringstream out;
  out.precision(15);
  out << t;
  return out.str();
}

// The bells `part` of a product earns at the table's rate, in single precision as the client reckons
// them, held to what 32 bits carry.
int32_t PartBells(double bell, int32_t part) {
  const double raw = bell * part;
  // NaN passes through std::clamp unchanged, so it has to be caught before it.
  if (std::isnan(raw)) return 0;
  // The bounds lie just outside the 32-bit range of about 2.147e9 either way, so the narrowing to
  // float stays in range while a value too large still reaches TMBWhole32 as too large.
  const float bells = std::ceil(static_cast<float>(std::clamp(raw, -3e9, 3e9)));
  return TMBWhole32(bells);
}

}  // namespace

// The tables are read once, here. `farms` must not be null, as the methods use it unchecked; an
// empty `unlockedRooms` counts as no rooms, which makes Plan refuse.
PigCatRules::PigCatRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                         std::function<int32_t()> unlockedRooms)
    : farms_(std::move(farms)), unlockedRooms_(std::move(unlockedRooms)) {
  pugi::xml_document doc;
  // If the table does not load, rows_ stays empty: CheckPlan then refuses any product named to it
  // and GemPrice finds no price.
  if (doc.load_file((dataFolder / "PigCatTable.xml").c_str()))
    for (const pugi::xml_node& e : doc.document_element().children("Element")) {
      Row r;
      r.itemId = e.attribute("ID").as_int();
      r.cntMin = e.attribute("cnt_min").as_int();
      r.cntMax = e.attribute("cnt_max").as_int();
      r.grade = e.attribute("grade").as_string();
      r.bell = e.attribute("bell").as_double();
      r.cash = e.attribute("cash").as_double();
      // emplace keeps the first row of an item, so a later row with the same ID is ignored.
      rows_.emplace(r.itemId, r);
    }
  pugi::xml_document constants;
  if (constants.load_file((dataFolder / "ConstTable.xml").c_str()))
    for (const pugi::xml_node& e : constants.document_element().children("Element")) {
      const std::string id = e.attribute("ID").as_string();
      const double v = e.attribute("value").as_double();
      // A value that is missing, zero or negative leaves the wait, the visit length and the gem
      // rate as they were.
      if (id == "DEFAULT_PIGCAT_COOL_TIME" && v > 0) cool_ = v;
      if (id == "DEFAULT_PIGCAT_EXPIRE_TIME" && v > 0) visit_ = v;
      if (id == "PIGCAT_CASH" && v > 0) cashRate_ = v;
      // Zero is accepted here, unlike above: feeding then pays no money.
      if (id == "PIGCAT_REWARD_MONEY_PER" && v >= 0) moneyRate_ = v;
    }
}

void PigCatRules::SetPlayer(Player player) {
  std::lock_guard lock(mutex_);
  player_ = std::move(player);
}

// Carries the player's marks in friends' visits over to the new id. Without this FeedFriend would
// no longer find the player among a visit's helpers and would let them feed the same visit again.
void PigCatRules::SetPlayerId(const std::string& kakaoid) {
  std::lock_guard lock(mutex_);
  for (auto& [id, v] : friends_) {
    for (Component& c : v.components)
      if (c.fromKakaoid == player_.kakaoid) c.fromKakaoid = kakaoid;
    for (std::string& h : v.helpers)
      if (h == player_.kakaoid) h = kakaoid;
  }
  // Must come after the loops, which look for the old id.
  player_.kakaoid = kakaoid;
}

// Replaces the whole visit and checks nothing: the state has to be W, S or C for the requests to
// act on it, and the pcguids are kept as given.
void PigCatRules::SetOwn(Visit visit) {
  std::lock_guard lock(mutex_);
  own_ = std::move(visit);
}

// The check runs with mutex_ held. Without one, each friend whose visit was filled in counts as a
// friend.
void PigCatRules::SetFriendCheck(std::function<bool(const std::string&)> isFriend) {
  std::lock_guard lock(mutex_);
  isFriend_ = std::move(isFriend);
}

// A visit already held for this friend is replaced along with its helpers, so the player may feed
// the new one.
void PigCatRules::SetFriend(const std::string& kakaoid, Visit visit) {
  std::lock_guard lock(mutex_);
  friends_[kakaoid] = std::move(visit);
}

// `at` is on the clock of farms_->Now(). Nothing happens at that moment by itself; the feeding
// waits for the first DuePushes at or after it.
void PigCatRules::PushFeedAt(double at, Player friendPlayer) {
  std::lock_guard lock(mutex_);
  pending_.push_back({at, std::move(friendPlayer)});
}

// Returns a copy, so the caller holds nothing that the mutex guards.
PigCatRules::Visit PigCatRules::Own() const {
  std::lock_guard lock(mutex_);
  return own_;
}

std::optional<PigCatRules::Visit> PigCatRules::Friend(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  auto it = friends_.find(kakaoid);
  if (it == friends_.end()) return std::nullopt;
  return it->second;
}

// The rate is in minutes per gem, and a part of a gem counts as a whole one: at a rate of 10, 1500
// seconds are 25 minutes and cost 3 gems. Time already past counts as zero.
int32_t PigCatRules::StartPrice(double remaining) const {
  // Reckoned as the client reckons it, in single precision, and held as it holds it: a rate single
  // precision takes for none asks nothing, a price past 32 bits asks the most they carry.
  const float rate = static_cast<float>(cashRate_);
  if (!(rate > 0)) return 0;
  const float minutes = static_cast<float>(std::max(remaining, 0.0)) / 60.0f;
  return TMBWhole32(std::ceil(minutes / rate));
}

// Gives null for an item the table lacks; the row itself stays owned by rows_.
const PigCatRules::Row* PigCatRules::RowOf(int32_t itemId) const {
  auto it = rows_.find(itemId);
  return it == rows_.end() ? nullptr : &it->second;
}

// Reads the list in runs of the same item and checks each run against its table row. Ten of a
// product must come as 3, 3, 4; the order 4, 3, 3 is refused. One bad product refuses the whole
// plan. The components returned have no pcguid yet: the caller numbers them once it accepts the
// plan.
std::optional<std::pair<std::vector<PigCatRules::Component>, int32_t>> PigCatRules::CheckPlan(
    const std::vector<std::pair<int32_t, int32_t>>& items) const {
  std::vector<Component> out;
  int32_t bells = 0;
  std::map<std::string, size_t> perGrade;
  std::vector<int32_t> seen;
  // Only the inner loop moves `at` on, and it takes at least one entry, the one that itemId was
  // read from.
  for (size_t at = 0; at < items.size();) {
    const int32_t itemId = items[at].first;
    const Row* row = RowOf(itemId);
    if (!row || std::find(std::begin(kGrades), std::end(kGrades), row->grade) == std::end(kGrades)) {
      return std::nullopt;
    }
    // A product's parts come together, and a product comes once.
    if (std::find(seen.begin(), seen.end(), itemId) != seen.end()) return std::nullopt;
    seen.push_back(itemId);
    // Counts products and not parts, as it stands outside the loop over the parts.
    if (++perGrade[row->grade] > kPerGrade) return std::nullopt;
    std::vector<int32_t> parts;
    // Summed in 64 bits, so that large parts cannot overflow before the range check.
    int64_t total = 0;
    for (; at < items.size() && items[at].first == itemId; ++at) {
      if (items[at].second <= 0) return std::nullopt;
      parts.push_back(items[at].second);
      total += items[at].second;
    }
    // The table's range is tested first, so the total is known to be within cntMax when it is
    // narrowed for Split.
    if (total < row->cntMin || total > row->cntMax || parts != Split(static_cast<int32_t>(total)))
      return std::nullopt;
    for (int32_t part : parts) {
      Component c;
      c.itemId = itemId;
      c.cnt = part;
      out.push_back(std::move(c));
      // Bells are rounded up part by part, not on the total: at a rate of 0.5, parts of 3, 3 and 4
      // earn 2 + 2 + 2 = 6, where the total of 10 would earn 5.
      bells = TMBBalanceSum(bells, PartBells(row->bell, part));
    }
  }
  return std::make_pair(std::move(out), bells);
}

// Turns the client's offset in seconds into an arrival time, at most one cool time ahead. With a
// visit of 3600 and a cool time of 7200, an offset of 10000 gives now + 7200 and one of -5000
// gives now - 3599, which leaves one second of the visit. An offset that is not finite means now.
double PigCatRules::Arrival(double startOffset, double now) const {
  if (!std::isfinite(startOffset)) startOffset = 0;
  // Not quite a whole visit behind: a visit that would already have left is no visit.
  return now + std::clamp(startOffset, 1 - visit_, cool_);
}

// The callback fills a new container for each reward, with mutex_ held, so a reward follows the
// skills held at that moment.
void PigCatRules::SetHeldSkills(std::function<void(TMBGlobalCatSkillContainer&)> held) {
  std::lock_guard lock(mutex_);
  heldSkills_ = std::move(held);
}

// Takes no lock although it reads heldSkills_, so the caller must hold mutex_, as Feed and
// FeedFriend do. An item that is no product pays nothing but does not stop the feeding.
int32_t PigCatRules::MoneyReward(int32_t itemId, int32_t cnt) const {
  const auto product = farms_->ProductOf(itemId);
  if (!product) return 0;
  TMBGlobalCatSkillContainer skills;
  if (heldSkills_) heldSkills_(skills);
  // The sale price after the cats' skills, as the client reckons it, never below nothing; the rate is
  // the table's: the pay is reckoned in double and held to what 32 bits carry.
  const int32_t price = std::max(0, house::ProductSalePrice(product->sellPrice, &skills));
  // Rounded up for one item and then multiplied: a price of 7 at a rate of 0.5 gives 4 each, so
  // three pay 12 and not 11.
  const double each = std::ceil(static_cast<double>(price) * moneyRate_);
  return TMBWhole32(each * cnt);
}

// Pays only for feeding a friend's visit; the player's own bells come in one sum from Complete.
// The caller must hold mutex_ here too.
int32_t PigCatRules::BellReward(int32_t itemId, int32_t cnt) const {
  const Row* row = RowOf(itemId);
  if (!row) return 0;
  TMBGlobalCatSkillContainer skills;
  if (heldSkills_) heldSkills_(skills);
  // As the friend's pig cat window shows them after the cats' bell skill, held to 32 bits and never
  // below nothing.
  const double bells = reckon::PigCatFeedBells(row->bell, cnt, &skills);
  return std::max(0, TMBWhole32(bells));
}

// Rounds once on the whole count, unlike MoneyReward: 4 items at 0.3 are 1.2 and cost 2 gems.
// Without a price the component can still be paid for from a stack.
std::optional<int32_t> PigCatRules::GemPrice(int32_t itemId, int32_t cnt) const {
  const Row* row = RowOf(itemId);
  if (!row) return std::nullopt;
  // As the client prices it: past what 32 bits carry, or below nothing, there is no gem price.
  const double price = std::ceil(row->cash * static_cast<double>(cnt));
  // Written as a negated comparison so that NaN is refused too. The upper bound must be tested
  // before the cast, which is undefined for a value that does not fit.
  if (!(price >= 0) || price > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(price);
}

// The check for an empty list is needed because all_of is true of no elements, which would make a
// visit without components count as fed.
bool PigCatRules::AllFed(const Visit& v) {
  return !v.components.empty() && std::all_of(v.components.begin(), v.components.end(),
                                              [](const Component& c) { return c.complete == "Y"; });
}

// The pointer leads into the visit's vector: it holds only while that vector is neither resized
// nor replaced, and so only under the lock.
PigCatRules::Component* PigCatRules::Find(Visit& v, int64_t pcguid) {
  auto it = std::find_if(v.components.begin(), v.components.end(),
                         [pcguid](const Component& c) { return c.pcguid == pcguid; });
  return it == v.components.end() ? nullptr : &*it;
}

// Answers in any state, with the components alone and neither the state nor the times.
MsgPtr<M_RpyGetPigCatComponentlist> PigCatRules::List() const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetPigCatComponentlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  AddComponents(b, own_);
  return b.Build();
}

// Builds the next visit aside and puts it in place only after the last check, so a refusal leaves
// the current visit untouched.
MsgPtr<M_RpySettingPigCat> PigCatRules::Plan(const M_ReqSettingPigCat& req) {
  using R = M_RpySettingPigCat::Types::Result;
  const double now = farms_->Now();
  // Asked before mutex_ is taken, so the callback does not run under the lock.
  const int32_t rooms = unlockedRooms_ ? unlockedRooms_() : 0;
  std::lock_guard lock(mutex_);
  auto b = M_RpySettingPigCat::CreateBuilder();
  // A started visit stops counting at its departure, but a completed one has no time limit:
  // planning over it would lose the bells that Complete has yet to pay.
  const bool running = (own_.state == "S" && now < own_.expireTime) || own_.state == "C";
  // A planned visit is waited for, or started for gems, until its whole visit has gone by unseen: a plan
  // anew before that would bring it early for nothing.
  const bool planned = own_.state == "W" && own_.expireTime > 0 && now < own_.expireTime + visit_;
  // With an arrival at 10000 and a visit of 3600, a new plan is refused until 13600, the very
  // moment from which Start refuses to start the old one for free.
  if (running || planned || rooms < EntranceRoomCount)
    return b.SetResult(R::RESULT_FAIL_NOT_ENOUGH_CONDITION).Build();
  auto plan = CheckPlan(PlanItems(req));
  if (!plan) return b.SetResult(R::RESULT_FAIL_INVALID_ARGUMENT).Build();
  // The client names the bells it reckoned, and they must equal the server's sum exactly.
  if (plan->second != req.Bell()) return b.SetResult(R::RESULT_FAIL_INVALID_BELL).Build();
  Visit next;
  next.state = "W";
  next.expireTime = Arrival(req.StartTime(), now);
  next.bell = plan->second;
  next.components = std::move(plan->first);
  // The counter runs on from plan to plan, so a late request that names a component of an earlier
  // plan does not hit one of the new visit.
  for (Component& c : next.components) c.pcguid = nextPcguid_++;
  own_ = std::move(next);
  b.SetResult(R::RESULT_SUCCESS)
      .SetPigcatState(own_.state)
      .SetPigcatExpireTime(own_.expireTime)
      .SetPigcatBell(own_.bell);
  AddComponents(b, own_);
  return b.Build();
}

// Starts a planned visit either for free once the cat has arrived, or for gems before that. Time
// the cat has waited unseen counts against a free start but not a paid one: with an arrival at
// 1000 and a visit of 3600, a free start at 1600 departs at 4600, while a paid start at 400
// departs at 4000.
MsgPtr<M_RpyStartPigCat> PigCatRules::Start(const M_ReqStartPigCat& req) {
  using R = M_RpyStartPigCat::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto b = M_RpyStartPigCat::CreateBuilder();
  if (own_.state != "W" || own_.expireTime <= 0) return b.SetResult(R::RESULT_FAIL_NOT_WAIT_STATE).Build();
  const double remaining = own_.expireTime - now;
  if (req.Cash() < 0) return b.SetResult(R::RESULT_FAIL_INVALID_ARGUMENT).Build();
  double departure = 0;
  if (req.Cash() == 0) {
    if (remaining > 0) return b.SetResult(R::RESULT_FAIL_COOL_TIME).Build();
    // Its whole visit went by unseen: only a new plan brings the next one.
    if (-remaining >= visit_) return b.SetResult(R::RESULT_FAIL_INVALID_ARGUMENT).Build();
    departure = own_.expireTime + visit_;
  } else {
    // Once the cat has arrived there is no wait left to buy, so gems are refused.
    if (remaining <= 0) return b.SetResult(R::RESULT_FAIL_INVALID_CASH).Build();
    // The price falls as time passes, so the client's may be slightly higher. At a rate of 10
    // minutes per gem with 598 seconds left the price is 1, but with five seconds more it is 2, so
    // either is accepted.
    const int32_t price = StartPrice(remaining);
    if (req.Cash() < price || req.Cash() > StartPrice(remaining + kPriceSlackSeconds))
      return b.SetResult(R::RESULT_FAIL_INVALID_CASH).Build();
    // Takes the amount the client named, and comes last because nothing after it can refuse.
    if (!farms_->Charge(0, req.Cash())) return b.SetResult(R::RESULT_FAIL_NOT_ENOUGH_CASH).Build();
    departure = now + visit_;
  }
  own_.state = "S";
  // From here on the field holds the departure and no longer the arrival.
  own_.expireTime = departure;
  b.SetResult(R::RESULT_SUCCESS)
      .SetCash(farms_->Cash())
      .SetPigcatState(own_.state)
      .SetPigcatExpireTime(own_.expireTime)
      .SetPigcatBell(own_.bell);
  AddComponents(b, own_);
  return b.Build();
}

// The player feeds one component of their own visit. The order of the checks decides which refusal
// the client sees, and payment comes after all of them. Feeding pays money at once, while the
// bells wait for Complete.
MsgPtr<M_RpyFeedPigCat> PigCatRules::Feed(const M_ReqFeedPigCat& req) {
  using R = M_RpyFeedPigCat::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto b = M_RpyFeedPigCat::CreateBuilder();
  Component* c = Find(own_, req.Pcguid());
  if (!c) return b.SetResult(R::RESULT_FAIL_INVALID_PCGUID).Build();
  if (own_.state != "S") return b.SetResult(R::RESULT_FAIL_NOT_START_STATE).Build();
  if (now >= own_.expireTime) return b.SetResult(R::RESULT_FAIL_EXPIRED).Build();
  if (c->complete == "Y") return b.SetResult(R::RESULT_FAIL_ALREADY_COMPLETED).Build();
  FarmRules::Pile left;
  int32_t paid = 0;
  const R paying =
      PayForComponent<R>(*farms_, *c, req.Iguid(), req.Cash(), GemPrice(c->itemId, c->cnt), &left, &paid);
  if (paying != R::RESULT_SUCCESS) return b.SetResult(paying).Build();
  // A component paid from a stack reports what is left of that stack; one paid with gems has no
  // item to report.
  if (req.Iguid() != 0)
    b.SetItem(Item::CreateBuilder().SetIguid(left.iguid).SetItemid(c->itemId).SetCnt(left.cnt));
  const int32_t money = MoneyReward(c->itemId, c->cnt);
  farms_->Grant(money, 0, 0, 0);
  c->complete = "Y";
  // The player fed this one, so no friend may be shown as its giver.
  c->fromKakaoid.clear();
  c->fromNickname.clear();
  c->fromUrl.clear();
  if (AllFed(own_)) own_.state = "C";
  return b.SetResult(R::RESULT_SUCCESS)
      .SetPigcatState(own_.state)
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetBell(farms_->Bell())
      .SetDeltaMoney(money)
      .SetDeltaCash(-paid)
      .SetDeltaBell(0)
      .SetComponent(Record(*c))
      .Build();
}

// Sets or withdraws the call for help on one component, the flag that FeedFriend and DuePushes
// look for before a friend may feed it.
MsgPtr<M_RpyHelpPigCat> PigCatRules::Help(const M_ReqHelpPigCat& req) {
  using R = M_RpyHelpPigCat::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto b = M_RpyHelpPigCat::CreateBuilder();
  Component* c = Find(own_, req.Pcguid());
  if (!c) return b.SetResult(R::RESULT_FAIL_INVALID_PCGUID).Build();
  if (c->complete == "Y") return b.SetResult(R::RESULT_FAIL_ALREADY_COMPLETED).Build();
  if (own_.state != "S" || now >= own_.expireTime) return b.SetResult(R::RESULT_FAIL_EXPIRED).Build();
  if (req.Help() != "Y" && req.Help() != "N") return b.SetResult(R::RESULT_FAIL_UPDATE).Build();
  // Only a repeated Y is refused; a repeated N succeeds and changes nothing.
  if (req.Help() == "Y" && c->help == "Y") return b.SetResult(R::RESULT_FAIL_ALREADY_HELPED).Build();
  c->help = req.Help();
  return b.SetResult(R::RESULT_SUCCESS).SetComponent(Record(*c)).Build();
}

// Pays the finished visit's bells and puts the next visit in place. The bells in the request are
// those of the finished visit, not of the new plan as in Plan.
MsgPtr<M_RpyCompletePigCat> PigCatRules::Complete(const M_ReqCompletePigCat& req) {
  using R = M_RpyCompletePigCat::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto b = M_RpyCompletePigCat::CreateBuilder();
  if (own_.state != "C" || !AllFed(own_)) return b.SetResult(R::RESULT_FAIL_NOT_COMPLETE_STATE).Build();
  // The reward is the one the server set for the visit, which the client must name.
  if (req.Bell() != own_.bell) return b.SetResult(R::RESULT_FAIL_INVALID_BELL).Build();
  // Checked before anything is granted: if the new plan is refused, the visit stays in C with its
  // bells unpaid and the client can ask again.
  auto plan = CheckPlan(PlanItems(req));
  if (!plan) return b.SetResult(R::RESULT_FAIL_INVALID_ARGUMENT).Build();
  // Kept aside because own_ is replaced before the reply names the amount.
  const int32_t reward = own_.bell;
  farms_->Grant(0, 0, reward, 0);
  Visit next;
  next.state = "W";
  next.expireTime = Arrival(req.StartTime(), now);
  next.bell = plan->second;
  next.components = std::move(plan->first);
  for (Component& c : next.components) c.pcguid = nextPcguid_++;
  own_ = std::move(next);
  b.SetResult(R::RESULT_SUCCESS)
      .SetBell(farms_->Bell())
      .SetPigcatState(own_.state)
      .SetPigcatExpireTime(own_.expireTime)
      .SetPigcatBell(own_.bell)
      .SetDeltaBell(reward);
  AddComponents(b, own_);
  return b.Build();
}

MsgPtr<M_RpyGetFriendPigCat> PigCatRules::FriendList(const M_ReqGetFriendPigCat& req) const {
  using R = M_RpyGetFriendPigCat::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetFriendPigCat::CreateBuilder();
  // Set before the checks so that refusals name the friend too.
  b.SetKakaoid(req.Kakaoid());
  auto it = friends_.find(req.Kakaoid());
  // A player unfollowed since the visits were filled is no friend to help.
  if (it == friends_.end() || (isFriend_ && !isFriend_(req.Kakaoid())))
    return b.SetResult(R::RESULT_FAIL_CANT_FIND_KAKAOID).Build();
  const Visit& v = it->second;
  if (v.state == "W") return b.SetResult(R::RESULT_FAIL_NOT_START_STATE).Build();
  // Only a started visit expires; a completed one can still be looked at after its time.
  if (v.state == "S" && now >= v.expireTime) return b.SetResult(R::RESULT_FAIL_EXPIRED).Build();
  b.SetResult(R::RESULT_SUCCESS)
      .SetPigcatState(v.state)
      .SetPigcatExpireTime(v.expireTime)
      .SetPigcatBell(v.bell);
  AddComponents(b, v);
  return b.Build();
}

// The player feeds a component of a friend's visit, paying as for their own. The friend's state
// changes only in the copy held in friends_.
MsgPtr<M_RpyFeedFriendPigCat> PigCatRules::FeedFriend(const M_ReqFeedFriendPigCat& req) {
  using R = M_RpyFeedFriendPigCat::Types::Result;
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  auto b = M_RpyFeedFriendPigCat::CreateBuilder();
  b.SetKakaoid(req.Kakaoid());
  auto it = friends_.find(req.Kakaoid());
  // The player's own id is refused even if a visit was filled in under it.
  if (it == friends_.end() || req.Kakaoid() == player_.kakaoid || (isFriend_ && !isFriend_(req.Kakaoid())))
    return b.SetResult(R::RESULT_FAIL_CANT_FIND_KAKAOID).Build();
  Visit& v = it->second;
  // Set this early so that the refusals below carry the visit's state too.
  b.SetPigcatState(v.state).SetPigcatExpireTime(TimeText(v.expireTime));
  if (v.state == "W") return b.SetResult(R::RESULT_FAIL_NOT_START_STATE).Build();
  if (v.state == "S" && now >= v.expireTime) return b.SetResult(R::RESULT_FAIL_EXPIRED).Build();
  Component* c = Find(v, req.Pcguid());
  if (!c) return b.SetResult(R::RESULT_FAIL_INVALID_PCGUID).Build();
  // The refusals the client redraws the row on carry the component as the server holds it.
  b.SetComponent(Record(*c));
  // The client must name the item and count that the server holds, so a row it shows wrongly is
  // not paid for.
  if (c->itemId != req.Itemid() || c->cnt != req.Cnt())
    return b.SetResult(R::RESULT_FAIL_INVALID_ITEMID).Build();
  if (c->complete == "Y") return b.SetResult(R::RESULT_FAIL_ALREADY_COMPLETED).Build();
  // Only what the friend asked help for, and once a visit by each helper.
  if (c->help != "Y" || std::find(v.helpers.begin(), v.helpers.end(), player_.kakaoid) != v.helpers.end())
    return b.SetResult(R::RESULT_FAIL_NOT_HELP).Build();
  FarmRules::Pile left;
  int32_t paid = 0;
  const R paying =
      PayForComponent<R>(*farms_, *c, req.Iguid(), req.Cash(), GemPrice(c->itemId, c->cnt), &left, &paid);
  if (paying != R::RESULT_SUCCESS) return b.SetResult(paying).Build();
  if (req.Iguid() != 0)
    b.AddItem(Item::CreateBuilder().SetIguid(left.iguid).SetItemid(c->itemId).SetCnt(left.cnt));
  // Both rewards are paid now, as the player has no Complete to collect on a friend's visit.
  const int32_t money = MoneyReward(c->itemId, c->cnt), bell = BellReward(c->itemId, c->cnt);
  farms_->Grant(money, 0, bell, 0);
  c->complete = "Y";
  c->fromKakaoid = player_.kakaoid;
  c->fromNickname = player_.nickname;
  c->fromUrl = player_.url;
  // Uses up the player's one feeding of this visit.
  v.helpers.push_back(player_.kakaoid);
  if (AllFed(v)) v.state = "C";
  return b.SetResult(R::RESULT_SUCCESS)
      .SetPigcatState(v.state)
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetBell(farms_->Bell())
      .SetDeltaMoney(money)
      .SetDeltaCash(-paid)
      .SetDeltaBell(bell)
      .SetComponent(Record(*c))
      .Build();
}

// Carries out the friends' feedings whose time has come and returns a notice for each that took
// effect. A due feeding that finds no running visit, no component asking for help or a friend who
// has already fed is dropped, not kept for later.
std::vector<GameFrame> PigCatRules::DuePushes() {
  const double now = farms_->Now();
  std::lock_guard lock(mutex_);
  // Moves what is not yet due to the front and keeps the order of the queue on both sides: at time
  // 20, entries for 30, 10 and 20 leave 30 waiting and carry out 10, then 20.
  auto split =
      std::stable_partition(pending_.begin(), pending_.end(), [now](const Pending& p) { return p.at > now; });
  std::vector<Pending> due(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
  // The tail has just been moved from, so its emptied entries must go.
  pending_.erase(split, pending_.end());
  std::vector<GameFrame> out;
  for (const Pending& p : due) {
    // Tested anew for each feeding, since one of them may feed the last component and end the
    // visit for the rest.
    if (own_.state != "S" || now >= own_.expireTime) continue;
    // A friend feeds one visit once, as when the player feeds a friend's.
    if (std::find(own_.helpers.begin(), own_.helpers.end(), p.by.kakaoid) != own_.helpers.end()) continue;
    auto c = std::find_if(own_.components.begin(), own_.components.end(),
                          [](const Component& x) { return x.help == "Y" && x.complete != "Y"; });
    if (c == own_.components.end()) continue;
    // Nothing is charged or granted here; the player's gain is the visit's bells once all is fed.
    c->complete = "Y";
    c->fromKakaoid = p.by.kakaoid;
    c->fromNickname = p.by.nickname;
    c->fromUrl = p.by.url;
    own_.helpers.push_back(p.by.kakaoid);
    if (AllFed(own_)) own_.state = "C";
    out.push_back(GameFrame::Of(*M_NtfFeedPigCat::CreateBuilder().SetComponent(Record(*c)).Build()));
  }
  return out;
}

// Describes the player's visit, the friends' visits and the gem and bell totals as JSON text.
std::string PigCatRules::StateJson() const {
  const double now = farms_->Now();
  const int32_t cash = farms_->Cash(), bell = farms_->Bell();
  std::lock_guard lock(mutex_);
  auto components = [](const Visit& v) {
    // Made an array outright, so a visit without components gives an empty list and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const Component& c : v.components)
      list.push_back({{"pcguid", c.pcguid},
                      {"itemid", c.itemId},
                      {"cnt", c.cnt},
                      {"complete", c.complete},
                      {"help", c.help},
                      {"from", c.fromKakaoid}});
    return list;
  };
  nlohmann::json friends = nlohmann::json::object();
  for (const auto& [id, v] : friends_) friends[id] = {{"state", v.state}, {"components", components(v)}};
  return nlohmann::json{{"state", own_.state}, {"expire_time", own_.expireTime},
                        {"bell", own_.bell},   {"components", components(own_)},
                        {"friends", friends},  {"cash", cash},
                        {"bell_total", bell},  {"now", now}}
      .dump();
}

void InstallPigCatRules(GameServer& server, const std::shared_ptr<PigCatRules>& pigCats) {
  // The reply is already built when this runs, so due feedings come after the request's own
  // effect: a call for help can be met by a waiting friend in the same answer. Their notices
  // follow the reply in the frames.
  auto answer = [pigCats](GameFrame reply) {
    GameAnswer a{{std::move(reply)}};
    for (GameFrame& f : pigCats->DuePushes()) a.frames.push_back(std::move(f));
    return a;
  };
  // Each handler holds its own shared pointer, so the rules live as long as the server keeps the
  // handlers.
  server.On(msgid::M_ReqGetPigCatComponentlist,
            [pigCats, answer](const GameRequest&) { return answer(GameFrame::Of(*pigCats->List())); });
  server.On(msgid::M_ReqSettingPigCat, [pigCats, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*pigCats->Plan(*r.As<M_ReqSettingPigCat>())));
  });
  server.On(msgid::M_ReqStartPigCat, [pigCats, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*pigCats->Start(*r.As<M_ReqStartPigCat>())));
  });
  server.On(msgid::M_ReqFeedPigCat, [pigCats, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*pigCats->Feed(*r.As<M_ReqFeedPigCat>())));
  });
  server.On(msgid::M_ReqHelpPigCat, [pigCats, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*pigCats->Help(*r.As<M_ReqHelpPigCat>())));
  });
  server.On(msgid::M_ReqCompletePigCat, [pigCats, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*pigCats->Complete(*r.As<M_ReqCompletePigCat>())));
  });
  server.On(msgid::M_ReqGetFriendPigCat, [pigCats, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*pigCats->FriendList(*r.As<M_ReqGetFriendPigCat>())));
  });
  server.On(msgid::M_ReqFeedFriendPigCat, [pigCats, answer](const GameRequest& r) {
    return answer(GameFrame::Of(*pigCats->FeedFriend(*r.As<M_ReqFeedFriendPigCat>())));
  });
}

}  // namespace tmb::loopback
