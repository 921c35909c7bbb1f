#pragma once

// The windows that present one quest: the intro (a paged talk of the quest giver shown before the
// quest, whose last page asks for the description), the description card (the giver's portrait and
// text, up to three steps with their progress and their shortcut and finish-now buttons, up to four
// rewards, the time left, and the button that completes the quest once every step is done), and the
// daily quest card (the cat that asks, the products it wants with what the player holds, the
// rewards and the time left, and the button that feeds the cat).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "net/message.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

namespace tmb {

class Quest;
class QuestComponent;
class TimeQuest;
class TMBQuestItem;
class TMBNpcProperty;
class TMBQuestView;
class TMBProductMetaData;
class TMBUICatPassiveSkillIndicator;
class TMBUIQuestViewDescLoader;

// The entrance of the quest cards: a scale that overshoots and settles within 0.35 s.
float TMBQuestCardEntranceScale(float t);

// How a quest card comes and goes: it grows in by TMBQuestCardEntranceScale and fades in over 0.1 s;
// told to close, it stops taking touches at once, then shrinks to a fifth and fades out over 1/12 s.
class TMBQuestCardMotion {
 public:
  enum class Phase { Shown, Closing, Closed };
  // Comes in from `now`, taking touches.
  void Open(engine::ui::CanvasGroup* group, float now);
  // Begins the exit; false when one is already under way.
  bool Close(engine::ui::CanvasGroup* group, float now);
  bool Closing() const { return closingAt_ >= 0; }
  // Scales and fades the card for `now`; Closed once, as the exit ends (the card is then no longer
  // closing).
  Phase Step(engine::ui::RectTransform* card, engine::ui::CanvasGroup* group, float now);

 private:
  float openedAt_ = 0, closingAt_ = -1;
};
// Where reward slot i of n stands: the shown slots centred 120 apart.
float TMBQuestRewardSlotX(int i, int n);
// What a quest card tells the house as it shows: a dialog covers it, the sky's menus close and the
// notification icons hide.
void TMBQuestCardShown(engine::SceneObject& card);
// And as it goes: the icons come back and the quest-intro popup event ends. Nothing while the game
// shuts down.
void TMBQuestCardGone(engine::SceneObject& card);

// One step row of the description card.
class TMBUIQuestViewDescElementLoader : public engine::ComponentOf<TMBUIQuestViewDescElementLoader> {
 public:
  void Build(TMBUIQuestViewDescLoader* window);
  void Set(int64_t componentGuid, const TMBQuestItem* quest, int componentIndex);
  void Refresh(const QuestComponent* record);
  void OnClickShortCut();
  void OnClickFinishNow();

  int64_t ComponentId() const { return componentId_; }
  engine::ui::Text* TitleLabel() const { return title_.get(); }
  engine::ui::Text* ProgressLabel() const { return progress_.get(); }
  engine::ui::Button* ShortcutButton() const { return shortcut_.get(); }
  engine::ui::Button* FinishNowButton() const { return immediate_.get(); }
  engine::SceneObject* CompleteMark() const { return complete_.get(); }

  // The progress text of a step: "value/target" for a greater-than test, the target on both sides
  // once done or reached, 0 for a variable without a value; empty for other tests.
  static std::string ProgressText(const TMBQuestItem* quest, int componentIndex,
                                  const QuestComponent* record);

 private:
  engine::ui::Button* BindButton(const std::string& child, const std::string& region,
                                 void (TMBUIQuestViewDescElementLoader::*action)());
  engine::ObjectRef<TMBUIQuestViewDescLoader> owner_;
  engine::ObjectRef<engine::ui::Image> icon_;
  engine::ObjectRef<engine::ui::Text> title_, progress_, immediateGemCount_;
  engine::ObjectRef<engine::ui::Button> shortcut_, immediate_;
  engine::ObjectRef<engine::SceneObject> complete_;
  int64_t componentId_ = 0;
  const TMBQuestItem* quest_ = nullptr;
  int componentIndex_ = 0;
};

// The description card of a normal quest: one object of the scene, reused.
class TMBUIQuestViewDescLoader
    : public engine::ComponentOf<TMBUIQuestViewDescLoader, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* QuestAtlas = "TMB_Quest";
  static constexpr const char* ContentTemplate = "Prefabs/UI/KilnUI/QuestDescContent";
  static TMBUIQuestViewDescLoader* instance() { return instance_.get(); }

  TMBUIQuestViewDescLoader();
  TMBUIQuestViewDescLoader(const TMBUIQuestViewDescLoader& o);
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::None;
  }
  bool ShowMessageBody() const override { return false; }
  std::optional<std::string> QuestActionKey() const override { return std::string("@QuestFrameReward"); }
  bool CanConfirm() const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void Confirm() override;
  void OnClickClose() override;
  void Close() { OnClickClose(); }
  void OnOpen();

  // The window base's own Set stays callable beside this one.
  using TMBKilnUIMessageWindow::Set;
  void Set(int32_t questId);
  bool Opened() const { return opened_; }
  int32_t QuestId() const { return questId_; }
  int64_t Qguid() const { return qguid_; }
  std::shared_ptr<engine::ui::Font> QuestFont() const { return messageFont; }
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& atlas, const std::string& name, bool sliced);
  void SetQuestSprite(engine::ui::Image* image, const std::string& name);
  void SetQuestItemIcon(engine::ui::Image* image, int32_t itemId);

  // What the player sees.
  engine::ui::Text* Description() const { return description_.get(); }
  TMBUIQuestViewDescElementLoader* Element(int i) const { return elements_[static_cast<size_t>(i)].get(); }
  engine::ui::Text* RewardLabel(int i) const { return rewardLabels_[static_cast<size_t>(i)].get(); }
  engine::ui::Image* RewardIcon(int i) const { return rewardIcons_[static_cast<size_t>(i)].get(); }
  engine::ui::RectTransform* RemainTime() const { return remainTime_.get(); }
  engine::ui::Text* RemainTimeLabel() const { return remainTimeLabel_.get(); }
  engine::ui::CanvasGroup* CardGroup() const { return cardGroup_.get(); }
  engine::ui::Image* Portrait() const { return character_.get(); }
  engine::Vector2 PortraitOrigin() const { return portraitOrigin_; }
  // The cats' quest skills: the badge in its slot, made on first need.
  TMBUICatPassiveSkillIndicator* SkillBadge() const { return skillIndicator_.get(); }
  engine::SceneObject* SkillSlot() const { return skillSlot_.get(); }
  const std::vector<PassiveType> passiveTypes{PASSIVE_QUEST_ALL, PASSIVE_QUEST_ALL_PER};

  void OnQuestComponents(const std::vector<const QuestComponent*>& records);
  void OnQuestUpdateComponent(const QuestComponent* record);

 private:
  void ShowQuest();
  void SetPortrait(const TMBQuestItem* item, const TMBQuestView* view);
  void ShowSkillBadge(int32_t expSum, int32_t moneySum);
  void RefreshSteps(const TMBQuestItem* item);
  void SetRewards(const TMBQuestItem* item);
  void RefreshTime();
  void NotifyQuestClosed();
  float Now() const;

  static inline engine::ObjectRef<TMBUIQuestViewDescLoader> instance_;
  std::array<engine::ObjectRef<TMBUIQuestViewDescElementLoader>, 3> elements_;
  std::array<engine::ObjectRef<engine::ui::Image>, 4> rewardIcons_;
  std::array<engine::ObjectRef<engine::ui::Text>, 4> rewardLabels_;
  std::map<std::string, std::shared_ptr<engine::Sprite>> questSprites_;
  engine::ObjectRef<engine::ui::Image> character_;
  engine::Vector2 portraitOrigin_;
  engine::ObjectRef<engine::SceneObject> skillSlot_;
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> skillIndicator_;
  engine::ObjectRef<engine::ui::Text> description_;
  engine::ObjectRef<engine::ui::RectTransform> remainTime_;
  engine::ObjectRef<engine::ui::Text> remainTimeLabel_;
  engine::ObjectRef<engine::ui::CanvasGroup> cardGroup_;
  int32_t questId_ = 0;
  int64_t qguid_ = 0;
  MsgPtr<Quest> quest_;
  TMBQuestCardMotion motion_;
  float nextTimeRefresh_ = 0;
  bool opened_ = false, contentBuilt_ = false;
  TMBSubscriptions subscriptions_;
};

// The quest intro: made per showing, removed when it closes.
class TMBUIQuestViewIntroLoader : public engine::ComponentOf<TMBUIQuestViewIntroLoader> {
 public:
  static constexpr const char* TemplatePath = "Prefabs/UI/Quest/TMBUIQuestViewIntro";
  static constexpr const char* NewRemovedKey = "NotificationNewRemoved";
  static constexpr const char* ClickSound = "Sounds/sfx/SFX_BtnClick_P3";
  // The clip the talk box plays as a new page shows.
  static constexpr const char* NotifyClip = "UI/anims/QuestIntroNotify";

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Set(int32_t questId);
  void Set(int32_t questId, int page);
  void OnClickNext();
  void OnClickClose();
  // The speaker's portrait, placed and turned as its kind of speaker stands in the talk.
  void SetNativePortrait(const TMBNpcProperty& npc);

  std::string notifyClipName = "QuestIntroNotify";

  int32_t QuestId() const { return questId_; }
  int CurrentPage() const { return currentPage_; }
  engine::ui::Text* Speaker() const { return nativeSpeaker_.get(); }
  engine::ui::Text* Page() const { return nativeDescription_.get(); }
  engine::ui::Button* Next() const { return nativeNext_.get(); }
  engine::ui::Image* Portrait() const { return nativeCharacter_.get(); }

 private:
  bool SetPage(int page);
  engine::ObjectRef<engine::ui::Canvas> nativeCanvas_;
  engine::ObjectRef<engine::ui::Image> nativeCharacter_;
  engine::ObjectRef<engine::ui::Text> nativeSpeaker_, nativeDescription_;
  engine::ObjectRef<engine::ui::Button> nativeNext_;
  std::shared_ptr<engine::Sprite> portraitSprite_;
  int32_t questId_ = 0;
  int currentPage_ = 0;
  bool closing_ = false;
};

}  // namespace tmb
