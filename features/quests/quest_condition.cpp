/*
 * Turns the quest file's condition nodes into trees and evaluates those trees against an
 * environment. TMBBuildQuestCondition hands the root node to a QuestConditionBuilder, which
 * descends recursively and creates one element per leaf. The element's constructor converts its
 * texts to numbers, and the builder adds the place and path to what it throws. Evaluation runs the
 * other way: a condition asks its items, a leaf fetches its left value from the environment and
 * compares it with the right value fixed at construction.
 */
#include "features/quests/quest_condition.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include <pugixml.hpp>

#include "data/tables/table_common.h"

namespace tmb {

namespace {

// UTC+9: the quest clock's zone.
constexpr double kQuestZoneSeconds = 32400.0;

std::optional<std::string> OptionalAttribute(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return std::nullopt;
  return std::string(a.value());
}

// The parser's exceptions become the one type that Checked catches; passed on unchanged, they
// would leave the builder without the quest and the path.
int32_t QuestConditionInt(const std::string& text, const char* what) {
  try {
    return table_parse::Int32(text);
  } catch (const std::exception&) {
    throw TMBQuestConditionError(std::string("\"") + what + "\" is not an integer (\"" + text + "\")");
  }
}

// "arg2" of a DATETIME leaf: a wall-clock time of the quest zone, as seconds of that clock reading.
int32_t QuestConditionDateTime(const std::string& text) {
  // A zone of no offset keeps the clock reading as written, because Left moves the server time to
  // the quest zone instead. Server time 0 reads there as 09:00 on 1 January 1970, which is 32400
  // on both sides.
  static const TMBFixedTimeZone kNoZone(0);
  int64_t seconds = 0;
  try {
    const TMBTableDateTime t = TMBTableDateTime::Parse(text, kNoZone);
    seconds = (t.ticks - TMBTableDateTime::kUnixEpochTicks) / TMBTableDateTime::kTicksPerSecond;
  } catch (const std::exception&) {
    throw TMBQuestConditionError("\"arg2\" is not a date and time (\"" + text + "\")");
  }
  // right_ holds 32 bits, so the last reading accepted is 2038-01-19 03:14:07; narrowing a later
  // one would change its value.
  if (seconds < INT32_MIN || seconds > INT32_MAX)
    throw TMBQuestConditionError("\"arg2\" is out of the clock's range (\"" + text + "\")");
  return static_cast<int32_t>(seconds);
}

struct QuestConditionOperatorName {
  const char* name;
  TMBQuestConditionElement::Operator op;
};
constexpr QuestConditionOperatorName kQuestLeafNames[] = {
    {"et", TMBQuestConditionElement::Operator::EqualTo},
    {"gt", TMBQuestConditionElement::Operator::GreaterThan},
    {"lt", TMBQuestConditionElement::Operator::LessThan},
    {"ge", TMBQuestConditionElement::Operator::GreaterThanOrEqualTo},
    {"le", TMBQuestConditionElement::Operator::LessThanOrEqualTo},
    {"true", TMBQuestConditionElement::Operator::True},
    {"false", TMBQuestConditionElement::Operator::False},
    {"cleared", TMBQuestConditionElement::Operator::Cleared},
    {"increased", TMBQuestConditionElement::Operator::Increased},
    {"dynamic", TMBQuestConditionElement::Operator::Dynamic},
};

class QuestConditionBuilder {
 public:
  // Only a view of the place is kept, so its text must outlive the builder. `locals` may be null,
  // and then no variables are gathered.
  QuestConditionBuilder(std::string_view place, std::vector<TMBQuestLocalVariable>* locals)
      : place_(place), locals_(locals) {}

  // Works depth first, with an element's own local variable appended before those of its children.
  // A null result means an unknown name, which is an error only below "and" or "or".
  TMBQuestConditionPtr Build(const pugi::xml_node& node, const std::string& path, int depth) {
    if (node.type() != pugi::node_element) Fail(path, "a condition must be an element, not text");
    // The path grows by position and name: a "gt" that is the second child of a root "and" becomes
    // "and[2]/gt".
    const std::string here = path.empty() ? node.name() : path + "/" + node.name();
    // The root has depth 0, so depths 0 to 31 pass. Testing before the descent also bounds the
    // recursion.
    if (depth >= kQuestConditionMaxDepth)
      Fail(here, "nested more than " + std::to_string(kQuestConditionMaxDepth) + " levels deep");
    // Every element handed in declares its local variable, whatever its name.
    const char* arg1 = node.attribute("arg1").value();
    // pugixml gives an empty string for a missing attribute, so the first character can be read
    // either way. Variables appended before a later throw stay in the caller's vector.
    if (arg1[0] == '@' && locals_) {
      int32_t arg = 0;
      if (pugi::xml_attribute a2 = node.attribute("arg2"))
        arg = Checked(here, [&] { return QuestConditionInt(a2.value(), "arg2"); });
      locals_->push_back(TMBQuestLocalVariable{arg1, arg});
    }
    const char* name = node.name();
    if (std::strcmp(name, "and") == 0 || std::strcmp(name, "or") == 0) {
      const auto op = name[0] == 'a' ? TMBQuestCondition::Operator::And : TMBQuestCondition::Operator::Or;
      std::vector<TMBQuestConditionPtr> items;
      int index = 0;
      // Text nodes are visited too, so stray text between the conditions is refused by the
      // recursive call; the index counts from one.
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const std::string childPath = here + "[" + std::to_string(++index) + "]";
        TMBQuestConditionPtr item = Build(child, childPath, depth + 1);
        // Evaluation dereferences every item without a test, so a null must not get into the tree.
        if (!item) Fail(childPath, std::string("unknown condition <") + child.name() + ">");
        items.push_back(std::move(item));
      }
      // An element without children is accepted: an empty "and" is true and an empty "or" is false
      // when evaluated.
      return std::make_shared<TMBQuestCondition>(op, std::move(items));
    }
    for (const auto& leaf : kQuestLeafNames) {
      if (std::strcmp(name, leaf.name) != 0) continue;
      auto element = Checked(here, [&] {
        return std::make_shared<const TMBQuestConditionElement>(
            leaf.op, OptionalAttribute(node, "arg1"), OptionalAttribute(node, "arg2"),
            OptionalAttribute(node, "desc"), OptionalAttribute(node, "help"));
      });
      return std::make_shared<TMBQuestCondition>(std::move(element));
    }
    return nullptr;
  }

 private:
  // Runs a conversion and rethrows its error with the place and path in front. Fail never returns,
  // so no value is needed after the catch.
  template <class F>
  std::invoke_result_t<F> Checked(const std::string& path, F&& f) {
    try {
      return f();
    } catch (const TMBQuestConditionError& e) {
      Fail(path, e.what());
    }
  }
  // A message reads, for example: quest 2000101, component 1, at and[2]/gt: "arg2" is not an
  // integer ("x").
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    std::string message(place_);
    if (!path.empty()) message += ", at " + path;
    throw TMBQuestConditionError(message + ": " + what);
  }

  std::string_view place_;
  std::vector<TMBQuestLocalVariable>* locals_;
};

}  // namespace

TMBQuestConditionElement::TMBQuestConditionElement(Operator op, std::optional<std::string> arg1,
                                                   std::optional<std::string> arg2,
                                                   std::optional<std::string> description,
                                                   std::optional<std::string> help)
    : op_(op),
      arg1_(std::move(arg1)),
      arg2_(std::move(arg2)),
      description_(std::move(description)),
      help_(std::move(help)) {
  const std::string name = arg1_.value_or(std::string());
  // Leaves before "arg2" is looked at, so that text is not checked for "cleared".
  if (op_ == Operator::Cleared) {
    if (!arg1_) throw TMBQuestConditionError("\"cleared\" needs the quest id in \"arg1\"");
    clearedQuest_ = QuestConditionInt(*arg1_, "arg1");
    return;
  }
  if (op_ == Operator::Dynamic) return;  // compares the component's own arguments
  if (!name.empty() && name[0] == '@') {
    source_ = Source::Local;
    variable_ = name;
  } else if (name == "DAILY_SECOND") {
    source_ = Source::DailySecond;
  } else if (name == "DATETIME") {
    source_ = Source::DateTime;
    if (!arg2_) throw TMBQuestConditionError("\"DATETIME\" needs a date and time in \"arg2\"");
    right_ = QuestConditionDateTime(*arg2_);
    return;
  } else {
    source_ = Source::Global;
    // A global name carries at most two qualifiers; further parts are dropped.
    size_t cut = std::string::npos, at = 0;
    // Stops at the third "#": "A#1#2#3" has them at 1, 3 and 5, so the name becomes "A#1#2". With
    // fewer, `cut` stays npos and substr keeps the whole name.
    for (int hashes = 0; (at = name.find('#', at)) != std::string::npos; ++at)
      if (++hashes == 3) {
        cut = at;
        break;
      }
    variable_ = name.substr(0, cut);
  }
  // Without "arg2" the right side stays 0, so a bare "gt" asks whether the variable is above zero.
  // "true" and "false" do not use the number, yet a malformed one is still refused.
  if (arg2_) right_ = QuestConditionInt(*arg2_, "arg2");
}

int32_t TMBQuestConditionElement::Left(const TMBQuestConditionEnv& env, int64_t qcguid) const {
  switch (source_) {
    case Source::Local:
      // No component is meant: nothing local is held for it.
      return qcguid > 0 ? env.GetLocal(qcguid, variable_) : kQuestUndefinedValue;
    case Source::DailySecond: {
      // The day turns at midnight of the quest zone: server time 54000 (15:00 UTC) plus 32400 is
      // 86400, and the remainder is 0.
      const double local = std::floor(env.ServerTime() + kQuestZoneSeconds);
      return static_cast<int32_t>(std::fmod(local, 86400.0));
    }
    case Source::DateTime: {
      const double local = std::floor(env.ServerTime() + kQuestZoneSeconds);
      // Casting a double outside the range of int32_t is undefined behaviour, so the clock stops
      // at the limits.
      if (local > INT32_MAX) return INT32_MAX;
      if (local < INT32_MIN) return INT32_MIN;
      return static_cast<int32_t>(local);
    }
    case Source::Global:
      return env.GetGlobal(variable_);
  }
  return kQuestUndefinedValue;
}

bool TMBQuestConditionElement::Result(const TMBQuestConditionEnv& env, int64_t qcguid) const {
  if (op_ == Operator::Cleared) return env.IsCompleted(clearedQuest_);
  if (op_ == Operator::Dynamic) {
    // A guid of 0 or less stands for no component, and without arguments the leaf is false.
    const auto args = qcguid > 0 ? env.DynamicArgs(qcguid) : std::nullopt;
    return args && args->arg1 >= args->arg3;
  }
  const int32_t a = Left(env, qcguid);
  const int32_t b = right_;
  // The undefined value is the smallest integer, so without this test "lt" and "le" would hold for
  // nearly any number when the variable is not held.
  const bool known = a != kQuestUndefinedValue;
  switch (op_) {
    case Operator::EqualTo:
      return known && a == b;
    case Operator::GreaterThan:
      return known && a > b;
    case Operator::LessThan:
      return known && a < b;
    case Operator::GreaterThanOrEqualTo:
      return known && a >= b;
    case Operator::LessThanOrEqualTo:
      return known && a <= b;
    case Operator::True:
      return a > 0;
    // An undefined variable counts as false here, since the smallest integer is below 1.
    case Operator::False:
      return a < 1;
    case Operator::Increased:
      return a > b;
    default:
      return false;
  }
}

TMBQuestCondition::TMBQuestCondition(Operator op, std::vector<TMBQuestConditionPtr> items)
    : op_(op), items_(std::move(items)) {}

TMBQuestCondition::TMBQuestCondition(std::shared_ptr<const TMBQuestConditionElement> element)
    : element_(std::move(element)) {}

// A node with an element is a leaf, and its op_ is never consulted. Items are asked in document
// order, and the first deciding one ends the walk.
bool TMBQuestCondition::Result(const TMBQuestConditionEnv& env, int64_t qcguid) const {
  if (element_) return element_->Result(env, qcguid);
  if (op_ == Operator::And) {
    for (const auto& item : items_)
      if (!item->Result(env, qcguid)) return false;
    return true;
  }
  for (const auto& item : items_)
    if (item->Result(env, qcguid)) return true;
  return false;
}

// The pointers are borrowed from the tree and stay valid only as long as it lives.
void TMBQuestCondition::Collect(std::vector<const TMBQuestConditionElement*>& out) const {
  if (element_) {
    out.push_back(element_.get());
    return;
  }
  for (const auto& item : items_) item->Collect(out);
}

std::vector<const TMBQuestConditionElement*> TMBQuestCondition::GetElements() const {
  std::vector<const TMBQuestConditionElement*> out;
  Collect(out);
  return out;
}

// Evaluates with guid 0, so local variables read as undefined and "dynamic" leaves are false; a
// "false" leaf on a local variable therefore counts as succeeded.
int32_t TMBQuestCondition::NumSucceeded(const TMBQuestConditionEnv& env) const {
  int32_t n = 0;
  for (const TMBQuestConditionElement* e : GetElements()) n += e->Result(env, 0) ? 1 : 0;
  return n;
}

// Operators play no part: an "or" with one true leaf out of four gives 0.25 although its Result is
// true.
float TMBQuestCondition::GetProgress(const TMBQuestConditionEnv& env, int64_t qcguid) const {
  const auto elements = GetElements();
  if (elements.empty()) return 0.0f;
  int32_t n = 0;
  for (const TMBQuestConditionElement* e : elements) n += e->Result(env, qcguid) ? 1 : 0;
  return static_cast<float>(n) / static_cast<float>(elements.size());
}

// Follows only the first item at each level, so an empty first branch gives null even if a later
// one has leaves.
const TMBQuestConditionElement* TMBQuestCondition::GetFirstElement() const {
  const TMBQuestCondition* node = this;
  while (!node->element_) {
    if (node->items_.empty()) return nullptr;
    node = node->items_.front().get();
  }
  return node->element_.get();
}

// Looks at the "arg1" text, so a "dynamic" leaf without a local name makes the answer false. A
// tree without leaves gives true. TMBQuestContext uses this to decide whether a done step may be
// reopened.
bool TMBQuestCondition::HasOnlyLocalVariables() const {
  for (const TMBQuestConditionElement* e : GetElements())
    if (!e->Arg1() || e->Arg1()->empty() || (*e->Arg1())[0] != '@') return false;
  return true;
}

TMBQuestConditionPtr TMBBuildQuestCondition(const pugi::xml_node& node, std::string_view place,
                                            std::vector<TMBQuestLocalVariable>* locals) {
  QuestConditionBuilder builder(place, locals);
  return builder.Build(node, std::string(), 0);
}

}  // namespace tmb
