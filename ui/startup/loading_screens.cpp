#include "ui/startup/loading_screens.h"

#include <random>

#include "core/event_router.h"

namespace tmb {

TMBUILoadingSprite::TMBUILoadingSprite(TMBGlobalEventRouter* router, const std::vector<std::string>& tips,
                                       int frameCount, std::function<size_t(size_t)> pick)
    : router_(router), frameCount_(frameCount < 1 ? 1 : frameCount) {
  std::string tip = GetRandomTip(tips, pick);
  for (size_t p; (p = tip.find("\\n")) != std::string::npos;) tip.replace(p, 2, "\n");
  statusLabel_ = tip;
  if (router_)
    router_->evt_LoadingStatusChanged.Register({this, &TMBUILoadingSprite::OnLoadingStatusChanged});
}

TMBUILoadingSprite::~TMBUILoadingSprite() {
  if (router_)
    router_->evt_LoadingStatusChanged.UnRegister({this, &TMBUILoadingSprite::OnLoadingStatusChanged});
}

std::string TMBUILoadingSprite::GetRandomTip(const std::vector<std::string>& tips,
                                             const std::function<size_t(size_t)>& pick) {
  if (tips.empty()) return {};
  size_t i;
  if (pick) {
    i = pick(tips.size());
  } else {
    static std::mt19937 rng{std::random_device{}()};
    i = std::uniform_int_distribution<size_t>(0, tips.size() - 1)(rng);
  }
  return tips[i < tips.size() ? i : tips.size() - 1];
}

void TMBUILoadingSprite::OnLoadingStatusChanged(int32_t percent, const std::string&) {
  progressLabel_ = std::to_string(percent) + "%";
  shown_.push_back(progressLabel_);
}

void TMBUILoadingSprite::StartLoadingAnimation() {
  if (animating_) return;
  animating_ = true;
  sinceFrame_ = 0;
}

void TMBUILoadingSprite::Step(double gameDelta) {
  if (!animating_) return;
  sinceFrame_ += gameDelta;
  while (sinceFrame_ >= 0.1 - 1e-9) {
    sinceFrame_ -= 0.1;
    frame_ = (frame_ + 1) % frameCount_;
  }
}

void TMBUIGlobalLoading::Activate(bool isNetworkDelay, bool visiting, double now) {
  active_ = true;
  description_ = isNetworkDelay;
  // A visit that is quick never shows the overlay.
  if (visiting) {
    showAt_ = now + 0.5;
    alpha_ = 0;
  } else {
    showAt_ = 0;
    alpha_ = 1;
  }
}

void TMBUIGlobalLoading::Update(double now) {
  if (active_ && alpha_ == 0 && now >= showAt_) alpha_ = 1;
}

}  // namespace tmb
