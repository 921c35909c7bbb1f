// A cat dragged by touch on a phone: the drag ends when the finger lifts, also when a second finger
// joined meanwhile and both lift together, so no cat is left hanging in the air waiting for a touch.

#include <gtest/gtest.h>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_tables.h"
#include "engine/application.h"
#include "engine/input.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_input.h"
#include "world/house/cats.h"

namespace tmb {
namespace {

class CatDragTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
    testing::LoadCatTablesOnce();
    engine::Application::SetPlatform(engine::Platform::kAndroid);
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    container_ = TMBGameContextBinder::instance()->catContainer();
  }
  TMBCatAI* OneCat() {
    testing::DeliverOneCatHouse(*container_);
    cats_->CreateCats();
    rt_->StepFor(1.0 / 30);
    return container_->GetCat(1);
  }
  void Frame() { rt_->StepFor(1.0 / 30); }

  TMBControllerCat* cats_ = nullptr;
  TMBGlobalCatContainer* container_ = nullptr;
};

TEST_F(CatDragTest, TheDragEndsWhenTheFingersLiftHoweverManyTouched) {
  const struct {
    const char* name;
    bool secondFinger;
  } cases[] = {{"one finger", false}, {"a second finger joins, both lift together", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMBCatAI* cat = container_->GetCat(1) ? container_->GetCat(1) : OneCat();
    ASSERT_NE(cat, nullptr);
    engine::ObjectRef<TMBCatAI> held(cat);
    auto* input = cat->GetComponent<TMBCatInputHandler>();
    ASSERT_NE(input, nullptr);
    engine::Input::TouchBegin(0, {200, 300});
    Frame();
    input->TouchBegan();
    engine::Input::TouchMove(0, {260, 380});
    Frame();
    ASSERT_TRUE(held && held->isDragging) << "the cat is picked up";
    if (c.secondFinger) {
      engine::Input::TouchBegin(1, {400, 500});
      Frame();
      engine::Input::TouchEnd(1);
    }
    engine::Input::TouchEnd(0);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->isDragging);
    EXPECT_FALSE(input->IsDowned());
    for (int i = 0; i < 30; ++i) Frame();  // the drop onto its way point
  }
}

}  // namespace
}  // namespace tmb
