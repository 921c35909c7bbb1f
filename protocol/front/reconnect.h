#pragma once

// Keeping the game connected: the reachability check after a return from the background, the
// reconnect of a logged-in player who lost the connection, and the connect operations of buttons.

#include <cstdint>
#include <memory>

#include "core/forward.h"
#include "core/singleton.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "net/front/reconnect_policy.h"
#include "protocol/messages_fwd.tmb.h"

namespace tmb {

class TMBNetwork;
class TMBGlobalEventRouter;
class NetworkServiceContentBase;

class TMBControllerNetReachability : public TMBSingleton<TMBControllerNetReachability> {
 public:
  float pingTimeOut = 5.0f;

  void OnApplicationPause(bool paused) override;
  void Evt_NetworkCheckHeartReceived_Handler(const M_RpyCheckHeart* msg);
  void DisconnectCallback(NetworkServiceContentBase* content);
  bool Waiting() const { return waiting_; }

 protected:
  void _init() override;
  void _deinit() override;

 private:
  engine::Routine DelayDisconnect(float delay);
  void StopWaiting();

  TMBNetwork* network = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  int disconnectId_ = 0;
  bool waiting_ = false;
  TMBSubscriptions subscriptions_;
};

class TMBControllerReconnect : public engine::Component {
 public:
  std::unique_ptr<engine::Component> Clone() const override {
    return std::make_unique<TMBControllerReconnect>();
  }

  // One attempt's limit, as the reconnect policy sets it; the next attempt is the player's choice.
  float timeout = static_cast<float>(TMBReconnectPolicy{}.attemptSeconds);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void StartReconnect();
  void StopReconnect(bool succeeded);
  void ExitGameCallback(int32_t msgType, int32_t msgResult);

  void onLoginHandler(TMBNetwork* content, int32_t result, int64_t aguid, const std::string& userid);
  void onConnectFailHandler(NetworkServiceContentBase* content);
  void Evt_DuplicatedSessionOccured_Handler();
  void Evt_RetryConnect_Handler();
  void Evt_ModalWindowOpened_Handler(engine::SceneObject* window);
  void Evt_ModalWindowClosed_Handler(TMBControllerModalWindow_Types type);
  void Evt_ReconnectStarted_Handler();
  void Evt_ReconnectDone_Handler(bool succeeded);

  bool IsReconnecting() const { return isReconnecting; }
  bool IsReconnectWndActivated() const { return isReconnectWndActivated; }
  bool IsTerminateWndActivated() const { return isTerminateWndActivated; }

 private:
  engine::Routine ScheduleToExit();
  void Unhook();

  TMBGlobalEventRouter* router = nullptr;
  TMBNetwork* network = nullptr;
  bool isReconnecting = false;
  bool isReconnectWndActivated = false;
  bool isTerminateWndActivated = false;
  // A reconnect that someone else runs (the loading steps recover a list on their own).
  bool othersReconnecting_ = false;
  int loginId_ = 0, failId_ = 0;
  bool hooked_ = false;
  TMBSubscriptions subscriptions_;
};

// Connect operations for the buttons of a scene.
class TMBControllerNetwork : public engine::Component {
 public:
  std::unique_ptr<engine::Component> Clone() const override {
    return std::make_unique<TMBControllerNetwork>();
  }

  void Connect();
  void ConnectLogin();
  void ConnectNewAccount();
#ifndef NDEBUG
  // A fixed test account: debug builds only, so a release can never log in as it.
  void ConnectSuperLogin();
#endif
};

}  // namespace tmb
