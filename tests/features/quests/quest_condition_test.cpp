// The quest condition language: leaves against known and unknown values, the trees' and/or, progress
// and leaf walks, and the builder's refusals naming the quest and the place.

#include "features/quests/quest_condition.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <pugixml.hpp>

namespace tmb {
namespace {

// An environment made of plain tables that a test fills. A name absent from its table comes back
// as kQuestUndefinedValue, which is how a leaf tells an unknown value from 0.
class Values : public TMBQuestConditionEnv {
 public:
  std::map<std::string, int32_t> globals;
  // Keyed by component and name together, so a count kept for component 5 is unknown to component
  // 0.
  std::map<std::pair<int64_t, std::string>, int32_t> locals;
  std::set<int32_t> completed;
  std::map<int64_t, ComponentArgs> components;
  double now = 1.5e9;

  int32_t GetLocal(int64_t guid, const std::string& name) const override {
    // Looked up with find, since operator[] cannot be used in a const method and would add a 0,
    // turning an unknown name into a known one.
    auto it = locals.find({guid, name});
    return it == locals.end() ? kQuestUndefinedValue : it->second;
  }
  int32_t GetGlobal(const std::string& name) const override {
    auto it = globals.find(name);
    return it == globals.end() ? kQuestUndefinedValue : it->second;
  }
  bool IsCompleted(int32_t id) const override { return completed.count(id) != 0; }
  std::optional<ComponentArgs> DynamicArgs(int64_t guid) const override {
    auto it = components.find(guid);
    return it == components.end() ? std::nullopt : std::optional<ComponentArgs>(it->second);
  }
  double ServerTime() const override { return now; }
};

// The document, the declared locals and the tree stay together behind one pointer, so none of them
// moves or dies while a test still uses the tree.
struct Built {
  pugi::xml_document doc;
  std::vector<TMBQuestLocalVariable> locals;
  TMBQuestConditionPtr tree;
};

// EXPECT is used because a failing ASSERT returns without a value and cannot stand in a function
// with a result. A builder's refusal passes through as an exception, which the refusal tests rely
// on.
std::unique_ptr<Built> Build(const std::string& xml) {
  auto b = std::make_unique<Built>();
  EXPECT_TRUE(b->doc.load_string(xml.c_str())) << xml;
  b->tree = TMBBuildQuestCondition(b->doc.first_child(), "quest 2000101, component 1", &b->locals);
  return b;
}

TEST(QuestCondition, LeavesCompareKnownValuesAndRefuseUnknownOnes) {
  Values v;
  v.globals = {{"UserLevel", 10}, {"Money#a#b", 7}, {"Zero", 0}};
  v.locals[{5, "@Sell"}] = 3;
  v.completed = {3000001};
  // Component 9 holds an equal pair and component 10 falls one short, 3 against 4, so the dynamic
  // leaf is true for the first and false for the second.
  v.components[9] = {4, 4};
  v.components[10] = {3, 4};
  struct Case {
    const char* xml;
    int64_t guid;
    bool expected;
  };
  // The comparisons against Nothing use numbers that 0 would satisfy, such as 0 > -5 and 0 < 5;
  // their false results prove that an unknown value is not read as 0.
  const Case cases[] = {
      {R"(<et arg1="UserLevel" arg2="10"/>)", 0, true},
      {R"(<et arg1="UserLevel" arg2="9"/>)", 0, false},
      {R"(<gt arg1="UserLevel" arg2="9"/>)", 0, true},
      {R"(<lt arg1="UserLevel" arg2="10"/>)", 0, false},
      {R"(<ge arg1="UserLevel"/>)", 0, true},  // no "arg2": compared with 0
      {R"(<le arg1="UserLevel" arg2="10"/>)", 0, true},
      {R"(<true arg1="UserLevel"/>)", 0, true},
      {R"(<true arg1="Zero"/>)", 0, false},
      {R"(<false arg1="Zero"/>)", 0, true},
      // A name no table holds: every comparison fails, "false" holds.
      {R"(<et arg1="Nothing" arg2="0"/>)", 0, false},
      {R"(<gt arg1="Nothing" arg2="-5"/>)", 0, false},
      {R"(<lt arg1="Nothing" arg2="5"/>)", 0, false},
      {R"(<ge arg1="Nothing" arg2="-5"/>)", 0, false},
      {R"(<le arg1="Nothing" arg2="5"/>)", 0, false},
      {R"(<true arg1="Nothing"/>)", 0, false},
      {R"(<increased arg1="Nothing" arg2="-5"/>)", 0, false},
      {R"(<false arg1="Nothing"/>)", 0, true},
      {R"(<increased arg1="UserLevel" arg2="9"/>)", 0, true},
      // A global name keeps at most two qualifiers.
      {R"(<et arg1="Money#a#b#c#d" arg2="7"/>)", 0, true},
      {R"(<cleared arg1="3000001"/>)", 0, true},
      {R"(<cleared arg1="3000002"/>)", 0, false},
      // Locals belong to a component: none is meant for 0 or -1.
      {R"(<ge arg1="@Sell" arg2="3"/>)", 5, true},
      {R"(<ge arg1="@Sell" arg2="3"/>)", 0, false},
      {R"(<ge arg1="@Sell" arg2="3"/>)", -1, false},
      {R"(<dynamic/>)", 9, true},
      {R"(<dynamic/>)", 10, false},
      {R"(<dynamic/>)", 0, false},  // no component: false rather than a failure
      // 1,500,000,000 is 11:40:00 in UTC+9: 42,000 seconds into the day.
      {R"(<et arg1="DAILY_SECOND" arg2="42000"/>)", 0, true},
      {R"(<ge arg1="DATETIME" arg2="2017-07-14 11:40:00"/>)", 0, true},
      {R"(<ge arg1="DATETIME" arg2="2017-07-14 11:40:01"/>)", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto b = Build(c.xml);
    ASSERT_TRUE(b->tree);
    EXPECT_EQ(b->tree->Result(v, c.guid), c.expected);
  }
}

TEST(QuestCondition, TreesCombineTheirLeavesAndCountThem) {
  Values v;
  v.globals = {{"A", 1}, {"B", 1}};
  struct Case {
    const char* xml;
    bool result;
    int32_t succeeded;
    float progress;
  };
  // Progress counts leaves at every depth, not nodes: in the last tree C is unknown and fails
  // while A and B hold, giving 2 of 3 although the whole is true. An empty tree has no leaves to
  // divide by, so its progress is 0 even where its result is true.
  const Case cases[] = {
      {"<and/>", true, 0, 0.0f},  // no leaves: no progress
      {"<or/>", false, 0, 0.0f},
      {R"(<and><true arg1="A"/><true arg1="B"/><true arg1="C"/></and>)", false, 2, 2.0f / 3.0f},
      {R"(<or><true arg1="A"/><true arg1="B"/><true arg1="C"/></or>)", true, 2, 2.0f / 3.0f},
      {R"(<and><or><true arg1="C"/><true arg1="A"/></or><and><true arg1="B"/></and></and>)", true, 2,
       2.0f / 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto b = Build(c.xml);
    ASSERT_TRUE(b->tree);
    EXPECT_EQ(b->tree->Result(v, 0), c.result);
    EXPECT_EQ(b->tree->NumSucceeded(v), c.succeeded);
    EXPECT_FLOAT_EQ(b->tree->GetProgress(v, 0), c.progress);
  }
}

TEST(QuestCondition, LeavesWalkInDocumentOrderAndLocalsAreDeclared) {
  auto b = Build(
      R"(<or arg1="@Outer"><et arg1="@CatInteraction" arg2="3"/><and><et arg1="@DailyLogin"/></and></or>)");
  ASSERT_TRUE(b->tree);
  const auto leaves = b->tree->GetElements();
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(*leaves[0]->Arg1(), "@CatInteraction");
  EXPECT_EQ(*leaves[1]->Arg1(), "@DailyLogin");
  EXPECT_EQ(b->tree->GetFirstElement(), leaves[0]);
  EXPECT_TRUE(b->tree->HasOnlyLocalVariables());
  // An inner node that carries "arg1" declares its variable as well.
  EXPECT_EQ(b->locals,
            (std::vector<TMBQuestLocalVariable>{{"@Outer", 0}, {"@CatInteraction", 3}, {"@DailyLogin", 0}}));

  // One name without the @ is enough to make the answer false.
  auto mixed = Build(R"(<or><et arg1="@CatInteraction"/><et arg1="Money"/></or>)");
  EXPECT_FALSE(mixed->tree->HasOnlyLocalVariables());
  // An element of another name gives no tree.
  EXPECT_EQ(Build(R"(<between arg1="Money"/>)")->tree, nullptr);
}

TEST(QuestCondition, WhatCannotBeEvaluatedIsRefusedWithItsPlace) {
  struct Case {
    const char* xml;
    const char* says;
  };
  // Places count from 1 and give the path from the root: a ge that is the second child of an and
  // is and[2]/ge, and plain text counts as a child too. An unknown name inside a tree is refused,
  // while at the root it only gives no tree.
  const Case cases[] = {
      {R"(<ge arg1="Money" arg2="lots"/>)", "at ge: \"arg2\" is not an integer (\"lots\")"},
      {R"(<and><true arg1="A"/><ge arg1="@Sell" arg2="x"/></and>)", "at and[2]/ge"},
      {R"(<cleared arg1="three"/>)", "\"arg1\" is not an integer"},
      {R"(<cleared/>)", "needs the quest id"},
      {R"(<ge arg1="DATETIME" arg2="yesterday"/>)", "is not a date and time"},
      {R"(<ge arg1="DATETIME"/>)", "needs a date and time"},
      {R"(<or><true arg1="A"/><between/></or>)", "at or[2]: unknown condition <between>"},
      {R"(<and>words</and>)", "at and[1]: a condition must be an element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    try {
      Build(c.xml);
      // Reached only when nothing was thrown; without it a condition accepted by mistake would
      // pass unnoticed.
      ADD_FAILURE() << "built";
    } catch (const TMBQuestConditionError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message begins with the place given to the builder.
      EXPECT_EQ(what.rfind("quest 2000101, component 1", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(QuestCondition, NestingDeeperThanTheLimitIsRefused) {
  std::string deep, close;
  // The limit itself is included, so this nests one level more than is allowed; the second loop
  // stops one earlier and builds exactly the limit. An empty and is valid in itself, so only the
  // depth decides.
  for (int i = 0; i <= kQuestConditionMaxDepth; ++i) deep += "<and>", close += "</and>";
  EXPECT_THROW(Build(deep + close), TMBQuestConditionError);
  std::string ok, okClose;
  for (int i = 0; i < kQuestConditionMaxDepth; ++i) ok += "<and>", okClose += "</and>";
  EXPECT_TRUE(Build(ok + okClose)->tree);
}

}  // namespace
}  // namespace tmb
