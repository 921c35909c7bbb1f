#pragma once

// The condition language of the quest file: a tree whose inner nodes are "and" and "or" and whose
// leaves compare one quest variable with a number or test a fact about quests. Trees are built once,
// when the quest file loads, and every value a leaf needs is checked then: a leaf that could not be
// evaluated is refused with an error naming the quest and the place, so evaluation never fails.
// Evaluation reads the variables, the quest state and the clock afresh on every call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/errors.h"

namespace pugi {
class xml_node;
}

namespace tmb {

// The smallest 32-bit integer: what the variable store answers for a name it does not hold.
inline constexpr int32_t kQuestUndefinedValue = INT32_MIN;

// A condition of the quest file that cannot be built. The message names the quest and the place.
class TMBQuestConditionError : public base::FormatError {
 public:
  using base::FormatError::FormatError;
};

// What a leaf reads. The game's own reads the quest variables, the quest context and the server
// clock through the global binder; the language's tests give their own.
class TMBQuestConditionEnv {
 public:
  virtual ~TMBQuestConditionEnv() = default;
  virtual int32_t GetLocal(int64_t qcguid, const std::string& name) const = 0;
  virtual int32_t GetGlobal(const std::string& name) const = 0;
  virtual bool IsCompleted(int32_t questId) const = 0;
  // `arg1` and `arg3` of the running component of that guid, when it exists and its quest is defined.
  struct ComponentArgs {
    int32_t arg1 = 0, arg3 = 0;
  };
  virtual std::optional<ComponentArgs> DynamicArgs(int64_t qcguid) const = 0;
  // Seconds since the epoch on the server's clock.
  virtual double ServerTime() const = 0;

  // The game's environment.
  static const TMBQuestConditionEnv& Game();
};

// A local variable that a step's condition reads: its name as written ("@" included) and the
// "arg2" of the same element (0 when absent).
struct TMBQuestLocalVariable {
  std::string Key;
  int32_t Arg = 0;
  bool operator==(const TMBQuestLocalVariable&) const = default;
};

class TMBQuestConditionElement {
 public:
  enum class Operator : int32_t {
    EqualTo = 0,
    GreaterThan = 1,
    LessThan = 2,
    GreaterThanOrEqualTo = 3,
    LessThanOrEqualTo = 4,
    True = 5,
    False = 6,
    Cleared = 7,
    Increased = 8,
    Dynamic = 9,
  };

  // Checks the texts as the operator needs them; throws TMBQuestConditionError (without the place,
  // which the builder adds) for a value that could not be evaluated.
  TMBQuestConditionElement(Operator op, std::optional<std::string> arg1, std::optional<std::string> arg2,
                           std::optional<std::string> description, std::optional<std::string> help);

  Operator Op() const { return op_; }
  const std::optional<std::string>& Arg1() const { return arg1_; }
  const std::optional<std::string>& Arg2() const { return arg2_; }
  const std::optional<std::string>& Description() const { return description_; }
  const std::optional<std::string>& Help() const { return help_; }
  // Whether the leaf reads a local variable (a name beginning with "@").
  bool ReadsLocal() const { return source_ == Source::Local; }

  bool Result(int64_t qcguid) const { return Result(TMBQuestConditionEnv::Game(), qcguid); }
  bool Result(const TMBQuestConditionEnv& env, int64_t qcguid) const;

 private:
  enum class Source { Local, DailySecond, DateTime, Global };
  int32_t Left(const TMBQuestConditionEnv& env, int64_t qcguid) const;

  Operator op_;
  std::optional<std::string> arg1_, arg2_, description_, help_;
  Source source_ = Source::Global;
  std::string variable_;  // the name read: the local name, or the global name cut to three parts
  int32_t right_ = 0;     // b: "arg2" as an integer (for DATETIME its seconds), 0 when absent
  int32_t clearedQuest_ = 0;
};

class TMBQuestCondition;
using TMBQuestConditionPtr = std::shared_ptr<const TMBQuestCondition>;

class TMBQuestCondition {
 public:
  enum class Operator : int32_t { And = 0, Or = 1 };

  TMBQuestCondition(Operator op, std::vector<TMBQuestConditionPtr> items);
  explicit TMBQuestCondition(std::shared_ptr<const TMBQuestConditionElement> element);

  Operator Op() const { return op_; }
  bool IsLeaf() const { return element_ != nullptr; }
  const std::vector<TMBQuestConditionPtr>& Items() const { return items_; }
  const TMBQuestConditionElement* Element() const { return element_.get(); }

  bool Result(int64_t qcguid = 0) const { return Result(TMBQuestConditionEnv::Game(), qcguid); }
  bool Result(const TMBQuestConditionEnv& env, int64_t qcguid) const;
  // Every leaf, depth first in document order, whatever the operators.
  std::vector<const TMBQuestConditionElement*> GetElements() const;
  int32_t NumSucceeded() const { return NumSucceeded(TMBQuestConditionEnv::Game()); }
  int32_t NumSucceeded(const TMBQuestConditionEnv& env) const;
  // The share of true leaves; a tree without leaves makes no progress (0, not 0/0).
  float GetProgress(int64_t qcguid = 0) const { return GetProgress(TMBQuestConditionEnv::Game(), qcguid); }
  float GetProgress(const TMBQuestConditionEnv& env, int64_t qcguid) const;
  const TMBQuestConditionElement* GetFirstElement() const;
  bool HasOnlyLocalVariables() const;

 private:
  void Collect(std::vector<const TMBQuestConditionElement*>& out) const;

  Operator op_ = Operator::And;
  std::vector<TMBQuestConditionPtr> items_;
  std::shared_ptr<const TMBQuestConditionElement> element_;
};

// Trees nest no deeper than this; a deeper one is refused at load.
inline constexpr int kQuestConditionMaxDepth = 32;

// Builds the tree of one node, the first child of a "condition" element (the grammar: an "and" or
// "or" element of trees, or a leaf element "et", "gt", "lt", "ge", "le", "true", "false", "cleared",
// "increased", "dynamic"). An element of another name gives no tree (null). Every element whose
// "arg1" begins with "@" appends a local variable to `locals` (when given). `place` names where the
// node stands ("quest 2000101, component 1"); a node that is not an element, an unknown element among
// the children of "and" or "or", a value that does not convert or a tree nested too deep throws
// TMBQuestConditionError naming the place and the path to the node.
TMBQuestConditionPtr TMBBuildQuestCondition(const pugi::xml_node& node, std::string_view place,
                                            std::vector<TMBQuestLocalVariable>* locals);

}  // namespace tmb
