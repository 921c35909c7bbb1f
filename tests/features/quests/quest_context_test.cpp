// The quest context against a front that notes what it sends: a step's completion reported once
// until its reply, the quest's completion after it, two quests finishing together both sent and
// never held back, a done step reopened only for a global value, spaced start requests, the trigger
// check's waits, the week's set sent once, and what a quest cat's talk finds of its quest.

#include "features/quests/quest_context.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <limits>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_variables.h"
#include "features/quests/quests_install.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/profile.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"

namespace tmb {
// Declared beside the containers.
void InstallPlayerStateSeams();
namespace {

constexpr const char* kQuests = R"(<Quests>
  <quest id="2000001" title="harvest" auto_complete="true">
    <triggers auto="true"><condition><ge arg1="UserLevel" arg2="0"/></condition></triggers>
    <components><component><completes><condition><ge arg1="@Produce#7" arg2="2"/></condition></completes></component></components>
  </quest>
  <quest id="2000002" title="rich" auto_complete="true">
    <components><component><completes><condition><ge arg1="Money" arg2="100"/></condition></completes></component></components>
  </quest>
  <quest id="2000003" title="kept">
    <components><component><completes><condition><ge arg1="Money" arg2="100"/></condition></completes></component></components>
  </quest>
  <quest id="2000004" title="counted">
    <components><component><completes><condition><ge arg1="@Sell" arg2="1"/></condition></completes></component></components>
  </quest>
  <quest id="2000010" title="many sales">
    <components><component><completes><condition><ge arg1="@Sell" arg2="10"/></condition></completes></component></components>
  </quest>
  <quest id="2000005" title="social">
    <components><component><completes><condition><and><ge arg1="@VisitorBook" arg2="1"/><ge arg1="@LuckyBox#3" arg2="1"/><ge arg1="@PigCatFriendFeed" arg2="1"/></and></condition></completes></component></components>
  </quest>
  <quest id="2000008" title="hoard">
    <components><component><completes><condition><and><ge arg1="@Produce#8" arg2="1"/><ge arg1="@Sell#8" arg2="1"/></and></condition></completes></component></components>
  </quest>
  <quest id="2000009" title="orders">
    <components><component><completes><condition><and><ge arg1="@CatOrder#3" arg2="2"/><ge arg1="@CatOrderByCatId#10001" arg2="2"/></and></condition></completes></component></components>
  </quest>
  <quest id="2000007" title="pictures">
    <components><component><completes><condition><ge arg1="@MyProfilePictureUploaded" arg2="2"/></condition></completes></component></components>
  </quest>
  <quest id="100" title="cat">
    <triggers auto="true"><condition><ge arg1="UserLevel" arg2="0"/></condition></triggers>
  </quest>
  <quest id="4000001" title="daily">
    <triggers auto="true"><condition><ge arg1="UserLevel" arg2="0"/></condition></triggers>
  </quest>
  <quest id="2000006" title="cat talk">
    <views>
      <view enabled="true" portrait_id="cat_1" type="intro"><description>first</description></view>
      <view enabled="true" portrait_id="cat_2" type="intro"><description>other cat</description></view>
      <view enabled="true" portrait_id="cat_1" type="intro"><description>second</description></view>
      <view enabled="true" portrait_id="popoki00" type="intro"><description>giver</description></view>
    </views>
  </quest>
  <quest id="6000001" title="weekly" code="WA_CatInteraction" category="cat" pick_weight="1"/>
  <quest id="6000002" title="weekly help" code="WA_FriendCatHelp" category="etc" pick_weight="1"/>
  <quest id="6000003" title="weekly tree" code="WA_CatInteraction" category="tree" pick_weight="1"/>
  <quest id="6000004" title="weekly tree, heavy" code="WA_CatInteraction" category="tree" pick_weight="2147483647"/>
  <weekly_achievement_info><picks><pick category="cat" value="1"/><pick category="tree" value="1"/></picks></weekly_achievement_info>
</Quests>)";

// The noting front, made before the test's binder: its replies are pointed at that binder's router.
struct QuestFront : testing::RecordingFront {
  using TMBNetwork::router;
};

class QuestContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    dir_ = testing::UseQuestTableFolder("quests", kQuests);
    TMBGlobalBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    // The context and its variables in their places of the binder, where the conditions read them,
    // against the noting front and the test's clock.
    TMBGlobalBinder::questContext.Fill([this](TMBGlobalBinder& b) {
      TMBQuestContext::Links links;
      links.network = [this] { return &front_; };
      links.clock = [this] { return now_; };
      links.later = [this](float seconds, std::function<void()> step) {
        later_.emplace_back(seconds, std::move(step));
      };
      return std::make_shared<TMBQuestContext>(b.router(), b.PacketFilter(), links);
    });
    TMBGlobalBinder::questVariables.Fill(
        [](TMBGlobalBinder& b) { return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext()); });
    rt_ = std::make_unique<engine::Runtime>();
    binder_ = TMBGlobalBinder::instance();
    // The front was made before this binder: its replies go to this binder's router.
    front_.router = binder_->router();
    rt_->CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    ASSERT_NE(TMBQuestCollection::instance(), nullptr);
    ASSERT_NE(TMBQuestCollection::instance()->Get(2000001), nullptr);
    context_ = binder_->QuestContext();
    vars_ = binder_->QuestVariables();
    ASSERT_TRUE(context_ && vars_);
    vars_->SetAvailable(true);
    context_->ClearAllQuestContext();
  }
  void TearDown() override {
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGlobalBinder::questContext.Clear();
    TMBGlobalBinder::questVariables.Clear();
    testing::RemoveQuestTableFolder(dir_);
  }
  static MsgPtr<Quest> QuestOf(int64_t qguid, int32_t id) {
    return Quest::CreateBuilder().SetQguid(qguid).SetQuestid(id).SetComplete("N").Build();
  }
  static MsgPtr<QuestComponent> Step(int64_t qcguid, int64_t qguid, int32_t id, const char* complete,
                                     int32_t cnt, int32_t arg1 = 0) {
    return QuestComponent::CreateBuilder()
        .SetQcguid(qcguid)
        .SetQguid(qguid)
        .SetQuestid(id)
        .SetNo(1)
        .SetComplete(complete)
        .SetCnt(cnt)
        .SetArg1(arg1)
        .Build();
  }

  // A reply the handler did not apply, announced as the network service does.
  void Refuse(int32_t replyId) {
    binder_->router()->evt_NetworkPacketArriving.Fire(replyId);
    binder_->router()->evt_NetworkPacketReceived.Fire(replyId);
  }
  size_t Reports(int64_t qcguid) const {
    size_t n = 0;
    for (const auto& u : front_.All<M_ReqUpdateQuestComponent>(788)) n += u->Component().Qcguid() == qcguid;
    return n;
  }

  std::filesystem::path dir_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  QuestFront front_;
  TMBQuestContext* context_ = nullptr;
  TMBQuestVariables* vars_ = nullptr;
  float now_ = 100;
  std::vector<std::pair<float, std::function<void()>>> later_;
};

TEST_F(QuestContextTest, AStepIsReportedDoneOnceUntilItsReplyAndThenTheQuestCompletes) {
  context_->_onStart(QuestOf(11, 2000001), {Step(21, 11, 2000001, "N", 0)});
  // The first harvest only moves the count; the second meets the step.
  binder_->router()->evt_ItemFarmRewarded.Fire(1, 7, 1, 1);
  auto updates = front_.All<M_ReqUpdateQuestComponent>(788);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->Component().Complete(), "N");
  EXPECT_EQ(updates[0]->Component().Arg1(), 1);
  binder_->router()->evt_ItemFarmRewarded.Fire(1, 7, 2, 1);
  binder_->router()->evt_ItemFarmRewarded.Fire(1, 7, 3, 1);
  updates = front_.All<M_ReqUpdateQuestComponent>(788);
  ASSERT_EQ(updates.size(), 2u) << "no second report while the first awaits its reply";
  EXPECT_EQ(updates[1]->Component().Complete(), "Y");
  EXPECT_EQ(updates[1]->Component().Cnt(), 1);
  EXPECT_EQ(updates[1]->Component().Arg1(), 2);
  EXPECT_TRUE(updates[1]->HasCash());
  EXPECT_TRUE(front_.All<M_ReqCompleteQuest>(792).empty());
  context_->_onComponent(Step(21, 11, 2000001, "Y", 1, 2));
  const auto completions = front_.All<M_ReqCompleteQuest>(792);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0]->Qguid(), 11);
}

TEST_F(QuestContextTest, TwoQuestsFinishingTogetherAreBothSentAndNeitherIsHeldBack) {
  context_->_onStart(QuestOf(11, 2000001), {Step(21, 11, 2000001, "Y", 1)});
  context_->_onStart(QuestOf(12, 2000002), {Step(22, 12, 2000002, "Y", 1)});
  EXPECT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), 2u);
  // The filter lets a second completion go while the first awaits its reply.
  TMBGlobalPacketFilter* filter = binder_->PacketFilter();
  EXPECT_EQ(filter->Admit(792), TMBSendAdmission::Sent);
  EXPECT_EQ(filter->Admit(792), TMBSendAdmission::Sent);
  EXPECT_EQ(filter->Admit(797), TMBSendAdmission::Sent);
  EXPECT_EQ(filter->Admit(797), TMBSendAdmission::Sent);
  // A quest is asked for once.
  context_->CheckCompletes();
  EXPECT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), 2u);
}

TEST_F(QuestContextTest, ARefusedOrLostRequestIsAskedAgainNotHeldForEver) {
  context_->_onStart(QuestOf(11, 2000001), {Step(21, 11, 2000001, "Y", 1)});
  ASSERT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), 1u);
  context_->CheckCompletes();
  EXPECT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), 1u) << "held while its reply is awaited";
  // The server refuses it (its reply is handled without reaching the context): asked again.
  binder_->router()->evt_NetworkPacketReceived.Fire(793);
  context_->CheckCompletes();
  EXPECT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), 2u);
  // A reconnect loses the reply of what was in flight, which the server may have done: nothing is
  // asked until the quest list the restore asks for tells what the server holds.
  binder_->router()->evt_ReconnectDone.Fire(true);
  context_->CheckCompletes();
  EXPECT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), 2u);
  binder_->router()->evt_SessionRestored.Fire();
  EXPECT_EQ(front_.All<M_ReqGetQuestlist>(msgid::M_ReqGetQuestlist).size(), 1u)
      << "the server's list is asked";
  context_->_onQuestListRequested();
  context_->_onStart(QuestOf(11, 2000001), {Step(21, 11, 2000001, "Y", 1)});
  EXPECT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), 3u) << "still open on the server: asked again";

  // A step's report refused, then a finish-now answered: neither stays marked.
  context_->_onStart(QuestOf(13, 2000003), {Step(23, 13, 2000003, "N", 0)});
  binder_->UserInfo()->MyInfo.SetMoney(500);
  ASSERT_TRUE(context_->CheckAndRequestComponentComplete(23));
  const size_t reports = front_.All<M_ReqUpdateQuestComponent>(788).size();
  context_->CheckAndRequestComponentComplete(23);
  EXPECT_EQ(front_.All<M_ReqUpdateQuestComponent>(788).size(), reports);
  Refuse(789);
  context_->CheckAndRequestComponentComplete(23);
  EXPECT_EQ(front_.All<M_ReqUpdateQuestComponent>(788).size(), reports + 1);
  // An answered report keeps the other marks.
  const size_t completions = front_.All<M_ReqCompleteQuest>(792).size();
  binder_->router()->evt_NetworkPacketArriving.Fire(789);
  context_->_onComponent(Step(23, 13, 2000003, "Y", 1));
  binder_->router()->evt_NetworkPacketReceived.Fire(789);
  context_->CheckCompletes();
  EXPECT_EQ(front_.All<M_ReqCompleteQuest>(792).size(), completions);
}

// Step updates go out together; the server answers them in order, and a refusal names no step: it
// answers the oldest update awaiting its reply, whose step alone is reported again.
TEST_F(QuestContextTest, ARefusedStepUpdateClearsTheMarkOfTheOldestUnansweredUpdateOnly) {
  binder_->UserInfo()->MyInfo.SetMoney(500);
  context_->_onStart(QuestOf(12, 2000002), {Step(22, 12, 2000002, "N", 0)});
  context_->_onStart(QuestOf(13, 2000003), {Step(23, 13, 2000003, "N", 0)});
  ASSERT_EQ(Reports(22), 1u);
  ASSERT_EQ(Reports(23), 1u);
  Refuse(789);
  context_->CheckAndRequestAllComponentsComplete();
  EXPECT_EQ(Reports(22), 2u) << "the refused one is reported again";
  EXPECT_EQ(Reports(23), 1u) << "the other still awaits its own reply";

  // The next reply is 23's, applied; the one after answers 22's second report, refused.
  binder_->router()->evt_NetworkPacketArriving.Fire(789);
  context_->_onComponent(Step(23, 13, 2000003, "N", 0));
  binder_->router()->evt_NetworkPacketReceived.Fire(789);
  EXPECT_EQ(Reports(23), 2u) << "answered without being done: reported again at once";
  Refuse(789);
  context_->CheckAndRequestAllComponentsComplete();
  EXPECT_EQ(Reports(22), 3u);
  EXPECT_EQ(Reports(23), 2u);

  // A finish-now's refusal takes its own mark, not the report's sent after it.
  context_->_onStart(QuestOf(14, 2000004), {Step(24, 14, 2000004, "N", 0)});
  context_->ReqFinishNowComponent(24);
  context_->ReqFinishNowComponent(24);
  ASSERT_EQ(Reports(24), 1u) << "asked once while awaited";
  for (int i = 0; i < 2; ++i) Refuse(789);  // 23's and 22's reports
  context_->CheckAndRequestAllComponentsComplete();
  EXPECT_EQ(Reports(23), 3u);
  EXPECT_EQ(Reports(22), 4u);
  Refuse(789);  // the finish-now
  context_->ReqFinishNowComponent(24);
  EXPECT_EQ(Reports(24), 2u);
  context_->CheckAndRequestAllComponentsComplete();
  EXPECT_EQ(Reports(22), 4u) << "its report still awaits its reply";
  EXPECT_EQ(Reports(23), 3u);

  // Updates sent before a cut are never answered: a refusal after it answers what was sent after.
  binder_->router()->evt_ReconnectStarted.Fire();
  context_->_onQuestListRequested();
  context_->_onStart(QuestOf(12, 2000002), {Step(22, 12, 2000002, "N", 0)});
  context_->_onStart(QuestOf(13, 2000003), {Step(23, 13, 2000003, "N", 0)});
  ASSERT_EQ(Reports(22), 5u);
  ASSERT_EQ(Reports(23), 4u);
  Refuse(789);
  context_->CheckAndRequestAllComponentsComplete();
  EXPECT_EQ(Reports(22), 6u);
  EXPECT_EQ(Reports(23), 4u);
}

TEST_F(QuestContextTest, ADoneStepReopensOnlyWhenAGlobalValueStopsHolding) {
  ASSERT_NE(binder_->UserInfo(), nullptr);
  binder_->UserInfo()->MyInfo.SetMoney(50);
  context_->_onStart(QuestOf(13, 2000003), {Step(23, 13, 2000003, "Y", 3)});
  context_->_onStart(QuestOf(14, 2000004), {Step(24, 14, 2000004, "Y", 1)});
  const auto updates = front_.All<M_ReqUpdateQuestComponent>(788);
  ASSERT_EQ(updates.size(), 1u) << "a step counted by its own events stays done";
  EXPECT_EQ(updates[0]->Component().Qcguid(), 23);
  EXPECT_EQ(updates[0]->Component().Complete(), "N");
  EXPECT_EQ(updates[0]->Component().Cnt(), 4);
}

TEST_F(QuestContextTest, ASaleCountsInTheStepsThatCountItAndNothingElseCounts) {
  context_->_onStart(QuestOf(14, 2000004), {Step(24, 14, 2000004, "N", 0)});
  // Bought, not sold: nothing counts.
  binder_->router()->evt_ItemCountChanged.Fire(5, 10, 3, 0);
  binder_->router()->evt_ItemCountChanged.Fire(5, 7, -3, 1);
  const auto updates = front_.All<M_ReqUpdateQuestComponent>(788);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->Component().Complete(), "Y");
  EXPECT_EQ(updates[0]->Component().Arg1(), 3);
  EXPECT_EQ(vars_->GetLocal(24, "@Sell"), 3);
  EXPECT_EQ(vars_->GetLocals(24), (std::array<int32_t, 3>{3, 0, 0}));
  EXPECT_FALSE(vars_->GetLocals(99).has_value());
  EXPECT_EQ(vars_->GetLocal(24, "@Produce"), kQuestUndefinedValue);
}

// Sales come faster than the server answers their reports: an answer to an earlier report echoes an older
// count, which takes back none of the sales counted since.
TEST_F(QuestContextTest, AnAnswerToAnEarlierReportTakesBackNoCountSinceIt) {
  context_->_onStart(QuestOf(16, 2000010), {Step(26, 16, 2000010, "N", 0)});
  TMBGlobalEventRouter& r = *binder_->router();
  auto sell = [&] { r.evt_ItemCountChanged.Fire(5, 0, -1, 1); };
  auto lastSent = [&] { return front_.All<M_ReqUpdateQuestComponent>(788).back()->Component().Arg1(); };
  sell();
  sell();
  ASSERT_EQ(lastSent(), 2);
  context_->_onComponent(Step(26, 16, 2000010, "N", 0, 1));  // the first report's answer
  EXPECT_EQ(vars_->GetLocal(26, "@Sell"), 2);
  sell();
  EXPECT_EQ(lastSent(), 3) << "three sales, not the answer's one and one more";
  context_->_onComponent(Step(26, 16, 2000010, "N", 0, 2));
  context_->_onComponent(Step(26, 16, 2000010, "N", 0, 3));
  EXPECT_EQ(vars_->GetLocal(26, "@Sell"), 3);
  // A count the server holds above the step's, kept from elsewhere, is taken.
  context_->_onComponent(Step(26, 16, 2000010, "N", 0, 7));
  EXPECT_EQ(vars_->GetLocal(26, "@Sell"), 7);
}

// A step's counters start from the server's arguments and grow by the server's counts: each is held at
// the 32-bit limits, never sent back wrapped.
TEST_F(QuestContextTest, AStepsCountersStopAtTheLimitsOf32Bits) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  TMBGlobalEventRouter& r = *binder_->router();
  const struct {
    const char* what;
    int32_t arg1, arg2;
    std::function<void()> fire;
    int32_t sent1, sent2;
  } cases[] = {
      {"a harvest past the top", most - 1, 0, [&] { r.evt_ItemFarmRewarded.Fire(1, 8, most, 5); }, most, 0},
      {"a harvest's loss past the bottom", least + 1, 0, [&] { r.evt_ItemFarmRewarded.Fire(1, 8, 0, least); },
       least, 0},
      {"a sale past the top", 0, most - 2, [&] { r.evt_ItemCountChanged.Fire(8, 0, -most, 1); }, 0, most},
      {"a sale within them", 0, 3, [&] { r.evt_ItemCountChanged.Fire(8, 1, -4, 1); }, 0, 7},
  };
  int64_t qcguid = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    context_->ClearAllQuestContext();
    ++qcguid;
    context_->_onStart(QuestOf(18, 2000008), {QuestComponent::CreateBuilder()
                                                  .SetQcguid(qcguid)
                                                  .SetQguid(18)
                                                  .SetQuestid(2000008)
                                                  .SetNo(1)
                                                  .SetComplete("N")
                                                  .SetArg1(c.arg1)
                                                  .SetArg2(c.arg2)
                                                  .Build()});
    const size_t before = front_.All<M_ReqUpdateQuestComponent>(788).size();
    c.fire();
    const auto updates = front_.All<M_ReqUpdateQuestComponent>(788);
    ASSERT_EQ(updates.size(), before + 1);
    EXPECT_EQ(updates.back()->Component().Qcguid(), qcguid);
    EXPECT_EQ(updates.back()->Component().Complete(), "N");
    EXPECT_EQ(updates.back()->Component().Arg1(), c.sent1);
    EXPECT_EQ(updates.back()->Component().Arg2(), c.sent2);
    EXPECT_EQ(vars_->GetLocals(qcguid), (std::array<int32_t, 3>{c.sent1, c.sent2, 0}));
  }
}

// A step's count, sent one on when it is reported done or finished at once, stays at its top.
TEST_F(QuestContextTest, AStepsCountSentOneOnStopsAtItsTop) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  binder_->UserInfo()->MyInfo.SetMoney(500);
  const struct { int32_t held, sent; } cases[] = {{3, 4}, {most - 1, most}, {most, most}};
  int64_t qcguid = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    context_->ClearAllQuestContext();
    context_->_onStart(QuestOf(13, 2000003), {Step(++qcguid, 13, 2000003, "N", c.held)});
    const auto reports = front_.All<M_ReqUpdateQuestComponent>(788);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back()->Component().Qcguid(), qcguid);
    EXPECT_EQ(reports.back()->Component().Complete(), "Y");
    EXPECT_EQ(reports.back()->Component().Cnt(), c.sent) << "reported done";
    context_->_onStart(QuestOf(14, 2000004), {Step(++qcguid, 14, 2000004, "N", c.held)});
    context_->ReqFinishNowComponent(qcguid);
    const auto finished = front_.All<M_ReqUpdateQuestComponent>(788);
    ASSERT_EQ(finished.size(), reports.size() + 1);
    EXPECT_EQ(finished.back()->Component().Qcguid(), qcguid);
    EXPECT_EQ(finished.back()->Component().Cnt(), c.sent) << "finished at once";
  }
}

// A written visitor-book entry, a lucky box given and a friend's pig cat fed each count in the step
// that keeps them, in the argument of their place; a refused entry and another box count nothing.
TEST_F(QuestContextTest, SocialActsCountWhereTheStepKeepsThem) {
  context_->_onStart(QuestOf(15, 2000005), {Step(25, 15, 2000005, "N", 0)});
  TMBGlobalEventRouter& r = *binder_->router();
  using Args = std::array<int32_t, 3>;
  const struct {
    const char* what;
    std::function<void()> fire;
    Args after;
  } acts[] = {
      {"a refused entry",
       [&] {
         DispatchTo(front_, M_RpyWriteVisitorBook::CreateBuilder()
                                .SetResult(M_RpyWriteVisitorBook::Types::Result(2))
                                .Build());
       },
       {0, 0, 0}},
      {"an entry",
       [&] {
         DispatchTo(front_, M_RpyWriteVisitorBook::CreateBuilder()
                                .SetResult(M_RpyWriteVisitorBook::Types::Result(1))
                                .Build());
       },
       {1, 0, 0}},
      {"another box",
       [&] {
         r.evt_LuckyBoxTransactionEnded.Fire(M_RpyGiveLuckyBox::CreateBuilder().SetBoxid(4).Build().get());
       },
       {1, 0, 0}},
      {"box 3",
       [&] {
         r.evt_LuckyBoxTransactionEnded.Fire(M_RpyGiveLuckyBox::CreateBuilder().SetBoxid(3).Build().get());
       },
       {1, 1, 0}},
      {"a friend's pig cat",
       [&] { r.evt_PigCatFriendFeedSucceeded.Fire(1, 2, 3, 4, 5, 6, 7, {}); },
       {1, 1, 1}},
  };
  for (const auto& act : acts) {
    SCOPED_TRACE(act.what);
    act.fire();
    EXPECT_EQ(vars_->GetLocals(25), act.after);
  }
  const auto updates = front_.All<M_ReqUpdateQuestComponent>(788);
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.back()->Component().Complete(), "Y") << "all three met";
  EXPECT_EQ(updates.back()->Component().Arg3(), 1);
}

// A picture counts once, when its uploader tells it is whole; the end replies of its two passes, echo
// of the pass or none, count nothing themselves.
TEST_F(QuestContextTest, APictureUploadedCountsOnceAPicture) {
  context_->_onStart(QuestOf(17, 2000007), {Step(27, 17, 2000007, "N", 0)});
  TMBGlobalEventRouter& r = *binder_->router();
  auto end = [&](int32_t thumbnail) {
    auto b = M_RpyUploadProfileEnd::CreateBuilder();
    b.SetResult(M_RpyUploadProfileEnd::Types::Result::RESULT_SUCCESS);
    if (thumbnail >= 0) b.SetThumbnail(thumbnail);
    r.evt_NetworkRpyUploadProfileEnd.Fire(b.Build().get());
  };
  end(0);
  end(1);
  end(-1);
  EXPECT_EQ(vars_->GetLocal(27, "@MyProfilePictureUploaded"), 0);
  r.evt_MyProfilePictureUploaded.Fire();
  EXPECT_EQ(vars_->GetLocal(27, "@MyProfilePictureUploaded"), 1);
  r.evt_MyProfilePictureUploaded.Fire();
  EXPECT_EQ(vars_->GetLocal(27, "@MyProfilePictureUploaded"), 2);
}

// An order rewarded counts by the cat's kind, whether its cat is still in the house or has left it
// before the reward came (its record tells the kind).
TEST_F(QuestContextTest, AnOrderRewardedCountsByTheCatsKindThoughTheCatLeft) {
  context_->_onStart(QuestOf(19, 2000009), {Step(29, 19, 2000009, "N", 0)});
  auto record = std::make_shared<TMBCatProperty>();
  record->cuid = 31;
  record->catId = 10001;
  TMBGameContextBinder::instance()->catContainer()->AddCatProperty(record);
  engine::SceneObject* o = rt_->CreateObject("Cat");
  TMBCatAI* placed = o->AddComponent<TMBCatAI>();
  placed->property = record;
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->orderId = 3;
  info->cguid = 31;
  binder_->router()->evt_CatRewarded.Fire(placed, info);
  binder_->router()->evt_CatRewarded.Fire(nullptr, info);
  EXPECT_EQ(vars_->GetLocal(29, "@CatOrder#3"), 2);
  EXPECT_EQ(vars_->GetLocal(29, "@CatOrderByCatId#10001"), 2);
  TMBGameContextBinder::ResetSingletonForTesting();
}

TEST_F(QuestContextTest, StartRequestsInOneFrameLeaveSpacedApart) {
  context_->ReqStartQuest(2000001);
  context_->ReqStartQuest(2000002);
  context_->ReqStartQuest(100);
  EXPECT_EQ(front_.All<M_ReqStartQuest>(784).size(), 1u);
  ASSERT_EQ(later_.size(), 2u);
  EXPECT_NEAR(later_[0].first, 0.6f, 1e-4);
  EXPECT_NEAR(later_[1].first, 0.9f, 1e-4);
  for (auto& [seconds, step] : later_) step();
  const auto starts = front_.All<M_ReqStartQuest>(784);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1]->Questid(), 2000002);
  EXPECT_TRUE(starts[1]->HasRelatedQuestid());
  EXPECT_EQ(starts[1]->ComponentCnt(), 1);
}

TEST_F(QuestContextTest, TheTriggerCheckWaitsForTheIntroAndForACatAndAsksOnce) {
  // Without the intro tutorial, without cats: only the normal quest is proposed.
  context_->CheckTriggers();
  for (auto& [seconds, step] : later_) step();
  std::vector<int32_t> proposed;
  for (const auto& s : front_.All<M_ReqStartQuest>(784)) proposed.push_back(s->Questid());
  EXPECT_EQ(proposed, (std::vector<int32_t>{2000001}));
  EXPECT_TRUE(front_.All<M_ReqStartTimeQuest>(795).empty());
  // Proposed once per reset, even before any reply.
  context_->CheckTriggers();
  EXPECT_EQ(front_.All<M_ReqStartQuest>(784).size(), 1u);
  // The intro done, the cat quest comes up at the next check.
  context_->_addCompleted(Quest::CreateBuilder().SetQguid(1).SetQuestid(3000001).SetComplete("Y").Build());
  now_ += 10;
  context_->CheckTriggers();
  for (auto& [seconds, step] : later_) step();
  proposed.clear();
  for (const auto& s : front_.All<M_ReqStartQuest>(784)) proposed.push_back(s->Questid());
  EXPECT_EQ(proposed, (std::vector<int32_t>{2000001, 100}));
}

TEST_F(QuestContextTest, AQuestCatSaysItsKindsIntroductionLinesAndItsTalkFindsTheQuest) {
  InstallQuestCatTalk();
  context_->_onStart(QuestOf(12, 2000006), {});
  context_->_onStart(TimeQuest::CreateBuilder().SetTqguid(31).SetQuestid(4000001).SetCatid(1).Build());
  struct Case {
    int64_t qguid;
    int32_t catId;
    std::vector<std::string> pages;
  };
  for (const Case& c :
       std::vector<Case>{{12, 1, {"first", "second"}}, {12, 2, {"other cat"}}, {12, 3, {}}, {99, 1, {}}})
    EXPECT_EQ(TMBControllerCat::QuestTalk::introPages(c.qguid, c.catId), c.pages)
        << c.qguid << " " << c.catId;
  EXPECT_EQ(TMBControllerCat::QuestTalk::questIdOfQuest(12), 2000006);
  EXPECT_EQ(TMBControllerCat::QuestTalk::questIdOfQuest(99), 0) << "an unknown quest is none";
  EXPECT_EQ(TMBControllerCat::QuestTalk::questIdOfTimeQuest(31), 4000001);
  EXPECT_EQ(TMBControllerCat::QuestTalk::questIdOfTimeQuest(99), 0);
  EXPECT_EQ(TMBControllerCat::QuestTalk::introViewCount(2000006), 4)
      << "every view of the introduction, the giver's too";
  EXPECT_EQ(TMBControllerCat::QuestTalk::introViewCount(123), 0);
  TMBSeamRegistry::Clear("TMBControllerCat.questTalk.");
}

TEST_F(QuestContextTest, TheWeeksSetGoesOnceUntilItsAnswer) {
  // A set that did not go out, cut or held back, awaits no answer: the next check asks again.
  for (const bool cut : {true, false}) {
    front_.connected = !cut;
    front_.heldBack = !cut;
    context_->ReqStartWeeklyAchievements();
    EXPECT_FALSE(context_->RequestedWeeklyAchievements()) << cut;
  }
  front_.connected = true;
  front_.heldBack = false;
  front_.sent.clear();
  context_->ReqStartWeeklyAchievements();
  context_->ReqStartWeeklyAchievements();
  ASSERT_EQ(front_.All<M_ReqStartQuestSet>(1324).size(), 1u);
  const auto set = front_.All<M_ReqStartQuestSet>(1324)[0];
  ASSERT_EQ(set->QuestSetCount(), 2);
  EXPECT_EQ(set->GetQuestSet(0).Questid(), 6000001);
  EXPECT_EQ(set->GetQuestSet(0).GetComponent(0).No(), 1);
  EXPECT_GE(set->GetQuestSet(0).GetComponent(0).Arg3(), 1);
  // A weight as large as 32 bits carry is drawn by, not spelt out: the other has one chance in 2^31.
  EXPECT_EQ(set->GetQuestSet(1).Questid(), 6000004);
  context_->_onWeeklyAchievementsStart();
  context_->ReqStartWeeklyAchievements();
  EXPECT_EQ(front_.All<M_ReqStartQuestSet>(1324).size(), 2u);
}

// The week's targets grow with the server's level: at the 32-bit top they stay there, however the
// level is scaled.
TEST_F(QuestContextTest, TheWeeksTargetsStayWithin32BitsAtAnyLevel) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t questId, level, target;
  } cases[] = {{6000001, most, 2147483645}, {6000001, most - 4, 2147483645}, {6000002, most, 2147483645}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.questId << " at " << c.level);
    binder_->UserInfo()->MyInfo.SetLevel(c.level);
    binder_->UserInfo()->MyInfo.SyncDisplayLevel();
    const std::optional<TMBWeeklyQuestComponentInfo> made = context_->MakeDetailWeekAchievement(c.questId);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Rhs, c.target);
  }
}

TEST(QuestWeekly, TargetsRoundToMultiplesOfFive) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  const std::pair<int32_t, int32_t> cases[] = {{2, 1},   {3, 5},   {7, 5},   {8, 10},
                                               {12, 10}, {13, 15}, {-10, 1}, {most, 2147483645}};
  for (const auto& [v, expected] : cases) EXPECT_EQ(TMBQuestContext::Make5Multiple(v), expected) << v;
}

}  // namespace
}  // namespace tmb
