/*
 * Gathers the player's unused belongings into card rows and carries the card buttons' requests on
 * to the rest of the game. SelectTab records the tab and sub-tab, switches the visible parts and
 * calls Refresh, which passes the rows from Gather to the catalogue component. The page may not
 * exist yet in Awake, so Build is tried there and again in OnEnable. Card helpers fire events on
 * the global router or queue windows, and the controller listens on that router to open the
 * inventory and the sell window. The remembered tab is static, so it outlives the window object.
 */
#include "features/shops/inventory_window.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "features/shops/shop_floor.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/tables.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

// Accepts null, since tabs without a bar or page leave empty handles, and calls SetActive only
// when the object's own flag would change.
void ShowInventoryPart(SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

void PlayInventorySound(TMBControllerSound::ClipTypes clip) {
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(clip);
}

// Counts as false while the binder or its state does not exist.
bool DeploymentMode() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsDeploymentMode;
}

// Whether a stored furniture belongs under a sub-tab of the furniture tab.
bool AdmitsFurniture(int subTab, int32_t itemId) {
  // Sub-tab 0 admits an id without asking the tables, while the others need a matching table row.
  // Sub-tab 2, for example, admits only decorations whose roomPart is ROOM_PARTTYPE_CEILING, and
  // an appliance has no place there unless it also has such a decoration row.
  const TMBGlobalItemMetaData& table = world::Items();
  switch (subTab) {
    case 0:
      return true;
    case 1:
    case 2:
    case 3: {
      const TMBDecorationMetaData* d = table.GetDecorationData(itemId);
      const RoomPartType want = subTab == 1   ? ROOM_PARTTYPE_ROOF
                                : subTab == 2 ? ROOM_PARTTYPE_CEILING
                                              : ROOM_PARTTYPE_FLOOR;
      return d && d->roomPart == want;
    }
    case 4:
      return TMBGlobalItemMetaData::GetItemType(itemId) == ITEM_TYPE_APPLIANCE &&
             table.GetApplianceData(itemId) != nullptr;
    default:
      return false;
  }
}

// The item type is tested before the sub-tab, so even "all" refuses anything that is not a room
// theme. The last branch takes 3 and whatever lies above it; Gather deals with sub-tab 4, the
// trees, before it calls this.
bool AdmitsTheme(int subTab, int32_t itemId) {
  if (TMBGlobalItemMetaData::GetItemType(itemId) != ITEM_TYPE_ROOM) return false;
  if (subTab == 0) return true;
  if (!world::Items().GetRoomThemeData(itemId)) return false;
  const RoomThemePartType want = subTab == 1   ? ROOMTheme_PARTTYPE_ROOF
                                 : subTab == 2 ? ROOMTheme_PARTTYPE_WALL
                                               : ROOMTheme_PARTTYPE_TILE;
  return TMBRoomThemeMetaData::GetRoomThemePartType(itemId) == want;
}

}  // namespace

// ---- gathering ----

std::vector<TMBInventoryViewData> TMBUIFSWindowInventory::Gather(int tab, int subTab) {
  // Rows are keyed by item id, so several stacks of one item end up on one card. The result is a
  // snapshot built afresh on each call, and it is empty for an unknown tab or when there is no
  // inventory.
  std::map<int32_t, TMBInventoryViewData> rows;
  // Finds the row for an id or makes it; try_emplace leaves a row that already stands untouched,
  // so guids and counts keep adding up. Two stacks of one product with cnt 5 and 7 add 12 to a
  // single row holding two guids.
  auto row = [&rows](int32_t id) -> TMBInventoryViewData& {
    return rows.try_emplace(id, TMBInventoryViewData(id)).first->second;
  };
  TMBGlobalInventory* inv = house::Inventory();
  if (!inv) return {};
  // Adds the items of one type, leaving out the id given as except. Callers with nothing to leave
  // out pass 0.
  auto addItems = [&](ItemType kind, int32_t except) {
    for (const auto& item : inv->Items()) {
      if (!item || TMBGlobalItemMetaData::GetItemType(item->id) != kind || item->id == except) continue;
      TMBInventoryViewData& r = row(item->id);
      r.guids.push_back(item->guid);
      r.cnt = TMBBalanceSum(r.cnt, item->cnt);  // the server's stacks together may pass 32 bits
    }
  };
  switch (tab) {
    case 0:
      addItems(ITEM_TYPE_PRODUCT, 0);
      break;
    case 1:
      for (const auto& f : inv->Furnitures()) {
        if (!f || !AdmitsFurniture(subTab, f->id)) continue;
        TMBInventoryViewData& r = row(f->id);
        // A furniture entry carries a list of guids, and each stands for one piece: three guids
        // add 3 to the count.
        for (int64_t g : f->Guids()) {
          r.guids.push_back(g);
          r.cnt += 1;
        }
      }
      break;
    case 2:
      // Trees are kept among the items and not among the themes, and AdmitsTheme would refuse
      // their type, so they are gathered here before the theme loop. The tree theme now in use is
      // left out by its id.
      if (subTab == 4) {
        TMBGlobalTreeContainer* trees = house::Trees();
        const auto tree = trees ? trees->GetTreeProperty() : nullptr;
        addItems(ITEM_TYPE_TREE, tree ? tree->themeId : 0);
        break;
      }
      for (const auto& theme : inv->Themes()) {
        if (!theme || !AdmitsTheme(subTab, theme->id)) continue;
        // Equipped themes are told apart by guid, not by item id, so a second copy of a theme
        // already on the wall is still listed. The test comes before the row is made; otherwise a
        // theme whose sole copy is in use would leave an empty card.
        if (house::IsAlreadyEquipped(theme->guid, TMBRoomThemeMetaData::GetRoomThemePartType(theme->id)))
          continue;
        TMBInventoryViewData& r = row(theme->id);
        // The row gathers realGuid, whereas the equipped test above goes by guid.
        r.guids.push_back(theme->realGuid);
        r.cnt += 1;
      }
      break;
    case 3:
      addItems(ITEM_TYPE_SPECIAL, 0);
      break;
    default:
      break;
  }
  std::vector<TMBInventoryViewData> out;
  out.reserve(rows.size());
  for (auto& [id, r] : rows) out.push_back(std::move(r));  // the map keeps them by item id
  return out;
}

// ---- the window ----

void TMBUIFSWindowInventory::Awake() {
  // The subscriptions are made even when Build finds no page yet, so the handlers must cope with a
  // window that has no catalogue; Refresh returns early in that case.
  TMBKilnUIFullScreenWindow::Awake();
  _identifier = Identifier;
  Build();
  if (TMBGlobalEventRouter* r = GlobalRouter()) {
    subscriptions_.On(r->evt_InventoryUpdated, this, &TMBUIFSWindowInventory::OnInventoryUpdated)
        .On(r->evt_UIInventoryReturnFurniture, this, &TMBUIFSWindowInventory::OnReturnFurniture);
  }
}

// Loads the page controls, captions and click handlers once. A call that comes too early changes
// nothing and can be repeated.
void TMBUIFSWindowInventory::Build() {
  // The frame and its page come with the base window's first opening.
  if (built_ || !Page()) return;
  // Set before the controls are loaded, so a load that yields nothing is not tried again. The
  // catalogue at the end is added either way.
  built_ = true;
  TMBCatalogPageControls* controls = TMBCatalogPageControls::Load(Page(), PageControls, messageFont);
  if (controls) {
    TMBKilnUI::Stretch(ui::RectTransform::Of(controls->object()));
    // Stops at the shorter of the two lists. Tabs the prefab lacks keep empty handles, which the
    // later code checks for.
    for (int i = 0; i < kTabCount && i < static_cast<int>(controls->tabs.size()); ++i) {
      const size_t at = static_cast<size_t>(i);
      tabs[at] = controls->tabs[at];
      if (ui::Button* b = tabs[at].get()) {
        static constexpr const char* kCaptions[kTabCount] = {"@Inventory_TabProduct",
                                                             "@Inventory_TabFurniture", "@Inventory_TabTheme",
                                                             "@Inventory_TabSpecial"};
        for (const char* state : {"Normal/Label", "Selected/Label"})
          if (b->object().FindChild(state))
            BindListCaption(frame_parts::LabelOf(&b->object(), state), LocalizeCaption(kCaptions[i]));
        normalTabs[at] = b->object().FindChild("Normal");
      }
    }
    // The handler holds an object handle instead of a bare this, so a click that arrives after the
    // window is gone does nothing. A clicked tab starts on its first sub-tab.
    TMBCatalogPageControls::Bind(std::vector<engine::ObjectRef<ui::Button>>(tabs.begin(), tabs.end()),
                                 [self = engine::ObjectRef<TMBUIFSWindowInventory>(this)](int i) {
                                   if (self) self->SelectTab(i, 0);
                                 });
    // Tabs 0 and 3 keep empty lists, and SelectTab and SubTabButton rely on that to tell that they
    // have no sub-tabs.
    subtabs[1] = controls->furnitureTabs;
    subtabs[2] = controls->themeTabs;
    static constexpr const char* kSubCaptions[2][kSubTabCount] = {
        {"@Inventory_SubTabAll", "@Inventory_SubTabRoof", "@Inventory_SubTabCeiling",
         "@Inventory_SubTabFloor", "@Inventory_SubTabAppliance"},
        {"@Inventory_SubTabAll", "@Inventory_SubTabRoof", "@Inventory_SubTabWall", "@Inventory_SubTabFloor",
         "@Inventory_SubTabTree"}};
    // The captions start at tab 1, hence t - 1: tab 2 with j = 4 reads kSubCaptions[1][4], the
    // tree caption.
    for (int t : {1, 2}) {
      const auto& buttons = subtabs[static_cast<size_t>(t)];
      for (size_t j = 0; j < buttons.size() && j < kSubTabCount; ++j)
        if (ui::Button* b = buttons[j].get(); b && b->object().FindChild("Label"))
          BindListCaption(frame_parts::LabelOf(&b->object(), "Label"),
                          LocalizeCaption(kSubCaptions[t - 1][j]));
      // The bar is taken to be the parent of the first button, so hiding it hides the whole row of
      // sub-tabs.
      if (!buttons.empty() && buttons.front())
        if (SceneObject* bar = buttons.front()->object().parent())
          subbars[static_cast<size_t>(t)] = ui::RectTransform::Of(*bar);
      TMBCatalogPageControls::Bind(buttons,
                                   [self = engine::ObjectRef<TMBUIFSWindowInventory>(this), t](int j) {
                                     if (self) self->SelectTab(t, j);
                                   });
    }
    for (size_t i = 0; i < catalogHosts.size() && i < controls->inventoryCatalogHosts.size(); ++i)
      if (SceneObject* host = controls->inventoryCatalogHosts[i].get())
        catalogHosts[i] = ui::RectTransform::Of(*host);
  }
  catalog = object().AddComponent<TMBKilnUIShopFloor>();
}

// Selecting the tab again on each enabling also gathers the rows again, which covers inventory
// changes that came while the window was hidden.
void TMBUIFSWindowInventory::OnEnable() {
  TMBKilnUIFullScreenWindow::OnEnable();
  Build();
  // Enabled once while it is made, before its frame stands.
  if (!built_) return;
  PlayInventorySound(TMBControllerSound::ClipTypes::InventoryOpen);
  // During deployment a remembered tab 0, the farm products, gives way to tab 2, the themes; a
  // remembered 1, 2 or 3 is kept. The sub-tab is not remembered and starts at 0.
  SelectTab(rememberedTab_ == 0 && DeploymentMode() ? 2 : rememberedTab_, 0);
}

void TMBUIFSWindowInventory::OnDestroy() {
  subscriptions_.Clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

// Stores the tab for the next opening. OnReturnFurniture closes through here as well, so the
// player comes back to the same tab after placing a piece.
void TMBUIFSWindowInventory::OnClickClose() {
  rememberedTab_ = selectedTab;
  TMBKilnUIFullScreenWindow::OnClickClose();
  PlayInventorySound(TMBControllerSound::ClipTypes::InventoryClose);
}

ui::Button* TMBUIFSWindowInventory::TabButton(int tab) const {
  return tab >= 0 && tab < kTabCount ? tabs[static_cast<size_t>(tab)].get() : nullptr;
}

ui::Button* TMBUIFSWindowInventory::SubTabButton(int tab, int subTab) const {
  // A tab without sub-tabs has an empty list, so any sub-tab index on it gives null.
  if (tab < 0 || tab >= kTabCount) return nullptr;
  const auto& buttons = subtabs[static_cast<size_t>(tab)];
  return subTab >= 0 && subTab < static_cast<int>(buttons.size()) ? buttons[static_cast<size_t>(subTab)].get()
                                                                  : nullptr;
}

// A tab out of range is ignored, but a sub-tab is clamped to what the tab has: (1, 9) selects
// sub-tab 4, and (3, 4) selects 0 because SubTabCount(3) is 1. Both fields must be set before the
// closing Refresh, which reads them.
void TMBUIFSWindowInventory::SelectTab(int t, int j) {
  if (t < 0 || t >= kTabCount) return;
  selectedTab = t;
  subTabIndex = std::clamp(j, 0, SubTabCount(t) - 1);
  TMBCatalogPageControls::ShowSelectedTab(
      std::vector<engine::ObjectRef<ui::Button>>(tabs.begin(), tabs.end()), t, false);
  for (int i = 0; i < kTabCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    const bool selected = i == t;
    // The normal look is hidden on the selected tab, while bars and pages follow the opposite rule
    // and show for that tab alone.
    ShowInventoryPart(normalTabs[at].get(), !selected);
    if (ui::RectTransform* bar = subbars[at].get()) ShowInventoryPart(&bar->object(), selected);
    if (ui::RectTransform* page = catalogHosts[at].get()) ShowInventoryPart(&page->object(), selected);
  }
  if (!subtabs[static_cast<size_t>(t)].empty())
    TMBCatalogPageControls::ShowSelectedTab(subtabs[static_cast<size_t>(t)], subTabIndex, false);
  Refresh(true);
}

// Gathers the rows of the current tab and sub-tab anew. SelectTab passes reset as true, an
// inventory update passes false.
void TMBUIFSWindowInventory::Refresh(bool reset) {
  TMBKilnUIShopFloor* floor = catalog.get();
  if (!floor) return;
  // Product cards use their own font if one has been set; the other tabs use the page's font.
  const auto font = selectedTab == 0 && productRowFont ? productRowFont : PageFont();
  floor->ShowInventory(catalogHosts[static_cast<size_t>(selectedTab)].get(), font,
                       Gather(selectedTab, subTabIndex), selectedTab, reset);
}

ui::RectTransform* TMBUIFSWindowInventory::LocateItem(int32_t itemId, bool indicate) {
  TMBKilnUIShopFloor* floor = catalog.get();
  return floor ? floor->LocateItem(itemId, indicate) : nullptr;
}

// False means the tab does not exist. A sub-tab out of range is clamped by SelectTab and still
// counts as success.
bool TMBUIFSWindowInventory::SelectShortcutTab(int tab, int subTab) {
  if (tab < 0 || tab >= kTabCount) return false;
  SelectTab(tab, subTab);
  return true;
}

SceneObject* TMBUIFSWindowInventory::LocateShortcutItem(int32_t id, bool highlight) {
  ui::RectTransform* r = LocateItem(id, highlight);
  return r ? &r->object() : nullptr;
}

// A hidden window skips the work, since OnEnable gathers again.
void TMBUIFSWindowInventory::OnInventoryUpdated() {
  if (object().active_in_hierarchy()) Refresh(false);
}

void TMBUIFSWindowInventory::OnReturnFurniture(int32_t) {
  // The player watches the house while the piece is placed.
  if (object().active_in_hierarchy() && enabled()) OnClickClose();
}

// ---- the cards' buttons ----

void TMBUIInventoryFurniture::ReturnToRoom(const TMBInventoryViewData* row) {
  // Only the item id travels with the event, not a guid. Everything that is not a tree, room
  // themes included, takes the furniture event, and that is the one this window closes on.
  TMBGlobalEventRouter* r = GlobalRouter();
  if (!row || !r) return;
  if (TMBGlobalItemMetaData::GetItemType(row->itemId) == ITEM_TYPE_TREE)
    r->evt_UIInventoryReturnTreeTheme.Fire(row->itemId);
  else
    r->evt_UIInventoryReturnFurniture.Fire(row->itemId);
}

// Items other than the box scissors are usable whenever they have a table row. For the scissors,
// value holds the id of a lucky box, which must exist and be available.
bool TMBUIInventorySpecial::CanUse(const TMBSpecialItemMetaData* row) {
  if (!row) return false;
  if (row->type != SPECIAL_XMAS_BOX_SCISSORS) return true;
  const TMBLuckyBoxTableData* box =
      TMBMetaDataBinder::instance().luckyBoxMetaData().GetLuckBoxData(static_cast<int32_t>(row->value));
  return box && box->IsAvailable();
}

void TMBUIInventorySpecial::Use(const TMBInventoryViewData* row) {
  const TMBSpecialItemMetaData* item = row ? world::Items().GetSpecialItemData(row->itemId) : nullptr;
  if (!item) return;
  switch (item->type) {
    case SPECIAL_CAT_EXP_PER:
    case SPECIAL_FARM_COOLTIME_PER:
      // The id is packed as an int32_t, and a reader of the std::any must ask for exactly that
      // type.
      if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
        windows->EnqueueWindow(TMBControllerModalWindow::Types::SpecialItemTargetSelect,
                               std::make_shared<TMBWindowData>(std::vector<std::any>{std::any(row->itemId)}));
      break;
    case SPECIAL_XMAS_BOX_SCISSORS: {
      const int32_t box = static_cast<int32_t>(item->value);
      // An id without a table row ends here, before a shortcut is started for a box that does not
      // exist.
      if (!TMBMetaDataBinder::instance().luckyBoxMetaData().GetLuckBoxData(box)) break;
      if (TMBUIShortCut* shortcut = TMBUIShortCut::instance())
        shortcut->Execute(TMBUIShortCut::Types::LuckyCatBoxDetail, std::to_string(box));
      break;
    }
    default:
      break;
  }
}

// ---- the controller ----

// The inventory building and the end of a placement from the inventory ask by name.
TMBControllerInventory::TMBControllerInventory() {
  // The method is found by this string, so it has to stay equal to the name the senders use.
  AnswerMessage("OpenInventoryUIOnClick", &TMBControllerInventory::OpenInventoryUIOnClick);
}

// Without a router nothing is subscribed, but OpenInventoryUIOnClick can still be called by name;
// it then opens the window without announcing it.
void TMBControllerInventory::Awake() {
  router = GlobalRouter();
  if (!router) return;
  subscriptions_.On(router->evt_UIOpenItemSell, this, &TMBControllerInventory::OnOpenItemSell)
      .On(router->evt_GlobalMenuButtonClick, this, &TMBControllerInventory::OnGlobalMenuButtonClick);
}

void TMBControllerInventory::OnDestroy() {
  subscriptions_.Clear();
  router = nullptr;
}

// Refused during deployment. The opened event is fired only after Open reports success, so
// listeners never hear of a window that did not open.
void TMBControllerInventory::OpenInventoryUIOnClick() {
  if (DeploymentMode()) return;
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  if (!windows || !windows->Open(TMBControllerFullScreenWindow::Types::Inventory)) return;
  if (router) router->evt_InventoryOpened.Fire();
}

// Takes the piece out of the inventory alone; RemoveFurniture also takes it out of the house's
// furniture container.
void TMBControllerInventory::ReturnFurniture(TMBFurnitureProperty& property) {
  if (TMBGlobalInventory* inv = house::Inventory()) inv->RemoveFurniture(property);
}

void TMBControllerInventory::RemoveFurniture(TMBFurnitureProperty& property) {
  if (TMBGlobalInventory* inv = house::Inventory()) inv->RemoveFurniture(property);
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveFurnitureProperty(&property);
}

void TMBControllerInventory::OnOpenItemSell(const std::shared_ptr<TMBInventoryViewData>& row) {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  if (!row || !windows) return;
  // The any holds a shared_ptr, so the row stays alive in the queue even if the catalogue drops it
  // on a refresh.
  windows->EnqueueWindow(TMBControllerModalWindow::Types::SellItem,
                         std::make_shared<TMBWindowData>(std::vector<std::any>{std::any(row)}));
}

void TMBControllerInventory::OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type) {
  if (type == TMBUIGlobalMenuButton_Types::Inventory) OpenInventoryUIOnClick();
}

}  // namespace tmb
