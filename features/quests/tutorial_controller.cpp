/*
 * Plays the tutorial as a chain of quests, each a row of steps. A quest is asked for when its
 * trigger holds, and once the server has started it _current tracks its step and the "@" keys
 * still missing. Events and timers report keys to _achive, which clears the old presentation and
 * moves to the next step, or after the last asks the server to complete the quest. Starts and
 * completions count once the server confirms them, so marks remember what is outstanding and a
 * fresh quest list settles refusals and dropped connections. Completing LAST_TUTORIAL_ID destroys
 * the component.
 */
#include "features/quests/tutorial_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "engine/base/text.h"
#include "engine/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/cat_activities/hobby_window.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "features/quests/still_cut.h"
#include "features/quests/tutorial_parts.h"
#include "features/quests/tutorial_view.h"
#include "features/rewards/popup_event.h"
#include "platform/advertising_sdk.h"
#include "platform/analytics.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/quest.tmb.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/touch.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_input.h"
#include "world/furniture/farm.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"

namespace tmb {

namespace {

// Name of the shared string set that holds REQUIRE_CAT_ID once the first-entrance quest is known
// to be completed. _afterSceneStart adds the id and _checkStartAvailable reads it to keep that
// quest from being played again.
constexpr const char* kTutorialCandidateNewTag = "CandidateNewTag";
constexpr float kTutorialPopupSeconds = 0.1f;
// A step's key: one of the "@" local variables of its completion condition (not a text).
std::string TutoKey(std::string_view name) {
  return "@" + std::string(name);
}
// Prefix for click keys, with the "@" already in it: TutorialClickKey("Shop") gives
// "@TutoClick#Shop". Passing the result through TutoKey as well would double the "@".
constexpr const char* kTutoClick = "@TutoClick#";
constexpr const char* kShopSignName = "TMBUIShopSign";

TMBGlobalFurnitureContainer* TutorialFurniture() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->furnitureContainer() : nullptr;
}

bool TutorialQuestType(int32_t id) {
  return TMBQuestCollection::Type(id) == TMBQuestCollection::Types::Tutorial;
}

TMBControllerCamera* TutorialCamera() {
  engine::Runtime* rt = engine::Runtime::Current();
  engine::Camera* main = rt ? engine::Camera::Main(*rt) : nullptr;
  return main ? main->object().GetComponent<TMBControllerCamera>() : nullptr;
}

// Returns the first piece whose property carries the id, in the order of kinds listed. A piece of
// a kind outside that list is not found.
TMBFurnitureBase* TutorialFindFurniture(int32_t id) {
  TMBGlobalFurnitureContainer* furniture = TutorialFurniture();
  if (!furniture) return nullptr;
  for (FurnitureType kind : {FURNITURE_TYPE_APPLIANCE, FURNITURE_TYPE_FARM, FURNITURE_TYPE_DECORATION,
                             FURNITURE_TYPE_DESIRE, FURNITURE_TYPE_UTILITY})
    for (TMBFurnitureBase* f : furniture->GetFurnitures(kind))
      if (f && f->property && f->property->id == id) return f;
  return nullptr;
}

// The cat menu the player sees (the house's or the visit's, whichever is shown).
TMBUICatMenu* TutorialShownCatMenu() {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  for (TMBUICatMenu* menu : rt->FindObjectsOfType<TMBUICatMenu>())
    if (menu && menu->object().active_in_hierarchy()) return menu;
  return nullptr;
}

// The HUD control of the cat screens that a "*" entry names; null when it is not on screen.
engine::SceneObject* TutorialCatHudControl(const std::string& name) {
  if (name == TMBControllerTutorial::OpenCatHobbyAction ||
      name == TMBControllerTutorial::FinishCatHobbyAction) {
    TMBUICatMenu* menu = TutorialShownCatMenu();
    if (!menu) return nullptr;
    return name == TMBControllerTutorial::OpenCatHobbyAction ? menu->HobbyControl.get()
                                                             : menu->ImmediateCompleteControl();
  }
  if (name == TMBControllerTutorial::OrderCatHobbyAction) {
    TMBControllerFullScreenWindow* screens = TMBControllerFullScreenWindow::instance();
    engine::SceneObject* active = screens ? screens->ActiveWindow() : nullptr;
    auto* hobby = active ? active->GetComponent<TMBUIFSWindowCatHobby>() : nullptr;
    return hobby ? hobby->HobbyOrderControl.get() : nullptr;
  }
  return nullptr;
}

}  // namespace

namespace tutorial_parts {

const std::string kTutoTouch = TutoKey("TutoTouch");

TMBQuestContext* TutorialQuests() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

TMBGlobalCatContainer* TutorialCats() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->catContainer() : nullptr;
}

std::string TutorialClickKey(const std::string& name) {
  return kTutoClick + name;
}

bool TutorialInside(const engine::SceneObject* control, const engine::SceneObject* root) {
  if (!control || !root) return false;
  for (const engine::Transform* t = &control->transform(); t; t = t->parent())
    if (&t->object() == root) return true;
  return false;
}

}  // namespace tutorial_parts

using namespace tutorial_parts;

// ---- the current step ----

size_t TMBControllerTutorial::Info::StepCount() const {
  return QuestItem ? QuestItem->Components().size() : 0;
}

// Puts the quest at its first step with a clean completion mark. QuestItem and ComponentNo have to
// be set before _fillNamedValue, which reads both. Calling it on a quest already under way throws
// its progress away, which is why StartNowDoingTutorial checks QuestId first.
void TMBControllerTutorial::Info::Init(int32_t questId) {
  QuestId = questId;
  _completed = false;
  TMBQuestContext* quests = TutorialQuests();
  Qguid = quests ? quests->FindQGuid(questId) : -1;
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  QuestItem = collection ? collection->Get(questId) : nullptr;
  ComponentNo = 0;
  _fillNamedValue();
}

// Achievements holds the keys the current step still waits for, not those already gained: it is
// refilled from the step's local variables and shrinks as keys come in. It ends up empty for a
// step that lists no variables or for a ComponentNo outside the quest.
void TMBControllerTutorial::Info::_fillNamedValue() {
  Achievements.clear();
  if (ComponentNo < 0 || static_cast<size_t>(ComponentNo) >= StepCount()) return;
  for (const auto& local : QuestItem->Components()[static_cast<size_t>(ComponentNo)]->LocalVariables())
    Achievements.insert(local.Key);
}

// Looks at the step's definition and not at the keys still missing, so it stays true after the key
// has been gained. _walkForwardTo relies on it to find the step a key belongs to.
bool TMBControllerTutorial::Info::Lists(const std::string& key) const {
  if (ComponentNo < 0 || static_cast<size_t>(ComponentNo) >= StepCount()) return false;
  for (const auto& local : QuestItem->Components()[static_cast<size_t>(ComponentNo)]->LocalVariables())
    if (local.Key == key) return true;
  return false;
}

bool TMBControllerTutorial::Info::_next() {
  if (static_cast<size_t>(ComponentNo) + 1 >= StepCount()) return false;
  ++ComponentNo;
  _fillNamedValue();
  return true;
}

// For a step waiting for "@A" and "@B", "@A" returns false with "@B" left, and "@B" empties the
// set and moves on. A key the step does not list erases nothing. False also comes back when the
// last step has just been emptied, so the caller has to ask AllDone to tell the two apart.
bool TMBControllerTutorial::Info::AchiveAndNext(const std::string& key) {
  Achievements.erase(key);
  if (!Achievements.empty()) return false;
  return _next();
}

// Not a plain query: when it returns true it also sets the completed mark, after which _achive and
// _startCurrentTutorial ignore the quest while its completion is awaited. Callers send the
// completion request right after a true result. A quest without steps counts as done.
bool TMBControllerTutorial::Info::AllDone() {
  if (!Achievements.empty() || static_cast<size_t>(ComponentNo) + 1 < StepCount()) return false;
  _completed = true;
  return true;
}

// QuestId 0 is how the rest of the class knows that no quest is held. ComponentNo and Qguid keep
// their old values until the next Init, but StepCount is 0 without a QuestItem, so the old number
// fails the range checks.
void TMBControllerTutorial::Info::Reset() {
  QuestItem = nullptr;
  QuestId = 0;
  Achievements.clear();
  _completed = false;
}

// ---- life ----

TMBControllerTutorial::TMBControllerTutorial() {
  // Invoke and CancelInvoke name their targets by these strings, so a renamed message needs the
  // same change at its registration and at its callers. "OnStillCutFinished" is what the picture
  // story sends to its owner.
  AnswerMessage("OnStillCutFinished", &TMBControllerTutorial::OnStillCutFinished);
  AnswerMessage("StartNowDoingTutorial", &TMBControllerTutorial::StartNowDoingTutorial);
  AnswerMessage("_startCurrentTutorial", &TMBControllerTutorial::_startCurrentTutorial);
  AnswerMessage("_achiveDelay", &TMBControllerTutorial::_achiveDelay);
  AnswerMessage("_achiveDelay4", &TMBControllerTutorial::_achiveDelay4);
  AnswerMessage("_achiveDragAndDelay", &TMBControllerTutorial::_achiveDragAndDelay);
}

void TMBControllerTutorial::Awake() {
  _layerTutorial = engine::LayerMask::NameToLayer("Tutorial");
  _layerUITutorial = engine::LayerMask::NameToLayer("UITutorial");
  _layerUITutorialDisplayOnly = engine::LayerMask::NameToLayer("UITutorialDisplayOnly");
  _layerUIEffect = engine::LayerMask::NameToLayer("UIEffect");
  _layerUIEvent = engine::LayerMask::NameToLayer("UIEvent");
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  if (!router_) return;
  TMBGlobalEventRouter& r = *router_;
  using T = TMBControllerTutorial;
  subscriptions_.On(r.evt_SceneLoadingEnded, this, &T::PrepareFirstTutorial);
  subscriptions_.On(r.evt_SceneLoadingAnimationFinished, this, &T::OnSceneLoadingAnimationFinished);
  subscriptions_.On(r.evt_QuestRewardPopUpClose, this, &T::OnQuestRewardPopUpClose);
  subscriptions_.On(r.evt_PopupEventStarted, this, &T::OnPopupEventStarted);
  subscriptions_.On(r.evt_PopupEventEnded, this, &T::OnPopupEventEnded);
  subscriptions_.On(r.evt_QuestStarted, this, &T::OnQuestStarted);
  subscriptions_.On(r.evt_QuestComplete, this, &T::OnQuestComplete);
  subscriptions_.On(r.evt_QuestStartRefused, this, &T::OnQuestStartRefused);
  subscriptions_.On(r.evt_QuestListLoadingEnded, this, &T::OnQuestListLoadingEnded);
  subscriptions_.On(r.evt_ReconnectStarted, this, &T::OnReconnectStarted);
  subscriptions_.On(r.evt_SessionRestored, this, &T::OnSessionRestored);
  subscriptions_.On(r.evt_NetworkPacketReceived, this, &T::OnPacketReceived);
  subscriptions_.On(r.evt_GameObjectTouched, this, &T::OnGameObjectTouched);
  subscriptions_.On(r.evt_TutorialUIButtonClicked, this, &T::OnUIButtonClick);
  subscriptions_.On(r.evt_RewardWorkDone, this, &T::OnRewardWorkDone);
  subscriptions_.On(r.evt_CatWorkingCompleted, this, &T::OnCatWorkingCompleted);
  subscriptions_.On(r.evt_ModalWindowOpened, this, &T::OnModalWindowOpened);
  subscriptions_.On(r.evt_DeploymentStart, this, &T::OnDeploymentStarted);
  subscriptions_.On(r.evt_TutorialDeploymentSaveShown, this, &T::PresentDeploymentSave);
  subscriptions_.On(r.evt_TutorialMessageConfirmed, this, &T::Evt_MessageConfirmed);
  subscriptions_.On(r.evt_TutorialMessageTouched, this, &T::Evt_MessageTouched);
  subscriptions_.On(r.evt_QuestUpdateComponent, this, &T::Evt_QuestUpdateComponent);
  subscriptions_.On(r.evt_BistroMenuChanged, this, &T::Evt_ResumeSoon);
  subscriptions_.On(r.evt_FriendListOpened, this, &T::Evt_ResumeLater);
  subscriptions_.On(r.evt_FriendListUpdated, this, &T::Evt_FriendListUpdated);
  subscriptions_.On(r.evt_GlobalUIMenuEntranceAnimFinished, this, &T::Evt_MenuEntranceFinished);
  subscriptions_.On(r.evt_CatTouched, this, &T::OnCatTouched);
  subscriptions_.On(r.evt_CatDragEnded, this, &T::OnCatDragEnded);
  subscriptions_.On(r.evt_CatInteractionSucceeded, this, &T::OnCatInteractionSucceeded);
  subscriptions_.On(r.evt_CatSelected, this, &T::Evt_CatSelected);
  subscriptions_.On(r.evt_CatRewarded, this, &T::OnCatRewarded);
  subscriptions_.On(r.evt_CatOrderStarted, this, &T::Evt_CatOrderStarted);
  subscriptions_.On(r.evt_CandidateCatFirstEntranceFinished, this, &T::Evt_CandidateEntranceFinished);
  subscriptions_.On(r.evt_CatBornFinished, this, &T::Evt_CatBornFinished);
  subscriptions_.On(r.evt_CatDetailInfoOpened, this, &T::Evt_CatDetailInfoOpened);
  subscriptions_.On(r.evt_FurnitureSelected, this, &T::Evt_FurnitureSelected);
  subscriptions_.On(r.evt_ItemFarmRewarded, this, &T::Evt_ItemFarmRewarded);
  subscriptions_.On(r.evt_NetworkRewardApplianceReplyReceived, this, &T::Evt_ApplianceRewarded);
  subscriptions_.On(r.evt_InteriorShopOpened, this, &T::Evt_InteriorShopOpened);
  subscriptions_.On(r.evt_BistroMenuListUIOpened, this, &T::Evt_BistroMenuListOpened);
  subscriptions_.On(r.evt_BistroOrderSucceed, this, &T::Evt_BistroOrderSucceed);
  subscriptions_.On(r.evt_CameraDragStarted, this, &T::Evt_CameraDragStarted);
  subscriptions_.On(r.evt_CameraDragFinished, this, &T::Evt_CameraDragFinished);
  subscriptions_.On(r.evt_FocusedCatTalkFinished, this, &T::OnFocusedCatTalkFinished);
  subscriptions_.On(r.evt_GlobalDialogActivated, this, &T::OnGlobalDialogActivated);
  subscriptions_.On(r.evt_TutorialPurchaseConfirmShown, this, &T::PresentPurchaseConfirm);
  subscriptions_.On(r.evt_TutorialFarmPanelReady, this, &T::OnFarmPanelReady);
  subscriptions_.On(r.evt_TutorialFarmImmediateDoneReady, this, &T::OnFarmImmediateDoneReady);
}

void TMBControllerTutorial::Evt_MessageConfirmed(TMBKilnUIMessageWindow* w) {
  if (w) OnMessageDialogConfirmed(*w);
}
void TMBControllerTutorial::Evt_MessageTouched(TMBKilnUIMessageWindow* w) {
  if (w) OnMessageDialogTouch(*w);
}
void TMBControllerTutorial::Evt_QuestUpdateComponent(const QuestComponent*) {
  Evt_ResumeSoon();
}
void TMBControllerTutorial::Evt_ResumeSoon() {
  // The step is presented again from a later message and not from within the event.
  // _startCurrentTutorial drops the call when no quest is held or its completion is already asked
  // for.
  Invoke("_startCurrentTutorial", 0.01f);
}
void TMBControllerTutorial::Evt_ResumeLater() {
  Invoke("_startCurrentTutorial", 0.1f);
}
void TMBControllerTutorial::Evt_FriendListUpdated(const std::string&) {
  Evt_ResumeLater();
}
void TMBControllerTutorial::Evt_MenuEntranceFinished(TMBUIBaseMenu*) {
  _startCurrentTutorial();
}

void TMBControllerTutorial::OnCatTouched(TMBCatAI* cat) {
  if (TMBCatAI::IsLive(cat) && cat->interactionPhase == TMBCatAI::InteractionPhase::Ready) {
    cat->DoInteraction();
    if (auto* t = cat->object().GetComponent<TMBCatTutorial>()) t->ReleaseStandBy();
  }
  _achive(TutoKey("TutoCatTouch"), false);
}

void TMBControllerTutorial::OnCatDragEnded(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat)) return;
  auto* t = cat->object().GetComponent<TMBCatTutorial>();
  if (cat->interactionPhase == TMBCatAI::InteractionPhase::Ready && cat->DoInteraction()) {
    if (t) t->ReleaseStandBy();
  } else if (t) {
    t->StandBy();
  }
}

// The interaction request itself goes from the cat interaction controller, which owns that message.
void TMBControllerTutorial::OnCatInteractionSucceeded(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat)) return;
  if (auto* t = cat->object().GetComponent<TMBCatTutorial>()) t->StandBy();
  static const char* const kKeys[] = {"TutoCatHunting", "TutoCatHide", "TutoCatHungry", "TutoCatThirsty",
                                      "TutoCatDefecation"};
  // The key names follow the values of interactionType from 2 to 6: 2 takes kKeys[0],
  // "TutoCatHunting", and 6 takes kKeys[4], "TutoCatDefecation". Other types report no key. The
  // array has to stay in step with the enumeration.
  const int type = static_cast<int>(cat->interactionType);
  if (type >= 2 && type <= 6) _achive(TutoKey(kKeys[type - 2]), false);
}

void TMBControllerTutorial::Evt_CatSelected(TMBCatAI* cat) {
  if (cat) _achive(TutoKey("CatSelected"), false);
}

void TMBControllerTutorial::OnCatRewarded(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>&) {
  _achive(TutoKey("CatRewarded"), false);
  if (TMBCatAI::IsLive(cat))
    if (auto* t = cat->object().GetComponent<TMBCatTutorial>()) t->StandBy();
}

void TMBControllerTutorial::Evt_CatOrderStarted(TMBCatAI*) {
  if (TMBControllerCamera* camera = TutorialCamera()) camera->SetMode(TMBControllerCamera::Modes::Play);
}
void TMBControllerTutorial::Evt_CandidateEntranceFinished(TMBCatAI*) {
  _achive(TutoKey("CandidateCatFirstEntranceFinished"), false);
}
void TMBControllerTutorial::Evt_CatBornFinished(TMBCatAI*) {
  _achive(TutoKey("CatBornFinished"), false);
}
void TMBControllerTutorial::Evt_CatDetailInfoOpened(TMBCatProperty*) {
  _achive(TutoKey("CatDetailInfoOpened"), false);
}
void TMBControllerTutorial::Evt_FurnitureSelected(TMBFurnitureBase* f) {
  if (f && f->property) _achive("@TutoFurniture#" + std::to_string(f->property->id), false);
}
void TMBControllerTutorial::Evt_ItemFarmRewarded(int64_t, int32_t itemId, int32_t, int32_t) {
  // Item 7 reports "@FarmRewarded#7" and then "@FarmRewarded", so a step can wait for one item or
  // for any. If the first key ends the step, the second is weighed against the step after it.
  _achive("@FarmRewarded#" + std::to_string(itemId), false);
  _achive(TutoKey("FarmRewarded"), false);
}
void TMBControllerTutorial::Evt_ApplianceRewarded(const M_RpyRewardAppliance* m) {
  if (m && static_cast<int32_t>(m->Result()) == 1) _achive(TutoKey("ApplianceRewarded"), false);
}
void TMBControllerTutorial::Evt_InteriorShopOpened() {
  _achive(TutoKey("InteriorShopOpen"), false);
}
void TMBControllerTutorial::Evt_BistroMenuListOpened() {
  _achive(TutoKey("BistroMenuUIOpened"), false);
}
void TMBControllerTutorial::Evt_BistroOrderSucceed(const std::string&, int32_t) {
  _achive(TutoKey("BistroOrderSucceed"), false);
}
void TMBControllerTutorial::Evt_CameraDragStarted() {
  // Withdraws the key set going by the previous drag. Together with the two seconds in
  // Evt_CameraDragFinished it means that the key comes only once the camera has been left alone
  // for that long.
  CancelInvoke("_achiveDragAndDelay");
}
void TMBControllerTutorial::Evt_CameraDragFinished() {
  Invoke("_achiveDragAndDelay", 2.0f);
}

void TMBControllerTutorial::Start() {
  // An NPC's house has no tutorial to play.
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (info && TMBFriendProperty::IsNPC(info->MyInfo.KakaoId())) {
    // False because nothing was completed in this run: the cats and the dark plane are released,
    // but the camera is left as it is and no finish is reported.
    _onTutorialFinished(false);
    // The controller shares its object with the scene's other controllers: only it goes.
    engine::Destroy(this);
    return;
  }
  _instance = this;
}

void TMBControllerTutorial::OnDestroy() {
  if (router_ && TMBGlobalBinder::Existing()) {
    subscriptions_.Clear();
  }
  if (_instance.get() == this) _instance = nullptr;
}

// ---- scene start ----

void TMBControllerTutorial::PrepareFirstTutorial() {
  TMBQuestContext* quests = TutorialQuests();
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!quests || (info && !info->IsMyScene())) return;
  // Loaded in the background while the house opens, so that the first showing does not wait on disk.
  std::vector<std::string> paths;
  if (!quests->IsNowDoing(FIRST_TUTORIAL_ID) && !quests->IsCompleted(FIRST_TUTORIAL_ID)) {
    paths = {stillCutPrefabPath};
  } else {
    const std::vector<int32_t> doing = quests->NowDoing();
    if (std::any_of(doing.begin(), doing.end(), [](int32_t id) { return TutorialQuestType(id); }))
      paths = {tutorialViewPrefabPath, tutorialIndicatorPrefabPath};
  }
  for (const std::string& path : paths)
    preloads_.push_back(engine::Resources::LoadAsync(path, engine::AssetType::kObjectTemplate));
}

void TMBControllerTutorial::OnSceneLoadingAnimationFinished() {
  TMBQuestContext* quests = TutorialQuests();
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // The tutorial plays in the own house only.
  if (!quests || !router_ || (info && !info->IsMyScene())) return;
  if (quests->IsNowDoing(FIRST_TUTORIAL_ID)) {
    router_->evt_IntroStillCutStarted.Fire(false);
    _afterSceneStart();
    return;
  }
  const bool firstStart = !quests->IsCompleted(FIRST_TUTORIAL_ID);
  // Fired before the story is made, so true says that the story is due and not that it could be
  // shown: a failed Create still goes on to _afterSceneStart.
  router_->evt_IntroStillCutStarted.Fire(firstStart);
  if (firstStart) {
    if (TMBControllerStillCut* story =
            TMBControllerStillCut::Create(stillCutPrefabPath, tutorialTarget.get())) {
      // The story reports its end to the owner by message. Without this line OnStillCutFinished
      // would not be called, and this path starts nothing else by itself.
      story->owner = &object();
      return;
    }
    // Without its pictures the story is passed over rather than holding the tutorial back.
  }
  _afterSceneStart();
}

// The common entry to the tutorial, reached from the story's message or straight from
// _afterSceneStart. The triggers are checked first, then a running quest is taken up, and only
// then is "@TutoSceneLoaded" reported, because _achive drops a key while no quest is held.
void TMBControllerTutorial::OnStillCutFinished() {
  TMBQuestContext* quests = TutorialQuests();
  if (!quests) return;
  _checkTriggers();
  StartNowDoingTutorial();
  _achive(TutoKey("TutoSceneLoaded"), false);
  if (!_checkAllComplete(false))
    if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) dark->Enable();
}

void TMBControllerTutorial::OnQuestRewardPopUpClose() {
  _checkTriggers();
}

void TMBControllerTutorial::_afterSceneStart() {
  TMBQuestContext* quests = TutorialQuests();
  // Has to come before OnStillCutFinished, whose call to StartNowDoingTutorial consults this set
  // in _checkStartAvailable.
  if (quests && quests->IsCompleted(REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID))
    TMBGlobalUtil::SharedStringSet::Add(kTutorialCandidateNewTag, std::to_string(REQUIRE_CAT_ID));
  OnStillCutFinished();
}

void TMBControllerTutorial::_reqStartQuest(int32_t questId, int32_t components) {
  // An id stays in _requestedStarts from the sent request until the quest starts, a refusal clears
  // the marks or _settleStartsBeforeCut takes it out. Meanwhile repeated trigger checks do not
  // send a second request.
  if (_requestedStarts.count(questId)) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!network) return;
  network->ReqStartQuest(questId, components);
  // A start that did not go out (no connection) is answered by nobody: unmarked, the next trigger
  // check asks again rather than wait for the run's end.
  if (network->LastSendWentOut()) _requestedStarts.insert(questId);
}

// Asks for the start of the tutorial quests whose trigger holds and which are not done, running,
// already asked for or marked AutoTrigger. True says that such a quest was found, not that a
// request went out: the popup may already be queued or the send may have failed.
bool TMBControllerTutorial::_checkTriggers() {
  if (_finished) return false;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBQuestContext* quests = b ? b->QuestContext() : nullptr;
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  if (!quests || !collection) return false;
  if (TMBQuestVariables* v = b->QuestVariables()) v->UpdateGlobalVars();
  bool asked = false;
  for (const auto& [id, quest] : collection->Quests()) {
    if (!TutorialQuestType(id) || quest->AutoTrigger()) continue;
    if (quests->IsCompleted(id) || quests->IsNowDoing(id) || !quest->triggerResult()) continue;
    if (_requestedStarts.count(id)) continue;
    // This quest takes a detour through the popup queue: the event carries its id, and
    // OnPopupEventStarted sends the request when its turn comes. The others are asked for
    // directly.
    if (id == REQUIRE_WAIT_POPUP_TUTORIAL_ID) {
      // One trigger waits at a time: a second, shown after the first's start, would close the
      // windows the quest has just opened.
      TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
      if (queue && !queue->Contains(TMBPopupEvent_Type::TutorialTrigger) &&
          queue->GetCurrentEventType() != TMBPopupEvent_Type::TutorialTrigger)
        queue->AddEvent(
            TMBPopupEvent(TMBPopupEvent_Type::TutorialTrigger, {std::any(id)}, kTutorialPopupSeconds));
    } else {
      _reqStartQuest(id, 1);
    }
    asked = true;
  }
  return asked;
}

void TMBControllerTutorial::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
  if (type != TMBPopupEvent_Type::TutorialTrigger || data.empty()) return;
  const int32_t* id = std::any_cast<int32_t>(&data.front());
  TMBQuestContext* quests = TutorialQuests();
  // The quest may have been started or completed while the event waited in the queue, so both are
  // checked again.
  if (!id || !quests || quests->IsCompleted(*id) || quests->IsNowDoing(*id)) return;
  _reqStartQuest(*id, 1);
}

void TMBControllerTutorial::OnPopupEventEnded(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
  if (!IsRecruitmentStep() || type != TMBPopupEvent_Type::GetCatWindow || data.empty()) return;
  const int32_t* id = std::any_cast<int32_t>(&data.front());
  if (!id || *id != REQUIRE_CAT_ID) return;
  recruitmentGuidePressed = false;
  Invoke("_startCurrentTutorial", 0.01f);
}

void TMBControllerTutorial::OnQuestStartRefused(int32_t) {
  // The reply does not say which quest it refuses; the network front has shown its message. Every
  // mark goes so that the next trigger check may ask again rather than leave the tutorial stuck.
  _requestedStarts.clear();
  // The refusal may come of a quest the client holds out of date (started or done elsewhere): the
  // server's list is asked for once, and the tutorial goes on from it. A second refusal in a row waits
  // for the next trigger check, so that a start the server keeps refusing is not asked in a loop.
  if (_finished || _relistedAfterRefusal) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBNetwork* network = b ? b->Network() : nullptr) {
    _relistedAfterRefusal = true;
    _awaitingRelist = true;
    network->ReqGetQuestList();
  }
}

void TMBControllerTutorial::OnReconnectStarted() {
  // The starts on their way when the connection went are never answered; the marks stay, so that
  // nothing asks again before the server's quest list says what it holds.
  _startsBeforeCut.insert(_requestedStarts.begin(), _requestedStarts.end());
}

void TMBControllerTutorial::OnSessionRestored() {
  if (_startsBeforeCut.empty() || _finished) return;
  // The restore keeps the quests as held: the server's list tells whether each start went through.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBNetwork* network = b ? b->Network() : nullptr) {
    _awaitingCutRelist = true;
    network->ReqGetQuestList();
  }
}

void TMBControllerTutorial::_settleStartsBeforeCut() {
  const std::set<int32_t> cut = std::exchange(_startsBeforeCut, {});
  TMBQuestContext* quests = TutorialQuests();
  if (!quests) return;
  // A start the server took whose reply was lost goes on as its reply would have; one it never saw is
  // asked again.
  MsgPtr<Quest> started;
  for (int32_t id : cut) {
    // A mark already gone means the start was settled meanwhile and needs nothing more. Erasing
    // the others is what lets _checkTriggers ask for them again, as it skips marked ids.
    if (!_requestedStarts.erase(id)) continue;
    if (MsgPtr<Quest> q = quests->IsNowDoing(id) ? quests->FindQuestByQuestId(id) : nullptr; q && !started)
      started = q;
  }
  if (started) {
    OnQuestStarted(started.get(), {});
    return;
  }
  if (_checkAllComplete(false)) return;
  _checkTriggers();
  StartNowDoingTutorial();
}

// Infers a refused completion, as the reply's id does not name the quest: _current is marked
// completed, yet the quest context neither awaits its completion nor holds it as completed.
void TMBControllerTutorial::OnPacketReceived(int32_t replyId) {
  if (replyId != msgid::M_RpyCompleteQuest || _finished || !_current.IsAvailable() || !_current.Completed())
    return;
  TMBQuestContext* quests = TutorialQuests();
  // Still awaited (the reply was another quest's), or done: nothing to settle.
  if (!quests || quests->CompletionRequested(_current.QuestId) || quests->IsCompleted(_current.QuestId))
    return;
  // Refused: the quest may be held out of date (done elsewhere), so the server's list settles it. A
  // second refusal in a row leaves a played step to ask again at its next key, and asks nothing by
  // itself, so that a completion the server keeps refusing is not asked in a loop.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!_relistedAfterCompletionRefusal && network) {
    _relistedAfterCompletionRefusal = true;
    network->ReqGetQuestList();
  } else if (_begunQuest == _current.QuestId) {
    _current.Reopen();
  }
}

// Brings a completed but unanswered quest in line with the list just loaded. If the server has it
// done, it ends as if the reply had come. If it still runs, a played step is reopened and an
// unplayed quest is chosen afresh.
void TMBControllerTutorial::_settleUnansweredCompletion() {
  TMBQuestContext* quests = TutorialQuests();
  if (_finished || !quests || !_current.IsAvailable() || !_current.Completed() ||
      quests->CompletionRequested(_current.QuestId))
    return;
  const int32_t id = _current.QuestId;
  if (quests->IsCompleted(id)) {
    // OnQuestComplete works from a Quest message, so one is built from the ids held. The usual
    // ending then runs, with the next quest and the finish handled in one place.
    const auto done = Quest::CreateBuilder().SetQguid(_current.Qguid).SetQuestid(id).SetComplete("Y").Build();
    OnQuestComplete(done.get());
    return;
  }
  if (quests->IsNowDoing(id)) {
    _current.Qguid = quests->FindQGuid(id);
    if (_begunQuest == id) {
      _current.Reopen();
      return;
    }
    // With QuestId still set, StartNowDoingTutorial would go to _startCurrentTutorial, which skips
    // a completed quest. After the reset it picks a running quest again and weighs whether it can
    // be played.
    _current.Reset();
    StartNowDoingTutorial();
    return;
  }
  // The server holds it neither running nor done: the tutorial goes on from what it holds.
  _endTutorial();
  if (_checkAllComplete(false)) return;
  _checkTriggers();
  StartNowDoingTutorial();
}

void TMBControllerTutorial::OnQuestListLoadingEnded() {
  // The list tells what became of a completion no longer awaited (refused, or lost with a dropped
  // connection, whose marks the list's request cleared).
  _settleUnansweredCompletion();
  // Goes first and clears both flags, because _settleStartsBeforeCut also does the work of the
  // plain relist below, unless it finds a started quest to take up. _finished is read after
  // _settleUnansweredCompletion, which can end the tutorial.
  if (_awaitingCutRelist && !_finished) {
    _awaitingCutRelist = false;
    _awaitingRelist = false;
    _settleStartsBeforeCut();
    return;
  }
  if (!_awaitingRelist || _finished) return;
  _awaitingRelist = false;
  if (_checkAllComplete(false)) return;
  _checkTriggers();
  StartNowDoingTutorial();
}

// ---- choosing and playing a quest ----

void TMBControllerTutorial::StartNowDoingTutorial() {
  if (_finished) return;
  if (_current.QuestId != 0) {
    _startCurrentTutorial();
    return;
  }
  TMBQuestContext* quests = TutorialQuests();
  if (!quests) return;
  int32_t id = 0;
  for (int32_t q : quests->NowDoing())
    if (TutorialQuestType(q)) {
      id = q;
      break;
    }
  if (id == 0) return;
  // A quest that the state of the house has outrun is completed without being shown. Init comes
  // first to give _current its Qguid, and the completed mark keeps _startCurrentTutorial and
  // _achive quiet until the reply.
  if (!_checkStartAvailable(id)) {
    _current.Init(id);
    _current.MarkCompleted();
    quests->ReqCompleteQuest(_current.Qguid);
    return;
  }
  // _checkStartAvailable may already have set the farm quest up and moved it forward; another Init
  // would send it back to its first step.
  if (_current.QuestId == 0) _current.Init(id);
  _startCurrentTutorial();
  if (_current.AllDone()) {
    quests->ReqCompleteQuest(_current.Qguid);
    return;
  }
  _scheduleDelays();
}

// Starts at most one timer for the step just reached; "@Delay" wins when both keys are listed.
// "@Delay4" is sent after 3 seconds, and on the recruitment intro step it is left to
// _startTutorial, which reports it once the window is open.
void TMBControllerTutorial::_scheduleDelays() {
  if (_current.Pending(TutoKey("Delay")))
    Invoke("_achiveDelay", 1.5f);
  else if (!IsRecruitmentIntroStep() && _current.Pending(TutoKey("Delay4")))
    Invoke("_achiveDelay4", 3.0f);
}

// Judges from the house whether a running quest can still be played; false makes
// StartNowDoingTutorial complete it unseen. For the farm quest it also sets _current up and moves
// it to the right step, so it is more than a test.
bool TMBControllerTutorial::_checkStartAvailable(int32_t questId) {
  TMBGlobalCatContainer* cats = TutorialCats();
  if (!cats) return false;
  const bool noCat = cats->CatProperties().empty();
  switch (questId) {
    case REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID:
      return noCat && !TMBGlobalUtil::SharedStringSet::Contains(kTutorialCandidateNewTag,
                                                                std::to_string(REQUIRE_CAT_ID));
    case REQUIRE_FARM_PRODUCE_TUTORIAL_ID: {
      auto* farm = dynamic_cast<TMBFurnitureFarm*>(TutorialFindFurniture(FURNITURE_FISHING_ID));
      if (!farm) return false;
      const bool done = farm->DoesExistRewardWorkDoneSlot();
      if (!done && !farm->DoesExistRewardWorkInCoolTimeSlot()) return noCat;
      // The farm's state says how far the player had come before the restart.
      _current.Init(questId);
      const std::string start = TutorialClickKey(FarmProductionStartAction);
      // Walks to the step that waits for the reward if work is done, otherwise to the one that
      // waits for the start click. Since production has already been started in the second case,
      // one more _next passes that click: if it is asked for on step 2, play resumes on step 3.
      // Should the key be missing from the steps, the walk ends at the last one.
      while (!(done ? _current.Pending(TutoKey("FarmRewarded")) : _current.Pending(start)))
        if (!_current._next()) break;
      if (!done && _current.Pending(start)) _current._next();
      return true;
    }
    case REQUIRE_BUY_DECO_TUTORIAL_ID: {
      if (!noCat) return false;
      TMBGlobalFurnitureContainer* furniture = TutorialFurniture();
      if (!furniture) return true;
      // One piece of the decoration outside the inventory is enough to rule the quest out; copies
      // still in the inventory do not count.
      for (const auto& p : furniture->GetFurnitureProperties(FURNITURE_TYPE_DECORATION))
        if (p && p->id == REQUIRE_DECO_ID && !p->map.IsInInven()) return false;
      return true;
    }
    case REQUIRE_CAT_TUTORIAL_ID:
      return noCat;
    case CAT_ORDER_FINISHNOW_TUTORIAL_ID: {
      if (noCat) return false;
      const TMBCatPropertyPtr& first = cats->CatProperties().front();
      return (!first || !first->IsReadyToReward()) && TutorialFindFurniture(REQUIRE_FURNITURE_ID) != nullptr;
    }
    default:
      return true;
  }
}

void TMBControllerTutorial::_startCurrentTutorial() {
  // A quest whose completion is asked for keeps what it shows until the reply; one completed unplayed
  // shows nothing.
  if (_current.QuestId != 0 && !_current.Completed()) _startTutorial(_current.QuestId, _current.ComponentNo);
}

// Presents step no from the beginning. It runs again for the same step when an event resumes the
// tutorial, so whatever is added here or in the pre-events has to bear being repeated.
void TMBControllerTutorial::_startTutorial(int32_t questId, int32_t no) {
  if (no < 0 || static_cast<size_t>(no) >= _current.StepCount()) return;
  TMBGlobalStateMachine* state = TMBGlobalBinder::Existing() ? TMBGlobalBinder::Existing()->State() : nullptr;
  if (IsCatFurnitureDeploymentPending() && state && state->IsDeploymentMode) {
    OnDeploymentStarted();
    return;
  }
  if (IsRecruitmentStep()) {
    if (!GetOpenRecruitmentWindow()) {
      // The offer may have been lost with a restart (it lived in the popup queue): asked for again.
      TMBCatCandidate::EnsureTutorialRecruitment(REQUIRE_CAT_ID);
    } else if (IsRecruitmentIntroStep()) {
      recruitmentGuidePressed = false;
      // The open window is what this step waits for, so its key is reported at once. True presents
      // the next step within this call, which is why the method returns instead of going on with
      // the old number.
      _achive(TutoKey("Delay4"), true);
      return;
    }
  }
  _presentStepText(no);
  // Records that the quest has really been shown. When a completion is refused or lost, a quest
  // noted here can be reopened at its step, while one completed unseen is not.
  _begunQuest = questId;
  _begunNo = no;
  if (router_) router_->evt_TutorialStarted.Fire(questId, no);
  // Dropped before the pre-events name new ones, so that a step without a target does not inherit
  // those of the step before.
  _arrowTarget = nullptr;
  _worldInputTarget = nullptr;
  _preparePointer(no);
  // Camera control is taken away and the dark plane enabled before the pre-events run, because the
  // entries "enableCameraControl" and "removeDarkPlane" loosen just these two; in the other order
  // they would be undone.
  TMBGlobalUtil::DisableCameraControl();
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) dark->Enable();
  const auto& step = _current.QuestItem->Components()[static_cast<size_t>(no)];
  if (step->PreEvent()) _runPreEvents(*step->PreEvent());
  _presentStep(no);
  if (TMBGlobalCatContainer* cats = TutorialCats())
    for (TMBCatAI* cat : cats->Cats())
      if (TMBCatAI::IsLive(cat)) {
        cat->Interactive(false);
        cat->showLines = false;
      }
}

// Runs the step's entries from left to right, split at "|", with an optional argument after the
// first "#". "closeWindows|focus#12|cat" gives closeWindows without an argument, focus with "12"
// and cat without one. A later entry can replace the arrow target set by an earlier one. An empty
// text gives one empty entry, which matches no branch.
void TMBControllerTutorial::_runPreEvents(const std::string& text) {
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  TMBControllerCamera* camera = TutorialCamera();
  engine::Runtime* rt = engine::Runtime::Current();
  auto lift = [](engine::SceneObject* o, int layer) {
    if (!o || layer < 0) return;
    auto* setter = o->AddComponent<TMBTemporaryLayerSetter>();
    setter->layer = layer;
    setter->Apply();
  };
  size_t from = 0;
  while (from <= text.size()) {
    const size_t bar = std::min(text.find('|', from), text.size());
    const std::string entry = text.substr(from, bar - from);
    from = bar + 1;
    const size_t hash = entry.find('#');
    const std::string name = entry.substr(0, hash);
    const std::optional<std::string> arg =
        hash == std::string::npos ? std::nullopt : std::optional<std::string>(entry.substr(hash + 1));
    // An entry whose object is missing does nothing; the rest still run.
    if (name == "focus" || name == "focus-disabled") {
      // An id that does not read whole (or does not fit) names no furniture.
      const int32_t id = arg ? base::ParseWhole<int32_t>(*arg).value_or(0) : 0;
      TMBFurnitureBase* f = id ? TutorialFindFurniture(id) : nullptr;
      if (!f) continue;
      if (camera) camera->Focus(&f->transform(), false);
      if (dark) dark->Highlight(&f->object(), true);
      _arrowTarget = &f->object();
      // Both forms light the furniture and point at it. With "focus" it also becomes the world
      // input target; with "focus-disabled" it is moved to the tutorial layer instead, together
      // with a farm's icon.
      if (name == "focus") {
        _worldInputTarget = &f->object();
      } else {
        lift(&f->object(), _layerTutorial);
        if (auto* farm = dynamic_cast<TMBFurnitureFarm*>(f); farm && farm->icon)
          lift(farm->icon.get(), _layerTutorial);
      }
    } else if (name == "ui-disabled" && arg && rt) {
      if (engine::SceneObject* o = rt->Find(*arg, true)) {
        lift(o, _layerUITutorialDisplayOnly);
        _arrowTarget = o;
      }
    } else if (name == "interiorshop") {
      _focusInteriorShop();
    } else if (name == "closeView") {
      // Takes effect when the step ends: _achive destroys the view then, not now.
      _closeViewReserved = true;
    } else if (name == "enableCameraControl") {
      TMBGlobalUtil::EnableCameraControl();
    } else if (name == "removeDarkPlane") {
      if (dark) dark->SetTransparent(true);
    } else if (!name.empty() && name[0] == '$' && rt) {
      engine::SceneObject* o = rt->Find(name.substr(1), true);
      if (name.substr(1) == FarmSlotSelectionTarget) {
        FocusFarmControl(o);
      } else if (o) {
        lift(o, _layerUITutorial);
        _arrowTarget = o;
        _wireClickRelays(o, name.substr(1));
      }
    } else if (name == "cat") {
      _catPreEvent(arg);
    } else if (!name.empty() && name[0] == '*') {
      if (name == "*OnClickOK") {
        // The recruitment window shows its own pointer on its confirm.
      } else {
        // A control that is not on screen yet is pointed at when its menu reports it ready.
        engine::SceneObject* control = TutorialCatHudControl(name);
        FocusFarmControl(control ? control : _hudControl(name));
      }
    } else if (name == "closeWindows") {
      if (TMBControllerModalWindow* modal = TMBControllerModalWindow::instance()) modal->CloseActiveWindow();
      if (TMBControllerFullScreenWindow* screens = TMBControllerFullScreenWindow::instance())
        screens->CloseAll();
    }
  }
}

void TMBControllerTutorial::_wireClickRelays(engine::SceneObject* root, const std::string& name) {
  auto wire = [&](engine::SceneObject* o) {
    // An object can turn up twice, as a collider and as a HUD source, or again when the step is
    // presented anew; it keeps the relay it has and gets no second one.
    if (!o || o->GetComponent<TMBUITutorialButtonEventSender>()) return;
    auto* relay = o->AddComponent<TMBUITutorialButtonEventSender>();
    relay->controller = this;
    relay->message = name;
  };
  for (engine::BoxCollider* box : root->GetComponentsInChildren<engine::BoxCollider>(true)) {
    wire(&box->object());
    box->set_enabled(true);
  }
  // The HUD takes a control's clicks on the hit area it lays over the control's object.
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return;
  for (TMBKilnUINavigation* nav : rt->FindObjectsOfType<TMBKilnUINavigation>(true))
    for (const TMBKilnUINavigation::Control& c : nav->controls)
      if (engine::SceneObject* source = c.source.get(); source && TutorialInside(source, root)) {
        wire(source);
        nav->SetInteractable(source, true);
      }
}

// Prepares the first cat in the container. "hobby" and "finishnow" allow a tap but no drag;
// "reward" does the same, puts the cat on standby and makes it the world input target; without an
// argument neither tap nor drag is left. Touch is switched on first, so that a ban from an earlier
// step does not last. _endTutorial gives both back.
void TMBControllerTutorial::_catPreEvent(const std::optional<std::string>& arg) {
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  TMBGlobalCatContainer* cats = TutorialCats();
  TMBCatAI* cat = cats && !cats->Cats().empty() ? cats->Cats().front() : nullptr;
  if (TMBCatAI::IsLive(cat)) {
    auto* input = cat->GetComponent<TMBCatInputHandler>();
    if (input) input->SetTouchable(true);
    cat->CheckState();
    cat->AssignInteraction(CAT_INTERACT_MAX, nullptr, 0);
    TMBCatTutorial* tutorial = cat->GetComponent<TMBCatTutorial>();
    if (!tutorial) tutorial = cat->AddComponent<TMBCatTutorial>();
    if (arg && (*arg == "hobby" || *arg == "finishnow")) {
      if (input) input->SetDraggable(false);
      _arrowTarget = &cat->object();
    } else if (arg && *arg == "reward") {
      if (input) input->SetDraggable(false);
      tutorial->StandBy();
      _arrowTarget = &cat->object();
      _worldInputTarget = &cat->object();
    } else if (!arg && input) {
      input->SetDraggable(false);
      input->SetTouchable(false);
    }
    if (TMBControllerCamera* camera = TutorialCamera()) {
      TMBCatView* view = cat->catView.get();
      camera->Focus(view ? &view->transform() : &cat->transform(), true);
    }
    if (dark) dark->Highlight(&cat->object(), true);
  }
  // The candidates at the door are lit whether or not a cat lives in the house yet.
  if (dark)
    for (TMBCatCandidate* candidate : TMBCatCandidate::Candidates())
      if (candidate) dark->Highlight(&candidate->object(), true);
}

engine::SceneObject* TMBControllerTutorial::_hudControl(const std::string& name) const {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  if (name == PurchaseConfirmAction) {
    auto* menu = rt->FindObjectOfType<TMBUIDeploymentPurchaseMenu>();
    return menu ? menu->ConfirmButton.get() : nullptr;
  }
  if (name == FarmProductionStartAction || name == FarmImmediateDoneAction) {
    auto* menu = rt->FindObjectOfType<TMBUIFarmMenu>();
    if (!menu) return nullptr;
    return name == FarmProductionStartAction ? menu->ProductionStartButton() : menu->ImmediateDoneButton();
  }
  return nullptr;
}

void TMBControllerTutorial::_focusInteriorShop() {
  TMBStaticObject* shop = TMBStaticObject::Get(TMBStaticObject::Types::InteriorShop);
  if (!shop) return;
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  _arrowTarget = &shop->object();
  _worldInputTarget = &shop->object();
  if (engine::SceneObject* sign = shop->object().FindChild(kShopSignName)) {
    if (dark) dark->Highlight(sign, true);
    // Built once and kept until _uninstall, so presenting the step again does not stack a second
    // box on the sign.
    if (!_shopSignCollider) {
      // The sign takes the tap as the building does: a box over its first graphic.
      engine::Bounds bounds;
      if (auto* graphic = sign->GetComponentInChildren<TMBKilnUIHudGraphic>(true))
        bounds = graphic->GetLocalBounds(sign->transform());
      // The sign's graphics are laid out in the overlay's pixels: the box takes their size in the
      // world at the sign's distance from the camera.
      engine::Runtime* rt = engine::Runtime::Current();
      if (engine::Camera* main = rt ? engine::Camera::Main(*rt) : nullptr) {
        const engine::Vector3 at = sign->transform().position();
        // Projects two points one unit apart to get pixels per world unit at the sign. At 50
        // pixels per unit, a graphic 200 pixels wide has an extent of 100, which becomes 2, and
        // the box below is 4 units wide. If both points fall on the same screen x the bounds stay
        // as they are, which avoids a division by zero.
        const float perUnit = std::abs(main->WorldToScreenPoint(at + engine::Vector3(1, 0, 0)).x -
                                       main->WorldToScreenPoint(at).x);
        if (perUnit > 0) {
          bounds.center = bounds.center * (1 / perUnit);
          bounds.extents = bounds.extents * (1 / perUnit);
        }
      }
      auto* box = sign->AddComponent<engine::BoxCollider>();
      box->set_center(bounds.center);
      box->set_size({2 * bounds.extents.x, 2 * bounds.extents.y, 2});
      box->set_trigger(true);
      auto* touch = sign->AddComponent<TMBTouch>();
      touch->listenerObjectName = "Controller";
      touch->touchMeHandler = "OpenInteriorShopUIOnClick";
      _shopSignCollider = box;
      _shopSignTouch = touch;
    }
  }
  if (dark)
    for (const char* part : {"TMB_BG_Tree_Shop_Interior(Clone)/Mesh/TMB_BG_Shop_Interior_Ani01",
                             "TMB_BG_Tree_Shop_Interior(Clone)/Mesh/TMB_BG_Shop_Interior_Ani02"})
      if (engine::SceneObject* o = shop->object().FindChild(part)) dark->Highlight(o, true);
}

void TMBControllerTutorial::OnGlobalDialogActivated(engine::SceneObject* window) {
  if (window && IsInteriorShopGuide()) selectGuidedShopTab(*window);
}

// Takes back what a step put on the scene: the input target, pointer, sign collider, highlights,
// layers and click relays. It runs between two steps and at the end of a quest; the cat's touch
// and drag and the camera control are given back in _endTutorial.
void TMBControllerTutorial::_uninstall() {
  _worldInputTarget = nullptr;
  _hidePointer();
  if (engine::BoxCollider* box = _shopSignCollider.get()) {
    box->set_enabled(false);
    engine::Destroy(box);
  }
  if (TMBTouch* touch = _shopSignTouch.get()) engine::Destroy(touch);
  _shopSignCollider = nullptr;
  _shopSignTouch = nullptr;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) dark->BackgroundAll();
  // Destroying a setter gives its object the layer back.
  if (engine::Runtime* rt = engine::Runtime::Current())
    for (TMBTemporaryLayerSetter* setter : rt->FindObjectsOfType<TMBTemporaryLayerSetter>())
      engine::Destroy(setter);
  if (engine::Runtime* rt = engine::Runtime::Current())
    for (TMBUITutorialButtonEventSender* sender : rt->FindObjectsOfType<TMBUITutorialButtonEventSender>(true))
      engine::Destroy(sender);
}

// Marks a key as gained and moves the tutorial when it was the last one the step waited for. Keys
// that arrive with no quest held or after completion was asked for are dropped, and a key the step
// does not list changes nothing as long as others are missing. startNow presents the next step
// inside this call; otherwise it follows through a short Invoke.
void TMBControllerTutorial::_achive(const std::string& key, bool startNow) {
  if (_current.QuestId == 0 || _current.Completed()) return;
  // A step that lists no key moves on at any key: the set is empty, so the erase leaves none.
  if (_current.AchiveAndNext(key)) {
    // Has to come before the next step is presented: run afterwards, it would strip the new step's
    // relays, layers and highlights.
    _uninstall();
    if (_closeViewReserved)
      if (engine::SceneObject* view = _viewInstance.get()) view->Destroy();
    _closeViewReserved = false;
    // The next step's timer starts here, as StartNowDoingTutorial sets one only for the step a
    // quest begins with.
    _scheduleDelays();
    if (startNow)
      _startCurrentTutorial();
    else
      Invoke("_startCurrentTutorial", 0.001f);
  }
  // The last step's presentation stays until the completion arrives.
  if (_current.AllDone())
    if (TMBQuestContext* quests = TutorialQuests()) quests->ReqCompleteQuest(_current.Qguid);
}

void TMBControllerTutorial::_achiveDelay() {
  _achive(TutoKey("Delay"), false);
}

void TMBControllerTutorial::_achiveDelay4() {
  if (!IsRecruitmentIntroStep()) _achive(TutoKey("Delay4"), false);
}

void TMBControllerTutorial::_achiveDragAndDelay() {
  _achive(TutoKey("DragAndDelay"), false);
}

void TMBControllerTutorial::OnQuestStarted(const Quest* quest, const std::vector<const QuestComponent*>&) {
  if (!quest || !TutorialQuestType(quest->Questid())) return;
  _requestedStarts.erase(quest->Questid());
  _relistedAfterRefusal = false;
  if (quest->Questid() == FIRST_TUTORIAL_ID)
    if (platform::Analytics* analytics = platform::Analytics::Instance())
      analytics->FirstTimeExperience("tutorialStarted");
  // The second half of Skip: a quest it had started is completed as soon as the server confirms
  // the start, without being shown.
  if (_forceSkip) {
    if (TMBQuestContext* quests = TutorialQuests()) quests->ReqCompleteQuest(quest->Qguid());
    return;
  }
  if (!_presentQuestStart(*quest)) StartNowDoingTutorial();
}

void TMBControllerTutorial::OnQuestComplete(const Quest* quest) {
  if (!quest) return;
  const int32_t id = quest->Questid();
  if (id == _current.QuestId && id != 0) {
    _relistedAfterCompletionRefusal = false;
    _endTutorial();
    const TMBQuestCollection* collection = TMBQuestCollection::instance();
    const TMBQuestItem* def = collection ? collection->Get(id) : nullptr;
    // A quest with a reward leaves the trigger check to OnQuestRewardPopUpClose, so that the next
    // quest is asked for after the reward popup has been closed.
    const bool rewarded = def && def->Reward() && !def->Reward()->Elements().empty();
    // The argument says that the end came in this run, so the finish is reported. On a true result
    // the component is on its way out, and no further quest may be started.
    if (!_checkAllComplete(true)) {
      if (!rewarded) _checkTriggers();
      StartNowDoingTutorial();
    }
  } else if (id == LAST_TUTORIAL_ID && _current.QuestId == 0) {
    // After a skip the last quest is completed without being played: its completion ends the tutorial.
    _checkAllComplete(true);
  }
  // Reached even after _checkAllComplete has destroyed the component, so the lines below keep to
  // id and static calls.
  if (id == LAST_TUTORIAL_ID)
    for (const char* set : {"PlayOnce", "NotificationNewRemoved", "NotificationProgressRemoved",
                            "DailyQuestNewTagRemoved", "CatQuestNewTagRemoved", "AchievementNewRemoved"})
      TMBGlobalUtil::SharedStringSet::Clear(set);
}

// Clears the quest from the screen and from _current, and gives the first cat back to the player.
// It starts no other quest: callers decide what comes next, and while QuestId is 0 keys are
// dropped.
void TMBControllerTutorial::_endTutorial() {
  if (router_) router_->evt_TutorialEnded.Fire();
  TMBGlobalUtil::EnableCameraControl();
  _uninstall();
  _destroyPresentation();
  if (engine::Runtime* rt = engine::Runtime::Current())
    for (TMBCatTutorial* t : rt->FindObjectsOfType<TMBCatTutorial>()) engine::Destroy(t);
  // The "cat" steps took the first cat's drag and touch away; the player has them back.
  if (TMBGlobalCatContainer* cats = TutorialCats(); cats && !cats->Cats().empty())
    if (TMBCatAI* first = cats->Cats().front(); TMBCatAI::IsLive(first)) {
      if (auto* input = first->GetComponent<TMBCatInputHandler>()) {
        input->SetDraggable(true);
        input->SetTouchable(true);
      }
      first->ReleaseInteraction();
    }
  _current.Reset();
  _begunQuest = 0;
  _begunNo = -1;
}

// More than a check: with LAST_TUTORIAL_ID completed, or in an NPC's house, it ends the tutorial
// and destroys the component. Callers have to stop when it returns true. Earlier quests are not
// looked at.
bool TMBControllerTutorial::_checkAllComplete(bool endedHere) {
  TMBQuestContext* quests = TutorialQuests();
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  const bool npc = info && TMBFriendProperty::IsNPC(info->MyInfo.KakaoId());
  if (!npc && !(quests && quests->IsCompleted(LAST_TUTORIAL_ID))) return false;
  _onTutorialFinished(endedHere);
  // The controller shares its object with the scene's other controllers: only it goes.
  engine::Destroy(this);
  return true;
}

void TMBControllerTutorial::_onTutorialFinished(bool endedHere) {
  if (_finished) return;
  // Set first, so that events arriving before the component is gone find the tutorial over; the
  // methods that check triggers, choose a quest or settle a list test it.
  _finished = true;
  if (_instance.get() == this) _instance = nullptr;
  if (TMBGlobalCatContainer* cats = TutorialCats())
    for (TMBCatAI* cat : cats->Cats())
      if (TMBCatAI::IsLive(cat)) {
        cat->Interactive(true);
        cat->showLines = true;
      }
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) dark->Disable();
  if (router_) router_->evt_AllTutorialFinished.Fire();
  // A returning player's house starts in play as it always does, and the end is reported once: in
  // the run in which the last tutorial quest completed, not at every later start.
  if (!endedHere) return;
  if (TMBControllerCamera* camera = TutorialCamera()) {
    camera->RollBack();
    camera->SetMode(TMBControllerCamera::Modes::Play);
  }
  if (platform::Analytics* analytics = platform::Analytics::Instance())
    analytics->FirstTimeExperience("tutorialFinished");
  platform::AdvertisingSdk::Class().ActionCompleted("tutorialFinished");
}

// Asks for completion of the running tutorial quests and for the start of the rest. Those starts
// are completed in OnQuestStarted through _forceSkip, so the tutorial ends when the server
// confirms the completion of LAST_TUTORIAL_ID, not in this call.
void TMBControllerTutorial::Skip() {
  TMBQuestContext* quests = TutorialQuests();
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  if (!quests || !collection) return;
  for (int32_t id : quests->NowDoing())
    if (TutorialQuestType(id)) quests->ReqCompleteQuest(quests->FindQGuid(id));
  for (const auto& [id, quest] : collection->Quests())
    if (TutorialQuestType(id) && !quests->IsCompleted(id) && !quests->IsNowDoing(id)) _reqStartQuest(id, 0);
  _forceSkip = true;
}

// ---- fast-forward ----

void TMBControllerTutorial::_walkForwardTo(const std::string& key) {
  for (size_t i = 0; i < _current.StepCount(); ++i) {
    if (_current.Lists(key)) {
      _startCurrentTutorial();
      return;
    }
    if (!_current._next()) return;
  }
}

void TMBControllerTutorial::OnRewardWorkDone(TMBFurnitureBase*) {
  _achive(TutoKey("RewardWorkDone"), false);
  // The work can finish while earlier steps of the quest are still being shown. The key above is
  // first offered to the current step; if the farm quest does not yet wait for the reward, the
  // open windows are put away and the steps between are passed over.
  if (!Current(FARM_FINISHNOW_TUTORIAL_ID) || _current.Pending(TutoKey("FarmRewarded"))) return;
  if (router_) router_->evt_WantToHideCurrentUI.Fire();
  if (TMBControllerModalWindow* modal = TMBControllerModalWindow::instance()) modal->CloseActiveWindow();
  _walkForwardTo(TutoKey("FarmRewarded"));
}

void TMBControllerTutorial::OnCatWorkingCompleted(TMBCatAI*, TMBFurnitureBase*) {
  _achive(TutoKey("CatWorkingCompleted"), false);
  // The cat's counterpart of OnRewardWorkDone: work that ends before the quest has come to
  // "@CatRewarded" moves it forward to that step. Open windows are left alone here.
  if (!Current(CAT_ORDER_FINISHNOW_TUTORIAL_ID) || _current.Pending(TutoKey("CatRewarded"))) return;
  _walkForwardTo(TutoKey("CatRewarded"));
}

}  // namespace tmb
