#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCanceled };

struct Touch {
  int finger_id = 0;
  TouchPhase phase = TouchPhase::kBegan;
  Vector2 position;
  Vector2 delta_position;  // since the previous frame
  int tap_count = 1;
};

enum class KeyCode {
  kNone,
  kBackspace,
  kTab,
  kReturn,
  kEscape,
  kSpace,
  kDelete,
  kAlpha0,
  kAlpha1,
  kAlpha2,
  kAlpha3,
  kAlpha4,
  kAlpha5,
  kAlpha6,
  kAlpha7,
  kAlpha8,
  kAlpha9,
  kA,
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
  kUpArrow,
  kDownArrow,
  kRightArrow,
  kLeftArrow,
  kLeftShift,
  kRightShift,
  kLeftControl,
  kRightControl,
  kLeftAlt,
  kRightAlt,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kMouse0,
  kMouse1,
  kMouse2,
  kCount
};

// Name as scripts write it ("Escape", "A", "Alpha1", "UpArrow", "Mouse0"); kNone when unknown.
KeyCode KeyCodeFromName(std::string_view name);
const char* KeyCodeName(KeyCode key);

// The platform's Android back key arrives as Escape.
inline constexpr KeyCode kBackKey = KeyCode::kEscape;

// Input as the game reads it: a snapshot taken at the start of each frame from the events fed since.
// Feeding (tests, the executable's script, a platform layer) only queues events; BeginFrame, called by
// the frame driver before the per-frame step, applies them. A press and its release fed between the
// same two frames show as "down" in one frame and "up" in the next, so quick taps are never lost.
//
// Buttons by name: "Fire1" (mouse 0, left control), "Fire2" (mouse 1, left alt), "Fire3" (mouse 2),
// "Jump" (space), "Submit" (return), "Cancel" (escape).
// Axes by name: "Horizontal" (left/right arrows, A/D), "Vertical" (down/up arrows, S/W), both -1, 0 or 1
// without smoothing; "Mouse X"/"Mouse Y" (mouse movement this frame in pixels); "Mouse ScrollWheel"
// (scroll fed this frame). SetVirtualAxis overrides any axis until cleared. Unknown names log an error
// and read as released / 0.
class Input {
 public:
  // ---- reading (main thread) ----
  static int TouchCount();
  static Touch GetTouch(int index);  // index in [0, TouchCount()); a default touch otherwise
  static const std::vector<Touch>& Touches();
  static bool TouchSupported() { return true; }

  static Vector3 MousePosition();
  static bool MousePresent();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 MouseScrollDelta();

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool AnyKey();
  static bool AnyKeyDown();

  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name) { return GetAxis(name); }

  // When on (the default), the first finger also drives the mouse position and mouse button 0,
  // as the phone's engine does, so tap code written against the mouse works on touch.
  static void SetSimulateMouseWithTouches(bool on);
  static void SetMultiTouchEnabled(bool on);  // off: only the first finger is reported
  static bool MultiTouchEnabled();

  // ---- feeding (any thread) ----
  static void TouchBegin(int finger_id, Vector2 position);
  static void TouchMove(int finger_id, Vector2 position);
  static void TouchEnd(int finger_id);
  static void TouchCancel(int finger_id);
  static void MouseMove(Vector2 position);
  static void MouseDown(int button);
  static void MouseUp(int button);
  static void Scroll(float delta_y, float delta_x = 0.0f);
  static void KeyDown(KeyCode key);
  static void KeyUp(KeyCode key);
  static void SetVirtualAxis(std::string_view name, float value);
  static void ClearVirtualAxis(std::string_view name);

  // ---- frame driver ----
  // The runtime's pre-update phase calls this: a runtime joins on the first feed made on the main thread
  // while it is current. Within one frame step of a runtime it runs once, however often it is called.
  static void BeginFrame();
  // Back to nothing pressed, no touches, no queued events, default switches.
  static void Reset();
};

// A script of input events by frame, for the executable and for scenario tests:
//   # comment
//   <frame> touch-begin <finger> <x> <y>
//   <frame> touch-move <finger> <x> <y>
//   <frame> touch-end <finger>        | touch-cancel <finger>
//   <frame> mouse-move <x> <y>        | mouse-down <button> | mouse-up <button>
//   <frame> scroll <dy>
//   <frame> key-down <KeyName>        | key-up <KeyName>
//   <frame> tap <x> <y>               (mouse-move, mouse-down, then mouse-up on the next frame)
// Feed(frame) queues the events of every frame up to `frame` not fed yet; call it before BeginFrame.
class InputScript {
 public:
  // Parses the whole script; on a bad line returns false with the line number and reason in *error.
  bool Parse(std::string_view text, std::string* error = nullptr);
  void Feed(int frame);
  bool Finished() const { return next_ >= events_.size(); }
  size_t size() const { return events_.size(); }

 private:
  struct Event {
    int frame;
    std::string command;
    float a = 0, b = 0, c = 0;
    KeyCode key = KeyCode::kNone;
  };
  std::vector<Event> events_;
  size_t next_ = 0;
};

}  // namespace engine
