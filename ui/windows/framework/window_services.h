#pragma once

// What the windows ask of services that other layers own (the loading screen, the tutorial, the
// content packs, the quests, the cats' hobbies, the account service). Unfilled, each answers its
// neutral value, so windows run in a scene that has none of those controllers. What the windows tell
// those layers (a sound to play, a popup event to queue, a notice hidden, the tutorial's dialogue
// steps) goes by the router.

#include <any>
#include <cstdint>
#include <functional>
#include <string>

#include "core/seam.h"
#include "engine/tasks.h"

namespace tmb {

class TMBKilnUIMessageWindow;

struct TMBWindowServices {
  // The tutorial's input rule for a message window: Normal 0, Blocked 1, Continue 2, Confirm 3.
  static inline TMBSeam<int(const TMBKilnUIMessageWindow&)> messageDialogInput{
      "TMBWindowServices.messageDialogInput"};
  // A loading cinematic or loading screen is on.
  static inline TMBSeam<bool()> isShowingSceneTransition{"TMBWindowServices.isShowingSceneTransition"};
  // The cat portraits content pack: active now, and its preparation (false on any failure).
  static inline TMBSeam<bool()> hasPortraits{"TMBWindowServices.hasPortraits"};
  static inline TMBSeam<engine::Task<bool>(engine::CancellationToken)> preparePortraits{
      "TMBWindowServices.preparePortraits",
      [](engine::CancellationToken) { return engine::Task<bool>::FromResult(false); }};
  // The quests: a quest's kind (Normal 0 .. WeeklyAchievement 5; -1 unknown), whether its reward has
  // an element, its quest item, and the time quest of a daily quest (empty when none).
  static inline TMBSeam<int32_t(int32_t questId)> questKind{"TMBWindowServices.questKind", -1};
  static inline TMBSeam<bool(int32_t questId)> questHasReward{"TMBWindowServices.questHasReward"};
  static inline TMBSeam<std::any(int32_t questId)> questItem{"TMBWindowServices.questItem"};
  static inline TMBSeam<std::any(int32_t questId)> timeQuest{"TMBWindowServices.timeQuest"};
  // The hobby reward a living cat brought (0: none); taking it resets it.
  static inline TMBSeam<int32_t(int64_t cuid)> takeCatRewardItem{"TMBWindowServices.takeCatRewardItem"};

  // The account service of the options window: reachable at all, the player a member of it, its
  // management screen (with what to do when the player logs out there) and its log-out (with what to
  // do once it has finished). Unfilled, there is no account service.
  static inline TMBSeam<bool()> accountAvailable{"TMBWindowServices.accountAvailable"};
  static inline TMBSeam<bool()> accountMember{"TMBWindowServices.accountMember"};
  static inline TMBSeam<void(std::function<void()> onLogout)> manageAccount{
      "TMBWindowServices.manageAccount"};
  static inline TMBSeam<void(std::function<void()> done)> logOutAccount{"TMBWindowServices.logOutAccount"};
};

}  // namespace tmb
