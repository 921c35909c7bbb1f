// The loopback server's pig cats refuse what a real server would: a plan the table or its split does
// not allow, a start before its time or at another price, a feed of another's stack or at another
// price, a completion of a visit not fed whole, a friend's component nobody asked help for; they
// price and pay by their own sums on the farms' clock and purse.

#include "tools/game_server/pigcat_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/state/cat_containers.h"
#include "protocol/house.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {
namespace pigcat_rules_test {

// Where the farms' clock starts, in seconds. Visit ends and push times below are set relative to
// it.
constexpr double kStart = 1.7e9;
// DEFAULT_PIGCAT_COOL_TIME, DEFAULT_PIGCAT_EXPIRE_TIME and PIGCAT_CASH of the sample tables.
constexpr double kCool = 14400, kVisit = 3600;
// The farms' clock also runs with real time.
constexpr double kClockSlack = 30;

using Plan = std::vector<std::pair<int32_t, int32_t>>;

// The rules under test share one FarmRules with the fixture: it is the clock, the purse and the
// store of stacks, so a test moves time with Advance and reads charges and rewards back from it.
class PigCatRulesTest : public ::testing::Test {
 protected:
  // The purse starts with 100 money and 20 gems, and stack 701 holds three of 2000001 while 702
  // holds five of 2000003. The sums and the refusals for count and item in the tests depend on
  // these numbers.
  void SetUp() override {
    farms_->SetPlayer(10, 100, 20);
    farms_->AddPile(2000001, {701, 3});
    farms_->AddPile(2000003, {702, 5});
    rules_.SetPlayer({"me", "나", ""});
  }
  // The start is an offset in seconds from the server's present, not a point in time: 10 is
  // shortly ahead and -100 is an arrival already past. Each pair in the plan becomes one
  // component, so a product split in three needs three pairs.
  MsgPtr<M_RpySettingPigCat> Propose(double start, int32_t bell, const Plan& plan) {
    auto b = M_ReqSettingPigCat::CreateBuilder();
    b.SetStartTime(start).SetExpireTime(kVisit).SetBell(bell);
    for (auto [item, cnt] : plan)
      b.AddComponent(PigCatComponent::CreateBuilder().SetItemid(item).SetCnt(cnt));
    return rules_.Plan(*b.Build());
  }
  // Zero gems asks for the free start, which is granted once the arrival has come; another number
  // is an offer to pay for the rest of the wait.
  MsgPtr<M_RpyStartPigCat> Start(int32_t cash) {
    return rules_.Start(*M_ReqStartPigCat::CreateBuilder().SetCash(cash).Build());
  }
  // A feed is paid either from a stack, with its iguid and no gems, or in gems, with an iguid of
  // 0. Giving both is refused.
  MsgPtr<M_RpyFeedPigCat> Feed(int64_t pcguid, int64_t iguid, int32_t cash) {
    return rules_.Feed(
        *M_ReqFeedPigCat::CreateBuilder().SetPcguid(pcguid).SetIguid(iguid).SetCash(cash).Build());
  }
  // Builds a visit already running, with 600 seconds left and a reward of 30 bells, so that
  // feeding can be tested without planning and starting first. A component lists its id, item and
  // count, then whether it is fed and whether help is asked, as "Y" or "N".
  static PigCatRules::Visit Visiting(std::vector<PigCatRules::Component> components) {
    PigCatRules::Visit v;
    v.state = "S";
    v.expireTime = kStart + 600;
    v.bell = 30;
    v.components = std::move(components);
    return v;
  }

  // Read through the callback given to rules_, so a test can change it after the rules are built
  // and the next plan sees the new number.
  int32_t rooms_ = 5;
  // Must stay declared ahead of rules_, which is initialised from it; members are built in the
  // order of their declaration.
  std::shared_ptr<FarmRules> farms_ =
      std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", kStart);
  PigCatRules rules_{TMB_SOURCE_DIR "/tools/sample_data", farms_, [this] { return rooms_; }};
};

TEST_F(PigCatRulesTest, APlanIsCheckedAgainstTheTableAndItsSplitAndPricedByTheServer) {
  using R = M_RpySettingPigCat::Types::Result;
  // 2000001 (easy, 1 to 3, 2.5 bells), 2000003 (normal, 3 to 5, 4.5), 2000007 (the bistro's grade).
  struct Case {
    const char* what;
    Plan plan;
    int32_t bell;
    R expected;
  };
  // Most of the cases are wrong in one respect. The product given twice, for example, offers the
  // right bells, 3 + 5 + 5 + 5 + 3 = 21, and the uneven split offers 9 + 9 = 18, so the refusal
  // must come from the parts. The count case adds up to 4, one above the table's 3.
  const Case cases[] = {
      {"a product the table lacks", {{1234567, 1}}, 3, R::RESULT_FAIL_INVALID_ARGUMENT},
      {"the bistro's grade", {{2000007, 1}}, 9, R::RESULT_FAIL_INVALID_ARGUMENT},
      {"above the table's count",
       {{2000001, 1}, {2000001, 1}, {2000001, 2}},
       10,
       R::RESULT_FAIL_INVALID_ARGUMENT},
      {"not the split of its total", {{2000003, 2}, {2000003, 2}}, 18, R::RESULT_FAIL_INVALID_ARGUMENT},
      {"a product twice",
       {{2000001, 1}, {2000003, 1}, {2000003, 1}, {2000003, 1}, {2000001, 1}},
       21,
       R::RESULT_FAIL_INVALID_ARGUMENT},
      {"bells the server does not reckon",
       {{2000003, 1}, {2000003, 1}, {2000003, 2}},
       99,
       R::RESULT_FAIL_INVALID_BELL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Propose(10, c.bell, c.plan)->Result(), c.expected);
  }
  // Four rooms are too few for a plan and five are enough. The plan itself is a valid one, two of
  // 2000001 for ceil(2 x 2.5) = 5 bells, so the rooms alone decide.
  rooms_ = 4;
  EXPECT_EQ(Propose(10, 5, {{2000001, 2}})->Result(), R::RESULT_FAIL_NOT_ENOUGH_CONDITION);
  rooms_ = 5;
  // 1, 1, 2 of 2000003: 5 + 5 + 9 bells; 2 of 2000001: 5. The start is held to a cool time ahead.
  auto ok = Propose(1e9, 24, {{2000003, 1}, {2000003, 1}, {2000003, 2}, {2000001, 2}});
  ASSERT_EQ(ok->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(ok->PigcatState(), "W");
  // While the state is "W" the expire time is the moment of arrival; once the visit has started it
  // is the moment the visit ends. Other tests read the same field both ways.
  EXPECT_NEAR(ok->PigcatExpireTime(), kStart + kCool, kClockSlack);
  EXPECT_EQ(ok->PigcatBell(), 24);
  ASSERT_EQ(ok->ComponentCount(), 4);
  // The first two parts have the same product and count, yet need ids of their own, since a feed
  // names its component by pcguid.
  EXPECT_NE(ok->ComponentList()[0]->Pcguid(), ok->ComponentList()[1]->Pcguid());
  // And to less than a visit behind, for a player with no visit planned yet.
  rules_.SetOwn({});
  // A start far in the past is moved up rather than refused, just as the one far ahead was moved
  // back.
  EXPECT_NEAR(Propose(-1e9, 5, {{2000001, 2}})->PigcatExpireTime(), kStart + 1 - kVisit, kClockSlack);
}

// A planned visit comes at its time or for gems: it is planned anew only once its whole visit went by
// unseen.
TEST_F(PigCatRulesTest, APlannedVisitIsPlannedAnewOnlyOnceItsWholeVisitWentByUnseen) {
  using R = M_RpySettingPigCat::Types::Result;
  // The arrival is 14400 seconds ahead and the visit lasts 3600, so its end lies at 18000. The
  // steps below put the clock at about 0, then 14430, then 18030: waiting, due, and gone by.
  ASSERT_EQ(Propose(kCool, 5, {{2000001, 2}})->Result(), R::RESULT_SUCCESS);
  const double arrival = rules_.Own().expireTime;
  EXPECT_EQ(Propose(1 - kVisit, 5, {{2000001, 2}})->Result(), R::RESULT_FAIL_NOT_ENOUGH_CONDITION)
      << "while it waits";
  // The slack puts the clock clearly past the arrival while leaving nearly the whole visit to run.
  farms_->Advance(kCool + kClockSlack);
  EXPECT_EQ(Propose(1 - kVisit, 5, {{2000001, 2}})->Result(), R::RESULT_FAIL_NOT_ENOUGH_CONDITION)
      << "while it is due";
  // The refused proposals must not have moved the arrival, or a player could shift a planned visit
  // by asking again.
  EXPECT_EQ(rules_.Own().expireTime, arrival);
  farms_->Advance(kVisit);
  EXPECT_EQ(Propose(-100, 5, {{2000001, 2}})->Result(), R::RESULT_SUCCESS) << "once its visit went by";
}

// The table's bell rate may be any number: a plan's bells, a part's and their sum, are held to what 32
// bits carry, as the client reckons them, so that the plan it proposes is the plan the server prices.
TEST_F(PigCatRulesTest, APlansBellsAreHeldTo32BitsWhateverTheTablesRate) {
  // The expected bells sit at the ends of the 32-bit range, so the conversion has to be limited
  // before it is made: turning an out of range floating point number into an integer is undefined
  // in C++.
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  std::random_device rd;
  // The tables are changed in a copy, never in the sample data the other tests read, and the
  // random suffix keeps runs at the same time from sharing a directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tmb-pigcat-bells-" + std::to_string(rd()));
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", dir);
  // With a rate of 1e10 a single part already passes 2147483647. With 1.5e9 each part fits, but
  // three of them make 4.5e9, so the sum needs its own limit.
  const struct {
    const char* name;
    std::string bell;
    int32_t bells;
  } cases[] = {
      {"each part past 32 bits", "1e10", most},
      {"parts whose sum passes 32 bits", "1.5e9", most},
      {"each part below 32 bits", "-1e10", least},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary that closes at the end of this statement, so the whole table is on
    // disk before the rules below are built from the directory.
    std::ofstream(dir / "PigCatTable.xml") << "<Table><Element ID=\"2000001\" cnt_min=\"1\" cnt_max=\"3\" "
                                              "grade=\"easy\" bell=\""
                                           << c.bell << "\" cash=\"0.1\"/></Table>";
    // Built anew for each case, after the table is written, so that no rate from the case before
    // carries over.
    PigCatRules rules(dir, farms_, [] { return 5; });
    auto b = M_ReqSettingPigCat::CreateBuilder();
    b.SetStartTime(10).SetExpireTime(kVisit).SetBell(c.bells);
    // Three single pieces are the split the server accepts for a total of 3, which is also the
    // most the table allows.
    for (int32_t part : {1, 1, 1})
      b.AddComponent(PigCatComponent::CreateBuilder().SetItemid(2000001).SetCnt(part));
    auto reply = rules.Plan(*b.Build());
    EXPECT_EQ(reply->Result(), M_RpySettingPigCat::Types::Result::RESULT_SUCCESS);
    EXPECT_EQ(reply->PigcatBell(), c.bells);
  }
  // This overload reports a failure through the error code instead of throwing, so a directory
  // that cannot be removed does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

TEST_F(PigCatRulesTest, AFeedsPayAndGemPriceAreHeldTo32BitsWhateverTheTablesRates) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  using R = M_RpyFeedPigCat::Types::Result;
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tmb-pigcat-pay-" + std::to_string(rd()));
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", dir);
  std::ofstream(dir / "ConstTable.xml")
      << "<Table><Element ID=\"PIGCAT_REWARD_MONEY_PER\" value=\"1e9\"/></Table>";
  std::ofstream(dir / "PigCatTable.xml") << "<Table><Element ID=\"2000001\" cnt_min=\"1\" cnt_max=\"3\" "
                                            "grade=\"easy\" bell=\"2.5\" cash=\"1e10\"/></Table>";
  PigCatRules rules(dir, farms_, [] { return 5; });
  // The two components serve the two halves of the test: 12 is offered gems at a price out of
  // range, and 11 is fed from the stack for a pay out of range.
  rules.SetOwn(Visiting({{11, 2000001, 2}, {12, 2000001, 1}}));
  // Kept to show that the refused gem feeds below take nothing from the purse.
  const int32_t cash = farms_->Cash();
  // A price past 32 bits is none: no gem count pays it, the one it would wrap to neither.
  for (int32_t gems : {least, most, 0}) {
    SCOPED_TRACE(gems);
    EXPECT_EQ(rules.Feed(*M_ReqFeedPigCat::CreateBuilder().SetPcguid(12).SetCash(gems).Build())->Result(),
              R::RESULT_FAIL_INVALID_CASH);
  }
  EXPECT_EQ(farms_->Cash(), cash);
  auto fed = rules.Feed(*M_ReqFeedPigCat::CreateBuilder().SetPcguid(11).SetIguid(701).Build());
  ASSERT_EQ(fed->Result(), R::RESULT_SUCCESS);
  // One apple sells for 15, and 15 x 1e9 is already beyond 32 bits before the two pieces are
  // counted.
  EXPECT_EQ(fed->DeltaMoney(), most);
  // The purse held 100 before the feed, so adding the largest pay would overflow; the total is
  // held to the same limit.
  EXPECT_EQ(fed->Money(), most);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

TEST_F(PigCatRulesTest, AWaitingPigCatStartsFreeAtItsTimeOrForTheGemsItsWaitCosts) {
  using R = M_RpyStartPigCat::Types::Result;
  // The extra minute keeps the price steady while the clock runs with real time: 181 minutes cost
  // ceil(18.1) = 19 gems, and it stays 19 until the wait drops to 180 minutes.
  ASSERT_EQ(Propose(3 * 3600 + 60, 5, {{2000001, 2}})->Result(),
            M_RpySettingPigCat::Types::Result::RESULT_SUCCESS);
  // An offer of no gems during the wait is answered as too early, not as a wrong price.
  EXPECT_EQ(Start(0)->Result(), R::RESULT_FAIL_COOL_TIME);
  // 3 h 1 min left: ceil(181 / 10) gems.
  EXPECT_EQ(Start(18)->Result(), R::RESULT_FAIL_INVALID_CASH);
  // The price must be met exactly; offering more than the 19 gems is refused like offering less.
  EXPECT_EQ(Start(20)->Result(), R::RESULT_FAIL_INVALID_CASH);
  // Leaves 18 gems, one short of the price, so the right offer now fails for the purse. The two
  // gems are given back before the paid start, which then leaves 20 - 19 = 1.
  farms_->Charge(0, 2);
  EXPECT_EQ(Start(19)->Result(), R::RESULT_FAIL_NOT_ENOUGH_CASH);
  farms_->Grant(0, 2, 0, 0);
  auto paid = Start(19);
  ASSERT_EQ(paid->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(paid->Cash(), 1);
  EXPECT_EQ(paid->PigcatState(), "S");
  // A paid start counts the visit from the moment of paying, not from the arrival that was
  // planned.
  EXPECT_NEAR(paid->PigcatExpireTime(), kStart + kVisit, kClockSlack);
  EXPECT_EQ(Start(0)->Result(), R::RESULT_FAIL_NOT_WAIT_STATE);
  EXPECT_EQ(Propose(10, 5, {{2000001, 2}})->Result(),
            M_RpySettingPigCat::Types::Result::RESULT_FAIL_NOT_ENOUGH_CONDITION)
      << "no plan while a visit runs";

  // Free once its time has come, the visit counted from its arrival.
  farms_->Advance(kVisit);
  ASSERT_EQ(Propose(-100, 5, {{2000001, 2}})->Result(), M_RpySettingPigCat::Types::Result::RESULT_SUCCESS);
  auto free = Start(0);
  ASSERT_EQ(free->Result(), R::RESULT_SUCCESS);
  // The arrival was 100 seconds before the present, so the visit ends at about kStart + 3600 - 100
  // + 3600 = kStart + 7000. Starting late shortens the time left to feed.
  EXPECT_NEAR(free->PigcatExpireTime(), kStart + kVisit - 100 + kVisit, kClockSlack);
}

// A fed component pays its product's sale price after the player's cats' sale skills, as the pig cat's
// window shows it, times the table's 1.5 and rounded up, for each piece.
TEST_F(PigCatRulesTest, AFeedPaysTheSalePriceTheCatsSkillsRaise) {
  // Rounding each piece matters to the sums: 17 x 1.5 = 25.5 becomes 26, and two pieces pay 52,
  // where rounding the total would give 51. Level 3 adds 15 per cent to the 15 of an apple, 17.25,
  // taken as 17.
  struct Case {
    const char* what;
    int32_t nabiLevel;  // 5 per cent a level more for products; 0 for no cat
    int32_t money;
  } const cases[] = {
      {"no cat: two apples at ceil(15 x 1.5)", 0, 2 * 23},
      {"나비 at level 3: two apples at ceil(17 x 1.5)", 3, 2 * 26},
  };
  for (const Case& c : cases) {
    // Each case gets its own farms, since a feed uses up the stack and adds to the purse.
    auto farms = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", kStart);
    farms->SetPlayer(10, 100, 20);
    farms->AddPile(2000001, {701, 3});
    auto cats = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", farms);
    if (c.nabiLevel > 0) cats->AddCat({901, 1, c.nabiLevel});
    // Declared ahead of the rules because their callback holds it by reference; locals are
    // destroyed in reverse order, so it outlives them.
    HouseEditRules house(TMB_SOURCE_DIR "/tools/sample_data", farms);
    house.SetCats(cats);
    // Three rooms would not do for a plan, but the visit is set directly and feeding does not ask
    // for the rooms.
    PigCatRules rules{TMB_SOURCE_DIR "/tools/sample_data", farms, [] { return 3; }};
    // As the sample world ties them.
    rules.SetHeldSkills([&house](TMBGlobalCatSkillContainer& skills) { house.HeldSkillsNow(skills); });
    rules.SetOwn(Visiting({{11, 2000001, 2}, {12, 2000003, 3}}));
    const auto fed =
        rules.Feed(*M_ReqFeedPigCat::CreateBuilder().SetPcguid(11).SetIguid(701).SetCash(0).Build());
    ASSERT_EQ(fed->Result(), M_RpyFeedPigCat::Types::Result::RESULT_SUCCESS) << c.what;
    EXPECT_EQ(fed->DeltaMoney(), c.money) << c.what;
  }
}

// A wait's gem price past what 32 bits carry, for the table's rate or the wait's length, is held to
// the most they carry, as the client prices it: what it asks is refused only for the player's purse.
TEST_F(PigCatRulesTest, AWaitsGemPriceIsHeldTo32BitsWhateverTheRateOrTheWait) {
  using R = M_RpyStartPigCat::Types::Result;
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tmb-pigcat-start-" + std::to_string(rd()));
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", dir);
  // The rate is the minutes of waiting one gem covers: 180 minutes at 1e-9 make 1.8e11 gems. The
  // second wait is itself too large for a float, whose largest value is about 3.4e38, so the limit
  // must also hold when the wait overflows.
  const struct {
    const char* name;
    const char* rate;
    double wait;
  } cases[] = {
      {"a rate of a billionth of a minute", "1e-9", 3 * 3600},
      {"a wait past what single precision carries", "10", 1e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "ConstTable.xml")
        << "<Table><Element ID=\"PIGCAT_CASH\" value=\"" << c.rate << "\"/></Table>";
    PigCatRules rules(dir, farms_, [] { return 5; });
    // A visit left at its defaults counts as waiting, so only its arrival has to be set.
    PigCatRules::Visit waiting;
    waiting.expireTime = kStart + c.wait;
    rules.SetOwn(waiting);
    auto start = [&rules](int32_t cash) {
      return rules.Start(*M_ReqStartPigCat::CreateBuilder().SetCash(cash).Build())->Result();
    };
    // One gem below the limit is a wrong price, while the limit itself gets as far as the purse of
    // 20 gems. The pair pins the price exactly and shows that it is checked before the purse.
    EXPECT_EQ(start(most - 1), R::RESULT_FAIL_INVALID_CASH);
    EXPECT_EQ(start(most), R::RESULT_FAIL_NOT_ENOUGH_CASH);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// A friend's component pays its table's bells with the player's cats' bell skill added, as the friend's
// pig cat window shows them, rounded up.
TEST_F(PigCatRulesTest, AFriendsFeedPaysTheBellsTheCatsSkillRaises) {
  // The skill's bells are added once for the component, not for each piece: 2 x 2.5 + 30 = 35,
  // where adding them to both apples would give 65.
  struct Case {
    const char* what;
    int32_t boriLevel;  // 15 bells a level more; 0 for no cat
    int32_t bells;
  } const cases[] = {
      {"no cat: two apples at 2.5", 0, 5},
      {"보리 at level 2: two apples at 2.5 and 30", 2, 35},
  };
  for (const Case& c : cases) {
    auto farms = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", kStart);
    farms->SetPlayer(10, 100, 20);
    farms->AddPile(2000001, {701, 3});
    auto cats = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", farms);
    if (c.boriLevel > 0) cats->AddCat({906, 6, c.boriLevel});
    HouseEditRules house(TMB_SOURCE_DIR "/tools/sample_data", farms);
    house.SetCats(cats);
    PigCatRules rules{TMB_SOURCE_DIR "/tools/sample_data", farms, [] { return 3; }};
    rules.SetPlayer({"me", "나", ""});
    // As the sample world ties them.
    rules.SetHeldSkills([&house](TMBGlobalCatSkillContainer& skills) { house.HeldSkillsNow(skills); });
    // The component needs its last flag at "Y", since a friend's component is fed only where help
    // was asked.
    rules.SetFriend("f", Visiting({{31, 2000001, 2, "N", "Y"}}));
    const auto fed = rules.FeedFriend(*M_ReqFeedFriendPigCat::CreateBuilder()
                                           .SetKakaoid("f")
                                           .SetPcguid(31)
                                           .SetItemid(2000001)
                                           .SetCnt(2)
                                           .SetIguid(701)
                                           .SetCash(0)
                                           .Build());
    ASSERT_EQ(fed->Result(), M_RpyFeedFriendPigCat::Types::Result::RESULT_SUCCESS) << c.what;
    EXPECT_EQ(fed->DeltaBell(), c.bells) << c.what;
  }
}

TEST_F(PigCatRulesTest, AFeedTakesTheStackOrTheTablesGemsAndTheLastFeedFinishesTheVisit) {
  using R = M_RpyFeedPigCat::Types::Result;
  // Component 13 is fed from the start, so feeding 11 and 12 is enough to finish the visit.
  rules_.SetOwn(Visiting({{11, 2000001, 2}, {12, 2000003, 3}, {13, 2000001, 9, "Y"}}));
  struct Case {
    const char* what;
    int64_t pcguid, iguid;
    int32_t cash;
    R expected;
  };
  // All the cases run against the same visit and stacks. The counts checked after them, one apple
  // left of three and 19 gems of 20, would be off if a refused feed had taken anything.
  const Case cases[] = {
      {"an unknown component", 99, 701, 0, R::RESULT_FAIL_INVALID_PCGUID},
      {"a component fed already", 13, 701, 0, R::RESULT_FAIL_ALREADY_COMPLETED},
      {"a stack not held", 11, 799, 0, R::RESULT_FAIL_INVALID_IGUID},
      {"a stack of another item", 11, 702, 0, R::RESULT_FAIL_INVALID_ITEMID},
      {"gems at another price", 12, 0, 2, R::RESULT_FAIL_INVALID_CASH},
      {"a stack and gems at once", 11, 701, 1, R::RESULT_FAIL_INVALID_CASH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Feed(c.pcguid, c.iguid, c.cash)->Result(), c.expected);
  }
  auto fromStack = Feed(11, 701, 0);
  ASSERT_EQ(fromStack->Result(), R::RESULT_SUCCESS);
  // Two of the three apples in stack 701 were fed; the one left is what the count check further
  // down relies on.
  EXPECT_EQ(fromStack->Item().Cnt(), 1);
  EXPECT_EQ(fromStack->Component().Complete(), "Y");
  EXPECT_EQ(fromStack->PigcatState(), "S");
  EXPECT_EQ(fromStack->Money(), 100 + fromStack->DeltaMoney());
  EXPECT_GT(fromStack->DeltaMoney(), 0);
  // ceil(0.3 x 3) = 1 gem.
  auto withGems = Feed(12, 0, 1);
  ASSERT_EQ(withGems->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(withGems->Cash(), 19);
  EXPECT_FALSE(withGems->HasItem());
  // The feed that completes the last component moves the visit to "C" by itself, with no further
  // request. From then on a feed is refused for the state, before its component is looked at.
  EXPECT_EQ(withGems->PigcatState(), "C");
  EXPECT_EQ(Feed(11, 701, 0)->Result(), R::RESULT_FAIL_NOT_START_STATE);

  // A new visit whose component needs five pieces, while stack 701 has one left.
  rules_.SetOwn(Visiting({{21, 2000001, 5}}));
  EXPECT_EQ(Feed(21, 701, 0)->Result(), R::RESULT_FAIL_NOT_ENOUGH_COUNT);
  // The visit was set to end 600 seconds after kStart, so this step reaches its end and the
  // refusal is now for the time.
  farms_->Advance(600);
  EXPECT_EQ(Feed(21, 0, 1)->Result(), R::RESULT_FAIL_EXPIRED);
}

TEST_F(PigCatRulesTest, HelpIsAskedOnceAndOnlyAVisitFedWholeIsCollectedForItsOwnReward) {
  // Component 12 is already fed, so the single feed of 11 below completes the visit. It also
  // serves as the component for which help can no longer be asked.
  rules_.SetOwn(Visiting({{11, 2000001, 2}, {12, 2000003, 3, "Y"}}));
  auto help = [&](int64_t pcguid, const char* wish) {
    return rules_.Help(*M_ReqHelpPigCat::CreateBuilder().SetPcguid(pcguid).SetHelp(wish).Build())->Result();
  };
  using H = M_RpyHelpPigCat::Types::Result;
  EXPECT_EQ(help(11, "Y"), H::RESULT_SUCCESS);
  EXPECT_EQ(help(11, "Y"), H::RESULT_FAIL_ALREADY_HELPED);
  EXPECT_EQ(help(12, "Y"), H::RESULT_FAIL_ALREADY_COMPLETED);
  // "N" takes back the request, so the flag can go both ways as long as the component is not fed.
  EXPECT_EQ(help(11, "N"), H::RESULT_SUCCESS);

  using R = M_RpyCompletePigCat::Types::Result;
  // Collecting a visit also proposes the next one. The bells in the request are the reward of the
  // finished visit, while the start, the length and the components belong to the new plan.
  auto complete = [&](int32_t bell, const Plan& plan) {
    auto b = M_ReqCompletePigCat::CreateBuilder();
    b.SetStartTime(kCool).SetExpireTime(kVisit).SetBell(bell);
    for (auto [item, cnt] : plan)
      b.AddComponent(PigCatComponent::CreateBuilder().SetItemid(item).SetCnt(cnt));
    return rules_.Complete(*b.Build());
  };
  EXPECT_EQ(complete(30, {{2000001, 2}})->Result(), R::RESULT_FAIL_NOT_COMPLETE_STATE);
  ASSERT_EQ(Feed(11, 701, 0)->Result(), M_RpyFeedPigCat::Types::Result::RESULT_SUCCESS);
  // The reward must equal the 30 bells the visit was set up with. Both this refusal and the next,
  // for 7 pieces where the table allows 3, leave the visit ready to be collected, as the success
  // after them shows.
  EXPECT_EQ(complete(31, {{2000001, 2}})->Result(), R::RESULT_FAIL_INVALID_BELL);
  EXPECT_EQ(complete(30, {{2000001, 7}})->Result(), R::RESULT_FAIL_INVALID_ARGUMENT);
  auto done = complete(30, {{2000001, 2}});
  ASSERT_EQ(done->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(done->DeltaBell(), 30);
  EXPECT_EQ(done->Bell(), farms_->Bell());
  EXPECT_EQ(done->PigcatState(), "W");
  // The new plan's bells are the server's own sum, ceil(2 x 2.5) = 5, and not the 30 sent in the
  // request.
  EXPECT_EQ(done->PigcatBell(), 5);
  EXPECT_NEAR(done->PigcatExpireTime(), kStart + kCool, kClockSlack);
}

TEST_F(PigCatRulesTest, AFriendsPigCatIsFedOnlyWhereHelpIsAskedAndOnceByEachHelper) {
  using R = M_RpyFeedFriendPigCat::Types::Result;
  // Help is asked for 31 and 33 but not for 32, so a refusal of 33 can only come from the helper
  // having fed this friend already.
  rules_.SetFriend(
      "f", Visiting({{31, 2000001, 2, "N", "Y"}, {32, 2000003, 3, "N", "N"}, {33, 2000003, 1, "N", "Y"}}));
  // Left at its defaults, this friend's pig cat is still waiting, which refuses both a feed and a
  // look at its components.
  PigCatRules::Visit away;
  rules_.SetFriend("away", away);
  auto feed = [&](const char* id, int64_t pcguid, int32_t item, int32_t cnt, int64_t iguid, int32_t cash) {
    return rules_.FeedFriend(*M_ReqFeedFriendPigCat::CreateBuilder()
                                  .SetKakaoid(id)
                                  .SetPcguid(pcguid)
                                  .SetItemid(item)
                                  .SetCnt(cnt)
                                  .SetIguid(iguid)
                                  .SetCash(cash)
                                  .Build());
  };
  EXPECT_EQ(feed("stranger", 31, 2000001, 2, 701, 0)->Result(), R::RESULT_FAIL_CANT_FIND_KAKAOID);
  EXPECT_EQ(feed("away", 31, 2000001, 2, 701, 0)->Result(), R::RESULT_FAIL_NOT_START_STATE);
  // The item named in the request must match the component's own; 31 wants 2000001.
  EXPECT_EQ(feed("f", 31, 2000003, 2, 701, 0)->Result(), R::RESULT_FAIL_INVALID_ITEMID);
  auto noHelp = feed("f", 32, 2000003, 3, 702, 0);
  EXPECT_EQ(noHelp->Result(), R::RESULT_FAIL_NOT_HELP);
  EXPECT_EQ(noHelp->Component().Pcguid(), 32) << "the refusal carries the component to redraw";
  auto fed = feed("f", 31, 2000001, 2, 701, 0);
  ASSERT_EQ(fed->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(fed->Component().FromKakaoid(), "me");
  // Two pieces at 2.5 bells, with no cat skills set, give ceil(5) = 5.
  EXPECT_EQ(fed->DeltaBell(), 5);
  EXPECT_EQ(fed->Bell(), farms_->Bell());
  ASSERT_EQ(fed->ItemCount(), 1);
  EXPECT_EQ(fed->ItemList()[0]->Cnt(), 1);
  // The player is by now a helper of this visit as well, so this result shows that a completed
  // component is reported ahead of a repeated helper.
  EXPECT_EQ(feed("f", 31, 2000001, 2, 701, 0)->Result(), R::RESULT_FAIL_ALREADY_COMPLETED);
  // One gem is the right price, ceil(0.3 x 1), so neither the price nor the component explains the
  // refusal. The result is the same one given where no help was asked.
  EXPECT_EQ(feed("f", 33, 2000003, 1, 0, 1)->Result(), R::RESULT_FAIL_NOT_HELP)
      << "once a visit by each helper";

  auto list = rules_.FriendList(*M_ReqGetFriendPigCat::CreateBuilder().SetKakaoid("away").Build());
  EXPECT_EQ(list->Result(), M_RpyGetFriendPigCat::Types::Result::RESULT_FAIL_NOT_START_STATE);
  list = rules_.FriendList(*M_ReqGetFriendPigCat::CreateBuilder().SetKakaoid("f").Build());
  ASSERT_EQ(list->Result(), M_RpyGetFriendPigCat::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(list->ComponentCount(), 3);
}

TEST_F(PigCatRulesTest, AFriendFeedsAHelpAskedComponentWhenItsTimeComes) {
  // Component 11 asks for no help and must be passed over, so the first friend feeds 12 and the
  // next one feeds 13.
  rules_.SetOwn(
      Visiting({{11, 2000001, 2, "N", "N"}, {12, 2000003, 3, "N", "Y"}, {13, 2000001, 1, "N", "Y"}}));
  rules_.PushFeedAt(kStart + 100, {"friend", "친구", "https://p.example/f.png"});
  // The same friend again: a friend feeds one visit once.
  rules_.PushFeedAt(kStart + 110, {"friend", "친구", "https://p.example/f.png"});
  rules_.PushFeedAt(kStart + 120, {"other", "다른", ""});
  // Scheduling a feed changes nothing yet; it takes effect when DuePushes is called at or after
  // its time.
  EXPECT_TRUE(rules_.DuePushes().empty());
  farms_->Advance(100);
  auto pushes = rules_.DuePushes();
  ASSERT_EQ(pushes.size(), 1u);
  // The push carries its notice as serialized bytes, so it is parsed back before its fields can be
  // read.
  auto notice = M_NtfFeedPigCat::ParseFrom(std::span<const uint8_t>(pushes[0].body));
  EXPECT_EQ(notice->Component().Pcguid(), 12);
  EXPECT_EQ(notice->Component().FromKakaoid(), "friend");
  EXPECT_TRUE(rules_.DuePushes().empty()) << "each goes once";
  // The clock now stands past both 110 and 120, so two scheduled feeds are due, yet one push comes
  // out: the second feed by the same friend is dropped without a notice.
  farms_->Advance(20);
  pushes = rules_.DuePushes();
  ASSERT_EQ(pushes.size(), 1u);
  notice = M_NtfFeedPigCat::ParseFrom(std::span<const uint8_t>(pushes[0].body));
  EXPECT_EQ(notice->Component().Pcguid(), 13);
  EXPECT_EQ(notice->Component().FromKakaoid(), "other");
  // The helpers are listed once each, in the order they fed.
  EXPECT_EQ(rules_.Own().helpers, (std::vector<std::string>{"friend", "other"}));
}

}  // namespace pigcat_rules_test
}  // namespace tmb::loopback
