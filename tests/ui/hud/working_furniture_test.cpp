// Touches that the HUD hub turns into a cat's menu and the appliance menu's backdrop: a touch on a
// piece of furniture a cat works at goes to that piece's own cat (two pieces of one kind, two cats), a
// cat whose looks are not on yet shows no menu, and the backdrop takes every touch but those on the
// information panel's close and shortcut buttons. A cat's panel shows the experience left unwrapped, and a
// cool time, its price and what an order brings held to 32 bits.

#include <limits>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/world_links.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "tests/support/tables.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/appliance_menu.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house_install.h"
#include "world/state_house.h"

namespace tmb {
void InstallPlayerStateSeams();
}

namespace tmb::hud_test {
namespace {

using engine::SceneObject;
namespace ui = engine::ui;

struct CatTouches : TMBSubscriber {
  std::vector<TMBCatAI*> cats;
  void On(TMBCatAI* cat) { cats.push_back(cat); }
};

// What a menu's controller is given, as the hub hands it over by name.
struct ParamLog : engine::ComponentOf<ParamLog> {
  std::string name;
  int calls = 0;
  ParamLog() { AnswerMessage("SetParam", &ParamLog::OnCat); }
  std::string TypeName() const override { return name; }
  void OnCat(TMBCatAI*) { ++calls; }
};

class WorkingFurniture : public HudTest {
 protected:
  void SetUp() override {
    InstallPlayerStateSeams();
    HudTest::SetUp();
    InstallStateWorldLinks();
    controllers_ = rt_->CreateObject("Controller");
    controllers_->SetActive(false);
    hub_ = controllers_->AddComponent<TMBControllerUIGlobalUI>();
    catMenu_ = controllers_->AddComponent<ParamLog>();
    catMenu_->name = "TMBControllerUICatMenu";
    hub_->catController = catMenu_;
    SceneObject* panelObject = Under(root_, "MyPanel", {0, 0, 0});
    panel_ = panelObject->AddComponent<TMBUINewGlobalPanel>();
    panel_->normalPanel = Under(panelObject, "Status", {0, 0, 0})->AddComponent<TMBKilnUINavigation>();
    SceneObject* cats = Under(panelObject, "CatMenu", {0, 0, 0});
    cats->SetActive(false);
    panel_->catPanel = cats->AddComponent<TMBKilnUINavigation>();
    panel_->applicanePanel = TMBUIApplianceMenu::Build(panelObject, controllers_);
    hub_->MyPanel = panel_;
    hub_->FriendPanel = panel_;
    controllers_->SetActive(true);
    Frame();
    router_->evt_CatTouched.Register({&touches_, &CatTouches::On});
  }
  void TearDown() override {
    router_->evt_CatTouched.UnRegister({&touches_, &CatTouches::On});
    HudTest::TearDown();
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
  }
  TMBFurnitureBase* Appliance(int64_t fguid) {
    auto* f = rt_->CreateObject("Easel" + std::to_string(fguid))->AddComponent<TMBFurnitureBase>();
    f->property = std::make_shared<TMBFurnitureProperty>();
    f->property->fguid = fguid;
    f->property->id = 3000003;
    f->property->type = FURNITURE_TYPE_APPLIANCE;
    return f;
  }
  TMBCatAI* CatAt(TMBFurnitureBase* f) {
    SceneObject* o = rt_->CreateObject("Cat");
    auto* cat = o->AddComponent<TMBCatAI>();
    cat->property = std::make_shared<TMBCatProperty>();
    cat->isAnimationLoaded = true;
    if (f) cat->SetWorkingFurniture(f);
    TMBGameContextBinder::instance()->catContainer()->AddMyCat(o);
    return cat;
  }

  SceneObject* controllers_ = nullptr;
  TMBControllerUIGlobalUI* hub_ = nullptr;
  ParamLog* catMenu_ = nullptr;
  TMBUINewGlobalPanel* panel_ = nullptr;
  CatTouches touches_;
};

TEST_F(WorkingFurniture, ATouchOnAPieceACatWorksAtGoesToThatPiecesCat) {
  TMBFurnitureBase* first = Appliance(606);
  TMBFurnitureBase* second = Appliance(608);
  TMBCatAI* atFirst = CatAt(first);
  TMBCatAI* atSecond = CatAt(second);
  router_->evt_FurnitureTouched.Fire(second);
  ASSERT_EQ(touches_.cats, std::vector<TMBCatAI*>{atSecond})
      << "the cat of this very piece, not the first of its kind";
  router_->evt_FurnitureTouched.Fire(first);
  EXPECT_EQ(touches_.cats.back(), atFirst);
  EXPECT_EQ(hub_->SelectedFurniture(), nullptr) << "a working piece is not selected";
  EXPECT_EQ(panel_->ActivePanel(), nullptr) << "its own menu does not open";
  // The cats' looks are not on yet: neither shows its menu.
  EXPECT_EQ(catMenu_->calls, 0);
  // A piece no cat works at opens its own menu.
  first->isWorking = false;
  router_->evt_FurnitureTouched.Fire(first);
  EXPECT_EQ(touches_.cats.size(), 2u);
  EXPECT_EQ(panel_->ActivePanel(), panel_->applicanePanel.get());
}

TEST_F(WorkingFurniture, ACatWithoutItsLooksShowsNoMenu) {
  TMBCatAI* cat = CatAt(nullptr);
  router_->evt_CatTouched.Fire(cat);
  EXPECT_EQ(catMenu_->calls, 0);
  EXPECT_EQ(panel_->ActivePanel(), nullptr);
  // With a view whose texture and accessories are still loading, no menu either.
  cat->catView = Under(&cat->object(), "View", {0, 0, 0})->AddComponent<TMBCatView>();
  router_->evt_CatTouched.Fire(cat);
  EXPECT_EQ(catMenu_->calls, 0);
  EXPECT_EQ(panel_->ActivePanel(), nullptr);
}

TEST_F(WorkingFurniture, TheAppliancesBackdropLetsThePanelsButtonsThrough) {
  TMBFurnitureBase* easel = Appliance(606);
  router_->evt_FurnitureTouched.Fire(easel);
  TMBKilnUINavigation* menuNav = panel_->applicanePanel.get();
  ASSERT_EQ(panel_->ActivePanel(), menuNav);
  for (int i = 0; i < 5; ++i) Frame();
  auto* menu = menuNav->GetComponent<TMBUIApplianceMenu>();
  TMBUIApplianceInfoPanel* info = menu->applianceInfoPanel.get();
  ASSERT_NE(info, nullptr);
  SceneObject* backdropSource = menuNav->ControlSource("BackgourndTouch");
  ASSERT_NE(backdropSource, nullptr);
  TMBKilnUINavigation::Control* backdrop = menuNav->FindControl(backdropSource);
  ASSERT_TRUE(backdrop && backdrop->hitArea);
  auto* filter = backdrop->hitArea->object().GetComponent<TMBUIApplianceBackdropRaycast>();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->menu.get(), menu);
  auto centre = [](TMBKilnUINavigation::Control* c) {
    engine::Vector3 corners[4];
    c->hitArea->GetWorldCorners(corners);
    return engine::Vector2{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  };
  TMBKilnUINavigation::Control* close = info->navigation->FindControl(info->close.get());
  TMBKilnUINavigation::Control* shortcut = info->navigation->FindControl(info->shortcut.get());
  ASSERT_TRUE(close && shortcut);
  EXPECT_FALSE(filter->IsRaycastLocationValid(centre(close), nullptr)) << "through to the close button";
  EXPECT_TRUE(filter->IsRaycastLocationValid({5, 5}, nullptr)) << "the backdrop itself";
  // The shortcut goes nowhere without a hobby cat: not interactable, the backdrop keeps its place.
  info->navigation->SetInteractable(info->shortcut.get(), false);
  EXPECT_FALSE(TMBUIApplianceBackdropRaycast::Contains(shortcut->button.get(), centre(shortcut), nullptr));
  EXPECT_TRUE(filter->IsRaycastLocationValid(centre(shortcut), nullptr));
  info->navigation->SetInteractable(info->shortcut.get(), true);
  EXPECT_FALSE(filter->IsRaycastLocationValid(centre(shortcut), nullptr));
  // A touch on the backdrop closes the menu as a touch on the sky does.
  backdrop->button->Press();
  Frame();
  EXPECT_EQ(panel_->ActivePanel(), nullptr);
  // A panel that has gone away lets the backdrop take everything.
  info->object().SetActive(false);
  EXPECT_TRUE(filter->IsRaycastLocationValid(centre(close), nullptr));
}

// The experience a cat's panel says is left is the table's need against the server's experience, in 64
// bits: an experience at either end of 32 bits shows no wrapped figure.
TEST_F(WorkingFurniture, TheCatsPanelShowsTheExperienceLeftUnwrapped) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
  TMBLocalization::SetTable({{"CatHobbyRemainExp", "{0} left"}});
  TMBUICatInfoPanel* panel = TMBUICatInfoPanel::Build(root_);
  TMBCatAI* cat = CatAt(nullptr);
  cat->property->catId = 1;  // 20 to its second level
  cat->property->SetLevel(1);
  const struct {
    int32_t exp, left;
  } cases[] = {{5, 15}, {30, 0}, {least, most}, {least + 20, most}, {most, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exp);
    cat->property->SetExp(c.exp);
    panel->SetCat(cat);
    EXPECT_EQ(TMBUICatInfoPanel::Shown(panel->expLabel), std::to_string(c.left) + " left");
  }
}

// A working cat's panel prices finishing now and shows its time left from the server's end of the cool
// time: one further off than 32 bits of seconds shows held to them, never a wrapped figure.
TEST_F(WorkingFurniture, TheCatsPanelHoldsAFarCoolTimeTo32Bits) {
  constexpr double kNow = 1.7e9;
  TMBClock::SetSystemTimeSource([] { return kNow; });
  testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
  TMBLocalization::SetTable({{"CatHobbyRemainTime", "left"},
                             {"RemainTimeOverDayWithHour", "{0}d {1}h"},
                             {"RemainTimeOverHour", "{0}h"}});
  TMBUICatInfoPanel* panel = TMBUICatInfoPanel::Build(root_);
  TMBCatAI* cat = CatAt(nullptr);
  cat->property->catId = 1;
  cat->property->SetLevel(1);
  const TMBCatMetaData* kind = cat->property->CatData();
  ASSERT_NE(kind, nullptr);
  // Its appliance stands in the house, so the panel counts the cool time down.
  auto appliance = std::make_shared<TMBFurnitureProperty>();
  appliance->fguid = 606;
  appliance->id = kind->hobbyAppliance;
  appliance->type = FURNITURE_TYPE_APPLIANCE;
  appliance->map = TMBMap(1, 1);
  TMBGameContextBinder::instance()->furnitureContainer()->AddFurnitureProperty(appliance);
  const struct {
    double end;
    const char* price;
    const char* left;
  } cases[] = {{kNow + 3600, "7", "left 1h"},
               {kNow + 1e12, "1670000027", "left 24855d 3h"},
               {kNow + 1e13, "2147483647", "left 24855d 3h"},
               {kNow + 1e300, "2147483647", "left 24855d 3h"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    cat->property->orderId = 1;
    cat->property->SetCoolTimeEnd(c.end);
    panel->SetCat(cat);
    Frame();
    ASSERT_TRUE(panel->CoolTimeShown());
    EXPECT_EQ(TMBUICatInfoPanel::Shown(panel->cashLabel), c.price);
    EXPECT_EQ(TMBUICatInfoPanel::Shown(panel->coolTimeLabel), c.left);
  }
  TMBClock::SetSystemTimeSource(nullptr);
}

// What a running order brings is the table's, grown by the cats' skills and the order's booster item:
// a booster past what 32 bits carry shows the most they do, never a figure converted out of range.
TEST_F(WorkingFurniture, TheCatsPanelHoldsAnOrdersRewardTo32Bits) {
  TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  testing::LoadSampleTables({&tables.itemMetaData(), &tables.catHobbyMetaData()});
  auto* booster = const_cast<TMBSpecialItemMetaData*>(tables.itemMetaData().GetSpecialItemData(11000001));
  ASSERT_NE(booster, nullptr);
  const float sample = booster->value;
  TMBUICatInfoPanel* panel = TMBUICatInfoPanel::Build(root_);
  TMBCatAI* cat = CatAt(nullptr);
  cat->property->catId = 1;
  cat->property->SetLevel(1);
  cat->property->orderId = 101;  // 10 cat experience, 50 money, 5 experience
  cat->property->orderBuffItemId = 11000001;
  const struct {
    float value;
    const char* catExp;
  } cases[] = {{10, "11"}, {1e20f, "2,147,483,647"}, {3e38f, "2,147,483,647"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    booster->value = c.value;
    panel->SetCat(cat);
    EXPECT_EQ(panel->rewardCatExpLabel->Text(), c.catExp);
    EXPECT_EQ(panel->rewardMoneyLabel->Text(), "50");
  }
  booster->value = sample;
}

}  // namespace
}  // namespace tmb::hud_test
