#pragma once

// The cat mini-game the player is in and the rewards gathered in it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/state/records.h"
#include "engine/component.h"

namespace tmb {

// A cat's reward to show: the player's totals after it, and what this reward added (the deltas).
class TMBCatRewardInfo {
 public:
  enum class RewardType : int32_t { Hobby = 0, Interaction = 1, MiniGame = 2, DailyGift = 3 };
  struct Decoration {
    int64_t dguid = 0;
    int32_t furnitureid = 0;
    int32_t map = 0;
  };

  RewardType type = RewardType::Hobby;
  int32_t orderId = 0;
  int32_t level = 0, exp = 0, deltaExp = 0;
  int32_t money = 0, deltaMoney = 0;
  int32_t bell = 0, deltaBell = 0;
  int32_t cash = 0, deltaCash = 0;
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

// What selling items brought: the totals after the sale and what it added.
class TMBSoldRewardInfo {
 public:
  int32_t level = 0, exp = 0, deltaExp = 0;
  int32_t money = 0, deltaMoney = 0;
  int32_t bell = 0, deltaBell = 0;
  int32_t cash = 0, deltaCash = 0;
};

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

  // A won game's reward reply: totals copied, deltas added up over the games of this mini-game.
  void AddGameReward(int32_t level, int32_t exp, int32_t catLevel, int32_t catExp, int32_t gameCount,
                     int32_t money, int32_t deltaExp, int32_t deltaCatExp, int32_t deltaMoney) {
    TMBCatRewardInfo& r = *resultReward;
    r.level = level;
    r.exp = exp;
    r.catLevel = catLevel;
    r.catExp = catExp;
    r.catGameCount = gameCount;
    r.money = money;
    r.deltaExp += deltaExp;
    r.deltaCatExp += deltaCatExp;
    r.deltaMoney += deltaMoney;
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
