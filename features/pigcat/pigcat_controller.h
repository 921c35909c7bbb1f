#pragma once

// The pig cat's controller among the game's controllers: it drives the visits of the pig cat to the
// player's own tree. It composes the next visit's products from the pig-cat table and tells the server
// the plan, asks the server to start a visit that is due, judges once a frame whether the visit is
// fed whole or has run out, collects the reward with the next plan, asks for the device's reminders
// when the game goes to the background, and opens the pig cat's windows. Its state lives in the
// pig-cat container, which the replies fill. On a friend's tree it only shows the friend's pig cat and
// opens the friend's view.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "data/state/pigcat_container.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBPigCatControl;

class TMBControllerPigcat : public engine::ComponentOf<TMBControllerPigcat> {
 public:
  static constexpr const char* mainUIPrefabPath = "Prefabs/UI/PigCat/TMBUIPigCat";
  static constexpr const char* friendUIPrefabPath = "Prefabs/UI/PigCat/TMBUIPigCatFriend";
  static constexpr const char* successUIPrefabPath = "Prefabs/UI/PigCat/TMBUIPigCatSuccess";
  static constexpr const char* failureUIPrefabPath = "Prefabs/UI/PigCat/TMBUIPigCatFailure";
  // A start or re-plan the server refused is tried again this many times, this far apart (seconds of
  // the device clock); after that only the next scene load tries again.
  static constexpr int32_t MaxRetries = 3;
  static constexpr double RetrySeconds = 10;

  static TMBControllerPigcat* Instance();

  TMBControllerPigcat() = default;
  TMBControllerPigcat(const TMBControllerPigcat& o);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // The pig cat beside the tree, handed over by the scene.
  engine::ObjectRef<TMBPigCatControl> pigcatCtrl;
  // The windows' parent; without one they hang under the interface camera.
  engine::ObjectRef<engine::SceneObject> uiPlaceHolder;

  // Composes the next plan and stores it as both the next and the current visit; false, changing
  // nothing, when the player owns no farm (or the table's times make no cycle).
  bool GenerateNextPigCatList(bool calculateStartTime);
  // Sends the next plan; nothing without one. True when it went out.
  bool ReqSettingPigCat();
  // Collects the finished visit's reward and hands over the next plan; only while finished.
  void ReqComplete();
  // Starts a due visit or, when its whole visit went by unseen, plans the one the clock is in now.
  // True when a request went out.
  bool PigCatStart();
  static bool IsProductUnderLevel(int32_t itemid, int32_t level);
  static bool IsProductFromFarm(int32_t itemid, int32_t farmid);
  // What a tap on the pig cat (or its icon) opens.
  void OpenPigCat();
  engine::SceneObject* ShowPigCatUI();
  engine::SceneObject* ShowPigCatFriendUI();
  engine::SceneObject* ShowPigCatSuccessUI();
  engine::SceneObject* ShowPigCatWaitingUI();
  TMBFriendPigCatInfo* GetCurrentFriendPigCatInfo() const;
  void RegisterPigCatPushNotification();
  // Plans without start-time computation and sends it; nothing in the game calls it.
  void firstStartPigCat();

  // The generator of the next plans; tests seed it.
  std::mt19937& Random() { return random_; }
  bool IsWaitingComponentList() const { return _isWaitingComponentList; }
  int32_t Retries() const { return retries_; }

 private:
  void Subscribe();
  void OnSceneLoadStarted();
  void OnSceneLoadingEnded();
  void OnUnlockTreeEffectFinished();
  void OnPigCatStateChanged(TMBPigCatState state);
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void OnPigCatComponentListChanged() { _isWaitingComponentList = false; }
  void OnNetworkPacketReceived(int32_t id);
  void OnPigCatTouched() { OpenPigCat(); }
  void OnPigCatFeedSucceeded(int64_t pcguid, const std::optional<int32_t>& money, int32_t deltaMoney,
                             int32_t bell, int32_t deltaBell, int32_t cash, int32_t deltaCash);
  // Plans and sends, holding the state at WaitResponse until the reply; the state goes back to
  // `from` when nothing went out or the server refused.
  void Replan(bool calculateStartTime);
  void AwaitReply(int32_t replyId, TMBPigCatState from);
  void EndWait(bool refused);
  bool MayTry() const;
  engine::SceneObject* OpenWindow(const char* path, bool handControl);

  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
  bool _isMyScene = true;
  bool _isNowSceneLoading = true;
  bool _isWaitingComponentList = false;
  // The reply a start or re-plan waits for, and the state before it.
  int32_t waitingReply_ = 0;
  TMBPigCatState waitFrom_ = TMBPigCatState::Unavailable;
  int32_t retries_ = 0;
  double nextTryAt_ = 0;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace tmb
