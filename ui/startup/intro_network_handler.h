#pragma once

// In the intro scene a failed server connection ends the session: a native message box, and any
// answer quits the application. A connection lost while the data-file sync or the log-in waits is
// first won back (the sync or the log-in then starts again on the new connection); only when the
// server stays away does the box come.

#include <functional>

namespace tmb {

class NetworkServiceContentBase;
class TMBGlobalEventRouter;

class TMBIntroNetworkCallbackHandler {
 public:
  explicit TMBIntroNetworkCallbackHandler(NetworkServiceContentBase* network,
                                          TMBGlobalEventRouter* router = nullptr);
  ~TMBIntroNetworkCallbackHandler();
  TMBIntroNetworkCallbackHandler(const TMBIntroNetworkCallbackHandler&) = delete;
  TMBIntroNetworkCallbackHandler& operator=(const TMBIntroNetworkCallbackHandler&) = delete;

  void onConnectHandler();
  void onConnectToServerFail();
  void onDisconnectHandler();
  void _loadFailed();
  void _loadFailedMessageBoxCallback(int messageType, int messageResult);
  // Per frame: a reconnect waiting for its moment starts.
  void Update(double now);
  bool Recovering() const { return recovering_; }

  // Default: engine::Application::Quit.
  std::function<void()> quit;
  // Starts a connect to the server last reached; answers false when none could start. Without it a
  // lost connection fails at once.
  std::function<bool()> reconnect;

  static constexpr int MaxReconnectAttempts = 10;
  static constexpr double ReconnectDelaySeconds = 1.0;

 private:
  void GiveUp();

  NetworkServiceContentBase* network_;
  TMBGlobalEventRouter* router_;
  int connectId_ = 0, failId_ = 0, disconnectId_ = 0;
  bool recovering_ = false;
  int attempts_ = 0;
  double now_ = 0, retryAt_ = -1;
};

}  // namespace tmb
