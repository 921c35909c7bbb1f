#pragma once

// What the world tells the services above it: the sound controller and the popup event queue live
// in higher layers and hear these through the router; with no global binder made, nobody hears them.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "core/popup_event_type.h"

namespace tmb {

struct TMBWorldSound {
  static void Play(const std::string& path);
  static void PlayLooping(const std::string& path);
  static void Stop(const std::string& path);
  // A built-in clip of the sound controller by its type number (3: the reward celebration).
  static void PlayClip(int32_t clipType);
  // Silences the background music (true) or lets it play again (false).
  static void MuteBGM(bool mute);
};

struct TMBWorldPopups {
  // Queues a popup event (type, seconds it lasts, its data).
  static void AddEvent(TMBPopupEvent_Type type, float duration, std::vector<std::any> data);
};

}  // namespace tmb
