// The cats the screens show outside the house: the render-texture cat stands under the controller's
// holder with the holder's camera and its greeting and celebration clips, once, and only with a holder.

#include <gtest/gtest.h>

#include "data/state/game_context_binder.h"
#include "engine/bundles/media_components.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/transform.h"
#include "world/cat_asset_caches.h"
#include "world/cats.h"
#include "world/component_types.h"
#include "world/render_texture_cat.h"
#include "world_fixture.h"

namespace tmb {
namespace {

class ScreenCatsTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    savedContextSeams_ = TMBGameContextBinder::seams();
    InstallCatAssetCaches();
    WorldTest::SetUp();
    testing::LoadCatTablesOnce();
    engine::RegisterMediaComponents();
    RegisterWorldSceneComponents();
    TMBGameContextBinder::instance();  // the common clips' cache
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
  }
  void TearDown() override {
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGameContextBinder::seams() = savedContextSeams_;
  }
  // A holder far below the house with a camera of its own among its children.
  engine::SceneObject* Holder() {
    engine::SceneObject* holder = rt_->CreateObject("RenderTextureCatHolder");
    holder->transform().set_position({0, -3000, 0});
    engine::SceneObject* stage = rt_->CreateObject("Stage", holder);
    stage->SetActive(false);
    holderCamera_ = rt_->CreateObject("HolderCamera", stage)->AddComponent<engine::Camera>();
    return holder;
  }

  TMBControllerCat* cats_ = nullptr;
  engine::Camera* holderCamera_ = nullptr;
  TMBGameContextBinder::Seams savedContextSeams_;
};

TEST_F(ScreenCatsTest, TheRenderTextureCatStandsUnderTheHolderWithItsCameraAndClipsOnce) {
  engine::SceneObject* holder = Holder();
  cats_->renderTextureCatHolder = holder;
  cats_->CreateRenderTextureCat();
  auto found = holder->GetComponentsInChildren<TMBUIRenderTextureCat>(true);
  ASSERT_EQ(found.size(), 1u);
  TMBUIRenderTextureCat* cat = found[0];
  EXPECT_EQ(cat->object().parent(), holder);
  EXPECT_EQ(cat->transform().local_position(), engine::Vector3()) << "its own placement, under the holder";
  EXPECT_EQ(cat->camera.get(), holderCamera_) << "the holder's first camera, inactive or not";
  auto* anim = cat->object().GetComponentInChildren<engine::Animation>(true);
  ASSERT_NE(anim, nullptr);
  for (const char* clip :
       {"I_Wear", "S_Stand", "C_Hi", "C_Complete", "C_Complete_Loop", "C_LevelUp", "C_LevelUp_Loop"})
    EXPECT_TRUE(anim->HasClip(clip)) << clip;
  EXPECT_FALSE(anim->HasClip("C_Move")) << "only the clips its windows play";

  cats_->CreateRenderTextureCat();
  EXPECT_EQ(holder->GetComponentsInChildren<TMBUIRenderTextureCat>(true).size(), 1u);
}

TEST_F(ScreenCatsTest, WithoutAHolderThereIsNoRenderTextureCatAndItsTemplateIsNotWarmed) {
  cats_->CreateRenderTextureCat();
  EXPECT_EQ(rt_->FindObjectOfType<TMBUIRenderTextureCat>(true), nullptr);

  // What the warming adds to the resource cache, with and without a holder: the holder adds the
  // render-texture cat's template.
  auto warmed = [this](bool holder) {
    cats_->renderTextureCatHolder = holder ? Holder() : nullptr;
    engine::Resources::UnloadUnusedAssets();
    const size_t before = engine::Resources::CachedCount();
    cats_->PrepareTemplates();
    rt_->StepFor(1.0 / 30);
    rt_->StepFor(1.0 / 30);
    return engine::Resources::CachedCount() - before;
  };
  const size_t without = warmed(false);
  EXPECT_EQ(warmed(true), without + 1);
}

}  // namespace
}  // namespace tmb
