// The edit mode's bar as the start-up lays it out: the tutorial's hold on its buttons, asked every
// frame; two-finger input off only while it shows; the help panel of a new cat's hobby furniture; and
// the guide label drawn only in the edit mode; the tree list's counts.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/state_machine.h"
#include "core/subscriptions.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/component.h"
#include "engine/gui.h"
#include "engine/input.h"
#include "tests/paths.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/deployment_help.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/navigation.h"
#include "ui/hud/theme_edit.h"

namespace tmb::hud_test {
namespace {

// The controllers object: which edit-mode messages the bar's buttons sent.
class EditModeMessages : public engine::ComponentOf<EditModeMessages> {
 public:
  EditModeMessages() {
    AnswerMessage("OnClickDeploymentDone", &EditModeMessages::Done);
    AnswerMessage("OnClickDeploymentCancel", &EditModeMessages::Cancel);
  }
  std::string TypeName() const override { return "EditModeMessages"; }
  void Done() { sent.push_back("done"); }
  void Cancel() { sent.push_back("cancel"); }
  std::vector<std::string> sent;
};

// What the bar tells the tutorial.
struct TutorialLog : TMBSubscriber {
  void Shown(engine::SceneObject* o) {
    ++presented;
    control = o;
  }
  void Clicked(engine::SceneObject*, const std::string& n) {
    ++reported;
    name = n;
  }
  int presented = 0, reported = 0;
  engine::SceneObject* control = nullptr;
  std::string name;
};

class DeploymentBarTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    auto& items = TMBMetaDataBinder::instance().itemMetaData();
    if (!items.GetCatData(1)) {
      TMBTableEnv::SetDataFolder(TMB_SOURCE_DIR "/tools/sample_data");
      items.Load();
    }
    TMBSeamRegistry::Clear("TMBDeploymentMenuTutorial.");
    TMBUIDeploymentInventoryHelp::catId = -1;
    engine::Input::SetMultiTouchEnabled(true);
    TMBLocalization::SetTable(
        {{"DeployHelpCatHobbyDefault", "default help"}, {"DeployHelpCatHobbyNotEnoughSpace", "no space"}});
    engine::SceneObject* controllers = rt_->CreateObject("Controllers");
    messages_ = controllers->AddComponent<EditModeMessages>();
    bar_ = TMBUIDeploymentInventory::Build(root_, controllers);
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBDeploymentMenuTutorial.");
    TMBUIDeploymentInventoryHelp::catId = -1;
    engine::Input::SetMultiTouchEnabled(true);
    HudTest::TearDown();
  }
  void Open() {
    TMBGlobalBinder::instance()->State()->IsDeploymentMode = true;
    bar_->object().SetActive(true);
    Frame();
  }
  TMBUIDeploymentInventoryHelp* Help() { return bar_->GetComponent<TMBUIDeploymentInventoryHelp>(); }
  std::string HelpText() {
    TMBKilnUIHudGraphic* g = Help()->helpMessage.get();
    return g ? g->Text() : std::string();
  }

  EditModeMessages* messages_ = nullptr;
  TMBUIDeploymentInventory* bar_ = nullptr;
};

TEST_F(DeploymentBarTest, TheTutorialHoldsTheButtonsEveryFrameAndLetsOnlyTheSaveThroughAtItsStep) {
  struct Case {
    const char* name;
    bool guided, saveStep;
    bool saveTakes, cancelTakes;
    std::vector<std::string> sent;  // after a save and a cancel press
    int presented, reported;
  };
  const Case cases[] = {
      {"no guide", false, false, true, true, {"done", "cancel"}, 0, 0},
      {"guided", true, false, false, false, {}, 0, 0},
      {"guided at the save step", true, true, true, false, {"done"}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_->sent.clear();
    bool guided = c.guided, saveStep = c.saveStep;
    using T = TMBDeploymentMenuTutorial;
    T::isDeploymentPanelGuided.Fill([&] { return guided; });
    T::isDeploymentSaveStep.Fill([&] { return saveStep; });
    TutorialLog told;
    TMBSubscriptions hears;
    hears.On(router_->evt_TutorialDeploymentSaveShown, &told, &TutorialLog::Shown)
        .On(router_->evt_TutorialUIButtonClicked, &told, &TutorialLog::Clicked);
    Open();
    TMBKilnUINavigation* nav = bar_->navigation.get();
    EXPECT_EQ(nav->GuideAllows(bar_->saveButton.get()), c.saveTakes);
    EXPECT_EQ(nav->GuideAllows(bar_->cancelBtn.get()), c.cancelTakes);
    EXPECT_EQ(told.presented, c.presented);
    if (c.presented) {
      EXPECT_EQ(told.control, bar_->saveButton.get());
    }
    bar_->OnClickSave();
    bar_->OnClickCancel();
    EXPECT_EQ(messages_->sent, c.sent);
    EXPECT_EQ(told.reported, c.reported);
    if (c.reported) {
      EXPECT_EQ(told.name, "*OnClickSave");
    }
    // The new cat's guide holds every button, the save too, but for the save at its save step: held
    // there, the cat house could never be saved and the tutorial would stand still.
    bool catGuide = true;
    T::isCatFurnitureDeploymentGuide.Fill([&] { return catGuide; });
    Frame();
    EXPECT_EQ(nav->GuideAllows(bar_->saveButton.get()), c.saveStep);
    EXPECT_FALSE(nav->GuideAllows(bar_->cancelBtn.get()));
    catGuide = false;
    // The guide lets go: the next frame frees every button.
    guided = saveStep = false;
    Frame();
    EXPECT_TRUE(nav->GuideAllows(bar_->cancelBtn.get()));
    EXPECT_TRUE(nav->GuideAllows(bar_->saveButton.get()));
    bar_->object().SetActive(false);
    TMBSeamRegistry::Clear("TMBDeploymentMenuTutorial.");
  }
}

TEST_F(DeploymentBarTest, TwoFingersAreOffOnlyWhileTheBarShows) {
  Open();
  EXPECT_FALSE(engine::Input::MultiTouchEnabled());
  bar_->object().SetActive(false);
  EXPECT_TRUE(engine::Input::MultiTouchEnabled()) << "the house view zooms again after the edit mode";
}

TEST_F(DeploymentBarTest, TheHobbyHelpShowsOnceForTheArrivedCatAndFollowsWhereItsFurnitureStands) {
  Open();
  EXPECT_FALSE(Help()->target->active_self()) << "no cat has arrived";
  bar_->object().SetActive(false);

  const TMBCatMetaData* cat = TMBMetaDataBinder::instance().itemMetaData().GetCatData(1);
  ASSERT_NE(cat, nullptr);
  TMBUIDeploymentInventoryHelp::catId = 1;
  Open();
  EXPECT_TRUE(Help()->target->active_self());
  EXPECT_EQ(Help()->hobbyAppliance(), cat->hobbyAppliance);
  const TMBApplianceMetaData* appliance =
      TMBMetaDataBinder::instance().itemMetaData().GetApplianceData(cat->hobbyAppliance);
  ASSERT_NE(appliance, nullptr);
  EXPECT_EQ(Help()->applianceSize(), appliance->size);
  // No room to take it, and none of it stands in the house.
  EXPECT_EQ(HelpText(), "no space");
  EXPECT_EQ(TMBUIDeploymentInventoryHelp::catId, -1) << "shown once per arrival";

  // One is placed (a copy being bought does not count): the next drag's end tells the player so.
  auto buying = std::make_shared<TMBFurnitureProperty>();
  buying->fguid = TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid;
  buying->id = cat->hobbyAppliance;
  buying->type = FURNITURE_TYPE_APPLIANCE;
  buying->map = TMBMap(2, 3);
  auto furniture = TMBGameContextBinder::instance()->furnitureContainer();
  furniture->AddFurnitureProperty(buying);
  router_->evt_FurnitureDragEnded.Fire(nullptr);
  EXPECT_EQ(HelpText(), "no space");
  auto placed = std::make_shared<TMBFurnitureProperty>();
  placed->fguid = 901;
  placed->id = cat->hobbyAppliance;
  placed->type = FURNITURE_TYPE_APPLIANCE;
  placed->map = TMBMap(2, 5);
  furniture->AddFurnitureProperty(placed);
  router_->evt_FurnitureDragEnded.Fire(nullptr);
  EXPECT_EQ(HelpText(), "default help");

  bar_->object().SetActive(false);
  Open();
  EXPECT_FALSE(Help()->target->active_self()) << "the next opening has no new cat";
}

// The tree list counts the trees the player holds, piles of the server's counts: piles whose sum passes
// 32 bits count the most 32 bits carry, never a wrapped figure.
TEST_F(DeploymentBarTest, TheTreeListsCountsAreHeldTo32Bits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  TMBGlobalInventory* inv = TMBGameContextBinder::instance()->inventory();
  ASSERT_NE(inv, nullptr);
  const struct { int32_t snow, cherry, owned; } cases[] = {{2, 3, 5}, {kMax, 1, kMax}, {kMax, kMax, kMax}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.snow);
    ASSERT_TRUE(inv->UpdateItem(801, 6000002, c.snow, ItemEvent::BuyItem));
    ASSERT_TRUE(inv->UpdateItem(802, 6000004, c.cherry, ItemEvent::BuyItem));
    int32_t owned = 0, excluded = 0;
    const auto cards = TMBDeploymentInventoryContentGenerator::CreateTreeThemeList(owned, excluded);
    EXPECT_EQ(cards.size(), 2u);
    EXPECT_EQ(owned, c.owned);
    EXPECT_EQ(excluded, 0);
  }
}

TEST_F(DeploymentBarTest, TheGuideLabelIsDrawnOnlyInTheEditMode) {
  Open();
  auto* guide = bar_->GetComponent<TMBUIDeployGuide>();
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(engine::GUI::Drawn().empty()) << "nothing until a guide is set";
  guide->SetGuide("가구를 옮겨 보세요");
  Frame();
  ASSERT_EQ(engine::GUI::Drawn().size(), 1u);
  const engine::GUI::DrawnLabel& label = engine::GUI::Drawn().front();
  EXPECT_EQ(label.text, "가구를 옮겨 보세요");
  EXPECT_EQ(label.fontSize, 30);
  EXPECT_EQ(label.rect.x, 100);
  EXPECT_EQ(label.rect.y, 600);
  EXPECT_EQ(label.rect.width, 200);
  EXPECT_EQ(label.rect.height, 50);
  TMBGlobalBinder::instance()->State()->IsDeploymentMode = false;
  Frame();
  EXPECT_TRUE(engine::GUI::Drawn().empty());
}

TEST_F(DeploymentBarTest, TheEditModesInformationHidesUnderADialogAndComesBackWithItsEnd) {
  // As the start-up wires it: the theme screen's information panel is the bar's.
  auto* theme = rt_->CreateObject("ThemeEdit")->AddComponent<TMBControllerUIEditTheme>();
  theme->uiInformation = bar_->object().FindChild("Information");
  engine::SceneObject* info = theme->uiInformation.get();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Help()->target->parent(), info) << "the hobby help is part of it";
  Open();
  TMBGlobalStateMachine* flags = TMBGlobalBinder::instance()->State();
  EXPECT_TRUE(info->active_self());
  router_->evt_GlobalDialogActivated.Fire(nullptr);
  EXPECT_FALSE(info->active_self());
  router_->evt_GlobalDialogDeactivated.Fire(nullptr);
  EXPECT_TRUE(info->active_self());
  // Outside the edit mode a dialog leaves it alone.
  flags->IsDeploymentMode = false;
  router_->evt_GlobalDialogActivated.Fire(nullptr);
  EXPECT_TRUE(info->active_self());
  // A dialog the edit mode closes under: the panel is back once the dialog goes.
  flags->IsDeploymentMode = true;
  router_->evt_GlobalDialogActivated.Fire(nullptr);
  flags->IsDeploymentMode = false;
  router_->evt_GlobalDialogDeactivated.Fire(nullptr);
  EXPECT_TRUE(info->active_self());
}

}  // namespace
}  // namespace tmb::hud_test
