#pragma once

// What the world asks of the services above it: the sound controller and the popup event queue
// live in higher layers, so the program hands their operations over at start. An empty operation
// does nothing.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/popup_event_type.h"

namespace tmb {

struct TMBWorldSound {
  std::function<void(const std::string& path)> play;
  std::function<void(const std::string& path)> playLooping;
  std::function<void(const std::string& path)> stop;
  // A built-in clip of the sound controller by its type number (3: the reward celebration).
  std::function<void(int32_t clipType)> playClip;
  // Silences the background music (true) or lets it play again (false).
  std::function<void(bool mute)> muteBGM;

  static TMBWorldSound& Get();
  static void Play(const std::string& path);
  static void PlayLooping(const std::string& path);
  static void Stop(const std::string& path);
  static void PlayClip(int32_t clipType);
  static void MuteBGM(bool mute);
};

struct TMBWorldPopups {
  // Queues a popup event (type, seconds it lasts, its data).
  std::function<void(TMBPopupEvent_Type type, float duration, std::vector<std::any> data)> addEvent;
  static TMBWorldPopups& Get();
  static void AddEvent(TMBPopupEvent_Type type, float duration, std::vector<std::any> data);
};

}  // namespace tmb
