// The notification strip's kinds and controller on the quest context's records: the quest icon's badge
// through its steps and the progress mark a press stores, the new mark of an untouched quest, cat quests
// and daily quests only once registered (an unknown one adds nothing), a quest and a daily quest of one
// id (the refused one hears nothing after), the achievement icon's badge, the starter pack's levels and
// flag, the group concert's cats, the gem fruit's three states, the pig cat's states, what the starter
// pack's, pig cat's and concert's presses ask for, and one seed icon for several seeds that wait.

#include "ui/hud/notify_icons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/subscriptions.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/pigcat_container.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "features/notifications/notify_icon_kinds.h"
#include "features/notifications/notify_icons_controller.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_variables.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/paths.h"
#include "tests/support/tables.h"
#include "world/component_types.h"
#include "world/furniture/seeds.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {
// Called in SetUp after both binders are reset and before the binder is taken, so the player state
// belongs to the test that is starting.
void InstallPlayerStateSeams();
namespace {

// Stands in for the server connection: a request is reported as sent and dropped. No answer ever
// comes back by itself, so a test plays the server by handing quests and components to the context
// or by firing router events.
class QuietFront : public TMBNetwork {
 public:
  QuietFront() : TMBNetwork(nullptr) {}
  bool Send(int32_t, const Message&) override { return true; }
  // Agrees with Send, so code that asks afterwards whether its request left takes the path of a
  // successful send.
  bool LastSendWentOut() const override { return true; }
};

// Doing and Step derive the quest's guid from the last three digits of these ids: 2000004 gives
// 1004 and 5000011 gives 1011. kGarden and kWeekly both give 1001, so one test must not put both
// in progress.
constexpr int32_t kGarden = 2000001, kPlain = 2000002, kNoIcon = 2000003, kCatQuest = 2000004,
                  kDaily = 4000001, kAchievement = 5000011, kWeekly = 6000001;

// A step completes at a count of 1, the count Step writes for a done one. The notification_icon
// attribute picks the picture, as otter gives Quest_Btn01_normal in the first test. kNoIcon has
// neither picture nor view and never reaches the strip, while the cat and daily quests have a view
// with a portrait instead and wait for their registration.
constexpr const char* kStripQuests = R"(<Quests>
  <quest id="2000001" title="garden" notification_icon="otter"><components>
    <component><completes><condition><ge arg1="@Count" arg2="1"/></condition></completes></component>
    <component><completes><condition><ge arg1="@Count" arg2="1"/></condition></completes></component>
    <component><completes><condition><ge arg1="@Count" arg2="1"/></condition></completes></component></components></quest>
  <quest id="2000002" title="plain" notification_icon="fox"><components>
    <component><completes><condition><ge arg1="@Count" arg2="1"/></condition></completes></component></components></quest>
  <quest id="2000003" title="no icon"><components>
    <component><completes><condition><ge arg1="@Count" arg2="1"/></condition></completes></component></components></quest>
  <quest id="2000004" title="cat's"><views><view enabled="true" portrait_id="cat_1" type="intro"><description>a</description></view></views>
    <components><component><completes><condition><ge arg1="@Count" arg2="1"/></condition></completes></component></components></quest>
  <quest id="4000001" title="daily"><views><view enabled="true" portrait_id="cat" type="intro"><description>b</description></view></views></quest>
  <quest id="5000011" title="achievement" category="food"><components>
    <component><completes><condition><ge arg1="@Count" arg2="1"/></condition></completes></component></components></quest>
  <quest id="6000001" title="weekly" code="WA_Sell" category="food" pick_weight="1"/>
</Quests>)";

// Keeps the ids in the order they were fired, repeats included, so comparing with a list of one id
// also proves that a press fired the event once.
struct Selected : TMBSubscriber {
  std::vector<int32_t> ids;
  void On(int32_t id) { ids.push_back(id); }
};

// Tests put records into the quest context or another container, let the strip controller turn
// them into icons in the list, then read the icons' rows. Two clocks run apart: now_ is the wall
// clock that expiry and ripening are measured against, and clock_ drives the engine's frames.
// Moving one leaves the other where it was, so a test about ripening changes now_ and then runs
// frames for the strip to notice.
class NotifyIconsTest : public ::testing::Test {
 protected:
  // The order matters: settings, tables and paths first, then the reset binders and their
  // factories, then the runtime, and the scene objects last, since those work on the services made
  // before them.
  void SetUp() override {
    engine::Application::Reset();
    std::random_device rd;
    // The random suffix keeps runs at the same time out of each other's directory, and a new
    // directory means no marks of seen quests are left over in its settings file.
    dir_ = std::filesystem::temp_directory_path() / ("tmb-notify-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(dir_ / "settings.json"));
    auto& tables = TMBMetaDataBinder::instance();
    testing::LoadSampleTables(
        {&tables.itemMetaData(), &tables.cashShopMetaData(), &tables.constTableMetaData()});
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and is complete before a table load can read it.
    std::ofstream(dir_ / "Quest.xml") << kStripQuests;
    engine::Application::SetPersistentDataPath(dir_);
    TMBTableEnv::SetDataFolder(dir_.string());
    engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
    // The source reads now_ at each call, so a test shifts the time by assigning to the member. It
    // captures the fixture, which is why TearDown has to take it away again.
    TMBClock::SetSystemTimeSource([this] { return now_; });
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    RegisterWorldSceneComponents();  // the seeds' objects
    // The factories are filled after the reset and before the binder is asked for its services
    // below, so the context is built on the quiet front.
    TMBGlobalBinder::network.Fill([](TMBGlobalBinder&) { return std::make_shared<QuietFront>(); });
    TMBGlobalBinder::questContext.Fill([](TMBGlobalBinder& b) {
      TMBQuestContext::Links links;
      // The context's own clock stands still at zero, so nothing in it moves on because frames are
      // run.
      links.clock = [] { return 0.0f; };
      return std::make_shared<TMBQuestContext>(b.router(), b.PacketFilter(), links);
    });
    TMBGlobalBinder::questVariables.Fill(
        [](TMBGlobalBinder& b) { return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext()); });
    // Engine time advances only through Frame, which makes polls and pulses independent of how
    // fast the machine is.
    clock_ = std::make_shared<engine::ManualClock>();
    rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock_});
    binder_ = TMBGlobalBinder::instance();
    router_ = binder_->router();
    context_ = binder_->QuestContext();
    ASSERT_NE(context_, nullptr);
    context_->ClearAllQuestContext();
    binder_->QuestVariables()->SetAvailable(true);
    rt_->CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    // Adding the component must have been enough to publish it as the shared instance, as nothing
    // here assigns it.
    ASSERT_NE(TMBQuestCollection::instance(), nullptr);
    // Level 10 lies within the starter pack's levels, 2 to 14, and above level 1, where the gem
    // fruit is not announced. A test about levels sets its own.
    me().SetLevel(10);
    me().SyncDisplayLevel();
    engine::SceneObject* anchor = rt_->CreateObject("NotificationIcons");
    // The row is a template the list makes its rows from, so it gets its size and its loader
    // component before it is handed over as rowTemplate.
    engine::SceneObject* row = rt_->CreateTemplateObject("Row");
    engine::ui::RectTransform::Of(*row)->set_size_delta({128, 140});
    row->AddComponent<TMBUINotifyIconItemLoader>();
    list_ = anchor->AddComponent<TMBUINotifyIconsListLoader>();
    list_->rowTemplate = row;
    strip_ = rt_->CreateObject("Controller")->AddComponent<TMBControllerNotifyIconsList>();
    // The controller finds its list through this field, so it is set before the first frame steps
    // the controller.
    strip_->listLoader = list_;
    router_->evt_QuestSelect.Register({&selected_, &Selected::On});
    // No gem fruit is held: the player has asked not to be told of it, except where a test says.
    binder_->GemFruit()->SetDonShowCheckOption(true);
    // One step before the test body, so that no test starts on components the runtime has not yet
    // run.
    Frame();
  }
  // The runtime goes first, while the binders its components use still exist. The factories and
  // the clock source are static and would otherwise reach into the next test, the clock source
  // with a pointer to a destroyed fixture. The directory goes last, with an error code so that a
  // failed removal does not throw.
  void TearDown() override {
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::network.Clear();
    TMBGlobalBinder::questContext.Clear();
    TMBGlobalBinder::questVariables.Clear();
    TMBClock::SetSystemTimeSource(nullptr);
    engine::Settings::InstallGame(nullptr);
    TMBTableEnv::Reset();
    engine::Application::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  TMBGlobalUserInfo::MyInfoProperty& me() { return binder_->UserInfo()->MyInfo; }
  // The default is a tenth of a second, so the loops of 15 frames used below cover 1.5 seconds,
  // enough for the strip's polls and sweeps. The wall clock now_ does not move.
  void Frame(double seconds = 0.1) {
    clock_->Advance(seconds);
    rt_->Step();
  }
  // A quest in progress whose first `done` of `steps` steps are done; qguids follow the ids.
  MsgPtr<Quest> Doing(int32_t id, int steps, int done, double expire = 0) {
    // For 2000001 this is 1000 + 1 = 1001. Step repeats the formula, and the two must agree or the
    // components would name another quest.
    const int64_t qguid = 1000 + id % 1000;
    auto q =
        Quest::CreateBuilder().SetQguid(qguid).SetQuestid(id).SetComplete("N").SetExpireTime(expire).Build();
    // The quest enters the context ahead of its components, which refer to it by qguid.
    context_->_addNowDoing(q);
    std::vector<MsgPtr<QuestComponent>> components;
    // Step numbers start at 1, so Doing(kGarden, 3, 2) makes steps 1 and 2 done and step 3 open.
    for (int i = 0; i < steps; ++i) components.push_back(Step(id, i + 1, i < done));
    context_->_onComponents(components);
    return q;
  }
  // The same quest and step number give the same guids as in Doing, so a later call with another
  // `done` is a change to the existing step, not a new one. Step 3 of 2000001 has the guid 1001 *
  // 10 + 3 = 10013; up to step 10 the guids of neighbouring quests do not meet.
  MsgPtr<QuestComponent> Step(int32_t id, int32_t no, bool done) {
    const int64_t qguid = 1000 + id % 1000;
    return QuestComponent::CreateBuilder()
        .SetQcguid(qguid * 10 + no)
        .SetQguid(qguid)
        .SetQuestid(id)
        .SetNo(no)
        .SetComplete(done ? "Y" : "N")
        .SetCnt(done ? 1 : 0)
        .Build();
  }
  // The guid is the caller's choice here, because the registration event for daily quests names
  // the quest by it and not by its quest id. The quest has an hour left from now_.
  MsgPtr<TimeQuest> Daily(int32_t id, int64_t tqguid) {
    auto q = TimeQuest::CreateBuilder()
                 .SetTqguid(tqguid)
                 .SetQuestid(id)
                 .SetComplete("N")
                 .SetExpireTime(now_ + 3600)
                 .Build();
    context_->_addNowDoing(q);
    return q;
  }
  // Gives the order of the icons as well as their presence. An icon without an identifier appears
  // as an empty string, which is how the pig cat's is found.
  std::vector<std::string> Shown() const {
    std::vector<std::string> ids;
    for (const auto& i : list_->Items()) ids.push_back(i->Identifier.value_or(""));
    return ids;
  }
  // Null means that no icon has this identifier, which tests use to check that one has gone; where
  // an icon is expected and might be missing, assert before using the row.
  TMBUINotifyIconItemLoader* Row(const std::string& id) const {
    for (const auto& i : list_->Items())
      if (i->Identifier.value_or("") == id) return list_->RowOf(i.get());
    return nullptr;
  }
  // A press on the icon, as its row's button gives it.
  void Press(const std::string& id) {
    // Returning with the press also ends the walk over the items, so the loop does not go on over
    // a list the press may have changed.
    for (const auto& i : list_->Items())
      if (i->Identifier.value_or("") == id) return i->OnButtonClick();
    // The failure is recorded without stopping the test, so the expectations after a missing icon
    // still run and report.
    ADD_FAILURE() << "no icon " << id;
  }
  // What the stored set holds, as the next start reads it.
  static bool Stored(const char* set, const std::string& member) {
    return TMBGlobalUtil::SharedStringSet::Contains(set, member);
  }

  std::filesystem::path dir_;
  // Seconds, compared with the expiry times and cool times the tests build from it.
  double now_ = 1.7e9;
  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Runtime> rt_;
  // This pointer and those below it are borrowed: the binder owns the services and the runtime
  // owns the components, so none may be used once TearDown has begun.
  TMBGlobalBinder* binder_ = nullptr;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBQuestContext* context_ = nullptr;
  TMBUINotifyIconsListLoader* list_ = nullptr;
  TMBControllerNotifyIconsList* strip_ = nullptr;
  Selected selected_;
};

TEST_F(NotifyIconsTest, AQuestsBadgeFollowsItsStepsAndAPressStoresWhatThePlayerHasSeen) {
  Doing(kGarden, 3, 2);
  strip_->RefreshQuests();
  TMBUINotifyIconItemLoader* row = Row(std::to_string(kGarden));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->IconRegion(), "Quest_Btn01_normal") << "the otter's picture";
  EXPECT_EQ(row->BadgeRegion(), "Quest_Progress");
  Press(std::to_string(kGarden));
  EXPECT_EQ(selected_.ids, (std::vector<int32_t>{kGarden}));
  // The progress mark joins the quest id and the number of steps done, here two of three, so it
  // stands for this stage of the quest and not for the quest as a whole.
  EXPECT_TRUE(Stored(TMBUINotifyIconItemQuest::ProgressRemovedKey, "2000001-2"));
  EXPECT_TRUE(Stored(TMBUINotifyIconItemBase::NewRemovedKey, "2000001"));
  EXPECT_FALSE(row->BadgeShown()) << "seen progress, no longer new";
  // The third step done on the server: complete, with a pulse that does not end.
  context_->_onComponent(Step(kGarden, 3, true));
  // The row follows the component's report at once, with no refresh or frame in between, and it is
  // still the row fetched at the start.
  EXPECT_EQ(row->BadgeRegion(), "Quest_Complete");
  EXPECT_TRUE(row->Pulsing());
  // An infinite end is what keeps the pulse of a complete quest going until the icon leaves.
  EXPECT_TRUE(std::isinf(row->effectEnd));
  // Done: it leaves on the next sweep.
  router_->evt_QuestComplete.Fire(context_->FindQuestByQuestId(kGarden).get());
  // The completion event does not remove the icon on the spot; 1.5 seconds of frames give the
  // list's sweep time to take it out.
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_EQ(Row(std::to_string(kGarden)), nullptr);
}

TEST_F(NotifyIconsTest, AStepOfAQuestWithTimeLeftPulsesThreeSecondsAndAnUntouchedQuestIsNew) {
  // Of the two quests this one has an expiry, 600 seconds ahead, and it is the one whose pulse is
  // examined below.
  Doing(kGarden, 3, 0, now_ + 600);
  Doing(kPlain, 1, 0);
  strip_->RefreshQuests();
  EXPECT_EQ(Row(std::to_string(kPlain))->BadgeRegion(), "Quest_New");
  TMBUINotifyIconItemLoader* row = Row(std::to_string(kGarden));
  EXPECT_EQ(row->BadgeRegion(), "Quest_New");
  context_->_onComponent(Step(kGarden, 1, true));
  EXPECT_EQ(row->BadgeRegion(), "Quest_Progress");
  EXPECT_TRUE(row->Pulsing());
  // The pulse has a set end here, where the badge of a complete quest has none.
  EXPECT_FALSE(std::isinf(row->effectEnd)) << "three rings while its time runs";
}

TEST_F(NotifyIconsTest, CatAndDailyQuestsJoinOnlyOnceRegisteredAndTheMarkIsKept) {
  Doing(kCatQuest, 1, 0);
  Doing(kNoIcon, 1, 0);
  // Held for the whole test, since the completion event further down passes the raw pointer.
  const MsgPtr<TimeQuest> daily = Daily(kDaily, 77);
  strip_->RefreshQuests();
  EXPECT_TRUE(Shown().empty())
      << "a quest without a picture never shows; cat and daily ones wait for the cat";
  // Registrations for what the context does not know add nothing.
  router_->evt_RegisterNotificationForCatQuest.Fire(999999);
  router_->evt_RegisterNotificationForDailyQuest.Fire(999999);
  EXPECT_TRUE(Shown().empty());
  // The event carries the quest's guid, 1004, as Doing derived it, and not the quest id 2000004.
  router_->evt_RegisterNotificationForCatQuest.Fire(1000 + kCatQuest % 1000);
  router_->evt_RegisterNotificationForDailyQuest.Fire(77);
  // The cat quest was registered first, so the order comes from the kind of icon and not from the
  // time of arrival.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"4000001", "2000004"})) << "daily quests first";
  // The marks are stored under the quest ids although the events named the quests by guid, so the
  // lookup through the context has to succeed before anything can be stored.
  EXPECT_TRUE(Stored(TMBControllerQuest::CAT_QUEST_NEW_TAG_REMOVED, "2000004"));
  EXPECT_TRUE(Stored(TMBControllerQuest::DAILY_QUEST_NEW_TAG_REMOVED, "4000001"));
  // It has no step done, the same state that gives the plain quest its new badge in the test
  // before.
  EXPECT_FALSE(Row("2000004")->BadgeShown()) << "a cat quest is never new";
  EXPECT_EQ(Row("2000004")->IconRegion(), "Quest_Btn05_normal") << "without a picture of its own: the row's";
  // A refresh (the next start does the same) finds the marks.
  strip_->RefreshQuests();
  // Neither icon is lost nor doubled by building the strip again from the context and the stored
  // marks.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"4000001", "2000004"}));
  // The daily quest's press marks it seen and opens it; its completion takes it off.
  Press("4000001");
  EXPECT_EQ(selected_.ids, (std::vector<int32_t>{kDaily}));
  router_->evt_TimeQuestComplete.Fire(daily.get());
  // As with an ordinary quest, the icon stays until a sweep, and the cat quest's beside it must
  // survive that sweep.
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"2000004"}));
}

TEST_F(NotifyIconsTest, OfAQuestAndADailyQuestOfOneIdTheFirstStaysAndTheRefusedOneHearsNothing) {
  // Two kinds of icon made from one id share an identifier, and the list holds one icon for each
  // identifier. The test keeps its own pointers so it can still examine the icon that was refused.
  auto quest = std::make_shared<TMBUINotifyIconItemQuest>(kDaily);
  auto daily = std::make_shared<TMBUINotifyIconItemDailyQuest>(kDaily);
  EXPECT_TRUE(list_->Add(quest));
  EXPECT_FALSE(list_->Add(daily));
  ASSERT_EQ(list_->Items().size(), 1u);
  EXPECT_EQ(list_->Items()[0], quest);
  auto done = TimeQuest::CreateBuilder().SetTqguid(5).SetQuestid(kDaily).Build();
  // This is the event that takes an accepted daily quest's icon off the strip. A refused icon that
  // was still subscribed would answer it by marking itself for deletion.
  router_->evt_TimeQuestComplete.Fire(done.get());
  EXPECT_FALSE(daily->DeleteMe) << "its handlers went with it";
}

TEST_F(NotifyIconsTest, TheAchievementIconIsOneAndItsBadgeSaysWhatWaits) {
  Doing(kAchievement, 1, 0);
  strip_->RefreshAchievements();
  strip_->Refresh();
  TMBUINotifyIconItemLoader* row = Row("AchievementDefault");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->IconRegion(), "Quest_Btn_Achieve_normal");
  EXPECT_EQ(row->BadgeRegion(), "Quest_New") << "its group not yet seen";
  // The seen mark belongs to the achievement's group, 5000010, and not to the quest 5000011
  // itself.
  TMBGlobalUtil::SharedStringSet::Add("AchievementNewRemoved", "5000010");
  // The set was written directly, behind the icon's back, so this event is what makes it work out
  // its badge again.
  router_->evt_QuestTriggerRechecked.Fire();
  EXPECT_FALSE(row->BadgeShown());
  // A weekly one not yet seen.
  Doing(kWeekly, 1, 0);
  router_->evt_QuestTriggerRechecked.Fire();
  EXPECT_EQ(row->BadgeRegion(), "Quest_NewWeek");
  // Something to claim: complete, pulsing on; the pulse runs on under a later badge.
  context_->_onComponent(Step(kAchievement, 1, true));
  // Something to claim outranks the weekly quest's mark, which is still unseen and comes back once
  // the step is undone below.
  EXPECT_EQ(row->BadgeRegion(), "Quest_Complete");
  EXPECT_TRUE(row->Pulsing());
  context_->_onComponent(Step(kAchievement, 1, false));
  EXPECT_EQ(row->BadgeRegion(), "Quest_NewWeek");
  EXPECT_TRUE(row->Pulsing());
  // A started achievement adds no second icon.
  router_->evt_QuestStarted.Fire(context_->FindQuestByQuestId(kAchievement).get(), {});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"AchievementDefault"}));
}

TEST_F(NotifyIconsTest, TheStarterPackShowsWithinItsLevelsUntilItsFlag) {
  // The sample shop's starter pack brings cat 6, which the player does not hold.
  struct Case {
    int32_t level;
    bool shown;
  };
  // The pairs sit on both sides of each limit: 1 and 15 are out, 2 and 14 are in. They also share
  // one list, so going from 14 to 15 checks that an icon already shown is taken away.
  for (const Case c : {Case{1, false}, Case{2, true}, Case{14, true}, Case{15, false}}) {
    strip_->RefreshStarterPack(c.level);
    EXPECT_EQ(list_->ContainsType("StarterPack"), c.shown) << c.level;
  }
  strip_->RefreshStarterPack(10);
  strip_->RefreshStarterPack(10);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"StarterPack"})) << "one icon for every offering row";
  me().SetFlags("P");  // flag 80: bought
  // No refresh is asked for: the change of the flags alone removes the icon, and without waiting
  // for a frame.
  EXPECT_FALSE(list_->ContainsType("StarterPack"));
}

TEST_F(NotifyIconsTest, AGroupConcertWantsThreeCatsAtTheirTopLevelAndOneFree) {
  TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
  // The cats share one catId and differ by level, so the concert counts cats held and not
  // different kinds of cat.
  auto cat = [&](int32_t level) {
    auto p = std::make_shared<TMBCatProperty>();
    p->catId = 1;
    p->SetLevel(level);
    cats->AddCatProperty(p);
    return p;
  };
  cat(TMBCatProperty::GetMaxLevel());
  cat(TMBCatProperty::GetMaxLevel());
  cat(3);
  // Nothing tells the strip about the new cats here; it has to find them by its own poll, which
  // the 1.5 seconds of frames cover.
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_FALSE(list_->ContainsType("GroupConcert")) << "two at the top";
  // There are now four cats, three of them at the top level, so the one at level 3 does not stand
  // in the way.
  auto third = cat(TMBCatProperty::GetMaxLevel());
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_TRUE(list_->ContainsType("GroupConcert")) << "within a poll";
}

TEST_F(NotifyIconsTest, TheGemFruitShowsRipeWithABadgeGrowingNotAndGoneWithout) {
  TMBGlobalGemFruitContainer* fruits = binder_->GemFruit();
  // Undoes the setting made in SetUp, without which the strip would say nothing about the fruit at
  // any stage.
  fruits->SetDonShowCheckOption(false);
  // The fruit ripens 600 seconds from now and stops being valid after 7200. The steps below stand
  // at 0, 601 and 7801 seconds, which is before, between and after the two.
  fruits->Add({1401, 10001, now_ + 600, now_ + 7200, 0, 3});
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_FALSE(list_->ContainsType("GemFruit")) << "still growing";
  now_ += 601;
  for (int i = 0; i < 15; ++i) Frame();
  ASSERT_NE(Row("GemFruit"), nullptr);
  EXPECT_EQ(Row("GemFruit")->BadgeRegion(), "Quest_Complete");
  now_ += 7200;
  for (int i = 0; i < 15; ++i) Frame();
  ASSERT_NE(Row("GemFruit"), nullptr);
  EXPECT_FALSE(Row("GemFruit")->BadgeShown()) << "no valid fruit: the icon alone";
  // The icon is on the strip at this point, so the setting has to remove it as well as keep new
  // ones away.
  fruits->SetDonShowCheckOption(true);
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_FALSE(list_->ContainsType("GemFruit")) << "the player asked not to be told";
  // A player at level 1 is not told at all.
  fruits->SetDonShowCheckOption(false);
  me().SetLevel(1);
  me().SyncDisplayLevel();
  // Clears the list by hand, so that an icon found after the frames could only have been added at
  // level 1.
  list_->RemoveAllType("GemFruit");
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_FALSE(list_->ContainsType("GemFruit"));
}

TEST_F(NotifyIconsTest, ThePigCatShowsWhileItVisitsAndItsBadgeWhenItIsDone) {
  TMBGlobalPigCatContainer* pig = TMBGameContextBinder::instance()->pigcatContainer();
  struct Case {
    TMBPigCatState state;
    bool shown, badge;
  };
  using S = TMBPigCatState;
  // The cases run on one strip in this order: the first two must add nothing, Started brings the
  // icon, and Finished and Failed must keep it while the badge comes on and goes off again.
  for (const Case c :
       {Case{S::Unavailable, false, false}, Case{S::Waiting, false, false}, Case{S::Started, true, false},
        Case{S::Finished, true, true}, Case{S::Failed, true, false}}) {
    // The container is given the state before the strip is told of the change, so both agree
    // whichever one the icon reads.
    pig->SetState(c.state);
    strip_->OnPigCatStateChanged(c.state);
    // Fatal on a mismatch, because the badge check that follows goes through the row's pointer.
    ASSERT_EQ(list_->ContainsType("PigCat"), c.shown) << static_cast<int>(c.state);
    if (c.shown) {
      // The pig cat's icon has no identifier, so it is looked up by the empty string.
      EXPECT_EQ(Row("")->BadgeShown(), c.badge) << static_cast<int>(c.state);
    }
  }
}

TEST_F(NotifyIconsTest, TheStarterPackPigCatAndConcertIconsEachAskForTheirOwnWindow) {
  auto* queue = rt_->CreateObject("Popups")->AddComponent<TMBControllerPopupEvent>();
  ASSERT_EQ(TMBControllerPopupEvent::instance, queue);
  struct Heard : TMBSubscriber {
    int pigCat = 0, concert = 0;
    void PigCat() { ++pigCat; }
    void Concert() { ++concert; }
  } heard;
  // Declared after `heard`, so it is destroyed before the object its handlers point to.
  TMBSubscriptions subscriptions;
  subscriptions.On(router_->evt_PigCatOpenUI, &heard, &Heard::PigCat)
      .On(router_->evt_ConcertGroupIconClicked, &heard, &Heard::Concert);
  strip_->RefreshStarterPack(10);
  TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_shared<TMBCatProperty>();
    p->catId = 1;
    p->SetLevel(TMBCatProperty::GetMaxLevel());
    cats->AddCatProperty(p);
  }
  strip_->RefreshGroupConcert();
  TMBGameContextBinder::instance()->pigcatContainer()->SetState(TMBPigCatState::Started);
  strip_->RefreshPigCat();
  strip_->Refresh();
  // The concert was refreshed before the pig cat and still comes after it: the strip orders icons
  // by kind.
  ASSERT_EQ(Shown(), (std::vector<std::string>{"StarterPack", "", "GroupConcert"}));

  Press("StarterPack");
  // Unlike the other two presses, this one fires no event to open a window at once; it leaves an
  // entry in the popup queue.
  EXPECT_TRUE(queue->Contains(TMBPopupEvent_Type::StarterPackWindow)) << "the offer waits its turn";
  EXPECT_EQ(heard.pigCat + heard.concert, 0);
  Press("");
  EXPECT_EQ(heard.pigCat, 1);
  Press("GroupConcert");
  EXPECT_EQ(heard.concert, 1);
  EXPECT_EQ(heard.pigCat, 1);
}

TEST_F(NotifyIconsTest, OfSeveralWaitingSeedsOneIconShowsTheUnseenFullGrownFirst) {
  engine::SceneObject* root = rt_->CreateObject("Tree");
  auto* tree = root->AddComponent<TMBTree>();
  tree->top = rt_->CreateObject("Top", root);
  // The seeds loaded below hang on a tree, so the current one is set before the seed controller is
  // created and filled.
  house::SetCurrentTree(tree);
  auto* seeds = rt_->CreateObject("Seeds")->AddComponent<TMBControllerSeed>();
  // `readyIn` is counted from now_: -10 means the cool time ended ten seconds ago, 600 that it has
  // ten minutes to run.
  auto seed = [&](int64_t sguid, int32_t slot, int32_t level, double readyIn) {
    auto s = Seed::CreateBuilder()
                 .SetSguid(sguid)
                 .SetGenPoint(slot)
                 .SetLev(level)
                 .SetCatid(4)
                 .SetCoolTime(now_ + readyIn)
                 .Build();
    seeds->LoadSeed(TMBGlobalFactory::CreateSeedProperty(*s), false);
  };
  seed(1, 0, 3, -10);
  seed(2, 1, 5, -10);
  seed(3, 2, 4, 600);  // still growing
  seed(4, 3, 0, -10);  // not yet sprouted
  ASSERT_EQ(TMBControllerSeed::TreeSeeds().size(), 4u);
  // Seeds 1 and 2 are left: seed 3 is still in its cool time, and seed 4 is at level 0 even though
  // its cool time is over.
  ASSERT_EQ(strip_->SeedCandidates().size(), 2u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"2"})) << "one icon: the full-grown seed";
  EXPECT_EQ(Row("2")->BadgeRegion(), "Quest_New");
  // Pressed, it touches the seed as the player would; seen, it asks for the harvest.
  TMBSeed* touched = nullptr;
  struct Touch : TMBSubscriber {
    TMBSeed** out = nullptr;
    void On(TMBSeed* s) { *out = s; }
  } onTouch;
  onTouch.out = &touched;
  router_->evt_SeedTouched.Register({&onTouch, &Touch::On});
  Press("2");
  // The event carries the very seed object the controller holds, not a copy of it.
  EXPECT_EQ(touched, TMBControllerSeed::FindSeed(2));
  EXPECT_EQ(Row("2")->BadgeRegion(), "Quest_Fruit_Harvest");
  // Seen, it gives way to the unseen seed.
  strip_->RefreshSeeds();
  strip_->Refresh();
  // Being unseen counts before being full-grown: seed 1 at level 3 now goes ahead of seed 2 at
  // level 5.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1"}));
  // Marks seed 1 as seen without a press, so no further touch event is fired.
  TMBGlobalUtil::SharedStringSet::Add(TMBUINotifyIconItemBase::NewRemovedKey, "1");
  strip_->RefreshSeeds();
  strip_->Refresh();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"2"})) << "both seen: the full-grown first";
  EXPECT_EQ(Row("2")->BadgeRegion(), "Quest_Fruit_Harvest");
  // `onTouch` ends with this body while the router lives on until TearDown, so the registration is
  // taken back here.
  router_->evt_SeedTouched.UnRegister({&onTouch, &Touch::On});
}

}  // namespace
}  // namespace tmb
