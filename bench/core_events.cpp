// Firing an event with ten handlers, against a plain loop over the same ten member calls.
// The firing must allocate nothing: the allocation count per firing is reported as a counter and a
// firing that allocates fails the benchmark.

// The counting operator new below hands out malloc memory, which its delete frees; GCC cannot see
// that pairing once both are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/event.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

struct Handler : tmb::TMBSubscriber {
  long sum = 0;
  __attribute__((noinline)) void OnValue(int v) { sum += v; }
};

constexpr int kHandlers = 10;

void BM_EventFire10(benchmark::State& state) {
  Handler handlers[kHandlers];
  tmb::TMBEvent<int> event;
  for (auto& h : handlers) event.Register({&h, &Handler::OnValue});
  int v = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    event.Fire(++v);
    benchmark::ClobberMemory();
  }
  const long allocations = g_allocations.load() - before;
  state.counters["allocs_per_fire"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  if (allocations != 0) state.SkipWithError("firing allocated");
  benchmark::DoNotOptimize(handlers[0].sum);
}
BENCHMARK(BM_EventFire10);

// The same ten calls through member pointers, with nothing else.
void BM_PlainLoop10(benchmark::State& state) {
  Handler handlers[kHandlers];
  struct Call {
    Handler* object;
    void (Handler::*method)(int);
  };
  Call calls[kHandlers];
  for (int i = 0; i < kHandlers; ++i) calls[i] = {&handlers[i], &Handler::OnValue};
  benchmark::DoNotOptimize(calls);
  int v = 0;
  for (auto _ : state) {
    ++v;
    for (const Call& c : calls) (c.object->*c.method)(v);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(handlers[0].sum);
}
BENCHMARK(BM_PlainLoop10);

}  // namespace
