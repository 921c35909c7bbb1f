#pragma once

// Plays one motion of the motion table on a cat for a given time: props, effects and sound, the in
// clip, loop clips drawn by weight until the time is covered, and the out clip timed to end with it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/tables/cat_tables.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class Animation;
}

namespace tmb {

class TMBCatView;

class TMBCatMotionHandler : public engine::ComponentOf<TMBCatMotionHandler> {
 public:
  float motionRepeatBaseTime = 30;

  TMBCatMotionHandler();
  TMBCatMotionHandler(const TMBCatMotionHandler& o);
  void Awake() override;

  // Starts the motion for `time` seconds (0: its natural length) and returns its total time; a name
  // with no row plays nothing and returns the previous total.
  float ProceedMotion(const std::string& motionName, float time,
                      std::function<void()> endMotionCallBack = nullptr);
  void StopMotion();

  float AssignAnim(const TMBCatAnimData& animData, bool isStartMotion);
  void StartMotion();
  void OnCompleteAttachProps();
  float PlayAnim(const TMBCatAnimData& animData, bool isStartAnim);
  void FillMotion();
  void EndMotion();
  void OnEnded();

  const TMBCatMotionData* CurrentMotion() const { return _motionData; }
  float TotalPlayTime() const { return _totalPlayTime; }
  float Timer() const { return _timer; }

 private:
  engine::Animation* Anim() const;
  TMBCatView* View();

  float _totalPlayTime = 0;
  float _timer = 0;
  const TMBCatMotionData* _motionData = nullptr;
  engine::ObjectRef<TMBCatView> _catView;
  std::function<void()> _endMotionCallBack;
  int32_t _targetNumCreateProps = 0, _currentNumCreateProps = 0;
  std::vector<TMBCatAnimData> _assignedAnimDataList;
  // Counts the motions started, so that a props answer of an earlier motion starts nothing.
  uint32_t _serial = 0;
};

}  // namespace tmb
