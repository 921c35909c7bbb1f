// A full-screen window of the running client, opened as the player opens it: the bottom menu's unfold
// button, then its lucky-cat button, both through their hit areas; the window shows in its frame with
// its title and close buttons above the world, blocks the world's input, and its footer button closes
// it again.

#include <chrono>
#include <string>

#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/app/support/running_client.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb::app::testing {
namespace {

// Drives the client through a per-frame callback: returning true keeps the run going and false
// ends it. A step counter carries the sequence from tapping the menu open, to tapping the window's
// button, to reading and closing the window, to waiting for the world to come back. What is seen
// on the way is kept in locals that outlive the callback, and the expectations judge them after
// the run.
TEST_F(RunningClient, TheLuckyCatButtonOpensItsFullScreenWindowInTheFrame) {
  std::string title, closeCaption;
  // Each flag starts at the value its expectation rejects, so a step that is not reached fails the
  // test; statusBehind below therefore starts true.
  bool headerClose = false, blocked = false, worldHidden = false, onTop = false;
  bool closed = false, worldBack = false, unblocked = false;
  // The status bar over the house: shown before, hidden behind the window, shown again after.
  bool statusBefore = false, statusBehind = true, statusAfter = false;
  TMBKilnUINavigation* status = nullptr;
  TMBUIGlobalMenu* menu = nullptr;
  // Nothing here clears this reference, so its turning false in the last step shows that the
  // window object itself is gone.
  engine::ObjectRef<engine::SceneObject> window;
  int step = 0, unblockedAt = -1;
  StepBudget budget(30 * kFramesASecond);
  // Climbs from the tapped object to its navigation and presses the button registered there; false
  // means a link was missing, and the callers end the run on it.
  auto tap = [](engine::SceneObject* source) {
    auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>() : nullptr;
    auto* control = nav ? nav->FindControl(source) : nullptr;
    if (!control || !control->button) return false;
    control->button->Press();
    return true;
  };
  // Gives 0 without a runtime or camera too, so a zero mask proves a hidden world only if the mask
  // was nonzero before.
  auto worldMask = [] {
    engine::Runtime* rt = engine::Runtime::Current();
    engine::Camera* c = rt ? engine::Camera::Main(*rt) : nullptr;
    return c ? c->culling_mask() : 0u;
  };
  uint32_t maskBefore = 0;
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    if (frame == 0) {
      menu = rt->FindObjectOfType<TMBUIGlobalMenu>();
      maskBefore = worldMask();
      if (auto* hub = rt->FindObjectOfType<TMBControllerUIGlobalUI>(); hub && hub->GlobalPanel())
        status = hub->GlobalPanel()->normalPanel.get();
      // Later steps use both pointers unchecked, so the run ends here if either is missing.
      return menu && windows;
    }
    if (budget.Expired(frame)) return false;
    switch (step) {
      case 0:
        // The hit areas take touches from the frame after the last modal block.
        if (TMBKilnUI::BlocksZuroveInput() || frame < 3) {
          unblockedAt = -1;
          return true;
        }
        // Say the block lifts at frame 40: that frame is only noted, and the tap comes at 41. A
        // block returning in between resets the mark and the wait starts over.
        if (unblockedAt < 0) unblockedAt = frame;
        if (frame == unblockedAt) return true;
        statusBefore = status && status->Visible();
        if (!tap(TMBUIBinder::instance()->myBottomExpandButton.get())) return false;
        ++step;
        return true;
      case 1:
        // The button is tapped only once the menu has finished unfolding.
        if (!menu->expanded() || menu->animating()) return true;
        if (!tap(TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::LuckyCat)->object_ptr()))
          return false;
        ++step;
        return true;
      case 2: {
        engine::SceneObject* active = windows->ActiveWindow();
        auto* w = active ? active->GetComponent<TMBKilnUIFullScreenWindow>() : nullptr;
        // The window can be active before it has a frame, so keep polling.
        if (!w || !w->Frame()) return true;
        window = active;
        title = w->Frame()->title->text();
        headerClose = w->Frame()->headerClose->object().active_in_hierarchy();
        if (w->FooterClose())
          closeCaption = w->FooterClose()->object().GetComponentInChildren<engine::ui::Text>(true)->text();
        onTop = w->Overlay()->is_active_and_enabled() && w->Overlay()->sorting_order() >= 100;
        blocked = TMBKilnUI::BlocksZuroveInput();
        worldHidden = worldMask() == 0 && maskBefore != 0;
        statusBehind = status && status->Visible();
        if (!w->FooterClose()) return false;
        // Pressed last, because everything above must be read while the window is still open.
        w->FooterClose()->Press();
        ++step;
        return true;
      }
      default:
        // All four are taken afresh each frame until they hold together; if the budget runs out
        // first, the last values show which one lagged.
        closed = !window && !windows->ActiveWindow();
        worldBack = worldMask() == maskBefore;
        unblocked = !TMBKilnUI::BlocksZuroveInput();
        statusAfter = status && status->Visible();
        return !(closed && worldBack && unblocked && statusAfter);
    }
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(title, "행운상자");
  EXPECT_EQ(closeCaption, "닫기");
  EXPECT_TRUE(headerClose);
  EXPECT_TRUE(onTop);
  EXPECT_TRUE(blocked);
  EXPECT_TRUE(worldHidden);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(worldBack);
  EXPECT_TRUE(unblocked);
  EXPECT_TRUE(statusBefore);
  EXPECT_FALSE(statusBehind);
  EXPECT_TRUE(statusAfter);
}

}  // namespace
}  // namespace tmb::app::testing
