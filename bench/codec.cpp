// The HTTPS path's JSON codec on the log-in reply, a 200-room list and a 1,000-cat list, each comparison
// running both sides in every iteration, in turns (in_turns.h; counter `peer_over_ours`, above 1 we are
// faster). The JSON is the server's form of each message (field names as declared, 64-bit integers as
// text), and both sides must give the same bytes or the benchmark stops.
//   FromJson             a reply's text to its message's bytes, as the client reads every reply: ours the
//                        envelope in one pass (ReadEnvelope, its members and the payload's peeked members
//                        checked and kept as their text, made trees only when asked for, which this does
//                        not ask, as the peer reads none) beside simdjson's on-demand parser
//                        walking the same envelope and filling libprotobuf's message (reused) by
//                        reflection, then written; the lists also at 10 and 100 times their size
//                        (`scale`), and each with the keys of every payload object in document order and
//                        in reverse (`reversed`)
//   FromJsonTree         the same peer beside our tree way (nlohmann's parse of the envelope, then the
//                        codec's step), the way the client reads an envelope the one pass leaves
//   FromJsonLibprotobuf  a payload alone, ours in one pass (EncodeText) beside libprotobuf's
//                        JsonStringToMessage, then written
//   ToJson               message bytes to JSON text: ours (DecodeText) beside libprotobuf's parse into a
//                        reused message and MessageToJsonString
#include "net/https/codec.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/util/json_util.h>

#include "in_turns.h"
#include "net/login.tmb.h"
#include "peer/json_fill.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "sample_messages.h"

namespace {

using namespace tmb;
using namespace bench_samples;
using bench_turns::InTurns;
using bench_turns::Timed;

const ZuroveRpcCodec& Codec() {
  static auto c = ZuroveRpcCodec::FromText(std::string(ZuroveWireSchema()));
  return *c;
}

std::span<const uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Every object's members in the opposite order, at every depth.
Json Reversed(const Json& v) {
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& e : v) out.push_back(Reversed(e));
    return out;
  }
  if (!v.is_object()) return v;
  Json out = Json::object();
  std::vector<std::pair<std::string, const Json*>> members;
  for (const auto& [key, value] : v.items()) members.emplace_back(key, &value);
  for (auto it = members.rbegin(); it != members.rend(); ++it) out[it->first] = Reversed(*it->second);
  return out;
}

// The server's JSON of the message, with room after it as a reply body read from the network has; with
// `reversed` its keys in the opposite order to the declared one, which a writer may give them in.
std::string JsonOf(int32_t tag, const std::string& bytes, bool reversed = false) {
  std::string text = Codec().DecodeText(tag, Span(bytes));
  if (reversed) text = Reversed(Json::parse(text)).dump();
  text.reserve(text.size() + 64);
  return text;
}

google::protobuf::util::JsonPrintOptions PrintOptions() {
  google::protobuf::util::JsonPrintOptions o;
  o.preserve_proto_field_names = true;
  return o;
}

// Keys in another order give the fields in that order: such bytes must read back as the same message.
template <class P>
bool SameMessage(const std::vector<uint8_t>& ours, const std::string& bytes, bool reordered) {
  if (!reordered) return std::string(ours.begin(), ours.end()) == bytes;
  P back;
  return back.ParseFromArray(ours.data(), static_cast<int>(ours.size())) && back.SerializeAsString() == bytes;
}

// A reply carrying the message's JSON, as the server writes one; with room after it, as a body read from
// the network has.
std::string EnvelopeOf(const std::string& name, const std::string& payload) {
  std::string text =
      R"({"version":1,"request_id":"r-1","messages":[{"type":")" + name + R"(","payload":)" + payload + "}]}";
  text.reserve(text.size() + 64);
  return text;
}

// The payload members the session peeks at in every reply.
constexpr std::string_view kPeeked[] = {"result", "last", "kakaoid", "msgstr"};

// The reply read as the client reads it, in one pass or (`tree`) as a tree: the message's bytes.
std::vector<uint8_t> ReadReply(const std::string& name, const std::string& text, bool tree) {
  if (tree) {
    const Json doc = Json::parse(text);
    const Json& m = doc.at("messages").at(0);
    return Codec().Encode(m.at("type").get_ref<const std::string&>(), m.at("payload"));
  }
  ZuroveRpcCodec::Envelope envelope;
  if (!Codec().ReadEnvelope(text, "messages", false, kPeeked, envelope) || envelope.Messages.size() != 1 ||
      envelope.Messages[0].Type != name)
    return {};
  return std::move(envelope.Messages[0].Bytes);
}

template <class P>
void FromJson(benchmark::State& state, int32_t tag, const std::string& bytes, int per_turn, bool tree,
              bool reversed = false) {
  const std::string& name = Codec().MessageName(tag);
  const std::string json = EnvelopeOf(name, JsonOf(tag, bytes, reversed));
  P peer;
  if (!SameMessage<P>(ReadReply(name, json, tree), bytes, reversed) ||
      !bench_peer::FillFromEnvelope(json, name, peer) || peer.SerializeAsString() != bytes) {
    state.SkipWithError("the two sides give other bytes");
    return;
  }
  InTurns(
      state,
      [&] {
        return Timed(per_turn, [&] {
          auto out = ReadReply(name, json, tree);
          benchmark::DoNotOptimize(out);
        });
      },
      [&] {
        return Timed(per_turn, [&] {
          bool ok = bench_peer::FillFromEnvelope(json, name, peer);
          std::string out = peer.SerializeAsString();
          benchmark::DoNotOptimize(ok);
          benchmark::DoNotOptimize(out);
        });
      });
  state.counters["json_bytes"] = static_cast<double>(json.size());
  state.SetLabel(std::string("peer on-demand kernel: ") + std::string(bench_peer::OnDemandKernel()));
}

template <class P>
void FromJsonLibprotobuf(benchmark::State& state, int32_t tag, const std::string& bytes, int per_turn) {
  const std::string& name = Codec().MessageName(tag);
  const std::string json = JsonOf(tag, bytes);
  P peer;
  if (!google::protobuf::util::JsonStringToMessage(json, &peer).ok() || peer.SerializeAsString() != bytes) {
    state.SkipWithError("libprotobuf reads other bytes");
    return;
  }
  InTurns(
      state,
      [&] {
        return Timed(per_turn, [&] {
          auto out = Codec().EncodeText(name, json);
          benchmark::DoNotOptimize(out);
        });
      },
      [&] {
        return Timed(per_turn, [&] {
          auto status = google::protobuf::util::JsonStringToMessage(json, &peer);
          std::string out = peer.SerializeAsString();
          benchmark::DoNotOptimize(status);
          benchmark::DoNotOptimize(out);
        });
      });
}

template <class P>
void ToJson(benchmark::State& state, int32_t tag, const std::string& bytes, int per_turn) {
  P peer;
  InTurns(
      state,
      [&] {
        return Timed(per_turn, [&] {
          std::string json = Codec().DecodeText(tag, Span(bytes));
          benchmark::DoNotOptimize(json);
        });
      },
      [&] {
        return Timed(per_turn, [&] {
          peer.ParseFromString(bytes);
          std::string json;
          auto status = google::protobuf::util::MessageToJsonString(peer, &json, PrintOptions());
          benchmark::DoNotOptimize(status);
          benchmark::DoNotOptimize(json);
        });
      });
}

// The arguments: the list's size as a multiple of the benchmark's (200 rooms, 1,000 cats), and 1 for the
// keys in reverse order.
int Scale(const benchmark::State& s) {
  return static_cast<int>(s.range(0));
}
bool ReverseKeys(const benchmark::State& s) {
  return s.range(1) != 0;
}
void Shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"scale", "reversed"});
  for (int scale : {1, 10, 100})
    for (int reversed : {0, 1}) b->Args({scale, reversed});
}

void BM_LoginReply_FromJson(benchmark::State& s) {
  FromJson<tmb_pb::M_RpyLogin>(s, 501, LoginBytes(), 16, false, s.range(0) != 0);
}
void BM_RoomList_FromJson(benchmark::State& s) {
  FromJson<tmb_pb::M_RpyGetRoomlist>(s, 522, RoomBytes(Scale(s)), 1, false, ReverseKeys(s));
}
void BM_CatList_FromJson(benchmark::State& s) {
  FromJson<tmb_pb::M_RpyGetCatlist>(s, 542, CatBytes(Scale(s)), 1, false, ReverseKeys(s));
}
void BM_LoginReply_FromJsonTree(benchmark::State& s) {
  FromJson<tmb_pb::M_RpyLogin>(s, 501, LoginBytes(), 16, true);
}
void BM_RoomList200_FromJsonTree(benchmark::State& s) {
  FromJson<tmb_pb::M_RpyGetRoomlist>(s, 522, RoomBytes(), 1, true);
}
void BM_CatList1000_FromJsonTree(benchmark::State& s) {
  FromJson<tmb_pb::M_RpyGetCatlist>(s, 542, CatBytes(), 1, true);
}
void BM_LoginReply_FromJsonLibprotobuf(benchmark::State& s) {
  FromJsonLibprotobuf<tmb_pb::M_RpyLogin>(s, 501, LoginBytes(), 16);
}
void BM_RoomList200_FromJsonLibprotobuf(benchmark::State& s) {
  FromJsonLibprotobuf<tmb_pb::M_RpyGetRoomlist>(s, 522, RoomBytes(), 1);
}
void BM_CatList1000_FromJsonLibprotobuf(benchmark::State& s) {
  FromJsonLibprotobuf<tmb_pb::M_RpyGetCatlist>(s, 542, CatBytes(), 1);
}
void BM_LoginReply_ToJson(benchmark::State& s) {
  ToJson<tmb_pb::M_RpyLogin>(s, 501, LoginBytes(), 16);
}
void BM_RoomList200_ToJson(benchmark::State& s) {
  ToJson<tmb_pb::M_RpyGetRoomlist>(s, 522, RoomBytes(), 1);
}
void BM_CatList1000_ToJson(benchmark::State& s) {
  ToJson<tmb_pb::M_RpyGetCatlist>(s, 542, CatBytes(), 1);
}

BENCHMARK(BM_LoginReply_FromJson)->ArgName("reversed")->Arg(0)->Arg(1);
BENCHMARK(BM_RoomList_FromJson)->Apply(Shapes);
BENCHMARK(BM_CatList_FromJson)->Apply(Shapes);
BENCHMARK(BM_LoginReply_FromJsonTree);
BENCHMARK(BM_RoomList200_FromJsonTree);
BENCHMARK(BM_CatList1000_FromJsonTree);
BENCHMARK(BM_LoginReply_FromJsonLibprotobuf);
BENCHMARK(BM_RoomList200_FromJsonLibprotobuf);
BENCHMARK(BM_CatList1000_FromJsonLibprotobuf);
BENCHMARK(BM_LoginReply_ToJson);
BENCHMARK(BM_RoomList200_ToJson);
BENCHMARK(BM_CatList1000_ToJson);

}  // namespace
