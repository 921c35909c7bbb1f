// A room theme from the edit mode's bar, through the running client against the loopback server: the
// theme main tab starts theme editing, the spare roof's card pulled up becomes a model that follows the
// finger, the room under it tries the theme on, and the save sends that room's worn piles, which the
// server then holds. A room's floor, selected with a touch, is pressed and carried onto the next room's
// floor, which then wears it while the first wears the other's; the save leaves the server holding the
// swap. The spare roof put on from the inventory's card counts its points in the edit mode's bar.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "features/shops/inventory_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_edit_bar.h"
#include "tests/app/support/running_shops.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "world/base/tables.h"
#include "world/base/theme_drag.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kSpareRoof = 7000003;
constexpr int64_t kSparePile = 706;

TMBTreeRoom* Room(int32_t number) {
  TMBTree* tree = house::CurrentTree();
  return tree ? tree->GetRoom(number) : nullptr;
}

TEST_F(RunningClient, ARoomThemeFromTheBarIsTriedOnARoomAndSaved) {
  RunningDriver run;
  bool themeEditing = false;
  int32_t roofAfterSave = 0;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };

  AddEditModeOpening(run);
  run.Add("the theme tab", [&](int frame) {
    if (!flags()->IsDeploymentMode || !EditBar() || run.Since(frame) < 3) return false;
    return PressButton(EditBar()->TabTheme->object_ptr());
  });
  run.Add("theme editing starts", [&](int) {
    themeEditing = flags()->IsEditThemeMode;
    return themeEditing;
  });
  const std::shared_ptr<RoofDrop> drop = AddRoofThemeDrop(run, kSpareRoof, 2);
  run.Add("save", [&](int) { return PressButton(EditBar()->saveButton.get()); });
  run.Add("the server holds the room's new roof", [&](int) {
    if (flags()->IsDeploymentMode || flags()->IsUpdatingMap) return false;
    house = nlohmann::json::parse(peers_->GameHouse());
    if (ReceivedCount(house, msgid::M_ReqUpdateRoomtheme) == 0) return false;
    roofAfterSave = Room(2)->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF);
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(themeEditing);
  EXPECT_TRUE(drop->triedOn) << "the room tried the theme on while the model passed over it";
  EXPECT_EQ(drop->roofAfterDrop, kSpareRoof);
  EXPECT_EQ(roofAfterSave, kSpareRoof);
  const nlohmann::json sent = LastEntries(house, msgid::M_ReqUpdateRoomtheme);
  // Room 2 (802) wore piles 714, 715, 716: the roof is now the spare pile, wall and floor unchanged.
  EXPECT_EQ(sent, nlohmann::json::parse("[[802, 706], [802, 715], [802, 716]]")) << house.dump();
  ASSERT_GE(house["rooms"].size(), 2u);
  EXPECT_EQ(house["rooms"][1]["roof"], kSparePile);
}

// Where a part of room `number` shows, and the middle of its touch box in the world.
engine::SceneObject* Part(int32_t number, RoomThemePartType part) {
  TMBTreeRoom* r = Room(number);
  return r ? r->GetThemePartGameObject(part) : nullptr;
}

std::optional<engine::Vector3> PartMiddle(int32_t number, RoomThemePartType part) {
  engine::SceneObject* o = Part(number, part);
  auto* box = o ? o->GetComponent<engine::BoxCollider>() : nullptr;
  if (!box) return std::nullopt;
  return box->bounds().center;
}

// The world-object menu on show and the object it stands over, none while none shows.
engine::SceneObject* MenuTarget() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBKilnUINavigation* active = hub && hub->GlobalPanel() ? hub->GlobalPanel()->ActivePanel() : nullptr;
  auto* menu =
      active && active->object().active_in_hierarchy() ? active->GetComponent<TMBUIBaseMenu>() : nullptr;
  return menu ? menu->TargetObject.get() : nullptr;
}

// A point on the screen where a touch meets room `number`'s part itself, nothing of the room's grids in
// front of it: its touch box is searched from the middle out.
std::optional<engine::Vector2> PartOnScreen(int32_t number, RoomThemePartType part) {
  engine::SceneObject* o = Part(number, part);
  auto* box = o ? o->GetComponent<engine::BoxCollider>() : nullptr;
  if (!box) return std::nullopt;
  const engine::Bounds b = box->bounds();
  for (float dy : {0.0f, -0.3f, 0.3f, -0.6f, 0.6f, -0.9f, 0.9f})
    for (float dx : {0.0f, -0.3f, 0.3f, -0.6f, 0.6f, -0.9f, 0.9f})
      if (const auto p =
              ScreenPointOn(b.center + engine::Vector3(b.extents.x * dx, b.extents.y * dy, 0), {o}))
        return p;
  return std::nullopt;
}

// The theme model a drag carries, none while none is carried.
engine::SceneObject* CarriedModel() {
  auto* handler = engine::Runtime::Current()->FindObjectOfType<TMBThemeInputHandler>();
  return handler ? handler->object_ptr() : nullptr;
}

TEST_F(RunningClient, ASelectedRoomFloorPressedAndMovedIsCarriedOntoTheNextRoomAndTheFloorsSwap) {
  constexpr int32_t kFloorOfRoom2 = 7020001, kFloorOfRoom3 = 7020002;
  constexpr RoomThemePartType kFloor = ROOMTheme_PARTTYPE_TILE;
  RunningDriver run;
  Drag drag;
  bool selected = false;
  bool modelCarried = false, modelFollowed = true;
  std::optional<engine::Vector2> modelFrom;
  int32_t room2After = 0, room3After = 0;
  nlohmann::json house;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  // A floor's model hangs below the finger as the player holds it over a room: the finger goes a little
  // above room 3's floor.
  auto floor3 = []() -> std::optional<engine::Vector2> {
    const std::optional<engine::Vector3> m = PartMiddle(3, kFloor);
    engine::Camera* cam = engine::Camera::Main();
    if (!m || !cam) return std::nullopt;
    const engine::Vector3 s = cam->WorldToScreenPoint(*m + engine::Vector3(0, 0.7f, 0));
    return engine::Vector2{s.x, s.y};
  };
  auto modelOnScreen = []() -> std::optional<engine::Vector2> {
    engine::SceneObject* m = CarriedModel();
    engine::Camera* cam = engine::Camera::Main();
    if (!m || !cam) return std::nullopt;
    const engine::Vector3 s = cam->WorldToScreenPoint(m->transform().position());
    return engine::Vector2{s.x, s.y};
  };

  run.onTimeout = [&] {
    auto str = [](engine::Vector3 v) {
      return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")";
    };
    std::string out = "room2 " + std::to_string(Room(2)->GetThemeItemId(kFloor)) + " room3 " +
                      std::to_string(Room(3)->GetThemeItemId(kFloor)) + " finger " +
                      std::to_string(drag.at().x) + "," + std::to_string(drag.at().y);
    if (engine::SceneObject* m = CarriedModel()) {
      out += " model " + str(m->transform().position());
      if (auto* b = m->GetComponent<engine::BoxCollider>())
        out += " box " + str(b->bounds().center) + str(b->bounds().extents);
    } else {
      out += " no model";
    }
    if (auto* b = Part(3, kFloor) ? Part(3, kFloor)->GetComponent<engine::BoxCollider>() : nullptr)
      out += " floor3 " + str(b->bounds().center) + str(b->bounds().extents);
    if (const auto f = floor3())
      out += " floor3 on screen " + std::to_string(f->x) + "," + std::to_string(f->y);
    return out;
  };
  AddEditModeOpening(run);
  run.Add("the theme tab", [&](int frame) {
    if (!flags()->IsDeploymentMode || !EditBar() || run.Since(frame) < 3) return false;
    return PressButton(EditBar()->TabTheme->object_ptr());
  });
  run.Add("theme editing starts", [&](int) { return flags()->IsEditThemeMode; });
  run.Add("a touch on room 2's floor", [&](int frame) {
    if (!Part(2, kFloor) || run.Since(frame) < 3 || !LookAt(*Part(2, kFloor))) return false;
    const std::optional<engine::Vector2> at = PartOnScreen(2, kFloor);
    if (at) TouchDown(5, *at);
    return at.has_value();
  });
  run.Add("release", [](int) {
    TouchUp(5);
    return true;
  });
  run.Add("the theme menu stands over the selected floor", [&](int) {
    selected = MenuTarget() == Part(2, kFloor);
    return selected;
  });
  run.Add("the selected floor is pressed and the finger moves towards room 3's floor", [&](int frame) {
    const std::optional<engine::Vector2> to = floor3();
    if (!to || run.Since(frame) < 3 || !ViewStill()) return false;
    const std::optional<engine::Vector2> at = PartOnScreen(2, kFloor);
    if (!at) return false;
    drag.Begin(5, *at);
    drag.To(*at + engine::Vector2(0, 30), 4);
    drag.To(*to, 24);
    return true;
  });
  run.Add("the floor's theme follows the finger onto room 3, which wears it", [&](int) {
    const bool drawn = drag.Step();
    if (const std::optional<engine::Vector2> model = modelOnScreen()) {
      modelCarried = true;
      // The model keeps the distance it had from the finger when the drag took it up.
      const engine::Vector2 off = *model - drag.at();
      if (!modelFrom) modelFrom = off;
      if (engine::Vector2::Distance(off, *modelFrom) > 40) modelFollowed = false;
    }
    const std::optional<engine::Vector2> to = floor3();
    if (drawn && to && engine::Vector2::Distance(*to, drag.at()) > 2) drag.Steer(*to, 4);
    const bool swapped =
        Room(3)->GetThemeItemId(kFloor) == kFloorOfRoom2 && Room(2)->GetThemeItemId(kFloor) == kFloorOfRoom3;
    return drawn && swapped && ViewStill();
  });
  run.Add("release over room 3", [&](int) {
    drag.Release();
    return true;
  });
  run.Add("the model is gone and the rooms keep the swap", [&](int frame) {
    if (CarriedModel() || run.Since(frame) < 3) return false;
    room2After = Room(2)->GetThemeItemId(kFloor);
    room3After = Room(3)->GetThemeItemId(kFloor);
    return true;
  });
  run.Add("save", [&](int) { return PressButton(EditBar()->saveButton.get()); });
  run.Add("the server holds the swap", [&](int) {
    if (flags()->IsDeploymentMode || flags()->IsUpdatingMap) return false;
    house = nlohmann::json::parse(peers_->GameHouse());
    return ReceivedCount(house, msgid::M_ReqUpdateRoomtheme) > 0;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(selected);
  EXPECT_TRUE(modelCarried) << "pressing the selected floor and moving takes its theme up";
  EXPECT_TRUE(modelFollowed) << "the theme model follows the finger";
  EXPECT_EQ(room2After, kFloorOfRoom3);
  EXPECT_EQ(room3After, kFloorOfRoom2);
  // Room 2 (802) wore piles 714 to 716 and room 3 (803) 717 to 719: their floor piles traded places.
  ASSERT_GE(house["rooms"].size(), 3u) << house.dump();
  EXPECT_EQ(house["rooms"][1]["floor"], 719) << house.dump();
  EXPECT_EQ(house["rooms"][2]["floor"], 716);
}

// The spare roof, worth more points than the roofs the rooms wear, put on from the inventory's card:
// the edit mode opens on a room wearing it, and the edit mode's bar counts its points at once.
TEST_F(RunningShops, ASpareRoofPutOnFromTheInventoryCountsItsPointsAtOnce) {
  RunningDriver run;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };
  auto panel = []() -> TMBUINewGlobalPanel* {
    auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
    return hub ? hub->GlobalPanel() : nullptr;
  };
  int32_t pointsBefore = 0, pointsAfter = 0, roofBefore = 0, roofPoints = 0;
  std::string shown;
  TMBTreeRoom* wearing = nullptr;
  std::map<const TMBTreeRoom*, int32_t> roofs;

  run.Add("the own house stands", [&](int) {
    TMBTree* tree = house::CurrentTree();
    if (!tree || !house::IsMyScene()) return false;
    for (TMBTreeRoom* r : tree->rooms) roofs[r] = r->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF);
    pointsBefore = user()->EcoPoint();
    return true;
  });
  run.Add("the player opens the inventory from the bottom menu",
          [&](int) { return OpenInventoryFromMenu(); });
  run.Add("the themes' roofs: the spare roof's card puts it on", [&](int frame) {
    TMBUIFSWindowInventory* w = InventoryShown();
    if (!w) return flags()->IsDeploymentMode || run.Since(frame) > 600;
    if (w->SelectedTabIndex() != 2) return PressShown(w->TabButton(2)) && false;
    if (w->SubTabIndex() != 1) return PressShown(w->SubTabButton(2, 1)) && false;
    const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kSpareRoof);
    return card && PressShown(card->action.get()) && false;
  });
  run.Add("a room wears it in theme editing", [&](int frame) {
    if (!flags()->IsEditThemeMode || !panel() || run.Since(frame) < 2) return false;
    for (TMBTreeRoom* r : house::CurrentTree()->rooms)
      if (r && !r->locked() && !r->delayProgressIng &&
          r->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF) == kSpareRoof)
        wearing = r;
    if (!wearing) return false;
    roofBefore = roofs[wearing];
    shown = panel()->deploymentEcoLabel->Text();
    pointsAfter = user()->EcoPoint();
    return true;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_NE(wearing, nullptr);
  const TMBRoomThemeMetaData* spare = world::Items().GetRoomThemeData(kSpareRoof);
  const TMBRoomThemeMetaData* before = world::Items().GetRoomThemeData(roofBefore);
  ASSERT_TRUE(spare && before);
  roofPoints = spare->deco_point - before->deco_point;
  ASSERT_GT(roofPoints, 0) << "the sample tables give the spare roof more points: " << spare->deco_point
                           << " against " << roofBefore << "'s " << before->deco_point;
  EXPECT_EQ(pointsAfter, pointsBefore + roofPoints);
  EXPECT_EQ(shown, std::to_string(pointsBefore + roofPoints)) << "what the edit mode's bar shows";
}

}  // namespace
}  // namespace tmb::app::testing
