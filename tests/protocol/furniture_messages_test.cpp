// Wire form of the furniture messages: golden bytes both ways, results outside their enums, packed
// and unpacked slot lists, the mixed-case furnitureType key and the room record of the unlock reply.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "protocol/furniture.tmb.h"
#include "wire_golden.h"

namespace {

using namespace tmb::golden;

// Pins the wire bytes of the furniture messages and the rules for reading them. Each golden entry
// pairs a builder lambda with the hex it must produce, and the parameterised test hands every
// entry to ExpectGolden. The remaining tests parse hand-written bytes to cover message ids, result
// values, list forms, merging, field names and null arguments. In the hex, a tag byte is the field
// number times eight plus the wire type: 0 for a varint, 1 for a double, 2 for a length-prefixed
// value.
std::vector<Golden> FurnitureGoldens() {
  return {
      G<tmb::M_ReqUnlockRoom>(
          "UnlockWithGems",
          [] { return tmb::M_ReqUnlockRoom::CreateBuilder().SetFloor(5).SetCash(1).Build(); }, "08 05 10 01"),
      G<tmb::M_ReqUnlockRoom>(
          "UnlockWithCoinsKeepsZero",
          [] { return tmb::M_ReqUnlockRoom::CreateBuilder().SetFloor(5).SetCash(0).Build(); }, "08 05 10 00"),
      G<tmb::M_RpyUnlockRoom>(
          "UnlockReplyWithRoomAndItems",
          [] {
            // The room is 1A 04 with 08 28 for guid 40 and 18 01 for tree 1 inside. Both items
            // have guid 1 and stay two entries in the order added, and the first one's count of
            // zero is still written, as 18 00.
            return tmb::M_RpyUnlockRoom::CreateBuilder()
                .SetResult(tmb::M_RpyUnlockRoom::Types::Result::RESULT_SUCCESS)
                .SetUnlockfloor(5)
                .SetRoom(tmb::Room::CreateBuilder().SetRguid(40).SetTreeNo(1))
                .SetMoney(100)
                .SetCash(3)
                .AddItem(tmb::Item::CreateBuilder().SetIguid(1).SetCnt(0))
                .AddItem(tmb::Item::CreateBuilder().SetIguid(1).SetCnt(2))
                .Build();
          },
          "08 01 10 05 1A 04 08 28 18 01 20 64 28 03 32 04 08 01 18 00 32 04 08 01 18 02"),
      G<tmb::M_ReqWorkFarm>(
          "WorkTwoWaitingSlots",
          [] {
            // Varints carry seven bits a byte, lowest first: 81 89 7A is 1 + 9*128 + 122*16384 =
            // 2000001. Each slot is thus six bytes long, two for the slot number and four for the
            // item.
            return tmb::M_ReqWorkFarm::CreateBuilder()
                .SetFguid(7)
                .AddSlot(tmb::WorkFarmSlot::CreateBuilder().SetSlot(1).SetItem(2000001))
                .AddSlot(tmb::WorkFarmSlot::CreateBuilder().SetSlot(3).SetItem(2000002))
                .Build();
          },
          "08 07 12 06 08 01 10 81 89 7A 12 06 08 03 10 82 89 7A"),
      G<tmb::M_RpyWorkFarm>(
          "WorkReply",
          [] {
            // Money 900 is 84 07, that is 4 + 7*128. The cool time 1.5 is a little-endian double
            // ending in F8 3F, which with its tag takes nine of the slot's 15 (0F) bytes.
            return tmb::M_RpyWorkFarm::CreateBuilder()
                .SetResult(tmb::M_RpyWorkFarm::Types::Result::RESULT_SUCCESS)
                .SetFguid(7)
                .SetMoney(900)
                .AddSlot(tmb::FarmSlot::CreateBuilder().SetSlot(1).SetCoolTime(1.5).SetItem(2000001))
                .AddItem(tmb::Item::CreateBuilder().SetIguid(4).SetItemid(2000009).SetCnt(0))
                .SetComplete(1)
                .Build();
          },
          "08 01 10 07 18 84 07 22 0F 08 01 11 00 00 00 00 00 00 F8 3F 18 81 89 7A"
          " 2A 08 08 04 10 89 89 7A 18 00 30 01"),
      G<tmb::M_ReqUpdateFarm>(
          "FinishSlotsUnpacked",
          [] {
            // Each index gets its own tag, 10 02 10 04. The packed form of the same list would be
            // 12 02 02 04, which is read but not written.
            return tmb::M_ReqUpdateFarm::CreateBuilder()
                .SetFguid(7)
                .AddSlotidx(2)
                .AddSlotidx(4)
                .SetCash(3)
                .Build();
          },
          "08 07 10 02 10 04 18 03"),
      G<tmb::M_RpyUpdateFarm>(
          "FinishReply",
          [] {
            // The slot sets only its number, so it shrinks to 08 02: cool time and item are
            // absent, not sent as zero.
            return tmb::M_RpyUpdateFarm::CreateBuilder()
                .SetResult(tmb::M_RpyUpdateFarm::Types::Result::RESULT_SUCCESS)
                .SetFguid(7)
                .AddSlot(tmb::FarmSlot::CreateBuilder().SetSlot(2))
                .SetCash(17)
                .Build();
          },
          "08 01 10 07 1A 02 08 02 20 11"),
      G<tmb::M_ReqRewardFarm>(
          "Harvest", [] { return tmb::M_ReqRewardFarm::CreateBuilder().SetFguid(7).Build(); }, "08 07"),
      G<tmb::M_RpyRewardFarm>(
          "HarvestReplySlotsUnpacked",
          [] {
            // In this reply a slot is a bare number, not a record as in the work and finish
            // replies, so 18 01 18 03 is the whole list.
            return tmb::M_RpyRewardFarm::CreateBuilder()
                .SetResult(tmb::M_RpyRewardFarm::Types::Result::RESULT_SUCCESS)
                .SetFguid(7)
                .AddSlot(1)
                .AddSlot(3)
                .AddItem(tmb::RewardItem::CreateBuilder().SetIguid(4).SetItemid(2000001).SetCnt(12))
                .Build();
          },
          "08 01 10 07 18 01 18 03 22 08 08 04 10 81 89 7A 18 0C"),
      G<tmb::M_RpyRewardAppliance>(
          "ApplianceRewardReply",
          [] {
            // No result is set, so the bytes start with field 2. The last tag, 50, is field 10:
            // 10*8 = 80.
            return tmb::M_RpyRewardAppliance::CreateBuilder()
                .SetApguid(5)
                .SetStartTime(1.5)
                .SetDeltaCash(1)
                .Build();
          },
          "10 05 19 00 00 00 00 00 00 F8 3F 50 01"),
      G<tmb::M_ReqDeployFurniture>(
          "DeployOnlyGuid", [] { return tmb::M_ReqDeployFurniture::CreateBuilder().SetGuid(9).Build(); },
          "10 09"),
      G<tmb::M_RpyDeployFurniture>(
          "DeployReply",
          [] {
            // The start time's tag is 21 in hex, field 4 as a double. The same tag is 33 in
            // decimal in the field name test below.
            return tmb::M_RpyDeployFurniture::CreateBuilder()
                .SetResult(tmb::M_RpyDeployFurniture::Types::Result::RESULT_SUCCESS)
                .SetFurnitureType(2)
                .SetGuid(9)
                .SetStartTime(0.5)
                .SetDecoPoint(30)
                .Build();
          },
          "08 01 10 02 18 09 21 00 00 00 00 00 00 E0 3F 28 1E"),
      G<tmb::M_ReqInvenFurniture>(
          "StoreFurniture",
          [] { return tmb::M_ReqInvenFurniture::CreateBuilder().SetFurnitureType(0).SetGuid(9).Build(); },
          "08 00 10 09"),
      G<tmb::M_ReqUpgradeFurniture>(
          "UpgradeWithMoneyKeepsZero",
          [] {
            // A zero that was set is written, 18 00, so it stays distinct from a cash field that
            // was never set.
            return tmb::M_ReqUpgradeFurniture::CreateBuilder()
                .SetFurnitureType(1)
                .SetGuid(7)
                .SetCash(0)
                .Build();
          },
          "08 01 10 07 18 00"),
      G<tmb::M_RpyUpgradeFurniture>(
          "UpgradeReply",
          [] {
            // Money 500 is F4 03, that is 116 + 3*128. The accept count of 0 is sent as 40 00,
            // because it was set.
            return tmb::M_RpyUpgradeFurniture::CreateBuilder()
                .SetResult(tmb::M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                .SetFurnitureType(1)
                .SetGuid(7)
                .SetLev(2)
                .SetMoney(500)
                .SetCash(10)
                .SetSlotCnt(3)
                .SetAcceptCnt(0)
                .SetMaxAcceptCnt(4)
                .Build();
          },
          "08 01 10 01 18 07 20 02 28 F4 03 30 0A 38 03 40 00 48 04"),
      G<tmb::M_ReqUpdateFurniture>(
          "LocationsByKind",
          [] {
            // The list's field number alone tells the kind: 1 appliance, 2 decoration, 3 farm, 4
            // utility. Map 201 needs two bytes, C9 01, so the last entry is five bytes long
            // instead of four.
            return tmb::M_ReqUpdateFurniture::CreateBuilder()
                .AddAppliance(tmb::UpdateFurnitureInfo::CreateBuilder().SetGuid(1).SetMap(101))
                .AddDecoration(tmb::UpdateFurnitureInfo::CreateBuilder().SetGuid(2).SetMap(0))
                .AddFarm(tmb::UpdateFurnitureInfo::CreateBuilder().SetGuid(3).SetMap(102))
                .AddUtility(tmb::UpdateFurnitureInfo::CreateBuilder().SetGuid(4).SetMap(201))
                .Build();
          },
          "0A 04 08 01 10 65 12 04 08 02 10 00 1A 04 08 03 10 66 22 05 08 04 10 C9 01"),
      G<tmb::M_RpyUpdateFurniture>(
          "LocationReplyDecorationsBeforeFarms",
          [] {
            // The result takes field 1, so every list sits one number higher than in the request.
            // The map is field 3 in a decoration but field 4 in the other three records, hence 18
            // 00 beside 20 65.
            return tmb::M_RpyUpdateFurniture::CreateBuilder()
                .SetResult(tmb::M_RpyUpdateFurniture::Types::Result::RESULT_SUCCESS)
                .AddAppliance(tmb::Appliance::CreateBuilder().SetApguid(1).SetMap(101))
                .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(2).SetMap(0))
                .AddFarm(tmb::Farm::CreateBuilder().SetFguid(3).SetMap(102))
                .AddUtility(tmb::Utility::CreateBuilder().SetUguid(4).SetMap(201))
                .SetDecoPoint(12)
                .Build();
          },
          "08 01 12 04 08 01 20 65 1A 04 08 02 18 00 22 04 08 03 20 66 2A 05 08 04 20 C9 01 30 0C"),
      G<tmb::M_ReqUpdateRoomtheme>(
          "RoomThemeIguidsOnly",
          [] {
            // Only the guids of the three theme items are set, as fields 2 to 4; the theme ids
            // themselves are left out.
            return tmb::M_ReqUpdateRoomtheme::CreateBuilder()
                .AddRoom(tmb::RoomTheme::CreateBuilder()
                             .SetRguid(10)
                             .SetRoofIguid(1)
                             .SetWallIguid(2)
                             .SetFloorIguid(3))
                .Build();
          },
          "0A 08 08 0A 10 01 18 02 20 03"),
      G<tmb::M_RpyUpdateRoomtheme>(
          "RoomThemeReply",
          [] {
            // Here the roof's theme id is sent, in field 5, which is separate from the roof's item
            // guid in field 2. C1 9F AB 03 is 65 + 31*128 + 43*16384 + 3*2097152 = 7000001.
            return tmb::M_RpyUpdateRoomtheme::CreateBuilder()
                .SetResult(tmb::M_RpyUpdateRoomtheme::Types::Result::RESULT_SUCCESS)
                .AddRoom(tmb::RoomTheme::CreateBuilder().SetRguid(10).SetRoof(7000001))
                .SetDecoPoint(40)
                .Build();
          },
          "08 01 12 07 08 0A 28 C1 9F AB 03 18 28"),
      // A theme guid above 32 bits travels as its low 32 bits, which here read as a negative int32.
      G<tmb::M_ReqUpdateTreetheme>(
          "TreeThemeLowBitsOfGuid",
          [] {
            // The inner cast keeps the low 32 bits, FFFFFFFF, and the outer one reads them as -1.
            // A negative int32 is sign-extended to 64 bits on the wire, which gives the ten bytes
            // from FF to the closing 01.
            return tmb::M_ReqUpdateTreetheme::CreateBuilder()
                .SetTguid(3)
                .SetTheme(6000002)
                .SetThemeIguid(static_cast<int32_t>(static_cast<uint32_t>(0x1FFFFFFFFLL)))
                .Build();
          },
          "08 03 10 82 9B EE 02 18 FF FF FF FF FF FF FF FF FF 01"),
      G<tmb::M_RpyUpdateTreetheme>(
          "TreeThemeReply",
          [] {
            // The item guid moves from field 3 in the request to field 4 here, as the result comes
            // first. In the closing 28 28 the first byte is the tag of field 5 and the second the
            // value 40.
            return tmb::M_RpyUpdateTreetheme::CreateBuilder()
                .SetResult(tmb::M_RpyUpdateTreetheme::Types::Result::RESULT_SUCCESS)
                .SetTguid(3)
                .SetTheme(6000002)
                .SetThemeIguid(8)
                .SetDecoPoint(40)
                .Build();
          },
          "08 01 10 03 18 82 9B EE 02 20 08 28 28"),
      G<tmb::M_ReqUpdateRoommap>(
          "RoomMap",
          [] { return tmb::M_ReqUpdateRoommap::CreateBuilder().SetRguid(10).SetMap("ab").Build(); },
          "08 0A 12 02 61 62"),
      G<tmb::M_RpyUpdateRoommap>(
          "RoomMapReply",
          [] {
            // RESULT_FAIL is 5 in this enum. The map is field 3 here and field 2 in the request.
            return tmb::M_RpyUpdateRoommap::CreateBuilder()
                .SetResult(tmb::M_RpyUpdateRoommap::Types::Result::RESULT_FAIL)
                .SetRguid(10)
                .SetMap("")
                .Build();
          },
          "08 05 10 0A 1A 00"),
  };
}

// Takes one Golden per test, so a wrong vector fails under its own name and the others still run.
class FurnitureGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(FurnitureGolden, EncodesToAndParsesFromTheGoldenBytes) {
  ExpectGolden(GetParam());
}

// The entry's name becomes the test's suffix. GoogleTest wants these names unique and made of
// letters, digits or underscores, which a new entry has to respect.
INSTANTIATE_TEST_SUITE_P(Vectors, FurnitureGolden, ::testing::ValuesIn(FurnitureGoldens()),
                         [](const auto& info) { return info.param.name; });

TEST(FurnitureMessages, MessageIdsFollowTheTable) {
  // Each request has an odd id and its reply the next even one, as with 739 and 740. The ids leave
  // gaps, such as from 746 to 751, so one cannot be worked out from its place in the list.
  const IdCase cases[] = {
      {"M_ReqRewardAppliance", tmb::M_ReqRewardAppliance::MsgFieldNumber, 739},
      {"M_RpyRewardAppliance", tmb::M_RpyRewardAppliance::MsgFieldNumber, 740},
      {"M_ReqWorkFarm", tmb::M_ReqWorkFarm::MsgFieldNumber, 741},
      {"M_RpyWorkFarm", tmb::M_RpyWorkFarm::MsgFieldNumber, 742},
      {"M_ReqRewardFarm", tmb::M_ReqRewardFarm::MsgFieldNumber, 743},
      {"M_RpyRewardFarm", tmb::M_RpyRewardFarm::MsgFieldNumber, 744},
      {"M_ReqUpdateFarm", tmb::M_ReqUpdateFarm::MsgFieldNumber, 745},
      {"M_RpyUpdateFarm", tmb::M_RpyUpdateFarm::MsgFieldNumber, 746},
      {"M_ReqDeployFurniture", tmb::M_ReqDeployFurniture::MsgFieldNumber, 751},
      {"M_RpyDeployFurniture", tmb::M_RpyDeployFurniture::MsgFieldNumber, 752},
      {"M_ReqInvenFurniture", tmb::M_ReqInvenFurniture::MsgFieldNumber, 753},
      {"M_RpyInvenFurniture", tmb::M_RpyInvenFurniture::MsgFieldNumber, 754},
      {"M_ReqUpgradeFurniture", tmb::M_ReqUpgradeFurniture::MsgFieldNumber, 755},
      {"M_RpyUpgradeFurniture", tmb::M_RpyUpgradeFurniture::MsgFieldNumber, 756},
      {"M_ReqUpdateFurniture", tmb::M_ReqUpdateFurniture::MsgFieldNumber, 757},
      {"M_RpyUpdateFurniture", tmb::M_RpyUpdateFurniture::MsgFieldNumber, 758},
      {"M_ReqUpdateRoommap", tmb::M_ReqUpdateRoommap::MsgFieldNumber, 771},
      {"M_RpyUpdateRoommap", tmb::M_RpyUpdateRoommap::MsgFieldNumber, 772},
      {"M_ReqUpdateRoomtheme", tmb::M_ReqUpdateRoomtheme::MsgFieldNumber, 773},
      {"M_RpyUpdateRoomtheme", tmb::M_RpyUpdateRoomtheme::MsgFieldNumber, 774},
      {"M_ReqUpdateTreetheme", tmb::M_ReqUpdateTreetheme::MsgFieldNumber, 775},
      {"M_RpyUpdateTreetheme", tmb::M_RpyUpdateTreetheme::MsgFieldNumber, 776},
      {"M_ReqUnlockRoom", tmb::M_ReqUnlockRoom::MsgFieldNumber, 777},
      {"M_RpyUnlockRoom", tmb::M_RpyUnlockRoom::MsgFieldNumber, 778},
  };
  ExpectIds(cases);
}

TEST(FurnitureMessages, ResultsOutsideTheirEnumAreDropped) {
  // Each row holds a name, the bytes, a reader, whether a result must be present, and its value.
  // The byte after 08 is the result, so 08 0E is 14. Most messages are tried at an accepted value
  // and at the one just above it, which must read as no result.
  const std::vector<ResultCase> cases = {
      {"RewardAppliance8", "08 08", ReadResult<tmb::M_RpyRewardAppliance>(), true, 8},
      {"RewardAppliance9", "08 09", ReadResult<tmb::M_RpyRewardAppliance>(), false, 0},
      {"WorkFarmIngredient", "08 0C", ReadResult<tmb::M_RpyWorkFarm>(), true, 12},
      {"WorkFarm99", "08 63", ReadResult<tmb::M_RpyWorkFarm>(), false, 0},
      {"RewardFarm8", "08 08", ReadResult<tmb::M_RpyRewardFarm>(), true, 8},
      {"RewardFarm9", "08 09", ReadResult<tmb::M_RpyRewardFarm>(), false, 0},
      {"UpdateFarm11", "08 0B", ReadResult<tmb::M_RpyUpdateFarm>(), true, 11},
      {"UpdateFarm12", "08 0C", ReadResult<tmb::M_RpyUpdateFarm>(), false, 0},
      {"Deploy7", "08 07", ReadResult<tmb::M_RpyDeployFurniture>(), true, 7},
      {"Deploy9", "08 09", ReadResult<tmb::M_RpyDeployFurniture>(), false, 0},
      {"InvenWorking", "08 06", ReadResult<tmb::M_RpyInvenFurniture>(), true, 6},
      {"Inven9", "08 09", ReadResult<tmb::M_RpyInvenFurniture>(), false, 0},
      {"Upgrade14", "08 0E", ReadResult<tmb::M_RpyUpgradeFurniture>(), true, 14},
      {"Upgrade15", "08 0F", ReadResult<tmb::M_RpyUpgradeFurniture>(), false, 0},
      {"UpdateFurniture10", "08 0A", ReadResult<tmb::M_RpyUpdateFurniture>(), true, 10},
      {"UpdateFurniture11", "08 0B", ReadResult<tmb::M_RpyUpdateFurniture>(), false, 0},
      {"Roommap5", "08 05", ReadResult<tmb::M_RpyUpdateRoommap>(), true, 5},
      {"Roommap6", "08 06", ReadResult<tmb::M_RpyUpdateRoommap>(), false, 0},
      {"Roomtheme7", "08 07", ReadResult<tmb::M_RpyUpdateRoomtheme>(), true, 7},
      {"Roomtheme8", "08 08", ReadResult<tmb::M_RpyUpdateRoomtheme>(), false, 0},
      {"Treetheme6", "08 06", ReadResult<tmb::M_RpyUpdateTreetheme>(), true, 6},
      {"Treetheme7", "08 07", ReadResult<tmb::M_RpyUpdateTreetheme>(), false, 0},
      {"Unlock13", "08 0D", ReadResult<tmb::M_RpyUnlockRoom>(), true, 13},
      {"Unlock14", "08 0E", ReadResult<tmb::M_RpyUnlockRoom>(), false, 0},
  };
  ExpectResults(cases);
  // The two deploy and store enums part ways from 5 on.
  EXPECT_EQ(tmb::M_RpyInvenFurniture::ParseFrom(Hex("08 07"))->Result(),
            tmb::M_RpyInvenFurniture::Types::Result::RESULT_FAIL_CANT_INVEN_FURNITURE);
  // The same named result is 7 in the store reply and 6 in the deploy reply, so a number from one
  // enum must not be read as the other.
  EXPECT_EQ(tmb::M_RpyDeployFurniture::ParseFrom(Hex("08 06"))->Result(),
            tmb::M_RpyDeployFurniture::Types::Result::RESULT_FAIL_CANT_INVEN_FURNITURE);
}

TEST(FurnitureMessages, DroppedResultLeavesTheOtherFields) {
  // Result 9 is outside the deploy enum. It is skipped as if never sent, and parsing goes on with
  // type 2, guid 9 and 30 points.
  auto reply = tmb::M_RpyDeployFurniture::ParseFrom(Hex("08 09 10 02 18 09 28 1E"));
  EXPECT_FALSE(reply->HasResult());
  EXPECT_EQ(reply->FurnitureType(), 2);
  EXPECT_EQ(reply->Guid(), 9);
  EXPECT_EQ(reply->DecoPoint(), 30);

  // The store reply has its points in field 4, while the deploy reply has them in field 5. The 28
  // 05 is therefore an unknown field here: it does not touch the points.
  auto inven = tmb::M_RpyInvenFurniture::ParseFrom(Hex("08 01 10 02 18 09 28 05 20 07"));
  EXPECT_EQ(inven->DecoPoint(), 7);
  // The unknown 28 05 is not kept, so writing the message again gives two bytes fewer than were
  // read.
  EXPECT_EQ(HexOf(inven->ToByteArray()), "08 01 10 02 18 09 20 07");
}

TEST(FurnitureMessages, SlotListsReadPackedAndUnpacked) {
  auto unpacked = tmb::M_RpyRewardFarm::ParseFrom(Hex("18 01 18 03"));
  // 1A is field 3 as a length-prefixed block: two bytes follow, one for each slot. The unpacked
  // form repeats the tag 18 instead.
  auto packed = tmb::M_RpyRewardFarm::ParseFrom(Hex("1A 02 01 03"));
  EXPECT_TRUE(packed->Equals(*unpacked));
  ASSERT_EQ(packed->SlotCount(), 2);
  EXPECT_EQ(packed->GetSlot(1), 3);
  // The form that was read is not remembered; writing always repeats the tag.
  EXPECT_EQ(HexOf(packed->ToByteArray()), "18 01 18 03");

  // The packed list stands between two plain fields, so reading must stop after its two bytes for
  // the cash in 18 03 to be found.
  auto finish = tmb::M_ReqUpdateFarm::ParseFrom(Hex("08 07 12 02 02 04 18 03"));
  ASSERT_EQ(finish->SlotidxCount(), 2);
  EXPECT_EQ(finish->GetSlotidx(0), 2);
  EXPECT_EQ(finish->GetSlotidx(1), 4);
  EXPECT_EQ(HexOf(finish->ToByteArray()), "08 07 10 02 10 04 18 03");
}

TEST(FurnitureMessages, UnlockReplyRoomIsMergedAndItemsAppend) {
  // Room and item each occur twice. The first room holds only guid 40 and the second only tree 1,
  // and they end up as one record with both. The items share guid 1 yet stay separate, with counts
  // 5 and 6.
  auto reply =
      tmb::M_RpyUnlockRoom::ParseFrom(Hex("1A 02 08 28 32 04 08 01 18 05 1A 02 18 01 32 04 08 01 18 06"));
  ASSERT_TRUE(reply->HasRoom());
  EXPECT_EQ(reply->Room().Rguid(), 40);
  EXPECT_EQ(reply->Room().TreeNo(), 1);
  ASSERT_EQ(reply->ItemCount(), 2);
  EXPECT_EQ(reply->GetItem(0).Cnt(), 5);
  EXPECT_EQ(reply->GetItem(1).Cnt(), 6);

  auto without_room = tmb::M_RpyUnlockRoom::ParseFrom(Hex("08 01 20 64 28 03"));
  EXPECT_FALSE(without_room->HasRoom());
  // Room() gives the default instance when none was sent, so only HasRoom() can tell a missing
  // room from an empty one.
  EXPECT_TRUE(without_room->Room().Equals(tmb::Room::DefaultInstance()));
  EXPECT_EQ(without_room->Money(), 100);

  // Merging a message merges its room into the builder's and appends its items.
  auto other = tmb::M_RpyUnlockRoom::CreateBuilder()
                   .SetRoom(tmb::Room::CreateBuilder().SetTreeNo(2))
                   .AddItem(tmb::Item::CreateBuilder().SetIguid(9))
                   .Build();
  // Each side sets a different room field, so guid 40 and tree 2 both survive only if the rooms
  // are merged and not replaced.
  auto merged = tmb::M_RpyUnlockRoom::CreateBuilder()
                    .SetRoom(tmb::Room::CreateBuilder().SetRguid(40))
                    .AddItem(tmb::Item::CreateBuilder().SetIguid(8))
                    .MergeFrom(*other)
                    .Build();
  EXPECT_EQ(merged->Room().Rguid(), 40);
  EXPECT_EQ(merged->Room().TreeNo(), 2);
  ASSERT_EQ(merged->ItemCount(), 2);
  // The builder's own item comes first and the merged ones after it.
  EXPECT_EQ(merged->GetItem(0).Iguid(), 8);
  EXPECT_EQ(merged->GetItem(1).Iguid(), 9);
}

// The HTTPS codec looks fields up by these names, mixed case included.
TEST(FurnitureMessages, FieldNamesMapToTheirTags) {
  // Expected values are whole tags, not field numbers: start_time is 4*8 + 1 = 33 and room is 3*8
  // + 2 = 26. An unknown name gives 0, as furniture_type does. A name belongs to its message:
  // furnitureType is 8 in the deploy request but 16 in the upgrade reply. A repeated number such
  // as slot gives its unpacked tag, 24.
  const TagCase cases[] = {
      {"DeployRequest furnitureType", tmb::M_ReqDeployFurniture::FieldTagForName("furnitureType"), 8},
      {"DeployRequest furniture_type", tmb::M_ReqDeployFurniture::FieldTagForName("furniture_type"), 0},
      {"DeployReply start_time", tmb::M_RpyDeployFurniture::FieldTagForName("start_time"), 33},
      {"UpgradeReply furnitureType", tmb::M_RpyUpgradeFurniture::FieldTagForName("furnitureType"), 16},
      {"UpgradeReply max_accept_cnt", tmb::M_RpyUpgradeFurniture::FieldTagForName("max_accept_cnt"), 72},
      {"UpdateFurnitureReply utility", tmb::M_RpyUpdateFurniture::FieldTagForName("utility"), 42},
      {"UnlockReply unlockfloor", tmb::M_RpyUnlockRoom::FieldTagForName("unlockfloor"), 16},
      {"UnlockReply room", tmb::M_RpyUnlockRoom::FieldTagForName("room"), 26},
      {"RoomTheme floor_iguid", tmb::RoomTheme::FieldTagForName("floor_iguid"), 32},
      {"RoomMap map", tmb::M_ReqUpdateRoommap::FieldTagForName("map"), 18},
      {"RewardFarm slot", tmb::M_RpyRewardFarm::FieldTagForName("slot"), 24},
  };
  ExpectTags(cases);
}

TEST(FurnitureMessages, MissingArgumentsAreRefused) {
  auto builder = tmb::M_RpyUnlockRoom::CreateBuilder();
  EXPECT_THROW(builder.SetRoom(tmb::MsgPtr<tmb::Room>()), tmb::ArgumentNullError);
  EXPECT_THROW(builder.AddItem(tmb::MsgPtr<tmb::Item>()), tmb::ArgumentNullError);
  // The cast gives the null a definite type, so the call means a C string and not some other
  // parameter type.
  EXPECT_THROW(tmb::M_ReqUpdateRoommap::CreateBuilder().SetMap(static_cast<const char*>(nullptr)),
               tmb::ArgumentNullError);
  // The refused calls must leave nothing behind: a builder that kept an empty room or item would
  // write at least a tag and a length.
  EXPECT_TRUE(builder.Build()->ToByteArray().empty());
}

}  // namespace
