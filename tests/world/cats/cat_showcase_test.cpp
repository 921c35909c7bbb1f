// The cats shown on the cat screens, on their own templates as the screens make them: the detail
// window's cat waits for its textures, accessories, hobby clips and appliance before it is seen, then
// works at its appliance in a loop, framed by its kind's camera setting; the concert stage's cat does
// the same with its appliance following it; the collection card's cat idles, desaturated with its
// locked motion when the kind is not owned. The record a view is given is never changed.

#include "world/cats/cat_showcase.h"

#include <gtest/gtest.h>

#include <set>

#include "core/asset_sources.h"
#include "data/state/cat_containers.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/transform.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/component_types.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"

namespace tmb {
namespace {

// Takes the three cat views from their prefabs, hands them a made-up cat record and steps the
// runtime until the view answers or shows itself, since its parts arrive over later frames. What a
// view should then play, hold or wear is mostly looked up in the cat tables through Kind, so those
// expectations follow the sample rows. The records and counters are locals of the test, and the
// callbacks write to them by reference, so a test has to wait for the answer before they go out of
// scope.
class CatShowcaseTest : public testing::WorldTest {
 protected:
  // The binder is reset before the base set-up, so what the base builds meets a fresh singleton.
  // Components are registered and tables loaded before a test body makes its first prefab.
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
    RegisterWorldSceneComponents();
    testing::LoadCatTablesOnce();
  }
  void TearDown() override {
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  // Gives null both when the prefab cannot be made and when it carries no T, so a caller checks
  // the pointer before using it.
  template <class T>
  T* Host(const std::string& name) {
    engine::SceneObject* o = TMBAssetSources::CreateCatPrefab("Prefabs/Cat/Cat/" + name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  // Tests the condition before each step, so one that already holds costs no frame. The default
  // cap of 300 frames at 1/30 s is 10 seconds of game time. The condition is evaluated once more
  // for the result, so it must bear being called repeatedly, and one met by the last step still
  // counts.
  bool StepUntil(const std::function<bool()>& done, int frames = 300) {
    for (int i = 0; i < frames && !done(); ++i) rt_->StepFor(1.0 / 30);
    return done();
  }
  // Slot 0 holds decoration 1000003, which later checks look for to tell the cat's own outfit from
  // its kind's. A cuid of 0 makes the record one of a cat not owned.
  static TMBCatProperty Owned(int64_t cuid, int32_t catId) {
    TMBCatProperty p;
    p.cuid = cuid;
    p.catId = catId;
    p.SetName("보리");
    p.SetDecoItemId(0, 1000003);
    return p;
  }
  // The tests dereference the result without a check, so the id must be a row of the sample
  // tables; 1, 2 and 3 are used.
  static const TMBCatMetaData* Kind(int32_t catId) {
    return TMBMetaDataBinder::instance().itemMetaData().GetCatData(catId);
  }
};

TEST_F(CatShowcaseTest, TheDetailCatIsSeenOnlyOnceItsFourPartsAreThereAndThenWorksInALoop) {
  TMBCatDetailInfo* detail = Host<TMBCatDetailInfo>("DetailCat");
  ASSERT_NE(detail, nullptr);
  engine::Camera* camera = detail->RenderTextureCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->aspect(), 2);
  const TMBCatProperty given = Owned(77, 1);
  int loaded = 0;
  detail->Set(&given, [&] { ++loaded; });
  // The host is active at once while the figure inside it stays hidden, so the two flags are
  // checked apart.
  EXPECT_TRUE(detail->object().active_self());
  EXPECT_FALSE(detail->View()->object().active_self()) << "nothing half-loaded is seen";
  ASSERT_TRUE(StepUntil([&] { return loaded > 0; })) << "the four parts arrive";
  EXPECT_TRUE(detail->AllPartsArrived());
  EXPECT_EQ(loaded, 1);
  TMBFurnitureBase* appliance = detail->HobbyAppliance();
  ASSERT_NE(appliance, nullptr);
  EXPECT_EQ(appliance->property->id, Kind(1)->hobbyAppliance);
  EXPECT_EQ(appliance->object().name(), "HobbyAppliance " + detail->View()->property->Name());
  // The offset is added here, whereas the concert view's appliance stands at the cat's position
  // minus the same offset.
  EXPECT_EQ(appliance->transform().position(),
            detail->transform().position() + TMBCatAI::workingPositionOffset);
  // The loop plays the motion of the kind's main order.
  const TMBCatOrderMetaData* order =
      TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(Kind(1)->MainOrder());
  ASSERT_NE(order, nullptr);
  ASSERT_NE(detail->MotionData(), nullptr);
  EXPECT_EQ(detail->MotionData()->name, order->motionName);
  EXPECT_FALSE(detail->View()->object().active_self()) << "the figure shows with the loop's first cycle";
  // The load callback comes before the figure is visible, so a few more frames are needed; 10
  // frames allow a third of a second.
  ASSERT_TRUE(StepUntil([&] { return detail->View()->object().active_self(); }, 10));
  auto* motion = detail->GetComponent<TMBCatMotionHandler>();
  ASSERT_NE(motion->CurrentMotion(), nullptr);
  EXPECT_EQ(motion->CurrentMotion()->name, order->motionName);
  // The view dresses a record of its own: the owned cat's decorations, and the given record unchanged.
  EXPECT_NE(detail->View()->property.get(), &given);
  EXPECT_EQ(detail->View()->property->GetDecoItemId(0), 1000003);
  // The view's own record keeps the decoration but not the identity: 77 went in and 0 is found.
  EXPECT_EQ(detail->View()->property->cuid, 0);
  EXPECT_EQ(given.cuid, 77);
  // The kind's framing: "1|0|1.2|-3.5" in the sample table.
  const TMBCollectionCameraInfo& c = Kind(1)->collectionCameraInfo;
  EXPECT_EQ(camera->transform().local_position(), engine::Vector3(c.x, c.y, c.z));
  EXPECT_FLOAT_EQ(camera->orthographic_size(), c.w);
  ASSERT_NE(detail->backGroundObj.get(), nullptr);
  // The background grows with the orthographic size so that it keeps pace with the frame: a w of 1
  // gives an x scale of 0.61, a w of 2 gives 1.22.
  EXPECT_FLOAT_EQ(detail->backGroundObj->transform().local_scale().x, 0.61f * c.w);
}

TEST_F(CatShowcaseTest, ASecondSetStartsOverWithTheSecondCat) {
  TMBCatDetailInfo* detail = Host<TMBCatDetailInfo>("DetailCat");
  ASSERT_NE(detail, nullptr);
  const TMBCatProperty first = Owned(77, 1), second = Owned(78, 2);
  // Holds which callback ran and in what order, so a repeated answer for the first cat would show
  // up as an extra 1.
  std::vector<int> calls;
  detail->Set(&first, [&] { calls.push_back(1); });
  ASSERT_TRUE(StepUntil([&] { return !calls.empty(); }));
  // A weak reference, because the appliance is destroyed by the second Set and a raw pointer would
  // then dangle.
  engine::ObjectRef<TMBFurnitureBase> shown = detail->HobbyAppliance();
  ASSERT_NE(shown.get(), nullptr);
  // Asked again once shown: the loop stops and the first appliance goes.
  detail->Set(&second, [&] { calls.push_back(2); });
  ASSERT_TRUE(StepUntil([&] { return calls.size() == 2; }));
  // One more frame lets the destruction of the old appliance take effect before the reference is
  // read.
  rt_->StepFor(1.0 / 30);
  EXPECT_EQ(shown.get(), nullptr) << "the appliance of the cat shown before is gone";
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  ASSERT_NE(detail->HobbyAppliance(), nullptr);
  EXPECT_EQ(detail->HobbyAppliance()->property->id, Kind(2)->hobbyAppliance);
  EXPECT_EQ(detail->View()->property->catId, 2);
  // No frame is stepped after this, so the host must be inactive and the getters empty as soon as
  // Reset returns.
  detail->Reset();
  EXPECT_FALSE(detail->object().active_self());
  EXPECT_EQ(detail->HobbyAppliance(), nullptr);
  EXPECT_EQ(detail->MotionData(), nullptr);
}

TEST_F(CatShowcaseTest, ANullRecordOnlyResetsTheView) {
  TMBCatDetailInfo* detail = Host<TMBCatDetailInfo>("DetailCat");
  ASSERT_NE(detail, nullptr);
  int loaded = 0;
  detail->Set(nullptr, [&] { ++loaded; });
  // Half a second of frames gives a wrongly started load time to answer before the count is read.
  rt_->StepFor(0.5);
  EXPECT_EQ(loaded, 0);
  EXPECT_FALSE(detail->object().active_self());
}

TEST_F(CatShowcaseTest, TheConcertCatLoopsOneOfItsOrdersAndItsApplianceFollowsIt) {
  TMBCatConcert* concert = Host<TMBCatConcert>("ConcertCat");
  ASSERT_NE(concert, nullptr);
  const TMBCatProperty given = Owned(77, 1);
  concert->Set(&given);
  // Set is given no callback here, so readiness is polled from the parts and the figure together.
  ASSERT_TRUE(
      StepUntil([&] { return concert->AllPartsArrived() && concert->View()->object().active_self(); }));
  TMBFurnitureBase* appliance = concert->HobbyAppliance();
  ASSERT_NE(appliance, nullptr);
  EXPECT_EQ(appliance->object().name(), "HobbyAppliance : " + concert->View()->property->Name());
  std::set<std::string> motions;
  // The concert view may pick whichever of the kind's orders it likes, so the motions of the whole
  // list are gathered and the played one need only be among them. Orders without a table row are
  // skipped.
  for (int32_t o : Kind(1)->orders)
    if (const TMBCatOrderMetaData* row = TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(o))
      motions.insert(row->motionName);
  ASSERT_NE(concert->MotionData(), nullptr);
  EXPECT_TRUE(motions.count(concert->MotionData()->name)) << concert->MotionData()->name;
  // The host is moved after the appliance was placed, so the next frame has to carry it along: it
  // ends at (3, 1, 0) minus the offset.
  concert->transform().set_position({3, 1, 0});
  rt_->StepFor(1.0 / 30);
  EXPECT_EQ(appliance->transform().position(), engine::Vector3(3, 1, 0) - TMBCatAI::workingPositionOffset);
}

TEST_F(CatShowcaseTest, TheCollectionCatIdlesAndAKindNotOwnedShowsItsLockedMotionDesaturated) {
  struct Case {
    int64_t cuid;
    bool stored;
    std::set<std::string> motions;
    std::string shader;
  };
  // An owned cat out of storage may play any one of these names, so the check is for membership
  // and not for equality.
  const std::set<std::string> normal(TMBCatCollection::normalCatMotionNames.begin(),
                                     TMBCatCollection::normalCatMotionNames.end());
  const Case cases[] = {
      {77, false, normal, "SH03_Cat_LineOut_UI"},
      {77, true, {"Collection_Stored"}, "SH03_Cat_LineOut_UI"},
      {0,
       true,
       {"Collection_Locked"},
       "SH03_Cat_LineOut_lowSaturate"},  // not owned: its record's storage aside
  };
  // One card serves the three cases in turn, so each Set has to replace the motion, shader and
  // decorations left by the case before.
  TMBCatCollection* card = Host<TMBCatCollection>("CollectionCat");
  ASSERT_NE(card, nullptr);
  EXPECT_FLOAT_EQ(card->RenderTextureCamera()->aspect(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cuid);
    TMBCatProperty given = Owned(c.cuid, 3);
    given.isStored = c.stored;
    int shown = 0;
    card->Set(&given, [&] { ++shown; });
    ASSERT_TRUE(StepUntil([&] { return shown > 0; }));
    EXPECT_TRUE(card->View()->object().active_self());
    auto* motion = card->MotionHandler();
    ASSERT_NE(motion->CurrentMotion(), nullptr);
    EXPECT_TRUE(c.motions.count(motion->CurrentMotion()->name)) << motion->CurrentMotion()->name;
    // Unlike the detail view, the card's record keeps the id it was given.
    EXPECT_EQ(card->View()->property->cuid, c.cuid);
    engine::Renderer* mesh = card->View()->MainMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->material(), nullptr);
    ASSERT_NE(mesh->material()->shader(), nullptr);
    EXPECT_EQ(mesh->material()->shader()->shader_name(), c.shader);
    // A kind not owned wears its kind's own decorations.
    EXPECT_EQ(card->View()->property->GetDecoItemId(0), c.cuid ? 1000003 : Kind(3)->defalutDecoItemIds[0]);
  }
}

}  // namespace
}  // namespace tmb
