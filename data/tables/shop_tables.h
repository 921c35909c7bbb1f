/*
 * Declares the row types and the owning tables behind the shops and lucky boxes. Each table class
 * keeps its rows in vectors of TMBRowPtr backed by an arena, and hands them out as const
 * references or plain pointers that stay good only while the table holds those rows. Beside the
 * owning lists stand derived views, such as the buyable sets and the maps by set id, which point
 * to rows and own nothing. Sale checks on the item shop, the sets and the boxes take the server's
 * time unless the caller passes one.
 */
#pragma once

// The in-game shop (items and furniture sets), the cash shop and the lucky boxes.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/tables/item_meta_data.h"
#include "data/tables/table_common.h"

namespace tmb {

class TMBShopData {
 public:
  TMBShopData() = default;
  TMBShopData(const TMBShopData& other) = default;
  TMBShopData& operator=(const TMBShopData& other) = default;

  void FillData(const TMBTableRow& element);
  // The short form asks for the server's time on each call. To judge many rows against one and the
  // same moment, read the time once and pass it to the overload below.
  bool IsInSaleTime() const { return IsInSaleTime(TMBTableEnv::ServerDateTime()); }
  bool IsInSaleTime(TMBTableDateTime now) const { return TMBIsInSaleWindow(startTime, endTime, now); }
  // Tells only that the row has an end date, not whether that date has passed; IsInSaleTime
  // answers that.
  bool IsEndTimeExist() const { return endTime.IsSet(); }

  int32_t shop_id = 0;
  int32_t itemid = 0;
  TMBRowText name;
  int32_t buy_type = 0;
  int32_t buy_level = 0;
  int32_t buy_price = 0;
  int32_t pile_cnt_max = 0;
  bool isNew = false;
  TMBTableDateTime startTime;
  TMBTableDateTime endTime;
};

class TMBShopSetItemData {
 public:
  void FillData(const TMBTableRow& element);
  bool IsInSaleTime() const { return IsInSaleTime(TMBTableEnv::ServerDateTime()); }
  bool IsInSaleTime(TMBTableDateTime now) const { return TMBIsInSaleWindow(startTime, endTime, now); }
  bool IsEndTimeExist() const { return endTime.IsSet(); }

  int32_t set_id = 0;
  std::string set_name;
  int32_t shop_order = 0;
  bool isNew = false;
  std::string icon_small_atlas;
  std::string icon_small;
  std::string icon_big_atlas;
  std::string icon_big;
  TMBTableDateTime startTime;
  TMBTableDateTime endTime;
};

// Orders shop sets by their shop order, lowest first (the shop tabs sort the buyable sets with it).
class SetComparer {
 public:
  // Compares instead of subtracting, so very large or negative orders cannot overflow. Orders 2
  // and 5 give -1, 5 and 2 give 1, and equal orders give 0. Both pointers are dereferenced at once
  // and must not be null.
  int Compare(const TMBShopSetItemData* x, const TMBShopSetItemData* y) const {
    return x->shop_order < y->shop_order ? -1 : (x->shop_order > y->shop_order ? 1 : 0);
  }
  // A strict less-than, as the standard sorts require: two sets with the same order are
  // equivalent, and std::sort may leave them either way round.
  bool operator()(const TMBShopSetItemData* x, const TMBShopSetItemData* y) const {
    return Compare(x, y) < 0;
  }
};

// Optional date-time attribute of the shop tables: absent or empty means not set.
TMBTableDateTime TMBReadOptionalDateTime(const pugi::xml_attribute& attribute);
TMBTableDateTime TMBReadOptionalDateTime(const TMBTableAttribute& attribute);

class TMBGlobalShopItemContainer : public TMBMetaTable {
 public:
  // The item table is borrowed, never owned: it has to outlive its use here. It may be null at
  // construction and be given later through SetItemTable.
  explicit TMBGlobalShopItemContainer(const TMBGlobalItemMetaData* items = nullptr) : items_(items) {}
  void SetItemTable(const TMBGlobalItemMetaData* items) { items_ = items; }

  std::string shopTablePath() const { return TMBTableEnv::FilePath("ShopTable.xml"); }
  std::string setItemPath() const { return TMBTableEnv::FilePath("SetItemTable.xml"); }

  void Load() override;
  void LoadShopTable();
  void LoadSetItem();

  const std::vector<TMBRowPtr<TMBShopData>>& Datas() const { return datas; }
  const std::vector<TMBRowPtr<TMBShopSetItemData>>& SetDatasAll() const { return setDatas; }
  const std::vector<const TMBShopSetItemData*>& SetDatas() const { return setDatasCanBuy; }
  // Not const, unlike the getters above, so a caller holding a const container cannot ask for this
  // map. The reference is to the member itself and shows later changes to it.
  const std::map<int32_t, std::vector<const TMBShopData*>>& ShopDataBySetId();
  const TMBShopData* GetUsingItemId(int32_t itemId) const;
  // None for a set id that no decoration or room theme carries.
  const std::vector<const TMBItemMetaDataBase*>* GetItemsData(int32_t setId);

  void MakeShopDataBySetId();

 private:
  void _makeItemDatasBySetId();

  const TMBGlobalItemMetaData* items_;
  // Room for the shop and set rows; declared before them, so that they are destroyed first.
  TMBRowArena shopRowArena_;
  // These two lists own the rows. Moving a TMBRowPtr while a list grows leaves the row where it
  // is, so plain pointers to rows survive growth, but not the removal of the row.
  std::vector<TMBRowPtr<TMBShopData>> datas;
  std::vector<TMBRowPtr<TMBShopSetItemData>> setDatas;
  // Points into setDatas. Whatever empties or replaces that list has to renew this one too, or the
  // pointers dangle.
  std::vector<const TMBShopSetItemData*> setDatasCanBuy;
  // Points into datas under the same rule: it must be made anew whenever those rows are replaced.
  std::map<int32_t, std::vector<const TMBShopData*>> shopDataBySetId;
  // The pointers here lead to item data outside this container's own lists, so they depend on the
  // life of the item data and not on the arena above.
  std::map<int32_t, std::vector<const TMBItemMetaDataBase*>> _itemsDataBySetId;
};

// ---------------------------------------------------------------------------------------------
// Cash shop

class TMBCashShopData {
 public:
  // Values outside the members are kept as they are.
  enum class MoneyType : int32_t { gameMoney = 1, cash = 2, won = 3, dollar = 4, heart = 5 };
  // The underlying type is fixed, so a number without a named member, such as 7, is still a valid
  // value to hold. A switch over either enum therefore needs a branch for unnamed values.
  enum class BuyType : int32_t { cash = 2, android = 3, ios = 4 };

  static MoneyType ConvertMoneyType(std::string_view text);
  static BuyType ConvertBuyType(std::string_view text);

  int32_t cash_shop_id = 0;
  // Optional, so that an absent text can be told from an empty one; test it before reading it.
  std::optional<std::string> name;
  // Zero is no member of MoneyType, whose values run from 1 to 5, so an unfilled row matches none
  // of them. The same holds for buy_type below.
  MoneyType money_type = static_cast<MoneyType>(0);
  int32_t amount = 0;
  BuyType buy_type = static_cast<BuyType>(0);
  // A double, where the item shop's price is a whole number, so a price such as 0.99 fits.
  double buy_price = 0;
  std::optional<std::string> icon;
  std::optional<std::string> product_id;
  int32_t event_value = 0;
  TMBTableDateTime event_start;
  TMBTableDateTime event_end;
  int32_t monthly_event_start = 0;
  int32_t monthly_event_end = 0;
  int32_t cat_id = 0;
  int32_t menu_id = 0;
  int32_t period = 0;
  int32_t foreach_value = 0;
};

class TMBGlobalCashShopMetaData : public TMBMetaTable {
 public:
  static constexpr int32_t U2UGiftCashShopIdSeparator = 21000;
  static constexpr int32_t StarterPackCashShopId = 30001;
  static constexpr const char* StarterPackProductId = "com.keld.tambletkr.product11";
  static constexpr const char* GemFruitProductId = "com.keld.tambletkr.product101";

  std::string filePath() const { return TMBTableEnv::FilePath("CashShopTable.xml"); }
  void Load() override;

  const std::vector<TMBRowPtr<TMBCashShopData>>& Data() const { return cashShopTable; }
  const TMBCashShopData* GetUsingCashShopId(int32_t id) const;
  const TMBCashShopData* GetUsingProductId(std::string_view productId) const;
  const std::vector<const TMBCashShopData*>& GetU2UCashShopData();
  bool IsU2UCashShopData(std::string_view productId);
  bool IsPeriodProduct(std::string_view productId) const;
  bool IsPeriodCashShopId(int32_t id) const;

 private:
  // Room for the rows; declared before them, so that they are destroyed first.
  TMBRowArena rowArena_;
  std::vector<TMBRowPtr<TMBCashShopData>> cashShopTable;
  // An optional can tell a list that was not made from one that is empty. Its pointers lead into
  // cashShopTable, so it must be reset when those rows change.
  std::optional<std::vector<const TMBCashShopData*>> u2uGiftCashShopDatas;
};

// ---------------------------------------------------------------------------------------------
// Lucky boxes

class TMBLuckyBoxTableData {
 public:
  // The box is recognised by its fixed id and not by a column, so renumbering the table's boxes
  // would change this answer.
  bool IsFortuneBox() const { return box_id == 12; }
  bool IsInSaleTime() const { return IsInSaleTime(TMBTableEnv::ServerDateTime()); }
  bool IsInSaleTime(TMBTableDateTime now) const;
  bool IsEndTimeExist() const { return endTime.IsSet(); }
  // Order 0, also the default, keeps a box unavailable whatever its dates, and the time is then
  // not even asked for. With order 3 the sale window alone decides.
  bool IsAvailable() const { return shop_order != 0 && IsInSaleTime(); }

  int32_t box_id = 0;
  std::string box_name;
  int32_t bell_cost = 0;
  int32_t cash_cost = 0;
  int32_t special_cost = 0;
  int32_t shop_order = 0;
  bool New = false;
  std::string box_icon;
  std::string set_img;
  std::string atlas;
  std::string box_atlas;
  TMBTableDateTime startTime;
  TMBTableDateTime endTime;
};

class TMBLuckyBoxItemTableData {
 public:
  // An unscoped enum: its members are names of the class itself, which is why the field below can
  // be set to plain item.
  enum RewardType : int32_t { item = 0, bell = 1, cash = 2 };
  // Works on the row it is called on, unlike the static converters of the cash shop, which return
  // their result.
  void ConvertRewardType(std::string_view text);

  int32_t box_id = 0;
  RewardType rewardType = item;
  int32_t itemId = 0;
  std::string name;
  int32_t prob = 0;
  int32_t count = 0;
  bool overlap = false;
};

class TMBGlobalLuckyBoxTableMetaData : public TMBMetaTable {
 public:
  std::string pathLuckyBox() const { return TMBTableEnv::FilePath("LuckyBoxTable.xml"); }
  std::string pathLuckyBoxProduct() const { return TMBTableEnv::FilePath("LuckyBoxItemTable.xml"); }

  void Load() override;
  void LoadLuckyBox();
  void LoadLuckyBoxProduct();

  const std::vector<TMBRowPtr<TMBLuckyBoxTableData>>& luckyBoxesAll() const { return luckyBoxTables; }
  // Builds a new vector on each call, so keep the result instead of calling it inside a loop. The
  // pointers in it do not own the boxes.
  std::vector<const TMBLuckyBoxTableData*> luckyBoxes() const;
  const std::vector<TMBRowPtr<TMBLuckyBoxItemTableData>>& luckyBoxItems() const { return luckyBoxItemTables; }
  const TMBLuckyBoxTableData* GetLuckBoxData(int32_t boxId) const;
  const TMBLuckyBoxItemTableData* GetLuckBoxItemData(int32_t itemId) const;

 private:
  // Room for the rows; declared before them, so that they are destroyed first.
  TMBRowArena rowArena_;
  std::vector<TMBRowPtr<TMBLuckyBoxTableData>> luckyBoxTables;
  std::vector<TMBRowPtr<TMBLuckyBoxItemTableData>> luckyBoxItemTables;
};

}  // namespace tmb
