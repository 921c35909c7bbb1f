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
#include "world/base/cat_view.h"
#include "world/house/cat_actions.h"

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
  // Starts the daily quest's feeding, with its sound; false (nothing done) while the cat already eats.
  bool Feed();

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
  void StandBy();
  void ReleaseStandBy();
  void OnDestroy() override;

 private:
  TMBCatAI* Cat();
  engine::ObjectRef<TMBCatAI> _cat;
};

class TMBCatVisitor : public engine::ComponentOf<TMBCatVisitor> {
 public:
};

// The outdoor rooms where visiting cats appear.
class TMBVisitorYard : public engine::ComponentOf<TMBVisitorYard> {
 public:
  std::vector<engine::ObjectRef<TMBTreeRoom>> rooms;
  static inline engine::ObjectRef<TMBVisitorYard> instance;
  void Start() override { instance = this; }
};

// The loading controller's warming of the screen cats' templates, on the scene's cat controller.
void PrepareCatTemplatesOfScene();

}  // namespace tmb
