// The loopback server's farms refuse what a real server would, on its own clock.

#include "tools/game_server/farm_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "data/state/house_records.h"
#include "protocol/friends.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/paths.h"

namespace tmb::loopback {
namespace {

using WorkResult = M_RpyWorkFarm::Types::Result;
using RewardResult = M_RpyRewardFarm::Types::Result;
using UpdateResult = M_RpyUpdateFarm::Types::Result;
using UpgradeResult = M_RpyUpgradeFurniture::Types::Result;

// Farm cases run against a fresh FarmRules each, because gtest builds a new fixture per test. Most
// tests send a request through a helper or lambda, check the reply's result, then read Money or
// FarmNow to see what the rules themselves kept. Time passes only through Advance, so a case that
// needs a product finished has to move the clock itself.
class FarmRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test moves the clock, so a stalled machine carries no case past a boundary.
    rules_.HoldRealTime();
    // Level 2, 100 money, 5 gems. Later amounts are worked out from these numbers, such as the 70
    // money left after a start and the 4 gems left after a finish.
    rules_.SetPlayer(2, 100, 5);
    // Farm 611 is the placed one, at level 1 with two idle slots. Requests number slots from 1
    // while the slots vector counts from 0, so slot 1 on the wire is slots[0] here.
    rules_.AddFarm({611, 4000001, 1, 100, {{0, 0}, {0, 0}}});
    rules_.AddFarm({613, 4000001, 1, 0, {{0, 0}}});  // in the inventory
  }
  // Each pair is a slot number and the item to produce there. Pairs are sent as given, with no
  // check, so a case can ask for a repeated slot, an absent one or none.
  MsgPtr<M_RpyWorkFarm> Work(int64_t fguid, std::vector<std::pair<int32_t, int32_t>> slots) {
    auto b = M_ReqWorkFarm::CreateBuilder();
    b.SetFguid(fguid);
    for (auto [slot, item] : slots) b.AddSlot(WorkFarmSlot::CreateBuilder().SetSlot(slot).SetItem(item));
    return rules_.Work(*b.Build());
  }
  MsgPtr<M_RpyRewardFarm> Reward(int64_t fguid) {
    return rules_.Reward(*M_ReqRewardFarm::CreateBuilder().SetFguid(fguid).Build());
  }
  FarmRules rules_{TMB_SOURCE_DIR "/tools/sample_data", 1.7e9};
};

// All the cases can share one farm because a refused start leaves its slots idle. If one of them
// started production, those after it would be answered for a busy farm instead.
TEST_F(FarmRulesTest, ProductionIsRefusedForWhatTheFarmOrThePlayerCannotDo) {
  struct Case {
    int64_t fguid;
    std::vector<std::pair<int32_t, int32_t>> slots;
    WorkResult result;
  };
  // Slot 3 is one past the farm's two, the same slot twice is as invalid as an absent one, and a
  // request without slots is refused too.
  const Case cases[] = {
      {999, {{1, 2000001}}, WorkResult::RESULT_FAIL_INVALID_FGUID},
      {613, {{1, 2000001}}, WorkResult::RESULT_FAIL_DONT_DEPLOYED},
      {611, {{3, 2000001}}, WorkResult::RESULT_FAIL_INVALID_SLOT},
      {611, {{1, 2000001}, {1, 2000001}}, WorkResult::RESULT_FAIL_INVALID_SLOT},
      {611, {{1, 2000003}}, WorkResult::RESULT_FAIL_INVALID_ITEMID},  // another farm's product
      {611, {{1, 2000007}}, WorkResult::RESULT_FAIL_INVALID_ITEMID},
      {611, {}, WorkResult::RESULT_FAIL_INVALID_SLOT},
  };
  for (const Case& c : cases) EXPECT_EQ(Work(c.fguid, c.slots)->Result(), c.result);
  EXPECT_EQ(rules_.Money(), 100) << "a refused start costs nothing";
  // Level and purse are lowered one at a time, with the other left sufficient, so each refusal can
  // have only one cause.
  rules_.SetPlayer(1, 100, 5);
  EXPECT_EQ(Work(611, {{1, 2000002}})->Result(), WorkResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  rules_.SetPlayer(2, 5, 5);
  EXPECT_EQ(Work(611, {{1, 2000001}})->Result(), WorkResult::RESULT_FAIL_NOT_ENOUGH_MONEY);
}

TEST_F(FarmRulesTest, AHeldClockMovesOnlyWhenMovedOn) {
  const double held = rules_.Now();
  // An exact comparison is right here: with real time held, two reads in a row must give the very
  // same number, and a running clock could differ between them.
  EXPECT_EQ(rules_.Now(), held);
  rules_.Advance(5);
  EXPECT_EQ(rules_.Now(), held + 5);
}

TEST_F(FarmRulesTest, AHarvestTakesOnlyWhatHasFinishedByTheServersClock) {
  auto started = Work(611, {{1, 2000001}, {2, 2000002}});
  ASSERT_EQ(started->Result(), WorkResult::RESULT_SUCCESS);
  // The two products cost 30 together, taken from the 100 when production starts and not at the
  // harvest.
  EXPECT_EQ(started->Money(), 70);
  ASSERT_EQ(started->SlotCount(), 2);
  // CoolTime is the moment the slot ends on the server's clock, not a duration, hence the sum with
  // Now.
  EXPECT_NEAR(started->GetSlot(0).CoolTime(), rules_.Now() + 60, 1);
  EXPECT_EQ(Work(611, {{1, 2000001}})->Result(), WorkResult::RESULT_FAIL_ALREADY_WORKING_FARM);
  EXPECT_EQ(Reward(611)->Result(), RewardResult::RESULT_FAIL_DONT_WORKING) << "nothing has finished";
  // 61 seconds lies past the first product's 60 and short of the second's 120, so exactly one slot
  // is ready.
  rules_.Advance(61);
  auto first = Reward(611);
  ASSERT_EQ(first->Result(), RewardResult::RESULT_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>(first->SlotList().begin(), first->SlotList().end()),
            (std::vector<int32_t>{1}));
  ASSERT_EQ(first->ItemCount(), 1);
  EXPECT_EQ(first->GetItem(0).Itemid(), 2000001);
  EXPECT_EQ(first->GetItem(0).Cnt(), 1);
  // Item 0 marks an idle slot. The harvest clears only the slot it collected, and the other keeps
  // its product and goes on.
  EXPECT_EQ(rules_.FarmNow(611)->slots[0].item, 0);
  EXPECT_EQ(rules_.FarmNow(611)->slots[1].item, 2000002) << "the strawberry needs 120 s";
}

// A magic gear (25.5 % in the table) shortens what starts under it, floored; the farm list carries
// it until it ends, and then production takes its full time again.
TEST_F(FarmRulesTest, AMagicGearShortensProductionWhileItRunsAndTheFarmListCarriesIt) {
  const double ends = rules_.Now() + 100;
  // Three slots, so that the third is still free for a start after the gear has ended, while the
  // first two hold their uncollected products.
  rules_.AddFarm({614, 4000001, 1, 104, {{0, 0}, {0, 0}, {0, 0}}});
  rules_.AddBuff(614, {11000002, 11, ends});
  rules_.AddBuff(614, {11000001, 1, ends});
  auto geared = Work(614, {{1, 2000001}, {2, 2000002}});
  ASSERT_EQ(geared->Result(), WorkResult::RESULT_SUCCESS);
  const double now = rules_.Now();
  // 60 × 0.745 is 44.7, floored to 44; 120 × 0.745 is 89.4, floored to 89.
  EXPECT_NEAR(geared->GetSlot(0).CoolTime() - now, 44, 1) << "60 s less 25.5 %, floored";
  EXPECT_NEAR(geared->GetSlot(1).CoolTime() - now, 89, 1) << "120 s less 25.5 %, floored";
  // Builds the farm records anew at each call, so the buff count reflects the clock at that
  // moment. It gives null if farm 614 is not listed.
  auto listed = [&] {
    for (const auto& f : rules_.FarmRecords())
      if (f->Fguid() == 614) return f;
    return MsgPtr<Farm>();
  };
  ASSERT_EQ(listed()->BuffCount(), 2);
  EXPECT_EQ(listed()->GetBuff(0).Itemid(), 11000002);
  EXPECT_DOUBLE_EQ(listed()->GetBuff(0).ExpireTime(), ends);
  EXPECT_GT(Work(611, {{1, 2000001}})->GetSlot(0).CoolTime() - rules_.Now(), 59)
      << "another farm is not geared";

  // This brings the clock just to the gear's end. The end itself already counts as over, so the
  // gear is neither listed nor applied to the next start.
  rules_.Advance(100);
  EXPECT_EQ(listed()->BuffCount(), 0) << "an ended gear is no longer sent";
  auto after = Work(614, {{3, 2000001}});
  ASSERT_EQ(after->Result(), WorkResult::RESULT_SUCCESS);
  EXPECT_NEAR(after->GetSlot(0).CoolTime() - rules_.Now(), 60, 1);
}

TEST_F(FarmRulesTest, FinishNowIsPricedByTheServerAndNeedsTheGems) {
  ASSERT_EQ(Work(611, {{1, 2000002}})->Result(), WorkResult::RESULT_SUCCESS);
  // The cash sent here is the most the player offers, which the server compares with its own price
  // for the remaining time.
  auto finish = [&](std::vector<int32_t> slots, int32_t cash) {
    auto b = M_ReqUpdateFarm::CreateBuilder();
    b.SetFguid(611).SetCash(cash);
    for (int32_t s : slots) b.AddSlotidx(s);
    return rules_.FinishNow(*b.Build());
  };
  // Slot 2 exists but is idle, while slot 9 does not exist, and the two get different refusals.
  // None of these attempts takes a gem, as the 4 left of 5 further down shows.
  EXPECT_EQ(finish({2}, 1)->Result(), UpdateResult::RESULT_FAIL_DONT_WORKING);
  EXPECT_EQ(finish({9}, 1)->Result(), UpdateResult::RESULT_FAIL_INVALID_SLOT);
  EXPECT_EQ(finish({1}, 0)->Result(), UpdateResult::RESULT_FAIL_INVALID_CASH)
      << "the offer must cover the price";
  auto done = finish({1}, 1);
  ASSERT_EQ(done->Result(), UpdateResult::RESULT_SUCCESS);
  EXPECT_EQ(done->Cash(), 4);
  // A finished slot stays occupied until it is harvested, so a second finish finds it completed.
  // The harvest then succeeds although the clock never moved.
  EXPECT_EQ(finish({1}, 1)->Result(), UpdateResult::RESULT_FAIL_ALREADY_COMPLETED);
  EXPECT_EQ(Reward(611)->Result(), RewardResult::RESULT_SUCCESS);
}

TEST_F(FarmRulesTest, AnUpgradeAsksLevelAndPaymentAndAddsTheRowsSlots) {
  // Unlike the finish request, cash here only chooses the purse: 0 pays in money and 1 in gems.
  // The price comes from the table, so a cash of 1 below takes 2 gems, from 5 to 3.
  auto upgrade = [&](int32_t type, int64_t guid, int32_t cash) {
    return rules_.Upgrade(
        *M_ReqUpgradeFurniture::CreateBuilder().SetFurnitureType(type).SetGuid(guid).SetCash(cash).Build());
  };
  EXPECT_EQ(upgrade(0, 601, 0)->Result(), UpgradeResult::RESULT_FAIL_CANT_UPGRADE_FURNITURE);
  EXPECT_EQ(upgrade(1, 611, 0)->Result(), UpgradeResult::RESULT_FAIL_NOT_ENOUGH_LEVEL) << "level 2 needs 4";
  // Level 10 lifts the level refusal and leaves 100 money, still short of the 1000 that level 2
  // costs, so the next refusal is about money.
  rules_.SetPlayer(10, 100, 5);
  EXPECT_EQ(upgrade(1, 611, 0)->Result(), UpgradeResult::RESULT_FAIL_NOT_ENOUGH_MONEY);
  auto paid = upgrade(1, 611, 1);
  ASSERT_EQ(paid->Result(), UpgradeResult::RESULT_SUCCESS);
  EXPECT_EQ(paid->Lev(), 2);
  EXPECT_EQ(paid->Cash(), 3);
  EXPECT_EQ(paid->Money(), 100);
  // The farm began with two slots and the row for level 2 adds one.
  EXPECT_EQ(rules_.FarmNow(611)->slots.size(), 3u);
}

// An upgrade adds its row's slots only within the most a farm holds on the client, and the reply's
// count is the farm's own.
TEST_F(FarmRulesTest, AnUpgradeAddsNoSlotPastTheMostAFarmHolds) {
  constexpr size_t kMost = TMBFurnitureFarmProperty::kMaxSlots;
  struct Case {
    int64_t fguid;
    size_t held, after;
  };
  // One below the limit gains a slot, a farm at the limit gains none, and one already three past
  // it keeps all it has: the limit stops additions but never trims.
  const Case cases[] = {{621, kMost - 1, kMost}, {622, kMost, kMost}, {623, kMost + 3, kMost + 3}};
  // 10000 money covers the three upgrades at 1000 each, so no case fails for want of money.
  rules_.SetPlayer(10, 10000, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    rules_.AddFarm({c.fguid, 4000001, 1, 100, std::vector<FarmRules::Slot>(c.held)});
    const auto reply = rules_.Upgrade(
        *M_ReqUpgradeFurniture::CreateBuilder().SetFurnitureType(1).SetGuid(c.fguid).SetCash(0).Build());
    ASSERT_EQ(reply->Result(), UpgradeResult::RESULT_SUCCESS);
    EXPECT_EQ(reply->Lev(), 2);
    EXPECT_EQ(rules_.FarmNow(c.fguid)->slots.size(), c.after);
    EXPECT_EQ(reply->SlotCnt(), static_cast<int32_t>(c.after));
  }
}

// The money price of an upgrade is the one after the cats' skill: a player between the lowered and the
// full price upgrades and pays the lowered one; below it the upgrade is refused; gems are not lowered.
TEST_F(FarmRulesTest, AnUpgradesMoneyIsThePriceAfterTheCatsSkill) {
  auto upgrade = [&](int64_t guid, int32_t cash) {
    return rules_.Upgrade(
        *M_ReqUpgradeFurniture::CreateBuilder().SetFurnitureType(1).SetGuid(guid).SetCash(cash).Build());
  };
  std::vector<int32_t> asked;
  // The hook receives the full price and returns the one to charge. Recording its arguments shows
  // both how often it was asked and that it never got an already lowered price.
  rules_.SetUpgradeMoney([&](int32_t full) {
    asked.push_back(full);
    return full * 85 / 100;  // level 2 costs 1000: 850 after the skill
  });
  rules_.AddFarm({614, 4000001, 1, 104, {{0, 0}, {0, 0}}});
  struct Case {
    int32_t money;
    int64_t guid;
    UpgradeResult result;
    int32_t moneyAfter;
  };
  // Order matters: the refused first case leaves 611 at level 1 for the second to upgrade. The
  // third needs farm 614, since 611 is by then at level 2 and would face the next level's price.
  const Case cases[] = {
      {849, 611, UpgradeResult::RESULT_FAIL_NOT_ENOUGH_MONEY, 849},  // one short of the lowered price
      {850, 611, UpgradeResult::RESULT_SUCCESS, 0},                  // exactly the lowered price
      {999, 614, UpgradeResult::RESULT_SUCCESS, 149},                // between lowered and full
  };
  for (const Case& c : cases) {
    rules_.SetPlayer(10, c.money, 0);
    auto r = upgrade(c.guid, 0);
    EXPECT_EQ(r->Result(), c.result) << c.money;
    EXPECT_EQ(rules_.Money(), c.moneyAfter) << c.money;
  }
  // Three entries for three cases: the hook is asked for the refused upgrade too, because the
  // lowered price is what decides the refusal.
  EXPECT_EQ(asked, (std::vector<int32_t>{1000, 1000, 1000})) << "the full price of level 2 each time";
  rules_.SetPlayer(10, 0, 3);
  auto gems = upgrade(611, 1);
  ASSERT_EQ(gems->Result(), UpgradeResult::RESULT_SUCCESS) << "level 3 costs 3 gems, not lowered";
  EXPECT_EQ(gems->Cash(), 0);
  EXPECT_EQ(asked.size(), 3u) << "a gem upgrade asks no discount";
}

// A start's cost is the sum of its slots' costs, in 64 bits: costs that together pass what 32 bits
// hold are more than any purse, and are refused rather than wrapped into a gain.
TEST(FarmRulesCost, AStartsCostIsSummedWithoutWrapping) {
  // The process id in the name keeps test processes running at the same time from sharing a
  // directory.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("farm-rules-cost-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  // The stream is a temporary, closed at the end of the statement, so the table is complete on
  // disk before any FarmRules reads it.
  std::ofstream(data / "Product.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Table>
  <Element ID="2000001" farm="4000001" limit_level="1" cooltime="60" cost="1500000000" sell_price="1" />
  <Element ID="2000002" farm="4000001" limit_level="1" cooltime="60" cost="1" sell_price="1" />
</Table>
)";
  {
    // Twice 1500000000 is 3000000000, past the 32-bit maximum of 2147483647; wrapped, it would be
    // -1294967296, a negative cost that any purse could meet. The last case spends 1500000001 to
    // the last coin, showing that large sums which fit are still accepted.
    const struct {
      int32_t money;
      std::vector<std::pair<int32_t, int32_t>> slots;
      WorkResult result;
      int32_t moneyAfter;
    } cases[] = {
        {100, {{1, 2000001}, {2, 2000001}}, WorkResult::RESULT_FAIL_NOT_ENOUGH_MONEY, 100},
        {std::numeric_limits<int32_t>::max(),
         {{1, 2000001}, {2, 2000001}},
         WorkResult::RESULT_FAIL_NOT_ENOUGH_MONEY,
         std::numeric_limits<int32_t>::max()},
        {1'500'000'001, {{1, 2000001}, {2, 2000002}}, WorkResult::RESULT_SUCCESS, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.money);
      // New rules for each case, so no farm or purse carries over from the one before.
      FarmRules rules(data, 1.7e9);
      rules.SetPlayer(2, c.money, 0);
      rules.AddFarm({611, 4000001, 1, 100, {{0, 0}, {0, 0}}});
      auto b = M_ReqWorkFarm::CreateBuilder();
      b.SetFguid(611);
      for (auto [slot, item] : c.slots) b.AddSlot(WorkFarmSlot::CreateBuilder().SetSlot(slot).SetItem(item));
      EXPECT_EQ(rules.Work(*b.Build())->Result(), c.result);
      EXPECT_EQ(rules.Money(), c.moneyAfter);
    }
  }
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace tmb::loopback
