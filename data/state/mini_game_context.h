#pragma once

// The cat mini-game the player is in and the rewards gathered in it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/state/records.h"
#include "engine/component.h"

namespace tmb {

// What a reward brought the player: the totals after it, each absent when the reply left it out (its
// icon's landing then leaves the one held), and what the reward added (the deltas).
class TMBRewardTotals {
 public:
  std::optional<int32_t> level, exp;
  int32_t deltaExp = 0;
  std::optional<int32_t> money;
  int32_t deltaMoney = 0;
  std::optional<int32_t> bell;
  int32_t deltaBell = 0;
  std::optional<int32_t> cash;
  int32_t deltaCash = 0;
};

// A cat's reward to show.
class TMBCatRewardInfo : public TMBRewardTotals {
 public:
  enum class RewardType : int32_t { Hobby = 0, Interaction = 1, MiniGame = 2, DailyGift = 3 };
  struct Decoration {
    int64_t dguid = 0;
    int32_t furnitureid = 0;
    int32_t map = 0;
  };

  RewardType type = RewardType::Hobby;
  int64_t cguid = 0;  // the cat's, for a reward whose cat is gone before its icons can fly
  int32_t orderId = 0;
  int32_t catLevel = 0, catExp = 0, catGameCount = 0, deltaCatExp = 0;
  std::vector<TMBItemRecord> items;
  std::optional<Decoration> deco;
  int32_t menuId = 0;

  // Every amount and delta back to 0; the type stays.
  void Reset() {
    const RewardType keep = type;
    *this = TMBCatRewardInfo{};
    type = keep;
  }
};

// What selling items brought.
class TMBSoldRewardInfo : public TMBRewardTotals {};

class TMBGlobalMiniGameContext : public engine::ComponentOf<TMBGlobalMiniGameContext> {
 public:
  enum class State : int32_t { Intro = 0, Game = 1, State_Max = 2 };
  enum class GameType : int32_t { None = 0, DirectionTiming = 1, JumpTiming = 2 };

  TMBCatRewardInfo& ResultReward() { return *resultReward; }
  void ResetGameInfo() {
    playCnt = 0;
    cuid = 0;
    state = State::Intro;
    gameType = GameType::None;
    isSucceed = false;
  }
  void ResetResultInfo() {
    resultReward->type = TMBCatRewardInfo::RewardType::MiniGame;
    resultReward->Reset();
  }

  // A won game's reward reply: the totals it carries copied (one it lacks keeps the one gathered),
  // deltas added up over the games of this mini-game and held to 32 bits.
  void AddGameReward(const TMBBalanceRecord& totals, int32_t catLevel, int32_t catExp, int32_t gameCount,
                     int32_t deltaExp, int32_t deltaCatExp, int32_t deltaMoney) {
    TMBCatRewardInfo& r = *resultReward;
    if (totals.level) r.level = totals.level;
    if (totals.exp) r.exp = totals.exp;
    if (totals.money) r.money = totals.money;
    r.catLevel = catLevel;
    r.catExp = catExp;
    r.catGameCount = gameCount;
    r.deltaExp = TMBBalanceSum(r.deltaExp, deltaExp);
    r.deltaCatExp = TMBBalanceSum(r.deltaCatExp, deltaCatExp);
    r.deltaMoney = TMBBalanceSum(r.deltaMoney, deltaMoney);
  }

  int64_t cuid = 0;
  State state = State::Intro;
  GameType gameType = GameType::None;
  bool isSucceed = false;
  int32_t playCnt = 0;

 private:
  std::shared_ptr<TMBCatRewardInfo> resultReward = std::make_shared<TMBCatRewardInfo>();
};

}  // namespace tmb
