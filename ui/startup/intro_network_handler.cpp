/*
 * Decides what a lost or failed server connection means during the intro: another try, or the
 * message box that ends the session. The network's three callbacks and the per-frame Update drive
 * it, and recovering_ tells them whether a reconnect is under way. A disconnect starts an attempt,
 * a failure either schedules the next one or gives up, and a connect ends the recovery. Update has
 * to run each frame, since time-outs and delayed retries are noticed there.
 */
#include "ui/startup/intro_network_handler.h"

#include "core/event_router.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/log.h"
#include "net/front/network_service.h"
#include "platform/message_box.h"

namespace tmb {

// The callbacks capture this, so the ids are kept for the destructor to remove them. The network
// is held as a plain pointer and must outlive the handler.
TMBIntroNetworkCallbackHandler::TMBIntroNetworkCallbackHandler(NetworkServiceContentBase* network,
                                                               TMBGlobalEventRouter* router)
    : network_(network), router_(router) {
  if (!network_) return;
  connectId_ = network_->ConnectCallback.Add([this](NetworkServiceContentBase*) { onConnectHandler(); });
  failId_ =
      network_->ConnectFailCallback.Add([this](NetworkServiceContentBase*) { onConnectToServerFail(); });
  disconnectId_ =
      network_->DisconnectCallback.Add([this](NetworkServiceContentBase*) { onDisconnectHandler(); });
}

TMBIntroNetworkCallbackHandler::~TMBIntroNetworkCallbackHandler() {
  if (network_) {
    network_->ConnectCallback.Remove(connectId_);
    network_->ConnectFailCallback.Remove(failId_);
    network_->DisconnectCallback.Remove(disconnectId_);
  }
  if (auto* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
}

// A connect outside a recovery, such as the first one, passes without effect.
void TMBIntroNetworkCallbackHandler::onConnectHandler() {
  if (!recovering_) return;
  // The sync's own connect handler has already asked again for the check or the log-in.
  recovering_ = false;
  attempts_.Connected();
  if (router_) router_->evt_ReconnectDone.Fire(true);
}

void TMBIntroNetworkCallbackHandler::onConnectToServerFail() {
  if (abandoning_) return;
  // Outside a recovery the policy is not asked, so a failed first connect goes straight to the
  // box.
  if (recovering_ && attempts_.Failed(now_)) return;  // the next attempt waits its delay
  GiveUp();
}

// During a recovery a disconnect is ignored; the running attempt ends by its connect, its failure
// or its time-out. The used attempts are compared with the policy's limit, so a server that keeps
// dropping connections ends in the box.
void TMBIntroNetworkCallbackHandler::onDisconnectHandler() {
  if (recovering_) return;
  if (!reconnect || attempts_.used() >= attempts_.policy().attempts) {
    _loadFailed();
    return;
  }
  engine::Log::Warning("Connection lost during the data-file sync or the log-in; reconnecting");
  // Set before the attempt starts, because reconnect may fail at once and onConnectToServerFail
  // would then give up instead of scheduling a retry.
  recovering_ = true;
  // Requests sent before the cut will never be answered; the packet filter forgets them on this.
  if (router_) router_->evt_ReconnectStarted.Fire();
  StartAttempt();
}

// The attempt is recorded before the connect is tried, so one that cannot even start still counts
// and takes the same path as a failed connect.
void TMBIntroNetworkCallbackHandler::StartAttempt() {
  attempts_.Start(now_);
  if (!reconnect || !reconnect()) onConnectToServerFail();
}

void TMBIntroNetworkCallbackHandler::Update(double now) {
  // Stored first, because the network callbacks carry no time and use the last frame's value.
  now_ = now;
  if (!recovering_) return;
  if (attempts_.Expired(now_)) {
    engine::Log::Warning("A reconnect of the intro took too long; it is given up");
    // If abandon reports a connect failure while it runs, that report is dropped and the explicit
    // call below handles the time-out once. The flag must be cleared before that call, or it would
    // be dropped too.
    abandoning_ = true;
    if (abandon) abandon();
    abandoning_ = false;
    onConnectToServerFail();
    return;
  }
  if (attempts_.RetryDue(now_)) StartAttempt();
}

// Clears the recovery before the box is shown, so Update starts no further attempt behind it.
void TMBIntroNetworkCallbackHandler::GiveUp() {
  if (recovering_) {
    recovering_ = false;
    engine::Log::Error("The game server stayed unreachable during the log-in");
  }
  _loadFailed();
}

void TMBIntroNetworkCallbackHandler::_loadFailed() {
  auto* box = platform::MessageBox::Instance();
  if (!box) return;
  box->Show(platform::MessageBox::TYPE_OK, TMBLocalization::Get("@LoginFailedContents"),
            TMBLocalization::Get("@ErrorHeader"));
  // Removed, then added: one answer quits once, however many failures came before it.
  box->RemoveMessageCallback(this);
  box->AddMessageCallback(this, [this](int t, int r) { _loadFailedMessageBoxCallback(t, r); });
}

// The callback is removed before quitting, so a second answer does not quit again.
void TMBIntroNetworkCallbackHandler::_loadFailedMessageBoxCallback(int, int) {
  if (auto* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
  if (quit) {
    quit();
  } else {
    engine::Application::Quit();
  }
}

}  // namespace tmb
