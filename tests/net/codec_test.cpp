#include "net/https/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

namespace tmb {
namespace {

std::vector<uint8_t> B(std::initializer_list<int> v) {
  return {v.begin(), v.end()};
}

// Every kind once, a repeated scalar, a nested record and a self-nesting record.
const char* kSchema = R"({
  "M_Probe": {"wire_tag": 9001, "fields": [
    {"name": "d", "type": null, "protobuf_type": 1, "number": 1, "label": "optional"},
    {"name": "f", "type": null, "protobuf_type": 2, "number": 2, "label": "optional"},
    {"name": "i64", "type": null, "protobuf_type": 3, "number": 3, "label": "optional"},
    {"name": "u64", "type": null, "protobuf_type": 4, "number": 4, "label": "optional"},
    {"name": "i32", "type": null, "protobuf_type": 5, "number": 5, "label": "optional"},
    {"name": "fx64", "type": null, "protobuf_type": 6, "number": 6, "label": "optional"},
    {"name": "fx32", "type": null, "protobuf_type": 7, "number": 7, "label": "optional"},
    {"name": "b", "type": null, "protobuf_type": 8, "number": 8, "label": "optional"},
    {"name": "name", "type": null, "protobuf_type": 9, "number": 9, "label": "optional"},
    {"name": "g", "type": null, "protobuf_type": 10, "number": 10, "label": "optional"},
    {"name": "rec", "type": "Rec", "protobuf_type": 11, "number": 11, "label": "optional"},
    {"name": "raw", "type": null, "protobuf_type": 12, "number": 12, "label": "optional"},
    {"name": "u32", "type": null, "protobuf_type": 13, "number": 13, "label": "optional"},
    {"name": "e", "type": null, "protobuf_type": 14, "number": 14, "label": "optional"},
    {"name": "sf32", "type": null, "protobuf_type": 15, "number": 15, "label": "optional"},
    {"name": "sf64", "type": null, "protobuf_type": 16, "number": 16, "label": "optional"},
    {"name": "s32", "type": null, "protobuf_type": 17, "number": 17, "label": "optional"},
    {"name": "s64", "type": null, "protobuf_type": 18, "number": 18, "label": "optional"},
    {"name": "list", "type": null, "protobuf_type": 5, "number": 19, "label": "repeated"},
    {"name": "recs", "type": "Rec", "protobuf_type": 11, "number": 20, "label": "repeated"}
  ]},
  "Rec": {"fields": [
    {"name": "id", "type": null, "protobuf_type": "5", "number": "1", "label": "optional"},
    {"name": "child", "type": "Rec", "protobuf_type": 11, "number": 2, "label": "optional"},
    {"name": "note", "type": null, "protobuf_type": 9, "number": 3, "label": "optional"}
  ]},
  "M_Other": {"wire_tag": "9002", "fields": []},
  "M_Keys": {"wire_tag": 9003, "fields": [
    {"name": "kakaoid", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"},
    {"name": "userinfo", "type": null, "protobuf_type": 5, "number": 2, "label": "optional"},
    {"name": "friendlist", "type": null, "protobuf_type": 5, "number": 3, "label": "optional"}
  ]}
})";

const ZuroveRpcCodec& Codec() {
  static auto c = ZuroveRpcCodec::FromText(kSchema);
  return *c;
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(Codec, KindsRoundTripThroughWireAndJson) {
  struct Case {
    const char* payload;
    std::vector<uint8_t> wire;
  };
  const Case cases[] = {
      {R"({})", {}},
      {R"({"i32":-1})", B({0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {R"({"i64":"-2"})", B({0x18, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {R"({"u64":"18446744073709551615"})",
       B({0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {R"({"fx64":"1"})", B({0x31, 1, 0, 0, 0, 0, 0, 0, 0})},
      {R"({"fx32":4294967295})", B({0x3D, 0xFF, 0xFF, 0xFF, 0xFF})},
      {R"({"b":true})", B({0x40, 0x01})},
      {R"({"name":"고양이"})", B({0x4A, 9, 0xEA, 0xB3, 0xA0, 0xEC, 0x96, 0x91, 0xEC, 0x9D, 0xB4})},
      {R"({"rec":{"id":7}})", B({0x5A, 0x02, 0x08, 0x07})},
      {R"({"raw":"AAEC"})", B({0x62, 0x03, 0x00, 0x01, 0x02})},
      {R"({"u32":300})", B({0x68, 0xAC, 0x02})},
      {R"({"e":3})", B({0x70, 0x03})},
      {R"({"sf32":-2})", B({0x7D, 0xFE, 0xFF, 0xFF, 0xFF})},
      {R"({"sf64":"-1"})", B({0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {R"({"s32":-1})", B({0x88, 0x01, 0x01})},
      {R"({"s64":"-3"})", B({0x90, 0x01, 0x05})},
      {R"({"d":0.5})", B({0x09, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F})},
      {R"({"f":1.5})", B({0x15, 0, 0, 0xC0, 0x3F})},
      {R"({"list":[1,2]})", B({0x98, 0x01, 0x01, 0x98, 0x01, 0x02})},
      {R"({"recs":[{"id":1},{}]})", B({0xA2, 0x01, 0x02, 0x08, 0x01, 0xA2, 0x01, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    Json payload = Json::parse(c.payload);
    EXPECT_EQ(Codec().Encode("M_Probe", payload), c.wire);
    EXPECT_EQ(Codec().Decode(9001, c.wire), payload);
  }
}

TEST(Codec, DecodingRules) {
  // Packed and unpacked repeated scalars read alike; a repeated single field keeps the last value.
  EXPECT_EQ(Codec().Decode(9001, B({0x9A, 0x01, 0x02, 0x01, 0x02})), Json::parse(R"({"list":[1,2]})"));
  EXPECT_EQ(Codec().Decode(9001, B({0x28, 0x01, 0x28, 0x02})), Json::parse(R"({"i32":2})"));
  // Unknown fields are skipped; keys keep their first-seen order.
  auto mixed = Codec().Decode(9001, B({0xF8, 0x3F, 0x05, 0x40, 0x00, 0x28, 0x01}));
  EXPECT_EQ(mixed.dump(), R"({"b":false,"i32":1})");
  // Any non-zero varint is true.
  EXPECT_EQ(Codec().Decode(9001, B({0x40, 0x05}))["b"], true);

  struct Bad {
    std::vector<uint8_t> wire;
    const char* error;
  };
  const Bad bad[] = {
      {B({0x00}), "Invalid protobuf field number"},
      {B({0x2D, 0, 0, 0, 0}), "Unexpected protobuf type for i32"},
      {B({0x53}), "Unexpected protobuf type for g"},  // listed field, group wire type
      {B({0xFB, 0x3F}), "Unsupported wire type 3"},   // unlisted field 1023, group wire type
      {B({0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}), "Invalid protobuf varint"},
      {B({0x4A, 0x05, 0x41}), "Truncated protobuf message"},
      {B({0x50, 0x00}), "Unsupported protobuf kind 10"},
      {B({0x4A, 0x02, 0xC0, 0xAF}), "Invalid UTF-8 in string field name"},
      {B({0x28}), "Unexpected end of protobuf data"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.error);
    EXPECT_EQ(ErrorOf([&] { Codec().Decode(9001, b.wire); }), b.error);
  }
  EXPECT_EQ(ErrorOf([] { Codec().Decode(1, {}); }), "Unknown message tag 1");
}

// The text written straight from the bytes is the tree's text, byte for byte, and fails as the tree
// does: on the forms every writer sends and on the odd ones (repeats, interleaved lists).
TEST(Codec, DecodeTextIsTheTreesText) {
  const std::vector<uint8_t> wires[] = {
      {},
      B({0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
      B({0x18, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
      B({0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
      B({0x31, 1, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x01}),
      B({0x4A, 9, 0xEA, 0xB3, 0xA0, 0xEC, 0x96, 0x91, 0xEC, 0x9D, 0xB4}),
      // quote, backslash, the named escapes, other control bytes, DEL
      B({0x4A, 10, '"', '\\', 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x01, 0x1F, 0x7F}),
      B({0x5A, 0x04, 0x08, 0x07, 0x12, 0x00, 0x62, 0x03, 0x00, 0x01, 0x02, 0x68, 0xAC, 0x02, 0x70, 0x03}),
      B({0x7D, 0xFE, 0xFF, 0xFF, 0xFF, 0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
      B({0x88, 0x01, 0x01, 0x90, 0x01, 0x05}),
      B({0x09, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0x15, 0, 0, 0xC0, 0x3F}),
      B({0x09, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}),                    // NaN
      B({0x09, 0, 0, 0, 0, 0, 0, 0, 0x80}),                       // -0
      B({0x09, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F}),                    // infinity
      B({0x09, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}),  // 0.1
      B({0x09, 0, 0, 0, 0, 0x65, 0xCD, 0xCD, 0x41}),              // 1e9
      B({0x09, 0, 0, 0, 0, 0, 0, 0x30, 0x44}),                    // 2^68
      B({0x15, 0xCD, 0xCC, 0xCC, 0x3D}),                          // 0.1f
      B({0x98, 0x01, 0x01, 0x98, 0x01, 0x02}),
      B({0x9A, 0x01, 0x02, 0x01, 0x02, 0x98, 0x01, 0x03}),  // packed and unpacked in one run
      B({0x9A, 0x01, 0x00, 0x28, 0x01}),                    // an empty packed run
      B({0x28, 0x01, 0x9A, 0x01, 0x00, 0x98, 0x01, 0x04}),
      B({0xA2, 0x01, 0x02, 0x08, 0x01, 0xA2, 0x01, 0x00}),
      B({0x28, 0x01, 0x28, 0x02}),                                // a single field twice
      B({0x98, 0x01, 0x01, 0x28, 0x05, 0x98, 0x01, 0x02}),        // a list interleaved
      B({0x98, 0x01, 0x01, 0xF8, 0x3F, 0x05, 0x98, 0x01, 0x02}),  // a list around an unknown field
      B({0x5A, 0x04, 0x08, 0x01, 0x08, 0x02}),                    // a repeat inside a record
      B({0x5A, 0x02, 0x08, 0x01, 0x5A, 0x02, 0x08, 0x02}),        // a record twice
      B({0xF8, 0x3F, 0x05, 0x40, 0x00, 0x28, 0x01}),
      // failures
      B({0x00}),
      B({0x2D, 0, 0, 0, 0}),
      B({0x53}),
      B({0xFB, 0x3F}),
      B({0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
      B({0x4A, 0x05, 0x41}),
      B({0x50, 0x00}),
      B({0x4A, 0x02, 0xC0, 0xAF}),
      B({0x28}),
      B({0x28, 0x01, 0x28, 0x02, 0x28}),  // irregular, then broken
  };
  for (const auto& wire : wires) {
    SCOPED_TRACE(Base64Encode(wire));
    std::string tree, treeError, text, textError;
    try {
      tree = Codec().Decode(9001, wire).dump();
    } catch (const std::exception& e) {
      treeError = typeid(e).name() + std::string(": ") + e.what();
    }
    try {
      text = Codec().DecodeText(9001, wire);
    } catch (const std::exception& e) {
      textError = typeid(e).name() + std::string(": ") + e.what();
    }
    EXPECT_EQ(text, tree);
    EXPECT_EQ(textError, treeError);
  }
}

// Records longer than a one-byte length: the length widens in place, at two levels of nesting.
TEST(Codec, LongRecordsEncode) {
  const std::string note(200, 'x');
  std::vector<uint8_t> inner{0x1A, 0xC8, 0x01};  // note, 200 bytes
  inner.insert(inner.end(), note.begin(), note.end());
  std::vector<uint8_t> outer{0x08, 0x05, 0x12, 0xCB, 0x01};  // id, then child of 203 bytes
  outer.insert(outer.end(), inner.begin(), inner.end());
  std::vector<uint8_t> wire{0xA2, 0x01, 0xD0, 0x01};  // recs, 208 bytes
  wire.insert(wire.end(), outer.begin(), outer.end());
  wire.insert(wire.end(), {0xA2, 0x01, 0x02, 0x08, 0x01});
  Json payload = Json::parse(R"({"recs":[{"id":5,"child":{"note":")" + note + R"("}},{"id":1}]})");
  EXPECT_EQ(Codec().Encode("M_Probe", payload), wire);
  EXPECT_EQ(Codec().DecodeText(9001, wire), payload.dump());
}

TEST(Codec, NestingLimitBothWays) {
  auto nested = [](int levels) {
    std::vector<uint8_t> inner;  // Rec at the deepest level: empty
    for (int i = 0; i < levels; ++i) {
      std::vector<uint8_t> outer{0x12, static_cast<uint8_t>(inner.size())};
      outer.insert(outer.end(), inner.begin(), inner.end());
      inner = outer;
    }
    std::vector<uint8_t> top{0x5A, static_cast<uint8_t>(inner.size())};
    top.insert(top.end(), inner.begin(), inner.end());
    return top;
  };
  EXPECT_NO_THROW(Codec().Decode(9001, nested(23)));  // the record at depth 24
  EXPECT_EQ(ErrorOf([&] { Codec().Decode(9001, nested(24)); }), "Protobuf nesting is too deep");
  EXPECT_EQ(Codec().DecodeText(9001, nested(23)), Codec().Decode(9001, nested(23)).dump());
  EXPECT_EQ(ErrorOf([&] { Codec().DecodeText(9001, nested(24)); }), "Protobuf nesting is too deep");

  Json deep = Json::object();
  for (int i = 0; i < 24; ++i) deep = Json{{"child", deep}};
  EXPECT_EQ(ErrorOf([&] { Codec().Encode("M_Probe", Json{{"rec", deep}}); }), "Protobuf nesting is too deep");
  Json ok = Json::object();
  for (int i = 0; i < 23; ++i) ok = Json{{"child", ok}};
  EXPECT_NO_THROW(Codec().Encode("M_Probe", Json{{"rec", ok}}));
}

TEST(Codec, EncodingRefusals) {
  struct Bad {
    const char* payload;
    const char* error;
  };
  const Bad bad[] = {
      {R"({"i64":5})", "Expected a string-encoded signed 64-bit value"},
      {R"({"i64":" 5"})", "Expected a string-encoded signed 64-bit value"},
      {R"({"u64":"+5"})", "Expected a string-encoded unsigned 64-bit value"},
      {R"({"fx64":7})", "Expected a string-encoded unsigned 64-bit value"},
      {R"({"b":1})", "Expected a JSON boolean"},
      {R"({"Name":"x"})", "Unknown field M_Probe.Name"},
      {R"({"name":null})", "Null protobuf field name"},
      {R"({"list":5})", "Expected JSON array"},
      {R"({"rec":[1]})", "Expected JSON object"},
      {R"({"g":1})", "Unsupported protobuf kind 10"},
      {R"({"raw":"###"})", "Invalid Base64 text"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.payload);
    EXPECT_EQ(ErrorOf([&] { Codec().Encode("M_Probe", Json::parse(b.payload)); }), b.error);
  }
  EXPECT_THROW(Codec().Encode("M_Probe", Json::parse(R"({"i32":2147483648})")), std::overflow_error);
  EXPECT_THROW(Codec().Encode("M_Probe", Json::parse(R"({"u32":-1})")), std::overflow_error);
  EXPECT_EQ(ErrorOf([] { Codec().Encode("Rec", Json::object()); }), "Unknown message type Rec");
  EXPECT_EQ(ErrorOf([] { Codec().Encode("M_None", Json::object()); }), "Unknown message type M_None");
  // A leading plus is a valid signed form; fractions round half to even; numeric strings are numbers.
  EXPECT_EQ(Codec().Encode("M_Probe", Json::parse(R"({"i64":"+5"})")), B({0x18, 0x05}));
  EXPECT_EQ(Codec().Encode("M_Probe", Json::parse(R"({"i32":2.5})")), B({0x28, 0x02}));
  EXPECT_EQ(Codec().Encode("M_Probe", Json::parse(R"({"i32":"3"})")), B({0x28, 0x03}));
}

// The one pass over JSON text gives the tree's bytes, and the tree's errors, on the regular forms and on
// those it leaves to the tree: keys twice, escaped keys, numbers as text, past 64 bits, with fractions.
TEST(Codec, TextEncodesAsTheTree) {
  const char* texts[] = {
      R"({})",
      R"( {"i32":-1, "i64":"-2", "u64":"18446744073709551615", "fx64":"1", "fx32":4294967295} )",
      R"({"b":true,"name":"고양이","rec":{"id":7,"child":{"note":"x"}},"raw":"AAEC","u32":300,"e":3})",
      R"({"sf32":-2,"sf64":"-1","s32":-1,"s64":"-3","d":0.5,"f":1.5,"list":[1,2],"recs":[{"id":1},{}]})",
      R"({"list":[],"recs":[]})",
      R"({"name":"\u0041\n\"\\\/\ud83d\ude00"})",
      R"({"\u006eame":"escaped key"})",
      R"({"i32":1,"i32":2})",  // the last one stands, at the first one's place
      R"({"rec":{"id":1},"b":true,"rec":{"id":2}})",
      R"({"i32":"3","d":"+2.5","f":"1e3"})",  // numbers as text
      R"({"i32":2.5,"u32":3.5,"d":1e2,"e":-0})",
      R"({"d":18446744073709551616,"f":-9223372036854775809})",  // past 64 bits
      R"({"d":1e400})",
      // more than 19 significant digits, and zeros written in other forms
      R"({"d":0.683942984792158660187318,"f":1700000000170000000.0,"i32":6552646.375101378497397})",
      R"({"d":-655264637510137849739718.5,"u32":0.00000000000000000000000000001})",
      R"({"d":0.0,"f":-0.0,"i32":0e5,"u32":-0,"e":0.000000000000000000000})",
      R"({"i32":2147483648})",
      R"({"u32":-1})",
      R"({"i64":5})",
      R"({"b":1})",
      R"({"Name":"x"})",
      R"({"name":null})",
      R"({"list":5})",
      R"({"rec":[1]})",
      R"({"recs":[{"id":1},{"id":"x"}]})",
      R"({"g":1})",
      R"({"raw":"###"})",
      R"({"name":"a)"
      "\x01"
      R"("})",                 // a control character unescaped
      R"({"name":"\ud800"})",  // a lone surrogate
      R"({"name":"\xC0\xAF"})",
      R"({"i32":1,})",
      R"({"i32":1} x)",
      R"({"i32":1}})",
      R"({"i32":1)",
      R"({"list":[1,2})",
      R"({"rec":{"id":1})",
      R"({"i32" 1})",
      R"({"i32":1 "b":true})",
      R"({"b":tru})",
      R"({"b":nul})",
      R"({"i32":01})",
      R"([1])",
      R"()",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string tree, treeError, once, onceError;
    try {
      auto bytes = Codec().Encode("M_Probe", Json::parse(text));
      tree.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
      treeError = typeid(e).name() + std::string(": ") + e.what();
    }
    try {
      auto bytes = Codec().EncodeText("M_Probe", text);
      once.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
      onceError = typeid(e).name() + std::string(": ") + e.what();
    }
    EXPECT_EQ(once, tree);
    EXPECT_EQ(onceError, treeError);
  }
  // Deep records: the limit holds in one pass too.
  std::string deep = R"({"child":{}})";
  for (int i = 0; i < 24; ++i) deep = R"({"child":)" + deep + "}";
  EXPECT_EQ(ErrorOf([&] { Codec().EncodeText("M_Probe", R"({"rec":)" + deep + "}"); }),
            "Protobuf nesting is too deep");
}

TEST(Codec, EnvelopesReadInOnePass) {
  const std::string_view peek[] = {"i32", "name"};
  ZuroveRpcCodec::Envelope envelope;
  ASSERT_TRUE(Codec().ReadEnvelope(
      R"({"id":"7","n":18446744073709551615,"m":-3,"x":{"a":[1,2.5,null,true]},"id":"8",)"
      R"("messages":[{"type":"M_Probe","payload":{"i32":5,"b":true,"name":"나비"},"extra":1},)"
      R"({"payload":{},"type":"M_Other"}]})",
      "messages", false, peek, envelope));
  EXPECT_EQ(envelope.Members.Tree().dump(),
            R"({"id":"8","n":18446744073709551615,"m":-3,"x":{"a":[1,2.5,null,true]}})");
  ASSERT_EQ(envelope.Messages.size(), 2u);
  EXPECT_EQ(envelope.Messages[0].Type, "M_Probe");
  EXPECT_EQ(envelope.Messages[0].Tag, 9001);
  EXPECT_EQ(envelope.Messages[0].Peek.Tree().dump(), R"({"i32":5,"name":"나비"})");
  EXPECT_EQ(envelope.Messages[0].Bytes,
            Codec().Encode("M_Probe", Json::parse(R"({"i32":5,"b":true,"name":"나비"})")));
  EXPECT_EQ(envelope.Messages[1].Tag, 9002);
  EXPECT_TRUE(envelope.Messages[1].Bytes.empty());

  ZuroveRpcCodec::Envelope single;
  ASSERT_TRUE(Codec().ReadEnvelope(R"({"message":{"type":"M_Other","payload":{}},"v":1})", "message", true,
                                   {}, single));
  EXPECT_EQ(single.Members.Tree().dump(), R"({"v":1})");
  ASSERT_EQ(single.Messages.size(), 1u);

  // Left to the tree: the messages twice, a type twice, an unknown or record type, a payload that is not
  // an object or does not encode, no messages, broken text.
  const char* left[] = {
      R"({"messages":[],"messages":[]})",
      R"({"messages":[{"type":"M_Probe","type":"M_Probe","payload":{}}]})",
      R"({"messages":[{"type":"M_None","payload":{}}]})",
      R"({"messages":[{"type":"Rec","payload":{}}]})",
      R"({"messages":[{"type":"M_Probe","payload":[]}]})",
      R"({"messages":[{"type":"M_Probe","payload":{"i32":"x"}}]})",
      R"({"messages":[{"type":"M_Probe"}]})",
      R"({"messages":{}})",
      R"({"other":1})",
      R"({"messages":[]} [])",
      R"([])",
  };
  for (const char* text : left) {
    SCOPED_TRACE(text);
    ZuroveRpcCodec::Envelope e;
    EXPECT_FALSE(Codec().ReadEnvelope(text, "messages", false, peek, e));
  }
}

// A reply's frames are kept until the main thread takes them: each payload's bytes hold about their own
// size, not the room the envelope's rest would have given them.
TEST(Codec, EnvelopeMessagesKeepOnlyTheirOwnRoom) {
  std::string text = R"({"messages":[)";
  for (int i = 0; i < 100; ++i)
    text += std::string(i ? "," : "") + R"({"type":"M_Probe","payload":{"i32":)" + std::to_string(i) +
            R"(,"name":"나비"}})";
  // A payload met before its type is read again on its own.
  text += R"(,{"payload":{"i32":7},"type":"M_Probe"}],"pad":")" + std::string(400000, 'x') + R"("})";
  ZuroveRpcCodec::Envelope envelope;
  ASSERT_TRUE(Codec().ReadEnvelope(text, "messages", false, {}, envelope));
  ASSERT_EQ(envelope.Messages.size(), 101u);
  for (const auto& m : envelope.Messages) {
    EXPECT_FALSE(m.Bytes.empty());
    EXPECT_LE(m.Bytes.capacity(), m.Bytes.size() + 512);
  }
  EXPECT_EQ(envelope.Messages[3].Bytes, Codec().Encode("M_Probe", Json::parse(R"({"i32":3,"name":"나비"})")));
}

// The envelope as the tree reads it (each message's type and payload looked up by name, the other members
// kept, the last of a key given twice at the first one's place), written out for comparison; "" when
// the tree refuses it.
std::string TreeEnvelope(const std::string& text, std::string_view key, bool single,
                         std::span<const std::string_view> peek) {
  try {
    const Json doc = Json::parse(text);
    const Json& envelope = ZuroveRpcCodec::Object(doc);
    Json members = Json::object();
    for (const auto& [k, v] : envelope.items())
      if (k != key) members[k] = v;
    std::string out = members.dump();
    const Json& carried = RequiredMember(envelope, std::string(key).c_str());
    const Json list = single ? Json::array({carried}) : carried;
    for (const Json& m : ZuroveRpcCodec::Array(list)) {
      ZuroveRpcCodec::Object(m);
      const std::string& type = RequiredMember(m, "type").get_ref<const std::string&>();
      const Json& payload = ZuroveRpcCodec::Object(RequiredMember(m, "payload"));
      Json peeked = Json::object();
      for (const auto& [k, v] : payload.items())
        if (std::find(std::begin(peek), std::end(peek), k) != std::end(peek)) peeked[k] = v;
      const auto bytes = Codec().Encode(type, payload);
      out += "|" + type + " " + std::to_string(Codec().MessageTag(type)) + " " + peeked.dump() + " " +
             std::string(bytes.begin(), bytes.end());
    }
    return out;
  } catch (const std::exception&) {
    return "";
  }
}

TEST(Codec, EnvelopesReadInOnePassAsTheTreeReadsThem) {
  const std::string_view peek[] = {"i32", "name", "rec"};
  struct Case {
    std::string_view text;
    bool single;
    bool inOnePass;
  };
  // A zero byte after a scalar ends a text for the tree's reader of a scalar alone, not inside a record.
  using namespace std::string_view_literals;
  const std::string_view zeros[] = {
      "{\"version\":1\0\0,\"messages\":[]}"sv,
      "{\"a\":true\0,\"messages\":[]}"sv,
      "{\"a\":\"b\"\0,\"messages\":[]}"sv,
      "{\"a\":2.5\0 ,\"messages\":[]}"sv,
      "{\"messages\":[{\"type\":\"M_Probe\",\"extra\":7\0,\"payload\":{}}]}"sv,
      "{\"messages\":[{\"type\":\"M_Probe\",\"payload\":{\"i32\":2\0}}]}"sv,
      "{\"messages\":[{\"type\":\"M_Probe\",\"payload\":{\"name\":\"x\"\0}}]}"sv,
      "{\"messages\":[{\"type\":\"M_Probe\",\"payload\":{\"b\":false\0}}]}"sv,
      "{\"messages\":[{\"payload\":{\"i32\":2\0},\"type\":\"M_Probe\"}]}"sv,
      "{\"x\":{}\0,\"messages\":[]}"sv,
      "{\"x\":[1]\0,\"messages\":[]}"sv,
  };
  const std::string longText(150, 'z');
  const std::string longMembers = R"({"id":")" + longText + R"(","v":1,"id":"2","w":2,"messages":[]})";
  const std::string longPeek =
      R"({"a":1,"messages":[{"type":"M_Probe","payload":{"i32":1,"name":")" + longText + R"("}}]})";
  const Case cases[] = {
      {R"({"id":"7","messages":[{"type":"M_Probe","payload":{"i32":5,"name":"나비","b":true}}]})", false,
       true},
      // members kept as their text beside ones made at once (a record, a text too long to keep), a key
      // given again after them
      {R"({"a":1,"b":"2","a":{"c":[3]},"d":4,"messages":[]})", false, true},
      {longMembers.c_str(), false, true},
      {longPeek.c_str(), false, true},
      {R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"a":8,"messages":[]})", false, true},
      {R"({"messages":[{"payload":{"name":"x","i32":-2,"recs":[{"id":1}]},"type":"M_Probe"}]})", false, true},
      {R"({"messages":[{"type":"M_Probe","payload":{"i32":1}},{"payload":{},"type":"M_Other"}]})", false,
       true},
      {R"({"message":{"payload":{"i32":3},"type":"M_Probe"},"version":1,"sequence":"4"})", true, true},
      {R"({"message":{"type":"M_Probe","payload":{"name":"고양이"}},"version":1})", true, true},
      // a peeked member that is a record: left to the tree
      {R"({"messages":[{"type":"M_Probe","payload":{"rec":{"id":1}}}]})", false, false},
      // members that are records and lists, given twice, with an escaped key
      {R"({"x":{"a":[1,2.5,null,true],"b":{}},"l":[{"c":"d"}],"x":[],"messages":[],"e\u0073c":"\u00e9"})",
       false, true},
      {R"({"messa\u0067es":[{"type":"M_Probe","payload":{"i32":1}}]})", false, true},
      // scalar members and peeked members of every form, as the tree makes them
      {R"({"a":"x\"y","b":-0,"c":1e2,"d":18446744073709551616,"e":-9223372036854775808,"f":null,"g":false,)"
       R"("h":"\u00e9","i":0,"j":-9223372036854775809,"k":2.50,"messages":[{"type":"M_Probe",)"
       R"("payload":{"name":"a\nb","i32":-7}},{"type":"M_Probe","payload":{"i32":7.0,"name":"c"}}]})",
       false, true},
      {"{\"a\":\"x\x01\",\"messages\":[]}", false, false},
      {R"({"a":01,"messages":[]})", false, false},
      {R"({"a":-,"messages":[]})", false, false},
      {R"({"messages":[{"type":"M_Probe","payload":{"name":"\ud800"}}]})", false, false},
      // strings whose escapes end where an unescaped one would, and lone surrogates: as the tree has them
      {R"({"messages":[{"type":"M_Probe","payload":{"name":"ab\""}}]})", false, true},
      {R"({"messages":[{"type":"M_Probe","payload":{"name":"ab\"\\"}}]})", false, true},
      {R"({"messages":[{"type":"M_Probe","payload":{"name":"\udc00"}}]})", false, false},
      {R"({"messages":[{"type":"M_Probe","payload":{"name":"x\udc00\""}}]})", false, false},
      {R"( { "messages" : [ { "type" : "M_Probe" , "extra" : [ 1 , {} ] , "payload" : { "name" : "a" } } ] } )",
       false, true},
      // trailing text, a second messages key, text the walk passes over broken
      {R"({"messages":[{"type":"M_Probe","payload":{"i32":1}}]} x)", false, false},
      {R"({"messages":[{"type":"M_Probe","payload":{"i32":1}}]}})", false, false},
      {R"({"messages":[],"messages":[{"type":"M_Probe","payload":{}}]})", false, false},
      {R"({"x":[1,},"messages":[]})", false, false},
      {R"({"x":tru,"messages":[]})", false, false},
      {R"({"messages":[{"type":"M_Probe","extra":[nul],"payload":{}}]})", false, false},
      {R"({"messages":[{"payload":{"i32":1,},"type":"M_Probe"}]})", false, false},
      {R"({"messages":[{"payload":{"i32":1}} ,"type":"M_Probe"}]})", false, false},
      // refusals of the payload read before its type, a payload twice, a type that is not a string
      {R"({"messages":[{"payload":{"i32":"x"},"type":"M_Probe"}]})", false, false},
      {R"({"messages":[{"payload":{"zz":1},"type":"M_Probe"}]})", false, false},
      {R"({"messages":[{"payload":{},"type":"M_None"}]})", false, false},
      {R"({"messages":[{"type":"M_Probe","payload":{"i32":1},"payload":{"i32":2}}]})", false, false},
      {R"({"messages":[{"type":5,"payload":{}}]})", false, false},
      {R"({"message":[{"type":"M_Probe","payload":{}}]})", true, false},
      {zeros[0], false, false},
      {zeros[1], false, false},
      {zeros[2], false, false},
      {zeros[3], false, false},
      {zeros[4], false, false},
      {zeros[5], false, false},
      {zeros[6], false, false},
      {zeros[7], false, false},
      {zeros[8], false, false},
      {zeros[9], false, false},
      {zeros[10], false, false},
  };
  for (const Case& c : cases) {
    const std::string text(c.text);
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string_view key = c.single ? "message" : "messages";
    ZuroveRpcCodec::Envelope e;
    const bool read = Codec().ReadEnvelope(text, key, c.single, peek, e);
    EXPECT_EQ(read, c.inOnePass);
    if (!read) continue;
    std::string once = e.Members.Tree().dump();
    for (const auto& m : e.Messages)
      once += "|" + m.Type + " " + std::to_string(m.Tag) + " " + m.Peek.Tree().dump() + " " +
              std::string(m.Bytes.begin(), m.Bytes.end());
    EXPECT_EQ(once, TreeEnvelope(text, key, c.single, peek));
  }
}

// A record's length is written after its fields, widened when it passes one byte, as the bytes grow
// past the room made for them: the same bytes, made here by hand, on every way in.
TEST(Codec, RecordsOfEveryLengthWidth) {
  auto varint = [](std::string& out, uint64_t v) {
    for (; v >= 0x80; v >>= 7) out += static_cast<char>(v | 0x80);
    out += static_cast<char>(v);
  };
  for (size_t n : {0u, 120u, 125u, 126u, 127u, 16377u, 16380u, 16381u, 2097140u, 2097150u}) {
    SCOPED_TRACE(n);
    const std::string note(n, 'a');
    std::string child = "\x1a";  // note
    varint(child, n);
    child += note;
    std::string rec = "\x12";  // child
    varint(rec, child.size());
    rec += child + "\x08\x07";  // id 7
    std::string expected = "\x5a";
    varint(expected, rec.size());
    expected += rec + "\x28\x01";  // i32 1
    const std::string payload = R"({"rec":{"child":{"note":")" + note + R"("},"id":7},"i32":1})";
    auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(text(Codec().Encode("M_Probe", Json::parse(payload))), expected);
    EXPECT_EQ(text(Codec().EncodeText("M_Probe", payload)), expected);
    ZuroveRpcCodec::Envelope e;
    ASSERT_TRUE(Codec().ReadEnvelope(R"({"messages":[{"type":"M_Probe","payload":)" + payload + "}]}",
                                     "messages", false, {}, e));
    EXPECT_EQ(text(e.Messages.at(0).Bytes), expected);
  }
}

// A key is its field's only when the whole name and nothing more is written, whether the name with its
// quote fits the first eight bytes read at once (seven letters), just passes them (eight) or goes on.
TEST(Codec, KeysAreToldByTheirWholeNameAtEveryLength) {
  struct Case {
    const char* payload;
    bool inOnePass;
  };
  const Case cases[] = {
      {R"({"kakaoid":1,"userinfo":2,"friendlist":3})", true},
      {R"({"friendlist":3,"userinfo":2,"kakaoid":1})", true},
      {R"({"kakaoidx":1})", false},
      {R"({"kakaoi":1})", false},
      {R"({"userinfos":2})", false},
      {R"({"userinf":2})", false},
      {R"({"friendlists":3})", false},
      {R"({"friendlis":3})", false},
      {R"({"friendlizt":3})", false},
      {R"({"kakaoid":1,"userinfo":2,"friendlisT":3})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const std::string text = std::string(R"({"messages":[{"type":"M_Keys","payload":)") + c.payload + "}]}";
    ZuroveRpcCodec::Envelope e;
    const bool read = Codec().ReadEnvelope(text, "messages", false, {}, e);
    EXPECT_EQ(read, c.inOnePass);
    if (!read) continue;
    ASSERT_EQ(e.Messages.size(), 1u);
    EXPECT_EQ(e.Messages[0].Bytes, Codec().Encode("M_Keys", Json::parse(c.payload)));
  }
}

TEST(Codec, SchemaShapesAndRefusals) {
  EXPECT_EQ(Codec().MessageTag("M_Other"), 9002);  // numeric string tag
  EXPECT_EQ(Codec().MessageName(9002), "M_Other");
  EXPECT_THROW(
      ZuroveRpcCodec(Json::parse(R"({"A":{"wire_tag":1,"fields":[]},"B":{"wire_tag":1,"fields":[]}})")),
      ArgumentError);
  EXPECT_THROW(ZuroveRpcCodec(Json::parse(R"({"A":{"wire_tag":1}})")), MissingKeyError);
  EXPECT_THROW(ZuroveRpcCodec(Json::parse(R"({"A":{"fields":[
      {"name":"x","type":null,"protobuf_type":5,"number":1,"label":""},
      {"name":"y","type":null,"protobuf_type":5,"number":1,"label":""}]}})")),
               ArgumentError);
  EXPECT_THROW(ZuroveRpcCodec(Json::parse(R"([1])")), InvalidDataError);
}

TEST(Base64AndUtf8, Forms) {
  EXPECT_EQ(Base64Encode(B({})), "");
  EXPECT_EQ(Base64Encode(B({'f'})), "Zg==");
  EXPECT_EQ(Base64Encode(B({'f', 'o'})), "Zm8=");
  EXPECT_EQ(Base64Encode(B({'f', 'o', 'o'})), "Zm9v");
  EXPECT_EQ(Base64Decode("Zm8="), B({'f', 'o'}));
  EXPECT_THROW(Base64Decode("Zm8"), InvalidDataError);
  EXPECT_THROW(Base64Decode("Z=8="), InvalidDataError);
  EXPECT_TRUE(IsValidUtf8("plain 한글"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // cut short
}

}  // namespace
}  // namespace tmb
