// Merging a dressed cat of the house: the body and the accessories it wears become one skinned mesh
// drawn from one atlas, each accessory riding the bone it hung on, and the accessory objects go.

#include "world/base/cat_combine_meshes.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/date_time.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "data/tables/cat_tables.h"
#include "engine/media/rendering.h"
#include "engine/random.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"

namespace tmb {
namespace {

// Checks the merging of a cat's body and accessories on cats made by the house's own route. The
// fixture delivers tree, furniture and room replies, puts a cat record into the container and lets
// the controller build the cat with its view. The tests then pass that view to the archive's
// CombineMeshes and compare the result with the unmerged mesh and bones the view keeps. A small
// subscriber counts how often the unloading of unused assets is asked for.
struct UnloadCount : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

class CatMergeTest : public testing::CatWorldTest {
 protected:
  void SetUp() override {
    // The archive is a singleton, so it is reset before the world is set up and again after it is
    // torn down; no test sees what another left in it.
    TMBCatDataArchive::ResetSingletonForTesting();
    CatWorldTest::SetUp();
    // A fixed clock, a zero server offset and a fixed random seed make each run build the same
    // cats.
    TMBClock::SetSystemTimeSource([] { return 1'000'000.0; });
    TMBClock::SetDeltaToServerTime(0);
    engine::Random::InitState(5);
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    container_ = TMBGameContextBinder::instance()->catContainer();
    ASSERT_NE(container_, nullptr);
    testing::DeliverTreeList(6000001);
    testing::DeliverFurnitureAndItems();
    testing::DeliverThreeRooms();
    router_->evt_RequireUnloadUnusedAssets.Register({&unloads_, &UnloadCount::On});
  }
  void TearDown() override {
    // The router was given a pointer to this fixture's counter, so the pair is taken out before
    // the world goes down and before the counter itself is destroyed.
    router_->evt_RequireUnloadUnusedAssets.UnRegister({&unloads_, &UnloadCount::On});
    TMBClock::Reset();
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
    CatWorldTest::TearDown();
    TMBCatDataArchive::ResetSingletonForTesting();
  }
  // A cat of the first kind wearing the given items, built and shown as the house builds it.
  TMBCatView* Cat(int64_t cuid, std::vector<std::pair<int32_t, int32_t>> worn) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = cuid;
    p->catId = 1;
    p->SetName("cat" + std::to_string(cuid));
    p->SetLevel(1);
    // The items go into the record before the container gets it, because CreateCats builds the cat
    // from that record.
    for (auto [part, item] : worn) p->SetDecoItemId(part, item);
    container_->AddCatProperty(p);
    cats_->CreateCats();
    TMBCatAI* c = container_->GetCat(cuid);
    // Null when no cat was made for the id, so callers assert on the view before they use it.
    return c ? c->catView.get() : nullptr;
  }
  // Gives null if the main mesh is not drawn by a skinned renderer. Tests fetch it anew after a
  // merge instead of keeping the mesh from before.
  static engine::SkinnedMeshRenderer* Body(TMBCatView* v) {
    return dynamic_cast<engine::SkinnedMeshRenderer*>(v->MainMesh());
  }

  TMBControllerCat* cats_ = nullptr;
  TMBGlobalCatContainer* container_ = nullptr;
  UnloadCount unloads_;
};

TEST_F(CatMergeTest, ADressedCatBecomesOneMeshWithItsAccessoriesOnTheirBones) {
  TMBCatView* v = Cat(1, {{CATDECO_PARTTYPE_HEAD, 1000001}, {CATDECO_PARTTYPE_BACK, 1000004}});
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->IsAccLoaded());
  ASSERT_NE(v->defaultMesh, nullptr) << "the template gives the unmerged body";
  // A shared pointer of its own keeps the unmerged body at hand for comparison, whatever the
  // renderer shows after the merge.
  const std::shared_ptr<engine::Mesh> body = v->defaultMesh;
  const size_t bodyBones = v->defaultBones.size();
  ASSERT_GT(bodyBones, 0u);
  engine::SceneObject* head = v->catDecoObjects[CATDECO_PARTTYPE_HEAD].get();
  engine::SceneObject* back = v->catDecoObjects[CATDECO_PARTTYPE_BACK].get();
  ASSERT_NE(head, nullptr);
  ASSERT_NE(back, nullptr);
  // Bones, offset and mesh are read from the accessories now, because those objects are gone one
  // frame after the merge.
  engine::SceneObject* headBone = head->parent();
  engine::SceneObject* backBone = back->parent();
  const engine::Vector3 headAt = head->transform().local_position();
  const std::shared_ptr<engine::Mesh> headMesh = head->GetComponent<engine::MeshFilter>()->shared_mesh();
  const std::shared_ptr<engine::Texture> bodyTexture = v->mainTexture;
  ASSERT_NE(bodyTexture, nullptr);

  TMBCatDataArchive* archive = TMBCatDataArchive::instance();
  ASSERT_NE(archive, nullptr);
  archive->CombineMeshes(v);

  engine::SkinnedMeshRenderer* r = Body(v);
  const std::shared_ptr<engine::Mesh> merged = r->shared_mesh();
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->name(), archive->object().name());
  // Counting the head's mesh twice holds only while the back item's mesh has as many vertices and
  // triangles; an item of another size needs a term of its own.
  ASSERT_EQ(merged->vertices().size(), body->vertices().size() + 2 * headMesh->vertices().size());
  ASSERT_EQ(merged->triangles().size(), body->triangles().size() + 2 * headMesh->triangles().size());
  EXPECT_EQ(merged->normals().size(), merged->vertices().size());
  EXPECT_EQ(merged->uv().size(), merged->vertices().size());
  ASSERT_EQ(merged->bone_weights().size(), merged->vertices().size());

  // The bones: the body's, then one per slot; the empty slots stay empty with zero bind poses.
  const std::vector<engine::SceneObject*> bones = r->bones();
  // Four slots are added whatever is worn, so a part's bone index depends on the part alone. With
  // a body of 20 bones there would be 24, the head's at 20 and the back's at 23.
  ASSERT_EQ(bones.size(), bodyBones + 4);
  ASSERT_EQ(merged->bindposes().size(), bodyBones + 4);
  EXPECT_EQ(bones[bodyBones + CATDECO_PARTTYPE_HEAD], headBone);
  EXPECT_EQ(bones[bodyBones + CATDECO_PARTTYPE_BACK], backBone);
  EXPECT_EQ(bones[bodyBones + CATDECO_PARTTYPE_FACE], nullptr);
  // The last matrix element is 1 in an identity or any plain placement, so a zero here tells an
  // empty slot from an identity pose.
  EXPECT_EQ(merged->bindposes()[bodyBones + CATDECO_PARTTYPE_FACE].m[15], 0.0f);
  // The accessory's offset from its bone moves into the bind pose, which is why its vertices are
  // expected unchanged further down.
  EXPECT_EQ(merged->bindposes()[bodyBones + CATDECO_PARTTYPE_HEAD].GetPosition(), headAt);

  // The head's vertices follow the head's slot bone alone; its triangles point at its own vertices.
  const size_t headStart = body->vertices().size();
  for (size_t i = headStart; i < headStart + headMesh->vertices().size(); ++i) {
    EXPECT_EQ(merged->bone_weights()[i].boneIndex0, static_cast<int>(bodyBones) + CATDECO_PARTTYPE_HEAD);
    EXPECT_EQ(merged->bone_weights()[i].weight0, 1.0f);
    EXPECT_EQ(merged->bone_weights()[i].weight1, 0.0f);
    EXPECT_EQ(merged->vertices()[i], headMesh->vertices()[i - headStart]);
  }
  // Indices are shifted by the vertices that come before the part: behind a body of 100 vertices,
  // the head's index 3 becomes 103. Without the shift its triangles would draw body vertices.
  for (size_t t = body->triangles().size(); t < body->triangles().size() + headMesh->triangles().size(); ++t)
    EXPECT_EQ(merged->triangles()[t],
              headMesh->triangles()[t - body->triangles().size()] + static_cast<int>(headStart));
  for (size_t i = 0; i < body->vertices().size(); ++i)
    EXPECT_EQ(merged->bone_weights()[i], body->bone_weights()[i]) << "the body keeps its skinning";

  // Each part's texture coordinates land in its own rectangle of the atlas.
  const TMBCatCombineMeshes* c = archive->Combiner();
  // One rectangle for the body, then one for each of the four slots; a part's rectangle is
  // therefore at 1 plus its slot number.
  ASSERT_EQ(c->packedUV.size(), 5u);
  // The small margin allows for float rounding when coordinates are scaled into the atlas.
  auto inRect = [](engine::Vector2 p, const engine::Rect& rect) {
    return p.x >= rect.xMin() - 1e-5f && p.x <= rect.xMax() + 1e-5f && p.y >= rect.yMin() - 1e-5f &&
           p.y <= rect.yMax() + 1e-5f;
  };
  for (size_t i = 0; i < headStart; ++i) EXPECT_TRUE(inRect(merged->uv()[i], c->packedUV[0])) << i;
  for (size_t i = headStart; i < headStart + headMesh->vertices().size(); ++i)
    EXPECT_TRUE(inRect(merged->uv()[i], c->packedUV[1 + CATDECO_PARTTYPE_HEAD])) << i;
  // An unworn slot keeps its place with a default rectangle, so the numbers of the slots after it
  // do not shift.
  EXPECT_EQ(c->packedUV[1 + CATDECO_PARTTYPE_FACE], engine::Rect());
  EXPECT_FALSE(c->packedUV[0].Overlaps(c->packedUV[1 + CATDECO_PARTTYPE_BACK]));

  // The material draws the atlas; the archive lets go of what it held.
  std::shared_ptr<engine::Material> m = r->material();
  std::shared_ptr<engine::Texture> atlas = m->main_texture();
  ASSERT_NE(atlas, nullptr);
  EXPECT_NE(atlas, bodyTexture);
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::Texture2D>(atlas)->compressed());
  // Both widths are integers, so the division drops the remainder before the cast to float.
  EXPECT_EQ(m->GetFloat("_ScaleU"), static_cast<float>(atlas->width() / bodyTexture->width()));
  EXPECT_EQ(m->GetTexture(TMBCatView::FaceTexture), v->faceTexture_Base);
  EXPECT_EQ(m->GetColor(TMBCatView::OutlineColor), v->outlineColor);
  EXPECT_EQ(v->mainTexture, bodyTexture);
  EXPECT_EQ(c->packedTexture, nullptr);
  EXPECT_EQ(c->mainMesh.get(), nullptr);
  EXPECT_EQ(unloads_.n, 1);

  // The accessories go at the end of the frame; the slots then count as empty.
  rt_->StepFor(1.0 / 30);
  EXPECT_EQ(v->catDecoObjects[CATDECO_PARTTYPE_HEAD].get(), nullptr);
  EXPECT_EQ(v->catDecoObjects[CATDECO_PARTTYPE_BACK].get(), nullptr);

  // Merging again starts from the unmerged body: nothing is counted twice.
  v->UpdateAttachedItems(false);
  rt_->StepFor(1.0 / 30);
  archive->CombineMeshes(v);
  EXPECT_EQ(Body(v)->shared_mesh()->vertices().size(), merged->vertices().size());
  EXPECT_EQ(Body(v)->bones().size(), bodyBones + 4);
}

TEST_F(CatMergeTest, ACatWearingNothingKeepsItsBodyWithFourEmptyBones) {
  TMBCatView* v = Cat(2, {});
  ASSERT_NE(v, nullptr);
  const std::shared_ptr<engine::Mesh> body = v->defaultMesh;
  const size_t bodyBones = v->defaultBones.size();
  TMBCatDataArchive::instance()->CombineMeshes(v);
  const std::shared_ptr<engine::Mesh> merged = Body(v)->shared_mesh();
  ASSERT_NE(merged, nullptr);
  // Even with nothing to add, the renderer gets a new mesh object of equal content and the view's
  // unmerged one stays apart from it.
  EXPECT_NE(merged, body);
  EXPECT_EQ(merged->vertices(), body->vertices());
  EXPECT_EQ(merged->triangles(), body->triangles());
  EXPECT_EQ(merged->bone_weights(), body->bone_weights());
  const std::vector<engine::SceneObject*> bones = Body(v)->bones();
  ASSERT_EQ(bones.size(), bodyBones + 4);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(bones[bodyBones + k], nullptr);
    // Checks each matrix element, where the dressed cat's test looks at only one of them.
    for (float f : merged->bindposes()[bodyBones + k].m) EXPECT_EQ(f, 0.0f);
  }
  for (size_t b = 0; b < bodyBones; ++b) EXPECT_EQ(bones[b], v->defaultBones[b]);
}

TEST_F(CatMergeTest, TheAtlasToBodyWidthIsAWholeNumber) {
  struct Case {
    int bodyWidth;
    float scaleU;
  };
  // A 256 body with its accessories packs into 512; a 768 body into 1024, which is 1 whole times 768.
  for (const Case& k : {Case{256, 2}, Case{768, 1}}) {
    // The width is worked into the id, giving 266 and 778, so each case gets a cat of its own.
    TMBCatView* v = Cat(10 + k.bodyWidth, {{CATDECO_PARTTYPE_FACE, 1000002}});
    ASSERT_NE(v, nullptr);
    // Only the size of this texture matters here; it is swapped in before the merge, which packs
    // the atlas from it.
    v->mainTexture = std::make_shared<engine::Texture>(k.bodyWidth, k.bodyWidth);
    TMBCatDataArchive::instance()->CombineMeshes(v);
    // 512 / 256 gives 2 and 1024 / 768 gives 1; a float division would give about 1.33 in the
    // second case.
    EXPECT_EQ(Body(v)->material()->GetFloat("_ScaleU"), k.scaleU) << k.bodyWidth;
  }
}

TEST_F(CatMergeTest, AViewWithoutItsUnmergedBodyOrBodyTextureIsLeftAsItIs) {
  TMBCatView* v = Cat(3, {{CATDECO_PARTTYPE_HEAD, 1000001}});
  ASSERT_NE(v, nullptr);
  const std::shared_ptr<engine::Mesh> before = Body(v)->shared_mesh();
  std::shared_ptr<engine::Mesh> unmerged = v->defaultMesh;
  // Without the unmerged body there is nothing to start from: the shown mesh stays and the head
  // item is still on.
  v->defaultMesh = nullptr;
  TMBCatDataArchive::instance()->CombineMeshes(v);
  EXPECT_EQ(Body(v)->shared_mesh(), before);
  EXPECT_NE(v->catDecoObjects[CATDECO_PARTTYPE_HEAD].get(), nullptr);

  v->defaultMesh = unmerged;
  v->mainTexture = nullptr;
  TMBCatDataArchive::instance()->CombineMeshes(v);
  // Accessories of a merged cat go at the end of the frame, so a full frame must pass before
  // finding the head item still there proves anything.
  rt_->StepFor(1.0 / 30);
  EXPECT_EQ(Body(v)->shared_mesh(), unmerged) << "back to the unmerged body, and no merge without a texture";
  EXPECT_NE(v->catDecoObjects[CATDECO_PARTTYPE_HEAD].get(), nullptr);
  // Counted over both calls together: two attempts, one request.
  EXPECT_EQ(unloads_.n, 1);
}

}  // namespace
}  // namespace tmb
