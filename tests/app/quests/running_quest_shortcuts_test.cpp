// The quest shortcuts of the running client, as the player meets them: the first harvest's card (its
// step leads to the carrots, which the player holds, so to the inventory) closes on its shortcut and
// the inventory opens on the products with an indicator over the carrots' card, which the player
// closes again; the daily quest's way to a product's farm focuses the camera on the vegetable patch
// with an indicator over it that follows it and that the player's next touch closes.

#include <cmath>
#include <memory>
#include <string>

#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_view_windows.h"
#include "features/quests/shortcut.h"
#include "features/shops/inventory_window.h"
#include "features/shops/shop_floor.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/house/camera_controller.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace shortcuts_run {

// The quest's id does double duty: written as text it names the icon on the strip, and as a number
// it is matched against the id of the open card.
constexpr int32_t kFirstHarvest = 2000101;
// The patch is found in the house by this id, while the shortcut is given the kind below, so the
// test also checks that the kind leads to this very piece.
constexpr int64_t kCarrotPatch = 612;
constexpr int32_t kCarrotPatchKind = 4000002;
constexpr int32_t kCarrot = 2000003;

// A log that keeps the warnings as well, for what a shortcut that does nothing says.
class KeptLog : public engine::LogSink {
 public:
  explicit KeptLog(std::shared_ptr<engine::LogSink> next) : next_(std::move(next)) {}
  // Each record is kept, but only errors go on to the sink that was there before, so the added
  // warnings stay out of it. That sink may be null.
  void Write(const engine::LogRecord& r) override {
    kept.Write(r);
    if (next_ && r.level >= engine::LogLevel::kError) next_->Write(r);
  }
  engine::MemoryLogSink kept;

 private:
  std::shared_ptr<engine::LogSink> next_;
};

// The steps run in order and write what they see into the locals, which they capture by reference;
// apart from the waiting, nothing is judged until the run has ended and the log is restored.
TEST_F(RunningClient, QuestShortcutsLeadToTheInventoryOrToTheFarm) {
  RunningDriver run(60 * kFramesASecond);
  const std::shared_ptr<engine::LogSink> previous = engine::Log::Sink();
  auto log = std::make_shared<KeptLog>(previous);
  engine::Log::SetSink(log);
  engine::Log::SetLevel(engine::LogLevel::kWarning);
  auto card = [] { return TMBUIQuestViewDescLoader::instance(); };
  bool down = false, cardClosed = false, atCarrots = false, onCarrotsCard = false, focused = false,
       indicatorOnFarm = false, followed = false, closedByTouch = false;
  // 99 stands until the inventory step starts its count from 0, so a run that never gets there
  // cannot pass the check for exactly one.
  size_t indicatorsAfterCard = 99;
  // Held as a reference that turns empty when the indicator goes: the last step takes that as the
  // sign that the touch closed it.
  engine::ObjectRef<TMBUIShortCutIndicator> indicator;
  engine::ObjectRef<engine::SceneObject> patch;
  int pressedAt = -1;
  float startY = 0;

  run.Add("the first harvest's quest runs and its icon opens its card", [&](int frame) {
    TMBQuestContext* c = TMBGlobalBinder::instance()->QuestContext();
    if (!c || !c->IsNowDoing(kFirstHarvest) || !PopupsDone() || TMBKilnUI::BlocksZuroveInput()) return false;
    return run.Since(frame) > 2 && PressStripIcon(std::to_string(kFirstHarvest));
  });
  // The tap is spread over two calls: the first puts finger 8 down and returns false, the next
  // lifts it and ends the step. The card is not checked again before the lift, so the finger comes
  // up whatever the press did to the card.
  run.Add("the player taps the step's shortcut", [&](int frame) {
    TMBUIQuestViewDescLoader* d = card();
    TMBUIQuestViewDescElementLoader* step =
        d && d->Opened() && d->QuestId() == kFirstHarvest ? d->Element(0) : nullptr;
    engine::ui::Button* shortcut = step ? step->ShortcutButton() : nullptr;
    if (!down) {
      if (!shortcut || !shortcut->interactable() || !shortcut->object().active_in_hierarchy()) return false;
      log->kept.Clear();
      engine::Input::TouchBegin(8, ScreenCentre(shortcut->object()));
      down = true;
      return false;
    }
    engine::Input::TouchEnd(8);
    pressedAt = frame;
    return true;
  });
  run.Add("the card closes and the inventory opens at the carrots", [&](int frame) {
    TMBUIQuestViewDescLoader* d = card();
    if (d && d->Opened()) return false;
    // Counted from the frame of the lift: released at frame 100, the inventory is looked at from
    // frame 110 on.
    if (frame - pressedAt < 10) return false;
    cardClosed = true;
    TMBControllerFullScreenWindow* fs = TMBControllerFullScreenWindow::instance();
    engine::SceneObject* w = fs ? fs->ActiveWindow() : nullptr;
    auto* inventory = w && w->active_in_hierarchy() ? w->GetComponent<TMBUIFSWindowInventory>() : nullptr;
    const TMBKilnUIShopFloor::Card* carrots =
        inventory && inventory->Catalog() ? inventory->Catalog()->CardOf(kCarrot) : nullptr;
    // A missing window, catalog or card only means waiting another frame; the tab and the
    // indicators are read once the carrots' card exists.
    if (!carrots) return false;
    atCarrots = inventory->SelectedTabIndex() == 0;
    indicatorsAfterCard = 0;
    for (const auto& i : TMBUIShortCut::instance()->Indicators()) {
      // Entries can be empty, so only live ones count: one live and one empty entry give 1.
      indicatorsAfterCard += i ? 1 : 0;
      if (i && carrots->rect && i->target() == &carrots->rect->object()) onCarrotsCard = true;
    }
    return true;
  });
  // The close is asked for on each frame the inventory is still the active window; the step ends
  // when it no longer is and the popups are done.
  run.Add("the player closes the inventory", [&](int) {
    TMBControllerFullScreenWindow* fs = TMBControllerFullScreenWindow::instance();
    engine::SceneObject* w = fs ? fs->ActiveWindow() : nullptr;
    auto* inventory = w && w->active_in_hierarchy() ? w->GetComponent<TMBUIFSWindowInventory>() : nullptr;
    if (!inventory) return PopupsDone();
    inventory->OnClickClose();
    return false;
  });
  run.Add("the player looks at the top of the house", [&](int) {
    TMBTree* tree = house::CurrentTree();
    TMBTreeRoom* top = tree ? tree->GetTopRoom() : nullptr;
    if (!top) return false;
    LookAt(top->object(), 6);
    // The height to come down from. Starting at the top room makes the later descent show that the
    // shortcut moved the camera, rather than that the patch was in view already.
    startY = engine::Camera::Main()->transform().position().y;
    return true;
  });
  run.Add("the way to the farm of a product focuses the vegetable patch", [&](int) {
    TMBFurnitureBase* farm = house::Furnitures()->GetFurniture(kCarrotPatch, FURNITURE_TYPE_FARM);
    if (!farm) return false;
    patch = &farm->object();
    TMBUIShortCut::instance()->Execute(TMBShortCut::Types::Obj, std::to_string(kCarrotPatchKind));
    // The indicator is looked for right after the call, in the same frame, so the shortcut has to
    // put it up at once and not when the camera arrives. It is matched by the patch object itself.
    for (const auto& i : TMBUIShortCut::instance()->Indicators())
      if (i && i->target() == patch.get()) indicator = i.get();
    indicatorOnFarm = static_cast<bool>(indicator);
    return true;
  });
  run.Add("the camera comes down to the patch with the indicator on it", [&](int) {
    auto* camera = engine::Runtime::Current()->FindObjectOfType<TMBControllerCamera>();
    engine::SceneObject* p = patch.get();
    engine::Camera* main = engine::Camera::Main();
    if (!camera || !p || !indicator || !main || camera->Busy()) return false;
    const engine::Vector3 seen = main->WorldToViewportPoint(p->transform().position());
    // Height decides when to go on, sideways place is only recorded. With a start at 12, the
    // camera must be at 11 or lower and the patch between 5% and 95% of the view's height; a patch
    // then seen at x 0.25 ends the step but leaves focused false.
    if (main->transform().position().y > startY - 1 || seen.y < 0.05f || seen.y > 0.95f) return false;
    focused = seen.x > 0.3f && seen.x < 0.7f;
    // The pointer stands where the main camera shows the patch, on the interface camera's plane.
    if (engine::Camera* ui = indicator->_uiCamera.get()) {
      const engine::Vector3 pointer = ui->WorldToViewportPoint(indicator->transform().position());
      // Both points are shares of their own camera's view, so the two cameras can be compared:
      // 0.500 against 0.505 passes, 0.500 against 0.520 does not. Without an interface camera the
      // flag stays false.
      followed = std::abs(seen.x - pointer.x) < 0.01f && std::abs(seen.y - pointer.y) < 0.01f;
    }
    return true;
  });
  run.Add("the player's next touch closes the indicator", [&](int frame) {
    if (!indicator) {
      closedByTouch = true;
      // The indicator may go while the finger is still down, before the lift at the third frame,
      // so the finger is lifted here too.
      TouchUp(4);
      return true;
    }
    if (run.Since(frame) == 1) TouchDown(4, {320, 200});
    if (run.Since(frame) == 3) TouchUp(4);
    return false;
  });
  run.onTimeout = [&] {
    TMBUIQuestViewDescLoader* d = card();
    auto* camera = engine::Runtime::Current()->FindObjectOfType<TMBControllerCamera>();
    engine::SceneObject* p = patch.get();
    std::string where;
    // A timeout can come before the patch has been found; the positions are then left out of the
    // message.
    if (camera && p) {
      const engine::Vector3 at = camera->transform().position(), to = p->transform().position();
      const engine::Vector3 off = camera->Preset(TMBControllerCamera::FocusTypes::Furniture).Offset();
      where = " camera " + std::to_string(at.x) + "," + std::to_string(at.y) + " patch " +
              std::to_string(to.x) + "," + std::to_string(to.y) + " offset " + std::to_string(off.x) + "," +
              std::to_string(off.y) + (camera->Busy() ? " busy" : "") + " main " +
              std::to_string(engine::Camera::Main()->transform().position().y) + " from " +
              std::to_string(startY) + " seen " +
              std::to_string(engine::Camera::Main()->WorldToViewportPoint(to).y);
    }
    return std::string("card ") + (d ? (d->Opened() ? "open" : "closed") : "none") + ", indicator " +
           (indicator ? "shown" : "none") + where;
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  // Put back before the first ASSERT, which leaves the test on failure and would otherwise leave
  // this test's sink in place for whatever runs next.
  engine::Log::SetSink(previous);
  engine::Log::SetLevel(engine::LogLevel::kError);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  // Past this point every step has run, so a false flag below tells of the client's behaviour and
  // not of a step that was never reached.
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_TRUE(cardClosed);
  EXPECT_TRUE(atCarrots) << "a product is found on the products' tab";
  EXPECT_EQ(indicatorsAfterCard, 1u);
  EXPECT_TRUE(onCarrotsCard) << "the indicator stands over the carrots' card";
  EXPECT_TRUE(indicatorOnFarm);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(followed) << "the indicator stands over the patch";
  EXPECT_TRUE(closedByTouch);
}

}  // namespace shortcuts_run
}  // namespace tmb::app::testing
