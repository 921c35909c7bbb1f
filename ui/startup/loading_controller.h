#pragma once

// Turns a request to show a house into an ordered list of loading steps and runs them one at a time,
// each step ending on its own router event. Three lists show a house (own house from the server, own
// house from local data, a friend's house); a fourth reloads the player's lists after a re-log-in
// without any screen change.
//
// A step whose ending event never comes would leave the cover up for good; Update() ends such a list
// after StepTimeoutSeconds through the time-out path (reconnect, else an error popup that quits).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "net/front/reconnect_policy.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBNetwork;

struct TMBLoadingStep {
  using InvokeDelegator = std::function<void()>;
  InvokeDelegator invoke;
  std::string description;  // already localised; may be empty
  std::string action;       // the action's name, for logs and tests
};

class TMBControllerLoading : public TMBSubscriber {
 public:
  enum class LoadingTrigger : int32_t { none = 0, visit_friend = 1, goback_home = 2, session_restore = 3 };
  static constexpr int32_t RESULT_SUCCESS = 1;
  static constexpr int32_t RESULT_CACHED = 2;
  static constexpr double IntroCloseSeconds = 0.3;
  static constexpr double IntroOpenSeconds = 0.5;
  static constexpr double DefaultStepTimeoutSeconds = 60.0;

  // What the steps do, by action name ("ReqGetTreeList", "ReqGetVisitorBookList", "LoadingRooms", ...).
  // Bound to the network front where it has the sender; other layers bind the rest with SetAction.
  using Action = std::function<void()>;

  TMBControllerLoading(TMBGlobalEventRouter* router, TMBNetwork* network = nullptr);
  ~TMBControllerLoading();
  TMBControllerLoading(const TMBControllerLoading&) = delete;
  TMBControllerLoading& operator=(const TMBControllerLoading&) = delete;

  // The live controller: the newest one not yet destroyed.
  static TMBControllerLoading* instance();
  static bool IsShowingSceneTransition();
  // The global state flag IsSceneLoading, read when no cinematic or cover is up; unset reads false
  // (the game is starting or shutting down).
  static inline TMBSeam<bool()> SceneLoadingFlag{"TMBControllerLoading.SceneLoadingFlag"};
  static LoadingTrigger trigger;
  static int64_t friend_aguid;
  static std::string friend_kakaoid;
  // Set while the loading cinematic / loading screen exists.
  static bool loadingCinematic;
  static bool loadingSpriteCamera;

  void SetAction(const std::string& name, Action action) { actions_[name] = std::move(action); }
  // Whether the current scene is the game scene ("Main"); house switches happen only there.
  static inline TMBSeam<bool()> isMainScene{"TMBControllerLoading.isMainScene", false};
  // Whether the scene shown is the player's own house.
  static inline TMBSeam<bool()> isOwnScene{"TMBControllerLoading.isOwnScene", true};
  // The presentation of the scene component that carries the controller; each answers false when
  // none does, and the cinematic and the cover are then flags only and the steps start at once.
  //   showLoadingUI  opens the cinematic; it starts the steps (or loads the game scene) once covered
  //   hideLoadingUI  closes the cinematic after the last step (no house cover)
  //   switchHouse    runs the house switch; it calls BeginHouseSwitch and later StartLoadingSteps
  // The carrier hears on the router that the cover's objects may go (evt_HouseCoverReleased) and that
  // the freeze-frame has faded out (evt_HouseRevealed).
  static inline TMBSeam<bool(TMBControllerLoading&)> showLoadingUI{"TMBControllerLoading.showLoadingUI",
                                                                   false};
  static inline TMBSeam<bool(TMBControllerLoading&)> hideLoadingUI{"TMBControllerLoading.hideLoadingUI",
                                                                   false};
  static inline TMBSeam<bool(TMBControllerLoading&, bool visiting)> switchHouse{
      "TMBControllerLoading.switchHouse", false};
  // Real time since start-up in seconds as the carrier's scene keeps it; none without a carrier (the
  // time of the last Update counts then).
  static inline TMBSeam<std::optional<double>(const TMBControllerLoading&)> realTime{
      "TMBControllerLoading.realTime"};
  double StepTimeoutSeconds = DefaultStepTimeoutSeconds;

  void StartGameLoading();
  // The house switch's state on: cover up, steps not ended, windows closed.
  void BeginHouseSwitch(bool visiting);
  void StartLoadingSteps(bool sceneReplaced);
  void SessionRestore(int32_t result, int64_t aguid, const std::string& userid);
  bool SessionRestoring() const { return sessionRestoring_; }
  // The router is going away (shut-down): drop it and the handlers registered on it unreleased.
  void ForgetRouter();
  // Once a frame: runs a deferred house-switch step and watches the time-out. `now` in real seconds;
  // the step's time limit and the reconnect attempts run on `deadlineNow`, the deadline clock.
  void Update(double now, double deadlineNow);
  void Update(double now) { Update(now, now); }

  // Router handlers.
  void Evt_VisitFriendStarted_Handler(int64_t aguid, const std::string& userid);
  void Evt_GoBackHomeStarted_Handler();
  // Only the live controller (the newest) starts the loading.
  void Evt_GameSceneRequested_Handler();
  void Evt_StepCompleted_Handler();
  void OnRpyGetVisitorBook(const M_RpyGetVisitorBooklist*);
  void OnRpyGetGiftList();
  void OnRpyGetFruitList(const M_RpyGetFruitlist*);
  void OnSessionRestoreCompleted();
  // The connection went while a step waited for its reply: reconnect, and once the log-in has
  // restored the lists, go on from that step.
  void OnConnectionLost();
  void OnReconnectFailed();
  void AnnounceReconnect();
  void EndReconnect(bool succeeded);
  // The recovery's attempts, under the reconnect policy.
  const TMBReconnectAttempts& ReconnectAttempts() const { return attempts_; }
  bool ResumePending() const { return resumeTrigger_ != LoadingTrigger::none; }
  // A reconnect of ours is under way: announced, not yet ended.
  bool Reconnecting() const { return ownReconnect_; }

  // Read-outs.
  size_t QueuedSteps() const { return loadingSteps_.size(); }
  float totalSteps() const { return totalSteps_; }
  float steps() const { return steps_; }
  const std::string& stepDescription() const { return stepDescription_; }
  bool houseCover() const { return houseCover_; }
  bool houseReady() const { return houseReady_; }
  bool visiting() const { return visiting_; }
  bool openingMain() const { return openingMain_; }
  double requestedAt() const { return requestedAt_; }
  // Ends a house switch's cover (its fade is done).
  void ReleaseHouseCover();
  // The cinematic's opening and closing times: quick on the way from the intro (it opens over the
  // intro scene and closes on the steps that began with the game scene's load), a second inside the
  // game scene.
  static double CinematicSeconds(bool fromIntro, bool closing);
  // The house switch's presentation: the spinner shows once the switch has taken half a second; the
  // freeze-frame fades out over 0.08 seconds once the steps have ended.
  bool spinnerShown() const { return spinnerShown_; }
  float coverAlpha() const { return coverAlpha_; }
  // Percent of `steps` of `total`, rounded to the nearest with halves to even.
  static int32_t Percent(float steps, float total);

  // Resources of the transition.
  static constexpr const char* CinematicPath = "Prefabs/FX/TMB_BG_Loading";
  static constexpr const char* LoadingScreenPath = "Prefabs/Etc/LoadingSpriteCamera";
  static constexpr const char* CameraStartClipPath = "Etc/Loading/Anim/Anim_Load_cam_Start.anim";
  static constexpr const char* CameraEndClipPath = "Etc/Loading/Anim/Anim_Load_cam_End.anim";
  // Starts background loads of the first cinematic's resources, keeping nothing, so that it opens
  // without a stall.
  static void PrepareIntroTransition();

 private:
  void MakeSteps();
  void MakeMySceneStepsUsingNetwork();
  void MakeMySceneStepsUsingLocalData();
  void MakeFriendSceneSteps();
  void MakeRestoreSteps(int32_t result);
  template <class... Ts>
  void Add(const std::string& action, const std::string& key, TMBEvent<Ts...>& ending,
           void (TMBControllerLoading::*handler)(TMBParam<Ts>...));
  void Invoke();
  void KeepForResume();
  void ResumeInterruptedList();
  void EndGameLoading();
  void ReleaseSteps();
  void EndCutHouseSwitch();
  void Run(const std::string& action);
  void StartReconnectAttempt();
  void GiveUpReconnect();
  void Arm();
  double Now() const { return realTime(*this).value_or(now_); }

  TMBGlobalEventRouter* router_;
  TMBNetwork* network_;
  std::map<std::string, Action> actions_;
  std::deque<TMBLoadingStep> loadingSteps_;
  std::vector<std::function<void()>> releaseStep_;
  float totalSteps_ = 0;
  float steps_ = 0;
  std::string stepDescription_;
  std::string runningAction_;
  bool houseCover_ = false;
  bool houseReady_ = false;
  bool nextHouseStep_ = false;
  bool openingMain_ = false;
  bool sessionRestoring_ = false;
  bool hasLogin_ = false;
  int32_t loginResult_ = 0;
  int64_t loginAguid_ = 0;
  std::string loginUserid_;
  double now_ = 0, deadlineNow_ = 0;
  double requestedAt_ = 0;
  double readyAt_ = -1;
  bool visiting_ = false;
  bool spinnerShown_ = false;
  float coverAlpha_ = 1;
  double deadline_ = -1;                                 // < 0: no step is waiting
  LoadingTrigger listTrigger_ = LoadingTrigger::none;    // the list last built
  LoadingTrigger resumeTrigger_ = LoadingTrigger::none;  // the list to go on with after a reconnect
  int32_t resumeAt_ = 0;
  bool resumeSwitch_ = false;                          // that list is a house switch's
  LoadingTrigger switchAgain_ = LoadingTrigger::none;  // a cut switch to make again once its cover is gone
  TMBReconnectAttempts attempts_;
  bool abandoning_ = false;         // the connect failure that the abandon reports is ours already
  bool droppingForResume_ = false;  // we dropped a connection that gave no reply; its end reconnects
  bool ownReconnect_ = false;       // we announced a reconnect and owe its end
  int disconnectId_ = 0, connectFailId_ = 0, connectId_ = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
