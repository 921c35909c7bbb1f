/*
 * Turns the shop tables into what the shop's tabs show: the sub tabs, the rows under them and the
 * marks for new goods. Row lists and the marks on single items share the on-sale test, while sets
 * carry a mark of their own. Lists hold sorted copies of the table's rows. Buying goes the other
 * way: TryBuy takes such a row, checks the player's level and holdings, and passes the matching
 * table row on through an event.
 */
#include "features/shops/shop_tabs.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/shop_tables.h"
#include "world/base/tables.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace {

using TabType = TMBUIAdvancedShopTab::TabType;

// The first row on sale of the wanted kind that is new.
template <class Wanted>
bool AnyNew(Wanted wanted) {
  for (const auto& row : world::Shops().Datas())
    if (row && row->isNew && TMBUIShopListItem::IsOnSale(*row) && wanted(*row)) return true;
  return false;
}

// Copies the rows, so sorting leaves the table's order alone. The sort is stable: rows that
// compare equal keep the table's order.
template <class Wanted>
std::vector<TMBShopData> Contents(Wanted wanted) {
  std::vector<TMBShopData> out;
  for (const auto& row : world::Shops().Datas())
    if (row && TMBUIShopListItem::IsOnSale(*row) && wanted(*row)) out.push_back(*row);
  std::stable_sort(out.begin(), out.end(), ShopDataComparer());
  return out;
}

ItemType RowItemType(const TMBShopData& row) {
  return TMBGlobalItemMetaData::GetItemType(row.itemid);
}

// With anyPart the item type alone decides, so a decoration without a data row still counts; for a
// given part that row must exist and match.
bool DecorationOf(const TMBShopData& row, RoomPartType part, bool anyPart) {
  if (RowItemType(row) != ITEM_TYPE_DECORATION) return false;
  if (anyPart) return true;
  const TMBDecorationMetaData* d = world::Items().GetDecorationData(row.itemid);
  return d && d->roomPart == part;
}

bool ThemeOf(const TMBShopData& row, RoomThemePartType part, bool anyPart) {
  if (RowItemType(row) != ITEM_TYPE_ROOM) return false;
  return anyPart || TMBRoomThemeMetaData::GetRoomThemePartType(row.itemid) == part;
}

}  // namespace

// ---- TMBShopCurrentTab ----

TMBShopCurrentTab& TMBShopCurrentTab::instance() {
  // Allocated once and not deleted, so the remembered tabs stay usable even while other statics
  // are destroyed at exit.
  static TMBShopCurrentTab* tab = new TMBShopCurrentTab();
  return *tab;
}

// Gives -1 for a tab that has no entry, which can't be mistaken for the first sub tab at 0.
int TMBShopCurrentTab::GetSubTab(TabType tab) const {
  auto it = currentSubTab.find(tab);
  return it == currentSubTab.end() ? -1 : it->second;
}

// Changes existing entries only; an index for a tab without one is dropped, and GetSubTab goes on
// answering -1.
void TMBShopCurrentTab::SetSubTab(TabType tab, int index) {
  if (auto it = currentSubTab.find(tab); it != currentSubTab.end()) it->second = index;
}

// ---- TMBSubTabGenerator ----

std::vector<const TMBShopSetItemData*> TMBSubTabGenerator::BuyableSets() {
  // Sorts a list of pointers of its own; the sets they point to remain the table's.
  std::vector<const TMBShopSetItemData*> sets = world::Shops().SetDatas();
  std::stable_sort(sets.begin(), sets.end(), SetComparer());
  return sets;
}

std::vector<TMBUIShopSubTab> TMBSubTabGenerator::Generate(TabType type) {
  std::vector<TMBUIShopSubTab> out;
  switch (type) {
    case TabType::Set: {
      out.emplace_back(0, "Inte_SetAll", "TMB_Shop", false, true, false);
      const auto sets = BuyableSets();
      // Index 0 belongs to the sub tab for all sets, so set k gets k + 1. With three sets the
      // indices are 1, 2 and 3, and the last flag is true at k = 2, where k + 1 equals the size.
      // Finding the set from an index means taking 1 off and using the same BuyableSets order.
      for (size_t k = 0; k < sets.size(); ++k)
        out.emplace_back(static_cast<int32_t>(k + 1), sets[k]->icon_small, sets[k]->icon_small_atlas,
                         TMBNewShopItemFinder::FindNewInSetTypeContents(sets[k]->set_id), true,
                         k + 1 == sets.size());
      break;
    }
    case TabType::Deco:
      out.emplace_back(0, "Edit_TextIcon02", "TMB_PopUp",
                       TMBNewShopItemFinder::FindNewInDecoTypeContents(ROOM_PARTTYPE_ROOF), false, false);
      out.emplace_back(1, "Edit_TextIcon04", "TMB_PopUp",
                       TMBNewShopItemFinder::FindNewInDecoTypeContents(ROOM_PARTTYPE_CEILING), false, false);
      out.emplace_back(2, "Edit_TextIcon03", "TMB_PopUp",
                       TMBNewShopItemFinder::FindNewInDecoTypeContents(ROOM_PARTTYPE_FLOOR), false, true);
      break;
    case TabType::Theme:
      out.emplace_back(0, "Edit_TextIcon05", "TMB_PopUp",
                       TMBNewShopItemFinder::FindNewInThemeTypeContents(ROOMTheme_PARTTYPE_ROOF), false,
                       false);
      out.emplace_back(1, "Edit_TextIcon06", "TMB_PopUp",
                       TMBNewShopItemFinder::FindNewInThemeTypeContents(ROOMTheme_PARTTYPE_WALL), false,
                       false);
      out.emplace_back(2, "Edit_TextIcon07", "TMB_PopUp",
                       TMBNewShopItemFinder::FindNewInThemeTypeContents(ROOMTheme_PARTTYPE_TILE), false,
                       false);
      // Trees are an item type of their own and have no theme part, so this sub tab needs a
      // separate finder.
      out.emplace_back(3, "Edit_TextIcon08", "TMB_PopUp",
                       TMBNewShopItemFinder::FindNewInTreeThemeTypeContents(), false, true);
      break;
    case TabType::SpecialItem:
    case TabType::None:
      break;
  }
  return out;
}

// ---- TMBNewShopItemFinder ----

bool TMBNewShopItemFinder::FindNewInDecoTypeContents(RoomPartType part) {
  // ROOM_PARTTYPE_MAX stands for any part here. CreateDecoTypeContents has no such case and
  // compares the part as given.
  return AnyNew([part](const TMBShopData& r) { return DecorationOf(r, part, part == ROOM_PARTTYPE_MAX); });
}

bool TMBNewShopItemFinder::FindNewInThemeTypeContents(RoomThemePartType part) {
  return AnyNew([part](const TMBShopData& r) { return ThemeOf(r, part, part == ROOMTheme_PARTTYPE_MAX); });
}

bool TMBNewShopItemFinder::FindNewInTreeThemeTypeContents() {
  return AnyNew([](const TMBShopData& r) { return RowItemType(r) == ITEM_TYPE_TREE; });
}

bool TMBNewShopItemFinder::FindNewInSetTypeContents(int32_t setId) {
  // Reads the mark on the set itself, not on the items in it, and doesn't ask whether the set is
  // in its sale time.
  for (const TMBShopSetItemData* s : world::Shops().SetDatas())
    if (s && s->set_id == setId && s->isNew) return true;
  return false;
}

bool TMBNewShopItemFinder::FindNewInSpecialItemContents() {
  return AnyNew([](const TMBShopData& r) { return RowItemType(r) == ITEM_TYPE_SPECIAL; });
}

// ---- TMBSubTabContentGenerator ----

std::vector<TMBShopData> TMBSubTabContentGenerator::CreateDecoTypeContents(RoomPartType part) {
  return Contents([part](const TMBShopData& r) { return DecorationOf(r, part, false); });
}

std::vector<TMBShopData> TMBSubTabContentGenerator::CreateThemeTypeContents(RoomThemePartType part) {
  return Contents([part](const TMBShopData& r) {
    // Besides the type and part, the item must have a theme data row; the tree and special item
    // lists ask the same of their own tables.
    return world::Items().GetRoomThemeData(r.itemid) && ThemeOf(r, part, false);
  });
}

std::vector<TMBShopData> TMBSubTabContentGenerator::CreateTreeTypeContents() {
  return Contents([](const TMBShopData& r) {
    return RowItemType(r) == ITEM_TYPE_TREE && world::Items().GetTreeData(r.itemid);
  });
}

std::vector<TMBShopData> TMBSubTabContentGenerator::CreateSetTypeContents(int32_t setId) {
  return Contents([setId](const TMBShopData& r) {
    // 0 means that the item is in no set, so asking for set 0 gives an empty list instead of all
    // the loose items.
    const int32_t id = world::Items().GetSetId(r.itemid);
    return id != 0 && id == setId;
  });
}

std::vector<TMBShopData> TMBSubTabContentGenerator::CreateSpecialItemContent() {
  return Contents([](const TMBShopData& r) {
    return RowItemType(r) == ITEM_TYPE_SPECIAL && world::Items().GetSpecialItemData(r.itemid);
  });
}

std::vector<TMBShopSetItemData> TMBSubTabContentGenerator::CreateSetTypeAllContents() {
  std::vector<TMBShopSetItemData> out;
  // BuyableSets doesn't look at the sale time, so it is tested here.
  for (const TMBShopSetItemData* s : TMBSubTabGenerator::BuyableSets())
    if (s && s->IsInSaleTime()) out.push_back(*s);
  return out;
}

// ---- ShopDataComparer ----

int ShopDataComparer::Compare(const TMBShopData& x, const TMBShopData& y) {
  // New rows come first, then lower levels, then lower shop ids: a new row at level 9 stands
  // before an old one at level 2. A negative result puts x first.
  if (x.isNew != y.isNew) return x.isNew ? -1 : 1;
  if (x.buy_level != y.buy_level) return x.buy_level < y.buy_level ? -1 : 1;
  if (x.shop_id != y.shop_id) return x.shop_id < y.shop_id ? -1 : 1;
  return 0;
}

// ---- TMBUIShopListItem ----

bool TMBUIShopListItem::IsOnSale(const TMBShopData& row) {
  // A buy_type of 0 keeps a row out of the shop whatever its sale time.
  return row.buy_type != 0 && row.IsInSaleTime();
}

void TMBUIShopListItem::TryBuy(const TMBShopData* row) {
  TMBGlobalUserInfo* user = GlobalUserInfo();
  TMBGlobalEventRouter* router = GlobalRouter();
  if (!row || !user || !router) return;
  // Too low a level ends the attempt silently, before the limit on holdings is tested; only that
  // limit brings up a popup.
  if (user->MyInfo.Level() < row->buy_level) return;
  if (house::MaxOwnCount(row->itemid, 1)) {
    router->evt_NotifyPopupShow.Fire(
        TMBLocalization::Get("@GlobalPopupTitle"),
        TMBLocalizedFormat("@InteriorShop_MaxCountAlert", house::GetItemMaxOwnCount(row->itemid)), nullptr,
        false);
    return;
  }
  // The controller may keep the row past this call: it is handed the table's own, never a copy.
  const TMBShopData* held = row;
  // Matched by shop_id and not by address, since the lists made by Contents hold copies.
  for (const auto& r : world::Shops().Datas())
    if (r && r->shop_id == row->shop_id) {
      held = r.get();
      break;
    }
  router->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(held), false);
}

}  // namespace tmb
