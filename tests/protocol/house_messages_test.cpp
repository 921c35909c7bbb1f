// Wire form of the house records and messages: golden bytes both ways, presence, defaults and the
// reading rules the house lists rely on.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/house.tmb.h"
#include "wire_golden.h"

namespace {

using namespace tmb::golden;

using R = tmb::GlobalResult;

// Each entry pairs a case name, a lambda that builds the message, and its wire bytes in hex. The
// bytes read as a tag followed by a value, and the tag is the field number shifted left by 3 plus
// the wire type: 0 for a varint, 1 for eight fixed bytes, 2 for a length and that many bytes. So
// 12 is 2<<3|2, field 2 with a length. The names end up in test names, so they must be unique and
// hold just letters, digits and underscores.
std::vector<Golden> HouseGoldens() {
  return {
      G<tmb::M_RpyGetCatlist>(
          "CatListWithOneCat",
          [] {
            // The nested cat is written as tag 12 and length 0A, then its ten bytes: 08 05 for
            // cguid, 12 03 61 62 63 for the name and 3A 01 59 for inven, which is field 7.
            return tmb::M_RpyGetCatlist::CreateBuilder()
                .SetResult(R::RESULT_GET_START)
                .AddCat(tmb::Cat::CreateBuilder().SetCguid(5).SetName("abc").SetInven("Y"))
                .Build();
          },
          "08 02 12 0A 08 05 12 03 61 62 63 3A 01 59"),
      G<tmb::Cat>(
          "CatTwoByteTagsAfterField15",
          [] {
            // Field 13 still fits a one-byte tag (69 is 13<<3|1), but from field 16 on the tag
            // itself is a two-byte varint. The buff list is 16<<3|2 = 130, written 82 01, and
            // orderbuff_itemid is 17<<3 = 136, written 88 01.
            return tmb::Cat::CreateBuilder()
                .SetCoolTime(1.5)
                .AddBuff(tmb::Buff::CreateBuilder().SetItemid(1))
                .SetOrderbuffItemid(2)
                .Build();
          },
          "69 00 00 00 00 00 00 F8 3F 82 01 02 08 01 88 01 02"),
      G<tmb::Cat>(
          "CatPresentZeroCoolTime", [] { return tmb::Cat::CreateBuilder().SetCoolTime(0.0).Build(); },
          "69 00 00 00 00 00 00 00 00"),
      G<tmb::VisitCat>(
          "VisitCatNegativeFromCguid", [] { return tmb::VisitCat::CreateBuilder().SetFromCguid(-1).Build(); },
          "58 FF FF FF FF FF FF FF FF FF 01"),
      G<tmb::Appliance>(
          "Appliance",
          [] {
            // Varints carry seven bits per byte, lowest group first, with the high bit set on all
            // but the last byte. 3000001 is 65 + 13*128 + 55*16384 + 1*2097152, which gives C1 8D
            // B7 01.
            return tmb::Appliance::CreateBuilder()
                .SetApguid(5)
                .SetFurnitureid(3000001)
                .SetLev(1)
                .SetMap(101)
                .Build();
          },
          "08 05 10 C1 8D B7 01 18 01 20 65"),
      G<tmb::M_RpyGetFurniturelist>(
          "FurnitureListWithOneAppliance",
          [] {
            // The record bytes are the ones of the Appliance entry above, wrapped in tag 12 and
            // the length 0B for 2 + 5 + 2 + 2 bytes. AddAppliance takes the builder here without a
            // Build() call.
            return tmb::M_RpyGetFurniturelist::CreateBuilder()
                .SetResult(R::RESULT_GET_START)
                .AddAppliance(
                    tmb::Appliance::CreateBuilder().SetApguid(5).SetFurnitureid(3000001).SetLev(1).SetMap(
                        101))
                .Build();
          },
          "08 02 12 0B 08 05 10 C1 8D B7 01 18 01 20 65"),
      G<tmb::Decoration>(
          "DecorationMapIsFieldThreeAndPresentZero",
          [] {
            // The map of a decoration is field 3 (tag 18), while the map of an appliance is field
            // 4 (tag 20), so the two records can't share a layout. The trailing 18 00 shows that a
            // map explicitly set to 0 is still written.
            return tmb::Decoration::CreateBuilder().SetDguid(9).SetFurnitureid(5020002).SetMap(0).Build();
          },
          "08 09 10 E2 B2 B2 02 18 00"),
      G<tmb::FarmSlot>(
          "FarmSlot",
          [] { return tmb::FarmSlot::CreateBuilder().SetSlot(1).SetCoolTime(1.5).SetItem(2000001).Build(); },
          "08 01 11 00 00 00 00 00 00 F8 3F 18 81 89 7A"),
      G<tmb::Farm>(
          "FarmWithTwoSlotsAndABuff",
          [] {
            // slot_cnt (28 02) is a field of its own beside the slot list, and here both say two.
            // Each slot gets its own tag 32 and length: the first takes 0F for 2 + 9 + 4 bytes,
            // the second just 02 because only its number is set.
            return tmb::Farm::CreateBuilder()
                .SetFguid(7)
                .SetFurnitureid(4000001)
                .SetLev(1)
                .SetMap(102)
                .SetSlotCnt(2)
                .AddSlot(tmb::FarmSlot::CreateBuilder().SetSlot(1).SetCoolTime(1.5).SetItem(2000001))
                .AddSlot(tmb::FarmSlot::CreateBuilder().SetSlot(2))
                .AddBuff(tmb::Buff::CreateBuilder().SetBufftype(11))
                .Build();
          },
          "08 07 10 81 92 F4 01 18 01 20 66 28 02 32 0F 08 01 11 00 00 00 00 00 00 F8 3F 18 81 89 7A"
          " 32 02 08 02 3A 02 10 0B"),
      G<tmb::Utility>(
          "UtilityNegativeMap", [] { return tmb::Utility::CreateBuilder().SetMap(-1).Build(); },
          "20 FF FF FF FF FF FF FF FF FF 01"),
      G<tmb::Tree>(
          "TreePresentZeroTreeNo", [] { return tmb::Tree::CreateBuilder().SetTreeNo(0).Build(); }, "10 00"),
      G<tmb::Tree>(
          "TreeNegativeTreeNo", [] { return tmb::Tree::CreateBuilder().SetTreeNo(-1).Build(); },
          "10 FF FF FF FF FF FF FF FF FF 01"),
      G<tmb::Room>(
          "RoomAllFields",
          [] {
            // Six varint fields numbered 1 to 6 in the order of the setters. The three item
            // numbers differ by one, so their first bytes C1, C2 and C3 would show a swap of roof,
            // wall and floor.
            return tmb::Room::CreateBuilder()
                .SetRguid(10)
                .SetRoomNo(2)
                .SetTreeNo(1)
                .SetRoof(7000001)
                .SetWall(7000002)
                .SetFloor(7000003)
                .Build();
          },
          "08 0A 10 02 18 01 20 C1 9F AB 03 28 C2 9F AB 03 30 C3 9F AB 03"),
      G<tmb::Seed>(
          "SeedCoolTimeIsFixed64",
          [] { return tmb::Seed::CreateBuilder().SetSguid(3).SetGenPoint(7).SetCoolTime(2.0).Build(); },
          "08 03 28 07 39 00 00 00 00 00 00 00 40"),
      G<tmb::Buff>(
          "BuffExpireTimeIsFixed64", [] { return tmb::Buff::CreateBuilder().SetExpireTime(0.5).Build(); },
          "19 00 00 00 00 00 00 E0 3F"),
      G<tmb::Fruit>(
          "FruitOnlyGuid", [] { return tmb::Fruit::CreateBuilder().SetFrtguid(1).Build(); }, "08 01"),
      G<tmb::Fruit>(
          "FruitPresentZeroCoolTime",
          [] { return tmb::Fruit::CreateBuilder().SetFrtguid(1).SetCoolTime(0.0).Build(); },
          "08 01 19 00 00 00 00 00 00 00 00"),
      G<tmb::M_RpyPickFruit>(
          "PickReplyResultFirstMailLast",
          [] {
            // The setters run in reverse, yet the output follows field numbers: result is field 1,
            // remain_count field 8 (tag 40) and mail field 9 (tag 4A). This reply has a Result
            // enum of its own instead of the shared R.
            return tmb::M_RpyPickFruit::CreateBuilder()
                .SetMail(tmb::Mail::CreateBuilder().SetMguid(4).Build())
                .SetRemainCount(2)
                .SetResult(tmb::M_RpyPickFruit::Types::Result::RESULT_SUCCESS)
                .Build();
          },
          "08 01 40 02 4A 02 08 04"),
      G<tmb::M_ReqUseItem>(
          "UseItemOnCatKeepsZeroFarm",
          [] { return tmb::M_ReqUseItem::CreateBuilder().SetIguid(5).SetCguid(7).SetFguid(0).Build(); },
          "08 05 10 07 18 00"),
      G<tmb::M_ReqUseItem>(
          "UseItemOnFarmKeepsZeroCat",
          [] { return tmb::M_ReqUseItem::CreateBuilder().SetIguid(5).SetCguid(0).SetFguid(9).Build(); },
          "08 05 10 00 18 09"),
      G<tmb::M_NtfRecvItem>(
          "RecvItemNegativeDeltaAndFractionalHeartTime",
          [] {
            // A negative varint is written as its 64-bit two's complement and takes ten bytes. The
            // low seven bits of -100 are 1C, which becomes 9C with the continuation bit, followed
            // by eight FF and a final 01.
            return tmb::M_NtfRecvItem::CreateBuilder().SetHeartCoolTime(12.25).SetDeltaMoney(-100).Build();
          },
          "71 00 00 00 00 00 80 28 40 78 9C FF FF FF FF FF FF FF FF 01"),
      G<tmb::M_NtfFurniture>(
          "NtfFurnitureListsNumberedFromOne",
          [] {
            // With no result field in front, the lists take fields 1 to 4 here, whereas in
            // M_RpyGetFurniturelist the appliances start at field 2. The ids 1 to 4 match the list
            // numbers, so a swapped pair changes the bytes.
            return tmb::M_NtfFurniture::CreateBuilder()
                .AddAppliance(tmb::Appliance::CreateBuilder().SetApguid(1))
                .AddFarm(tmb::Farm::CreateBuilder().SetFguid(2))
                .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(3))
                .AddUtility(tmb::Utility::CreateBuilder().SetUguid(4))
                .Build();
          },
          "0A 02 08 01 12 02 08 02 1A 02 08 03 22 02 08 04"),
      G<tmb::M_RpyGetVisitCatlist>(
          "VisitCatList",
          [] {
            // Tag 4A puts the state of a visiting cat in field 9. The outer length 04 covers that
            // tag, the string length 02 and the two letters.
            return tmb::M_RpyGetVisitCatlist::CreateBuilder()
                .SetResult(R::RESULT_SUCCESS)
                .AddVisitCat(tmb::VisitCat::CreateBuilder().SetState("ok"))
                .Build();
          },
          "08 01 12 04 4A 02 6F 6B"),
  };
}

// Holds no state of its own; the base class supplies GetParam() with the current table entry.
class HouseGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(HouseGolden, EncodesToAndParsesFromTheGoldenBytes) {
  ExpectGolden(GetParam());
}

// ValuesIn copies the entries, so the temporary vector may go away afterwards. The lambda uses the
// name of the entry in place of gtest's running index, so a failure points straight at the table
// row.
INSTANTIATE_TEST_SUITE_P(Vectors, HouseGolden, ::testing::ValuesIn(HouseGoldens()),
                         [](const auto& info) { return info.param.name; });

// Messages with nothing set write nothing, and nothing reads back as the default instance.
TEST(HouseMessages, EmptyMessagesAreZeroBytesBothWays) {
  // Hides the concrete message class behind two callbacks that return AnyMsg, so that one loop can
  // treat unrelated classes alike.
  struct Case {
    const char* name;
    std::function<AnyMsg()> empty;
    std::function<AnyMsg(std::span<const uint8_t>)> parse;
  };
  // The unnamed M* parameter exists only to let the compiler deduce M. Callers pass a typed null
  // pointer, which is never dereferenced.
  auto make = []<class M>(const char* name, M*) {
    return Case{name, [] { return AnyMsg(M::CreateBuilder().Build()); },
                [](std::span<const uint8_t> b) { return AnyMsg(M::ParseFrom(b)); }};
  };
  const std::vector<Case> cases = {
      make("M_ReqGetTreelist", (tmb::M_ReqGetTreelist*)nullptr),
      make("M_ReqGetRoomlist", (tmb::M_ReqGetRoomlist*)nullptr),
      make("M_ReqGetSeedlist", (tmb::M_ReqGetSeedlist*)nullptr),
      make("M_ReqGetCatlist", (tmb::M_ReqGetCatlist*)nullptr),
      make("M_ReqGetVisitCatlist", (tmb::M_ReqGetVisitCatlist*)nullptr),
      make("M_ReqGetFurniturelist", (tmb::M_ReqGetFurniturelist*)nullptr),
      make("M_ReqGetItemlist", (tmb::M_ReqGetItemlist*)nullptr),
      make("M_ReqGetFruitlist", (tmb::M_ReqGetFruitlist*)nullptr),
      make("M_RpyGetTreelist", (tmb::M_RpyGetTreelist*)nullptr),
      make("M_NtfFarm", (tmb::M_NtfFarm*)nullptr),
      make("M_NtfFurniture", (tmb::M_NtfFurniture*)nullptr),
      make("M_NtfRecvItem", (tmb::M_NtfRecvItem*)nullptr),
  };
  for (const Case& c : cases) {
    // Adds the message name to any failure inside this pass of the loop, since the checks below
    // read the same for every class.
    SCOPED_TRACE(c.name);
    AnyMsg empty = c.empty();
    EXPECT_TRUE(empty->ToByteArray().empty());
    EXPECT_EQ(empty->SerializedSize(), 0);
    // The braces make an empty span. Zero bytes are a complete message with all fields absent, not
    // a truncated one.
    AnyMsg parsed = c.parse({});
    EXPECT_TRUE(parsed->Equals(parsed->DefaultInstanceForType()));
  }
  // The getters for result and trees belong to the concrete class, so one reply is parsed again by
  // its own type. Its absent result reads as RESULT_INVALID while HasResult() tells that nothing
  // was sent.
  auto tree_list = tmb::M_RpyGetTreelist::ParseFrom(std::span<const uint8_t>());
  EXPECT_FALSE(tree_list->HasResult());
  EXPECT_EQ(tree_list->Result(), R::RESULT_INVALID);
  EXPECT_EQ(tree_list->TreeCount(), 0);
}

TEST(HouseMessages, MessageIdsOfTheHouseExchanges) {
  // The expected ids are spelled out as numbers, so a renumbering in the schema shows up here
  // instead of moving the test along with it. The fruit and use-item exchanges sit apart, at 1318
  // to 1323.
  const IdCase cases[] = {
      {"M_ReqGetTreelist", tmb::M_ReqGetTreelist::MsgFieldNumber, 511},
      {"M_RpyGetTreelist", tmb::M_RpyGetTreelist::MsgFieldNumber, 512},
      {"M_ReqGetRoomlist", tmb::M_ReqGetRoomlist::MsgFieldNumber, 521},
      {"M_RpyGetRoomlist", tmb::M_RpyGetRoomlist::MsgFieldNumber, 522},
      {"M_ReqGetSeedlist", tmb::M_ReqGetSeedlist::MsgFieldNumber, 531},
      {"M_RpyGetSeedlist", tmb::M_RpyGetSeedlist::MsgFieldNumber, 532},
      {"M_NtfSeed", tmb::M_NtfSeed::MsgFieldNumber, 533},
      {"M_ReqGetCatlist", tmb::M_ReqGetCatlist::MsgFieldNumber, 541},
      {"M_RpyGetCatlist", tmb::M_RpyGetCatlist::MsgFieldNumber, 542},
      {"M_ReqGetVisitCatlist", tmb::M_ReqGetVisitCatlist::MsgFieldNumber, 543},
      {"M_RpyGetVisitCatlist", tmb::M_RpyGetVisitCatlist::MsgFieldNumber, 544},
      {"M_ReqGetFurniturelist", tmb::M_ReqGetFurniturelist::MsgFieldNumber, 551},
      {"M_RpyGetFurniturelist", tmb::M_RpyGetFurniturelist::MsgFieldNumber, 552},
      {"M_NtfFarm", tmb::M_NtfFarm::MsgFieldNumber, 553},
      {"M_NtfFurniture", tmb::M_NtfFurniture::MsgFieldNumber, 554},
      {"M_ReqGetItemlist", tmb::M_ReqGetItemlist::MsgFieldNumber, 561},
      {"M_RpyGetItemlist", tmb::M_RpyGetItemlist::MsgFieldNumber, 562},
      {"M_NtfRecvItem", tmb::M_NtfRecvItem::MsgFieldNumber, 565},
      {"M_ReqGetFruitlist", tmb::M_ReqGetFruitlist::MsgFieldNumber, 1318},
      {"M_RpyGetFruitlist", tmb::M_RpyGetFruitlist::MsgFieldNumber, 1319},
      {"M_ReqPickFruit", tmb::M_ReqPickFruit::MsgFieldNumber, 1320},
      {"M_RpyPickFruit", tmb::M_RpyPickFruit::MsgFieldNumber, 1321},
      {"M_ReqUseItem", tmb::M_ReqUseItem::MsgFieldNumber, 1322},
      {"M_RpyUseItem", tmb::M_RpyUseItem::MsgFieldNumber, 1323},
  };
  ExpectIds(cases);
}

// A result number that is no member is dropped: the field stays absent and reads as 0.
TEST(HouseMessages, ResultsOutsideTheirEnumAreDropped) {
  // Each row gives the input bytes, a reader for the reply class, whether result should be present
  // and the number it should read as. The rows sit close to the enum limits: for the fruit pick, 6
  // is kept and 7 is dropped. The last row sends -1 as a ten-byte varint, which is dropped in the
  // same way.
  const std::vector<ResultCase> cases = {
      {"TreeList42", "08 2A", ReadResult<tmb::M_RpyGetTreelist>(), false, 0},
      {"FurnitureList10", "08 0A", ReadResult<tmb::M_RpyGetFurniturelist>(), false, 0},
      {"FruitList9IsMember", "08 09", ReadResult<tmb::M_RpyGetFruitlist>(), true, 9},
      {"ItemListGetStart", "08 02", ReadResult<tmb::M_RpyGetItemlist>(), true, 2},
      {"PickFruit7", "08 07", ReadResult<tmb::M_RpyPickFruit>(), false, 0},
      {"PickFruit6IsMember", "08 06", ReadResult<tmb::M_RpyPickFruit>(), true, 6},
      {"UseItem7", "08 07", ReadResult<tmb::M_RpyUseItem>(), false, 0},
      {"UseItem4IsInvalidItem", "08 04", ReadResult<tmb::M_RpyUseItem>(), true, 4},
      {"NegativeResult", "08 FF FF FF FF FF FF FF FF FF 01", ReadResult<tmb::M_RpyGetCatlist>(), false, 0},
  };
  ExpectResults(cases);
  // The table compares plain numbers; this ties number 4 to its enum name as well.
  EXPECT_EQ(tmb::M_RpyUseItem::ParseFrom(Hex("08 04"))->Result(),
            tmb::M_RpyUseItem::Types::Result::RESULT_FAIL_INVALID_ITEM);
}

TEST(HouseMessages, FurnitureListWithUnknownResultKeepsItsLists) {
  auto reply =
      tmb::M_RpyGetFurniturelist::ParseFrom(Hex("08 0A 12 02 08 05 1A 02 08 07 22 02 08 09 2A 02 08 0B"));
  // The leading 08 0A is result 10, which is no member. Dropping it must not end the parse,
  // because the four lists follow it in fields 2 to 5.
  EXPECT_FALSE(reply->HasResult());
  // ASSERT rather than EXPECT, because indexing an empty list throws std::out_of_range and would
  // hide which list was lost.
  ASSERT_EQ(reply->ApplianceCount(), 1);
  ASSERT_EQ(reply->FarmCount(), 1);
  ASSERT_EQ(reply->DecorationCount(), 1);
  ASSERT_EQ(reply->UtilityCount(), 1);
  EXPECT_EQ(reply->GetAppliance(0).Apguid(), 5);
  EXPECT_EQ(reply->GetFarm(0).Fguid(), 7);
  EXPECT_EQ(reply->GetDecoration(0).Dguid(), 9);
  EXPECT_EQ(reply->GetUtility(0).Uguid(), 11);
}

TEST(HouseMessages, PresentZeroDiffersFromAbsent) {
  // Both messages return 0 from TreeNo(), so the value alone can't tell them apart. The Has flag
  // can, and Equals takes it into account.
  auto zero = tmb::Tree::CreateBuilder().SetTreeNo(0).Build();
  auto absent = tmb::Tree::CreateBuilder().Build();
  EXPECT_TRUE(zero->HasTreeNo());
  EXPECT_FALSE(absent->HasTreeNo());
  EXPECT_EQ(zero->TreeNo(), absent->TreeNo());
  EXPECT_FALSE(zero->Equals(*absent));
  // The reading side of the ten-byte form: all 64 bits are put back together, giving -1 and not a
  // large positive number.
  EXPECT_EQ(tmb::Tree::ParseFrom(Hex("10 FF FF FF FF FF FF FF FF FF 01"))->TreeNo(), -1);
}

TEST(HouseMessages, ReadingRulesForRepeatsWrongWireTypesAndUnknownFields) {
  // Field 2 of Tree with wire type 2 is not tree_no.
  auto wrong_type = tmb::Tree::ParseFrom(Hex("12 01 05 08 03"));
  // The parser steps over the mismatched field by its own length: 12 01 05 is a tag, length 1 and
  // one byte. If that byte were left behind, 05 would be taken for the next tag and the tguid in
  // 08 03 would be lost.
  EXPECT_FALSE(wrong_type->HasTreeNo());
  EXPECT_EQ(wrong_type->Tguid(), 3);

  // A scalar that repeats keeps its last value.
  EXPECT_EQ(tmb::Tree::ParseFrom(Hex("08 01 08 02"))->Tguid(), 2);

  // List entries append in arrival order even with other fields between them.
  auto list = tmb::M_RpyGetTreelist::ParseFrom(Hex("12 02 08 01 08 02 12 02 08 02"));
  // The input is a tree with tguid 1, then the result, then a tree with tguid 2. The result in
  // between neither ends the list nor starts it afresh.
  ASSERT_EQ(list->TreeCount(), 2);
  EXPECT_EQ(list->GetTree(0).Tguid(), 1);
  EXPECT_EQ(list->GetTree(1).Tguid(), 2);
  EXPECT_EQ(list->Result(), R::RESULT_GET_START);

  // A field the class does not know is read past and not written again.
  auto with_unknown = tmb::Room::ParseFrom(Hex("08 04 38 63 42 02 01 02 20 05"));
  // Fields 7 and 8 are unknown to Room and are skipped by wire type: 38 63 as a varint, 42 02 01
  // 02 as a length and two bytes. Roof in field 4 comes after both, so it reads correctly only if
  // each skip has the right size.
  EXPECT_EQ(with_unknown->Rguid(), 4);
  EXPECT_EQ(with_unknown->Roof(), 5);
  // Parsing and writing again is therefore lossy for unknown fields: ten bytes came in and four go
  // out.
  EXPECT_EQ(HexOf(with_unknown->ToByteArray()), "08 04 20 05");
}

TEST(HouseMessages, RecordFieldPresentTwiceIsMerged) {
  // Two mail entries: the second's mguid replaces the first's, the first's state stays.
  auto pick = tmb::M_RpyPickFruit::ParseFrom(Hex("4A 05 08 01 12 01 4E 4A 02 08 02"));
  ASSERT_TRUE(pick->HasMail());
  EXPECT_EQ(pick->Mail().Mguid(), 2);
  EXPECT_EQ(pick->Mail().State(), "N");

  // Here the two buff entries set different fields, itemid 5 and then bufftype 11, and the merged
  // record holds both. A list field such as tree would have produced two entries instead.
  auto use = tmb::M_RpyUseItem::ParseFrom(Hex("32 02 08 05 32 02 10 0B"));
  ASSERT_TRUE(use->HasBuff());
  EXPECT_EQ(use->Buff().Itemid(), 5);
  EXPECT_EQ(use->Buff().Bufftype(), 11);
}

TEST(HouseMessages, AbsentRecordFieldReadsAsTheDefaultRecord) {
  auto pick = tmb::M_RpyPickFruit::ParseFrom(Hex("08 01"));
  EXPECT_FALSE(pick->HasMail());
  // The getter hands out a default record, so callers can read through it without checking
  // HasMail() first. That makes HasMail() the way to learn whether a mail was sent.
  EXPECT_TRUE(pick->Mail().Equals(tmb::Mail::DefaultInstance()));
  // Reading Mail() above did not make the field present, so no 4A entry appears in the output.
  EXPECT_EQ(HexOf(pick->ToByteArray()), "08 01");

  auto use = tmb::M_RpyUseItem::ParseFrom(Hex("08 01 10 05"));
  EXPECT_FALSE(use->HasBuff());
  EXPECT_TRUE(use->Buff().Equals(tmb::Buff::DefaultInstance()));
}

TEST(HouseMessages, EqualityAndHashOfListsAndDoubles) {
  auto a = tmb::Cat::CreateBuilder().SetCguid(1).Build();
  auto b = tmb::Cat::CreateBuilder().SetCguid(2).Build();
  // The same two cats are added in opposite order, so the messages differ in nothing but list
  // order.
  auto ab = tmb::M_NtfRecvItem::CreateBuilder().AddCat(a).AddCat(b).Build();
  auto ba = tmb::M_NtfRecvItem::CreateBuilder().AddCat(b).AddCat(a).Build();
  EXPECT_FALSE(ab->Equals(*ba));
  // Equality depends on list order but the hash does not. That is allowed, since equal messages
  // must share a hash while unequal ones merely may, so a matching hash can't stand in for Equals.
  EXPECT_EQ(ab->GetHashCode(), ba->GetHashCode());

  // 0.0 and -0.0 compare equal but differ in their sign bit. A hash taken from the raw bits would
  // give two equal messages different hashes.
  auto plus_zero = tmb::M_NtfRecvItem::CreateBuilder().SetHeartCoolTime(0.0).Build();
  auto minus_zero = tmb::M_NtfRecvItem::CreateBuilder().SetHeartCoolTime(-0.0).Build();
  EXPECT_TRUE(plus_zero->Equals(*minus_zero));
  EXPECT_EQ(plus_zero->GetHashCode(), minus_zero->GetHashCode());

  // The same bytes read as two different classes are not equal.
  auto tree = tmb::Tree::ParseFrom(Hex("08 01"));
  auto room = tmb::Room::ParseFrom(Hex("08 01"));
  // Field 1 is set to 1 in both, so only the class tells them apart.
  EXPECT_FALSE(tree->Equals(*room));
}

TEST(HouseMessages, BuildersShareUntilTheFirstChange) {
  auto fresh = tmb::Tree::CreateBuilder().Build();
  // Compares addresses, not contents: building with nothing set returns the one shared default
  // instance instead of a new object.
  EXPECT_EQ(fresh.get(), &tmb::Tree::DefaultInstance());

  auto original = tmb::Tree::CreateBuilder().SetTguid(7).Build();
  // ToBuilder() starts from the contents of the finished message, and the setter must act on a
  // separate copy. Otherwise lev would also appear in original, which other holders of the pointer
  // may still be reading.
  auto changed = original->ToBuilder().SetLev(3).Build();
  EXPECT_NE(changed.get(), original.get());
  EXPECT_FALSE(original->HasLev());
  EXPECT_EQ(changed->Lev(), 3);
  EXPECT_EQ(changed->Tguid(), 7);
}

TEST(HouseMessages, ListArgumentsAreChecked) {
  auto builder = tmb::M_RpyGetTreelist::CreateBuilder();
  // A try block instead of EXPECT_THROW, because the parameter name carried by the exception is
  // checked too. ADD_FAILURE is reached only when nothing was thrown.
  try {
    builder.AddTree(tmb::MsgPtr<tmb::Tree>());
    ADD_FAILURE() << "a missing tree was accepted";
  } catch (const tmb::ArgumentNullError& e) {
    EXPECT_EQ(e.ParamName(), "value");
  }
  // The refused call left no empty entry in the list.
  EXPECT_EQ(builder.TreeCount(), 0);
  // SetTree replaces an existing entry and does not append, so index 0 is already out of range on
  // an empty list.
  EXPECT_THROW(builder.SetTree(0, tmb::Tree::CreateBuilder().SetTguid(1).Build()), std::out_of_range);
  EXPECT_THROW(tmb::M_RpyGetTreelist::DefaultInstance().GetTree(0), std::out_of_range);
}

TEST(HouseMessages, DebugTextUsesSchemaNamesInFieldOrder) {
  // lev is set first but printed second, since the text follows field numbers just as the bytes
  // do.
  auto tree = tmb::Tree::CreateBuilder().SetLev(3).SetTguid(7).Build();
  EXPECT_EQ(tree->DebugString(), "tguid: 7\nlev: 3\n");

  auto visits = tmb::M_RpyGetVisitCatlist::CreateBuilder()
                    .AddVisitCat(tmb::VisitCat::CreateBuilder().SetLev(2))
                    .Build();
  // The label is the schema name visitCat, with its capital letter, and the nested record's lines
  // are not indented.
  EXPECT_EQ(visits->DebugString(), "visitCat {\nlev: 2\n}\n");

  auto cats =
      tmb::M_RpyGetCatlist::CreateBuilder().AddCat(tmb::Cat::CreateBuilder().SetName("a\n\xC3")).Build();
  // Bytes that are not printable are escaped inside the quotes: the line feed becomes \n, and the
  // byte C3 becomes its octal form \303, as 3*64 + 0*8 + 3 is 195.
  EXPECT_EQ(cats->DebugString(), "cat {\nname: \"a\\n\\303\"\n}\n");
}

// Names the JSON codec keys fields by, camel case included.
TEST(HouseMessages, FieldNamesMapToTheirTags) {
  // The lookup returns the full tag, not the field number: 18 is 2<<3|2, field 2 with a length. In
  // the same way 136 is field 17 as a varint and 113 is field 14 as a fixed64.
  EXPECT_EQ(tmb::M_RpyGetVisitCatlist::FieldTagForName("visitCat"), 18u);
  // 0 means no such field. It can't clash with a real tag because field numbers start at 1.
  EXPECT_EQ(tmb::M_RpyGetVisitCatlist::FieldTagForName("visit_cat"), 0u);
  EXPECT_EQ(tmb::Cat::FieldTagForName("orderbuff_itemid"), 136u);
  EXPECT_EQ(tmb::M_NtfRecvItem::FieldTagForName("heart_cool_time"), 113u);
  EXPECT_EQ(tmb::M_RpyPickFruit::FieldTagForName("mail"), 74u);
}

TEST(HouseMessages, MalformedInputFailsTheParse) {
  // Unlike unknown fields, broken framing ends the parse with an exception. The four inputs are a
  // tag of 0, a tag without its value, a length of 5 with two bytes left, and a fixed64 with three
  // of its eight bytes.
  EXPECT_THROW(tmb::Tree::ParseFrom(Hex("00")), tmb::ProtocolError);
  EXPECT_THROW(tmb::Tree::ParseFrom(Hex("08")), tmb::ProtocolError);
  EXPECT_THROW(tmb::M_RpyGetCatlist::ParseFrom(Hex("12 05 08 01")), tmb::ProtocolError);
  EXPECT_THROW(tmb::Fruit::ParseFrom(Hex("19 00 00 00")), tmb::ProtocolError);
}

}  // namespace
