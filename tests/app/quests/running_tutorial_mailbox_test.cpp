// The mailbox tutorial quest in the running client, for a player whose cat has done its hobby: the
// step lifts the mailbox on the tree's top above the shade, wires its collider to report a tap, and
// points at it. Meanwhile the bottom menu is held: a tap on its unfold button through the engine's input
// unfolds nothing and does not move the step, nor does a tap beside the mailbox; a tap on the mailbox
// moves the step on (and opens the mail box, as ever). While the last quest's farewell shows, the
// bottom menu is hidden; once the tutorial ends it unfolds again.

#include <optional>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_mail_box.h"
#include "tests/app/support/running_tutorial.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
#include "world/base/utility_objects.h"

namespace tmb::app::testing {
namespace {

using Tuto = TMBControllerTutorial;
constexpr int32_t kMailQuest = kTutoMailboxQuest;
constexpr int32_t kLastQuest = Tuto::LAST_TUTORIAL_ID;

TMBUIGlobalMenu* BottomMenu() {
  return engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
}

TMBKilnUINavigation* BottomNavigation() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* expand = ui ? ui->myBottomExpandButton.get() : nullptr;
  return expand ? expand->GetComponentInParent<TMBKilnUINavigation>(true) : nullptr;
}

// The hit area the bottom menu lays over its unfold button, while it shows.
engine::SceneObject* ExpandHitArea() {
  TMBKilnUINavigation* nav = BottomNavigation();
  TMBUIBinder* ui = TMBUIBinder::Existing();
  TMBKilnUINavigation::Control* c = nav && ui ? nav->FindControl(ui->myBottomExpandButton.get()) : nullptr;
  engine::SceneObject* hit = c && c->hitArea ? &c->hitArea->object() : nullptr;
  return hit && hit->active_in_hierarchy() ? hit : nullptr;
}

bool BottomMenuShown() {
  TMBKilnUINavigation* nav = BottomNavigation();
  return nav && nav->Visible() && ExpandHitArea();
}

TEST_F(RunningClient, TheMailboxStepTakesOnlyATapOnTheMailboxAndTheBottomMenuWaitsForTheTutorialsEnd) {
  // The cat's hobby is done; the mailbox's quest and the last one are not.
  ASSERT_TRUE(peers_->ForgetGameQuest(kMailQuest));
  ASSERT_TRUE(peers_->ForgetGameQuest(kLastQuest));
  RunningDriver run;
  // The log listens from the first frame: the step begins as the house opens.
  run.waitForInput = false;
  run.onTimeout = [] {
    TMBUIGlobalMenu* menu = BottomMenu();
    return TutoState() + "; menu shown " + std::to_string(BottomMenuShown()) + " unfolded " +
           std::to_string(menu && menu->expanded()) + "; mail box open " +
           std::to_string(OpenMailBoxWindow() != nullptr);
  };
  TutoStepLog log;
  engine::SceneObject* mailbox = nullptr;
  bool lifted = false, relayed = false;
  std::optional<float> pointerOff;
  run.Add("the mailbox step begins", [&](int) {
    log.Listen();
    if (!TutoAtStep(kMailQuest, 0)) return false;
    mailbox = TutoMailBox();
    if (!mailbox) return false;
    lifted = mailbox->layer() == engine::LayerMask::NameToLayer("UITutorial");
    for (engine::BoxCollider* box : mailbox->GetComponentsInChildren<engine::BoxCollider>())
      relayed |= box->enabled() && box->object().GetComponent<TMBUITutorialButtonEventSender>() != nullptr;
    return true;
  });
  InterfaceTap unfold{.finger = 5};
  bool heldShown = false;
  int tappedAt = -1;
  run.Add("a tap on the bottom menu's unfold button unfolds nothing", [&](int frame) {
    if (tappedAt < 0) {
      heldShown = BottomMenuShown();
      if (unfold.On(ExpandHitArea())) tappedAt = run.Since(frame);
      return false;
    }
    return run.Since(frame) > tappedAt + 30;
  });
  bool unfoldedWhileHeld = true, movedByMenuTap = true;
  run.Add("the step stays", [&](int) {
    TMBUIGlobalMenu* menu = BottomMenu();
    unfoldedWhileHeld = !menu || menu->expanded() || menu->animating();
    movedByMenuTap = !TutoAtStep(kMailQuest, 0);
    return true;
  });
  int missedAt = -1;
  bool movedByMiss = true;
  run.Add("a tap beside the mailbox does nothing", [&](int frame) {
    const int now = run.Since(frame);
    if (missedAt < 0) {
      LookAt(*mailbox);
      TutoTapAt(6, 0.1f, 0.15f);
      missedAt = now;
      return false;
    }
    if (now == missedAt + 2) TouchUp(6);
    if (now < missedAt + 30) return false;
    movedByMiss = !TutoAtStep(kMailQuest, 0);
    pointerOff = TutoPointerOff(*mailbox);
    return true;
  });
  AddMailboxTutorialQuest(run);
  run.Add("the last quest begins", [&](int) { return TutoAtStep(kLastQuest, 0); });
  bool hiddenOnFarewell = false;
  run.Add("the bottom menu is hidden on the farewell", [&](int) {
    hiddenOnFarewell = !BottomMenuShown() && Tuto::ShouldHideBottomMenus();
    return true;
  });
  run.Add("a touch on the farewell ends the tutorial",
          [&](int frame) { return TutoTapUntil(run, frame, !Tuto::instance() && log.finished > 0); });
  run.Add("the bottom menu unfolds again", [&](int) {
    TMBUIGlobalMenu* menu = BottomMenu();
    if (menu && menu->expanded()) return true;
    if (!unfold.down && !BottomMenuShown()) return false;
    unfold.On(ExpandHitArea());
    return false;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(lifted) << "the mailbox stands above the shade on the tutorial's input layer";
  EXPECT_TRUE(relayed) << "the mailbox's collider reports its tap";
  EXPECT_TRUE(heldShown) << "the bottom menu shows during the mailbox step, held";
  EXPECT_FALSE(unfoldedWhileHeld);
  EXPECT_FALSE(movedByMenuTap);
  EXPECT_FALSE(movedByMiss);
  EXPECT_TRUE(hiddenOnFarewell);
  ASSERT_TRUE(pointerOff.has_value()) << "the pointer shows on the mailbox's step";
  EXPECT_LT(*pointerOff, 40.0f) << "the pointer stands where the player sees the mailbox";
  // The mailbox step began once and moved on once; the server took up and completed each quest once.
  EXPECT_EQ(log.StepsOf(kMailQuest), (std::vector<int32_t>{0, 1}));
  for (int32_t quest : {kMailQuest, kLastQuest}) {
    const auto [qguid, done] = TutoServerQuest(*peers_, quest);
    EXPECT_TRUE(done) << quest;
    EXPECT_EQ(TutoStarts(*peers_, quest), 1u) << quest;
    EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u) << quest;
  }
}

}  // namespace
}  // namespace tmb::app::testing
