// The motion test cat: it holds the common, furniture and idle clips, plays a motion or a single clip
// by name, and stands a hobby motion's appliance in front of itself, removed again by the next motion.

#include "world/cats/cat_motion_tester.h"

#include <gtest/gtest.h>

#include <optional>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/bundles/media_components.h"
#include "engine/media/animation.h"
#include "engine/object_template.h"
#include "engine/random.h"
#include "engine/transform.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/component_types.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_kinds.h"

namespace tmb {
namespace {

// Builds the motion test cat from its prefab, gives its view the record of cat 1 and drives it by
// name through ProceedMotion. The tests then read the handler, the animation and the view for what
// is playing, and this recorder for the furniture reported as used. Setup order matters: the
// component kinds are registered before the template is instantiated, and the view has its record
// before the first frame, in which the tester starts.
struct UsedFurniture : TMBSubscriber {
  std::vector<TMBFurnitureBase*> used;
  void On(TMBFurnitureBase* f) { used.push_back(f); }
};

class MotionTesterTest : public testing::CatWorldTest {
 protected:
  void SetUp() override {
    CatWorldTest::SetUp();
    engine::Random::InitState(3);
    router_->evt_FurnitureUsed.Register({&used_, &UsedFurniture::On});
    // The program's start registers the template's component kinds.
    engine::RegisterMediaComponents();
    RegisterWorldSceneComponents();
    cat_ = engine::ObjectTemplate::Instantiate("Prefabs/Cat/Cat/MotionTestCat", nullptr, false);
    ASSERT_NE(cat_, nullptr);
    // Away from the origin, so an appliance placed by the offset alone, without the cat's own
    // position, would fail the position check.
    cat_->transform().set_position({2, 0, 1});
    view_ = cat_->GetComponentInChildren<TMBCatView>(true);
    ASSERT_NE(view_, nullptr);
    view_->property = TMBGlobalFactory::CreateCatPropertyByCatId(1);
    tester_ = cat_->GetComponent<TMBCatMotonTester>();
    ASSERT_NE(tester_, nullptr);
    Frame();  // the tester starts
  }
  // Unregistered while the router is still in use by the fixture, as the event points at the
  // member `used_`.
  void TearDown() override {
    router_->evt_FurnitureUsed.UnRegister({&used_, &UsedFurniture::On});
    CatWorldTest::TearDown();
  }
  void Frame() { rt_->StepFor(1.0 / 30); }
  engine::Animation* Anim() const { return cat_->GetComponent<engine::Animation>(); }
  TMBCatMotionHandler* Handler() const { return cat_->GetComponent<TMBCatMotionHandler>(); }

  engine::SceneObject* cat_ = nullptr;
  TMBCatView* view_ = nullptr;
  TMBCatMotonTester* tester_ = nullptr;
  UsedFurniture used_;
};

TEST_F(MotionTesterTest, TheTestCatHoldsTheCommonFurnitureAndIdleClipsButNoMiniGameClips) {
  EXPECT_EQ(tester_->catView.get(), view_);
  EXPECT_EQ(tester_->motionHandler.get(), Handler());
  EXPECT_TRUE(view_->IsTextureLoaded()) << "the tester dresses the view it finds";
  engine::Animation* anim = Anim();
  for (const char* clip : {"S_Stand", "I_Wear", "hobby_tower_a", "hobby_tower_in", "C_Hi", "C_Move"})
    EXPECT_TRUE(anim->HasClip(clip)) << clip;
  // The names come from the loader's own list, so a mini game clip added there is checked here
  // too.
  for (const std::string& clip : TMBCatAnimLoader::miniGameAnimClipNames)
    EXPECT_FALSE(anim->HasClip(clip)) << clip;
  // A lower bound and not an exact count, so further clips can be added without touching the test.
  EXPECT_GT(tester_->LoadedClipCount(), 40);
}

TEST_F(MotionTesterTest, AHobbyMotionPlaysWithItsApplianceInFrontOfTheCat) {
  tester_->ProceedMotion("hobby_tower", 20);
  ASSERT_NE(Handler()->CurrentMotion(), nullptr);
  EXPECT_EQ(Handler()->CurrentMotion()->name, "hobby_tower");
  // The second argument of ProceedMotion comes back as the handler's total play time.
  EXPECT_FLOAT_EQ(Handler()->TotalPlayTime(), 20);
  TMBFurnitureAppliance* appliance = tester_->HobbyAppliance();
  ASSERT_NE(appliance, nullptr);
  EXPECT_EQ(appliance->property->id, 3000001);
  EXPECT_EQ(appliance->property->furnitureName, "HobbyAppliance " + view_->property->Name());
  // Adding the working offset to the appliance's position gives back the cat's place, so the
  // appliance is placed from the cat and not the cat from the appliance.
  EXPECT_EQ(appliance->transform().position(),
            cat_->transform().position() - TMBCatAI::workingPositionOffset);
  // One motion reports one use, and the event carries the very appliance the tester holds.
  ASSERT_EQ(used_.used.size(), 1u);
  EXPECT_EQ(used_.used[0], appliance);

  // Each new motion takes the previous appliance away first.
  engine::ObjectRef<TMBFurnitureAppliance> previous(appliance);
  tester_->ProceedMotion("hobby_piano", 20);
  Frame();
  // The reference turns null once its object is destroyed; the raw `appliance` pointer must not be
  // used from here on.
  EXPECT_EQ(previous.get(), nullptr);
  ASSERT_NE(tester_->HobbyAppliance(), nullptr);
  EXPECT_EQ(tester_->HobbyAppliance()->property->id, 3000002);
}

TEST_F(MotionTesterTest, ANameThatIsNoMotionOfAnOrderPlaysWithoutAnAppliance) {
  struct Case {
    const char* name;
    const char* motion;   // the motion the handler plays, or none
    const char* playing;  // a clip playing right after, or none
  };
  const Case cases[] = {
      {"idle_sit", "idle_sit", nullptr},  // a motion no order uses
      {"S_Stand", nullptr, "S_Stand"},    // only a clip
      {"C_Hi", nullptr, "C_Hi"},         {"no_such_motion", nullptr, nullptr}, {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Each row starts from a motion with an appliance, so there is one to take away even when the
    // name that follows is unknown or empty.
    tester_->ProceedMotion("hobby_tower", 20);
    engine::ObjectRef<TMBFurnitureAppliance> before(tester_->HobbyAppliance());
    ASSERT_NE(before.get(), nullptr);
    // Handler and animation are both silenced first, so that whatever plays after the next call
    // was started by it and is no remnant of the tower motion.
    Handler()->StopMotion();
    Anim()->Stop();
    tester_->ProceedMotion(c.name, 20);
    Frame();
    EXPECT_EQ(before.get(), nullptr) << c.name;
    EXPECT_EQ(tester_->HobbyAppliance(), nullptr) << c.name;
    const TMBCatMotionData* motion = Handler()->CurrentMotion();
    // A null `motion` leaves the handler unchecked. For "S_Stand" only the clip is looked at, and
    // for "idle_sit" only the motion.
    if (c.motion) {
      ASSERT_NE(motion, nullptr) << c.name;
      EXPECT_EQ(motion->name, c.motion);
    }
    if (c.playing) {
      EXPECT_TRUE(Anim()->IsPlaying(c.playing)) << c.name;
    }
    // Reached by the unknown and the empty name: neither may start a clip.
    if (!c.motion && !c.playing) {
      EXPECT_FALSE(Anim()->is_playing()) << c.name;
    }
    // Checked for every row, so no prop or effect of the tower motion may stay on the cat,
    // whatever the name was.
    EXPECT_EQ(view_->PropsCount(), 0u) << c.name;
    EXPECT_EQ(view_->EffectCount(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace tmb
