// Parse and write of the log-in reply and of a 200-record list reply: our generated classes beside
// libprotobuf's own parse of the same bytes through a DynamicMessage built from the same schema files.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

void ParseDynamic(benchmark::State& state, const std::string& type, const std::string& bytes) {
  const google::protobuf::Message* prototype = Ref().Prototype(type);
  for (auto _ : state) {
    std::unique_ptr<google::protobuf::Message> m(prototype->New());
    bool ok = m->ParseFromString(bytes);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void ParseDynamicReused(benchmark::State& state, const std::string& type, const std::string& bytes) {
  std::unique_ptr<google::protobuf::Message> m(Ref().Prototype(type)->New());
  for (auto _ : state) {
    bool ok = m->ParseFromString(bytes);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void WriteDynamic(benchmark::State& state, const std::string& type, const std::string& bytes) {
  std::unique_ptr<google::protobuf::Message> m(Ref().Prototype(type)->New());
  m->ParseFromString(bytes);
  for (auto _ : state) {
    std::string out = m->SerializeAsString();
    benchmark::DoNotOptimize(out);
  }
}

// Writing a freshly parsed message each time, so the memoised size is computed in every round.
template <class M>
void WriteOursFresh(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = M::ParseFrom(std::string_view(bytes));
    state.ResumeTiming();
    std::string out = m->ToByteString();
    benchmark::DoNotOptimize(out);
  }
}

void BM_LoginReply_Parse_Ours(benchmark::State& s) {
  ParseOurs<M_RpyLogin>(s, LoginBytes());
}
void BM_LoginReply_Parse_LibprotobufDynamic(benchmark::State& s) {
  ParseDynamic(s, "tmb.M_RpyLogin", LoginBytes());
}
void BM_LoginReply_Parse_LibprotobufDynamicReused(benchmark::State& s) {
  ParseDynamicReused(s, "tmb.M_RpyLogin", LoginBytes());
}
void BM_LoginReply_Write_Ours(benchmark::State& s) {
  WriteOursFresh<M_RpyLogin>(s, LoginBytes());
}
void BM_LoginReply_Write_LibprotobufDynamic(benchmark::State& s) {
  WriteDynamic(s, "tmb.M_RpyLogin", LoginBytes());
}

void BM_RoomList200_Parse_Ours(benchmark::State& s) {
  ParseOurs<M_RpyGetRoomlist>(s, RoomBytes());
}
void BM_RoomList200_Parse_LibprotobufDynamic(benchmark::State& s) {
  ParseDynamic(s, "tmb.M_RpyGetRoomlist", RoomBytes());
}
void BM_RoomList200_Parse_LibprotobufDynamicReused(benchmark::State& s) {
  ParseDynamicReused(s, "tmb.M_RpyGetRoomlist", RoomBytes());
}
void BM_RoomList200_Write_Ours(benchmark::State& s) {
  WriteOursFresh<M_RpyGetRoomlist>(s, RoomBytes());
}
void BM_RoomList200_Write_LibprotobufDynamic(benchmark::State& s) {
  WriteDynamic(s, "tmb.M_RpyGetRoomlist", RoomBytes());
}

BENCHMARK(BM_LoginReply_Parse_Ours);
BENCHMARK(BM_LoginReply_Parse_LibprotobufDynamic);
BENCHMARK(BM_LoginReply_Parse_LibprotobufDynamicReused);
BENCHMARK(BM_LoginReply_Write_Ours);
BENCHMARK(BM_LoginReply_Write_LibprotobufDynamic);
BENCHMARK(BM_RoomList200_Parse_Ours);
BENCHMARK(BM_RoomList200_Parse_LibprotobufDynamic);
BENCHMARK(BM_RoomList200_Parse_LibprotobufDynamicReused);
BENCHMARK(BM_RoomList200_Write_Ours);
BENCHMARK(BM_RoomList200_Write_LibprotobufDynamic);

}  // namespace
