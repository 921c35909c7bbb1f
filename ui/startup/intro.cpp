#include "ui/startup/intro.h"

#include "core/event_router.h"
#include "engine/scene_object.h"
#include "ui/startup/patch_controller.h"

namespace tmb {

TMBControllerIntroLogo::TMBControllerIntroLogo(TMBGlobalEventRouter* router, std::vector<IntroStep> steps)
    : router_(router), steps_(std::move(steps)) {
  for (auto& s : steps_)
    for (auto* t : s.targets)
      if (t) t->SetActive(false);
}

void TMBControllerIntroLogo::Start(bool titlePlayed, bool firstStepHasTitle, double now) {
  versionLabel = TMBVersion::Label();
  if (titlePlayed && firstStepHasTitle) {
    if (router_) {
      router_->evt_IntroAnimStarted.Fire();
      router_->evt_IntroAnimCompleted.Fire();
    }
    return;
  }
  running_ = true;
  waitUntil_ = now;
  deadline_ = now + SplashDeadlineSeconds;
}

void TMBControllerIntroLogo::Reveal() {
  if (currentStep_ >= static_cast<int>(steps_.size())) {
    running_ = false;
    return;
  }
  for (auto* t : steps_[currentStep_].targets)
    if (t) t->SetActive(true);
  const float interval = steps_[currentStep_].interval;
  ++currentStep_;
  waitUntil_ += interval;
}

void TMBControllerIntroLogo::Update(double now) {
  if (!running_ || now < waitUntil_) return;
  // The first step waits for the splash view to go, at most SplashDeadlineSeconds.
  if (currentStep_ == 0 && !introUncovered_.load(std::memory_order_seq_cst) && now < deadline_) return;
  if (currentStep_ == 0) waitUntil_ = now;
  Reveal();
}

bool TMBGameEntryPoint::Update(double gameTime) {
  if (gameTime <= _lastGcTime + gcInterval) return false;
  _lastGcTime = gameTime;
  if (collect) collect();
  return true;
}

void TMBGameEntryPoint::OnApplicationPause(bool paused) {
  if (paused) {
    if (endSession) endSession();
  } else if (startSession) {
    startSession();
  }
}

void TMBGameEntryPoint::OnApplicationQuit() {
  if (endSession) endSession();
}

}  // namespace tmb
