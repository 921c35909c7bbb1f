/*
 * Keeps item piles, stored furniture and theme pieces in step with what the server reports. Item
 * changes go through UpdateItem, which sets a pile's absolute count and has SyncThemes make or
 * drop theme pieces to match. UpdateItems and RestoreItems first ask ThemePiecesFit whether the
 * whole reply stays within the bound, then apply it record by record. Piles and furniture entries
 * sit both in a map for lookup and in a list for order, sharing one object, so an add or removal
 * must touch both. The router is null until Awake, and changes made before it go unannounced.
 */
#include "data/state/inventory.h"

#include <algorithm>
#include <limits>
#include <set>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/house_records.h"
#include "data/state/state_common.h"
#include "data/state/world_links.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"

namespace tmb {

// Id 7010000 gives 701 - 700 = 1, a wall; from 7030000 up the quotient is capped at 703, so the
// part is 3. An id below 7000000 would give a negative part, so test with IsThemeItem first.
int32_t TMBThemeItem::PartOf(int32_t itemId) {
  return std::min(itemId / 10000, 703) - 700;
}

void TMBInventoryFurniture::Remove(int64_t g) {
  auto it = std::find(guids.begin(), guids.end(), g);
  // One erase is enough because AddFurniture does not list a guid twice. The others keep their
  // order, so Guid() goes on giving the earliest one added.
  if (it != guids.end()) guids.erase(it);
}

void TMBGlobalInventory::Awake() {
  router = GlobalRouter();
}

const TMBInventoryItem* TMBGlobalInventory::GetItem(int64_t guid) const {
  auto it = _itemDictionary.find(guid);
  return it == _itemDictionary.end() ? nullptr : it->second.get();
}

const TMBInventoryItem* TMBGlobalInventory::GetItemUsingItemId(int32_t itemId) const {
  // Several piles may hold the same item; the first in list order answers for all of them.
  for (const auto& i : _items)
    if (i->id == itemId) return i.get();
  return nullptr;
}

int64_t TMBGlobalInventory::GetItemGuidUsingItemId(int32_t itemId) const {
  const TMBInventoryItem* i = GetItemUsingItemId(itemId);
  return i ? i->guid : 0;
}

int32_t TMBGlobalInventory::GetItemId(int64_t guid) const {
  const TMBInventoryItem* i = GetItem(guid);
  return i ? i->id : 0;
}

bool TMBGlobalInventory::UpdateItem(int64_t guid, int32_t itemId, int32_t count, ItemEvent itemEvent) {
  // A record may leave the item id at 0 and name only the pile. For a guid not held the id stays
  // 0, and the table lookup below settles it.
  if (itemId == 0) itemId = GetItemId(guid);
  if (!state::Tables().itemMetaData().GetData(itemId)) {
    engine::Log::Error(TMBFormat("[TMBException] {0} : not exist item id = {1}", ToString(), itemId));
    return false;
  }
  if (count < 0) count = 0;  // a count below zero from the server means the pile is gone
  // Each unit of a theme pile becomes a piece of its own: a count past what a player can hold is the
  // server's error, and would make that many objects.
  if (TMBThemeItem::IsThemeItem(itemId)) {
    // Both theme checks come before anything is stored or fired, so a refused count leaves the
    // pile, its pieces and the listeners untouched.
    const int32_t bound = ThemePileBound(itemId);
    if (count > bound) {
      engine::Log::Error(
          TMBFormat("[TMBException] {0} : theme pile {1} of item {2} counts {3}, more than {4}; kept",
                    ToString(), guid, itemId, count, bound));
      return false;
    }
    const int32_t held = ThemePiecesOf(guid);
    // Only growth is measured, so a shrinking pile passes whatever the total. With 9,990 pieces
    // held, a pile going from 5 to 15 reaches exactly 10,000 and fits; going to 16 is refused.
    if (count > held && _themes.size() + static_cast<size_t>(count - held) > kThemePiecesBound) {
      engine::Log::Error(
          TMBFormat("[TMBException] {0} : theme pile {1} of item {2} counts {3}, past the {4} "
                    "pieces a player holds; kept",
                    ToString(), guid, itemId, count, kThemePiecesBound));
      return false;
    }
  }
  // For a new pile the change is the whole count; for a held one it is the difference, so 3 to 5
  // reports 2 and 5 to 0 reports -5.
  int32_t change = count;
  auto it = _itemDictionary.find(guid);
  if (it != _itemDictionary.end()) {
    change = count - it->second->cnt;
    if (count != 0) {
      it->second->cnt = count;
    } else {
      // The list entry goes first: the search needs the pointer in the map entry, which the next
      // erase destroys.
      _items.erase(std::find(_items.begin(), _items.end(), it->second));
      _itemDictionary.erase(it);
    }
  } else if (count != 0) {
    auto pile = std::make_shared<TMBInventoryItem>(TMBInventoryItem{guid, itemId, count});
    _itemDictionary[guid] = pile;
    _items.push_back(pile);
  }
  // This event goes out before the theme pieces are brought in step, and evt_InventoryUpdated
  // after, so code that needs both must listen to the later one.
  if (router) router->evt_ItemCountChanged.Fire(itemId, count, change, static_cast<int32_t>(itemEvent));
  SyncThemes(guid, itemId, count);
  if (router) router->evt_InventoryUpdated.Fire();
  return true;
}

int32_t TMBGlobalInventory::ThemePileBound(int32_t itemId) {
  const TMBItemMetaDataBase* row = state::Tables().itemMetaData().GetData(itemId);
  // A missing row and a limit of 0 or less both fall back to the general bound.
  return row && row->pileCntMax > 0 ? row->pileCntMax : kThemePileBound;
}

int32_t TMBGlobalInventory::ThemePiecesOf(int64_t guid) const {
  auto it = _themeCounts.find(guid);
  return it == _themeCounts.end() ? 0 : it->second;
}

// The pieces are counted by pile beside the list, so that a reply of many piles takes time in step
// with its piles and pieces, not with the pieces already held for each pile.
void TMBGlobalInventory::SyncThemes(int64_t guid, int32_t itemId, int32_t count) {
  if (!TMBThemeItem::IsThemeItem(itemId)) return;
  const int32_t held = ThemePiecesOf(guid);
  if (count == 0) {
    // A pile with no pieces skips the pass over the whole list.
    if (held > 0) std::erase_if(_themes, [guid](const auto& t) { return t->realGuid == guid; });
    _themeCounts.erase(guid);
    return;
  }
  int32_t diff = count - held;
  // Guid is the next number to be given, so the new pieces take Guid to Guid + diff - 1: at
  // 2147483647 one more still fits, two do not.
  if (diff > 0) {
    // Rooms hold the pieces' guids in 32 bits: a run that used them up makes no more.
    if (TMBThemeItem::Guid > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) - diff + 1) {
      engine::Log::Error(
          TMBFormat("[TMBException] {0} : no theme piece guids left for pile {1}", ToString(), guid));
      return;
    }
    _themes.reserve(_themes.size() + static_cast<size_t>(diff));
    for (int32_t i = 0; i < diff; ++i) _themes.push_back(std::make_shared<TMBThemeItem>(guid, itemId));
    _themeCounts[guid] = count;
    return;
  }
  if (diff == 0) return;
  // Gathers this pile's pieces that no room wears. Part 3 is never worn, so it is free without
  // asking the world.
  std::vector<const TMBThemeItem*> free;
  for (const auto& t : _themes) {
    if (t->realGuid != guid) continue;
    const int32_t part = TMBThemeItem::PartOf(t->id);
    if (part == 3 || !TMBStateWorldLinks::isThemeEquipped(t->guid, part)) free.push_back(t.get());
  }
  const size_t toRemove = static_cast<size_t>(-diff);
  // It is all or nothing: a pile going from 5 to 2 with three worn has two free but needs three,
  // so all five stay. The stored count stays 5 as well, and the next update compares against the
  // pieces that really exist.
  if (free.size() < toRemove) return;  // items in use are never taken away
  // The first free pieces in list order go, so ReArrangeItems affects which ones. The raw pointers
  // stay valid because _themes still owns the pieces until the erase below.
  std::set<const TMBThemeItem*> gone(free.begin(), free.begin() + static_cast<ptrdiff_t>(toRemove));
  std::erase_if(_themes, [&](const auto& t) { return gone.count(t.get()) != 0; });
  _themeCounts[guid] = count;
}

bool TMBGlobalInventory::ThemePiecesFit(const std::vector<TMBItemRecord>& records, bool complete) const {
  // The count each theme pile of the records ends at: the last record of a pile is the one that stays,
  // and one past its pile's own limit leaves the pile as it is.
  std::unordered_map<int64_t, int32_t> after;
  for (const auto& r : records) {
    const int32_t itemId = r.itemid != 0 ? r.itemid : GetItemId(r.iguid);
    if (!TMBThemeItem::IsThemeItem(itemId)) continue;
    // UpdateItem will refuse a pile past its limit, so its present pieces stay. A complete list
    // counts from 0 and must add them here; otherwise _themes.size() already includes them.
    if (r.cnt <= ThemePileBound(itemId))
      after[r.iguid] = std::max(0, r.cnt);
    else if (complete)
      after[r.iguid] = ThemePiecesOf(r.iguid);
  }
  if (after.empty()) return true;
  // A partial reply starts from the pieces held and swaps each named pile's old number for its new
  // one: 9,990 held with a pile going from 20 to 25 makes 9,995. A complete list starts from 0,
  // since piles it does not name will end.
  uint64_t total = complete ? 0 : _themes.size();
  for (const auto& [guid, count] : after) {
    if (!complete) total -= static_cast<uint64_t>(ThemePiecesOf(guid));
    total += static_cast<uint64_t>(count);
  }
  if (total <= kThemePiecesBound) return true;
  engine::Log::Error(
      TMBFormat("[TMBException] {0} : a reply of {1} piles makes {2} theme pieces, past the {3} "
                "a player holds; refused",
                ToString(), records.size(), total, kThemePiecesBound));
  return false;
}

bool TMBGlobalInventory::UpdateItems(const std::vector<TMBItemRecord>& records, ItemEvent itemEvent) {
  if (!ThemePiecesFit(records, false)) return false;
  bool all = true;
  // The call stands before "&& all" so that one failed record does not stop the later ones from
  // being applied.
  for (const auto& r : records) all = UpdateItem(r.iguid, r.itemid, r.cnt, itemEvent) && all;
  return all;
}

bool TMBGlobalInventory::RestoreItems(const std::vector<TMBItemRecord>& records) {
  if (!ThemePiecesFit(records, true)) return false;
  std::set<int64_t> guids;
  for (const auto& r : records) guids.insert(r.iguid);
  // The piles to end are gathered first because UpdateItem erases from _items, which would break a
  // loop over it. They end before the records are applied, so the theme pieces they give up make
  // room for the new ones.
  std::vector<std::shared_ptr<TMBInventoryItem>> gone;
  for (const auto& i : _items)
    if (!guids.count(i->guid)) gone.push_back(i);
  for (const auto& i : gone) UpdateItem(i->guid, i->id, 0, ItemEvent::GetItemList);
  return UpdateItems(records, ItemEvent::GetItemList);
}

void TMBGlobalInventory::ConsumeItem(int64_t guid, ItemEvent itemEvent) {
  const TMBInventoryItem* i = GetItem(guid);
  if (!i) return;
  // The id and count are read before the call, which frees the pile when its last unit goes; do
  // not use i after it.
  UpdateItem(guid, i->id, std::max(i->cnt - 1, 0), itemEvent);
}

bool TMBGlobalInventory::IsExceedPileCnt(int32_t itemId) const {
  const TMBInventoryItem* i = GetItemUsingItemId(itemId);
  if (!i) return false;
  const TMBItemMetaDataBase* row = state::Tables().itemMetaData().GetData(itemId);
  // True already at the limit: with a pileCntMax of 99, holding 99 counts as exceeded. An item not
  // held or not in the tables gives false.
  return row && i->cnt >= row->pileCntMax;
}

// Takes the piece's own client guid, not the server's pile guid, which many pieces may share.
const TMBThemeItem* TMBGlobalInventory::GetTheme(int64_t clientGuid) const {
  for (const auto& t : _themes)
    if (t->guid == clientGuid) return t.get();
  return nullptr;
}

const TMBThemeItem* TMBGlobalInventory::GetThemeUsingItemId(int32_t itemId) const {
  for (const auto& t : _themes)
    if (t->id == itemId) return t.get();
  return nullptr;
}

namespace {
// Matches are copied out first because the rotations reorder the list. Each goes to the front in
// turn, so they end up reversed: a, X1, b, X2 becomes X2, X1, a, b. The rest keep their order.
template <class List, class Pred>
void MoveMatchesToFront(List& list, Pred pred) {
  std::vector<typename List::value_type> matches;
  for (const auto& e : list)
    if (pred(*e)) matches.push_back(e);
  for (const auto& m : matches) {
    auto it = std::find(list.begin(), list.end(), m);
    if (it != list.begin()) std::rotate(list.begin(), it, it + 1);
  }
}
}  // namespace

void TMBGlobalInventory::ReArrangeItems(int32_t itemId) {
  MoveMatchesToFront(_themes, [itemId](const TMBThemeItem& t) { return t.id == itemId; });
}

const TMBInventoryFurniture* TMBGlobalInventory::GetFurnitrue(int32_t furnitureId) const {
  auto it = _furnitureDictionary.find(furnitureId);
  return it == _furnitureDictionary.end() ? nullptr : it->second.get();
}

void TMBGlobalInventory::AddFurniture(int32_t furnitureId, int64_t fguid, TMBFurnitureProperty* record) {
  auto it = _furnitureDictionary.find(furnitureId);
  if (it != _furnitureDictionary.end()) {
    // A push of a item already in store must not list it twice.
    auto& guids = it->second->guids;
    if (std::find(guids.begin(), guids.end(), fguid) == guids.end()) it->second->Add(fguid);
  } else {
    auto entry = std::make_shared<TMBInventoryFurniture>(furnitureId);
    entry->Add(fguid);
    _furnitureDictionary[furnitureId] = entry;
    _furnitures.push_back(entry);
  }
  // The kind just added to leads the list, new or not, until SortFurnitures puts the list back in
  // id order.
  ReArrangeFurnitures(furnitureId);
  // The record moves before the event, so a listener finds it already in the inventory.
  if (record) record->map.MoveToInven();
  if (router) router->evt_InventoryUpdated.Fire();
}

void TMBGlobalInventory::AddFurniture(TMBFurnitureProperty& record) {
  AddFurniture(record.id, record.fguid, &record);
}

void TMBGlobalInventory::RemoveFurniture(int32_t furnitureId, int64_t fguid) {
  auto it = _furnitureDictionary.find(furnitureId);
  if (it != _furnitureDictionary.end()) {
    it->second->Remove(fguid);
    // An entry lives only while it has a guid, so after a removal finding the kind means at least
    // one is owned.
    if (it->second->guids.empty()) {
      _furnitures.erase(std::find(_furnitures.begin(), _furnitures.end(), it->second));
      _furnitureDictionary.erase(it);
    }
  }
  if (router) router->evt_InventoryUpdated.Fire();
}

void TMBGlobalInventory::RemoveFurniture(const TMBFurnitureProperty& record) {
  RemoveFurniture(record.id, record.fguid);
}

void TMBGlobalInventory::ReArrangeFurnitures(int32_t furnitureId) {
  MoveMatchesToFront(_furnitures,
                     [furnitureId](const TMBInventoryFurniture& f) { return f.id == furnitureId; });
}

void TMBGlobalInventory::SortFurnitures() {
  std::stable_sort(_furnitures.begin(), _furnitures.end(), TMBInvenFurnitureComparer{});
}

void TMBGlobalInventory::Clear() {
  ClearItems();
  ClearFurnitures();
}

void TMBGlobalInventory::ClearItems() {
  _itemDictionary.clear();
  _items.clear();
  _themes.clear();
  // The counts must go with the pieces; left behind, they would make SyncThemes believe the pieces
  // still exist and create none.
  _themeCounts.clear();
}

void TMBGlobalInventory::ClearFurnitures() {
  _furnitureDictionary.clear();
  _furnitures.clear();
}

}  // namespace tmb
