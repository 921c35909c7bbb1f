#pragma once
// The road's notes: each step of the run as the game reaches it, from the router's events and the
// boot's stages, with the run's failures and the popups nobody is there to read.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/road/road.h"
#include "core/event_router.h"
#include "core/ok_procedure.h"
#include "core/subscriptions.h"
#include "net/dataupdate.tmb.h"

namespace tmb::app {

using Clock = std::chrono::steady_clock;

// Everything here runs on the main thread, except the boot stages, which note from the boot's flow
// thread.
class RoadLog : public TMBSubscriber {
 public:
  RoadLog(Clock::time_point start, std::function<void(const RoadStep&)> onStep)
      : start_(start), onStep_(std::move(onStep)) {}

  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void Note(const std::string& name) {
    RoadStep step{name, Seconds()};
    {
      std::lock_guard lock(mutex_);
      steps_.push_back(step);
    }
    if (onStep_) onStep_(step);
  }
  std::vector<RoadStep> Steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

  // Follows the router's events of the road until Unfollow (or the log's end).
  void Follow(TMBGlobalEventRouter& r);
  void Unfollow() { subscriptions_.Clear(); }

  std::function<void(int32_t)> onSent;
  // The end drill's watches: a store purchase's steps, and each frame from the server before it is read.
  std::function<void(const std::string&)> onPurchaseStep;
  std::function<void(int32_t)> onArriving;
  // The restart drill's watch: each loading step as it starts.
  std::function<void(const std::string&)> onLoadingStep;
  // Only the screen is waited on: the intro's title playing, the loading screen closing.
  bool OnlyTheScreenWaits() const {
    return (introShown && !titlePlayed) || (loadingEnded && !transitionClosed);
  }
  // A request that left before frame `frame` has not had its reply yet. One a second late no longer
  // counts: it was lost with its connection, or its request is one the server leaves unanswered.
  bool AwaitsReply(int frame) {
    const double now = Seconds();
    std::erase_if(awaited_, [now](const auto& entry) { return now - entry.second.at > kReplyHeldSeconds; });
    for (const auto& [id, sent] : awaited_)
      if (sent.frame < frame) return true;
    return false;
  }
  // The frame the game is in, for the requests it sends.
  int frame = 0;
  bool introShown = false;
  bool titlePlayed = false;
  bool verbose = false;
  int filesFetched = 0;
  int treesBuilt = 0;
  int reconnects = 0;
  int32_t lastPercent = 0;
  std::string patchPanel;  // what the intro's patch panel last showed
  bool loadingEnded = false;
  bool transitionClosed = false;
  bool playerReadsPopups = false;  // from the house on, or from the start, when the run's options say so
  bool firstProfileAsked = false;  // the server knows the player as new: a nickname is asked for
  std::string failure;
  std::vector<std::string> popups;
  std::vector<std::shared_ptr<TMBUIOKProcedure>> pendingOK;

 private:
  // Router handlers.
  void IntroAnimCompleted() {
    titlePlayed = true;
    Note("intro title played");
  }
  void PatchCompleted() { Note("content patch checked"); }
  void FirstProfileAsked() {
    firstProfileAsked = true;
    Note("first-time profile shown");
  }
  void AskPatch() { Note("ask-patch shown"); }
  void DataFileArrived(const M_NtfUpdateDataEnd* msg) {
    ++filesFetched;
    if (verbose && msg) Note("data file fetched: " + msg->Filename());
  }
  void MetaDataLoaded() {
    Note("data files synced (" + std::to_string(filesFetched) + " fetched), tables loaded");
  }
  void TreeBuilt() {
    ++treesBuilt;
    Note("tree built");
  }
  void CatsPlaced() { Note("cats placed"); }
  void SceneLoadingEnded() {
    loadingEnded = true;
    Note("loading steps ended");
  }
  void TransitionFinished() {
    if (loadingEnded) transitionClosed = true;
    Note("transition closed");
  }
  void ReconnectStarted() {
    ++reconnects;
    Note("reconnecting");
  }
  void ReconnectDone(bool ok) { Note(ok ? "reconnected" : "reconnect failed"); }
  void SessionRestored() { Note("session restored"); }
  void PacketSent(int32_t id) {
    awaited_.emplace(id + 1, Sent{Seconds(), frame});
    if (onSent) onSent(id);
  }
  void PacketArriving(int32_t id) {
    if (auto it = awaited_.find(id); it != awaited_.end()) awaited_.erase(it);
    if (onArriving) onArriving(id);
  }
  void LoadingStepRun(const TMBControllerLoading*, const std::string& action) {
    Note("loading step " + action);
    if (onLoadingStep) onLoadingStep(action);
  }
  void PurchaseStep(const std::string& step) {
    if (verbose) Note("store purchase step " + step);
    if (onPurchaseStep) onPurchaseStep(step);
  }
  void Error(TMBErrorCode code, const std::string& message, bool fatal) {
    Note(std::string(fatal ? "fatal error " : "error ") + std::to_string(static_cast<int>(code)) + ": " +
         message);
    if (fatal) failure = message;
  }
  // Nobody reads a popup in a headless run: the road presses its OK on the next frame, as the player
  // would, and the popup ends the run.
  void NotifyPopup(const std::string& title, const std::string& message,
                   const std::shared_ptr<TMBUIOKProcedure>& ok, bool) {
    Note("popup: " + title + " / " + message);
    popups.push_back(title + " / " + message);
    if (playerReadsPopups) return;
    pendingOK.push_back(ok);
    if (failure.empty()) failure = "popup: " + title + " / " + message;
  }
  // What the loading screen shows; a new list starts again from 0.
  void LoadingStatus(int32_t percent, const std::string& description) {
    lastPercent = percent;
    Note("loading screen " + std::to_string(percent) + "%" + (description.empty() ? "" : " " + description));
  }

  static constexpr double kReplyHeldSeconds = 1.0;
  // The replies awaited, by message id, with when their requests left.
  struct Sent {
    double at;
    int frame;
  };
  std::multimap<int32_t, Sent> awaited_;
  Clock::time_point start_;
  std::function<void(const RoadStep&)> onStep_;
  mutable std::mutex mutex_;
  std::vector<RoadStep> steps_;
  TMBSubscriptions subscriptions_;
};

inline void RoadLog::Follow(TMBGlobalEventRouter& r) {
  using L = RoadLog;
  subscriptions_.On(r.evt_IntroAnimCompleted, this, &L::IntroAnimCompleted)
      .On(r.evt_PatchCompleted, this, &L::PatchCompleted)
      .On(r.evt_EditInitialUserProfile, this, &L::FirstProfileAsked)
      .On(r.evt_RequestAskPatch, this, &L::AskPatch)
      .On(r.evt_NetworkNtfDataEnd, this, &L::DataFileArrived)
      .On(r.evt_MetaDataLoadingEnded, this, &L::MetaDataLoaded)
      .On(r.evt_TreeLoadingEnded, this, &L::TreeBuilt)
      .On(r.evt_CatListLoadingEnded, this, &L::CatsPlaced)
      .On(r.evt_SceneLoadingEnded, this, &L::SceneLoadingEnded)
      .On(r.evt_SceneLoadingAnimationFinished, this, &L::TransitionFinished)
      .On(r.evt_ReconnectStarted, this, &L::ReconnectStarted)
      .On(r.evt_ReconnectDone, this, &L::ReconnectDone)
      .On(r.evt_SessionRestored, this, &L::SessionRestored)
      .On(r.evt_NetworkPacketSent, this, &L::PacketSent)
      .On(r.evt_NetworkPacketArriving, this, &L::PacketArriving)
      .On(r.evt_StorePurchaseStep, this, &L::PurchaseStep)
      .On(r.evt_Error, this, &L::Error)
      .On(r.evt_NotifyPopupShow, this, &L::NotifyPopup)
      .On(r.evt_LoadingStatusChanged, this, &L::LoadingStatus)
      .On(r.evt_LoadingStepRun, this, &L::LoadingStepRun);
}

}  // namespace tmb::app
