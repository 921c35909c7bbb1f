// The tutorial's answer to the product list, which hands it the card of the farm's first product once a
// frame while it shows: the pointer goes to the card's "TutorialTarget" and the talk box onto its
// overlay only while the step waits for that product and the card has the target; a card without one,
// no card (the list closing) or a step that has moved on leave the pointer and bring the talk box back.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "protocol/quest.tmb.h"
#include "tests/features/quests/still_quest_context.h"
#include "tests/paths.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/window_components.h"

namespace tmb {
void InstallPlayerStateSeams();
namespace {

// A word with a point (the pointer is made for it), the product to choose, a last word.
constexpr int32_t kProductionQuest = 3008000;
constexpr const char* kProductionQuests = R"(<Quests>
  <quest id="3008000" title="produce">
    <components>
      <component focus="0,1,0"><completes><condition><true arg1="@TutoTouch"/></condition></completes><description>a word</description></component>
      <component><completes><condition><true arg1="@TutoClick#TMBUIProductListItem_New(Clone)0"/></condition></completes><description>the first product</description></component>
      <component><completes><condition><true arg1="@TutoTouch"/></condition></completes><description>the last word</description></component>
    </components>
  </quest>
</Quests>)";

struct ProductionCase {
  const char* what;
  bool cardHasTarget;
  bool card;
  bool productChosen;
  bool pointed;
};
void PrintTo(const ProductionCase& c, std::ostream* os) {
  *os << c.what;
}

class TutorialProduction : public ::testing::TestWithParam<ProductionCase> {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    dir_ = testing::UseQuestTableFolder("tutorial-production", kProductionQuests);
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    InstallPlayerStateSeams();
    RegisterWindowComponents();
    RegisterTutorialViewComponents();
    testing::FillStillQuestContext(front_);
    rt_ = std::make_unique<engine::Runtime>();
    ASSERT_NE(TMBGameContextBinder::instance(), nullptr);
    rt_->CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    ASSERT_NE(TMBQuestCollection::instance(), nullptr);
    ASSERT_NE(TMBQuestCollection::instance()->Get(kProductionQuest), nullptr);
    tutorial_ = rt_->CreateObject("Controllers")->AddComponent<TMBControllerTutorial>();
    rt_->Step();
    ASSERT_EQ(TMBControllerTutorial::instance(), tutorial_);
    TMBQuestContext* quests = TMBGlobalBinder::instance()->QuestContext();
    ASSERT_NE(quests, nullptr);
    quests->ClearAllQuestContext();
    quests->_onStart(
        Quest::CreateBuilder().SetQguid(11).SetQuestid(kProductionQuest).SetComplete("N").Build(), {});
    ASSERT_EQ(tutorial_->Current().QuestId, kProductionQuest);
    ASSERT_NE(tutorial_->Indicator(), nullptr) << "the word's point makes the pointer";
    // The word is met: the product's step begins, its pointer hidden until a card is there.
    tutorial_->_achive("@TutoTouch", true);
    ASSERT_TRUE(tutorial_->IsProductionSelectionStep());
    ASSERT_FALSE(tutorial_->Indicator()->object().active_self());
    ASSERT_NE(tutorial_->View(), nullptr);
  }
  void TearDown() override {
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::questContext.Clear();
    engine::Resources::SetRoot({});
    testing::RemoveQuestTableFolder(dir_);
  }

  engine::SceneObject* Card(bool withTarget) {
    engine::ui::RectTransform* card = engine::ui::RectTransform::Create("Card", nullptr);
    if (withTarget) engine::ui::RectTransform::Create("TutorialTarget", &card->object());
    return &card->object();
  }

  std::filesystem::path dir_;
  testing::RecordingFront front_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBControllerTutorial* tutorial_ = nullptr;
};

TEST_P(TutorialProduction, ThePointerAndTheTalkBoxFollowTheListsFirstCard) {
  const ProductionCase& c = GetParam();
  if (c.productChosen) {
    tutorial_->OnUIButtonClick(nullptr, TMBControllerTutorial::ProductionSelectionTarget);
    ASSERT_FALSE(tutorial_->IsProductionSelectionStep());
  }
  TMBUITutorialViewLoader* view = tutorial_->View();
  ASSERT_NE(view, nullptr);
  // The talk box was above the list: each answer below must set it right, not leave it.
  view->SetCatalogOverlay(true);
  engine::SceneObject* card = c.card ? Card(c.cardHasTarget) : nullptr;
  engine::SceneObject* target = card ? card->FindChild("TutorialTarget") : nullptr;
  TMBUITutorialIndicator* pointer = tutorial_->Indicator();
  // The list asks once a frame.
  for (int frame = 0; frame < 3; ++frame) {
    tutorial_->PresentProductionTutorial(card);
    EXPECT_EQ(view->catalogOverlay != nullptr, c.pointed) << c.what << ", frame " << frame;
    EXPECT_EQ(pointer->object().active_self(), c.pointed) << c.what << ", frame " << frame;
    EXPECT_EQ(pointer->target(), c.pointed ? target : nullptr) << c.what;
    EXPECT_EQ(tutorial_->ArrowTarget(), c.pointed ? card : nullptr) << c.what;
  }
  if (!c.pointed) return;
  // A dialog that shows its own pointer hid the tutorial's: the same card handed again does not bring
  // it back over the dialog.
  pointer->object().SetActive(false);
  tutorial_->PresentProductionTutorial(card);
  EXPECT_FALSE(pointer->object().active_self());
  // The list closes: the talk box goes back, and the pointer waits where it was for the next step's set-up.
  tutorial_->PresentProductionTutorial(nullptr);
  EXPECT_EQ(view->catalogOverlay, nullptr);
  EXPECT_EQ(pointer->target(), target);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, TutorialProduction,
    ::testing::Values(ProductionCase{"a card with its target while the step waits", true, true, false, true},
                      ProductionCase{"a card without a target", false, true, false, false},
                      ProductionCase{"no card", false, false, false, false},
                      ProductionCase{"a card with its target once the product is chosen", true, true, true,
                                     false}));

}  // namespace
}  // namespace tmb
