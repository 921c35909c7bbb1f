// A tutorial step's set-up when an object its entries name is not in the scene: the entry is passed
// over and the step's other entries still run; on a resume event the step is set up again and wires
// the object that has come meanwhile, whose click then meets the step.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "protocol/quest.tmb.h"
#include "tests/features/quests/still_quest_context.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"

namespace tmb {
// Declared beside the containers.
void InstallPlayerStateSeams();
namespace tutorial_step_setup_test {
namespace {

// Each quest's first step names, before an object that is there ("Shown"), one that is not: a "$"
// control, a display-only control, two furniture focuses, a HUD control and the farm slot. The last
// quest's step waits for a click on the control it names first.
constexpr const char* kQuests = R"(<Quests>
  <quest id="3008150" title="control"><components>
    <component pre_event="$Later|$Shown"><completes><condition><true arg1="@TutoClick#Later"/></condition></completes></component>
    <component><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
  <quest id="3008151" title="display only"><components>
    <component pre_event="ui-disabled#Later|$Shown"><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
  <quest id="3008152" title="furniture"><components>
    <component pre_event="focus#4999999|$Shown"><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
  <quest id="3008153" title="furniture shown"><components>
    <component pre_event="focus-disabled#4999999|$Shown"><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
  <quest id="3008154" title="menu control"><components>
    <component pre_event="*OnClickProductionStart|$Shown"><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
  <quest id="3008155" title="farm slot"><components>
    <component pre_event="$SlotBtn0|focus|$Shown"><completes><condition><true arg1="@TutoTouch"/></condition></completes></component>
  </components></quest>
</Quests>)";

constexpr int32_t kControlQuest = 3008150;

struct StepLog : TMBSubscriber {
  std::vector<std::pair<int32_t, int32_t>> begun;
  void On(int32_t quest, int32_t step) { begun.emplace_back(quest, step); }
};

class TutorialStepSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    dir_ = testing::UseQuestTableFolder("tutorial-steps", kQuests);
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    testing::FillStillQuestContext(front_);
    TMBGlobalBinder::questVariables.Fill(
        [](TMBGlobalBinder& b) { return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext()); });
    rt_ = std::make_unique<engine::Runtime>();
    binder_ = TMBGlobalBinder::instance();
    router_ = binder_->router();
    ASSERT_NE(TMBGameContextBinder::instance(), nullptr);
    rt_->CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    ASSERT_NE(TMBQuestCollection::instance(), nullptr);
    ASSERT_NE(TMBQuestCollection::instance()->Get(kControlQuest), nullptr);
    context_ = binder_->QuestContext();
    ASSERT_NE(context_, nullptr);
    context_->ClearAllQuestContext();
    shown_ = Control("Shown");
    tutorial_ = rt_->CreateObject("Controller")->AddComponent<TMBControllerTutorial>();
    rt_->StepFor(0.02);
    ASSERT_EQ(TMBControllerTutorial::instance(), tutorial_);
    router_->evt_TutorialStarted.Register({&log_, &StepLog::On});
  }
  void TearDown() override {
    router_->evt_TutorialStarted.UnRegister({&log_, &StepLog::On});
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::questContext.Clear();
    TMBGlobalBinder::questVariables.Clear();
    testing::RemoveQuestTableFolder(dir_);
  }

  // A control as the house's input takes it: a switched-off box collider on a child of the object.
  engine::SceneObject* Control(const std::string& name) {
    engine::SceneObject* o = rt_->CreateObject(name);
    engine::SceneObject* hit = rt_->CreateObject(name + "Hit", o);
    hit->AddComponent<engine::BoxCollider>()->set_enabled(false);
    return o;
  }
  static engine::SceneObject* Hit(engine::SceneObject* control) { return control->children().front(); }
  static bool Wired(engine::SceneObject* control, const std::string& name) {
    engine::SceneObject* hit = Hit(control);
    const auto* relay = hit->GetComponent<TMBUITutorialButtonEventSender>();
    return relay && relay->message == name && hit->GetComponent<engine::BoxCollider>()->enabled() &&
           control->layer() == engine::LayerMask::NameToLayer("UITutorial");
  }
  void StartQuest(int32_t id) {
    const auto quest = Quest::CreateBuilder().SetQguid(id - 3000000).SetQuestid(id).SetComplete("N").Build();
    context_->_onStart(quest, {});
  }

  std::filesystem::path dir_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBGlobalEventRouter* router_ = nullptr;
  testing::RecordingFront front_;
  TMBQuestContext* context_ = nullptr;
  TMBControllerTutorial* tutorial_ = nullptr;
  engine::SceneObject* shown_ = nullptr;
  StepLog log_;
};

TEST_F(TutorialStepSetup, AnEntryWhoseObjectIsMissingIsPassedOverAndTheStepsNextEntryStillRuns) {
  const struct {
    int32_t quest;
    const char* missing;
  } cases[] = {{3008150, "a \"$\" control"},   {3008151, "a display-only control"},
               {3008152, "a furniture focus"}, {3008153, "a display-only furniture focus"},
               {3008154, "a HUD control"},     {3008155, "the farm slot, and a focus without its furniture"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    ASSERT_EQ(tutorial_->Current().QuestId, 0) << "no quest plays before the case";
    log_.begun.clear();
    StartQuest(c.quest);
    EXPECT_EQ(log_.begun, (std::vector<std::pair<int32_t, int32_t>>{{c.quest, 0}}));
    EXPECT_TRUE(Wired(shown_, "Shown")) << "the entry after the missing one ran";
    EXPECT_EQ(tutorial_->ArrowTarget(), shown_);
    // The next case's quest starts with this one's step set-up removed.
    context_->ClearAllQuestContext();
    const auto done =
        Quest::CreateBuilder().SetQguid(c.quest - 3000000).SetQuestid(c.quest).SetComplete("Y").Build();
    tutorial_->OnQuestComplete(done.get());
    rt_->StepFor(0.02);
    ASSERT_EQ(Hit(shown_)->GetComponent<TMBUITutorialButtonEventSender>(), nullptr);
  }
}

TEST_F(TutorialStepSetup, AResumeEventSetsTheStepUpAgainAndWiresTheObjectThatHasComeMeanwhile) {
  StartQuest(kControlQuest);
  ASSERT_EQ(log_.begun, (std::vector<std::pair<int32_t, int32_t>>{{kControlQuest, 0}}));
  ASSERT_TRUE(Wired(shown_, "Shown"));
  // The control comes on screen; its menu's entrance begins the step again, which now finds it.
  engine::SceneObject* later = Control("Later");
  EXPECT_FALSE(Wired(later, "Later"));
  router_->evt_GlobalUIMenuEntranceAnimFinished.Fire(nullptr);
  EXPECT_EQ(log_.begun, (std::vector<std::pair<int32_t, int32_t>>{{kControlQuest, 0}, {kControlQuest, 0}}));
  EXPECT_TRUE(Wired(later, "Later"));
  EXPECT_TRUE(Wired(shown_, "Shown"));
  EXPECT_EQ(Hit(shown_)->GetComponents<TMBUITutorialButtonEventSender>().size(), 1u)
      << "a control wired before is not wired twice";
  // Its click meets the step.
  Hit(later)->SendMessage("OnClick");
  EXPECT_EQ(tutorial_->Current().QuestId, kControlQuest);
  EXPECT_EQ(tutorial_->Current().ComponentNo, 1);
}

}  // namespace
}  // namespace tutorial_step_setup_test
}  // namespace tmb
