// The placement menu of an owned piece through the running client against the loopback server: in
// the edit mode a tap on a decoration the shop sells shows its menu with move, to-inventory and
// place-another; the to-inventory button puts it away, and the save tells the server exactly that.

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "protocol/messages.tmb.h"
#include "tests/app/running_client.h"
#include "tests/app/running_edit_bar.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/kiln_ui.h"
#include "world/furniture_base.h"
#include "world/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kPlacedDecoration = 623;  // 5000007 in room 2, sold in the shop
constexpr int32_t kPlacedDecorationId = 5000007;

// Presses a HUD button through the navigation above it, which knows the control belonging to
// `source`. No touch is sent; the control's hit area must still be active, so a hidden button
// gives false and the calling step tries again on the next frame.
bool PlacementTap(engine::SceneObject* source) {
  auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>(true) : nullptr;
  auto* control = nav ? nav->FindControl(source) : nullptr;
  if (!control || !control->button || !control->hitArea || !control->hitArea->object().active_in_hierarchy())
    return false;
  control->button->Press();
  return true;
}

TMBUIDeploymentInventory* PlacementBar() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* o = ui ? ui->deploymentInvenList.get() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIDeploymentInventory>() : nullptr;
}

// Looked up by its guid on each call, so no step keeps a pointer to a piece that may be gone
// later.
TMBFurnitureBase* PlacedPiece() {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? fc->GetFurniture(kPlacedDecoration, FURNITURE_TYPE_DECORATION) : nullptr;
}

TEST_F(RunningClient, AnOwnedPiecesPlacementMenuPutsItIntoTheInventoryAndTheSaveSaysSo) {
  // A step is called once a frame until it gives true; the next one gets its first call on the
  // following frame. A step that gives false may therefore run many times and has to bear
  // repetition.
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;
  };
  std::vector<Step> steps;
  size_t at = 0;
  // `stepFrame` is the frame on which the previous step finished, and the steps measure their
  // short waits from it. An `unblockedAt` of -1 means that input has not been seen free yet.
  int stepFrame = 0, unblockedAt = -1;
  std::chrono::steady_clock::time_point deadline;
  std::string failed, lastHit;
  size_t buttonsShown = 0;
  bool inventoryOffered = false, stored = false;
  engine::Vector2 iconSize;
  std::string title;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto menu = []() -> TMBUIDeploymentMenu* {
    auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIDeploymentMenu>();
    return m && m->object().active_in_hierarchy() ? m : nullptr;
  };

  steps.push_back({"unfold the bottom menu",
                   [&](int) { return PlacementTap(TMBUIBinder::instance()->myBottomExpandButton.get()); }});
  steps.push_back({"the edit button", [&](int frame) {
                     auto* global = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
                     if (!global || !global->expanded() || global->animating() || frame - stepFrame < 2)
                       return false;
                     return PlacementTap(
                         TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Deployment)->object_ptr());
                   }});
  steps.push_back({"the decoration's room is brought on screen", [&](int) {
                     TMBFurnitureBase* piece = PlacedPiece();
                     if (!flags()->IsDeploymentMode || !piece || !PlacementBar()) return false;
                     engine::Camera* main = engine::Camera::Main();
                     // Only x and y follow the piece; z stays as it was, so the camera keeps its
                     // depth.
                     engine::Vector3 p = main->transform().position();
                     p.x = piece->transform().position().x;
                     p.y = piece->transform().position().y;
                     main->transform().set_position(p);
                     return true;
                   }});
  steps.push_back(
      {"a tap on the decoration", [&](int frame) {
         TMBFurnitureBase* piece = PlacedPiece();
         if (!piece || frame - stepFrame < 2) return false;
         engine::Runtime* rt = engine::Runtime::Current();
         engine::Camera* main = engine::Camera::Main(*rt);
         engine::BoxCollider* box = piece->deployCollider();
         // The collider's centre is in its own local space and must be turned into a world point
         // before it is projected. A piece without a collider is aimed at by its position.
         const engine::Vector3 c =
             box ? box->transform().TransformPoint(box->center()) : piece->transform().position();
         // Where the piece itself takes the touch (a cat may stand in front of part of it).
         for (float dy : {0.0f, 0.2f, -0.2f})
           for (float dx : {0.0f, -0.3f, 0.3f}) {
             // Nine points are tried, the centre first: (0, 0), (-0.3, 0), (0.3, 0), then the same
             // three 0.2 higher and 0.2 lower. The offsets are in world units, added before the
             // projection to the screen.
             const engine::Vector3 s = main->WorldToScreenPoint(c + engine::Vector3(dx, dy, 0));
             engine::RaycastHit hit;
             const bool any =
                 engine::Physics::Raycast(*rt, main->ScreenPointToRay(s), &hit, 2000, main->culling_mask());
             // Kept outside the step so that the failure message can name what the last probe met.
             lastHit = any && hit.object() ? hit.object()->name() : "nothing";
             if (!any || !hit.object() || !hit.object()->transform().IsChildOf(piece->transform())) continue;
             engine::Input::TouchBegin(8, {s.x, s.y});
             return true;
           }
         // None of the nine points met the piece on this frame; the step looks again on the next
         // one, when whatever stood in front may have moved.
         return false;
       }});
  steps.push_back({"release", [&](int) {
                     engine::Input::TouchEnd(8);
                     return true;
                   }});
  steps.push_back({"its menu offers move, to the inventory and another; to the inventory", [&](int frame) {
                     TMBUIDeploymentMenu* m = menu();
                     if (!m || m->dirtyFlag || m->buttons.empty() || frame - stepFrame < 3) return false;
                     // Cleared on each call, because the press below can fail and bring the step
                     // round again; without this, three buttons would be counted as six on the
                     // second call.
                     buttonsShown = 0;
                     for (const auto& b : m->buttons) buttonsShown += b && b->active_self();
                     title = m->targetName();
                     inventoryOffered = m->inventoryBtnRef.get() != nullptr;
                     return PlacementTap(m->inventoryBtnRef.get());
                   }});
  steps.push_back({"the decoration is in the inventory", [&](int frame) {
                     TMBGlobalFurnitureContainer* fc = house::Furnitures();
                     TMBFurniturePropertyPtr r =
                         fc ? fc->GetFurnitureProperty(kPlacedDecoration, FURNITURE_TYPE_DECORATION)
                            : nullptr;
                     // The property record is asked, not the placed object, since its map says
                     // whether the piece is in the inventory.
                     if (!r || !r->map.IsInInven() || frame - stepFrame < 2) return false;
                     // The inventory is searched by item id, 5000007, whereas the piece itself
                     // goes by its guid, 623.
                     const TMBInventoryFurniture* f = house::Inventory()->GetFurnitrue(kPlacedDecorationId);
                     stored = f && f->Cnt() > 0;
                     return true;
                   }});
  steps.push_back({"the bar lists it with its picture", [&](int) {
                     TMBUIDeploymentInventoryListItem* card = EditBarCard(kPlacedDecorationId);
                     engine::ui::Image* icon = card ? card->icon() : nullptr;
                     if (!icon || !icon->sprite() || !icon->object().active_self()) return false;
                     iconSize = engine::ui::RectTransform::Of(icon->object())->size_delta();
                     return true;
                   }});
  steps.push_back({"save", [&](int) { return PlacementTap(PlacementBar()->saveButton.get()); }});
  steps.push_back({"the server hears of it", [&](int) {
                     // Both flags must be down before the server's record is read: the edit mode
                     // is left and the map update is over.
                     if (flags()->IsDeploymentMode || flags()->IsUpdatingMap) return false;
                     house = nlohmann::json::parse(peers_->GameHouse());
                     for (const auto& r : house["received"])
                       if (r["id"] == msgid::M_ReqUpdateFurniture) return true;
                     return false;
                   }});

  const RoadReport report = Run([&](int frame) {
    if (frame == 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // The hit areas take touches from the frame after the last modal block.
    if (at == 0 && (TMBKilnUI::BlocksZuroveInput() || frame < 3)) {
      // Before the first step, a new block or an early frame takes the mark back, so the wait for
      // free input starts over.
      unblockedAt = -1;
      return true;
    }
    // The first free frame is only noted. If input is blocked up to frame 9, frame 10 sets the
    // mark and the first step runs on frame 11.
    if (unblockedAt < 0) {
      unblockedAt = frame;
      return true;
    }
    if (at >= steps.size()) return false;
    // The limit is forty seconds of real time, whatever the frame rate, and it is renewed whenever
    // a step finishes, so it bounds one step and not the whole run.
    if (std::chrono::steady_clock::now() > deadline) {
      failed = steps[at].name;
      return false;
    }
    if (steps[at].run(frame)) {
      ++at;
      stepFrame = frame;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    }
    return true;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(failed, "") << "stopped waiting at this step; the last touch found " << lastHit;
  EXPECT_EQ(buttonsShown, 3u) << "move, to the inventory, another";
  EXPECT_TRUE(inventoryOffered);
  EXPECT_FALSE(title.empty()) << "the panel names the piece";
  EXPECT_TRUE(stored);
  // A 96-pixel furniture picture is drawn at 0.6 of its size, within the card's 104 square.
  EXPECT_NEAR(iconSize.x, 57.6f, 0.01f);
  EXPECT_NEAR(iconSize.y, 57.6f, 0.01f);
  // The record stays null if the last step never read it, and the lookups below need a real one.
  ASSERT_FALSE(house.is_null());
  // Each matching request overwrites the one before, so the last one received is compared.
  nlohmann::json sent;
  for (const auto& r : house["received"])
    if (r["id"] == msgid::M_ReqUpdateFurniture) sent = r["entries"];
  // Exactly one entry is expected, guid 623 with map 0; a save that also listed an untouched piece
  // would fail here.
  EXPECT_EQ(sent, nlohmann::json::parse("[[623, 0]]")) << "the piece went to the inventory";
  for (const auto& p : house["pieces"])
    if (p["guid"] == kPlacedDecoration) {
      EXPECT_EQ(p["map"], 0);
    }
}

}  // namespace
}  // namespace tmb::app::testing
