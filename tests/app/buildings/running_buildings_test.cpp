// The buildings at the foot of the tree in the running client against the loopback game server, as
// the player sees them at home: the sample player's flags "TSR" open the interior shop and the bistro
// and leave the beauty shop locked; the inventory is always open. Each open building floats its sign
// with its name from the text table, a locked one none; the inventory's reward target is where
// rewards fly to.

#include <string>
#include <vector>

#include "core/text.h"
#include "core/ui_binder.h"
#include "engine/media/animation.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "features/buildings/building_views.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

using Types = TMBViewBaseBuilding::Types;

struct Seen {
  bool built = false, open = false, locked = false, sign = false, touchable = false;
  std::string signText;
};

Seen SeeBuilding(Types type) {
  Seen s;
  for (TMBViewBaseBuilding* v : engine::Runtime::Current()->FindObjectsOfType<TMBViewBaseBuilding>()) {
    if (v->type != type) continue;
    s.built = v->Available();
    s.open = v->Normal() && v->Normal()->active_in_hierarchy();
    s.locked = v->Locked() && v->Locked()->active_in_hierarchy();
    TMBKilnUIWorldPanel* panel = v->signPanel.get();
    s.sign = panel && panel->object().active_in_hierarchy() && panel->Shown();
    if (TMBKilnUIHudGraphic* g = v->signText.get()) s.signText = g->Label() ? g->Label()->text() : g->Text();
    engine::SceneObject* shown = s.open ? v->Normal() : v->Locked();
    if (shown)
      for (engine::BoxCollider* c : shown->GetComponentsInChildren<engine::BoxCollider>())
        s.touchable = s.touchable || c->enabled();
  }
  return s;
}

TEST_F(RunningClient, TheBuildingsAtTheFootOfTheTreeShowTheirLooksAndSigns) {
  RunningDriver run;
  Seen interior, beauty, bistro, inventory;
  std::string rewardTarget;
  bool rewardUnderInventory = false;
  run.Add("the own house stands", [&](int) { return house::CurrentTree() != nullptr && house::IsMyScene(); });
  // The signs come up once the house is on screen; a window in front may hold them back a while.
  run.Add("the open buildings' signs float", [&](int frame) {
    interior = SeeBuilding(Types::InteriorShop);
    beauty = SeeBuilding(Types::BeautyShop);
    bistro = SeeBuilding(Types::Bistro);
    inventory = SeeBuilding(Types::Inventory);
    TMBUIBinder* ui = TMBUIBinder::Existing();
    engine::SceneObject* target = ui ? ui->rewardProductTarget.get() : nullptr;
    rewardTarget = target ? target->name() : "";
    rewardUnderInventory = false;
    for (TMBViewBaseBuilding* v : engine::Runtime::Current()->FindObjectsOfType<TMBViewBaseBuilding>())
      if (target && v->type == Types::Inventory && target->transform().IsChildOf(v->object().transform()))
        rewardUnderInventory = true;
    return run.Since(frame) > 3 && interior.sign && bistro.sign && inventory.sign;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; interior sign " << interior.sign
                            << ", bistro sign " << bistro.sign << ", inventory sign " << inventory.sign;

  struct Want {
    const char* name;
    const Seen& seen;
    bool open;
    const char* signKey;
  };
  for (const Want& w : {Want{"interior shop", interior, true, "@SignText_InteriorShop"},
                        Want{"beauty shop", beauty, false, "@SignText_BeautyShop"},
                        Want{"bistro", bistro, true, "@SignText_Bistro"},
                        Want{"inventory", inventory, true, "@SignText_Inventory"}}) {
    SCOPED_TRACE(w.name);
    EXPECT_TRUE(w.seen.built);
    EXPECT_EQ(w.seen.open, w.open);
    EXPECT_EQ(w.seen.locked, !w.open && std::string(w.name) != "inventory");
    EXPECT_EQ(w.seen.sign, w.open) << "a sign floats over an open building only";
    EXPECT_EQ(w.seen.signText, TMBLocalization::Get(w.signKey));
    EXPECT_NE(w.seen.signText.rfind('@', 0), 0u) << "the name comes from the text table";
    EXPECT_TRUE(w.seen.touchable);
  }
  EXPECT_EQ(rewardTarget, "RewardProductTarget") << "the inventory's reward target reached the interface";
  EXPECT_TRUE(rewardUnderInventory);
}

// The shop answers the tap that opens it with its touch animation, which it does not play unasked.
TEST_F(RunningClient, ATappedShopBouncesAsItOpens) {
  RunningDriver run;
  int downAt = -1;
  bool hasClip = false, playedBefore = false, playedOnTap = false;
  auto bouncing = [] {
    engine::SceneObject* shop = RunningShops::ShopBuilding();
    auto* anim = shop ? shop->GetComponent<engine::Animation>() : nullptr;
    return anim && anim->IsPlaying("TMB_BG_Furniture_Select");
  };
  run.Add("the own house stands with its shop", [&](int frame) {
    engine::SceneObject* shop = RunningShops::ShopBuilding();
    auto* anim = shop ? shop->GetComponent<engine::Animation>() : nullptr;
    hasClip = anim && anim->HasClip("TMB_BG_Furniture_Select");
    playedBefore = playedBefore || bouncing();
    return house::CurrentTree() && house::IsMyScene() && shop && run.Since(frame) > 3;
  });
  run.Add("a tap on the shop building opens the shop", [&](int frame) {
    playedOnTap = playedOnTap || bouncing();
    return RunningShops::TapShop(run, frame, downAt);
  });
  run.Add("the shop bounces", [&](int) {
    playedOnTap = playedOnTap || bouncing();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(run.failed, "") << report.error;
  EXPECT_TRUE(hasClip) << "the shop's model carries its touch clip";
  EXPECT_FALSE(playedBefore);
  EXPECT_TRUE(playedOnTap) << "the tap plays the shop's touch animation";
}

}  // namespace
}  // namespace tmb::app::testing
