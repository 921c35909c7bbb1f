#pragma once

// The figure a player dresses while trying decoration items on: puts items on and takes them off the
// figure and its record, tells whether its decoration differs from another record's, and now and then,
// while enabled, shows off what it wears.

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace tmb {

class TMBCatProperty;
class TMBCatView;

class TMBCatMakeupHandler : public engine::ComponentOf<TMBCatMakeupHandler> {
 public:
  static constexpr const char* kIdleRoutine = "PlayIdleMotion";
  static constexpr float kMinIdleWait = 10, kMaxIdleWait = 30, kCrossFade = 0.3f;

  // The dressed figure's view; its record is the one being dressed. Found among the children when the
  // asset leaves it unset.
  engine::ObjectRef<TMBCatView> catView;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Only decoration items count; any other item, or none, changes nothing.
  void Equip(int32_t itemId);
  void Unequip(int32_t itemId);
  // Whether `property` wears other items than the figure's record on any of the four parts.
  bool IsChanged(const TMBCatProperty& property) const;
  // The pair of clips in which the figure shows off what it wears, at once; the dress-up screens play
  // it too. False when the figure has no animation.
  bool PlayWearMotion();
  // How many times the figure has shown off what it wears.
  int32_t IdleMotionCount() const { return _idleMotionCount; }

 private:
  engine::Routine PlayIdleMotion();
  int32_t _idleMotionCount = 0;
};

}  // namespace tmb
