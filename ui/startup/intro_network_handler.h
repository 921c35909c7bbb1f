#pragma once

// In the intro scene a failed or lost server connection ends the session: a native message box, and
// any answer quits the application.

#include <functional>

namespace tmb {

class NetworkServiceContentBase;

class TMBIntroNetworkCallbackHandler {
 public:
  explicit TMBIntroNetworkCallbackHandler(NetworkServiceContentBase* network);
  ~TMBIntroNetworkCallbackHandler();
  TMBIntroNetworkCallbackHandler(const TMBIntroNetworkCallbackHandler&) = delete;
  TMBIntroNetworkCallbackHandler& operator=(const TMBIntroNetworkCallbackHandler&) = delete;

  void onConnectToServerFail();
  void onDisconnectHandler();
  void _loadFailed();
  void _loadFailedMessageBoxCallback(int messageType, int messageResult);
  // Default: engine::Application::Quit.
  std::function<void()> quit;

 private:
  NetworkServiceContentBase* network_;
  int connectId_ = 0, failId_ = 0, disconnectId_ = 0;
};

}  // namespace tmb
