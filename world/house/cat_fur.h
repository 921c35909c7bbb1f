#pragma once

// A fur tuft a cat shed in a room: it pulses gently and reports a tap, which cleans it for a reward.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/tween.h"

namespace tmb {

class TMBCatFur : public engine::ComponentOf<TMBCatFur> {
 public:
  int32_t uid = 0;           // the tuft's number, given by the factory
  bool isRequested = false;  // its clean-up has been sent
  engine::Vector3 scaleFrom{1, 1, 1}, scaleTo{1, 1, 1};
  float scaleDuration = 1;
  engine::ui::AnimationCurve scaleCurve = engine::ui::AnimationCurve::Linear(0, 0, 1, 1);
  float scaleStart = 0;  // unscaled real time at which the pulse started

  TMBCatFur();
  TMBCatFur(const TMBCatFur& o);
  ~TMBCatFur() override;
  // Whether `fur` is a tuft that exists now (the container and events may hold one already gone).
  static bool IsLive(const TMBCatFur* fur);
  void OnEnable() override;
  void Update() override;

  // Answers the tuft's touch relay.
  void TouchHandler();
  // The pulse's size at `elapsed` seconds since it started.
  engine::Vector3 ScaleAt(float elapsed) const;
};

}  // namespace tmb
