#pragma once
// Both sides of a comparison in every iteration, in turns, each timed alone around its own work, so that
// a busy machine slows both alike. The counter `peer_over_ours` is the peer's time over ours (above 1 we
// are faster); `ours_us` and `peer_us` are each side's time a turn.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace bench_turns {

using Clock = std::chrono::steady_clock;

// `ours()` and `peer()` each do one turn of work and return the time of the part that counts.
template <class Ours, class Peer>
void InTurns(benchmark::State& state, Ours&& ours, Peer&& peer) {
  Clock::duration ours_time{}, peer_time{};
  bool ours_first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == ours_first) {
        ours_time += ours();
      } else {
        peer_time += peer();
      }
    }
    ours_first = !ours_first;
  }
  state.counters["peer_over_ours"] = std::chrono::duration<double>(peer_time).count() /
                                     std::max(1e-12, std::chrono::duration<double>(ours_time).count());
  // Each side's time a turn.
  const double turns = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours_time).count() / turns;
  state.counters["peer_us"] = std::chrono::duration<double, std::micro>(peer_time).count() / turns;
}

// Times `work` run `times` times.
template <class Work>
Clock::duration Timed(int times, Work&& work) {
  const auto start = Clock::now();
  for (int i = 0; i < times; ++i) work();
  return Clock::now() - start;
}

}  // namespace bench_turns
