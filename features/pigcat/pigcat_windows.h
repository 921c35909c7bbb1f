#pragma once

// The pig cat's windows. The main window lists the visit's products, one row each: on the own tree the
// player feeds a row from stock or with gems, asks friends for help with it, jumps to the farm that
// grows it and collects the reward once all are fed; on a friend's tree the visitor feeds the rows the
// friend asked help for. After a feeding of the player's own the product flies into the pig cat, the
// pig cat eats, and money and bells fly to the counters. The success window shows the reward of a
// finished visit; the failure window shows the wait for the next visit and sells an early start. The
// product icons with their amount marks serve all three.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/pigcat_container.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "ui/windows/framework/window_base.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class Item;
class TMBGlobalCatSkillContainer;
class TMBGlobalEventRouter;
class TMBPigCatControl;
class TMBUICatPassiveSkillIndicator;

namespace pigcat_ui {
constexpr const char* kAtlas = "UI/Atlas/TMB_Pig";
// Colour markup of a row's count: fed, short of it, and enough.
constexpr const char* kFedCount = "[A08282]{0}/{0}[-]";
constexpr const char* kShortCount = "[FF0000]{0}/{1}[-]";
constexpr const char* kEnoughCount = "[0064DC]{0}[-][703000]/{1}[-]";
// The count text of a row: `have` of `count` held, or fed.
std::string CountText(bool fed, int32_t have, int32_t count);
// The reward prediction of a row: money for items with product data, bells for items of the pig-cat
// table (the server decides the real amounts; the bells are reckoned as it pays them,
// reckon::PigCatFeedBells in data/state/reckonings.h).
std::optional<int32_t> PredictedMoney(int32_t itemId, int32_t count);
std::optional<int32_t> PredictedBell(int32_t itemId, int32_t count);
// Gems that start the waiting pig cat now: the remaining minutes over the minutes a gem buys.
int32_t StartPrice(double remainingSeconds, float minutesPerGem);
// Writes a feeding's money total as its coin's landing would; nothing when the reply left it out.
void LandFeedMoney(std::optional<int32_t> money);
}  // namespace pigcat_ui

// A product's icon, drawn from its item atlas; a late atlas answer for an item shown before is dropped.
class TMBUIProductIcon : public engine::ComponentOf<TMBUIProductIcon> {
 public:
  void Awake() override;
  void OnDestroy() override;

  int32_t ItemId() const { return _ItemId; }
  void SetItemId(int32_t itemId);
  void UpdateNativeIcon();
  void AssignNativeSprite(std::shared_ptr<engine::Sprite> sprite);
  const std::shared_ptr<engine::Sprite>& Sprite() const { return nativeSprite; }
  engine::ui::Image* Image() const { return nativeImage.get(); }

  engine::ObjectRef<engine::ui::Image> nativeImage;

 private:
  std::shared_ptr<engine::Sprite> nativeSprite;
  int32_t iconRequest = 0;
  int32_t _ItemId = 0;
};

// The products of the visit as small icons, each with a mark for how many the pig cat wants.
class TMBUIProductIconPanel : public engine::ComponentOf<TMBUIProductIconPanel> {
 public:
  static constexpr int kDefaultItems = 6;
  struct Item {
    engine::ObjectRef<TMBUIProductIcon> icon;
    engine::ObjectRef<engine::ui::Image> desc;
  };
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowProductIcons();
  // The mark's sprite name for an amount.
  std::string MarkOf(int32_t count) const;

  std::vector<Item> items;
  std::array<int32_t, 2> ranges{2, 4};
  std::array<std::shared_ptr<engine::Sprite>, 3> descriptions;

 private:
  TMBSubscriptions subscriptions_;
};

class TMBUIPigCatComponentItem : public engine::ComponentOf<TMBUIPigCatComponentItem> {
 public:
  static constexpr float kOwnRewardTitleX = -100, kFriendRewardTitleX = -140;
  // A row's parts, by the names the window finds them.
  static engine::SceneObject* Create(engine::SceneObject* parent);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void Set(int index, const TMBPigCatComponentEntry& entry);
  void Refresh();
  void SetLocal();
  void SetVisit();
  void BindHelpState(engine::ui::Button* button, bool selected);
  std::shared_ptr<engine::Sprite> HelpSprite(const std::string& name);
  int32_t finishNowRequiredCash() const;
  void finishNow();
  void OnClickFeed();
  void OnClickFriendFeed();
  void OnClickFinishNow();
  void OnClickShortCut();
  void OnClickFriendRequest();
  void OnClickFriend();

  const TMBPigCatComponentEntry& Entry() const { return _entry; }
  int Index() const { return index_; }
  engine::ui::Button* Button(const char* name) const;
  bool Shows(const char* name) const;
  std::string Text(const char* name) const;
  size_t CachedSprites() const { return buttonSprites.size(); }
  // The friend picture shown, none while the generic one stands.
  bool ShowsFriendPicture() const { return friendPicture_ != nullptr; }
  // The help request's look as last bound: asked or not.
  bool HelpShown() const { return helpShown_; }

  engine::ObjectRef<engine::ui::Text> finishNowNumCash;
  engine::ObjectRef<engine::SceneObject> shortCutButton, rewards, rewardTitle, rewardBellIcon,
      rewardMoneyIcon, noHelpIcon;
  engine::ObjectRef<engine::ui::Text> rewardBell, rewardMoney;
  engine::ObjectRef<TMBUIProductIcon> productIcon;

 private:
  void Bind(const char* name, void (TMBUIPigCatComponentItem::*onClick)());
  void ShowFed();
  void LoadFriendPicture();
  bool FeedWaiting() const;

  TMBPigCatComponentEntry _entry;
  int index_ = -1;
  bool waiting_ = false;
  std::map<std::string, std::shared_ptr<engine::Sprite>> buttonSprites;
  std::string pictureUrl_;
  std::shared_ptr<engine::Texture> friendPicture_;
  bool helpShown_ = false;
  engine::RoutineHandle picture_;
  TMBSubscriptions subscriptions_;
};

class TMBUIPigCatList : public engine::ComponentOf<TMBUIPigCatList> {
 public:
  void Awake() override;
  void Update() override;

  void UpdateList(const std::vector<TMBPigCatComponentEntry>* entries);
  void UpdateFades();
  const std::vector<engine::ObjectRef<TMBUIPigCatComponentItem>>& Items() const { return items_; }
  TMBUIPigCatComponentItem* Row(int64_t pcguid) const;

  engine::ObjectRef<engine::ui::RectTransform> content;
  engine::Vector2 itemRelativePosition{0, -100};
  engine::ObjectRef<engine::ui::ScrollRect> scroll;
  engine::ObjectRef<engine::SceneObject> topFade, bottomFade;
  float fadeThreshold = 5;

 private:
  std::vector<engine::ObjectRef<TMBUIPigCatComponentItem>> items_;
  float lastScroll_ = -1;
};

class TMBUIPigCatUI : public engine::ComponentOf<TMBUIPigCatUI, TMBUIWindowBase> {
 public:
  static constexpr float _rewardGaugeMin = 16, _rewardGaugeMax = 428;
  static constexpr float kShowFlightSeconds = 1, kShowEatSeconds = 0.3f, kCloseAfterCompletion = 3;

  TMBUIPigCatUI();
  TMBUIPigCatUI(const TMBUIPigCatUI& o);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnClickClose() override;

  void Refresh();
  void SetSpeechText(const std::string& text);
  void OnClickComplete();
  // Feeds the row holding `inside` with gems at once.
  void FeedPigCatByGem(engine::SceneObject* inside);
  // The gauge's width for a reward: full whenever the reward passes its minimum.
  static float GaugeWidth(int32_t reward);

  // ---- what the player sees ----
  TMBUIPigCatList* List() const { return componentList.get(); }
  std::string Speech() const;
  engine::ui::Button* CompleteButton() const { return completeButton.get(); }
  engine::ui::Button* CloseButton() const { return closeButton.get(); }
  bool ShowRunning() const { return show_.IsRunning(); }
  // Feeding shows started since the window opened (a friend's feed starts none).
  int ShowsStarted() const { return showsStarted_; }
  // Whether an own feeding's reply is this window's to show: it is open on screen.
  bool TakesFeeds() const;
  // Whether some open main window takes an own feeding's reply.
  static bool FeedTaken();

  engine::ObjectRef<engine::ui::Text> TimeLabel, RewardLabel, RewardBellMinLabel, RewardBellMaxLabel;
  engine::ObjectRef<engine::ui::Image> rewardBellGauge, rewardBellGaugeIcon;
  engine::ObjectRef<engine::SceneObject> SpeeachBubbleGO, remainTimeObj, completeEffectParent;
  engine::ObjectRef<TMBUIPigCatList> componentList;
  engine::ObjectRef<TMBPigCatControl> pigcatCtrl;
  engine::ObjectRef<engine::ui::Button> completeButton, closeButton;
  float updateInterval = 1;

 private:
  void Build();
  void Subscribe();
  void OnPigCatStateChanged(TMBPigCatState state);
  void OnPigCatComponentListChanged();
  void OnPigCatFriendComponentListChanged(const std::string& friendKakaoId);
  void OnPigCatFeedSucceeded(int64_t pcguid, const std::optional<int32_t>& money, int32_t deltaMoney,
                             int32_t bell, int32_t deltaBell, int32_t cash, int32_t deltaCash);
  void OnPigCatFriendFeedSucceeded(int64_t pcguid, int32_t money, int32_t deltaMoney, int32_t bell,
                                   int32_t deltaBell, int32_t cash, int32_t deltaCash,
                                   const std::vector<const Item*>& items);
  void OnPigCatCompleted();
  // The money total is absent when the reply left it out: its icon's landing then leaves the one held.
  // False when no show can play here.
  bool StartShow(TMBUIPigCatComponentItem* row, int32_t itemId, std::optional<int32_t> money,
                 int32_t deltaMoney, int32_t bell, int32_t deltaBell, const std::vector<const Item*>& items);
  engine::Routine Show(engine::ObjectRef<TMBUIPigCatComponentItem> row, int32_t itemId,
                       std::optional<int32_t> money, int32_t deltaMoney, int32_t bell, int32_t deltaBell,
                       std::vector<std::pair<int32_t, int32_t>> changes);
  engine::Routine CloseLater();
  void UpdateTime();
  // A show stopped before its coin flew: its money is written at once.
  void LandShowMoney();

  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
  engine::RoutineHandle show_;
  // The money total the running show's coin is to carry, until the coin is out.
  std::optional<int32_t> showMoney_;
  double lastUpdate_ = -1e9;
  int showsStarted_ = 0;
  bool built_ = false, shown_ = false;
};

class TMBUIPigCatSuccessUI : public engine::ComponentOf<TMBUIPigCatSuccessUI, TMBUIWindowBase> {
 public:
  TMBUIPigCatSuccessUI();
  TMBUIPigCatSuccessUI(const TMBUIPigCatSuccessUI& o);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnClickClose() override;

  void OnPigCatComplete();
  void OnPigCatCompleted();

  engine::ObjectRef<engine::ui::Text> bellLabel;
  engine::ObjectRef<TMBUIProductIconPanel> productIconPanel;
  engine::ObjectRef<engine::SceneObject> completeEffectParent;
  engine::ObjectRef<engine::ui::Button> collectButton, closeButton;

 private:
  engine::Routine CloseLater();
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
  bool shown_ = false;
};

class TMBUIPigCatFailureUI : public engine::ComponentOf<TMBUIPigCatFailureUI, TMBUIWindowBase> {
 public:
  TMBUIPigCatFailureUI();
  TMBUIPigCatFailureUI(const TMBUIPigCatFailureUI& o);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnClickClose() override;

  int32_t finishNowRequiredCash() const;
  void finishNow();
  void OnClickFinishNow();

  engine::ObjectRef<TMBUIProductIconPanel> productIconPanel;
  engine::ObjectRef<engine::ui::Text> TimeLabel, finishNowNumCash;
  // The cats' skills the wait shows, on the indicator made in its slot on first need.
  std::vector<PassiveType> passiveTypes{PASSIVE_PIGCAT_COOLTIME_PER};
  engine::ObjectRef<engine::SceneObject> skillSlot;
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> skillIndicator;
  engine::ObjectRef<engine::SceneObject> speechBubbleGO;
  engine::ObjectRef<engine::ui::Button> finishNowButton, closeButton;
  float updateInterval = 1;

 private:
  void OnPigCatStateChanged(TMBPigCatState state);
  void UpdateLabels();
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
  double lastUpdate_ = -1e9;
  bool shown_ = false;
};

}  // namespace tmb
