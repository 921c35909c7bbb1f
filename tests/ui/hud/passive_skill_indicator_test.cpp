// The bonus indicator and its tooltip: the icons one per buff and per cat kind (on the overlay, and in
// the image slots of a window's canvas), the rows with their summed values and heights, and the
// cat-skill controller opening and closing the one tooltip.

#include "ui/hud/passive_skill_indicator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/atlas_container.h"
#include "data/state/cat_containers.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "hud_fixture.h"
#include "tests/paths.h"
#include "tests/support/tables.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/native_atlas.h"
#include "world/cats/cat_skill.h"
#include "world/house/factory.h"

namespace tmb::hud_test {
namespace {

// Each test fills the cat and skill containers through Own, builds the widget under root_, and
// then reads back what the widget shows. What SetUp puts in place globally (seams, atlas reader,
// resource root) outlives a test object, so TearDown has to undo it.
class PassiveSkillWidgetsTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.itemMetaData(), &t.passiveSkillMetaData()});
    InstallPassiveSkillWidgets();
    // The icons come from the project's own atlas catalogue, as the start-up reads it.
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
    // The snapshot comes before the Fill below, so it holds the atlas seams as they were and not
    // the reader this fixture puts in.
    savedAtlasSeams_.emplace("TMBGlobalAtlasContainer.");
    TMBGlobalAtlasContainer::readResourceIcons.Fill(
        [](const std::string& name) { return TMBNativeAtlas::ReadResourceIcons(name); });
    cats_ = TMBGameContextBinder::instance()->catContainer();
    skills_ = TMBGameContextBinder::instance()->catSkillContainer();
  }
  // The seams go first, the snapshot is dropped while the base fixture still stands, and the
  // resource root is emptied last, after HudTest has torn down its scene.
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBGlobalFactory.");
    TMBSeamRegistry::Clear("TMBControllerCatSkill.");
    savedAtlasSeams_.reset();
    HudTest::TearDown();
    engine::Resources::SetRoot({});
  }
  // A cat of the kind with a skill of `type` at its level.
  void Own(int64_t cuid, int32_t catId, PassiveType type, int32_t level, float value) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = cuid;
    p->catId = catId;
    p->SetLevel(level);
    cats_->AddCatProperty(p);
    // The cuid is what ties the skill to the property added above, and through it to the cat's
    // kind. Give each cat its own cuid: two cats of one kind then stay two skills that share an
    // icon. The value counts once per level, so value 5 at level 2 adds 10.
    skills_->AddPassiveSkill(type, {type, cuid, level, value});
  }
  // Every call builds another tooltip under root_, so a test keeps the pointer from one call and
  // reuses it.
  TMBUICatPassiveSkillTooltip* Tooltip() {
    return TMBUICatPassiveSkillTooltip::Build(Under(root_, "Tooltip", {0, 0, 0}));
  }
  // Keeps the order of tooltipItems, so the index in the result is the row's place from the top.
  // The pointers are borrowed from the tooltip and mean nothing once it is gone.
  static std::vector<TMBUICatPassveSkillTooltipItem*> Filled(TMBUICatPassiveSkillTooltip* t) {
    std::vector<TMBUICatPassveSkillTooltipItem*> out;
    for (auto& r : t->tooltipItems)
      if (r->isSetInfo) out.push_back(r.get());
    return out;
  }
  TMBGlobalCatContainer* cats_ = nullptr;
  TMBGlobalCatSkillContainer* skills_ = nullptr;
  // An optional, so that the snapshot can be made in SetUp and dropped at a chosen point of
  // TearDown, not when the fixture object is destroyed.
  std::optional<TMBSeamSnapshot> savedAtlasSeams_;
};

TEST_F(PassiveSkillWidgetsTest, TheIndicatorGivesOneIconPerBuffAndPerCatKindUpToTen) {
  // Two cats of kind 1 share one icon; kinds 2 and 3 give one each.
  Own(11, 1, PASSIVE_FARM_COMPLETE_PROB_PER, 2, 5);
  Own(12, 1, PASSIVE_FARM_COMPLETE_PROB_PER, 1, 5);
  Own(13, 2, PASSIVE_FARM_COMPLETE_PROB_PER, 1, 5);
  // Kind 3 holds only the gem skill, so cat_icon_03 may appear only in the case that asks for
  // PASSIVE_GEM_DAILY as well.
  Own(14, 3, PASSIVE_GEM_DAILY, 1, 2);
  TMBUICatPassiveSkillIndicator* indicator =
      TMBUICatPassiveSkillIndicator::Build(Under(root_, "Indicator", {0, 0, 0}));
  ASSERT_NE(indicator, nullptr);
  ASSERT_EQ(indicator->icons.size(), 10u);
  struct Case {
    const char* name;
    int buffs;
    std::vector<PassiveType> types;
    std::vector<std::string> icons;
  } const cases[] = {
      {"one per kind", 0, {PASSIVE_FARM_COMPLETE_PROB_PER}, {"cat_icon_01", "cat_icon_02"}},
      {"buffs first",
       2,
       {PASSIVE_FARM_COMPLETE_PROB_PER, PASSIVE_GEM_DAILY},
       {"Icon_CatCan", "Icon_MagicGear", "cat_icon_01", "cat_icon_02", "cat_icon_03"}},
      {"eleven bonuses, ten icons",
       9,
       {PASSIVE_FARM_COMPLETE_PROB_PER},
       {"Icon_CatCan", "Icon_MagicGear", "Icon_CatCan", "Icon_MagicGear", "Icon_CatCan", "Icon_MagicGear",
        "Icon_CatCan", "Icon_MagicGear", "Icon_CatCan", "cat_icon_01"}},
      {"a type nobody has", 0, {PASSIVE_MAX_HEART}, {}},
  };
  // One indicator serves all the cases in turn, so each Set must also take away what the case
  // before left: the last case has to go from ten icons to none.
  for (const Case& c : cases) {
    std::vector<TMBSpecialItemBuffInfo> buffs;
    for (int i = 0; i < c.buffs; ++i) {
      TMBSpecialItemBuffInfo b;
      // Even places get the can and odd ones the gear. Nine buffs are thus five cans and four
      // gears; with the two cat kinds that makes eleven, and cat_icon_02 is the one left out.
      b.itemId = i % 2 ? 11000002 : 11000001;
      b.type = i % 2 ? 11 : 1;
      buffs.push_back(b);
    }
    indicator->Set(&buffs, &c.types, nullptr);
    Frame();
    std::vector<std::string> shown;
    // A hidden icon's sprite name is not compared, so leftovers there do not matter; the order of
    // the icons does.
    for (auto& icon : indicator->icons)
      if (icon->object().active_self()) shown.push_back(icon->spriteName);
    EXPECT_EQ(shown, c.icons) << c.name;
  }
}

TEST_F(PassiveSkillWidgetsTest, ATooltipRowSumsItsSkillsAndGrowsWithIconsAndAnExtraLine) {
  Own(21, 1, PASSIVE_FARM_COMPLETE_PROB_PER, 2, 5);
  Own(22, 1, PASSIVE_FARM_COMPLETE_PROB_PER, 1, 5);
  // Five cats of kinds 2 to 6, one more than fits on a line of four icons, to force the second
  // line.
  for (int i = 0; i < 5; ++i) Own(30 + i, 2 + i, PASSIVE_DECO_POINT, 1, 3);
  TMBUICatPassiveSkillTooltip* tip = Tooltip();
  ASSERT_NE(tip, nullptr);
  // The same row is set three times below. The last Set checks that the taller layout is undone
  // and does not build up.
  TMBUICatPassveSkillTooltipItem& row = *tip->tooltipItems.front();
  // Read before the first Set, as the base from which both the shift down and the return are
  // measured.
  const float descY = row.descLabel->transform().local_position().y;

  // Two cats of one kind: one icon, both values summed (5 x 2 + 5 x 1).
  row.Set(PASSIVE_FARM_COMPLETE_PROB_PER, "");
  EXPECT_NE(row.descLabel->text.find("+15"), std::string::npos) << row.descLabel->text;
  EXPECT_EQ(row.Height(), 164);
  int icons = 0;
  for (auto& s : row.sprites) icons += s->object().active_self() ? 1 : 0;
  EXPECT_EQ(icons, 1);
  EXPECT_EQ(row.sprites.front()->transform().local_position().x, 0) << "one icon sits in the middle";

  // Five kinds: a second line of icons, 60 taller, the texts 60 lower; an extra line adds 49.
  row.Set(PASSIVE_DECO_POINT, "하나 더");
  // 273 in all: 164 for a row with one line of icons, 60 for the second line and 49 for the extra
  // text.
  EXPECT_EQ(row.Height(), 164 + 60 + 49);
  EXPECT_FLOAT_EQ(row.descLabel->transform().local_position().y, descY - 60);
  EXPECT_TRUE(row.additionalDescLabel->object().active_self());
  std::vector<float> xs;
  for (auto& s : row.sprites)
    if (s->object().active_self()) xs.push_back(s->transform().local_position().x);
  // The first four icons run from right to left, 40 apart and centred on 0. The fifth is alone on
  // its line and so sits at 0.
  EXPECT_EQ(xs, (std::vector<float>{60, 20, -20, -60, 0}));

  // Back to one line: the texts return.
  row.Set(PASSIVE_FARM_COMPLETE_PROB_PER, "");
  EXPECT_FLOAT_EQ(row.descLabel->transform().local_position().y, descY);
}

TEST_F(PassiveSkillWidgetsTest, TheTooltipFillsRowsForHeldSkillsOnlyAndStacksThem) {
  Own(41, 1, PASSIVE_FARM_COMPLETE_PROB_PER, 1, 5);
  Own(42, 2, PASSIVE_GEM_DAILY, 1, 2);
  TMBUICatPassiveSkillTooltip* tip = Tooltip();
  TMBSpecialItemBuffInfo gear;
  gear.itemId = 11000002;
  gear.type = 11;
  gear.expireTime = 1e12;
  // Show is given pointers to pointers here, so gear and the vectors are locals that stay alive
  // through the call and the checks after it.
  std::vector<TMBSpecialItemBuffInfo*> buffs{&gear};
  // The type nobody holds takes its extra line with it.
  const std::vector<PassiveType> types{PASSIVE_MAX_HEART, PASSIVE_FARM_COMPLETE_PROB_PER, PASSIVE_GEM_DAILY};
  const std::vector<std::string> lines{"없는 줄", "", "선물"};
  tip->Show(&buffs, &types, &lines);
  const auto rows = Filled(tip);
  // The buff's row comes first, then the two held types in the order asked; the type without a
  // holder leaves no gap.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->sprites.front()->spriteName, "Icon_MagicGear");
  EXPECT_TRUE(rows[0]->remainTimeLabel->object().active_self());
  EXPECT_FALSE(rows[1]->additionalDescLabel->object().active_self());
  EXPECT_EQ(rows[2]->additionalDescLabel->text, "선물");
  // Rows stack by their heights, a separator above each but the first.
  EXPECT_FLOAT_EQ(rows[0]->transform().local_position().y, -55);
  EXPECT_FLOAT_EQ(rows[1]->transform().local_position().y, -164 - 55);
  // Only the heights of the rows above count: 164 + 164 + 55 gives -383. This row's own extra line
  // shows up in the background height alone.
  EXPECT_FLOAT_EQ(rows[2]->transform().local_position().y, -2 * 164 - 55);
  EXPECT_TRUE(tip->seperators[0]->object().active_self());
  EXPECT_TRUE(tip->seperators[1]->object().active_self());
  EXPECT_FALSE(tip->seperators[2]->object().active_self());
  // 561: three rows of 164, the 49 of the one extra line, and the 20 that remain even when there
  // are no rows, as the empty Show below confirms.
  EXPECT_FLOAT_EQ(tip->BackgroundHeight(), 3 * 164 + 49 + 20);
  EXPECT_TRUE(tip->object().active_self());

  // Null lists count as empty ones, and the rows filled by the Show before must be given up.
  tip->Show(nullptr, nullptr, nullptr);
  EXPECT_TRUE(Filled(tip).empty());
  EXPECT_FLOAT_EQ(tip->BackgroundHeight(), 20);
}

TEST_F(PassiveSkillWidgetsTest, TheControllerTogglesTheTooltipPerWindowAndClosesItWithItsWindow) {
  Own(51, 1, PASSIVE_FARM_COMPLETE_PROB_PER, 1, 5);
  engine::SceneObject* first = Under(root_, "FirstWindow", {0, 0, 0});
  engine::SceneObject* second = Under(root_, "SecondWindow", {0, 0, 0});
  engine::SceneObject* shownWindow = first;
  // The lambda captures shownWindow by reference, so assigning that variable later changes the
  // active window without touching the seam again.
  auto shown = TMBKilnUINavigation::activeModalWindow.Replace([&] { return shownWindow; });
  auto* controller = Under(root_, "Controllers", {0, 0, 0})->AddComponent<TMBControllerCatSkill>();
  Frame();
  ASSERT_NE(controller->Tooltip(), nullptr);
  EXPECT_FALSE(controller->TooltipShown());
  const std::vector<int32_t> types{PASSIVE_FARM_COMPLETE_PROB_PER};
  // Sends no buffs and no extra lines, only the one type; the position is what tells one request
  // from another in the checks.
  auto ask = [&](engine::Vector3 at) { router_->evt_CatPassiveSkillTooltipShow.Fire(at, {}, types, {}); };

  ask({1, 2, 0});
  EXPECT_TRUE(controller->TooltipShown());
  EXPECT_FLOAT_EQ(controller->Tooltip()->transform().position().x, 1);
  ask({1, 2, 0});
  EXPECT_FALSE(controller->TooltipShown()) << "a second touch in the same window closes it";

  // Opened again for the first window, so that the next request meets a tooltip that is already
  // up. From the second window it must move it and not toggle it off.
  ask({1, 2, 0});
  shownWindow = second;
  ask({3, 4, 0});
  EXPECT_TRUE(controller->TooltipShown()) << "another window's request moves it";
  EXPECT_FLOAT_EQ(controller->Tooltip()->transform().position().x, 3);

  // shownWindow still names this window, so it is the window going inactive that closes the
  // tooltip, not a change of active window. The check comes after a frame has run.
  second->SetActive(false);
  Frame();
  EXPECT_FALSE(controller->TooltipShown()) << "its window went away";
}

// On a window's canvas, as the concert reward window's template places it, the indicator takes the
// slot template's ten image slots and shows a sprite in one slot per icon; the frame's header names its
// skills by message; a touch on a slot asks for the tooltip.
TEST_F(PassiveSkillWidgetsTest, OnACanvasTheIconsFillImageSlotsAndASlotAsksForTheTooltip) {
  Own(61, 1, PASSIVE_FARM_COMPLETE_PROB_PER, 1, 5);
  Own(62, 2, PASSIVE_FARM_COMPLETE_PROB_PER, 1, 5);
  engine::SceneObject* made =
      engine::ObjectTemplate::Instantiate("Prefabs/UI/KilnUI/ConcertRewardSkillIndicator", root_, false);
  ASSERT_NE(made, nullptr);
  auto* indicator = made->GetComponent<TMBUICatPassiveSkillIndicator>();
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->navigation.get(), nullptr);
  ASSERT_EQ(indicator->canvasIcons.size(), static_cast<size_t>(TMBUICatPassiveSkillIndicator::MaximumIcons));
  // Tells only whether a shown slot has a sprite at all; which icons they are is checked through
  // CollectIcons.
  auto shown = [&] {
    std::vector<std::string> names;
    for (auto& slot : indicator->canvasIcons)
      if (slot->object().active_self()) names.push_back(slot->sprite() ? "sprite" : "(none)");
    return names;
  };
  // Goes through the method's name, so renaming ShowPassiveSkills or changing its parameter type
  // would break this path without a compile error here. The direct call further down covers the
  // same method.
  made->SendMessage("ShowPassiveSkills", std::vector<PassiveType>{PASSIVE_FARM_COMPLETE_PROB_PER});
  Frame();
  EXPECT_EQ(shown(), (std::vector<std::string>{"sprite", "sprite"})) << "one slot per cat kind";
  EXPECT_EQ(indicator->CollectIcons(), (std::vector<std::string>{"cat_icon_01", "cat_icon_02"}));
  indicator->Set(nullptr, nullptr);
  Frame();
  EXPECT_TRUE(shown().empty()) << "a later Set clears the slots";

  // Fills the slots again after the clearing Set, so that the first slot stands for a skill when
  // it is pressed.
  indicator->ShowPassiveSkills({PASSIVE_FARM_COMPLETE_PROB_PER});
  Frame();
  struct Asked : TMBSubscriber {
    int count = 0;
    void On(const engine::Vector3&, const std::vector<TMBSpecialItemBuffInfo*>&,
            const std::vector<int32_t>& types, const std::vector<std::string>&) {
      // One type adds 1 and any other number adds 100, so the final count of 1 proves both a
      // single request and a single type in it.
      count += types.size() == 1 ? 1 : 100;
    }
  } asked;
  router_->evt_CatPassiveSkillTooltipShow.Register({&asked, &Asked::On});
  engine::ui::Button* slot = indicator->canvasIcons.front()->object().GetComponent<engine::ui::Button>();
  ASSERT_NE(slot, nullptr);
  slot->Press();
  EXPECT_EQ(asked.count, 1);
  router_->evt_CatPassiveSkillTooltipShow.UnRegister({&asked, &Asked::On});
}

}  // namespace
}  // namespace tmb::hud_test
