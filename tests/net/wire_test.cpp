#include "net/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/datacheck.tmb.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"

namespace tmb {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(WireWriter, VarintsAndFixedWidthValues) {
  struct Case {
    const char* what;
    std::function<void(WireWriter&)> write;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"int32 -1 takes ten bytes",
       [](WireWriter& w) { w.WriteInt32(-1); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"300", [](WireWriter& w) { w.WriteUInt32(300); }, {0xAC, 0x02}},
      {"uint64 2^32", [](WireWriter& w) { w.WriteUInt64(4294967296ull); }, {0x80, 0x80, 0x80, 0x80, 0x10}},
      {"two-byte tag of field 16",
       [](WireWriter& w) { w.WriteTag(wire::MakeTag(16, wire::kVarint)); },
       {0x80, 0x01}},
      {"double 1.0 little-endian",
       [](WireWriter& w) { w.WriteDouble(1.0); },
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
      {"sint32 -1 zigzag", [](WireWriter& w) { w.WriteSInt32(-1); }, {0x01}},
  };
  for (const Case& c : cases) {
    uint8_t buf[16];
    WireWriter w(buf, sizeof buf);
    c.write(w);
    EXPECT_EQ(Bytes(buf, buf + w.Position()), c.expected) << c.what;
    EXPECT_EQ(wire::Int32Size(-1), 10);
  }
}

// Every length class of varint, written into a buffer of exactly its size and into a roomy one, and
// read back both at the very end of the input and with more input after it: the writer and the reader
// take other roads near the end of their buffers.
TEST(WireVarint, EdgeValuesRoundTripNearAndFarFromTheEnd) {
  auto reference = [](uint64_t v) {
    Bytes b;
    do {
      uint8_t byte = v & 0x7F;
      v >>= 7;
      b.push_back(v ? byte | 0x80 : byte);
    } while (v);
    return b;
  };
  std::vector<uint64_t> values = {0, 1, UINT64_MAX, uint64_t{1} << 63, (uint64_t{1} << 63) - 1};
  for (int bits = 7; bits < 64; bits += 7) {
    values.push_back((uint64_t{1} << bits) - 1);
    values.push_back(uint64_t{1} << bits);
  }
  for (uint64_t v : values) {
    const Bytes expected = reference(v);
    ASSERT_EQ(static_cast<size_t>(wire::VarintSize64(v)), expected.size()) << v;

    std::vector<uint8_t> exact(expected.size());
    WireWriter tight(exact.data(), exact.size());
    tight.WriteVarint64(v);
    EXPECT_EQ(exact, expected) << v;
    EXPECT_EQ(tight.SpaceLeft(), 0u) << v;
    if (!exact.empty()) {
      WireWriter short_by_one(exact.data(), exact.size() - 1);
      EXPECT_THROW(short_by_one.WriteVarint64(v), std::logic_error) << v;
    }
    uint8_t roomy[32];
    WireWriter loose(roomy, sizeof roomy);
    loose.WriteTag(static_cast<uint32_t>(v & 0x7F) | 8);
    loose.WriteVarint64(v);
    EXPECT_EQ(Bytes(roomy + 1, roomy + loose.Position()), expected) << v;

    // At the end: the heap copy is exactly the varint, so a sanitizer build catches an overread.
    std::unique_ptr<uint8_t[]> at_end(new uint8_t[expected.size()]);
    std::copy(expected.begin(), expected.end(), at_end.get());
    // Both reads: the general one and the 64-bit fields' own, which takes up to eight bytes at once.
    for (auto read : {+[](WireReader& r) { return r.ReadVarint64(); },
                      +[](WireReader& r) { return static_cast<uint64_t>(r.ReadInt64()); }}) {
      WireReader near(at_end.get(), expected.size());
      EXPECT_EQ(read(near), v);
      EXPECT_TRUE(near.AtEnd()) << v;

      Bytes padded = expected;
      padded.insert(padded.end(), 12, 0x7F);
      WireReader far(padded);
      EXPECT_EQ(read(far), v);
      EXPECT_EQ(far.Remaining(), 12u) << v;

      // One byte short fails at the end and reads nothing beyond.
      if (expected.size() > 1) {
        std::unique_ptr<uint8_t[]> cut(new uint8_t[expected.size() - 1]);
        std::copy(expected.begin(), expected.end() - 1, cut.get());
        WireReader truncated(cut.get(), expected.size() - 1);
        EXPECT_THROW(read(truncated), ProtocolError) << v;
      }

      // A record that ends inside the value fails, though the input goes on past the record.
      if (expected.size() > 1) {
        Bytes nested = {static_cast<uint8_t>(expected.size() - 1)};
        nested.insert(nested.end(), expected.begin(), expected.end());
        nested.insert(nested.end(), 12, 0x00);
        WireReader outer(nested);
        EXPECT_THROW(outer.ReadNested([&](WireReader& r) { read(r); }), ProtocolError) << v;
      }
    }
  }
  // Ten bytes that all continue are malformed, at the end of the input and before more of it.
  Bytes endless(10, 0xFF);
  WireReader endless_at_end(endless);
  EXPECT_THROW(endless_at_end.ReadVarint64(), ProtocolError);
  endless.push_back(0x01);
  endless.insert(endless.end(), 8, 0x00);
  WireReader endless_before_more(endless);
  EXPECT_THROW(endless_before_more.ReadVarint64(), ProtocolError);
}

// The generated writers' stores, for every length of varint: the bytes the byte-at-a-time writer gives,
// the cursor moved by exactly their length, and nothing written past the field's longest value (five bytes
// for 32 bits, ten for 64), nor past a length's own bytes and those it counts; the exact forms write
// nothing past the value.
TEST(WirePut, VarintsOfEveryLengthStayWithinTheirFieldsRoom) {
  std::vector<uint64_t> values = {0, 1, UINT64_MAX, uint64_t{1} << 63, UINT32_MAX, uint64_t{1} << 31};
  for (int bits = 7; bits < 64; bits += 7) {
    values.push_back((uint64_t{1} << bits) - 1);
    values.push_back(uint64_t{1} << bits);
    values.push_back((uint64_t{1} << bits) + 0x5A);
  }
  constexpr uint8_t kUntouched = 0xA5;
  for (uint64_t v : values) {
    SCOPED_TRACE(v);
    uint8_t reference[16];
    WireWriter loop(reference, sizeof reference);
    loop.WriteVarint64(v);
    const Bytes expected(reference, reference + loop.Position());
    // What `put` writes at the start of a buffer of untouched bytes, and how far it writes.
    auto check = [&](const char* what, uint8_t* (*put)(uint8_t*, uint64_t), const Bytes& want, size_t room) {
      uint8_t buf[32];
      std::fill(std::begin(buf), std::end(buf), kUntouched);
      uint8_t* const after = put(buf, v);
      EXPECT_EQ(Bytes(buf, after), want) << what;
      EXPECT_TRUE(std::all_of(buf + room, std::end(buf), [&](uint8_t b) { return b == kUntouched; }))
          << what << " wrote past " << room << " bytes";
    };
    check(
        "64 bits", [](uint8_t* p, uint64_t x) { return wire::PutVarint64(p, x); }, expected, 10);
    check(
        "exact", [](uint8_t* p, uint64_t x) { return wire::PutVarintExact(p, x); }, expected,
        expected.size());
    check(
        "a length", [](uint8_t* p, uint64_t x) { return wire::PutLength(p, x); }, expected,
        v >= 32 ? 32 : std::min<size_t>(expected.size() + static_cast<size_t>(v), 32));
    if (v <= UINT32_MAX) {
      check(
          "32 bits", [](uint8_t* p, uint64_t x) { return wire::PutVarint32(p, static_cast<uint32_t>(x)); },
          expected, 5);
      // An int32 of these bits: negative ones sign-extended to ten bytes.
      const auto as_int32 = static_cast<int32_t>(static_cast<uint32_t>(v));
      uint8_t extended[16];
      WireWriter signed_loop(extended, sizeof extended);
      signed_loop.WriteInt32(as_int32);
      check(
          "int32", [](uint8_t* p, uint64_t x) { return wire::PutInt32(p, static_cast<int32_t>(x)); },
          Bytes(extended, extended + signed_loop.Position()), as_int32 < 0 ? 10 : 5);
    }
    // A whole field in exactly its room, and one byte short of it.
    std::vector<uint8_t> exact(2 + expected.size());
    uint8_t* const end = exact.data() + exact.size();
    EXPECT_EQ(wire::PutVarintFieldExact(exact.data(), end, wire::MakeTag(16, wire::kVarint), v), end);
    EXPECT_EQ(Bytes(exact.begin() + 2, exact.end()), expected);
    EXPECT_EQ(Bytes(exact.begin(), exact.begin() + 2), (Bytes{0x80, 0x01}));
    EXPECT_THROW(wire::PutVarintFieldExact(exact.data(), end - 1, wire::MakeTag(16, wire::kVarint), v),
                 std::logic_error);
  }
}

TEST(WireWriter, RefusesToRunPastItsBuffer) {
  uint8_t buf[3];
  WireWriter w(buf, sizeof buf);
  EXPECT_THROW(w.WriteInt32(-1), std::logic_error);
  EXPECT_THROW(w.WriteString("four"), std::logic_error);
}

// Every malformed body fails cleanly with a ProtocolError and never reads past the slice: the
// bodies are copied into exactly-sized heap buffers so a sanitizer build catches an overread.
TEST(WireReader, MalformedBodiesFailCleanly) {
  struct Case {
    const char* what;
    Bytes body;
  };
  Bytes eleven_byte_varint = {0x08};
  for (int i = 0; i < 10; ++i) eleven_byte_varint.push_back(0xFF);
  eleven_byte_varint.push_back(0x01);
  const std::vector<Case> cases = {
      {"zero tag", {0x00}},
      {"field number zero with a wire type", {0x02, 0x00}},
      {"truncated varint value", {0x08, 0x80}},
      {"varint longer than ten bytes", eleven_byte_varint},
      {"string length past the end", {0x12, 0x05, 'a', 'b'}},
      {"length larger than 2^31", {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"truncated double", {0x21, 0x00, 0x00, 0x00}},
      {"wire type 6", {0x0E}},
      {"wire type 7 on an unknown field", {0xFF, 0x01}},
      {"unterminated group", {0x1B, 0x08, 0x01}},
      {"group closed by another number", {0x1B, 0x24}},
      {"end-group tag at the top level", {0x0C}},
      {"nested record truncated inside", {0x1A, 0x03, 0x08, 0x80, 0x80}},
      {"tag varint truncated", {0x80}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.body.size()]);
    std::copy(c.body.begin(), c.body.end(), exact.get());
    EXPECT_THROW(M_NtfServerMsg::ParseFrom(std::span<const uint8_t>(exact.get(), c.body.size())),
                 ProtocolError)
        << c.what;
  }
}

TEST(WireReader, NestingDeeperThanTheLimitFails) {
  // A record nested inside unknown-field groups: each start-group adds a level while skipping.
  auto nested_groups = [](int depth) {
    Bytes b;
    for (int i = 0; i < depth; ++i) b.push_back(0x7B);  // field 15, start group
    for (int i = 0; i < depth; ++i) b.push_back(0x7C);  // field 15, end group
    return b;
  };
  EXPECT_NO_THROW(M_RpyLogin::ParseFrom(nested_groups(WireReader::kDefaultRecursionLimit)));
  EXPECT_THROW(M_RpyLogin::ParseFrom(nested_groups(WireReader::kDefaultRecursionLimit + 1)), ProtocolError);

  // Real records: CheckData inside M_RpyCheckData inside the limit, one level more fails.
  Bytes record = {0x12, 0x02, 0x10, 0x01};  // data { value: 1 }
  WireReader shallow(record);
  shallow.SetRecursionLimit(1);
  EXPECT_NO_THROW(M_RpyCheckData::ParseFrom(shallow));
  WireReader too_deep(record);
  too_deep.SetRecursionLimit(0);
  EXPECT_THROW(M_RpyCheckData::ParseFrom(too_deep), ProtocolError);
}

TEST(WireReader, SkipsUnknownFieldsOfEveryWireType) {
  Bytes body = {
      0xB8, 0x01, 0x96, 0x01,                          // field 23 varint (unknown in M_RpyLogin)
      0xB9, 0x01, 1,    2,    3,    4,    5, 6, 7, 8,  // field 23 fixed64
      0xBA, 0x01, 0x02, 'x',  'y',                     // field 23 length-delimited
      0xBB, 0x01, 0x08, 0x01, 0xBC, 0x01,              // field 23 group holding a varint
      0xBD, 0x01, 1,    2,    3,    4,                 // field 23 fixed32
      0x10, 0x05,                                      // kakaoid (a string) sent as a varint
      0xA8, 0x01, 0x07,                                // lev = 7
  };
  auto m = M_RpyLogin::ParseFrom(body);
  EXPECT_EQ(m->Lev(), 7);
  EXPECT_TRUE(m->HasLev());
  EXPECT_FALSE(m->HasKakaoid());
  // Re-encoding drops what the class does not declare.
  EXPECT_EQ(m->ToByteArray(), (Bytes{0xA8, 0x01, 0x07}));
}

TEST(WireReader, EndGroupTagStopsOnlyTheReaderForm) {
  Bytes body = {0xA8, 0x01, 0x07, 0x0C, 0xA8, 0x01, 0x09};  // lev 7, end-group, lev 9
  WireReader reader(body);
  auto m = M_RpyLogin::ParseFrom(reader);
  EXPECT_EQ(m->Lev(), 7);
  EXPECT_THROW(M_RpyLogin::ParseFrom(body), ProtocolError);
}

}  // namespace
}  // namespace tmb
