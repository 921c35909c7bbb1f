/*
 * Runs a scene's loading as a queue of named steps. Each step runs an action and is ended by a
 * router event, whose handler starts the next one until the queue is empty and EndGameLoading
 * closes the loading. SessionRestore fills the same queue with the lists to restore after a
 * log-in, and its end can take up a list that a lost connection cut. A change of house inside the
 * main scene runs under a cover. Update fades that cover and drives the step timeouts and
 * reconnect attempts, so it must be called regularly.
 */
#include "ui/startup/loading_controller.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <utility>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "world/house/cats.h"

namespace tmb {

namespace {
// Newest last. The intro's controller and the game scene's may overlap for a moment during a scene
// change; whichever is destroyed first, the other stays the live one.
std::vector<TMBControllerLoading*>& Live() {
  static std::vector<TMBControllerLoading*> live;
  return live;
}
}  // namespace

TMBControllerLoading::LoadingTrigger TMBControllerLoading::trigger = LoadingTrigger::session_restore;
int64_t TMBControllerLoading::friend_aguid = 0;
std::string TMBControllerLoading::friend_kakaoid;
bool TMBControllerLoading::loadingCinematic = false;
bool TMBControllerLoading::loadingSpriteCamera = false;

TMBControllerLoading::TMBControllerLoading(TMBGlobalEventRouter* router, TMBNetwork* network)
    : router_(router), network_(network) {
  Live().push_back(this);
  if (network_) {
    TMBNetwork* n = network_;
    actions_["ReqGetTreeList"] = [n] { n->ReqGetTreeList(); };
    actions_["ReqGetFurnitureList"] = [n] { n->ReqGetFurnitureList(); };
    actions_["ReqGetItemList"] = [n] { n->ReqGetItemList(); };
    actions_["ReqGetRoomList"] = [n] { n->ReqGetRoomList(); };
    actions_["ReqGetCatList"] = [n] { n->ReqGetCatList(); };
    actions_["ReqGetQuestList"] = [n] { n->ReqGetQuestList(); };
    actions_["ReqGetHelplist"] = [n] { n->ReqGetHelplist(); };
    actions_["ReqFriendList"] = [n] { n->ReqFriendList(); };
    // The first page of each; later pages follow as the player scrolls.
    actions_["ReqGetVisitorBookList"] = [n] { n->ReqGetVisitorBookList(0); };
    actions_["ReqGetGiftList"] = [n] { n->ReqGetGiftList(0); };
    actions_["ReqGetFruitlist"] = [n] { n->ReqGetFruitlist(); };
    actions_["ReqGetPigCatComponentlist"] = [n] { n->ReqGetPigCatComponentlist(); };
    actions_["ReqEchoMsg"] = [n] { n->ReqEchoMsg(); };
    // The ids are kept because the destructor needs them to remove these callbacks, which hold
    // this controller.
    disconnectId_ = n->DisconnectCallback.Add([this](NetworkServiceContentBase*) { OnConnectionLost(); });
    connectFailId_ = n->ConnectFailCallback.Add([this](NetworkServiceContentBase*) { OnReconnectFailed(); });
    connectId_ = n->ConnectCallback.Add([this](NetworkServiceContentBase*) { attempts_.Connected(); });
  }
  // The furniture records are already held: the step ends inside its own action.
  actions_["LoadingFurnitures"] = [this] {
    if (router_) router_->evt_FurnitureListLoadingEnded.Fire();
  };
  if (router_) {
    subscriptions_
        .On(router_->evt_VisitFriendStarted, this, &TMBControllerLoading::Evt_VisitFriendStarted_Handler)
        .On(router_->evt_GoBackHomeStarted, this, &TMBControllerLoading::Evt_GoBackHomeStarted_Handler)
        .On(router_->evt_GameSceneRequested, this, &TMBControllerLoading::Evt_GameSceneRequested_Handler);
  }
}

TMBControllerLoading::~TMBControllerLoading() {
  ReleaseSteps();
  if (network_ && !TMBGlobalBinder::IsShuttingDown()) {
    network_->DisconnectCallback.Remove(disconnectId_);
    network_->ConnectFailCallback.Remove(connectFailId_);
    network_->ConnectCallback.Remove(connectId_);
  }
  subscriptions_.Clear();
  auto& live = Live();
  std::erase(live, this);
}

TMBControllerLoading* TMBControllerLoading::instance() {
  return Live().empty() ? nullptr : Live().back();
}

// Only starts the loads: nothing here waits for them or keeps a result, and without a running
// engine nothing is started.
void TMBControllerLoading::PrepareIntroTransition() {
  if (!engine::Runtime::Current()) return;
  engine::Resources::LoadAsync(CinematicPath, engine::AssetType::kObjectTemplate);
  engine::Resources::LoadAsync(LoadingScreenPath, engine::AssetType::kObjectTemplate);
  // The clips' paths name their ending, which the resources do not.
  engine::Resources::LoadAsync(TMBAssetSources::GetPathWithoutExtension(CameraStartClipPath),
                               engine::AssetType::kAnimationClip);
  engine::Resources::LoadAsync(TMBAssetSources::GetPathWithoutExtension(CameraEndClipPath),
                               engine::AssetType::kAnimationClip);
}

bool TMBControllerLoading::IsShowingSceneTransition() {
  if (loadingCinematic || loadingSpriteCamera) return true;
  // Only the newest controller's cover counts, while the two flags before it are shared by all
  // controllers.
  if (TMBControllerLoading* live = instance(); live && live->houseCover_) return true;
  return SceneLoadingFlag();
}

// Halves go to the even number: 1 of 8 steps is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
// nearbyint follows the current rounding mode, so the mode is set for the call and put back. A
// total of 0 gives 0 instead of a division.
int32_t TMBControllerLoading::Percent(float steps, float total) {
  if (total <= 0) return 0;
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double v = std::nearbyint(static_cast<double>(steps) / static_cast<double>(total) * 100.0);
  std::fesetround(old);
  return static_cast<int32_t>(v);
}

// Notes the request and runs one action for it; the loading itself starts with
// evt_GameSceneRequested. The action runs outside the queue, so no deadline watches it. While a
// cover is up the request is dropped.
void TMBControllerLoading::Evt_VisitFriendStarted_Handler(int64_t aguid, const std::string& userid) {
  if (houseCover_) return;
  // The spinner's delay and the logged time count from here, not from the moment the cover goes
  // up.
  requestedAt_ = Now();
  trigger = LoadingTrigger::visit_friend;
  friend_aguid = aguid;
  friend_kakaoid = userid;
  Run("RequestVisitFriend");
}

void TMBControllerLoading::Evt_GameSceneRequested_Handler() {
  // Two controllers can be subscribed during a scene change; only the newest may start the
  // loading, or it would run twice.
  if (instance() == this) StartGameLoading();
}

void TMBControllerLoading::Evt_GoBackHomeStarted_Handler() {
  if (houseCover_) return;
  requestedAt_ = Now();
  trigger = LoadingTrigger::goback_home;
}

void TMBControllerLoading::StartGameLoading() {
  if (houseCover_) return;
  const bool main = isMainScene();
  if (main && (trigger == LoadingTrigger::visit_friend || trigger == LoadingTrigger::goback_home)) {
    // The house switch: the old house's freeze-frame covers the screen while the new one builds.
    const bool visiting = trigger == LoadingTrigger::visit_friend;
    // The house asked for now replaces a switch cut short that waits to be made again.
    if (resumeSwitch_) {
      resumeTrigger_ = LoadingTrigger::none;
      resumeSwitch_ = false;
    }
    // Otherwise Update would build the older house again once this switch has ended.
    switchAgain_ = LoadingTrigger::none;
    // When this returns true, neither the cover nor the steps are started here.
    if (switchHouse(*this, visiting)) return;
    // The cover goes up before StartLoadingSteps, which reads houseCover_ to leave out a second
    // evt_AllWindowsClose and the unloading of assets.
    BeginHouseSwitch(visiting);
    if (router_) router_->evt_SceneLoadingAnimationStarted.Fire();
    StartLoadingSteps(false);
    return;
  }
  if (router_) router_->evt_AllWindowsClose.Fire();
  // On true the two flags stay as they are and no step starts here.
  if (showLoadingUI(*this)) return;
  loadingCinematic = true;
  loadingSpriteCamera = true;
  StartLoadingSteps(!main);
}

void TMBControllerLoading::BeginHouseSwitch(bool visiting) {
  houseReady_ = false;
  nextHouseStep_ = false;
  visiting_ = visiting;
  spinnerShown_ = false;
  coverAlpha_ = 1;
  // Below 0 means that the fade has not begun.
  readyAt_ = -1;
  if (router_) router_->evt_AllWindowsClose.Fire();
  houseCover_ = true;
}

void TMBControllerLoading::StartLoadingSteps(bool sceneReplaced) {
  openingMain_ = sceneReplaced;
  if (router_) {
    if (!houseCover_) router_->evt_AllWindowsClose.Fire();
    router_->evt_SceneLoadingStarted.Fire();
    // Sent before the first step starts, because a step may end inside its own action and report
    // progress at once.
    router_->evt_LoadingStatusChanged.Fire(0, "");
    if (!sceneReplaced && !houseCover_) router_->evt_RequireUnloadUnusedAssets.Fire();
  }
  steps_ = 0;
  MakeSteps();
  Invoke();
  if (sceneReplaced && !sessionRestoring_ && network_ && network_->Facade()) {
    network_->Facade()->StartQueuedTreeLoad();
    PrepareCatTemplatesOfScene();
  }
}

// Queues a step and registers its ending at once, not when the step starts. An ending therefore
// counts for whichever step is running, so an event that also fires for other reasons needs a test
// of runningAction_, as in OnRpyGetGiftList. Each call adds one entry to loadingSteps_ and one to
// releaseStep_, in the same order; ResumeInterruptedList relies on that.
template <class... Ts>
void TMBControllerLoading::Add(const std::string& action, const std::string& key, TMBEvent<Ts...>& ending,
                               void (TMBControllerLoading::*handler)(TMBParam<Ts>...)) {
  TMBLoadingStep step;
  step.action = action;
  step.description = key.empty() ? std::string() : TMBLocalization::Get(key);
  step.invoke = [this, action] { Run(action); };
  loadingSteps_.push_back(std::move(step));
  typename TMBEvent<Ts...>::Delegator d(this, handler);
  ending.Register(d);
  // The copied delegator lets the entry unregister exactly this handler. The event is held by
  // reference, so the entry must be used or dropped while the event still exists.
  releaseStep_.push_back([&ending, d] { ending.UnRegister(d); });
}

void TMBControllerLoading::MakeSteps() {
  // KeepForResume needs to know later which list this was, and trigger is reset below.
  listTrigger_ = trigger;
  switch (trigger) {
    case LoadingTrigger::visit_friend:
      MakeFriendSceneSteps();
      break;
    case LoadingTrigger::goback_home:
      MakeMySceneStepsUsingLocalData();
      break;
    case LoadingTrigger::session_restore:
      MakeMySceneStepsUsingNetwork();
      break;
    case LoadingTrigger::none:
      return;
  }
  totalSteps_ = static_cast<float>(loadingSteps_.size());
  // A request is used up by one list: a loading for which nobody set a trigger takes the player's
  // own lists from the network.
  trigger = LoadingTrigger::session_restore;
}

// Twelve steps, each started only after the one before has ended. ReqEchoMsg stands last, so its
// echo ends the loading. The room step ends on evt_TreeLoadingEnded, which is not the
// evt_TreeListLoadingEnded of the first step.
void TMBControllerLoading::MakeMySceneStepsUsingNetwork() {
  if (!router_) return;
  auto& r = *router_;
  using C = TMBControllerLoading;
  Add("ReqGetTreeList", "@Loading_Tree", r.evt_TreeListLoadingEnded, &C::Evt_StepCompleted_Handler);
  Add("ReqGetFurnitureList", "@Loading_Furniture", r.evt_FurnitureListLoadingEnded,
      &C::Evt_StepCompleted_Handler);
  Add("ReqGetItemList", "@Loading_Item", r.evt_ItemListLoadingEnded, &C::Evt_StepCompleted_Handler);
  Add("ReqGetRoomList", "@Loading_Room", r.evt_TreeLoadingEnded, &C::Evt_StepCompleted_Handler);
  Add("ReqGetCatList", "@Loading_Cat", r.evt_CatListLoadingEnded, &C::Evt_StepCompleted_Handler);
  Add("ReqGetQuestList", "@Loading_Quest", r.evt_QuestListLoadingEnded, &C::Evt_StepCompleted_Handler);
  Add("ReqGetHelplist", "@Loading_SocialActivity", r.evt_GetHelpListLoadingEnded,
      &C::Evt_StepCompleted_Handler);
  Add("ReqFriendList", "@Loading_Friend_Information", r.evt_GetFriendListLoadingEnded,
      &C::Evt_StepCompleted_Handler);
  Add("ReqGetVisitorBookList", "@Loading_VisitorBook", r.evt_NetworkRpyGetVisitorBookList,
      &C::OnRpyGetVisitorBook);
  Add("ReqGetGiftList", "@Loading_GiftList", r.evt_GiftListChanged, &C::OnRpyGetGiftList);
  Add("ReqGetFruitlist", "", r.evt_NetworkRpyGetFruitList, &C::OnRpyGetFruitList);
  Add("ReqEchoMsg", "@Loading_End", r.evt_EchoMsgReceived, &C::Evt_StepCompleted_Handler);
}

void TMBControllerLoading::MakeMySceneStepsUsingLocalData() {
  if (!router_) return;
  auto& r = *router_;
  using C = TMBControllerLoading;
  Add("LoadingFurnitures", "@Loading_Furniture", r.evt_FurnitureListLoadingEnded,
      &C::Evt_StepCompleted_Handler);
  Add("LoadingRooms", "@Loading_Room", r.evt_TreeLoadingEnded, &C::Evt_StepCompleted_Handler);
  Add("LoadingCats", "@Loading_Cat", r.evt_CatListLoadingEnded, &C::Evt_StepCompleted_Handler);
}

void TMBControllerLoading::MakeFriendSceneSteps() {
  if (!router_) return;
  auto& r = *router_;
  using C = TMBControllerLoading;
  Add("CreateFriendFurniture", "@Loading_Friend_Furniture", r.evt_FriendFurnituresLoaded,
      &C::Evt_StepCompleted_Handler);
  Add("CreateFriendRooms", "@Loading_Friend_Room", r.evt_TreeLoadingEnded, &C::Evt_StepCompleted_Handler);
  Add("CreateFriendCats", "@Loading_Friend_Cat", r.evt_FriendCatsLoaded, &C::Evt_StepCompleted_Handler);
  Add("RequestFriendFriend", "@Loading_Friend_Information", r.evt_GetFriendListLoadingEnded,
      &C::Evt_StepCompleted_Handler);
}

// The restore steps end in OnSessionRestoreCompleted and carry no description. A cached result
// asks for fewer lists, and any other result for none, which SessionRestore treats as already
// restored. evt_EchoMsgReceived also ends a step of the network list, so that list must be
// released before this one is made.
void TMBControllerLoading::MakeRestoreSteps(int32_t result) {
  if (!router_) return;
  auto& r = *router_;
  using C = TMBControllerLoading;
  auto add = [&](const char* action, TMBEvent<>& ev) { Add(action, "", ev, &C::OnSessionRestoreCompleted); };
  if (result == RESULT_SUCCESS) {
    add("ReqGetFurnitureList", r.evt_FurnitureListRestored);
    add("ReqGetItemList", r.evt_ItemListRestored);
    add("ReqGetRoomList", r.evt_RoomListRestored);
    add("ReqGetCatList", r.evt_CatListRestored);
    add("ReqGetQuestList", r.evt_QuestListRestored);
    add("ReqGetPigCatComponentlist", r.evt_PigcatComponentListRestored);
    add("ReqGetHelplist", r.evt_HelpListRestored);
    add("ReqFriendList", r.evt_FriendListRestored);
    if (isOwnScene()) add("ReqGetVisitorBookList", r.evt_VisitorBookListRestored);
    add("ReqGetGiftList", r.evt_GiftListRestored);
    add("ReqGetFruitlist", r.evt_GemFruitRestored);
    add("ReqEchoMsg", r.evt_EchoMsgReceived);
  } else if (result == RESULT_CACHED) {
    add("ReqGetFurnitureList", r.evt_FurnitureListRestored);
    add("ReqGetItemList", r.evt_ItemListRestored);
    add("ReqGetCatList", r.evt_CatListRestored);
    add("ReqGetHelplist", r.evt_HelpListRestored);
    add("ReqGetGiftList", r.evt_GiftListRestored);
    add("ReqGetFruitlist", r.evt_GemFruitRestored);
    add("ReqGetPigCatComponentlist", r.evt_PigcatComponentListRestored);
  }
}

// The event goes out before the lookup, whether or not an action exists, so listeners also hear of
// steps that have no entry in actions_.
void TMBControllerLoading::Run(const std::string& action) {
  if (router_) router_->evt_LoadingStepRun.Fire(this, action);
  auto it = actions_.find(action);
  if (it != actions_.end() && it->second) {
    it->second();
  } else {
    engine::Log::Warning("Loading step without an action: " + action);
  }
}

// A deadline of -1 means that none is set. Timeouts and reconnects run on deadlineNow_, the cover
// and the spinner on now_; the two clocks must not be mixed.
void TMBControllerLoading::Arm() {
  deadline_ = loadingSteps_.empty() && runningAction_.empty() ? -1 : deadlineNow_ + StepTimeoutSeconds;
}

void TMBControllerLoading::Invoke() {
  if (loadingSteps_.empty()) return;
  TMBLoadingStep step = std::move(loadingSteps_.front());
  // Removed before its action runs: LoadingFurnitures ends inside its own action and re-enters
  // Evt_StepCompleted_Handler, which must count only the steps still to come.
  loadingSteps_.pop_front();
  runningAction_ = step.action;
  Arm();
  if (step.invoke) step.invoke();
  stepDescription_ = step.description;
}

// Under a house cover the next step is left to Update while more than one remains. Of a friend's
// four steps the second and third wait for Update, and the fourth starts straight from the third's
// ending.
void TMBControllerLoading::Evt_StepCompleted_Handler() {
  if (loadingSteps_.empty()) {
    EndGameLoading();
    return;
  }
  if (houseCover_ && loadingSteps_.size() > 1) {
    nextHouseStep_ = true;
    // Renewed because the finished step's deadline would otherwise run on during the wait for
    // Update.
    deadline_ = deadlineNow_ + StepTimeoutSeconds;
  } else {
    Invoke();
  }
  steps_ += 1;
  // With the twelve network steps the first ending reports 8 percent, with the text of the step
  // just started. The last ending returns above, so 92 is the highest value sent and
  // evt_SceneLoadingEnded marks the end.
  if (router_) router_->evt_LoadingStatusChanged.Fire(Percent(steps_, totalSteps_), stepDescription_);
}

void TMBControllerLoading::OnRpyGetVisitorBook(const M_RpyGetVisitorBooklist*) {
  Evt_StepCompleted_Handler();
}
void TMBControllerLoading::OnRpyGetGiftList() {
  // The gift list also changes on a gift pushed, opened or deleted: only in its own step is it the
  // step's list arriving.
  if (runningAction_ != "ReqGetGiftList") return;
  Evt_StepCompleted_Handler();
}
void TMBControllerLoading::OnRpyGetFruitList(const M_RpyGetFruitlist*) {
  Evt_StepCompleted_Handler();
}

void TMBControllerLoading::EndGameLoading() {
  // Cleared before the event, so a connection lost from here on is no longer taken for a cut list.
  runningAction_.clear();
  deadline_ = -1;
  if (router_) router_->evt_SceneLoadingEnded.Fire();
  ReleaseSteps();
  if (!houseCover_) {
    // On true the flags stay set and evt_SceneLoadingAnimationFinished is not fired here.
    if (hideLoadingUI(*this)) return;
    loadingSpriteCamera = false;
    loadingCinematic = false;
    if (router_) router_->evt_SceneLoadingAnimationFinished.Fire();
  } else {
    // The fade is left to Update, which fires evt_SceneLoadingAnimationFinished when it begins.
    houseReady_ = true;
  }
}

double TMBControllerLoading::CinematicSeconds(bool fromIntro, bool closing) {
  if (!fromIntro) return 1.0;
  return closing ? IntroOpenSeconds : IntroCloseSeconds;
}

// The state is reset before the event, so a listener already sees no cover. When no cover was up,
// nothing is fired.
void TMBControllerLoading::ReleaseHouseCover() {
  const bool had = houseCover_;
  spinnerShown_ = false;
  readyAt_ = -1;
  houseCover_ = false;
  houseReady_ = false;
  nextHouseStep_ = false;
  if (had && router_) router_->evt_HouseCoverReleased.Fire(this);
}

void TMBControllerLoading::EndCutHouseSwitch() {
  // A house switch whose list was dropped never ends by itself, and its cover takes every touch:
  // it fades out over the house as far as it was built. The switch is kept, to be made again whole
  // after the log-in's restore.
  if (!houseCover_ || houseReady_) return;
  nextHouseStep_ = false;
  houseReady_ = true;
}

// The release functions are dropped without a call, since each holds a reference to an event of
// the router. A later ReleaseSteps then finds nothing to unregister.
void TMBControllerLoading::ForgetRouter() {
  releaseStep_.clear();
  loadingSteps_.clear();
  router_ = nullptr;
}

// Leaves runningAction_ and deadline_ alone; the caller has to clear them or start another step.
void TMBControllerLoading::ReleaseSteps() {
  // Moved out first, so a call that leads back here finds an empty list and unregisters nothing
  // twice.
  auto release = std::move(releaseStep_);
  releaseStep_.clear();
  for (auto& f : release) f();
  loadingSteps_.clear();
}

// Holds the log-in's result back until the lists are restored; OnSessionRestoreCompleted then
// passes it to LoginCallback.
void TMBControllerLoading::SessionRestore(int32_t result, int64_t aguid, const std::string& userid) {
  hasLogin_ = true;
  loginResult_ = result;
  loginAguid_ = aguid;
  loginUserid_ = userid;
  // The restore drops the steps of a house switch, whose endings would have come.
  if (houseCover_) KeepForResume();
  // Set after KeepForResume, which keeps nothing while a restore runs.
  sessionRestoring_ = true;
  ReleaseSteps();
  EndCutHouseSwitch();
  if (!isOwnScene() && router_) router_->evt_RestoreWhileVisiting.Fire();
  MakeRestoreSteps(result);
  if (loadingSteps_.empty()) {
    OnSessionRestoreCompleted();
    return;
  }
  Invoke();
}

// Ends a restore step and starts the next; the part below the first test runs when the queue is
// empty. LoginCallback is called while sessionRestoring_ is still set, evt_SessionRestored is
// fired after it is cleared.
void TMBControllerLoading::OnSessionRestoreCompleted() {
  if (!loadingSteps_.empty()) {
    Invoke();
    return;
  }
  runningAction_.clear();
  deadline_ = -1;
  ReleaseSteps();
  if (hasLogin_) {
    if (network_) network_->LoginCallback.Call(network_, loginResult_, loginAguid_, loginUserid_);
    hasLogin_ = false;
  }
  sessionRestoring_ = false;
  if (router_) router_->evt_SessionRestored.Fire();
  // A reconnect of ours with no list to go on with (a restore step that timed out) ends here.
  if (resumeTrigger_ == LoadingTrigger::none) {
    attempts_.Reset();
    EndReconnect(true);
  }
  ResumeInterruptedList();
}

// Keeps the cut list's kind and the number of ended steps, which is also the index of the cut one.
// The first cut stays until it is resumed, replaced or given up, and a restore's own list is not
// kept.
void TMBControllerLoading::KeepForResume() {
  if (sessionRestoring_ || runningAction_.empty() || resumeTrigger_ != LoadingTrigger::none) return;
  resumeTrigger_ = listTrigger_;
  resumeAt_ = static_cast<int32_t>(steps_);
  resumeSwitch_ = houseCover_;
}

void TMBControllerLoading::AnnounceReconnect() {
  ownReconnect_ = true;
  attempts_.Reset();
  // Requests sent before the cut will never be answered; the packet filter forgets them on this.
  if (router_) router_->evt_ReconnectStarted.Fire();
}

// Fires only for a reconnect that this controller announced, and once for each, because the flag
// is cleared first.
void TMBControllerLoading::EndReconnect(bool succeeded) {
  if (!ownReconnect_) return;
  ownReconnect_ = false;
  if (router_) router_->evt_ReconnectDone.Fire(succeeded);
}

void TMBControllerLoading::OnConnectionLost() {
  if (ownReconnect_ || droppingForResume_) {
    // The connection won back for this recovery ended too, or we dropped it: the recovery is still
    // ours, and nobody else reconnects while it runs.
    deadline_ = -1;
    runningAction_.clear();
    ReleaseSteps();
    sessionRestoring_ = false;
    // A drop of our own was already announced by AnnounceReconnect.
    if (!droppingForResume_ && router_) router_->evt_ReconnectStarted.Fire();
    ownReconnect_ = true;
    droppingForResume_ = false;
    StartReconnectAttempt();
    return;
  }
  // Only a list waiting for a reply loses anything; the restore after the log-in reloads the rest.
  if (runningAction_.empty() || sessionRestoring_ || houseCover_) return;
  engine::Log::Warning("Connection lost during loading step " + runningAction_ + "; reconnecting");
  // Must come before runningAction_ is cleared, which is how it knows that a list was running.
  KeepForResume();
  deadline_ = -1;
  runningAction_.clear();
  ReleaseSteps();
  AnnounceReconnect();
  StartReconnectAttempt();
}

// attempts_ decides whether one more attempt is allowed; when it refuses, the recovery ends here.
void TMBControllerLoading::StartReconnectAttempt() {
  if (!attempts_.Start(deadlineNow_)) {
    GiveUpReconnect();
    return;
  }
  if (network_) network_->Reconnect();
}

void TMBControllerLoading::OnReconnectFailed() {
  // While Update abandons a connect, a failure reported from within that call is ignored, because
  // Update calls this method itself right after.
  if (!ownReconnect_ || abandoning_) return;
  if (attempts_.Failed(deadlineNow_)) return;  // the next attempt waits its delay
  GiveUpReconnect();
}

void TMBControllerLoading::GiveUpReconnect() {
  // Forgotten, so a later log-in does not go on with the abandoned list.
  resumeTrigger_ = LoadingTrigger::none;
  resumeSwitch_ = false;
  attempts_.Reset();
  engine::Log::Error("The game server stayed unreachable during loading");
  EndReconnect(false);
  if (router_)
    router_->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                      TMBLocalization::Get("@LoginFailedContents"), nullptr, false);
}

void TMBControllerLoading::ResumeInterruptedList() {
  if (resumeTrigger_ == LoadingTrigger::none) return;
  const LoadingTrigger kind = resumeTrigger_;
  const int32_t at = resumeAt_;
  resumeTrigger_ = LoadingTrigger::none;
  attempts_.Reset();
  EndReconnect(true);
  if (std::exchange(resumeSwitch_, false)) {
    // A step cut mid-way may have built part of its share: the house is built again from the start,
    // under a cover of its own once the cut switch's is gone.
    switchAgain_ = kind;
    return;
  }
  trigger = kind;
  ReleaseSteps();
  MakeSteps();
  // The steps that ended before the cut are done; their endings must not count again.
  for (int32_t i = 0; i < at && !loadingSteps_.empty(); ++i) {
    loadingSteps_.pop_front();
    // The first release function belongs to the first step, because MakeSteps has just filled both
    // lists in the same order.
    if (!releaseStep_.empty()) {
      releaseStep_.front()();
      releaseStep_.erase(releaseStep_.begin());
    }
  }
  // totalSteps_ still counts the whole list. Cut after 3 of 12 steps, the network list goes on
  // with ReqGetRoomList, whose ending reports 4 of 12, or 33 percent.
  steps_ = static_cast<float>(at);
  engine::Log::Info("Loading goes on from step " + std::to_string(at));
  if (loadingSteps_.empty()) {
    EndGameLoading();
    return;
  }
  Invoke();
}

void TMBControllerLoading::Update(double now, double deadlineNow) {
  // Both clocks are stored first, because the methods called from here read them.
  now_ = now;
  deadlineNow_ = deadlineNow;
  if (ownReconnect_ && attempts_.Expired(deadlineNow_)) {
    engine::Log::Warning("A reconnect of the loading steps took too long; it is given up");
    abandoning_ = true;
    if (network_) network_->AbandonConnect();
    abandoning_ = false;
    OnReconnectFailed();
  } else if (ownReconnect_ && attempts_.RetryDue(deadlineNow_)) {
    StartReconnectAttempt();
  }
  if (switchAgain_ != LoadingTrigger::none && !houseCover_ && !sessionRestoring_) {
    // Taken out before the call, since StartGameLoading clears switchAgain_.
    trigger = std::exchange(switchAgain_, LoadingTrigger::none);
    requestedAt_ = now_;
    StartGameLoading();
  }
  // A house that is ready within half a second of the request shows no spinner.
  if (houseCover_ && !houseReady_ && !spinnerShown_ && now_ - requestedAt_ >= 0.5) spinnerShown_ = true;
  if (nextHouseStep_) {
    // Cleared before Invoke, as a step that ends inside its own action sets it again for the next
    // Update.
    nextHouseStep_ = false;
    Invoke();
  }
  if (houseCover_ && houseReady_) {
    if (readyAt_ < 0) {
      readyAt_ = now_;
      spinnerShown_ = false;
      if (router_) router_->evt_SceneLoadingAnimationFinished.Fire();
    }
    // A linear fade over 0.08 seconds: 0.02 seconds after its start the alpha is 0.75. The Update
    // that starts it still gives 1, so the cover goes in a later one.
    coverAlpha_ = static_cast<float>(std::clamp(1.0 - (now_ - readyAt_) / 0.08, 0.0, 1.0));
    if (coverAlpha_ <= 0) {
      engine::Log::Info(TMBFormat("TMB_VISIT reveal visiting={0} ms={1}", visiting_ ? 1 : 0,
                                  static_cast<int64_t>((now_ - requestedAt_) * 1000.0)));
      ReleaseHouseCover();
      if (router_) router_->evt_HouseRevealed.Fire(this);
    }
  }
  if (deadline_ >= 0 && deadlineNow_ >= deadline_) {
    const std::string action = runningAction_;
    engine::Log::Error("Loading step timed out: " + action);
    // The list is abandoned: a late reply must not run the rest of it. The log-in after the reconnect
    // restores the lists and then goes on from the step that timed out.
    deadline_ = -1;
    // Needs runningAction_ and sessionRestoring_ as the step left them, so it stands before both
    // are reset.
    KeepForResume();
    runningAction_.clear();
    ReleaseSteps();
    EndCutHouseSwitch();
    sessionRestoring_ = false;
    if (network_) {
      AnnounceReconnect();
      // A reply that never came means the connection is gone, whatever the socket says: drop it, and
      // its reported end reconnects.
      if (network_->Reconnect()) {
        // This attempt did not go through StartReconnectAttempt, so it is counted here.
        attempts_.Start(deadlineNow_);
      } else {
        // Set before Disconnect, so OnConnectionLost goes on with this recovery and does not
        // announce it a second time, even when it is called from within Disconnect.
        droppingForResume_ = true;
        network_->Disconnect();
      }
    } else if (router_) {
      // With no network there is nothing to reconnect, so the player only gets the message.
      router_->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                        TMBLocalization::Get("@LoginFailedContents"), nullptr, false);
    }
  }
}

}  // namespace tmb
