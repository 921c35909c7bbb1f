#pragma once

// What the windows need of services that other layers own (world camera, tutorial, sound, loading
// screen, content packs). Each is optional: an uninstalled one answers with the neutral value, so
// windows run in a scene that has none of those controllers.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "engine/tasks.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBKilnUIMessageWindow;

struct TMBWindowServices {
  // Touch control of the world camera on (true) or off.
  std::function<void(bool)> setCameraControl;
  // Whether the house is drawn behind a full-screen window (false hides it).
  std::function<void(bool)> setWorldVisible;
  // The tutorial's input rule for a message window: Normal 0, Blocked 1, Continue 2, Confirm 3.
  std::function<int(const TMBKilnUIMessageWindow&)> messageDialogInput;
  std::function<void(TMBKilnUIMessageWindow&)> messageDialogTouched;
  std::function<void(TMBKilnUIMessageWindow&)> messageDialogConfirmed;
  // Plays a sound by its resource path.
  std::function<void(const std::string&)> playSound;
  // A loading cinematic or loading screen is on.
  std::function<bool()> isShowingSceneTransition;
  // The cat portraits content pack: active now, and its preparation (false on any failure).
  std::function<bool()> hasPortraits;
  std::function<engine::Task<bool>(engine::CancellationToken)> preparePortraits;
  // Lets the player ask for the cat details again (their window's reservation).
  std::function<void()> releaseCatDetailReservation;
  // The popup event sequencer: a popup event of a type with its data, presented in its turn.
  std::function<void(TMBPopupEvent_Type, std::vector<std::any>)> addPopupEvent;
  // The quests: a quest's kind (Normal 0 .. WeeklyAchievement 5; -1 unknown), whether its reward has
  // an element, its quest item, and the time quest of a daily quest (empty when none).
  std::function<int32_t(int32_t questId)> questKind;
  std::function<bool(int32_t questId)> questHasReward;
  std::function<std::any(int32_t questId)> questItem;
  std::function<std::any(int32_t questId)> timeQuest;
  // Hides a start-up notice, by its sequence, for the rest of the server's day.
  std::function<void(int32_t sequenceId)> hideNoticeToday;
  // The hobby reward a living cat brought (0: none); taking it resets it.
  std::function<int32_t(int64_t cuid)> takeCatRewardItem;

  // The account service of the options window: reachable at all, the player a member of it, its
  // management screen (with what to do when the player logs out there) and its log-out (with what to
  // do once it has finished).
  std::function<bool()> accountAvailable;
  std::function<bool()> accountMember;
  std::function<void(std::function<void()> onLogout)> manageAccount;
  std::function<void(std::function<void()> done)> logOutAccount;

  static TMBWindowServices& Get() {
    static TMBWindowServices services;
    return services;
  }
};

}  // namespace tmb
