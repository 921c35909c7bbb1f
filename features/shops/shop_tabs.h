#pragma once

// What lies behind the interior shop's tabs: the sub-tabs of each tab and their new badges, the rows
// a sub-tab lists and their order, where the shop was left, and the first step of buying a card. All
// of it reads the shop table afresh on every call; only the shop's position is kept, for the whole
// run, so that the shop reopens where the player left it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "enums/common.tmb.h"

namespace tmb {

class TMBShopData;
class TMBShopSetItemData;

class TMBUIAdvancedShopTab {
 public:
  enum class TabType : int32_t { None = 0, Deco = 1, Theme = 2, Set = 3, SpecialItem = 4 };
};

struct TMBUIShopSubTab {
  TMBUIShopSubTab(int32_t id, std::string icon, std::string atlas, bool isNew, bool draggable, bool last)
      : id(id),
        icon(std::move(icon)),
        atlas(std::move(atlas)),
        isNew(isNew),
        draggable(draggable),
        last(last) {}
  int32_t id = 0;
  std::string icon;
  std::string atlas;
  bool isNew = false;
  bool draggable = false;
  bool last = false;
};

class TMBShopCurrentTab {
 public:
  using TabType = TMBUIAdvancedShopTab::TabType;
  static TMBShopCurrentTab& instance();

  int GetSubTab(TabType tab) const;
  void SetSubTab(TabType tab, int index);

  TabType currentTab = TabType::Set;
  std::map<TabType, int> currentSubTab{
      {TabType::Set, 0}, {TabType::Deco, 0}, {TabType::Theme, 0}, {TabType::SpecialItem, 0}};
};

class TMBSubTabGenerator {
 public:
  static std::vector<TMBUIShopSubTab> Generate(TMBUIAdvancedShopTab::TabType type);
  // The buyable sets in shop order.
  static std::vector<const TMBShopSetItemData*> BuyableSets();
};

class TMBNewShopItemFinder {
 public:
  static bool FindNewInDecoTypeContents(RoomPartType part);
  static bool FindNewInThemeTypeContents(RoomThemePartType part);
  static bool FindNewInTreeThemeTypeContents();
  static bool FindNewInSetTypeContents(int32_t setId);
  static bool FindNewInSpecialItemContents();
};

class TMBSubTabContentGenerator {
 public:
  static std::vector<TMBShopData> CreateDecoTypeContents(RoomPartType part);
  static std::vector<TMBShopData> CreateThemeTypeContents(RoomThemePartType part);
  static std::vector<TMBShopData> CreateTreeTypeContents();
  static std::vector<TMBShopData> CreateSetTypeContents(int32_t setId);
  static std::vector<TMBShopData> CreateSpecialItemContent();
  static std::vector<TMBShopSetItemData> CreateSetTypeAllContents();
};

// New rows first, then the lower buying level, then the lower shop id.
class ShopDataComparer {
 public:
  static int Compare(const TMBShopData& x, const TMBShopData& y);
  bool operator()(const TMBShopData& x, const TMBShopData& y) const { return Compare(x, y) < 0; }
};

class TMBUIShopListItem {
 public:
  // A row on sale: it has a price kind and its sale time holds on the server's clock.
  static bool IsOnSale(const TMBShopData& row);
  // The first step of buying a card: nothing above the player's level, the most-owned notice at the
  // item's maximum, otherwise the shop controller's purchase road.
  static void TryBuy(const TMBShopData* row);
};

}  // namespace tmb
