// An item list of room-theme piles taken into the inventory, which makes one theme piece per unit of
// each pile: 1,000 piles of four pieces, and beside it, in turns, 2,000 piles of four. The sync counts
// the pieces by pile beside their list, so the list twice as long takes about twice the time; counting
// every piece held for each pile, as it once did, took four times. Counters: `double_over_single` (the
// 2,000 piles' time over the 1,000's), `piece_ns` (one piece of the longer list).
#include "data/state/inventory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/in_turns.h"
#include "bench/window_world.h"
#include "data/state/game_context_binder.h"

namespace {

using namespace tmb;

constexpr int kPieces = 4;

// `piles` piles of the sample set's three theme parts in turn.
std::vector<TMBItemRecord> ThemeList(int piles) {
  static constexpr int32_t kThemes[] = {7000001, 7010001, 7020001};
  std::vector<TMBItemRecord> list;
  for (int i = 0; i < piles; ++i) list.push_back({10000 + i, kThemes[i % 3], kPieces});
  return list;
}

void ThemeSyncInTurns(benchmark::State& state) {
  bench_windows::WindowWorld world;
  if (!bench_client::Check(state)) return;
  TMBGlobalInventory& inventory = *TMBGameContextBinder::instance()->inventory();
  const std::vector<TMBItemRecord> single = ThemeList(1000), twice = ThemeList(2000);
  auto take = [&](const std::vector<TMBItemRecord>& list) {
    inventory.ClearItems();
    const auto start = bench_turns::Clock::now();
    const bool taken = inventory.UpdateItems(list, ItemEvent::GetItemList);
    const auto spent = bench_turns::Clock::now() - start;
    if (!taken || inventory.Themes().size() != list.size() * kPieces)
      state.SkipWithError("the list was not taken");
    return spent;
  };
  bench_turns::Clock::duration longer{};
  // In the counter's terms the shorter list is "ours" and the longer the "peer".
  bench_turns::InTurns(
      state, [&] { return take(single); },
      [&] {
        const auto spent = take(twice);
        longer += spent;
        return spent;
      });
  state.counters["double_over_single"] = state.counters["peer_over_ours"];
  state.counters.erase("peer_over_ours");
  state.counters["piece_ns"] =
      std::chrono::duration<double, std::nano>(longer).count() /
      std::max<double>(1, static_cast<double>(state.iterations()) * twice.size() * kPieces);
}
BENCHMARK(ThemeSyncInTurns)->Unit(benchmark::kMillisecond);

}  // namespace
