/*
 * Holds the settings and the single running move of a sliding panel. The offsets and durations are
 * filled in first; then a slide call, or enabling the component with an animation chosen, starts a
 * move that Update carries out.
 */
#pragma once

// Slides a panel in and out between offsets, on game time.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBUISlideInOut : public engine::ComponentOf<TMBUISlideInOut> {
 public:
  enum class Anim : int32_t { None = 0, SlideIn = 1, SlideOut = 2 };

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void SlideIn();
  void SlideOut();
  void SlideOut(int index);
  void SlideOutAndDestroy();
  void SlideOutAndDestroy(int index);
  void MovePanel(engine::Vector3 start, engine::Vector3 end, float seconds, std::function<void()> finish);
  engine::Vector3 SlideOutOffset() const;
  bool Moving() const { return static_cast<bool>(moving); }

  engine::ObjectRef<engine::SceneObject> targetObject;
  engine::Vector3 startOffset;
  engine::Vector3 slideIn;
  float slideInDuration = 0;
  std::vector<engine::Vector3> slideOut;
  float slideOutDuration = 0;
  // Index into slideOut. SlideOut(int) overwrites it, so later calls without an index repeat the
  // last choice.
  int slideOutTargetIndex = 0;
  Anim animationWhenEnabled = Anim::None;
  bool destroyWhenSlideOutFinished = false;
  std::function<void()> onStartSlideIn, onStartSlideOut, onFinishSlideIn, onFinishSlideOut;

 private:
  void Move(engine::SceneObject* target, engine::Vector3 to, float seconds, std::function<void()> finish);
  engine::SceneObject* Target();

  engine::Vector3 startPosition;
  // Set only while a move runs; Moving reports it and Update does nothing without it.
  engine::ObjectRef<engine::SceneObject> moving;
  engine::Vector3 from, to;
  // In unscaled seconds, so a slide keeps running while scaled time stands still.
  double began = 0;
  float duration = 0;
  std::function<void()> onFinished;
};

}  // namespace tmb
