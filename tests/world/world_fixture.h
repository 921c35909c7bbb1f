#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_sources.h"
#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "tests/paths.h"
#include "tests/support/tables.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/touch.h"
#include "world/component_types.h"
#include "world/house/camera_controller.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house_install.h"
#include "world/scene/tree_load.h"
#include "world/state_house.h"

namespace tmb::testing {

// The network front with its transport replaced (tests/support/recording_front.h): every request it would
// send is noted. Only the tests that look at the messages include the front.
class RecordingFront;
// Makes the network seam build a RecordingFront that notes into `sent` and names itself in `*front`.
std::function<std::shared_ptr<TMBNetwork>(TMBGlobalBinder&)> RecordingFrontSeam(std::vector<int32_t>* sent,
                                                                                RecordingFront** front);

// The cats' own tables.
inline void LoadCatTablesOnce() {
  auto& t = TMBMetaDataBinder::instance();
  LoadSampleTables({&t.catHobbyMetaData(), &t.catFreeActMetaData(), &t.catMotionMetaData(),
                    &t.catLinesMetaData(), &t.constTableMetaData()});
}

// Bundle loads held until the test lets them come, no bundle being loaded before: what the world asks
// of a bundle meanwhile waits for its template.
class HeldBundleLoads {
 public:
  HeldBundleLoads()
      : noBundle_(TMBAssetSources::loadedBundle.Replace(
            [](std::string_view) { return std::shared_ptr<engine::AssetBundle>(); })),
        loads_(TMBAssetSources::loadBundle.Replace([this](const std::string&, std::function<void()> done) {
          waiting.push_back(std::move(done));
        })) {}
  HeldBundleLoads(const HeldBundleLoads&) = delete;
  HeldBundleLoads& operator=(const HeldBundleLoads&) = delete;

  // The loads held now are answered (those they ask for in turn wait again).
  void Arrive() {
    auto now = std::move(waiting);
    waiting.clear();
    for (auto& done : now) done();
  }

  std::vector<std::function<void()>> waiting;

 private:
  decltype(TMBAssetSources::loadedBundle)::Override noBundle_;
  decltype(TMBAssetSources::loadBundle)::Override loads_;
};

// A world with the sample tables, the project's templates, the router, a controllers object with the
// house builder and a main camera with its controller.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
    LoadSampleTables(
        {&TMBMetaDataBinder::instance().itemMetaData(), &TMBMetaDataBinder::instance().roomTableMetaData()});
    rt_ = std::make_unique<engine::Runtime>();
    networkSeam_.emplace(TMBGlobalBinder::network, RecordingFrontSeam(&sent_, &front_));
    binder_ = TMBGlobalBinder::instance();
    router_ = binder_->router();
    engine::SceneObject* cam = rt_->CreateObject("Main Camera");
    cam->set_tag("MainCamera");
    camera_ = cam->AddComponent<engine::Camera>();
    camera_->set_orthographic(true);
    camera_->set_orthographic_size(7.7f);
    camera_->set_aspect(0.5f);
    cameraController_ = cam->AddComponent<TMBControllerCamera>();
    engine::SceneObject* controller = rt_->CreateObject("Controller");
    treeLoad_ = controller->AddComponent<TMBControllerTreeLoad>();
    // The world's own start-up: its components, and its links into the player state.
    RegisterWorldSceneComponents();
    InstallStateWorldLinks();
  }
  void TearDown() override {
    rt_.reset();
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
    TMBGlobalBinder::ResetSingletonForTesting();
    networkSeam_.reset();
    TMBGameContextBinder::ResetSingletonForTesting();
    engine::Application::Reset();
  }

  // The loads held come, after the scene was left when `left`, and the frame after they came is run.
  void LoadsComeAfter(HeldBundleLoads& held, bool left) {
    if (left) {
      router_->evt_SceneLoadingStarted.Fire();
      rt_->StepFor(0.02);
    }
    held.Arrive();
    rt_->StepFor(0.02);
  }

  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBGlobalEventRouter* router_ = nullptr;
  engine::Camera* camera_ = nullptr;
  TMBControllerCamera* cameraController_ = nullptr;
  TMBControllerTreeLoad* treeLoad_ = nullptr;
  std::vector<int32_t> sent_;
  RecordingFront* front_ = nullptr;
  std::optional<decltype(TMBGlobalBinder::network)::Override> networkSeam_;
};

// A world with the cats' tables and the start-up's cat caches (the common clips and the furniture
// props come from them); the context's seams the caches fill are put back after each test.
class CatWorldTest : public WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    savedContextSeams_.emplace("TMBGameContextBinder.");
    InstallCatAssetCaches();
    WorldTest::SetUp();
    LoadCatTablesOnce();
  }
  void TearDown() override {
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
    savedContextSeams_.reset();
  }

  std::optional<TMBSeamSnapshot> savedContextSeams_;
};

}  // namespace tmb::testing
