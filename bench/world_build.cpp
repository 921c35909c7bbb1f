// Building a 20-room house with 200 furniture items, and one frame of the built house with 0, 50, 200 and
// 800 living cats (the goals: 150 us with 50 cats, 500 us with 200, on one core in the optimised build). The
// house without cats runs first; the others print the cats' share of their frame beside it
// (`cats_share_us`, and `per_cat_us`, which stays about the same when the cost is linear in the cats).
// The same frames with the cats out of physics show what of a cat's cost is not its crowd's. After the
// timed frames, as many again count the trigger notices a cat hears a frame (`notices_per_cat`).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/support/client_set_up.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/cats/cat_controller.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"
#include "world/scene/tree_load.h"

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
    // The client's installs (the components the cat template names, the cats' clips and asset caches,
    // the world's links to the player state) and its tables, once a process.
    bench_client::SetUp();
    engine::Resources::SetRoot(bench_client::ResourcesRoot());
    rt = std::make_unique<engine::Runtime>();
    TMBGlobalBinder::instance();
    engine::SceneObject* cam = rt->CreateObject("Main Camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<engine::Camera>()->set_orthographic(true);
    cam->AddComponent<TMBControllerCamera>();
    loader = rt->CreateObject("Controller")->AddComponent<TMBControllerTreeLoad>();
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
  if (!bench_client::SetUp()) return (void)bench_client::Check(state);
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

// Every count of cats is timed over the same ten seconds of the game after the same settling, so that
// its crowd stands as it would in play, and a run repeats the frames of the one before.
constexpr int64_t kTimedFrames = 600;

// Counts the trigger notices its cat hears (each goes to every component of the cat once); put on every
// cat after the timed frames, for the count of notices a cat a frame over as many frames again.
class NoticeCount : public engine::ComponentOf<NoticeCount>, public engine::TriggerReceiver {
 public:
  static inline int64_t heard = 0;
  void OnTriggerEnter(engine::Collider&) override { ++heard; }
  void OnTriggerStay(engine::Collider&) override { ++heard; }
  void OnTriggerExit(engine::Collider&) override { ++heard; }
};

// The frame without cats, as the first run of the benchmark below measured it in this process.
double frameWithoutCatsUs = -1;

// `meeting`: false takes the cats' colliders out of physics, so that no trigger pass runs between them
// (nor do the notices slow a cat behind another): the part of a cat's cost that is not the crowd's.
void FrameOfTheHouse(benchmark::State& state, bool meeting) {
  const int cats = static_cast<int>(state.range(0));
  House house;
  if (!bench_client::Check(state)) return;
  house.Build();
  if (cats > 0) house.AddCats(cats);
  if (!meeting)
    for (TMBCatAI* cat : house.rt->FindObjectsOfType<TMBCatAI>())
      if (engine::Collider* collider = cat->CatCollider()) collider->set_enabled(false);
  // The cats settle into their free acts before the frames are timed.
  for (int i = 0; i < 120; ++i) house.rt->StepFor(1.0 / 60);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) house.rt->StepFor(1.0 / 60);
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["cats"] = static_cast<double>(TMBGameContextBinder::instance()->catContainer()->CatCount());
  if (cats > 0 && meeting) {
    const std::vector<TMBCatAI*> all = house.rt->FindObjectsOfType<TMBCatAI>();
    for (TMBCatAI* cat : all) cat->object().AddComponent<NoticeCount>();
    NoticeCount::heard = 0;
    for (int64_t i = 0; i < kTimedFrames; ++i) house.rt->StepFor(1.0 / 60);
    state.counters["notices_per_cat"] = static_cast<double>(NoticeCount::heard) /
                                        static_cast<double>(kTimedFrames * std::max<size_t>(1, all.size()));
  }
  if (cats == 0) {
    frameWithoutCatsUs = us;
  } else if (frameWithoutCatsUs >= 0) {
    state.counters["cats_share_us"] = us - frameWithoutCatsUs;
    state.counters["per_cat_us"] = (us - frameWithoutCatsUs) / cats;
  }
}
void BM_FrameOfTheHouse(benchmark::State& state) {
  FrameOfTheHouse(state, true);
}
void BM_FrameOfTheHouseCatsMeetingNothing(benchmark::State& state) {
  FrameOfTheHouse(state, false);
}
BENCHMARK(BM_FrameOfTheHouse)
    ->ArgName("cats")
    ->Arg(0)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfTheHouseCatsMeetingNothing)
    ->ArgName("cats")
    ->Arg(50)
    ->Arg(800)
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
