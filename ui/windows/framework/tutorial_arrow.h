#pragma once

// The tutorial's pointing hand: it bobs over what it points at on a 0.6 s cycle of unscaled time (so
// it keeps moving while the game is paused), and the two services every pointer of the game shares:
// placing a pointer over a target wherever that target is drawn, and adding the hand under an anchor.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class Camera;
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBKilnUITutorialArrow : public engine::ComponentOf<TMBKilnUITutorialArrow> {
 public:
  static constexpr const char* HandTemplatePath = "Prefabs/UI/KilnUI/TutorialHand";
  static constexpr float HalfCycleSeconds = 0.3f;
  static constexpr float Drop = 20.0f;

  // Places a pointer over a target on the screen: in a screen overlay by the target's screen point, on
  // the interface camera's layers at the target, and for a world object at the interface camera's
  // point where the main camera sees it.
  static void Follow(engine::Transform& pointer, engine::SceneObject* target, engine::Camera* camera,
                     bool targetUsesUiCamera, engine::Vector3 targetOffset);
  // Whether the target's root canvas draws as a screen overlay.
  static bool OnOverlay(const engine::SceneObject* target);
  // The hand as a child of the anchor, and its image; none when its template cannot be read.
  static engine::ui::Image* AttachHand(engine::ui::RectTransform* anchor);
  // The template's own settings: "atlas" and "sprite" of the hand's picture.
  static bool SetField(TMBKilnUITutorialArrow& a, std::string_view field, const nlohmann::json& value);

  float animationStart = 0;
  engine::Vector3 restingPosition;
  engine::Vector3 restingScale = engine::Vector3::one();
  std::string atlas, sprite;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  // The hand's place and scale `elapsed` unscaled seconds after it became active.
  void Pose(float elapsed);
};

}  // namespace tmb
