// The achievement window's lists and the weekly claim's guard, on the quest context's records: groups
// of tiers sorted unfinished first, by progress, then by level; the weekly tab holding only this
// week's; the weekly reward claimable only with five done and none in progress, before this week's
// reward and while none is asked for; weekly titles by their code.

#include "features/quests/achievement_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_variables.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "tests/support/recording_front.h"

namespace tmb {
void InstallPlayerStateSeams();
namespace {

// Tiers count "@Count" up to 10; a group's first tier may ask for a level.
constexpr const char* kAchievements = R"(<Quests>
  <quest id="5000011" title="a1" category="food"><triggers auto="true"><condition><ge arg1="UserLevel" arg2="1"/></condition></triggers>
    <components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000012" title="a2" category="food"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000013" title="a3" category="food"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000021" title="b" category="food"><triggers auto="true"><condition><ge arg1="UserLevel" arg2="7"/></condition></triggers>
    <components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000031" title="c" category="food"><triggers auto="true"><condition><ge arg1="UserLevel" arg2="3"/></condition></triggers>
    <components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000041" title="d" category="food"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000051" title="e" category="food"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000061" title="f1" category="food"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000062" title="f2" category="food"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="5000071" title="other tab" category="cat"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="6000001" title="weekly {0}" code="WA_ConsLogin" category="etc" pick_weight="1"/>
  <quest id="6000002" title="weekly plain" code="WA_CatInteraction" category="cat" pick_weight="1"/>
  <quest id="6000003" title="w3" code="WA_Sell" category="food" pick_weight="1"/>
  <quest id="6000004" title="w4" code="WA_Sell" category="food" pick_weight="1"/>
  <quest id="6000005" title="w5" code="WA_Sell" category="food" pick_weight="1"/>
  <quest id="6000006" title="last week" code="WA_Sell" category="food" pick_weight="1"/>
</Quests>)";

class AchievementWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tmb-achievements-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "Quest.xml") << kAchievements;
    engine::Application::SetPersistentDataPath(dir_);
    TMBTableEnv::SetDataFolder(dir_.string());
    TMBGlobalBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    auto& seams = TMBGlobalBinder::seams();
    seams.network = [this](TMBGlobalBinder&) {
      front_ = std::make_shared<testing::RecordingFront>();
      return front_;
    };
    seams.questContext = [](TMBGlobalBinder& b) {
      TMBQuestContext::Links links;
      links.clock = [] { return 0.0f; };
      return std::make_shared<TMBQuestContext>(b.router(), b.PacketFilter(), links);
    };
    seams.questVariables = [](TMBGlobalBinder& b) {
      return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext());
    };
    rt_ = std::make_unique<engine::Runtime>();
    binder_ = TMBGlobalBinder::instance();
    rt_->CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    ASSERT_NE(TMBQuestCollection::instance(), nullptr);
    context_ = binder_->QuestContext();
    ASSERT_TRUE(context_ && binder_->Network());
    context_->ClearAllQuestContext();
    now_ = TMBClock::GetSystemTime();
  }
  void TearDown() override {
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    auto& seams = TMBGlobalBinder::seams();
    seams.network = nullptr;
    seams.questContext = nullptr;
    seams.questVariables = nullptr;
    TMBTableEnv::Reset();
    engine::Application::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A quest with its one step; arg1 counts, arg3 is a weekly step's target.
  void Add(int32_t id, bool done, int32_t arg1, double expire = 0, int32_t arg3 = 0) {
    const int64_t qguid = 1000 + id % 1000, qcguid = 2000 + id % 1000;
    auto q = Quest::CreateBuilder()
                 .SetQguid(qguid)
                 .SetQuestid(id)
                 .SetComplete(done ? "Y" : "N")
                 .SetExpireTime(expire)
                 .Build();
    if (done)
      context_->_addCompleted(q);
    else
      context_->_addNowDoing(q);
    context_->_onComponents({QuestComponent::CreateBuilder()
                                 .SetQcguid(qcguid)
                                 .SetQguid(qguid)
                                 .SetQuestid(id)
                                 .SetNo(1)
                                 .SetComplete(done || arg1 >= 10 ? "Y" : "N")
                                 .SetArg1(arg1)
                                 .SetArg3(arg3)
                                 .Build()});
  }

  std::filesystem::path dir_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBQuestContext* context_ = nullptr;
  std::shared_ptr<testing::RecordingFront> front_;
  double now_ = 0;
};

TEST_F(AchievementWindowTest, GroupsSortUnfinishedFirstThenByProgressThenByLevel) {
  Add(5000011, true, 10);
  Add(5000012, true, 10);
  Add(5000013, false, 2);  // two stars of three, 0.2 on its way
  Add(5000021, false, 5);  // 0.5, level 7
  Add(5000031, false, 5);  // 0.5, level 3
  Add(5000051, true, 10);  // every tier done
  Add(5000061, true, 10);  // one tier done, the next not started
  Add(5000071, false, 9);  // another tab
  using W = TMBUIFSWindowQuestAchievement;
  const std::vector<W::Achievement> food = W::Entries(1);
  std::vector<int32_t> groups;
  for (const auto& e : food) groups.push_back(e.group);
  EXPECT_EQ(groups, (std::vector<int32_t>{5000030, 5000020, 5000010, 5000040, 5000060, 5000050}));

  struct Case {
    int32_t group;
    int32_t shown, stars, tiers, progress, target, level;
    bool cleared;
    float sortProgress;
  };
  const Case cases[] = {
      {5000030, 5000031, 0, 1, 5, 10, 3, false, 0.5f},
      {5000020, 5000021, 0, 1, 5, 10, 7, false, 0.5f},
      {5000010, 5000013, 2, 3, 2, 10, 1, false, 0.2f},
      {5000040, 5000041, 0, 1, 0, 10, 0, false, -1.0f},
      // The last tier shown at a full gauge, without "Completed": not every tier is done.
      {5000060, 5000062, 1, 2, 10, 10, 0, true, -1.0f},
      {5000050, 5000051, 1, 1, 10, 10, 0, true, -1.0f},
  };
  for (const Case& c : cases) {
    auto it = std::find_if(food.begin(), food.end(), [&](const auto& e) { return e.group == c.group; });
    ASSERT_NE(it, food.end()) << c.group;
    ASSERT_NE(it->quest, nullptr) << c.group;
    EXPECT_EQ(it->quest->Id(), c.shown) << c.group;
    EXPECT_EQ(it->stars, c.stars) << c.group;
    EXPECT_EQ(it->tiers, c.tiers) << c.group;
    EXPECT_EQ(it->progress, c.progress) << c.group;
    EXPECT_EQ(it->target, c.target) << c.group;
    EXPECT_EQ(it->level, c.level) << c.group;
    EXPECT_EQ(it->cleared, c.cleared) << c.group;
    EXPECT_FLOAT_EQ(it->sortProgress, c.sortProgress) << c.group;
    EXPECT_FALSE(it->claim) << c.group;
  }
  ASSERT_EQ(W::Entries(2).size(), 1u);
  EXPECT_EQ(W::Entries(2).front().group, 5000070);
}

TEST_F(AchievementWindowTest, AnAchievementWhoseStepsAreDoneCanBeClaimedAndTheClaimIsSentOnce) {
  Add(5000031, false, 10);
  using W = TMBUIFSWindowQuestAchievement;
  const auto food = W::Entries(1);
  auto it = std::find_if(food.begin(), food.end(), [](const auto& e) { return e.group == 5000030; });
  ASSERT_NE(it, food.end());
  EXPECT_TRUE(it->claim);
  EXPECT_EQ(it->progress, 10);
  W::Claim(&*it);
  W::Claim(&*it);
  EXPECT_EQ(front_->Count(792), 1);
  W::Claim(nullptr);
  EXPECT_EQ(front_->Count(792), 1);
}

TEST_F(AchievementWindowTest, TheWeeklyTabHoldsThisWeeksAchievementsAndTheRewardWaitsForFiveDone) {
  rt_->CreateObject("QuestController")->AddComponent<TMBControllerQuest>();
  ASSERT_NE(TMBControllerQuest::instance(), nullptr);
  const double week = now_ + 3600, lastWeek = now_ - 60;
  Add(6000001, true, 3, week, 3);
  Add(6000002, true, 10, week, 10);
  Add(6000003, true, 10, week, 10);
  Add(6000004, true, 10, week, 10);
  Add(6000005, false, 4, week, 5);
  Add(6000006, true, 10, lastWeek, 10);
  using W = TMBUIFSWindowQuestAchievement;
  const auto weekly = W::Entries(0);
  std::vector<int32_t> ids;
  for (const auto& e : weekly) ids.push_back(e.group);
  EXPECT_EQ(ids, (std::vector<int32_t>{6000001, 6000002, 6000003, 6000004, 6000005}));
  EXPECT_EQ(weekly.back().progress, 4);
  EXPECT_EQ(weekly.back().target, 5);
  EXPECT_FALSE(W::WeeklyClaimable()) << "one of the week's is still in progress";

  context_->_onComplete(
      Quest::CreateBuilder().SetQguid(1005).SetQuestid(6000005).SetComplete("Y").SetExpireTime(week).Build(),
      nullptr);
  EXPECT_EQ(W::CurrentWeeklyCompleted(), (std::vector<int32_t>{6000001, 6000002, 6000003, 6000004, 6000005}));
  EXPECT_TRUE(W::WeeklyClaimable());
  TMBControllerQuest::instance()->WeeklyRewardPending = true;
  EXPECT_FALSE(W::WeeklyClaimable()) << "asked for already";
  TMBControllerQuest::instance()->WeeklyRewardPending = false;
  binder_->UserInfo()->MyInfo.SetWeeklyQuestRewardExpireTime(week);
  EXPECT_FALSE(W::WeeklyClaimable()) << "this week's reward is received";
}

TEST_F(AchievementWindowTest, WeeklyTitlesFollowTheirCode) {
  const double week = now_ + 3600;
  Add(6000001, false, 1, week, 3);
  Add(6000002, false, 1, week, 10);
  using W = TMBUIWeeklyAchievementListItem;
  EXPECT_EQ(W::GetTitle(6000001), "weekly 3");
  EXPECT_EQ(W::GetTitle(6000002), "weekly plain");
  EXPECT_EQ(W::GetTitle(6000003), "") << "no server step";
  EXPECT_EQ(W::GetTitle(999), "");
}

}  // namespace
}  // namespace tmb
