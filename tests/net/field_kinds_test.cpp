// Every field kind through the generated classes: the bytes each writes, the text each prints, and
// parse, merge, equality and hashing over the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/field_kinds.tmb.h"

namespace tmb::kinds {
namespace {

using Bytes = std::vector<uint8_t>;

std::string AsText(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

MsgPtr<Point> MakePoint(int32_t x, int32_t y) {
  return Point::CreateBuilder().SetX(x).SetY(y).Build();
}

TEST(FieldKinds, EachKindWritesItsWireFormParsesBackAndPrints) {
  struct Case {
    const char* what;
    std::function<void(AllKinds::Builder&)> set;
    Bytes bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"double", [](auto& b) { b.SetFDouble(1.5); }, {0x09, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, "f_double: 1.5\n"},
      {"float", [](auto& b) { b.SetFFloat(-2.0f); }, {0x15, 0, 0, 0, 0xC0}, "f_float: -2\n"},
      {"int64 -1 in ten bytes",
       [](auto& b) { b.SetFInt64(-1); },
       {0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       "f_int64: -1\n"},
      {"uint64", [](auto& b) { b.SetFUint64(300); }, {0x20, 0xAC, 0x02}, "f_uint64: 300\n"},
      {"negative int32 sign-extended",
       [](auto& b) { b.SetFInt32(-2); },
       {0x28, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       "f_int32: -2\n"},
      {"fixed64", [](auto& b) { b.SetFFixed64(1); }, {0x31, 1, 0, 0, 0, 0, 0, 0, 0}, "f_fixed64: 1\n"},
      {"fixed32", [](auto& b) { b.SetFFixed32(0x01020304u); }, {0x3D, 4, 3, 2, 1}, "f_fixed32: 16909060\n"},
      {"bool", [](auto& b) { b.SetFBool(true); }, {0x40, 0x01}, "f_bool: true\n"},
      {"string, escaped when printed",
       [](auto& b) { b.SetFString("h\xC3\xA9"); },
       {0x4A, 0x03, 'h', 0xC3, 0xA9},
       "f_string: \"h\\303\\251\"\n"},
      {"record",
       [](auto& b) { b.SetFPoint(Point::CreateBuilder().SetX(-1).Build()); },
       {0x52, 0x02, 0x08, 0x01},
       "f_point {\nx: -1\n}\n"},
      {"bytes",
       [](auto& b) { b.SetFBytes(std::string("\0\xFF", 2)); },
       {0x5A, 0x02, 0x00, 0xFF},
       "f_bytes: \"\\000\\377\"\n"},
      {"uint32 max",
       [](auto& b) { b.SetFUint32(0xFFFFFFFFu); },
       {0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
       "f_uint32: 4294967295\n"},
      {"enum", [](auto& b) { b.SetFColour(Colour::COLOUR_BLUE); }, {0x68, 0x07}, "f_colour: COLOUR_BLUE\n"},
      {"sfixed32", [](auto& b) { b.SetFSfixed32(-1); }, {0x75, 0xFF, 0xFF, 0xFF, 0xFF}, "f_sfixed32: -1\n"},
      {"sfixed64",
       [](auto& b) { b.SetFSfixed64(-2); },
       {0x79, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "f_sfixed64: -2\n"},
      {"sint32 zigzag, two-byte tag",
       [](auto& b) { b.SetFSint32(-64); },
       {0x80, 0x01, 0x7F},
       "f_sint32: -64\n"},
      {"sint64 zigzag", [](auto& b) { b.SetFSint64(64); }, {0x88, 0x01, 0x80, 0x01}, "f_sint64: 64\n"},
      {"nested enum",
       [](auto& b) { b.SetFSize(AllKinds::Types::Size::SIZE_SMALL); },
       {0x90, 0x01, 0x01},
       "f_size: SIZE_SMALL\n"},
      {"empty text over a default", [](auto& b) { b.SetFNamed(""); }, {0x9A, 0x01, 0x00}, "f_named: \"\"\n"},
      {"repeated int32, unpacked",
       [](auto& b) { b.AddRInt32(1).AddRInt32(-1); },
       {0xA0, 0x01, 0x01, 0xA0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       "r_int32: 1\nr_int32: -1\n"},
      {"packed sint64",
       [](auto& b) { b.AddRSint64(0).AddRSint64(-1).AddRSint64(1); },
       {0xAA, 0x01, 0x03, 0x00, 0x01, 0x02},
       "r_sint64: 0\nr_sint64: -1\nr_sint64: 1\n"},
      {"packed double",
       [](auto& b) { b.AddRDouble(0.5); },
       {0xB2, 0x01, 0x08, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F},
       "r_double: 0.5\n"},
      {"repeated enum",
       [](auto& b) { b.AddRColour(Colour::COLOUR_RED).AddRColour(Colour::COLOUR_BLUE); },
       {0xB8, 0x01, 0x01, 0xB8, 0x01, 0x07},
       "r_colour: COLOUR_RED\nr_colour: COLOUR_BLUE\n"},
      {"repeated string",
       [](auto& b) { b.AddRString("a").AddRString(""); },
       {0xC2, 0x01, 0x01, 'a', 0xC2, 0x01, 0x00},
       "r_string: \"a\"\nr_string: \"\"\n"},
      {"repeated record",
       [](auto& b) { b.AddRPoint(MakePoint(0, 1)); },
       {0xCA, 0x01, 0x04, 0x08, 0x00, 0x10, 0x02},
       "r_point {\nx: 0\ny: 1\n}\n"},
      {"repeated bool",
       [](auto& b) { b.AddRBool(true).AddRBool(false); },
       {0xD0, 0x01, 0x01, 0xD0, 0x01, 0x00},
       "r_bool: true\nr_bool: false\n"},
      {"packed fixed32",
       [](auto& b) { b.AddRFixed32(1).AddRFixed32(2); },
       {0xDA, 0x01, 0x08, 1, 0, 0, 0, 2, 0, 0, 0},
       "r_fixed32: 1\nr_fixed32: 2\n"},
      {"field number past the direct look-up", [](auto& b) { b.SetFar(5); }, {0xC0, 0x3E, 0x05}, "far: 5\n"},
      {"record at a six-digit number",
       [](auto& b) { b.AddFarPoints(Point::CreateBuilder().SetX(1).Build()); },
       {0x82, 0xEA, 0x30, 0x02, 0x08, 0x02},
       "far_points {\nx: 1\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AllKinds::Builder b;
    c.set(b);
    const MsgPtr<AllKinds> built = b.Build();
    EXPECT_EQ(built->ToByteArray(), c.bytes);
    EXPECT_EQ(built->SerializedSize(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(built->DebugString(), c.text);
    const MsgPtr<AllKinds> parsed = AllKinds::ParseFrom(AsText(c.bytes));
    EXPECT_TRUE(parsed->Equals(*built));
    EXPECT_EQ(parsed->GetHashCode(), built->GetHashCode());
    EXPECT_EQ(parsed->ToByteArray(), c.bytes);
    EXPECT_FALSE(parsed->Equals(AllKinds::DefaultInstance()));
  }
}

TEST(FieldKinds, ListsReadEitherWayAndDropUnknownEnumNumbers) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(const AllKinds&)> check;
  };
  const std::vector<Case> cases = {
      {"an unpacked list sent packed",
       {0xA2, 0x01, 0x02, 0x01, 0x02},
       [](const AllKinds& m) {
         EXPECT_EQ(m.RInt32List().Items(), (std::vector<int32_t>{1, 2}));
       }},
      {"a packed list sent unpacked",
       {0xA8, 0x01, 0x02, 0xA8, 0x01, 0x03},
       [](const AllKinds& m) {
         EXPECT_EQ(m.RSint64List().Items(), (std::vector<int64_t>{1, -2}));
       }},
      {"a packed enum run with a number that is no member",
       {0xBA, 0x01, 0x03, 0x01, 0x05, 0x07},
       [](const AllKinds& m) {
         EXPECT_EQ(m.RColourList().Items(), (std::vector<Colour>{Colour::COLOUR_RED, Colour::COLOUR_BLUE}));
       }},
      {"a singular enum with a number that is no member keeps its state",
       {0x68, 0x07, 0x68, 0x05},
       [](const AllKinds& m) { EXPECT_EQ(m.FColour(), Colour::COLOUR_BLUE); }},
      {"a known number with another wire type and an unknown field are skipped",
       {0x2A, 0x01, 0x00, 0x90, 0x03, 0x01, 0x40, 0x01},
       [](const AllKinds& m) {
         EXPECT_FALSE(m.HasFInt32());
         EXPECT_TRUE(m.FBool());
         EXPECT_EQ(m.ToByteArray(), (Bytes{0x40, 0x01}));
       }},
      {"a record sent twice is merged",
       {0x52, 0x02, 0x08, 0x01, 0x52, 0x02, 0x10, 0x04},
       [](const AllKinds& m) {
         EXPECT_EQ(m.FPoint().X(), -1);
         EXPECT_EQ(m.FPoint().Y(), 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(*AllKinds::ParseFrom(AsText(c.bytes)));
  }
  EXPECT_THROW(AllKinds::ParseFrom(AsText({0xAA, 0x01, 0x05, 0x01})), ProtocolError)
      << "a packed run past the end";
  EXPECT_THROW(AllKinds::ParseFrom(AsText({0x31, 0x01, 0x02})), ProtocolError) << "a cut fixed64";
}

TEST(FieldKinds, MergeReplacesValuesAppendsListsAndMergesRecords) {
  const auto a = AllKinds::CreateBuilder()
                     .SetFInt32(1)
                     .SetFString("kept")
                     .AddRInt32(1)
                     .AddRColour(Colour::COLOUR_RED)
                     .SetFPoint(Point::CreateBuilder().SetX(3).Build())
                     .Build();
  const auto b = AllKinds::CreateBuilder()
                     .SetFInt32(2)
                     .AddRInt32(2)
                     .AddRColour(Colour::COLOUR_BLUE)
                     .AddRPoint(MakePoint(5, 6))
                     .SetFPoint(Point::CreateBuilder().SetY(4).Build())
                     .Build();
  const auto merged = a->ToBuilder().MergeFrom(*b).Build();
  EXPECT_EQ(merged->FInt32(), 2);
  EXPECT_EQ(merged->FString(), "kept");
  EXPECT_EQ(merged->RInt32List().Items(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(merged->RColourList().Items(), (std::vector<Colour>{Colour::COLOUR_RED, Colour::COLOUR_BLUE}));
  EXPECT_EQ(merged->RPointCount(), 1);
  EXPECT_EQ(merged->FPoint().X(), 3);
  EXPECT_EQ(merged->FPoint().Y(), 4);
  // The wire form of two messages one after the other reads as their merge.
  const auto concatenated = AllKinds::ParseFrom(a->ToByteString() + b->ToByteString());
  EXPECT_TRUE(concatenated->Equals(*merged));
  EXPECT_EQ(concatenated->GetHashCode(), merged->GetHashCode());
  EXPECT_TRUE(a->RInt32List().IsReadOnly() && merged->RPointList().IsReadOnly());
  EXPECT_EQ(a->RInt32Count(), 1) << "merging into a copy leaves the source alone";
}

TEST(FieldKinds, DefaultsPresenceAndEquality) {
  const AllKinds& empty = AllKinds::DefaultInstance();
  EXPECT_EQ(empty.FSize(), AllKinds::Types::Size::SIZE_LARGE);
  EXPECT_EQ(empty.FNamed(), "unnamed");
  EXPECT_FALSE(empty.HasFSize());
  const auto set = AllKinds::CreateBuilder().SetFSize(AllKinds::Types::Size::SIZE_LARGE).Build();
  EXPECT_FALSE(set->Equals(empty)) << "a value set to its default is still present";
  EXPECT_EQ(set->ToBuilder().ClearFSize().ClearFNamed().Build()->FSize(), AllKinds::Types::Size::SIZE_LARGE);

  struct Case {
    const char* what;
    std::function<void(AllKinds::Builder&)> left, right;
    bool equal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"+0 and -0", [](auto& b) { b.SetFDouble(0.0); }, [](auto& b) { b.SetFDouble(-0.0); }, true},
      {"NaN and NaN", [&](auto& b) { b.SetFDouble(nan); }, [&](auto& b) { b.SetFDouble(nan); }, true},
      {"NaN in a packed list", [&](auto& b) { b.AddRDouble(nan); }, [&](auto& b) { b.AddRDouble(nan); },
       true},
      {"list order", [](auto& b) { b.AddRInt32(1).AddRInt32(2); },
       [](auto& b) { b.AddRInt32(2).AddRInt32(1); }, false},
      {"list length", [](auto& b) { b.AddRString("a"); }, [](auto& b) { b.AddRString("a").AddRString("a"); },
       false},
      {"records by value", [](auto& b) { b.AddRPoint(MakePoint(1, 2)); },
       [](auto& b) { b.AddRPoint(MakePoint(1, 2)); }, true},
      {"records differing deep down", [](auto& b) { b.SetFPoint(MakePoint(1, 2)); },
       [](auto& b) { b.SetFPoint(MakePoint(1, 3)); }, false},
      {"enum lists", [](auto& b) { b.AddRColour(Colour::COLOUR_RED); },
       [](auto& b) { b.AddRColour(Colour::COLOUR_BLUE); }, false},
      {"bool lists", [](auto& b) { b.AddRBool(true); }, [](auto& b) { b.AddRBool(true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AllKinds::Builder l, r;
    c.left(l);
    c.right(r);
    const auto left = l.Build();
    const auto right = r.Build();
    EXPECT_EQ(left->Equals(*right), c.equal);
    if (c.equal) {
      EXPECT_EQ(left->GetHashCode(), right->GetHashCode());
    }
  }
  EXPECT_FALSE(MakePoint(1, 2)->Equals(*AllKinds::CreateBuilder().Build())) << "another class is never equal";
  EXPECT_EQ(AllKinds::FieldTagForName("far_points"), (100000u << 3) | 2u);
  EXPECT_EQ(AllKinds::FieldTagForName("f_colour"), (13u << 3));
  EXPECT_EQ(AllKinds::FieldTagForName("nothing"), 0u);
}

// Every kind at once, with varints of several lengths and a text whose length takes two bytes.
MsgPtr<AllKinds> EveryKind() {
  return AllKinds::CreateBuilder()
      .SetFDouble(1.5)
      .SetFFloat(-2.0f)
      .SetFInt64(-1)
      .SetFUint64(uint64_t{1} << 40)
      .SetFInt32(-2)
      .SetFFixed64(1)
      .SetFFixed32(7)
      .SetFBool(true)
      .SetFString(std::string(200, 'x'))
      .SetFPoint(MakePoint(-1, 300))
      .SetFBytes(std::string("\0\xFF", 2))
      .SetFUint32(0xFFFFFFFFu)
      .SetFColour(Colour::COLOUR_BLUE)
      .SetFSfixed32(-1)
      .SetFSfixed64(-2)
      .SetFSint32(-64)
      .SetFSint64(int64_t{1} << 50)
      .SetFSize(AllKinds::Types::Size::SIZE_SMALL)
      .SetFNamed("n")
      .AddRInt32(1)
      .AddRInt32(-1)
      .AddRSint64(-1)
      .AddRSint64(int64_t{1} << 40)
      .AddRDouble(0.5)
      .AddRColour(Colour::COLOUR_RED)
      .AddRString("a")
      .AddRString(std::string(40, 'y'))
      .AddRPoint(MakePoint(0, 1))
      .AddRPoint(MakePoint(2, 3))
      .AddRBool(true)
      .AddRFixed32(3)
      .SetFar(5)
      .AddFarPoints(MakePoint(1, 2))
      .Build();
}

// The writer checks its room per field: a buffer of the exact size takes the message, and every
// shorter one is refused before a byte lands past it (the buffers are exactly sized heap blocks, so a
// sanitizer build catches an overrun).
TEST(FieldKinds, WritesIntoItsExactSizeAndRefusesEveryShorterBuffer) {
  const MsgPtr<AllKinds> m = EveryKind();
  const std::string bytes = m->ToByteString();
  ASSERT_EQ(bytes.size(), static_cast<size_t>(m->SerializedSize()));
  EXPECT_TRUE(AllKinds::ParseFrom(bytes)->Equals(*m));

  // After other bytes in the same buffer, the message lands right behind them.
  std::vector<uint8_t> framed(bytes.size() + 3);
  WireWriter w(framed.data(), framed.size());
  w.WriteRaw("abc", 3);
  m->WriteTo(w);
  EXPECT_EQ(w.SpaceLeft(), 0u);
  EXPECT_EQ(std::string(framed.begin() + 3, framed.end()), bytes);

  for (size_t n = 0; n < bytes.size(); ++n) {
    std::unique_ptr<uint8_t[]> tight(new uint8_t[n == 0 ? 1 : n]);
    WireWriter short_writer(tight.get(), n);
    EXPECT_THROW(m->WriteTo(short_writer), std::logic_error) << n << " of " << bytes.size() << " bytes";
  }
}

// A value or tag is read ahead of the end of its record or packed run whenever the whole input has room;
// one that runs past that end is still refused, however much input follows, and one that ends inside
// it is taken.
TEST(FieldKinds, AValueRunningPastItsRecordOrRunIsRefusedWhateverFollows) {
  Bytes after;  // f_int32 = 1, six times: more than a varint's ten bytes of input behind each case
  for (int i = 0; i < 6; ++i) after.insert(after.end(), {0x28, 0x01});
  struct Case {
    const char* what;
    Bytes head;
    bool refused;
    int32_t x = 0;             // the point's x when taken
    std::vector<int64_t> run;  // the packed list when taken
  };
  const std::vector<Case> cases = {
      {"a record's varint continuing past the record",
       {0x52, 0x02, 0x08, 0x80, 0x80, 0x80, 0x01},
       true,
       0,
       {}},
      {"a record's two-byte tag cut at the record's end", {0x52, 0x01, 0x80, 0x01}, true, 0, {}},
      {"a packed run's varint continuing past the run", {0xAA, 0x01, 0x01, 0x80, 0x01}, true, 0, {}},
      {"a record's ten-byte varint ending one past the record",
       {0x52, 0x0A, 0x08, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
       true,
       0,
       {}},
      {"the same varint inside its record", {0x52, 0x05, 0x08, 0x80, 0x80, 0x80, 0x01}, false, 1 << 20, {}},
      {"a packed run holding its varint", {0xAA, 0x01, 0x02, 0x80, 0x01}, false, 0, {64}},
  };
  for (const Case& c : cases) {
    Bytes body = c.head;
    body.insert(body.end(), after.begin(), after.end());
    if (c.refused) {
      EXPECT_THROW(AllKinds::ParseFrom(AsText(body)), ProtocolError) << c.what;
      continue;
    }
    MsgPtr<AllKinds> m;
    ASSERT_NO_THROW(m = AllKinds::ParseFrom(AsText(body))) << c.what;
    EXPECT_EQ(m->FInt32(), 1) << c.what;
    EXPECT_EQ(m->FPoint().X(), c.x) << c.what;
    EXPECT_EQ(std::vector<int64_t>(m->RSint64List().begin(), m->RSint64List().end()), c.run) << c.what;
  }
}

// A builder cleared and merged again refills what it had (the benchmarks' reuse), yet nothing handed
// out before changes and nothing of the longer message is left behind.
TEST(FieldKinds, AClearedBuilderRefillsOnlyWhatNothingElseHolds) {
  const std::string full = EveryKind()->ToByteString();
  const auto small_message =
      AllKinds::CreateBuilder().SetFInt32(9).AddRPoint(MakePoint(7, 8)).AddRString("b").Build();
  const std::string small = small_message->ToByteString();

  AllKinds::Builder b;
  b.MergeFrom(full);
  const MsgPtr<Point> held = b.RPointList()[0];
  const Point* unheld = &b.GetRPoint(1);
  b.Clear();
  EXPECT_EQ(b.Build().get(), &AllKinds::DefaultInstance()) << "a cleared builder builds the default";
  b.MergeFrom(small);
  EXPECT_TRUE(b.MessageBeingBuilt().Equals(*small_message));
  EXPECT_EQ(b.MessageBeingBuilt().ToByteString(), small);
  EXPECT_EQ(b.FNamed(), "unnamed") << "a text default comes back";
  EXPECT_FALSE(b.HasFPoint());
  EXPECT_EQ(&b.GetRPoint(0), unheld) << "the record nothing held is refilled in place";
  EXPECT_EQ(held->X(), 0);
  EXPECT_EQ(held->Y(), 1) << "a record held elsewhere keeps its values";

  // A built message is shared and never refilled; the lists of a refilled one freeze again.
  const MsgPtr<AllKinds> built = b.Build();
  b.Clear();
  b.MergeFrom(full);
  EXPECT_TRUE(built->Equals(*small_message));
  EXPECT_TRUE(built->RPointList().IsReadOnly() && built->GetRPoint(0).X() == 7);
  for (const std::string* round : {&full, &small, &full}) {
    b.Clear();
    b.MergeFrom(*round);
    const MsgPtr<AllKinds> again = b.Build();
    EXPECT_TRUE(again->Equals(*AllKinds::ParseFrom(*round)));
    EXPECT_TRUE(again->RStringList().IsReadOnly());
  }
  // A failed merge into a refilled builder leaves no half-read text in its lists.
  b.Clear();
  EXPECT_THROW(b.MergeFrom(std::string_view("\xC2\x01\x05"
                                            "ab",
                                            5)),
               ProtocolError);
  EXPECT_EQ(b.RStringCount(), 0);
}

}  // namespace
}  // namespace tmb::kinds
