// The achievement window reached through a shortcut in the running client against the loopback game
// server: a harvest brings the tree achievement to its target, and a touch on its toast opens the
// window on the tree tab with the pointer on that achievement's row. The spring set's row beside it
// marks owned the pieces its gauge counts, the stored one among them. When the player turns to
// another tab, the pointer goes with the row it stood on.

#include <ostream>
#include <string>
#include <vector>

#include "core/global_binder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/achievement_window.h"
#include "features/quests/quest_context.h"
#include "features/quests/shortcut.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/native_atlas.h"
#include "world/furniture/farm.h"
#include "world/house/house_state.h"
#include "world/scene/furniture_controller.h"

namespace tmb::app::testing {
namespace achievement_shortcut_run {

constexpr int64_t kCarrotPatch = 612;
constexpr int32_t kFirstHarvest = 2000101, kCarrotStore = 2000102, kWeeklyHarvest = 6000001;
constexpr int32_t kCarrotGroup = 5000040, kSpringSet = 5000051;
constexpr int kTreeTab = 3, kFoodTab = 1;

TMBUIFSWindowQuestAchievement* OpenWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* active = windows ? windows->ActiveWindow() : nullptr;
  auto* w = active ? active->GetComponent<TMBUIFSWindowQuestAchievement>() : nullptr;
  return w && w->is_active_and_enabled() ? w : nullptr;
}

engine::SceneObject* RowNamed(TMBUIFSWindowQuestAchievement* w, const std::string& name) {
  for (engine::SceneObject* r : w->VisibleRows())
    if (r->name() == name && r->active_self()) return r;
  return nullptr;
}

// The shortcut's pointers on screen: each one's target's name.
std::vector<std::string> PointersShown() {
  std::vector<std::string> shown;
  TMBUIShortCut* shortcut = TMBUIShortCut::instance();
  if (!shortcut) return shown;
  for (const auto& i : shortcut->Indicators())
    if (TMBUIShortCutIndicator* p = i.get(); p && p->object().active_in_hierarchy() && !p->Closing())
      shown.push_back(p->target() ? p->target()->name() : "");
  return shown;
}

// A set's conditions as the row draws them: each piece's name, and whether its bullet is the check.
struct SetPiece {
  std::string name;
  bool checked = false;
  bool operator==(const SetPiece&) const = default;
};

void PrintTo(const SetPiece& p, std::ostream* os) {
  *os << p.name << (p.checked ? " owned" : " not owned");
}

std::vector<SetPiece> SetPieces(engine::SceneObject* row) {
  std::vector<SetPiece> pieces;
  engine::SceneObject* set = row ? row->FindChild("General/SetConditions") : nullptr;
  if (!set || !set->active_self()) return pieces;
  const auto check = TMBNativeAtlas::CreateSprite("UI/Atlas/TMB_Quest", "Quest_Check", false);
  for (engine::SceneObject* entry : set->children()) {
    if (!entry->active_self()) continue;
    engine::SceneObject* label = entry->FindChild("Label");
    engine::SceneObject* bullet = entry->FindChild("Bullet");
    auto* text = label ? label->GetComponent<engine::ui::Text>() : nullptr;
    auto* image = bullet ? bullet->GetComponent<engine::ui::Image>() : nullptr;
    const auto& shown = image ? image->sprite() : nullptr;
    pieces.push_back({text ? text->text() : "", check && shown && shown->texture() == check->texture() &&
                                                    shown->rect() == check->rect()});
  }
  return pieces;
}

std::string GaugeText(engine::SceneObject* row) {
  engine::SceneObject* o = row ? row->FindChild("General/ProgressGauge/Count") : nullptr;
  auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "";
}

TEST_F(RunningClient, AnAchievementsShortcutPointsAtItsRowAndTheSetRowMarksWhatItsGaugeCounts) {
  ASSERT_EQ(peers_->StartGameQuest(kSpringSet), 1);
  // The quests the harvest would finish were done in an earlier session, and this week's harvest is
  // not among the week's: no reward window stands over the toast when the harvest brings it.
  ASSERT_TRUE(peers_->HoldGameQuestDone(kFirstHarvest));
  ASSERT_TRUE(peers_->HoldGameQuestDone(kCarrotStore));
  ASSERT_TRUE(peers_->ForgetGameQuest(kWeeklyHarvest));
  RunningDriver run;
  TestClock clock;
  auto toast = [] { return engine::Runtime::Current()->FindObjectOfType<TMBUIAchievementNotification>(); };
  TMBFurnitureFarm* farm = nullptr;
  std::vector<std::string> pointedAt, pointersAfterTab;
  std::vector<SetPiece> setPieces;
  std::string setGauge;
  int selectedByShortcut = -1;

  run.Add("the spring set's achievement runs; the player looks at the vegetable patch", [&](int) {
    TMBQuestContext* c = TMBGlobalBinder::instance()->QuestContext();
    if (!c || !c->IsNowDoing(kSpringSet) || !PopupsDone()) return false;
    farm =
        dynamic_cast<TMBFurnitureFarm*>(house::Furnitures()->GetFurniture(kCarrotPatch, FURNITURE_TYPE_FARM));
    if (!farm) return false;
    LookAt(farm->object(), 1);
    return true;
  });
  AddFarmHarvest(run, clock, *peers_, farm, 130);
  run.Add("the tree achievement's toast shows; the player touches it", [&](int) {
    TMBUIAchievementNotification* t = toast();
    if (!t || !t->Showing() || t->QuestGid() != kCarrotGroup || t->CurrentProgress() < t->ProgressMax())
      return false;
    // Once it has faded in, as the player sees it.
    if (t->Opacity() < 1) return false;
    return PressButton(t->contentButton.get());
  });
  run.Add("the window opens on the tree tab, the pointer on the achievement's row", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    if (!w || w->RefreshPending()) return false;
    pointedAt = PointersShown();
    if (pointedAt.empty()) return false;
    selectedByShortcut = w->Selected();
    return true;
  });
  run.Add("the spring set's row", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    engine::SceneObject* row = w ? RowNamed(w, "Achievement5000050") : nullptr;
    if (!row) return false;
    setPieces = SetPieces(row);
    setGauge = GaugeText(row);
    return !setPieces.empty();
  });
  run.Add("the player turns to the food tab", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    engine::ui::Button* tab = w ? w->TabButton(kFoodTab) : nullptr;
    if (!tab || !tab->interactable()) return false;
    tab->Press();
    return true;
  });
  run.Add("the food tab shows", [&](int frame) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    if (!w || w->Selected() != kFoodTab || run.Since(frame) < 5) return false;
    pointersAfterTab = PointersShown();
    return true;
  });

  run.onTimeout = [] {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    engine::SceneObject* active = windows ? windows->ActiveWindow() : nullptr;
    std::string s = "; window " + std::string(w ? "open on tab " + std::to_string(w->Selected()) : "closed") +
                    ", active " + (active ? active->name() : "none") + ", pointers";
    if (TMBUIShortCut* shortcut = TMBUIShortCut::instance())
      for (const auto& i : shortcut->Indicators())
        if (TMBUIShortCutIndicator* p = i.get())
          s += " " + std::string(p->target() ? p->target()->name() : "-") +
               (p->object().active_in_hierarchy() ? " shown" : " hidden") + (p->Closing() ? " closing" : "");
    return s;
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_EQ(selectedByShortcut, kTreeTab);
  EXPECT_EQ(pointedAt, std::vector<std::string>{"Achievement5000040"});
  // Of the spring set's seven pieces the player owns the decoration placed in the first room, the one
  // stored, and the three themes the rooms wear: five, as the gauge counts. The row has room for the
  // first four, the decorations, and marks the two owned.
  const std::vector<SetPiece> shown = {{"가구1", true}, {"가구2", false}, {"가구3", false}, {"가구4", true}};
  EXPECT_EQ(setPieces, shown);
  EXPECT_EQ(setGauge, "5/7");
  EXPECT_TRUE(pointersAfterTab.empty())
      << "the pointer went with its row: " << ::testing::PrintToString(pointersAfterTab);
}

}  // namespace achievement_shortcut_run
}  // namespace tmb::app::testing
