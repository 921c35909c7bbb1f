// The edit mode of the running client against the loopback game server, as the player uses it: the
// global menu's edit button opens it through the popup queue, a card pulled up out of the bar becomes
// a piece that follows the finger and drops onto free tiles of a room, the cancel button puts the
// house back without a word to the server, and the save button sends exactly what changed, after
// which the server's layout is the client's and the props' bundle is let go.

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/asset_sources.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "features/rewards/popup_event.h"
#include "net/datacheck.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_edit_bar.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
#include "ui/hud/theme_edit.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/tables.h"
#include "world/edit/deployment_controller.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kStoredDecoration = 628;  // 5000004, one floor tile, in the inventory
constexpr int32_t kStoredDecorationId = 5000004;

// A free floor tile of room 2 on screen: the tile's bottom centre, where a dragged piece's foot goes.
bool FreeTileOnScreen(int32_t index, engine::Vector2& at) {
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* room = tree ? tree->GetRoom(2) : nullptr;
  engine::Camera* cam = engine::Camera::Main();
  engine::Bounds b;
  if (!room || !cam || !room->GetEncapsulateBounds(ROOM_PARTTYPE_FLOOR, index, {1, 0}, b)) return false;
  const engine::Vector3 s = cam->WorldToScreenPoint(b.center);
  at = {s.x, s.y};
  return s.x > 0 && s.y > 0 && s.x < 1080 && s.y < 2340;
}

TMBFurniturePropertyPtr Record(int64_t guid) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? fc->GetFurnitureProperty(guid, FURNITURE_TYPE_DECORATION) : nullptr;
}

bool Stored(int32_t itemId) {
  TMBGlobalInventory* inv = house::Inventory();
  const TMBInventoryFurniture* f = inv ? inv->GetFurnitrue(itemId) : nullptr;
  return f && f->Cnt() > 0;
}

TEST_F(RunningClient, TheEditModeOpensThroughItsPopupCancelsWithoutARequestAndSavesExactlyTheDiff) {
  RunningDriver run;
  Drag drag;
  engine::Vector2 dropAt;
  int pullEnds = 0;  // the frame at which the finger reaches its last aim
  bool openedUnderPopup = false, cardsListed = false, followedFinger = false, informationShown = false;
  bool bouncedOut = false;  // the piece pulled out of the bar played its floor decoration's select clip
  int32_t mapAfterDrop = -1, mapAfterCancel = -1, mapAfterSave = -1;
  bool storedAfterDrop = true, storedAfterCancel = false;
  nlohmann::json afterCancel, afterSave;
  std::map<int64_t, int32_t> client;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };

  // Pulls the stored decoration's card up out of the bar and carries the piece to room 2's tile 10.
  auto pull = [&](const char* what) {
    run.Add(what, [&](int frame) {
      TMBUIDeploymentInventoryListItem* card = EditBarCard(kStoredDecorationId);
      if (!card || run.Since(frame) < 3 || !FreeTileOnScreen(10, dropAt)) return false;
      PullCard(drag, 5, *card, dropAt);
      pullEnds = 26;
      return true;
    });
    run.Add("the card is pulled up and the piece carried to the tile", [&](int) {
      drag.Step();
      TMBFurnitureBase* piece =
          house::Furnitures()->GetFurniture(kStoredDecoration, FURNITURE_TYPE_DECORATION);
      if (piece && drag.frames() > 8) followedFinger = true;
      if (engine::Animation* a = piece ? piece->AnimationRef() : nullptr)
        bouncedOut = bouncedOut || a->IsPlaying("TMB_BG_Deco_Bot_Select");
      // Let go once the piece stands over the tile, as a player would: on a slow machine
      // the piece may still be catching up with the finger when the frames run out.
      const bool over = piece && piece->property && piece->property->map.Value() == 210;
      // A piece that settled elsewhere (the tile had moved under the finger while the house
      // scrolled): the player carries it on to where the tile now shows.
      if (!over && drag.frames() >= pullEnds + 40 && FreeTileOnScreen(10, dropAt)) {
        drag.To(dropAt, 10);
        pullEnds = drag.frames() + 10;
      }
      return drag.frames() >= 30 && over;
    });
    run.Add("release over the tile", [&](int) {
      drag.Release();
      return true;
    });
    run.Add("the piece stands in room 2", [&](int frame) {
      TMBFurniturePropertyPtr r = Record(kStoredDecoration);
      if (!r || r->map.IsInInven() || run.Since(frame) < 2) return false;
      mapAfterDrop = r->map.Value();
      storedAfterDrop = Stored(kStoredDecorationId);
      return true;
    });
  };

  AddEditModeOpening(run);
  run.Add("the edit mode opens under its popup event with the stored pieces listed", [&](int) {
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    if (!flags()->IsDeploymentMode || !queue) return false;
    openedUnderPopup = queue->GetCurrentEventType() == TMBPopupEvent_Type::FurnitureDeployment;
    cardsListed = EditBarCard(kStoredDecorationId) != nullptr;
    // The edit mode's information stands over the bar; the theme screen hides it under a dialog.
    auto* themeScreen = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIEditTheme>();
    engine::SceneObject* information = EditBar() ? EditBar()->object().FindChild("Information") : nullptr;
    informationShown = themeScreen && information && themeScreen->uiInformation.get() == information &&
                       information->active_in_hierarchy();
    return cardsListed;
  });
  pull("press the decoration's card");
  run.Add("cancel", [&](int frame) {
    if (run.Since(frame) < 2) return false;
    return PressButton(EditBar()->cancelBtn.get());
  });
  run.Add("the piece is back in the inventory and nothing went out", [&](int frame) {
    TMBFurniturePropertyPtr r = Record(kStoredDecoration);
    if (!r || !r->map.IsInInven() || run.Since(frame) < 3) return false;
    mapAfterCancel = r->map.Value();
    storedAfterCancel = Stored(kStoredDecorationId);
    afterCancel = nlohmann::json::parse(peers_->GameHouse());
    return true;
  });
  pull("press the card again");
  // What the edit mode lets go of as it ends.
  std::optional<TMBSeam<void(const std::string&, bool)>::Override> recordUnloads;
  std::vector<std::pair<std::string, bool>> unloaded;
  run.Add("save", [&](int frame) {
    if (run.Since(frame) < 2) return false;
    if (!recordUnloads)
      recordUnloads.emplace(TMBAssetSources::unloadBundle, [&unloaded](const std::string& name, bool all) {
        unloaded.emplace_back(name, all);
      });
    return PressButton(EditBar()->saveButton.get());
  });
  run.Add("the server answers the save", [&](int) {
    if (flags()->IsDeploymentMode || flags()->IsUpdatingMap) return false;
    recordUnloads.reset();
    afterSave = nlohmann::json::parse(peers_->GameHouse());
    if (ReceivedCount(afterSave, msgid::M_ReqUpdateFurniture) == 0) return false;
    mapAfterSave = Record(kStoredDecoration)->map.Value();
    TMBGlobalFurnitureContainer* fc = house::Furnitures();
    for (int k = 0; k < FURNITURE_TYPE_MAX; ++k)
      for (const TMBFurniturePropertyPtr& p : fc->GetFurnitureProperties(static_cast<FurnitureType>(k)))
        if (p->fguid > 0) client[p->fguid] = p->map.Value();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(openedUnderPopup);
  EXPECT_TRUE(cardsListed);
  EXPECT_TRUE(informationShown);
  EXPECT_TRUE(followedFinger);
  EXPECT_TRUE(bouncedOut) << "a piece pulled out of the bar plays its select clip";
  EXPECT_EQ(mapAfterDrop, 210) << "room 2, tile 10";
  EXPECT_FALSE(storedAfterDrop) << "the piece left the inventory";
  EXPECT_EQ(mapAfterCancel, 0);
  EXPECT_TRUE(storedAfterCancel);
  EXPECT_EQ(ReceivedCount(afterCancel, msgid::M_ReqUpdateFurniture), 0u)
      << "a cancel asks nothing of the server";
  ASSERT_FALSE(afterSave.is_null());
  ASSERT_EQ(ReceivedCount(afterSave, msgid::M_ReqUpdateFurniture), 1u) << afterSave.dump();
  const nlohmann::json sent = LastEntries(afterSave, msgid::M_ReqUpdateFurniture);
  EXPECT_EQ(sent, nlohmann::json::parse("[[628, 210]]")) << "exactly the one piece that moved";
  EXPECT_EQ(mapAfterSave, 210);
  // The furniture props' bundle goes with the edit mode, what it made staying.
  EXPECT_NE(std::find(unloaded.begin(), unloaded.end(),
                      std::make_pair(TMBFurnitureCreator::propsBundleName, false)),
            unloaded.end());
  // Every piece stands where the client has it.
  std::map<int64_t, int32_t> server;
  for (const auto& p : afterSave["pieces"]) server[p["guid"].get<int64_t>()] = p["map"].get<int32_t>();
  EXPECT_EQ(server, client);
}

}  // namespace
}  // namespace tmb::app::testing

namespace tmb::app::testing {
namespace {

// A decoration bought into place: the shop's choice stands on trial under the purchase menu, the
// menu's confirm buys it at the shop table's price, and the piece the server sold joins the layout
// with the next save; balances are the server's.
TEST_F(RunningClient, APieceBoughtIntoPlaceIsPaidAtItsPriceAndSavedWhereItStands) {
  constexpr int32_t kBoughtId = 5000002, kPrice = 120;  // a ceiling piece, shop row 2, for coins
  RunningDriver run;
  int32_t moneyBefore = 0, moneyAfter = 0, placedMap = -1;
  int64_t boughtGuid = 0;
  bool trialShown = false;
  nlohmann::json house;
  TMBFurnitureBase* trial = nullptr;
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };
  auto menu = []() -> TMBUIDeploymentPurchaseMenu* {
    auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIDeploymentPurchaseMenu>();
    return m && m->object().active_in_hierarchy() ? m : nullptr;
  };
  run.steps = {
      {"the shop's choice of a decoration",
       [&](int) {
         moneyBefore = user()->Money();
         // The interior shop window stands in: it reports the player's choice as it does.
         const TMBShopData* row = world::Shops().GetUsingItemId(kBoughtId);
         if (!row) return false;
         TMBGlobalBinder::instance()->router()->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(row),
                                                                            false);
         return true;
       }},
      {"it stands on trial under the purchase menu",
       [&](int frame) {
         TMBGlobalFurnitureContainer* fc = house::Furnitures();
         trial = fc->GetFurniture(TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid,
                                  FURNITURE_TYPE_DECORATION);
         if (!trial || !menu() || !TMBGlobalBinder::instance()->State()->IsDeploymentMode ||
             run.Since(frame) < 3)
           return false;
         trialShown = !trial->property->map.IsInInven();
         return PressButton(menu()->ConfirmButton.get());
       }},
      {"the server sells it and the layout is saved",
       [&](int) {
         house = nlohmann::json::parse(peers_->GameHouse());
         if (ReceivedCount(house, msgid::M_ReqUpdateFurniture) == 0 ||
             TMBGlobalBinder::instance()->State()->IsUpdatingMap)
           return false;
         for (const auto& p : house["pieces"])
           if (p["item"] == kBoughtId) boughtGuid = p["guid"];
         TMBFurniturePropertyPtr r =
             house::Furnitures()->GetFurnitureProperty(boughtGuid, FURNITURE_TYPE_DECORATION);
         if (!r) return false;
         placedMap = r->map.Value();
         moneyAfter = user()->Money();
         return true;
       }},
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(trialShown) << "the piece stood in a room before it was paid for";
  ASSERT_GT(boughtGuid, 0) << house.dump();
  EXPECT_EQ(house["money"], moneyBefore - kPrice);
  EXPECT_EQ(moneyAfter, moneyBefore - kPrice) << "the client holds the server's balance";
  const nlohmann::json sent = LastEntries(house, msgid::M_ReqUpdateFurniture);
  EXPECT_EQ(sent, nlohmann::json::array({nlohmann::json::array({boughtGuid, placedMap})}))
      << "the save names the sold piece by its server guid, never the trial one";
  for (const auto& p : house["pieces"])
    if (p["guid"] == boughtGuid) {
      EXPECT_EQ(p["map"], placedMap);
    }
}

}  // namespace
}  // namespace tmb::app::testing
