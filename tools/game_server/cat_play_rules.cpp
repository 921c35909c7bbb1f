/*
 * Answers the requests to start, reward and end a cat's game and to give single or group concerts.
 * Start notes the cat's game in a map, Reward removes the note as it pays, and End drops it
 * unpaid. Both concert calls stamp the cats' next concert time first, then share one routine that
 * draws the rewards and pays them to the purse and the player's experience. The lock here guards
 * the started games, the day's count, the money rule and the random draws. It is held while the
 * cat rules take theirs, so code run inside their Edit must not take it.
 */
#include "tools/game_server/cat_play_rules.h"

#include <algorithm>
#include <cmath>
#include <set>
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

using PlayStartResult = M_RpyStartGameCat::Types::Result;
using PlayRewardResult = M_RpyRewardGameCat::Types::Result;
using PlayEndResult = M_RpyEndGameCat::Types::Result;
using PlayConcertResult = M_RpyConcertCat::Types::Result;
using PlayGroupResult = M_RpyConcertCatAll::Types::Result;

enum PlayRewardType : int32_t { kPlayExp = 0, kPlayMoney, kPlayBell, kPlayCash, kPlayItem, kPlayNone };

// The match is exact, case included: "Money" gives kPlayNone, and the constructor then leaves that
// row out.
PlayRewardType PlayRewardTypeOf(const std::string& text) {
  if (text == "exp") return kPlayExp;
  if (text == "money") return kPlayMoney;
  if (text == "bell") return kPlayBell;
  if (text == "cash") return kPlayCash;
  if (text == "item") return kPlayItem;
  return kPlayNone;
}

bool IsPlayGame(int32_t gameid) {
  return gameid == 1 || gameid == 2;
}

// A concert's totals and gains, as both concert replies carry them.
template <class Builder>
void SetConcertTotals(Builder& b, const FarmRules& purse, int32_t exp, const CatRules::HeartTimes& hearts,
                      double expire, const std::vector<int32_t>& rewardIds,
                      const std::map<int32_t, FarmRules::Pile>& piles) {
  // The purse is read here, so this has to run after the rewards are granted, or the reply would
  // show the old totals. The experience comes in as an argument because the cat rules keep it, not
  // the purse.
  b.SetConcertExpireTime(expire)
      .SetLev(purse.Level())
      .SetExp(exp)
      .SetMoney(purse.Money())
      .SetCash(purse.Cash())
      .SetBell(purse.Bell())
      .SetHeart(purse.Heart())
      .SetMaxHeart(purse.MaxHeart())
      .SetHeartCoolTime(hearts.heartCoolTime);
  // The count sent is the whole pile after the concert, not what was gained.
  for (const auto& [item, pile] : piles)
    b.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(item).SetCnt(pile.cnt));
  for (int32_t id : rewardIds) b.AddConcertRewardId(id);
}

}  // namespace

CatPlayRules::CatPlayRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> purse,
                           std::shared_ptr<CatRules> cats, uint32_t seed)
    : purse_(std::move(purse)), cats_(std::move(cats)), random_(seed) {
  pugi::xml_document doc;
  std::set<int32_t> ids;
  // Without the table rewards_ stays empty: a concert still succeeds, but each draw finds nothing
  // and no reward is paid.
  if (doc.load_file((dataFolder / "ConcertRewardTable.xml").c_str()))
    for (const pugi::xml_node& e : doc.document_element().children("Element")) {
      RewardRow r;
      r.id = e.attribute("concert_reward_id").as_int(0);
      // The client's table ends at a repeated id and shows that id by its first row: a row from there on
      // would be paid as other than what the client shows.
      if (!ids.insert(r.id).second) break;
      r.type = PlayRewardTypeOf(e.attribute("reward_type").as_string());
      r.itemId = e.attribute("itemid").as_int(0);
      r.cnt = e.attribute("cnt").as_int(0);
      r.prob = e.attribute("prob").as_int(0);
      r.lastProb = e.attribute("last_prob").as_int(0);
      // The id was noted before this test, so a dropped row still ends the table if its id comes
      // again. Ids 1, 2, 2, 3 of known types leave rows 1 and 2.
      if (r.type != kPlayNone) rewards_.push_back(r);
    }
}

// Whole days of the purse's clock: 86399 is day 0 and 86400 is day 1. The paid games are counted
// against this number.
int64_t CatPlayRules::Day() const {
  return static_cast<int64_t>(std::floor(purse_->Now() / 86400));
}

int32_t CatPlayRules::PaidGamesToday() const {
  std::lock_guard lock(mutex_);
  // A count left from an earlier day reads as 0; the stored one is reset only when the next reward
  // is paid or the count is set.
  return paidDay_ == Day() ? paidGames_ : 0;
}

void CatPlayRules::SetConcertMoney(std::function<int32_t(int32_t)> afterSkills) {
  std::lock_guard lock(mutex_);
  // GrantConcertLocked calls this rule with the lock held, so the rule must not call back into a
  // method here that locks.
  concertMoney_ = std::move(afterSkills);
}

void CatPlayRules::SetPaidGamesToday(int32_t games) {
  std::lock_guard lock(mutex_);
  paidDay_ = Day();
  // Held to the day's range: 9 is stored as 5, which makes the next reward a full count, and -2 is
  // stored as 0.
  paidGames_ = std::clamp(games, 0, kPaidGamesPerDay);
}

MsgPtr<M_RpyStartGameCat> CatPlayRules::Start(const M_ReqStartGameCat& req) {
  auto reply = M_RpyStartGameCat::CreateBuilder();
  reply.SetCguid(req.Cguid()).SetGameid(req.Gameid());
  const std::optional<CatRules::CatState> cat = cats_->CatNow(req.Cguid());
  if (!cat) return reply.SetResult(PlayStartResult::RESULT_FAIL_INVALID_CGUID).Build();
  if (!IsPlayGame(req.Gameid())) return reply.SetResult(PlayStartResult::RESULT_FAIL_INVALID_GAMEID).Build();
  if (cat->orderId != 0) return reply.SetResult(PlayStartResult::RESULT_FAIL_ALREADY_ORDERED).Build();
  // A cat in the storage is not in the house to play with.
  if (cat->stored) return reply.SetResult(PlayStartResult::RESULT_FAIL).Build();
  std::lock_guard lock(mutex_);
  // One entry per cat: a second start replaces the game noted before, so only the latest one can
  // be paid.
  started_[req.Cguid()] = req.Gameid();
  return reply.SetResult(PlayStartResult::RESULT_SUCCESS).Build();
}

// Checks the cat, books the payment under the lock, then pays with the lock released. The booking
// comes first so that two rewards arriving together for one start cannot both be paid.
MsgPtr<M_RpyRewardGameCat> CatPlayRules::Reward(const M_ReqRewardGameCat& req) {
  auto reply = M_RpyRewardGameCat::CreateBuilder();
  reply.SetCguid(req.Cguid()).SetGameid(req.Gameid());
  auto fail = [&](PlayRewardResult r) { return reply.SetResult(r).Build(); };
  const std::optional<CatRules::CatState> cat = cats_->CatNow(req.Cguid());
  if (!cat) return fail(PlayRewardResult::RESULT_FAIL_INVALID_CGUID);
  if (!IsPlayGame(req.Gameid())) return fail(PlayRewardResult::RESULT_FAIL_INVALID_GAMEID);
  if (cat->orderId != 0) return fail(PlayRewardResult::RESULT_FAIL_ALREADY_ORDERED);
  // A cat taken to the storage since its game started is in no house to be paid for it.
  if (cat->stored) return fail(PlayRewardResult::RESULT_FAIL_INVALID_CGUID);
  {
    std::lock_guard lock(mutex_);
    auto started = started_.find(req.Cguid());
    // One payment per started game: a reward asked twice, or for another game, is refused.
    if (started == started_.end() || started->second != req.Gameid())
      return fail(PlayRewardResult::RESULT_FAIL_DONT_START_GAME);
    const int64_t today = Day();
    // The first reward that finds a new day opens its count; no timer does it.
    if (paidDay_ != today) {
      paidDay_ = today;
      paidGames_ = 0;
    }
    // Refused before the started game is erased, so a full day leaves the game noted. With five
    // paid, the sixth is refused and its entry stays until End, a new start or a later payment.
    if (paidGames_ >= kPaidGamesPerDay) return fail(PlayRewardResult::RESULT_FAIL_FULL_COUNT);
    ++paidGames_;
    started_.erase(started);
    reply.SetCatGameCnt(paidGames_);
  }
  // Edit hands the cat out only inside its callback, so the changed state is copied out for the
  // reply.
  CatRules::CatState after = *cat;
  cats_->Edit(req.Cguid(), [&](CatRules::CatState& c) {
    c.exp = TMBBalanceSum(c.exp, kGameCatExp);
    // The level only rises: a cat set to a higher level than its experience reaches keeps that
    // level.
    c.lev = std::max(c.lev, cats_->LevelOf(c.catId, c.exp));
    after = c;
  });
  const int32_t exp = cats_->AddPlayerExp(kGameExp);
  purse_->Grant(kGameMoney, 0, 0, 0);
  const CatRules::HeartTimes hearts = cats_->HeartsNow();
  return reply.SetResult(PlayRewardResult::RESULT_SUCCESS)
      .SetLev(purse_->Level())
      .SetExp(exp)
      .SetMoney(purse_->Money())
      .SetCash(purse_->Cash())
      .SetBell(purse_->Bell())
      .SetDeltaExp(kGameExp)
      .SetDeltaMoney(kGameMoney)
      .SetDeltaCash(0)
      .SetDeltaBell(0)
      .SetDeltaHeart(0)
      .SetHeart(purse_->Heart())
      .SetMaxHeart(purse_->MaxHeart())
      .SetHeartTime(hearts.heartTime)
      .SetHeartCoolTime(hearts.heartCoolTime)
      .SetCatlev(after.lev)
      .SetCatexp(after.exp)
      .SetDeltaCatexp(kGameCatExp)
      .SetMenuid(0)
      .Build();
}

MsgPtr<M_RpyEndGameCat> CatPlayRules::End(const M_ReqEndGameCat& req) {
  auto reply = M_RpyEndGameCat::CreateBuilder();
  reply.SetCguid(req.Cguid());
  if (!cats_->CatNow(req.Cguid())) return reply.SetResult(PlayEndResult::RESULT_FAIL_INVALID_CGUID).Build();
  std::lock_guard lock(mutex_);
  // Erasing a cat with no started game does nothing, so an end after a paid reward, or without a
  // start, still succeeds. A reward asked after this is refused as not started.
  started_.erase(req.Cguid());
  return reply.SetResult(PlayEndResult::RESULT_SUCCESS).Build();
}

// Picks a row index by weight, from last_prob for the last reward and prob for the others, or -1
// when no row has a weight. The caller holds the lock, because each draw moves random_ on.
int32_t CatPlayRules::DrawLocked(bool last) {
  // Summed in 64 bits: the table's weights together may pass what 32 bits hold.
  int64_t total = 0;
  for (const RewardRow& r : rewards_) total += std::max(0, last ? r.lastProb : r.prob);
  if (total <= 0) return -1;
  // Both ends are included, hence total - 1. Weights 10, 0 and 30 give a number from 0 to 39.
  int64_t at = std::uniform_int_distribution<int64_t>(0, total - 1)(random_);
  for (size_t i = 0; i < rewards_.size(); ++i) {
    // Each row takes its weight off until the number falls below zero. With weights 10, 0 and 30,
    // a 9 picks the first row, while a 10 becomes 0, stays 0 at the second and picks the third. A
    // row of zero or negative weight is never picked.
    at -= std::max(0, last ? rewards_[i].lastProb : rewards_[i].prob);
    if (at < 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Draws with replacement, so one row may come up more than once. Sums are gathered first and
// granted together at the end, but items go to their piles at once. It takes the cat rules' lock
// through AddPlayerExp and so must not run inside their Edit.
void CatPlayRules::GrantConcertLocked(Granted& out, int32_t cats) {
  // Summed held to 32 bits: the rows' amounts together may pass what a total holds. Each reward counts
  // once for every cat that gives the concert, as the client shows it.
  int32_t exp = 0, money = 0, cash = 0, bell = 0;
  const int64_t times = std::max(1, cats);
  for (int32_t n = 0; n < kConcertRewards; ++n) {
    const int32_t at = DrawLocked(n == kConcertRewards - 1);
    // Only this reward is left out: if all last_prob weights were zero, the first two would still
    // be drawn and paid.
    if (at < 0) continue;
    const RewardRow& r = rewards_[static_cast<size_t>(at)];
    out.rewardIds.push_back(r.id);
    // Money is raised by the player's concert skill for each cat, as the client shows it.
    const int32_t each = r.type == kPlayMoney && concertMoney_ ? concertMoney_(r.cnt) : r.cnt;
    // Multiplied in 64 bits before it is held to 32. A count of 100 given by three cats pays 300.
    const int32_t amount = TMBBalanceSum(0, static_cast<int64_t>(each) * times);
    switch (r.type) {
      case kPlayExp:
        exp = TMBBalanceSum(exp, amount);
        break;
      case kPlayMoney:
        money = TMBBalanceSum(money, amount);
        break;
      case kPlayBell:
        bell = TMBBalanceSum(bell, amount);
        break;
      case kPlayCash:
        cash = TMBBalanceSum(cash, amount);
        break;
      case kPlayItem:
        // An item drawn twice keeps one entry holding the later pile, which already includes the
        // first gain.
        if (r.itemId != 0) out.piles[r.itemId] = purse_->AddToPile(r.itemId, amount);
        break;
      default:
        break;
    }
  }
  purse_->Grant(money, cash, bell, 0);
  if (exp != 0) cats_->AddPlayerExp(exp);
}

MsgPtr<M_RpyConcertCat> CatPlayRules::Concert(const M_ReqConcertCat& req) {
  auto reply = M_RpyConcertCat::CreateBuilder();
  reply.SetCguid(req.Cguid());
  const double now = purse_->Now();
  PlayConcertResult result = PlayConcertResult::RESULT_SUCCESS;
  double expire = 0;
  // The checks and the new concert time are one step under the cat rules' lock, so two requests at
  // once cannot both pass. The rewards wait until Edit has returned, as granting them takes that
  // same lock.
  if (!cats_->Edit(req.Cguid(), [&](CatRules::CatState& c) {
        if (c.stored)
          result = PlayConcertResult::RESULT_FAIL_INVEN_CAT;
        else if (c.lev < kConcertLevel)
          result = PlayConcertResult::RESULT_FAIL_NOT_ENOUGH_CAT_LEVEL;
        else if (c.concertExpireTime > now)
          result = PlayConcertResult::RESULT_FAIL_NOT_EXPIRED_CONCERT_TIME;
        else
          c.concertExpireTime = now + kConcertCoolTime;
        expire = c.concertExpireTime;
      }))
    return reply.SetResult(PlayConcertResult::RESULT_FAIL_INVALID_CGUID).Build();
  if (result != PlayConcertResult::RESULT_SUCCESS) return reply.SetResult(result).Build();
  Granted granted;
  {
    std::lock_guard lock(mutex_);
    GrantConcertLocked(granted, 1);
  }
  SetConcertTotals(reply, *purse_, cats_->PlayerNow().exp, cats_->HeartsNow(), expire, granted.rewardIds,
                   granted.piles);
  return reply.SetResult(PlayConcertResult::RESULT_SUCCESS).Build();
}

MsgPtr<M_RpyConcertCatAll> CatPlayRules::GroupConcert(const M_ReqConcertCatAll& req) {
  auto reply = M_RpyConcertCatAll::CreateBuilder();
  const double now = purse_->Now();
  // The whole list is checked before a cat is touched, so one unknown cat refuses the concert
  // without using up the others' concert time.
  for (int64_t cguid : req.CatsCguidList())
    if (!cats_->CatNow(cguid)) return reply.SetResult(PlayGroupResult::RESULT_FAIL_INVALID_CGUID).Build();
  // Every cat of the list that can give a concert takes part; a cat named twice only once.
  std::vector<int64_t> taking;
  const double expire = now + kConcertCoolTime;
  for (int64_t cguid : req.CatsCguidList()) {
    if (std::find(taking.begin(), taking.end(), cguid) != taking.end()) continue;
    bool takes = false;
    cats_->Edit(cguid, [&](CatRules::CatState& c) {
      // The same three conditions as in Concert, but a cat that fails them is passed over instead
      // of refusing the request. A concert time equal to now counts as passed.
      takes = !c.stored && c.lev >= kConcertLevel && c.concertExpireTime <= now;
      if (takes) c.concertExpireTime = expire;
    });
    if (takes) taking.push_back(cguid);
  }
  if (taking.empty()) return reply.SetResult(PlayGroupResult::RESULT_FAIL_NO_AVAILABLE_CAT).Build();
  Granted granted;
  {
    std::lock_guard lock(mutex_);
    // The number of cats multiplies the rewards, not the draws. A list of A, B, A and a stored C
    // gives two cats: three draws, each paid twice.
    GrantConcertLocked(granted, static_cast<int32_t>(taking.size()));
  }
  SetConcertTotals(reply, *purse_, cats_->PlayerNow().exp, cats_->HeartsNow(), expire, granted.rewardIds,
                   granted.piles);
  reply.SetCatsCount(static_cast<int32_t>(taking.size()));
  for (int64_t cguid : taking) reply.AddCatsCguid(cguid);
  return reply.SetResult(PlayGroupResult::RESULT_SUCCESS).Build();
}

// Each handler holds a share of the rules, which keeps them alive as long as the handler exists.
void InstallCatPlayRules(GameServer& server, const std::shared_ptr<CatPlayRules>& play) {
  server.On(msgid::M_ReqStartGameCat, [play](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*play->Start(*r.As<M_ReqStartGameCat>()))}};
  });
  server.On(msgid::M_ReqRewardGameCat, [play](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*play->Reward(*r.As<M_ReqRewardGameCat>()))}};
  });
  server.On(msgid::M_ReqEndGameCat, [play](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*play->End(*r.As<M_ReqEndGameCat>()))}};
  });
  server.On(msgid::M_ReqConcertCat, [play](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*play->Concert(*r.As<M_ReqConcertCat>()))}};
  });
  server.On(msgid::M_ReqConcertCatAll, [play](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*play->GroupConcert(*r.As<M_ReqConcertCatAll>()))}};
  });
}

}  // namespace tmb::loopback
