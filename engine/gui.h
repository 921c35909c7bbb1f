#pragma once

// The immediate-mode interface: drawers run once per interface pass, after LateUpdate, a fixed number
// of passes a frame (layout, then repaint). Headless: the labels of the last repaint pass are kept so
// that the game and tests can read what was drawn.

#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class Runtime;

struct GUIStyle {
  int fontSize = 0;
};

struct GUIContent {
  std::string text;
};

class GUI {
 public:
  static constexpr int kPassesPerFrame = 2;
  struct DrawnLabel {
    Rect rect;
    std::string text;
    int fontSize = 0;
  };
  static void Label(Rect rect, const GUIContent& content, const GUIStyle& style);
  // The labels of the last repaint pass.
  static const std::vector<DrawnLabel>& Drawn();
  // Whether the pass under way draws (the last of the frame).
  static bool IsRepaint();

  // A drawer runs every pass while added; the id is for RemoveDrawer.
  static int AddDrawer(Runtime& runtime, std::function<void()> draw);
  static void RemoveDrawer(Runtime& runtime, int id);
};

}  // namespace engine
