// Unlocking the house's next room through the running client against the loopback server, as the
// player does it: a tap on the lock over the topmost room opens the unlock window with what the room
// asks and costs, the coin button sends the request, the server charges the room's price, and the
// unlock show opens the room under its popup event, after which the next locked room stands above.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/rewards/popup_event.h"
#include "net/dataupdate.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/unlock_room_window.h"
#include "world/base/touch.h"
#include "world/cats/cat_unlock.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/room_unlock.h"

namespace tmb::app::testing {
namespace {

// The scenario is a queue of steps, each polled with the current frame until its lambda returns
// true. Steps copy what they see into locals of the test body, and the expectations read those
// after the run ends. The helpers look up the room, its lock and the window afresh on each poll
// and give null while one is absent, so a step waits instead of dereferencing nothing. Order
// matters: balance and room count are taken before the tap, the dancers during the show, and the
// server's house after it.
TMBTreeRoom* UnlockRoomAt(int32_t number) {
  TMBTree* tree = house::CurrentTree();
  return tree ? tree->GetRoom(number) : nullptr;
}

// A child named "Lock" counts only if it carries TMBControllerUnLock, so a non-null result lets
// callers use that component unchecked. Null can also mean that the tree or the room is absent.
engine::SceneObject* LockOf(int32_t number) {
  TMBTreeRoom* room = UnlockRoomAt(number);
  engine::SceneObject* lock = room ? room->object().FindChild("Lock") : nullptr;
  return lock && lock->GetComponent<TMBControllerUnLock>() ? lock : nullptr;
}

// The component lookup filters by window type: while some other window is active the result is
// null and the waiting step tries again.
TMBUIWindowUnlockRoom* UnlockWindow() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* w = m ? m->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBUIWindowUnlockRoom>() : nullptr;
}

// Copied by value because the cats themselves are gone by the time the expectations run.
struct UnlockDancer {
  engine::Vector3 at;
  bool normalDance, oddDance;
};

// An unset label reads as an empty string, so it fails the text comparison instead of being
// dereferenced.
std::string UnlockLabelText(const engine::ObjectRef<engine::ui::Text>& t) {
  return t ? t->text() : std::string();
}

TEST_F(RunningClient, TheNextRoomIsUnlockedFromItsLockPaidAtItsPriceAndOpenedByItsShow) {
  RunningDriver run;
  int32_t moneyBefore = 0, moneyAfter = 0, roomsBefore = 0, roomsAfter = 0, ecoPoints = 0, level = 0;
  std::string levelShown, ecoShown, priceShown, gemPriceShown;
  bool buttonsOn = false, showUnderPopup = false, roomFiveOpen = false, nextLockStands = false;
  // Starts at a value the final check rejects, so a step that never ran cannot pass as one reward
  // shown.
  int32_t rewardsShown = -1;
  int64_t openedRguid = 0;
  std::vector<UnlockDancer> dancers;
  std::vector<engine::Vector3> dancePoints;
  // Any non-zero start works here: the test expects 0, which must come from a real count.
  size_t dancersLeft = 99;
  nlohmann::json house;
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };

  run.Add("the lock over room 5 is brought on screen", [&](int) {
    engine::SceneObject* lock = LockOf(5);
    if (!lock) return false;
    moneyBefore = user()->Money();
    ecoPoints = user()->EcoPoint();
    level = user()->Level();
    roomsBefore = house::CurrentTree()->roomCount();
    // The player scrolls up to the top of the tree.
    LookAt(*lock);
    return true;
  });
  run.Add("a tap on the lock", [&](int frame) {
    engine::SceneObject* lock = LockOf(5);
    // The lock is looked up again rather than kept from the previous step, and the first polls are
    // let pass after the view has moved.
    if (!lock || run.Since(frame) < 2) return false;
    // Where the lock itself takes the touch: the player taps the part of it in view.
    return TouchDownOn(7, {lock}, lock->transform().position(),
                       {{0, 0, 0},
                        {-0.6f, 0, 0},
                        {0.6f, 0, 0},
                        {0, 0.5f, 0},
                        {-0.6f, 0.5f, 0},
                        {0.6f, 0.5f, 0},
                        {0, 0.8f, 0},
                        {-0.6f, 0.8f, 0},
                        {0.6f, 0.8f, 0},
                        {0, -0.5f, 0},
                        {-0.6f, -0.5f, 0},
                        {0.6f, -0.5f, 0}});
  });
  run.Add("release", [&](int) {
    // The id must match the touch begun in the previous step, or that finger stays down.
    TouchUp(7);
    return true;
  });
  run.Add("the window shows what the room asks and pays with coins", [&](int frame) {
    TMBUIWindowUnlockRoom* w = UnlockWindow();
    if (!w || !w->moneyButton || run.Since(frame) < 3) return false;
    levelShown = UnlockLabelText(w->levelLabel);
    ecoShown = UnlockLabelText(w->ecoLabel);
    priceShown = UnlockLabelText(w->moneyCostLabel);
    gemPriceShown = UnlockLabelText(w->gemCostLabel);
    rewardsShown = w->ShownRewardCount();
    // Only moneyButton was checked above, so gemButton gets its own null test; a missing one gives
    // false.
    buttonsOn = w->moneyButton->interactable() && w->gemButton && w->gemButton->interactable();
    // Pressed last, after the labels and button states are read, because the press sets the unlock
    // going.
    w->moneyButton->Press();
    return true;
  });
  run.Add("the unlock show runs under its popup event", [&](int) {
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    if (!queue || queue->GetCurrentEventType() != TMBPopupEvent_Type::UnlockRoom) return false;
    engine::SceneObject* lock = LockOf(5);
    // Recorded once, on the first poll that finds the event current, and not waited for: a show
    // that is not running then fails its expectation instead of timing the step out.
    showUnderPopup = lock && lock->GetComponent<TMBControllerUnLock>()->ShowRunning();
    return true;
  });
  run.Add("five cats dance in the opened room", [&](int) {
    const auto cats = engine::Runtime::Current()->FindObjectsOfType<TMBCatUnLock>();
    TMBTreeRoom* five = UnlockRoomAt(5);
    auto* points = five ? dynamic_cast<TMBWayPoints*>(five->wayPoints) : nullptr;
    if (cats.size() != 5 || !points) return false;
    // The dance begins once every cat has been led out of its parking place.
    for (TMBCatUnLock* c : cats)
      if (c->transform().position().y < -100) return false;
    for (TMBCatUnLock* c : cats) {
      auto* a = c->GetComponent<engine::Animation>();
      // Both clips are recorded for each cat, so the tally can tell one dance from both or
      // neither.
      dancers.push_back(
          {c->transform().position(), a && a->IsPlaying("A_Dance03"), a && a->IsPlaying("A_Dance02")});
    }
    // Visits points 1, 3, 5, 7 and 9, one for each of the five cats.
    for (int32_t i = 1; i <= 9; i += 2)
      dancePoints.push_back(points->GetPoint(i) + engine::Vector3(-0.2f, 0, 0));
    return true;
  });
  run.Add("the show ends with room 5 open and the next lock above it", [&](int) {
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    // The popup event must have moved on and the lock be gone; either alone leaves the step
    // waiting.
    if (!queue || queue->GetCurrentEventType() == TMBPopupEvent_Type::UnlockRoom || LockOf(5)) return false;
    TMBTreeRoom* five = UnlockRoomAt(5);
    roomFiveOpen = five && five->property && !five->property->isLock && !five->locked();
    openedRguid = five && five->property ? five->property->rguid : 0;
    roomsAfter = house::CurrentTree()->roomCount();
    nextLockStands = LockOf(6) != nullptr;
    moneyAfter = user()->Money();
    dancersLeft = engine::Runtime::Current()->FindObjectsOfType<TMBCatUnLock>().size();
    // Filled only in this last step, so a null house afterwards means the sequence never got this
    // far.
    house = nlohmann::json::parse(peers_->GameHouse());
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // Room 5 of the room table: level 10, 120 decoration points, 2,500 coins or 20 gems, one piece.
  EXPECT_EQ(levelShown, "10");
  EXPECT_EQ(ecoShown, "120");
  EXPECT_EQ(priceShown, "2,500 골드");
  EXPECT_EQ(gemPriceShown, "20 보석");
  EXPECT_EQ(rewardsShown, 1);
  EXPECT_TRUE(buttonsOn) << "level " << level << ", decoration points " << ecoPoints;
  EXPECT_TRUE(showUnderPopup);
  ASSERT_FALSE(house.is_null());
  EXPECT_EQ(LastEntries(house, msgid::M_ReqUnlockRoom), nlohmann::json::parse("[[5, 0]]"))
      << "room 5, paid with coins";
  EXPECT_EQ(house["money"], moneyBefore - 2500);
  EXPECT_EQ(moneyAfter, moneyBefore - 2500) << "the client holds the server's balance";
  // Must hold before the next line indexes entry 4, which is room 5 counted from zero.
  ASSERT_EQ(house["rooms"].size(), 5u) << house.dump();
  EXPECT_EQ(house["rooms"][4]["rguid"], openedRguid);
  EXPECT_TRUE(roomFiveOpen);
  // The client's count includes the locked room on top, so it grows by one although the server
  // lists only the five opened rooms.
  EXPECT_EQ(roomsAfter, roomsBefore + 1) << "room 6 is the new locked room";
  EXPECT_TRUE(nextLockStands);
  // The celebration: one cat on each odd way point of the new room, four of one dance, one of the other.
  ASSERT_EQ(dancers.size(), 5u);
  int normal = 0, odd = 0;
  for (const engine::Vector3& p : dancePoints) {
    int standing = 0;
    // Adds 1 for each dancer within 0.001 units, since the squared distance is compared with 1e-6.
    // Exactly one per point rules out two cats sharing a spot.
    for (const UnlockDancer& d : dancers) standing += (d.at - p).SqrMagnitude() < 1e-6f;
    EXPECT_EQ(standing, 1) << "one dancer at (" << p.x << ", " << p.y << ", " << p.z << ")";
  }
  for (const UnlockDancer& d : dancers) {
    // A cat playing both clips or neither adds to neither sum, so the totals of 4 and 1 also prove
    // that each cat plays exactly one.
    normal += d.normalDance && !d.oddDance;
    odd += d.oddDance && !d.normalDance;
  }
  EXPECT_EQ(normal, 4);
  EXPECT_EQ(odd, 1);
  EXPECT_EQ(dancersLeft, 0u) << "every dancer has left by the end of the show";
}

}  // namespace
}  // namespace tmb::app::testing
