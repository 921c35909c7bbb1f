#pragma once

// Two diagnostic overlays of how fast the game runs: a line with the owner of the house on screen,
// the rate and the time per interface pass; and the frame rate and frame time in a text label,
// refreshed once a second.

#include <string>

#include "engine/component.h"
#include "engine/gui.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBKilnUIHudGraphic;

class TMBControllerVisualDebug : public engine::ComponentOf<TMBControllerVisualDebug> {
 public:
  engine::Rect rectAGUID{50, 200, 200, 50};
  engine::GUIContent content;
  engine::GUIStyle style;
  int fontSize = 30;

  void OnEnable() override;
  void OnDisable() override;
  // One interface pass.
  void OnGUI();
  float fps() const { return _fps; }

 private:
  int _frames = 0;
  float _fpsInterval = 1;
  float _lastUpdatedTime = 0;
  float _fps = 0;
  float _timePerFrame = 0;
  int drawer_ = 0;
};

class FPSDisplayScript : public engine::ComponentOf<FPSDisplayScript> {
 public:
  engine::ObjectRef<engine::ui::Text> label;
  // The overlay's graphic on the same object, found at start; when there is one it alone is written.
  engine::ObjectRef<TMBKilnUIHudGraphic> hudLabel;
  float interval = 1;

  void Start() override;
  void Update() override;
  int fps() const { return _fps; }

 private:
  int _frames = 0;
  int _fps = 0;
  float _lastUpdatedTime = 0;
};

}  // namespace tmb
