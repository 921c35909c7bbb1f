// The loopback server's mini games and concerts refuse what a real server would: a game of a cat
// that is not there, works or is stored, a reward never started, asked twice or of a cat stored since
// its start, more paid games than a day allows, a concert of a cat too young, stored or not yet rested.

#include "tools/game_server/cat_play_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/paths.h"

namespace tmb::loopback {
namespace {

using StartResult = M_RpyStartGameCat::Types::Result;
using PaidResult = M_RpyRewardGameCat::Types::Result;
using EndResult = M_RpyEndGameCat::Types::Result;
using ConcertResult = M_RpyConcertCat::Types::Result;
using GroupResult = M_RpyConcertCatAll::Types::Result;

constexpr int64_t kFree = 901, kWorking = 902, kStored = 903, kStar = 904, kOtherStar = 905;

class CatPlayRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test moves the clock, so a stalled machine carries no case past a boundary.
    purse_->HoldRealTime();
    purse_->SetPlayer(10, 300, 10);
    purse_->SetBellAndHearts(7, 3, 5);
    Add(kFree, 1, 3);
    Add(kWorking, 2, 3, 103);
    Add(kStored, 3, 10, 0, true);
    Add(kStar, 1, 10);
    Add(kOtherStar, 2, 10);
  }
  void Add(int64_t cguid, int32_t catId, int32_t lev, int32_t orderId = 0, bool stored = false) {
    CatRules::CatState c;
    c.cguid = cguid;
    c.catId = catId;
    c.lev = lev;
    c.orderId = orderId;
    c.coolTime = orderId ? 1.7e9 + 400 : 0;
    c.stored = stored;
    cats_->AddCat(c);
  }
  StartResult Start(int64_t cguid, int32_t game) {
    return rules_.Start(*M_ReqStartGameCat::CreateBuilder().SetCguid(cguid).SetGameid(game).Build())
        ->Result();
  }
  MsgPtr<M_RpyRewardGameCat> Paid(int64_t cguid, int32_t game) {
    return rules_.Reward(*M_ReqRewardGameCat::CreateBuilder().SetCguid(cguid).SetGameid(game).Build());
  }
  MsgPtr<M_RpyConcertCat> Concert(int64_t cguid) {
    return rules_.Concert(*M_ReqConcertCat::CreateBuilder().SetCguid(cguid).Build());
  }
  MsgPtr<M_RpyConcertCatAll> Group(std::vector<int64_t> cguids) {
    auto b = M_ReqConcertCatAll::CreateBuilder();
    for (int64_t c : cguids) b.AddCatsCguid(c);
    return rules_.GroupConcert(*b.Build());
  }
  // Rules of a concert reward table of the test's own (read as they are made; the folder goes after).
  std::unique_ptr<CatPlayRules> RulesOfTable(const std::string& table) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("cat-play-table-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    std::ofstream(data / "ConcertRewardTable.xml") << table;
    auto rules = std::make_unique<CatPlayRules>(data, purse_, cats_);
    return rules;
  }
  std::shared_ptr<FarmRules> purse_ = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
  std::shared_ptr<CatRules> cats_ = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", purse_);
  CatPlayRules rules_{TMB_SOURCE_DIR "/tools/sample_data", purse_, cats_};
};

TEST_F(CatPlayRulesTest, AGameStartsOnlyForAFreeCatOfTheHouseAndAKnownGame) {
  struct Case {
    int64_t cguid;
    int32_t game;
    StartResult result;
  };
  const Case cases[] = {
      {kFree, 1, StartResult::RESULT_SUCCESS},
      {kFree, 2, StartResult::RESULT_SUCCESS},
      {kFree, 0, StartResult::RESULT_FAIL_INVALID_GAMEID},
      {kFree, 3, StartResult::RESULT_FAIL_INVALID_GAMEID},
      {999, 1, StartResult::RESULT_FAIL_INVALID_CGUID},
      {kWorking, 1, StartResult::RESULT_FAIL_ALREADY_ORDERED},
      {kStored, 1, StartResult::RESULT_FAIL},
  };
  for (const Case& c : cases) EXPECT_EQ(Start(c.cguid, c.game), c.result) << c.cguid << " game " << c.game;
}

TEST_F(CatPlayRulesTest, AWonGameIsPaidOncePerStartOfThatGame) {
  EXPECT_EQ(Paid(kFree, 1)->Result(), PaidResult::RESULT_FAIL_DONT_START_GAME) << "never started";
  ASSERT_EQ(Start(kFree, 2), StartResult::RESULT_SUCCESS);
  EXPECT_EQ(Paid(kFree, 1)->Result(), PaidResult::RESULT_FAIL_DONT_START_GAME) << "another game";
  const auto paid = Paid(kFree, 2);
  ASSERT_EQ(paid->Result(), PaidResult::RESULT_SUCCESS);
  EXPECT_EQ(paid->Money(), 300 + CatPlayRules::kGameMoney);
  EXPECT_EQ(paid->DeltaMoney(), CatPlayRules::kGameMoney);
  EXPECT_EQ(paid->DeltaCatexp(), CatPlayRules::kGameCatExp);
  EXPECT_EQ(paid->Catexp(), cats_->CatNow(kFree)->exp);
  EXPECT_EQ(paid->Heart(), 3);
  EXPECT_EQ(paid->MaxHeart(), 5);
  EXPECT_EQ(paid->CatGameCnt(), 1);
  EXPECT_EQ(Paid(kFree, 2)->Result(), PaidResult::RESULT_FAIL_DONT_START_GAME) << "asked twice";
  EXPECT_EQ(purse_->Money(), 300 + CatPlayRules::kGameMoney);

  // The end of the visit forgets a game started and not won.
  ASSERT_EQ(Start(kFree, 1), StartResult::RESULT_SUCCESS);
  EXPECT_EQ(rules_.End(*M_ReqEndGameCat::CreateBuilder().SetCguid(kFree).Build())->Result(),
            EndResult::RESULT_SUCCESS);
  EXPECT_EQ(Paid(kFree, 1)->Result(), PaidResult::RESULT_FAIL_DONT_START_GAME);
  EXPECT_EQ(rules_.End(*M_ReqEndGameCat::CreateBuilder().SetCguid(999).Build())->Result(),
            EndResult::RESULT_FAIL_INVALID_CGUID);

  // A cat taken to the storage while its game runs is in no house to be paid for it.
  ASSERT_EQ(Start(kFree, 1), StartResult::RESULT_SUCCESS);
  const CatRules::CatState before = *cats_->CatNow(kFree);
  const int32_t money = purse_->Money();
  ASSERT_TRUE(cats_->Edit(kFree, [](CatRules::CatState& c) { c.stored = true; }));
  EXPECT_EQ(Paid(kFree, 1)->Result(), PaidResult::RESULT_FAIL_INVALID_CGUID);
  EXPECT_EQ(purse_->Money(), money);
  EXPECT_EQ(cats_->CatNow(kFree)->exp, before.exp);
  EXPECT_EQ(rules_.PaidGamesToday(), 1);
}

TEST_F(CatPlayRulesTest, PaidGamesStopAtTheDaysCountAndComeBackTheNextDay) {
  for (int32_t n = 0; n < CatPlayRules::kPaidGamesPerDay; ++n) {
    ASSERT_EQ(Start(kFree, 1), StartResult::RESULT_SUCCESS);
    ASSERT_EQ(Paid(kFree, 1)->Result(), PaidResult::RESULT_SUCCESS) << n;
  }
  const int32_t money = purse_->Money();
  ASSERT_EQ(Start(kFree, 1), StartResult::RESULT_SUCCESS);
  EXPECT_EQ(Paid(kFree, 1)->Result(), PaidResult::RESULT_FAIL_FULL_COUNT);
  EXPECT_EQ(purse_->Money(), money) << "a full count pays nothing";
  purse_->Advance(86400);
  EXPECT_EQ(rules_.PaidGamesToday(), 0);
  EXPECT_EQ(Paid(kFree, 1)->Result(), PaidResult::RESULT_SUCCESS)
      << "the game started yesterday is paid today";
}

TEST_F(CatPlayRulesTest, AConcertIsGivenOnlyByARestedCatOfTheTopLevelInTheHouse) {
  struct Case {
    int64_t cguid;
    ConcertResult result;
  };
  const Case refused[] = {
      {999, ConcertResult::RESULT_FAIL_INVALID_CGUID},
      {kFree, ConcertResult::RESULT_FAIL_NOT_ENOUGH_CAT_LEVEL},
      {kStored, ConcertResult::RESULT_FAIL_INVEN_CAT},
  };
  for (const Case& c : refused) EXPECT_EQ(Concert(c.cguid)->Result(), c.result) << c.cguid;
  const int32_t money = purse_->Money(), cash = purse_->Cash(), bell = purse_->Bell();
  const auto given = Concert(kStar);
  ASSERT_EQ(given->Result(), ConcertResult::RESULT_SUCCESS);
  // The server's clock runs on between the request and the check.
  EXPECT_NEAR(given->ConcertExpireTime(), purse_->Now() + CatPlayRules::kConcertCoolTime, 5);
  EXPECT_EQ(cats_->CatNow(kStar)->concertExpireTime, given->ConcertExpireTime());
  ASSERT_EQ(given->ConcertRewardIdCount(), CatPlayRules::kConcertRewards);
  // Each reward drawn is one row of the table, and the totals carry exactly those rewards.
  int32_t addMoney = 0, addCash = 0, addBell = 0;
  for (int32_t id : given->ConcertRewardIdList()) {
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 5);
    if (id == 2) addMoney += 500;
    if (id == 3) addBell += 20;
    if (id == 4) addCash += 2;
  }
  EXPECT_EQ(given->Money(), money + addMoney);
  EXPECT_EQ(given->Cash(), cash + addCash);
  EXPECT_EQ(given->Bell(), bell + addBell);
  EXPECT_EQ(purse_->Money(), given->Money());
  EXPECT_EQ(Concert(kStar)->Result(), ConcertResult::RESULT_FAIL_NOT_EXPIRED_CONCERT_TIME);
  purse_->Advance(CatPlayRules::kConcertCoolTime);
  EXPECT_EQ(Concert(kStar)->Result(), ConcertResult::RESULT_SUCCESS) << "rested again";
}

// The table's weights are drawn from whatever their sum: weights that together pass what 32 bits hold
// still give the concert its rewards, each of a row that has weight.
TEST_F(CatPlayRulesTest, AConcertDrawsItsRewardsFromWeightsSummingPast32Bits) {
  const auto rules = RulesOfTable(R"(<Table>
  <Element concert_reward_id="1" reward_type="money" cnt="5" prob="2000000000" last_prob="2000000000" />
  <Element concert_reward_id="2" reward_type="bell" cnt="1" prob="2000000000" last_prob="2000000000" />
  <Element concert_reward_id="3" reward_type="cash" cnt="1" prob="0" last_prob="0" />
</Table>)");
  const auto given = rules->Concert(*M_ReqConcertCat::CreateBuilder().SetCguid(kStar).Build());
  ASSERT_EQ(given->Result(), ConcertResult::RESULT_SUCCESS);
  ASSERT_EQ(given->ConcertRewardIdCount(), CatPlayRules::kConcertRewards);
  for (int32_t id : given->ConcertRewardIdList()) EXPECT_TRUE(id == 1 || id == 2) << id;
}

// Gains that together pass what 32 bits hold (a concert's rows, experience over many plays) are paid
// up to the top of each total, never wrapped below what the player had.
TEST_F(CatPlayRulesTest, GainsPassing32BitsAreHeldAtTheTop) {
  const auto rules = RulesOfTable(R"(<Table>
  <Element concert_reward_id="1" reward_type="money" cnt="1500000000" prob="1" last_prob="0" />
  <Element concert_reward_id="2" reward_type="exp" cnt="1500000000" prob="0" last_prob="1" />
</Table>)");
  const int32_t expBefore = cats_->PlayerNow().exp;
  const auto first = rules->Concert(*M_ReqConcertCat::CreateBuilder().SetCguid(kStar).Build());
  purse_->Advance(CatPlayRules::kConcertCoolTime);
  const auto second = rules->Concert(*M_ReqConcertCat::CreateBuilder().SetCguid(kStar).Build());
  ASSERT_EQ(first->Result(), ConcertResult::RESULT_SUCCESS);
  ASSERT_EQ(second->Result(), ConcertResult::RESULT_SUCCESS);
  // Two money rows of one concert pass 32 bits together; two concerts' experience does.
  EXPECT_EQ(first->Money(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(first->Exp(), expBefore + 1500000000);
  EXPECT_EQ(second->Money(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(second->Exp(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(purse_->Money(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(cats_->PlayerNow().exp, std::numeric_limits<int32_t>::max());

  // A won game of a cat at the top of its experience keeps it there.
  ASSERT_TRUE(
      cats_->Edit(kFree, [](CatRules::CatState& c) { c.exp = std::numeric_limits<int32_t>::max() - 1; }));
  ASSERT_EQ(Start(kFree, 1), StartResult::RESULT_SUCCESS);
  const auto paid = Paid(kFree, 1);
  ASSERT_EQ(paid->Result(), PaidResult::RESULT_SUCCESS);
  EXPECT_EQ(paid->Catexp(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(paid->Exp(), std::numeric_limits<int32_t>::max());
}

// The client's reward table ends at a repeated id and shows that id by its first row: the server pays
// only the rows before it, each as the client shows it.
TEST_F(CatPlayRulesTest, AConcertPaysNoRowFromARepeatedIdOn) {
  const auto rules = RulesOfTable(R"(<Table>
  <Element concert_reward_id="1" reward_type="money" cnt="5" prob="1" last_prob="0" />
  <Element concert_reward_id="2" reward_type="bell" cnt="1" prob="0" last_prob="1" />
  <Element concert_reward_id="1" reward_type="cash" cnt="100" prob="1000" last_prob="1000" />
  <Element concert_reward_id="3" reward_type="exp" cnt="100" prob="1000" last_prob="1000" />
</Table>)");
  const int32_t money = purse_->Money(), cash = purse_->Cash(), bell = purse_->Bell();
  const int32_t exp = cats_->PlayerNow().exp;
  const auto given = rules->Concert(*M_ReqConcertCat::CreateBuilder().SetCguid(kStar).Build());
  ASSERT_EQ(given->Result(), ConcertResult::RESULT_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>(given->ConcertRewardIdList().begin(), given->ConcertRewardIdList().end()),
            (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(given->Money(), money + 5 * 2);
  EXPECT_EQ(given->Bell(), bell + 1);
  EXPECT_EQ(given->Cash(), cash);
  EXPECT_EQ(given->Exp(), exp);
}

TEST_F(CatPlayRulesTest, AGroupConcertTakesTheCatsOfTheListThatCanGiveOne) {
  EXPECT_EQ(Group({kStar, 999})->Result(), GroupResult::RESULT_FAIL_INVALID_CGUID);
  EXPECT_EQ(cats_->CatNow(kStar)->concertExpireTime, 0) << "a refused list changes nothing";
  EXPECT_EQ(Group({kFree, kStored})->Result(), GroupResult::RESULT_FAIL_NO_AVAILABLE_CAT);
  EXPECT_EQ(Group({})->Result(), GroupResult::RESULT_FAIL_NO_AVAILABLE_CAT);
  ASSERT_EQ(Concert(kOtherStar)->Result(), ConcertResult::RESULT_SUCCESS);
  const auto group = Group({kFree, kStar, kOtherStar, kStar});
  ASSERT_EQ(group->Result(), GroupResult::RESULT_SUCCESS);
  EXPECT_EQ(std::vector<int64_t>(group->CatsCguidList().begin(), group->CatsCguidList().end()),
            (std::vector<int64_t>{kStar}))
      << "the rested top-level cats, once each";
  EXPECT_EQ(group->CatsCount(), 1);
  EXPECT_EQ(cats_->CatNow(kStar)->concertExpireTime, group->ConcertExpireTime());
  EXPECT_EQ(group->ConcertRewardIdCount(), CatPlayRules::kConcertRewards);
}

// The client shows each reward of a group concert once for every cat that took part: the server pays
// so, a single concert once.
TEST_F(CatPlayRulesTest, AGroupConcertPaysEachRewardForEveryCatThatTookPart) {
  const auto rules = RulesOfTable(R"(<Table>
  <Element concert_reward_id="1" reward_type="money" cnt="5" prob="1" last_prob="0" />
  <Element concert_reward_id="2" reward_type="item" itemid="2000001" cnt="3" prob="0" last_prob="1" />
</Table>)");
  struct Case {
    std::vector<int64_t> cats;
    int32_t takingPart;
  };
  const Case cases[] = {{{kStar}, 1}, {{kStar, kOtherStar, kFree}, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(cats_->Edit(kStar, [](CatRules::CatState& s) { s.concertExpireTime = 0; }));
    ASSERT_TRUE(cats_->Edit(kOtherStar, [](CatRules::CatState& s) { s.concertExpireTime = 0; }));
    const int32_t money = purse_->Money();
    const int32_t items = purse_->PileOf(2000001) ? purse_->PileOf(2000001)->cnt : 0;
    auto b = M_ReqConcertCatAll::CreateBuilder();
    for (int64_t cguid : c.cats) b.AddCatsCguid(cguid);
    const auto group = rules->GroupConcert(*b.Build());
    ASSERT_EQ(group->Result(), GroupResult::RESULT_SUCCESS);
    ASSERT_EQ(group->CatsCount(), c.takingPart);
    const int32_t draws = CatPlayRules::kConcertRewards - 1;
    EXPECT_EQ(group->Money(), money + 5 * draws * c.takingPart) << c.takingPart;
    EXPECT_EQ(purse_->Money(), group->Money());
    ASSERT_EQ(group->ItemCount(), 1) << c.takingPart;
    EXPECT_EQ(group->ItemList()[0]->Cnt(), items + 3 * c.takingPart) << c.takingPart;
  }
  ASSERT_TRUE(cats_->Edit(kStar, [](CatRules::CatState& s) { s.concertExpireTime = 0; }));
  const int32_t money = purse_->Money();
  const auto single = rules->Concert(*M_ReqConcertCat::CreateBuilder().SetCguid(kStar).Build());
  ASSERT_EQ(single->Result(), ConcertResult::RESULT_SUCCESS);
  EXPECT_EQ(single->Money(), money + 5 * (CatPlayRules::kConcertRewards - 1));
}

}  // namespace
}  // namespace tmb::loopback
