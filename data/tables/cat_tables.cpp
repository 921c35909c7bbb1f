/*
 * Fills the cat tables from their XML files and answers look-ups and weighted draws on them. A
 * Load turns each element into a row, column by column, and a column the element lacks leaves the
 * row's default in place. The table object owns the rows, while the id dictionaries and the
 * getters hand out plain pointers into them, so such a pointer must not outlive its table. Load
 * has to run before the look-ups, which find nothing in an unfilled table. Draws filter first
 * where needed, then pass the weights and a random number to TMBWeightedDraw, whose index refers
 * to the list it was given.
 */
#include "data/tables/cat_tables.h"

#include <cstring>

namespace tmb {

namespace {

// Compared without measuring the element's name first: most differ at the first byte.
template <size_t N>
bool Named(const pugi::xml_node& n, const char (&name)[N]) {
  // Child walks also give text and comment nodes, so the type check keeps those out before the
  // name is looked at.
  return n.type() == pugi::node_element && TMBColumnName(n.name()) == name;
}

// Two overloads, for document attributes and for flat row attributes, so that the column chains
// below read the same whichever loader feeds them.
float Real(const pugi::xml_attribute& a) {
  return table_parse::Float(a.value());
}
float Real(const TMBTableAttribute& a) {
  return table_parse::Float(a.value());
}

// Shared by props and effects, which both start at Root: a row without a target column never gets
// here and stays at Root.
TMBCatViewAttach::AttachTarget ParseAttachTarget(std::string_view text) {
  return static_cast<TMBCatViewAttach::AttachTarget>(
      TMBParseEnum(text,
                   {
                       {"Root", TMBCatViewAttach::Root},
                       {"Head", TMBCatViewAttach::Head},
                       {"Body", TMBCatViewAttach::Body},
                       {"LeftHand", TMBCatViewAttach::LeftHand},
                       {"RightHand", TMBCatViewAttach::RightHand},
                       {"LeftFoot", TMBCatViewAttach::LeftFoot},
                       {"RightFoot", TMBCatViewAttach::RightFoot},
                   },
                   "AttachTarget"));
}

}  // namespace

// The names and numbers repeat the enum by hand, so a new act type needs an entry here too.
// Type_Min and Stand both give 0, and the bound Type_Max is accepted as a name, giving 6.
TMBCat::ActType TMBParseActType(std::string_view text) {
  return static_cast<TMBCat::ActType>(TMBParseEnum(text,
                                                   {
                                                       {"Type_Min", 0},
                                                       {"Stand", 0},
                                                       {"Idle", 1},
                                                       {"Play", 2},
                                                       {"Roaming", 3},
                                                       {"FloorChange", 4},
                                                       {"UseAppliance", 5},
                                                       {"Type_Max", 6},
                                                   },
                                                   "ActType"));
}

// Kept in step with the LinesType enum by hand. Type_Max is accepted here too, and its value 7 is
// also what a motion holds when it has no lines type.
TMBCat::LinesType TMBParseLinesType(std::string_view text) {
  return static_cast<TMBCat::LinesType>(TMBParseEnum(text,
                                                     {
                                                         {"Type_Min", 0},
                                                         {"Normal", 0},
                                                         {"Sleep", 1},
                                                         {"Interaction_Hide", 2},
                                                         {"Interaction_Hungry_Fail", 3},
                                                         {"Interaction_Thirsty", 4},
                                                         {"Interaction_Defecation", 5},
                                                         {"Makeup", 6},
                                                         {"Type_Max", 7},
                                                     },
                                                     "LinesType"));
}

// ---------------------------------------------------------------------------------------------
// Free acts

float TMBCatFreeActData::Time() const {
  // Without a range the time is fixed and no random number is used up. Otherwise the result lies
  // evenly within time plus or minus its share: time 10 with factor 0.2 gives low 8 and high 12,
  // and a draw of 0.25 gives 9. Each call draws anew, so a caller that needs one duration
  // throughout must keep the result.
  if (timeRangeFactor == 0) return time;
  const float low = time - timeRangeFactor * time;
  const float high = time + timeRangeFactor * time;
  return low + (high - low) * TMBTableEnv::RandomUnit();
}

// Files the acts under the behaviour state of their State element, so that a draw later looks at
// one state's acts only.
void TMBGlobalCatFreeActMetaData::Load() {
  TMBLoadTableRows(
      "CatFreeActs.xml", "State", TMBKeyColumn("type"), [this](const pugi::xml_node& stateElement) {
        pugi::xml_attribute typeAttribute = stateElement.attribute("type");
        const int32_t state = TMBParseEnum(typeAttribute.value(),
                                           {{"Normal", TMBCatAIState::Normal},
                                            {"Lethargy", TMBCatAIState::Lethargy},
                                            {"NoAct", TMBCatAIState::NoAct},
                                            {"State_Max", TMBCatAIState::State_Max}},
                                           "State");
        // State_Max passes the parser as a known name, but its value 3 is one past the last slot
        // of the array (0 to 2), so it is turned away before it is used as an index.
        if (state < 0 || state >= TMBCatAIState::State_Max) {
          throw TMBTableError("State \"" + std::string(typeAttribute.value()) + "\" has no acts");
        }
        // Acts are appended in file order, which is the order the weighted draw walks them in.
        auto& acts = _datasByState[static_cast<size_t>(state)];
        for (pugi::xml_node actElement = stateElement.first_child(); actElement;
             actElement = actElement.next_sibling()) {
          if (!Named(actElement, "Act")) continue;
          // An act without a prob column keeps weight 1, and one without a type column counts as
          // Stand.
          TMBRowPtr<TMBCatFreeActData> act = TMBNewRow<TMBCatFreeActData>(rowArena_);
          for (pugi::xml_attribute a = actElement.first_attribute(); a; a = a.next_attribute()) {
            const TMBColumnName n(a.name());
            if (n == "type")
              act->type = TMBParseActType(a.value());
            else if (n == "prob")
              act->prob = Real(a);
            else if (n == "time")
              act->time = Real(a);
          }
          for (pugi::xml_node motion = actElement.first_child(); motion; motion = motion.next_sibling()) {
            if (!Named(motion, "Motion")) continue;
            pugi::xml_attribute name = motion.attribute("name");
            // An empty handle means the attribute is absent. A name that is present but empty
            // passes this check and is stored as it is.
            if (!name) throw TMBTableError("Motion without \"name\"");
            act->motions.emplace_back(name.value());
          }
          // Added only once its columns and motions are read, so an act whose reading throws does
          // not end up in the list.
          acts.push_back(std::move(act));
        }
      });
}

// Returns a reference, so an unknown state needs a list that outlives the call: the static empty
// one. State_Max and negative numbers end there as well, and callers can loop over the result
// without checking the state first.
const std::vector<TMBRowPtr<TMBCatFreeActData>>& TMBGlobalCatFreeActMetaData::Acts(int32_t state) const {
  static const std::vector<TMBRowPtr<TMBCatFreeActData>> kNone;
  if (state < 0 || state >= TMBCatAIState::State_Max) return kNone;
  return _datasByState[static_cast<size_t>(state)];
}

// Takes one random number per call, even when the state has no acts to choose from.
const TMBCatFreeActData* TMBGlobalCatFreeActMetaData::ChooseAct(
    int32_t state, const std::set<TMBCat::ActType>& excluded) const {
  return ChooseAct(state, excluded, TMBTableEnv::RandomUnit());
}

// The weights count relative to the acts still allowed and need not add up to 1. With weights 1, 1
// and 2 and u of 0.5, the total is 4 and the walk starts at 2; the first two acts take 1 each, the
// remaining 0 is below 2, and the third act is drawn.
const TMBCatFreeActData* TMBGlobalCatFreeActMetaData::ChooseAct(int32_t state,
                                                                const std::set<TMBCat::ActType>& excluded,
                                                                float u) const {
  std::vector<const TMBCatFreeActData*> candidates;
  for (const auto& act : Acts(state)) {
    // Excluded types are dropped before the draw, not drawn and rejected, so one draw is enough
    // and the others keep their proportions to each other.
    if (!excluded.count(act->type)) candidates.push_back(act.get());
  }
  const int index = TMBWeightedDraw(
      candidates, [](const TMBCatFreeActData* act) { return act->prob; }, u);
  // The index counts within candidates, not within Acts(state), whose positions differ once
  // something is excluded. It is -1 when no act is left, and the caller then gets nullptr.
  return index < 0 ? nullptr : candidates[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// Hobby orders

void TMBGlobalCatHobbyMetaData::Load() {
  TMBLoadAttributeRows("CatOrderTable.xml", "Element", TMBKeyColumn("id"),
                       [this](const TMBTableRow& element) {
                         // The order's name is optional, so a row without the column can be told
                         // from one whose name is empty; the number columns have no such mark and
                         // read 0 when absent.
                         TMBRowPtr<TMBCatOrderMetaData> row = TMBNewRow<TMBCatOrderMetaData>(rowArena_);
                         for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
                           const TMBColumnName n(a.name());
                           if (n == "id")
                             row->id = table_parse::Int32(a.value());
                           else if (n == "level")
                             row->level = table_parse::Int32(a.value());
                           else if (n == "name")
                             row->name = std::string(a.valueView());
                           else if (n == "appliance")
                             row->applianceId = table_parse::Int32(a.value());
                           else if (n == "unlock_limit_cat_level")
                             row->unlockLimitCatLevel = table_parse::Int32(a.value());
                           else if (n == "heart")
                             row->heartCount = table_parse::Int32(a.value());
                           else if (n == "cooltime")
                             row->coolTime = Real(a);
                           else if (n == "exp")
                             row->exp = table_parse::Int32(a.value());
                           else if (n == "cat_exp")
                             row->catExp = table_parse::Int32(a.value());
                           else if (n == "money")
                             row->money = table_parse::Int32(a.value());
                           else if (n == "motion")
                             row->motionName = a.valueView();
                         }
                         // Taken before the move below, which leaves row empty. The list owns the
                         // row and the dictionary only points to it.
                         TMBCatOrderMetaData* raw = row.get();
                         TMBReserveForWalk(_orderDataDictionary, element);
                         TMBReserveForWalk(_orderDatas, element);
                         _orderDatas.push_back(std::move(row));
                         // try_emplace leaves an existing entry alone and reports false, so a
                         // repeated id stops the load instead of one order hiding another. A row
                         // without an id column has id 0, and a second such row counts as a
                         // duplicate.
                         if (!_orderDataDictionary.try_emplace(raw->id, raw).second) {
                           throw TMBTableError("duplicate order id " + std::to_string(raw->id));
                         }
                       });
}

// The id look-up goes through the dictionary; the overloads below walk the list instead.
const TMBCatOrderMetaData* TMBGlobalCatHobbyMetaData::GetOrderData(int32_t orderId) const {
  auto it = _orderDataDictionary.find(orderId);
  return it == _orderDataDictionary.end() ? nullptr : it->second;
}

// Nothing in Load makes the pair of appliance and level unique: where several orders share it, the
// first in table order is returned.
const TMBCatOrderMetaData* TMBGlobalCatHobbyMetaData::GetOrderData(int32_t applianceId, int32_t level) const {
  return GetOrderData(
      [&](const TMBCatOrderMetaData& row) { return row.applianceId == applianceId && row.level == level; });
}

// Stops at the first match. The predicate must hold a function, since calling an empty
// std::function throws as soon as there is a row to test.
const TMBCatOrderMetaData* TMBGlobalCatHobbyMetaData::GetOrderData(const Predicate& predicate) const {
  for (const auto& row : _orderDatas) {
    if (predicate(*row)) return row.get();
  }
  return nullptr;
}

// The list belongs to the caller, but its pointers lead to the table's own rows. It is empty when
// nothing matches.
std::vector<const TMBCatOrderMetaData*> TMBGlobalCatHobbyMetaData::GetOrderDatas(
    const Predicate& predicate) const {
  std::vector<const TMBCatOrderMetaData*> list;
  for (const auto& row : _orderDatas) {
    if (predicate(*row)) list.push_back(row.get());
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Lines

std::string TMBCatLinesMetaData::GetLines(std::string_view lineName) const {
  // The answer is a copy, so it stays valid apart from the row. A missing line and a line with
  // empty text both give an empty string.
  for (const Line& line : _lines) {
    if (NameOf(line) == lineName) return _bytes.substr(line.text, line.textSize);
  }
  return std::string();
}

// The amounts are added to what is already held, since reserve takes a total and not an increase.
void TMBCatLinesMetaData::ReserveLines(size_t count, size_t bytes) {
  _lines.reserve(_lines.size() + count);
  _bytes.reserve(_bytes.size() + bytes);
}

// The name check walks the lines already added, so filling a row costs more with each further
// line; this is what distinct saves. Passing it for a name already present would leave two
// entries, of which GetLines finds the first.
void TMBCatLinesMetaData::AddLines(std::string_view lineName, std::string_view text, bool distinct) {
  if (!distinct) {
    for (const Line& line : _lines) {
      if (NameOf(line) == lineName) throw TMBTableError("duplicate line \"" + std::string(lineName) + "\"");
    }
  }
  // Offsets rather than pointers, because the block may move when it grows. They are worked out
  // before the append, while the size still marks where the name will start: with 10 bytes held,
  // name "Hi" and text "Hello" give name 10, size 2, text 12, size 5, and the block then ends at
  // 17.
  const Line line{_bytes.size(), lineName.size(), _bytes.size() + lineName.size(), text.size()};
  _bytes.append(lineName).append(text);
  _lines.push_back(line);
}

void TMBGlobalCatLinesMetaData::Load() {
  // Rows of one shape have the same names in the same order: once a row of the shape took all its
  // lines, no later one holds a name twice.
  uint64_t distinctShape = 0;
  // Captures by reference because distinctShape carries over from one row to the next.
  TMBLoadAttributeRows("CatLines.xml", "Element", TMBKeyColumn("ID"), [&](const TMBTableRow& element) {
    TMBRowPtr<TMBCatLinesMetaData> row = TMBNewRow<TMBCatLinesMetaData>(rowArena_);
    size_t bytes = 0;
    // A first pass over the columns adds up their bytes, so that the row's block can be reserved
    // at once. The ID column is counted as well, though it becomes no line, which only makes the
    // room slightly larger.
    for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute())
      bytes += std::strlen(a.name()) + a.valueView().size();
    row->ReserveLines(element.size(), bytes);
    // Shape 0 means the row has no shape, so its names are checked. Only the latest row's shape is
    // remembered: for shapes 7, 7, 9, 7 the second row skips the check, while the third and fourth
    // go through it again.
    const bool distinct = element.shape() != 0 && element.shape() == distinctShape;
    for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
      const TMBColumnName n(a.name());
      if (n == "ID")
        row->id = table_parse::Int32(a.value());
      else
        row->AddLines(n.view(), a.valueView(), distinct);
    }
    // Reached only when the lines went in without a throw, which is what entitles the next row of
    // this shape to skip the check.
    distinctShape = element.shape();
    TMBCatLinesMetaData* raw = row.get();
    TMBReserveForWalk(_linesDataDictionary, element);
    TMBReserveForWalk(_linesDatas, element);
    _linesDatas.push_back(std::move(row));
    // Two rows for one cat are refused, not merged.
    if (!_linesDataDictionary.try_emplace(raw->id, raw).second) {
      throw TMBTableError("duplicate cat id " + std::to_string(raw->id));
    }
  });
  // A weight's "type" has a default (Normal): no column files these rows.
  TMBLoadAttributeRows(
      "CatLinesProb.xml", "Element", TMBKeyColumn::None(), [this](const TMBTableRow& element) {
        // A row without a prob column has weight 0 here, unlike acts and anims, which start at 1.
        TMBRowPtr<TMBCatLinesProbMetaData> row = TMBNewRow<TMBCatLinesProbMetaData>(rowArena_);
        for (TMBTableAttribute a = element.first_attribute(); a; a = a.next_attribute()) {
          const TMBColumnName n(a.name());
          if (n == "name")
            row->name = a.valueView();
          else if (n == "type")
            row->type = TMBParseLinesType(a.value());
          else if (n == "prob")
            row->prob = Real(a);
        }
        TMBReserveForWalk(_linesProbDatas, element);
        _linesProbDatas.push_back(std::move(row));
      });
}

const TMBCatLinesMetaData* TMBGlobalCatLinesMetaData::GetLinesData(int32_t catId) const {
  auto it = _linesDataDictionary.find(catId);
  return it == _linesDataDictionary.end() ? nullptr : it->second;
}

// An unknown cat gives the same empty string as an unknown line; callers that must tell them apart
// use GetLinesData.
std::string TMBGlobalCatLinesMetaData::GetLines(int32_t catId, std::string_view lineName) const {
  const TMBCatLinesMetaData* row = GetLinesData(catId);
  return row ? row->GetLines(lineName) : std::string();
}

// Scans the whole list, as weights have no dictionary, and keeps file order. A type without
// weights gives an empty list.
std::vector<const TMBCatLinesProbMetaData*> TMBGlobalCatLinesMetaData::GetLinesProbData(
    TMBCat::LinesType type) const {
  std::vector<const TMBCatLinesProbMetaData*> list;
  for (const auto& row : _linesProbDatas) {
    if (row->type == type) list.push_back(row.get());
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Motions

void TMBCatAnimData::FillData(const pugi::xml_node& element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    if (n == "name")
      animName = a.value();
    else if (n == "prob")
      prob = Real(a);
  }
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (!Named(child, "propsAnim")) continue;
    // A missing attribute reads as an empty string in pugixml, so an incomplete entry is kept with
    // an empty id or name rather than refused.
    propsAnims.push_back({child.attribute("id").value(), child.attribute("name").value()});
  }
}

void TMBCatPropsData::FillData(const pugi::xml_node& element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    if (n == "id")
      id = a.value();
    else if (n == "prefab")
      prefabPath = a.value();
    else if (n == "target")
      target = ParseAttachTarget(a.value());
    else if (n == "grade")
      grade = table_parse::Int32(a.value());
  }
}

void TMBCatEffectData::FillData(const pugi::xml_node& element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const TMBColumnName n(a.name());
    if (n == "name")
      effectName = a.value();
    else if (n == "delayTime")
      delayTime = Real(a);
    else if (n == "target")
      target = ParseAttachTarget(a.value());
    else if (n == "layer")
      layerName = a.value();
  }
}

void TMBCatMotionData::FillData(const pugi::xml_node& element) {
  // A missing name reads as empty here; Load stores such a motion all the same.
  name = element.attribute("name").value();
  size_t animCount = 0;
  // Counts the Anim children first, so that the vector grows once and anims already filled, with
  // their strings and lists, are not moved about.
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    animCount += Named(child, "Anim") ? 1 : 0;
  anims.reserve(anims.size() + animCount);
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const TMBColumnName n(child.name());
    if (n == "Anim") {
      // The new entry is filled in place through the reference emplace_back returns, which is not
      // kept past this statement because a later one may move the entries.
      anims.emplace_back().FillData(child);
    } else if (n == "InAnim") {
      // There is one slot for the way in and one for the way out. A repeated element overwrites
      // the name and weight but adds its props anims to those already there.
      inAnim.FillData(child);
    } else if (n == "OutAnim") {
      outAnim.FillData(child);
    } else if (n == "Sound") {
      // A Sound without a path leaves the stored path as it was, instead of blanking it.
      if (pugi::xml_attribute path = child.attribute("path")) soundPath = path.value();
    } else if (n == "Props") {
      propsList.emplace_back().FillData(child);
    } else if (n == "Effect") {
      effects.emplace_back().FillData(child);
    } else if (n == "Lines") {
      // The two attributes are read independently: without a type the motion stays at Type_Max,
      // even if a time is given.
      if (pugi::xml_attribute type = child.attribute("type")) linesType = TMBParseLinesType(type.value());
      if (pugi::xml_attribute time = child.attribute("time")) linesShowTime = Real(time);
    }
  }
}

const TMBCatAnimData* TMBCatMotionData::GetAnimDataByProb() const {
  return GetAnimDataByProb(TMBTableEnv::RandomUnit());
}

const TMBCatAnimData* TMBCatMotionData::GetAnimDataByProb(float u) const {
  const int index = TMBWeightedDraw(
      anims, [](const TMBCatAnimData& anim) { return anim.prob; }, u);
  // Points into the anims vector, so it holds only while that vector is left unchanged.
  return index < 0 ? nullptr : &anims[static_cast<size_t>(index)];
}

void TMBGlobalCatMotionMetaData::Load() {
  // A motion without a name is kept under the empty name, which no look-up answers.
  TMBLoadTableRows("CatMotions.xml", "Motion", TMBKeyColumn::None(), [this](const pugi::xml_node& element) {
    // In the dictionary's arena, not a heap block each; the key is the row's own name.
    TMBRowPtr<TMBCatMotionData> motion = TMBNewRow<TMBCatMotionData>(dataDictionary.arena());
    // Must come before the row is filed, since the key is read from it.
    motion->FillData(element);
    // Bound on its own line because the order in which arguments are evaluated is not fixed:
    // reading motion->name inside the call could happen after the pointer was moved away.
    const std::string& key = motion->name;
    dataDictionary.Add(key, std::move(motion));
  });
}

const TMBCatMotionData* TMBGlobalCatMotionMetaData::GetData(std::string_view name) const {
  if (name.empty()) return nullptr;
  // The dictionary is keyed by std::string, so the view is copied for the search.
  return dataDictionary.Find(std::string(name));
}

// Unlike GetData, this also offers the predicate motions stored under the empty name.
std::vector<const TMBCatMotionData*> TMBGlobalCatMotionMetaData::GetDatas(
    const std::function<bool(const TMBCatMotionData&)>& predicate) const {
  std::vector<const TMBCatMotionData*> list;
  for (const auto& motion : dataDictionary.rows()) {
    if (predicate(*motion)) list.push_back(motion.get());
  }
  return list;
}

}  // namespace tmb
