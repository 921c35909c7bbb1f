// The short ways through writing and reading a message: the write in one pass into a buffer sized by a
// bound (no size worked out first), and the parse that tries the tag the writer puts next before its
// general read. Each must give what the long way gives, whatever the values and their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "tests/field_kinds.tmb.h"

namespace tmb::kinds {
// Named, as the test files of a folder may be compiled as one.
namespace write_read_paths {

using Bytes = std::vector<uint8_t>;

std::string AsText(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// The bytes of the two passes: the size first, then the fields into a buffer of exactly that size.
std::string TwoPassBytes(const Message& m) {
  std::string out(static_cast<size_t>(m.SerializedSize()), '\0');
  WireWriter w(reinterpret_cast<uint8_t*>(out.data()), out.size());
  m.WriteTo(w);
  EXPECT_EQ(w.SpaceLeft(), 0u);
  return out;
}

bool WritesInOnePass(const Message& m) {
  std::span<const uint8_t> bytes;
  return m._WriteOnePass(bytes);
}

Wide::Builder& LongestWide(Wide::Builder& b) {
  const int64_t most = std::numeric_limits<int64_t>::min();
  return b.SetA(most)
      .SetB(most)
      .SetC(most)
      .SetD(most)
      .SetE(most)
      .SetF(most)
      .SetG(most)
      .SetH(most)
      .SetI(-1)
      .SetJ(-1)
      .SetK(-1)
      .SetL(std::numeric_limits<int32_t>::min());
}

MsgPtr<Wide> LongestWideMessage() {
  Wide::Builder b;
  return LongestWide(b).Build();
}

TEST(OnePassWrite, GivesTheBytesOfTheTwoPassesForEveryKindAndLength) {
  struct Case {
    const char* what;
    std::function<void(Flat::Builder&)> set;
    Bytes head;  // the first bytes the message must write, when they say something
  };
  const std::string text127(127, 'a');
  const std::string text128(128, 'b');
  const std::string text16384(16384, 'c');
  const std::vector<Case> cases = {
      {"nothing set", [](auto&) {}, {}},
      {"every scalar at its longest",
       [](auto& b) {
         b.SetFInt32(-1)
             .SetFInt64(std::numeric_limits<int64_t>::min())
             .SetFUint32(std::numeric_limits<uint32_t>::max())
             .SetFUint64(std::numeric_limits<uint64_t>::max())
             .SetFSint32(std::numeric_limits<int32_t>::min())
             .SetFSint64(std::numeric_limits<int64_t>::min())
             .SetFBool(true)
             .SetFColour(Colour::COLOUR_BLUE)
             .SetFDouble(-0.0)
             .SetFFixed32(0xFFFFFFFFu)
             .SetFar(-1)
             .SetFarther(-1);
       },
       {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"a text of 127 bytes: a one-byte length", [&](auto& b) { b.SetFString(text127); }, {0x5A, 0x7F, 'a'}},
      {"a text of 128 bytes: a two-byte length",
       [&](auto& b) { b.SetFString(text128); },
       {0x5A, 0x80, 0x01, 'b'}},
      {"bytes of 16384: a three-byte length",
       [&](auto& b) { b.SetFBytes(text16384); },
       {0x62, 0x80, 0x80, 0x01, 'c'}},
      {"empty texts",
       [](auto& b) { b.SetFString("").SetFBytes("").AddRString("").AddRString(""); },
       {0x5A, 0x00}},
      {"a record at its longest, 127 bytes",
       [](auto& b) { b.SetFWide(LongestWideMessage()); },
       {0x6A, 0x7F, 0x08, 0x80}},
      {"a list of records at their longest beside small ones",
       [](auto& b) {
         for (int i = 0; i < 40; ++i) {
           b.AddRWide(i % 3 == 0 ? LongestWideMessage() : Wide::CreateBuilder().SetA(i).Build());
         }
         b.AddRWide(Wide::DefaultInstancePtr());
       },
       {0x92, 0x01, 0x7F}},
      {"lists of every kind at their longest",
       [&](auto& b) {
         for (int i = 0; i < 50; ++i) {
           b.AddRInt32(-i - 1)
               .AddRSint64(i % 2 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max())
               .AddRDouble(i * 0.5)
               .AddRColour(i % 2 ? Colour::COLOUR_RED : Colour::COLOUR_NONE)
               .AddRString(i % 5 ? text128 : "");
         }
       },
       {0x70, 0xFF}},
      {"tags of two and three bytes",
       [](auto& b) { b.SetFar(1).SetFarther(2); },
       {0xF8, 0x7F, 0x01, 0x80, 0x80, 0x01, 0x02}},
      {"larger than the write buffer kept per thread: one pass into a buffer of its own",
       [](auto& b) { b.SetFBytes(std::string(300u << 10, 'd')).AddRInt32(-5); },
       {0x62, 0x80, 0xE0, 0x12, 'd'}},
      {"a list of records past that buffer",
       [](auto& b) {
         for (int i = 0; i < 30000; ++i)
           b.AddRWide(i % 7 == 0 ? LongestWideMessage() : Wide::CreateBuilder().SetA(i).SetL(-i).Build());
       },
       {0x92, 0x01, 0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flat::Builder b;
    c.set(b);
    const MsgPtr<Flat> m = b.Build();
    EXPECT_TRUE(WritesInOnePass(*m));
    const std::string bytes = m->ToByteString();
    EXPECT_EQ(bytes, TwoPassBytes(*m));
    EXPECT_EQ(bytes.size(), static_cast<size_t>(m->SerializedSize()));
    const std::vector<uint8_t> array = m->ToByteArray();
    EXPECT_EQ(std::string(array.begin(), array.end()), bytes);
    ASSERT_GE(bytes.size(), c.head.size());
    EXPECT_EQ(bytes.substr(0, c.head.size()), AsText(c.head));
    EXPECT_TRUE(Flat::ParseFrom(bytes)->Equals(*m));
  }
}

// A record whose length may take two bytes is written in one pass too, its fields behind a one-byte
// length and moved up when they take more; with its size worked out before, the length goes first.
// Either way the bytes are those of the two passes.
TEST(OnePassWrite, ARecordLongerThanAOneByteLengthMovesUpBehindItsLength) {
  const int64_t most = std::numeric_limits<int64_t>::min();
  auto longest = Wider::CreateBuilder()
                     .SetA(most)
                     .SetB(most)
                     .SetC(most)
                     .SetD(most)
                     .SetE(most)
                     .SetF(most)
                     .SetG(most)
                     .SetH(most)
                     .SetI(most)
                     .SetJ(most)
                     .SetK(most)
                     .SetL(std::numeric_limits<int32_t>::min())
                     .SetM(true)
                     .Build();
  const MsgPtr<FlatWithWider> m = FlatWithWider::CreateBuilder()
                                      .SetFInt32(3)
                                      .AddRWider(longest)
                                      .AddRWider(Wider::CreateBuilder().SetM(false).Build())
                                      .SetFString("x")
                                      .Build();
  EXPECT_TRUE(WritesInOnePass(*m));
  EXPECT_TRUE(WritesInOnePass(AllKinds::DefaultInstance()));
  const std::string bytes = m->ToByteString();
  EXPECT_EQ(bytes, TwoPassBytes(*m));
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x08\x03\x12\x81\x01", 5))
      << "129 bytes take two for their length";
  EXPECT_EQ(bytes.substr(2 + 3 + 129, 4), std::string("\x12\x02\x68\x00", 4));
  EXPECT_TRUE(FlatWithWider::ParseFrom(bytes)->Equals(*m));
  // The sizes now known (the two passes worked them out), the one pass writes the lengths first.
  EXPECT_EQ(m->ToByteString(), bytes);
}

// Records holding texts, whose lengths have no bound of their own, are written in one pass with a length
// of one, two or three bytes, as a list and alone, fresh and with their sizes known.
TEST(OnePassWrite, RecordsOfAnyLengthGiveTheBytesOfTheTwoPasses) {
  AllKinds::Builder b;
  for (size_t n : {0u, 10u, 123u, 124u, 125u, 200u, 16376u, 16377u, 20000u})
    b.AddRPoint(Point::CreateBuilder().SetX(-1).SetLabel(std::string(n, 'p')));
  b.SetFPoint(Point::CreateBuilder().SetLabel(std::string(300, 'q')));
  b.AddFarPoints(Point::CreateBuilder().SetY(7).SetLabel(std::string(130, 'r')));
  const MsgPtr<AllKinds> m = b.Build();
  EXPECT_TRUE(WritesInOnePass(*m));
  const std::string fresh = m->ToByteString();
  EXPECT_EQ(fresh, TwoPassBytes(*m));
  EXPECT_EQ(m->ToByteString(), fresh) << "with the sizes known";
  EXPECT_TRUE(AllKinds::ParseFrom(fresh)->Equals(*m));
}

// In two passes a message is written into a buffer of exactly its size, where the writers' wide stores
// have no room to spare: a varint of any length last in it (at the top, in a list, packed, behind a tag of
// two or three bytes, in a record of scalars alone or in a list) writes nothing past that buffer, and the
// bytes are those of the one pass.
TEST(TwoPassWrite, AVarintOfAnyLengthLastWritesNothingPastTheBuffer) {
  std::vector<uint64_t> values = {0, UINT64_MAX, uint64_t{1} << 63, UINT32_MAX};
  for (int bits = 7; bits < 64; bits += 7) {
    values.push_back((uint64_t{1} << bits) - 1);
    values.push_back(uint64_t{1} << bits);
  }
  const auto i32 = [](uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  const auto i64 = [](uint64_t v) { return static_cast<int64_t>(v); };
  const auto u32 = [](uint64_t v) { return static_cast<uint32_t>(v); };
  using FlatSet = std::function<void(Flat::Builder&, uint64_t)>;
  const std::vector<std::pair<const char*, FlatSet>> flat = {
      {"int32", [&](auto& b, uint64_t v) { b.SetFInt32(i32(v)); }},
      {"int64", [&](auto& b, uint64_t v) { b.SetFInt64(i64(v)); }},
      {"uint32", [&](auto& b, uint64_t v) { b.SetFUint32(u32(v)); }},
      {"uint64", [&](auto& b, uint64_t v) { b.SetFUint64(v); }},
      {"sint32", [&](auto& b, uint64_t v) { b.SetFSint32(i32(v)); }},
      {"sint64", [&](auto& b, uint64_t v) { b.SetFSint64(i64(v)); }},
      {"a list of int32", [&](auto& b, uint64_t v) { b.AddRInt32(1).AddRInt32(i32(v)); }},
      {"packed sint64", [&](auto& b, uint64_t v) { b.AddRSint64(-1).AddRSint64(i64(v)); }},
      {"a two-byte tag", [&](auto& b, uint64_t v) { b.SetFInt32(5).SetFar(i32(v)); }},
      {"a three-byte tag", [&](auto& b, uint64_t v) { b.SetFarther(i32(v)); }},
  };
  using ScalarsSet = std::function<void(Scalars::Builder&, uint64_t)>;
  const std::vector<std::pair<const char*, ScalarsSet>> scalars = {
      {"record int32", [&](auto& b, uint64_t v) { b.SetSInt32(i32(v)); }},
      {"record uint32", [&](auto& b, uint64_t v) { b.SetSUint32(u32(v)); }},
      {"record sint64", [&](auto& b, uint64_t v) { b.SetSInt32(3).SetSSint64(i64(v)); }},
      {"record uint64", [&](auto& b, uint64_t v) { b.SetSUint64(v); }},
  };
  const auto check = [](const Message& m, const auto& parse) {
    const size_t size = static_cast<size_t>(m.SerializedSize());
    constexpr uint8_t kUntouched = 0xA5;
    std::vector<uint8_t> buf(size + 16, kUntouched);
    WireWriter w(buf.data(), size);
    m.WriteTo(w);
    EXPECT_EQ(w.SpaceLeft(), 0u);
    EXPECT_TRUE(std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(size), buf.end(), [](uint8_t b) {
      return b == kUntouched;
    })) << "wrote past the buffer";
    const std::string bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(bytes, m.ToByteString());
    EXPECT_TRUE(parse(bytes)->Equals(m));
  };
  for (uint64_t v : values) {
    SCOPED_TRACE(v);
    for (const auto& [what, set] : flat) {
      SCOPED_TRACE(what);
      Flat::Builder b;
      set(b, v);
      check(*b.Build(), [](const std::string& s) { return Flat::ParseFrom(s); });
    }
    for (const auto& [what, set] : scalars) {
      SCOPED_TRACE(what);
      Scalars::Builder record;
      set(record, v);
      const MsgPtr<Scalars> alone = record.Build();
      check(*alone, [](const std::string& s) { return Scalars::ParseFrom(s); });
      check(*ScalarsList::CreateBuilder().AddS(Scalars::DefaultInstancePtr()).AddS(alone).Build(),
            [](const std::string& s) { return ScalarsList::ParseFrom(s); });
    }
  }
}

// The parser tries the tag the writer puts next; bytes in any other order, with repeats, unknown fields,
// other wire types or longer tag forms in between, read as the general read alone would read them.
TEST(FieldOrderRead, BytesOutOfOrderRepeatedOrUnknownReadAsTheGeneralReadDoes) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(Flat::Builder&)> expected;  // empty when the bytes are refused
  };
  const std::vector<Case> cases = {
      {"in order",
       {0x08, 0x01, 0x10, 0x02, 0x18, 0x03},
       [](auto& b) { b.SetFInt32(1).SetFInt64(2).SetFUint32(3); }},
      {"backwards",
       {0x18, 0x03, 0x10, 0x02, 0x08, 0x01},
       [](auto& b) { b.SetFInt32(1).SetFInt64(2).SetFUint32(3); }},
      {"a field twice in a row: the last wins",
       {0x08, 0x01, 0x08, 0x05, 0x10, 0x02},
       [](auto& b) { b.SetFInt32(5).SetFInt64(2); }},
      {"an unknown field between two in order",
       {0x08, 0x01, 0xA8, 0x01, 0x09, 0x10, 0x02},
       [](auto& b) { b.SetFInt32(1).SetFInt64(2); }},
      {"the next field with another wire type is skipped",
       {0x08, 0x01, 0x15, 1, 2, 3, 4, 0x18, 0x03},
       [](auto& b) { b.SetFInt32(1).SetFUint32(3); }},
      {"the next tag in a longer form than its shortest",
       {0x08, 0x01, 0x90, 0x00, 0x02, 0x18, 0x03},
       [](auto& b) { b.SetFInt32(1).SetFInt64(2).SetFUint32(3); }},
      {"a list interrupted and taken up again",
       {0x70, 0x01, 0x70, 0x02, 0x08, 0x07, 0x70, 0x03},
       [](auto& b) { b.SetFInt32(7).AddRInt32(1).AddRInt32(2).AddRInt32(3); }},
      {"an unpacked list given packed, a packed one given unpacked",
       {0x72, 0x02, 0x01, 0x02, 0x70, 0x03, 0x78, 0x02, 0x7A, 0x01, 0x01, 0x78, 0x04},
       [](auto& b) { b.AddRInt32(1).AddRInt32(2).AddRInt32(3).AddRSint64(1).AddRSint64(-1).AddRSint64(2); }},
      {"records one after another",
       {0x92, 0x01, 0x02, 0x08, 0x01, 0x92, 0x01, 0x00, 0x92, 0x01, 0x04, 0x10, 0x02, 0x08, 0x03},
       [](auto& b) {
         b.AddRWide(Wide::CreateBuilder().SetA(1).Build())
             .AddRWide(Wide::DefaultInstancePtr())
             .AddRWide(Wide::CreateBuilder().SetA(3).SetB(2).Build());
       }},
      {"a record's next tag right past its end belongs to the outer message",
       {0x92, 0x01, 0x02, 0x08, 0x01, 0x10, 0x05},
       [](auto& b) { b.AddRWide(Wide::CreateBuilder().SetA(1).Build()).SetFInt64(5); }},
      {"a packed list followed by the next packed one",
       {0x7A, 0x01, 0x02, 0x82, 0x01, 0x08, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F},
       [](auto& b) { b.AddRSint64(1).AddRDouble(0.5); }},
      {"texts and two- and three-byte tags",
       {0xF8, 0x7F, 0x01, 0x80, 0x80, 0x01, 0x02, 0x5A, 0x01, 'x', 0x62, 0x00},
       [](auto& b) { b.SetFar(1).SetFarther(2).SetFString("x").SetFBytes(""); }},
      {"an enum number that is no member is dropped on the way",
       {0x40, 0x03, 0x40, 0x07, 0x98, 0x01, 0x05, 0x98, 0x01, 0x01},
       [](auto& b) { b.SetFColour(Colour::COLOUR_BLUE).AddRColour(Colour::COLOUR_RED); }},
      {"a tag taken ahead whose value is cut off", {0x08, 0x01, 0x10}, nullptr},
      {"a record's tag taken ahead with a length past the input",
       {0x92, 0x01, 0x00, 0x92, 0x01, 0x05, 0x08},
       nullptr},
  };
  const std::string before = Flat::CreateBuilder()
                                 .SetFString("before")
                                 .SetFInt64(8)
                                 .AddRInt32(9)
                                 .AddRWide(LongestWideMessage())
                                 .AddRString("old")
                                 .Build()
                                 ->ToByteString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.expected) {
      EXPECT_THROW(Flat::ParseFrom(AsText(c.bytes)), ProtocolError);
      Flat::Builder reused;
      EXPECT_THROW(reused.MergeFrom(AsText(c.bytes)), ProtocolError);
      continue;
    }
    Flat::Builder want;
    c.expected(want);
    const MsgPtr<Flat> expected = want.Build();
    const MsgPtr<Flat> parsed = Flat::ParseFrom(AsText(c.bytes));
    EXPECT_TRUE(parsed->Equals(*expected)) << parsed->DebugString() << "--- against ---\n"
                                           << expected->DebugString();
    // The same into a builder that held another message before.
    Flat::Builder reused;
    reused.MergeFrom(before);
    reused.Clear();
    reused.MergeFrom(AsText(c.bytes));
    EXPECT_TRUE(reused.Build()->Equals(*expected));
  }
}

// Records of scalars read backwards, with every field twice, read as in order.
TEST(FieldOrderRead, ARecordReadInAnyOrderHoldsTheSameValues) {
  const MsgPtr<Wide> longest = LongestWideMessage();
  const std::string forward = longest->ToByteString();
  // The fields again, last to first: each tag is one byte, each value ten but the last five.
  std::string backward;
  for (int field = 12; field >= 1; --field) {
    const size_t at = static_cast<size_t>(field - 1) * 11;
    backward += forward.substr(at, field == 12 ? 6 : 11);
  }
  ASSERT_EQ(backward.size(), forward.size());
  EXPECT_TRUE(Wide::ParseFrom(backward)->Equals(*longest));
  EXPECT_TRUE(Wide::ParseFrom(forward + forward)->Equals(*longest));
  EXPECT_TRUE(Wide::ParseFrom(AsText({0x08, 0x05}) + forward)->Equals(*longest));
}

// A record of scalars is read ahead, its fields in order from bytes known to be readable, and what was read
// kept only when it ends inside the record. Each case is a record of a list followed by the rest of the
// list and a padding that leaves room for that read; it must hold what the general read gives (the same
// record last in the input, where no room is left) whether it is fresh or refills a kept record, and be
// refused where the general read refuses it.
TEST(FieldOrderRead, ARecordOfScalarsReadAheadHoldsWhatTheGeneralReadGives) {
  const auto every = [] {
    return Scalars::CreateBuilder()
        .SetSInt32(300)
        .SetSInt64(1'000'000'000'000)
        .SetSUint32(5)
        .SetSUint64(uint64_t{1} << 40)
        .SetSSint32(-3)
        .SetSSint64(-70000)
        .SetSBool(true)
        .SetSColour(Colour::COLOUR_BLUE)
        .SetSDouble(0.5)
        .SetSFloat(1.5f)
        .SetSFixed32(7)
        .SetSFixed64(uint64_t{1} << 50)
        .SetSSfixed32(-9)
        .SetSSfixed64(-(int64_t{1} << 40))
        .Build();
  };
  const auto longest = [] {
    return Scalars::CreateBuilder()
        .SetSInt32(-1)
        .SetSInt64(std::numeric_limits<int64_t>::min())
        .SetSUint32(std::numeric_limits<uint32_t>::max())
        .SetSUint64(std::numeric_limits<uint64_t>::max())
        .SetSSint32(std::numeric_limits<int32_t>::min())
        .SetSSint64(std::numeric_limits<int64_t>::min())
        .Build();
  };
  const auto written = [](const MsgPtr<Scalars>& m) {
    const std::string bytes = m->ToByteString();
    return Bytes(bytes.begin(), bytes.end());
  };
  struct Case {
    const char* what;
    Bytes record;
    Bytes rest;                                           // of the list, after the record
    std::function<void(ScalarsList::Builder&)> expected;  // empty when the bytes are refused
  };
  const std::vector<Case> cases = {
      {"every kind in order", written(every()), {}, [&](auto& b) { b.AddS(every()); }},
      {"values longer than eight bytes, a 32-bit one of five",
       written(longest()),
       {},
       [&](auto& b) { b.AddS(longest()); }},
      {"a 32-bit value of five bytes after two fields",
       {0x08, 0x01, 0x10, 0x02, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
       {},
       [](auto& b) {
         b.AddS(Scalars::CreateBuilder().SetSInt32(1).SetSInt64(2).SetSUint32(
             std::numeric_limits<uint32_t>::max()));
       }},
      {"the first fields only, then the next record",
       {0x08, 0x01, 0x10, 0x02, 0x18, 0x03},
       {0x0A, 0x02, 0x08, 0x04},
       [](auto& b) {
         b.AddS(Scalars::CreateBuilder().SetSInt32(1).SetSInt64(2).SetSUint32(3))
             .AddS(Scalars::CreateBuilder().SetSInt32(4));
       }},
      {"a field missing between two",
       {0x08, 0x01, 0x18, 0x03, 0x20, 0x04},
       {},
       [](auto& b) { b.AddS(Scalars::CreateBuilder().SetSInt32(1).SetSUint32(3).SetSUint64(4)); }},
      {"a field again after those in order: the last wins",
       {0x08, 0x01, 0x10, 0x02, 0x08, 0x09},
       {},
       [](auto& b) { b.AddS(Scalars::CreateBuilder().SetSInt32(9).SetSInt64(2)); }},
      {"an enum number that is no member is dropped",
       {0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x20, 0x04, 0x28, 0x05, 0x30, 0x06, 0x38, 0x02, 0x40, 0x03},
       {},
       [](auto& b) {
         b.AddS(Scalars::CreateBuilder()
                    .SetSInt32(1)
                    .SetSInt64(2)
                    .SetSUint32(3)
                    .SetSUint64(4)
                    .SetSSint32(-3)
                    .SetSSint64(3)
                    .SetSBool(true));
       }},
      {"a bool of two bytes",
       {0x38, 0x81, 0x00},
       {},
       [](auto& b) { b.AddS(Scalars::CreateBuilder().SetSBool(true)); }},
      {"the list's next tag looks like the record's next field",
       {0x08, 0x01, 0x10, 0x02, 0x18, 0x03},
       {0x20, 0x05},
       [](auto& b) { b.AddS(Scalars::CreateBuilder().SetSInt32(1).SetSInt64(2).SetSUint32(3)).SetAfter(5); }},
      {"a value cut off by its record's end", {0x08, 0x96}, {0x01, 0x20, 0x05}, nullptr},
      {"a fixed value cut off by its record's end",
       {0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x20, 0x04, 0x28, 0x05, 0x30, 0x06, 0x38, 0x01, 0x40, 0x07, 0x49,
        0, 0},
       {0, 0, 0, 0, 0, 0xE0, 0x3F},
       nullptr},
      {"a varint of eleven bytes",
       {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       {},
       nullptr},
  };
  // Values of every length up to the loads' (and one past them), at the least and the most of each; the
  // 32-bit ones up to four bytes, as the case of five above stops the read ahead.
  std::vector<Case> by_length = cases;
  for (int length = 1; length <= 9; ++length) {
    const uint64_t least = length == 1 ? 0 : uint64_t{1} << (7 * (length - 1));
    const uint64_t most = (uint64_t{1} << (7 * length)) - 1;
    const auto record = [&](uint64_t wide, uint64_t narrow) {
      return Scalars::CreateBuilder()
          .SetSInt32(static_cast<int32_t>(narrow & 0x7FFFFFFF))
          .SetSInt64(static_cast<int64_t>(wide))
          .SetSUint32(static_cast<uint32_t>(narrow))
          .SetSUint64(wide)
          .SetSSint32(-static_cast<int32_t>((narrow & 0x3FFFFFFF) / 2) - 1)
          .SetSSint64(-static_cast<int64_t>(wide / 2) - 1)
          .SetSBool(true)
          .Build();
    };
    for (const uint64_t v : {least, most}) {
      const MsgPtr<Scalars> r = record(v, length <= 4 ? v : (uint64_t{1} << 28) - 1);
      by_length.push_back({"a value of each length", written(r), {}, [r](auto& b) { b.AddS(r); }});
    }
  }
  const Bytes pad_tag = {0x7A, 0x80, 0x01};  // pad: 128 bytes
  const std::string before = ScalarsList::CreateBuilder().AddS(every()).AddS(every()).Build()->ToByteString();
  for (const Case& c : by_length) {
    SCOPED_TRACE(c.what);
    Bytes list = {0x0A, static_cast<uint8_t>(c.record.size())};
    list.insert(list.end(), c.record.begin(), c.record.end());
    list.insert(list.end(), c.rest.begin(), c.rest.end());
    Bytes padded = list;
    padded.insert(padded.end(), pad_tag.begin(), pad_tag.end());
    padded.resize(padded.size() + 128, 0);
    if (!c.expected) {
      EXPECT_THROW(ScalarsList::ParseFrom(AsText(padded)), ProtocolError);
      EXPECT_THROW(ScalarsList::ParseFrom(AsText(list)), ProtocolError);
      ScalarsList::Builder reused;
      reused.MergeFrom(before);
      reused.Clear();
      EXPECT_THROW(reused.MergeFrom(AsText(padded)), ProtocolError);
      // The kept record the parse gave up on is not left in the list.
      EXPECT_EQ(reused.Build()->SCount(), 0);
      continue;
    }
    ScalarsList::Builder want;
    c.expected(want);
    const MsgPtr<ScalarsList> expected = want.Build();
    const MsgPtr<ScalarsList> general = ScalarsList::ParseFrom(AsText(list));
    EXPECT_TRUE(general->Equals(*expected)) << general->DebugString() << "--- against ---\n"
                                            << expected->DebugString();
    const MsgPtr<ScalarsList> ahead = ScalarsList::ParseFrom(AsText(padded));
    EXPECT_EQ(ahead->SCount(), expected->SCount());
    for (int i = 0; i < std::min(ahead->SCount(), expected->SCount()); ++i)
      EXPECT_TRUE(ahead->GetS(i).Equals(expected->GetS(i)))
          << ahead->GetS(i).DebugString() << "--- against ---\n"
          << expected->GetS(i).DebugString();
    EXPECT_EQ(ahead->After(), expected->After());
    // Into a builder whose kept records held every field before.
    ScalarsList::Builder reused;
    reused.MergeFrom(before);
    reused.Clear();
    reused.MergeFrom(AsText(padded));
    const MsgPtr<ScalarsList> refilled = reused.Build();
    ASSERT_EQ(refilled->SCount(), expected->SCount());
    for (int i = 0; i < expected->SCount(); ++i) EXPECT_TRUE(refilled->GetS(i).Equals(expected->GetS(i)));
  }
}

}  // namespace write_read_paths
}  // namespace tmb::kinds
