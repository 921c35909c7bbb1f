/*
 * Finds the interior shop, its building and the inventory in the running client, and opens them
 * through taps and menu presses. The openers work one frame at a time and are called again until
 * they report the window on screen.
 */
#include "tests/app/support/running_shops.h"

#include "engine/ui/selectable.h"
#include "features/buildings/building_views.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/inventory_window.h"
#include "features/shops/shop_floor.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {

TMBUIFSWindowInteriorShop* RunningShops::ShopShown() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowInteriorShop>();
  return w && w->object().active_in_hierarchy() ? w : nullptr;
}

TMBUIFSWindowInventory* RunningShops::InventoryShown() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowInventory>();
  // An active window is not enough: the catalogue must be showing too, so a caller can go on to
  // its cards.
  return w && w->object().active_in_hierarchy() && w->Catalog() && w->Catalog()->Showing() ? w : nullptr;
}

engine::SceneObject* RunningShops::ShopBuilding() {
  for (TMBViewBaseBuilding* v : engine::Runtime::Current()->FindObjectsOfType<TMBViewBaseBuilding>())
    if (v->type == TMBViewBaseBuilding::Types::InteriorShop && v->Normal() &&
        v->Normal()->active_in_hierarchy())
      return v->Normal();
  return nullptr;
}

bool RunningShops::TapShop(RunningDriver& run, int frame, int& downAt) {
  return TapBuildingUntil(run, frame, downAt, ShopBuilding(), ShopShown() != nullptr);
}

bool RunningShops::OpenInventoryFromMenu() {
  if (InventoryShown()) return true;
  PressBottomMenuButton(TMBUIGlobalMenuButton_Types::Inventory);
  // The press itself reports false; a later call sees the inventory on screen and ends the step.
  return false;
}

void RunningShops::AddShopOpened(RunningDriver& run) {
  run.Add("the own house stands",
          [](int) { return house::CurrentTree() && house::IsMyScene() && ShopBuilding(); });
  // The step keeps `this` and the driver by reference, so both must outlive the run. The
  // touch-down frame lives in the member between frames.
  run.Add("a tap on the shop building opens the shop",
          [this, &run](int frame) { return TapShop(run, frame, shopDownAt_); });
}

}  // namespace tmb::app::testing
