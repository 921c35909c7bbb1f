#pragma once

// What the windows need of services that other layers own (world camera, tutorial, sound, loading
// screen, content packs). Each is optional: an uninstalled one answers with the neutral value, so
// windows run in a scene that has none of those controllers.

#include <functional>
#include <string>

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

  static TMBWindowServices& Get() {
    static TMBWindowServices services;
    return services;
  }
};

}  // namespace tmb
