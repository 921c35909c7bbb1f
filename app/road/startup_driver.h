#pragma once
// The intro scene's controllers object: the title reveal and the start-up road (version check, patch,
// log-in screen, data-file sync), stepped once a frame.

#include <filesystem>
#include <memory>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {
class TMBStartupRoad;
class TMBControllerIntroLogo;
class TMBKilnUIIntroView;
}  // namespace tmb

namespace tmb::app {

class StartupDriver : public engine::ComponentOf<StartupDriver> {
 public:
  StartupDriver();
  StartupDriver(const StartupDriver&);
  ~StartupDriver() override;

  // The intro artwork's first step (the title), revealed once the splash is gone.
  engine::ObjectRef<engine::SceneObject> title;
  // The intro background's parent and world camera.
  engine::ObjectRef<engine::SceneObject> background;
  engine::ObjectRef<engine::Camera> backgroundCamera;
  std::filesystem::path dataFolder;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // The terms window went with both consents (its "OnTermsDestroyed" to this object): the log-in
  // screen hears it, at once, or as the intro starts when the window went before it, during the boot.
  void OnTermsDestroyed();
  static void TermsWindowGone();

  // The splash view is gone (the account bootstrap's reveal, or at once without one).
  static void RevealIntro();
  // The intro's driver while it runs; none outside the intro.
  static StartupDriver* Current();
  TMBStartupRoad* road() const { return road_.get(); }
  // The intro's controls as the player sees them; none before the intro starts.
  TMBKilnUIIntroView* view() const;

 private:
  std::unique_ptr<TMBStartupRoad> road_;
  std::unique_ptr<TMBControllerIntroLogo> logo_;
};

}  // namespace tmb::app
