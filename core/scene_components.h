#pragma once

// Small scene components: a world-space icon that faces the camera and follows its object, shaders
// bound again by name after a copy from a bundle, sounds played by animation events, and the flow of
// the water-drinking effect.

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace tmb {

class TMBBillboard : public engine::ComponentOf<TMBBillboard> {
 public:
  engine::ObjectRef<engine::Camera> camera;  // the main camera when not set
  engine::ObjectRef<engine::SceneObject> target;
  engine::Vector3 relativePosition;

  void SetTarget(engine::Transform* t);
  // Places the billboard at once, without waiting for the end of the frame.
  void SnapToTarget();
  void Start() override;
  void LateUpdate() override;
};

class TMBApplyShader : public engine::ComponentOf<TMBApplyShader> {
 public:
  void Awake() override;
};

class TMBAnimationEventHandler : public engine::ComponentOf<TMBAnimationEventHandler> {
 public:
  TMBAnimationEventHandler();
  TMBAnimationEventHandler(const TMBAnimationEventHandler& o);
  static constexpr const char* kSoundFolder = "Sounds/sfx/";
  // The clip's sound event, for the sound controller (evt_SoundPlayRequested).
  void OnPlaySound(std::string name);
};

class TMB_fx_DrinkingWater : public engine::ComponentOf<TMB_fx_DrinkingWater> {
 public:
  static constexpr const char* kShaderValue = "_TimeFactor_drinkingWater";
  float addTimeFactor = 0;
  void Start() override { addTimeFactor = 0; }
  void Update() override;
};

// Lets the project's templates name these components.
void RegisterSceneComponents();

}  // namespace tmb
