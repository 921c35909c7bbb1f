/*
 * Answers yes-or-no and how-many questions about furniture, purses, items and room themes by
 * reading the global containers, and carries out a few changes that belong with them. Missing
 * furniture or a missing container gives a plain answer such as false, 0 or -1, so menus can ask
 * at any time. Price helpers take the skill container as an argument, which lets the same
 * arithmetic run without the globals. Theme functions work with two keys: the item id names a kind
 * of theme, the guid one owned copy of it.
 */
#include "world/house/house_checks.h"

#include <cmath>
#include <functional>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/media/rendering.h"
#include "engine/scene_object.h"
#include "world/base/tables.h"
#include "world/base/timed_work.h"
#include "world/house/delay_progress.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::house {

namespace {

// Gives null both for no furniture and for furniture without a property, so the checks built on it
// need no null tests of their own.
const TMBFurnitureProperty* Record(const TMBFurnitureBase* f) {
  return f && f->property ? f->property.get() : nullptr;
}

bool IsType(const TMBFurnitureBase* f, FurnitureType type) {
  const TMBFurnitureProperty* p = Record(f);
  return p && p->type == type;
}

TMBGlobalCatSkillContainer* Skills() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->catSkillContainer() : nullptr;
}

// The theme and eco point code looks at rooms only through this list, so what a locked room wears
// neither scores nor counts as in use.
std::vector<TMBTreeRoomPropertyPtr> UnlockedRooms() {
  std::vector<TMBTreeRoomPropertyPtr> out;
  if (TMBGlobalTreeContainer* trees = Trees())
    for (const TMBTreeRoomPropertyPtr& r : trees->RoomProperties())
      if (r && !r->isLock) out.push_back(r);
  return out;
}

}  // namespace

bool IsAppliance(const TMBFurnitureBase* f) {
  return IsType(f, FURNITURE_TYPE_APPLIANCE);
}
bool IsFarm(const TMBFurnitureBase* f) {
  return IsType(f, FURNITURE_TYPE_FARM);
}
bool IsDecoration(const TMBFurnitureBase* f) {
  return IsType(f, FURNITURE_TYPE_DECORATION);
}
bool IsDesire(const TMBFurnitureBase* f) {
  return IsType(f, FURNITURE_TYPE_DESIRE);
}
bool IsUtility(const TMBFurnitureBase* f) {
  return IsType(f, FURNITURE_TYPE_UTILITY);
}
// Bistro and maneki are told apart by item id, not by type, since both are single items within a
// kind.
bool IsBistro(const TMBFurnitureBase* f) {
  const TMBFurnitureProperty* p = Record(f);
  return p && p->id == kBistroId;
}
bool IsManeki(const TMBFurnitureBase* f) {
  const TMBFurnitureProperty* p = Record(f);
  return p && p->id == kManekiId;
}

// Kinds that cannot be levelled report 1, a farm its stored level, and the rest, decorations and
// null included, 0.
int32_t GetLevel(const TMBFurnitureBase* f) {
  if (IsAppliance(f) || IsDesire(f) || IsUtility(f)) return 1;
  if (const TMBFurnitureFarmProperty* farm = IsFarm(f) ? f->property->Farm() : nullptr) return farm->level;
  return 0;
}

// Kinds with a fixed level count as already at their maximum, which keeps upgrades from being
// offered. A farm is there at exactly kMaxFarmLevel, and a decoration never is.
bool IsMaxLevel(const TMBFurnitureBase* f) {
  if (IsAppliance(f) || IsDesire(f) || IsUtility(f)) return true;
  const TMBFurnitureFarmProperty* farm = IsFarm(f) ? f->property->Farm() : nullptr;
  return farm && farm->level == kMaxFarmLevel;
}

// Does nothing for anything but a farm, and stores the level as given, so the caller keeps it in
// range.
void SetLevel(TMBFurnitureBase* f, int32_t level) {
  if (TMBFurnitureFarmProperty* farm = IsFarm(f) ? f->property->Farm() : nullptr) farm->level = level;
}

bool DoesExistItemInInventory(int32_t itemId) {
  // Id 0 means that no item is required, so the requirement is met. GetItemCount answers 0 for the
  // same id.
  if (itemId == 0) return true;
  TMBGlobalInventory* inv = Inventory();
  return inv && inv->GetItemUsingItemId(itemId) != nullptr;
}

int32_t GetItemCount(int32_t itemId) {
  if (itemId == 0) return 0;
  // Decorations are counted as separate pieces in the furniture container, while other items are
  // one inventory entry with a count.
  if (TMBGlobalItemMetaData::GetItemType(itemId) == ITEM_TYPE_DECORATION) {
    TMBGlobalFurnitureContainer* fc = Furnitures();
    return fc ? static_cast<int32_t>(
                    fc->GetFurniturePropertiesByFurnitureId(itemId, FURNITURE_TYPE_DECORATION).size())
              : 0;
  }
  TMBGlobalInventory* inv = Inventory();
  const TMBInventoryItem* item = inv ? inv->GetItemUsingItemId(itemId) : nullptr;
  return item ? item->cnt : 0;
}

int32_t GetItemMaxOwnCount(int32_t itemId) {
  if (itemId == 0) return 0;
  const TMBItemMetaDataBase* row = world::Items().GetData(itemId);
  return row ? row->pileCntMax : 0;
}

bool MaxOwnCount(int32_t itemId, int32_t amount) {
  const TMBItemMetaDataBase* row = world::Items().GetData(itemId);
  if (!row) return false;
  // Reaching the limit is allowed and only passing it is refused: with a limit of 99 and 95 owned,
  // adding 4 gives false and adding 5 gives true. The 64-bit sum keeps a large amount from
  // wrapping round. An item without a table row is never over its limit.
  return static_cast<int64_t>(row->pileCntMax) < static_cast<int64_t>(amount) + GetItemCount(itemId);
}

int32_t GetScissorCount() {
  return GetItemCount(kScissorItemId);
}

// Without user info the purse reads as empty, so only things that cost nothing pass the
// affordability checks.
int32_t PlayerMoney() {
  TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Money() : 0;
}

int32_t PlayerCash() {
  TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->MyInfo.Cash() : 0;
}

bool HasEnoughMoney(int32_t cost) {
  return PlayerMoney() >= cost;
}

bool CanBuyIt(int32_t buyType, int32_t price) {
  // Every buy type other than game money is measured against cash.
  return buyType == BUY_TYPE_GAMEMONEY ? PlayerMoney() >= price : PlayerCash() >= price;
}

// An ingredient id of 0 marks an unused place and is skipped. This asks only whether an ingredient
// is owned at all; the farm templates in the header also subtract what queued products will use.
bool BuyProductConditionCheck(const TMBProductMetaData& product) {
  for (int32_t ingredient : {product.ingredient1, product.ingredient2})
    if (ingredient != 0 && !DoesExistItemInInventory(ingredient)) return false;
  return HasEnoughMoney(product.cost);
}

int32_t ShopRowPrice(const TMBShopData& row, const TMBGlobalCatSkillContainer* skills) {
  float price = static_cast<float>(row.buy_price);
  // Null skills give the plain table price. ApplySkillValue changes the price in place, and item
  // types not listed here have no buying skill.
  if (skills) {
    switch (TMBGlobalItemMetaData::GetItemType(row.itemid)) {
      case ITEM_TYPE_CAT_DECO:
        skills->ApplySkillValue(PASSIVE_BUY_CATDECO_MONEY_PER, price);
        break;
      case ITEM_TYPE_DECORATION:
      case ITEM_TYPE_ROOM:
        skills->ApplySkillValue(PASSIVE_BUY_DECORATION_MONEY_PER, price);
        break;
      default:
        break;
    }
  }
  // A table price near the 32-bit top passes it as a float; held there, it is more than any purse.
  return TMBWhole32(price);
}

int32_t ProductSalePrice(int32_t sellPrice, const TMBGlobalCatSkillContainer* skills) {
  float price = static_cast<float>(sellPrice);
  if (skills) {
    // The order matters: if the flat skill adds 10 and the second adds a fifth, 100 becomes 132,
    // where the reverse order would give 130.
    skills->ApplySkillValue(PASSIVE_SELL_PRODUCT_MONEY, price);
    skills->ApplySkillValue(PASSIVE_SELL_PRODUCT_MONEY_PER, price);
  }
  return TMBWhole32(price);
}

bool GotoExchangeBoothWhenCantBuyIt(const TMBShopData& row) {
  // The price tested includes the player's buying skills, so a row whose table price is out of
  // reach may still be affordable.
  if (CanBuyIt(row.buy_type, ShopRowPrice(row, Skills()))) return false;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalEventRouter* router = b ? b->router() : nullptr;
  // The row is still reported as unaffordable when no popup can be shown, so the caller stops the
  // purchase either way.
  if (!router) return true;
  // The booth opens on the page of the money the row is paid in.
  const auto money = static_cast<TMBCashShopData_MoneyType>(
      row.buy_type == BUY_TYPE_CASH ? static_cast<int32_t>(TMBCashShopData::MoneyType::cash)
                                    : static_cast<int32_t>(TMBCashShopData::MoneyType::gameMoney));
  // Only the money type is captured, since the answer comes later, when the row may be gone. The
  // router is looked up again at that moment for the same reason.
  auto ok = std::make_shared<TMBUIOKProcedure>([money] {
    if (TMBGlobalBinder* binder = TMBGlobalBinder::instance())
      if (TMBGlobalEventRouter* r = binder->router()) r->evt_GotoExchangeBoothConfirmed.Fire(money);
  });
  router->evt_OKCancelPopupShow.Fire(
      TMBLocalization::Get("@GlobalOKCancelTitle"),
      TMBLocalization::Get(row.buy_type == BUY_TYPE_GAMEMONEY ? "@AskGoToExchangeBooth"
                                                              : "@AskGoToExchangeBoothGemVersion"),
      ok, static_cast<TMBUIWindowOKCancel_AutoCloseTag>(0), std::any{}, false);
  return true;
}

// True means the piece had renderers to go through, not that a material matched. Shaders are
// compared by identity, so another instance of the same shader is left as it is.
bool ChangeShader(TMBFurnitureBase* f, const std::shared_ptr<engine::Shader>& target,
                  const std::shared_ptr<engine::Shader>& replacement) {
  if (!TMBFurnitureBase::IsLive(f) || !target || !replacement) return false;
  const std::vector<engine::Renderer*> renderers = TMBGlobalUtil::GetRenderersInChildren(&f->transform());
  if (renderers.empty()) return false;
  for (engine::Renderer* r : renderers)
    for (const std::shared_ptr<engine::Material>& m : r->materials())
      if (m && m->shader() == target) m->set_shader(replacement);
  return true;
}

int32_t GetMaxRoomSpace(RoomPartType deployType) {
  // A surface no room has (a table row may name any part) offers no space; the rooms asked of it throw.
  if (deployType < ROOM_PARTTYPE_FLOOR || deployType >= ROOM_PARTTYPE_MAX) return 0;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // While the edit mode is open, its controller's answer wins, even when that answer is 0. With no
  // answer, the current tree is asked as usual.
  if (b && b->State() && b->State()->IsDeploymentMode)
    if (std::optional<int32_t> size = DeployModeMaxSize(deployType)) return *size;
  TMBTree* tree = CurrentTree();
  return tree ? tree->MaxDynamicTileSize(deployType) : 0;
}

// Adds up placed decorations, the surfaces of unlocked rooms and the tree's own theme, then
// applies the decoration skill to the total. It starts from nothing each time, so it can be called
// after any change without drift.
void UpdateEcoPoint() {
  int64_t sum = 0;
  // Pieces lying in the inventory earn nothing until they are placed.
  if (TMBGlobalFurnitureContainer* fc = Furnitures())
    for (const TMBFurniturePropertyPtr& p : fc->GetFurnitureProperties(FURNITURE_TYPE_DECORATION))
      if (p && !p->map.IsInInven()) sum += p->EcoPoint();
  const TMBGlobalItemMetaData& items = world::Items();
  // Each surface scores separately, so a theme worth 5 used as the floor of two rooms adds 10. Ids
  // without a theme row add nothing.
  for (const TMBTreeRoomPropertyPtr& r : UnlockedRooms())
    for (int32_t id : {r->floorItemId, r->wallItemId, r->roofItemId})
      if (const TMBRoomThemeMetaData* row = items.GetRoomThemeData(id)) sum += row->deco_point;
  if (TMBGlobalTreeContainer* trees = Trees())
    if (std::shared_ptr<TMBTreeProperty> tree = trees->GetTreeProperty())
      if (const TMBTreeMetaData* row = items.GetTreeData(tree->themeId)) sum += row->deco_point;
  // The sum is gathered in 64 bits and brought down to 32 here, before the skill works on it as a
  // float.
  int32_t eco = TMBBalanceSum(0, sum);
  if (TMBGlobalCatSkillContainer* skills = Skills();
      skills && skills->IsContainPassiveSkill(PASSIVE_DECO_POINT)) {
    float v = static_cast<float>(eco);
    skills->ApplySkillValue(PASSIVE_DECO_POINT, v);
    eco = TMBWhole32(v);
  }
  if (TMBGlobalUserInfo* info = GlobalUserInfo()) {
    // Both records get the same value, so the player's own info and the scene's agree.
    info->MyInfo.SetEcoPoint(eco);
    info->SceneInfo.SetEcoPoint(eco);
  }
}

namespace {

const TMBThemeItem* Theme(int64_t guid) {
  TMBGlobalInventory* inv = Inventory();
  return inv ? inv->GetTheme(guid) : nullptr;
}

}  // namespace

bool IsDefaultTheme(int64_t themeGuid) {
  // A guid the inventory does not know is not a default theme, although its item might be one.
  const TMBThemeItem* t = Theme(themeGuid);
  if (!t) return false;
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  return IsDefaultThemeItem(t->id, tables.shopItemContainer(), tables.luckyBoxMetaData());
}

bool IsDefaultThemeItem(int32_t itemId, const TMBGlobalShopItemContainer& shop,
                        const TMBGlobalLuckyBoxTableMetaData& boxes) {
  // Any shop row rules the item out, even one marked BUY_TYPE_CANT. Such a theme is therefore
  // neither default nor purchasable.
  for (const auto& row : shop.Datas())
    if (row && row->itemid == itemId) return false;
  for (const auto& prize : boxes.luckyBoxItems())
    if (prize && prize->itemId == itemId) return false;
  return true;
}

bool IsPurchasableTheme(int64_t themeGuid) {
  const TMBThemeItem* t = Theme(themeGuid);
  if (!t) return false;
  // An item may have several shop rows, and one that can be bought is enough.
  for (const auto& row : TMBMetaDataBinder::instance().shopItemContainer().Datas())
    if (row && row->itemid == t->id && row->buy_type != BUY_TYPE_CANT) return true;
  return false;
}

bool IsAlreadyEquipped(int64_t themeGuid, RoomThemePartType part) {
  // Other part types are turned away before GetId is asked about them.
  if (part != ROOMTheme_PARTTYPE_ROOF && part != ROOMTheme_PARTTYPE_WALL && part != ROOMTheme_PARTTYPE_TILE)
    return false;
  for (const TMBTreeRoomPropertyPtr& r : UnlockedRooms())
    if (r->GetId(part) == themeGuid) return true;
  return false;
}

int64_t AssignThemeGuid(int32_t itemId) {
  TMBGlobalInventory* inv = Inventory();
  if (!inv) return -1;
  // The unlocked rooms are gathered once, before the loop over the themes.
  const std::vector<TMBTreeRoomPropertyPtr> rooms = UnlockedRooms();
  for (const auto& t : inv->Themes()) {
    if (!t || t->id != itemId) continue;
    bool worn = false;
    // A copy worn on any of the three surfaces of any unlocked room is taken, whichever surface is
    // being filled. With copies 7 and 8 of an item and 7 on a wall, the answer is 8.
    for (const TMBTreeRoomPropertyPtr& r : rooms)
      worn |= r->roofId == t->guid || r->wallId == t->guid || r->floorId == t->guid;
    if (!worn) return t->guid;
  }
  return -1;
}

// Turns the room's item ids into guids of owned copies, for instance after ids were set without
// them. Each guid is written before the next part is searched, so a room that is in the tree and
// unlocked does not receive the same copy twice.
bool ReassignRoomThemePartGuid(TMBTreeRoomProperty& room) {
  auto part = [](int32_t& itemId, int64_t& guid, int32_t fallback) {
    int64_t g = AssignThemeGuid(itemId);
    const bool found = g != -1;
    if (!found) {
      // The item id changes only on a fallback, so that id and guid keep naming the same theme.
      itemId = fallback;
      g = AssignThemeGuid(fallback);
    }
    guid = g;  // -1 when even the default theme item is missing
    return found;
  };
  bool all = part(room.floorItemId, room.floorId, TMBGlobalRoomTableMetaData::DEFAULT_FLOOR_ITEM_ID);
  // The call stands before `&& all` so that every part is assigned; the other way round, a floor
  // that fell back would leave the wall and roof untouched.
  all = part(room.wallItemId, room.wallId, TMBGlobalRoomTableMetaData::DEFAULT_WALL_ITEM_ID) && all;
  all = part(room.roofItemId, room.roofId, TMBGlobalRoomTableMetaData::DEFAULT_ROOF_ITEM_ID) && all;
  return all;
}

TMBUIDelayProgress* GetDelayProgress(engine::Component* holder) {
  // The cast goes sideways from the component to an unrelated interface, so it depends on the
  // object's real type. A null holder yields null.
  auto* provider = dynamic_cast<ITMBIconProvider*>(holder);
  engine::SceneObject* bar = provider ? provider->progress.get() : nullptr;
  return bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr;
}

ITMBWorkClient* ExtractITMBWorkClient(engine::Component* object) {
  return dynamic_cast<ITMBWorkClient*>(object);
}

}  // namespace tmb::house
