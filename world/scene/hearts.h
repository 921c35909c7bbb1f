#pragma once

// The player's hearts between the server's heart checks: one heart is added every heartTime seconds
// while the count is below the maximum, the HUD hears the seconds to the next heart ten times a
// second, and a local notice is asked for the moment the hearts will be full.

#include <cstdint>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/routine.h"

namespace tmb {

class TMBGlobalEventRouter;
class M_RpyCheckHeart;

class TMBControllerHeart : public engine::ComponentOf<TMBControllerHeart> {
 public:
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  int32_t HeartCnt() const;
  int32_t MaxHeartCnt() const;
  int32_t HeartTime() const;

  void Evt_NetworkCheckHeartReceived_Handler(const M_RpyCheckHeart* msg);
  void Evt_SceneLoadingEnded_Handler();
  void RegisterMaxHeartNotification();
  // One step of the refill: adds at most one heart and returns the whole seconds to the next.
  int32_t RefillStep();
  bool refilling() const { return refilling_; }

 private:
  engine::Routine HeartRemainTime();
  TMBGlobalEventRouter* router = nullptr;
  bool refilling_ = false;
  TMBSubscriptions subscriptions_;
  // until the first house is shown
  TMBSubscriptions firstHouse_;
};

}  // namespace tmb
