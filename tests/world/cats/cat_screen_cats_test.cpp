// The cats the screens show outside the house: the render-texture cat stands under the controller's
// holder with the holder's camera and its greeting and celebration clips, once, and only with a holder;
// the collection window's row of six stands far below the house, registered in order, the copies made
// once the first has its idle clips, and a scene change leaves the container none of a scene gone.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/bundles/media_components.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/render_texture_cat.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_showcase.h"
#include "world/component_types.h"
#include "world/house/cats.h"

namespace tmb {
namespace {

class ScreenCatsTest : public testing::CatWorldTest {
 protected:
  void SetUp() override {
    CatWorldTest::SetUp();
    engine::RegisterMediaComponents();
    RegisterWorldSceneComponents();
    TMBGameContextBinder::instance();  // the common clips' cache
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
  }
  void TearDown() override {
    if (bundlesDeferred_) {
      TMBAssetSources::isUseAssetBundleForEditor = false;
      loads_.reset();
      loaded_.reset();
    }
    CatWorldTest::TearDown();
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

  // Loads from bundles, each bundle's load waiting in `bundleLoads_` until the test answers it.
  void DeferBundles() {
    bundlesDeferred_ = true;
    TMBAssetSources::isUseAssetBundleForEditor = true;
    loaded_.emplace(TMBAssetSources::loadedBundle,
                    [](std::string_view) { return std::shared_ptr<engine::AssetBundle>(); });
    loads_.emplace(TMBAssetSources::loadBundle, [this](const std::string&, std::function<void()> done) {
      bundleLoads_.push_back(std::move(done));
    });
  }
  void AnswerBundleLoads() {
    std::vector<std::function<void()>> loads;
    loads.swap(bundleLoads_);
    for (auto& done : loads) done();
  }
  TMBGlobalCatContainer* Container() { return TMBGameContextBinder::instance()->catContainer(); }
  // The collection cats the container holds, by reference: a scene change destroys them.
  std::vector<engine::ObjectRef<TMBCatCollection>> CollectionCats() {
    std::vector<engine::ObjectRef<TMBCatCollection>> held;
    for (int32_t i = 0; Container()->GetCollectionCat(i); ++i)
      held.emplace_back(Container()->GetCollectionCat(i));
    return held;
  }

  // By reference: a scene change in a test destroys the controller.
  engine::ObjectRef<TMBControllerCat> cats_;
  engine::Camera* holderCamera_ = nullptr;
  std::vector<std::function<void()>> bundleLoads_;
  std::optional<decltype(TMBAssetSources::loadBundle)::Override> loads_;
  std::optional<decltype(TMBAssetSources::loadedBundle)::Override> loaded_;
  bool bundlesDeferred_ = false;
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

TEST_F(ScreenCatsTest, TheCollectionRowStandsFarBelowTheHouseInOrderWithTheFirstCatsClips) {
  cats_->CreateCollectionCats();
  const auto row = CollectionCats();
  ASSERT_EQ(row.size(), 6u);
  engine::SceneObject* holder = rt_->Find("CollectionCatsHolder", true);
  ASSERT_NE(holder, nullptr);
  for (size_t i = 0; i < row.size(); ++i) {
    ASSERT_TRUE(row[i]) << i;
    const engine::SceneObject& cat = row[i]->object();
    EXPECT_EQ(cat.name(), "CollectionCat" + std::to_string(i));
    EXPECT_EQ(cat.parent(), holder) << i;
    EXPECT_FALSE(cat.active_self()) << i;
    EXPECT_EQ(cat.transform().local_position(), engine::Vector3(10.0f * static_cast<float>(i), -1000, 0));
    EXPECT_EQ(cat.transform().local_scale(), engine::Vector3::one()) << i;
    auto* anim = cat.GetComponentInChildren<engine::Animation>(true);
    ASSERT_NE(anim, nullptr) << i;
    for (const char* clip : {"I_Wear", "S_Stand"}) EXPECT_TRUE(anim->HasClip(clip)) << i << " " << clip;
    EXPECT_FALSE(anim->HasClip("C_Hi")) << "only the idle clips";
  }

  // A house rebuilt in the same scene: its second cat list finds the row standing.
  router_->evt_SceneLoadingStarted.Fire();
  cats_->CreateCollectionCats();
  EXPECT_EQ(CollectionCats().size(), 6u);
  EXPECT_EQ(rt_->FindObjectsOfType<TMBCatCollection>(true).size(), 6u);
  EXPECT_EQ(Container()->GetCollectionCat(0), row[0].get());
}

// From bundles the idle clips come later: until they are answered the row is the first cat alone.
TEST_F(ScreenCatsTest, TheCopiesWaitForTheFirstCatsIdleClips) {
  DeferBundles();
  cats_->CreateCollectionCats();
  ASSERT_GT(bundleLoads_.size(), 1u) << "the idle clips are asked of their bundles";
  EXPECT_EQ(CollectionCats().size(), 1u);
  std::function<void()> last = std::move(bundleLoads_.back());
  bundleLoads_.pop_back();
  AnswerBundleLoads();
  EXPECT_EQ(CollectionCats().size(), 1u) << "one clip is still out";
  last();
  const auto row = CollectionCats();
  ASSERT_EQ(row.size(), 6u);
  for (size_t i = 0; i < row.size(); ++i)
    EXPECT_EQ(row[i]->object().name(), "CollectionCat" + std::to_string(i));
}

// The row belongs to its scene: once the scene is replaced the container holds none of it, and the
// next scene's cat list makes a row of its own from index 0. Clips of the scene gone answered late
// copy nothing into the new scene.
TEST_F(ScreenCatsTest, ASceneChangeLeavesNoCollectionCatOfTheSceneGone) {
  rt_->scenes().RegisterScene("elsewhere", [](engine::Runtime& rt) {
    rt.CreateObject("Controller")->AddComponent<TMBControllerCat>();
    return true;
  });
  DeferBundles();
  cats_->CreateCollectionCats();
  std::vector<std::function<void()>> lateLoads;
  lateLoads.swap(bundleLoads_);
  const auto before = CollectionCats();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_TRUE(rt_->scenes().LoadScene("elsewhere"));
  rt_->StepFor(1.0 / 30);
  EXPECT_FALSE(before[0]) << "destroyed with its scene";
  EXPECT_EQ(Container()->GetCollectionCat(0), nullptr) << "no collection cat of the scene gone";
  router_->evt_SceneLoadingStarted.Fire();

  engine::ObjectRef<TMBControllerCat> next(rt_->FindObjectOfType<TMBControllerCat>());
  ASSERT_TRUE(next);
  next->CreateCollectionCats();
  ASSERT_EQ(CollectionCats().size(), 1u);
  for (auto& done : lateLoads) done();
  EXPECT_EQ(CollectionCats().size(), 1u) << "the late clips were the scene gone's";
  AnswerBundleLoads();
  const auto after = CollectionCats();
  ASSERT_EQ(after.size(), 6u);
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_TRUE(after[i]);
    EXPECT_EQ(after[i]->object().name(), "CollectionCat" + std::to_string(i));
  }
  EXPECT_EQ(rt_->FindObjectsOfType<TMBCatCollection>(true).size(), 6u);
}

}  // namespace
}  // namespace tmb
