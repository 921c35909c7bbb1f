// A room theme bought from the shop through the running client against the loopback server: the
// shop's choice opens the edit mode on a preview of the theme on the room nearest the camera, under the
// theme menu's confirm panel; the confirm buys it at the shop table's price, the room then wears the
// copy the server sold, and the room's new look is saved. A confirm whose purchase cannot go out
// takes the preview back off the room.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "protocol/furniture.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/theme_edit.h"
#include "world/base/tables.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kBoughtRoof = 7000003, kRoofPrice = 300, kRoofShopId = 21;

// The mesh a room's roof shows.
std::string RoofShown(TMBTreeRoom* room) {
  engine::SceneObject* roof = room ? room->GetThemePartGameObject(ROOMTheme_PARTTYPE_ROOF) : nullptr;
  auto* mf = roof ? roof->GetComponent<engine::MeshFilter>() : nullptr;
  return mf && mf->shared_mesh() ? mf->shared_mesh()->name() : std::string();
}

TEST_F(RunningClient, ARoomThemeBoughtFromTheShopIsPreviewedThenPaidForAndWornByItsRoom) {
  RunningDriver run;
  int32_t moneyBefore = 0, moneyAfter = 0, wornBefore = 0, recordedDuringPreview = 0, wornAfter = 0;
  int64_t rguid = 0, wornPile = 0;
  bool previewShown = false, confirmPanelShown = false, editingAfter = false;
  nlohmann::json house;
  TMBControllerUIEditTheme* screen = nullptr;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto menu = []() -> TMBUIThemeDeploymentMenu* {
    auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIThemeDeploymentMenu>();
    return m && m->object().active_in_hierarchy() ? m : nullptr;
  };

  run.Add("the shop's choice of a roof theme", [&](int) {
    moneyBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    // Replies of the house's opening may still be landing: the purchase starts from a balance the
    // client and the server agree on.
    if (nlohmann::json::parse(peers_->GameHouse()).value("money", int64_t{-1}) != moneyBefore) return false;
    screen = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIEditTheme>();
    // The interior shop window stands in: it reports the player's choice as it does.
    const TMBShopData* row = world::Shops().GetUsingItemId(kBoughtRoof);
    if (!row || !screen) return false;
    TMBGlobalBinder::instance()->router()->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(row), false);
    return true;
  });
  run.Add("the edit mode opens on the preview under the confirm panel", [&](int frame) {
    TMBTreeRoom* room = screen->currentRoom();
    TMBUIThemeDeploymentMenu* m = menu();
    if (!flags()->IsDeploymentMode || !flags()->IsThemePurchaseMode || !room || !m ||
        TMBControllerUIEditTheme::TryToPurchase() != kBoughtRoof || run.Since(frame) < 3)
      return false;
    rguid = room->property->rguid;
    recordedDuringPreview = room->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF);
    wornBefore = recordedDuringPreview;
    previewShown = screen->currentRoomPart() == ROOMTheme_PARTTYPE_ROOF;
    confirmPanelShown = m->ConfirmPanel->active_self() && !m->DefaultPanel->active_self();
    return PressButton(m->confirmButton.get());
  });
  run.Add("the server sells it, the room wears it and the look is saved", [&](int) {
    TMBTreeRoom* room = screen->currentRoom();
    if (!room || room->delayProgressIng || screen->PurchaseConfirmed() || flags()->IsThemePurchaseMode ||
        flags()->IsUpdatingMap)
      return false;
    house = nlohmann::json::parse(peers_->GameHouse());
    if (ReceivedCount(house, msgid::M_ReqUpdateRoomtheme) == 0) return false;
    wornAfter = room->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF);
    const TMBThemeItem* t = house::Inventory()->GetTheme(room->GetThemeGuid(ROOMTheme_PARTTYPE_ROOF));
    wornPile = t ? t->realGuid : 0;
    moneyAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    editingAfter = flags()->IsDeploymentMode && flags()->IsEditThemeMode;
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(previewShown);
  EXPECT_TRUE(confirmPanelShown);
  EXPECT_NE(recordedDuringPreview, kBoughtRoof) << "a preview records nothing";
  ASSERT_FALSE(house.is_null());
  EXPECT_EQ(LastEntries(house, msgid::M_ReqBuyItem),
            nlohmann::json::array({nlohmann::json::array({kRoofShopId, 0})}));
  EXPECT_EQ(house["money"], moneyBefore - kRoofPrice);
  EXPECT_EQ(moneyAfter, moneyBefore - kRoofPrice) << "the client holds the server's balance";
  EXPECT_EQ(wornAfter, kBoughtRoof) << "it wore " << wornBefore << " before";
  EXPECT_TRUE(editingAfter) << "theme editing goes on after the purchase";
  bool serverWears = false;
  for (const auto& r : house["rooms"])
    if (r["rguid"] == rguid) serverWears = r["roof"] == wornPile;
  EXPECT_TRUE(serverWears) << "the server's room wears the pile the client's room wears, " << wornPile << ": "
                           << house.dump();
}

// The purchase is held back on the client (an earlier one still waits for its answer): nothing goes
// to the server, and the room shows the roof it wears again while theme editing goes on.
TEST_F(RunningClient, ARoomThemePurchaseThatCannotGoOutTakesThePreviewBack) {
  RunningDriver run;
  int64_t moneyBefore = 0;
  std::map<const TMBTreeRoom*, std::string> shownBefore;
  std::string shownDuringPreview, shownAfter;
  bool editingAfter = false;
  nlohmann::json house;
  TMBControllerUIEditTheme* screen = nullptr;
  TMBTreeRoom* room = nullptr;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto menu = []() -> TMBUIThemeDeploymentMenu* {
    auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIThemeDeploymentMenu>();
    return m && m->object().active_in_hierarchy() ? m : nullptr;
  };

  run.Add("the shop's choice of a roof theme", [&](int) {
    screen = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIEditTheme>();
    const TMBShopData* row = world::Shops().GetUsingItemId(kBoughtRoof);
    TMBTree* tree = house::CurrentTree();
    if (!row || !screen || !tree) return false;
    for (TMBTreeRoom* r : tree->rooms) shownBefore[r] = RoofShown(r);
    moneyBefore = nlohmann::json::parse(peers_->GameHouse()).value("money", int64_t{-1});
    TMBGlobalBinder::instance()->router()->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(row), false);
    return true;
  });
  run.Add("the preview under the confirm panel, confirmed while a purchase waits", [&](int frame) {
    room = screen->currentRoom();
    TMBUIThemeDeploymentMenu* m = menu();
    if (!flags()->IsThemePurchaseMode || !room || !m || run.Since(frame) < 3) return false;
    shownDuringPreview = RoofShown(room);
    TMBGlobalBinder::instance()->PacketFilter()->PerformRequest(msgid::M_ReqBuyItem);
    return PressButton(m->confirmButton.get());
  });
  run.Add("the preview is taken back and editing goes on", [&](int frame) {
    if (screen->PurchaseConfirmed() || flags()->IsThemePurchaseMode || run.Since(frame) < 3) return false;
    shownAfter = RoofShown(room);
    editingAfter = flags()->IsDeploymentMode && flags()->IsEditThemeMode;
    TMBGlobalBinder::instance()->PacketFilter()->PerformReply(msgid::M_RpyBuyItem);
    house = nlohmann::json::parse(peers_->GameHouse());
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_NE(shownDuringPreview, shownBefore[room]) << "the preview shows";
  EXPECT_EQ(shownAfter, shownBefore[room]) << "the roof it wears shows again";
  EXPECT_TRUE(editingAfter);
  ASSERT_FALSE(house.is_null());
  EXPECT_EQ(ReceivedCount(house, msgid::M_ReqBuyItem), 0u);
  EXPECT_EQ(house["money"], moneyBefore);
}

}  // namespace
}  // namespace tmb::app::testing
