/*
 * Turns the quest file into const quest objects held by id, plus one shared set of weekly
 * settings. Awake runs _load, which takes a parse made earlier by PrepareDocument if it has
 * finished and its text equals the file read anew, and otherwise parses on the spot. Both ways end
 * in ReadRoot, which walks the root's children and hands each to the reader functions in the
 * unnamed namespace. Those throw with the place of the problem in the message. ReadRoot catches
 * per element, so a bad quest costs only itself. PrepareDocument has to run before Awake to be of
 * use.
 */
#include "features/quests/quest_collection.h"

#include <cstring>
#include <set>

#include <pugixml.hpp>

#include "core/global_util.h"
#include "data/tables/table_common.h"
#include "engine/log.h"

namespace tmb {

namespace {

constexpr const char* kQuestFileName = "Quest.xml";

// A quest (or the weekly settings) that cannot be read: what and where, without the quest's name.
class QuestReadError : public base::FormatError {
 public:
  using base::FormatError::FormatError;
};

// The type test comes first because in pugixml nodes other than elements, such as processing
// instructions, carry names too.
bool QuestNameIs(const pugi::xml_node& n, const char* name) {
  return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

// Walks depth first, so text keeps its document order across nested elements: a<b>c</b>d gives
// "acd". Attributes and other node kinds add nothing.
void QuestAppendText(const pugi::xml_node& n, std::string& out) {
  for (pugi::xml_node d = n.first_child(); d; d = d.next_sibling()) {
    if (d.type() == pugi::node_pcdata || d.type() == pugi::node_cdata)
      out += d.value();
    else if (d.type() == pugi::node_element)
      QuestAppendText(d, out);
  }
}

// The text of every descendant, joined, without surrounding white space.
std::string QuestTextContent(const pugi::xml_node& n) {
  std::string all;
  QuestAppendText(n, all);
  return std::string(table_parse::Trim(all));
}

// Tests for presence, not content: title="" passes and yields an empty string. The pointer
// returned is never null, but it belongs to the document, so callers copy or parse it while that
// is alive.
const char* QuestRequired(const pugi::xml_node& n, const char* name, const std::string& where) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) throw QuestReadError(where + ": \"" + name + "\" is missing");
  return a.value();
}

// Rethrows the table parser's failure as a QuestReadError that names the place, the attribute and
// the offending text, since the parser knows only the text. `text` must not be null; pugixml's
// value() gives an empty string at worst.
int32_t QuestInt(const char* text, const char* name, const std::string& where) {
  try {
    return table_parse::Int32(std::string_view(text));
  } catch (const std::exception&) {
    throw QuestReadError(where + ": \"" + name + "\" is not an integer (\"" + text + "\")");
  }
}

// Absent or empty: 0.
int32_t QuestIntOrZero(const pugi::xml_node& n, const char* name, const std::string& where) {
  // The difference from QuestOptionalInt is the empty attribute: finishnow_cash="" reads as 0
  // here, while type="" there goes to the parser and is reported.
  pugi::xml_attribute a = n.attribute(name);
  if (!a || !*a.value()) return 0;
  return QuestInt(a.value(), name, where);
}

// Absent: 0; present (even empty) must be an integer.
int32_t QuestOptionalInt(const pugi::xml_node& n, const char* name, const std::string& where) {
  pugi::xml_attribute a = n.attribute(name);
  return a ? QuestInt(a.value(), name, where) : 0;
}

// Matches are exact and case-sensitive, so "Food", a misspelling and an absent attribute all give
// None without an error. The weekly picks use the same words.
TMBQuestItem::Categories QuestCategory(std::string_view v) {
  using C = TMBQuestItem::Categories;
  if (v == "food") return C::Food;
  if (v == "cat") return C::Cat;
  if (v == "tree") return C::Tree;
  if (v == "friend") return C::Friend;
  if (v == "etc") return C::Etc;
  return C::None;
}

TMBQuestItem::NotificationIconTypes QuestIcon(std::string_view v) {
  using N = TMBQuestItem::NotificationIconTypes;
  // The table is static and so built once, on first use. As with the categories, an unknown word
  // is not an error but gives None.
  static const std::pair<const char*, N> names[] = {
      {"cat", N::Cat},         {"otter", N::Otter},     {"llama", N::Llama},
      {"panda", N::Panda},     {"fox", N::Fox},         {"popoki", N::Popoki},
      {"mailman", N::MailMan}, {"pumpkin", N::Pumpkin}, {"blueranger", N::BlueRanger}};
  for (const auto& [name, value] : names)
    if (v == name) return value;
  return N::None;
}

// An absent code and an unknown one both give None, so a mistyped word leaves a shortcut of type
// None rather than failing the quest.
TMBShortCut::Types QuestShortcutType(const pugi::xml_attribute& code) {
  using T = TMBShortCut::Types;
  if (!code) return T::None;
  static const std::pair<const char*, T> words[] = {
      {"None", T::None},
      {"Cat", T::Cat},
      {"CatInfo", T::CatInfo},
      {"CatInfoChangeName", T::CatInfoChangeName},
      {"Obj", T::Obj},
      {"UserInfo", T::UserInfo},
      {"LockedRoom", T::LockedRoom},
      {"InteriorShop", T::InteriorShop},
      {"InteriorShopTab", T::InteriorShopTab},
      {"BeautyShop", T::BeautyShop},
      {"BeautyShopTab", T::BeautyShopTab},
      {"Inventory", T::Inventory},
      {"InventoryTab", T::InventoryTab},
      {"CatCollection", T::CatCollection},
      {"MyInfo", T::MyInfo},
      {"MyInfoEdit", T::MyInfoEdit},
      {"AddPhoto", T::AddPhoto},
      {"Friend", T::Friend},
      {"LuckyCatBox", T::LuckyCatBox},
      {"Achievement", T::Achievement},
      {"Bistro", T::Bistro},
      {"InventoryOrFarm", T::InventoryOrFarm},
      {"InventoryOrInteriorShop", T::InventoryOrInteriorShop},
      // The file's word for InventoryOrObj.
      {"InventoryOrInteriorObj", T::InventoryOrObj},
  };
  for (const auto& [word, value] : words)
    if (std::strcmp(code.value(), word) == 0) return value;
  return T::None;
}

// Each "condition" child of `holder` is built; the last one wins. A condition must hold a node.
TMBQuestConditionPtr QuestConditions(const pugi::xml_node& holder, const std::string& where,
                                     std::vector<TMBQuestLocalVariable>* locals) {
  // Stays null when the holder has no condition; callers test for that before storing, so an empty
  // block leaves their field as it was. Every condition is built even though only the last is
  // kept, so an unreadable earlier one still fails the whole quest or the weekly settings.
  TMBQuestConditionPtr result;
  for (pugi::xml_node c = holder.first_child(); c; c = c.next_sibling()) {
    if (!QuestNameIs(c, "condition")) continue;
    // Only the first child node goes to the builder; further children of the same condition are
    // ignored.
    pugi::xml_node first = c.first_child();
    if (!first) throw QuestReadError(where + ": a condition without content");
    result = TMBBuildQuestCondition(first, where, locals);
  }
  return result;
}

TMBQuestView QuestReadView(const pugi::xml_node& v, const std::string& where, bool* intro) {
  // Anything but the exact word "true" counts as false, an absent attribute included: pugixml
  // gives an empty string for it, so the comparison needs no presence test.
  const bool enabled = std::strcmp(v.attribute("enabled").value(), "true") == 0;
  // Without a description element this stays unset, which keeps "no text" apart from an empty
  // text. With several, the last wins.
  std::optional<std::string> description;
  for (pugi::xml_node d = v.first_child(); d; d = d.next_sibling())
    if (QuestNameIs(d, "description")) description = QuestTextContent(d);
  const std::string portraitName = QuestRequired(v, "portrait_id", where);
  const TMBNpcProperty::Types portrait = TMBQuestCollection::_GetPortraitType(portraitName);
  int32_t catId = 0;
  if (portrait == TMBNpcProperty::Cat) {
    const size_t at = portraitName.find('_');
    if (at != std::string::npos) {
      // Takes the part between the first and second underscore. For "cat_12_a", `at` is 3 and the
      // next underscore is at 6, so the length is 6 - 3 - 1 = 2 and the part is "12". For "cat_12"
      // the second find gives npos, the length is huge, and substr stops at the end of the string,
      // again giving "12". A cat name with no underscore keeps id 0.
      const std::string second = portraitName.substr(at + 1, portraitName.find('_', at + 1) - at - 1);
      catId = QuestInt(second.c_str(), "portrait_id", where);
    }
  }
  *intro = std::strcmp(QuestRequired(v, "type", where), "intro") == 0;
  return TMBQuestView(portrait, catId, std::move(description), enabled);
}

// Builds one step of a quest. Child elements may come in any order, and a repeated one replaces
// what the earlier one set; unknown elements are skipped.
std::shared_ptr<const TMBQuestComponent> QuestReadComponent(const pugi::xml_node& c,
                                                            const std::string& where) {
  TMBQuestComponent::Fields f;
  for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling()) {
    if (QuestNameIs(n, "completes")) {
      // The step's own list of local variables is handed to the builder, so these variables belong
      // to this step and not to the quest.
      if (auto built = QuestConditions(n, where, &f.localVariables)) f.completion = built;
    } else if (QuestNameIs(n, "shortcut")) {
      std::vector<std::string> args;
      if (pugi::xml_attribute a = n.attribute("arg1")) args.emplace_back(a.value());
      if (pugi::xml_attribute a = n.attribute("arg2")) args.emplace_back(a.value());
      f.shortcut = std::make_shared<TMBShortCut>(
          QuestShortcutType(n.attribute("code")), std::move(args),
          std::vector<TMBShortCut::OptionType>{TMBShortCut::OptionType::Indicator});
    } else if (QuestNameIs(n, "description")) {
      f.description = QuestTextContent(n);
    }
  }
  f.icon = c.attribute("icon").value();
  f.finishNowCash = QuestIntOrZero(c, "finishnow_cash", where);
  // An empty pre_event is treated like an absent one: the field keeps its default.
  if (const char* pre = c.attribute("pre_event").value(); *pre) f.preEvent = pre;
  if (const char* focus = c.attribute("focus").value(); *focus) {
    std::vector<std::string> parts;
    std::string_view rest(focus);
    // Each turn cuts off the text before the next comma. For "1,2,3" the loop adds "1" and "2",
    // and the line after it adds the remaining "3", so a text without commas still makes one part.
    for (size_t at; (at = rest.find(',')) != std::string_view::npos; rest.remove_prefix(at + 1))
      parts.emplace_back(rest.substr(0, at));
    parts.emplace_back(rest);
    // Too few parts fail the whole quest, not just this step. Parts after the third are accepted
    // and ignored.
    if (parts.size() < 3) throw QuestReadError(where + ": \"focus\" needs three numbers");
    for (size_t i = 0; i < 3; ++i) {
      try {
        f.focus[i] = table_parse::Float(parts[i]);
      } catch (const std::exception&) {
        throw QuestReadError(where + ": \"focus\" is not three numbers (\"" + focus + "\")");
      }
    }
  }
  if (pugi::xml_attribute t = c.attribute("title")) f.title = t.value();
  return std::make_shared<TMBQuestComponent>(std::move(f));
}

std::shared_ptr<const TMBQuestReward> QuestReadReward(const pugi::xml_node& r, const std::string& where) {
  using E = TMBQuestRewardElement::Types;
  // This None remains when the reward has no description element. A description without
  // portrait_id gives Popoki00 instead, and one with an unknown portrait_id gives None again.
  TMBNpcProperty::Types portrait = TMBNpcProperty::None;
  std::string description;
  // Elements keep their order in the file, which GetFirstItemId relies on. Their values stay as
  // text and are not checked as numbers here, so a malformed one does not fail the quest.
  std::vector<TMBQuestRewardElement> elements;
  static const std::pair<const char*, E> kinds[] = {{"reward_gamemoney", E::GameMoney},
                                                    {"reward_item", E::Item},
                                                    {"reward_exp", E::Exp},
                                                    {"reward_bell", E::Bell},
                                                    {"reward_cash", E::Cash}};
  for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (QuestNameIs(n, "description")) {
      pugi::xml_attribute p = n.attribute("portrait_id");
      portrait = p ? TMBQuestCollection::_GetPortraitType(p.value()) : TMBNpcProperty::Popoki00;
      description = QuestTextContent(n);
      continue;
    }
    for (const auto& [name, kind] : kinds)
      if (std::strcmp(n.name(), name) == 0)
        elements.emplace_back(kind, QuestRequired(n, "value", where + ", rewards"));
  }
  return std::make_shared<TMBQuestReward>(portrait, std::move(description), std::move(elements));
}

// `where` is both input to the messages and a result: the caller's string is set to "a quest"
// until the id is known and then to "quest <id>", so the caller can name the quest in its own
// errors. Any throw leaves no partly read quest behind, because the object is made only at the
// end.
std::shared_ptr<const TMBQuestItem> QuestReadQuest(const pugi::xml_node& q, std::string& where) {
  TMBQuestItem::Fields f;
  where = "a quest";
  f.id = QuestInt(QuestRequired(q, "id", where), "id", where);
  where = "quest " + std::to_string(f.id);
  f.type = QuestOptionalInt(q, "type", where);
  f.index = QuestOptionalInt(q, "index", where);
  f.title = QuestRequired(q, "title", where);
  f.category = QuestCategory(q.attribute("category").value());
  f.finishNowCash = QuestIntOrZero(q, "finishnow_cash", where);
  f.estimatedTime = QuestIntOrZero(q, "estimated_time", where);
  f.relatedQuestId = QuestIntOrZero(q, "related_questid", where);
  f.notificationIcon = QuestIcon(q.attribute("notification_icon").value());
  f.relatedItemId = QuestIntOrZero(q, "related_itemid", where);
  f.completed = std::strcmp(q.attribute("completed").value(), "true") == 0;
  f.autoComplete = std::strcmp(q.attribute("auto_complete").value(), "true") == 0;
  f.code = q.attribute("code").value();
  f.pickWeight = QuestOptionalInt(q, "pick_weight", where);
  // Declared outside the child loop so numbering runs on across several components blocks. It
  // starts at 1 and counts component elements only.
  int componentNo = 0;
  for (pugi::xml_node n = q.first_child(); n; n = n.next_sibling()) {
    if (QuestNameIs(n, "views")) {
      for (pugi::xml_node v = n.first_child(); v; v = v.next_sibling()) {
        if (!QuestNameIs(v, "view")) continue;
        bool intro = false;
        TMBQuestView view = QuestReadView(v, where + ", view", &intro);
        (intro ? f.introViews : f.views).push_back(std::move(view));
      }
    } else if (QuestNameIs(n, "triggers")) {
      // A triggers block must have an auto attribute; without it the quest is left out. Its value
      // may be any word, and only "true" switches automatic triggering on.
      f.autoTrigger = std::strcmp(QuestRequired(n, "auto", where + ", triggers"), "true") == 0;
      // The quest's own conditions keep no local variables: they belong to no step.
      if (auto built = QuestConditions(n, where + ", trigger", nullptr)) f.triggerCondition = built;
    } else if (QuestNameIs(n, "components")) {
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (QuestNameIs(c, "component"))
          f.components.push_back(
              QuestReadComponent(c, where + ", component " + std::to_string(++componentNo)));
    } else if (QuestNameIs(n, "complete")) {
      if (auto built = QuestConditions(n, where + ", completion", nullptr)) f.completeCondition = built;
    } else if (QuestNameIs(n, "rewards")) {
      f.reward = QuestReadReward(n, where);
    }
  }
  return std::make_shared<TMBQuestItem>(std::move(f));
}

// Returns complete settings or throws, so the caller replaces the stored ones only after
// everything here has been read.
std::shared_ptr<const TMBQuestWeeklyInfo> QuestReadWeekly(const pugi::xml_node& w) {
  const std::string where = "the weekly achievement settings";
  TMBQuestConditionPtr trigger;
  std::vector<std::pair<TMBQuestItem::Categories, int32_t>> picks;
  for (pugi::xml_node n = w.first_child(); n; n = n.next_sibling()) {
    if (QuestNameIs(n, "triggers")) {
      if (auto built = QuestConditions(n, where + ", trigger", nullptr)) trigger = built;
    } else if (QuestNameIs(n, "picks")) {
      for (pugi::xml_node p = n.first_child(); p; p = p.next_sibling()) {
        if (!QuestNameIs(p, "pick")) continue;
        const auto category = QuestCategory(p.attribute("category").value());
        // Keeps each category to at most one pick. Unknown words all become None, so two different
        // unknown words count as the same category and are rejected too.
        for (const auto& [c, count] : picks)
          if (c == category) throw QuestReadError(where + ": a category is picked twice");
        picks.emplace_back(category, QuestInt(QuestRequired(p, "value", where + ", pick"), "value", where));
      }
    }
  }
  return std::make_shared<TMBQuestWeeklyInfo>(std::move(trigger), std::move(picks));
}

}  // namespace

// Hands out a reference to the pointer itself, so that ReadRoot can assign through it. It is null
// until weekly settings have been read successfully, so readers must test it.
std::shared_ptr<const TMBQuestWeeklyInfo>& TMBQuestWeeklyInfo::Instance() {
  static std::shared_ptr<const TMBQuestWeeklyInfo> instance;
  return instance;
}

// Only the first item element decides: if its value is empty or not an integer the result is 0,
// without trying a later one. Callers cannot tell that 0 from "no item reward".
int32_t TMBQuestReward::GetFirstItemId() const {
  for (const TMBQuestRewardElement& e : _elements) {
    if (e.Type() != TMBQuestRewardElement::Types::Item) continue;
    if (e.Value().empty()) return 0;
    try {
      return table_parse::Int32(e.Value());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

TMBQuestCollection* TMBQuestCollection::instance() {
  return _instance.get();
}

// The load runs before the instance is published, so instance() does not lead to this collection
// while it is still being filled.
void TMBQuestCollection::Awake() {
  _load();
  _instance = this;
}

void TMBQuestCollection::OnDestroy() {
  // Clears the pointer only if it still refers to this object. When another collection has already
  // taken its place, destroying the old one must not hide the new one.
  if (_instance.get() == this) _instance = nullptr;
}

// Null for an unknown id. The pointer is borrowed from the map's shared ownership, so it should
// not be kept across a Clear, which every parse performs.
const TMBQuestItem* TMBQuestDefinitions::Get(int32_t questId) const {
  auto it = _quests.find(questId);
  return it == _quests.end() ? nullptr : it->second.get();
}

void TMBQuestDefinitions::Clear() {
  _quests.clear();
  _errors.clear();
}

// Both ends of each range are included. Whatever lies outside them is Normal: for instance
// 2500000, 7000000 and every negative id.
TMBQuestCollection::Types TMBQuestCollection::Type(int32_t id) {
  if (id >= 0 && id <= 1999998) return Types::GetCat;
  if (id >= 3000000 && id <= 3999999) return Types::Tutorial;
  if (id >= 4000000 && id <= 4999999) return Types::Daily;
  if (id >= 5000000 && id <= 5999999) return Types::Achievement;
  if (id >= 6000000 && id <= 6999999) return Types::WeeklyAchievement;
  return Types::Normal;
}

std::string TMBQuestCollection::filePath() {
  // Beside the other data files, where the data-file sync keeps them.
  return TMBTableEnv::FilePath(kQuestFileName);
}

// Two tables of exact names surround one prefix rule: any name starting with "cat" gives Cat,
// whatever follows. QuestReadView then takes the cat's number from the same name. Unknown names
// give None.
TMBNpcProperty::Types TMBQuestCollection::_GetPortraitType(std::string_view name) {
  using T = TMBNpcProperty;
  static const std::pair<const char*, T::Types> first[] = {
      {"s_otter00", T::SOtter00},   {"otter00", T::Otter00},      {"llama00", T::Llama00},
      {"s_llama00", T::SLlama00},   {"panda00", T::Panda00},      {"s_panda00", T::SPanda00},
      {"fox00", T::Fox00},          {"s_fox00", T::SFox00},       {"s_popoki00", T::SPopoki00},
      {"s_popoki01", T::SPopoki01}, {"s_popoki02", T::SPopoki02}, {"popoki00", T::Popoki00},
      {"popoki01", T::Popoki01},    {"popoki02", T::Popoki02},    {"s_mailman00", T::SMailMan00},
      {"mailman00", T::MailMan00}};
  for (const auto& [n, t] : first)
    if (name == n) return t;
  if (name.size() >= 3 && name.substr(0, 3) == "cat") return T::Cat;
  static const std::pair<const char*, T::Types> last[] = {{"pumpkin", T::Pumpkin},
                                                          {"blueranger", T::BlueRanger},
                                                          {"pinkranger", T::PinkRanger},
                                                          {"redranger", T::RedRanger}};
  for (const auto& [n, t] : last)
    if (name == n) return t;
  return T::None;
}

// The result of one parse, passed from the worker to the load. `text` stays as read so it can be
// compared later; `parsed` is the buffer the nodes point into, so it must not be changed or moved
// while the document is in use.
struct TMBPreparedQuestFile {
  std::string text;  // as read
  // The document reads in place from its own copy of the text; none when the text is not well-formed.
  std::string parsed;
  std::unique_ptr<pugi::xml_document> document;
  // Only a handle into `document`, valid as long as that lives; it is an empty node when parsing
  // failed.
  pugi::xml_node root;
};

// The single slot shared by PrepareDocument, which fills it, and _load, which empties it. Being a
// function's static, it exists from the first call on and does not depend on a collection object.
engine::Task<std::shared_ptr<const TMBPreparedQuestFile>>& TMBQuestCollection::prepared() {
  static engine::Task<std::shared_ptr<const TMBPreparedQuestFile>> task;
  return task;
}

void TMBQuestCollection::PrepareDocument(engine::ThreadPool& pool) {
  // Drops any earlier parse first, so that a file that cannot be read now leaves the slot empty
  // rather than holding an old result.
  prepared() = {};
  std::string text;
  if (!TMBReadTableFile(filePath(), text)) return;
  // The worker owns its text and its document and touches nothing else.
  prepared() = pool.Run([text = std::move(text)]() mutable -> std::shared_ptr<const TMBPreparedQuestFile> {
    auto file = std::make_shared<TMBPreparedQuestFile>();
    // A copy, not a move: parsing in place may write into its buffer, and `text` has to remain
    // identical to the file for the comparison in _load.
    file->parsed = text;
    file->text = std::move(text);
    auto document = std::make_unique<pugi::xml_document>();
    try {
      file->root = TMBOpenTableDocument(*document, file->parsed.data(), file->parsed.size());
      // Reached only if opening succeeded, so a null document is the sign of failure that Parse
      // tests. Moving the unique_ptr leaves the document at its address, so `root` stays valid.
      file->document = std::move(document);
    } catch (const std::exception&) {
      // Not well-formed: the load parses the text itself and reports what is wrong.
      file->root = pugi::xml_node();
    }
    return file;
  });
}

void TMBQuestCollection::_load() {
  _definitions.Clear();
  _loadedFromPrepared = false;
  // A parse made ahead is used at most once, and only when it is there already.
  engine::Task<std::shared_ptr<const TMBPreparedQuestFile>> ahead = std::move(prepared());
  prepared() = {};
  std::string text;
  // The file is read again even when a parse is waiting, because it may have changed since. On
  // failure the definitions stay empty, as cleared above.
  if (!TMBReadTableFile(filePath(), text)) {
    engine::Log::Warning("quests: no readable Quest.xml; the collection is empty");
    return;
  }
  // Does not wait for the worker: a task still running or failed is passed over and the text is
  // parsed here instead.
  if (ahead.valid() && ahead.IsSucceeded()) {
    const std::shared_ptr<const TMBPreparedQuestFile>& file = ahead.Result();
    // The texts must match in full before the early parse is used. If they differ, or the early
    // parse has no document, control falls through to the parse below.
    if (file && file->text == text && _definitions.Parse(*file)) {
      _loadedFromPrepared = true;
      return;
    }
  }
  _definitions.Parse(std::move(text));
}

// Returns false before clearing anything, so a failed early parse leaves the definitions untouched
// and the caller can turn to the text.
bool TMBQuestDefinitions::Parse(const TMBPreparedQuestFile& prepared) {
  if (!prepared.document) return false;
  Clear();
  ReadRoot(prepared);
  return true;
}

// Takes the text by value because it is parsed in place. The nodes point into this parameter, so
// it has to live until ReadRoot returns; the `parsed` member stays unused on this path.
void TMBQuestDefinitions::Parse(std::string text) {
  Clear();
  TMBPreparedQuestFile file;
  file.document = std::make_unique<pugi::xml_document>();
  try {
    file.root = TMBOpenTableDocument(*file.document, text.data(), text.size());
  } catch (const std::exception& e) {
    // Text that is not well-formed yields no quests at all, only this one recorded error, unlike a
    // fault inside a single quest.
    _errors.push_back(e.what());
    engine::Log::Error(std::string("Quest.xml: ") + e.what());
    return;
  }
  ReadRoot(file);
}

void TMBQuestDefinitions::ReadRoot(const TMBPreparedQuestFile& file) {
  // Records the message for later inspection and logs it, so both lists of problems agree.
  auto fail = [this](const std::string& what) {
    _errors.push_back(what);
    engine::Log::Error("Quest.xml: " + what);
  };
  const pugi::xml_node root = file.root;
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    std::string where = "the weekly achievement settings";
    // The try stands inside the loop, so a throw ends the reading of one element and the loop
    // moves on to the next. Elements with other names are skipped silently.
    try {
      if (QuestNameIs(n, "quest")) {
        auto quest = QuestReadQuest(n, where);
        // emplace does not overwrite, so for two quests with the same id the first in the file
        // stays and the second is reported under the name QuestReadQuest put into `where`.
        if (!_quests.emplace(quest->Id(), quest).second)
          throw QuestReadError(where + ": the id is defined twice; the first definition is kept");
      } else if (QuestNameIs(n, "weekly_achievement_info")) {
        // Assigned only after the reader returned, so unreadable settings change neither the
        // member nor the shared instance. Both then hold the same object.
        _weekly = QuestReadWeekly(n);
        TMBQuestWeeklyInfo::Instance() = _weekly;
      }
    } catch (const std::exception& e) {
      // One quest that cannot be read is left out; the rest of the file still loads.
      fail(e.what());
    }
  }
}

}  // namespace tmb
