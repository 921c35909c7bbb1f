// The profile-picture cache under a stream of 10,000 distinct addresses, as a long session of friend
// lists, searches and visits brings them: each address is shown once (a miss, then the picture put),
// while a working set of the last 20 is shown again between them (hits). The cache must stay within its
// bounds of count and bytes the whole way. Beside it, in turns, the same stream into the unbounded map
// the loader used to keep, which holds every picture ever shown.
// Counters: `peer_over_ours` (the map's time over the cache's), `held_max` and `held_mib_max` (the most
// the cache held at any point: at most 200 pictures and 48 MiB), `peer_held` and `peer_mib` (what the
// map held at the end), `hits` (the share of the working set's shows the cache answered: 1).
#include "core/picture_cache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/in_turns.h"
#include "core/global_util.h"
#include "engine/resources.h"

namespace {

using namespace tmb;

constexpr int kAddresses = 10000;
constexpr int kWorkingSet = 20;

// The pictures' addresses and sizes: thumbnails and large pictures, as the servers give them.
struct Stream {
  std::vector<std::string> urls;
  std::vector<std::shared_ptr<engine::Texture>> pictures;
  Stream() {
    for (int i = 0; i < kAddresses; ++i) {
      urls.push_back("https://pictures.example/profile/" + std::to_string(100000 + i) + "_" +
                     std::to_string(i % 7) + (i % 3 == 0 ? "_large.png" : ".png"));
      const int side = i % 3 == 0 ? 512 : 128;
      pictures.push_back(std::make_shared<engine::Texture>(side, side));
    }
  }
};

struct Seen {
  size_t heldMax = 0, bytesMax = 0, hits = 0, shows = 0;
};

void PictureCacheUnderDistinctAddresses(benchmark::State& state) {
  static const Stream stream;
  Seen seen;
  size_t peerHeld = 0, peerBytes = 0;
  bench_turns::InTurns(
      state,
      [&] {
        TMBProfilePictureCache cache(TMBGlobalUtil::MaxCachedProfileImages,
                                     TMBGlobalUtil::MaxCachedProfileImageBytes);
        const auto start = bench_turns::Clock::now();
        for (int i = 0; i < kAddresses; ++i) {
          if (!cache.Find(stream.urls[i])) cache.Put(stream.urls[i], stream.pictures[i]);
          for (int back = 1; back <= kWorkingSet && back <= i; back += 4) {
            ++seen.shows;
            seen.hits += cache.Find(stream.urls[i - back]) ? 1 : 0;
          }
          seen.heldMax = std::max(seen.heldMax, cache.Count());
          seen.bytesMax = std::max(seen.bytesMax, cache.Bytes());
        }
        return bench_turns::Clock::now() - start;
      },
      [&] {
        std::map<std::string, std::shared_ptr<engine::Texture>> map;
        const auto start = bench_turns::Clock::now();
        for (int i = 0; i < kAddresses; ++i) {
          if (map.find(stream.urls[i]) == map.end()) map.emplace(stream.urls[i], stream.pictures[i]);
          for (int back = 1; back <= kWorkingSet && back <= i; back += 4)
            benchmark::DoNotOptimize(map.find(stream.urls[i - back]));
        }
        const auto took = bench_turns::Clock::now() - start;
        peerHeld = map.size();
        peerBytes = 0;
        for (const auto& [url, picture] : map) peerBytes += TMBProfilePictureCache::BytesOf(*picture);
        return took;
      });
  constexpr double kMiB = 1 << 20;
  state.counters["held_max"] = static_cast<double>(seen.heldMax);
  state.counters["held_mib_max"] = static_cast<double>(seen.bytesMax) / kMiB;
  state.counters["peer_held"] = static_cast<double>(peerHeld);
  state.counters["peer_mib"] = static_cast<double>(peerBytes) / kMiB;
  state.counters["hits"] = seen.shows ? static_cast<double>(seen.hits) / static_cast<double>(seen.shows) : 0;
  if (seen.heldMax > TMBGlobalUtil::MaxCachedProfileImages ||
      seen.bytesMax > TMBGlobalUtil::MaxCachedProfileImageBytes)
    state.SkipWithError("the cache grew past its bound");
}
BENCHMARK(PictureCacheUnderDistinctAddresses)->Unit(benchmark::kMillisecond);

}  // namespace
