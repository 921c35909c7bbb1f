// The loopback server's quest rules: what it refuses and what it grants, on its own state.

#include "tools/game_server/quest_rules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/state/cat_containers.h"
#include "features/quests/daily_quest_asks.h"
#include "protocol/friends.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/gifts_rules.h"
#include "tools/game_server/house_edit_rules.h"
#include "tools/game_server/luckybox_rules.h"
#include "tools/game_server/sample_world.h"

namespace tmb::loopback {
namespace {

class QuestRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    farms_ = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
    farms_->SetPlayer(10, 3100, 40);
    farms_->AddPile(2000003, {702, 5});
    farms_->SetBellAndHearts(7, 5, 5);
    QuestRules::Player p;
    p.catKinds = {1, 2, 3};
    cats_ = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", farms_);
    rules_ = std::make_unique<QuestRules>(TMB_SOURCE_DIR "/tools/sample_data", farms_, cats_, p);
    // Past the tutorial, as the sample player is; a test of the tutorial forgets it.
    rules_->AddQuest({9100, 3000008, "Y", 0, {}});
  }
  MsgPtr<M_RpyStartQuest> Start(int32_t id) {
    return rules_->Start(*M_ReqStartQuest::CreateBuilder().SetQuestid(id).SetComponentCnt(1).Build());
  }
  MsgPtr<M_RpyUpdateQuestComponent> Report(const QuestComponent& c, const char* complete, int32_t cnt,
                                           int32_t arg1) {
    return rules_->UpdateComponent(*M_ReqUpdateQuestComponent::CreateBuilder()
                                        .SetComponent(QuestComponent::CreateBuilder()
                                                          .SetQcguid(c.Qcguid())
                                                          .SetQguid(c.Qguid())
                                                          .SetQuestid(c.Questid())
                                                          .SetNo(c.No())
                                                          .SetComplete(complete)
                                                          .SetCnt(cnt)
                                                          .SetArg1(arg1)
                                                          .Build())
                                        .SetCash(0)
                                        .Build());
  }
  MsgPtr<M_RpyCompleteQuest> Complete(int64_t qguid) {
    return rules_->Complete(*M_ReqCompleteQuest::CreateBuilder().SetQguid(qguid).Build());
  }
  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::unique_ptr<QuestRules> rules_;
};

TEST_F(QuestRulesTest, AStepIsDoneOnlyWhenTheServersValuesMeetIt) {
  using R = M_RpyUpdateQuestComponent::Types::Result;
  const auto started = Start(2000102);  // six carrots wanted
  ASSERT_EQ(started->Result(), M_RpyStartQuest::Types::Result::RESULT_SUCCESS);
  const QuestComponent& step = started->GetComponent(0);
  EXPECT_EQ(Report(step, "Y", 1, 0)->Result(), R::RESULT_FAIL_INVALID_ARGUMENT) << "five carrots are not six";
  EXPECT_EQ(Complete(started->Quest().Qguid())->Result(),
            M_RpyCompleteQuest::Types::Result::RESULT_FAIL_CHECH_CONDITION);
  farms_->AddToPile(2000003, 1);
  EXPECT_EQ(Report(step, "Y", 2, 0)->Result(), R::RESULT_FAIL_INVALID_ARGUMENT) << "the count moves by one";
  const auto done = Report(step, "Y", 1, 0);
  ASSERT_EQ(done->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(done->Component().Complete(), "Y");
  const auto reward = Complete(started->Quest().Qguid());
  ASSERT_EQ(reward->Result(), M_RpyCompleteQuest::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(reward->Bell(), 9);
  EXPECT_EQ(Complete(started->Quest().Qguid())->Result(),
            M_RpyCompleteQuest::Types::Result::RESULT_FAIL_ALREADY_COMPLETED);
  EXPECT_EQ(Start(2000102)->Result(), M_RpyStartQuest::Types::Result::RESULT_FAIL_ALREADY_STARTED);
}

TEST_F(QuestRulesTest, AStartNeedsItsTriggerAndAFreeQuest) {
  using R = M_RpyStartQuest::Types::Result;
  EXPECT_EQ(Start(2000103)->Result(), R::RESULT_FAIL_CHECH_CONDITION) << "the first harvest is not done";
  EXPECT_EQ(Start(9999)->Result(), R::RESULT_FAIL_INVALID_QUESTID);
  EXPECT_EQ(Start(2000101)->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(Start(2000101)->Result(), R::RESULT_FAIL_ALREADY_STARTED);
}

// The client plays a tutorial quest's steps itself and reports only its end, in the tutorial's order.
TEST_F(QuestRulesTest, TutorialQuestsStartOnceAndCompleteInTheirOrderWithoutStepReports) {
  using S = M_RpyStartQuest::Types::Result;
  using C = M_RpyCompleteQuest::Types::Result;
  ASSERT_TRUE(rules_->Forget(3000008));
  EXPECT_EQ(Start(3000008)->Result(), S::RESULT_FAIL_CHECH_CONDITION) << "the first is not done";
  const auto first = Start(3000001);
  ASSERT_EQ(first->Result(), S::RESULT_SUCCESS);
  EXPECT_EQ(Start(3000001)->Result(), S::RESULT_FAIL_ALREADY_STARTED);
  // A later tutorial quest under way (as a skip would ask for) is not done before the first.
  rules_->AddQuest({9001, 3000008, "N", 0, {{9002, 1, "N", 0, 0, 0, 0}}});
  EXPECT_EQ(Complete(9001)->Result(), C::RESULT_FAIL_CHECH_CONDITION);
  ASSERT_EQ(Complete(first->Quest().Qguid())->Result(), C::RESULT_SUCCESS);
  EXPECT_EQ(Complete(first->Quest().Qguid())->Result(), C::RESULT_FAIL_ALREADY_COMPLETED);
  EXPECT_EQ(Complete(9001)->Result(), C::RESULT_SUCCESS);
}

// A quest that opens a building answers the player's flags with its flag in its completion, once; a
// refused completion and a quest that opens nothing carry no flags.
TEST_F(QuestRulesTest, AQuestThatOpensABuildingAnswersThePlayersFlagsWithItsFlag) {
  using R = M_RpyCompleteQuest::Types::Result;
  std::string flags = "TSR";
  int sets = 0;
  rules_->SetFlagGrants({{2008200, 'B'}}, [&](char f) {
    ++sets;
    if (flags.find(f) == std::string::npos) flags += f;
    return flags;
  });
  for (int32_t id : {2008200, 5000031}) {
    SCOPED_TRACE(id);
    const auto started = Start(id);
    ASSERT_EQ(started->Result(), M_RpyStartQuest::Types::Result::RESULT_SUCCESS);
    const int64_t qguid = started->Quest().Qguid();
    const auto early = Complete(qguid);
    EXPECT_EQ(early->Result(), R::RESULT_FAIL_CHECH_CONDITION);
    EXPECT_FALSE(early->HasFlags()) << "a refused completion opens nothing";
    ASSERT_EQ(Report(started->GetComponent(0), "Y", 1, 0)->Result(),
              M_RpyUpdateQuestComponent::Types::Result::RESULT_SUCCESS);
    const auto done = Complete(qguid);
    ASSERT_EQ(done->Result(), R::RESULT_SUCCESS);
    EXPECT_EQ(done->HasFlags(), id == 2008200);
    EXPECT_EQ(done->Flags(), id == 2008200 ? "TSRB" : "");
    const auto again = Complete(qguid);
    EXPECT_EQ(again->Result(), R::RESULT_FAIL_ALREADY_COMPLETED);
    EXPECT_FALSE(again->HasFlags());
  }
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(flags, "TSRB");
}

// A cat the player came by through another rule (bought in the cat shop, as here) is held for the quests
// too: a quest that brings its kind is refused whole, and the cat may ask for a daily quest.
TEST_F(QuestRulesTest, ACatBroughtByAnotherRuleIsHeldForTheQuests) {
  cats_->Adopt(9);
  farms_->AddFarm({611, TMBDailyQuestAsks::FarmA, 1, 100, {}});
  auto daily = M_ReqStartTimeQuest::CreateBuilder();
  daily.SetQuestid(4000001).SetCatid(9).AddItem(
      TimeQuestItem::CreateBuilder().SetItemid(2000005).SetCnt(1).Build());
  EXPECT_EQ(rules_->StartTime(*daily.Build())->Result(), M_RpyStartTimeQuest::Types::Result::RESULT_SUCCESS);
  const auto started = Start(109);  // brings a cat of kind 9
  ASSERT_EQ(started->Result(), M_RpyStartQuest::Types::Result::RESULT_SUCCESS);
  ASSERT_EQ(Report(started->GetComponent(0), "Y", 1, 0)->Result(),
            M_RpyUpdateQuestComponent::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(Complete(started->Quest().Qguid())->Result(),
            M_RpyCompleteQuest::Types::Result::RESULT_FAIL_ALREADY_CAT);
  EXPECT_EQ(cats_->CatsNow().size(), 1u) << "no second cat of the kind";
}

TEST_F(QuestRulesTest, ADailyQuestIsForACatOfTheHouseAndProductsOnly) {
  using R = M_RpyStartTimeQuest::Types::Result;
  auto start = [&](int32_t cat, int32_t item, int32_t count) {
    auto b = M_ReqStartTimeQuest::CreateBuilder();
    b.SetQuestid(4000001).SetCatid(cat);
    if (item) b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(item).SetCnt(count).Build());
    return rules_->StartTime(*b.Build());
  };
  farms_->AddFarm({611, TMBDailyQuestAsks::FarmA, 1, 100, {}});
  EXPECT_EQ(start(9, 0, 0)->Result(), R::RESULT_FAIL_INVALID_CGUID);
  EXPECT_EQ(start(1, 5000001, 1)->Result(), R::RESULT_FAIL_INVALID_ITEMID);
  EXPECT_EQ(start(1, 2000005, 4)->Result(), R::RESULT_FAIL_INVALID_ITEMID);
  EXPECT_EQ(start(2, 2000005, 2)->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(start(2, 2000005, 2)->Result(), R::RESULT_FAIL_ALREADY_STARTED);
}

// A card asks for what the client draws at the player's level: products of the daily farms the player
// has (one to three of each, three farm picks to level 19 and two after), and from level 15 the
// bistro's daily menus (once each, one menu, two from level 30).
TEST_F(QuestRulesTest, ADailyQuestAsksOnlyWhatTheClientDrawsAtThePlayersLevel) {
  using R = M_RpyStartTimeQuest::Types::Result;
  constexpr int32_t kMilk = 2000005, kCake = 2000006;     // farm A, levels 5 and 8
  constexpr int32_t kApple = 2000001, kCarrot = 2000003;  // daily menus, levels 1 and 2; other farms
  const struct {
    const char* what;
    int32_t level;
    bool holdsFarm;
    std::vector<std::pair<int32_t, int32_t>> items;
    R result;
  } cases[] = {
      {"nothing below level 8", 7, true, {}, R::RESULT_SUCCESS},
      {"no farm pick below level 8", 7, true, {{kMilk, 1}}, R::RESULT_FAIL_INVALID_ITEMID},
      {"a farm's product three times", 8, true, {{kMilk, 3}, {kCake, 1}}, R::RESULT_SUCCESS},
      {"not of a farm the player has", 8, false, {{kMilk, 1}}, R::RESULT_FAIL_INVALID_ITEMID},
      {"no menu below level 15", 14, true, {{kApple, 1}}, R::RESULT_FAIL_INVALID_ITEMID},
      {"one menu at 15", 15, true, {{kMilk, 2}, {kApple, 1}}, R::RESULT_SUCCESS},
      {"a menu once only", 15, true, {{kApple, 2}}, R::RESULT_FAIL_INVALID_ITEMID},
      {"two menus at 15", 15, true, {{kApple, 1}, {kCarrot, 1}}, R::RESULT_FAIL_INVALID_ITEMID},
      {"two menus at 30", 30, false, {{kApple, 1}, {kCarrot, 1}}, R::RESULT_SUCCESS},
      {"not a daily menu's", 30, true, {{2000002, 1}}, R::RESULT_FAIL_INVALID_ITEMID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto farms = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
    farms->SetPlayer(c.level, 0, 0);
    if (c.holdsFarm) farms->AddFarm({611, TMBDailyQuestAsks::FarmA, 1, 0, {}});
    auto cats = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", farms);
    QuestRules::Player p;
    p.catKinds = {1};
    QuestRules rules(TMB_SOURCE_DIR "/tools/sample_data", farms, cats, p);
    auto b = M_ReqStartTimeQuest::CreateBuilder();
    b.SetQuestid(4000001).SetCatid(1);
    for (auto [item, cnt] : c.items)
      b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(item).SetCnt(cnt).Build());
    EXPECT_EQ(rules.StartTime(*b.Build())->Result(), c.result);
  }
}

// A menu off sale is no menu the client draws for a card.
TEST(QuestRulesMenus, ADailyQuestAsksForNoMenuOffSale) {
  using R = M_RpyStartTimeQuest::Types::Result;
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("quest-menus-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", data, std::filesystem::copy_options::recursive);
  {
    std::ifstream in(data / "BistroMenuTable.xml");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The carrot's menu ended before the sample clock's day; the apple's starts after it.
    for (const auto& [menu, window] : {std::pair{"menu_id=\"3\"", " end_time=\"2023-11-01 00:00:00\""},
                                       std::pair{"menu_id=\"1\"", " start_time=\"2023-12-01 00:00:00\""}}) {
      const size_t row = text.find(menu);
      ASSERT_NE(row, std::string::npos) << menu;
      text.insert(text.find(" />", row), window);
    }
    std::ofstream(data / "BistroMenuTable.xml") << text;
  }
  for (const int32_t item : {2000001, 2000003}) {
    SCOPED_TRACE(item);
    auto farms = std::make_shared<FarmRules>(data, 1.7e9);
    farms->SetPlayer(30, 0, 0);
    auto cats = std::make_shared<CatRules>(data, farms);
    QuestRules::Player p;
    p.catKinds = {1};
    QuestRules rules(data, farms, cats, p);
    auto b = M_ReqStartTimeQuest::CreateBuilder();
    b.SetQuestid(4000001).SetCatid(1).AddItem(
        TimeQuestItem::CreateBuilder().SetItemid(item).SetCnt(1).Build());
    EXPECT_EQ(rules.StartTime(*b.Build())->Result(), R::RESULT_FAIL_INVALID_ITEMID);
  }
  std::filesystem::remove_all(data);
}

TEST_F(QuestRulesTest, AFedDailyQuestTakesTheItemsAndThanksAsTheCatsCardShows) {
  using R = M_RpyCompleteTimeQuest::Types::Result;
  // Two milks (level 5, sold for 75) and a cheesecake (level 8, sold for 120).
  farms_->AddFarm({611, TMBDailyQuestAsks::FarmA, 1, 100, {}});
  auto b = M_ReqStartTimeQuest::CreateBuilder();
  b.SetQuestid(4000001).SetCatid(2);
  b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(2000005).SetCnt(2).Build());
  b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(2000006).SetCnt(1).Build());
  const auto started = rules_->StartTime(*b.Build());
  ASSERT_EQ(started->Result(), M_RpyStartTimeQuest::Types::Result::RESULT_SUCCESS);
  auto complete = [&] {
    return rules_->CompleteTime(
        *M_ReqCompleteTimeQuest::CreateBuilder().SetTqguid(started->TimeQuest().Tqguid()).Build());
  };
  farms_->AddPile(2000005, {703, 2});
  EXPECT_EQ(complete()->Result(), R::RESULT_FAIL_NOT_ENOUGH_ITEM) << "no cheesecake yet";
  farms_->AddPile(2000006, {704, 4});
  const int32_t expBefore = cats_->PlayerNow().exp;
  const auto done = complete();
  ASSERT_EQ(done->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(done->Bell(), 7 + 2) << "a bell for each of the two products";
  EXPECT_EQ(done->Money(), 3100 + (2 * 75 + 120) * 3 / 2);
  EXPECT_EQ(done->Exp(), expBefore + 10 + (5 * 2 + 8 * 1) * 10);
  std::vector<std::pair<int32_t, int32_t>> left;
  for (const auto& i : done->ItemList()) left.emplace_back(i->Itemid(), i->Cnt());
  EXPECT_EQ(left, (std::vector<std::pair<int32_t, int32_t>>{{2000005, 0}, {2000006, 3}}));
  EXPECT_EQ(complete()->Result(), R::RESULT_FAIL_ALREADY_COMPLETED);
}

// The thanks are reckoned as the cat's card shows them, after the held cats' skills: 나비's sale skill
// raises the products' money before it is taken half as much again.
TEST(QuestRulesSkills, AFedDailyQuestPaysTheMoneyTheHeldCatsSkillsRaise) {
  const struct {
    const char* what;
    int32_t nabiLevel;  // 5 per cent a level more for products; 0 for no cat
    int32_t money;
  } cases[] = {
      {"no cat: two milks and a cheesecake at 270, half again", 0, 405},
      {"나비 at level 3: 270 and 15 per cent, half again", 3, 465},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto farms = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
    farms->SetPlayer(10, 0, 0);
    farms->AddFarm({611, TMBDailyQuestAsks::FarmA, 1, 0, {}});
    farms->AddPile(2000005, {703, 2});
    farms->AddPile(2000006, {704, 1});
    auto cats = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", farms);
    if (c.nabiLevel > 0) cats->AddCat({901, 1, c.nabiLevel});
    auto house = std::make_shared<HouseEditRules>(TMB_SOURCE_DIR "/tools/sample_data", farms);
    house->SetCats(cats);
    QuestRules::Player p;
    p.catKinds = {2};
    QuestRules rules(TMB_SOURCE_DIR "/tools/sample_data", farms, cats, p);
    // As the sample world ties them.
    rules.SetHeldSkills([house](TMBGlobalCatSkillContainer& skills) { house->HeldSkillsNow(skills); });
    auto b = M_ReqStartTimeQuest::CreateBuilder();
    b.SetQuestid(4000001).SetCatid(2);
    b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(2000005).SetCnt(2).Build());
    b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(2000006).SetCnt(1).Build());
    const auto started = rules.StartTime(*b.Build());
    ASSERT_EQ(started->Result(), M_RpyStartTimeQuest::Types::Result::RESULT_SUCCESS);
    const auto done = rules.CompleteTime(
        *M_ReqCompleteTimeQuest::CreateBuilder().SetTqguid(started->TimeQuest().Tqguid()).Build());
    ASSERT_EQ(done->Result(), M_RpyCompleteTimeQuest::Types::Result::RESULT_SUCCESS);
    EXPECT_EQ(done->Money(), c.money);
  }
}

// The cat's thanks for products the table sells dear and opens late are summed without wrapping: half as
// much again as they sell for, and the experience of their levels, held to what 32 bits carry, are paid
// as that.
TEST(QuestRulesDear, ADailyQuestOfDearProductsPaysTheMostMoneyAndExpNotAWrappedSum) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("quest-dear-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", data, std::filesystem::copy_options::recursive);
  {
    std::ifstream in(data / "Product.xml");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* id : {"ID=\"2000005\"", "ID=\"2000006\""}) {
      const size_t row = text.find(id);
      ASSERT_NE(row, std::string::npos) << id;
      for (const std::string field : {"sell_price", "limit_level"}) {
        const size_t at = text.find(field + "=\"", row);
        ASSERT_NE(at, std::string::npos) << id << " " << field;
        text.replace(at, text.find('"', at + field.size() + 2) - at + 1, field + "=\"2147483647\"");
      }
    }
    std::ofstream(data / "Product.xml") << text;
  }
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> items;
  } cases[] = {
      {"one dear product", {{2000005, 1}}},
      {"three of one", {{2000005, 3}}},
      {"three each of two", {{2000005, 3}, {2000006, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto farms = std::make_shared<FarmRules>(data, 1.7e9);
    // A player of the top level: the cards may ask for products that open that late.
    farms->SetPlayer(most, 0, 0);
    farms->AddFarm({611, TMBDailyQuestAsks::FarmA, 1, 0, {}});
    auto cats = std::make_shared<CatRules>(data, farms);
    QuestRules::Player p;
    p.catKinds = {1};
    QuestRules rules(data, farms, cats, p);
    auto b = M_ReqStartTimeQuest::CreateBuilder();
    b.SetQuestid(4000001).SetCatid(1);
    int64_t iguid = 700;
    for (auto [item, cnt] : c.items) {
      b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(item).SetCnt(cnt).Build());
      farms->AddPile(item, {++iguid, cnt});
    }
    const auto started = rules.StartTime(*b.Build());
    ASSERT_EQ(started->Result(), M_RpyStartTimeQuest::Types::Result::RESULT_SUCCESS);
    const auto done = rules.CompleteTime(
        *M_ReqCompleteTimeQuest::CreateBuilder().SetTqguid(started->TimeQuest().Tqguid()).Build());
    ASSERT_EQ(done->Result(), M_RpyCompleteTimeQuest::Types::Result::RESULT_SUCCESS);
    EXPECT_EQ(done->Money(), most);
    EXPECT_EQ(farms->Money(), most);
    EXPECT_EQ(done->Exp(), most);
    EXPECT_EQ(cats->PlayerNow().exp, most);
  }
  std::filesystem::remove_all(data);
}

TEST_F(QuestRulesTest, TheWeeksRewardNeedsFiveDoneThisWeekAndIsGivenOnce) {
  using R = M_RpyRewardWeeklyAchievement::Types::Result;
  const double end = QuestRules::WeekEnd(farms_->Now());
  EXPECT_GT(end, farms_->Now());
  EXPECT_LE(end - farms_->Now(), 7 * 86400.0);
  auto claim = [&](std::vector<int64_t> ids) {
    auto b = M_ReqRewardWeeklyAchievement::CreateBuilder();
    for (int64_t id : ids) b.AddQuestid(id);
    return rules_->RewardWeekly(*b.Build());
  };
  for (int32_t id = 6000001; id <= 6000004; ++id)
    rules_->AddQuest({id, id, "Y", end, {{id + 100, 1, "Y", 1, 5, 0, 5}}});
  rules_->AddQuest({6000005, 6000005, "N", end, {{6000105, 1, "N", 0, 2, 0, 3}}});
  EXPECT_EQ(claim({6000001, 6000002, 6000003, 6000004})->Result(), R::RESULT_FAIL_INVALID_ARGUMENT);
  EXPECT_EQ(claim({6000001, 6000002, 6000003, 6000004, 6000005})->Result(),
            R::RESULT_FAIL_NOT_COMPLETE_STATE);
  EXPECT_EQ(claim({6000001, 6000002, 6000003, 6000004, 2000101})->Result(), R::RESULT_FAIL_NOT_WEEKLY_QUEST);
  // Ids that only cut to 32 bits name the one quest done are no five quests.
  constexpr int64_t wrap = int64_t{1} << 32;
  EXPECT_EQ(
      claim({6000001, 6000001 + wrap, 6000001 + 2 * wrap, 6000001 - wrap, 6000001 + 3 * wrap})->Result(),
      R::RESULT_FAIL_NOT_WEEKLY_QUEST);
  rules_->AddQuest({6000006, 6000006, "Y", end, {}});
  const auto reward = claim({6000001, 6000002, 6000003, 6000004, 6000006});
  ASSERT_EQ(reward->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(reward->DeltaBell(), 3);
  EXPECT_DOUBLE_EQ(reward->WeeklyQuestRewardExpireTime(), end);
  EXPECT_EQ(claim({6000001, 6000002, 6000003, 6000004, 6000006})->Result(), R::RESULT_FAIL_ALREADY_PRESENTED);
}

// The house's count as the sample world's server keeps it: a bought theme counts once a room wears
// it, and a piece held of a shop set counts for that set, whether worn or stored.
TEST(QuestRulesHouse, AStepOnWhatTheHouseWearsIsDoneOnlyOnceARoomWearsIt) {
  SampleWorld world;
  world.dataFolder = std::filesystem::path(TMB_SOURCE_DIR) / "tools" / "sample_data";
  QuestRules& rules = *world.Quests();
  const auto started =
      rules.Start(*M_ReqStartQuest::CreateBuilder().SetQuestid(2000105).SetComponentCnt(1).Build());
  ASSERT_EQ(started->Result(), M_RpyStartQuest::Types::Result::RESULT_SUCCESS);
  const QuestComponent& step = started->GetComponent(0);
  auto report = [&] {
    return rules
        .UpdateComponent(*M_ReqUpdateQuestComponent::CreateBuilder()
                              .SetComponent(QuestComponent::CreateBuilder()
                                                .SetQcguid(step.Qcguid())
                                                .SetQguid(step.Qguid())
                                                .SetQuestid(2000105)
                                                .SetNo(1)
                                                .SetComplete("Y")
                                                .SetCnt(1)
                                                .Build())
                              .SetCash(0)
                              .Build())
        ->Result();
  };
  using R = M_RpyUpdateQuestComponent::Types::Result;
  EXPECT_EQ(report(), R::RESULT_FAIL_INVALID_ARGUMENT) << "the spare roof is only stored";
  // Room 2 (802) puts on the spare roof pile 706, keeping its wall and floor.
  const auto dressed = world.HouseEdits()->DressRooms(
      *M_ReqUpdateRoomtheme::CreateBuilder()
           .AddRoom(
               RoomTheme::CreateBuilder().SetRguid(802).SetRoofIguid(706).SetWallIguid(715).SetFloorIguid(
                   716))
           .Build());
  ASSERT_EQ(static_cast<int32_t>(dressed->Result()), 1);
  EXPECT_EQ(report(), R::RESULT_SUCCESS);
  EXPECT_EQ(rules.Complete(*M_ReqCompleteQuest::CreateBuilder().SetQguid(started->Quest().Qguid()).Build())
                ->Result(),
            M_RpyCompleteQuest::Types::Result::RESULT_SUCCESS);
}

// Forty gem spenders at once, of three kinds: quests' steps finished for two gems each, farm slots
// finished for one, gem boxes of the lucky cat for ten (less the gems a box may hold). However they come
// between each other, no charge takes the gems below zero, and the gems left are what the granted spending
// leaves. Each check of the gems is the charge itself, under the purse's one lock.
TEST(QuestRulesRace, FortyMixedGemSpendersAtOnceNeverTakeTheGemsBelowZero) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("quest-gem-race-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", data, std::filesystem::copy_options::recursive);
  {
    // The garden quest's steps, finished now for two gems each.
    std::ifstream in(data / "Quest.xml");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t quest = text.find("<quest id=\"2000107\"");
    ASSERT_NE(quest, std::string::npos);
    for (size_t at = text.find("<component>", quest); at < text.find("</quest>", quest);
         at = text.find("<component>", at + 1))
      text.replace(at, 11, "<component finishnow_cash=\"2\">");
    std::ofstream(data / "Quest.xml") << text;
  }
  auto farms = std::make_shared<FarmRules>(data, 1.7e9);
  auto cats = std::make_shared<CatRules>(data, farms);
  auto house = std::make_shared<HouseEditRules>(data, farms);
  auto gifts = std::make_shared<GiftRules>(data, farms, cats);
  LuckyBoxRules boxes(data, farms, cats, house, gifts);
  QuestRules quests(data, farms, cats, QuestRules::Player{});
  constexpr int kRounds = 200, kQuests = 14, kSlots = 13, kBoxes = 13, kGems = 30;
  constexpr int32_t kBoxCash = 10;
  int64_t qguid = 50000, fguid = 60000;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    farms->SetPlayer(10, 3000, kGems);
    const double now = farms->Now();
    FarmRules::FarmState farm{++fguid, 4000001, 1, 100, {}};
    for (int i = 0; i < kSlots; ++i) farm.slots.push_back({2000001, now + 50});
    farms->AddFarm(farm);
    std::vector<int64_t> steps;
    for (int i = 0; i < kQuests; ++i) {
      quests.AddQuest({++qguid, 2000107, "N", 0, {{qguid * 10, 1, "N", 0, 0, 0, 0}}});
      steps.push_back(qguid);
    }
    std::atomic<int32_t> spent{0};
    std::latch start(kQuests + kSlots + kBoxes);
    std::vector<std::thread> spenders;
    for (int64_t q : steps)
      spenders.emplace_back([&, q] {
        auto req = M_ReqUpdateQuestComponent::CreateBuilder()
                       .SetComponent(QuestComponent::CreateBuilder()
                                         .SetQcguid(q * 10)
                                         .SetQguid(q)
                                         .SetQuestid(2000107)
                                         .SetNo(1)
                                         .SetComplete("Y")
                                         .SetCnt(1)
                                         .Build())
                       .SetCash(2)
                       .Build();
        start.arrive_and_wait();
        if (quests.UpdateComponent(*req)->Result() ==
            M_RpyUpdateQuestComponent::Types::Result::RESULT_SUCCESS)
          spent += 2;
      });
    for (int slot = 1; slot <= kSlots; ++slot)
      spenders.emplace_back([&, slot, f = farm.fguid] {
        auto req = M_ReqUpdateFarm::CreateBuilder().SetFguid(f).AddSlotidx(slot).SetCash(1).Build();
        start.arrive_and_wait();
        if (farms->FinishNow(*req)->Result() == M_RpyUpdateFarm::Types::Result::RESULT_SUCCESS) spent += 1;
      });
    for (int i = 0; i < kBoxes; ++i)
      spenders.emplace_back([&] {
        auto req = M_ReqGiveLuckyBox::CreateBuilder().SetBoxid(2).SetCash(kBoxCash).Build();
        start.arrive_and_wait();
        // A box may hold gems: they come back at once.
        const auto r = boxes.Give(*req);
        if (r->Result() == M_RpyGiveLuckyBox::Types::Result::RESULT_SUCCESS)
          spent += kBoxCash - r->RewardDeltaCash();
      });
    for (std::thread& t : spenders) t.join();
    const int32_t left = farms->Cash();
    EXPECT_GE(left, 0);
    EXPECT_EQ(left, kGems - spent.load()) << "each charge taken whole, none lost";
    EXPECT_GT(spent.load(), 0);
  }
  std::filesystem::remove_all(data);
}

// Grants saturate: balances and piles stop at the largest count rather than wrapping below zero, and
// a grant that takes away stops at zero.
TEST(QuestRulesRace, GrantsSaturate) {
  FarmRules farms(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  farms.SetPlayer(10, kMost - 5, 3);
  farms.SetBellAndHearts(kMost, 1, 5);
  farms.Grant(100, kMost, 1, -4);
  EXPECT_EQ(farms.Money(), kMost);
  EXPECT_EQ(farms.Cash(), kMost);
  EXPECT_EQ(farms.Bell(), kMost);
  EXPECT_EQ(farms.Heart(), 0);
  EXPECT_EQ(farms.AddCash(1), kMost);
  farms.AddPile(2000001, {701, kMost - 1});
  EXPECT_EQ(farms.AddToPile(2000001, 10).cnt, kMost);
  EXPECT_EQ(farms.AddToPile(2000001, -kMost).cnt, 0);
  EXPECT_FALSE(farms.PileOf(2000001)) << "a pile at 0 is gone";
}

}  // namespace
}  // namespace tmb::loopback
