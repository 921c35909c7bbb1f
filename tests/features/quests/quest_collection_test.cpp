// The quest file: what each element gives, a quest that cannot be read failing alone, kinds by id
// range, and the sample data set's file reading whole.

#include "features/quests/quest_collection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/paths.h"

namespace tmb {
namespace {

// Wraps the given elements in a Quests root, so a test writes only what it is about. What fails to
// read is found in LoadErrors() afterwards, not in a result of this call.
TMBQuestDefinitions Read(const std::string& quests) {
  TMBQuestDefinitions d;
  d.Parse("<Quests>" + quests + "</Quests>");
  return d;
}

TEST(QuestDefinitions, AQuestThatCannotBeReadFailsAloneAndIsNamed) {
  // Six broken quests and one repeated id stand between two that read well; 2000007 comes last, so
  // its presence proves the parse went on past every failure.
  const auto d = Read(R"(
    <quest id="2000001" title="first"/>
    <quest id="2000002" title="bad"><triggers auto="true"><condition><ge arg1="Money" arg2="x"/></condition></triggers></quest>
    <quest id="2000003" title="no auto"><triggers><condition><true arg1="A"/></condition></triggers></quest>
    <quest id="2000004" title="empty condition"><complete><condition/></complete></quest>
    <quest id="2000005" title="focus"><components><component focus="1,2"/></components></quest>
    <quest id="2000006" title="weight" pick_weight=""/>
    <quest title="no id"/>
    <quest id="2000001" title="again"/>
    <quest id="2000007" title="last"/>)");
  std::vector<int32_t> ids;
  for (const auto& [id, q] : d.Quests()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int32_t>{2000001, 2000007}));
  // The title tells which definition of 2000001 was kept: the first, not the one titled "again".
  EXPECT_EQ(d.Get(2000001)->Title(), "first");
  // One fragment for each error, in the order the quests are written, since they are matched by
  // index below. The wording around a fragment may change, but the order may not.
  const std::vector<std::string> says = {"quest 2000002, trigger, at ge",
                                         "quest 2000003, triggers: \"auto\" is missing",
                                         "quest 2000004, completion",
                                         "quest 2000005, component 1: \"focus\"",
                                         "quest 2000006: \"pick_weight\"",
                                         "a quest: \"id\" is missing",
                                         "quest 2000001: the id is defined twice"};
  // A shorter list must end the test here, because the loop indexes LoadErrors() by the size of
  // says.
  ASSERT_EQ(d.LoadErrors().size(), says.size());
  for (size_t i = 0; i < says.size(); ++i)
    EXPECT_NE(d.LoadErrors()[i].find(says[i]), std::string::npos) << d.LoadErrors()[i];
}

TEST(QuestDefinitions, AQuestElementGivesItsFields) {
  const auto d = Read(R"(
    <quest id="2000010" title="t" category="Food" finishnow_cash="" related_questid="7" completed="true"
           auto_complete="true" code="WA_Sell" pick_weight="3" notification_icon="fox">
      <views>
        <view enabled="true" portrait_id="cat_1001" type="intro"><description>  hello <b>there</b> </description></view>
        <view portrait_id="s_otter00" type="talk"/>
      </views>
      <views><view portrait_id="cat" type="intro"/></views>
      <triggers auto="true"><condition><true arg1="@NotKept"/></condition></triggers>
      <components>
        <component icon="i" finishnow_cash="4" pre_event="A|B#1" focus="1.5,2,3" title="s">
          <completes><condition><and><ge arg1="@A" arg2="2"/><ge arg1="@B"/></and></condition></completes>
          <shortcut code="InventoryOrObj" arg2="5"/>
          <description>step</description>
        </component>
        <component focus="-1,-1,-1"><shortcut code="InventoryOrInteriorObj" arg1="1" arg2="2"/></component>
      </components>
      <rewards><reward_gamemoney value="10"/></rewards>
      <rewards><reward_item value="2001"/><description>well done</description><reward_exp value="5"/></rewards>
    </quest>)");
  ASSERT_TRUE(d.LoadErrors().empty()) << d.LoadErrors().front();
  const TMBQuestItem* q = d.Get(2000010);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Category(), TMBQuestItem::Categories::None);  // names are exact
  // An empty finishnow_cash reads as 0 and the quest stays, unlike the empty pick_weight that
  // refuses quest 2000006 above.
  EXPECT_EQ(q->FinishNowCash(), 0);
  EXPECT_EQ(q->RelatedQuestId(), 7);
  EXPECT_TRUE(q->Completed());
  EXPECT_TRUE(q->AutoComplete());
  EXPECT_TRUE(q->AutoTrigger());
  EXPECT_EQ(q->Code(), "WA_Sell");
  EXPECT_EQ(q->PickWeight(), 3);
  EXPECT_EQ(q->NotificationIcon(), TMBQuestItem::NotificationIconTypes::Fox);
  // Introductions gather across both views blocks in document order, cat_1001 and then cat; the
  // talk view goes to Views() instead. A second views block therefore adds, where a second rewards
  // block replaces.
  ASSERT_EQ(q->IntroViews().size(), 2u);
  EXPECT_EQ(q->IntroViews()[0].Portrait(), TMBNpcProperty::Cat);
  // The digits after "cat_" give the id; a bare "cat" has the same portrait type and id 0.
  EXPECT_EQ(q->IntroViews()[0].CatId(), 1001);
  EXPECT_EQ(*q->IntroViews()[0].Description(), "hello there");
  EXPECT_EQ(q->IntroViews()[1].CatId(), 0);
  EXPECT_TRUE(q->IsCatAssigned());
  EXPECT_EQ(q->CatHobby(), 1001);
  ASSERT_EQ(q->Views().size(), 1u);
  EXPECT_EQ(q->Views()[0].Portrait(), TMBNpcProperty::SOtter00);
  ASSERT_EQ(q->Components().size(), 2u);
  const TMBQuestComponent& c = *q->Components()[0];
  EXPECT_EQ(c.FinishNowCash(), 4);
  EXPECT_EQ(*c.PreEvent(), "A|B#1");
  EXPECT_TRUE(c.IsFocus());
  EXPECT_EQ(c.Focus()[0], 1.5f);
  EXPECT_EQ(*c.Title(), "s");
  EXPECT_EQ(*c.Description(), "step");
  // The trigger's local variable belongs to no step.
  EXPECT_EQ(c.LocalVariables(), (std::vector<TMBQuestLocalVariable>{{"@A", 2}, {"@B", 0}}));
  ASSERT_NE(c.ShortCut(), nullptr);
  // A shortcut's code does not follow the enum's spelling: "InventoryOrObj" gives None, and it is
  // "InventoryOrInteriorObj", on the second step, that gives Types::InventoryOrObj.
  EXPECT_EQ(c.ShortCut()->Type(), TMBShortCut::Types::None);
  // Only arg2 is written, yet its value comes first in the list: an absent argument leaves no
  // empty slot.
  EXPECT_EQ(c.ShortCut()->Args(), (std::vector<std::string>{"5"}));
  // Three times -1 reads as no focus, whereas the two numbers of quest 2000005 above are refused.
  EXPECT_FALSE(q->Components()[1]->IsFocus());
  EXPECT_EQ(q->Components()[1]->ShortCut()->Type(), TMBShortCut::Types::InventoryOrObj);
  // The later rewards replace the earlier whole; a description without a portrait is Popoki's.
  ASSERT_NE(q->Reward(), nullptr);
  // The item and the experience: the description is not counted as an element, and the 10 of money
  // went with the earlier block.
  EXPECT_EQ(q->Reward()->Elements().size(), 2u);
  EXPECT_EQ(q->Reward()->Portrait(), TMBNpcProperty::Popoki00);
  EXPECT_EQ(q->Reward()->GetFirstItemId(), 2001);
}

TEST(QuestDefinitions, PortraitNamesAndKindsByIdRange) {
  using T = TMBNpcProperty;
  // cathy gives Cat although no underscore or number follows the first three letters, while ca is
  // too short. The s_ prefix picks a different type, so it must not be ignored.
  const std::pair<const char*, T::Types> portraits[] = {{"s_otter00", T::SOtter00},
                                                        {"otter00", T::Otter00},
                                                        {"llama00", T::Llama00},
                                                        {"s_llama00", T::SLlama00},
                                                        {"cat_7", T::Cat},
                                                        {"cathy", T::Cat},
                                                        {"ca", T::None},
                                                        {"redranger", T::RedRanger}};
  for (const auto& [name, type] : portraits)
    EXPECT_EQ(TMBQuestCollection::_GetPortraitType(name), type) << name;
  using K = TMBQuestCollection::Types;
  // The ids sit near the edges of the ranges. GetCat still holds at 1999998, but 1999999 is
  // already Normal; 5999999 and 6999999 still belong to their achievement kinds, and 7000000 is
  // Normal again.
  const std::pair<int32_t, K> kinds[] = {{1999998, K::GetCat},
                                         {1999999, K::Normal},
                                         {2000000, K::Normal},
                                         {3000000, K::Tutorial},
                                         {4000000, K::Daily},
                                         {5999999, K::Achievement},
                                         {6999999, K::WeeklyAchievement},
                                         {7000000, K::Normal},
                                         {-1, K::Normal}};
  for (const auto& [id, kind] : kinds) EXPECT_EQ(TMBQuestCollection::Type(id), kind) << id;
}

TEST(QuestDefinitions, WeeklySettingsGiveTheirPicksInOrder) {
  const auto d = Read(R"(<weekly_achievement_info><triggers><condition><true arg1="A"/></condition></triggers>
      <picks><pick category="food" value="3"/><pick category="cat" value="2"/><pick value="1"/></picks>
    </weekly_achievement_info>)");
  ASSERT_TRUE(d.WeeklyInfo());
  using C = TMBQuestItem::Categories;
  // Vector equality fixes the order too: the picks come as written, and the one without a category
  // is kept under None.
  EXPECT_EQ(d.WeeklyInfo()->PickCounts(),
            (std::vector<std::pair<C, int32_t>>{{C::Food, 3}, {C::Cat, 2}, {C::None, 1}}));
  EXPECT_NE(d.WeeklyInfo()->TriggerCondition(), nullptr);
  const auto twice = Read(
      R"(<weekly_achievement_info><picks><pick category="cat" value="1"/><pick category="cat" value="2"/></picks></weekly_achievement_info>)");
  EXPECT_EQ(twice.LoadErrors().size(), 1u);
}

TEST(QuestDefinitions, TheSampleQuestFileReadsWhole) {
  std::ifstream in(TMB_SOURCE_DIR "/tools/sample_data/Quest.xml", std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TMBQuestDefinitions d;
  d.Parse(text);
  EXPECT_TRUE(d.LoadErrors().empty()) << (d.LoadErrors().empty() ? "" : d.LoadErrors().front());
  // Every kind and every form of condition the language has.
  std::set<TMBQuestCollection::Types> kinds;
  std::set<TMBQuestConditionElement::Operator> ops;
  std::set<TMBQuestCondition::Operator> inner;
  // A lambda cannot name itself, so it receives itself as self. Null ends the walk, so a quest or
  // step without a condition may be passed in.
  auto walk = [&](auto&& self, const TMBQuestCondition* c) -> void {
    if (!c) return;
    // Leaves and inner nodes have separate operator enums, so each sort of node fills its own set.
    if (c->IsLeaf()) {
      ops.insert(c->Element()->Op());
      return;
    }
    inner.insert(c->Op());
    for (const auto& item : c->Items()) self(self, item.get());
  };
  for (const auto& [id, q] : d.Quests()) {
    kinds.insert(TMBQuestCollection::Type(id));
    walk(walk, q->TriggerCondition());
    for (const auto& c : q->Components()) walk(walk, c->Condition());
  }
  ASSERT_TRUE(d.WeeklyInfo());
  walk(walk, d.WeeklyInfo()->TriggerCondition());
  // The counts are exact: the sample must keep a quest of each of the six kinds, ten leaf
  // operators and both inner ones, and removing the last use of one fails here.
  EXPECT_EQ(kinds.size(), 6u);
  EXPECT_EQ(ops.size(), 10u);
  EXPECT_EQ(inner.size(), 2u);
  ASSERT_TRUE(d.WeeklyInfo());
}

}  // namespace
}  // namespace tmb
