// The production menus' detour to a missing ingredient: a farm holding it ripe is harvested after the
// player agrees, and its reward brings the player back to the recipe's product choice; the tutorial's
// starts hide the experience panel and re-lay the panel.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "core/ok_procedure.h"
#include "data/state/house_records.h"
#include "data/tables/item_rows.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/standard_dialogs.h"
#include "world/furniture/farm.h"
#include "world/house/furniture_kinds.h"

namespace tmb::hud_test {
namespace {

using engine::SceneObject;
using C = TMBControllerUIGlobalUI;

// The farm menus' controllers as the hub finds them: by type name, answering named messages.
struct FarmMenuStandIn : engine::ComponentOf<FarmMenuStandIn> {
  // Returned by TypeName, so one class can play both menu controllers; SetUp renames the second
  // instance.
  std::string name = "TMBControllerUIFarmMenu";
  std::vector<std::string>* log = nullptr;
  FarmMenuStandIn() {
    AnswerMessage("SetParam", &FarmMenuStandIn::SetParam);
    AnswerMessage("ResumeProductSelection", &FarmMenuStandIn::Resume);
  }
  std::string TypeName() const override { return name; }
  void SetParam(TMBFurnitureBase* f) { log->push_back(name + " " + (f ? f->object().name() : "none")); }
  void Resume(C::ProductResume r) {
    log->push_back(name + " resume " + (r.farm ? r.farm->object().name() : "none") +
                   (r.choiceAll ? " all" : ""));
  }
};

// Records each confirmation prompt and keeps its procedure, so that a test can agree later, or
// never, by invoking Call on the stored entry.
struct Prompts : TMBSubscriber {
  std::vector<std::string> titles, messages;
  std::vector<std::shared_ptr<TMBUIOKProcedure>> ok;
  void On(const std::string& title, const std::string& message, const std::shared_ptr<TMBUIOKProcedure>& proc,
          TMBUIWindowOKCancel_AutoCloseTag, const std::any&, bool enqueue) {
    titles.push_back(title);
    messages.push_back(message);
    ok.push_back(proc);
    // Checked for every prompt received: the hub must ask for it to be queued.
    EXPECT_TRUE(enqueue);
  }
};
struct Harvests : TMBSubscriber {
  std::vector<TMBFurnitureBase*> farms;
  void On(TMBFurnitureBase* f) { farms.push_back(f); }
};

class IngredientDetour : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The product's name replaces {0}, so the berry named 딸기 gives "딸기 수확?".
    TMBLocalization::SetTable({{"IngredientHarvestPrompt", "{0} 수확?"}});
    SceneObject* controllers = rt_->CreateObject("Controller");
    controllers->SetActive(false);
    auto* farmMenu = controllers->AddComponent<FarmMenuStandIn>();
    farmMenu->log = &log;
    auto* slotMenu = controllers->AddComponent<FarmMenuStandIn>();
    slotMenu->name = "TMBControllerUIFarmSlotMenu";
    slotMenu->log = &log;
    hub = controllers->AddComponent<C>();
    SceneObject* panelObject = Under(root_, "MyPanel", {0, 0, 0});
    auto* panel = panelObject->AddComponent<TMBUINewGlobalPanel>();
    panel->normalPanel = Under(panelObject, "Status", {0, 0, 0})->AddComponent<TMBKilnUINavigation>();
    SceneObject* menu = Under(panelObject, "FarmMenu", {0, 0, 0});
    menu->SetActive(false);
    panel->farmPanel = menu->AddComponent<TMBKilnUINavigation>();
    hub->MyPanel = panel;
    // The same panel fills both roles, so GlobalPanel() gives this one whichever of the two the
    // hub picks.
    hub->FriendPanel = panel;
    controllers->SetActive(true);
    Frame();
    ASSERT_EQ(hub->GlobalPanel(), panel);
    berry.itemId = 4100001;
    berry.name = "딸기";
    field = Farm("Field");
    kitchen = Farm("Kitchen");
    router_->evt_OKCancelPopupShow.Register({&prompts, &Prompts::On});
    router_->evt_RewardIconTouched.Register({&harvests, &Harvests::On});
  }
  // Builds a farm with a single slot that has no product assigned here; Ripe must fill it before a
  // test relies on its contents.
  TMBFurnitureFarm* Farm(const std::string& name) {
    SceneObject* o = rt_->CreateObject(name);
    auto* f = o->AddComponent<TMBFurnitureFarm>();
    f->property = std::make_shared<TMBFurnitureProperty>();
    f->property->type = FURNITURE_TYPE_FARM;
    auto* slot = rt_->CreateObject(name + "Slot", o)->AddComponent<TMBFurnitureFarmSlot>();
    f->slots.push_back(slot);
    return f;
  }
  // The slot holds the berry in either case and only the reward status differs, so the unripe
  // tests cover a farm that has the right product but nothing to harvest.
  void Ripe(TMBFurnitureFarm* f, bool ripe) {
    f->slots[0]->product = &berry;
    f->slots[0]->rewardStatus = ripe ? FarmRewardStatus::Done : FarmRewardStatus::Idle;
  }

  C* hub = nullptr;
  TMBProductMetaData berry;
  TMBFurnitureFarm* field = nullptr;
  TMBFurnitureFarm* kitchen = nullptr;
  std::vector<std::string> log;
  Prompts prompts;
  Harvests harvests;
};

TEST_F(IngredientDetour, ARipeIngredientIsHarvestedAndItsRewardLeadsBackToTheRecipe) {
  Ripe(field, true);
  // The arguments are the farm holding the ingredient, the product, the recipe's farm to come back
  // to, and the choice flag, which returns as " all" in the log at the end.
  router_->evt_ProductShortCutTouched.Fire(field, &berry, kitchen, true);
  ASSERT_EQ(prompts.titles, std::vector<std::string>{"@IngredientHarvestTitle"});
  EXPECT_EQ(prompts.messages[0], "딸기 수확?");
  EXPECT_TRUE(hub->IngredientReturnPending());
  // The harvest prompt comes first, with no menu opened behind it.
  EXPECT_EQ(hub->GlobalPanel()->ActivePanel(), nullptr);
  // Agreeing only requests the harvest, by the event that Harvests listens to. The test fires the
  // reward itself, so the steps between can be checked one at a time.
  prompts.ok[0]->Call();
  EXPECT_EQ(harvests.farms, std::vector<TMBFurnitureBase*>{field});
  // Another farm's reward is not the detour's.
  router_->evt_FarmRewarded.Fire(kitchen);
  EXPECT_EQ(prompts.titles.size(), 1u);
  router_->evt_FarmRewarded.Fire(field);
  ASSERT_EQ(prompts.titles.size(), 2u);
  EXPECT_EQ(prompts.titles[1], "@IngredientReturnTitle");
  // The pending return is used up as soon as the second prompt is raised, before the player
  // answers it.
  EXPECT_FALSE(hub->IngredientReturnPending());
  // Leaves only what the return itself sends for the comparison below.
  log.clear();
  prompts.ok[1]->Call();
  EXPECT_EQ(hub->GlobalPanel()->ActivePanel(), hub->GlobalPanel()->farmPanel.get());
  EXPECT_EQ(hub->SelectedFurniture(), kitchen);
  // The farm menu gets the kitchen first, then the slot menu is told to resume there; the slot
  // menu gets no SetParam on this path.
  EXPECT_EQ(log, (std::vector<std::string>{"TMBControllerUIFarmMenu Kitchen",
                                           "TMBControllerUIFarmSlotMenu resume Kitchen all"}));
}

TEST_F(IngredientDetour, AFarmWithoutTheRipeIngredientOpensItsMenu) {
  Ripe(field, false);
  router_->evt_ProductShortCutTouched.Fire(field, &berry, kitchen, false);
  EXPECT_TRUE(prompts.titles.empty());
  EXPECT_FALSE(hub->IngredientReturnPending());
  EXPECT_EQ(hub->GlobalPanel()->ActivePanel(), hub->GlobalPanel()->farmPanel.get());
  EXPECT_EQ(hub->SelectedFurniture(), field);
  // On a plain opening both controllers receive the farm through SetParam, the slot menu before
  // the farm menu.
  EXPECT_EQ(log,
            (std::vector<std::string>{"TMBControllerUIFarmSlotMenu Field", "TMBControllerUIFarmMenu Field"}));
}

TEST_F(IngredientDetour, ANewShortcutOrASceneLoadDropsThePendingReturn) {
  Ripe(field, true);
  Ripe(kitchen, true);
  router_->evt_ProductShortCutTouched.Fire(field, &berry, kitchen, false);
  // The roles are swapped, so the hub now waits for the kitchen's reward and would return to the
  // field.
  router_->evt_ProductShortCutTouched.Fire(kitchen, &berry, field, false);
  router_->evt_FarmRewarded.Fire(field);  // the first detour was replaced
  // Both are harvest prompts, one per shortcut; a return prompt for the field would have made
  // three.
  EXPECT_EQ(prompts.titles.size(), 2u);
  router_->evt_SceneLoadingAnimationFinished.Fire();
  router_->evt_FarmRewarded.Fire(kitchen);
  EXPECT_EQ(prompts.titles.size(), 2u);
  // Without a recipe farm nothing waits for the reward; harvesting a slot already gone does nothing.
  router_->evt_ProductShortCutTouched.Fire(field, &berry, nullptr, false);
  EXPECT_FALSE(hub->IngredientReturnPending());
  // The slot changes after the prompt was raised, so the procedure has to look at the slot again
  // when it is called.
  Ripe(field, false);
  prompts.ok.back()->Call();
  // Empty for the whole test, since neither of the first two prompts was agreed to.
  EXPECT_TRUE(harvests.farms.empty());
}

TEST_F(IngredientDetour, ATutorialThatRestrictsTheHudHidesTheExperiencePanel) {
  bool restrict = false, shopIntro = false;
  C::tutorialExists.Fill([] { return true; });
  // Captured by reference, so assigning to the local later changes the hub's answer without
  // filling the seam again.
  C::shouldRestrictHud.Fill([&] { return restrict; });
  C::isInteriorShopIntroDialogue.Fill([&] { return shopIntro; });
  hub->ShowExpPanel();
  EXPECT_TRUE(hub->ExpPanelShown());
  router_->evt_TutorialStarted.Fire(1, 1);
  // A tutorial starting is not enough to hide the panel; the restriction must also hold.
  EXPECT_TRUE(hub->ExpPanelShown());
  restrict = true;
  router_->evt_TutorialStarted.Fire(1, 2);
  EXPECT_FALSE(hub->ExpPanelShown());
  hub->ToggleExpPanel();  // not while the tutorial restricts the HUD
  EXPECT_FALSE(hub->ExpPanelShown());
  // The shop's introduction closes an open menu.
  Ripe(field, false);
  // With the slot unripe the shortcut opens the farm menu at once instead of prompting, which
  // gives the introduction a menu to close.
  router_->evt_ProductShortCutTouched.Fire(field, &berry, nullptr, false);
  ASSERT_NE(hub->GlobalPanel()->ActivePanel(), nullptr);
  shopIntro = true;
  router_->evt_TutorialStarted.Fire(1, 3);
  EXPECT_EQ(hub->GlobalPanel()->ActivePanel(), nullptr);
  // The seams are static and two of them refer to this test's locals, so they are cleared by their
  // common prefix before those locals go away.
  TMBSeamRegistry::Clear("TMBControllerUIGlobalUI.");
}

// The bistro menu's upgrade button reaches the hub by name, and never asks for an upgrade: the bistro is
// a utility, which stands at its last level.
TEST_F(IngredientDetour, TheBistrosUpgradeButtonNeverAsksForAnUpgrade) {
  struct Upgrades : TMBSubscriber {
    int asked = 0;
    void On(TMBFurnitureBase*) { ++asked; }
  } upgrades;
  router_->evt_UpgradeRequested.Register({&upgrades, &Upgrades::On});
  SceneObject* menu = Under(&hub->GlobalPanel()->object(), "BistroMenu", {0, 0, 0});
  menu->SetActive(false);
  hub->GlobalPanel()->bistroPanel = menu->AddComponent<TMBKilnUINavigation>();
  SceneObject* o = rt_->CreateObject("Bistro");
  auto* bistro = o->AddComponent<TMBFurnitureUtility>();
  bistro->property = std::make_shared<TMBFurnitureProperty>();
  bistro->property->type = FURNITURE_TYPE_UTILITY;
  // Together with the utility type, this id makes the touch below open the bistro panel.
  bistro->property->id = C::kBistroId;
  router_->evt_FurnitureTouched.Fire(bistro);
  // Asserted first, so that the count of zero below is about a bistro whose menu is really open.
  ASSERT_EQ(hub->GlobalPanel()->ActivePanel(), hub->GlobalPanel()->bistroPanel.get());
  hub->object().SendMessage("OnClickUpgradeBistro");
  EXPECT_EQ(upgrades.asked, 0);
  // The subscriber is a local of this test, so it is taken off the router, with the same object
  // and method pair, before it goes out of scope.
  router_->evt_UpgradeRequested.UnRegister({&upgrades, &Upgrades::On});
}

}  // namespace
}  // namespace tmb::hud_test
