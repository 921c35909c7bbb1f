/*
 * Drives chains of timed actions on one scene object, a fixed physics step at a time, and checks
 * where the object stands after a known number of steps. DoAction starts a chain and makes the
 * first move inside the call; each later physics step makes one more. When its last action has
 * ended, the chain notifies its client once and removes itself from the object. The counts hold
 * only while StepFor advances by exactly the fixed delta time.
 */
#include "core/action_chain.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {
namespace {

using engine::SceneObject;
using engine::Vector3;

// Counts the notices, so that a second one for the same chain shows up as well as a missing one.
struct Client : ITMBActionClient {
  int notices = 0;
  TMBActionChain* last = nullptr;
  void ActionDoneNotify(TMBActionChain* chain) override {
    ++notices;
    last = chain;
  }
};

class ActionChainTest : public ::testing::Test {
 protected:
  ActionChainTest() {
    // Matches the 0.02 passed to StepFor; with another value one call would no longer be one
    // physics step and the step counts below would be off.
    rt.time().set_fixed_delta_time(0.02f);
    obj = rt.CreateObject("Mover");
    rt.StepFor(0.02);
  }
  // One frame of exactly one physics step.
  void Physics(int steps = 1) {
    for (int i = 0; i < steps; ++i) rt.StepFor(0.02);
  }
  // The step value is the number of equal moves, not a distance: 10 units in 100 steps is 0.1 a
  // move.
  std::shared_ptr<TMBActionMoveTo> MoveTo(Vector3 to, float step) {
    auto a = std::make_shared<TMBActionMoveTo>();
    a->set_target(obj);
    a->targetPosition = to;
    a->step = step;
    return a;
  }
  engine::Runtime rt;
  SceneObject* obj = nullptr;
  Client client;
};

TEST_F(ActionChainTest, AnEmptyChainStartsNothingAndStays) {
  auto* chain = obj->AddComponent<TMBActionChain>();
  EXPECT_FALSE(chain->DoAction());
  Physics(3);
  EXPECT_NE(obj->GetComponent<TMBActionChain>(), nullptr);
}

TEST_F(ActionChainTest, AMoveAlreadyAtItsTargetEndsInTheStartingCallAndTheNextBegins) {
  auto* chain = obj->AddComponent<TMBActionChain>();
  chain->client = &client;
  chain->Add(MoveTo(Vector3{}, 10));
  chain->Add(MoveTo(Vector3{0, 1, 0}, 10));
  ASSERT_TRUE(chain->DoAction());
  // The first ended at once; the second has made its first move inside the same call.
  EXPECT_EQ(chain->actions.size(), 1u);
  // One tenth of the way to y = 1.
  EXPECT_NEAR(obj->transform().position().y, 0.1f, 1e-5f);
}

TEST_F(ActionChainTest, MoveToTakesStepEqualStepsFramesByFrameThenNotifiesOnceAndGoes) {
  auto* chain = obj->AddComponent<TMBActionChain>();
  chain->client = &client;
  chain->actionTag = 7;
  chain->Add(MoveTo(Vector3{10, 0, 0}, 100));
  chain->DoAction();
  EXPECT_NEAR(obj->transform().position().x, 0.1f, 1e-5f);  // the first step, inside DoAction
  // With the move made in DoAction this makes 50 of 100, half of the way.
  Physics(49);
  EXPECT_NEAR(obj->transform().position().x, 5.0f, 1e-3f);
  Physics(50);  // 100 moves made
  EXPECT_FLOAT_EQ(obj->transform().position().x, 10.0f);
  // Arriving is not yet ending: the chain learns of it on the following step.
  EXPECT_EQ(client.notices, 0);
  Physics();  // the next step finds it there
  EXPECT_EQ(client.notices, 1);
  Physics(3);
  EXPECT_EQ(client.notices, 1);
  EXPECT_EQ(obj->GetComponent<TMBActionChain>(), nullptr);
  EXPECT_NE(rt.Find("Mover"), nullptr);  // the object stays
}

// Ten units in 33.3 steps are about 0.3003 a move: 33 moves reach only 9.91, so the end has to be
// set exactly and not awaited by equality. A step of 0 must not leave the chain dividing by zero
// for ever; it too ends on the target.
TEST_F(ActionChainTest, MovesThatCannotLandOnAWholeStepStillEnd) {
  struct Case {
    Vector3 to;
    float step;
  } cases[] = {
      {{10, 0, 0}, 33.3f}, {{1000.7f, -250.3f, 3.3f}, 997.0f}, {{0.3f, 0.3f, 0.3f}, 0.5f}, {{5, 5, 5}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    obj->transform().set_position(Vector3{});
    Client done;
    auto* chain = obj->AddComponent<TMBActionChain>();
    chain->client = &done;
    chain->Add(MoveTo(c.to, c.step));
    chain->DoAction();
    // The cap turns a move that never ends into a failed expectation instead of a hang; the
    // longest case needs about 997 steps.
    for (int i = 0; i < 2000 && done.notices == 0; ++i) Physics();
    EXPECT_EQ(done.notices, 1);
    EXPECT_FLOAT_EQ(obj->transform().position().x, c.to.x);
    EXPECT_FLOAT_EQ(obj->transform().position().y, c.to.y);
  }
}

TEST_F(ActionChainTest, MoveToYLandsExactlyGoingUpOrDown) {
  // At 0.1 a step, ten steps reach 1.0 and the eleventh would pass 1.05, so the last one must be
  // cut short. The velocity is positive both times; the direction comes from the target.
  for (float toY : {1.05f, -1.05f}) {
    SCOPED_TRACE(toY);
    obj->transform().set_position(Vector3{2, 0, 3});
    Client done;
    auto* chain = obj->AddComponent<TMBActionChain>();
    chain->client = &done;
    auto a = std::make_shared<TMBActionMoveToY>();
    a->set_target(obj);
    a->toY = toY;
    a->velocity = 5;  // 0.1 a physics step
    chain->Add(a);
    chain->DoAction();
    for (int i = 0; i < 200 && done.notices == 0; ++i) Physics();
    EXPECT_EQ(done.notices, 1);
    EXPECT_FLOAT_EQ(obj->transform().position().y, toY);
    EXPECT_FLOAT_EQ(obj->transform().position().x, 2);
    EXPECT_FLOAT_EQ(obj->transform().position().z, 3);
  }
}

TEST_F(ActionChainTest, DestroyingTheChainEarlyStopsItWithoutANotice) {
  auto* chain = obj->AddComponent<TMBActionChain>();
  chain->client = &client;
  chain->Add(MoveTo(Vector3{10, 0, 0}, 100));
  chain->DoAction();
  engine::Destroy(chain);
  Physics(200);
  EXPECT_EQ(client.notices, 0);
  // One move of 0.1 was made before the destruction. The 200 steps after it would have carried a
  // living chain all the way to 10.
  EXPECT_LT(obj->transform().position().x, 1.0f);
}

TEST_F(ActionChainTest, TheTesterGoesUpRestsAndGoesOver) {
  obj->AddComponent<TMBActionTester>();
  Physics();  // Start: the first move
  // Completes the 100 moves of the way up, the first having been made in the step before.
  Physics(99);
  EXPECT_FLOAT_EQ(obj->transform().position().y, 10.0f);
  Physics();    // arrived: the rest begins
  Physics(50);  // 1 s of the 2 s rest
  EXPECT_FLOAT_EQ(obj->transform().position().y, 10.0f);
  EXPECT_FLOAT_EQ(obj->transform().position().x, 0.0f);
  // The rest has about 50 steps to go before the last move; the cap leaves room for both, and the
  // loop stops as soon as the chain removes itself.
  for (int i = 0; i < 300 && obj->GetComponent<TMBActionChain>(); ++i) Physics();
  EXPECT_EQ(obj->GetComponent<TMBActionChain>(), nullptr);
  EXPECT_FLOAT_EQ(obj->transform().position().x, 10.0f);
  EXPECT_FLOAT_EQ(obj->transform().position().y, 0.0f);
}

}  // namespace
}  // namespace tmb
