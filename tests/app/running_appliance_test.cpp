// The appliance's menu in the running client: a touch on the cat tower opens the information panel
// under it, naming the tower and the cat whose hobby uses it; the panel's close button closes it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "tests/app/running_client.h"
#include "ui/hud/appliance_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/kiln_ui.h"
#include "world/furniture_base.h"
#include "world/house_state.h"

namespace tmb::app::testing {
namespace {

// Runs a small state machine from the frame callback: aim and touch, release, read the panel and
// press its close button, then wait until no panel is active. The step number moves on only when a
// stage has done its work, and otherwise the same stage runs again on the next frame. Texts and
// flags are copied into locals while the panel is open and checked after the run.
constexpr int64_t kCatTower = 601;

// Null when the hub, its global panel or an active panel is missing; the last stage takes null as
// "closed".
TMBKilnUINavigation* ActiveMenu() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  return hub && hub->GlobalPanel() ? hub->GlobalPanel()->ActivePanel() : nullptr;
}

TEST_F(RunningClient, ATouchedApplianceShowsItsNameAndItsHobbyCat) {
  std::string title, cat;
  bool shortcutOn = false, closed = false;
  int step = 0, stepFrame = 0;
  std::chrono::steady_clock::time_point deadline;
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (frame == 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // One limit of 40 seconds covers the whole run, not a single stage. A timeout is not reported
    // by itself but shows in the checks, as closed stays false.
    if (std::chrono::steady_clock::now() > deadline) return false;
    // While a modal window blocks input no stage runs, so a touch is not wasted on it.
    if (TMBKilnUI::BlocksZuroveInput() || frame < 3) return true;
    TMBGlobalFurnitureContainer* fc = house::Furnitures();
    TMBFurnitureBase* tower = fc ? fc->GetFurniture(kCatTower, FURNITURE_TYPE_APPLIANCE) : nullptr;
    if (!tower) return true;
    engine::Camera* main = engine::Camera::Main(*rt);
    switch (step) {
      case 0: {  // brought to the middle of the screen, then tapped where nothing stands before it
        engine::Vector3 p = main->transform().position();
        p.x = tower->transform().position().x;
        p.y = tower->transform().position().y + 1;
        main->transform().set_position(p);
        engine::BoxCollider* box = tower->deployCollider();
        const engine::Vector3 c =
            box->transform().TransformPoint(box->center()) + engine::Vector3(0, 0.3f, 0);
        const engine::Vector3 s = main->WorldToScreenPoint(c);
        engine::RaycastHit hit;
        // The touch is sent only if the first object hit is the tower itself. Otherwise the stage
        // repeats, camera placement included.
        if (!engine::Physics::Raycast(*rt, main->ScreenPointToRay(s), &hit, 2000, main->culling_mask()) ||
            hit.object() != &box->object())
          return true;
        engine::Input::TouchBegin(4, {s.x, s.y});
        ++step, stepFrame = frame;
        return true;
      }
      case 1:
        // Lifts finger 4, begun in the stage before; begin and end fall on different frames.
        engine::Input::TouchEnd(4);
        ++step, stepFrame = frame;
        return true;
      case 2: {  // the panel has read the tower's rows
        TMBKilnUINavigation* active = ActiveMenu();
        auto* menu = active ? active->GetComponent<TMBUIApplianceMenu>() : nullptr;
        TMBUIApplianceInfoPanel* panel = menu ? menu->applianceInfoPanel.get() : nullptr;
        // A dirty panel has not taken in its data yet, so its labels could be empty or out of
        // date.
        if (!panel || panel->dirty || frame - stepFrame < 3) return true;
        title = panel->titleLabel->Text();
        cat = panel->catName->Text();
        auto* control = panel->navigation->FindControl(panel->shortcut.get());
        // Read before the close button is pressed, while the panel is still the active one.
        shortcutOn = control && !control->disabled;
        auto* close = panel->navigation->FindControl(panel->close.get());
        if (!close || !close->button) return true;
        close->button->Press();
        ++step, stepFrame = frame;
        return true;
      }
      default:
        closed = ActiveMenu() == nullptr;
        // Returning false ends the run as soon as the panel is gone.
        return !closed;
    }
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(title, "캣타워");
  EXPECT_EQ(cat, "나비") << "the first cat of the collection whose hobby uses the tower";
  EXPECT_TRUE(shortcutOn);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace tmb::app::testing
