#pragma once

// A cat the player does not own yet, wandering through the visitor yard while the quest that brings
// it runs (or, for the rare kinds sold for gems, as a visitor). It gets its look, wanders, shows its
// quest's progress or completion above it, talks now and then, plays its first entrance once, and
// turns a tap into the quest's details or the recruitment offer. It lives on the client only: the one
// request it causes is the quest's completion that the player confirms.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBCatAI;
class TMBCatProperty;
class TMBCatView;

class TMBCatCandidate : public engine::ComponentOf<TMBCatCandidate> {
 public:
  static inline const std::string catDialogBalloonPrefab = "Prefabs/UI/Cat/TMBUICatDialog_Big";
  static inline const std::string CANDIDATE_NEW_TAG = "CandidateNewTag";
  static inline const std::string CANDIDATE_COMPLETE_TAG = "CandidateCompleteTag";
  static inline const std::string CANDIDATE_PROGRESS_REMOVED = "CandidateProgressRemoved";
  static inline const std::string FX_APPEAR_PATH = "Prefabs/FX_Cat/Pf_FX_Apper01";
  static inline const std::string kTemplatePath = "Prefabs/Cat/Cat/CandidateCat";
  static inline const std::string kCompletedIconPath = "Prefabs/UI/Cat/TMBUICandidateCompletedIcon";
  static inline const std::string kProgressIconPath = "Prefabs/UI/Cat/TMBUICandidateProgressIcon";
  static inline const std::string kTalkIconPath = "Prefabs/UI/Cat/TMBUICatDialog_Small";
  static inline const engine::Vector3 defaultScale{1.35f, 1.35f, 1.35f};
  static inline const engine::Vector3 kIconOffset{0, 1.75f, 3};
  // Modal windows the candidate opens (the window queue's numbers).
  static constexpr int32_t kWindowNewCat = 22, kWindowCatDetailInfo = 23;

  // What a candidate reads of its quest: the quest's definition and the player's quest state.
  struct QuestView {
    bool allCompleted = false;
    int32_t componentCount = 0;
    // The first step's completion condition: the share of its elements met, how many it has, and
    // the hints of those not met (empty hints left out).
    float progress = 0;
    int32_t elementCount = 0;
    std::vector<std::string> unmetHelps;
  };
  // The quests, the popup queue, the window queue and the tutorial stand above the house; the
  // start-up fills these.
  // None when the quest has no definition.
  static inline TMBSeam<std::optional<QuestView>(int32_t questId)> quest{"TMBCatCandidate.quest"};
  static inline TMBSeam<bool(int32_t questId)> isNowDoing{"TMBCatCandidate.isNowDoing"};
  static inline TMBSeam<void(int32_t questId)> requestCompletion{"TMBCatCandidate.requestCompletion"};
  // A recruitment offer for the cat is on show or waiting.
  static inline TMBSeam<bool(int32_t catId)> containsRecruitment{"TMBCatCandidate.containsRecruitment"};
  // Drops the candidate's arrival events; true when its entrance was on show.
  static inline TMBSeam<bool(engine::SceneObject* candidate)> cancelArrival{"TMBCatCandidate.cancelArrival"};
  // Queues a modal window; unfilled (no window queue), `onClose` runs at once.
  static inline TMBSeam<void(int32_t windowType, std::vector<std::any> data, std::function<void()> onClose)>
      enqueueWindow{"TMBCatCandidate.enqueueWindow",
                    [](int32_t, std::vector<std::any>, std::function<void()> onClose) {
                      if (onClose) onClose();
                    }};
  // The tutorial guides the recruitment of that cat.
  static inline TMBSeam<bool(int32_t catId)> isGuidedRecruitment{"TMBCatCandidate.isGuidedRecruitment"};
  // The popup queue's current event is a new cat's first entrance.
  static inline TMBSeam<bool()> newCatEntranceShown{"TMBCatCandidate.newCatEntranceShown"};

  // The live icons; none while not shown.
  engine::ObjectRef<engine::SceneObject> _completedIcon, _progressIcon, _talkIcon;
  engine::ObjectRef<engine::SceneObject> _uiCatDialogBalloon, _effect;
  engine::ObjectRef<TMBCatAI> catAI;
  // The candidate may speak once it wanders.
  bool _isTalkReady = false;
  bool _isDowned = false;

  TMBCatCandidate();
  TMBCatCandidate(const TMBCatCandidate& o);
  void Awake() override;
  void OnDestroy() override;

  // Gives the candidate its record, enters it in the list of candidates and loads its look; its
  // arrival follows.
  void Set(std::shared_ptr<TMBCatProperty> prop);
  const std::shared_ptr<TMBCatProperty>& Property() const { return _property; }

  // Puts the candidate template into the pool once its clips are in, so that CreateCandidate can take
  // copies of it; the start-up calls it with the house's pool.
  static void PreparePoolSource(engine::SceneObject* pool);
  static const std::vector<TMBCatCandidate*>& Candidates();
  static bool Contains(int32_t catId);
  // A first entrance is on screen: the popup queue's current event is a new cat's.
  static bool NowPlaying();
  // When the tutorial's step needs the cat's recruitment: its candidate (made when missing) offers it.
  static void EnsureTutorialRecruitment(int32_t catId);

  bool isCompleted() const { return _completedIcon.get() != nullptr; }
  bool isInProgress() const { return _progressIcon.get() != nullptr; }
  // A hint of the quest's steps still open, or one of the cat's own candidate lines, for `duration`
  // seconds; nothing in the tutorial or before it wanders.
  void Talk(float duration);
  // One wandering sequence in the current yard room, ending with evt_CandidateCatActionsFinished.
  void ComposeFreeActSequence();
  bool QueueTutorialRecruitment();
  void QueueRecruitmentIfNeeded(bool tutorialRetry);
  void OnClick();
  void OnClickConfirm();
  // The quest the candidate stands for: the kind's get-cat quest, else the kind's id + 1000000.
  int32_t QuestId() const;
  // "{quest}-{progress}" as the seen-progress set holds it.
  static std::string ProgressKey(int32_t questId, float progress);
  bool entranceReady() const { return _uiCatDialogBalloon.get() != nullptr; }

 private:
  void Arrive();
  void _refreshIcon();
  void _closeTalk();
  engine::Routine ProceedNewCatEntranceSequence();
  void EndEntrance();
  void _destroy(bool returnToPool);
  engine::SceneObject* MakeIcon(const std::string& path);
  void QueueRecruitment();
  bool PutInYardRoom(int32_t wayPoint);
  void RegisterEvents();
  void UnregisterEvents();

  void Evt_SceneLoadingStarted();
  void Evt_GetCatSucceeded(TMBCatProperty* cat);
  void Evt_GameObjectTouched(engine::SceneObject* object, engine::TouchPhase phase);
  void Evt_QuestTriggerRechecked();
  void Evt_QuestUpdateComponent(const class QuestComponent* component);
  void Evt_CandidateCatActionsFinished(TMBCatAI* cat);
  void Evt_CandidateCatExit(TMBCatAI* cat);
  void Evt_CandidateCatFirstEntranceFinished(TMBCatAI* cat);
  void Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void Evt_PopupEventEnded(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void Evt_CatDetailInfoOpened(TMBCatProperty* cat);

  std::shared_ptr<TMBCatProperty> _property;
  engine::ObjectRef<TMBCatView> _catView;
  bool _registered = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
