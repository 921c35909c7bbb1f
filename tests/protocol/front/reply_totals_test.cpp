// The one reader of a reply's totals, over every reply type the client takes totals from: a reply
// that leaves a total out, or sends one no player can hold, changes none of the player's totals; one
// in range is read. The same replies, successful, through the network front onto the player state.

#include "protocol/front/reply_totals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "protocol/bistro.tmb.h"
#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "protocol/furniture.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "protocol/profile.tmb.h"
#include "protocol/quest.tmb.h"
#include "protocol/shop.tmb.h"
#include "state_probe.h"
#include "tests/support/dispatch.h"

namespace tmb {
namespace {

// What the player holds before each reply: every total in range and apart from the others.
void Hold(TMBGlobalUserInfo::MyInfoProperty& me) {
  TMBBalanceRecord held;
  held.level = 9;
  held.exp = 900;
  held.money = 3100;
  held.cash = 40;
  held.bell = 7;
  held.ecoPoint = 55;
  held.heart = 4;
  held.maxHeart = 6;
  held.heartTime = 300;
  held.heartCoolTime = 1000;
  me.ApplyBalances(held);
  me.SyncDisplayLevel();
}

std::string Totals(const TMBGlobalUserInfo::MyInfoProperty& me) {
  return std::to_string(me.ReportedLevel()) + " " + std::to_string(me.Exp()) + " " +
         std::to_string(me.Money()) + " " + std::to_string(me.Cash()) + " " + std::to_string(me.Bell()) +
         " " + std::to_string(me.EcoPoint()) + " " + std::to_string(me.Heart()) + " " +
         std::to_string(me.MaxHeart()) + " " + std::to_string(me.HeartTime()) + " " +
         std::to_string(me.HeartCoolTime());
}

bool Empty(const TMBBalanceRecord& t) {
  return !t.level && !t.exp && !t.money && !t.cash && !t.bell && !t.ecoPoint && !t.heart && !t.maxHeart &&
         !t.heartTime && !t.heartCoolTime;
}

// One total a reply type may carry: how to set it on the builder, the values out of range, one in
// range, and where the reader puts it.
template <class Reply>
struct Case {
  std::string field;
  std::vector<MsgPtr<Reply>> outOfRange;
  MsgPtr<Reply> inRange;
  std::function<bool(const TMBBalanceRecord&)> read;  // the in-range value came through
};

// A successful reply of the type, to which a case adds its one total.
template <class Reply>
auto Successful() {
  auto b = Reply::CreateBuilder();
  if constexpr (requires { typename Reply::Types::Result; })
    b.SetResult(static_cast<typename Reply::Types::Result>(1));
  return b;
}

#define TMB_TOTAL_CASE(Setter, name, member, inValue, ...)                               \
  if constexpr (requires(decltype(Reply::CreateBuilder()) b) { b.Setter(inValue); }) {   \
    Case<Reply> c;                                                                       \
    c.field = name;                                                                      \
    for (auto bad : {__VA_ARGS__}) {                                                     \
      auto b = Successful<Reply>();                                                      \
      b.Setter(bad);                                                                     \
      c.outOfRange.push_back(b.Build());                                                 \
    }                                                                                    \
    c.inRange = Reply::CreateBuilder().Setter(inValue).Build();                          \
    c.read = [](const TMBBalanceRecord& t) { return t.member && *t.member == inValue; }; \
    cases.push_back(std::move(c));                                                       \
  }

template <class Reply>
std::vector<Case<Reply>> CasesOf() {
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  std::vector<Case<Reply>> cases;
  TMB_TOTAL_CASE(SetLev, "lev", level, 12, 0, -5, kLeast)
  TMB_TOTAL_CASE(SetExp, "exp", exp, 950, -5, kLeast)
  TMB_TOTAL_CASE(SetMoney, "money", money, 3200, -5, kLeast)
  TMB_TOTAL_CASE(SetCash, "cash", cash, 41, -5, kLeast)
  TMB_TOTAL_CASE(SetBell, "bell", bell, 8, -5, kLeast)
  TMB_TOTAL_CASE(SetDecoPoint, "deco_point", ecoPoint, 56, -5, kLeast)
  TMB_TOTAL_CASE(SetHeart, "heart", heart, 5, -3, kLeast)
  TMB_TOTAL_CASE(SetMaxHeart, "max_heart", maxHeart, 7, -1, kLeast)
  TMB_TOTAL_CASE(SetHeartTime, "heart_time", heartTime, 240, -1, kLeast)
  TMB_TOTAL_CASE(SetHeartCoolTime, "heart_cool_time", heartCoolTime, 2000.0, -1.0,
                 std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity())
  return cases;
}

#undef TMB_TOTAL_CASE

template <class Reply>
class ReplyTotals : public ::testing::Test {
 protected:
  TMBGlobalUserInfo info{nullptr};
};

using Replies = ::testing::Types<
    // cats
    M_RpyRewardGameCat, M_RpyInteractCat, M_RpyOrderCat, M_RpyRewardCat, M_RpyEquipCatDecoItem,
    M_RpyUpdateCat, M_RpyInvenCat, M_RpyConcertCat, M_RpyConcertCatAll,
    // friends, help and lucky boxes
    M_RpyInviteFriend, M_RpyHelpFriend, M_RpyRewardHelp, M_RpyGiveLuckyBox,
    // furniture, farms and rooms
    M_RpyWorkFarm, M_RpyUpdateFarm, M_RpyUpgradeFurniture, M_RpyUpdateRoomtheme, M_RpyUnlockRoom,
    // gifts, fruit, pig cat, bistro, profile
    M_RpyOpenGift, M_RpyPickFruit, M_RpyStartPigCat, M_RpyFeedPigCat, M_RpyCompletePigCat,
    M_RpyFeedFriendPigCat, M_RpyOpenMenu, M_RpyPresentMe,
    // quests
    M_RpyStartandCompleteQuest, M_RpyUpdateQuestComponent, M_RpyUpdateQuest, M_RpyCompleteQuest,
    M_RpyCompleteTimeQuest, M_RpyRewardWeeklyAchievement,
    // shops
    M_RpyBuyItem, M_RpySellItem, M_RpyBuyGem, M_RpyBuyWithGem,
    // the session
    M_RpyCheckUserInfo, M_RpyCheckHeart, M_RpyLogin>;
TYPED_TEST_SUITE(ReplyTotals, Replies);

TYPED_TEST(ReplyTotals, EveryTotalAbsentChangesNothing) {
  auto& me = this->info.MyInfo;
  Hold(me);
  const std::string before = Totals(me);
  const TMBBalanceRecord read = TMBReplyTotals(*TypeParam::CreateBuilder().Build());
  EXPECT_TRUE(Empty(read));
  me.ApplyBalances(read);
  EXPECT_EQ(Totals(me), before);
}

TYPED_TEST(ReplyTotals, EachTotalOutOfRangeChangesNothingAndInRangeIsRead) {
  auto& me = this->info.MyInfo;
  const auto cases = CasesOf<TypeParam>();
  ASSERT_FALSE(cases.empty()) << "a reply type that carries no total";
  for (const auto& c : cases) {
    for (const auto& bad : c.outOfRange) {
      Hold(me);
      const std::string before = Totals(me);
      const TMBBalanceRecord read = TMBReplyTotals(*bad);
      EXPECT_TRUE(Empty(read)) << c.field;
      me.ApplyBalances(read);
      EXPECT_EQ(Totals(me), before) << c.field;
    }
    const bool playersLevel = c.field != "lev" || kReplyLevIsThePlayers<TypeParam>;
    EXPECT_EQ(c.read(TMBReplyTotals(*c.inRange)), playersLevel) << c.field;
  }
}

// The network front's handlers of the same replies, each successful, on the player's state.
template <class Reply>
class ReplyTotalsThroughTheFront : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartPlayerState();
    InstallNetworkStateBinding();
    front_ = std::make_unique<TMBNetwork>(nullptr);
  }
  void TearDown() override {
    front_.reset();
    TMBNetwork::DefaultState() = nullptr;
    testing::StopPlayerState();
  }
  std::unique_ptr<TMBNetwork> front_;
};

// The front hands these to the controllers above it, whose tests show them; the log-in starts the
// loading road, which the running client's test plays.
using FrontReplies =
    ::testing::Types<M_RpyRewardGameCat, M_RpyOrderCat, M_RpyRewardCat, M_RpyEquipCatDecoItem, M_RpyUpdateCat,
                     M_RpyInvenCat, M_RpyConcertCat, M_RpyConcertCatAll, M_RpyInviteFriend,
                     M_RpyUpgradeFurniture, M_RpyUnlockRoom, M_RpyOpenGift, M_RpyStartPigCat, M_RpyFeedPigCat,
                     M_RpyCompletePigCat, M_RpyFeedFriendPigCat, M_RpyOpenMenu, M_RpyPresentMe,
                     M_RpyStartandCompleteQuest, M_RpyUpdateQuestComponent, M_RpyUpdateQuest,
                     M_RpyCompleteQuest, M_RpyCompleteTimeQuest, M_RpyRewardWeeklyAchievement, M_RpyBuyItem,
                     M_RpySellItem, M_RpyBuyGem, M_RpyBuyWithGem, M_RpyCheckUserInfo>;
TYPED_TEST_SUITE(ReplyTotalsThroughTheFront, FrontReplies);

TYPED_TEST(ReplyTotalsThroughTheFront, NoTotalChangesWhenAbsentOrOutOfRange) {
  auto& me = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
  Hold(me);
  const std::string before = Totals(me);
  DispatchTo(*this->front_, Successful<TypeParam>().Build());
  EXPECT_EQ(Totals(me), before) << "every total absent";
  for (const auto& c : CasesOf<TypeParam>())
    for (const auto& bad : c.outOfRange) {
      Hold(me);
      DispatchTo(*this->front_, bad);
      EXPECT_EQ(Totals(me), before) << c.field;
    }
}

TEST(ReplyTotalsDifferences, AreWorkedOutIn64BitsAndHeldTo32) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(TMBBalanceChange(most, 0), most);
  EXPECT_EQ(TMBBalanceChange(most, -1), most);
  EXPECT_EQ(TMBBalanceChange(0, most), -most);
  EXPECT_EQ(TMBBalanceChange(least, 1), least);
  EXPECT_EQ(TMBBalanceChange(3100, 3000), 100);
}

TEST(ReplyTotalsDifferences, SumsAreHeldTo32TheSameWay) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(TMBBalanceSum(most, 1), most);
  EXPECT_EQ(TMBBalanceSum(most, most), most);
  EXPECT_EQ(TMBBalanceSum(least, -1), least);
  EXPECT_EQ(TMBBalanceSum(least, least), least);
  EXPECT_EQ(TMBBalanceSum(most, least), -1);
  EXPECT_EQ(TMBBalanceSum(0, -int64_t{least}), most);
  EXPECT_EQ(TMBBalanceSum(3000, 100), 3100);
}

}  // namespace
}  // namespace tmb
