/*
 * Shows modal windows, either one after another through _windowsQueue or at once through
 * OpenDirect. Router events are the main way in: a handler packs its arguments into a
 * TMBWindowData, then queues a window, opens it directly, or asks for a popup event with AddPopup,
 * which is answered later in Evt_PopupEventStarted. The front queue entry belongs to the window on
 * show and stays there until OnWindowClose pops it, runs its callback and opens the next. A static
 * window is one reused instance per type, so a second showing waits until Update finds it
 * inactive. Awake has to fill _registeredWindows before requests can succeed.
 */
#include "ui/windows/framework/modal_window_controller.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/popup_event_type.h"
#include "core/scene_info.h"
#include "data/state/cat_containers.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/framework/window_types.h"

namespace tmb {

using engine::SceneObject;
using Types = TMBControllerModalWindow::Types;

namespace {

// Windows read these values by position and exact type, so the order in which a handler lists its
// arguments is part of its agreement with the window.
std::shared_ptr<TMBWindowData> Data(TMBWindowData values) {
  return std::make_shared<TMBWindowData>(std::move(values));
}

// A project without a layer of this name gives a negative number; the window then keeps the layer
// of its template.
void PutOnPopupLayer(SceneObject* object) {
  int layer = engine::LayerMask::NameToLayer("UIPopup");
  if (layer >= 0) object->SetLayerRecursively(layer);
}

// Needed for static windows: their instance is shown again later, so closing has to leave it
// inactive but alive. An inactive instance is also how the opening code recognises that the window
// is free.
void SetDisableAfterClose(SceneObject* window) {
  if (auto* anim = window->GetComponent<TMBUIOpenCloseAnimation>())
    anim->closeEvent = TMBUIOpenCloseAnimation::CloseEvent::DisableAfterClose;
}

// A window's content may come from outside (a picture download): its time limit is a deadline.
double RealNow() {
  return engine::Time::Current().DeadlineSeconds();
}

}  // namespace

TMBControllerModalWindow::TMBControllerModalWindow() {
  // Windows receive this controller's object through Set and report their close to it by this
  // message name, so the string has to match what they send.
  AnswerMessage("OnWindowClose", &TMBControllerModalWindow::OnWindowClose);
}

// Only the window table is copied. The queue, the static instances, the subscriptions and the
// loading state belong to one live controller, and a copy starts without them.
TMBControllerModalWindow::TMBControllerModalWindow(const TMBControllerModalWindow& o)
    : engine::ComponentOf<TMBControllerModalWindow>(o), windowProps(o.windowProps) {}

// Builds the lookup by type from the list. An entry without a template path is left out, so
// requests for it are refused as unregistered; if a type is listed twice, the later entry wins.
void TMBControllerModalWindow::Awake() {
  for (const WindowProperty& p : windowProps)
    if (!p.templatePath.empty()) _registeredWindows[p.type] = p;
  RegisterHandlers(true);
  _instance = this;
}

// Static windows are not prepared in the intro scene. A request there still works, because
// HasStaticWindow builds the instance on demand.
void TMBControllerModalWindow::Start() {
  engine::Scene scene = object().runtime().scenes().GetSceneByHandle(object().scene_handle());
  if (scene.valid() && TMBGlobalSceneInfo::IsScene(scene, TMBGlobalSceneInfo_Type::Intro)) return;
  StartRoutine("PrepareStaticWindows", PrepareStaticWindows());
}

// Builds the static windows ahead of their first use, after any scene transition and at most one
// per frame, so the cost of instantiating them is spread out.
engine::Routine TMBControllerModalWindow::PrepareStaticWindows() {
  while (TMBWindowServices::isShowingSceneTransition()) co_await engine::WaitNextFrame{};
  // Copied: the table may not change under the waits, but a copy keeps the loop safe if it does.
  std::vector<WindowProperty> props = windowProps;
  for (const WindowProperty& p : props) {
    if (p.instType == InstantiateTypes::Dynamic || p.templatePath.empty()) continue;
    co_await engine::WaitNextFrame{};
    // A request may have built this window during the waits through HasStaticWindow. Building it
    // again would replace the entry in _instances while the first copy might be on show.
    if (!_instances.count(p.type) || !_instances[p.type]) MakeStaticWindow(p);
  }
}

void TMBControllerModalWindow::OnDestroy() {
  // OpenCatDetailsWithPortraits holds a token of this source and checks it after its wait, so a
  // download that ends late queues nothing on a destroyed controller.
  _destroyed.Cancel();
  if (!TMBGlobalBinder::IsShuttingDown()) RegisterHandlers(false);
  // A newer controller may already have put itself in _instance in its own Awake; only the current
  // holder clears it.
  if (_instance.get() == this) _instance.reset();
}

// Subscribes or unsubscribes all router handlers. Without a router it returns before touching
// _registered, so a later call can still do the work; a repeated call with the same value does
// nothing, which prevents double subscriptions.
void TMBControllerModalWindow::RegisterHandlers(bool on) {
  TMBGlobalEventRouter* r = GlobalRouter();
  if (!r) return;
  if (on == _registered) return;
  _registered = on;
  subscriptions_.Clear();
  if (!on) return;
  using C = TMBControllerModalWindow;
  subscriptions_.On(r->evt_OKCancelPopupShow, this, &C::Evt_OKCancelPopupShow);
  subscriptions_.On(r->evt_NotifyPopupShow, this, &C::Evt_NotifyPopupShow);
  subscriptions_.On(r->evt_ReconnectDone, this, &C::Evt_ReconnectDone);
  subscriptions_.On(r->evt_OptionBtnClicked, this, &C::Evt_OptionBtnClicked);
  subscriptions_.On(r->evt_RequestAskPatch, this, &C::Evt_RequestAskPatch);
  subscriptions_.On(r->evt_ExitConfrimRequested, this, &C::Evt_ExitConfirmRequested);
  subscriptions_.On(r->evt_ShowGemFruitAlert, this, &C::Evt_ShowGemFruitAlert);
  subscriptions_.On(r->evt_EditUserProfile, this, &C::Evt_EditUserProfile);
  subscriptions_.On(r->evt_EditInitialUserProfile, this, &C::Evt_EditInitialUserProfile);
  subscriptions_.On(r->evt_ConcertGroupIconClicked, this, &C::Evt_ConcertGroupIconClicked);
  subscriptions_.On(r->evt_StarterPackPurchaseRequested, this, &C::Evt_StarterPackPurchaseRequested);
  subscriptions_.On(r->evt_DeployConstraintWindowShow, this, &C::Evt_DeployConstraintWindowShow);
  subscriptions_.On(r->evt_UnlockSelected, this, &C::Evt_UnlockSelected);
  subscriptions_.On(r->evt_ShowUserProfileSearch, this, &C::Evt_ShowUserProfileSearch);
  subscriptions_.On(r->evt_LevelUp, this, &C::Evt_LevelUp);
  subscriptions_.On(r->evt_CatLevelChanged, this, &C::Evt_CatLevelChanged);
  subscriptions_.On(r->evt_QuestRewardPopUpShow, this, &C::Evt_QuestRewardPopUpShow);
  subscriptions_.On(r->evt_TimeQuestRewardPopUpShow, this, &C::Evt_TimeQuestRewardPopUpShow);
  subscriptions_.On(r->evt_ShowUserProfile, this, &C::Evt_ShowUserProfile);
  subscriptions_.On(r->evt_UIStoreTryingToRePurchase, this, &C::Evt_UIStoreTryingToRePurchase);
  subscriptions_.On(r->evt_UpgradeRequested, this, &C::Evt_UpgradeRequested);
  subscriptions_.On(r->evt_LuckyBoxEffectRequested, this, &C::Evt_LuckyBoxEffectRequested);
  subscriptions_.On(r->evt_NeedIngredients, this, &C::Evt_NeedIngredients);
  subscriptions_.On(r->evt_ShowExchangePurchaseConfirm, this, &C::Evt_ShowExchangePurchaseConfirm);
  subscriptions_.On(r->evt_ShowResultConcertCat, this, &C::Evt_ShowResultConcertCat);
  subscriptions_.On(r->evt_ShowResultGroupConcertCat, this, &C::Evt_ShowResultGroupConcertCat);
  subscriptions_.On(r->evt_AttendancePresentReady, this, &C::Evt_AttendancePresentReady);
  subscriptions_.On(r->evt_U2UGiftSelected, this, &C::Evt_U2UGiftSelected);
  subscriptions_.On(r->evt_SpecialItemPurchaseConfirm, this, &C::Evt_SpecialItemPurchaseConfirm);
  subscriptions_.On(r->evt_ItemBuySucceeded, this, &C::Evt_ItemBuySucceeded);
  subscriptions_.On(r->evt_AllWindowsClose, this, &C::Evt_AllWindowsClose);
  subscriptions_.On(r->evt_PopupEventStarted, this, &C::Evt_PopupEventStarted);
}

// The default table. Each row gives the type, whether one instance is kept (Static) or a new one
// is made per showing (Dynamic), the template path, and onlyOneInQueue. With that last flag true,
// a request is dropped while another of its type is queued or showing: a second Option is dropped,
// while two MailRead requests both wait their turn.
std::vector<TMBControllerModalWindow::WindowProperty> TMBControllerModalWindow::StandardWindowProps() {
  using I = InstantiateTypes;
  return {
      {Types::OkCancel, I::Static, "UI/Windows/OKCancel", true},
      {Types::Notify, I::Static, "UI/Windows/Notify", false},
      {Types::MailRead, I::Dynamic, "UI/Windows/MailRead", false},
      {Types::MailWrite, I::Dynamic, "UI/Windows/MailWrite", false},
      {Types::GiftMailRead, I::Dynamic, "UI/Windows/GiftMailRead", false},
      {Types::VisitorBookWrite, I::Dynamic, "UI/Windows/VisitorBookWrite", false},
      {Types::U2UGiftAlert, I::Dynamic, "UI/Windows/U2UGift", false},
      {Types::Reconnect, I::Static, "UI/Windows/Reconnect", true},
      {Types::NotEnoughCash, I::Dynamic, "UI/Windows/NotEnoughCash", true},
      {Types::FinishNow, I::Dynamic, "UI/Windows/FinishNow", true},
      {Types::AskPatch, I::Static, "UI/Windows/AskPatch", true},
      {Types::AskReview, I::Dynamic, "UI/Windows/AskReview", true},
      {Types::ExitConfirm, I::Dynamic, "UI/Windows/ExitConfirm", true},
      {Types::Upgrade, I::Dynamic, "UI/Windows/Upgrade", true},
      {Types::UnlockRoom, I::Dynamic, "UI/Windows/UnlockRoom", true},
      {Types::GetCatOkCancel, I::Dynamic, "UI/Windows/GetCatOkCancel", true},
      {Types::NewCat, I::Dynamic, "UI/Windows/NewCat", false},
      {Types::CatDetailInfo, I::Dynamic, "UI/Windows/CatDetailInfo", true},
      {Types::CatLevelUp, I::Dynamic, "UI/Windows/CatLevelUp", false},
      {Types::CatMaxLevel, I::Dynamic, "UI/Windows/CatMaxLevel", false},
      {Types::LevelUp, I::Dynamic, "UI/Windows/LevelUp", false},
      {Types::Attendance, I::Dynamic, "UI/Windows/Attendance", true},
      {Types::StartUpNotice, I::Dynamic, "UI/Windows/StartUpNotice", false},
      {Types::InGameNotice, I::Dynamic, "UI/Windows/InGameNotice", false},
      {Types::Option, I::Dynamic, "UI/Windows/Option", true},
      {Types::QuestReward, I::Dynamic, "UI/Windows/QuestReward", false},
      {Types::FriendAddConfirm, I::Dynamic, "UI/Windows/FriendAddConfirm", false},
      {Types::FriendRemoveConfirm, I::Dynamic, "UI/Windows/FriendRemoveConfirm", false},
      {Types::UserProfileView, I::Dynamic, "UI/Windows/UserProfileView", false},
      {Types::UserProfileEdit, I::Dynamic, "UI/Windows/UserProfileEdit", false},
      {Types::GetUserPicture, I::Dynamic, "UI/Windows/GetUserPicture", false},
      {Types::UserProfileSearch, I::Dynamic, "UI/Windows/UserProfileSearch", false},
      {Types::ConcertRewardDisplay, I::Dynamic, "UI/Windows/ConcertReward", false},
      {Types::GroupConcertRewardDisplay, I::Dynamic, "UI/Windows/GroupConcertReward", false},
      {Types::ConcertGroup, I::Dynamic, "UI/Windows/ConcertGroup", true},
      {Types::CatHobbyReward, I::Dynamic, "UI/Windows/CatHobbyReward", false},
      {Types::MiniGameHelp, I::Dynamic, "UI/Windows/MiniGameHelp", true},
      {Types::SpecialItemPurchaseConfirm, I::Dynamic, "UI/Windows/SpecialItemPurchaseConfirm", false},
      {Types::SpecialItemTargetSelect, I::Dynamic, "UI/Windows/SpecialItemTargetSelect", true},
      {Types::NeedIngredient, I::Dynamic, "UI/Windows/NeedIngredient", true},
      {Types::SellItem, I::Dynamic, "UI/Windows/SellItem", true},
      {Types::ExchangePurchaseConfirm, I::Dynamic, "UI/Windows/ExchangePurchaseConfirm", false},
      {Types::ItemBuySucceeded, I::Dynamic, "UI/Windows/ItemBuySucceeded", false},
      {Types::DeployConstraint, I::Dynamic, "UI/Windows/DeployConstraint", true},
      {Types::GemFruitAlert, I::Dynamic, "UI/Windows/GemFruitAlert", false},
      {Types::RePurchase, I::Dynamic, "UI/Windows/RePurchase", true},
      {Types::LuckyBox, I::Dynamic, "UI/Windows/LuckyBox", false},
      {Types::StarterPack, I::Dynamic, "UI/Windows/StarterPack", true},
      {Types::StarterPackAskPurchase, I::Dynamic, "UI/Windows/StarterPackAskPurchase", true},
  };
}

// ---- windows ----

SceneObject* TMBControllerModalWindow::InstantiateTemplate(const std::string& path) {
  SceneObject* window = engine::ObjectTemplate::Instantiate(path);
  if (!window) engine::Log::Warning("Modal window template missing: " + path);
  return window;
}

// Makes the single instance of a static type and records it in _instances. Returns null, recording
// nothing, when the template is missing, so the next request tries again.
SceneObject* TMBControllerModalWindow::MakeStaticWindow(const WindowProperty& prop) {
  SceneObject* window = InstantiateTemplate(prop.templatePath);
  if (!window) return nullptr;
  window->SetActive(true);
  window->SetParent(&object(), false);
  SetDisableAfterClose(window);
  PutOnPopupLayer(window);
  // It has to end up inactive: OpenQueueHead and ShowDirect take an active instance as one in use
  // and would wait for it.
  window->SetActive(false);
  _instances[prop.type] = window;
  return window;
}

SceneObject* TMBControllerModalWindow::StaticInstance(Types type) const {
  auto it = _instances.find(type);
  return it == _instances.end() ? nullptr : it->second.get();
}

// Not a plain query: for a registered static type without an instance it builds one. After true,
// StaticInstance(type) is not null, which the callers rely on. False means a dynamic type, an
// unregistered one, or a static one whose template could not be instantiated.
bool TMBControllerModalWindow::HasStaticWindow(Types type) {
  if (StaticInstance(type)) return true;
  auto it = _registeredWindows.find(type);
  if (it != _registeredWindows.end() && it->second.instType == InstantiateTypes::Static)
    return MakeStaticWindow(it->second) != nullptr;
  return false;
}

void TMBControllerModalWindow::FireOpened(SceneObject* window) {
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_ModalWindowOpened.Fire(window);
}

// Queues a window without a close callback. Cat details may first need the portrait pack; true
// then means the preparation has started, and the window joins the queue only when it has
// succeeded.
bool TMBControllerModalWindow::EnqueueWindow(Types type, std::shared_ptr<TMBWindowData> datas) {
  if (type == Types::CatDetailInfo && _registeredWindows.count(type)) {
    // The details show the cat's portrait, which comes in its own content pack.
    if (!TMBWindowServices::hasPortraits()) {
      // One preparation at a time: a second request for the details during the wait is turned
      // down, so that a single window opens when the pack arrives.
      if (_openingPortraits) return false;
      _openingPortraits = true;
      StartRoutine("OpenCatDetailsWithPortraits", OpenCatDetailsWithPortraits(std::move(datas)));
      return true;
    }
  }
  return Enqueue(WindowInfo{type, std::move(datas), {}});
}

// Waits for the portraits, then queues the details through Enqueue itself. Going back through
// EnqueueWindow would repeat the portrait check.
engine::Routine TMBControllerModalWindow::OpenCatDetailsWithPortraits(std::shared_ptr<TMBWindowData> datas) {
  // Taken before the wait, so that a cancel from OnDestroy during it is seen afterwards.
  const engine::CancellationToken token = _destroyed.Token();
  engine::Task<bool> prepared = TMBWindowServices::preparePortraits(token);
  co_await engine::WaitFor(&prepared);
  const bool ready = prepared.IsSucceeded() && prepared.Result();
  _openingPortraits = false;
  // A failed preparation, a destroyed controller or a disabled one all end without a window. The
  // event lets go of the reservation held for this request, so the player can ask again.
  if (!ready || token.IsCancellationRequested() || !is_active_and_enabled()) {
    if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_CatDetailReservationReleased.Fire();
    co_return;
  }
  Enqueue(WindowInfo{Types::CatDetailInfo, std::move(datas), {}});
}

// This overload skips the portrait step and goes straight to the queue, keeping the callback with
// its entry.
bool TMBControllerModalWindow::EnqueueWindow(Types type, std::shared_ptr<TMBWindowData> datas,
                                             WindowInfo::CloseEvent closeEvent) {
  return Enqueue(WindowInfo{type, std::move(datas), std::move(closeEvent)});
}

// Stricter than a lookup in the table: there must also be a live static instance or a template
// that loads, so a type whose path leads nowhere counts as not registered.
bool TMBControllerModalWindow::IsRegistered(Types type) const {
  auto reg = _registeredWindows.find(type);
  return reg != _registeredWindows.end() &&
         (StaticInstance(type) || engine::Resources::Load<engine::ObjectTemplate>(reg->second.templatePath));
}

// Logs the refusal; how is the word put into the message, "request" from Enqueue and "opening"
// from OpenDirect. The caller still has to return false itself.
void TMBControllerModalWindow::RefuseUnregistered(Types type, const char* how) {
  engine::Log::Error(std::string("Modal window ") + how + " for type " +
                     std::to_string(static_cast<int32_t>(type)) + " (" + TMBWindowTypeName(type) +
                     "), which has no window registered");
  // Whoever reserved the cat details for this request lets the player ask again.
  if (type == Types::CatDetailInfo)
    if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_CatDetailReservationReleased.Fire();
}

// Returns true when the entry was accepted, which does not promise a visible window: if the
// template is missing, the entry is popped and its callback run before this returns. False has two
// meanings: an unregistered type has had its callback run, a dropped duplicate has not.
// QueuePopupWindow tells the two apart.
bool TMBControllerModalWindow::Enqueue(WindowInfo info) {
  auto reg = _registeredWindows.find(info.type);
  if (reg == _registeredWindows.end()) {
    RefuseUnregistered(info.type, "request");
    // Nothing shows, so nothing may wait for it to close.
    if (info.closeEvent) info.closeEvent();
    return false;
  }
  // With an empty queue nothing would later report a close to trigger the opening, so the new head
  // is opened here.
  if (_windowsQueue.empty()) {
    _windowsQueue.push_back(std::move(info));
    OpenQueueHead();
    return true;
  }
  // The scan includes the head, which stays in the queue while its window shows. So with AskPatch
  // on show a second AskPatch is dropped, even when nothing waits behind it.
  if (reg->second.onlyOneInQueue)
    for (const WindowInfo& w : _windowsQueue)
      if (w.type == info.type) return false;
  _windowsQueue.push_back(std::move(info));
  return true;
}

// Opens the window of the front entry without removing it; OnWindowClose does that. There are four
// ways through: a static instance in use makes the head wait, a window that loads content first is
// set up and shown later by ContentLoaded, any other window shows at once, and a missing template
// ends the entry.
void TMBControllerModalWindow::OpenQueueHead() {
  if (_windowsQueue.empty()) return;
  // The copy shares ownership of the data, so the reference below stays valid even if the entry is
  // popped while this method is still running.
  const WindowInfo head = _windowsQueue.front();
  const TMBWindowData empty;
  // A request may carry no data at all, as Evt_ConcertGroupIconClicked does; the window then gets
  // an empty list rather than a null.
  const TMBWindowData& data = head.datas ? *head.datas : empty;
  _headLoading = false;
  _headAwaitsWindow = false;

  if (HasStaticWindow(head.type)) {
    SceneObject* window = StaticInstance(head.type);
    if (window->active_self()) {
      // The one window of its type shows, opened directly over the queue: the head waits for it.
      _headAwaitsWindow = true;
      return;
    }
    // Set before the window gets its data, since ContentLoaded and OnWindowClose compare the
    // reporting window with this one.
    _activeWindow = window;
    auto* modal = window->GetComponent<TMBUIModalWindowBase>();
    if (modal && modal->openAfterContentLoading) {
      // The loading state and the callback have to be in place before Set. A window whose content
      // is ready at once may call back from inside Set, and ContentLoaded ignores a call while
      // _headLoading is false.
      _headLoading = true;
      _headLoadingSince = RealNow();
      // The callback can outlive both objects, so it holds references that it tests before use
      // instead of raw pointers.
      engine::ObjectRef<SceneObject> ref(window);
      engine::ObjectRef<TMBControllerModalWindow> self(this);
      modal->SetContentLoadCallBack([self, ref]() {
        if (self && ref) self->ContentLoaded(ref.get(), false, {});
      });
      modal->Set(data, &object());
      return;
    }
    // Data goes in before the opening animation, so the window does not appear with the values of
    // its last showing.
    if (modal) modal->Set(data, &object());
    SetDisableAfterClose(window);
    TMBUIOpenCloseAnimation::Open(window);
    FireOpened(window);
    return;
  }

  // From here on a new instance is made for this showing. A static type whose template failed also
  // gets here and fails the same way.
  auto reg = _registeredWindows.find(head.type);
  SceneObject* window =
      reg == _registeredWindows.end() ? nullptr : InstantiateTemplate(reg->second.templatePath);
  if (!window) {
    // Nothing to show: treat the request as shown and closed so the queue goes on.
    OnWindowClose(nullptr);
    return;
  }
  _activeWindow = window;
  auto* modal = window->GetComponent<TMBUIModalWindowBase>();
  if (modal && modal->openAfterContentLoading) {
    window->SetParent(&object(), false);
    PutOnPopupLayer(window);
    // While its content loads, the window stays in the scene but is parked far off to the side.
    // Its own position is remembered and handed to ContentLoaded, which puts it back just before
    // opening.
    engine::Vector3 position = window->transform().local_position();
    window->transform().set_local_position({-2000, -2000, 0});
    _headLoading = true;
    _headLoadingSince = RealNow();
    engine::ObjectRef<SceneObject> ref(window);
    engine::ObjectRef<TMBControllerModalWindow> self(this);
    modal->SetContentLoadCallBack([self, ref, position]() {
      if (self && ref) self->ContentLoaded(ref.get(), true, position);
    });
    modal->Set(data, &object());
    return;
  }
  if (modal) modal->Set(data, &object());
  // The new window joins this object and the popup layer before it is activated and announced, so
  // listeners to evt_ModalWindowOpened find it in place.
  window->SetParent(&object(), false);
  PutOnPopupLayer(window);
  window->SetActive(true);
  FireOpened(window);
}

// Finishes an opening that OpenQueueHead left pending. restorePosition tells the two cases apart:
// true for a new dynamic window parked off to the side, false for a static instance, which has to
// be kept after closing.
void TMBControllerModalWindow::ContentLoaded(SceneObject* window, bool restorePosition,
                                             engine::Vector3 position) {
  // A late call from a window that was given up, or replaced, changes nothing.
  if (!_headLoading || _activeWindow.get() != window) return;
  _headLoading = false;
  if (restorePosition)
    window->transform().set_local_position(position);
  else
    SetDisableAfterClose(window);
  TMBUIOpenCloseAnimation::Open(window);
  FireOpened(window);
}

// Each frame, first gives freed static windows to those waiting for them, then checks whether the
// head has been loading for too long. The limit covers loading only; a window already on show may
// stay open as long as the player likes.
void TMBControllerModalWindow::Update() {
  OpenWaitingWindows();
  if (!_headLoading) return;
  if (RealNow() - _headLoadingSince < kContentLoadTimeoutSeconds) return;
  _headLoading = false;
  // Held separately because OnWindowClose clears _activeWindow and may already put the next window
  // there.
  engine::ObjectRef<SceneObject> window = _activeWindow;
  engine::Log::Warning("Modal window gave no content-ready report in time; closing it");
  // A shown window reports its own close when deactivated; a hidden one is closed here.
  if (window && window->active_in_hierarchy()) window->SetActive(false);
  // If the deactivation above has already led to a close report and moved _activeWindow on, a
  // second close would pop the next entry as well, so the identity is checked first.
  if (window && _activeWindow.get() == window.get()) OnWindowClose(window.get());
  bool isStatic = false;
  for (auto& [t, ref] : _instances)
    if (window && ref.get() == window.get()) isStatic = true;
  // A dynamic window is used for one showing, so it goes. A static one stays in _instances for the
  // next request.
  if (window && !isStatic) window->Destroy();
}

// Ends the head entry and opens the next one. Windows call it by message; OpenQueueHead calls it
// with null when there was nothing to show, and null passes the check below.
void TMBControllerModalWindow::OnWindowClose(SceneObject* window) {
  // A window opened directly reports its close too; it is not the head's, and neither is any window's
  // while the head waits for its own to be free.
  // The full-screen windows report their close to the same object, which is no modal window's close:
  // a full-screen window opened from a modal one (the friend picker of the writing window) would
  // otherwise take the modal window's place in the queue with it.
  if (window && window != _activeWindow.get() &&
      (_headAwaitsWindow || window->GetComponent<TMBKilnUIMessageWindow>() ||
       window->GetComponent<TMBUIFullScreenWindowBase>()))
    return;
  TMBGlobalEventRouter* r = GlobalRouter();
  // Fired while the entry is still at the front, so a listener to Closing sees the queue as it
  // was; Closed follows once the entry is gone and its callback has run. Without a router only the
  // events are left out, and the queue still moves on.
  if (!_windowsQueue.empty() && r) r->evt_ModalWindowClosing.Fire(_windowsQueue.front().type);
  _activeWindow.reset();
  _headLoading = false;
  // The queue can be empty here, for instance when Evt_AllWindowsClose cleared it before the
  // window reported. Then only the active window is let go.
  if (!_windowsQueue.empty()) {
    // Moved out and popped before the callback runs, so a callback that asks for the same
    // onlyOneInQueue type is not refused because of the entry that is just closing.
    WindowInfo head = std::move(_windowsQueue.front());
    _windowsQueue.pop_front();
    if (head.closeEvent) head.closeEvent();
    if (r) r->evt_ModalWindowClosed.Fire(head.type);
  }
  OpenQueueHead();
}

// Hands static windows that have become inactive to the openings waiting for them. With two Notify
// openings A and B waiting, the first pass after the close shows A; B stays in the list until A
// has closed too.
void TMBControllerModalWindow::OpenWaitingWindows() {
  // Collected first and shown after the loop, because ShowDirect can add to _waitingDirect, which
  // must not change under the iterator.
  std::vector<std::pair<Types, std::shared_ptr<TMBWindowData>>> ready;
  for (auto it = _waitingDirect.begin(); it != _waitingDirect.end();) {
    SceneObject* window = StaticInstance(it->first);
    if (window && window->active_self()) {
      ++it;
      continue;
    }
    if (window) ready.emplace_back(it->first, std::move(it->second.front()));
    it->second.pop_front();
    // The type is removed once its list is empty, or when its static instance no longer exists and
    // there is nothing left to wait for.
    it = it->second.empty() || !window ? _waitingDirect.erase(it) : std::next(it);
  }
  for (auto& [type, datas] : ready) ShowDirect(type, std::move(datas));
  // Runs after the direct openings, so these go first: if one has just taken the window the head
  // needs, the window is active again and the head keeps waiting.
  if (_headAwaitsWindow && !_windowsQueue.empty()) {
    SceneObject* window = StaticInstance(_windowsQueue.front().type);
    if (!window || !window->active_self()) OpenQueueHead();
  }
}

// Shows a window over whatever the queue shows, without taking a place in it. True means shown or
// waiting for its static window; false means the type is unregistered or its template is missing.
bool TMBControllerModalWindow::OpenDirect(Types type, std::shared_ptr<TMBWindowData> datas) {
  if (!_registeredWindows.count(type)) {
    RefuseUnregistered(type, "opening");
    return false;
  }
  // Others of this type already wait, so this one goes behind them. Trying to show it now could
  // let it overtake them in the moment between a close and the next Update.
  if (WaitingDirect(type) > 0) {
    _waitingDirect[type].push_back(std::move(datas));
    return true;
  }
  return ShowDirect(type, std::move(datas));
}

// Does the opening for OpenDirect and for requests whose wait is over. It leaves _activeWindow
// alone, so CloseActiveWindow and the loading limit do not apply to this window, and it shows it
// at once without looking at openAfterContentLoading.
bool TMBControllerModalWindow::ShowDirect(Types type, std::shared_ptr<TMBWindowData> datas) {
  const TMBWindowData empty;
  const TMBWindowData& data = datas ? *datas : empty;
  SceneObject* window = nullptr;
  if (HasStaticWindow(type)) {
    window = StaticInstance(type);
    if (window->active_self()) {
      // Its one window shows already: setting it again would lose what it shows and its callback.
      _waitingDirect[type].push_back(std::move(datas));
      return true;
    }
    // Data before activation, as in the queue, so that the window starts with its new values.
    if (auto* modal = window->GetComponent<TMBUIModalWindowBase>()) modal->Set(data, &object());
    window->SetActive(true);
    SetDisableAfterClose(window);
  } else {
    auto reg = _registeredWindows.find(type);
    if (reg == _registeredWindows.end()) return false;
    window = InstantiateTemplate(reg->second.templatePath);
    if (!window) return false;
    if (auto* modal = window->GetComponent<TMBUIModalWindowBase>()) modal->Set(data, &object());
    window->SetParent(&object(), false);
    PutOnPopupLayer(window);
    window->SetActive(true);
  }
  FireOpened(window);
  return true;
}

// Asks the queue's window to close as if its close button had been pressed. True says that the
// message was sent, not that the window is gone: the queue moves on only when the window reports
// through OnWindowClose.
bool TMBControllerModalWindow::CloseActiveWindow() {
  SceneObject* window = _activeWindow.get();
  if (!window) return false;
  window->SendMessage("OnClickClose");
  return true;
}

// Covers the queue's window only, not one opened directly. Empty when there is none or when it has
// no TMBUIWindowBase.
std::string TMBControllerModalWindow::ActiveWindowId() const {
  SceneObject* window = _activeWindow.get();
  if (!window) return {};
  auto* base = window->GetComponent<TMBUIWindowBase>();
  return base ? base->Identifier() : std::string();
}

// ---- router handlers ----

void TMBControllerModalWindow::Evt_OKCancelPopupShow(const std::string& mainString,
                                                     const std::string& subString,
                                                     const std::shared_ptr<TMBUIOKProcedure>& proc,
                                                     TMBUIWindowOKCancel_AutoCloseTag tag,
                                                     const std::any& tagData, bool enqueue) {
  auto data = Data({mainString, subString, proc, tag, tagData});
  // The sender chooses: queued, the question waits its turn and is dropped if another OkCancel is
  // already in the queue; direct, it shows over the current window or waits for the one OkCancel
  // instance.
  if (enqueue)
    EnqueueWindow(Types::OkCancel, data);
  else
    OpenDirect(Types::OkCancel, data);
}

void TMBControllerModalWindow::Evt_NotifyPopupShow(const std::string& mainString,
                                                   const std::string& subString,
                                                   const std::shared_ptr<TMBUIOKProcedure>& proc,
                                                   bool positive) {
  OpenDirect(Types::Notify, Data({mainString, subString, proc, positive}));
}

void TMBControllerModalWindow::Evt_ReconnectDone(bool success) {
  // Only a failed reconnect shows something.
  if (!success) OpenDirect(Types::Reconnect, Data({}));
}
void TMBControllerModalWindow::Evt_OptionBtnClicked() {
  EnqueueWindow(Types::Option, Data({}));
}
void TMBControllerModalWindow::Evt_RequestAskPatch() {
  EnqueueWindow(Types::AskPatch, Data({}));
}
void TMBControllerModalWindow::Evt_ExitConfirmRequested() {
  OpenDirect(Types::ExitConfirm, nullptr);
}
void TMBControllerModalWindow::Evt_ShowGemFruitAlert() {
  OpenDirect(Types::GemFruitAlert, nullptr);
}
void TMBControllerModalWindow::Evt_EditUserProfile() {
  // The same window serves both kinds of editing; the single flag tells it whether this is the
  // initial profile, which Evt_EditInitialUserProfile marks with true.
  EnqueueWindow(Types::UserProfileEdit, Data({false}));
}
void TMBControllerModalWindow::Evt_EditInitialUserProfile() {
  EnqueueWindow(Types::UserProfileEdit, Data({true}));
}
void TMBControllerModalWindow::Evt_ConcertGroupIconClicked() {
  EnqueueWindow(Types::ConcertGroup, nullptr);
}
void TMBControllerModalWindow::Evt_StarterPackPurchaseRequested() {
  OpenDirect(Types::StarterPackAskPurchase, nullptr);
}
void TMBControllerModalWindow::Evt_DeployConstraintWindowShow(int32_t itemId) {
  EnqueueWindow(Types::DeployConstraint, Data({itemId}));
}
void TMBControllerModalWindow::Evt_UnlockSelected(int32_t cash, int32_t money, int32_t level,
                                                  int32_t ecoPoint) {
  EnqueueWindow(Types::UnlockRoom, Data({cash, money, level, ecoPoint}));
}
void TMBControllerModalWindow::Evt_ShowUserProfileSearch(const std::string& userId) {
  OpenDirect(Types::UserProfileSearch, Data({userId}));
}

void TMBControllerModalWindow::Evt_LevelUp(int32_t level) {
  // Not queued here: the request goes out as a popup event, and the window is queued when
  // Evt_PopupEventStarted receives that event with the same data.
  AddPopup(TMBPopupEvent_Type::LevelUpWindow, {level});
}

// Asks for up to three popups in a fixed order. For a cat with id 7 that has reached its top level
// with reward item 301, the requests carry {7}, then {7, 301}, then {7}. Without a reward the
// middle one is left out.
void TMBControllerModalWindow::Evt_CatLevelChanged(TMBCatProperty* cat) {
  if (!cat) return;
  // The windows wait their turn while the record may go (the cat stored, the house rebuilt): they
  // carry the cat's id, and find the record when they show.
  AddPopup(TMBPopupEvent_Type::CatLevelUpWindow, {cat->cuid});
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = context ? context->catContainer() : nullptr;
  // The reward and top level popups are only for a cat in the player's own container; for any
  // other the level-up request is the last.
  if (!cats || !cats->GetCat(cat->cuid)) return;
  if (const int32_t reward = TMBWindowServices::takeCatRewardItem(cat->cuid); reward != 0)
    AddPopup(TMBPopupEvent_Type::CatHobbyRewardWindow, {cat->cuid, reward});
  if (cat->IsMaxLevel()) AddPopup(TMBPopupEvent_Type::CatMaxLevelWindow, {cat->cuid});
}

void TMBControllerModalWindow::Evt_QuestRewardPopUpShow(int32_t questId) {
  using S = TMBWindowServices;
  const int32_t kind = S::questKind(questId);
  // Quest kinds: Normal 0, Tutorial 1, Daily 2, GetCat 3, Achievement 4, WeeklyAchievement 5.
  if (kind < 0 || kind > 5 || kind == 3) return;
  // The reward is checked before asking, so no popup event is started for a quest that has nothing
  // to give.
  if (!S::questHasReward(questId)) return;
  AddPopup(TMBPopupEvent_Type::QuestRewardWindow, {questId});
}

// Carries the amounts along with the quest. For {12, 500, 30, 0}, QueueQuestReward later looks up
// time quest 12 and appends 500, 30 and 0 after it, provided the quest is of kind 2; for other
// kinds the amounts are not used.
void TMBControllerModalWindow::Evt_TimeQuestRewardPopUpShow(int32_t questId, int32_t money, int32_t exp,
                                                            int32_t bell) {
  AddPopup(TMBPopupEvent_Type::QuestRewardWindow, {questId, money, exp, bell});
}

void TMBControllerModalWindow::Evt_ShowUserProfile(const std::string& userId) {
  // NPC ids have no profile window, so the request ends here without a message.
  if (TMBFriendProperty::IsNPC(userId)) return;
  OpenDirect(Types::UserProfileView, Data({userId}));
}

void TMBControllerModalWindow::Evt_UIStoreTryingToRePurchase(TMBShopData* item) {
  // Only the pointer is stored, so the shop record has to stay alive until the window has read it,
  // which can be long after this call when other windows are queued ahead.
  EnqueueWindow(Types::RePurchase, Data({item}));
}

void TMBControllerModalWindow::Evt_UpgradeRequested(TMBFurnitureBase* furniture) {
  EnqueueWindow(Types::Upgrade, Data({furniture}));
}

void TMBControllerModalWindow::Evt_LuckyBoxEffectRequested(
    const std::shared_ptr<TMBLuckyBoxEffectParam>& param) {
  EnqueueWindow(Types::LuckyBox, Data({param}));
}

void TMBControllerModalWindow::Evt_NeedIngredients(
    const std::vector<std::shared_ptr<TMBNeedIngredient>>& list) {
  EnqueueWindow(Types::NeedIngredient, Data({list}));
}

void TMBControllerModalWindow::Evt_ShowExchangePurchaseConfirm(TMBCashShopData* item) {
  OpenDirect(Types::ExchangePurchaseConfirm, Data({item}));
}

void TMBControllerModalWindow::Evt_AttendancePresentReady(int32_t serverEvent) {
  AddPopup(TMBPopupEvent_Type::AttendanceWindow, {serverEvent});
}

void TMBControllerModalWindow::Evt_U2UGiftSelected(const std::string& recipient, TMBCashShopData* item) {
  OpenDirect(Types::U2UGiftAlert, Data({recipient, item}));
}

void TMBControllerModalWindow::Evt_SpecialItemPurchaseConfirm(TMBShopData* item) {
  OpenDirect(Types::SpecialItemPurchaseConfirm, Data({item}));
}

void TMBControllerModalWindow::Evt_ItemBuySucceeded(TMBShopData* item) {
  OpenDirect(Types::ItemBuySucceeded, Data({item}));
}

// Sends the request to whoever orders the popup events. Without an existing router it is dropped.
void TMBControllerModalWindow::AddPopup(TMBPopupEvent_Type type, std::vector<std::any> data) {
  if (TMBGlobalEventRouter* r = ExistingRouter())
    r->evt_PopupEventRequested.Fire(type, std::move(data), 0.0f);
}

// Tells Evt_PopupEventStarted whether the close callback is taken care of. Unregistered type:
// Enqueue returned false but ran the callback, so this gives true and the event is not closed
// twice. Dropped duplicate: both parts are false, so the caller has to close the event itself.
bool TMBControllerModalWindow::QueuePopupWindow(Types type, std::shared_ptr<TMBWindowData> datas,
                                                WindowInfo::CloseEvent closeEvent) {
  // A refused request has run its callback already; a dropped one never will.
  return EnqueueWindow(type, std::move(datas), std::move(closeEvent)) || !_registeredWindows.count(type);
}

// Queues the reward window with what its kind of quest needs: the quest item for kinds 0, 1, 4 and
// 5, or the time quest followed by the extra values for kind 2. Every early false leaves the
// callback unrun, and the caller then ends the event.
bool TMBControllerModalWindow::QueueQuestReward(int32_t questId, std::vector<std::any> rest,
                                                WindowInfo::CloseEvent closeEvent) {
  using S = TMBWindowServices;
  const int32_t kind = S::questKind(questId);
  if (kind == 0 || kind == 1 || kind == 4 || kind == 5) {
    // Checked again although Evt_QuestRewardPopUpShow did so, because time may have passed since
    // the request and popup events can also come from elsewhere.
    if (!S::questHasReward(questId)) return false;
    std::any item = S::questItem(questId);
    if (!item.has_value()) return false;
    return QueuePopupWindow(Types::QuestReward, Data({std::move(item)}), std::move(closeEvent));
  }
  if (kind == 2) {
    std::any timeQuest = S::timeQuest(questId);
    if (!timeQuest.has_value()) return false;
    TMBWindowData data{std::move(timeQuest)};
    for (std::any& v : rest) data.push_back(std::move(v));
    return QueuePopupWindow(Types::QuestReward, Data(std::move(data)), std::move(closeEvent));
  }
  return false;
}

namespace {

// Passes a value on only if it holds exactly this type, otherwise an empty one. std::any does not
// convert: an int64_t 5 asked for as int32_t comes back empty.
template <class T>
std::any As(const std::any& value) {
  if (const T* v = std::any_cast<T>(&value)) return *v;
  return {};
}

// The value as a pointer or shared pointer of that kind, none when it is another kind or null: a
// window given none would open on nothing and hold the popup queue on it.
template <class T>
std::any Present(const std::any& value) {
  const T* v = std::any_cast<T>(&value);
  return v && *v ? std::any(*v) : std::any();
}

// The id of a cat whose record the player holds, none for any other value or a cat gone.
std::any HeldCatId(const std::any& value) {
  // The id has to be stored as int64_t; an int32_t with the same number does not match and counts
  // as no cat.
  const int64_t* cuid = std::any_cast<int64_t>(&value);
  TMBGameContextBinder* context = cuid ? TMBGameContextBinder::Existing() : nullptr;
  TMBGlobalCatContainer* cats = context ? context->catContainer() : nullptr;
  if (!cats || !cats->GetCatProperty(*cuid)) return {};
  return *cuid;
}

// A cat kind's id of the item table, none for any other value.
std::any KnownCatId(const std::any& value) {
  const int32_t* id = std::any_cast<int32_t>(&value);
  if (!id || !TMBMetaDataBinder::instance().itemMetaData().GetCatData(*id)) return {};
  return *id;
}

// Quest ids may arrive in either width, so both are accepted, the wider one cut to 32 bits. Any
// other type gives none, and the popup event is then ended without a window.
std::optional<int32_t> AsInt(const std::any& value) {
  if (const int32_t* v = std::any_cast<int32_t>(&value)) return *v;
  if (const int64_t* v = std::any_cast<int64_t>(&value)) return static_cast<int32_t>(*v);
  return std::nullopt;
}

}  // namespace

// Turns a started popup event into a queued window and makes sure the event gets closed: by the
// window's close callback if one was queued, or at the end of this method if not.
void TMBControllerModalWindow::Evt_PopupEventStarted(TMBPopupEvent_Type type,
                                                     const std::vector<std::any>& data) {
  using P = TMBPopupEvent_Type;
  // Runs long after this method has returned, so it captures the type by value and looks up the
  // router only when it is called.
  auto closeEvent = [type] {
    if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_PopupEventClose.Fire(type);
  };
  // The sequencer waits for the close of every event it presents, so a kind of these windows that
  // finds nothing to show (no data, or the data the window shows null or unknown) ends its event at
  // once rather than blocking every later one.
  bool requested = false;
  // Queues a window with shown as its first value and rest behind it. An empty shown leaves
  // requested false, which is how a cat that is gone or a null concert result leads to the
  // immediate close at the end. It captures locals by reference and so must not outlive this call.
  auto queue = [&](Types window, std::any shown, std::vector<std::any> rest = {}) {
    if (!shown.has_value()) return;
    TMBWindowData datas{std::move(shown)};
    for (std::any& v : rest) datas.push_back(std::move(v));
    requested = QueuePopupWindow(window, Data(std::move(datas)), closeEvent);
  };
  switch (type) {
    case P::AttendanceWindow:
      if (!data.empty()) queue(Types::Attendance, data[0]);
      break;
    case P::QuestRewardWindow:
      if (data.empty()) break;
      if (const auto questId = AsInt(data[0]))
        requested =
            QueueQuestReward(*questId, std::vector<std::any>(data.begin() + 1, data.end()), closeEvent);
      break;
    case P::LevelUpWindow:
      if (!data.empty()) queue(Types::LevelUp, data[0]);
      break;
    case P::CatLevelUpWindow:
      if (!data.empty()) queue(Types::CatLevelUp, HeldCatId(data[0]));
      break;
    case P::CatHobbyRewardWindow:
      // Two values are needed, the cat and the item. Only the cat decides whether the window is
      // queued; an item of another type is passed on as an empty second value.
      if (data.size() >= 2) queue(Types::CatHobbyReward, HeldCatId(data[0]), {As<int32_t>(data[1])});
      break;
    case P::GetCatWindow:
      // The procedure is optional: without one an empty value takes its place, so the window still
      // finds two entries.
      if (!data.empty())
        queue(Types::GetCatOkCancel, KnownCatId(data[0]),
              {data.size() > 1 ? As<std::shared_ptr<TMBUIOKProcedure>>(data[1]) : std::any()});
      break;
    case P::ConcertRewardWindow:
      if (!data.empty())
        queue(Types::ConcertRewardDisplay, Present<std::shared_ptr<const M_RpyConcertCat>>(data[0]));
      break;
    case P::GroupConcertRewardWindow:
      if (!data.empty())
        queue(Types::GroupConcertRewardDisplay, Present<std::shared_ptr<const M_RpyConcertCatAll>>(data[0]));
      break;
    case P::CatMaxLevelWindow:
      if (!data.empty()) queue(Types::CatMaxLevel, HeldCatId(data[0]));
      break;
    case P::StartUpNoticeWindow:
      // The notice gets the event's data unchanged, and an empty list does not stop it from being
      // queued.
      requested = QueuePopupWindow(Types::StartUpNotice, Data(data), closeEvent);
      break;
    case P::StarterPackWindow:
      requested = QueuePopupWindow(Types::StarterPack, Data(data), closeEvent);
      break;
    default:
      // Presented by other features.
      return;
  }
  // Reached only by the kinds handled above. When a window was queued, its callback will close the
  // event, and closing it here too would report it twice.
  if (!requested) closeEvent();
}

// The active window is asked to close first, while its entry is still queued, and then the rest of
// the queue is emptied. With no head left, the two flags that describe it are reset as well, so
// Update neither times out nor reopens anything for it.
void TMBControllerModalWindow::Evt_AllWindowsClose() {
  CloseActiveWindow();
  _windowsQueue.clear();
  _headLoading = false;
  _headAwaitsWindow = false;
}

}  // namespace tmb
