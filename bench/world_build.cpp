// Building a 20-room house with 200 furniture items, and one frame of the built house, without and
// with 50 living cats (the goal with the cats: 0.5 ms on one core in the optimised build).

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/paths.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/camera_controller.h"
#include "world/cat_asset_caches.h"
#include "world/cats.h"
#include "world/factory.h"
#include "world/house_state.h"
#include "world/state_house.h"
#include "world/tree_load.h"

namespace {

using namespace tmb;

struct House {
  std::unique_ptr<engine::Runtime> rt;
  TMBControllerTreeLoad* loader = nullptr;
  std::vector<TMBTreeRoomPropertyPtr> rooms;

  House() {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
    // As the start-up does: the cats take their common clips from the context's cache.
    InstallCatAssetCaches();
    static bool loaded = false;
    if (!loaded) {
      TMBTableEnv::SetDataFolder(TMB_SOURCE_DIR "/tools/sample_data");
      TMBMetaDataBinder::instance().itemMetaData().Load();
      TMBMetaDataBinder::instance().roomTableMetaData().Load();
      auto& tables = TMBMetaDataBinder::instance();
      tables.catHobbyMetaData().Load();
      tables.catFreeActMetaData().Load();
      tables.catMotionMetaData().Load();
      tables.catLinesMetaData().Load();
      tables.constTableMetaData().Load();
      loaded = true;
    }
    rt = std::make_unique<engine::Runtime>();
    TMBGlobalBinder::instance();
    engine::SceneObject* cam = rt->CreateObject("Main Camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<engine::Camera>()->set_orthographic(true);
    cam->AddComponent<TMBControllerCamera>();
    loader = rt->CreateObject("Controller")->AddComponent<TMBControllerTreeLoad>();
    InstallStateWorldLinks();
    auto tree = std::make_shared<TMBTreeProperty>();
    tree->guid = 1;
    tree->themeId = 6000001;
    house::Trees()->AddTreeProperty(tree);
    for (int n = 1; n <= 20; ++n)
      rooms.push_back(TMBGlobalFactory::CreateRoomProperty(n * 10, n, 0, 0, 0, 7000001, 7010017, 7020001));
    for (int i = 0; i < 200; ++i) {
      TMBMap at(i / 10 + 1, i % 10);
      house::Furnitures()->AddFurnitureProperty(
          TMBGlobalFactory::CreateFurnitureProperty(1000 + i, i % 2 ? 5000004 : 5000010, &at));
    }
  }
  ~House() {
    rt.reset();
    StateWorldLinks() = {};
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  void Build() { loader->CreatingTree(20, rooms, false); }
  // Cats of the sample kinds, made and dealt over the rooms by the cat controller.
  void AddCats(int count) {
    auto* cats = loader->object().AddComponent<TMBControllerCat>();
    for (int i = 0; i < count; ++i) {
      auto p = std::make_shared<TMBCatProperty>();
      p->cuid = 500 + i;
      p->catId = 1 + i % 8;
      p->SetLevel(1 + i % 10);
      TMBGameContextBinder::instance()->catContainer()->AddCatProperty(p);
    }
    cats->CreateCats();
  }
};

void BM_BuildTwentyRoomHouse(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto house = std::make_unique<House>();
    state.ResumeTiming();
    house->Build();
    benchmark::DoNotOptimize(house::CurrentTree());
    state.PauseTiming();
    house.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTwentyRoomHouse)->Unit(benchmark::kMillisecond);

void BM_FrameOfTheHouse(benchmark::State& state) {
  House house;
  house.Build();
  house.rt->StepFor(0.02);
  for (auto _ : state) house.rt->StepFor(1.0 / 60);
}
BENCHMARK(BM_FrameOfTheHouse)->Unit(benchmark::kMicrosecond);

void BM_FrameOfTheHouseWithFiftyCats(benchmark::State& state) {
  House house;
  house.Build();
  house.AddCats(50);
  // The cats settle into their free acts before the frames are timed.
  for (int i = 0; i < 120; ++i) house.rt->StepFor(1.0 / 60);
  for (auto _ : state) house.rt->StepFor(1.0 / 60);
  state.counters["cats"] = static_cast<double>(TMBGameContextBinder::instance()->catContainer()->CatCount());
}
BENCHMARK(BM_FrameOfTheHouseWithFiftyCats)->Unit(benchmark::kMicrosecond);

}  // namespace
