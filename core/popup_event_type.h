#pragma once

// The kinds of popup events that the popup event sequencer presents one at a time, by number.

#include <cstdint>

namespace tmb {

enum class TMBPopupEvent_Type : int32_t {
  AttendanceWindow = 0,
  FurnitureDeployment = 1,
  GetCat = 2,
  NewCatInfoWindow = 3,
  NewCatNoticeWindow = 4,
  FurnitureUpgrade = 5,
  PigCatEntrance = 6,
  PigCatFailedAnim = 7,
  QuestRewardWindow = 8,
  BeautyShop = 9,
  Bistro = 10,
  InteriorShop = 11,
  LevelUpWindow = 12,
  CatLevelUpWindow = 13,
  CatHobbyRewardWindow = 14,
  GetCatWindow = 15,
  ConcertRewardWindow = 16,
  GroupConcertRewardWindow = 17,
  CatMaxLevelWindow = 18,
  AskReviewWindow = 19,
  StartUpNoticeWindow = 20,
  StarterPackWindow = 21,
  NewCat = 22,
  PigCatFail = 23,
  QuestIntro = 24,
  TutorialTrigger = 25,
  UnlockRoom = 26,
  MiniGame = 27,
  Concert = 28,
  ConcertGroup = 29,
  U2UGiftSucceeded = 30,
  None = 31,
};

}  // namespace tmb
