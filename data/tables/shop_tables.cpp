/*
 * Turns the shop, set, cash shop and lucky box files into rows and answers look-ups over them. The
 * loaders fill a fresh row from the attributes of an element and append it in file order; the
 * look-ups scan those lists and hand out raw pointers to rows the lists own, so a pointer lasts no
 * longer than its row. The shop container also joins its rows to the item table, which therefore
 * has to be loaded first. Its by-set maps and the gift product list are caches of such pointers,
 * built when first needed if loading has not done so.
 */
#include "data/tables/shop_tables.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "data/tables/column_plan.h"
#include "data/tables/short_number.h"
#include "engine/application.h"

namespace tmb {

namespace {

// Tries the quick reader first and leaves whatever it declines to the general one, which thus
// decides about long or odd text. The local stays uninitialised because it is read just when the
// quick reader reports success.
int32_t Int(const TMBTableAttribute& a) {
  int32_t value;
  if (table_parse::ShortInt32(a.value(), a.valueView().size(), value)) return value;
  return table_parse::Int32(a.value());
}
// The attribute is tested before its text is touched; an absent one goes to GetBoolean, as does
// text that is no short number. Among short numbers 1 alone is true, so 2 gives false.
bool Flag(const TMBTableAttribute& a) {
  int32_t value;
  if (a && table_parse::ShortInt32(a.value(), a.valueView().size(), value)) return value == 1;
  return TMBXmlValueGetter::GetBoolean(a);
}

}  // namespace

// Absent and empty attributes give a default-made time and never reach Parse. Other text is read
// in the tables' time zone.
TMBTableDateTime TMBReadOptionalDateTime(const pugi::xml_attribute& attribute) {
  if (!attribute || attribute.value()[0] == '\0') return {};
  return TMBTableDateTime::Parse(attribute.value(), TMBTableEnv::TimeZone());
}

// The same rule for the tables' own attribute type, which the row walks in this file use. The two
// overloads have to stay in step.
TMBTableDateTime TMBReadOptionalDateTime(const TMBTableAttribute& attribute) {
  if (!attribute || attribute.value()[0] == '\0') return {};
  return TMBTableDateTime::Parse(attribute.value(), TMBTableEnv::TimeZone());
}

// ---------------------------------------------------------------------------------------------
// Shop and set rows

namespace {

// What a column of the shop file fills.
enum class ShopColumn : uint8_t {
  // Columns the row has no field for land here, and the walk passes over them.
  kOther,
  kShopId,
  kStartTime,
  kItemId,
  kName,
  kNew,
  kBuyType,
  kBuyLevel,
  kBuyPrice,
  kPileCntMax,
  kEndTime,
};

// By the first byte first: a chain of compares over every column is a run of unforeseeable branches.
ShopColumn ShopColumnOf(TMBColumnName n) {
  // The first byte just narrows the choice; the full compare still decides. A name such as
  // shop_order enters the 's' case, matches neither name there and ends as kOther. A new column
  // needs its compare under its own first letter.
  switch (n[0]) {
    case 's':
      if (n == "shop_id") return ShopColumn::kShopId;
      if (n == "start_time") return ShopColumn::kStartTime;
      break;
    case 'i':
      if (n == "itemid") return ShopColumn::kItemId;
      break;
    case 'n':
      if (n == "name") return ShopColumn::kName;
      if (n == "new") return ShopColumn::kNew;
      break;
    case 'b':
      if (n == "buy_type") return ShopColumn::kBuyType;
      if (n == "buy_level") return ShopColumn::kBuyLevel;
      if (n == "buy_price") return ShopColumn::kBuyPrice;
      break;
    case 'p':
      if (n == "pile_cnt_max") return ShopColumn::kPileCntMax;
      break;
    case 'e':
      if (n == "end_time") return ShopColumn::kEndTime;
      break;
    default:
      break;
  }
  return ShopColumn::kOther;
}

}  // namespace

namespace {

// The shop row read from its columns' places in a shape that names each once, as the walk below reads
// it, without its steps; false, nothing filled, when a number is not in its short form. The sale times,
// whose readers may refuse them, are read in their columns' order, so that the first refused is the
// walk's.
bool FillPlaced(TMBShopData& row, const TMBTableRow& element, const TMBColumnPlan<ShopColumn>& plan) {
  // The locals start from the row's present values, so a column the element lacks keeps its value
  // when they are written back. Working on copies is what lets a false return leave the row
  // untouched for the walk.
  int32_t shopId = row.shop_id, item = row.itemid, type = row.buy_type, level = row.buy_level,
          price = row.buy_price, pile = row.pile_cnt_max, fresh = row.isNew ? 1 : 0;
  const TMBTableAttribute isNew = plan.Of(element, ShopColumn::kNew);
  // The chain stops at the first number that is not short. Some locals may have changed by then,
  // but they are dropped.
  const bool shortNumbers = ShortOrAbsent(plan.Of(element, ShopColumn::kShopId), shopId) &&
                            ShortOrAbsent(plan.Of(element, ShopColumn::kItemId), item) &&
                            ShortOrAbsent(plan.Of(element, ShopColumn::kBuyType), type) &&
                            ShortOrAbsent(plan.Of(element, ShopColumn::kBuyLevel), level) &&
                            ShortOrAbsent(plan.Of(element, ShopColumn::kBuyPrice), price) &&
                            ShortOrAbsent(plan.Of(element, ShopColumn::kPileCntMax), pile) &&
                            ShortOrAbsent(isNew, fresh);
  if (!shortNumbers) return false;
  // The times go to locals as well: if a reader throws, no field of the row has been written yet.
  TMBTableDateTime startTime = row.startTime, endTime = row.endTime;
  const TMBTableAttribute start = plan.Of(element, ShopColumn::kStartTime);
  const TMBTableAttribute end = plan.Of(element, ShopColumn::kEndTime);
  if (start || end) {
    // The comparison matters when both columns are present. With end_time at place 3 and
    // start_time at place 7, the end is read first, so if both texts are bad it is the end's
    // failure that comes out, as in a left-to-right walk.
    const bool endFirst = plan.PlaceOf(ShopColumn::kEndTime) < plan.PlaceOf(ShopColumn::kStartTime);
    if (end && endFirst) endTime = TMBReadOptionalDateTime(end);
    if (start) startTime = TMBReadOptionalDateTime(start);
    if (end && !endFirst) endTime = TMBReadOptionalDateTime(end);
  }
  // Writing starts here, after the numbers and times have been read.
  row.shop_id = shopId;
  row.itemid = item;
  row.buy_type = type;
  row.buy_level = level;
  row.buy_price = price;
  row.pile_cnt_max = pile;
  // The rule of Flag for short numbers: 1 is true, another number false.
  if (isNew) row.isNew = fresh == 1;
  if (const TMBTableAttribute a = plan.Of(element, ShopColumn::kName)) row.name = a;
  row.startTime = startTime;
  row.endTime = endTime;
  return true;
}

}  // namespace

// Flattened: the column readers run inline for each of the many rows.
[[gnu::flatten]] void TMBShopData::FillData(const TMBTableRow& element) {
  // The rows of a shape name their columns once (per thread: rows are also read off the main thread).
  static thread_local TMBColumnPlan<ShopColumn> plan;
  // Without a usable plan this is null, and the walk below sorts out the names one by one.
  const ShopColumn* planned = plan.For(element, ShopColumnOf);
  // A column named twice has two places, and in the walk the later one wins, so the quick way is
  // taken just for shapes that name each column once. When FillPlaced returns false the walk can
  // start over on the same row, as nothing was written.
  if (planned && plan.Unique() && FillPlaced(*this, element, plan)) return;
  // Counts in step with the attributes, because planned is indexed by position. Skipping an
  // attribute without raising it would give the later values to the wrong fields.
  size_t at = 0;
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute(), ++at) {
    switch (planned ? planned[at] : ShopColumnOf(TMBColumnName(a.name()))) {
      case ShopColumn::kShopId:
        shop_id = Int(a);
        break;
      case ShopColumn::kStartTime:
        startTime = TMBReadOptionalDateTime(a);
        break;
      case ShopColumn::kItemId:
        itemid = Int(a);
        break;
      case ShopColumn::kName:
        name = a;
        break;
      case ShopColumn::kNew:
        isNew = Flag(a);
        break;
      case ShopColumn::kBuyType:
        buy_type = Int(a);
        break;
      case ShopColumn::kBuyLevel:
        buy_level = Int(a);
        break;
      case ShopColumn::kBuyPrice:
        buy_price = Int(a);
        break;
      case ShopColumn::kPileCntMax:
        pile_cnt_max = Int(a);
        break;
      case ShopColumn::kEndTime:
        endTime = TMBReadOptionalDateTime(a);
        break;
      case ShopColumn::kOther:
        break;
    }
  }
}

// A column that is absent keeps the row's default, one named twice takes the later value, and an
// unknown name is ignored.
void TMBShopSetItemData::FillData(const TMBTableRow& element) {
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    if (n == "set_id")
      set_id = Int(a);
    else if (n == "set_name")
      set_name = a.valueView();
    else if (n == "shop_order")
      shop_order = Int(a);
    else if (n == "new")
      isNew = Flag(a);
    else if (n == "icon_small_atlas")
      icon_small_atlas = a.valueView();
    else if (n == "icon_small")
      icon_small = a.valueView();
    else if (n == "icon_big_atlas")
      icon_big_atlas = a.valueView();
    else if (n == "icon_big")
      icon_big = a.valueView();
    else if (n == "start_time")
      startTime = TMBReadOptionalDateTime(a);
    else if (n == "end_time")
      endTime = TMBReadOptionalDateTime(a);
  }
}

// ---------------------------------------------------------------------------------------------
// Shop container

void TMBGlobalShopItemContainer::Load() {
  // The two files do not depend on each other, but the set loader ends by grouping the item
  // table's rows, so the item table must be filled before this runs. The shop rows by set are not
  // built here; they wait for ShopDataBySetId.
  LoadShopTable();
  LoadSetItem();
}

void TMBGlobalShopItemContainer::LoadShopTable() {
  TMBLoadAttributeRows(
      "ShopTable.xml", "Element", TMBKeyColumn("shop_id"), [this](const TMBTableRow& element) {
        // Grows only when the list is full, by the largest of the walk's row count, the present
        // size and 1. An empty list with 500 rows to come reserves 500; a full list of 500 with a
        // count of 20 grows to 1000, since growing by 20 each time would move the pointers far
        // more often. The 1 covers an empty list with a count of 0.
        if (datas.size() == datas.capacity())
          datas.reserve(datas.size() + std::max<size_t>({element.walkRows(), datas.size(), 1}));
        // Filled before it is appended, so a row whose filling throws never enters the list.
        TMBRowPtr<TMBShopData> row = TMBNewRow<TMBShopData>(shopRowArena_);
        row->FillData(element.KeepingTextsIn(shopRowArena_));
        datas.push_back(std::move(row));
      });
}

void TMBGlobalShopItemContainer::LoadSetItem() {
  TMBTableLoadResult result = TMBLoadAttributeRows(
      "SetItemTable.xml", "Element", TMBKeyColumn("set_id"), [this](const TMBTableRow& element) {
        TMBRowPtr<TMBShopSetItemData> row = TMBNewRow<TMBShopSetItemData>(shopRowArena_);
        row->FillData(element);
        setDatas.push_back(std::move(row));
      });
  // After an incomplete read the two derived lists below stay as they were.
  if (!result.complete) return;
  // Rebuilt from nothing, so sets are not listed twice. A shop_order of 0 keeps a set off the
  // list: orders 5, 0 and 2 give two entries, in file order and not sorted by that number. The
  // entries point at rows that setDatas owns.
  setDatasCanBuy.clear();
  for (const auto& set : setDatas) {
    if (set->shop_order != 0) setDatasCanBuy.push_back(set.get());
  }
  _makeItemDatasBySetId();
}

// Groups item rows by set id, decorations first and room themes after them, so a set with both
// lists them in that order. Without an item table the map is left empty.
void TMBGlobalShopItemContainer::_makeItemDatasBySetId() {
  _itemsDataBySetId.clear();
  if (!items_) return;
  // The rows of a kind's table are all of its one class (none derives from them), told by their type
  // at once rather than by a cast that walks the classes for each of the many rows; read in place, not
  // from a copy of the list.
  for (const auto& row : items_->Rows(ITEM_TYPE_DECORATION)) {
    const auto& read = *row;
    // On a polymorphic object typeid gives the class it was created as, and the exact match is
    // what makes the static_cast valid. A class derived from this one would not match and its rows
    // would be left out.
    if (typeid(read) == typeid(TMBDecorationMetaData))
      _itemsDataBySetId[static_cast<const TMBDecorationMetaData*>(row.get())->set_id].push_back(row.get());
  }
  // Room rows are another class with a set_id of its own, hence the separate loop and cast; both
  // loops add to the same map.
  for (const auto& row : items_->Rows(ITEM_TYPE_ROOM)) {
    const auto& read = *row;
    if (typeid(read) == typeid(TMBRoomThemeMetaData))
      _itemsDataBySetId[static_cast<const TMBRoomThemeMetaData*>(row.get())->set_id].push_back(row.get());
  }
}

// Asks the item table for the set of a shop row's item, since the shop row does not carry one.
// Each buyable set costs a pass over the whole shop list, which is why callers go through the
// cached ShopDataBySetId.
void TMBGlobalShopItemContainer::MakeShopDataBySetId() {
  for (const auto& set : setDatas) {
    if (set->shop_order == 0) continue;
    // The operator[] creates the entry even if no shop row matches, so a buyable set without goods
    // has an empty list instead of no entry. Clearing it first keeps a second build from doubling
    // the rows.
    std::vector<const TMBShopData*>& list = shopDataBySetId[set->set_id];
    list.clear();
    for (const auto& shop : datas) {
      // 0 stands for an item without a set, or for no item table, and never matches. An item of
      // set 12 sold by two shop rows puts both of them in the list of 12.
      const int32_t setId = items_ ? items_->GetSetId(shop->itemid) : 0;
      if (setId != 0 && setId == set->set_id) list.push_back(shop.get());
    }
  }
}

// An empty map counts as not built yet. If no set can be bought it stays empty and later calls try
// again, harmlessly.
const std::map<int32_t, std::vector<const TMBShopData*>>& TMBGlobalShopItemContainer::ShopDataBySetId() {
  if (shopDataBySetId.empty()) MakeShopDataBySetId();
  return shopDataBySetId;
}

// The first row in file order wins when an item is sold by several, and its sale times are not
// looked at. Gives null when no row sells the item.
const TMBShopData* TMBGlobalShopItemContainer::GetUsingItemId(int32_t itemId) const {
  for (const auto& row : datas) {
    if (row->itemid == itemId) return row.get();
  }
  return nullptr;
}

// Builds the groups if loading left them empty. Null means that no item belongs to the set. The
// result points into the map, so a rebuild, which clears the map, ends its life.
const std::vector<const TMBItemMetaDataBase*>* TMBGlobalShopItemContainer::GetItemsData(int32_t setId) {
  if (_itemsDataBySetId.empty()) _makeItemDatasBySetId();
  auto it = _itemsDataBySetId.find(setId);
  return it == _itemsDataBySetId.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Cash shop

TMBCashShopData::MoneyType TMBCashShopData::ConvertMoneyType(std::string_view text) {
  // The column holds a number, not a name, and the cast does not check that the enum has a member
  // for it.
  return static_cast<MoneyType>(table_parse::Int32(text));
}

// A number that is neither ios nor android is kept as it is, and GetUsingProductId will then find
// the row on neither platform.
TMBCashShopData::BuyType TMBCashShopData::ConvertBuyType(std::string_view text) {
  return static_cast<BuyType>(table_parse::Int32(text));
}

void TMBGlobalCashShopMetaData::Load() {
  TMBTableText text;
  // The file is read before the old rows are dropped, so if it cannot be read the table keeps what
  // it had.
  if (!TMBReadTableFile(filePath(), text)) return;
  cashShopTable.clear();
  // The gift products are the rows' own: kept, they would point at the rows just freed.
  u2uGiftCashShopDatas.reset();
  TMBParseAttributeRows("CashShopTable.xml", text, "Element", TMBKeyColumn("cash_shop_id"),
                        [this](const TMBTableRow& element) {
                          TMBRowPtr<TMBCashShopData> row = TMBNewRow<TMBCashShopData>(rowArena_);
                          const TMBTimeZone& zone = TMBTableEnv::TimeZone();
                          // The file's text is a local of this call, so the name, icon and product
                          // id are copied into strings that the row owns.
                          for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
                            const TMBColumnName n(a.name());
                            if (n == "name")
                              row->name = std::string(a.valueView());
                            else if (n == "icon")
                              row->icon = std::string(a.valueView());
                            else if (n == "product_id")
                              row->product_id = std::string(a.valueView());
                            else if (n == "buy_price")
                              row->buy_price = table_parse::Double(a.value());
                            else if (n == "event_start")
                              row->event_start = TMBTableDateTime::Parse(a.value(), zone);
                            else if (n == "event_end")
                              row->event_end = TMBTableDateTime::Parse(a.value(), zone);
                            else if (n == "money_type")
                              row->money_type = TMBCashShopData::ConvertMoneyType(a.value());
                            else if (n == "buy_type")
                              row->buy_type = TMBCashShopData::ConvertBuyType(a.value());
                            else if (n == "cash_shop_id")
                              row->cash_shop_id = Int(a);
                            else if (n == "amount")
                              row->amount = Int(a);
                            else if (n == "event_value")
                              row->event_value = Int(a);
                            else if (n == "monthly_event_start")
                              row->monthly_event_start = Int(a);
                            else if (n == "monthly_event_end")
                              row->monthly_event_end = Int(a);
                            else if (n == "cat_id")
                              row->cat_id = Int(a);
                            else if (n == "menu_id")
                              row->menu_id = Int(a);
                            else if (n == "period")
                              row->period = Int(a);
                            else if (n == "foreach_value")
                              row->foreach_value = Int(a);
                          }
                          TMBReserveForWalk(cashShopTable, element);
                          cashShopTable.push_back(std::move(row));
                        });
}

// Gives null for an unknown id. If an id occurs twice, the earlier row in the file is the one
// found.
const TMBCashShopData* TMBGlobalCashShopMetaData::GetUsingCashShopId(int32_t id) const {
  for (const auto& row : cashShopTable) {
    if (row->cash_shop_id == id) return row.get();
  }
  return nullptr;
}

const TMBCashShopData* TMBGlobalCashShopMetaData::GetUsingProductId(std::string_view productId) const {
  // Every platform but the iPhone counts as android.
  const TMBCashShopData::BuyType channel = engine::Application::platform() == engine::Platform::kIPhone
                                               ? TMBCashShopData::BuyType::ios
                                               : TMBCashShopData::BuyType::android;
  for (const auto& row : cashShopTable) {
    // The same product id may stand in one row for each channel, and buy_type picks between them.
    // The optional is tested before it is read, so a row without a product id does not match even
    // an empty search text.
    if (row->product_id && *row->product_id == productId && row->buy_type == channel) return row.get();
  }
  return nullptr;
}

// The list is kept in an optional, so that one built and found empty is told from one not built
// yet; Load resets it to force a new build.
const std::vector<const TMBCashShopData*>& TMBGlobalCashShopMetaData::GetU2UCashShopData() {
  if (!u2uGiftCashShopDatas) {
    u2uGiftCashShopDatas.emplace();
    for (const auto& row : cashShopTable) {
      // Both bounds are exclusive: counted from the separator, ids +1 to +999 are gifts, while the
      // separator itself and +1000 are not.
      if (row->cash_shop_id > U2UGiftCashShopIdSeparator &&
          row->cash_shop_id < U2UGiftCashShopIdSeparator + 1000) {
        u2uGiftCashShopDatas->push_back(row.get());
      }
    }
  }
  return *u2uGiftCashShopDatas;
}

// Goes through the cached gift list, which it may have to build, and so cannot be const. The
// channel is not compared.
bool TMBGlobalCashShopMetaData::IsU2UCashShopData(std::string_view productId) {
  for (const TMBCashShopData* row : GetU2UCashShopData()) {
    if (row->product_id && *row->product_id == productId) return true;
  }
  return false;
}

bool TMBGlobalCashShopMetaData::IsPeriodProduct(std::string_view productId) const {
  for (const auto& row : cashShopTable) {
    // The first row with this product id settles the answer, whatever its channel; later rows with
    // the same id are not asked.
    if (row->product_id && *row->product_id == productId) return row->period != 0;
  }
  return false;
}

bool TMBGlobalCashShopMetaData::IsPeriodCashShopId(int32_t id) const {
  const TMBCashShopData* row = GetUsingCashShopId(id);
  // An unknown id gives a null row and counts as not periodic.
  return row && row->period != 0;
}

// ---------------------------------------------------------------------------------------------
// Lucky boxes

bool TMBLuckyBoxTableData::IsInSaleTime(TMBTableDateTime now) const {
  // An unset start sets no lower limit, and the very moment of the start is already on sale.
  if (startTime.IsSet() && now < startTime) return false;
  if (!endTime.IsSet()) return true;
  // The end is inclusive, and for a fortune box its whole last second counts. With an end of
  // 23:59:59 and a time half a second later, the cut time equals the end and the box is still on
  // sale, while another box is already over. The start was checked above with the uncut time.
  if (IsFortuneBox()) now = now.WholeSeconds();
  return !(endTime < now);
}

// The match is exact, capitals included. Other text leaves rewardType as it was.
void TMBLuckyBoxItemTableData::ConvertRewardType(std::string_view text) {
  if (text == "item")
    rewardType = item;
  else if (text == "bell")
    rewardType = bell;
  else if (text == "cash")
    rewardType = cash;
}

void TMBGlobalLuckyBoxTableMetaData::Load() {
  LoadLuckyBox();
  LoadLuckyBoxProduct();
}

void TMBGlobalLuckyBoxTableMetaData::LoadLuckyBox() {
  // The list is emptied before the file is opened, so a file that cannot be read leaves no boxes,
  // unlike the cash shop, which keeps its old rows. Box pointers handed out earlier end here.
  luckyBoxTables.clear();
  TMBLoadAttributeRows("LuckyBoxTable.xml", "Element", TMBKeyColumn("box_id"),
                       [this](const TMBTableRow& element) {
                         TMBRowPtr<TMBLuckyBoxTableData> row = TMBNewRow<TMBLuckyBoxTableData>(rowArena_);
                         for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
                           const TMBColumnName n(a.name());
                           if (n == "box_id")
                             row->box_id = Int(a);
                           else if (n == "box_name")
                             row->box_name = a.valueView();
                           else if (n == "bell_cost")
                             row->bell_cost = Int(a);
                           else if (n == "cash_cost")
                             row->cash_cost = Int(a);
                           else if (n == "special_cost")
                             row->special_cost = Int(a);
                           else if (n == "shop_order")
                             row->shop_order = Int(a);
                           else if (n == "new")
                             row->New = Flag(a);
                           else if (n == "box_icon")
                             row->box_icon = a.valueView();
                           else if (n == "set_img")
                             row->set_img = a.valueView();
                           else if (n == "atlas")
                             row->atlas = a.valueView();
                           else if (n == "box_atlas")
                             row->box_atlas = a.valueView();
                           else if (n == "start_time")
                             row->startTime = TMBReadOptionalDateTime(a);
                           else if (n == "end_time")
                             row->endTime = TMBReadOptionalDateTime(a);
                         }
                         TMBReserveForWalk(luckyBoxTables, element);
                         luckyBoxTables.push_back(std::move(row));
                       });
}

void TMBGlobalLuckyBoxTableMetaData::LoadLuckyBoxProduct() {
  // Frees the old reward rows, so pointers from GetLuckBoxItemData do not outlast a reload.
  luckyBoxItemTables.clear();
  TMBLoadAttributeRows(
      "LuckyBoxItemTable.xml", "Element", TMBKeyColumn("box_id"), [this](const TMBTableRow& element) {
        TMBRowPtr<TMBLuckyBoxItemTableData> row = TMBNewRow<TMBLuckyBoxItemTableData>(rowArena_);
        for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
          const TMBColumnName n(a.name());
          if (n == "box_id")
            row->box_id = Int(a);
          else if (n == "reward_type")
            row->ConvertRewardType(a.value());
          else if (n == "itemid")
            row->itemId = Int(a);
          else if (n == "name")
            row->name = a.valueView();
          else if (n == "prob")
            row->prob = Int(a);
          else if (n == "cnt")
            row->count = Int(a);
          else if (n == "overlap")
            row->overlap = Flag(a);
        }
        TMBReserveForWalk(luckyBoxItemTables, element);
        luckyBoxItemTables.push_back(std::move(row));
      });
}

// Made anew on each call, because what is on sale changes with the clock. The server's time is
// taken once, so the boxes are judged at the same moment. A shop_order of 0 hides a box whatever
// its dates.
std::vector<const TMBLuckyBoxTableData*> TMBGlobalLuckyBoxTableMetaData::luckyBoxes() const {
  std::vector<const TMBLuckyBoxTableData*> list;
  const TMBTableDateTime now = TMBTableEnv::ServerDateTime();
  for (const auto& box : luckyBoxTables) {
    if (box->shop_order != 0 && box->IsInSaleTime(now)) list.push_back(box.get());
  }
  return list;
}

// Looks at neither shop_order nor the sale time, so a box that luckyBoxes leaves out can still be
// found by its id.
const TMBLuckyBoxTableData* TMBGlobalLuckyBoxTableMetaData::GetLuckBoxData(int32_t boxId) const {
  for (const auto& box : luckyBoxTables) {
    if (box->box_id == boxId) return box.get();
  }
  return nullptr;
}

// Searches the rewards of all boxes together. If an item is in several, the first row in the file
// is returned, so its count and prob belong to that box. Null when no box holds it.
const TMBLuckyBoxItemTableData* TMBGlobalLuckyBoxTableMetaData::GetLuckBoxItemData(int32_t itemId) const {
  for (const auto& row : luckyBoxItemTables) {
    if (row->itemId == itemId) return row.get();
  }
  return nullptr;
}

}  // namespace tmb
