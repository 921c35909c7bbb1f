// The menus over the bistro, a desire piece and a seed in the running client, as the player opens
// them: a touch on the object opens its menu over it (a touch while another menu is open only closes
// that one), each menu shows its own buttons and information, and the seed menu's water button
// waters a full-grown seed and closes the menu.

#include <string>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/object_menus.h"
#include "world/furniture/seeds.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kBistro = 631, kFoodBowl = 602, kFirstSeed = 2101;

TMBUINewGlobalPanel* MenuHost() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  return hub ? hub->GlobalPanel() : nullptr;
}

// The menu of kind M while it is the one shown and its opening has ended.
template <class M>
M* ShownMenu() {
  TMBUINewGlobalPanel* p = MenuHost();
  TMBKilnUINavigation* active = p ? p->ActivePanel() : nullptr;
  M* menu = active ? active->GetComponent<M>() : nullptr;
  return menu && active->transform().local_scale().x == 1 ? menu : nullptr;
}

bool NoMenuShown() {
  TMBUINewGlobalPanel* p = MenuHost();
  return p && !p->ActivePanel();
}

// The text of the HUD graphic on `o`'s child `name`, "" when there is none or it is hidden.
std::string ShownText(engine::SceneObject* o, const char* name) {
  if (!o || !o->active_in_hierarchy()) return "";
  for (engine::SceneObject* c : o->children())
    if (c->name() == name)
      if (auto* g = c->GetComponent<TMBKilnUIHudGraphic>()) return g->Text();
  return "";
}

// The buttons a menu shows, by their labels.
std::vector<std::string> ButtonLabels(TMBUIBaseMenu* menu) {
  std::vector<std::string> out;
  for (const auto& b : menu->buttons)
    if (b && b->active_self()) out.push_back(ShownText(b.get(), "ButtonLabel"));
  return out;
}

TMBFurnitureBase* Piece(int64_t guid, FurnitureType type) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? fc->GetFurniture(guid, type) : nullptr;
}

// A touch on the piece's touch box where nothing stands in front of it.
bool TouchPiece(TMBFurnitureBase* f) {
  engine::BoxCollider* box = f ? f->deployCollider() : nullptr;
  if (!box) return false;
  const engine::Vector3 c = box->transform().TransformPoint(box->center());
  return TouchDownOn(2, {&box->object()}, c, {{0, 0, 0}, {-0.3f, 0.2f, 0}, {0.3f, 0.2f, 0}, {0, 0.4f, 0}});
}

bool LiftFinger(int) {
  TouchUp(2);
  return true;
}

TEST_F(RunningClient, TheBistroDesireAndSeedMenusOpenOverWhatIsTouchedAndTheSeedIsWatered) {
  RunningDriver run;
  TestClock clock;
  TMBFurnitureBase* bistro = nullptr;
  TMBFurnitureBase* bowl = nullptr;
  TMBSeed* seed = nullptr;
  int downAt = -1;
  std::vector<std::string> bistroButtons, desireButtons;
  std::string bistroTitle, desireTitle, waterCaption;
  bool bistroOverIt = false, bowlOverIt = false, seedOverIt = false, closedByTouch = false;
  bool seedFirstTouchClosed = false, seedMenuHasNoPanel = false, watered = false, closedByWater = false;

  run.Add("the bistro on screen", [&](int) {
    bistro = Piece(kBistro, FURNITURE_TYPE_UTILITY);
    bowl = Piece(kFoodBowl, FURNITURE_TYPE_DESIRE);
    return bistro && bowl && MenuHost() && !HouseSwitching();
  });
  run.Add("a tap on the bistro until its menu shows", [&](int frame) {
    return TapUntil(
        run, frame, downAt, [&] { return LookAt(bistro->object(), 1) && TouchPiece(bistro); },
        !NoMenuShown());
  });
  run.Add("the bistro's menu", [&](int) {
    auto* menu = ShownMenu<TMBUIBistroMenu>();
    if (!menu) return false;
    bistroOverIt = menu->TargetObject.get() == bistro->object_ptr();
    bistroButtons = ButtonLabels(menu);
    bistroTitle = ShownText(menu->infoPanel.get(), "TitleLabel");
    LookAt(bowl->object(), 1);
    return true;
  });
  run.Add("a touch on the food bowl", [&](int frame) { return run.Since(frame) > 2 && TouchPiece(bowl); });
  run.Add("release", LiftFinger);
  run.Add("the open menu only closes", [&](int frame) {
    if (!NoMenuShown() || run.Since(frame) < 10) return false;
    closedByTouch = NoMenuShown();
    return true;
  });
  run.Add("the food bowl again", [&](int) { return TouchPiece(bowl); });
  run.Add("release", LiftFinger);
  run.Add("the desire menu", [&](int) {
    auto* menu = ShownMenu<TMBUIDesireMenu>();
    if (!menu) return false;
    bowlOverIt = menu->TargetObject.get() == bowl->object_ptr();
    desireButtons = ButtonLabels(menu);
    desireTitle = ShownText(menu->infoPanel.get(), "TitleLabel");
    return true;
  });
  run.Add("the first seed on screen", [&](int) {
    seed = TMBControllerSeed::FindSeed(kFirstSeed);
    if (!seed) return false;
    LookAt(seed->object());
    return true;
  });
  run.Add("a touch on the seed", [&](int frame) {
    // The camera may still be on its way to the piece whose menu is open: the player scrolls back.
    if (run.Since(frame) > 2 && TouchDownOnColliders(2, seed->object())) return true;
    LookAt(seed->object());
    return false;
  });
  run.Add("release", LiftFinger);
  run.Add("the desire menu only closes", [&](int frame) {
    if (!NoMenuShown() || run.Since(frame) < 10) return false;
    seedFirstTouchClosed = NoMenuShown();
    return true;
  });
  run.Add("the seed again", [&](int) { return TouchDownOnColliders(2, seed->object()); });
  run.Add("release", LiftFinger);
  run.Add("the seed menu with its water button", [&](int) {
    auto* menu = ShownMenu<TMBUISeedMenu>();
    if (!menu || !menu->waterButton()) return false;
    seedOverIt = menu->TargetObject.get() == seed->object_ptr();
    seedMenuHasNoPanel = !menu->infoPanel && ButtonLabels(menu).empty();
    waterCaption = ShownText(menu->waterButton(), "Caption");
    return true;
  });
  run.Add("both clocks move on five minutes", [&](int) {
    clock.Advance(*peers_, 300);
    return true;
  });
  run.Add("the seed is full grown", [&](int) { return seed->ShownLevel() == TMBSeed::MAX_SEED_LEVEL; });
  run.Add("the water button", [&](int) {
    auto* menu = ShownMenu<TMBUISeedMenu>();
    return menu && PressButton(menu->waterButton());
  });
  run.Add("the seed comes forward and the menu closes", [&](int) {
    if (!NoMenuShown()) return false;
    closedByWater = true;
    watered = seed->transform().position().z == 20;
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(bistroOverIt);
  EXPECT_EQ(bistroButtons, (std::vector<std::string>{"메뉴판"})) << "the own bistro offers its menu list";
  EXPECT_EQ(bistroTitle, "비스트로");
  EXPECT_TRUE(closedByTouch);
  EXPECT_TRUE(bowlOverIt);
  EXPECT_TRUE(desireButtons.empty());
  EXPECT_EQ(desireTitle, "밥그릇") << "the piece's name";
  EXPECT_TRUE(seedFirstTouchClosed);
  EXPECT_TRUE(seedOverIt);
  EXPECT_TRUE(seedMenuHasNoPanel);
  EXPECT_EQ(waterCaption, "물주기");
  EXPECT_TRUE(watered) << "a full-grown seed comes forward when watered";
  EXPECT_TRUE(closedByWater);
}

}  // namespace
}  // namespace tmb::app::testing
