// The memory a parsed list holds: the room list, the cat list and the cat list with every field set, at
// 1, 10 and 100 times their sizes (as bench_messages reads them), each parsed into a new message on our
// side and on libprotobuf's (plain, and on an arena), one after the other in one process. What a side
// holds is every block the heap gave it for the list and kept, at the heap's own size for it (what
// `malloc_usable_size` says and the heap's word before it); of ours, the chunks its records are carved
// from count whole, however full. Counters: `ours_per_record` and `peer_per_record` (bytes a record),
// `arena_per_record`, `ours_MiB`, `peer_MiB`, and `peer_over_ours` (above 1 we hold less).
//
// The program counts every allocation through its own operator new, which the timed benchmarks
// (bench_messages) do not pay.
#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "house.pb.h"
#include "sample_messages.h"

namespace {

// Bytes the heap holds for live blocks, and of them the blocks the size of our message chunks.
std::atomic<long> heldBytes{0};
std::atomic<long> chunkBlocks{0};
constexpr size_t kChunkBytes = 32u << 10;  // net/message.cpp's chunks of message blocks
constexpr long kHeapWord = sizeof(size_t);

void* Take(size_t size, size_t alignment) {
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size == 0 ? 1 : size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  heldBytes.fetch_add(static_cast<long>(malloc_usable_size(p)) + kHeapWord, std::memory_order_relaxed);
  if (size == kChunkBytes) chunkBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void Give(void* p) noexcept {
  if (p == nullptr) return;
  const size_t usable = malloc_usable_size(p);
  heldBytes.fetch_sub(static_cast<long>(usable) + kHeapWord, std::memory_order_relaxed);
  // A chunk's block is the only one of its usable size that was asked for at exactly its size.
  if (usable >= kChunkBytes && usable < kChunkBytes + 32) chunkBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(size_t size) {
  return Take(size, 0);
}
void* operator new[](size_t size) {
  return Take(size, 0);
}
void* operator new(size_t size, std::align_val_t a) {
  return Take(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a) {
  return Take(size, static_cast<size_t>(a));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Take(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Take(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  Give(p);
}
void operator delete[](void* p) noexcept {
  Give(p);
}
void operator delete(void* p, size_t) noexcept {
  Give(p);
}
void operator delete[](void* p, size_t) noexcept {
  Give(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  Give(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  Give(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  Give(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  Give(p);
}

namespace {

using namespace tmb;
using namespace bench_samples;

// What our side holds while `list` stands: the heap's blocks other than chunks, and the chunks the
// list's records took, whole (those kept from earlier lists as well as those the heap gave).
struct OursHeld {
  long heap = heldBytes.load();
  long chunkBlocksBefore = chunkBlocks.load();
  size_t chunksBefore = internal::MessageChunksInUse();
  long Now() const {
    const long heapChunks = chunkBlocks.load() - chunkBlocksBefore;
    const long chunks = static_cast<long>(internal::MessageChunksInUse()) - static_cast<long>(chunksBefore);
    const long chunkBytes = static_cast<long>(kChunkBytes) + kHeapWord;
    return heldBytes.load() - heap - heapChunks * chunkBytes + chunks * chunkBytes;
  }
};

template <class M, class P>
void HeldByAParsedList(benchmark::State& state, const std::string& bytes, int records) {
  long ours = 0, peer = 0, arena = 0;
  for (auto _ : state) {
    {
      const OursHeld before;
      MsgPtr<M> m = M::ParseFrom(std::string_view(bytes));
      ours = before.Now();
      benchmark::DoNotOptimize(m);
    }
    {
      const long before = heldBytes.load();
      auto* m = new P;
      if (!m->ParseFromString(bytes)) state.SkipWithError("libprotobuf's classes did not parse the list");
      peer = heldBytes.load() - before;
      delete m;
    }
    {
      const long before = heldBytes.load();
      google::protobuf::Arena on;
      P* m = google::protobuf::Arena::CreateMessage<P>(&on);
      if (!m->ParseFromString(bytes)) state.SkipWithError("libprotobuf's classes did not parse the list");
      arena = heldBytes.load() - before;
    }
  }
  state.counters["ours_per_record"] = static_cast<double>(ours) / records;
  state.counters["peer_per_record"] = static_cast<double>(peer) / records;
  state.counters["arena_per_record"] = static_cast<double>(arena) / records;
  state.counters["ours_MiB"] = static_cast<double>(ours) / (1 << 20);
  state.counters["peer_MiB"] = static_cast<double>(peer) / (1 << 20);
  state.counters["peer_over_ours"] = static_cast<double>(peer) / std::max(1.0, static_cast<double>(ours));
}

int Scale(const benchmark::State& s) {
  return static_cast<int>(s.range(0));
}
void Scales(benchmark::internal::Benchmark* b) {
  b->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1);
}
void BM_RoomList_Held(benchmark::State& s) {
  HeldByAParsedList<M_RpyGetRoomlist, tmb_pb::M_RpyGetRoomlist>(s, RoomBytes(Scale(s)), kRooms * Scale(s));
}
void BM_CatList_Held(benchmark::State& s) {
  HeldByAParsedList<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, CatBytes(Scale(s)), kCats * Scale(s));
}
void BM_FullCatList_Held(benchmark::State& s) {
  HeldByAParsedList<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, FullCatBytes(Scale(s)), kCats * Scale(s));
}
BENCHMARK(BM_RoomList_Held)->Apply(Scales);
BENCHMARK(BM_CatList_Held)->Apply(Scales);
BENCHMARK(BM_FullCatList_Held)->Apply(Scales);

}  // namespace
