#pragma once

// Timed actions that move a scene object or wait, run one after another by a chain component on the
// object; the chain tells its client when the last one has finished and then removes itself.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBActionChain;

class ITMBActionClient {
 public:
  virtual ~ITMBActionClient() = default;
  virtual void ActionDoneNotify(TMBActionChain* chain) = 0;
};

class TMBActionBase : public std::enable_shared_from_this<TMBActionBase> {
 public:
  virtual ~TMBActionBase() = default;
  virtual TMBActionChain* actionChain() const { return actionChain_.get(); }
  virtual void set_actionChain(TMBActionChain* chain);
  virtual engine::SceneObject* target() const { return target_.get(); }
  virtual void set_target(engine::SceneObject* target) { target_ = target; }
  // The routine that performs the action; it keeps the action alive while it runs.
  virtual engine::Routine DoAction() = 0;
  virtual void DoneAction();

 private:
  engine::ObjectRef<TMBActionChain> actionChain_;
  engine::ObjectRef<engine::SceneObject> target_;
};

// Moves the target to targetPosition in `step` equal steps, one per physics step.
class TMBActionMoveTo : public TMBActionBase {
 public:
  float step = 1;
  engine::Vector3 targetPosition;
  engine::Routine DoAction() override;

 private:
  static engine::Routine Run(std::shared_ptr<TMBActionMoveTo> self);
};

// Moves the target vertically to height toY at `velocity` units a second.
class TMBActionMoveToY : public TMBActionBase {
 public:
  float toY = 0;
  float velocity = 1;
  engine::Routine DoAction() override;

 private:
  static engine::Routine Run(std::shared_ptr<TMBActionMoveToY> self);
};

// Waits `delay` seconds of game time.
class TMBActionDelay : public TMBActionBase {
 public:
  float delay = 0;
  engine::Routine DoAction() override;

 private:
  static engine::Routine Run(std::shared_ptr<TMBActionDelay> self);
};

class TMBActionChain : public engine::ComponentOf<TMBActionChain> {
 public:
  ITMBActionClient* client = nullptr;
  int32_t actionTag = 0;
  std::vector<std::shared_ptr<TMBActionBase>> actions;  // the first is the running one
  std::shared_ptr<TMBActionBase> currentAction;

  void Add(std::shared_ptr<TMBActionBase> action);
  // Starts the first action (its first step runs inside this call); false when there is none.
  bool DoAction();
  void Pop(TMBActionBase* action);
  void DoneNotify(TMBActionBase* action);

 private:
  bool finished_ = false;
};

// The kit's sample: up by 10, a rest of 2 seconds, then over to (10, 0, 0).
class TMBActionTester : public engine::ComponentOf<TMBActionTester> {
 public:
  void Start() override;
};

}  // namespace tmb
