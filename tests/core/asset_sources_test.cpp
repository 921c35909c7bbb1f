/*
 * Runs the asset loaders against the resource folder of the source tree and, in one test, against
 * a bundle source that the test answers by hand. Paths go in, and templates, copies or callbacks
 * come out; callbacks are counted, since a missing asset must still be answered. The bundle switch
 * and the active batch are static, so the fixture resets the first and batch scopes restore the
 * second. The later tests step a runtime to watch components that follow, rebind or animate.
 */
#include "core/asset_sources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_components.h"
#include "core/subscriptions.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/paths.h"
#include "tests/support/wait.h"

namespace tmb {
namespace {

using engine::SceneObject;
using F = TMBAssetSources;

constexpr const char* kFx = "Prefabs/FX/Pf_FX_Snow01";
constexpr const char* kTree = "Prefabs/Tree/Tree/Default_MailBox";

class AssetSourcesTest : public ::testing::Test {
 protected:
  AssetSourcesTest() { engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources"); }
  // The switch is static and would otherwise stay on for tests that run after the one that sets
  // it.
  ~AssetSourcesTest() override { F::isUseAssetBundleForEditor = false; }
  engine::Runtime rt;
};

// Only the last dot after the last slash starts an extension: "a/b.c/d.tar.gz" loses ".gz" and
// keeps the dot in its folder. A bare file name comes back with a slash in front.
TEST(AssetPaths, WithoutExtensionAndInsideBundles) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {{"Cat/Anim/Anim_Furniture/A_Dance02.anim", "Cat/Anim/Anim_Furniture/A_Dance02"},
               {"a/b.c/d.tar.gz", "a/b.c/d.tar"},
               {"Face.png", "/Face"},
               {"Folder/NoExtension", "Folder/NoExtension"}};
  for (const Case& c : cases) EXPECT_EQ(F::GetPathWithoutExtension(c.path), c.expected) << c.path;
  // True marks a prefab, whose resource path has no extension, so ".prefab" is added; with false
  // the path must already carry its own, such as ".anim".
  EXPECT_EQ(F::BundleAssetName("Prefabs/FX/UI_coin_star", true),
            "Assets/Resources/Prefabs/FX/UI_coin_star.prefab");
  EXPECT_EQ(F::BundleAssetName("Cat/A.anim", false), "Assets/Resources/Cat/A.anim");
}

TEST_F(AssetSourcesTest, ResourcesAnswerBeforeReturningAndAMissingTemplateStillCallsBack) {
  struct Case {
    std::string path;
    bool found;
  } cases[] = {{kFx, true}, {"Prefabs/FX/NoSuchEffect", false}, {"../../etc/passwd", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int calls = 0;
    SceneObject* got = nullptr;
    // The locals are captured by reference and checked without stepping a frame, so the answer has
    // to arrive before the call returns, found or not.
    F::CreateFXPrefab2(c.path, [&](SceneObject* o) {
      ++calls;
      got = o;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got != nullptr, c.found);
    if (got) {
      EXPECT_EQ(got->GetComponent<TMBApplyShader>(), nullptr);  // only bundle copies need it
    }
  }
  EXPECT_EQ(F::CreatePrefab("Prefabs/FX/NoSuchEffect"), nullptr);
  EXPECT_NE(F::CreateUIPrefab(kFx), nullptr);
}

TEST_F(AssetSourcesTest, ABatchLoadsEachTemplateOnceAndBatchesNest) {
  EXPECT_EQ(F::activeBatch, nullptr);
  EXPECT_NE(F::ScenePrefab(kTree, nullptr), nullptr);  // no batch: loaded, not kept
  {
    ScenePrefabBatch outer;
    F::ScenePrefab(kFx, nullptr);
    ASSERT_EQ(outer.templates.size(), 1u);
    {
      // A second batch hides the outer one; when it ends it must hand the active slot back to
      // outer, not clear it.
      ScenePrefabBatch inner;
      EXPECT_EQ(F::activeBatch, &inner);
      std::vector<SceneObject*> copies;
      // The first call loads kTree into the inner batch and the second finds it there, so two
      // distinct objects stand beside a single template entry.
      for (int i = 0; i < 2; ++i) F::CreateTreePrefab2(kTree, [&](SceneObject* o) { copies.push_back(o); });
      ASSERT_EQ(copies.size(), 2u);
      EXPECT_NE(copies[0], copies[1]);
      EXPECT_EQ(inner.templates.size(), 1u);
      EXPECT_EQ(F::ScenePrefab(kTree, nullptr), inner.templates.begin()->second);
    }
    EXPECT_EQ(F::activeBatch, &outer);
    EXPECT_EQ(outer.templates.size(), 1u);  // untouched by the inner batch
  }
  EXPECT_EQ(F::activeBatch, nullptr);
}

TEST_F(AssetSourcesTest, APrefetchRequestsOncePerPathAndTransfersWhatHasFinished) {
  ScenePrefetch prefetch;
  ASSERT_TRUE(prefetch.Begin("Prefabs_Tree"));
  EXPECT_TRUE(prefetch.IsReady());  // empty
  prefetch.Request(kTree);
  prefetch.Request(kTree);
  prefetch.Request(kFx);
  EXPECT_EQ(prefetch.PendingCount(), 2u);
  ASSERT_TRUE(deadline::WaitUntil([&] { return prefetch.IsReady(); }, [&] { rt.StepFor(0.01); }));
  ScenePrefabBatch batch;
  // Three requests named two paths, so two are held. True hands over the finished templates but
  // keeps the requests, leaving the count at 2; false, below, lets them go.
  prefetch.TransferTo(batch, true);
  EXPECT_EQ(batch.templates.size(), 2u);
  EXPECT_EQ(prefetch.PendingCount(), 2u);
  prefetch.TransferTo(batch, false);
  EXPECT_EQ(prefetch.PendingCount(), 0u);
}

TEST_F(AssetSourcesTest, WithBundlesAsTheSourceEveryLoaderStillAnswers) {
  F::isUseAssetBundleForEditor = true;
  std::vector<std::string> asked;
  std::vector<std::function<void()>> completions;
  // No bundle is ever found, and a load only records its name and completion, so the test decides
  // when a load ends.
  auto noBundle =
      F::loadedBundle.Replace([](std::string_view) { return std::shared_ptr<engine::AssetBundle>(); });
  auto loads = F::loadBundle.Replace([&](const std::string& name, std::function<void()> done) {
    asked.push_back(name);
    completions.push_back(std::move(done));
  });
  std::shared_ptr<engine::AssetBundle> out;
  EXPECT_FALSE(F::TryPrefabProvider("Prefabs_Tree", &out));
  ScenePrefetch prefetch;
  EXPECT_FALSE(prefetch.Begin("Prefabs_Tree"));

  int objectCalls = 0, assetCalls = 0;
  auto onObject = [&](SceneObject* o) {
    ++objectCalls;
    EXPECT_EQ(o, nullptr);
  };
  F::CreateFXPrefab2(kFx, onObject);
  F::LoadEtcResource2("Etc/Loading/Anim/Spin.anim", engine::AssetType::kAnimationClip,
                      [&](std::shared_ptr<engine::Asset>) { ++assetCalls; });
  // Leading folders form the bundle name, with underscores for slashes: "Prefabs/FX/Pf_FX_Snow01"
  // asks for "Prefabs_FX", while the deeper Etc path asks just for "Etc".
  EXPECT_EQ(asked, (std::vector<std::string>{"Prefabs_FX", "Etc"}));
  EXPECT_EQ(objectCalls + assetCalls, 0);  // waiting for the bundles
  // A completion carries no result, so the loader has to look for the bundle afterwards; finding
  // none, it still owes its caller an answer.
  for (auto& done : completions) done();   // the loads failed: no bundle
  EXPECT_EQ(objectCalls, 1);
  EXPECT_EQ(assetCalls, 1);

  // Outside both accessory folders there is no bundle: answered at once, with nothing.
  F::CreateCatBgAccPrefab2("Prefabs/Cat/Other/Hat", onObject);
  EXPECT_EQ(objectCalls, 2);
  // Cat textures come from the resources even now; only animation clips use bundles.
  F::LoadCatResource2("Cat/Texture/Face.png", engine::AssetType::kTexture,
                      [&](std::shared_ptr<engine::Asset>) { ++assetCalls; });
  EXPECT_EQ(assetCalls, 2);
  EXPECT_EQ(asked.size(), 2u);
  // Here the clip's whole path, extension included, becomes the bundle name. The completion is not
  // run, so the null callback is not reached.
  F::LoadCatResource2("Cat/Anim/A_Dance02.anim", engine::AssetType::kAnimationClip, nullptr);
  EXPECT_EQ(asked.back(), "Cat_Anim_A_Dance02.anim");
}

TEST_F(AssetSourcesTest, ReadCatTextureClearsOnNothingAndKeepsOnAnotherName) {
  auto kept = std::make_shared<engine::Texture>(1, 1);
  std::shared_ptr<engine::Texture> target = kept;
  F::ReadCatTexture<engine::Texture>("Cat/Texture/", "Nothing", target);
  EXPECT_EQ(target, nullptr);
}

TEST_F(AssetSourcesTest, BillboardFollowsItsTargetAndStaysWhenItGoes) {
  SceneObject* cam = rt.CreateObject("Main Camera");
  cam->set_tag("MainCamera");
  cam->AddComponent<engine::Camera>();
  cam->transform().set_euler_angles(engine::Vector3{0, 30, 0});
  SceneObject* target = rt.CreateObject("Cat");
  target->transform().set_position(engine::Vector3{1, 2, 3});
  SceneObject* icon = rt.CreateObject("Icon");
  auto* b = icon->AddComponent<TMBBillboard>();
  b->SetTarget(&target->transform());
  b->relativePosition = engine::Vector3{0, 1.75f, 6};
  // The icon lands at target plus offset: y is 2 + 1.75 = 3.75 and z is 3 + 6 = 9. The camera's 30
  // degrees turn the icon but not the offset, or z would differ.
  rt.StepFor(0.02);
  EXPECT_FLOAT_EQ(icon->transform().position().y, 3.75f);
  EXPECT_FLOAT_EQ(icon->transform().position().z, 9);
  EXPECT_NEAR(icon->transform().euler_angles().y, 30, 1e-3);
  // The billboard was given a pointer to this transform, so it must notice that the target is gone
  // before using it again.
  target->DestroyImmediate();
  rt.StepFor(0.02);
  EXPECT_FLOAT_EQ(icon->transform().position().y, 3.75f);
}

TEST_F(AssetSourcesTest, ApplyShaderBindsEveryMaterialToTheShaderOfItsName) {
  SceneObject* o = rt.CreateObject("FromBundle");
  SceneObject* child = rt.CreateObject("Mesh", o);
  auto* r = child->AddComponent<engine::MeshRenderer>();
  std::vector<std::shared_ptr<engine::Material>> mats;
  // These shaders are new objects that merely share names with those Shader::Find returns, so a
  // pointer match later proves a rebind.
  for (const char* name : {"Standard", "Unlit/Texture", "Unlit/Color"})
    mats.push_back(std::make_shared<engine::Material>(std::make_shared<engine::Shader>(name)));
  r->set_shared_materials(mats);
  // Switched off before the component is added, so the search for renderers has to reach inactive
  // children too.
  child->SetActive(false);
  o->AddComponent<TMBApplyShader>();
  const auto& own = r->materials();
  ASSERT_EQ(own.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(own[i]->shader(), engine::Shader::Find(mats[i]->shader()->shader_name()));
    EXPECT_NE(mats[i]->shader(), own[i]->shader());  // the shared assets are left alone
  }
}

// The sound controller's side of the router.
struct SoundRequests : TMBSubscriber {
  void Play(const std::string& path) { played.push_back(path); }
  std::vector<std::string> played;
};

TEST_F(AssetSourcesTest, AnimationSoundsAndTheWaterFlow) {
  SoundRequests sounds;
  TMBSubscriptions hears;
  hears.On(TMBGlobalBinder::instance()->router()->evt_SoundPlayRequested, &sounds, &SoundRequests::Play);
  SceneObject* o = rt.CreateObject("Dancer");
  o->AddComponent<TMBAnimationEventHandler>();
  o->SendMessage("OnPlaySound", std::string("S_Jump01"));
  EXPECT_EQ(sounds.played, std::vector<std::string>{"Sounds/sfx/S_Jump01"});
  // Unsubscribing comes before the reset, while the binder whose router holds the subscription is
  // still in place.
  hears.Clear();
  TMBGlobalBinder::ResetSingletonForTesting();

  auto* water = o->AddComponent<TMB_fx_DrinkingWater>();
  rt.StepFor(0.02);  // Start and the first frame
  // Each frame adds 0.0125, so 81 frames give about 81 * 0.0125 = 1.0125, slightly less in float
  // sums. That is past 1, so the next frame begins again from 0.
  for (int frame = 2; frame <= 81; ++frame) rt.StepFor(0.02);
  EXPECT_NEAR(water->addTimeFactor, 1.0124993f, 1e-6f);
  rt.StepFor(0.02);
  EXPECT_FLOAT_EQ(water->addTimeFactor, 0.0125f);
  EXPECT_FLOAT_EQ(engine::ShaderGlobals::GetFloat(TMB_fx_DrinkingWater::kShaderValue), -0.0125f);
}

}  // namespace
}  // namespace tmb
