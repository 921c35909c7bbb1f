// The figure dressed while the player tries items on: decoration items go on and off the figure and
// its record, other items change nothing, and while enabled it shows off what it wears now and then.

#include "world/base/cat_makeup_handler.h"

#include <gtest/gtest.h>

#include <optional>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_tables.h"
#include "engine/bundles/media_components.h"
#include "engine/media/animation.h"
#include "engine/object_template.h"
#include "engine/random.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/cat_view.h"
#include "world/component_types.h"
#include "world/house/factory.h"

namespace tmb {
namespace {

// Tries items on a figure through its dress-up handler and compares the objects on the view with
// the ids in its record. The fixture builds the figure from a template, gives its view a fresh
// record and its animation the idle clips, and adds the handler last, once all it works on is
// there. The timing test steps the world in tenths of a second and watches the handler's count of
// idle motions.
class MakeupHandlerTest : public testing::CatWorldTest {
 protected:
  void SetUp() override {
    CatWorldTest::SetUp();
    engine::Random::InitState(11);
    // Component types are registered before the template is instantiated, since the figure is
    // built from the components it names.
    engine::RegisterMediaComponents();
    RegisterWorldSceneComponents();
    figure_ = engine::ObjectTemplate::Instantiate("Prefabs/Cat/Cat/MotionTestCat", nullptr, false);
    ASSERT_NE(figure_, nullptr);
    // The argument includes inactive objects in the search, as the view may sit on one.
    view_ = figure_->GetComponentInChildren<TMBCatView>(true);
    ASSERT_NE(view_, nullptr);
    view_->property = TMBGlobalFactory::CreateCatPropertyByCatId(1);
    auto* anim = figure_->GetComponent<engine::Animation>();
    TMBCatAnimLoader loader;
    std::vector<std::string> idle;
    TMBCatAnimLoader::AddIdleAnimNames(idle);
    loader.Load(anim, idle, nullptr);
    handler_ = figure_->AddComponent<TMBCatMakeupHandler>();
  }
  void TearDown() override { CatWorldTest::TearDown(); }
  void Seconds(double s) {
    for (double t = 0; t < s; t += 0.1) rt_->StepFor(0.1);
  }
  engine::SceneObject* Worn(int32_t part) const {
    return view_->catDecoObjects[static_cast<size_t>(part)].get();
  }

  engine::SceneObject* figure_ = nullptr;
  TMBCatView* view_ = nullptr;
  TMBCatMakeupHandler* handler_ = nullptr;
};

TEST_F(MakeupHandlerTest, DecorationItemsGoOnAndOffTheFigureAndItsRecord) {
  EXPECT_EQ(handler_->catView.get(), view_) << "found among the figure's children";
  handler_->Equip(1000001);  // a head item
  ASSERT_NE(Worn(CATDECO_PARTTYPE_HEAD), nullptr);
  EXPECT_EQ(view_->property->GetDecoItemId(CATDECO_PARTTYPE_HEAD), 1000001);
  // The ref shows whether the first item was really destroyed; the slot alone would only show that
  // another took its place.
  engine::ObjectRef<engine::SceneObject> first(Worn(CATDECO_PARTTYPE_HEAD));

  handler_->Equip(1000005);  // another head item replaces it
  rt_->StepFor(0.1);
  EXPECT_EQ(first.get(), nullptr);
  ASSERT_NE(Worn(CATDECO_PARTTYPE_HEAD), nullptr);
  // Searching backwards from position 0 makes this a prefix test, so whatever follows the
  // template's name in the object's name does not matter.
  EXPECT_EQ(Worn(CATDECO_PARTTYPE_HEAD)->name().rfind("CatDeco05", 0), 0u);
  EXPECT_EQ(view_->property->GetDecoItemId(CATDECO_PARTTYPE_HEAD), 1000005);

  // Items that are no decoration, or none, change nothing.
  for (int32_t other : {3000001, 0, 999}) {
    handler_->Equip(other);
    handler_->Unequip(other);
    EXPECT_EQ(view_->property->GetDecoItemId(CATDECO_PARTTYPE_HEAD), 1000005) << other;
    EXPECT_NE(Worn(CATDECO_PARTTYPE_HEAD), nullptr) << other;
  }

  // Taking off an item not worn still empties its part.
  handler_->Unequip(1000009);
  rt_->StepFor(0.1);
  EXPECT_EQ(Worn(CATDECO_PARTTYPE_HEAD), nullptr);
  EXPECT_EQ(view_->property->GetDecoItemId(CATDECO_PARTTYPE_HEAD), 0);
}

TEST_F(MakeupHandlerTest, AnotherRecordIsChangedWhenAnyPartDiffers) {
  EXPECT_FALSE(handler_->IsChanged(*view_->property)) << "the figure's own record";
  handler_->Equip(1000002);
  for (int32_t part = CATDECO_PARTTYPE_HEAD; part <= CATDECO_PARTTYPE_BACK; ++part) {
    TMBCatProperty other;
    for (int32_t p = CATDECO_PARTTYPE_HEAD; p <= CATDECO_PARTTYPE_BACK; ++p)
      other.SetDecoItemId(p, view_->property->GetDecoItemId(p));
    EXPECT_FALSE(handler_->IsChanged(other)) << part;
    // The same id is written whatever the part, as only a difference counts. This relies on the
    // figure holding 1000003 in none of its parts.
    other.SetDecoItemId(part, 1000003);
    EXPECT_TRUE(handler_->IsChanged(other)) << part;
  }
}

TEST_F(MakeupHandlerTest, WhileEnabledTheFigureShowsWhatItWearsEveryTenToThirtySeconds) {
  auto* anim = figure_->GetComponent<engine::Animation>();
  // Game seconds until the figure next shows what it wears (stepping at most 40 s).
  auto untilShown = [&] {
    const int32_t before = handler_->IdleMotionCount();
    double waited = 0;
    // The limit lies above the longest wait of 30 seconds, so a routine that has stopped fails the
    // range check instead of looping forever.
    while (handler_->IdleMotionCount() == before && waited < 40) {
      rt_->StepFor(0.1);
      waited += 0.1;
    }
    return waited;
  };
  for (int i = 0; i < 4; ++i) {
    const double waited = untilShown();
    // The bounds leave room for the 0.1 second steps: a motion is noticed up to one step late, and
    // adding 0.1 a hundred times may land just beside 10.
    EXPECT_GE(waited, 9.95) << i;
    EXPECT_LE(waited, 30.15) << i;
    EXPECT_TRUE(anim->IsPlaying("I_Wear")) << i;
  }

  handler_->set_enabled(false);
  const int32_t shown = handler_->IdleMotionCount();
  // Twice the longest wait, so a routine still running would have shown something at least once.
  Seconds(60);
  EXPECT_EQ(handler_->IdleMotionCount(), shown) << "disabled, the routine stops";
  handler_->set_enabled(true);
  const double waited = untilShown();
  EXPECT_GE(waited, 9.95) << "enabled again, it waits anew";
  EXPECT_LE(waited, 30.15);
  EXPECT_EQ(handler_->IdleMotionCount(), shown + 1);
}

}  // namespace
}  // namespace tmb
