/*
 * Fills the game's small tables from their XML files and answers lookups in them. Most loaders
 * pass TMBLoadAttributeRows a file, an element name, a key column and a lambda; the lambda reads
 * one row's columns by name and then adds the finished row to its table. The bistro menus are read
 * and parsed in two steps instead, because they are sorted afterwards, and the characters come
 * from a list in the code. Lookups hand out pointers into the tables, null where nothing fits, so
 * these must not outlive the rows.
 */
#include "data/tables/small_tables.h"

#include <algorithm>
#include <cstring>

#include "data/tables/column_plan.h"
#include "data/tables/item_rows.h"

namespace tmb {

namespace {

// These tables' rows are read straight from the text (TMBLoadAttributeRows), by name as the document's
// rows were: a few rows a file, for which the document was most of loading them.
// The column by a literal name, which most attributes' names differ from at their first byte.
template <size_t N>
TMBTableAttribute Column(const TMBTableRow& e, const char (&name)[N]) {
  // Walks the attributes from the start of the row for each column asked for, and returns the
  // first match. An absent column costs a walk over the whole row.
  for (TMBTableAttribute a = e.first_attribute(); a; a = a.next_attribute())
    if (TMBColumnName(a.name()) == name) return a;
  // An empty attribute stands for a missing column; it tests as false, which Required relies on.
  return {};
}
// A missing column is not refused here: the empty attribute goes on to the value getter. Use
// Required where a row without the column must be an error.
template <size_t N>
int32_t GetInt(const TMBTableRow& e, const char (&name)[N]) {
  return TMBXmlValueGetter::GetInt32(Column(e, name));
}
template <size_t N>
std::string GetText(const TMBTableRow& e, const char (&name)[N]) {
  return TMBXmlValueGetter::GetString(Column(e, name));
}

// For columns a row cannot do without. A pig cat row lacking its bell column throws with the text:
// missing attribute "bell". A column that is present but empty passes this check and is left to
// the parser that follows.
template <size_t N>
TMBTableAttribute Required(const TMBTableRow& e, const char (&name)[N]) {
  const TMBTableAttribute a = Column(e, name);
  if (!a) throw TMBTableError(std::string("missing attribute \"") + name + "\"");
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Constants

void TMBGlobalConstTableMetaData::Load() {
  TMBLoadAttributeRows("ConstTable.xml", "Element", TMBKeyColumn("ID"), [this](const TMBTableRow& element) {
    const char* key = Required(element, "ID").value();
    const char* value = Required(element, "value").value();
    // try_emplace leaves an existing entry as it is and reports false, so the second row with the
    // same ID raises an error instead of replacing the first value. Nothing empties the map here,
    // so it has to be empty before a load.
    if (!_constTables.try_emplace(key, value).second) {
      throw TMBTableError(std::string("duplicate key \"") + key + "\"");
    }
  });
}

// The map is searched with a std::string, so each lookup builds one from the view. The pointer
// returned leads to the text held in the map.
const std::string* TMBGlobalConstTableMetaData::Find(std::string_view key) const {
  auto it = _constTables.find(std::string(key));
  return it == _constTables.end() ? nullptr : &it->second;
}

// Constants are stored as text and parsed on each call, so a caller in a hot path should keep the
// number.
int32_t TMBGlobalConstTableMetaData::GetConstantInt(std::string_view key) const {
  const std::string* text = Find(key);
  if (!text) return NullInt;
  try {
    return table_parse::Int32(*text);
  } catch (const TMBTableError&) {
    // A malformed number gives the same result as a missing key. Callers cannot tell the two
    // apart, nor either of them from a constant whose real value is NullInt.
    return NullInt;
  }
}

// Follows the integer getter: the text is parsed anew each time, and both a missing key and a
// refused text end in NullFloat.
float TMBGlobalConstTableMetaData::GetConstantFloat(std::string_view key) const {
  const std::string* text = Find(key);
  if (!text) return NullFloat;
  try {
    return table_parse::Float(*text);
  } catch (const TMBTableError&) {
    return NullFloat;
  }
}

// Returns a reference and no copy: either to the text in the map or to the shared NullString. A
// constant that is present but empty is returned as its own empty text.
const std::string& TMBGlobalConstTableMetaData::GetConstantString(std::string_view key) const {
  const std::string* text = Find(key);
  return text ? *text : NullString;
}

// ---------------------------------------------------------------------------------------------
// Levels, rooms, events, friendliness

void TMBGlobalLevelTableMetaData::Load() {
  TMBLoadAttributeRows("LevelTable.xml", "Element", TMBKeyColumn("level"), [this](const TMBTableRow& e) {
    TMBRowPtr<TMBLevelData> row = TMBNewRow<TMBLevelData>(levelTables.arena());
    row->level = GetInt(e, "level");
    row->exp = GetInt(e, "exp");
    row->rewardGameMoney = GetInt(e, "reward_gamemoney");
    row->rewardCash = GetInt(e, "reward_cash");
    row->friendCount = GetInt(e, "friend_cnt");
    // The key is copied out before the row is moved. Within a single call the order of the
    // arguments is not fixed, so the row could already be empty when its level is read.
    const int32_t key = row->level;
    TMBReserveForWalk(levelTables, e);
    levelTables.Add(key, std::move(row));
    // Keeps the highest level seen, whatever the order of the rows: levels 1, 3, 2 leave 3. It
    // comes after Add, so a row whose Add throws does not raise it.
    lastLevel_ = std::max(lastLevel_, key);
  });
}

void TMBGlobalRoomTableMetaData::Load() {
  TMBLoadAttributeRows("RoomTable.xml", "Element", TMBKeyColumn("room_floor"), [this](const TMBTableRow& e) {
    TMBRowPtr<TMBRoomTable> row = TMBNewRow<TMBRoomTable>(roomTables.arena());
    row->room_floor = GetInt(e, "room_floor");
    row->limit_level = GetInt(e, "limit_level");
    row->limit_deco_point = GetInt(e, "limit_deco_point");
    row->unlock_price = GetInt(e, "unlock_price");
    row->cash = GetInt(e, "cash");
    row->furnitureId = GetInt(e, "furniture");
    row->furnitureId2 = GetInt(e, "furniture2");
    row->furnitureId3 = GetInt(e, "furniture3");
    row->roofId = GetInt(e, "roof");
    row->wallId = GetInt(e, "wall");
    row->floorId = GetInt(e, "floor");
    // Rooms are keyed by their floor number, again copied out before the move.
    const int32_t key = row->room_floor;
    TMBReserveForWalk(roomTables, e);
    roomTables.Add(key, std::move(row));
  });
}

void TMBGlobalEventTableMetaData::Load() {
  TMBLoadAttributeRows("EventTable.xml", "Element", TMBKeyColumn("event_id"), [this](const TMBTableRow& e) {
    TMBRowPtr<TMBEventTable> row = TMBNewRow<TMBEventTable>(eventTable.arena());
    row->id = GetInt(e, "event_id");
    row->money = GetInt(e, "money");
    row->cash = GetInt(e, "cash");
    row->name = GetText(e, "name");
    const int32_t key = row->id;
    TMBReserveForWalk(eventTable, e);
    eventTable.Add(key, std::move(row));
  });
}

// Finds the highest step that the points reach, which needs the list in ascending order of point.
// With steps at 0, 10 and 50, 30 points fail against 50 and match 10. The pointer leads into the
// vector's own storage and is lost if the vector grows.
const TMBFriendlyMetaData* TMBGlobalFriendlyMetaData::GetFriendlyData(int32_t points) const {
  if (_friendlyDatas.empty()) return nullptr;
  // The test comes before the decrement, so the body sees size - 1 down to 0, and the unsigned
  // index is not used after it wraps.
  for (size_t i = _friendlyDatas.size(); i-- > 0;) {
    if (_friendlyDatas[i].point <= points) return &_friendlyDatas[i];
  }
  // Points below the first step, such as negative ones against a first step of 0, still get the
  // first row, so null means only that the list is empty.
  return &_friendlyDatas.front();
}

// Only the last step counts, so this too needs ascending order. With a last step at 50, 49 points
// give false and 50 give true; an empty list counts as the maximum.
bool TMBGlobalFriendlyMetaData::IsMaxLevel(int32_t points) const {
  return _friendlyDatas.empty() || points >= _friendlyDatas.back().point;
}

// ---------------------------------------------------------------------------------------------
// Bistro menus

void TMBGlobalBistroMenuMetaData::Load() {
  TMBTableText text;
  // Returns before the list is cleared, so when the file cannot be read, the menus loaded earlier
  // stay in place.
  if (!TMBReadTableFile(filePath(), text)) return;
  // From here on, pointers handed out earlier by GetBistroMenuData are no longer valid.
  _BistroData.clear();
  TMBTableLoadResult result = TMBParseAttributeRows(
      "BistroMenuTable.xml", text, "Element", TMBKeyColumn("menu_id"), [this](const TMBTableRow& e) {
        TMBRowPtr<TMBBistroMenuMetaData> row = TMBNewRow<TMBBistroMenuMetaData>(rowArena_);
        row->menuId = GetInt(e, "menu_id");
        row->productId = GetInt(e, "product_id");
        row->limitLevel = GetInt(e, "limit_level");
        row->catId = GetInt(e, "catid");
        row->cash = GetInt(e, "cash");
        // Any value other than 0 sets the flag, not just 1; the daily quest flag below works
        // alike.
        row->isStarterPack = GetInt(e, "starter_pack") != 0;
        row->isDailyQuest1 = GetInt(e, "daily_quest_1") != 0;
        row->acceptCnt = GetInt(e, "accept_cnt");
        row->rewardCnt = GetInt(e, "reward_cnt");
        row->rewardCnt_Friend = GetInt(e, "reward_cnt_friend");
        row->sell_bonus = GetInt(e, "sell_bonus");
        // Here the attribute's presence alone decides: an empty value is a bad date.
        if (const TMBTableAttribute a = TMBNamedColumn(e, "start_time")) {
          // The text is read as a time in the tables' time zone. Without the column, the row keeps
          // the default start.
          row->start_saleTime = TMBTableDateTime::Parse(a.value(), TMBTableEnv::TimeZone());
        }
        if (const TMBTableAttribute a = TMBNamedColumn(e, "end_time")) {
          row->end_saleTime = TMBTableDateTime::Parse(a.value(), TMBTableEnv::TimeZone());
        }
        row->period = GetInt(e, "period");
        TMBReserveForWalk(_BistroData, e);
        _BistroData.push_back(std::move(row));
      });
  // The rows arrive in file order and are sorted once, after the last of them. If the result is
  // not marked complete, they stay in the order read. std::sort is not stable, so menus that
  // compare equal may change places.
  if (result.complete) std::sort(_BistroData.begin(), _BistroData.end(), MenuDataComparer());
}

// Searches row by row, because the list follows MenuDataComparer and cannot be assumed to be
// ordered by id. If an id occurs twice, the first in that order wins.
const TMBBistroMenuMetaData* TMBGlobalBistroMenuMetaData::GetBistroMenuData(int32_t menuId) const {
  for (const auto& row : _BistroData) {
    if (row->menuId == menuId) return row.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Concert rewards

TMBConcertRewardTable::rewardType TMBConcertRewardTable::ParseRewardType(std::string_view text) {
  // The names must match exactly, including case. Any other text, also an empty one, gives max and
  // no error, so max has to be handled as "no known reward" by code that uses the row.
  if (text == "exp") return exp;
  if (text == "money") return money;
  if (text == "bell") return bell;
  if (text == "cash") return cash;
  if (text == "item") return item;
  return max;
}

void TMBGlobalConcertRewardTableMetaData::Load() {
  TMBLoadAttributeRows(
      "ConcertRewardTable.xml", "Element", TMBKeyColumn("concert_reward_id"), [this](const TMBTableRow& e) {
        TMBRowPtr<TMBConcertRewardTable> row = TMBNewRow<TMBConcertRewardTable>(rewardTable.arena());
        row->concert_reward_id = GetInt(e, "concert_reward_id");
        // GetText returns a temporary string that lives until the end of this statement. That is
        // long enough, since the parser returns an enum value and keeps no view of the text.
        row->reward_type = TMBConcertRewardTable::ParseRewardType(GetText(e, "reward_type"));
        row->itemId = GetInt(e, "itemid");
        row->name = GetText(e, "name");
        row->cnt = GetInt(e, "cnt");
        row->prob = GetInt(e, "prob");
        row->last_prob = GetInt(e, "last_prob");
        const int32_t key = row->concert_reward_id;
        TMBReserveForWalk(rewardTable, e);
        rewardTable.Add(key, std::move(row));
      });
}

// ---------------------------------------------------------------------------------------------
// Pig cat

TMBPigCatComponentGrade TranslateGrade(std::string_view text) {
  // Matching is case-sensitive and the spellings are mixed: "easy" is lower case but "Bistro" has
  // a capital, so "bistro" is refused. Unlike the reward types, an unknown grade throws.
  if (text == "easy") return TMBPigCatComponentGrade::Easy;
  if (text == "normal") return TMBPigCatComponentGrade::Normal;
  if (text == "hard") return TMBPigCatComponentGrade::Hard;
  if (text == "Bistro") return TMBPigCatComponentGrade::Bistro;
  throw TMBTableError("unknown grade \"" + std::string(text) + "\"");
}

void TMBGlobalPigCatMetaData::Load() {
  TMBLoadAttributeRows("PigCatTable.xml", "Element", TMBKeyColumn("ID"), [this](const TMBTableRow& e) {
    // The row is filled as a local and stored only at the end, so a missing or malformed column
    // throws before anything of this row reaches the list.
    TMBPigCatGenMetaData row;
    row.item_id = table_parse::Int32(Required(e, "ID").value());
    row.cnt_min = table_parse::Int32(Required(e, "cnt_min").value());
    row.cnt_max = table_parse::Int32(Required(e, "cnt_max").value());
    row.grade = TranslateGrade(Required(e, "grade").value());
    row.bell = table_parse::Double(Required(e, "bell").value());
    row.cash = table_parse::Double(Required(e, "cash").value());
    // The rows are held by value and growth can move them, so pointers from Find should be taken
    // only after loading. Repeated IDs are not refused here.
    data_.push_back(row);
  });
}

// Returns the first row with the id, in file order, when the table has several.
const TMBPigCatGenMetaData* TMBGlobalPigCatMetaData::Find(int32_t itemId) const {
  for (const auto& row : data_) {
    if (row.item_id == itemId) return &row;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Passive skills

void TMBGlobalPassiveSkillMetaData::Load() {
  TMBLoadAttributeRows("PassiveSkillTable.xml", "Element", TMBKeyColumn("id"), [this](const TMBTableRow& e) {
    TMBRowPtr<TMBPassiveSkillMetaData> row = TMBNewRow<TMBPassiveSkillMetaData>(dataDictionary.arena());
    // One pass over the attributes fills all the fields, instead of one search per column. Names
    // that match no branch are skipped, so extra columns do no harm.
    for (TMBTableAttribute a = e.first_attribute(); a; a = a.next_attribute()) {
      const TMBColumnName n(a.name());
      if (n == "id")
        row->passiveType = TMBParsePassiveType(a.value(), true);
      else if (n == "description")
        row->description = a.valueView();
      else if (n == "value_prefix")
        row->value_prefix = a.valueView();
      else if (n == "value_postfix")
        row->value_postfix = a.valueView();
      else if (n == "value_postfix_levelup")
        row->value_postfix_levelup = a.valueView();
      else if (n == "additional_description")
        row->additionalDescription = a.valueView();
    }
    // Read only after the whole walk, because the id may stand anywhere among the row's
    // attributes.
    const PassiveType key = row->passiveType;
    TMBReserveForWalk(dataDictionary, e);
    dataDictionary.Add(key, std::move(row));
  });
}

std::string TMBGlobalPassiveSkillMetaData::GetSkillDescription(PassiveType type,
                                                               std::string_view value) const {
  const TMBPassiveSkillMetaData* row = GetData(type);
  // A type without a row gives an empty text and not an error.
  if (!row) return std::string();
  // The description is a text of the text table, as the tables' other texts are.
  const std::string description = TMBTableEnv::LocalizedText(row->description);
  // These three skills show their description alone; the value passed in is ignored for them.
  if (type == PASSIVE_BUFF_RANGER_CAT || type == PASSIVE_HELP_DOUBLE_HEART || type == PASSIVE_BISTRO_MENU) {
    return description;
  }
  // Joins the parts in a fixed order. A description "Speed" with prefix "+", value "5" and postfix
  // "%" becomes "Speed +5%".
  std::string text = description;
  // The single space goes between description and prefix, and is added even when all that follows
  // is empty.
  text += ' ';
  text += row->value_prefix;
  text += value;
  text += row->value_postfix;
  return text;
}

// ---------------------------------------------------------------------------------------------
// Tips

void TMBGlobalUserTipMetaData::Load() {
  TMBLoadAttributeRows("UserTip.xml", "Element", TMBKeyColumn::None(), [this](const TMBTableRow& e) {
    // The braces fill the members in the order they are declared, so reordering the fields of the
    // tip type would break this line. Without a key column, a tip is found by its place in the
    // file.
    tipTables.push_back({GetInt(e, "id"), GetText(e, "tip")});
  });
}

const TMBUserTipData* TMBGlobalUserTipMetaData::GetTip(int32_t index) const {
  // The index is a position and not the tip's id: with three tips, 0 to 2 are valid. Negative
  // values must be caught before the cast below, which would turn them into huge positions.
  if (index < 0 || index >= GetTipCount()) return nullptr;
  return &tipTables[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// Characters

TMBNpcInfo* TMBNpcInfo::instance = nullptr;

// The names are localized here, once. The text table must therefore be ready before this object is
// built, and a later change of language shows only in a new one.
TMBNpcInfo::TMBNpcInfo() {
  // The object built last becomes the shared instance.
  instance = this;
  using T = TMBNpcProperty;
  // The key is what Get looks up, while the type is stored in the property. They differ only for
  // the rangers, so the property found under BlueRanger carries the type Pumpkin.
  auto set = [this](T::Types key, T::Types type, const char* atlas, const char* sprite, const char* nameKey) {
    _infos[key] = std::make_unique<TMBNpcProperty>(type, atlas, sprite, TMBTableEnv::LocalizedText(nameKey));
  };
  set(T::SOtter00, T::SOtter00, "QuestNPC/TMB_NPC_Otter", "Quest_Character03", "@NpcName_SOtter");
  set(T::Otter00, T::Otter00, "QuestNPC/TMB_NPC_Otter", "Quest_Character03", "@NpcName_Otter");
  set(T::Llama00, T::Llama00, "QuestNPC/TMB_NPC_Lama", "Quest_Character04", "@NpcName_Llama");
  set(T::SLlama00, T::SLlama00, "QuestNPC/TMB_NPC_Lama", "Quest_Character04", "@NpcName_SLlama");
  set(T::Panda00, T::Panda00, "QuestNPC/TMB_NPC_Panda", "Quest_Character02", "@NpcName_Panda");
  set(T::SPanda00, T::SPanda00, "QuestNPC/TMB_NPC_Panda", "Quest_Character02", "@NpcName_SPanda");
  set(T::Fox00, T::Fox00, "QuestNPC/TMB_NPC_Fox", "Quest_Character01", "@NpcName_Fox");
  set(T::SFox00, T::SFox00, "QuestNPC/TMB_NPC_Fox", "Quest_Character01", "@NpcName_SFox");
  set(T::SPopoki00, T::SPopoki00, "QuestNPC/TMB_NPC_Popoki01", "Tuto_Character01", "@NpcName_SPopoki");
  set(T::SPopoki01, T::SPopoki01, "QuestNPC/TMB_NPC_Popoki02", "Tuto_Character02", "@NpcName_SPopoki");
  set(T::SPopoki02, T::SPopoki02, "QuestNPC/TMB_NPC_Popoki03", "Tuto_Character03", "@NpcName_SPopoki");
  set(T::Popoki00, T::Popoki00, "QuestNPC/TMB_NPC_Popoki01", "Tuto_Character01", "@NpcName_Popoki");
  set(T::Popoki01, T::Popoki01, "QuestNPC/TMB_NPC_Popoki02", "Tuto_Character02", "@NpcName_Popoki");
  set(T::Popoki02, T::Popoki02, "QuestNPC/TMB_NPC_Popoki03", "Tuto_Character03", "@NpcName_Popoki");
  set(T::MailMan00, T::MailMan00, "TMB_Mail", "Mail_NPC", "@NpcName_MailMan");
  set(T::SMailMan00, T::SMailMan00, "TMB_Mail", "Mail_NPC", "@NpcName_SMailMan");
  set(T::Pumpkin, T::Pumpkin, "QuestNPC/TMB_NPC_Pumpkin", "Quest_Character05", "@NpcName_Pumpkin");
  // The rangers take the pumpkin's portrait placement.
  set(T::BlueRanger, T::Pumpkin, "QuestNPC/TMB_NPC_Blue", "Quest_Character06", "@NpcName_BlueRanger");
  set(T::PinkRanger, T::Pumpkin, "QuestNPC/TMB_NPC_Pink", "Quest_Character08", "@NpcName_PinkRanger");
  set(T::RedRanger, T::Pumpkin, "QuestNPC/TMB_NPC_Red", "Quest_Character07", "@NpcName_RedRanger");
}

TMBNpcInfo::~TMBNpcInfo() {
  // Clears the shared pointer only if it still means this object. If A is built, then B,
  // destroying A leaves B registered.
  if (instance == this) instance = nullptr;
}

const TMBNpcProperty* TMBNpcInfo::Get(TMBNpcProperty::Types type) const {
  // Uses find and not the subscript operator, which would insert an empty entry for an unknown
  // type and could not be called in a const method.
  auto it = _infos.find(type);
  return it == _infos.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Text filter

void TMBGlobalTextFilter::Load() {
  // The nicknames come first; if their loading throws, the chat list is not loaded at all.
  LoadNick();
  LoadChat();
}

void TMBGlobalTextFilter::LoadNick() {
  TMBLoadAttributeRows("FilterNick.xml", "Element", TMBKeyColumn::None(), [this](const TMBTableRow& e) {
    // Rows are appended to what the list already holds, so a repeated load needs an emptied list
    // to avoid doubled entries.
    nickFilterDatas.push_back({GetInt(e, "ID"), GetText(e, "Nick")});
  });
}

void TMBGlobalTextFilter::LoadChat() {
  TMBLoadAttributeRows("FilterChat.xml", "Element", TMBKeyColumn::None(), [this](const TMBTableRow& e) {
    // The text column is named after its list, "Chat" here and "Nick" above, so the two loaders
    // cannot swap files.
    chatFilterDatas.push_back({GetInt(e, "ID"), GetText(e, "Chat")});
  });
}

}  // namespace tmb
