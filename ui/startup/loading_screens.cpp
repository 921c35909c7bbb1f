#include "ui/startup/loading_screens.h"

#include <random>

#include "core/event_router.h"

namespace tmb {

TMBUILoadingSprite::TMBUILoadingSprite(TMBGlobalEventRouter* router, const std::vector<std::string>& tips,
                                       int frameCount, std::function<size_t(size_t)> pick)
    : router_(router), frameCount_(frameCount < 1 ? 1 : frameCount) {
  // A written-out "\n" in a tip is a line break. Copied rather than replaced in place: GCC 12 reports
  // a false -Wrestrict overlap for string::replace with a shorter text when inlined here.
  const std::string raw = GetRandomTip(tips, pick);
  std::string tip;
  tip.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
      tip += '\n';
      ++i;
    } else {
      tip += raw[i];
    }
  }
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
