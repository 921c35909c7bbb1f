/*
 * Two components share the network front and the event router. The reachability one answers a
 * return from the background by pinging the server, and disconnects when no answer comes in time.
 * The reconnect one polls the connection from Update, starts an attempt when a logged-in player is
 * offline, and ends it by a log-in result, a connect failure or a timeout. Its flags keep attempts
 * and windows from overlapping, and ReconnectStarted and ReconnectDone events tell the rest of the
 * game. The button operations at the end just open the connection.
 */
#include "protocol/front/reconnect.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "platform/message_box.h"
#include "protocol/front/network.h"

namespace tmb {

namespace {

constexpr int32_t kReconnectWindow = 11;

// Null while there is no binder, so callers test the result before use.
TMBGlobalStateMachine* Flags() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->State() : nullptr;
}

TMBNetwork* Front() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->Network() : nullptr;
}

}  // namespace

// ---- reachability ----

void TMBControllerNetReachability::_init() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  network = b ? b->Network() : nullptr;
  router = b ? b->router() : nullptr;
  if (router) {
    subscriptions_.On(router->evt_NetworkCheckHeartReceived, this,
                      &TMBControllerNetReachability::Evt_NetworkCheckHeartReceived_Handler);
  }
  if (network) {
    disconnectId_ =
        network->DisconnectCallback.Add([this](NetworkServiceContentBase* c) { DisconnectCallback(c); });
  }
  object().DontDestroyOnLoad();
}

void TMBControllerNetReachability::_deinit() {
  if (router) {
    subscriptions_.Clear();
  }
  if (network) network->DisconnectCallback.Remove(disconnectId_);
  network = nullptr;
  router = nullptr;
}

// Acts on the return only. For a logged-in, connected player it shows the loading overlay, sends a
// heart check and starts the time limit; a reply or a disconnect ends the wait through
// StopWaiting.
void TMBControllerNetReachability::OnApplicationPause(bool paused) {
  if (paused) return;
  TMBGlobalStateMachine* flags = Flags();
  if (network && network->Connected() && flags && flags->IsLoggedIn && !flags->IsPausedByGame) {
    if (router) router->evt_GlobalLoadingShow.Fire(false);
    network->ReqCheckHeart();
    // A limit left from an earlier return must not cut off this newer check.
    StopRoutine("DelayDisconnect");
    waiting_ = true;
    StartRoutine("DelayDisconnect", DelayDisconnect(pingTimeOut));
  }
  // Cleared on each return, checked or not, so one pause by the game excuses one return.
  if (flags) flags->IsPausedByGame = false;
}

// Also runs for a heart reply or a disconnect outside any wait; the overlay is then told to hide
// all the same.
void TMBControllerNetReachability::StopWaiting() {
  if (router) router->evt_GlobalLoadingHide.Fire();
  StopRoutine("DelayDisconnect");
  waiting_ = false;
}

void TMBControllerNetReachability::Evt_NetworkCheckHeartReceived_Handler(const M_RpyCheckHeart*) {
  StopWaiting();
}
void TMBControllerNetReachability::DisconnectCallback(NetworkServiceContentBase*) {
  StopWaiting();
}

engine::Routine TMBControllerNetReachability::DelayDisconnect(float delay) {
  // A time limit on the server's answer, so on the deadline clock.
  co_await engine::WaitDeadlineSeconds{delay};
  // StopWaiting is not used here because it would stop the routine that is running. With the
  // default pingTimeOut of 5.0 the line is cut five seconds after the ping.
  waiting_ = false;
  if (router) router->evt_GlobalLoadingHide.Fire();
  if (network) network->Disconnect();
}

// ---- reconnect ----

void TMBControllerReconnect::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  network = b ? b->Network() : nullptr;
  if (network) {
    loginId_ = network->LoginCallback.Add(
        [this](TMBNetwork* n, int32_t r, int64_t a, const std::string& u) { onLoginHandler(n, r, a, u); });
    failId_ =
        network->ConnectFailCallback.Add([this](NetworkServiceContentBase* c) { onConnectFailHandler(c); });
    hooked_ = true;
  }
  if (router) {
    subscriptions_.On(router->evt_DuplicatedSessionOccured, this,
                      &TMBControllerReconnect::Evt_DuplicatedSessionOccured_Handler);
    subscriptions_.On(router->evt_RetryConnect, this, &TMBControllerReconnect::Evt_RetryConnect_Handler);
    subscriptions_.On(router->evt_ModalWindowOpened, this,
                      &TMBControllerReconnect::Evt_ModalWindowOpened_Handler);
    subscriptions_.On(router->evt_ModalWindowClosed, this,
                      &TMBControllerReconnect::Evt_ModalWindowClosed_Handler);
    subscriptions_.On(router->evt_ReconnectStarted, this,
                      &TMBControllerReconnect::Evt_ReconnectStarted_Handler);
    subscriptions_.On(router->evt_ReconnectDone, this, &TMBControllerReconnect::Evt_ReconnectDone_Handler);
  }
}

// Can be called repeatedly: hooked_ lets the two ids be removed once, whether a duplicated session
// or OnDestroy comes first.
void TMBControllerReconnect::Unhook() {
  if (network && hooked_) {
    network->LoginCallback.Remove(loginId_);
    network->ConnectFailCallback.Remove(failId_);
  }
  hooked_ = false;
}

void TMBControllerReconnect::OnDestroy() {
  Unhook();
  if (router) {
    subscriptions_.Clear();
  }
  if (platform::MessageBox* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
}

// Polls for a lost connection. Any attempt under way, here or elsewhere, an open reconnect window
// or a pending patch confirmation holds it back.
void TMBControllerReconnect::Update() {
  TMBGlobalStateMachine* flags = Flags();
  if (!network || !flags) return;
  if (network->AwaitingPatchConfirmation || !flags->IsLoggedIn || network->Connected() || isReconnecting ||
      isReconnectWndActivated || othersReconnecting_) {
    return;
  }
  // Outside scene loading and map updates the player can be reconnected in place; during them the
  // only offer is a message box that leads to quitting.
  if (!flags->IsSceneLoading && !flags->IsUpdatingMap) {
    StartReconnect();
    return;
  }
  if (isTerminateWndActivated) return;
  platform::MessageBox* box = platform::MessageBox::Instance();
  if (!box) return;
  box->Show(platform::MessageBox::TYPE_OK, TMBLocalization::Get("@NetworkError_Exit"),
            TMBLocalization::Get("@GlobalPopupTitle"));
  box->RemoveMessageCallback(this);
  box->AddMessageCallback(this, [this](int type, int result) { ExitGameCallback(type, result); });
  // Without this flag the next Update would show the box again, as the connection is still down.
  isTerminateWndActivated = true;
}

// OK quits. Any other result only clears the flag, so Update may show the box again if the same
// conditions still hold.
void TMBControllerReconnect::ExitGameCallback(int32_t, int32_t msgResult) {
  if (msgResult == platform::MessageBox::RESULT_OK) engine::Application::Quit();
  if (platform::MessageBox* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
  isTerminateWndActivated = false;
}

void TMBControllerReconnect::StartReconnect() {
  if (isReconnecting || !network || network->AwaitingPatchConfirmation) return;
  // Set before the event fires, because this component also listens to ReconnectStarted and uses
  // the flag to tell its own attempt from someone else's.
  isReconnecting = true;
  if (router) {
    router->evt_ReconnectStarted.Fire();
    router->evt_GlobalLoadingShow.Fire(true);
  }
  StartRoutine("ScheduleToExit", ScheduleToExit());
}

// One attempt: connect, then wait out the limit. StopReconnect normally stops this routine first,
// so the code after the wait runs only when neither a log-in result nor a connect failure arrived
// in time.
engine::Routine TMBControllerReconnect::ScheduleToExit() {
  network->Connect();
  co_await engine::WaitDeadlineSeconds{timeout};
  if (!network->AwaitingPatchConfirmation) {
    // Only an answered log-in ends the attempt well (StopReconnect): a connection without one is cut
    // here, so the attempt failed whether or not the transport came up.
    if (router) {
      router->evt_GlobalLoadingHide.Fire();
      router->evt_ReconnectDone.Fire(false);
    }
    network->Disconnect();
  }
  // Held true until the disconnect is done, so Update cannot start a new attempt in the middle of
  // ending this one.
  isReconnecting = false;
}

// Ends the attempt early and reports its result. With no attempt running it fires nothing, so an
// ordinary first log-in does not announce a finished reconnect.
void TMBControllerReconnect::StopReconnect(bool succeeded) {
  StopRoutine("ScheduleToExit");
  if (!isReconnecting) return;
  isReconnecting = false;
  if (router) {
    router->evt_GlobalLoadingHide.Fire();
    router->evt_ReconnectDone.Fire(succeeded);
  }
}

void TMBControllerReconnect::onLoginHandler(TMBNetwork*, int32_t result, int64_t, const std::string&) {
  // Only an accepted log-in (or the restore it started) makes the reconnect a success.
  using R = M_RpyLogin::Types::Result;
  const bool accepted = result == static_cast<int32_t>(R::RESULT_SUCCESS) ||
                        result == static_cast<int32_t>(R::RESULT_CACHED) ||
                        result == static_cast<int32_t>(R::RESULT_CREATED);
  StopReconnect(accepted);
}

void TMBControllerReconnect::onConnectFailHandler(NetworkServiceContentBase*) {
  StopReconnect(false);
}

// From here on log-in results and connect failures no longer reach this component.
void TMBControllerReconnect::Evt_DuplicatedSessionOccured_Handler() {
  Unhook();
}

// A start seen while isReconnecting is false belongs to another part of the game; Update then
// waits until ReconnectDone.
void TMBControllerReconnect::Evt_ReconnectStarted_Handler() {
  if (!isReconnecting) othersReconnecting_ = true;
}

void TMBControllerReconnect::Evt_ReconnectDone_Handler(bool) {
  othersReconnecting_ = false;
}

// Passes the guards in StartReconnect, so a retry during an attempt does nothing. It skips
// Update's window check, so it works while the reconnect window is open.
void TMBControllerReconnect::Evt_RetryConnect_Handler() {
  StartReconnect();
}

// The window is recognised by a live component's type name, whereas closing is recognised by the
// window type number.
void TMBControllerReconnect::Evt_ModalWindowOpened_Handler(engine::SceneObject* window) {
  if (!window) return;
  for (const auto& c : window->components()) {
    if (c && c->alive() && c->TypeName() == "TMBUIWindowReconnect") {
      isReconnectWndActivated = true;
      return;
    }
  }
}

void TMBControllerReconnect::Evt_ModalWindowClosed_Handler(TMBControllerModalWindow_Types type) {
  if (static_cast<int32_t>(type) == kReconnectWindow) isReconnectWndActivated = false;
}

// ---- connect buttons ----

void TMBControllerNetwork::Connect() {
  if (TMBNetwork* n = Front()) n->Connect();
}

void TMBControllerNetwork::ConnectLogin() {
  Connect();
}

void TMBControllerNetwork::ConnectNewAccount() {
  engine::Settings& s = engine::Settings::Game();
  // Zeroed before connecting, and only if the key exists, so no entry is created where none was
  // stored.
  if (s.HasKey("AGUID")) s.SetInt("AGUID", 0);
  Connect();
}

#ifndef NDEBUG
void TMBControllerNetwork::ConnectSuperLogin() {
  if (TMBNetwork* n = Front()) {
    n->TemporarySetAGuid(1);
    n->Connect();
  }
}
#endif

}  // namespace tmb
