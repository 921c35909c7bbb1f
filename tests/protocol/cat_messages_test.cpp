// Wire form of the cat messages: golden bytes both ways, results outside their enums, two-byte
// tags past field 15, interleaved and packed lists, merging.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "protocol/cat.tmb.h"
#include "wire_golden.h"

namespace {

using namespace tmb::golden;

// The setter chain ends in the temporary builder, and std::move lets the return value take over
// its contents before the temporary is destroyed at the end of the statement. Nested in a list,
// this item is seven bytes, 08 07 10 E9 07 18 02, where E9 07 is 1001: 105 plus 7 times 128.
tmb::Item::Builder GrantedItem() {
  return std::move(tmb::Item::CreateBuilder().SetIguid(7).SetItemid(1001).SetCnt(2));
}

// Each row pairs a name and a build function with the expected bytes, and the template argument
// gives the message type. The name becomes part of a test's name further down, so it has to be
// unique and made of letters, digits or underscores.
std::vector<Golden> CatGoldens() {
  return {
      G<tmb::M_ReqStartGameCat>(
          "StartGame",
          [] { return tmb::M_ReqStartGameCat::CreateBuilder().SetCguid(5).SetGameid(1).Build(); },
          "08 05 10 01"),
      G<tmb::M_ReqRewardGameCat>(
          "RewardGameSameBytesAsStart",
          [] { return tmb::M_ReqRewardGameCat::CreateBuilder().SetCguid(5).SetGameid(1).Build(); },
          "08 05 10 01"),
      G<tmb::M_ReqEndGameCat>(
          "EndGame", [] { return tmb::M_ReqEndGameCat::CreateBuilder().SetCguid(5).Build(); }, "08 05"),
      G<tmb::M_RpyStartGameCat>(
          "StartGameReply",
          [] {
            return tmb::M_RpyStartGameCat::CreateBuilder()
                .SetResult(tmb::M_RpyStartGameCat::Types::Result::RESULT_SUCCESS)
                .SetCguid(5)
                .SetGameid(2)
                .Build();
          },
          "08 01 10 05 18 02"),
      G<tmb::M_RpyEndGameCat>(
          "EndGameReply",
          [] {
            // These are the same bytes as the start reply's. A body does not say which message it
            // is, so the reader must know the type before parsing.
            return tmb::M_RpyEndGameCat::CreateBuilder()
                .SetResult(tmb::M_RpyEndGameCat::Types::Result::RESULT_SUCCESS)
                .SetCguid(5)
                .SetGameid(2)
                .Build();
          },
          "08 01 10 05 18 02"),
      G<tmb::M_RpyRewardGameCat>(
          "RewardGameReplyWideFields",
          [] {
            // From field 16 on, a tag no longer fits in one byte: 16 times 8 is 128, written 80
            // 01. In the same way field 18 as a double is 91 01, the item list in field 22 is B2
            // 01 and the count in field 25 is C8 01.
            return tmb::M_RpyRewardGameCat::CreateBuilder()
                .SetDeltaMoney(-100)
                .SetMaxHeart(30)
                .SetHeartCoolTime(1.5)
                .AddItem(GrantedItem())
                .SetCatGameCnt(4)
                .Build();
          },
          "50 9C FF FF FF FF FF FF FF FF 01 80 01 1E 91 01 00 00 00 00 00 00 F8 3F"
          " B2 01 07 08 07 10 E9 07 18 02 C8 01 04"),
      G<tmb::M_ReqInteractCat>(
          "InteractHungry",
          [] {
            return tmb::M_ReqInteractCat::CreateBuilder()
                .SetCguid(5)
                .SetInteractType(4)
                .SetItemid(1001)
                .Build();
          },
          "08 05 10 04 18 E9 07"),
      G<tmb::M_ReqInteractCat>(
          "InteractFurKeepsZeros",
          [] {
            // Zero is written like any other value once its setter has been called, so 08 00 and
            // 18 00 appear. Dropping the calls would drop the fields and change the bytes.
            return tmb::M_ReqInteractCat::CreateBuilder().SetCguid(0).SetInteractType(7).SetItemid(0).Build();
          },
          "08 00 10 07 18 00"),
      G<tmb::M_RpyInteractCat>(
          "InteractReplyListsAndWideFields",
          [] {
            // Added and subtracted items are separate lists, fields 22 (B2 01) and 23 (BA 01).
            // Field 25 is the menu id here but the game count in the reward game reply, so field
            // numbers cannot be carried over from one reply to another.
            return tmb::M_RpyInteractCat::CreateBuilder()
                .SetDeltaHeart(-1)
                .SetMaxHeart(30)
                .SetHeartCoolTime(1.5)
                .AddAdditem(GrantedItem())
                .AddSubitem(GrantedItem())
                .SetMenuid(3)
                .Build();
          },
          "68 FF FF FF FF FF FF FF FF FF 01 80 01 1E 91 01 00 00 00 00 00 00 F8 3F"
          " B2 01 07 08 07 10 E9 07 18 02 BA 01 07 08 07 10 E9 07 18 02 C8 01 03"),
      G<tmb::M_ReqOrderCat>(
          "Order", [] { return tmb::M_ReqOrderCat::CreateBuilder().SetCguid(5).SetOrderid(3).Build(); },
          "08 05 10 03"),
      G<tmb::M_ReqOrderCat>(
          "OrderCancelKeepsZero",
          [] { return tmb::M_ReqOrderCat::CreateBuilder().SetCguid(5).SetOrderid(0).Build(); },
          "08 05 10 00"),
      G<tmb::M_ReqRewardCat>(
          "RewardCat", [] { return tmb::M_ReqRewardCat::CreateBuilder().SetCguid(5).Build(); }, "08 05"),
      G<tmb::M_RpyOrderCat>(
          "OrderReply",
          [] {
            // The doubles have fractions and sizes that fill more than the top two bytes: 600.5
            // ends in C4 82 40 and 300.0 in C0 72 40. The buff item in field 8 is set to 0 and is
            // therefore still written, as 40 00.
            return tmb::M_RpyOrderCat::CreateBuilder()
                .SetResult(tmb::M_RpyOrderCat::Types::Result::RESULT_SUCCESS)
                .SetCguid(5)
                .SetOrderid(3)
                .SetCoolTime(600.5)
                .SetHeart(20)
                .SetHeartCoolTime(300.0)
                .SetApguid(77)
                .SetOrderbuffItemid(0)
                .Build();
          },
          "08 01 10 05 18 03 21 00 00 00 00 00 C4 82 40 28 14 31 00 00 00 00 00 C0 72 40 38 4D 40 00"),
      G<tmb::M_RpyRewardCat>(
          "RewardCatReplyTagsAroundSixteen",
          [] {
            // Field 15 is the last with a one-byte tag (79) and field 16 the first with two (80
            // 01), so this row covers both sides of the change. The decoration's length 0A counts
            // 2 bytes for the id, 4 for the furniture, whose number 50001 takes three bytes (D1 86
            // 03), and 2 each for map and count.
            return tmb::M_RpyRewardCat::CreateBuilder()
                .SetHeartCoolTime(1.5)
                .SetCatlev(3)
                .AddItem(GrantedItem())
                .AddDecoration(
                    tmb::Decoration::CreateBuilder().SetDguid(9).SetFurnitureid(50001).SetMap(102).SetCnt(1))
                .SetMenuid(3)
                .SetOrderbuffItemid(5)
                .Build();
          },
          "79 00 00 00 00 00 00 F8 3F 80 01 03 9A 01 07 08 07 10 E9 07 18 02"
          " A2 01 0A 08 09 10 D1 86 03 18 66 20 01 A8 01 03 B0 01 05"),
      G<tmb::M_ReqEquipCatDecoItem>(
          "DressUpAllNineFieldsPresent",
          [] {
            // Shop id and worn item alternate, from fields 2 and 3 for the head to 8 and 9 for the
            // back. Head 3001 is B9 17, 57 plus 23 times 128, and the parts that are not worn are
            // sent as explicit zeros.
            return tmb::M_ReqEquipCatDecoItem::CreateBuilder()
                .SetCguid(5)
                .SetHeadShopid(0)
                .SetHead(3001)
                .SetFaceShopid(0)
                .SetFace(0)
                .SetFrontShopid(0)
                .SetFront(0)
                .SetBackShopid(0)
                .SetBack(0)
                .Build();
          },
          "08 05 10 00 18 B9 17 20 00 28 00 30 00 38 00 40 00 48 00"),
      G<tmb::M_ReqEquipCatDecoItem>(
          "BeautyShopBuysTheHead",
          [] {
            // Only the head's shop id differs from the row above: 120 is hex 78 and still fits in
            // one byte, as varints do up to 127.
            return tmb::M_ReqEquipCatDecoItem::CreateBuilder()
                .SetCguid(5)
                .SetHeadShopid(120)
                .SetHead(3001)
                .SetFaceShopid(0)
                .SetFace(0)
                .SetFrontShopid(0)
                .SetFront(0)
                .SetBackShopid(0)
                .SetBack(0)
                .Build();
          },
          "08 05 10 78 18 B9 17 20 00 28 00 30 00 38 00 40 00 48 00"),
      G<tmb::M_RpyEquipCatDecoItem>(
          "DressUpReply",
          [] {
            // The reply has no shop ids, so its numbers close up: tag 20 is the face here, but the
            // face's shop id in the request. Money 1500 is DC 0B, 92 plus 11 times 128.
            return tmb::M_RpyEquipCatDecoItem::CreateBuilder()
                .SetResult(tmb::M_RpyEquipCatDecoItem::Types::Result::RESULT_SUCCESS)
                .SetCguid(5)
                .SetHead(3001)
                .SetFace(0)
                .SetFront(0)
                .SetBack(0)
                .AddItem(tmb::Item::CreateBuilder().SetIguid(7).SetItemid(3001).SetCnt(1))
                .SetMoney(1500)
                .SetCash(20)
                .Build();
          },
          "08 01 10 05 18 B9 17 20 00 28 00 30 00 3A 07 08 07 10 B9 17 18 01 40 DC 0B 48 14"),
      G<tmb::M_ReqUpdateCat>(
          "DailyGiftKeepsEmptyName",
          [] {
            // The empty name is set on purpose and travels as 1A 00. Cash 0 is kept in the same
            // way, so all five fields are present whichever update type is asked for.
            return tmb::M_ReqUpdateCat::CreateBuilder()
                .SetCguid(5)
                .SetUpdateType(3)
                .SetName("")
                .SetCash(0)
                .SetGift(1)
                .Build();
          },
          "08 05 10 03 1A 00 20 00 28 01"),
      G<tmb::M_ReqUpdateCat>(
          "FinishNow",
          [] {
            return tmb::M_ReqUpdateCat::CreateBuilder()
                .SetCguid(5)
                .SetUpdateType(2)
                .SetName("")
                .SetCash(6)
                .SetGift(0)
                .Build();
          },
          "08 05 10 02 1A 00 20 06 28 00"),
      // The length is the UTF-8 byte count of the two Hangul syllables.
      G<tmb::M_ReqUpdateCat>(
          "RenameInHangul",
          [] {
            return tmb::M_ReqUpdateCat::CreateBuilder()
                .SetCguid(5)
                .SetUpdateType(1)
                .SetName("\xEB\x82\x98\xEB\xB9\x84")
                .SetCash(0)
                .SetGift(0)
                .Build();
          },
          "08 05 10 01 1A 06 EB 82 98 EB B9 84 20 00 28 00"),
      G<tmb::M_ReqUpdateCatName>(
          "RenameByName",
          [] {
            // The name is field 2 in this message (tag 12) and field 3 in M_ReqUpdateCat (tag 1A),
            // though the text bytes are the same.
            return tmb::M_ReqUpdateCatName::CreateBuilder()
                .SetCguid(5)
                .SetName("\xEB\x82\x98\xEB\xB9\x84")
                .Build();
          },
          "08 05 12 06 EB 82 98 EB B9 84"),
      G<tmb::M_RpyUpdateCat>(
          "UpdateCatReplyTimesAndItem",
          [] {
            // No result or id is set, so the body starts at field 5 with tag 29. Three doubles of
            // the same value sit in fields 5, 6 and 13, and only their tags 29, 31 and 69 tell
            // them apart.
            return tmb::M_RpyUpdateCat::CreateBuilder()
                .SetCoolTime(1.5)
                .SetGiftExpireTime(1.5)
                .SetDeltaHeart(-1)
                .SetHeartCoolTime(1.5)
                .AddItem(tmb::Item::CreateBuilder().SetIguid(7).SetItemid(3001).SetCnt(1))
                .Build();
          },
          "29 00 00 00 00 00 00 F8 3F 31 00 00 00 00 00 00 F8 3F 58 FF FF FF FF FF FF FF FF FF 01"
          " 69 00 00 00 00 00 00 F8 3F 72 07 08 07 10 B9 17 18 01"),
      G<tmb::M_ReqInvenCat>(
          "Store", [] { return tmb::M_ReqInvenCat::CreateBuilder().SetCguid(5).Build(); }, "08 05"),
      G<tmb::M_ReqDeployCat>(
          "Deploy", [] { return tmb::M_ReqDeployCat::CreateBuilder().SetCguid(5).Build(); }, "08 05"),
      G<tmb::M_RpyDeployCat>(
          "DeployReply",
          [] {
            // The stored state is a string and not a flag: "Y" is sent as length 1 and the byte
            // 59.
            return tmb::M_RpyDeployCat::CreateBuilder()
                .SetResult(tmb::M_RpyDeployCat::Types::Result::RESULT_SUCCESS)
                .SetCguid(5)
                .SetInven("Y")
                .Build();
          },
          "08 01 10 05 1A 01 59"),
      G<tmb::M_RpyInvenCat>(
          "StoreReplyAllFields",
          [] {
            // A cool time of 0.0 costs the full nine bytes, tag 29 and eight zeros. Near the end,
            // 40 40 08 is not a repeated field: the first 40 is the top byte of the double 2.0,
            // the second is the tag of field 8.
            return tmb::M_RpyInvenCat::CreateBuilder()
                .SetResult(tmb::M_RpyInvenCat::Types::Result::RESULT_SUCCESS)
                .SetCguid(5)
                .SetInven("Y")
                .SetOrderid(0)
                .SetCoolTime(0.0)
                .SetHeart(3)
                .SetHeartCoolTime(2.0)
                .SetApguid(8)
                .Build();
          },
          "08 01 10 05 1A 01 59 20 00 29 00 00 00 00 00 00 00 00 30 03"
          " 39 00 00 00 00 00 00 00 40 40 08"),
      G<tmb::M_ReqConcertCat>(
          "Concert", [] { return tmb::M_ReqConcertCat::CreateBuilder().SetCguid(5).Build(); }, "08 05"),
      G<tmb::M_ReqConcertCatAll>(
          "GroupConcertUnpacked",
          [] { return tmb::M_ReqConcertCatAll::CreateBuilder().AddCatsCguid(5).AddCatsCguid(7).Build(); },
          "08 05 08 07"),
      G<tmb::M_ReqConcertCatAll>(
          "GroupConcertEmpty", [] { return tmb::M_ReqConcertCatAll::CreateBuilder().Build(); }, ""),
      G<tmb::M_RpyConcertCat>(
          "ConcertReplyRewardIds",
          [] {
            // Each repeated number gets a tag of its own, 68 03 and then 68 04, in the order of
            // the Add calls.
            return tmb::M_RpyConcertCat::CreateBuilder()
                .SetResult(tmb::M_RpyConcertCat::Types::Result::RESULT_SUCCESS)
                .AddConcertRewardId(3)
                .AddConcertRewardId(4)
                .Build();
          },
          "08 01 68 03 68 04"),
      G<tmb::M_RpyConcertCatAll>(
          "GroupConcertReplyCats",
          [] { return tmb::M_RpyConcertCatAll::CreateBuilder().AddCatsCguid(5).AddCatsCguid(7).Build(); },
          "70 05 70 07"),
  };
}

// The empty class gives the parameterized tests a suite name of their own; the rows reach the test
// body through GetParam().
class CatGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(CatGolden, EncodesToAndParsesFromTheGoldenBytes) {
  ExpectGolden(GetParam());
}

// The last argument turns a row's name into the test's suffix, so a failure names the message form
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Vectors, CatGolden, ::testing::ValuesIn(CatGoldens()),
                         [](const auto& info) { return info.param.name; });

TEST(CatMessages, MessageIdsFollowTheTable) {
  // A request has an odd id and its reply the next even one, as in 701 and 702. The table jumps
  // from 706 to 715, so an id cannot be worked out by counting rows.
  const IdCase cases[] = {
      {"M_ReqStartGameCat", tmb::M_ReqStartGameCat::MsgFieldNumber, 701},
      {"M_RpyStartGameCat", tmb::M_RpyStartGameCat::MsgFieldNumber, 702},
      {"M_ReqRewardGameCat", tmb::M_ReqRewardGameCat::MsgFieldNumber, 703},
      {"M_RpyRewardGameCat", tmb::M_RpyRewardGameCat::MsgFieldNumber, 704},
      {"M_ReqEndGameCat", tmb::M_ReqEndGameCat::MsgFieldNumber, 705},
      {"M_RpyEndGameCat", tmb::M_RpyEndGameCat::MsgFieldNumber, 706},
      {"M_ReqInteractCat", tmb::M_ReqInteractCat::MsgFieldNumber, 715},
      {"M_RpyInteractCat", tmb::M_RpyInteractCat::MsgFieldNumber, 716},
      {"M_ReqOrderCat", tmb::M_ReqOrderCat::MsgFieldNumber, 717},
      {"M_RpyOrderCat", tmb::M_RpyOrderCat::MsgFieldNumber, 718},
      {"M_ReqRewardCat", tmb::M_ReqRewardCat::MsgFieldNumber, 719},
      {"M_RpyRewardCat", tmb::M_RpyRewardCat::MsgFieldNumber, 720},
      {"M_ReqEquipCatDecoItem", tmb::M_ReqEquipCatDecoItem::MsgFieldNumber, 721},
      {"M_RpyEquipCatDecoItem", tmb::M_RpyEquipCatDecoItem::MsgFieldNumber, 722},
      {"M_ReqUpdateCatName", tmb::M_ReqUpdateCatName::MsgFieldNumber, 723},
      {"M_RpyUpdateCatName", tmb::M_RpyUpdateCatName::MsgFieldNumber, 724},
      {"M_ReqUpdateCat", tmb::M_ReqUpdateCat::MsgFieldNumber, 725},
      {"M_RpyUpdateCat", tmb::M_RpyUpdateCat::MsgFieldNumber, 726},
      {"M_ReqInvenCat", tmb::M_ReqInvenCat::MsgFieldNumber, 727},
      {"M_RpyInvenCat", tmb::M_RpyInvenCat::MsgFieldNumber, 728},
      {"M_ReqDeployCat", tmb::M_ReqDeployCat::MsgFieldNumber, 729},
      {"M_RpyDeployCat", tmb::M_RpyDeployCat::MsgFieldNumber, 730},
      {"M_ReqConcertCat", tmb::M_ReqConcertCat::MsgFieldNumber, 731},
      {"M_RpyConcertCat", tmb::M_RpyConcertCat::MsgFieldNumber, 732},
      {"M_ReqConcertCatAll", tmb::M_ReqConcertCatAll::MsgFieldNumber, 733},
      {"M_RpyConcertCatAll", tmb::M_RpyConcertCatAll::MsgFieldNumber, 734},
  };
  ExpectIds(cases);
}

// Each reply's own Result enum decides which numbers survive the parse.
TEST(CatMessages, ResultsOutsideTheirEnumAreDropped) {
  // A row holds the body, the reader, whether a result is present and its number; a dropped result
  // is expected as false with 0. Where a pair is not adjacent, such as 10 and 14 for the order
  // reply, the rows say nothing about the numbers between. A new enum value may move the dropped
  // side.
  const std::vector<ResultCase> cases = {
      {"StartGame6", "08 06", ReadResult<tmb::M_RpyStartGameCat>(), true, 6},
      {"StartGame7", "08 07", ReadResult<tmb::M_RpyStartGameCat>(), false, 0},
      {"RewardGameFullCount", "08 09", ReadResult<tmb::M_RpyRewardGameCat>(), true, 9},
      {"RewardGame11", "08 0B", ReadResult<tmb::M_RpyRewardGameCat>(), false, 0},
      {"EndGame4", "08 04", ReadResult<tmb::M_RpyEndGameCat>(), true, 4},
      {"EndGame5", "08 05", ReadResult<tmb::M_RpyEndGameCat>(), false, 0},
      {"InteractUpdate", "08 09", ReadResult<tmb::M_RpyInteractCat>(), true, 9},
      {"Interact10", "08 0A", ReadResult<tmb::M_RpyInteractCat>(), false, 0},
      {"OrderNotEnoughHeart", "08 0A", ReadResult<tmb::M_RpyOrderCat>(), true, 10},
      {"Order14", "08 0E", ReadResult<tmb::M_RpyOrderCat>(), false, 0},
      {"RewardCatUpdate", "08 0A", ReadResult<tmb::M_RpyRewardCat>(), true, 10},
      {"RewardCat11", "08 0B", ReadResult<tmb::M_RpyRewardCat>(), false, 0},
      {"EquipMaxPile", "08 0E", ReadResult<tmb::M_RpyEquipCatDecoItem>(), true, 14},
      {"Equip17", "08 11", ReadResult<tmb::M_RpyEquipCatDecoItem>(), false, 0},
      {"UpdateCatName6", "08 06", ReadResult<tmb::M_RpyUpdateCatName>(), true, 6},
      {"UpdateCatName7", "08 07", ReadResult<tmb::M_RpyUpdateCatName>(), false, 0},
      {"UpdateCat13", "08 0D", ReadResult<tmb::M_RpyUpdateCat>(), true, 13},
      {"UpdateCat14", "08 0E", ReadResult<tmb::M_RpyUpdateCat>(), false, 0},
      {"InvenAlreadyInven", "08 04", ReadResult<tmb::M_RpyInvenCat>(), true, 4},
      {"Inven9", "08 09", ReadResult<tmb::M_RpyInvenCat>(), false, 0},
      {"Deploy6", "08 06", ReadResult<tmb::M_RpyDeployCat>(), true, 6},
      {"Deploy7", "08 07", ReadResult<tmb::M_RpyDeployCat>(), false, 0},
      {"ConcertNotExpired", "08 06", ReadResult<tmb::M_RpyConcertCat>(), true, 6},
      {"Concert8", "08 08", ReadResult<tmb::M_RpyConcertCat>(), false, 0},
      {"ConcertAll5", "08 05", ReadResult<tmb::M_RpyConcertCatAll>(), true, 5},
      {"ConcertAll6", "08 06", ReadResult<tmb::M_RpyConcertCatAll>(), false, 0},
  };
  ExpectResults(cases);
  // Beyond the number, the name behind it matters: 9 has to be the full-count failure in this
  // enum, and in the concert enum 6 has to be the one for a concert time that has not run out.
  auto full = tmb::M_RpyRewardGameCat::ParseFrom(Hex("08 09"));
  EXPECT_EQ(full->Result(), tmb::M_RpyRewardGameCat::Types::Result::RESULT_FAIL_FULL_COUNT);
  EXPECT_FALSE(full->HasCguid());
  EXPECT_EQ(tmb::M_RpyConcertCat::ParseFrom(Hex("08 06"))->Result(),
            tmb::M_RpyConcertCat::Types::Result::RESULT_FAIL_NOT_EXPIRED_CONCERT_TIME);
}

TEST(CatMessages, UpdateTypeIsAPlainIntegerAndKeepsAnyNumber) {
  // Tag 18 is field 3 as a varint. The requests above use the types 1 to 3, and 9 is still kept,
  // where a result enum without that number would drop it.
  auto reply = tmb::M_RpyUpdateCat::ParseFrom(Hex("18 09"));
  EXPECT_TRUE(reply->HasUpdateType());
  EXPECT_EQ(reply->UpdateType(), 9);
}

TEST(CatMessages, InterleavedListEntriesKeepBodyOrderPerList) {
  // item, decoration, item
  auto game = tmb::M_RpyRewardGameCat::ParseFrom(Hex("B2 01 02 08 01 BA 01 02 08 09 B2 01 02 08 02"));
  // Every entry has its own tag and length: B2 01 02 08 01 is field 22, two bytes, id 1. The
  // decoration arriving between the two items must neither end the item list nor disturb its
  // order.
  ASSERT_EQ(game->ItemCount(), 2);
  EXPECT_EQ(game->GetItem(0).Iguid(), 1);
  EXPECT_EQ(game->GetItem(1).Iguid(), 2);
  ASSERT_EQ(game->DecorationCount(), 1);
  EXPECT_EQ(game->GetDecoration(0).Dguid(), 9);

  // granted, consumed, granted
  auto interact = tmb::M_RpyInteractCat::ParseFrom(Hex("B2 01 02 08 01 BA 01 02 08 05 B2 01 02 08 02"));
  // Field 23, tag BA 01, holds the consumed items here, while the reward game reply keeps its
  // decorations under that same tag.
  ASSERT_EQ(interact->AdditemCount(), 2);
  EXPECT_EQ(interact->GetAdditem(1).Iguid(), 2);
  ASSERT_EQ(interact->SubitemCount(), 1);
  EXPECT_EQ(interact->GetSubitem(0).Iguid(), 5);

  auto reward = tmb::M_RpyRewardCat::ParseFrom(Hex("A2 01 02 08 03 A2 01 02 08 04"));
  ASSERT_EQ(reward->DecorationCount(), 2);
  EXPECT_EQ(reward->GetDecoration(0).Dguid(), 3);
  EXPECT_EQ(reward->GetDecoration(1).Dguid(), 4);
}

TEST(CatMessages, RepeatedNumbersReadPackedAndUnpacked) {
  // Packed, the list is one field of wire type 2: tag 0A, length 2, then 05 and 07 with no tags
  // between. Both forms must give equal messages, and writing them back always gives the unpacked
  // one.
  auto packed_request = tmb::M_ReqConcertCatAll::ParseFrom(Hex("0A 02 05 07"));
  auto unpacked_request = tmb::M_ReqConcertCatAll::ParseFrom(Hex("08 05 08 07"));
  EXPECT_TRUE(packed_request->Equals(*unpacked_request));
  EXPECT_EQ(HexOf(packed_request->ToByteArray()), "08 05 08 07");

  // Both forms of one field may arrive in the same body.
  auto reply = tmb::M_RpyConcertCatAll::ParseFrom(Hex("6A 02 01 02 68 03 72 02 05 07 70 09"));
  // Tags 6A and 72 are the packed forms of fields 13 and 14, and 68 and 70 the single ones. Ids 1
  // and 2 come packed and 3 alone, so the reader has to append to the list and not start it again.
  ASSERT_EQ(reply->ConcertRewardIdCount(), 3);
  EXPECT_EQ(reply->GetConcertRewardId(0), 1);
  EXPECT_EQ(reply->GetConcertRewardId(2), 3);
  ASSERT_EQ(reply->CatsCguidCount(), 3);
  EXPECT_EQ(reply->GetCatsCguid(0), 5);
  EXPECT_EQ(reply->GetCatsCguid(2), 9);
  EXPECT_EQ(HexOf(reply->ToByteArray()), "68 01 68 02 68 03 70 05 70 07 70 09");
}

TEST(CatMessages, FieldsTheClassDoesNotDefineAreSkipped) {
  // The first text has a foreign field between the result and the cat's id, the second is the same
  // body without it. A skip of the wrong length would therefore spoil the id that follows.
  struct Case {
    const char* name;
    std::string with_unknown;
    std::string without;
    std::function<AnyMsg(std::span<const uint8_t>)> parse;
  };
  // The pointer argument only lets the compiler deduce the message type. It is null in all rows
  // and never dereferenced, since ParseFrom is called on the type.
  auto parse = []<class M>(M*) { return [](std::span<const uint8_t> b) { return AnyMsg(M::ParseFrom(b)); }; };
  // The foreign fields cover three wire types, each skipped by its own rule: a varint ends at its
  // last byte (20 05), a length says how much follows (D2 01 01 00 skips one byte), and a double
  // is always eight bytes (B9 01 and eight zeros).
  const std::vector<Case> cases = {
      {"StartGameField4", "08 01 20 05 10 05", "08 01 10 05", parse((tmb::M_RpyStartGameCat*)nullptr)},
      {"RewardGameField26", "08 01 D0 01 05 10 05", "08 01 10 05", parse((tmb::M_RpyRewardGameCat*)nullptr)},
      {"InteractField26", "08 01 D2 01 01 00 10 05", "08 01 10 05", parse((tmb::M_RpyInteractCat*)nullptr)},
      {"OrderField9", "08 01 48 05 10 05", "08 01 10 05", parse((tmb::M_RpyOrderCat*)nullptr)},
      {"RewardCatField23", "08 01 B9 01 00 00 00 00 00 00 00 00 10 05", "08 01 10 05",
       parse((tmb::M_RpyRewardCat*)nullptr)},
      {"InvenField9", "08 01 48 05 10 05", "08 01 10 05", parse((tmb::M_RpyInvenCat*)nullptr)},
      {"ConcertField15", "08 01 78 05 10 05", "08 01 10 05", parse((tmb::M_RpyConcertCat*)nullptr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnyMsg a = c.parse(Hex(c.with_unknown));
    AnyMsg b = c.parse(Hex(c.without));
    // The skipped field leaves no trace: it neither makes the messages unequal nor comes back when
    // the parsed one is written again.
    EXPECT_TRUE(a->Equals(*b));
    EXPECT_EQ(HexOf(a->ToByteArray()), Canonical(c.without));
  }
}

TEST(CatMessages, MergingAppendsListsAfterTheBuildersOwn) {
  auto own = tmb::Item::CreateBuilder().SetIguid(1).Build();
  auto other = tmb::M_RpyRewardGameCat::CreateBuilder()
                   .AddItem(tmb::Item::CreateBuilder().SetIguid(2))
                   .AddItem(tmb::Item::CreateBuilder().SetIguid(3))
                   .SetMoney(50)
                   .Build();
  // A list grows by merging, so item 1 stays in front of 2 and 3, but a single value is
  // overwritten and the money goes from 10 to 50. Merging the other way round would change both
  // results.
  auto merged = tmb::M_RpyRewardGameCat::CreateBuilder().AddItem(own).SetMoney(10).MergeFrom(*other).Build();
  ASSERT_EQ(merged->ItemCount(), 3);
  EXPECT_EQ(merged->GetItem(0).Iguid(), 1);
  EXPECT_EQ(merged->GetItem(1).Iguid(), 2);
  EXPECT_EQ(merged->GetItem(2).Iguid(), 3);
  EXPECT_EQ(merged->Money(), 50);

  auto rewards = tmb::M_RpyConcertCat::CreateBuilder().AddConcertRewardId(1).AddConcertRewardId(2).Build();
  auto ids = tmb::M_RpyConcertCat::CreateBuilder().AddConcertRewardId(9).MergeFrom(*rewards).Build();
  // Numbers merge like messages do: the builder's own 9 comes first, then 1 and 2 in their order.
  EXPECT_EQ(std::vector<int32_t>(ids->ConcertRewardIdList().begin(), ids->ConcertRewardIdList().end()),
            (std::vector<int32_t>{9, 1, 2}));
}

TEST(CatMessages, ChangesAfterBuildLeaveTheBuiltMessage) {
  auto builder = tmb::M_RpyInteractCat::CreateBuilder();
  builder.SetCguid(5).AddAdditem(tmb::Item::CreateBuilder().SetIguid(1));
  auto built = builder.Build();
  // The builder stays usable after Build, and these calls change it alone; the built message must
  // still show id 5 and a single item.
  builder.SetCguid(6).AddAdditem(tmb::Item::CreateBuilder().SetIguid(2)).ClearHeartCoolTime();
  EXPECT_EQ(built->Cguid(), 5);
  EXPECT_EQ(built->AdditemCount(), 1);

  auto concert = tmb::M_ReqConcertCatAll::CreateBuilder();
  // The builder's list accessor gives access to the list itself, a second way to change it besides
  // the Add calls. It must not reach into a message already built: the first keeps one entry, the
  // next build has two.
  concert.CatsCguidList().Add(5);
  auto first = concert.Build();
  concert.CatsCguidList().Add(7);
  EXPECT_EQ(first->CatsCguidCount(), 1);
  EXPECT_EQ(concert.Build()->CatsCguidCount(), 2);
}

TEST(CatMessages, ClearingRestoresAbsenceAndDefault) {
  // Clearing must undo both the value and the presence. Only resetting the number would leave an
  // explicit 0.0 behind, which would be written to the wire.
  auto cleared = tmb::M_RpyRewardGameCat::CreateBuilder().SetHeartCoolTime(1.5).ClearHeartCoolTime().Build();
  EXPECT_FALSE(cleared->HasHeartCoolTime());
  EXPECT_EQ(cleared->HeartCoolTime(), 0.0);

  auto inven = tmb::M_RpyInvenCat::CreateBuilder().SetInven("Y").ClearInven().Build();
  EXPECT_FALSE(inven->HasInven());
  EXPECT_EQ(inven->Inven(), "");

  auto items = tmb::M_RpyRewardGameCat::CreateBuilder()
                   .AddItem(tmb::Item::CreateBuilder().SetIguid(1))
                   .ClearItem()
                   .Build();
  EXPECT_EQ(items->ItemCount(), 0);
  // A cleared list leaves no tag and no zero length, so the whole body is empty again.
  EXPECT_TRUE(items->ToByteArray().empty());
}

TEST(CatMessages, MissingStringIsRefused) {
  auto builder = tmb::M_ReqUpdateCatName::CreateBuilder();
  builder.SetCguid(5);
  try {
    // The cast gives the null pointer the type of a C string, so that the call under test is the
    // one taking text.
    builder.SetName(static_cast<const char*>(nullptr));
    ADD_FAILURE() << "a missing name was accepted";
  } catch (const tmb::ArgumentNullError& e) {
    EXPECT_EQ(e.ParamName(), "value");
  }
  // The refused call must leave the builder as it was: it still builds, keeps the id set before,
  // and has no name.
  auto built = builder.Build();
  EXPECT_FALSE(built->HasName());
  EXPECT_EQ(built->Cguid(), 5);
}

TEST(CatMessages, UnsetRequestReadsBackAsDefaults) {
  auto empty = tmb::M_ReqStartGameCat::CreateBuilder().Build();
  EXPECT_TRUE(empty->ToByteArray().empty());
  // An empty span is a complete body, not an error, and the result matches a request on which no
  // setter was called.
  auto parsed = tmb::M_ReqStartGameCat::ParseFrom(std::span<const uint8_t>());
  EXPECT_FALSE(parsed->HasCguid());
  EXPECT_EQ(parsed->Cguid(), 0);
  EXPECT_FALSE(parsed->HasGameid());
}

TEST(CatMessages, NegativeIntsTakeTenBytes) {
  auto reply = tmb::M_RpyRewardGameCat::CreateBuilder().SetDeltaMoney(-100).Build();
  // The number is widened to 64 bits before it is split into groups of seven, which makes ten
  // bytes after the tag 50. The lowest group of -100 is hex 1C, and with the bit for more to come
  // it is 9C.
  EXPECT_EQ(HexOf(reply->ToByteArray()), "50 9C FF FF FF FF FF FF FF FF 01");
  EXPECT_EQ(tmb::M_RpyRewardGameCat::ParseFrom(reply->ToByteArray())->DeltaMoney(), -100);
}

}  // namespace
