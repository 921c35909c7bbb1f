#pragma once

// The cat mini-game the player is in and the rewards gathered in it.

#include <cstdint>
#include <memory>
#include <vector>

#include "data/state/records.h"
#include "engine/component.h"

namespace tmb {

// A reward to show: what was gained and the totals after it.
class TMBCatRewardInfo {
 public:
  enum class RewardType : int32_t { None = 0, Hobby = 1, MiniGame = 2, Concert = 3 };

  RewardType type = RewardType::None;
  int32_t level = 0, exp = 0, money = 0, cash = 0, bell = 0, gameCount = 0;
  int32_t catLevel = 0, catExp = 0;
  int32_t deltaExp = 0, deltaMoney = 0, deltaCash = 0, deltaBell = 0, deltaCatExp = 0;
  std::vector<TMBItemRecord> items;
  int32_t decoItemId = 0;
  int32_t menuId = 0;

  // Every amount and delta back to 0; the type stays.
  void Reset() {
    const RewardType keep = type;
    *this = TMBCatRewardInfo{};
    type = keep;
  }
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
    r.gameCount = gameCount;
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
