// The placement menu of an owned piece through the running client against the loopback server: in
// the edit mode a tap on a decoration the shop sells shows its menu with move, to-inventory and
// place-another; the to-inventory button puts it away, and the save tells the server exactly that.

#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "protocol/furniture.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_edit_bar.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/deployment_menus.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

// Queues steps on a RunningDriver whose Frame is the once-a-frame call given to Run: a step that
// returns false is asked again on a later frame, one that returns true gives way to the next. The
// steps store what they see in locals captured by reference, and the expectations read those after
// Run returns. Order matters: the tap needs the edit mode open and the room in view, the menu
// comes after the finger is lifted, and the save comes after the piece has gone into the
// inventory.
constexpr int64_t kPlacedDecoration = 623;  // 5000007 in room 2, sold in the shop
constexpr int32_t kPlacedDecorationId = 5000007;

// Looked up anew by each step that needs it, so no pointer to the piece is kept from one frame to
// another; null means "not yet" to the callers.
TMBFurnitureBase* PlacedPiece() {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? fc->GetFurniture(kPlacedDecoration, FURNITURE_TYPE_DECORATION) : nullptr;
}

TEST_F(RunningClient, AnOwnedPiecesPlacementMenuPutsItIntoTheInventoryAndTheSaveSaysSo) {
  RunningDriver run;
  size_t buttonsShown = 0;
  bool inventoryOffered = false, stored = false;
  engine::Vector2 iconSize;
  std::string title;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  // A menu that exists but is hidden counts as null, so the step that waits for it keeps waiting.
  auto menu = []() -> TMBUIDeploymentMenu* {
    auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIDeploymentMenu>();
    return m && m->object().active_in_hierarchy() ? m : nullptr;
  };

  AddEditModeOpening(run);
  run.Add("the decoration's room is brought on screen", [&](int) {
    TMBFurnitureBase* piece = PlacedPiece();
    // The bar is awaited here because the save step uses EditBar() without a null check.
    if (!flags()->IsDeploymentMode || !piece || !EditBar()) return false;
    LookAt(piece->object());
    return true;
  });
  run.Add("a tap on the decoration", [&](int frame) {
    TMBFurnitureBase* piece = PlacedPiece();
    if (!piece || run.Since(frame) < 2) return false;
    // The collider's centre is in its own space and has to be turned into a world position; a
    // piece without a collider is aimed at by its own position.
    engine::BoxCollider* box = piece->deployCollider();
    const engine::Vector3 c =
        box ? box->transform().TransformPoint(box->center()) : piece->transform().position();
    // Where the piece itself takes the touch (a cat may stand in front of part of it).
    return TouchDownOn(8, {&piece->object()}, c,
                       {{0, 0, 0},
                        {-0.3f, 0, 0},
                        {0.3f, 0, 0},
                        {0, 0.2f, 0},
                        {-0.3f, 0.2f, 0},
                        {0.3f, 0.2f, 0},
                        {0, -0.2f, 0},
                        {-0.3f, -0.2f, 0},
                        {0.3f, -0.2f, 0}});
  });
  run.Add("release", [&](int) {
    // The same number as in the touch down, so this ends the touch that began on the piece.
    TouchUp(8);
    return true;
  });
  run.Add("its menu offers move, to the inventory and another; to the inventory", [&](int frame) {
    TMBUIDeploymentMenu* m = menu();
    if (!m || m->dirtyFlag || m->buttons.empty() || run.Since(frame) < 3) return false;
    // The step runs again if the press is not accepted; without the reset a second pass would
    // count 3 buttons as 6.
    buttonsShown = 0;
    for (const auto& b : m->buttons) buttonsShown += b && b->active_self();
    title = m->targetName();
    inventoryOffered = m->inventoryBtnRef.get() != nullptr;
    return PressButton(m->inventoryBtnRef.get());
  });
  run.Add("the decoration is in the inventory", [&](int frame) {
    TMBGlobalFurnitureContainer* fc = house::Furnitures();
    TMBFurniturePropertyPtr r =
        fc ? fc->GetFurnitureProperty(kPlacedDecoration, FURNITURE_TYPE_DECORATION) : nullptr;
    if (!r || !r->map.IsInInven() || run.Since(frame) < 2) return false;
    const TMBInventoryFurniture* f = house::Inventory()->GetFurnitrue(kPlacedDecorationId);
    // Recorded, not waited for: a count of zero lets the step pass and fails the expectation at
    // the end.
    stored = f && f->Cnt() > 0;
    return true;
  });
  run.Add("the bar lists it with its picture", [&](int) {
    TMBUIDeploymentInventoryListItem* card = EditBarCard(kPlacedDecorationId);
    engine::ui::Image* icon = card ? card->icon() : nullptr;
    // The size is read only once the icon is active and has its sprite.
    if (!icon || !icon->sprite() || !icon->object().active_self()) return false;
    iconSize = engine::ui::RectTransform::Of(icon->object())->size_delta();
    return true;
  });
  run.Add("save", [&](int) { return PressButton(EditBar()->saveButton.get()); });
  run.Add("the server hears of it", [&](int) {
    // The save is over only when both flags are down; until the request shows up, each pass
    // replaces the snapshot in house.
    if (flags()->IsDeploymentMode || flags()->IsUpdatingMap) return false;
    house = nlohmann::json::parse(peers_->GameHouse());
    return ReceivedCount(house, msgid::M_ReqUpdateFurniture) > 0;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(buttonsShown, 3u) << "move, to the inventory, another";
  EXPECT_TRUE(inventoryOffered);
  EXPECT_FALSE(title.empty()) << "the panel names the piece";
  EXPECT_TRUE(stored);
  // A 96-pixel furniture picture is drawn at 0.6 of its size, within the card's 104 square.
  EXPECT_NEAR(iconSize.x, 57.6f, 0.01f);
  EXPECT_NEAR(iconSize.y, 57.6f, 0.01f);
  ASSERT_FALSE(house.is_null());
  // One pair of guid and map value: a second moved piece would add a pair and fail the comparison.
  EXPECT_EQ(LastEntries(house, msgid::M_ReqUpdateFurniture), nlohmann::json::parse("[[623, 0]]"))
      << "the piece went to the inventory";
  for (const auto& p : house["pieces"])
    if (p["guid"] == kPlacedDecoration) {
      // The server's own layout must agree with the request, 0 being the map value sent for the
      // inventory.
      EXPECT_EQ(p["map"], 0);
    }
}

}  // namespace
}  // namespace tmb::app::testing
