#pragma once

// In the intro scene a failed server connection ends the session: a native message box, and any
// answer quits the application. A connection lost while the data-file sync or the log-in waits is
// first won back (the sync or the log-in then starts again on the new connection), with the attempts
// of the reconnect policy, each limited in time; only when the server stays away through all of them
// does the box come.

#include <functional>

#include "net/front/reconnect_policy.h"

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
  // Gives up a connect that has taken longer than the policy allows.
  std::function<void()> abandon;

  // The attempts count for the whole intro: a server that takes connections only to drop them ends it.
  const TMBReconnectAttempts& Attempts() const { return attempts_; }

 private:
  void StartAttempt();
  void GiveUp();

  NetworkServiceContentBase* network_;
  TMBGlobalEventRouter* router_;
  int connectId_ = 0, failId_ = 0, disconnectId_ = 0;
  bool recovering_ = false;
  bool abandoning_ = false;  // the connect failure that the abandon reports is ours already
  TMBReconnectAttempts attempts_;
  double now_ = 0;
};

}  // namespace tmb
