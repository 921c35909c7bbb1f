// The tutorial's requests that come to nothing are asked again rather than left waiting for a reply. A
// completion the server refuses is settled by the server's list: a quest it holds done ends as its
// completion would, and one it holds running keeps its last step on screen, whose next key asks again.
// A start sent while the connection is down is asked again at the next trigger check.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "features/quests/tutorial_controller.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/features/quests/still_quest_context.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"

namespace tmb {
// Declared beside the containers.
void InstallPlayerStateSeams();
namespace tutorial_requests_test {
namespace {

constexpr const char* kQuests = R"(<Quests>
  <quest id="3008160" title="one step"><components>
    <component><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
  <quest id="3008161" title="triggered">
    <triggers auto="false"><condition><ge arg1="False" arg2="-1"/></condition></triggers><components>
    <component><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
</Quests>)";

constexpr int32_t kQuest = 3008160, kTriggered = 3008161;
constexpr int64_t kQguid = 8160;

struct Ended : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

class TutorialRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    dir_ = testing::UseQuestTableFolder("tutorial-requests", kQuests);
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    testing::FillStillQuestContext(front_);
    // The tutorial's own requests go to the same front.
    TMBGlobalBinder::network.Fill(
        [this](TMBGlobalBinder&) { return std::shared_ptr<TMBNetwork>(&front_, [](TMBNetwork*) {}); });
    TMBGlobalBinder::questVariables.Fill(
        [](TMBGlobalBinder& b) { return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext()); });
    rt_ = std::make_unique<engine::Runtime>();
    router_ = TMBGlobalBinder::instance()->router();
    rt_->CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    ASSERT_NE(TMBQuestCollection::instance(), nullptr);
    context_ = TMBGlobalBinder::instance()->QuestContext();
    ASSERT_NE(context_, nullptr);
    context_->ClearAllQuestContext();
    tutorial_ = rt_->CreateObject("Controller")->AddComponent<TMBControllerTutorial>();
    rt_->StepFor(0.02);
    router_->evt_TutorialEnded.Register({&ended_, &Ended::On});
  }
  void TearDown() override {
    router_->evt_TutorialEnded.UnRegister({&ended_, &Ended::On});
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::questContext.Clear();
    TMBGlobalBinder::network.Clear();
    TMBGlobalBinder::questVariables.Clear();
    testing::RemoveQuestTableFolder(dir_);
  }
  static MsgPtr<Quest> Record(const char* complete) {
    return Quest::CreateBuilder().SetQguid(kQguid).SetQuestid(kQuest).SetComplete(complete).Build();
  }
  void Touch() { router_->evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kBegan); }

  std::filesystem::path dir_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalEventRouter* router_ = nullptr;
  testing::RecordingFront front_;
  TMBQuestContext* context_ = nullptr;
  TMBControllerTutorial* tutorial_ = nullptr;
  Ended ended_;
};

TEST_F(TutorialRequests, ARefusedCompletionIsSettledByTheServersList) {
  const struct {
    const char* server;  // the quest as the server's list holds it
    bool done;
  } cases[] = {{"N", false}, {"Y", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    context_->ClearAllQuestContext();
    front_.sent.clear();
    ended_.n = 0;
    context_->_onStart(Record("N"), {});
    ASSERT_EQ(tutorial_->Current().QuestId, kQuest);
    Touch();
    ASSERT_EQ(front_.Count(msgid::M_ReqCompleteQuest), 1u);
    // The refusal: the front has shown its notice and changed nothing.
    router_->evt_NetworkPacketReceived.Fire(msgid::M_RpyCompleteQuest);
    EXPECT_EQ(front_.Count(msgid::M_ReqGetQuestlist), 1u);
    context_->ClearAllQuestContext();
    if (c.done)
      context_->_addCompleted(Record("Y"));
    else
      context_->_addNowDoing(Record("N"));
    router_->evt_QuestListLoadingEnded.Fire();
    if (c.done) {
      EXPECT_EQ(ended_.n, 1) << "the quest done on the server ends as its completion would";
      EXPECT_EQ(tutorial_->Current().QuestId, 0);
      continue;
    }
    EXPECT_EQ(ended_.n, 0);
    EXPECT_EQ(tutorial_->Current().QuestId, kQuest) << "the last step stays on screen";
    Touch();
    EXPECT_EQ(front_.Count(msgid::M_ReqCompleteQuest), 2u) << "the next key asks again";
    // Answered this time; the next case starts afresh.
    context_->_onComplete(Record("Y"), nullptr);
    router_->evt_NetworkPacketReceived.Fire(msgid::M_RpyCompleteQuest);
    ASSERT_EQ(tutorial_->Current().QuestId, 0);
  }
}

TEST_F(TutorialRequests, AStartSentWithoutAConnectionIsAskedAgainAtTheNextTriggerCheck) {
  TMBGlobalBinder::instance()->QuestVariables()->SetAvailable(true);
  // The first quest is done: only the triggered one is free.
  context_->_addCompleted(Record("Y"));
  front_.connected = false;
  tutorial_->_checkTriggers();
  ASSERT_EQ(front_.Count(msgid::M_ReqStartQuest), 1u);
  EXPECT_FALSE(tutorial_->StartRequested(kTriggered))
      << "no reply is awaited for a start that did not go out";
  front_.connected = true;
  tutorial_->_checkTriggers();
  EXPECT_EQ(front_.Count(msgid::M_ReqStartQuest), 2u);
  EXPECT_TRUE(tutorial_->StartRequested(kTriggered));
  tutorial_->_checkTriggers();
  EXPECT_EQ(front_.Count(msgid::M_ReqStartQuest), 2u) << "one that went out is asked once";
}

}  // namespace
}  // namespace tutorial_requests_test
}  // namespace tmb
