// The cats' mesh merger that the start-up keeps across scenes, used on a dressed cat of the running
// client's house: the cat becomes one mesh with its accessory on the accessory's bone.

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "tests/app/support/running_client.h"
#include "world/base/cat_combine_meshes.h"
#include "world/base/cat_view.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace {

// Merges one dressed house cat into a single mesh on the first frame and looks on the next whether
// its accessory is gone. The vertex and bone counts and the accessory's parent bone are read
// before the merge, because the accessory isn't there to ask afterwards. The comparisons use these
// copies once the run is over.
TEST_F(RunningClient, TheStartUpKeepsAMeshMergerThatMergesADressedHouseCat) {
  bool archiveKept = false;
  size_t bodyVertices = 0, mergedVertices = 0, accessoryVertices = 0, bones = 0, bodyBones = 0;
  bool onHeadBone = false, accessoryGone = false;
  engine::ObjectRef<engine::SceneObject> accessory;
  TMBCatView* view = nullptr;
  const RoadReport report = Run([&](int frame) {
    if (frame == 0) {
      TMBCatDataArchive* archive = TMBCatDataArchive::Existing();
      if (!archive) return false;
      archiveKept = archive->object().scene_handle() == engine::SceneManager::kPersistentScene;
      TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
      // A later match replaces an earlier one, so the last cat with a head accessory is used.
      for (TMBCatAI* c : cats->Cats())
        if (c->catView && c->catView->catDecoObjects[CATDECO_PARTTYPE_HEAD].get()) view = c->catView.get();
      if (!view || !view->defaultMesh) return false;
      accessory = view->catDecoObjects[CATDECO_PARTTYPE_HEAD].get();
      engine::SceneObject* headBone = accessory->parent();
      accessoryVertices = accessory->GetComponent<engine::MeshFilter>()->shared_mesh()->vertices().size();
      bodyVertices = view->defaultMesh->vertices().size();
      bodyBones = view->defaultBones.size();
      archive->CombineMeshes(view);
      auto* body = dynamic_cast<engine::SkinnedMeshRenderer*>(view->MainMesh());
      mergedVertices = body->shared_mesh()->vertices().size();
      bones = body->bones().size();
      // The body's bones come first and four more follow, indexed by part type: with 20 body bones
      // the list has 24, and the head's is at 20 plus the head's part number.
      onHeadBone = bones == bodyBones + 4 && body->bones()[bodyBones + CATDECO_PARTTYPE_HEAD] == headBone;
      return true;
    }
    // Asked one frame after the merge, which gives a removal put off to the end of the frame time
    // to happen.
    accessoryGone =
        accessory.get() == nullptr && view->catDecoObjects[CATDECO_PARTTYPE_HEAD].get() == nullptr;
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(archiveKept) << "the merger outlives the game scene";
  ASSERT_NE(view, nullptr) << "a house cat wears a head accessory";
  EXPECT_GT(bodyBones, 0u);
  EXPECT_EQ(mergedVertices, bodyVertices + accessoryVertices);
  EXPECT_TRUE(onHeadBone);
  EXPECT_TRUE(accessoryGone);
}

}  // namespace
}  // namespace tmb::app::testing
