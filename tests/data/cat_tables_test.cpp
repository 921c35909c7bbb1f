/*
 * Checks the weighted draw and the cat tables built on it or beside it: free acts, hobby orders,
 * lines and motions. The table tests write small XML files through the TableFolder fixture, load a
 * fresh table from them, then compare its answers and the captured log. Several of them rest on
 * one rule: a bad row ends the reading of its file, and the rows before it stay. The last test
 * loads the sample data instead and checks that the names used by one table exist in another.
 */
#include "data/tables/cat_tables.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/random.h"
#include "table_test_util.h"

namespace tmb {
namespace {

using testing::TableFolder;
using TMBCat::ActType;
using TMBCat::LinesType;

TEST(WeightedDraw, WalksTheWeightsInOrder) {
  const std::vector<float> weights{1, 1, 2};
  auto weight = [](float w) { return w; };
  struct Case {
    float u;
    int index;
  };
  // The weights add up to 4, so u is scaled by 4 and walked through the ranges 0 to 1, 1 to 2 and
  // 2 to 4. 0.3 gives 1.2 and lands on index 1; 0.5 gives exactly 2.0, and a value on a border
  // goes to the next entry, index 2. 1.0 gives 4.0, which lies past the last range, and the draw
  // falls back to index 0 rather than the last entry.
  for (const Case& c :
       {Case{0.0f, 0}, Case{0.2f, 0}, Case{0.3f, 1}, Case{0.5f, 2}, Case{0.9f, 2}, Case{1.0f, 0}}) {
    SCOPED_TRACE(c.u);
    EXPECT_EQ(TMBWeightedDraw(weights, weight, c.u), c.index);
  }
  // An empty list is the case with no index to give, hence -1. Weights that are all zero still
  // answer with the first entry, so a caller gets -1 only when there is nothing to choose from.
  EXPECT_EQ(TMBWeightedDraw(std::vector<float>{}, weight, 0.5f), -1);
  EXPECT_EQ(TMBWeightedDraw(std::vector<float>{0, 0, 0}, weight, 0.7f), 0);
}

TEST(WeightedDraw, SeededSourceFollowsTheWeights) {
  engine::Random random(1234);
  const std::vector<float> weights{3, 1};
  int first = 0;
  for (int i = 0; i < 4000; ++i) {
    first += TMBWeightedDraw(
                 weights, [](float w) { return w; }, random.NextValue()) == 0;
  }
  // 3 in 4 expected; the seed fixes the outcome, the margin only guards against a biased walk.
  EXPECT_GT(first, 2850);
  EXPECT_LT(first, 3150);
}

class CatTables : public TableFolder {};

TEST_F(CatTables, FreeActsPerStateWithExclusions) {
  // The state named "State_Max" is the third row and comes before NoAct on purpose of the order:
  // what follows it must stay unread, while Normal and Lethargy are kept.
  Write("CatFreeActs.xml", R"(<FreeActs>
    <State type="Normal">
      <Act type="Stand" prob="1" time="3"><Motion name="idle_sit"/></Act>
      <Act type="Idle" time="5"><Motion name="idle_sit"/><Motion name="idle_lick"/></Act>
      <Act type="Play" prob="2"/>
    </State>
    <State type="Lethargy"><Act type="Stand" prob="0"/><Act type="Idle" prob="0"/></State>
    <State type="State_Max"><Act type="Stand"/></State>
    <State type="NoAct"><Act type="Stand"/></State>
  </FreeActs>)");
  TMBGlobalCatFreeActMetaData table;
  table.Load();
  ASSERT_EQ(table.Acts(TMBCatAIState::Normal).size(), 3u);
  const TMBCatFreeActData& idle = *table.Acts(TMBCatAIState::Normal)[1];
  EXPECT_FLOAT_EQ(idle.prob, 1);  // no "prob": weight 1
  EXPECT_EQ(idle.motions, (std::vector<std::string>{"idle_sit", "idle_lick"}));
  EXPECT_FLOAT_EQ(idle.Time(), 5);

  // Stand weighs 1, Idle 1 by default and Play 2, 4 in all: 0.3 reaches 1.2, inside Idle, and 0.9
  // reaches 3.6, inside Play.
  EXPECT_EQ(table.ChooseAct(TMBCatAIState::Normal, {}, 0.3f)->type, ActType::Idle);
  EXPECT_EQ(table.ChooseAct(TMBCatAIState::Normal, {}, 0.9f)->type, ActType::Play);
  // Excluded acts leave the draw before it starts, so with Stand gone Idle is the first entry and
  // u = 0 picks it. With every act excluded there is no act to return and the answer is null,
  // which callers have to expect.
  EXPECT_EQ(table.ChooseAct(TMBCatAIState::Normal, {ActType::Stand}, 0.0f)->type, ActType::Idle);
  EXPECT_EQ(table.ChooseAct(TMBCatAIState::Normal, {ActType::Stand, ActType::Idle, ActType::Play}, 0.5f),
            nullptr);
  EXPECT_EQ(table.ChooseAct(TMBCatAIState::Lethargy, {}, 0.5f)->type, ActType::Stand);  // all weights 0
  // "State_Max" stops the file: the states before it keep their acts.
  EXPECT_TRUE(table.Acts(TMBCatAIState::NoAct).empty());
  EXPECT_TRUE(log_.Contains("CatFreeActs.xml: row 3"));
  // Without an explicit u, ChooseAct takes its number from the table environment's random source.
  // Fixing that source at 0.3 must give the same act as passing 0.3 above.
  TMBTableEnv::SetRandomSource([] { return 0.3f; });
  EXPECT_EQ(table.ChooseAct(TMBCatAIState::Normal, {})->type, ActType::Idle);
}

TEST_F(CatTables, HobbyOrdersAndTheirDuplicates) {
  // Rows 101 and 102 share appliance 3000001 and level 1, which is allowed: the lookup by
  // appliance and level answers with the earlier row. Only a repeated id, as in the fourth row, is
  // refused.
  WriteRows("CatOrderTable.xml", R"(
    <Element id="101" level="1" appliance="3000001" cooltime="300.5" motion="hobby_tower"/>
    <Element id="102" level="1" appliance="3000001" name="second"/>
    <Element id="103" level="2" appliance="3000001"/>
    <Element id="101" level="9" appliance="3000009"/>
    <Element id="104" level="1" appliance="3000002"/>)");
  TMBGlobalCatHobbyMetaData table;
  table.Load();
  EXPECT_EQ(table.GetOrderData(3000001, 1)->id, 101);
  EXPECT_EQ(table.GetOrderData(3000001, 2)->id, 103);
  EXPECT_FLOAT_EQ(table.GetOrderData(101)->coolTime, 300.5f);
  EXPECT_FALSE(table.GetOrderData(101)->name.has_value());
  EXPECT_EQ(table.GetOrderData(101)->level, 1);  // the first row keeps the id
  // The repeated row was appended before its key was refused; nothing after it is read.
  EXPECT_EQ(table.OrderDatas().size(), 4u);
  EXPECT_EQ(table.GetOrderData(104), nullptr);
  // Rows 101, 102 and 103 match the filter. The refused fourth row is in the list too, but it
  // carries appliance 3000009 and so does not count here.
  EXPECT_EQ(table.GetOrderDatas([](const TMBCatOrderMetaData& o) { return o.applianceId == 3000001; }).size(),
            3u);
}

TEST_F(CatTables, LinesAndWeightsLoadFromTwoFilesIndependently) {
  // The second row's ID is no number. The error stays within this file: the probabilities below
  // come from CatLinesProb.xml and load all the same.
  Write("CatLines.xml",
        "<Table><Element ID=\"1\" hello=\"안녕\" sleep_01=\"zzz\"/><Element ID=\"x\"/></Table>");
  // A row without a type, such as "hello", is filed under Normal. The unknown type "Dance" comes
  // last, so the three rows before it are kept.
  WriteRows("CatLinesProb.xml",
            R"(<Element name="hello" prob="3"/><Element name="makeup" type="Makeup" prob="1"/>
    <Element name="sleep_01" type="Sleep" prob="2"/><Element name="bad" type="Dance"/>)");
  TMBGlobalCatLinesMetaData table;
  table.Load();
  EXPECT_EQ(table.GetLines(1, "hello"), "안녕");
  EXPECT_EQ(table.GetLines(1, "ID"), "");  // "ID" is the key, not a line
  EXPECT_EQ(table.GetLines(1, "missing"), "");
  EXPECT_EQ(table.GetLines(2, "hello"), "");
  EXPECT_EQ(table.GetLinesData(1)->LinesCount(), 2u);
  ASSERT_EQ(table.GetLinesProbData(LinesType::Makeup).size(), 1u);
  EXPECT_EQ(table.GetLinesProbData(LinesType::Makeup)[0]->name, "makeup");
  EXPECT_EQ(table.GetLinesProbData(LinesType::Normal).size(), 1u);
  EXPECT_EQ(table.GetLinesProbData(LinesType::Sleep).size(), 1u);
}

// A line name twice in a row refuses the row, whether the row is the walk's first, follows rows of
// another shape or repeats a shape that was refused; rows of a shape already taken all load.
TEST_F(CatTables, LinesRefuseANameTwiceInARow) {
  struct Case {
    const char* what;
    const char* rows;
    size_t kept;
  };
  // The last field is the number of rows that survive. A refused row also ends the file: in the
  // first case row 2 is valid but is not loaded, and in the last case row 4 is lost although its
  // shape was taken twice before.
  const Case cases[] = {
      {"the first row", R"(<Element ID="1" hello="a" hello="b"/><Element ID="2" hello="c"/>)", 0},
      {"after a row of another shape",
       R"(<Element ID="1" hello="a" sleep_01="z"/><Element ID="2" hello="b" hello="c"/>)", 1},
      {"after rows of its shape that were taken",
       R"(<Element ID="1" hello="a" sleep_01="z"/><Element ID="2" hello="b" sleep_01="y"/>
          <Element ID="3" hello="c" hello="x"/>)",
       2},
      {"in another order", R"(<Element hello="a" ID="1" hello="b"/>)", 0},
      {"a shape taken, then the same names twice",
       R"(<Element ID="1" a="1" b="2"/><Element ID="2" a="3" b="4"/><Element ID="3" a="5" a="6"/>
          <Element ID="4" a="7" b="8"/>)",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("CatLines.xml", std::string("<Table>") + c.rows + "</Table>");
    // A new capture for each pass keeps the "duplicate line" message of an earlier case from
    // satisfying the check of a later one.
    engine::ScopedLogCapture log;
    TMBGlobalCatLinesMetaData table;
    table.Load();
    EXPECT_EQ(table.LinesDatas().size(), c.kept);
    EXPECT_TRUE(log.Contains("duplicate line"));
  }
  // Rows of one shape after the first keep each its own lines.
  Write("CatLines.xml",
        R"(<Table><Element ID="1" hello="a" sleep_01="z"/><Element ID="2" hello="b" sleep_01="y"/>
    <Element ID="3" sleep_01="x" hello="c"/></Table>)");
  engine::ScopedLogCapture log;
  TMBGlobalCatLinesMetaData table;
  table.Load();
  ASSERT_EQ(table.LinesDatas().size(), 3u);
  EXPECT_EQ(log.Count(engine::LogLevel::kError), 0u);
  // Row 3 names the same columns in the opposite order, so these checks fail if a value is taken
  // by the place it had in an earlier row instead of by its name.
  EXPECT_EQ(table.GetLines(2, "hello"), "b");
  EXPECT_EQ(table.GetLines(2, "sleep_01"), "y");
  EXPECT_EQ(table.GetLines(3, "hello"), "c");
  EXPECT_EQ(table.GetLinesData(3)->LinesCount(), 2u);
}

TEST_F(CatTables, MotionsWithTheirParts) {
  // Motion "a" mixes complete parts with ones that must do no harm: a Sound without a path and an
  // unknown element. The empty grade in "c" is an error, unlike those, and it comes before "d" to
  // show where reading ends.
  Write("CatMotions.xml", R"(<Motions>
    <Motion name="a">
      <InAnim name="a_in"><propsAnim id="p" name="p_in"/></InAnim>
      <Anim name="a1" prob="3"/><Anim name="a2"/>
      <Sound path="s1"/><Sound/>
      <Props id="p" prefab="Props/p" target="RightHand" grade="2"/>
      <Effect name="fx" delayTime="0.5" target="Head" layer="FX"/>
      <Lines type="Sleep" time="1.5"/>
      <Unknown/>
    </Motion>
    <Motion><Anim name="unnamed"/></Motion>
    <Motion name="b"><Anim name="b1"/></Motion>
    <Motion name="c"><Props grade=""/></Motion>
    <Motion name="d"><Anim name="d1"/></Motion>
  </Motions>)");
  TMBGlobalCatMotionMetaData table;
  table.Load();
  const TMBCatMotionData* a = table.GetData("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->inAnim.Active());
  EXPECT_FALSE(a->outAnim.Active());
  ASSERT_EQ(a->inAnim.propsAnims.size(), 1u);
  EXPECT_EQ(a->inAnim.propsAnims[0].animName, "p_in");
  EXPECT_EQ(a->soundPath, "s1");  // a "Sound" without "path" changes nothing
  EXPECT_EQ(a->propsList.at(0).target, TMBCatViewAttach::RightHand);
  EXPECT_EQ(a->propsList.at(0).grade, 2);
  EXPECT_FLOAT_EQ(a->effects.at(0).delayTime, 0.5f);
  EXPECT_EQ(a->linesType, LinesType::Sleep);
  // The weights are 3 and, by default, 1. 0.5 reaches 2 and stays in "a1", 0.8 reaches 3.2 and
  // falls in "a2", and 1.0 passes the end and falls back to the first animation.
  EXPECT_EQ(a->GetAnimDataByProb(0.5f)->animName, "a1");
  EXPECT_EQ(a->GetAnimDataByProb(0.8f)->animName, "a2");
  EXPECT_EQ(a->GetAnimDataByProb(1.0f)->animName, "a1");
  EXPECT_FLOAT_EQ(a->anims[1].prob, 1);
  EXPECT_EQ(table.GetData(""), nullptr);  // the unnamed motion is stored but never answered
  ASSERT_NE(table.GetData("b"), nullptr);
  // A motion without a Lines element keeps Type_Max, which here means that no line type was given.
  EXPECT_EQ(table.GetData("b")->linesType, LinesType::Type_Max);
  EXPECT_EQ(table.GetData("c"), nullptr);  // bad grade stops the file
  EXPECT_EQ(table.GetData("d"), nullptr);
  // The three are "a", the unnamed motion and "b"; neither the refused "c" nor "d" is counted.
  EXPECT_EQ(table.Count(), 3u);
  TMBCatMotionData empty;
  EXPECT_EQ(empty.GetAnimDataByProb(0.5f), nullptr);
}

TEST_F(CatTables, SampleSetIsConsistent) {
  UseSampleData();
  TMBGlobalCatMotionMetaData motions;
  TMBGlobalCatHobbyMetaData orders;
  TMBGlobalCatFreeActMetaData acts;
  TMBGlobalCatLinesMetaData lines;
  motions.Load();
  orders.Load();
  acts.Load();
  lines.Load();
  EXPECT_EQ(log_.Count(engine::LogLevel::kError), 0u);
  ASSERT_FALSE(orders.OrderDatas().empty());
  for (const auto& order : orders.OrderDatas())
    EXPECT_NE(motions.GetData(order->motionName), nullptr) << order->id;
  // State_Max is the bound of the states and not a state itself, so the loop stops before it.
  // Every state below it needs at least one act.
  for (int state = 0; state < TMBCatAIState::State_Max; ++state) {
    ASSERT_FALSE(acts.Acts(state).empty());
    for (const auto& act : acts.Acts(state))
      for (const auto& m : act->motions) EXPECT_NE(motions.GetData(m), nullptr) << m;
  }
  EXPECT_FALSE(lines.GetLines(1, "hello").empty());
}

}  // namespace
}  // namespace tmb
