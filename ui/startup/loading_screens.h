#pragma once

// The two overlays that tell the player the game is busy: the scene-loading screen (progress, a tip
// and a cat drawn frame by frame, on the canvas "SceneLoadingCanvas") and the network-wait overlay (a
// spinning circle, optionally with a text, on "NetworkLoadingCanvas"), with the controller that shows
// the second while the listed requests wait for their replies.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBUILoadingSprite : public engine::ComponentOf<TMBUILoadingSprite>, public TMBSubscriber {
 public:
  static constexpr int SortingOrder = 32767;
  static constexpr double FrameSeconds = 0.1;

  TMBUILoadingSprite() = default;
  TMBUILoadingSprite(const TMBUILoadingSprite& o);

  // Set in the template; unset ones are found by name under the object ("Content", "ProgressLabel",
  // "StatusLabel", "CatImage").
  std::shared_ptr<engine::ui::Font> loadingFont;
  engine::ObjectRef<engine::SceneObject> content;
  engine::ObjectRef<engine::ui::Text> progressLabel, statusLabel;
  engine::ObjectRef<engine::ui::Image> catImage;
  // The cat animation; without sprites the loop still counts `frameCount` frames.
  std::vector<std::shared_ptr<engine::Sprite>> frames;
  int frameCount = 4;
  // The tips drawn from (the user-tip table by default) and the draw (uniform by default).
  std::function<std::vector<std::string>()> tips;
  std::function<size_t(size_t)> pick;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static std::string GetRandomTip(const std::vector<std::string>& tips,
                                  const std::function<size_t(size_t)>& pick);
  void OnLoadingStatusChanged(int32_t percent, const std::string& description);
  void StartLoadingAnimation();
  void StopLoadingAnimation();

  engine::ui::RectTransform* canvas() const { return canvas_.get(); }
  std::string progressText() const;
  std::string statusText() const;
  int frame() const { return frame_; }
  bool animating() const { return animating_; }

 private:
  engine::Routine PlayCatAnimation();
  TMBGlobalEventRouter* router_ = nullptr;
  engine::ObjectRef<engine::ui::RectTransform> canvas_;
  int frame_ = 0;
  bool animating_ = false;
  TMBSubscriptions subscriptions_;
};

class TMBUIGlobalLoading : public engine::ComponentOf<TMBUIGlobalLoading> {
 public:
  static constexpr int SortingOrder = 32766;
  static constexpr double VisitDelaySeconds = 0.5;

  TMBUIGlobalLoading() = default;
  TMBUIGlobalLoading(const TMBUIGlobalLoading& o);

  // Set in the scene: the font of the text, and the overlay's contents (a scene object, or a
  // template path that is instantiated).
  std::shared_ptr<engine::ui::Font> loadingFont;
  engine::ObjectRef<engine::SceneObject> content;
  std::string contentTemplate;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void Activate(bool isNetworkDelay, bool visiting);
  void Deactivate();
  engine::SceneObject* CopyVisitCircle(engine::SceneObject* parent);

  engine::ui::RectTransform* canvas() const { return canvas_.get(); }
  // Shown to the player: active, faded in and not hidden behind a scene transition.
  bool visible() const;
  bool descriptionVisible() const;
  float alpha() const;

 private:
  engine::ObjectRef<engine::ui::RectTransform> canvas_;
  engine::ObjectRef<engine::ui::Canvas> overlay_;
  engine::ObjectRef<engine::ui::CanvasGroup> visibility_;
  engine::ObjectRef<engine::SceneObject> circle_;
  engine::ObjectRef<engine::ui::Text> description_;
  double showAt_ = 0;
};

class TMBControllerUIGlobalLoading : public engine::ComponentOf<TMBControllerUIGlobalLoading>,
                                     public TMBSubscriber {
 public:
  static constexpr int32_t VisitFriendRequest = 1009;

  TMBControllerUIGlobalLoading() = default;
  TMBControllerUIGlobalLoading(const TMBControllerUIGlobalLoading& o)
      : ComponentOf(o), TMBSubscriber(), uiPlaceHolder(o.uiPlaceHolder) {}

  engine::ObjectRef<TMBUIGlobalLoading> uiPlaceHolder;

  void Awake() override;
  void OnDestroy() override;

  // The requests that show the overlay until their reply (id + 1) comes.
  static const std::set<int32_t>& WaitedRequests();

  void OnPacketSent(int32_t id);
  void OnPacketReceived(int32_t id);
  void OnGlobalLoadingShow(bool isNetworkDelay);
  void OnGlobalLoadingHide();
  void OnSceneLoadingAnimationStarted();
  void OnReconnectStarted();
  void OnReconnectDone(bool success);

 private:
  void Register(bool on);
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
