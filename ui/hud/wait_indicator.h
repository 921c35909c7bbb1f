#pragma once

// The network wait overlay: a spinner over the screen that blocks input while the player waits for
// the answer to certain requests. It shows when one of the listed requests goes out and goes when
// the matching reply (id + 1) comes in; other parts of the game show and hide it through two events.

#include <cstdint>
#include <string>

#include "core/event.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "ui/startup/loading_screens.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBGlobalEventRouter;

class TMBControllerUIGlobalLoading : public engine::ComponentOf<TMBControllerUIGlobalLoading> {
 public:
  static constexpr int kSortingOrder = 32766;
  static constexpr int32_t kVisitFriendRequest = 1009;

  // Whether a request id shows the overlay; its reply (id + 1) hides it.
  static bool IsWaitedRequest(int32_t id);

  std::string TypeName() const override { return "TMBControllerUIGlobalLoading"; }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  TMBUIGlobalLoading& uiPlaceHolder() { return uiPlaceHolder_; }
  // The overlay's own object: a full-screen canvas that takes every touch while it shows.
  engine::SceneObject* Overlay() const { return overlay_.get(); }
  bool Showing() const { return uiPlaceHolder_.visible(); }

  void Evt_NetworkPacketSent(int32_t id);
  void Evt_NetworkPacketReceived(int32_t id);
  void Evt_GlobalLoadingShow(bool isNetworkDelay);
  void Evt_GlobalLoadingHide();
  void Evt_SceneLoadingAnimationStarted();
  void Evt_ReconnectStarted();
  void Evt_ReconnectDone(bool success);

 private:
  void Activate(bool isNetworkDelay, bool visiting);
  void Deactivate();
  void Refresh();
  double Now() const;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBUIGlobalLoading uiPlaceHolder_;
  engine::ObjectRef<engine::SceneObject> overlay_;
};

}  // namespace tmb
