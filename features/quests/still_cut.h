#pragma once

// The intro picture story at the very start of the tutorial: full-screen panels that fade in one
// after the other, each moved on by a tap, with a skip button that shows up after a delay. While it
// is on screen the HUD's strip, reward icons, navigation and world panels stay hidden.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBControllerStillCut : public engine::ComponentOf<TMBControllerStillCut> {
 public:
  static constexpr float FirstFadeInDuration = 0.5f;
  static constexpr float FadeInDuration = 2.0f;
  static constexpr float FadeOutDuration = 3.0f;
  static constexpr float LastFadeOutDuration = 2.0f;

  // True while a still cut is active.
  static bool IsShowing() { return isShowing_; }

  // Makes the story from its template (a root with "Background", "StillCuts" holding the panels in
  // order, "Advance" and "Skip"), under `parent`; null when the template cannot be read.
  static TMBControllerStillCut* Create(const std::string& templatePath, engine::SceneObject* parent);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  // A tap on the story or on the skip button: the next panel, or the end after the last.
  void Next();
  void ShowPanel(int index);
  engine::Routine ShowSkip(float delay);
  engine::Routine Fade(engine::ObjectRef<engine::ui::CanvasGroup> group, float from, float to, float delay,
                       float duration);
  engine::Routine Finish();

  engine::ObjectRef<engine::ui::Canvas> canvas;
  engine::ObjectRef<engine::ui::CanvasGroup> background;
  std::vector<engine::ObjectRef<engine::ui::CanvasGroup>> stillCuts;
  engine::ObjectRef<engine::ui::Button> advance;
  engine::ObjectRef<engine::ui::Button> skipBtn;
  engine::ObjectRef<engine::ui::CanvasGroup> skipArt;
  // Told "OnStillCutFinished" when the story is over.
  engine::ObjectRef<engine::SceneObject> owner;
  int currentIndex = 0;
  bool closing = false;
  engine::RoutineHandle showSkip;

 private:
  static inline bool isShowing_ = false;
};

}  // namespace tmb
