// A room theme from the edit mode's bar, through the running client against the loopback server: the
// theme main tab starts theme editing, the spare roof's card pulled up becomes a model that follows the
// finger, the room under it tries the theme on, and the save sends that room's worn piles, which the
// server then holds.

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_edit_bar.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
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

}  // namespace
}  // namespace tmb::app::testing
