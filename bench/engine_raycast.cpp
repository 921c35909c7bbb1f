// Ray casts and the trigger pass over a house-sized set of box colliders.
#include <benchmark/benchmark.h>

#include "engine/physics.h"
#include "engine/runtime.h"

namespace {

// A grid of boxes on the z = 0 plane; one in `trigger_every` is a trigger.
void Populate(engine::Runtime& rt, int count, int trigger_every) {
  const int side = 1;
  for (int i = 0; i < count; ++i) {
    engine::SceneObject* o = rt.CreateObject("Box");
    o->transform().set_position(
        {static_cast<float>((i % 100) * 2 * side), static_cast<float>((i / 100) * 2 * side), 0});
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->set_trigger(trigger_every > 0 && i % trigger_every == 0);
  }
}

void BM_RaycastFirstHit(benchmark::State& state) {
  engine::Runtime rt;
  Populate(rt, static_cast<int>(state.range(0)), 0);
  engine::RaycastHit hit;
  int i = 0;
  for (auto _ : state) {
    const float x = static_cast<float>((i++ % 100) * 2);
    benchmark::DoNotOptimize(engine::Physics::Raycast(rt, engine::Ray({x, 0, -10}, {0, 0, 1}), &hit));
  }
}
BENCHMARK(BM_RaycastFirstHit)->Arg(100)->Arg(1000)->Arg(5000);

// One box moves before every ray: the broad phase looks over every collider's placement and works out
// the moved one's bounds again.
void BM_RaycastAfterAMove(benchmark::State& state) {
  engine::Runtime rt;
  Populate(rt, static_cast<int>(state.range(0)), 0);
  engine::SceneObject* mover = rt.CreateObject("Mover");
  mover->AddComponent<engine::BoxCollider>();
  engine::RaycastHit hit;
  int i = 0;
  for (auto _ : state) {
    const float x = static_cast<float>((i++ % 100) * 2);
    mover->transform().set_position({x, 1, 5});
    benchmark::DoNotOptimize(engine::Physics::Raycast(rt, engine::Ray({x, 0, -10}, {0, 0, 1}), &hit));
  }
}
BENCHMARK(BM_RaycastAfterAMove)->Arg(100)->Arg(1000)->Arg(5000);

void BM_TriggerPass(benchmark::State& state) {
  engine::Runtime rt;
  Populate(rt, static_cast<int>(state.range(0)), 10);
  for (auto _ : state) engine::Physics::Simulate(rt);
}
BENCHMARK(BM_TriggerPass)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace
