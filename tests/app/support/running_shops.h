#pragma once
// The shops in the running client as the player reaches them: the interior shop from its building,
// the inventory from the bottom menu, their cards' buttons through the interface kit, and the windows
// they open. The popups stay on screen for the test to read, as they do for a player.

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"

namespace tmb {
class TMBUIFSWindowInteriorShop;
class TMBUIFSWindowInventory;
}  // namespace tmb

namespace tmb::app::testing {

class RunningShops : public RunningClient {
 public:
  // The interior shop while it is on screen.
  static TMBUIFSWindowInteriorShop* ShopShown();
  // The inventory while it is on screen with its catalogue showing.
  static TMBUIFSWindowInventory* InventoryShown();
  // A window of type W on screen and not closing, wherever it stands.
  template <class W>
  static W* WindowShown() {
    for (W* w : engine::Runtime::Current()->FindObjectsOfType<W>(false))
      if (w->object().active_in_hierarchy() && !w->Closing()) return w;
    return nullptr;
  }
  // The interior shop's building in the house, while it shows.
  static engine::SceneObject* ShopBuilding();
  // One frame of tapping the shop's building: down on its colliders, up the next frame; a tap that did
  // not take (a cat or a panel in the way) is tried again from a fresh look at the building. True once
  // the shop shows. `downAt` keeps the touch-down's frame between calls (-1 before the first).
  static bool TapShop(RunningDriver& run, int frame, int& downAt);
  // One frame of opening the inventory from the bottom menu, unfolded first; true once it shows.
  static bool OpenInventoryFromMenu();
  // The two steps to the shop open from its building in the own house.
  void AddShopOpened(RunningDriver& run);

 private:
  int shopDownAt_ = -1;
};

}  // namespace tmb::app::testing
