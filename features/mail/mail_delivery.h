#pragma once

// The scene shown once a letter is on its way: the mail man and a line of text over the interface,
// held as a modal canvas until its dismiss button is pressed; the caller decides what closing does. On
// its first frame the interface camera becomes its canvas's camera and the scene moves to half the
// camera's far clip plane in front of it.

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

class TMBUIMailDeliveryIntroLoader : public engine::ComponentOf<TMBUIMailDeliveryIntroLoader> {
 public:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The messenger's picture (an atlas region) and the line of text (a text key).
  void SetPresentation(const std::string& atlas, const std::string& region, const std::string& textKey);
  // The letter's own effects: the letter put down, its light and the letter itself.
  void EnableMailEffect();
  // Hides the scene, then runs the close action once; destroying the scene is the action's business.
  void Close();
  // Plays the smoke once where FXPosition stands, gone two seconds later: the scene's own animation
  // asks for it by the message "SmokeFX".
  void SmokeFX();
  static constexpr float SmokeSeconds = 2.0f;

  std::function<void()> closeAction;
  // The smoke's template (set with the scene), and where it plays: the child "FXPosition".
  std::string smokeTemplate;
  engine::ObjectRef<engine::SceneObject> fxPosition;
  engine::ObjectRef<engine::ui::Image> portrait;
  engine::ObjectRef<engine::ui::Text> comment;
  engine::ObjectRef<engine::ui::Button> dismiss;
  engine::ObjectRef<engine::SceneObject> mailPut, mailLight, mail;
  const std::shared_ptr<engine::Sprite>& activePortrait() const { return activePortrait_; }

 private:
  std::shared_ptr<engine::Sprite> activePortrait_;
};

// The delivery scene made from `templatePath` over the interface camera, with the messenger `region` of
// the mail atlas and the line `textKey` (the letter's effects too when `mailEffect`), and its sound.
// Dismissed, it runs `closed` first, then goes and lets unused assets go. Null when the template gives
// no loader: nothing is left of the scene then and `closed` does not run.
TMBUIMailDeliveryIntroLoader* ShowMailDeliveryIntro(const std::string& templatePath,
                                                    const std::string& region, const std::string& textKey,
                                                    bool mailEffect, TMBGlobalEventRouter* router,
                                                    std::function<void()> closed = nullptr);

}  // namespace tmb
