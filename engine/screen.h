#pragma once
// What the platform tells of the phone's screen besides its size: the safe area (what cut-outs and
// system bars leave free) and the on-screen keyboard. Pixels, origin at the bottom left. The
// stand-in has no cut-out and no keyboard until a test or the platform layer sets them;
// Application::Reset clears both.

#include <optional>

#include "engine/math.h"

namespace engine {

class Screen {
 public:
  // The whole screen unless set.
  static Rect SafeArea();
  static void SetSafeArea(std::optional<Rect> area);
  static bool KeyboardVisible();
  // The part of the screen the keyboard covers; empty while it is hidden.
  static Rect KeyboardArea();
  // nullopt hides the keyboard.
  static void SetKeyboard(std::optional<Rect> area);
};

}  // namespace engine
