#pragma once

// The player's cats in the house: the behaviour of one cat (its action chain, free acts, way points
// and stairs, orders and interactions, selection, stand-by, drag and drop, speech lines) and the
// controller that makes the cats from their records, deals them over the rooms and restores their orders.
//
// Kept free of the master tables' headers so that the files seeing the protocol can include it.

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/popup_event_type.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "data/tables/cat_enums.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "enums/common.tmb.h"
#include "world/cat_actions.h"
#include "world/cat_view.h"

namespace engine {
class Animation;
}

namespace tmb {

class TMBCatProperty;
class TMBCatMotionHandler;
class TMBGlobalCatContainer;
class TMBGlobalEventRouter;
class TMBTreeRoom;
class TMBWayPoints;
class TMBFurnitureBase;
struct TMBCatLinesProbMetaData;

class TMBCatAI : public engine::ComponentOf<TMBCatAI>, public engine::TriggerReceiver {
 public:
  enum class State { Normal = 0, Lethargy = 1, NoAct = 2, State_Max = 3 };
  enum class WorkingPhase { None = 0, Move = 1, Working = 2 };
  enum class InteractionPhase { None = 0, Assign = 1, Move = 2, Ready = 3, Interaction = 4 };
  enum class SuspendType { Normal = 0, Quest = 1 };
  using StrategyType = TMBGlobalCatActionStrategyProvider::StrategyType;

  static inline const engine::Vector3 workingPositionOffset{0, 0, -0.25f};
  static inline const float moveSpeedFactor_Work = 1.8f;
  static inline const float moveSpeedFactor_Normal = 1.0f;
  static inline const double useApplianceCoolTime = 5.0;
  // How long an interaction waits for the player (the interaction controller's limit).
  static inline const float interactionLimitTime = 30.0f;

  std::shared_ptr<TMBCatProperty> property;
  engine::ObjectRef<TMBCatView> catView;
  engine::ObjectRef<TMBFurnitureBase> workingFurniture;
  engine::ObjectRef<TMBTreeRoom> currentRoom;
  engine::ObjectRef<TMBTreeRoom> targetRoom;  // none unless changing floor
  State state = State::Normal;
  WorkingPhase workingPhase = WorkingPhase::None;
  engine::Vector3 moveDirection;
  float moveSpeedFactor = moveSpeedFactor_Normal;
  int32_t wayPointIndex = -1;
  float dropSpeedFactor = 0;
  bool showLines = true;
  bool isAnimationLoaded = false;
  bool isMiniGame = false;
  bool isSelected = false;
  bool isDragging = false;
  bool isSuspended = false;
  bool isInteractive = true;
  bool isRequireSeek = false;
  engine::ObjectRef<engine::SceneObject> progress;
  double lastUseApplianceTime = -1e9;
  int32_t rewardItemId = 0;
  engine::ObjectRef<TMBTreeRoom> interactionRoom;
  engine::ObjectRef<TMBFurnitureBase> interactionFurniture;
  CatInteractType interactionType = CAT_INTERACT_MAX;
  int32_t interactionFeedId = 0;
  InteractionPhase interactionPhase = InteractionPhase::None;
  // The container the cat is registered with; it forgets the cat when the cat goes.
  engine::ObjectRef<TMBGlobalCatContainer> container;

  TMBCatAI();
  TMBCatAI(const TMBCatAI& o);
  ~TMBCatAI() override;
  std::string TypeName() const override { return "TMBCatAI"; }
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  // Whether `cat` is a cat that exists now (events may carry a pointer to one already gone).
  static bool IsLive(const TMBCatAI* cat);
  // The model's object, or nullptr once it has gone.
  engine::SceneObject* ViewObject() const;
  TMBCatMotionHandler* MotionHandler();
  engine::Animation* Anim() const;
  engine::Collider* CatCollider() const;

  bool IsEmotionAvailable() const { return _isEmotionAvailable; }
  void SetEmotionAvailable(bool v);
  bool IsDialogAvailable() const { return _isDialogAvailable; }
  void SetDialogAvailable(bool v);
  // Plain stores, no event (an action's exit and the mini game's end).
  void RestoreAvailability() { _isEmotionAvailable = _isDialogAvailable = true; }
  bool IsInteractionAvailable() const;
  bool IsDoOrder() const;
  bool SetState(State s);

  // ---- the loop ----
  void Tick(float deltaTime);
  void CheckState();
  void ThinkNextAction();
  void ChooseFreeAct();
  void ResetActionChain();
  void Select();
  void Unselect();
  void Suspend(bool on, SuspendType type = SuspendType::Normal);
  void MiniGame(bool on);
  void Interactive(bool on) { isInteractive = on; }
  const TMBCatAction* CurrentAction() const { return _currentAction; }
  size_t ChainLength() const { return _actionChain.size(); }
  size_t PoolCount() const { return _catActionPool->Count(); }

  // ---- adding to the chain (none when the pool is empty) ----
  TMBCatAction* AddAnimAction(const std::string& clip, float time = 0);
  TMBCatAction* AddMotionAction(const std::string& motion, float time);
  TMBCatAction* AddMoveAction(engine::Vector3 target);
  TMBCatAction* AddMoveFloorAction();
  TMBCatAction* AddDropAction(engine::Vector3 target);
  TMBCatAction* AddDelayAction(float time);
  TMBCatAction* AddWorkAction(float time);
  TMBCatAction* AddOrderAction();

  // ---- way points and walking ----
  TMBWayPoints* RoomWayPoints() const;
  // Puts the cat on that way point of its current room; false (and nothing moved) for one it lacks.
  bool SetWayPoint(int32_t index);
  void SetRoom(TMBTreeRoom* room, int32_t index);
  int32_t wayPoint() const { return wayPointIndex; }
  // The way point nearest the cat, made its own (the strategies do this before and after walking).
  void SnapToNearestWayPoint();
  engine::Vector3 CalcNextWayPoint() const;
  // Picks r in 0..n-1 (drawn when negative); the walk's point for it.
  engine::Vector3 CalcNextWayPoint(int32_t r) const;
  TMBTreeRoom* CalcNextFloor() const;
  float Seek(engine::Vector3 target);
  void Move(float timeStep);
  void Move(float timeStep, float speed);
  void ComposeMoveFloorActionChain(TMBTreeRoom* target, bool ignoreTouch);
  float GetDistance(engine::Vector3 position) const;
  void LookTo(engine::Vector3 direction);

  // ---- orders and work ----
  void DoOrder(TMBFurnitureBase* furniture, int32_t orderId, int32_t buffItemId, double orderEndTime);
  void FinishOrder(double finishTime);
  void CancelOrder();
  void RestoreOrder();
  void ComposeWorkActionChain(TMBFurnitureBase* furniture, bool atOnce);
  void ReTargetFurniture();
  void SetWorkingFurniture(TMBFurnitureBase* furniture);
  void ReleaseWorkingFurniture();
  void AdjustWorkingPosition();
  double GetRemainWorkingTime() const;
  TMBFurnitureBase* GetDesireControlAppliance(int32_t desireType) const;
  // Starts (or continues) the work motion for what is left of the work.
  void StartWorkMotion(float timeLeft);

  // ---- interactions ----
  void AssignInteraction(CatInteractType type, TMBFurnitureBase* target, int32_t feedId);
  void ComposeInteractionReadyActionChain();
  void ReadyInteraction();
  bool DoInteraction();
  void ReleaseInteraction();
  void Feed();

  // ---- drag ----
  void DragStart();
  void DragEnd();

  // ---- lines ----
  void ShowLines(const std::string& motionName, float time);

 private:
  TMBCatAction* AddAction(StrategyType type);
  void Evt_CatSelected(TMBCatAI* cat);
  void Evt_CatFeedActionFinished(TMBCatAI* cat);
  void Evt_FocusedCatTalkFinished(TMBCatAI* cat);
  void PlayNowThenQueue(const std::string& first, const std::string& then);
  bool LineEligible(const TMBCatLinesProbMetaData& row) const;

  TMBCatMotionHandler* _motionHandler = nullptr;
  std::unique_ptr<TMBCatActionPool> _catActionPool;
  std::deque<TMBCatAction*> _actionChain;
  TMBCatAction* _currentAction = nullptr;
  TMBGlobalEventRouter* _router = nullptr;
  bool _isEmotionAvailable = true;
  bool _isDialogAvailable = true;
  bool _isDirtyActionChain = false;
  bool _registered = false;
  std::set<TMBCat::ActType> _exceptActType;
  std::vector<const TMBCatLinesProbMetaData*> _linesCandidates;
  TMBSubscriptions subscriptions_;
};

// Put on a cat during the tutorial: stands it by and lets it go.
class TMBCatTutorial : public engine::ComponentOf<TMBCatTutorial> {
 public:
  std::string TypeName() const override { return "TMBCatTutorial"; }
  void StandBy();
  void ReleaseStandBy();
  void OnDestroy() override;

 private:
  TMBCatAI* Cat();
  engine::ObjectRef<TMBCatAI> _cat;
};

class TMBCatVisitor : public engine::ComponentOf<TMBCatVisitor> {
 public:
  std::string TypeName() const override { return "TMBCatVisitor"; }
};

// The outdoor rooms where visiting cats appear.
class TMBVisitorYard : public engine::ComponentOf<TMBVisitorYard> {
 public:
  std::vector<engine::ObjectRef<TMBTreeRoom>> rooms;
  static inline engine::ObjectRef<TMBVisitorYard> instance;
  std::string TypeName() const override { return "TMBVisitorYard"; }
  void Start() override { instance = this; }
};

class TMBControllerCat : public engine::ComponentOf<TMBControllerCat> {
 public:
  float candidateEntranceInterval = 5;
  float candidateTalkTryInterval = 5;
  float candidateTalkShowingRate = 0.6f;
  float candidateTalkShowingDuration = 3;

  std::string TypeName() const override { return "TMBControllerCat"; }
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // Makes the missing cat objects from the records that are not stored, deals them over the rooms,
  // restores their orders and fires evt_CatListLoadingEnded (always, once per call).
  void CreateCats();
  // Spreads the house's cats over its unlocked rooms, each on a free way point of its room.
  void DistributeCats();
  // Every cat's order is restored (working cats go straight to their appliance).
  void RestoreCatOrders();
  TMBControllerCat();
  TMBControllerCat(const TMBControllerCat& o) : engine::ComponentOf<TMBControllerCat>(o) {}
  void OpenHobbyUIOnClick();
  void OpenMakeupUIOnClick();
  void OpenCatCollectionUIOnClick();
  // In the own house: a chance for a candidate to talk and an attempt to bring one in, each at its
  // interval of engine time.
  void Update() override;
  // Brings in a candidate of a running get-cat quest, unless ten are here or a first entrance shows.
  void CreateCandidate();
  // Brings in a visitor of a kind sold in the shop that the player may buy, when no candidate is here.
  void CreateCashCandidate();
  // What the candidate draw reads of the quests, which stand above the house; the start-up fills it.
  struct GetCatQuest {
    int32_t catId = 0;  // the kind the quest rewards
    bool allCompleted = false;
  };
  struct CandidateQuestSeams {
    // The quest variables are ready.
    static inline TMBSeam<bool()> available{"TMBControllerCat.candidateQuestSeams.available"};
    static inline TMBSeam<void()> updateGlobalVars{"TMBControllerCat.candidateQuestSeams.updateGlobalVars"};
    // The running get-cat quests, in the order of their ids.
    static inline TMBSeam<std::vector<GetCatQuest>()> runningGetCatQuests{
        "TMBControllerCat.candidateQuestSeams.runningGetCatQuests"};
    static inline TMBSeam<bool(int32_t questId)> isGetCat{"TMBControllerCat.candidateQuestSeams.isGetCat"};
  };
  float LastCandidateTalkTriedTime() const { return _lastCandidateTalkTriedTime; }
  float LastCandidateEntranceTime() const { return _lastCandidiateEntranceInterval; }
  // The hobby window, the dress-up screen and the cat collection open through the router
  // (evt_CatHobbyWindowRequested, evt_CatMakeupWindowRequested, evt_CatCollectionWindowRequested).

  // ---- focused talk: a cat bound to a quest, or one another part of the game makes talk ----
  // The big balloon belongs to the interface layer, which fills these when the program starts.
  struct TalkBalloon {
    static inline TMBSeam<bool()> exists{"TMBControllerCat.talkBalloon.exists"};
    // Makes the balloon when missing, attaches it to the interface camera and shows page 0; false when
    // no balloon could be made.
    static inline TMBSeam<bool(TMBCatAI* cat, const std::vector<std::string>& pages)> show{
        "TMBControllerCat.talkBalloon.show"};
    // Turns the page; whether a further page exists.
    static inline TMBSeam<bool()> next{"TMBControllerCat.talkBalloon.next"};
    static inline TMBSeam<int32_t()> page{"TMBControllerCat.talkBalloon.page"};
    // Detaches and destroys the balloon.
    static inline TMBSeam<void()> close{"TMBControllerCat.talkBalloon.close"};
  };
  // What a quest talk asks of the quests; the quest controller fills these.
  struct QuestTalk {
    // The description of each introduction view of the quest (by qguid) that the cat kind speaks.
    static inline TMBSeam<std::vector<std::string>(int64_t qguid, int32_t catId)> introPages{
        "TMBControllerCat.questTalk.introPages"};
    // The quest id of a quest by its qguid and of a time quest by its tqguid; 0 when not found.
    static inline TMBSeam<int32_t(int64_t qguid)> questIdOfQuest{"TMBControllerCat.questTalk.questIdOfQuest"};
    static inline TMBSeam<int32_t(int64_t tqguid)> questIdOfTimeQuest{
        "TMBControllerCat.questTalk.questIdOfTimeQuest"};
    static inline TMBSeam<int32_t(int32_t questId)> introViewCount{
        "TMBControllerCat.questTalk.introViewCount"};
  };
  TMBCatAI* FocusedCat() const { return _focusedCat.get(); }

  // ---- the cats the screens show outside the house ----
  static inline const std::string renderTextureCatPath = "Prefabs/Cat/Cat/TMBUIRenderTextureCat";
  static inline const std::string collectionCatPath = "Prefabs/Cat/Cat/CollectionCat";
  // The holder of the render-texture cat; a scene may have none.
  engine::ObjectRef<engine::SceneObject> renderTextureCatHolder;
  // Begins loading the screen cats' templates, so that the later loads find them ready.
  void PrepareTemplates();
  // The render-texture cat under the holder, with its windows' clips; once per holder.
  void CreateRenderTextureCat();
  // One page of the collection window.
  static constexpr int32_t collectionCatCount = 6;
  // The collection window's row of cats far below the house, registered in the cat container: the
  // first at once, its copies once its idle clips are loaded. Once per scene.
  void CreateCollectionCats();
  bool FocusedForQuest() const { return _focusedForQuest; }

  // ---- a new cat's arrival: it drops in at the tree top, introduces itself and joins the top room ----
  // What the arrival asks of the layers above the house; the start-up fills them.
  // Its popup events go to the popup queue through the router (evt_PopupEventRequested).
  struct ArrivalSeams {
    // Queues the cat detail window with the data; `onClose` runs when it closes (at once without one).
    static inline TMBSeam<void(const std::vector<std::any>& data, std::function<void()> onClose)>
        openDetailWindow{"TMBControllerCat.arrivalSeams.openDetailWindow",
                         [](const std::vector<std::any>&, std::function<void()> onClose) {
                           if (onClose) onClose();
                         }};
    // The big balloon: made when missing, given the text (an empty one keeps the label's) and shown as
    // the arrival dialogue, whose tap calls `onContinue`. False when no balloon could be made.
    static inline TMBSeam<bool(const std::string& text, std::function<void()> onContinue)> showBalloon{
        "TMBControllerCat.arrivalSeams.showBalloon"};
    static inline TMBSeam<bool()> balloonExists{"TMBControllerCat.arrivalSeams.balloonExists"};
    // Hides and destroys the balloon.
    static inline TMBSeam<void()> closeBalloon{"TMBControllerCat.arrivalSeams.closeBalloon"};
    // The edit-mode inventory's help names the kind whose appliance is being placed.
    static inline TMBSeam<void(int32_t catId)> showApplianceHelp{
        "TMBControllerCat.arrivalSeams.showApplianceHelp"};
  };
  int64_t BornCuid() const { return _bornCuid; }
  TMBCatAI* BornCat() const { return _bornCat.get(); }
  void OnCreateBornCat();
  void ContinueCatArrival();
  void enterBornCatDeployMode(TMBCatAI* cat);
  void FinishCatArrival(TMBCatAI* cat);
  // The introduction: the kind's "intro" lines with the name and its subject particle, in the default
  // colour; empty when the kind has none.
  static std::string ArrivalIntroduction(const TMBCatProperty& cat);

 private:
  void CompleteCreation();
  void CreateCatsFromTemplate(int32_t pass);
  void CountCreatedCat(int32_t pass);
  void Evt_CatSelected(TMBCatAI* cat);
  void Evt_DeploymentDone();
  void Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase* furniture);
  void Evt_ReconnectDone(bool succeeded);
  void Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types button);
  void Evt_CandidateCatExit(TMBCatAI* cat);
  void Evt_QuestStarted(const Quest* quest, const std::vector<const QuestComponent*>& components);
  void Evt_SceneLoadingAnimationFinished();
  void LetCandidateTalk();
  void Evt_CatTouchedForQuest(TMBCatAI* cat);
  void Evt_FocusedCatTalk(TMBCatAI* cat, const std::vector<std::string>& pages);
  void Evt_GameObjectTouched(engine::SceneObject* touched, engine::TouchPhase phase);
  void RegisterTalk(bool on);
  void RegisterArrival(bool on);
  void Evt_GetCatSucceeded(TMBCatProperty* cat);
  void Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  engine::Routine ProceedCatBornSequence();
  // The arrival ends without showing the cat: the darkening goes and the popup event closes.
  void AbandonCatArrival();
  // After the introduction: the balloon goes and the cat joins the top room, then its appliance.
  void JoinTopRoom(TMBCatAI* cat);

  TMBGlobalEventRouter* _router = nullptr;
  engine::ObjectRef<TMBCatAI> _focusedCat;
  bool _focusedForQuest = false;
  int64_t _bornCuid = 0;  // the cat of a new-cat arrival under way
  engine::ObjectRef<TMBCatAI> _bornCat;
  engine::ObjectRef<engine::SceneObject> _bornEffect;
  std::function<void()> _detailWindowClose;
  int32_t _targetNumCreateCat = 0;
  int32_t _currentNumCreateCat = 0;
  bool _completed = true;
  int32_t _creationPass = 0;
  float _lastCandidiateEntranceInterval = 0;
  float _lastCandidateTalkTriedTime = 0;
  TMBSubscriptions subscriptions_;
  // the talk's and the arrival's, each while it is on
  TMBSubscriptions talk_;
  TMBSubscriptions arrival_;
};

// The network front's createCats hook: the controllers object's cat controller makes the cats; without
// one the error is logged and the loading still goes on.
void CreateCatsOfScene();

// The loading controller's warming of the screen cats' templates, on the scene's cat controller.
void PrepareCatTemplatesOfScene();

// Fills the player state's links about cats (behaviour of an object, record of a cat, destroying one).
void InstallCatWorldLinks();

}  // namespace tmb
