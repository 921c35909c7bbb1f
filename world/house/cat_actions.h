#pragma once

// The small timed actions a cat's chain is made of, their pool (a cat never makes actions while it
// plays), and the strategies that say what each kind does on entering, every frame and on leaving.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/event.h"
#include "engine/component.h"
#include "engine/math.h"

namespace tmb {

class TMBCatAI;
class TMBCatAction;

using TMBCatActionEvent = TMBEvent<TMBCatAI*>;

struct TMBCatActionStrategy {
  using StrategyDelegate = void (*)(TMBCatAction& action);
  StrategyDelegate enter = nullptr;
  StrategyDelegate update = nullptr;
  StrategyDelegate exit = nullptr;
};

class TMBCatAction {
 public:
  TMBCatAI* owner = nullptr;
  float time = 0;
  float accumTimer = 0;
  const TMBCatActionStrategy* strategy = nullptr;
  std::string motionName;
  engine::Vector3 targetPosition;
  bool isIgnoreTouch = false;
  bool isOccupyWayPoint = false;
  bool isHide = false;
  bool isEmotionAvailable = true;
  bool isDialogAvailable = true;
  TMBCatActionEvent* enterEvent = nullptr;
  TMBCatActionEvent* exitEvent = nullptr;

  void Enter();
  void Update(float deltaTime);
  void Exit();
  void Reset();
};

class TMBCatActionPool {
 public:
  static constexpr int32_t _actionPoolCnt_Max = 100;
  TMBCatActionPool() { InitActionPool(); }
  TMBCatActionPool(const TMBCatActionPool&) = delete;
  TMBCatActionPool& operator=(const TMBCatActionPool&) = delete;

  TMBCatAction* PopAction();
  void ReturnAction(TMBCatAction* action);
  void InitActionPool();
  size_t Count() const { return _actionPool.size(); }

 private:
  std::array<TMBCatAction, _actionPoolCnt_Max> _storage;
  std::deque<TMBCatAction*> _actionPool;
};

// The game context holds one; strategies keep no per-cat state, so the table is shared.
class TMBGlobalCatActionStrategyProvider : public engine::ComponentOf<TMBGlobalCatActionStrategyProvider> {
 public:
  enum class StrategyType {
    Anim = 0,
    Motion = 1,
    Move = 2,
    MoveFloor = 3,
    Drop = 4,
    Delay = 5,
    Order = 6,
    Work = 7,
    Type_Max = 8
  };
  // A work motion plays in stretches of at most this long.
  static constexpr float workMotionRepeatDuration = 60.0f;

  // The game context's provider; none before the context exists or when the start-up gave it none.
  static TMBGlobalCatActionStrategyProvider* Context();
  const TMBCatActionStrategy* GetStrategy(StrategyType type) const { return Strategy(type); }
  // The strategy of a kind, made once, in the order of the kinds.
  static const TMBCatActionStrategy* Strategy(StrategyType type);
};

}  // namespace tmb
