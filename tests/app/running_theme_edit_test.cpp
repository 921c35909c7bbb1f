// A room theme from the edit mode's bar, through the running client against the loopback server: the
// theme main tab starts theme editing, the spare roof's card pulled up becomes a model that follows the
// finger, the room under it tries the theme on, and the save sends that room's worn piles, which the
// server then holds.

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "protocol/messages.tmb.h"
#include "tests/app/running_client.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/kiln_ui.h"
#include "world/house_state.h"
#include "world/tree.h"

namespace tmb::app::testing {
namespace {

// The spare roof goes by two numbers: the item id is what the card and the room report, the pile
// is what the save request and the server's room entry carry.
constexpr int32_t kSpareRoof = 7000003;
constexpr int64_t kSparePile = 706;

// Looks up the control that the navigation above `source` holds for it and presses its button
// directly, without a touch. False means nothing was pressed, so a step can return this result as
// it is and be tried again on the next frame.
bool ThemeTap(engine::SceneObject* source) {
  auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>(true) : nullptr;
  auto* control = nav ? nav->FindControl(source) : nullptr;
  if (!control || !control->button || !control->hitArea || !control->hitArea->object().active_in_hierarchy())
    return false;
  control->button->Press();
  return true;
}

TMBUIDeploymentInventory* ThemeBar() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* o = ui ? ui->deploymentInvenList.get() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIDeploymentInventory>() : nullptr;
}

// Rows that are inactive or hold no item are passed over, so a card returned here has a rectangle
// on screen from which a drag can start. Null also covers a bar or layer that is not up yet.
TMBUIDeploymentInventoryListItem* ThemeCard(int32_t itemId) {
  TMBUIDeploymentInventory* bar = ThemeBar();
  TMBUIDeploymentInventoryList* list = bar ? bar->list.get() : nullptr;
  if (!list || !list->LayerShown()) return nullptr;
  for (const auto& r : list->rows())
    if (TMBUIDeploymentInventoryListItem* card = r.get();
        card && card->object().active_in_hierarchy() && card->item() && card->item()->itemId == itemId)
      return card;
  return nullptr;
}

// The room is looked up afresh on each call, so no step keeps a pointer from an earlier frame. The
// drag and the steps after it use the result unchecked: they rely on the card step having found
// room 2.
TMBTreeRoom* Room(int32_t number) {
  TMBTree* tree = house::CurrentTree();
  return tree ? tree->GetRoom(number) : nullptr;
}

TEST_F(RunningClient, ARoomThemeFromTheBarIsTriedOnARoomAndSaved) {
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;
  };
  std::vector<Step> steps;
  size_t at = 0;
  // stepFrame is the frame on which the previous step finished, so `frame - stepFrame` counts the
  // frames spent in the current one. unblockedAt is -1 until input has been seen free of a modal
  // block.
  int stepFrame = 0, unblockedAt = -1, dragFrames = 0;
  std::chrono::steady_clock::time_point deadline;
  std::string failed;
  engine::Vector2 pressAt, roofAt;
  bool themeEditing = false, triedOn = false;
  int32_t roofAfterDrop = 0, roofAfterSave = 0;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };

  steps.push_back({"unfold the bottom menu",
                   [&](int) { return ThemeTap(TMBUIBinder::instance()->myBottomExpandButton.get()); }});
  // The button is pressed once the menu has finished unfolding and two frames have passed: after a
  // step that ended on frame 100, the earliest press is on frame 102.
  steps.push_back({"the edit button", [&](int frame) {
                     auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
                     if (!menu || !menu->expanded() || menu->animating() || frame - stepFrame < 2)
                       return false;
                     return ThemeTap(
                         TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Deployment)->object_ptr());
                   }});
  steps.push_back({"the theme tab", [&](int frame) {
                     if (!flags()->IsDeploymentMode || !ThemeBar() || frame - stepFrame < 3) return false;
                     return ThemeTap(ThemeBar()->TabTheme->object_ptr());
                   }});
  // Takes both ends of the drag, the roof's screen point and the card's centre, before the finger
  // goes down. The touch begun here stays down until the release step, so the move and end calls
  // must use the same finger number, 6.
  steps.push_back({"theme editing lists the spare roof", [&](int frame) {
                     TMBUIDeploymentInventoryListItem* card = ThemeCard(kSpareRoof);
                     engine::SceneObject* roof =
                         Room(2) ? Room(2)->GetThemePartGameObject(ROOMTheme_PARTTYPE_ROOF) : nullptr;
                     engine::Camera* cam = engine::Camera::Main();
                     if (!card || !roof || !cam || frame - stepFrame < 3) return false;
                     themeEditing = flags()->IsEditThemeMode;
                     const engine::Vector3 s = cam->WorldToScreenPoint(roof->transform().position());
                     roofAt = {s.x, s.y};
                     engine::Vector3 corners[4];
                     engine::ui::RectTransform::Of(card->object())->GetWorldCorners(corners);
                     // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (100,
                     // 40) and (180, 120) give (140, 80).
                     pressAt = {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
                     engine::Input::TouchBegin(6, pressAt);
                     dragFrames = 0;
                     return true;
                   }});
  steps.push_back({"the card is pulled up and the theme carried over room 2's roof", [&](int) {
                     ++dragFrames;
                     const engine::Vector2 up{pressAt.x, pressAt.y + 90};
                     engine::Vector2 p;
                     // The path has two legs: six frames straight up by 90 pixels, 15 a frame,
                     // then twenty frames towards the roof. Frame 16 is halfway along the second
                     // leg (10 / 20), and from frame 26 the clamp keeps the finger on the roof
                     // point. Release needs at least 34 frames, so the finger rests there for a
                     // while first.
                     if (dragFrames <= 6) {
                       p = pressAt + (up - pressAt) * (static_cast<float>(dragFrames) / 6);
                     } else {
                       const float t = std::min(1.0f, static_cast<float>(dragFrames - 6) / 20);
                       p = up + (roofAt - up) * t;
                     }
                     engine::Input::TouchMove(6, p);
                     // Stays true once set, so it records that the theme was tried on at some
                     // point of the drag.
                     if (Room(2)->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF) == kSpareRoof) triedOn = true;
                     // Released once the roof shows the theme, as a player would: under a slow machine the
                     // model may still be catching up with the finger when the frames run out.
                     return dragFrames >= 34 &&
                            Room(2)->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF) == kSpareRoof;
                   }});
  steps.push_back({"release over the roof", [&](int) {
                     engine::Input::TouchEnd(6);
                     return true;
                   }});
  // The roof is read a few frames after the release, so a theme that lasted only as long as the
  // touch would show up here as the old roof.
  steps.push_back({"the roof stays on", [&](int frame) {
                     if (frame - stepFrame < 3) return false;
                     roofAfterDrop = Room(2)->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF);
                     return true;
                   }});
  steps.push_back({"save", [&](int) { return ThemeTap(ThemeBar()->saveButton.get()); }});
  // Waits for the client to leave edit mode and finish updating, then for the theme request to
  // appear in the server's log. `house` keeps the last state parsed, which the checks after the
  // run read.
  steps.push_back({"the server holds the room's new roof", [&](int) {
                     if (flags()->IsDeploymentMode || flags()->IsUpdatingMap) return false;
                     house = nlohmann::json::parse(peers_->GameHouse());
                     bool sent = false;
                     for (const auto& r : house["received"])
                       sent = sent || r["id"] == msgid::M_ReqUpdateRoomtheme;
                     if (!sent) return false;
                     roofAfterSave = Room(2)->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF);
                     return true;
                   }});

  const RoadReport report = Run([&](int frame) {
    if (frame == 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // Modal blocks are waited out before the first step only. A block seen on frame 9 and gone on
    // frame 10 sets unblockedAt to 10, and the first step runs on frame 11.
    if (at == 0 && (TMBKilnUI::BlocksZuroveInput() || frame < 3)) {
      unblockedAt = -1;
      return true;
    }
    if (unblockedAt < 0) {
      unblockedAt = frame;
      return true;
    }
    if (at >= steps.size()) return false;
    // The limit is wall-clock time and starts again with each finished step, so a slow machine
    // gets 40 seconds per step. The name kept in `failed` tells which step ran out.
    if (std::chrono::steady_clock::now() > deadline) {
      failed = steps[at].name;
      return false;
    }
    // One step at most finishes per frame; the next one first runs on the following frame, when
    // `frame - stepFrame` is 1.
    if (steps[at].run(frame)) {
      ++at;
      stepFrame = frame;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    }
    return true;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(themeEditing);
  EXPECT_TRUE(triedOn) << "the room tried the theme on while the model passed over it";
  EXPECT_EQ(roofAfterDrop, kSpareRoof);
  EXPECT_EQ(roofAfterSave, kSpareRoof);
  nlohmann::json sent;
  // If several theme requests came in, the last one is kept; with none, `sent` stays null and the
  // comparison fails.
  for (const auto& r : house["received"])
    if (r["id"] == msgid::M_ReqUpdateRoomtheme) sent = r["entries"];
  // Room 2 (802) wore piles 714, 715, 716: the roof is now the spare pile, wall and floor unchanged.
  EXPECT_EQ(sent, nlohmann::json::parse("[[802, 706], [802, 715], [802, 716]]")) << house.dump();
  // Room 2 is the second element, index 1, so the size must hold before it is read.
  ASSERT_GE(house["rooms"].size(), 2u);
  EXPECT_EQ(house["rooms"][1]["roof"], kSparePile);
}

}  // namespace
}  // namespace tmb::app::testing
