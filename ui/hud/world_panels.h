#pragma once

// Pieces of the interface attached to something that moves or to an edge of the screen: world panels
// (HUD graphics of an object shown on a shared screen-space canvas, hidden whenever a window,
// transition or tutorial dialogue is in front) and viewport anchors (an object pinned to a side or
// corner of the screen).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/seam.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class Camera;
class Collider;
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBKilnUIHudGraphic;
class TMBBillboard;

class TMBKilnUIViewportAnchor : public engine::ComponentOf<TMBKilnUIViewportAnchor> {
 public:
  enum class Side : int32_t {
    BottomLeft = 0,
    Left = 1,
    TopLeft = 2,
    Top = 3,
    TopRight = 4,
    Right = 5,
    BottomRight = 6,
    Bottom = 7,
    Center = 8,
  };
  static const std::array<engine::Vector2, 9> positions;

  engine::ObjectRef<engine::Camera> uiCamera;
  Side side = Side::Center;
  engine::Vector2 relativeOffset, pixelOffset;
  bool runOnlyOnce = true;

  void OnEnable() override { anchored_ = false; }
  void LateUpdate() override;
  void SetOverlayCanvas(engine::ui::Canvas* canvas);
  engine::ui::Canvas* OverlayCanvas() const { return overlayCanvas_.get(); }

  // A template's fields: "side" (a number or a name), "relativeOffset" and "pixelOffset" ([x, y]),
  // "runOnlyOnce".
  static bool SetField(TMBKilnUIViewportAnchor& a, std::string_view field, const nlohmann::json& v);
  // A side from a template: its number or its name.
  static bool ReadSide(const nlohmann::json& v, Side& out);

  // Puts `target` at the screen point of the side, through the camera, at its current distance.
  static void ApplyViewportPosition(engine::Transform& target, engine::Camera* camera, engine::Rect viewport,
                                    Side side, engine::Vector2 relativeOffset, engine::Vector2 pixelOffset);

 private:
  engine::Camera* ResolveCamera();
  // The overlay it keeps to: the one given, else the screen overlay it lives on; none on a camera's.
  engine::ui::Canvas* ScreenCanvas() const;
  engine::Rect viewport_;
  bool anchored_ = false;
  engine::ObjectRef<engine::ui::Canvas> overlayCanvas_;
};

// Places its object once, when it starts, at a point of its parent camera's pixel rectangle.
class TMBUIStaticAnchor : public engine::ComponentOf<TMBUIStaticAnchor> {
 public:
  TMBKilnUIViewportAnchor::Side side = TMBKilnUIViewportAnchor::Side::Center;
  void Start() override;
  // A template's field: "side".
  static bool SetField(TMBUIStaticAnchor& a, std::string_view field, const nlohmann::json& v);
};

class TMBKilnUIWorldPanel : public engine::ComponentOf<TMBKilnUIWorldPanel> {
 public:
  // What the panel asks of the screens and the tutorial; unset parts answer "no".
  static inline TMBSeam<bool()> isShowingSceneTransition{"TMBKilnUIWorldPanel.isShowingSceneTransition"};
  // a full-screen or modal window is active
  static inline TMBSeam<bool()> windowInFront{"TMBKilnUIWorldPanel.windowInFront"};
  static inline TMBSeam<bool()> isStillCutShowing{"TMBKilnUIWorldPanel.isStillCutShowing"};
  static inline TMBSeam<bool()> isOpeningTutorialDialogue{"TMBKilnUIWorldPanel.isOpeningTutorialDialogue"};
  static inline TMBSeam<bool()> currentPopupIsUnlockRoom{"TMBKilnUIWorldPanel.currentPopupIsUnlockRoom"};

  int sortingOrder = 0;
  bool useUiCamera = false;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> graphics;
  bool shadeDuringTutorial = false;
  bool hideDuringOpeningTutorialDialogue = false;
  // When set, its camera projects the panel, and the toolkit's modals do not hide it.
  engine::ObjectRef<TMBBillboard> billboardProjection;
  std::vector<engine::ObjectRef<engine::Collider>> billboardHitTargets;
  engine::ObjectRef<engine::SceneObject> movingPart;
  engine::Vector3 movement;
  float halfPeriod = 0;
  std::function<float(float)> movementCurve = [](float t) { return t; };

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  void AddGraphic(TMBKilnUIHudGraphic* graphic) { graphics.push_back(graphic); }
  bool Shown() const { return shown_; }
  engine::ui::RectTransform* Group() const { return group_.get(); }
  // The shared canvas of a scene for a key (made on first use); "WorldActorsCanvas" and the order.
  static engine::ui::RectTransform* SharedCanvas(int sortingOrder, bool useUiCamera);

 private:
  engine::ObjectRef<engine::ui::RectTransform> group_;
  engine::ObjectRef<engine::Camera> projectionCamera_;
  engine::Vector3 startPosition_;
  float motionStart_ = 0;
  bool shown_ = false;
};

}  // namespace tmb
