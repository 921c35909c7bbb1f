// Parse and write of the log-in reply, a 200-record list reply and a 1,000-cat list (records holding texts
// and lists of records; `FullCatList` the same with every field of every cat set), the lists also at 10
// and 100 times those sizes (`scale`): our generated
// classes beside the classes libprotobuf's protoc generates from the same schema files, on the same bytes.
//   fresh   a new message per parse on both sides
//   reused  one message parsed into again and again on both sides (our builder, their message)
//   write   both sides write messages parsed beforehand, a batch at a time (256 log-in replies, 4
//           room lists at the smallest size, else one list) with the timer paused while the batch is parsed,
//           so neither side writes a message whose size it already knows; each batch is parsed into new
//           messages on both sides, so neither writes from memory its last batch already warmed
//   arena   fresh on our side; the peer's messages made on one libprotobuf arena, reset after each parse
// The log-in reply and room list rows are measured twice: as two benchmarks, ours and the peer's, and as
// one (`InTurns`, in_turns.h) that runs both sides in every iteration, in turns, each timed alone around
// its own work, so that a busy machine slows both alike; its counter `peer_over_ours` is the peer's time
// over ours (above 1 we are faster). The cat list, the larger lists and the arena rows are measured in
// turns only.
#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "in_turns.h"
#include "sample_messages.h"

namespace {

using namespace tmb;
using namespace bench_samples;

template <class M>
void ParseOurs(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto m = M::ParseFrom(std::string_view(bytes));
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

template <class M>
void ParseOursReused(benchmark::State& state, const std::string& bytes) {
  typename M::Builder builder;
  for (auto _ : state) {
    builder.Clear();
    builder.MergeFrom(std::string_view(bytes));
    benchmark::DoNotOptimize(builder);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

template <class P>
void ParsePeer(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    P m;
    bool ok = m.ParseFromString(bytes);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

template <class P>
void ParsePeerReused(benchmark::State& state, const std::string& bytes) {
  P m;
  for (auto _ : state) {
    bool ok = m.ParseFromString(bytes);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

template <class M, int kBatch>
void WriteOurs(benchmark::State& state, const std::string& bytes) {
  std::vector<MsgPtr<M>> batch(kBatch);
  if (M::ParseFrom(std::string_view(bytes))->ToByteString() != bytes) {
    state.SkipWithError("our classes write other bytes");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& m : batch) m = M::ParseFrom(std::string_view(bytes));
    state.ResumeTiming();
    for (const auto& m : batch) {
      std::string out = m->ToByteString();
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBatch * bytes.size()));
}

template <class P, int kBatch>
void WritePeer(benchmark::State& state, const std::string& bytes) {
  std::vector<P> batch(kBatch);
  // Both sides must agree on the bytes, or the comparison says nothing.
  if (P probe; !probe.ParseFromString(bytes) || probe.SerializeAsString() != bytes) {
    state.SkipWithError("libprotobuf's classes write other bytes");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& m : batch) {
      m = P();
      m.ParseFromString(bytes);
    }
    state.ResumeTiming();
    for (const auto& m : batch) {
      std::string out = m.SerializeAsString();
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBatch * bytes.size()));
}

using bench_turns::Clock;
using bench_turns::InTurns;

template <class M, class P>
void ParseInTurns(benchmark::State& state, const std::string& bytes, int per_turn) {
  InTurns(
      state,
      [&] {
        const auto start = Clock::now();
        for (int i = 0; i < per_turn; ++i) {
          auto m = M::ParseFrom(std::string_view(bytes));
          benchmark::DoNotOptimize(m);
        }
        return Clock::now() - start;
      },
      [&] {
        const auto start = Clock::now();
        for (int i = 0; i < per_turn; ++i) {
          P m;
          bool ok = m.ParseFromString(bytes);
          benchmark::DoNotOptimize(ok);
          benchmark::DoNotOptimize(m);
        }
        return Clock::now() - start;
      });
}

template <class M, class P>
void ParseReusedInTurns(benchmark::State& state, const std::string& bytes, int per_turn) {
  typename M::Builder builder;
  P message;
  InTurns(
      state,
      [&] {
        const auto start = Clock::now();
        for (int i = 0; i < per_turn; ++i) {
          builder.Clear();
          builder.MergeFrom(std::string_view(bytes));
          benchmark::DoNotOptimize(builder);
        }
        return Clock::now() - start;
      },
      [&] {
        const auto start = Clock::now();
        for (int i = 0; i < per_turn; ++i) {
          bool ok = message.ParseFromString(bytes);
          benchmark::DoNotOptimize(ok);
          benchmark::DoNotOptimize(message);
        }
        return Clock::now() - start;
      });
}

template <class M, class P>
void ParseArenaInTurns(benchmark::State& state, const std::string& bytes, int per_turn) {
  google::protobuf::Arena arena;
  InTurns(
      state,
      [&] {
        const auto start = Clock::now();
        for (int i = 0; i < per_turn; ++i) {
          auto m = M::ParseFrom(std::string_view(bytes));
          benchmark::DoNotOptimize(m);
        }
        return Clock::now() - start;
      },
      [&] {
        const auto start = Clock::now();
        for (int i = 0; i < per_turn; ++i) {
          P* m = google::protobuf::Arena::CreateMessage<P>(&arena);
          bool ok = m->ParseFromString(bytes);
          benchmark::DoNotOptimize(ok);
          benchmark::DoNotOptimize(m);
          arena.Reset();
        }
        return Clock::now() - start;
      });
}

// Each turn parses a new batch untimed, as the write benchmarks above do, then times its writing.
template <class M, class P>
void WriteInTurns(benchmark::State& state, const std::string& bytes, int batch) {
  std::vector<MsgPtr<M>> ours(static_cast<size_t>(batch));
  std::vector<P> peers(static_cast<size_t>(batch));
  if (P probe; M::ParseFrom(std::string_view(bytes))->ToByteString() != bytes ||
               !probe.ParseFromString(bytes) || probe.SerializeAsString() != bytes) {
    state.SkipWithError("the two sides write other bytes");
    return;
  }
  InTurns(
      state,
      [&] {
        for (auto& m : ours) m = M::ParseFrom(std::string_view(bytes));
        const auto start = Clock::now();
        for (const auto& m : ours) {
          std::string out = m->ToByteString();
          benchmark::DoNotOptimize(out);
        }
        return Clock::now() - start;
      },
      [&] {
        for (auto& m : peers) {
          m = P();
          m.ParseFromString(bytes);
        }
        const auto start = Clock::now();
        for (const auto& m : peers) {
          std::string out = m.SerializeAsString();
          benchmark::DoNotOptimize(out);
        }
        return Clock::now() - start;
      });
}

void BM_LoginReply_Parse_InTurns(benchmark::State& s) {
  ParseInTurns<M_RpyLogin, tmb_pb::M_RpyLogin>(s, LoginBytes(), 32);
}
void BM_LoginReply_ParseReused_InTurns(benchmark::State& s) {
  ParseReusedInTurns<M_RpyLogin, tmb_pb::M_RpyLogin>(s, LoginBytes(), 32);
}
void BM_LoginReply_Write_InTurns(benchmark::State& s) {
  WriteInTurns<M_RpyLogin, tmb_pb::M_RpyLogin>(s, LoginBytes(), 256);
}
void BM_LoginReply_ParseArena_InTurns(benchmark::State& s) {
  ParseArenaInTurns<M_RpyLogin, tmb_pb::M_RpyLogin>(s, LoginBytes(), 32);
}

// The lists at `scale` (the benchmark's argument) times their size: 200 rooms and 1,000 cats at 1. The
// smallest take two parses a turn (four writes for the rooms), so that a turn is not all clock.
int Scale(const benchmark::State& s) {
  return static_cast<int>(s.range(0));
}
void Scales(benchmark::internal::Benchmark* b) {
  b->ArgName("scale")->Arg(1)->Arg(10)->Arg(100);
}
void BM_RoomList_Parse_InTurns(benchmark::State& s) {
  ParseInTurns<M_RpyGetRoomlist, tmb_pb::M_RpyGetRoomlist>(s, RoomBytes(Scale(s)), Scale(s) == 1 ? 2 : 1);
}
void BM_RoomList_ParseReused_InTurns(benchmark::State& s) {
  ParseReusedInTurns<M_RpyGetRoomlist, tmb_pb::M_RpyGetRoomlist>(s, RoomBytes(Scale(s)),
                                                                 Scale(s) == 1 ? 2 : 1);
}
void BM_RoomList_Write_InTurns(benchmark::State& s) {
  WriteInTurns<M_RpyGetRoomlist, tmb_pb::M_RpyGetRoomlist>(s, RoomBytes(Scale(s)), Scale(s) == 1 ? 4 : 1);
}
void BM_RoomList_ParseArena_InTurns(benchmark::State& s) {
  ParseArenaInTurns<M_RpyGetRoomlist, tmb_pb::M_RpyGetRoomlist>(s, RoomBytes(Scale(s)),
                                                                Scale(s) == 1 ? 2 : 1);
}
void BM_CatList_Parse_InTurns(benchmark::State& s) {
  ParseInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, CatBytes(Scale(s)), 1);
}
void BM_CatList_ParseReused_InTurns(benchmark::State& s) {
  ParseReusedInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, CatBytes(Scale(s)), 1);
}
void BM_CatList_Write_InTurns(benchmark::State& s) {
  WriteInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, CatBytes(Scale(s)), 1);
}
void BM_CatList_ParseArena_InTurns(benchmark::State& s) {
  ParseArenaInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, CatBytes(Scale(s)), 1);
}
// Every field of every cat set (sample_messages.h's FullCatList).
void BM_FullCatList_Parse_InTurns(benchmark::State& s) {
  ParseInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, FullCatBytes(Scale(s)), 1);
}
void BM_FullCatList_ParseReused_InTurns(benchmark::State& s) {
  ParseReusedInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, FullCatBytes(Scale(s)), 1);
}
void BM_FullCatList_Write_InTurns(benchmark::State& s) {
  WriteInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, FullCatBytes(Scale(s)), 1);
}
// A list made by its builders, as a server makes its reply, written: each turn makes a new list
// untimed on both sides (ours through its builders, libprotobuf's through its setters), then times its
// write.
void BM_FullCatList_WriteBuilt_InTurns(benchmark::State& s) {
  const int count = kCats * Scale(s);
  if (FullCatList(count)->ToByteString() != PeerFullCatList(count).SerializeAsString()) {
    s.SkipWithError("the two sides write other bytes");
    return;
  }
  MsgPtr<M_RpyGetCatlist> ours;
  tmb_pb::M_RpyGetCatlist peer;
  InTurns(
      s,
      [&] {
        ours = FullCatList(count);
        const auto start = Clock::now();
        std::string out = ours->ToByteString();
        benchmark::DoNotOptimize(out);
        return Clock::now() - start;
      },
      [&] {
        peer = PeerFullCatList(count);
        const auto start = Clock::now();
        std::string out = peer.SerializeAsString();
        benchmark::DoNotOptimize(out);
        return Clock::now() - start;
      });
}
void BM_FullCatList_ParseArena_InTurns(benchmark::State& s) {
  ParseArenaInTurns<M_RpyGetCatlist, tmb_pb::M_RpyGetCatlist>(s, FullCatBytes(Scale(s)), 1);
}

void BM_LoginReply_Parse_Ours(benchmark::State& s) {
  ParseOurs<M_RpyLogin>(s, LoginBytes());
}
void BM_LoginReply_Parse_Libprotobuf(benchmark::State& s) {
  ParsePeer<tmb_pb::M_RpyLogin>(s, LoginBytes());
}
void BM_LoginReply_ParseReused_Ours(benchmark::State& s) {
  ParseOursReused<M_RpyLogin>(s, LoginBytes());
}
void BM_LoginReply_ParseReused_Libprotobuf(benchmark::State& s) {
  ParsePeerReused<tmb_pb::M_RpyLogin>(s, LoginBytes());
}
void BM_LoginReply_Write_Ours(benchmark::State& s) {
  WriteOurs<M_RpyLogin, 256>(s, LoginBytes());
}
void BM_LoginReply_Write_Libprotobuf(benchmark::State& s) {
  WritePeer<tmb_pb::M_RpyLogin, 256>(s, LoginBytes());
}

void BM_RoomList200_Parse_Ours(benchmark::State& s) {
  ParseOurs<M_RpyGetRoomlist>(s, RoomBytes());
}
void BM_RoomList200_Parse_Libprotobuf(benchmark::State& s) {
  ParsePeer<tmb_pb::M_RpyGetRoomlist>(s, RoomBytes());
}
void BM_RoomList200_ParseReused_Ours(benchmark::State& s) {
  ParseOursReused<M_RpyGetRoomlist>(s, RoomBytes());
}
void BM_RoomList200_ParseReused_Libprotobuf(benchmark::State& s) {
  ParsePeerReused<tmb_pb::M_RpyGetRoomlist>(s, RoomBytes());
}
void BM_RoomList200_Write_Ours(benchmark::State& s) {
  WriteOurs<M_RpyGetRoomlist, 4>(s, RoomBytes());
}
void BM_RoomList200_Write_Libprotobuf(benchmark::State& s) {
  WritePeer<tmb_pb::M_RpyGetRoomlist, 4>(s, RoomBytes());
}

BENCHMARK(BM_LoginReply_Parse_Ours);
BENCHMARK(BM_LoginReply_Parse_Libprotobuf);
BENCHMARK(BM_LoginReply_ParseReused_Ours);
BENCHMARK(BM_LoginReply_ParseReused_Libprotobuf);
BENCHMARK(BM_LoginReply_Write_Ours);
BENCHMARK(BM_LoginReply_Write_Libprotobuf);
BENCHMARK(BM_RoomList200_Parse_Ours);
BENCHMARK(BM_RoomList200_Parse_Libprotobuf);
BENCHMARK(BM_RoomList200_ParseReused_Ours);
BENCHMARK(BM_RoomList200_ParseReused_Libprotobuf);
BENCHMARK(BM_RoomList200_Write_Ours);
BENCHMARK(BM_RoomList200_Write_Libprotobuf);
BENCHMARK(BM_LoginReply_Parse_InTurns);
BENCHMARK(BM_LoginReply_ParseReused_InTurns);
BENCHMARK(BM_LoginReply_Write_InTurns);
BENCHMARK(BM_LoginReply_ParseArena_InTurns);
BENCHMARK(BM_RoomList_Parse_InTurns)->Apply(Scales);
BENCHMARK(BM_RoomList_ParseReused_InTurns)->Apply(Scales);
BENCHMARK(BM_RoomList_Write_InTurns)->Apply(Scales);
BENCHMARK(BM_RoomList_ParseArena_InTurns)->Apply(Scales);
BENCHMARK(BM_CatList_Parse_InTurns)->Apply(Scales);
BENCHMARK(BM_CatList_ParseReused_InTurns)->Apply(Scales);
BENCHMARK(BM_CatList_Write_InTurns)->Apply(Scales);
BENCHMARK(BM_CatList_ParseArena_InTurns)->Apply(Scales);
BENCHMARK(BM_FullCatList_Parse_InTurns)->Apply(Scales);
BENCHMARK(BM_FullCatList_ParseReused_InTurns)->Apply(Scales);
BENCHMARK(BM_FullCatList_Write_InTurns)->Apply(Scales);
BENCHMARK(BM_FullCatList_ParseArena_InTurns)->Apply(Scales);
BENCHMARK(BM_FullCatList_WriteBuilt_InTurns)->Apply(Scales);

}  // namespace
