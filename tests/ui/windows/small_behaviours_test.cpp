/*
 * Tests small window parts that work without a full window around them: pooling, sliding, list
 * layout, switching looks, blocking touches and a reward record. Each test builds scene objects in
 * the fixture's runtime, sets the component's public fields and drives it by direct calls, router
 * events or frame steps. Time moves only through Step and StepFor, so a slide can be checked at a
 * chosen moment.
 */
#include <string>

#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/disable_collider.h"
#include "ui/windows/framework/list_item_locator.h"
#include "ui/windows/framework/object_pool.h"
#include "ui/windows/framework/selected_switcher.h"
#include "ui/windows/framework/slide_in_out.h"
#include "ui/windows/framework/window_base.h"
#include "ui/windows/unlock_room_reward.h"

namespace tmb::windows_test {
namespace {

using SmallBehaviours = WindowTest;

TEST_F(SmallBehaviours, PoolHandsOutObjectsByComponent) {
  engine::SceneObject* poolObject = rt.CreateObject("Pool");
  auto* pool = poolObject->AddComponent<TMBUIObjectPool>();
  engine::SceneObject* child = rt.CreateObject("pre-made", poolObject);
  child->AddComponent<TMBUIOpenCloseAnimation>();
  Step();  // the pool takes its children when it starts
  EXPECT_EQ(TMBUIObjectPool::instance(), pool);
  EXPECT_EQ(pool->Count(), 1u);

  // No pooled object carries a popup, so Get returns null and must take nothing out of the pool.
  EXPECT_EQ(pool->Get<TMBUIPopupBase>(), nullptr);
  EXPECT_EQ(pool->Count(), 1u);

  engine::SceneObject* loose = rt.CreateObject("loose");
  // An object that never came from the pool may be freed into it; it is moved under the pool's
  // object and switched off.
  pool->Free(loose);
  EXPECT_EQ(loose->parent(), poolObject);
  EXPECT_FALSE(loose->active_self());
  EXPECT_EQ(pool->Count(), 2u);

  // Two objects are pooled now and only the first has the animation, so Get must search by
  // component and not just hand out the latest one.
  auto* got = pool->Get<TMBUIOpenCloseAnimation>();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(&got->object(), child);
  EXPECT_TRUE(child->active_self());
  EXPECT_EQ(pool->Count(), 1u);
}

class SlidePanel : public SmallBehaviours {
 protected:
  // Builds an inactive panel, fills in its fields and only then activates it. The three slide-out
  // offsets differ in y (50, 80, 90), so a test can tell which index was used.
  TMBUISlideInOut* Make() {
    engine::SceneObject* o = rt.CreateObject("panel");
    o->SetActive(false);
    auto* s = o->AddComponent<TMBUISlideInOut>();
    s->slideIn = {100, 0, 0};
    s->slideInDuration = 0.5f;
    s->slideOut = {{0, 50, 0}, {0, 80, 0}, {0, 90, 0}};
    s->slideOutDuration = 0.5f;
    o->SetActive(true);
    return s;
  }
  static float X(TMBUISlideInOut* s) { return s->transform().local_position().x; }
};

TEST_F(SlidePanel, EaseIsSymmetricAndEndsExactly) {
  auto* s = Make();
  int finished = 0;
  s->onFinishSlideIn = [&] { ++finished; };
  s->SlideIn();
  Step();
  // Replaces the slide-in under way, whose callback must then be dropped. After 0.25 of 0.5
  // seconds a symmetric ease is exactly half way, at x = 50.
  s->MovePanel({0, 0, 0}, {100, 0, 0}, 0.5f, [&] { ++finished; });
  rt.StepFor(0.25);
  EXPECT_NEAR(X(s), 50, 0.01);
  rt.StepFor(0.25);
  EXPECT_FLOAT_EQ(X(s), 100);
  EXPECT_EQ(finished, 1);  // the replaced slide-in never finished
  EXPECT_FALSE(s->Moving());
}

TEST_F(SlidePanel, SlideOutIndexOutsideTheArrayMeansNoOffset) {
  auto* s = Make();
  // Index 5 is past the three offsets, so y ends at 0. Two steps of 0.3 make 0.6 seconds, beyond
  // the 0.5 of the slide, so it is over when y is read.
  s->SlideOut(5);
  rt.StepFor(0.3);
  rt.StepFor(0.3);
  EXPECT_FLOAT_EQ(s->transform().local_position().y, 0);
  s->SlideOut(1);
  rt.StepFor(0.3);
  rt.StepFor(0.3);
  EXPECT_FLOAT_EQ(s->transform().local_position().y, 80);
}

TEST_F(SlidePanel, DisablingSnapsBackAndDropsTheFinish) {
  auto* s = Make();
  int finished = 0;
  s->onFinishSlideOut = [&] { ++finished; };
  s->SlideOut(0);
  rt.StepFor(0.2);
  EXPECT_GT(s->transform().local_position().y, 0);
  // After 0.2 of 0.5 seconds the panel is in mid-slide. Disabling puts it back at once, and the
  // second that follows would outlast any slide still running.
  s->object().SetActive(false);
  EXPECT_FLOAT_EQ(s->transform().local_position().y, 0);
  rt.StepFor(1);
  EXPECT_EQ(finished, 0);
}

TEST_F(SlidePanel, ZeroDurationCompletesAtOnceAndCanDestroy) {
  auto* s = Make();
  s->slideOutDuration = 0;
  // The reference tests false once its object is destroyed, so it can still be asked when s no
  // longer may be used. The destruction waits for the next frame, which is why y is readable right
  // after the call.
  engine::ObjectRef<engine::SceneObject> ref(&s->object());
  s->SlideOutAndDestroy(2);
  EXPECT_FLOAT_EQ(s->transform().local_position().y, 90);
  Step();
  EXPECT_FALSE(ref);
}

TEST_F(SmallBehaviours, ListItemsChainFromTheFirst) {
  engine::SceneObject* parent = rt.CreateObject("list");
  TMBUIListItemLocator* items[3];
  for (auto*& item : items) {
    item = rt.CreateObject("item", parent)->AddComponent<TMBUIListItemLocator>();
    item->scale = {10, 0, 0};
    item->margin = {2, 0, 0};
  }
  items[0]->next = items[1];
  items[1]->next = items[2];
  // Only the first item is placed by hand. Each next one goes to the previous position plus scale
  // plus margin: 5 + 10 + 2 = 17, then 17 + 12 = 29, while y stays 1.
  items[0]->Locate({5, 1, 0});
  EXPECT_FLOAT_EQ(items[1]->transform().local_position().x, 17);
  EXPECT_FLOAT_EQ(items[2]->transform().local_position().x, 29);
  EXPECT_FLOAT_EQ(items[2]->transform().local_position().y, 1);
}

TEST_F(SmallBehaviours, SwitcherShowsOneLook) {
  engine::SceneObject* o = rt.CreateObject("tab");
  auto* sw = o->AddComponent<TMBUISelectedSwitcher>();
  engine::SceneObject* normal = rt.CreateObject("normal", o);
  engine::SceneObject* selected = rt.CreateObject("selected", o);
  sw->normal = normal;
  sw->selected = selected;
  sw->OnSelect(true);
  EXPECT_TRUE(selected->active_self());
  EXPECT_FALSE(normal->active_self());
  sw->OnSelect(false);
  EXPECT_FALSE(selected->active_self());
  EXPECT_TRUE(normal->active_self());
  sw->normal.reset();
  sw->OnSelect(true);  // an absent look is skipped
  EXPECT_TRUE(selected->active_self());
}

TEST_F(SmallBehaviours, TouchBlockerCoversTheSceneTransition) {
  engine::SceneObject* o = rt.CreateObject("blocker");
  o->AddComponent<TMBUIDisableCollider>();
  router().evt_SceneLoadingAnimationFinished.Fire();
  EXPECT_FALSE(o->active_self());
  // The blocker must hear this event while it is inactive. If it stopped listening when disabled,
  // it could never come back.
  router().evt_SceneLoadingAnimationStarted.Fire();
  EXPECT_TRUE(o->active_self());
}

TEST_F(SmallBehaviours, UnlockRewardRecords) {
  // The constructor picks the kind: without an id the reward is a cat seed with item id 0, with an
  // id it is furniture.
  TMBUIUnlockRoomReward seed;
  TMBUIUnlockRoomReward furniture(1234);
  EXPECT_EQ(seed.type(), TMBUIUnlockRoomReward::rtype::catSeed);
  EXPECT_EQ(seed.itemId(), 0);
  EXPECT_EQ(furniture.type(), TMBUIUnlockRoomReward::rtype::furniture);
  EXPECT_EQ(furniture.itemId(), 1234);
}

}  // namespace
}  // namespace tmb::windows_test
