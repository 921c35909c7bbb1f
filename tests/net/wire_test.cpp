#include "net/wire.h"

#include <gtest/gtest.h>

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
