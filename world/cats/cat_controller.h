#pragma once

// The cat controller of the own house: it makes the house's cats, the showcase and collection cats,
// brings new cats in and lets them talk.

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
#include "world/house/cats.h"

namespace tmb {

class TMBControllerCat : public engine::ComponentOf<TMBControllerCat> {
 public:
  float candidateEntranceInterval = 5;
  float candidateTalkTryInterval = 5;
  float candidateTalkShowingRate = 0.6f;
  float candidateTalkShowingDuration = 3;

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

}  // namespace tmb
