#pragma once

// The card of one daily quest: the cat that asks, its request, one row per wanted product with what the
// player holds (and, while short, a way to where it is made), what feeding pays, the time left, and
// the button that feeds the cat once everything is held. Made per showing, destroyed when closed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/reckonings.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "features/quests/quest_view_windows.h"
#include "net/message.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TimeQuest;
class TimeQuestItem;
class TMBProductMetaData;
class TMBGlobalCatSkillContainer;

class TMBUIDailyQuestView : public engine::ComponentOf<TMBUIDailyQuestView, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* QuestAtlas = "TMB_Quest";
  static constexpr int32_t BistroFarmId = reckon::kBistroFarmId;
  static constexpr float RowStride = 110;
  // A requirement row's height; the list shows three rows whole and scrolls to the rest.
  static constexpr float RowHeight = 80;
  // The most products a day's request asks for: the farms' picks and the bistro's add up to six at
  // any level, so a card is drawn for that many rows and no more.
  static constexpr size_t MaxRows = 6;
  static TMBUIDailyQuestView* instance() { return instance_.get(); }

  struct RequirementRow {
    int32_t itemId = 0, needed = 0;
    engine::ObjectRef<engine::ui::Text> Progress;
    engine::ObjectRef<engine::SceneObject> Shortcut, Complete, root;
  };
  // What feeding pays, before it is shown: experience, money and bells.
  using Rewards = reckon::DailyQuestRewards;
  // What feeding pays for a quest's products by the item tables, after the player's skills, as the
  // server pays it (reckon::DailyQuestPay, data/state/reckonings.h).
  static Rewards ComputeRewards(const TimeQuest& quest);
  // The wanted products that get a row, in the server's order: at most MaxRows.
  static std::vector<const TimeQuestItem*> ShownItems(const TimeQuest& quest);
  // The time left as shown: whole seconds, halves to even.
  static int32_t ShownSeconds(double secondsLeft);

  TMBUIDailyQuestView();
  TMBUIDailyQuestView(const TMBUIDailyQuestView& o);
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::None;
  }
  bool ShowMessageBody() const override { return false; }
  std::optional<std::string> QuestActionKey() const override { return std::string("@QuestFrameFeed"); }
  bool ReuseAfterClose() const override { return false; }
  bool FollowTutorial() const override { return false; }
  bool CanConfirm() const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void Confirm() override;
  void OnClickClose() override;

  // The window base's own Set stays callable beside this one.
  using TMBKilnUIMessageWindow::Set;
  void Set(MsgPtr<TimeQuest> timeQuest) { quest_ = std::move(timeQuest); }
  void OpenShortcut(const TMBProductMetaData* product);
  void OnInventoryUpdated();
  bool Opened() const { return opened_; }

  // What the player sees.
  const std::vector<RequirementRow>& Rows() const { return rows_; }
  engine::ui::Text* Description() const { return description_.get(); }
  engine::ui::Text* RemainingTime() const { return remainingTime_.get(); }
  // The scroll list the requirement rows stand in ("Requirements", its masked viewport).
  engine::ui::ScrollRect* Requirements() const { return requirementList_.get(); }
  engine::ui::RectTransform* RewardPanel() const { return rewardPanel_.get(); }
  engine::ui::Text* RewardValue(const std::string& child) const;
  engine::SceneObject* RewardSlot(const std::string& child) const;
  const MsgPtr<TimeQuest>& Quest() const { return quest_; }
  // The copy of `worldShade` behind the card; none without the template.
  engine::ui::Image* WorldShade() const { return worldShadeCopy_.get(); }

  // The backdrop's template, copied behind the card as the view is made.
  engine::ObjectRef<engine::ui::Image> worldShade;
  // The cats' quest skills: the badge in its slot ("QuestPassiveSkills"), made on first need.
  TMBUICatPassiveSkillIndicator* SkillBadge() const { return skillIndicator_.get(); }
  engine::SceneObject* SkillSlot() const { return skillSlot_.get(); }
  const std::vector<PassiveType> passiveTypes{PASSIVE_QUEST_ALL, PASSIVE_QUEST_ALL_PER,
                                              PASSIVE_DAILY_QUEST_BELL};

 private:
  void BuildQuestContent();
  void RefreshRequirements();
  void RefreshTime();
  void ShowRewards();
  void ShowSkillBadge(const Rewards& r);
  void ShowReward(const std::string& child, const std::string& sprite, const std::string& text, float x,
                  bool shown);
  void NotifyQuestClosed();
  float Now() const;

  static inline engine::ObjectRef<TMBUIDailyQuestView> instance_;
  std::vector<RequirementRow> rows_;
  MsgPtr<TimeQuest> quest_;
  engine::ObjectRef<engine::ui::CanvasGroup> cardGroup_;
  engine::ObjectRef<engine::ui::Image> portrait_, worldShadeCopy_;
  engine::ObjectRef<engine::SceneObject> skillSlot_;
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> skillIndicator_;
  engine::ObjectRef<engine::ui::Text> description_, remainingTime_;
  engine::ObjectRef<engine::ui::RectTransform> rewardPanel_, requirements_;
  engine::ObjectRef<engine::ui::ScrollRect> requirementList_;
  TMBQuestCardMotion motion_;
  float nextTimeRefresh_ = 0;
  bool contentBuilt_ = false, opened_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
