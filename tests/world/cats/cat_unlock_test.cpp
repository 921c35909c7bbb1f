// The dancer of a room's opening: dressed from the record in its view with both dance clips learnt,
// one dance looped by its kind, and gone in a puff after its delay.

#include "world/cats/cat_unlock.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/state/cat_containers.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_view.h"
#include "world/component_types.h"

namespace tmb::testing {
namespace {

// Makes the dancer from its prefab, gives its view a record and follows it through dressing,
// dancing and leaving in steps of a tenth of a second. Dressing comes before PlayAnimation, since
// that is when the dance clips are added. Departure is watched through a weak reference and a
// search of the scene for particle systems.
class CatUnLockTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    RegisterWorldSceneComponents();
  }
  // The record is put into the view before UpdateAppearance is called, as that dresses the cat
  // from it. A missing view is passed over here and left for the caller to notice.
  TMBCatUnLock* Dancer() {
    engine::SceneObject* o = TMBGlobalFactory::CreateCatPrefab("Prefabs/Cat/Cat/UnlockCat");
    TMBCatUnLock* cat = o ? o->GetComponent<TMBCatUnLock>() : nullptr;
    if (cat && cat->catView) {
      auto look = std::make_shared<TMBCatProperty>();
      look->catId = kCatKind;
      cat->catView->property = look;
    }
    return cat;
  }
  static constexpr int32_t kCatKind = 1;
};

TEST_F(CatUnLockTest, DressesFromItsViewsRecordAndLearnsBothDancesBeforeItAnswers) {
  TMBCatUnLock* cat = Dancer();
  ASSERT_NE(cat, nullptr);
  ASSERT_NE(cat->catView.get(), nullptr) << "the view among the template's children";
  EXPECT_NE(cat->mainMesh.get(), nullptr);
  int answers = 0;
  // Both flags are taken inside the callback, so they tell what was ready at the moment of the
  // answer and not some frames later.
  bool dressedFirst = false, clipsFirst = false;
  auto* animation = cat->GetComponent<engine::Animation>();
  ASSERT_NE(animation, nullptr);
  cat->UpdateAppearance([&] {
    ++answers;
    dressedFirst = cat->catView->IsTextureLoaded();
    clipsFirst = animation->HasClip("A_Dance02") && animation->HasClip("A_Dance03");
  });
  for (int i = 0; i < 5 && answers == 0; ++i) rt_->StepFor(0.1);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(dressedFirst);
  EXPECT_TRUE(clipsFirst);
}

TEST_F(CatUnLockTest, EachKindLoopsItsOwnDanceAndAnyOtherStandsStill) {
  struct Case {
    int32_t type;
    const char* dancing;  // nullptr: no dance
  };
  // Each type gets a new dancer, destroyed at the end of its round, so a clip started for one type
  // cannot be mistaken for another's.
  for (const Case c : {Case{0, "A_Dance03"}, Case{1, "A_Dance02"}, Case{2, nullptr}}) {
    TMBCatUnLock* cat = Dancer();
    ASSERT_NE(cat, nullptr);
    bool ready = false;
    cat->UpdateAppearance([&] { ready = true; });
    // No frame is stepped in between, so the answer must come before UpdateAppearance returns.
    ASSERT_TRUE(ready);
    cat->PlayAnimation(c.type);
    // Well past one round of the clip: a loop is still going.
    for (int i = 0; i < 30; ++i) rt_->StepFor(0.1);
    auto* animation = cat->GetComponent<engine::Animation>();
    // Both clips are checked for each type, so the wrong dance running beside the right one would
    // fail too. The null test comes first, because a string cannot be built from nullptr.
    for (const char* dance : {"A_Dance02", "A_Dance03"})
      EXPECT_EQ(animation->IsPlaying(dance), c.dancing && std::string(c.dancing) == dance)
          << "type " << c.type << ", " << dance;
    cat->object().Destroy();
  }
}

TEST_F(CatUnLockTest, LeavesAfterItsDelayInAPuffThatGoesTwoSecondsLater) {
  TMBCatUnLock* cat = Dancer();
  ASSERT_NE(cat, nullptr);
  cat->Show(1, 2, 3);
  // Turns false once the object is destroyed; the cat pointer must not be used after that.
  engine::ObjectRef<engine::SceneObject> body(&cat->object());
  cat->Hide(1.5f);
  for (int i = 0; i < 14; ++i) rt_->StepFor(0.1);
  EXPECT_TRUE(body) << "still dancing at 1.4 s";
  EXPECT_TRUE(rt_->FindObjectsOfType<engine::ParticleSystem>().empty());
  // The steps add up to 1.4 s before and 1.6 s now, which keeps both checks a step clear of the
  // 1.5 s delay and of rounding.
  for (int i = 0; i < 2; ++i) rt_->StepFor(0.1);
  EXPECT_FALSE(body) << "gone at 1.6 s";
  const auto puffs = rt_->FindObjectsOfType<engine::ParticleSystem>();
  ASSERT_EQ(puffs.size(), 1u);
  // The dancer was shown at (1, 2, 3), so the puff stands half a unit higher and one further along
  // z.
  const engine::Vector3 at = puffs[0]->transform().position();
  EXPECT_NEAR(at.x, 1, 1e-5);
  EXPECT_NEAR(at.y, 2.5, 1e-5);
  EXPECT_NEAR(at.z, 4, 1e-5);
  // The puff appeared at the latest at 1.6 s, so 21 more steps make it at least 2.1 s old.
  for (int i = 0; i < 21; ++i) rt_->StepFor(0.1);
  EXPECT_TRUE(rt_->FindObjectsOfType<engine::ParticleSystem>().empty()) << "the puff lasts 2 s";
}

}  // namespace
}  // namespace tmb::testing
