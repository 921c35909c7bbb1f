// The pig cat's controller in a world of its own on the sample tables. Its per-frame step during a
// visit of 18 components (the most a plan makes: two products of each of three grades, each in up to
// three entries), nothing fed: it reads the state, compares one time and scans the entries in place.
// Beside it, in turns, the same judgement on a copy of the list, which is what a step that took the
// list by value would pay each frame. And one plan generation from the table and the farms held.
// Counters: `peer_over_ours`, `entries` (18), `step_ns` (one step), `plan_us` (one plan), `planned`
// (entries of the last plan).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/in_turns.h"
#include "bench/support/client_set_up.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/pigcat_container.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "enums/common.tmb.h"
#include "features/pigcat/pigcat_controller.h"

namespace {

using namespace tmb;

constexpr int kEntries = 18;
constexpr double kNow = 1'000'000;

struct PigCatWorld {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Runtime> rt;
  TMBControllerPigcat* controller = nullptr;
  TMBGlobalPigCatContainer* pig = nullptr;

  PigCatWorld() {
    engine::Application::Reset();
    bench_client::SetUp();
    engine::Resources::SetRoot(bench_client::ResourcesRoot());
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBClock::SetSystemTimeSource([] { return kNow; });
    rt = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock});
    TMBGlobalUserInfo* info = TMBGlobalBinder::instance()->UserInfo();
    info->MyInfo.SetKakaoId("me");
    info->MyInfo.SetLevel(10);
    info->MyInfo.SyncDisplayLevel();
    info->FillMyDataToSceneInfo();
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    for (auto [guid, id] : {std::pair<int64_t, int32_t>{611, 4000001}, {612, 4000002}}) {
      auto farm = std::make_shared<TMBFurnitureProperty>();
      farm->fguid = guid;
      farm->id = id;
      farm->type = FURNITURE_TYPE_FARM;
      farm->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
      ctx->furnitureContainer()->AddFurnitureProperty(farm);
    }
    pig = ctx->pigcatContainer();
    engine::SceneObject* controllers = rt->CreateObject("Controller");
    controller = controllers->AddComponent<TMBControllerPigcat>();
    controller->Random().seed(7);
    Step();
    TMBGlobalBinder::instance()->router()->evt_SceneLoadingEnded.Fire();
    // A visit under way for an hour more, none of its 18 entries fed.
    pig->CurrentQuest.ComponentEntries.clear();
    for (int i = 0; i < kEntries; ++i)
      pig->CurrentQuest.ComponentEntries.push_back(
          {1900 + i, 2000001 + i % 6, 1 + i % 3, "N", "N", "", "", ""});
    pig->SetExpireTime(kNow + 3600);
    pig->SetLocalState(TMBPigCatState::Started);
  }
  ~PigCatWorld() {
    rt.reset();
    TMBClock::SetSystemTimeSource(nullptr);
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  void Step() {
    clock->Advance(1.0 / 30);
    rt->Step();
  }
};

void BM_PigCatFrameStepInTurns(benchmark::State& state) {
  PigCatWorld world;
  if (!bench_client::Check(state)) return;
  TMBControllerPigcat* c = world.controller;
  TMBGlobalPigCatContainer* pig = world.pig;
  constexpr int kSteps = 1000;
  bench_turns::Clock::duration stepped{};
  bool judgedFed = false;
  bench_turns::InTurns(
      state,
      [&] {
        const auto t = bench_turns::Timed(kSteps, [&] { c->Update(); });
        stepped += t;
        return t;
      },
      [&] {
        return bench_turns::Timed(kSteps, [&] {
          const std::vector<TMBPigCatComponentEntry> copy = pig->CurrentQuest.ComponentEntries;
          judgedFed |= std::all_of(copy.begin(), copy.end(), [](const auto& e) { return e.IsComplete(); });
          benchmark::DoNotOptimize(copy.data());
        });
      });
  state.counters["entries"] = static_cast<double>(pig->CurrentQuest.ComponentEntries.size());
  state.counters["step_ns"] = std::chrono::duration<double, std::nano>(stepped).count() /
                              std::max<double>(1, static_cast<double>(state.iterations()) * kSteps);
  if (pig->LocalState() != TMBPigCatState::Started || judgedFed)
    state.SkipWithError("the visit did not stay under way, unfed");
}
BENCHMARK(BM_PigCatFrameStepInTurns)->Unit(benchmark::kMicrosecond);

void BM_PigCatPlan(benchmark::State& state) {
  PigCatWorld world;
  if (!bench_client::Check(state)) return;
  size_t planned = 0;
  bench_turns::Clock::duration spent{};
  for (auto _ : state) {
    bool made = false;
    spent += bench_turns::Timed(1, [&] { made = world.controller->GenerateNextPigCatList(false); });
    if (!made || !world.pig->NextQuest || world.pig->NextQuest->ComponentEntries.empty()) {
      state.SkipWithError("no plan was made");
      return;
    }
    planned = world.pig->NextQuest->ComponentEntries.size();
  }
  state.counters["planned"] = static_cast<double>(planned);
  state.counters["plan_us"] = std::chrono::duration<double, std::micro>(spent).count() /
                              std::max<double>(1, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PigCatPlan)->Unit(benchmark::kMicrosecond);

}  // namespace
