/*
 * Runs queued actions as coroutines, each handing over to the next when it ends. A routine that
 * reaches its end calls DoneAction, which leads through the action's chain to DoneNotify; that
 * removes the action and starts the one now at the front. Only the first DoAction has to come from
 * outside. Once the queue is empty the client is told and the chain component is destroyed.
 */
#include "core/action_chain.h"

#include <cmath>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace tmb {

using engine::Vector3;

void TMBActionBase::set_actionChain(TMBActionChain* chain) {
  actionChain_ = chain;
}

void TMBActionBase::DoneAction() {
  if (TMBActionChain* chain = actionChain()) chain->DoneNotify(this);
}

engine::Routine TMBActionMoveTo::DoAction() {
  // Run is static and takes the shared pointer by value, so the coroutine frame itself owns the
  // action: the chain may drop its own references while the routine is still inside DoneAction.
  return Run(std::static_pointer_cast<TMBActionMoveTo>(shared_from_this()));
}

engine::Routine TMBActionMoveTo::Run(std::shared_ptr<TMBActionMoveTo> self) {
  engine::ObjectRef<engine::SceneObject> target = self->target();
  if (!target) co_return;
  const Vector3 goal = self->targetPosition;
  const Vector3 p = target->transform().position();
  // A step count of 0 or less has no steps to take: the target is put there at once.
  const bool jump = !(self->step > 0);
  const float n = jump ? 1.0f : self->step;
  // Step sizes are fixed from where the target stands at the start: (0, 10, 0) to (10, 0, 0) in
  // 100 steps gives 0.1 on x and y, 0 on z. They carry no sign; each pass picks the direction.
  const Vector3 s{std::fabs(p.x - goal.x) / n, std::fabs(p.y - goal.y) / n, std::fabs(p.z - goal.z) / n};
  while (true) {
    if (!target) co_return;
    engine::Transform& t = target->transform();
    const Vector3 at = t.position();
    const Vector3 d = goal - at;
    // A squared distance, so arrival means within about 0.00001 units. The landing move is
    // followed by a wait, so DoneAction comes one physics step after it.
    if (d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) {
      self->DoneAction();
      co_return;
    }
    // Single-precision steps gather error: once the target is within one step on every axis the last
    // step lands on it exactly, so the move always ends.
    auto within = [](float rest, float step) { return std::fabs(rest) <= step * 1.0001f + 1e-6f; };
    if (jump || (within(d.x, s.x) && within(d.y, s.y) && within(d.z, s.z))) {
      t.set_position(goal);
    } else {
      t.Translate(
          Vector3{goal.x >= at.x ? s.x : -s.x, goal.y >= at.y ? s.y : -s.y, goal.z >= at.z ? s.z : -s.z},
          engine::Space::kSelf);
    }
    co_await engine::WaitFixedStep{};
  }
}

engine::Routine TMBActionMoveToY::DoAction() {
  return Run(std::static_pointer_cast<TMBActionMoveToY>(shared_from_this()));
}

engine::Routine TMBActionMoveToY::Run(std::shared_ptr<TMBActionMoveToY> self) {
  engine::ObjectRef<engine::SceneObject> target = self->target();
  if (!target) co_return;
  float d = self->toY - target->transform().position().y;
  while (true) {
    if (!target) co_return;
    if (!(d > 0) && !(d < 0)) {
      self->DoneAction();
      co_return;
    }
    engine::Transform& t = target->transform();
    const float v = d > 0 ? self->velocity : -self->velocity;
    const float move = v * engine::Time::Current().delta_time();
    const float before = t.position().y;
    t.Translate(Vector3{0, move, 0}, engine::Space::kSelf);
    // With 0.1 to climb at 0.04 a step, the second step leaves 0.02, less than was just moved, so
    // the target lands now instead of passing toY on the next step.
    d = self->toY - t.position().y;
    // A velocity of 0 or less would never arrive: it lands at once.
    if (std::fabs(t.position().y - before) > std::fabs(d) || !(self->velocity > 0)) {
      const Vector3 at = t.position();
      t.set_position(Vector3{at.x, self->toY, at.z});
      d = 0;
    }
    co_await engine::WaitFixedStep{};
  }
}

engine::Routine TMBActionDelay::DoAction() {
  return Run(std::static_pointer_cast<TMBActionDelay>(shared_from_this()));
}

engine::Routine TMBActionDelay::Run(std::shared_ptr<TMBActionDelay> self) {
  co_await engine::WaitSeconds{self->delay};
  self->DoneAction();
}

void TMBActionChain::Add(std::shared_ptr<TMBActionBase> action) {
  if (!action) return;
  action->set_actionChain(this);
  actions.push_back(std::move(action));
}

bool TMBActionChain::DoAction() {
  if (actions.empty()) return false;
  currentAction = actions.front();
  // An action already at its goal finishes inside this call and starts its successor before it
  // returns. Calling DoAction while an action runs would start the front one a second time.
  StartRoutine(currentAction->DoAction());
  return true;
}

void TMBActionChain::Pop(TMBActionBase* action) {
  for (auto it = actions.begin(); it != actions.end(); ++it)
    if (it->get() == action) {
      actions.erase(it);
      return;
    }
}

void TMBActionChain::DoneNotify(TMBActionBase* action) {
  // The finished action must leave first, or DoAction would start it again.
  Pop(action);
  if (DoAction() || finished_) return;
  // Set before the client is called, so that an action the client adds and starts from its notice
  // cannot announce the end twice.
  finished_ = true;
  if (client) client->ActionDoneNotify(this);
  engine::Destroy(this);
}

void TMBActionTester::Start() {
  auto* chain = object().AddComponent<TMBActionChain>();
  if (!chain) return;
  auto up = std::make_shared<TMBActionMoveTo>();
  up->set_target(&object());
  up->step = 100;
  up->targetPosition = Vector3{0, 10, 0};
  auto rest = std::make_shared<TMBActionDelay>();
  rest->set_target(&object());
  rest->delay = 2;
  auto over = std::make_shared<TMBActionMoveTo>();
  over->set_target(&object());
  over->step = 100;
  over->targetPosition = Vector3{10, 0, 0};
  chain->Add(up);
  chain->Add(rest);
  chain->Add(over);
  chain->DoAction();
}

}  // namespace tmb
