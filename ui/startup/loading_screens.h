#pragma once

// The scene-loading screen's logic (progress label, tip, the cat's frame loop) and the network-wait
// overlay's visibility rules. The views draw from these read-outs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBUILoadingSprite : public TMBSubscriber {
 public:
  // `tips` is the user-tip table; `pick` draws an index in [0, count) (uniform by default).
  TMBUILoadingSprite(TMBGlobalEventRouter* router, const std::vector<std::string>& tips, int frameCount,
                     std::function<size_t(size_t)> pick = {});
  ~TMBUILoadingSprite();

  static std::string GetRandomTip(const std::vector<std::string>& tips,
                                  const std::function<size_t(size_t)>& pick);
  void OnLoadingStatusChanged(int32_t percent, const std::string& description);
  void StartLoadingAnimation();
  void StopLoadingAnimation() { animating_ = false; }
  // Game-time step of the frame loop (0.1 s a frame; stands still when game time does).
  void Step(double gameDelta);

  const std::string& progressLabel() const { return progressLabel_; }
  const std::string& statusLabel() const { return statusLabel_; }
  int frame() const { return frame_; }
  // Every progress text shown, in order.
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  TMBGlobalEventRouter* router_;
  std::string progressLabel_ = "0%";
  std::string statusLabel_;
  std::vector<std::string> shown_;
  int frameCount_;
  int frame_ = 0;
  bool animating_ = false;
  double sinceFrame_ = 0;
};

class TMBUIGlobalLoading {
 public:
  void Activate(bool isNetworkDelay, bool visiting, double now);
  void Deactivate() { active_ = false; }
  // Once a frame.
  void Update(double now);
  bool visible() const { return active_ && alpha_ > 0; }
  bool descriptionVisible() const { return description_; }

 private:
  bool active_ = false;
  bool description_ = false;
  float alpha_ = 0;
  double showAt_ = 0;
};

}  // namespace tmb
