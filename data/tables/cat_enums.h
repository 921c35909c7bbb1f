#pragma once

#include <cstdint>

namespace tmb {
namespace TMBCat {

enum class EmotionType : int32_t {
  Type_Min = 0,
  Normal = 0,
  Concert = 1,
  Communication = 2,
  Workable = 3,
  Unlock = 4,
  Interaction = 5,
  Hobby = 6,
  DailyGift = 7,
  Reward = 8,
  NewQuest = 9,
  Type_Max = 10,
};

enum class ActType : int32_t {
  Type_Min = 0,
  Stand = 0,
  Idle = 1,
  Play = 2,
  Roaming = 3,
  FloorChange = 4,
  UseAppliance = 5,
  Type_Max = 6,
};

enum class LinesType : int32_t {
  Type_Min = 0,
  Normal = 0,
  Sleep = 1,
  Interaction_Hide = 2,
  Interaction_Hungry_Fail = 3,
  Interaction_Thirsty = 4,
  Interaction_Defecation = 5,
  Makeup = 6,
  Type_Max = 7,
};

// The change a cat update asks the server for (`update_type`, a plain number on the wire).
enum class UpdateType : int32_t {
  Type_Min = 0,
  Name = 1,
  FinishNow = 2,
  DailyGift = 3,
  Type_Max = 4,
};

}  // namespace TMBCat
}  // namespace tmb
