#pragma once

// The full-screen window of achievements: the week's weekly achievements and four categories of
// ordinary ones, each tab a virtual list of pooled rows (an ordinary row stands for a group of up to
// ten tiers, shown as stars), with a claim button per row and, on the weekly tab, the week's time left
// and the claim of the weekly reward. Achievements the player has not seen carry a "New" tag until
// their row has been on screen; what was seen is kept from one run to the next.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stack>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "features/quests/shortcut.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBQuestItem;
class Quest;
class QuestComponent;

// The titles of weekly achievements: the definition's title is a format whose arguments its code
// names (a product and its farm, a cat, a bistro dish, a farm, a number of days).
class TMBUIWeeklyAchievementListItem {
 public:
  static std::string GetTitle(int32_t questId);
};

// A shortcut opens it on an achievement and points at its row; the pointer goes with the row: when the
// tab changes, when the row leaves the list or takes another achievement, and when the window closes.
class TMBUIFSWindowQuestAchievement
    : public engine::ComponentOf<TMBUIFSWindowQuestAchievement, TMBKilnUIFullScreenWindow>,
      public TMBShortCutWindow {
 public:
  static constexpr int kTabCount = 5;
  static constexpr const char* SeenKey = "AchievementNewRemoved";
  static constexpr const char* kRowTemplate = "Prefabs/UI/KilnUI/AchievementListRow";
  static constexpr const char* kControls = "AchievementWeekly";
  // The tabs' captions: weekly, food, cat, tree, friend.
  static const std::array<const char*, kTabCount>& TabCaptions();
  static const std::vector<PassiveType>& HeaderSkills();
  // The tab opened with, and each tab's scroll position (1 = top), kept for the whole run.
  static int& lastTab();
  static std::array<float, kTabCount>& positions();

  struct SetItem {
    std::string name;
    bool owned = false;
  };
  struct Achievement {
    int32_t group = 0;
    int64_t questGuid = 0;
    const TMBQuestItem* quest = nullptr;
    bool cleared = false, locked = false, weekly = false, claim = false, hasProgress = false;
    int32_t stars = 0, tiers = 0, progress = 0, target = 0, level = 0;
    float sortProgress = 0;
    std::vector<SetItem> items;
  };

  TMBUIFSWindowQuestAchievement();
  TMBUIFSWindowQuestAchievement(const TMBUIFSWindowQuestAchievement& o);
  std::string TitleAtlas() const override { return "TMB_Quest"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void OnOpen();
  void SelectTab(int tab, bool reopen);
  bool SelectAchievementTab(int32_t groupId);
  engine::SceneObject* LocateAchievement(int32_t groupId);
  void RemoveNewTag(int64_t id) { seen_.insert(id); }
  // Removes the pointer held, then keeps this one.
  void TrackShortcutIndicator(TMBUIShortCutIndicator* indicator) override;
  // Hides and destroys the pointer held, if any.
  void ClearShortcutIndicator();
  TMBUIShortCutIndicator* ShortcutIndicator() const { return shortcutIndicator_.get(); }
  static void Claim(const Achievement* entry);
  void ClaimWeekly();
  void Refresh(float position);

  // The entries of a tab, in list order.
  static std::vector<Achievement> Entries(int tab);
  static float GeneralSortProgress(const TMBQuestItem* activeTier);
  static Achievement MakeEntry(int32_t group, const TMBQuestItem* quest, int32_t stars, int32_t tiers,
                               bool cleared, int32_t level, bool weekly);
  // Whether the weekly reward can be claimed now: not yet received this week, none asked for, none
  // of the week's achievements in progress and exactly five done.
  static bool WeeklyClaimable();
  // The quest ids of the week's completed weekly achievements.
  static std::vector<int32_t> CurrentWeeklyCompleted();

  // What the player sees.
  int Selected() const { return selected_; }
  engine::ui::Button* TabButton(int tab) const;
  engine::ui::ScrollRect* TabList(int tab) const;
  engine::ui::Button* WeeklyClaimButton() const { return weeklyClaim_.get(); }
  engine::ui::Text* WeeklyTalk() const { return weeklyTalk_.get(); }
  engine::ui::Text* WeeklyClaimLabel() const { return weeklyClaimLabel_.get(); }
  engine::ui::Text* ExpireLabel() const { return expireLabel_.get(); }
  engine::SceneObject* WeeklyPanel() const { return weeklyPanel_.get(); }
  // The rows that exist now, in layout order.
  std::vector<engine::SceneObject*> VisibleRows() const;
  size_t LayoutCount() const { return rowLayouts_.size(); }
  bool RefreshPending() const { return refreshPending_; }

  void OnQuestStarted(const Quest*, const std::vector<const QuestComponent*>&) { refreshPending_ = true; }
  void OnQuestComplete(const Quest*) { refreshPending_ = true; }
  void OnComponents(const std::vector<const QuestComponent*>&) { refreshPending_ = true; }
  void OnComponent(const QuestComponent*) { refreshPending_ = true; }

 private:
  struct RowView {
    engine::ObjectRef<engine::ui::RectTransform> rect, fill;
    float fillWidth = 0;
    engine::ObjectRef<engine::ui::Text> progressCount, name;
    std::string defaultProgress;
    std::vector<engine::ObjectRef<engine::ui::Image>> stars;
    std::vector<std::shared_ptr<engine::Sprite>> emptyStars;
    engine::ObjectRef<engine::ui::Button> claim;
  };
  struct PooledRow {
    engine::ObjectRef<engine::ui::RectTransform> root;
    engine::ObjectRef<engine::SceneObject> conditions;
    RowView general, weekly;
    std::vector<engine::ObjectRef<engine::ui::Image>> bullets;
    std::vector<std::shared_ptr<engine::Sprite>> emptyBullets;
    const Achievement* entry = nullptr;
    std::optional<int32_t> boundGroup;  // the group last bound, kept while the list is laid out anew
    std::optional<int64_t> newBadge;
  };
  struct RowLayout {
    Achievement entry;
    float top = 0, height = 0, panelHeight = 0;
  };

  void Build();
  void AddTabBadge(engine::SceneObject* tab, int index);
  void MeasureRowTemplate();
  void BindVisibleRows();
  void BindRow(PooledRow& row, const RowLayout& layout);
  void BindRewards(PooledRow& row, RowView& view, const Achievement& e);
  void Recycle(int index);
  bool PointedAt(const PooledRow& row) const;
  PooledRow* TakeRow();
  RowView MakeView(engine::SceneObject* part);
  void UpdateTime();
  void Subscribe(bool on);
  std::shared_ptr<engine::Sprite> RowSprite(const std::string& name);

  std::map<std::string, std::shared_ptr<engine::Sprite>> rowSprites_;
  std::array<engine::ObjectRef<engine::ui::Button>, kTabCount> tabs_;
  std::array<engine::ObjectRef<engine::ui::ScrollRect>, kTabCount> tabLists_;
  std::set<int64_t> seen_;
  std::vector<RowLayout> rowLayouts_;
  std::map<int, std::unique_ptr<PooledRow>> visibleRows_;
  std::vector<std::unique_ptr<PooledRow>> spareRows_;
  std::vector<int> retiredRows_;
  engine::ObjectRef<engine::ui::RectTransform> rowPrefab_;
  float generalHeight_ = 0, weeklyHeight_ = 0, rowFullHeight_ = 0;
  float setPanelHeight_ = 0, setPanelOffset_ = 0, setLineHeight_ = 0;
  int setItemCapacity_ = 0;
  engine::Vector2 rowTemplatePosition_;
  bool refreshPending_ = false;
  engine::ObjectRef<TMBUIShortCutIndicator> shortcutIndicator_;
  engine::ObjectRef<engine::ui::RectTransform> rows_, viewport_;
  engine::ObjectRef<engine::ui::ScrollRect> list_;
  engine::ObjectRef<engine::ui::Text> expireLabel_, weeklyTalk_, weeklyClaimLabel_;
  engine::ObjectRef<engine::SceneObject> weeklyPanel_;
  engine::ObjectRef<engine::ui::Button> weeklyClaim_;
  TMBGlobalEventRouter* router_ = nullptr;
  int selected_ = -1;
  float nextTick_ = 0;
  double weeklyExpiry_ = 0;
  bool preserveTab_ = true;
  bool built_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
