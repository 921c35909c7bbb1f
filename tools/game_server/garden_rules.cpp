#include "tools/game_server/garden_rules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "net/echo.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"

namespace tmb::loopback {

namespace {
using PickResult = M_RpyPickFruit::Types::Result;
}  // namespace

GardenRules::GardenRules(std::function<double()> now, std::function<int32_t(int32_t)> addCash)
    : now_(std::move(now)) {
  purse_.addCash = std::move(addCash);
}

GardenRules::GardenRules(std::function<double()> now, Purse purse)
    : now_(std::move(now)), purse_(std::move(purse)) {}

void GardenRules::SetHeartCount(int32_t heart) {
  const double now = now_();
  std::lock_guard lock(mutex_);
  if (purse_.heart && purse_.addHeart)
    purse_.addHeart(heart - purse_.heart());
  else
    hearts_.heart = heart;
  hearts_.coolTime = 0;
  RefillLocked(now);
}

void GardenRules::AddFruit(FruitState fruit) {
  std::lock_guard lock(mutex_);
  fruits_.push_back(fruit);
}

void GardenRules::AddSeed(SeedState seed) {
  std::lock_guard lock(mutex_);
  seeds_.push_back(seed);
}

void GardenRules::SetNextSeedCats(std::vector<int32_t> catIds) {
  std::lock_guard lock(mutex_);
  nextCats_ = std::move(catIds);
}

void GardenRules::SetHearts(Hearts hearts) {
  std::lock_guard lock(mutex_);
  hearts_ = hearts;
}

MsgPtr<M_RpyPickFruit> GardenRules::Pick(const M_ReqPickFruit& req) {
  const double now = now_();
  std::lock_guard lock(mutex_);
  auto b = M_RpyPickFruit::CreateBuilder();
  b.SetFrtguid(req.Frtguid());
  auto it = std::find_if(fruits_.begin(), fruits_.end(),
                         [&](const FruitState& f) { return f.frtguid == req.Frtguid(); });
  if (it == fruits_.end()) return b.SetResult(PickResult::RESULT_FAIL_INVALID_FRTGUID).Build();
  FruitState& f = *it;
  if (now >= f.expireTime || f.remainCount <= 0) return b.SetResult(PickResult::RESULT_FAIL_EXPIRED).Build();
  if (now < f.coolTime) return b.SetResult(PickResult::RESULT_FAIL_COOL_TIME).Build();
  f.pickCount += 1;
  f.remainCount -= 1;
  f.coolTime = now + PickCoolSeconds;
  const int32_t cash = purse_.addCash ? purse_.addCash(GemsPerPick) : GemsPerPick;
  // The notice of the pick: the gems it gave and the picks left, as the game's notices carry them.
  auto mail = Mail::CreateBuilder();
  mail.SetMguid(nextMguid_++)
      .SetState("N")
      .SetMessage(std::to_string(GemsPerPick) + ";" + std::to_string(f.remainCount))
      .SetCashshopid(f.cashShopId)
      .SetRegTime(now);
  return b.SetResult(PickResult::RESULT_SUCCESS)
      .SetCash(cash)
      .SetDeltaCash(GemsPerPick)
      .SetCoolTime(f.coolTime)
      .SetExpireTime(f.expireTime)
      .SetPickCount(f.pickCount)
      .SetRemainCount(f.remainCount)
      .SetMail(mail.Build())
      .Build();
}

MsgPtr<M_RpyGetFruitlist> GardenRules::FruitList() const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetFruitlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  for (const FruitState& f : fruits_)
    b.AddFruit(Fruit::CreateBuilder()
                   .SetFrtguid(f.frtguid)
                   .SetCashshopid(f.cashShopId)
                   .SetCoolTime(f.coolTime)
                   .SetExpireTime(f.expireTime)
                   .SetPickCount(f.pickCount)
                   .SetRemainCount(f.remainCount));
  return b.Build();
}

void GardenRules::RefillLocked(double now) {
  Hearts& h = hearts_;
  if (purse_.heart) h.heart = purse_.heart();
  if (purse_.maxHeart) h.maxHeart = purse_.maxHeart();
  // A heart time of 0 or less brings no hearts back.
  if (h.heartTime <= 0) return;
  // Hearts spent below the maximum start the next heart's time.
  if (h.heart < h.maxHeart && h.coolTime <= 0) h.coolTime = now + h.heartTime;
  // The heart times passed are counted at once, not walked: a long absence costs no more than a short
  // one, whatever the maximum.
  if (h.heart < h.maxHeart && h.coolTime > 0 && now >= h.coolTime) {
    const double due = std::floor((now - h.coolTime) / h.heartTime) + 1;
    const int64_t missing = int64_t{h.maxHeart} - h.heart;
    const int64_t come = due >= static_cast<double>(missing) ? missing : static_cast<int64_t>(due);
    h.heart = static_cast<int32_t>(h.heart + come);
    h.coolTime += static_cast<double>(come) * h.heartTime;
    // Told to the purse in grants 32 bits carry.
    for (int64_t left = come; left > 0 && purse_.addHeart;) {
      const int32_t grant =
          static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max()));
      purse_.addHeart(grant);
      left -= grant;
    }
  }
  // Full, no heart is coming: one spent later starts its own time rather than one long run out.
  if (h.heart >= h.maxHeart) h.coolTime = 0;
}

GardenRules::Hearts GardenRules::HeartsNow() {
  const double now = now_();
  std::lock_guard lock(mutex_);
  RefillLocked(now);
  return hearts_;
}

MsgPtr<M_RpyCheckHeart> GardenRules::CheckHeart() {
  const Hearts h = HeartsNow();
  return M_RpyCheckHeart::CreateBuilder()
      .SetHeart(h.heart)
      .SetMaxHeart(h.maxHeart)
      .SetHeartTime(h.heartTime)
      .SetHeartCoolTime(h.coolTime)
      .Build();
}

bool GardenRules::GrowLocked(double now) {
  // A seed rises a level per grow time passed; full grown, it opens at the next and the new seed in its
  // slot starts at level 0. The grow times are counted at once rather than walked, so a long absence,
  // or a time far behind, costs no more than a short one.
  constexpr int64_t kCycle = MaxSeedLevel + 1;
  // Keeps the seed numbers well inside 64 bits whatever the time behind.
  constexpr double kMostOpenings = 1e12;
  bool changed = false;
  for (SeedState& s : seeds_) {
    // A time off the clock never comes: such a seed stays as it is.
    if (!std::isfinite(s.coolTime) || !(now >= s.coolTime)) continue;
    changed = true;
    double passed = std::floor((now - s.coolTime) / SeedGrowSeconds) + 1;
    // The quotient may round across a grow time's edge; the sums settle it.
    if (s.coolTime + passed * SeedGrowSeconds <= now)
      passed += 1;
    else if (passed > 1 && s.coolTime + (passed - 1) * SeedGrowSeconds > now)
      passed -= 1;
    double next = s.coolTime + passed * SeedGrowSeconds;
    // So far behind that the sum loses the clock's seconds: the next grow time is one from now.
    if (!(next > now) || next > now + SeedGrowSeconds) next = now + SeedGrowSeconds;
    s.coolTime = next;
    // The grow times up to its opening (a level past full grown opens at the first).
    const double toOpen = static_cast<double>(std::max<int64_t>(int64_t{MaxSeedLevel} - s.lev, 0)) + 1;
    if (passed < toOpen) {
      s.lev = static_cast<int32_t>(s.lev + static_cast<int64_t>(passed));
      continue;
    }
    const double beyond = passed - toOpen;
    const auto openings = static_cast<int64_t>(std::min(1 + std::floor(beyond / kCycle), kMostOpenings));
    s.lev = static_cast<int32_t>(
        std::clamp(std::fmod(beyond, static_cast<double>(kCycle)), 0.0, static_cast<double>(MaxSeedLevel)));
    // Those that opened: this seed, then each new one but the last, which now holds the slot.
    const int64_t first = nextSguid_;
    nextSguid_ += openings;
    opened_.push_back(s.sguid);
    for (int64_t id = std::max(first, nextSguid_ - 1 - static_cast<int64_t>(OpenedKept)); id < nextSguid_ - 1;
         ++id)
      opened_.push_back(id);
    if (opened_.size() > OpenedKept)
      opened_.erase(opened_.begin(), opened_.end() - static_cast<std::ptrdiff_t>(OpenedKept));
    s.sguid = nextSguid_ - 1;
    if (!nextCats_.empty()) {
      nextCat_ += static_cast<size_t>(openings);
      s.catId = nextCats_[(nextCat_ - 1) % nextCats_.size()];
    }
  }
  return changed;
}

bool GardenRules::Grow() {
  const double now = now_();
  std::lock_guard lock(mutex_);
  return GrowLocked(now);
}

MsgPtr<M_NtfSeed> GardenRules::SeedPush() {
  std::lock_guard lock(mutex_);
  auto b = M_NtfSeed::CreateBuilder();
  for (const SeedState& s : seeds_)
    b.AddSeed(Seed::CreateBuilder()
                  .SetSguid(s.sguid)
                  .SetTreeNo(s.treeNo)
                  .SetCatid(s.catId)
                  .SetLev(s.lev)
                  .SetGenPoint(s.genPoint)
                  .SetHobby(s.hobby)
                  .SetCoolTime(s.coolTime));
  return b.Build();
}

std::vector<GardenRules::FruitState> GardenRules::Fruits() const {
  std::lock_guard lock(mutex_);
  return fruits_;
}

std::vector<GardenRules::SeedState> GardenRules::Seeds() {
  std::lock_guard lock(mutex_);
  return seeds_;
}

std::vector<int64_t> GardenRules::OpenedSeeds() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace tmb::loopback
