/*
 * Turns the attributes of one table row into the typed fields of an item row. Most FillData
 * methods walk the attributes once, offer each to the shared base or furniture columns first and
 * then compare it with their own names; names nobody knows are ignored. Cat and decoration rows
 * instead use a per-thread column plan that remembers which column stands at which place, and fall
 * back on name lookup when there is no plan. Numbers try a short-form reader before the full
 * conversion. The remaining methods answer small questions from fields already filled, so they
 * need FillData to have run.
 */
#include "data/tables/item_rows.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "data/tables/column_plan.h"
#include "data/tables/short_number.h"
#include "data/tables/table_common.h"
#include "engine/settings.h"

namespace tmb {

namespace {

// "upgrade_price_7lv" with prefix "upgrade_price_" → 7; 0 when the name does not have that shape.
int LevelOf(std::string_view n, std::string_view prefix) {
  // The size test leaves room for at least one character between prefix and "lv".
  // "upgrade_price_7lv" has 17 characters against 14 + 2, so it passes; "upgrade_price_lv" has 16
  // and gives 0.
  if (n.size() <= prefix.size() + 2 || n.substr(0, prefix.size()) != prefix || n.substr(n.size() - 2) != "lv")
    return 0;
  std::string_view digits = n.substr(prefix.size(), n.size() - prefix.size() - 2);
  int level = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  // The whole middle part has to be a number: "7x" stops early and gives 0, as does a value too
  // large for int. A minus sign is accepted, so a negative level can be returned; FillLevelColumn
  // ignores it.
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return level;
}

// Stores a level column whose array starts at level 2: "upgrade_price_7lv" goes to index 5. The
// result tells whether the name belongs to this family, not whether a value was stored, so that a
// caller can stop trying other prefixes.
template <size_t N>
bool FillLevelColumn(const TMBTableAttribute& a, std::string_view prefix, std::array<int32_t, N>& column) {
  int level = LevelOf(a.name(), prefix);
  static_assert(N > 0);
  if (level == 0) return false;
  // The lower bound is tested first, because level - 2 turned into size_t would become a huge
  // number for levels below 2. Level 1 has no slot.
  if (level >= 2 && static_cast<size_t>(level - 2) < N) {
    column[static_cast<size_t>(level - 2)] = TMBItemMetaDataBase::ConvertToInt(a.value());
  }
  return true;  // a level outside the array is recognised and ignored
}

int32_t ItemInt(const TMBTableAttribute& a) {
  int32_t value;
  // The short reader is tried first; whatever it declines goes to the full conversion, where an
  // empty text counts as 0. `value` is used only after a true answer.
  if (table_parse::ShortInt32(a.value(), a.valueView().size(), value)) return value;
  return TMBItemMetaDataBase::ConvertToInt(a.value());
}

// An optional column: 0 when absent, otherwise a number (the empty text refused).
int32_t OptionalInt(const TMBTableAttribute& a) {
  int32_t value;
  // The attribute is tested before its text is touched, since an absent column has none. Unlike
  // ItemInt, the fallback here does not turn an empty text into 0.
  if (a && table_parse::ShortInt32(a.value(), a.valueView().size(), value)) return value;
  return TMBXmlValueGetter::GetInt32(a);
}

std::string FloatText(float value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t TMBItemMetaDataBase::ConvertToInt(std::string_view text) {
  // An empty cell is a valid 0; any other text has to get through the parser.
  return text.empty() ? 0 : table_parse::Int32(text);
}

float TMBItemMetaDataBase::ConvertToFloat(std::string_view text) {
  return text.empty() ? 0.0f : table_parse::Float(text);
}

// Takes a zero-terminated text and must not be given null. Looking at the first byte finds the
// empty text without measuring the length; calls that pass an attribute's value() land here.
int32_t TMBItemMetaDataBase::ConvertToInt(const char* text) {
  return *text == '\0' ? 0 : table_parse::Int32(text);
}

double TMBItemMetaDataBase::ConvertToDouble(std::string_view text) {
  return text.empty() ? 0.0 : table_parse::Double(text);
}

namespace {

// The columns of the base, furniture and decoration rows.
enum class ItemColumn : uint8_t {
  // The answer for a name that is not known, on which the Fill functions return false. One enum
  // serves three levels of rows, so a code found by DecorationColumnOf can be passed straight to
  // FillFurniture and on to FillBase.
  kOther,
  kId,
  kName,
  kIcon,
  kPileCntMax,
  kDescription,
  kSize,
  kPrefab,
  kAudioclip,
  kAlias,
  kRoomPart,
  kDecoPoint,
  kSellPrice,
  kSetId,
  kAtlas,
};

// The column dispatches go by the name's first byte first: a chain of compares over every column of
// every row is a run of branches the processor cannot foresee.
ItemColumn BaseColumnOf(TMBColumnName n) {
  // The first byte only picks the candidate; the full name is still compared, so "icons" ends as
  // kOther.
  switch (n[0]) {
    case 'I':
      return n == "ID" ? ItemColumn::kId : ItemColumn::kOther;
    case 'n':
      return n == "name" ? ItemColumn::kName : ItemColumn::kOther;
    case 'i':
      return n == "icon" ? ItemColumn::kIcon : ItemColumn::kOther;
    case 'p':
      return n == "pile_cnt_max" ? ItemColumn::kPileCntMax : ItemColumn::kOther;
    case 'd':
      return n == "description" ? ItemColumn::kDescription : ItemColumn::kOther;
    default:
      return ItemColumn::kOther;
  }
}

ItemColumn FurnitureColumnOf(TMBColumnName n) {
  // The base is asked first, and its kOther means "not mine", not "unknown". "prefab" shows why:
  // its 'p' leads the base to compare with "pile_cnt_max", which fails, and the switch below then
  // finds it.
  const ItemColumn base = BaseColumnOf(n);
  if (base != ItemColumn::kOther) return base;
  switch (n[0]) {
    case 's':
      return n == "size" ? ItemColumn::kSize : ItemColumn::kOther;
    case 'p':
      return n == "prefab" ? ItemColumn::kPrefab : ItemColumn::kOther;
    case 'a':
      if (n == "audioclip") return ItemColumn::kAudioclip;
      return n == "alias" ? ItemColumn::kAlias : ItemColumn::kOther;
    default:
      return ItemColumn::kOther;
  }
}

ItemColumn DecorationColumnOf(TMBColumnName n) {
  // The same layering one level up. "deco_point" shares its first byte with "description" and
  // "set_id" with "size", so these names reach the switch below only after the lower levels have
  // declined them.
  const ItemColumn furniture = FurnitureColumnOf(n);
  if (furniture != ItemColumn::kOther) return furniture;
  switch (n[0]) {
    case 'r':
      return n == "room_part" ? ItemColumn::kRoomPart : ItemColumn::kOther;
    case 'd':
      return n == "deco_point" ? ItemColumn::kDecoPoint : ItemColumn::kOther;
    case 's':
      if (n == "sell_price") return ItemColumn::kSellPrice;
      return n == "set_id" ? ItemColumn::kSetId : ItemColumn::kOther;
    case 'a':
      return n == "atlas" ? ItemColumn::kAtlas : ItemColumn::kOther;
    default:
      return ItemColumn::kOther;
  }
}

// True when the column is one of the base's.
bool FillBase(TMBItemMetaDataBase& row, ItemColumn column, const TMBTableAttribute& a) {
  // Writes as the columns come, so if a name occurs twice in a walk, the later one stays.
  switch (column) {
    case ItemColumn::kId:
      row.itemId = ItemInt(a);
      return true;
    case ItemColumn::kName:
      row.name = a;
      return true;
    case ItemColumn::kIcon:
      row.icon = a;
      return true;
    case ItemColumn::kPileCntMax:
      row.pileCntMax = ItemInt(a);
      return true;
    case ItemColumn::kDescription:
      row.description = a;
      return true;
    default:
      return false;
  }
}

// True when the column is one of the furniture's or the base's.
bool FillFurniture(TMBFurnitureMetaDataBase& row, ItemColumn column, const TMBTableAttribute& a) {
  // Handles the furniture's own codes and passes the rest to FillBase, which returns false for
  // kOther and for the codes that belong to decorations alone.
  switch (column) {
    case ItemColumn::kSize:
      row.size = ItemInt(a);
      return true;
    case ItemColumn::kPrefab:
      row.prefab = a;
      return true;
    case ItemColumn::kAudioclip:
      row.audioclip = a.valueView();
      return true;
    case ItemColumn::kAlias:
      // Returning true keeps callers from comparing the name with their own columns.
      return true;  // known and not kept
    default:
      return FillBase(row, column, a);
  }
}

}  // namespace

// The hook for derived rows: true means the column has been consumed and the caller should go on
// to the next attribute.
bool TMBItemMetaDataBase::FillBaseColumn(TMBColumnName n, const TMBTableAttribute& a) {
  return FillBase(*this, BaseColumnOf(n), a);
}

void TMBItemMetaDataBase::FillData(const TMBTableRow& element) {
  // The result is dropped, so a column the base does not know is passed over without an error.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute())
    FillBaseColumn(TMBColumnName(a.name()), a);
}

// ---------------------------------------------------------------------------------------------

PassiveType TMBParsePassiveType(std::string_view text, bool allowNumbers) {
  // The names are matched against this list, so a new enumerator needs a line here before a table
  // can use its name. The cat rows pass true for allowNumbers.
  return static_cast<PassiveType>(
      TMBParseEnum(text,
                   {
                       {"PASSIVE_INVALID", PASSIVE_INVALID},
                       {"PASSIVE_SELL_PRODUCT_MONEY", PASSIVE_SELL_PRODUCT_MONEY},
                       {"PASSIVE_SELL_PRODUCT_MONEY_PER", PASSIVE_SELL_PRODUCT_MONEY_PER},
                       {"PASSIVE_BUY_CATDECO_MONEY_PER", PASSIVE_BUY_CATDECO_MONEY_PER},
                       {"PASSIVE_BUY_DECORATION_MONEY_PER", PASSIVE_BUY_DECORATION_MONEY_PER},
                       {"PASSIVE_UPGRADE_FARM_MONEY_PER", PASSIVE_UPGRADE_FARM_MONEY_PER},
                       {"PASSIVE_INTERACT_COOLTIME", PASSIVE_INTERACT_COOLTIME},
                       {"PASSIVE_INTERACT_CAT_EXP", PASSIVE_INTERACT_CAT_EXP},
                       {"PASSIVE_INTERACT_CAT_EXP_PER", PASSIVE_INTERACT_CAT_EXP_PER},
                       {"PASSIVE_INTERACT_HUNGRY_CAT_HEART", PASSIVE_INTERACT_HUNGRY_CAT_HEART},
                       {"PASSIVE_INTERACT_FUR_ALL_PER", PASSIVE_INTERACT_FUR_ALL_PER},
                       {"PASSIVE_ORDER_CAT_EXP", PASSIVE_ORDER_CAT_EXP},
                       {"PASSIVE_ORDER_CAT_EXP_PER", PASSIVE_ORDER_CAT_EXP_PER},
                       {"PASSIVE_ORDER_CAT_MONEY", PASSIVE_ORDER_CAT_MONEY},
                       {"PASSIVE_ORDER_CAT_MONEY_PER", PASSIVE_ORDER_CAT_MONEY_PER},
                       {"PASSIVE_ORDER_CAT_MONEY_PER_MAXLEVEL", PASSIVE_ORDER_CAT_MONEY_PER_MAXLEVEL},
                       {"PASSIVE_GAME_CAT_ALL_PER", PASSIVE_GAME_CAT_ALL_PER},
                       {"PASSIVE_CONCERT_CAT_MONEY_PER", PASSIVE_CONCERT_CAT_MONEY_PER},
                       {"PASSIVE_ORDER_CAT_COOLTIME", PASSIVE_ORDER_CAT_COOLTIME},
                       {"PASSIVE_BUFF_RANGER_CAT", PASSIVE_BUFF_RANGER_CAT},
                       {"PASSIVE_HELP_EXP", PASSIVE_HELP_EXP},
                       {"PASSIVE_HELP_EXP_PER", PASSIVE_HELP_EXP_PER},
                       {"PASSIVE_HELP_MONEY", PASSIVE_HELP_MONEY},
                       {"PASSIVE_HELP_MONEY_PER", PASSIVE_HELP_MONEY_PER},
                       {"PASSIVE_HELP_ALL_PER", PASSIVE_HELP_ALL_PER},
                       {"PASSIVE_REWARD_HELP_ALL_PER", PASSIVE_REWARD_HELP_ALL_PER},
                       {"PASSIVE_HELP_BELL_PER", PASSIVE_HELP_BELL_PER},
                       {"PASSIVE_HELP_DOUBLE_HEART", PASSIVE_HELP_DOUBLE_HEART},
                       {"PASSIVE_QUEST_ALL", PASSIVE_QUEST_ALL},
                       {"PASSIVE_QUEST_ALL_PER", PASSIVE_QUEST_ALL_PER},
                       {"PASSIVE_DAILY_QUEST_BELL", PASSIVE_DAILY_QUEST_BELL},
                       {"PASSIVE_HEART_TIME", PASSIVE_HEART_TIME},
                       {"PASSIVE_MAX_HEART", PASSIVE_MAX_HEART},
                       {"PASSIVE_DECO_POINT", PASSIVE_DECO_POINT},
                       {"PASSIVE_FARM_COMPLETE_PROB_PER", PASSIVE_FARM_COMPLETE_PROB_PER},
                       {"PASSIVE_PIGCAT_COOLTIME_PER", PASSIVE_PIGCAT_COOLTIME_PER},
                       {"PASSIVE_PIGCAT_BELL", PASSIVE_PIGCAT_BELL},
                       {"PASSIVE_BISTRO_MENU", PASSIVE_BISTRO_MENU},
                       {"PASSIVE_MAX_VISIT_COUNT", PASSIVE_MAX_VISIT_COUNT},
                       {"PASSIVE_MAX_BISTRO_ORDER_COUNT", PASSIVE_MAX_BISTRO_ORDER_COUNT},
                       {"PASSIVE_CAT_MAX_COUNT_TREE", PASSIVE_CAT_MAX_COUNT_TREE},
                       {"PASSIVE_HEART_DAILY", PASSIVE_HEART_DAILY},
                       {"PASSIVE_GEM_DAILY", PASSIVE_GEM_DAILY},
                       {"PASSIVE_BELL_DAILY", PASSIVE_BELL_DAILY},
                       {"PASSIVE_RANDOM_PRODUCT_DAILY", PASSIVE_RANDOM_PRODUCT_DAILY},
                       {"PASSIVE_MAX", PASSIVE_MAX},
                   },
                   "PassiveType", allowNumbers));
}

// ---------------------------------------------------------------------------------------------

namespace {

// The cat row's own columns, after the base's (whose codes they share).
enum class CatColumn : uint8_t {
  // Columns with this code are skipped by the cat row's FillData.
  kOther,
  kBase,  // one of the base's: looked up again by name
  kCatType,
  kCategory,
  kResName,
  kFaceTag,
  kCollectionOrder,
  kOutlineColor,
  kHead,
  kFace,
  kFront,
  kBack,
  kLimitLevel,
  kHobbyAppliance,
  kHobbyName,
  kOrder,
  kPresent,
  kGetQuestId,
  kPassiveType,
  kPassiveValue,
  kPassiveTypeMaxLevel,
  kPassiveValueMaxLevel,
  kCameraInfo,
  kAtlas,
  kConcertName,
  kMainOrder,
  kPrivateMotion,
  kNew,
  kExp,
};

// Asked once a name a walk (the plan keeps the answer), so a plain list does.
CatColumn CatColumnOf(TMBColumnName n) {
  // The base's names come first and share one code. FillData then passes the name to
  // FillBaseColumn, which finds the exact base column, so the base's list is not repeated here.
  if (BaseColumnOf(n) != ItemColumn::kOther) return CatColumn::kBase;
  // Whole names only. The two families below, numbered orders and experience columns, have no
  // fixed entry and are recognised by their shape after this list has failed.
  static constexpr std::pair<std::string_view, CatColumn> kNamed[] = {
      {"cat_type", CatColumn::kCatType},
      {"cat_category", CatColumn::kCategory},
      {"res_name", CatColumn::kResName},
      {"face_tag", CatColumn::kFaceTag},
      {"collection_order", CatColumn::kCollectionOrder},
      {"outline_color", CatColumn::kOutlineColor},
      {"head", CatColumn::kHead},
      {"face", CatColumn::kFace},
      {"front", CatColumn::kFront},
      {"back", CatColumn::kBack},
      {"limit_level", CatColumn::kLimitLevel},
      {"hobby_appliance", CatColumn::kHobbyAppliance},
      {"hobby_name", CatColumn::kHobbyName},
      {"present", CatColumn::kPresent},
      {"get_quest_id", CatColumn::kGetQuestId},
      {"passive_type", CatColumn::kPassiveType},
      {"passive_value", CatColumn::kPassiveValue},
      {"passive_type_maxlevel", CatColumn::kPassiveTypeMaxLevel},
      {"passive_value_maxlevel", CatColumn::kPassiveValueMaxLevel},
      {"collection_camera_info", CatColumn::kCameraInfo},
      {"atlas", CatColumn::kAtlas},
      {"concert_name", CatColumn::kConcertName},
      {"main_order", CatColumn::kMainOrder},
      {"private_motion", CatColumn::kPrivateMotion},
      {"new", CatColumn::kNew},
  };
  const std::string_view name = n.view();
  for (const auto& [named, column] : kNamed)
    if (name == named) return column;
  // Accepts "order1" to "order5" and nothing longer, so "order6" and "order10" are not orders. All
  // five share one code, because the row keeps them in a list.
  if (name.size() == 6 && name.substr(0, 5) == "order" && name[5] >= '1' && name[5] <= '5')
    return CatColumn::kOrder;
  // Tested last, so a name listed above would win over the suffix. What stands before "_exp" is
  // not looked at.
  if (name.size() >= 4 && name.substr(name.size() - 4) == "_exp") return CatColumn::kExp;
  return CatColumn::kOther;
}

// "w|x|y|z" as the camera's four numbers; anything else leaves `info` as it was.
void FillCameraInfo(std::string_view value, TMBCollectionCameraInfo& info) {
  // The parts are collected first and converted afterwards. "1|2|3|4" gives w = 1, x = 2, y = 3, z
  // = 4, and an empty part, as in "1||3|4", counts as 0.
  std::string_view parts[4];
  size_t count = 0;
  while (true) {
    const size_t bar = value.find('|');
    // Has to come before the store below: a fifth part would otherwise be written past the end of
    // `parts`.
    if (count == 4) return;  // too many
    parts[count++] = value.substr(0, bar);
    // Without another bar, substr has already taken the whole rest as the last part.
    if (bar == std::string_view::npos) break;
    value.remove_prefix(bar + 1);
  }
  // Fewer than four parts, such as "1|2|3", end here before any field of `info` is touched.
  if (count != 4) return;
  info.w = TMBItemMetaDataBase::ConvertToFloat(parts[0]);
  info.x = TMBItemMetaDataBase::ConvertToFloat(parts[1]);
  info.y = TMBItemMetaDataBase::ConvertToFloat(parts[2]);
  info.z = TMBItemMetaDataBase::ConvertToFloat(parts[3]);
}

}  // namespace

// Some 45 columns a row: the column of each place is worked out once a shape (per thread: rows are also
// read off the main thread), not by a chain of name compares a column.
void TMBCatMetaData::FillData(const TMBTableRow& element) {
  static thread_local TMBColumnPlan<CatColumn> plan;
  // A null result means there is no plan for this row, and each name is then looked up in the loop
  // below.
  const CatColumn* planned = plan.For(element, CatColumnOf);
  size_t at = 0;
  // `at` is advanced in the loop header together with the attribute. The plan is indexed by place,
  // so skipping the step for any column would shift the codes of all that follow.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute(), ++at) {
    switch (planned ? planned[at] : CatColumnOf(TMBColumnName(a.name()))) {
      case CatColumn::kOther:
        break;
      case CatColumn::kBase:
        // The plan knows only that this is a base column, so the name is looked up once more to
        // find which.
        FillBaseColumn(TMBColumnName(a.name()), a);
        break;
      case CatColumn::kCatType:
        catType = static_cast<CatType>(ItemInt(a));
        break;
      case CatColumn::kCategory:
        category = ItemInt(a);
        break;
      case CatColumn::kResName:
        resName = a.valueView();
        break;
      case CatColumn::kFaceTag:
        faceTag = a.valueView();
        break;
      case CatColumn::kCollectionOrder:
        collectionOrder = ItemInt(a);
        break;
      case CatColumn::kOutlineColor:
        outlineColor = a.valueView();
        break;
      case CatColumn::kHead:
        // The head, face, front and back columns fill one array indexed by part type, not four
        // separate fields.
        defalutDecoItemIds[CATDECO_PARTTYPE_HEAD] = ItemInt(a);
        break;
      case CatColumn::kFace:
        defalutDecoItemIds[CATDECO_PARTTYPE_FACE] = ItemInt(a);
        break;
      case CatColumn::kFront:
        defalutDecoItemIds[CATDECO_PARTTYPE_FRONT] = ItemInt(a);
        break;
      case CatColumn::kBack:
        defalutDecoItemIds[CATDECO_PARTTYPE_BACK] = ItemInt(a);
        break;
      case CatColumn::kLimitLevel:
        limitLevel = ItemInt(a);
        break;
      case CatColumn::kHobbyAppliance:
        hobbyAppliance = ItemInt(a);
        break;
      case CatColumn::kHobbyName:
        hobbyName = std::string(a.valueView());
        break;
      case CatColumn::kOrder:
        // Five is the number of order names CatColumnOf accepts, so a row naming each once needs a
        // single allocation. The values keep the order of the columns in the row, not that of
        // their digits, and MainOrder relies on the first.
        if (orders.capacity() == 0) orders.reserve(5);
        orders.push_back(ItemInt(a));
        break;
      case CatColumn::kPresent:
        presentId = ItemInt(a);
        break;
      case CatColumn::kGetQuestId:
        getQuestId = ItemInt(a);
        break;
      case CatColumn::kPassiveType:
        passiveType = TMBParsePassiveType(a.value(), true);
        break;
      case CatColumn::kPassiveValue:
        passiveValue = std::string(a.valueView());
        break;
      case CatColumn::kPassiveTypeMaxLevel:
        passiveTypeMaxLevel = TMBParsePassiveType(a.value(), true);
        break;
      case CatColumn::kPassiveValueMaxLevel:
        passiveValueMaxLevel = std::string(a.valueView());
        break;
      case CatColumn::kCameraInfo:
        FillCameraInfo(a.valueView(), collectionCameraInfo);
        break;
      case CatColumn::kAtlas:
        atlas = a.valueView();
        break;
      case CatColumn::kConcertName:
        concertName = a.valueView();
        break;
      case CatColumn::kMainOrder:
        _mainOrder = ItemInt(a);
        break;
      case CatColumn::kPrivateMotion:
        privateMotion = a.valueView();
        break;
      case CatColumn::kNew:
        // Only the exact text "0" means not new; an empty text counts as new.
        _isNew = std::strcmp(a.value(), "0") != 0;
        break;
      case CatColumn::kExp:
        // A level's column each: grown one by one, they were most of a cat row's heap blocks.
        if (exps.capacity() == 0) exps.reserve(element.size());
        // The level is the position in the list, not something read from the name, so these
        // columns have to stand in level order in the table. The first becomes level 1 in
        // GetRequirementExp.
        exps.push_back(ItemInt(a));
        break;
    }
  }
}

int32_t TMBCatMetaData::MainOrder() const {
  // 0 in _mainOrder counts as not set. With orders 12 and 15 and no main order the answer is 12;
  // without any orders it is 0.
  if (_mainOrder != 0) return _mainOrder;
  return orders.empty() ? 0 : orders.front();
}

bool TMBCatMetaData::IsNew() const {
  // The row's own flag comes first and spares the settings lookup for rows that are not new. A
  // flagged cat stays new until the settings hold a key made of the prefix and its id; this method
  // only asks for the key and does not write it.
  if (!_isNew) return false;
  std::string key(confirmNewCatKeyPrefix);
  key += std::to_string(itemId);
  return !engine::Settings::Game().HasKey(key);
}

int32_t TMBCatMetaData::GetRequirementExp(int32_t catLevel) const {
  // Levels count from 1, so level 1 reads index 0, and with 10 entries level 11 gives 0. Testing
  // for less than 1 first keeps a negative level from becoming a huge size_t.
  if (catLevel < 1 || static_cast<size_t>(catLevel) > exps.size()) return 0;
  return exps[static_cast<size_t>(catLevel - 1)];
}

// ---------------------------------------------------------------------------------------------

void TMBCatDecoMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // The chain below sees only names the base has declined, so an own column cannot reuse a base
    // name such as "icon". In the chain, a repeated column overwrites the earlier value, and empty
    // number cells become 0.
    if (FillBaseColumn(n, a)) continue;
    if (n == "deco_part")
      decoPart = static_cast<CatDecoPartType>(ItemInt(a));
    else if (n == "cat_type")
      catType = static_cast<CatType>(ItemInt(a));
    else if (n == "res_name")
      resName = a.valueView();
    else if (n == "buy_type")
      buyType = static_cast<BuyType>(ItemInt(a));
    else if (n == "buy_price")
      buyPrice = ItemInt(a);
    else if (n == "sell_price")
      sellPrice = ItemInt(a);
    else if (n == "atlas")
      atlas = a.valueView();
  }
}

void TMBProductMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // Base columns end here. Of the product's own, `farm` is the value that GetDataUsingFarmId
    // compares when it gathers the products of a farm.
    if (FillBaseColumn(n, a)) continue;
    if (n == "farm")
      farm = ItemInt(a);
    else if (n == "limit_level")
      limitLevel = ItemInt(a);
    else if (n == "cooltime")
      coolTime = ItemInt(a);
    else if (n == "cost_type")
      costType = static_cast<CostType>(ItemInt(a));
    else if (n == "cost")
      cost = ItemInt(a);
    else if (n == "sell_price")
      sellPrice = ItemInt(a);
    else if (n == "ingredient_1")
      ingredient1 = ItemInt(a);
    else if (n == "ingredient_2")
      ingredient2 = ItemInt(a);
    else if (n == "sell_bonus_type")
      sellBonusType = static_cast<SellBonusType>(ItemInt(a));
    else if (n == "sell_bonus")
      sellBonus = ItemInt(a);
  }
}

// ---------------------------------------------------------------------------------------------

bool TMBFurnitureMetaDataBase::FillFurnitureColumn(TMBColumnName n, const TMBTableAttribute& a) {
  // Covers the base's columns as well, so a furniture row needs this one call and not a second one
  // to FillBaseColumn.
  return FillFurniture(*this, FurnitureColumnOf(n), a);
}

void TMBFurnitureMetaDataBase::FillData(const TMBTableRow& element) {
  // Unknown columns are passed over, as in the base's FillData.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute())
    FillFurnitureColumn(TMBColumnName(a.name()), a);
}

FurnitureType TMBFurnitureMetaDataBase::GetFurnitureType() const {
  // Taken from the id by the same division as the table's GetItemType, so itemId has to be filled
  // first. A kind without its own case, an unknown one included, counts as decoration.
  switch (itemId / 1000000) {
    case ITEM_TYPE_APPLIANCE:
      return FURNITURE_TYPE_APPLIANCE;
    case ITEM_TYPE_FARM:
      return FURNITURE_TYPE_FARM;
    case ITEM_TYPE_DESIRE:
      return FURNITURE_TYPE_DESIRE;
    case ITEM_TYPE_UTILITY:
      return FURNITURE_TYPE_UTILITY;
    default:
      return FURNITURE_TYPE_DECORATION;
  }
}

void TMBApplianceMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // Takes furniture and base columns together; "motion" and "atlas" are left for the compares
    // below.
    if (FillFurnitureColumn(n, a)) continue;
    if (n == "motion")
      motionName = a.valueView();
    else if (n == "atlas")
      atlas = a.valueView();
  }
}

void TMBFarmMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    if (FillFurnitureColumn(n, a)) continue;
    // The exact names come first, then the three level families. Their calls do the storing inside
    // the condition, which is why the branches are empty; the first family that recognises the
    // name ends the chain. "upgrade_cash_3lv" is declined by two families and stored by the third
    // at index 1.
    if (n == "floor")
      floor = ItemInt(a);
    else if (n == "default_slot_count")
      defaultSlotCount = ItemInt(a);
    else if (n == "upgrade_increase")
      upgradeIncrease = ItemInt(a);
    else if (n == "upgrade_prefab")
      upgrade_prefab = a.valueView();
    else if (FillLevelColumn(a, "upgrade_level_", upgradeLevels)) {
    } else if (FillLevelColumn(a, "upgrade_price_", upgradePrices)) {
    } else if (FillLevelColumn(a, "upgrade_cash_", upgradeCashes)) {
    }
  }
}

namespace {

// The decoration row read from its columns' places in a shape that names each once, as the walk below
// reads it, without its steps; false, nothing filled, when a number is not in its short form.
bool FillPlaced(TMBDecorationMetaData& row, const TMBTableRow& element,
                const TMBColumnPlan<ItemColumn>& plan) {
  // Id, pile count and size start from the row's present values, so a column that is absent leaves
  // them as they are. The other four start at 0, which is also what the walk in FillData stores
  // for an absent column.
  int32_t id = row.itemId, pile = row.pileCntMax, size = row.size, part = 0, point = 0, price = 0, set = 0;
  // All seven numbers are read into locals before the row is touched. The first that is not in
  // short form stops the reading, and the caller then does the full walk on an unchanged row.
  const bool shortNumbers = ShortOrAbsent(plan.Of(element, ItemColumn::kId), id) &&
                            ShortOrAbsent(plan.Of(element, ItemColumn::kPileCntMax), pile) &&
                            ShortOrAbsent(plan.Of(element, ItemColumn::kSize), size) &&
                            ShortOrAbsent(plan.Of(element, ItemColumn::kRoomPart), part) &&
                            ShortOrAbsent(plan.Of(element, ItemColumn::kDecoPoint), point) &&
                            ShortOrAbsent(plan.Of(element, ItemColumn::kSellPrice), price) &&
                            ShortOrAbsent(plan.Of(element, ItemColumn::kSetId), set);
  if (!shortNumbers) return false;
  row.itemId = id;
  row.pileCntMax = pile;
  row.size = size;
  // The texts are assigned only when present, because the walk would not touch these fields for an
  // absent column either.
  if (const TMBTableAttribute a = plan.Of(element, ItemColumn::kName)) row.name = a;
  if (const TMBTableAttribute a = plan.Of(element, ItemColumn::kIcon)) row.icon = a;
  if (const TMBTableAttribute a = plan.Of(element, ItemColumn::kDescription)) row.description = a;
  if (const TMBTableAttribute a = plan.Of(element, ItemColumn::kPrefab)) row.prefab = a;
  if (const TMBTableAttribute a = plan.Of(element, ItemColumn::kAudioclip)) row.audioclip = a.valueView();
  row.roomPart = static_cast<RoomPartType>(part);
  row.decoPoint = point;
  row.sellPrice = price;
  row.set_id = set;
  // Assigned without a test, matching the end of the walk, which also sets `atlas` whether or not
  // the column was there.
  row.atlas = plan.Of(element, ItemColumn::kAtlas).valueView();
  return true;
}

}  // namespace

// Flattened: the furniture's and the base's column dispatch run inline for each of the many rows.
[[gnu::flatten]] void TMBDecorationMetaData::FillData(const TMBTableRow& element) {
  // One walk: the furniture's columns as they come; of this row's, the first of each name, read after
  // the walk in a fixed order. The rows of a shape name their columns once (per thread: rows are also
  // read off the main thread).
  static thread_local TMBColumnPlan<ItemColumn> plan;
  const ItemColumn* planned = plan.For(element, DecorationColumnOf);
  // The direct read has one place per column, so it needs a shape without repeated names. With
  // repeats the walk decides: the last one stays for furniture columns, the first for the
  // decoration's own.
  if (planned && plan.Unique() && FillPlaced(*this, element, plan)) return;
  // These start out absent and test false until the walk puts an attribute in them.
  TMBTableAttribute part, point, price, set, atlasText;
  size_t at = 0;
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute(), ++at) {
    const ItemColumn column = planned ? planned[at] : DecorationColumnOf(TMBColumnName(a.name()));
    // Stays null for columns that are not the decoration's own, which are handled in the default
    // branch.
    TMBTableAttribute* slot = nullptr;
    switch (column) {
      case ItemColumn::kRoomPart:
        slot = &part;
        break;
      case ItemColumn::kDecoPoint:
        slot = &point;
        break;
      case ItemColumn::kSellPrice:
        slot = &price;
        break;
      case ItemColumn::kSetId:
        slot = &set;
        break;
      case ItemColumn::kAtlas:
        slot = &atlasText;
        break;
      default:
        // Furniture and base columns are written at once. Unknown ones come here too and are
        // ignored, since the result is not used.
        FillFurniture(*this, column, a);
        break;
    }
    // Only an empty slot is filled: of two "sell_price" columns with 10 and 20, the 10 is kept.
    if (slot && !*slot) *slot = a;
  }
  // Read in this fixed order wherever the columns stand in the row, so of several unreadable
  // numbers the one for room_part is met first. An absent column gives 0, whereas an empty one is
  // refused.
  roomPart = static_cast<RoomPartType>(OptionalInt(part));
  decoPoint = OptionalInt(point);
  sellPrice = OptionalInt(price);
  set_id = OptionalInt(set);
  atlas = atlasText.valueView();
}

void TMBDesireMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // Furniture and base columns are finished here, so "motion" and "desire_type" are compared
    // only for names those levels do not know.
    if (FillFurnitureColumn(n, a)) continue;
    if (n == "motion")
      motionName = a.valueView();
    else if (n == "desire_type")
      desireType = static_cast<DesireType>(ItemInt(a));
  }
}

void TMBUtilityMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // The last resort of the chain below is the level family, whose result is dropped because
    // nothing comes after it. "upgrade_cnt_2lv" goes to the first slot of upgradeCntLv.
    if (FillFurnitureColumn(n, a)) continue;
    if (n == "utility_type")
      utType = static_cast<UtilityType>(ItemInt(a));
    else if (n == "default_cnt")
      defaultCnt = ItemInt(a);
    else if (n == "upgrade_increase")
      upgradeIncrease = ItemInt(a);
    else
      FillLevelColumn(a, "upgrade_cnt_", upgradeCntLv);
  }
}

// ---------------------------------------------------------------------------------------------

void TMBEmotionMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // Base columns end here. The emotion_type read below is what GetEmotionDataUsingEmotionType
    // compares, and an empty "ratio" becomes 0.
    if (FillBaseColumn(n, a)) continue;
    if (n == "emotion_type")
      emotionType = static_cast<TMBCat::EmotionType>(ItemInt(a));
    else if (n == "ratio")
      ratio = ConvertToFloat(a.value());
  }
}

void TMBTreeMetaData::FillData(const TMBTableRow& element) {
  // One walk, as for decorations.
  TMBTableAttribute point, price, prefabText, atlasText;
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // A tree uses the base's columns and not the furniture's, so "prefab" is one of its own names
    // here, and "size" or "audioclip" would be ignored.
    if (FillBaseColumn(n, a)) continue;
    TMBTableAttribute* slot = n == "deco_point"   ? &point
                              : n == "sell_price" ? &price
                              : n == "prefab"     ? &prefabText
                              : n == "atlas"      ? &atlasText
                                                  : nullptr;
    // Keeps the first of a repeated name, while the base's columns above keep the last.
    if (slot && !*slot) *slot = a;
  }
  // Converted after the walk, so the order of conversion does not depend on the order of the
  // columns. The slots of absent columns are still empty at this point and are passed on as they
  // are.
  deco_point = TMBXmlValueGetter::GetInt32(point);
  sell_price = TMBXmlValueGetter::GetInt32(price);
  prefab = TMBXmlValueGetter::GetString(prefabText);
  atlas = TMBXmlValueGetter::GetString(atlasText);
}

void TMBRoomThemeMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // Like the tree, a room theme builds on the base's columns alone and reads "prefab" itself.
    // Its own columns are written as they come, so a repeated name keeps the last value. GetSetId
    // answers from the set_id read here.
    if (FillBaseColumn(n, a)) continue;
    if (n == "part")
      part = a.valueView();
    else if (n == "deco_point")
      deco_point = ItemInt(a);
    else if (n == "sell_price")
      sell_price = ItemInt(a);
    else if (n == "set_id")
      set_id = ItemInt(a);
    else if (n == "model_name")
      model_name = a.valueView();
    else if (n == "prefab")
      prefab = a.valueView();
    else if (n == "atlas")
      atlas = a.valueView();
  }
}

RoomThemePartType TMBRoomThemeMetaData::GetRoomThemePartType(int32_t itemId) {
  // Ids are grouped in blocks of 10000: 7010005 lies in block 701 and gives part 1. The lower test
  // keeps out ids such as 6995000, whose block 699 would give -1; the upper one sends 7030000 and
  // beyond to ROOMTheme_PARTTYPE_MAX.
  const int32_t block = itemId / 10000;
  if (itemId > 6999999 && block < 703) return static_cast<RoomThemePartType>(block - 700);
  return ROOMTheme_PARTTYPE_MAX;
}

void TMBSpecialItemMetaData::FillData(const TMBTableRow& element) {
  // One walk: the parent's columns first, then this row's.
  for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    // Base columns end here. Of the item's own, "value" is read as a float, so it may have a
    // fraction, while "type" and "period" are whole numbers; an empty cell gives 0 for all three.
    if (FillBaseColumn(n, a)) continue;
    if (n == "type")
      type = static_cast<SpecialItemType>(ItemInt(a));
    else if (n == "value")
      value = ConvertToFloat(a.value());
    else if (n == "period")
      period = ItemInt(a);
  }
}

std::string TMBSpecialItemMetaData::GetDescText() const {
  // Stays null for types without a description text, and the method then returns an empty string
  // without asking for a localized text.
  const char* key = nullptr;
  if (type == SPECIAL_FARM_COOLTIME_PER)
    key = "@SpecialItem_Desc_FarmCoolTimePer";
  else if (type == SPECIAL_CAT_EXP_PER)
    key = "@SpecialItem_Desc_CatExpPer";
  if (!key) return std::string();
  std::string text = TMBTableEnv::LocalizedText(key);
  const std::string argument = FloatText(value);
  // Replaces each "{0}", three characters long, with the number: a text "-{0}%" and the value 5
  // give "-5%". The search goes on behind the inserted text, so that text is not searched again
  // and the loop comes to an end.
  for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + argument.size())) {
    text.replace(at, 3, argument);
  }
  return text;
}

}  // namespace tmb
