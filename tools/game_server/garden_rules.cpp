#include "tools/game_server/garden_rules.h"

#include <algorithm>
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
  while (h.heart < h.maxHeart && h.coolTime > 0 && now >= h.coolTime) {
    h.heart += 1;
    if (purse_.addHeart) purse_.addHeart(1);
    h.coolTime += h.heartTime;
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
  bool changed = false;
  for (SeedState& s : seeds_) {
    while (now >= s.coolTime) {
      changed = true;
      if (s.lev < MaxSeedLevel) {
        s.lev += 1;
        s.coolTime += SeedGrowSeconds;
        continue;
      }
      // Full grown and left alone for a grow time: it opens, and a new seed takes its slot.
      opened_.push_back(s.sguid);
      const double from = s.coolTime;
      s.sguid = nextSguid_++;
      s.lev = 0;
      if (!nextCats_.empty()) s.catId = nextCats_[nextCat_++ % nextCats_.size()];
      s.coolTime = from + SeedGrowSeconds;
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
