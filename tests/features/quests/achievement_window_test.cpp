// The achievement window's lists and the weekly claim's guard, on the quest context's records: groups
// of tiers sorted unfinished first, by progress, then by level; the weekly tab holding only this
// week's; the weekly reward claimable only with five done and none in progress, before this week's
// reward and while none is asked for; weekly titles by their code; the week's reward window.

#include "features/quests/achievement_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/asset_sources.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_screens.h"
#include "features/quests/quest_variables.h"
#include "features/quests/weekly_reward_window.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "tests/paths.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {
// Declared in tmb itself, above the unnamed namespace: moved inside it, the declaration would name
// a function with internal linkage, and the call in SetUp would find no definition when linking.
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
  <quest id="5000081" title="nothing to do" category="tree"><components><component><completes><condition><ge arg1="@Count" arg2="0"/></condition></completes></component></components></quest>
  <quest id="5000091" title="less than nothing" category="tree"><components><component><completes><condition><ge arg1="@Count" arg2="-5"/></condition></completes></component></components></quest>
  <quest id="5000101" title="ten" category="tree"><components><component><completes><condition><ge arg1="@Count" arg2="10"/></condition></completes></component></components></quest>
  <quest id="6000001" title="weekly {0}" code="WA_ConsLogin" category="etc" pick_weight="1"/>
  <quest id="6000002" title="weekly plain" code="WA_CatInteraction" category="cat" pick_weight="1"/>
  <quest id="6000003" title="w3" code="WA_Sell" category="food" pick_weight="1"/>
  <quest id="6000004" title="w4" code="WA_Sell" category="food" pick_weight="1"/>
  <quest id="6000005" title="w5" code="WA_Sell" category="food" pick_weight="1"/>
  <quest id="6000006" title="last week" code="WA_Sell" category="food" pick_weight="1"/>
  <quest id="6000007" title="{0} order" code="WA_CatOrder" category="cat" pick_weight="1"/>
</Quests>)";

// Each test gets a fresh binder, quest context, recording network front and runtime, plus a table
// folder written from kAchievements. Tests put quest records straight into the context through
// Add, then read the result from the window's static functions, so the achievement list itself
// needs no window object.
class AchievementWindowTest : public ::testing::Test {
 protected:
  // The order matters. The old binder is dropped first, then the factories are filled, and after
  // that this method fetches the binder, so the network, context and variables it hands out are
  // the ones made here.
  void SetUp() override {
    engine::Application::Reset();
    dir_ = testing::UseQuestTableFolder("achievements", kAchievements);
    TMBGlobalBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    // The factory keeps a second reference in front_, through which tests count packets and switch
    // the connection. It captures the fixture's own pointer, so it has to be cleared in TearDown
    // before the fixture is gone.
    TMBGlobalBinder::network.Fill([this](TMBGlobalBinder&) {
      front_ = std::make_shared<testing::RecordingFront>();
      return front_;
    });
    // The context's clock stands still at zero, so nothing it times by that clock moves on while a
    // test runs.
    TMBGlobalBinder::questContext.Fill([](TMBGlobalBinder& b) {
      TMBQuestContext::Links links;
      links.clock = [] { return 0.0f; };
      return std::make_shared<TMBQuestContext>(b.router(), b.PacketFilter(), links);
    });
    TMBGlobalBinder::questVariables.Fill(
        [](TMBGlobalBinder& b) { return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext()); });
    rt_ = std::make_unique<engine::Runtime>();
    binder_ = TMBGlobalBinder::instance();
    rt_->CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    ASSERT_NE(TMBQuestCollection::instance(), nullptr);
    context_ = binder_->QuestContext();
    // front_ is assigned only when the network factory runs. Asking for Network() here makes sure
    // that has happened before a test dereferences front_.
    ASSERT_TRUE(context_ && binder_->Network());
    context_->ClearAllQuestContext();
    // Expiry times in the weekly tests are built from this moment: added to for the current week,
    // subtracted from for one that is over.
    now_ = TMBClock::GetSystemTime();
  }
  void TearDown() override {
    // The runtime goes first, so its components are destroyed while the binder and context still
    // exist. The factories are cleared last, which leaves none of this fixture's lambdas behind
    // for a later test.
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::network.Clear();
    TMBGlobalBinder::questContext.Clear();
    TMBGlobalBinder::questVariables.Clear();
    testing::RemoveQuestTableFolder(dir_);
  }

  // A quest with its one step; arg1 counts, arg3 is a weekly step's target, arg2 what it names.
  void Add(int32_t id, bool done, int32_t arg1, double expire = 0, int32_t arg3 = 0, int32_t arg2 = 0) {
    // Both ids come from the last three digits of the quest id: 6000005 gets quest guid 1005 and
    // step guid 2005. Tests recompute these to address a record, so quests added together must
    // differ in those digits; 5000001 and 6000001 would collide.
    const int64_t qguid = 1000 + id % 1000, qcguid = 2000 + id % 1000;
    auto q = Quest::CreateBuilder()
                 .SetQguid(qguid)
                 .SetQuestid(id)
                 .SetComplete(done ? "Y" : "N")
                 .SetExpireTime(expire)
                 .Build();
    // The list must agree with the record's own complete flag set above: a finished quest goes
    // among the completed, another among those in progress.
    if (done)
      context_->_addCompleted(q);
    else
      context_->_addNowDoing(q);
    // The step can be complete while its quest is not: Add(5000031, false, 10) leaves a quest in
    // progress with its step at "Y", the state in which a reward is claimed. The 10 is the table's
    // usual target; a weekly target in arg3 plays no part in this flag.
    context_->_onComponents({QuestComponent::CreateBuilder()
                                 .SetQcguid(qcguid)
                                 .SetQguid(qguid)
                                 .SetQuestid(id)
                                 .SetNo(1)
                                 .SetComplete(done || arg1 >= 10 ? "Y" : "N")
                                 .SetArg1(arg1)
                                 .SetArg2(arg2)
                                 .SetArg3(arg3)
                                 .Build()});
  }

  // The folder UseQuestTableFolder returned, kept so that TearDown can remove it.
  std::filesystem::path dir_;
  std::unique_ptr<engine::Runtime> rt_;
  // Borrowed, like context_: both pointers are good from SetUp until TearDown resets the binder.
  TMBGlobalBinder* binder_ = nullptr;
  TMBQuestContext* context_ = nullptr;
  // Shared with the binder's network slot. Its connected and heldBack switches decide whether a
  // request goes out.
  std::shared_ptr<testing::RecordingFront> front_;
  double now_ = 0;
};

// A group is the quest id with its last digit set to zero, so 5000011 to 5000013 form group
// 5000010. Group 5000040 gets no record here and is still listed, as a group not yet started.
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
    // What one group's entry must hold: the tier it shows, its stars out of its tiers, the gauge,
    // the level and the sort key.
    int32_t group;
    int32_t shown, stars, tiers, progress, target, level;
    bool cleared;
    float sortProgress;
  };
  // The sort key is progress over target for a tier under way, 5 / 10 = 0.5 or 2 / 10 = 0.2, and
  // -1 when none is. It can differ from the gauge: group 5000060 shows 10 of 10 yet sorts at -1.
  // The level comes from the group's first tier: 5000010 shows tier 5000013, which asks for none,
  // but has level 1 from 5000011.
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
    // These two are assertions, not expectations, because the lines below dereference the iterator
    // and its quest.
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
  // The table's weekly quests 6000002 and 6000007 are of category "cat" too, but this tab lists
  // the one ordinary cat group alone.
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
  // Both calls pass the same const entry, whose claim flag is still true the second time. The
  // guard against sending twice therefore has to rest on something other than the entry.
  W::Claim(&*it);
  W::Claim(&*it);
  EXPECT_EQ(front_->Count(792), 1);
  // A null entry is accepted and sends nothing.
  W::Claim(nullptr);
  EXPECT_EQ(front_->Count(792), 1);
}

TEST_F(AchievementWindowTest, TheWeeklyTabHoldsThisWeeksAchievementsAndTheRewardWaitsForFiveDone) {
  // The fixture has no quest controller, and the weekly reward is requested through one, so this
  // test adds its own.
  rt_->CreateObject("QuestController")->AddComponent<TMBControllerQuest>();
  ASSERT_NE(TMBControllerQuest::instance(), nullptr);
  const double week = now_ + 3600, lastWeek = now_ - 60;
  // The weekly quests in the table carry no condition, so their target comes from the server
  // step's arg3: 6000005, with arg1 4 and arg3 5, reads as 4 of 5 below.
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
  // 6000006 is left out because its time has passed, and 6000007 because it has no record. Unlike
  // the achievement tabs, this one does not list a quest from the table alone.
  EXPECT_EQ(ids, (std::vector<int32_t>{6000001, 6000002, 6000003, 6000004, 6000005}));
  EXPECT_EQ(weekly.back().progress, 4);
  EXPECT_EQ(weekly.back().target, 5);
  EXPECT_FALSE(W::WeeklyClaimable()) << "one of the week's is still in progress";

  // Guid 1005 is the one Add gave 6000005; it has to match for the context to finish the running
  // record.
  context_->_onComplete(
      Quest::CreateBuilder().SetQguid(1005).SetQuestid(6000005).SetComplete("Y").SetExpireTime(week).Build(),
      nullptr);
  EXPECT_EQ(W::CurrentWeeklyCompleted(), (std::vector<int32_t>{6000001, 6000002, 6000003, 6000004, 6000005}));
  EXPECT_TRUE(W::WeeklyClaimable());
  // A claim that did not go out, cut or held back, leaves the reward claimable; one that went out
  // holds it until its answer.
  TMBControllerQuest* controller = TMBControllerQuest::instance();
  const std::vector<int32_t> done = W::CurrentWeeklyCompleted();
  // Each pass sets up one obstacle alone: first no connection with nothing held back, then a
  // connection with the request held back.
  for (const bool cut : {true, false}) {
    front_->connected = !cut;
    front_->heldBack = !cut;
    controller->RequestWeeklyReward(done);
    EXPECT_TRUE(W::WeeklyClaimable()) << cut;
  }
  front_->connected = true;
  front_->heldBack = false;
  controller->RequestWeeklyReward(done);
  // The front counts attempts, including the two that did not go out: two from the loop and this
  // one make three. The request after it leaves the count at three, so it is stopped before it
  // reaches the front.
  EXPECT_EQ(front_->Count(1326), 3u);
  EXPECT_FALSE(W::WeeklyClaimable()) << "asked for already";
  controller->RequestWeeklyReward(done);
  EXPECT_EQ(front_->Count(1326), 3u);
  // Ends the outstanding claim first. Otherwise the check below would hold merely because a claim
  // is still asked for, and would say nothing about the stored reward time.
  controller->OnWeeklyRewardRejected();
  binder_->UserInfo()->MyInfo.SetWeeklyQuestRewardExpireTime(week);
  EXPECT_FALSE(W::WeeklyClaimable()) << "this week's reward is received";
}

// The toast comes once an achievement is within a fifth of its target; a target below one is met before
// anything is done, so it never shows.
TEST_F(AchievementWindowTest, TheToastShowsNearATargetAndNeverForOneBelowOne) {
  const struct {
    int32_t quest, count;
    // For a target of 10 the toast begins at 8, so 8 shows and 7 does not. For -5, four fifths is
    // -4, so a count of -4 would pass the nearness test by itself; only a separate check on the
    // target keeps the toast away.
    bool shows;
  } cases[] = {{5000101, 8, true}, {5000101, 7, false}, {5000081, 0, false}, {5000091, -4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quest);
    // Two cases use quest 5000101 and so the same guids; clearing keeps the earlier count out of
    // the later case.
    context_->ClearAllQuestContext();
    Add(c.quest, false, c.count);
    engine::SceneObject* root = rt_->CreateObject("Toast");
    engine::SceneObject* shown = rt_->CreateObject("Target");
    shown->transform().SetParent(&root->transform());
    auto* toast = root->AddComponent<TMBUIAchievementNotification>();
    toast->target = shown;
    shown->SetActive(false);  // as the toast's own waking leaves it, had it been given it then
    toast->OnSceneLoadingAnimationFinished();
    // The guid follows Add's formula, and 1 is the step number Add sets. The message pointer is
    // held in a local, so the raw pointer passed on stays valid during the call.
    const MsgPtr<QuestComponent> step = context_->FindComponent(1000 + c.quest % 1000, 1);
    ASSERT_NE(step, nullptr);
    toast->OnQuestUpdateComponent(step.get());
    EXPECT_EQ(toast->Showing(), c.shows);
    rt_->DestroyImmediate(root);
  }
}

TEST_F(AchievementWindowTest, WeeklyTitlesFollowTheirCode) {
  const double week = now_ + 3600;
  Add(6000001, false, 1, week, 3);
  Add(6000002, false, 1, week, 10);
  using W = TMBUIWeeklyAchievementListItem;
  // The placeholder takes the target, arg3 = 3, and not the count, arg1 = 1.
  EXPECT_EQ(W::GetTitle(6000001), "weekly 3");
  EXPECT_EQ(W::GetTitle(6000002), "weekly plain");
  EXPECT_EQ(W::GetTitle(6000003), "") << "no server step";
  // An id the table does not have gives an empty title as well.
  EXPECT_EQ(W::GetTitle(999), "");
  // A cat's order names the cat as its player wrote the name.
  auto cat = std::make_shared<TMBCatProperty>();
  // cuid and catId differ on purpose: the step added below names the cat with arg2 = 2, which
  // matches catId, so a lookup by cuid would not find it.
  cat->cuid = 8;
  cat->catId = 2;
  // The name holds a colour tag, a bold tag and a placeholder. All three must come out as typed:
  // the tags must not style the title, and the {0} must not be filled in again.
  cat->SetName("[ff0000]<b>{0}");
  TMBGameContextBinder::instance()->catContainer()->AddCatProperty(cat);
  Add(6000007, false, 1, week, 10, 2);
  EXPECT_EQ(TMBMarkup::ToPlain(W::GetTitle(6000007)), "[ff0000]<b>{0} order");
  for (const auto& c : engine::ui::ParseRichText(TMBKilnUI::ConvertColorMarkup(W::GetTitle(6000007)), true))
    EXPECT_FALSE(c.bold || c.has_color);
}

// ---- the week's reward window ----

class WeeklyRewardWindowTest : public AchievementWindowTest {
 protected:
  // The base fixture comes first because it resets the application and builds the binder. The
  // atlases are then reset after the resource root is set, so that sprites are looked up under the
  // source tree's resources.
  void SetUp() override {
    AchievementWindowTest::SetUp();
    engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
    TMBNativeAtlas::ResetForTesting();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    InstallQuestScreens();
  }
  void TearDown() override {
    TMBNativeAtlas::ResetForTesting();
    AchievementWindowTest::TearDown();
  }
  // Whether `image` shows the sprite `name` of `atlas`.
  static bool Shows(const engine::ui::Image* image, const char* atlas, const char* name) {
    // Sprites are compared by texture and rectangle, since a sprite created here need not be the
    // same object as the one shown. A name the atlas lacks gives no match, so a misspelt name
    // fails the test instead of passing.
    const auto wanted = TMBNativeAtlas::CreateSprite(atlas, name, false);
    const auto& shown = image ? image->sprite() : nullptr;
    return wanted && shown && shown->texture() == wanted->texture() && shown->rect() == wanted->rect();
  }
};

TEST_F(WeeklyRewardWindowTest, TheWeeksIconsAndTheOneRewardItShows) {
  const double week = now_ + 3600;
  // Done in id order: an etc, a cat and three food achievements, and last week's food one past the five.
  Add(6000001, true, 3, week, 3);
  Add(6000002, true, 10, week, 10);
  Add(6000003, true, 10, week, 10);
  Add(6000004, true, 10, week, 10);
  Add(6000005, true, 10, week, 10);
  Add(6000006, true, 10, now_ - 60, 10);
  Add(5000011, true, 10);  // not a weekly one
  struct Case {
    int32_t bell, cash, money;
    const char* icon;  // none: no reward shown
    std::string label;
  };
  // One reward is shown though several may be given: bells go before cash and cash before money,
  // so {6, 30, 500} shows "+6". An amount below one is not a reward: with cash at -3 and the rest
  // zero, there is neither icon nor label.
  const Case cases[] = {
      {0, 30, 500, "LuckyCat_Gem", "+30"},
      {6, 30, 500, "LuckyCat_Bell_Big", "+6"},
      {0, 0, 500, "LuckyCat_Coin", "+500"},
      {0, -3, 0, nullptr, ""},
  };
  using W = TMBUIWeeklyAchievementReward;
  for (const Case& c : cases) {
    W* w = W::Create();
    ASSERT_NE(w, nullptr);
    w->Set(c.bell, c.cash, c.money);
    // Seven quests are done, but the expired 6000006 and the ordinary 5000011 take no slot, which
    // leaves five.
    ASSERT_EQ(w->items.size(), 5u);
    EXPECT_TRUE(Shows(w->items[0].get(), W::QuestAtlas, "Quest_Icon_Etc"));
    EXPECT_TRUE(Shows(w->items[1].get(), W::QuestAtlas, "Quest_Icon_Cat"));
    for (size_t i = 2; i < 5; ++i)
      EXPECT_TRUE(Shows(w->items[i].get(), W::QuestAtlas, "Quest_Icon_Produce")) << i;
    if (c.icon) {
      EXPECT_TRUE(Shows(w->rewardIcon.get(), W::LuckyCatAtlas, c.icon)) << c.icon;
      EXPECT_EQ(w->rewardIcon->rect_transform().size_delta(), w->rewardIcon->sprite()->rect().size())
          << "the icon takes its sprite's own size";
    } else {
      EXPECT_EQ(w->rewardIcon->sprite(), nullptr);
    }
    EXPECT_EQ(w->rewardLabel->text(), c.label);
    // Each case creates its own window, so this one is removed before the next.
    rt_->DestroyImmediate(&w->object());
  }
}

TEST_F(WeeklyRewardWindowTest, ItClosesOnlyAfterFiveSecondsOfGameTimeAndFadesOnUnscaledTime) {
  using W = TMBUIWeeklyAchievementReward;
  W* w = W::Create();
  ASSERT_NE(w, nullptr);
  // Turns false once the window's object is destroyed. The raw pointer w would dangle then, so the
  // checks at the end use this reference alone.
  engine::ObjectRef<engine::SceneObject> window(w->object_ptr());
  w->Set(0, 30, 0);
  EXPECT_TRUE(TMBKilnUI::BlocksZuroveInput()) << "the house takes no touch while it shows";
  rt_->StepFor(0.1);  // its first frame
  ASSERT_TRUE(w->Shown());
  const engine::Quaternion lightAtStart = w->rotatingLight->transform().local_rotation();
  const engine::Vector3 characterAtStart = w->bobbingCharacter->transform().local_position();
  // The wait counts from the first frame above: 49 steps of 0.1 make 4.9 seconds, just short of
  // five, and the step of 0.2 after the refused press takes it to 5.1.
  for (int i = 0; i < 49; ++i) rt_->StepFor(0.1);  // 4.9 s after it
  w->closeButton->Press();
  EXPECT_FALSE(w->closed) << "too early";
  rt_->StepFor(0.2);  // 5.1 s after it
  w->closeButton->Press();
  ASSERT_TRUE(w->closed);
  // Paused, the light and the character keep moving and the fade still ends.
  rt_->time().set_time_scale(0);
  rt_->StepFor(0.2);
  const float alpha = w->visibility->alpha();
  EXPECT_NEAR(alpha, 0.6f, 1e-3f) << "a fifth of a second into the half-second fade";
  w->closeButton->Press();  // a second touch during the fade
  rt_->StepFor(0.1);
  // 0.3 of the 0.5 seconds have passed, so alpha is 1 - 0.6 = 0.4. Had the second press restarted
  // the fade, it would be 1 - 0.2 = 0.8.
  EXPECT_NEAR(w->visibility->alpha(), 0.4f, 1e-3f) << "the fade goes on as it was";
  EXPECT_NE(w->rotatingLight->transform().local_rotation(), lightAtStart);
  EXPECT_NE(w->bobbingCharacter->transform().local_position(), characterAtStart);
  // The fade has 0.2 seconds left; the third step allows for rounding, and the loop ends as soon
  // as the window is gone.
  for (int i = 0; i < 3 && window; ++i) rt_->StepFor(0.1);
  EXPECT_FALSE(window) << "gone half a second after the close";
  // One more frame is run after the window has gone before the input block is checked.
  rt_->StepFor(0.1);
  EXPECT_FALSE(TMBKilnUI::BlocksZuroveInput());
  rt_->time().set_time_scale(1);
}

}  // namespace
}  // namespace tmb
