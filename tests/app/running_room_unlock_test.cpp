// Unlocking the house's next room through the running client against the loopback server, as the
// player does it: a tap on the lock over the topmost room opens the unlock window with what the room
// asks and costs, the coin button sends the request, the server charges the room's price, and the
// unlock show opens the room under its popup event, after which the next locked room stands above.

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/rewards/popup_event.h"
#include "protocol/messages.tmb.h"
#include "tests/app/running_client.h"
#include "ui/windows/kiln_ui.h"
#include "ui/windows/modal_window_controller.h"
#include "ui/windows/unlock_room_window.h"
#include "world/house_state.h"
#include "world/room_unlock.h"
#include "world/tree.h"

namespace tmb::app::testing {
namespace {

TMBTreeRoom* UnlockRoomAt(int32_t number) {
  TMBTree* tree = house::CurrentTree();
  return tree ? tree->GetRoom(number) : nullptr;
}

// Null when the tree, the room, its Lock child or the unlock component on that child is absent.
// The steps use it both to wait for a lock and to see that one has gone.
engine::SceneObject* LockOf(int32_t number) {
  TMBTreeRoom* room = UnlockRoomAt(number);
  engine::SceneObject* lock = room ? room->object().FindChild("Lock") : nullptr;
  return lock && lock->GetComponent<TMBControllerUnLock>() ? lock : nullptr;
}

TMBUIWindowUnlockRoom* UnlockWindow() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* w = m ? m->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBUIWindowUnlockRoom>() : nullptr;
}

std::string UnlockLabelText(const engine::ObjectRef<engine::ui::Text>& t) {
  return t ? t->text() : std::string();
}

TEST_F(RunningClient, TheNextRoomIsUnlockedFromItsLockPaidAtItsPriceAndOpenedByItsShow) {
  // run is called once a frame until it returns true, so what a step does before returning false
  // is repeated on the next frame.
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;
  };
  std::vector<Step> steps;
  size_t at = 0;
  int stepFrame = 0, unblockedAt = -1;
  std::chrono::steady_clock::time_point deadline;
  std::string failed, lastHit;
  int32_t moneyBefore = 0, moneyAfter = 0, roomsBefore = 0, roomsAfter = 0, ecoPoints = 0, level = 0;
  std::string levelShown, ecoShown, priceShown, gemPriceShown;
  bool buttonsOn = false, showUnderPopup = false, roomFiveOpen = false, nextLockStands = false;
  // No real count is negative, so -1 in a failure shows that the window was never read.
  int32_t rewardsShown = -1;
  int64_t openedRguid = 0;
  nlohmann::json house;
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };

  steps.push_back({"the lock over room 5 is brought on screen", [&](int) {
                     engine::SceneObject* lock = LockOf(5);
                     if (!lock) return false;
                     // The balance and room count are taken before the purchase, as the checks at
                     // the end compare against them.
                     moneyBefore = user()->Money();
                     ecoPoints = user()->EcoPoint();
                     level = user()->Level();
                     roomsBefore = house::CurrentTree()->roomCount();
                     // The player scrolls up to the top of the tree.
                     engine::Camera* main = engine::Camera::Main();
                     // The position is copied and written back with x and y changed; z stays, so
                     // the camera keeps its depth in front of the tree.
                     engine::Vector3 p = main->transform().position();
                     p.x = lock->transform().position().x;
                     p.y = lock->transform().position().y;
                     main->transform().set_position(p);
                     return true;
                   }});
  steps.push_back({"a tap on the lock", [&](int frame) {
                     engine::SceneObject* lock = LockOf(5);
                     // stepFrame is the frame on which the previous step finished. If the camera
                     // moved on frame 10, frame 11 is passed over and the first ray goes out on
                     // frame 12.
                     if (!lock || frame - stepFrame < 2) return false;
                     engine::Runtime* rt = engine::Runtime::Current();
                     engine::Camera* main = engine::Camera::Main(*rt);
                     // Where the lock itself takes the touch: the player taps the part of it in view.
                     for (float dy : {0.0f, 0.5f, 0.8f, -0.5f})
                       for (float dx : {0.0f, -0.6f, 0.6f}) {
                         // Up to twelve points are tried, row by row: the lock's own position,
                         // then 0.6 to the left and right of it, then the same three at 0.5 above,
                         // 0.8 above and 0.5 below.
                         const engine::Vector3 s = main->WorldToScreenPoint(lock->transform().position() +
                                                                            engine::Vector3(dx, dy, 0));
                         engine::RaycastHit hit;
                         const bool any = engine::Physics::Raycast(*rt, main->ScreenPointToRay(s), &hit, 2000,
                                                                   main->culling_mask());
                         // Overwritten by each probe, so after a timeout the failure message names
                         // what the last ray met.
                         lastHit = any && hit.object() ? hit.object()->name() : "nothing";
                         // Something else in front of the lock takes the touch at this point, so
                         // the next point is tried.
                         if (!any || !hit.object() || !hit.object()->transform().IsChildOf(lock->transform()))
                           continue;
                         // The touch id has to match the TouchEnd of the next step, which runs a
                         // frame later and so completes the tap.
                         engine::Input::TouchBegin(7, {s.x, s.y});
                         return true;
                       }
                     // No point reached the lock on this frame; the whole grid is tried again on
                     // the next one until the deadline.
                     return false;
                   }});
  steps.push_back({"release", [&](int) {
                     engine::Input::TouchEnd(7);
                     return true;
                   }});
  steps.push_back({"the window shows what the room asks and pays with coins", [&](int frame) {
                     TMBUIWindowUnlockRoom* w = UnlockWindow();
                     if (!w || !w->moneyButton || frame - stepFrame < 3) return false;
                     levelShown = UnlockLabelText(w->levelLabel);
                     ecoShown = UnlockLabelText(w->ecoLabel);
                     priceShown = UnlockLabelText(w->moneyCostLabel);
                     gemPriceShown = UnlockLabelText(w->gemCostLabel);
                     rewardsShown = w->ShownRewardCount();
                     buttonsOn =
                         w->moneyButton->interactable() && w->gemButton && w->gemButton->interactable();
                     // Pressed after every label and button state has been read, since the press
                     // starts the purchase and the window need not outlast it.
                     w->moneyButton->Press();
                     return true;
                   }});
  steps.push_back({"the unlock show runs under its popup event", [&](int) {
                     TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
                     if (!queue || queue->GetCurrentEventType() != TMBPopupEvent_Type::UnlockRoom)
                       return false;
                     engine::SceneObject* lock = LockOf(5);
                     // Read once, on the first frame that finds the unlock event current, so the
                     // show must already be running then.
                     showUnderPopup = lock && lock->GetComponent<TMBControllerUnLock>()->ShowRunning();
                     return true;
                   }});
  steps.push_back({"the show ends with room 5 open and the next lock above it", [&](int) {
                     TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
                     if (!queue || queue->GetCurrentEventType() == TMBPopupEvent_Type::UnlockRoom ||
                         LockOf(5))
                       return false;
                     // LockOf(5) is also null when the room itself is missing, so the room is
                     // looked up again and checked before its state is read.
                     TMBTreeRoom* five = UnlockRoomAt(5);
                     roomFiveOpen = five && five->property && !five->property->isLock && !five->locked();
                     openedRguid = five && five->property ? five->property->rguid : 0;
                     roomsAfter = house::CurrentTree()->roomCount();
                     nextLockStands = LockOf(6) != nullptr;
                     moneyAfter = user()->Money();
                     // The server's view is taken on the same frame as the client's balance and
                     // room count, so the two can be compared.
                     house = nlohmann::json::parse(peers_->GameHouse());
                     return true;
                   }});

  const RoadReport report = Run([&](int frame) {
    if (frame == 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // The hit areas take touches from the frame after the last modal block.
    if (at == 0 && (TMBKilnUI::BlocksZuroveInput() || frame < 3)) {
      // Applies before the first step alone; later steps run even while input is blocked. Any new
      // block clears the mark, and the wait for a free frame starts over.
      unblockedAt = -1;
      return true;
    }
    if (unblockedAt < 0) {
      // The first free frame is noted and passed over. If blocking ends on frame 10, the first
      // step runs on frame 11.
      unblockedAt = frame;
      return true;
    }
    if (at >= steps.size()) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      failed = steps[at].name;
      return false;
    }
    if (steps[at].run(frame)) {
      ++at;
      stepFrame = frame;
      // Each finished step gives the next one a fresh 40 seconds, so the limit is per step and not
      // for the whole run. The first step's time counts from frame 0, including the frames spent
      // blocked.
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    }
    return true;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(failed, "") << "stopped waiting at this step; the last touch found " << lastHit;
  // Room 5 of the room table: level 10, 120 decoration points, 2,500 coins or 20 gems, one piece.
  EXPECT_EQ(levelShown, "10");
  EXPECT_EQ(ecoShown, "120");
  EXPECT_EQ(priceShown, "2,500 골드");
  EXPECT_EQ(gemPriceShown, "20 보석");
  EXPECT_EQ(rewardsShown, 1);
  EXPECT_TRUE(buttonsOn) << "level " << level << ", decoration points " << ecoPoints;
  EXPECT_TRUE(showUnderPopup);
  // house is filled by the last step alone, so a run that stopped earlier ends here, before the
  // lookups below index into it.
  ASSERT_FALSE(house.is_null());
  nlohmann::json sent;
  for (const auto& r : house["received"])
    if (r["id"] == msgid::M_ReqUnlockRoom) sent = r["entries"];
  // With no unlock request received, sent stays null and differs from the expected list; with
  // several, the last one is compared.
  EXPECT_EQ(sent, nlohmann::json::parse("[[5, 0]]")) << "room 5, paid with coins";
  EXPECT_EQ(house["money"], moneyBefore - 2500);
  EXPECT_EQ(moneyAfter, moneyBefore - 2500) << "the client holds the server's balance";
  // Asserted because the next check reads index 4, the fifth room, which must carry the id the
  // client saw on the opened room.
  ASSERT_EQ(house["rooms"].size(), 5u) << house.dump();
  EXPECT_EQ(house["rooms"][4]["rguid"], openedRguid);
  EXPECT_TRUE(roomFiveOpen);
  // The client's count includes the locked room on top: opening room 5 leaves its own entry in
  // place and adds one for room 6.
  EXPECT_EQ(roomsAfter, roomsBefore + 1) << "room 6 is the new locked room";
  EXPECT_TRUE(nextLockStands);
}

}  // namespace
}  // namespace tmb::app::testing
