#pragma once

// A stand-alone cat figure for checking motions: it holds every common, furniture and idle clip, plays
// any motion of the motion table (or any single clip) by name, and stands a hobby motion's appliance
// in front of the cat so that the motion is seen with its furniture.

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBCatMotionHandler;
class TMBCatView;
class TMBFurnitureAppliance;

class TMBCatMotonTester : public engine::ComponentOf<TMBCatMotonTester> {
 public:
  engine::ObjectRef<TMBCatView> catView;
  engine::ObjectRef<TMBCatMotionHandler> motionHandler;
  std::string motionName;

  void Start() override;
  void OnDestroy() override;

  // Ends what plays, then plays the motion (or the clip) of that name for `time` seconds.
  void ProceedMotion(const std::string& motionName, float time);
  // The motion handler's end notice.
  void EndMotion();

  TMBFurnitureAppliance* HobbyAppliance() const { return _hobbyAppliance.get(); }
  // How many clips the start gave the figure.
  int32_t LoadedClipCount() const { return _loadedClipCount; }

 private:
  void RemoveHobbyAppliance();

  engine::ObjectRef<TMBFurnitureAppliance> _hobbyAppliance;
  // Counts the motions asked for, so that an appliance of an earlier one that arrives late is not kept.
  uint32_t _serial = 0;
  int32_t _loadedClipCount = 0;
};

}  // namespace tmb
