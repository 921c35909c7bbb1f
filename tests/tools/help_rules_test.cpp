// The loopback server's friend helps refuse what a real server would: a house not of a friend, an item
// not standing in it or of a kind nobody helps, a new house past the visit limit, a house past its help
// limit, an item helped already, a reward for a help unknown or collected; they pay on the farms' purse.

#include "tools/game_server/help_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protocol/friends_help.tmb.h"
#include "protocol/house.tmb.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/visit_rules.h"

namespace tmb::loopback {
namespace help_rules_test {

constexpr double kStart = 1.7e9;
using R = M_RpyHelpFriend::Types::Result;

class HelpRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    farms_->SetPlayer(10, 100, 20);
    farms_->SetBellAndHearts(3, 4, 5);
    VisitRules::House h;
    h.kakaoid = "f";
    h.cats = {{11, 6, "두리", 3}};
    h.furniture = {{21, 4000001, VisitRules::Piece::Farm, 100, 1},
                   {22, 4000002, VisitRules::Piece::Farm, 0, 1},
                   {23, 5000001, VisitRules::Piece::Decoration, 111, 1}};
    visits_->AddHouse(h);
    h.kakaoid = "stranger";
    visits_->AddHouse(h);
    rules_.SetPlayer("me", "나", "");
    rules_.SetFriendCheck([](const std::string& id) { return id != "stranger"; });
  }
  MsgPtr<M_RpyHelpFriend> HelpAt(const std::string& owner, int32_t item) {
    return rules_.HelpFriend(*M_ReqHelpFriend::CreateBuilder().SetKakaoid(owner).SetItemid(item).Build());
  }

  std::shared_ptr<FarmRules> farms_ =
      std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", kStart);
  std::shared_ptr<CatRules> cats_ = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", farms_);
  std::shared_ptr<VisitRules> visits_ = std::make_shared<VisitRules>(std::set<std::string>{"f"}, kStart);
  HelpRules rules_{TMB_SOURCE_DIR "/tools/sample_data", farms_, cats_, visits_, [] { return kStart + 90; }};
};

TEST_F(HelpRulesTest, AHelpIsRefusedAsARealServerWouldAndPaidOnlyOnce) {
  // The sample tables' limits: ten helps a house, twenty houses a period; a farm pays 30.
  ASSERT_EQ(rules_.MaxHelpCount(), 10);
  ASSERT_EQ(rules_.MaxVisitCount(), 20);
  struct Case {
    const char* what;
    std::string owner;
    int32_t item;
    R want;
  } cases[] = {
      {"no owner", "", 6, R::RESULT_FAIL_INVALID_KAKAOID},
      {"not a friend", "stranger", 6, R::RESULT_FAIL_INVALID_KAKAOID},
      {"no such house", "nobody", 6, R::RESULT_FAIL_INVALID_KAKAOID},
      {"the own house", "me", 6, R::RESULT_FAIL_INVALID_KAKAOID},
      {"a decoration", "f", 5000001, R::RESULT_FAIL_INVALID_ITEMTYPE},
      {"a product", "f", 2000001, R::RESULT_FAIL_INVALID_ITEMTYPE},
      {"a cat not in the house", "f", 7, R::RESULT_FAIL_INVALID_ITEMID},
      {"a stored farm", "f", 4000002, R::RESULT_FAIL_INVALID_ITEMID},
      {"the farm", "f", 4000001, R::RESULT_SUCCESS},
      {"the farm again", "f", 4000001, R::RESULT_FAIL_ALREADY_HELP},
      {"the cat", "f", 6, R::RESULT_SUCCESS},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpAt(c.owner, c.item)->Result(), c.want) << c.what;
  // The farm paid 30 money and a bell, the cat a heart and a pair of scissors; the totals follow.
  EXPECT_EQ(farms_->Money(), 130);
  EXPECT_EQ(farms_->Bell(), 4);
  EXPECT_EQ(farms_->Heart(), 5);
  ASSERT_TRUE(farms_->PileOf(HelpRules::kScissorItem));
  EXPECT_EQ(farms_->PileOf(HelpRules::kScissorItem)->cnt, 1);
  EXPECT_EQ((rules_.Given()), (std::map<std::string, std::vector<int32_t>>{{"f", {4000001, 6}}}));
  // Both helps wait in the friend's house, signed by the player.
  const std::vector<HelpRules::Help> there = rules_.ReceivedIn("f");
  ASSERT_EQ(there.size(), 2u);
  EXPECT_EQ(there[1].itemId, 6);
  EXPECT_EQ(there[1].fromKakaoid, "me");
}

TEST_F(HelpRulesTest, TheHouseAndVisitLimitsHoldButAHouseHelpedInStaysOpen) {
  for (int i = 0; i < 9; ++i) rules_.AddGiven("f", 100 + i);
  for (int i = 0; i < 19; ++i) rules_.AddGiven("h" + std::to_string(i), 1);
  VisitRules::House other;
  other.kakaoid = "g";
  other.cats = {{31, 6, "두리", 3}};
  visits_->AddHouse(other);
  // Twenty houses helped: "f" is one of them and has one help left; "g" would be a new one.
  EXPECT_EQ(HelpAt("g", 6)->Result(), R::RESULT_FAIL_NOT_ENOUGH_VISIT_COUNT);
  EXPECT_EQ(HelpAt("f", 6)->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(HelpAt("f", 4000001)->Result(), R::RESULT_FAIL_NOT_ENOUGH_HELP_COUNT);
  const auto list = rules_.OwnList();
  EXPECT_EQ(list->MyHelpCount(), 20);
}

TEST_F(HelpRulesTest, AHelpReceivedIsCollectedOnceAndTheListsTellWhoHelpedWhere) {
  rules_.SetExpireTime(kStart + 3600);
  rules_.AddReceived("me", {501, 6, "f", "에프", "https://profile.example/f.png"});
  rules_.AddReceived("f", {601, 6, "g", "지", ""});
  rules_.AddGiven("f", 4000001);
  // A notice told twice keeps one help.
  const GameFrame pushed = rules_.Notify({502, 4000001, "g", "지", ""});
  EXPECT_EQ(pushed.id, M_NtfHelp::MsgFieldNumber);
  rules_.Notify({502, 4000001, "g", "지", ""});

  const auto own = rules_.OwnList();
  EXPECT_EQ(own->Result(), GlobalResult::RESULT_GET_START);
  EXPECT_DOUBLE_EQ(own->ExpireTime(), kStart + 3600);
  ASSERT_EQ(own->HelpCount(), 2);
  EXPECT_EQ(own->HelpList()[0]->FromUrl(), "https://profile.example/f.png");
  ASSERT_EQ(own->MyHelpCount(), 1);
  EXPECT_EQ(own->MyHelpList()[0]->Kakaoid(), "f");

  // A friend's list has the player's help among the others'; a stranger's is refused.
  const auto theirs = rules_.FriendList(*M_ReqGetFriendHelplist::CreateBuilder().SetKakaoid("f").Build());
  EXPECT_EQ(theirs->Result(), GlobalResult::RESULT_GET_START);
  ASSERT_EQ(theirs->HelpCount(), 2);
  EXPECT_EQ(theirs->HelpList()[0]->FromKakaoid(), "g");
  EXPECT_EQ(theirs->HelpList()[1]->FromKakaoid(), "me");
  EXPECT_EQ(
      rules_.FriendList(*M_ReqGetFriendHelplist::CreateBuilder().SetKakaoid("stranger").Build())->Result(),
      GlobalResult::RESULT_FAIL);

  using RR = M_RpyRewardHelp::Types::Result;
  auto collect = [&](int64_t hguid) {
    return rules_.Reward(*M_ReqRewardHelp::CreateBuilder().SetHguid(hguid).Build());
  };
  const auto paid = collect(501);
  EXPECT_EQ(paid->Result(), RR::RESULT_SUCCESS);
  EXPECT_EQ(paid->Hguid(), 501);
  EXPECT_EQ(paid->DeltaMoney(), HelpRules::kRewardHelpMoney);
  EXPECT_EQ(paid->Money(), 100 + HelpRules::kRewardHelpMoney);
  EXPECT_EQ(paid->Cash(), 20);
  EXPECT_EQ(paid->Lev(), 10);
  EXPECT_EQ(paid->MaxHeart(), 5);
  EXPECT_DOUBLE_EQ(paid->HeartCoolTime(), kStart + 90);
  EXPECT_EQ(paid->DeltaExp(), HelpRules::kRewardHelpExp);
  for (int64_t again : {int64_t{501}, int64_t{999}, int64_t{601}}) {
    const auto refused = collect(again);
    EXPECT_EQ(refused->Result(), RR::RESULT_FAIL_INVALID_HGUID) << again;
    EXPECT_EQ(refused->Hguid(), again);
  }
  EXPECT_EQ(farms_->Money(), 100 + HelpRules::kRewardHelpMoney);
  EXPECT_EQ(rules_.ReceivedIn("me").size(), 1u);
}

}  // namespace help_rules_test
}  // namespace tmb::loopback
