#include "ui/startup/intro_network_handler.h"

#include "core/text.h"
#include "engine/application.h"
#include "net/front/network_service.h"
#include "platform/message_box.h"

namespace tmb {

TMBIntroNetworkCallbackHandler::TMBIntroNetworkCallbackHandler(NetworkServiceContentBase* network)
    : network_(network) {
  if (!network_) return;
  connectId_ = network_->ConnectCallback.Add([](NetworkServiceContentBase*) {});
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

void TMBIntroNetworkCallbackHandler::onConnectToServerFail() {
  _loadFailed();
}
void TMBIntroNetworkCallbackHandler::onDisconnectHandler() {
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

void TMBIntroNetworkCallbackHandler::_loadFailedMessageBoxCallback(int, int) {
  if (auto* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
  if (quit) {
    quit();
  } else {
    engine::Application::Quit();
  }
}

}  // namespace tmb
