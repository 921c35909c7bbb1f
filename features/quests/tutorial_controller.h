#pragma once

// The tutorial: a chain of tutorial quests that the own house plays one at a time. At scene start a
// player who has not yet begun the first tutorial quest sees the intro still cut; then the tutorial
// quests whose triggers hold are asked for (the interior-shop one through the popup queue so that it
// waits behind the popups before it). Each quest's steps are its components: a step waits for the
// "@" keys of its completion condition, which game events meet, and the next step begins when none is
// left. The server knows only which tutorial quests run or are done, so a restart begins the running
// quest again at its first step (the farm one at the step its farm's state says). Screens, the HUD and
// the popup queue ask the step queries every frame; they have no side effect.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/popup_event_type.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/scene_object.h"

namespace engine {
class ResourceRequest;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBQuestItem;
class TMBCatAI;
class TMBFurnitureBase;
class TMBKilnUIMessageWindow;
class TMBUIWindowGetCatOkCancel;
class TMBUIBaseMenu;
class TMBCatProperty;
class TMBCatRewardInfo;
class TMBTouch;
class M_RpyRewardAppliance;
class Quest;
class QuestComponent;
class TMBUITutorialViewLoader;
class TMBUITutorialIndicator;

class TMBControllerTutorial : public engine::ComponentOf<TMBControllerTutorial>, public TMBSubscriber {
 public:
  static constexpr int32_t FIRST_TUTORIAL_ID = 3000001;
  static constexpr int32_t REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID = 3000002;
  static constexpr int32_t FARM_FINISHNOW_TUTORIAL_ID = 3000003;
  static constexpr int32_t REQUIRE_FARM_PRODUCE_TUTORIAL_ID = 3000003;
  static constexpr int32_t INTERIOR_SHOP_TUTORIAL_ID = 3000004;
  static constexpr int32_t REQUIRE_BUY_DECO_TUTORIAL_ID = 3000005;
  static constexpr int32_t REQUIRE_WAIT_POPUP_TUTORIAL_ID = 3000005;
  static constexpr int32_t REQUIRE_CAT_TUTORIAL_ID = 3000006;
  static constexpr int32_t CAT_ORDER_FINISHNOW_TUTORIAL_ID = 3000007;
  static constexpr int32_t REQUIRE_CAT_ORDER = 3000007;
  static constexpr int32_t LAST_TUTORIAL_ID = 3000008;
  static constexpr int32_t FURNITURE_FISHING_ID = 4000002;
  static constexpr int32_t REQUIRE_DECO_ID = 5020002;
  static constexpr int32_t GuidedShopItem = 5020002;
  static constexpr int32_t REQUIRE_CAT_ID = 50002;
  static constexpr int32_t REQUIRE_FURNITURE_ID = 3000006;
  static constexpr const char* FarmSlotSelectionTarget = "SlotBtn0";
  static constexpr const char* PurchaseConfirmAction = "*OnClickPurchaseConfirm";
  static constexpr const char* DeploymentSaveAction = "*OnClickSave";
  static constexpr const char* FarmProductionStartAction = "*OnClickProductionStart";
  static constexpr const char* FarmImmediateDoneAction = "*OnClickImmediateDone";
  static constexpr const char* ProductionSelectionTarget = "TMBUIProductListItem_New(Clone)0";
  static constexpr const char* OpenCatHobbyAction = "*OpenHobbyUIOnClick";
  static constexpr const char* OrderCatHobbyAction = "*OnOrderHobby";
  static constexpr const char* FinishCatHobbyAction = "*OnImmediatelyComplete";

  // The input mode a dialog gets during the tutorial.
  enum class TutorialInput : int32_t { Normal = 0, Blocked = 1, Continue = 2, Confirm = 3 };

  // The current step.
  class Info {
   public:
    int32_t QuestId = 0;
    int64_t Qguid = -1;
    int32_t ComponentNo = 0;
    const TMBQuestItem* QuestItem = nullptr;
    std::set<std::string> Achievements;

    void Init(int32_t questId);
    bool _next();
    bool AchiveAndNext(const std::string& key);
    bool AllDone();
    // The quest is to be completed without its steps being played.
    void MarkCompleted() { _completed = true; }
    // The completion asked for was refused: the step asks again at its next key.
    void Reopen() { _completed = false; }
    void Reset();
    bool IsAvailable() const { return QuestId != 0; }
    bool Completed() const { return _completed; }
    bool Pending(const std::string& key) const { return Achievements.count(key) != 0; }
    // The step lists the key among its own (pending or met).
    bool Lists(const std::string& key) const;
    size_t StepCount() const;

   private:
    void _fillNamedValue();
    bool _completed = false;
  };

  static TMBControllerTutorial* instance() { return _instance.get(); }

  TMBControllerTutorial();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Parent of the tutorial's windows.
  engine::ObjectRef<engine::SceneObject> tutorialTarget;
  std::string stillCutPrefabPath = "Prefabs/UI/Common/TMBUIStillCut";
  // A touch began on the recruitment guide while the recruitment window was open.
  bool recruitmentGuidePressed = false;

  const Info& Current() const { return _current; }
  // The step `Current()` names has begun: false from a step's end until the next one begins a moment
  // later (a key arriving meanwhile already counts for the next).
  bool CurrentBegun() const {
    return _current.QuestId != 0 && _begunQuest == _current.QuestId && _begunNo == _current.ComponentNo;
  }
  bool ForceSkipped() const { return _forceSkip; }

  // ---- the player's road through the steps ----
  // Preloads, in the own house, what the first tutorial showing needs: the story for a player who has
  // not begun, else the talk box and the pointer while a tutorial quest is under way.
  void PrepareFirstTutorial();
  const std::vector<std::shared_ptr<engine::ResourceRequest>>& Preloads() const { return preloads_; }
  void OnSceneLoadingAnimationFinished();
  // Sent by name by the still cut when it is over.
  void OnStillCutFinished();
  void OnQuestRewardPopUpClose();
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void OnPopupEventEnded(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void OnQuestStarted(const Quest* quest, const std::vector<const QuestComponent*>& components);
  void OnQuestComplete(const Quest* quest);
  void OnQuestStartRefused(int32_t result);
  void OnQuestListLoadingEnded();
  void OnReconnectStarted();
  void OnSessionRestored();
  // A reply was handled: a refused completion of the current quest is settled by the server's list.
  void OnPacketReceived(int32_t replyId);
  void _settleStartsBeforeCut();
  // Asks for every tutorial quest that is free and whose trigger holds; true when it asked for any.
  bool _checkTriggers();
  // Plays the current quest, or the first tutorial quest in progress.
  void StartNowDoingTutorial();
  // The talk box's skip button: every tutorial quest is completed without being played.
  void Skip();
  // A wired control was clicked (or a dialog confirmed) under the click name.
  void OnUIButtonClick(engine::SceneObject* control, const std::string& name);
  void OnUIButtonDoubleClick(engine::SceneObject* control, const std::string& name);
  void OnGameObjectTouched(engine::SceneObject* object, engine::TouchPhase phase);
  void OnRecruitmentUITouch();
  void OnMessageDialogConfirmed(const TMBKilnUIMessageWindow& window);
  void OnMessageDialogTouch(const TMBKilnUIMessageWindow& window);
  // A key of the current step was met; true when the step moved on.
  void _achive(const std::string& key, bool startNow);

  // ---- step queries (asked every frame by many screens; no side effect) ----
  bool IsRecruitmentStep() const;
  bool IsRecruitmentIntroStep() const;
  bool HideBottomMenusForRecruitment() const;
  bool IsCatFurnitureDeploymentPending() const;
  bool IsCatFurnitureDialogueStep() const;
  bool IsCatFurnitureSaveStep() const;
  bool IsCatFurnitureDeploymentGuide() const;
  bool IsRecruitmentPostSaveDialogue() const;
  bool IsRecruitmentDetailCloseStep() const;
  bool IsPlantDeploymentGuide() const;
  bool IsPlantSaveStep() const;
  bool IsDeploymentSaveStep() const;
  bool IsFurniturePlacementGuided() const;
  bool IsPurchaseConfirmStep() const;
  bool IsDeploymentPanelGuided() const;
  bool IsShopItemStep() const;
  bool IsInteriorShopGuide() const;
  bool IsInteriorShopIntroDialogue() const;
  bool IsProductionSelectionStep() const;
  bool HasFarmControlStep() const;
  bool IsCatHobbyTutorial() const;
  bool IsOpenCatHobbyStep() const;
  bool IsHobbySelectionStep() const;
  bool IsFinishCatHobbyStep() const;
  bool IsCatHobbyMenuActionStep() const;
  TutorialInput GetRecruitmentInput() const;
  // The recruitment window of the active modal window when it offers the tutorial's cat; null otherwise.
  static TMBKilnUIMessageWindow* GetOpenRecruitmentWindow();
  // The cat a recruitment window offers (0 for any other window); the cat screens, which own that
  // window and sit above the quests, answer it.
  static inline TMBSeam<int32_t(const TMBKilnUIMessageWindow&)> recruitmentCatOf{
      "TMBControllerTutorial.recruitmentCatOf"};
  // Shows the guided shelf (decorations, their third category) when the interior shop opens during
  // the shop's guide; the shops, which own that window and sit above the quests, answer it.
  static inline TMBSeam<void(engine::SceneObject& window)> selectGuidedShopTab{
      "TMBControllerTutorial.selectGuidedShopTab"};

  // ---- guidance of the HUD and the dialogs ----
  TutorialInput GetMessageDialogInput(const TMBKilnUIMessageWindow& window) const;
  std::optional<std::string> GetMessageConfirmationAchievement() const;
  static bool ShouldHideBottomMenus();
  static bool ShouldRestrictHud();
  bool IsGuidedRecruitment(int32_t catId) const;
  bool CanMoveGuidedFurniture(const TMBFurnitureBase* furniture) const;

  static bool DialogOwnsTutorialPointer();
  bool IsTutorialInputControl(const engine::SceneObject* control) const;
  bool IsTutorialHudHighlight(const engine::SceneObject* control) const;
  bool IsExpectedFarmControl(const engine::SceneObject* control) const;
  bool IsHighlightedFarmControl(const engine::SceneObject* control) const;
  bool AllowsFarmControl(const engine::SceneObject* control) const;
  void OnFarmPanelReady(engine::SceneObject* firstSlot);
  void OnFarmImmediateDoneReady(engine::SceneObject* button);
  void PresentDeploymentSave(engine::SceneObject* button);
  void PresentPurchaseConfirm(engine::SceneObject* button);
  void PresentProductionTutorial(engine::SceneObject* card);
  void PresentShopTutorial(engine::SceneObject* card);
  void PresentCatHobbyOrder(engine::SceneObject* control);
  // Lifts a HUD control to the tutorial's input layer and makes it the pointer's target.
  void FocusFarmControl(engine::SceneObject* target);
  bool RaycastWorldInputTarget(const engine::Ray& ray, float distance, engine::RaycastHit* hit) const;
  engine::SceneObject* ArrowTarget() const { return _arrowTarget.get(); }
  engine::SceneObject* WorldInputTarget() const { return _worldInputTarget.get(); }
  engine::BoxCollider* ShopSignCollider() const { return _shopSignCollider.get(); }

  // Whether a start request for the quest waits for its reply.
  bool StartRequested(int32_t questId) const { return _requestedStarts.count(questId) != 0; }

  // ---- what the player sees: the talk box, the intro and the pointer ----
  std::string tutorialIntroPrefabPath = "Prefabs/UI/Tutorial/TMBUITutorialViewIntro";
  std::string tutorialViewPrefabPath = "Prefabs/UI/Tutorial/TMBUITutorialViewDesc";
  std::string tutorialIndicatorPrefabPath = "Prefabs/UI/Tutorial/TMBUITutorialIndicator";
  // None until first needed and after the quest's presentation ended.
  TMBUITutorialViewLoader* View() const;
  TMBUITutorialIndicator* Indicator() const;
  void OnFocusedCatTalkFinished(TMBCatAI* cat);

 private:
  void _afterSceneStart();
  void _startCurrentTutorial();
  void _startTutorial(int32_t questId, int32_t no);
  void _uninstall();
  // The step's set-up actions: entries split at "|", each a name and an optional "#" argument.
  void _runPreEvents(const std::string& text);
  // The "cat" entry: the first cat made ready for the step, lit and focused, with the candidates lit.
  void _catPreEvent(const std::optional<std::string>& arg);
  // A "$" entry's controls report their clicks to the step under its name.
  void _wireClickRelays(engine::SceneObject* root, const std::string& name);
  void _endTutorial();
  // The presentation's share of a quest start: its intro or its talk pages; false when it has neither.
  bool _presentQuestStart(const Quest& quest);
  TMBUITutorialViewLoader* _ensureView();
  TMBUITutorialIndicator* _ensureIndicator();
  // The step's talk text (the latest one so far wins), before the step begins.
  void _presentStepText(int32_t no);
  // The pointer for a step with a focus point, before the step's actions run.
  void _preparePointer(int32_t no);
  // After the step's actions: the pointer on its target, the talk box's overlay, the camera's focus.
  void _presentStep(int32_t no);
  void _pointerFollows();
  void _hidePointer();
  void _destroyPresentation();
  // A talk page being shown takes the touch: true when it did.
  bool _pageByTouch();
  bool _checkAllComplete(bool endedHere);
  void _onTutorialFinished(bool endedHere);
  bool _checkStartAvailable(int32_t questId);
  void _scheduleDelays();
  void _achiveDelay();
  void _achiveDelay4();
  void _achiveDragAndDelay();
  void _reqStartQuest(int32_t questId, int32_t components);
  // The current quest's completion is no longer awaited: done on the server, it ends as its reply would
  // have it; still running, it asks again (a step played, at its next key; one passed over, at once).
  void _settleUnansweredCompletion();
  void _walkForwardTo(const std::string& key);
  void OnRewardWorkDone(TMBFurnitureBase* furniture);
  void OnCatWorkingCompleted(TMBCatAI* cat, TMBFurnitureBase* furniture);
  void OnModalWindowOpened(engine::SceneObject* window);
  void OnDeploymentStarted();
  void OnGlobalDialogActivated(engine::SceneObject* window);
  // The step's HUD control named by a "*" entry (the farm menu's and the purchase menu's).
  engine::SceneObject* _hudControl(const std::string& name) const;
  // The "interiorshop" entry: the shop and its sign lit and touchable, the sign's relay added once.
  void _focusInteriorShop();
  void Evt_MessageConfirmed(TMBKilnUIMessageWindow* window);
  void Evt_MessageTouched(TMBKilnUIMessageWindow* window);
  void Evt_QuestUpdateComponent(const QuestComponent* component);
  void Evt_ResumeSoon();
  void Evt_ResumeLater();
  void Evt_FriendListUpdated(const std::string& userId);
  void Evt_MenuEntranceFinished(TMBUIBaseMenu* menu);
  void OnCatTouched(TMBCatAI* cat);
  void OnCatDragEnded(TMBCatAI* cat);
  void OnCatInteractionSucceeded(TMBCatAI* cat);
  void Evt_CatSelected(TMBCatAI* cat);
  void OnCatRewarded(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>& reward);
  void Evt_CatOrderStarted(TMBCatAI* cat);
  void Evt_CandidateEntranceFinished(TMBCatAI* cat);
  void Evt_CatBornFinished(TMBCatAI* cat);
  void Evt_CatDetailInfoOpened(TMBCatProperty* cat);
  void Evt_FurnitureSelected(TMBFurnitureBase* furniture);
  void Evt_ItemFarmRewarded(int64_t guid, int32_t itemId, int32_t count, int32_t delta);
  void Evt_ApplianceRewarded(const M_RpyRewardAppliance* reply);
  void Evt_InteriorShopOpened();
  void Evt_BistroMenuListOpened();
  void Evt_BistroOrderSucceed(const std::string& userId, int32_t menuId);
  void Evt_CameraDragStarted();
  void Evt_CameraDragFinished();
  bool Current(int32_t questId) const { return _current.QuestId == questId && !_current.Completed(); }
  bool Playing() const { return _current.QuestId != 0 && !_current.Completed(); }

  TMBGlobalEventRouter* router_ = nullptr;
  static inline engine::ObjectRef<TMBControllerTutorial> _instance;
  TMBSubscriptions subscriptions_;
  Info _current;
  bool _forceSkip = false;
  bool _finished = false;
  int32_t _begunQuest = 0, _begunNo = -1;
  bool _closeViewReserved = false;
  engine::ObjectRef<engine::SceneObject> _arrowTarget;
  engine::ObjectRef<engine::SceneObject> _worldInputTarget;
  engine::ObjectRef<engine::SceneObject> firstFarmSlot;
  engine::ObjectRef<engine::SceneObject> _viewInstance;
  engine::ObjectRef<engine::SceneObject> _indicatorInstance;
  // The collider and touch relay the "interiorshop" entry puts on the shop's sign until the step ends.
  engine::ObjectRef<engine::BoxCollider> _shopSignCollider;
  engine::ObjectRef<TMBTouch> _shopSignTouch;
  int _layerTutorial = -1, _layerUITutorial = -1, _layerUITutorialDisplayOnly = -1, _layerUIEffect = -1,
      _layerUIEvent = -1;
  // Start requests sent and not yet answered: the packet filter lets starts through, so this is what
  // keeps a player's repeated taps from asking twice.
  std::set<int32_t> _requestedStarts;
  // The starts unanswered when the connection dropped, settled by the server's quest list once the
  // session is back.
  std::set<int32_t> _startsBeforeCut;
  bool _awaitingCutRelist = false;
  // A refused start asks the server's quest list once until a start goes through.
  bool _relistedAfterRefusal = false, _awaitingRelist = false;
  // Likewise for a refused completion, until a completion goes through.
  bool _relistedAfterCompletionRefusal = false;
  std::vector<std::shared_ptr<engine::ResourceRequest>> preloads_;
};

}  // namespace tmb
