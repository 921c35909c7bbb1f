// Parse and write of the log-in reply and of a 200-record list reply: our generated classes beside the
// classes libprotobuf's protoc generates from the same schema files, on the same bytes.
//   fresh   a new message per parse on both sides
//   reused  one message parsed into again and again on both sides (our builder, their message)
//   write   both sides write messages parsed beforehand, a batch at a time (256 log-in replies, 4
//           lists) with the timer paused while the batch is parsed, so neither side writes a message
//           whose size it already knows; each batch is parsed into new messages on both sides, so
//           neither writes from memory its last batch already warmed
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

}  // namespace
