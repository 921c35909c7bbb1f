#pragma once

// The small questions shop windows, farm and furniture menus and the edit mode ask before the player
// acts: furniture kinds and levels, owned items, money and ingredients, placement; and the house's
// decoration points and room themes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/seam.h"
#include "data/state/house_records.h"
#include "data/tables/item_rows.h"
#include "enums/common.tmb.h"

namespace engine {
class Component;
class Shader;
}  // namespace engine

namespace tmb {
class ITMBWorkClient;
class TMBFurnitureBase;
class TMBUIDelayProgress;
class TMBShopData;
class TMBGlobalCatSkillContainer;
class TMBGlobalShopItemContainer;
class TMBGlobalLuckyBoxTableMetaData;
}  // namespace tmb

namespace tmb::house {

inline constexpr int32_t kBistroId = 10000001;
inline constexpr int32_t kManekiId = 10000002;
inline constexpr int32_t kMaxFarmLevel = 10;
// The scissors of the Christmas event, counted as a special item.
inline constexpr int32_t kScissorItemId = 11000100;

// ---- furniture kinds and levels ----
bool IsAppliance(const TMBFurnitureBase* f);
bool IsFarm(const TMBFurnitureBase* f);
bool IsDecoration(const TMBFurnitureBase* f);
bool IsDesire(const TMBFurnitureBase* f);
bool IsUtility(const TMBFurnitureBase* f);
bool IsBistro(const TMBFurnitureBase* f);
bool IsManeki(const TMBFurnitureBase* f);
int32_t GetLevel(const TMBFurnitureBase* f);
bool IsMaxLevel(const TMBFurnitureBase* f);
void SetLevel(TMBFurnitureBase* f, int32_t level);

// ---- owned items ----
bool DoesExistItemInInventory(int32_t itemId);
int32_t GetItemCount(int32_t itemId);
int32_t GetItemMaxOwnCount(int32_t itemId);
// True when adding `amount` would pass the most the player may own.
bool MaxOwnCount(int32_t itemId, int32_t amount);
int32_t GetScissorCount();

// ---- money ----
bool HasEnoughMoney(int32_t cost);
bool CanBuyIt(int32_t buyType, int32_t price);
bool BuyProductConditionCheck(const TMBProductMetaData& product);
// What a shop row costs in its own money: its price less the buying skill of `skills` for its item's
// type (cat decorations; decorations and room themes), held to 32 bits. The server charges the same.
int32_t ShopRowPrice(const TMBShopData& row, const TMBGlobalCatSkillContainer* skills);
// A product's sale price: its table price raised by the sale skills of `skills`, the flat one first,
// held to 32 bits. The sell window offers it, the pig cat's pay is reckoned from it, and the server
// pays the same.
int32_t ProductSalePrice(int32_t sellPrice, const TMBGlobalCatSkillContainer* skills);
// True (and the popup asking to go to the exchange booth is shown) when the row is not affordable.
bool GotoExchangeBoothWhenCantBuyIt(const TMBShopData& row);

// ---- farms: the products queued but not started are paid for when they start ----
// A farm here is anything with `slots`, each with a `product` (a row pointer or none) and a
// `rewardStatus` whose value 0 means queued and not started.
template <class Slot>
bool IsQueued(const Slot& slot) {
  return slot && slot->product && static_cast<int>(slot->rewardStatus) == 0;
}
int32_t PlayerMoney();
int32_t PlayerCash();

template <class Farm>
bool HasEnoughMoney(const Farm& farm, const TMBProductMetaData& product) {
  const int32_t moneyPrice = product.costType == COST_TYPE_GAMEMONEY ? product.cost : 0;
  const int32_t gemPrice = product.costType == COST_TYPE_CASH ? product.cost : 0;
  int64_t money = PlayerMoney(), cash = PlayerCash();
  for (const auto& slot : farm.slots) {
    if (!IsQueued(slot)) continue;
    if (slot->product->costType == COST_TYPE_CASH) cash -= slot->product->cost;
    if (slot->product->costType == COST_TYPE_GAMEMONEY) money -= slot->product->cost;
  }
  return money >= moneyPrice && cash >= gemPrice;
}

template <class Farm>
bool HasEnoughIngredient(const Farm& farm, const TMBProductMetaData& /*product*/, int32_t ingredient) {
  if (ingredient == 0) return true;
  int32_t left = GetItemCount(ingredient);
  for (const auto& slot : farm.slots) {
    if (!IsQueued(slot)) continue;
    if (slot->product->ingredient1 == ingredient) --left;
    if (slot->product->ingredient2 == ingredient) --left;
  }
  return left > 0;
}

template <class Farm>
bool CalculateIngredient(const Farm& farm, const TMBProductMetaData& product) {
  return HasEnoughMoney(farm, product) && HasEnoughIngredient(farm, product, product.ingredient1) &&
         HasEnoughIngredient(farm, product, product.ingredient2);
}

// Units of the ingredient that queued products of the given farms will use.
template <class Farms>
int32_t PreAssignedInSlotCount(const Farms& farms, int32_t ingredient) {
  if (ingredient == 0) return 0;
  int32_t n = 0;
  for (const auto* farm : farms) {
    if (!farm) continue;
    for (const auto& slot : farm->slots) {
      if (!IsQueued(slot)) continue;
      n += slot->product->ingredient1 == ingredient;
      n += slot->product->ingredient2 == ingredient;
    }
  }
  return n;
}

// ---- looks ----
// Every material of the furniture's renderers that uses `target` gets `replacement`; false (nothing
// changed) when an argument is missing.
bool ChangeShader(TMBFurnitureBase* f, const std::shared_ptr<engine::Shader>& target,
                  const std::shared_ptr<engine::Shader>& replacement);

// ---- placement ----
int32_t GetMaxRoomSpace(RoomPartType deployType);
// What the edit mode's placement controller answers for the room space while the mode is open; none
// without one, and the tree answers.
inline TMBSeam<std::optional<int32_t>(RoomPartType)> DeployModeMaxSize{"house::DeployModeMaxSize"};

// ---- decoration points and room themes ----
// Recomputes the house's eco point into the player's and the scene's records.
void UpdateEcoPoint();
// A theme that can be neither bought nor won (client guid of the inventory's theme items).
bool IsDefaultTheme(int64_t themeGuid);
// The same rule for a theme's item id, against the given shop and lucky-box tables.
bool IsDefaultThemeItem(int32_t itemId, const TMBGlobalShopItemContainer& shop,
                        const TMBGlobalLuckyBoxTableMetaData& boxes);
bool IsPurchasableTheme(int64_t themeGuid);
bool IsAlreadyEquipped(int64_t themeGuid, RoomThemePartType part);
// The first theme item of the item id that no unlocked room wears; -1 when there is none.
int64_t AssignThemeGuid(int32_t itemId);
// Gives the room's floor, wall and roof free theme items; false when one fell back to its default.
bool ReassignRoomThemePartGuid(TMBTreeRoomProperty& room);

// ---- objects of the house ----
// The delay bar an icon provider holds as its progress; none for other objects or without a bar.
TMBUIDelayProgress* GetDelayProgress(engine::Component* holder);
// The object as a client of timed work; none when it is not one.
ITMBWorkClient* ExtractITMBWorkClient(engine::Component* object);

}  // namespace tmb::house
