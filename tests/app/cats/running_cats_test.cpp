// The house's cats in the running client against the loopback game server: they live (the frames
// move them), and the player taps one and picks another up, drags it to another floor and lets it go,
// all through the engine's input.

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/animation.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "tests/app/support/running_client.h"
#include "world/base/cat_view.h"
#include "world/base/touch.h"
#include "world/cats/cat_input.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

// Listens to the router for the whole test: each handler only counts or notes what arrived, and
// the expectations after the run read the totals. The test registers the handlers by member
// pointer on frame 0, so `finish` has to name the same pairs to take them off.
struct CatSeen : TMBSubscriber {
  int touched = 0, dragged = 0, dropped = 0;
  TMBCatAI* selected = nullptr;
  std::string objects;
  // Builds a log used only in the failure text: a press on an object named Sofa in phase 0 adds
  // "Sofa/0 ", and a press that hit no object adds "nothing/0 ".
  void Object(engine::SceneObject* o, engine::TouchPhase p) {
    objects += (o ? o->name() : std::string("nothing")) + "/" + std::to_string(static_cast<int>(p)) + " ";
  }
  void Touched(TMBCatAI*) { ++touched; }
  void Dragged(TMBCatAI*) { ++dragged; }
  void Dropped(TMBCatAI*) { ++dropped; }
  void Selected(TMBCatAI* c) { selected = c; }
};

// Gives an empty list while the game context or its cat container does not exist yet, so the early
// frames just go on waiting.
std::vector<TMBCatAI*> HouseCats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* c = ctx ? ctx->catContainer() : nullptr;
  return c ? c->Cats() : std::vector<TMBCatAI*>{};
}

engine::Vector3 ScreenOf(engine::Vector3 world) {
  engine::Camera* cam = engine::Camera::Main();
  return cam ? cam->WorldToScreenPoint(world) : engine::Vector3();
}

// Where a press lands on a cat: the middle of its touch box.
engine::Vector3 CatTouchPoint(TMBCatAI* c) {
  // 0.6 times 1.35 is 0.81 units up from the cat's position.
  return c->transform().position() + engine::Vector3(0, 0.6f * 1.35f, 0);
}

// Runs as a state machine called once a frame: `step` says which case runs, returning true asks
// for another frame and returning false ends the run. A case that is not satisfied returns true
// without changing `step`, so it is tried again on the next frame.
TEST_F(RunningClient, TheHousesCatsLiveAndThePlayerTapsAndCarriesThem) {
  CatSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  std::map<TMBCatAI*, engine::Vector3> start;
  bool moved = false, allShown = false;
  enum class Step { Wait, Living, Press, Carry, Release, Landed, Tap, TapUp, Done } step = Step::Wait;
  TMBCatAI* carried = nullptr;
  TMBCatAI* tapped = nullptr;
  TMBTreeRoom* from = nullptr;
  TMBTreeRoom* to = nullptr;
  engine::Vector3 pointer, goal;
  int carryFrames = 0, waitFrames = 0;
  bool dragClip = false, stillCarried = true, onPoint = false;
  TMBTreeRoom* landedIn = nullptr;
  std::string failed;
  StepBudget budget(90 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) {
      // The number is the place in the Step enum, counted from 0: "step 2" means Press never found
      // a cat to lift and a floor to carry it to.
      failed = "ran out of time at step " + std::to_string(static_cast<int>(step));
      return false;
    }
    const std::vector<TMBCatAI*> cats = HouseCats();
    // Registered before any step acts, so no event caused by the test's own touches is missed.
    if (frame == 0) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_CatTouched.Register({&seen, &CatSeen::Touched});
      router->evt_GameObjectTouched.Register({&seen, &CatSeen::Object});
      router->evt_CatDragged.Register({&seen, &CatSeen::Dragged});
      router->evt_CatDragEnded.Register({&seen, &CatSeen::Dropped});
      router->evt_CatSelected.Register({&seen, &CatSeen::Selected});
    }
    auto finish = [&] {
      router->evt_CatTouched.UnRegister({&seen, &CatSeen::Touched});
      router->evt_GameObjectTouched.UnRegister({&seen, &CatSeen::Object});
      router->evt_CatDragged.UnRegister({&seen, &CatSeen::Dragged});
      router->evt_CatDragEnded.UnRegister({&seen, &CatSeen::Dropped});
      router->evt_CatSelected.UnRegister({&seen, &CatSeen::Selected});
      return false;
    };
    switch (step) {
      case Step::Wait: {
        // Every cat shown once its clips, textures and accessories are in.
        allShown = cats.size() == 4;
        for (TMBCatAI* c : cats) allShown = allShown && c->ViewObject() && c->ViewObject()->active_self();
        if (!allShown) return true;
        for (TMBCatAI* c : cats) start[c] = c->transform().position();
        step = Step::Living;
        return true;
      }
      case Step::Living:
        // One cat more than 0.05 units from its noted position is enough. A cat without a noted
        // start is passed over, so it is not measured from a default position.
        for (TMBCatAI* c : cats)
          if (start.count(c) && engine::Vector3::Distance(start[c], c->transform().position()) > 0.05f)
            moved = true;
        if (!moved) return true;
        step = Step::Press;
        return true;
      case Step::Press: {
        // A cat standing still on the screen, and another floor on the screen to carry it to.
        TMBTree* tree = house::CurrentTree();
        engine::Camera* cam = engine::Camera::Main();
        // Keeps both ends of the drag at least 40 pixels inside the view: x = 40 is refused, x =
        // 41 is taken.
        auto onScreen = [](engine::Vector3 p) { return p.x > 40 && p.x < 1040 && p.y > 40 && p.y < 2300; };
        for (TMBCatAI* c : cats) {
          // A cat at work stays at its appliance: it is not picked up.
          if (c->moveDirection != engine::Vector3() || !c->currentRoom.get() || c->targetRoom.get() ||
              c->isSelected || !c->CurrentAction() || c->CurrentAction()->isIgnoreTouch ||
              c->workingPhase == TMBCatAI::WorkingPhase::Working)
            continue;
          // The ray through the press point has to hit this very cat. Furniture or another cat in
          // front would take the touch instead.
          const engine::Vector3 p = ScreenOf(CatTouchPoint(c));
          engine::RaycastHit hit;
          if (!onScreen(p) || !engine::Physics::Raycast(cam->ScreenPointToRay(p), &hit) ||
              hit.object() != c->object_ptr())
            continue;
          for (TMBTreeRoom* r : tree->rooms) {
            // A locked room and the cat's own room give null here, and so does a room whose way
            // points are of another type. All three are skipped.
            auto* wp = r->locked() || r == c->currentRoom.get() ? nullptr
                                                                : dynamic_cast<TMBWayPoints*>(r->wayPoints);
            if (!wp) continue;
            const engine::Vector3 g = ScreenOf(wp->GetPoint(5) + engine::Vector3(0, 0.3f, 0));
            if (!onScreen(g)) continue;
            carried = c;
            from = c->currentRoom.get();
            to = r;
            pointer = p;
            goal = g;
            break;
          }
          if (carried) break;
        }
        // No pair fits on this frame; the cats keep moving, so the search is made again on the
        // next one.
        if (!carried) return true;
        engine::Input::TouchBegin(0, {pointer.x, pointer.y});
        step = Step::Carry;
        return true;
      }
      case Step::Carry: {
        // Twenty frames from the cat to the other floor, aimed anew each frame: the view may scroll on
        // while a cat is carried.
        if (auto* wp = dynamic_cast<TMBWayPoints*>(to->wayPoints))
          goal = ScreenOf(wp->GetPoint(5) + engine::Vector3(0, 0.3f, 0));
        ++carryFrames;
        // The first carry frame gives 0.05, the tenth 0.5, the twentieth and later 1. Frames 21 to
        // 24 therefore hold the finger over the goal before Release lifts it.
        const float t = std::min(1.0f, static_cast<float>(carryFrames) / 20.0f);
        const engine::Vector3 at = pointer + (goal - pointer) * t;
        engine::Input::TouchMove(0, {at.x, at.y});
        // Looked at on each carry frame and kept once seen, since the clip need not be playing on
        // the last one.
        if (carried->isDragging && carried->Anim()->IsPlaying("C_DragAngDrop_In")) dragClip = true;
        if (carryFrames < 24) return true;
        step = Step::Release;
        return true;
      }
      case Step::Release:
        // Checked while the finger is still down, so a press that never became a drag is reported
        // with the objects it touched, not as a bad landing.
        if (!carried->isDragging) {
          failed = "the cat was never picked up; touched: " + seen.objects + " at " +
                   std::to_string(pointer.x) + "," + std::to_string(pointer.y);
          return finish();
        }
        engine::Input::TouchEnd(0);
        step = Step::Landed;
        return true;
      case Step::Landed:
        // Goes on after 2000 frames even without the drop event; the count expected below then
        // fails with the rest of the results still gathered.
        if (seen.dropped == 0 && ++waitFrames < 2000) return true;
        landedIn = carried->currentRoom.get();
        stillCarried = carried->isDragging;
        // Read on the frame the drop is noticed, because the exact comparison holds only until the
        // cat walks off its point. Without a room `onPoint` stays false.
        if (auto* wp = landedIn ? dynamic_cast<TMBWayPoints*>(landedIn->wayPoints) : nullptr)
          onPoint = carried->transform().position() == wp->GetPoint(carried->wayPointIndex);
        step = Step::Tap;
        // Done counts with the same variable, so it has to start from zero again.
        waitFrames = 0;
        return true;
      case Step::Tap: {
        engine::Camera* cam = engine::Camera::Main();
        engine::Vector3 p;
        for (TMBCatAI* c : cats) {
          // The carried cat is left out, so the tap is made on a second cat that stands still and
          // accepts touches.
          if (c == carried || c->moveDirection != engine::Vector3() || !c->CurrentAction() ||
              c->CurrentAction()->isIgnoreTouch || c->targetRoom.get())
            continue;
          p = ScreenOf(CatTouchPoint(c));
          engine::RaycastHit hit;
          if (engine::Physics::Raycast(cam->ScreenPointToRay(p), &hit) && hit.object() == c->object_ptr()) {
            tapped = c;
            break;
          }
        }
        if (!tapped) return true;
        engine::Input::TouchBegin(1, {p.x, p.y});
        step = Step::TapUp;
        return true;
      }
      case Step::TapUp:
        // Lifted one frame after the press with no TouchMove between, which makes it a tap and not
        // a drag.
        engine::Input::TouchEnd(1);
        step = Step::Done;
        return true;
      case Step::Done:
        // Gives the tap event up to 50 frames to arrive, then ends the run either way and leaves
        // the verdict to the expectation.
        if (seen.touched == 0 && ++waitFrames < 50) return true;
        return finish();
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(failed.empty()) << failed;
  EXPECT_TRUE(allShown) << "the four cats of the sample world are shown";
  EXPECT_TRUE(moved) << "the frames move the cats";
  ASSERT_NE(carried, nullptr);
  EXPECT_TRUE(dragClip) << "the lifted cat plays its pick-up clip";
  EXPECT_GT(seen.dragged, 0);
  // One carry has to end in exactly one drop event; a second one would fail here too.
  EXPECT_EQ(seen.dropped, 1);
  EXPECT_EQ(landedIn, to) << "let go over another floor, it lands in that room";
  EXPECT_NE(to, from);
  EXPECT_TRUE(onPoint) << "on one of that room's way points";
  EXPECT_FALSE(stillCarried);
  ASSERT_NE(tapped, nullptr);
  EXPECT_GE(seen.touched, 1) << "a press and release without moving is a tap";
}

}  // namespace
}  // namespace tmb::app::testing
