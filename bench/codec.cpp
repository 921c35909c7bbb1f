// The HTTPS path's JSON codec on the log-in reply and a 200-record list reply, beside libprotobuf's
// own JSON conversion (field names preserved) on the classes protoc generates from the same schema
// files. Decode: message bytes to JSON text; encode: JSON text to message bytes.
#include "net/https/codec.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/util/json_util.h>

#include "net/login.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "sample_messages.h"

namespace {

using namespace tmb;
using namespace bench_samples;

const ZuroveRpcCodec& Codec() {
  static auto c = ZuroveRpcCodec::FromText(std::string(ZuroveWireSchema()));
  return *c;
}

std::span<const uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

void DecodeOurs(benchmark::State& state, int32_t tag, const std::string& bytes) {
  for (auto _ : state) {
    std::string json = Codec().DecodeText(tag, Span(bytes));
    benchmark::DoNotOptimize(json);
  }
}

void EncodeOurs(benchmark::State& state, int32_t tag, const std::string& bytes) {
  const std::string name = Codec().MessageName(tag);
  const std::string json = Codec().Decode(tag, Span(bytes)).dump();
  for (auto _ : state) {
    auto out = Codec().Encode(name, Json::parse(json));
    benchmark::DoNotOptimize(out);
  }
}

google::protobuf::util::JsonPrintOptions PrintOptions() {
  google::protobuf::util::JsonPrintOptions o;
  o.preserve_proto_field_names = true;
  return o;
}

// The peer reuses its message, its fastest way.
template <class P>
void DecodeLibprotobuf(benchmark::State& state, const std::string& bytes) {
  P m;
  for (auto _ : state) {
    m.ParseFromString(bytes);
    std::string json;
    auto status = google::protobuf::util::MessageToJsonString(m, &json, PrintOptions());
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(json);
  }
}

template <class P>
void EncodeLibprotobuf(benchmark::State& state, const std::string& bytes) {
  P m;
  m.ParseFromString(bytes);
  std::string json;
  (void)google::protobuf::util::MessageToJsonString(m, &json, PrintOptions());
  P target;
  for (auto _ : state) {
    auto status = google::protobuf::util::JsonStringToMessage(json, &target);
    std::string out = target.SerializeAsString();
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(out);
  }
}

void BM_LoginReply_Decode_Ours(benchmark::State& s) {
  DecodeOurs(s, 501, LoginBytes());
}
void BM_LoginReply_Decode_Libprotobuf(benchmark::State& s) {
  DecodeLibprotobuf<tmb_pb::M_RpyLogin>(s, LoginBytes());
}
void BM_LoginReply_Encode_Ours(benchmark::State& s) {
  EncodeOurs(s, 501, LoginBytes());
}
void BM_LoginReply_Encode_Libprotobuf(benchmark::State& s) {
  EncodeLibprotobuf<tmb_pb::M_RpyLogin>(s, LoginBytes());
}
void BM_RoomList200_Decode_Ours(benchmark::State& s) {
  DecodeOurs(s, 522, RoomBytes());
}
void BM_RoomList200_Decode_Libprotobuf(benchmark::State& s) {
  DecodeLibprotobuf<tmb_pb::M_RpyGetRoomlist>(s, RoomBytes());
}
void BM_RoomList200_Encode_Ours(benchmark::State& s) {
  EncodeOurs(s, 522, RoomBytes());
}
void BM_RoomList200_Encode_Libprotobuf(benchmark::State& s) {
  EncodeLibprotobuf<tmb_pb::M_RpyGetRoomlist>(s, RoomBytes());
}

BENCHMARK(BM_LoginReply_Decode_Ours);
BENCHMARK(BM_LoginReply_Decode_Libprotobuf);
BENCHMARK(BM_LoginReply_Encode_Ours);
BENCHMARK(BM_LoginReply_Encode_Libprotobuf);
BENCHMARK(BM_RoomList200_Decode_Ours);
BENCHMARK(BM_RoomList200_Decode_Libprotobuf);
BENCHMARK(BM_RoomList200_Encode_Ours);
BENCHMARK(BM_RoomList200_Encode_Libprotobuf);

}  // namespace
