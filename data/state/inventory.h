#pragma once

// What the player owns but has not placed: item piles keyed by the server's guid, stored furniture by
// kind, and one theme item per unit of a room-theme pile.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/state/records.h"
#include "engine/component.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBFurnitureProperty;

struct TMBInventoryItem {
  int64_t guid = 0;
  int32_t id = 0;
  int32_t cnt = 0;
};

class TMBThemeItem {
 public:
  TMBThemeItem(int64_t pileGuid, int32_t itemId) : realGuid(pileGuid), guid(NewGuid()), id(itemId) {}
  static int64_t NewGuid() { return Guid++; }
  // 0 roof, 1 wall, 2 floor tile, 3 a part no room wears.
  static int32_t PartOf(int32_t itemId);
  // In unsigned arithmetic: a reply's id far below the range would overflow the subtraction.
  static bool IsThemeItem(int32_t itemId) { return static_cast<uint32_t>(itemId) - 7000000u <= 999999u; }

  int64_t realGuid;
  int64_t guid;
  int32_t id;
  static inline int64_t Guid = 1000;
};

class TMBInventoryFurniture {
 public:
  explicit TMBInventoryFurniture(int32_t furnitureId) : id(furnitureId) {}
  void Add(int64_t g) { guids.push_back(g); }
  void Remove(int64_t g);
  int64_t Guid() const { return guids.empty() ? 0 : guids.front(); }
  int32_t Cnt() const { return static_cast<int32_t>(guids.size()); }
  const std::vector<int64_t>& Guids() const { return guids; }

  int32_t id;
  std::vector<int64_t> guids;
};

// One inventory row as the catalogue shows it: every owned instance of one item, gathered in order.
class TMBInventoryViewData {
 public:
  explicit TMBInventoryViewData(int32_t id = 0) : itemId(id) {}
  int64_t Guid() const { return guids.empty() ? 0 : guids.front(); }

  int32_t itemId;
  std::vector<int64_t> guids;
  int32_t cnt = 0;
};

struct TMBInvenFurnitureComparer {
  bool operator()(const std::shared_ptr<TMBInventoryFurniture>& a,
                  const std::shared_ptr<TMBInventoryFurniture>& b) const {
    return a->id < b->id;
  }
};

class TMBGlobalInventory : public engine::ComponentOf<TMBGlobalInventory> {
 public:
  void Awake() override;

  std::vector<std::shared_ptr<TMBInventoryItem>>& Items() { return _items; }
  const TMBInventoryItem* GetItem(int64_t guid) const;
  const TMBInventoryItem* GetItemUsingItemId(int32_t itemId) const;
  int64_t GetItemGuidUsingItemId(int32_t itemId) const;
  int32_t GetItemId(int64_t guid) const;
  // The most pieces a theme pile holds when its item row names no limit of its own.
  static constexpr int32_t kThemePileBound = 999;
  // The most theme pieces the player holds in all: each is an object of its own, and far fewer serve
  // every room of a tree and what a player buys besides.
  static constexpr size_t kThemePiecesBound = 10'000;
  // Sets a pile to an absolute count. False (nothing changed, logged) for an item the tables lack, for
  // a theme pile counted past its limit, and for one that would take the pieces past their bound.
  bool UpdateItem(int64_t guid, int32_t itemId, int32_t count, ItemEvent itemEvent);
  // Applies every record it can; an unknown item is logged and skipped. False when one was skipped,
  // and when the reply as a whole would leave more theme pieces than their bound: then none applies.
  bool UpdateItems(const std::vector<TMBItemRecord>& records, ItemEvent itemEvent);
  // The same for a complete list, which ends every pile it does not hold.
  bool RestoreItems(const std::vector<TMBItemRecord>& records);
  void ConsumeItem(int64_t guid, ItemEvent itemEvent);
  bool IsExceedPileCnt(int32_t itemId) const;

  const std::vector<std::shared_ptr<TMBThemeItem>>& Themes() const { return _themes; }
  const TMBThemeItem* GetTheme(int64_t clientGuid) const;
  const TMBThemeItem* GetThemeUsingItemId(int32_t itemId) const;
  void ReArrangeItems(int32_t itemId);

  const std::vector<std::shared_ptr<TMBInventoryFurniture>>& Furnitures() const { return _furnitures; }
  const TMBInventoryFurniture* GetFurnitrue(int32_t furnitureId) const;
  // By the item's furniture id and guid; `record`, when given, is moved to the inventory location.
  void AddFurniture(int32_t furnitureId, int64_t fguid, TMBFurnitureProperty* record = nullptr);
  void AddFurniture(TMBFurnitureProperty& record);
  void RemoveFurniture(int32_t furnitureId, int64_t fguid);
  void RemoveFurniture(const TMBFurnitureProperty& record);
  void ReArrangeFurnitures(int32_t furnitureId);
  void SortFurnitures();

  void Clear();
  void ClearItems();
  void ClearFurnitures();
  std::string ToString() const { return "TMBGlobalInventory"; }

 private:
  void SyncThemes(int64_t guid, int32_t itemId, int32_t count);
  static int32_t ThemePileBound(int32_t itemId);
  int32_t ThemePiecesOf(int64_t guid) const;
  // Whether the records leave the theme pieces within their bound, taken over the piles held
  // (`complete`: the records are every pile there is); logged when they do not.
  bool ThemePiecesFit(const std::vector<TMBItemRecord>& records, bool complete) const;

  std::map<int64_t, std::shared_ptr<TMBInventoryItem>> _itemDictionary;
  std::vector<std::shared_ptr<TMBInventoryItem>> _items;
  std::map<int32_t, std::shared_ptr<TMBInventoryFurniture>> _furnitureDictionary;
  std::vector<std::shared_ptr<TMBInventoryFurniture>> _furnitures;
  std::vector<std::shared_ptr<TMBThemeItem>> _themes;
  std::unordered_map<int64_t, int32_t> _themeCounts;  // pieces by pile guid, beside `_themes`
  TMBGlobalEventRouter* router = nullptr;
};

}  // namespace tmb
