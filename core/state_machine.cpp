/*
 * Tracks which mode the game is in and keeps a stack of undo actions for the back key, both driven
 * by router events. A small set of handlers listens from construction; the larger back-button set
 * is subscribed when the log-in packet arrives. Handlers for something opening or being selected
 * add an action, and those for it closing remove one or clear the stack. A back key press runs an
 * action, which sends a message to a scene object or fires a router event, and the event that
 * follows brings the stack up to date.
 */
#include "core/state_machine.h"

#include <stdexcept>

#include "core/event_router.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace tmb {

namespace {

// Tags that name the machine's undo actions.
char kDeployDone, kThemePurchaseCancel, kFireSkyTouched, kCancelPurchaseDeployment, kClosePictureViewer,
    kCloseGlobalPopup, kCloseModalWindow;

// The packet id that switches the back-button handlers on.
constexpr int32_t kRpyLogin = 501;

// Throws on an absent target instead of skipping it. Inside an undo action the exception reaches
// Pop, which then empties the stack.
void SendTo(engine::SceneObject* target, const char* message) {
  if (engine::IsNull(target))
    throw std::runtime_error(std::string("no object to send \"") + message + "\" to");
  target->SendMessage(message);
}

}  // namespace

// Matches on the type's name as a string, so a rename of that class must be repeated here, or the
// lookup quietly yields null.
engine::Component* TMBGlobalStateMachine::CameraControllerByTypeName() {
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return nullptr;
  for (const auto& c : camera->object().components())
    if (c && c->alive() && c->TypeName() == "TMBControllerCamera") return c.get();
  return nullptr;
}

// On success the entry is not taken off here: that is left to the handlers of the events the
// action sets off. Returns false only for an empty stack.
bool TMBGlobalAndroidBackBtnState::Pop() {
  if (stateStack.empty()) return false;
  // The action may change the stack; run a copy.
  const TMBAndroidBackBtnAction top = stateStack.back();
  // An action that throws has probably lost its target, and leaving it on top would make each
  // later press fail the same way. The result is still true, since an action was tried.
  try {
    top.DoAction();
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("Back-key action failed, stack cleared: ") + e.what());
    stateStack.clear();
  } catch (...) {
    engine::Log::Warning("Back-key action failed, stack cleared");
    stateStack.clear();
  }
  return true;
}

// Without a router nothing is subscribed and the back key does nothing. The log-in subscription
// has its own holder so that it can be dropped without the others.
TMBGlobalStateMachine::TMBGlobalStateMachine(TMBGlobalEventRouter* router,
                                             std::function<engine::SceneObject*()> controller)
    : _router(router), controller_(std::move(controller)) {
  if (!_router) return;
  firstLogin_.On(_router->evt_NetworkPacketReceived, this,
                 &TMBGlobalStateMachine::Evt_NetworkPacketReceived_Handler);
  subscriptions_.On(_router->evt_DeploymentStart, this, &TMBGlobalStateMachine::Evt_DeploymentStart_Handler);
  subscriptions_.On(_router->evt_DeploymentDone, this, &TMBGlobalStateMachine::Evt_DeploymentDone_Handler);
  subscriptions_.On(_router->evt_MetaDataLoadingEnded, this,
                    &TMBGlobalStateMachine::Evt_MetaDataLoadingEnded_Handler);
  subscriptions_.On(_router->evt_GlobalMenuButtonClick, this,
                    &TMBGlobalStateMachine::Evt_GlobalMenuButtonClick_Handler);
  subscriptions_.On(_router->evt_AllWindowsClose, this, &TMBGlobalStateMachine::Evt_AllWindowsClose_Handler);
}

void TMBGlobalStateMachine::Destroy() {
  if (!_router) return;
  // The first-log-in handler is gone once it ran; drop it in case it never did.
  firstLogin_.Clear();
  UnRegisterBackButtonEvent();
  subscriptions_.Clear();
  // A null router marks the machine as ended: a second Destroy, OnBackKey and
  // RegisterBackButtonEvent all return at once.
  _router = nullptr;
}

void TMBGlobalStateMachine::RegisterBackButtonEvent() {
  if (!_router) return;
  // Dropping the old subscriptions first makes a repeated call harmless; otherwise one event would
  // reach its handler twice and add or remove two entries.
  backButton_.Clear();
  auto& r = *_router;
  using M = TMBGlobalStateMachine;
  backButton_.On(r.evt_FurnitureSelected, this, &M::Evt_FurnitureSelected_Handler);
  backButton_.On(r.evt_CatSelected, this, &M::Evt_CatSelected_Handler);
  backButton_.On(r.evt_CatOrderStarted, this, &M::Evt_CatOrderStarted_Handler);
  backButton_.On(r.evt_GlobalDialogActivated, this, &M::Evt_GlobalDialogActivated_Handler);
  backButton_.On(r.evt_ModalWindowOpened, this, &M::Evt_ModalWindowOpened_Handler);
  backButton_.On(r.evt_ModalWindowClosed, this, &M::Evt_ModalWindowClosed_Handler);
  backButton_.On(r.evt_PurchaseDeploymentStarted, this, &M::Evt_PurchaseDeploymentStarted_Handler);
  backButton_.On(r.evt_PurchaseDeploymentEnded, this, &M::Evt_PurchaseDeploymentEnded_Handler);
  backButton_.On(r.evt_ThemeEditStarted, this, &M::Evt_ThemeEditStarted_Handler);
  backButton_.On(r.evt_ThemeEditEnded, this, &M::Evt_ThemeEditEnded_Handler);
  backButton_.On(r.evt_TreeEditStarted, this, &M::Evt_TreeEditStarted_Handler);
  backButton_.On(r.evt_TreeEditEnded, this, &M::Evt_TreeEditEnded_Handler);
  backButton_.On(r.evt_ShowPictureViewer, this, &M::Evt_ShowPictureViewer_Handler);
  backButton_.On(r.evt_SceneLoadingAnimationStarted, this, &M::Evt_SceneLoadingAnimationStarted_Handler);
  backButton_.On(r.evt_SceneLoadingAnimationFinished, this, &M::Evt_SceneLoadingAnimationFinished_Handler);
  backButton_.On(r.evt_SceneLoadingEnded, this, &M::Evt_SceneLoadingEnded_Handler);
  backButton_.On(r.evt_SkyTouched, this, &M::Evt_SkyTouched_Handler);
  backButton_.On(r.evt_FurnitureUnSelected, this, &M::Evt_FurnitureUnSelected_Handler);
  backButton_.On(r.evt_GlobalDialogDeactivated, this, &M::Evt_GlobalDialogDeactivated_Handler);
  backButton_.On(r.evt_PurchaseDeploymentCanceled, this, &M::Evt_PurchaseDeploymentCanceled_Handler);
  backButton_.On(r.evt_ThemePurchaseModeStarted, this, &M::Evt_ThemePurchaseModeStarted_Handler);
  backButton_.On(r.evt_ThemePurchaseModeEnded, this, &M::Evt_ThemePurchaseModeEnded_Handler);
  backButton_.On(r.evt_MiniGameExit, this, &M::Evt_MiniGameExit_Handler);
  backButton_.On(r.evt_ClosedPictureViewer, this, &M::Evt_ClosedPictureViewer_Handler);
}

void TMBGlobalStateMachine::UnRegisterBackButtonEvent() {
  backButton_.Clear();
}

bool TMBGlobalStateMachine::IsTutorialMode() const {
  return isTutorial();
}

// Answers false while no camera controller can be found. The reference is cached, and a destroyed
// controller reads as absent, which starts a new search.
bool TMBGlobalStateMachine::IsOverview() const {
  engine::Component* camera = _camera.get();
  // The first loading animation starts before the house's camera exists: look again once it does.
  if (!camera) {
    _camera = findCameraController();
    camera = _camera.get();
  }
  if (!camera) return false;
  return isOverviewMode(*camera);
}

void TMBGlobalStateMachine::OnBackKey() {
  if (!_router) return;
  // During a tutorial the undo stack is bypassed and left as it is, so the key leads straight to
  // the exit question.
  if (IsTutorialMode()) {
    _router->evt_ExitConfrimRequested.Fire();
    return;
  }
  if (!UnDoAction()) _router->evt_ExitConfrimRequested.Fire();
}

void TMBGlobalStateMachine::DeployDoneAction() {
  SendTo(controller_ ? controller_() : nullptr, "OnClickDeploymentDone");
}

// The order matters: the deployment is finished before the shop is opened again. With no
// controller the first send throws, so the second is never tried.
void TMBGlobalStateMachine::ThemePurchaseCancelAction() {
  engine::SceneObject* controller = controller_ ? controller_() : nullptr;
  SendTo(controller, "OnClickDeploymentDone");
  SendTo(controller, "OpenInteriorShopUIOnClick");
}

void TMBGlobalStateMachine::MakeGlobalPopupDeactive(engine::SceneObject* popup) {
  SendTo(popup, "OnClickClose");
}

void TMBGlobalStateMachine::MakeModalWindowDeactive(engine::SceneObject* window) {
  SendTo(window, "OnClickClose");
}

// Windows holding one of these components get no undo action when they open, so the back key does
// not close them through this stack.
bool TMBGlobalStateMachine::IsExcludedWindow(const engine::SceneObject& window) {
  for (const auto& c : window.components()) {
    if (!c || !c->alive()) continue;
    const std::string type = c->TypeName();
    if (type == "TMBUIWindowAskReview" || type == "TMBUIWindowReconnect" || type == "TMBUIWindowLuckyBox" ||
        type == "TMBUIWindowUserProfileEdit")
      return true;
  }
  return false;
}

// The tag is the address of one of the static chars above. It tells what kind of action an entry
// holds, which the function cannot, as two std::function objects cannot be compared with each
// other.
void TMBGlobalStateMachine::PushFire(const void* tag, std::function<void()> fire) {
  AddUndoAction({this, tag, std::move(fire)});
}

// ---- always-on ----

void TMBGlobalStateMachine::Evt_NetworkPacketReceived_Handler(int32_t id) {
  if (id != kRpyLogin || !_router) return;
  RegisterBackButtonEvent();
  // Ends this handler's own subscription, so a later log-in packet does not register the
  // back-button set again.
  firstLogin_.Clear();
}

void TMBGlobalStateMachine::Evt_DeploymentStart_Handler() {
  IsDeploymentMode = true;
  AddUndoAction({this, &kDeployDone, [this] { DeployDoneAction(); }});
}

// Resets the theme and tree flags as well, so neither stays set if the edit finishes through this
// event. The Remove pairs with the action added at the start of the deployment.
void TMBGlobalStateMachine::Evt_DeploymentDone_Handler() {
  IsDeploymentMode = false;
  IsEditThemeMode = false;
  IsEditTreeMode = false;
  androidState.Remove();
}

void TMBGlobalStateMachine::Evt_MetaDataLoadingEnded_Handler() {
  IsMetaDataLoaded = true;
}

// Any other button leaves the flag as it was.
void TMBGlobalStateMachine::Evt_GlobalMenuButtonClick_Handler(TMBUIGlobalMenuButton_Types button) {
  if (button == TMBUIGlobalMenuButton_Types::ShowIcon)
    IsFriendSceneShowIcons = true;
  else if (button == TMBUIGlobalMenuButton_Types::HideIcon)
    IsFriendSceneShowIcons = false;
}

void TMBGlobalStateMachine::Evt_AllWindowsClose_Handler() {
  androidState.Clear();
}

// ---- back-button ----

void TMBGlobalStateMachine::Evt_FurnitureSelected_Handler(TMBFurnitureBase*) {
  // While a purchase is being placed, selecting a piece adds nothing, so the cancel action added
  // at its start stays the one to run.
  if (IsPurchaseDeployMode) return;
  // The action captures the router pointer itself, not `this`, so it does not depend on _router,
  // which Destroy sets to null.
  auto* router = _router;
  PushFire(&kFireSkyTouched, [router] { router->evt_SkyTouched.Fire(); });
}

void TMBGlobalStateMachine::Evt_CatSelected_Handler(TMBCatAI* cat) {
  // A null cat or one no longer live is treated as a deselection: an entry is removed and none is
  // added.
  const bool present = cat != nullptr && isLiveCat(cat);
  if (!present) {
    androidState.Remove();
    return;
  }
  auto* router = _router;
  PushFire(&kFireSkyTouched, [router] { router->evt_SkyTouched.Fire(); });
}

void TMBGlobalStateMachine::Evt_CatOrderStarted_Handler(TMBCatAI*) {
  androidState.Remove();
}

void TMBGlobalStateMachine::Evt_GlobalDialogActivated_Handler(engine::SceneObject* dialog) {
  // The dialog may be destroyed before the key is pressed. The reference then gives null, SendTo
  // throws, and Pop clears the stack instead of touching a dead object.
  engine::ObjectRef<engine::SceneObject> ref(dialog);
  AddUndoAction({this, &kCloseGlobalPopup, [ref] { MakeGlobalPopupDeactive(ref.get()); }});
}

void TMBGlobalStateMachine::Evt_ModalWindowOpened_Handler(engine::SceneObject* window) {
  // The null test must come first, because IsExcludedWindow takes a reference. A null window is
  // not excluded and still gets an entry.
  if (!engine::IsNull(window) && IsExcludedWindow(*window)) return;
  engine::ObjectRef<engine::SceneObject> ref(window);
  AddUndoAction({this, &kCloseModalWindow, [ref] { MakeModalWindowDeactive(ref.get()); }});
}

void TMBGlobalStateMachine::Evt_ModalWindowClosed_Handler(TMBControllerModalWindow_Types) {
  androidState.Remove();
}

void TMBGlobalStateMachine::Evt_PurchaseDeploymentStarted_Handler(TMBFurnitureBase* furniture) {
  IsPurchaseDeployMode = true;
  auto* router = _router;
  // Pressing back fires the cancel event, whose handler below removes an entry.
  // IsPurchaseDeployMode stays set until the ended event arrives.
  PushFire(&kCancelPurchaseDeployment,
           [router, furniture] { router->evt_PurchaseDeploymentCanceled.Fire(furniture); });
}

void TMBGlobalStateMachine::Evt_PurchaseDeploymentEnded_Handler() {
  IsEditThemeMode = false;
  IsPurchaseDeployMode = false;
}

void TMBGlobalStateMachine::Evt_ThemeEditStarted_Handler(TMBDeployment_State state) {
  IsEditThemeMode = true;
  // Theme editing starts from an empty stack, so the action added next is its only entry. For
  // PurchaseFromStore that action ends the deployment and reopens the shop; for any other state it
  // just ends the deployment.
  androidState.Clear();
  if (state == TMBDeployment_State::PurchaseFromStore)
    AddUndoAction({this, &kThemePurchaseCancel, [this] { ThemePurchaseCancelAction(); }});
  else
    AddUndoAction({this, &kDeployDone, [this] { DeployDoneAction(); }});
}

void TMBGlobalStateMachine::Evt_ThemeEditEnded_Handler() {
  IsEditThemeMode = false;
}

void TMBGlobalStateMachine::Evt_TreeEditStarted_Handler(TMBDeployment_State) {
  IsEditTreeMode = true;
}

void TMBGlobalStateMachine::Evt_TreeEditEnded_Handler() {
  IsEditTreeMode = false;
}

void TMBGlobalStateMachine::Evt_ShowPictureViewer_Handler(const std::string&, int32_t, bool) {
  auto* router = _router;
  // The request to close and the notice of having closed are separate events: this action fires
  // the request, and the entry is removed when evt_ClosedPictureViewer arrives.
  PushFire(&kClosePictureViewer, [router] { router->evt_ClosePictureViewer.Fire(); });
}

void TMBGlobalStateMachine::Evt_SceneLoadingAnimationStarted_Handler() {
  // May find nothing this early; IsOverview then searches again when asked.
  _camera = findCameraController();
  IsSceneLoading = true;
}

void TMBGlobalStateMachine::Evt_SceneLoadingAnimationFinished_Handler() {
  IsSceneLoading = false;
}

void TMBGlobalStateMachine::Evt_SceneLoadingEnded_Handler() {
  IsFriendSceneShowIcons = true;
  // Entries left from before the load may aim at objects of the previous scene, so none are
  // carried over.
  androidState.Clear();
}

// In a plain deployment the stack is rebuilt instead of shortened. With [deploy done, sky touched]
// a deselection leaves [deploy done], and if both a sky touch and an unselect event arrive for it,
// the second gives the same result, where two removals would have lost the deploy-done action too.
void TMBGlobalStateMachine::DeselectOrDeployDone() {
  if (IsDeploymentMode && !IsPurchaseDeployMode) {
    androidState.Clear();
    AddUndoAction({this, &kDeployDone, [this] { DeployDoneAction(); }});
  } else {
    androidState.Remove();
  }
}

void TMBGlobalStateMachine::Evt_SkyTouched_Handler() {
  DeselectOrDeployDone();
}

void TMBGlobalStateMachine::Evt_FurnitureUnSelected_Handler(TMBFurnitureBase*) {
  DeselectOrDeployDone();
}

void TMBGlobalStateMachine::Evt_GlobalDialogDeactivated_Handler(engine::SceneObject*) {
  androidState.Remove();
  // Camera control is switched back on at every dialog close, whether or not the back key caused
  // it.
  enableCameraControl();
}

void TMBGlobalStateMachine::Evt_PurchaseDeploymentCanceled_Handler(TMBFurnitureBase*) {
  // When the back key cancels, this runs inside the undo action itself, which is why Pop works on
  // a copy of the entry.
  androidState.Remove();
}

void TMBGlobalStateMachine::Evt_ThemePurchaseModeStarted_Handler() {
  // Only the flag changes; the purchase mode adds no undo action of its own here.
  IsThemePurchaseMode = true;
}

void TMBGlobalStateMachine::Evt_ThemePurchaseModeEnded_Handler() {
  IsThemePurchaseMode = false;
}

void TMBGlobalStateMachine::Evt_MiniGameExit_Handler(int64_t) {
  androidState.Remove();
}

void TMBGlobalStateMachine::Evt_ClosedPictureViewer_Handler() {
  androidState.Remove();
}

}  // namespace tmb
