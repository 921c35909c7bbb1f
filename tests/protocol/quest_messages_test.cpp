// Wire form of the quest records and messages: golden bytes both ways, results outside their enums,
// embedded start messages of quest sets, merged sub-records and the weekly id list.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "protocol/quest.tmb.h"
#include "wire_golden.h"

namespace {

using namespace tmb::golden;

using StartResult = tmb::M_RpyStartQuest::Types::Result;

std::vector<Golden> QuestGoldens() {
  return {
      G<tmb::M_ReqGetQuestlist>(
          "QuestListRequestIsEmpty", [] { return tmb::M_ReqGetQuestlist::CreateBuilder().Build(); }, ""),
      G<tmb::M_ReqGetQuestComponentlist>(
          "AllComponentsKeepsZeroGuid",
          [] { return tmb::M_ReqGetQuestComponentlist::CreateBuilder().SetQguid(0).Build(); }, "08 00"),
      G<tmb::M_RpyGetQuestlist>(
          "QuestListPage",
          [] {
            return tmb::M_RpyGetQuestlist::CreateBuilder()
                .SetResult(tmb::GlobalResult::RESULT_GET_START)
                .AddQuest(tmb::Quest::CreateBuilder().SetQguid(1).SetQuestid(2000001).SetComplete("Y"))
                .AddTimeQuest(tmb::TimeQuest::CreateBuilder().SetTqguid(2).AddItem(
                    tmb::TimeQuestItem::CreateBuilder().SetItemid(2000001).SetCnt(3)))
                .SetWeeklyQuestRewardExpireTime(1.5)
                .SetLast(1)
                .Build();
          },
          "08 02 12 09 08 01 10 81 89 7A 1A 01 59 1A 0A 08 02 3A 06 08 81 89 7A 10 03"
          " 21 00 00 00 00 00 00 F8 3F 28 01"),
      G<tmb::M_RpyGetQuestComponentlist>(
          "ComponentListPage",
          [] {
            return tmb::M_RpyGetQuestComponentlist::CreateBuilder()
                .SetResult(tmb::GlobalResult::RESULT_GET_START)
                .SetQguid(0)
                .AddComponent(
                    tmb::QuestComponent::CreateBuilder().SetQcguid(9).SetNo(1).SetComplete("N").SetUpdateTime(
                        2.0))
                .SetLast(1)
                .Build();
          },
          "08 02 10 00 1A 10 08 09 18 01 22 01 4E 51 00 00 00 00 00 00 00 40 20 01"),
      G<tmb::M_ReqStartQuest>(
          "StartKeepsZeroRelatedQuest",
          [] {
            return tmb::M_ReqStartQuest::CreateBuilder()
                .SetQuestid(12)
                .SetComponentCnt(3)
                .SetRelatedQuestid(0)
                .Build();
          },
          "08 0C 10 03 18 00"),
      G<tmb::M_RpyStartQuest>(
          "StartReply",
          [] {
            return tmb::M_RpyStartQuest::CreateBuilder()
                .SetResult(StartResult::RESULT_SUCCESS)
                .SetQuest(tmb::Quest::CreateBuilder().SetQguid(4).SetQuestid(12))
                .AddComponent(tmb::QuestComponent::CreateBuilder().SetQcguid(5).SetQguid(4))
                .Build();
          },
          "08 01 12 04 08 04 10 0C 1A 04 08 05 48 04"),
      G<tmb::M_ReqStartQuestSet>(
          "WeeklySetOfOne",
          [] {
            return tmb::M_ReqStartQuestSet::CreateBuilder()
                .AddQuestSet(tmb::M_ReqStartQuest::CreateBuilder().SetQuestid(5).AddComponent(
                    tmb::QuestComponent::CreateBuilder().SetNo(1).SetArg1(0).SetArg2(0).SetArg3(10)))
                .Build();
          },
          "0A 0C 08 05 22 08 18 01 30 00 38 00 40 0A"),
      G<tmb::M_ReqStartQuestSet>(
          "EmptySet", [] { return tmb::M_ReqStartQuestSet::CreateBuilder().Build(); }, ""),
      G<tmb::M_RpyStartQuestSet>(
          "SetReplyEmbedsStartReplies",
          [] {
            return tmb::M_RpyStartQuestSet::CreateBuilder()
                .SetResult(StartResult::RESULT_SUCCESS)
                .AddQuestSet(tmb::M_RpyStartQuest::CreateBuilder()
                                 .SetResult(StartResult::RESULT_FAIL_ALREADY_STARTED)
                                 .SetQuest(tmb::Quest::CreateBuilder().SetQuestid(5)))
                .Build();
          },
          "08 01 1A 06 08 06 12 02 10 05"),
      G<tmb::M_ReqUpdateQuestComponent>(
          "ComponentCompletion",
          [] {
            return tmb::M_ReqUpdateQuestComponent::CreateBuilder()
                .SetComponent(tmb::QuestComponent::CreateBuilder()
                                  .SetQcguid(9)
                                  .SetQuestid(2000001)
                                  .SetNo(2)
                                  .SetComplete("Y")
                                  .SetCnt(1)
                                  .SetArg1(3)
                                  .SetArg2(0)
                                  .SetArg3(0)
                                  .SetQguid(4))
                .SetCash(0)
                .Build();
          },
          "0A 15 08 09 10 81 89 7A 18 02 22 01 59 28 01 30 03 38 00 40 00 48 04 18 00"),
      G<tmb::M_ReqUpdateQuest>(
          "UpdateQuestHasNoCoolTime",
          [] { return tmb::M_ReqUpdateQuest::CreateBuilder().SetQguid(4).SetCash(5).Build(); },
          "08 04 18 05"),
      G<tmb::M_ReqCompleteQuest>(
          "Complete", [] { return tmb::M_ReqCompleteQuest::CreateBuilder().SetQguid(4).Build(); }, "08 04"),
      G<tmb::M_RpyCompleteQuest>(
          "CompleteReplyAllFieldsInNumberOrder",
          [] {
            return tmb::M_RpyCompleteQuest::CreateBuilder()
                .AddCat(tmb::Cat::CreateBuilder().SetCguid(8))
                .AddItem(tmb::Item::CreateBuilder().SetIguid(7))
                .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(6))
                .AddAppliance(tmb::Appliance::CreateBuilder().SetApguid(5))
                .SetFlags("ST")
                .SetHeartTime(600)
                .SetHeartCoolTime(1.5)
                .SetMaxHeart(30)
                .SetHeart(20)
                .SetDecoPoint(10)
                .SetBell(9)
                .SetCash(8)
                .SetMoney(7)
                .SetExp(6)
                .SetLev(5)
                .SetQuest(tmb::Quest::CreateBuilder().SetQguid(4))
                .SetResult(tmb::M_RpyCompleteQuest::Types::Result::RESULT_SUCCESS)
                .Build();
          },
          "08 01 12 02 08 04 18 05 20 06 28 07 30 08 38 09 40 0A 48 14 50 1E"
          " 59 00 00 00 00 00 00 F8 3F 60 D8 04 6A 02 53 54"
          " 72 02 08 05 7A 02 08 06 82 01 02 08 07 8A 01 02 08 08"),
      G<tmb::M_RpyStartandCompleteQuest>(
          "StartAndCompleteSharesTheLayout",
          [] {
            return tmb::M_RpyStartandCompleteQuest::CreateBuilder()
                .SetResult(tmb::M_RpyStartandCompleteQuest::Types::Result::RESULT_FAIL_UPDATE)
                .SetMoney(7)
                .AddCat(tmb::Cat::CreateBuilder().SetCguid(8))
                .Build();
          },
          "08 09 28 07 8A 01 02 08 08"),
      G<tmb::M_ReqStartTimeQuest>(
          "StartTimeQuestItemsInOrder",
          [] {
            return tmb::M_ReqStartTimeQuest::CreateBuilder()
                .SetQuestid(4000001)
                .SetCatid(1)
                .AddItem(tmb::TimeQuestItem::CreateBuilder().SetItemid(2000002).SetCnt(1))
                .AddItem(tmb::TimeQuestItem::CreateBuilder().SetItemid(2000001).SetCnt(2))
                .Build();
          },
          "08 81 92 F4 01 10 01 1A 06 08 82 89 7A 10 01 1A 06 08 81 89 7A 10 02"),
      G<tmb::M_RpyStartTimeQuest>(
          "StartTimeQuestReply",
          [] {
            return tmb::M_RpyStartTimeQuest::CreateBuilder()
                .SetResult(tmb::M_RpyStartTimeQuest::Types::Result::RESULT_SUCCESS)
                .SetTimeQuest(tmb::TimeQuest::CreateBuilder().SetTqguid(3).SetCatid(1).SetExpireTime(0.5))
                .Build();
          },
          "08 01 12 0D 08 03 20 01 29 00 00 00 00 00 00 E0 3F"),
      G<tmb::M_ReqCompleteTimeQuest>(
          "CompleteTimeQuest",
          [] { return tmb::M_ReqCompleteTimeQuest::CreateBuilder().SetTqguid(3).Build(); }, "08 03"),
      G<tmb::M_RpyCompleteTimeQuest>(
          "CompleteTimeQuestReply",
          [] {
            return tmb::M_RpyCompleteTimeQuest::CreateBuilder()
                .SetResult(tmb::M_RpyCompleteTimeQuest::Types::Result::RESULT_SUCCESS)
                .SetBell(9)
                .SetHeartCoolTime(0.5)
                .AddItem(tmb::Item::CreateBuilder().SetIguid(7).SetCnt(0))
                .Build();
          },
          "08 01 38 09 51 00 00 00 00 00 00 E0 3F 5A 04 08 07 18 00"),
      G<tmb::M_ReqRewardWeeklyAchievement>(
          "WeeklyIdsUnpacked",
          [] {
            return tmb::M_ReqRewardWeeklyAchievement::CreateBuilder()
                .AddQuestid(6000001)
                .AddQuestid(6000002)
                .Build();
          },
          "08 81 9B EE 02 08 82 9B EE 02"),
      G<tmb::M_RpyRewardWeeklyAchievement>(
          "WeeklyReplyRecordsAndExpiry",
          [] {
            return tmb::M_RpyRewardWeeklyAchievement::CreateBuilder()
                .SetResult(tmb::M_RpyRewardWeeklyAchievement::Types::Result::RESULT_SUCCESS)
                .SetDeltaBell(3)
                .SetWeeklyQuestRewardExpireTime(2.0)
                .SetCat(tmb::Cat::CreateBuilder().SetCguid(1))
                .SetAppliance(tmb::Appliance::CreateBuilder().SetApguid(2))
                .SetDecoration(tmb::Decoration::CreateBuilder().SetDguid(3))
                .AddItem(tmb::Item::CreateBuilder().SetIguid(4))
                .Build();
          },
          "08 01 30 03 69 00 00 00 00 00 00 00 40 72 02 08 01 7A 02 08 02"
          " 82 01 02 08 03 8A 01 02 08 04"),
  };
}

class QuestGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(QuestGolden, EncodesToAndParsesFromTheGoldenBytes) {
  ExpectGolden(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Vectors, QuestGolden, ::testing::ValuesIn(QuestGoldens()),
                         [](const auto& info) { return info.param.name; });

TEST(QuestMessages, MessageIdsFollowTheTable) {
  const IdCase cases[] = {
      {"M_ReqGetQuestlist", tmb::M_ReqGetQuestlist::MsgFieldNumber, 780},
      {"M_RpyGetQuestlist", tmb::M_RpyGetQuestlist::MsgFieldNumber, 781},
      {"M_ReqGetQuestComponentlist", tmb::M_ReqGetQuestComponentlist::MsgFieldNumber, 782},
      {"M_RpyGetQuestComponentlist", tmb::M_RpyGetQuestComponentlist::MsgFieldNumber, 783},
      {"M_ReqStartQuest", tmb::M_ReqStartQuest::MsgFieldNumber, 784},
      {"M_RpyStartQuest", tmb::M_RpyStartQuest::MsgFieldNumber, 785},
      {"M_ReqStartandCompleteQuest", tmb::M_ReqStartandCompleteQuest::MsgFieldNumber, 786},
      {"M_RpyStartandCompleteQuest", tmb::M_RpyStartandCompleteQuest::MsgFieldNumber, 787},
      {"M_ReqUpdateQuestComponent", tmb::M_ReqUpdateQuestComponent::MsgFieldNumber, 788},
      {"M_RpyUpdateQuestComponent", tmb::M_RpyUpdateQuestComponent::MsgFieldNumber, 789},
      {"M_ReqUpdateQuest", tmb::M_ReqUpdateQuest::MsgFieldNumber, 790},
      {"M_RpyUpdateQuest", tmb::M_RpyUpdateQuest::MsgFieldNumber, 791},
      {"M_ReqCompleteQuest", tmb::M_ReqCompleteQuest::MsgFieldNumber, 792},
      {"M_RpyCompleteQuest", tmb::M_RpyCompleteQuest::MsgFieldNumber, 793},
      {"M_ReqStartTimeQuest", tmb::M_ReqStartTimeQuest::MsgFieldNumber, 795},
      {"M_RpyStartTimeQuest", tmb::M_RpyStartTimeQuest::MsgFieldNumber, 796},
      {"M_ReqCompleteTimeQuest", tmb::M_ReqCompleteTimeQuest::MsgFieldNumber, 797},
      {"M_RpyCompleteTimeQuest", tmb::M_RpyCompleteTimeQuest::MsgFieldNumber, 798},
      {"M_ReqStartQuestSet", tmb::M_ReqStartQuestSet::MsgFieldNumber, 1324},
      {"M_RpyStartQuestSet", tmb::M_RpyStartQuestSet::MsgFieldNumber, 1325},
      {"M_ReqRewardWeeklyAchievement", tmb::M_ReqRewardWeeklyAchievement::MsgFieldNumber, 1326},
      {"M_RpyRewardWeeklyAchievement", tmb::M_RpyRewardWeeklyAchievement::MsgFieldNumber, 1327},
  };
  ExpectIds(cases);
}

TEST(QuestMessages, ResultsOutsideTheirEnumAreDropped) {
  const std::vector<ResultCase> cases = {
      {"QuestList9", "08 09", ReadResult<tmb::M_RpyGetQuestlist>(), true, 9},
      {"QuestList10", "08 0A", ReadResult<tmb::M_RpyGetQuestlist>(), false, 0},
      {"ComponentList2", "08 02", ReadResult<tmb::M_RpyGetQuestComponentlist>(), true, 2},
      {"ComponentList42", "08 2A", ReadResult<tmb::M_RpyGetQuestComponentlist>(), false, 0},
      {"Start10", "08 0A", ReadResult<tmb::M_RpyStartQuest>(), true, 10},
      {"Start11", "08 0B", ReadResult<tmb::M_RpyStartQuest>(), false, 0},
      {"StartAndComplete9", "08 09", ReadResult<tmb::M_RpyStartandCompleteQuest>(), true, 9},
      {"StartAndComplete10", "08 0A", ReadResult<tmb::M_RpyStartandCompleteQuest>(), false, 0},
      {"Component10", "08 0A", ReadResult<tmb::M_RpyUpdateQuestComponent>(), true, 10},
      {"Component11", "08 0B", ReadResult<tmb::M_RpyUpdateQuestComponent>(), false, 0},
      {"Update7", "08 07", ReadResult<tmb::M_RpyUpdateQuest>(), true, 7},
      {"Update8", "08 08", ReadResult<tmb::M_RpyUpdateQuest>(), false, 0},
      {"Complete19", "08 13", ReadResult<tmb::M_RpyCompleteQuest>(), true, 19},
      {"Complete20", "08 14", ReadResult<tmb::M_RpyCompleteQuest>(), false, 0},
      {"StartTime7", "08 07", ReadResult<tmb::M_RpyStartTimeQuest>(), true, 7},
      {"StartTime8", "08 08", ReadResult<tmb::M_RpyStartTimeQuest>(), false, 0},
      {"CompleteTime10", "08 0A", ReadResult<tmb::M_RpyCompleteTimeQuest>(), true, 10},
      {"CompleteTime11", "08 0B", ReadResult<tmb::M_RpyCompleteTimeQuest>(), false, 0},
      {"Set10", "08 0A", ReadResult<tmb::M_RpyStartQuestSet>(), true, 10},
      {"Set11", "08 0B", ReadResult<tmb::M_RpyStartQuestSet>(), false, 0},
      {"Weekly9", "08 09", ReadResult<tmb::M_RpyRewardWeeklyAchievement>(), true, 9},
      {"Weekly10", "08 0A", ReadResult<tmb::M_RpyRewardWeeklyAchievement>(), false, 0},
  };
  ExpectResults(cases);
  // Same names, different numbers in the two start enums.
  EXPECT_EQ(tmb::M_RpyStartQuest::ParseFrom(Hex("08 05"))->Result(),
            StartResult::RESULT_FAIL_CHECH_CONDITION);
  EXPECT_EQ(tmb::M_RpyStartandCompleteQuest::ParseFrom(Hex("08 06"))->Result(),
            tmb::M_RpyStartandCompleteQuest::Types::Result::RESULT_FAIL_CHECH_CONDITION);
  EXPECT_EQ(tmb::M_RpyCompleteTimeQuest::ParseFrom(Hex("08 07"))->Result(),
            tmb::M_RpyCompleteTimeQuest::Types::Result::RESULT_FAIL_EXPIRED);
}

TEST(QuestMessages, AbsentRecordsReadAsDefaultInstances) {
  auto start = tmb::M_RpyStartQuest::ParseFrom(Hex("08 01"));
  EXPECT_FALSE(start->HasQuest());
  EXPECT_EQ(start->Quest().Questid(), 0);
  EXPECT_TRUE(start->Quest().Equals(tmb::Quest::DefaultInstance()));
  EXPECT_EQ(start->ComponentCount(), 0);

  auto component = tmb::M_RpyUpdateQuestComponent::ParseFrom(Hex("08 01 20 05"));
  EXPECT_FALSE(component->HasComponent());
  EXPECT_EQ(component->Component().Qcguid(), 0);
  EXPECT_EQ(component->Cash(), 5);

  auto time_quest = tmb::M_RpyStartTimeQuest::ParseFrom(Hex("08 02"));
  EXPECT_FALSE(time_quest->HasTimeQuest());
  EXPECT_EQ(time_quest->TimeQuest().Catid(), 0);

  // An element of a set reply without its quest still reads as a whole start reply.
  auto set = tmb::M_RpyStartQuestSet::ParseFrom(Hex("08 01 1A 02 08 01"));
  ASSERT_EQ(set->QuestSetCount(), 1);
  EXPECT_FALSE(set->GetQuestSet(0).HasQuest());
  EXPECT_EQ(set->GetQuestSet(0).Result(), StartResult::RESULT_SUCCESS);
}

TEST(QuestMessages, SubRecordPresentTwiceIsMerged) {
  auto reply = tmb::M_RpyUpdateQuestComponent::ParseFrom(Hex("12 04 08 09 30 02 12 02 30 03 12 03 22 01 59"));
  ASSERT_TRUE(reply->HasComponent());
  EXPECT_EQ(reply->Component().Qcguid(), 9);
  EXPECT_EQ(reply->Component().Arg1(), 3);
  EXPECT_EQ(reply->Component().Complete(), "Y");

  auto update = tmb::M_RpyUpdateQuest::ParseFrom(Hex("12 02 08 04 12 02 10 0C"));
  EXPECT_EQ(update->Quest().Qguid(), 4);
  EXPECT_EQ(update->Quest().Questid(), 12);

  auto merged = tmb::M_RpyUpdateQuest::CreateBuilder()
                    .SetQuest(tmb::Quest::CreateBuilder().SetQguid(4).SetComplete("N"))
                    .MergeQuest(tmb::Quest::CreateBuilder().SetComplete("Y").Build())
                    .Build();
  EXPECT_EQ(merged->Quest().Qguid(), 4);
  EXPECT_EQ(merged->Quest().Complete(), "Y");
}

TEST(QuestMessages, WeeklyIdsReadPackedAndUnpacked) {
  auto packed = tmb::M_ReqRewardWeeklyAchievement::ParseFrom(Hex("0A 08 81 9B EE 02 82 9B EE 02"));
  auto unpacked = tmb::M_ReqRewardWeeklyAchievement::ParseFrom(Hex("08 81 9B EE 02 08 82 9B EE 02"));
  EXPECT_TRUE(packed->Equals(*unpacked));
  ASSERT_EQ(packed->QuestidCount(), 2);
  EXPECT_EQ(packed->GetQuestid(1), 6000002);
  EXPECT_EQ(HexOf(packed->ToByteArray()), "08 81 9B EE 02 08 82 9B EE 02");
}

TEST(QuestMessages, UnknownFieldsAreSkippedAndNotWrittenAgain) {
  auto quest = tmb::Quest::ParseFrom(Hex("08 01 30 07 3A 02 01 02 41 00 00 00 00 00 00 00 00 1A 01 59"));
  EXPECT_EQ(quest->Qguid(), 1);
  EXPECT_EQ(quest->Complete(), "Y");
  EXPECT_EQ(HexOf(quest->ToByteArray()), "08 01 1A 01 59");

  auto list = tmb::M_RpyGetQuestlist::ParseFrom(Hex("30 01 28 01"));
  EXPECT_EQ(list->Last(), 1);
  EXPECT_EQ(HexOf(list->ToByteArray()), "28 01");
}

TEST(QuestMessages, ZeroTagFailsTheWholeParse) {
  EXPECT_THROW(tmb::M_RpyGetQuestlist::ParseFrom(Hex("28 01 00 01")), tmb::ProtocolError);
  EXPECT_THROW(tmb::M_RpyStartQuest::ParseFrom(Hex("12 03 08 01")), tmb::ProtocolError);
}

}  // namespace
