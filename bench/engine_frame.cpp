// One frame step over 10,000 active components whose Update does almost nothing: the fixed cost the
// frame driver adds per component.

#include <benchmark/benchmark.h>

#include "engine/runtime.h"

namespace {

class Spinner : public engine::ComponentOf<Spinner> {
 public:
  int ticks = 0;
  void Update() override { ++ticks; }
};

void BM_FrameStep10kComponents(benchmark::State& state) {
  engine::Runtime rt(engine::RuntimeOptions{nullptr, /*connect_platform=*/false});
  const int n = static_cast<int>(state.range(0));
  std::vector<Spinner*> spinners;
  // 1,000 objects with 10 components each, half of the objects one level down.
  for (int i = 0; i < n / 10; ++i) {
    engine::SceneObject* parent = i % 2 ? rt.Find("root" + std::to_string(i - 1)) : nullptr;
    engine::SceneObject* o = rt.CreateObject("root" + std::to_string(i), parent);
    for (int k = 0; k < 10; ++k) spinners.push_back(o->AddComponent<Spinner>());
  }
  rt.StepFor(1.0 / 60);  // Start
  for (auto _ : state) {
    rt.StepFor(1.0 / 60);
  }
  benchmark::DoNotOptimize(spinners.front()->ticks);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameStep10kComponents)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
