// A cat's hobby window: what an order brings is the table's, grown by the player's passive skills, and
// held to what 32 bits carry however far the skill table's rates grow it. The hobby's present names the
// cat it finds as it shows, none once the cat has gone.

#include "features/cat_activities/hobby_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/buffs.h"
#include "core/date_time.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/meta_data_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "tests/core/test_support.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"

namespace tmb {
namespace {

class HobbyWindow : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&tables.itemMetaData(), &tables.catHobbyMetaData()});
    cat_ = std::make_shared<TMBCatProperty>();
    cat_->cuid = 901;
    cat_->catId = 1;  // order 101: 10 cat experience, 50 money, 5 experience
    cat_->SetLevel(1);
    TMBGameContextBinder::instance()->catContainer()->AddCatProperty(cat_);
  }
  void TearDown() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WindowTest::TearDown();
  }
  TMBUIFSWindowCatHobby* Open() {
    engine::SceneObject* o = rt.CreateObject("CatHobby");
    o->SetActive(false);
    auto* w = o->AddComponent<TMBUIFSWindowCatHobby>();
    o->SetActive(true);
    w->SetCatCuid(cat_->cuid);
    return w;
  }
  std::shared_ptr<TMBCatProperty> cat_;
};

TEST_F(HobbyWindow, AnOrdersRewardGrownPastWhat32BitsCarryShowsTheMostTheyDo) {
  const struct {
    float moneyBonus;  // percent
    const char* money;
  } cases[] = {{0, "50"}, {100, "100"}, {1e30f, "2,147,483,647"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moneyBonus);
    TMBGlobalCatSkillContainer* skills = TMBGameContextBinder::instance()->catSkillContainer();
    skills->ClearPassiveSkill();
    if (c.moneyBonus != 0)
      skills->AddPassiveSkill(PASSIVE_ORDER_CAT_MONEY_PER, {PASSIVE_ORDER_CAT_MONEY_PER, 0, 1, c.moneyBonus});
    TMBUIFSWindowCatHobby* w = Open();
    EXPECT_EQ(w->RowText("Hobby101", "Money"), c.money);
    EXPECT_EQ(w->RowText("Hobby101", "Experience"), "5");
    w->object().Destroy();
  }
}

// The cat's experience boost counts only while it lasts by the server's clock; one that has run out
// neither grows the figure nor stays behind to grow a later one.
TEST_F(HobbyWindow, ACatExperienceBoostCountsOnlyUntilItEnds) {
  constexpr int32_t kBoost = 1000001;
  auto values = TMBSpecialItemBuffContainer::specialItemValue.Replace(
      [](int32_t id) -> std::optional<float> { return id == kBoost ? std::optional(50.0f) : std::nullopt; });
  constexpr double kNow = 1.7e9;
  testing::ScopedClock clock(kNow);
  TMBClock::SetDeltaToServerTime(3600);  // the server an hour ahead of the device
  const struct {
    const char* name;
    double expire;
    const char* shown;
  } cases[] = {{"lasting", kNow + 3600 + 60, "15"},
               {"ended this second", kNow + 3600, "10"},
               {"ended by the server, not by the device", kNow + 60, "10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cat_->buffContainer.RemoveBuffs([](const TMBSpecialItemBuffInfo&) { return true; });
    cat_->buffContainer.AddBuff({kBoost, TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER, c.expire});
    TMBUIFSWindowCatHobby* w = Open();
    EXPECT_EQ(w->RowText("Hobby101", "CatExperience"), c.shown);
    w->object().Destroy();
  }
}

TEST_F(HobbyWindow, ThePresentNamesTheCatFoundAsItShows) {
  TMBLocalization::SetTable({{"CatHobbyRewardDescription", "{0}: {1}"}});
  cat_->SetName("<b>나비</b>");
  const struct {
    const char* name;
    int64_t cuid;
    std::string shown;
  } cases[] = {{"held", 901, "<b>나비</b>: "}, {"gone while the window waited", 902, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::SceneObject* o = rt.CreateObject("CatHobbyReward");
    o->SetActive(false);
    auto* w = o->AddComponent<TMBUIWindowCatHobbyReward>();
    o->SetActive(true);
    w->Set({c.cuid, int32_t{2000001}}, nullptr);
    ASSERT_NE(w->description.get(), nullptr);
    const std::string shown = engine::ui::StripRichText(w->description->text());
    EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(shown.empty(), c.shown.empty()) << shown;
    o->Destroy();
  }
}

}  // namespace
}  // namespace tmb
