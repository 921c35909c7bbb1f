/*
 * Turns touch, mouse and key events into a snapshot that stays steady for a whole frame. Feeders
 * append raw events to a queue under a mutex; BeginFrame takes the queue, applies events in order
 * and publishes the result, which the getters then read without locking. An event that would hide
 * an earlier edge waits for the next frame together with everything behind it. Feeding from the
 * main thread also hooks BeginFrame into the current runtime. InputScript parses text into timed
 * events and plays them through the same feeders.
 */
#include "engine/input.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"

namespace engine {
namespace {

// ---- joining the frame of each runtime ----
// The snapshot must advance in the pre-update phase of whichever runtime is stepping. A runtime is
// joined on the first feed made on the main thread while it is current; a marker component on an object in
// its template storage forgets the runtime when it goes, so a later runtime at the same address is joined
// afresh.
std::set<const Runtime*>& JoinedRuntimes() {
  static std::set<const Runtime*> joined;
  return joined;
}

class InputFrameMarker : public Component {
 public:
  const Runtime* runtime = nullptr;
  ~InputFrameMarker() override { JoinedRuntimes().erase(runtime); }
  // A copy gets a null runtime rather than the original's, so destroying the copy does not make
  // the joined runtime look forgotten.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<InputFrameMarker>(); }
};

void JoinCurrentRuntime() {
  Runtime* rt = Runtime::Current();
  // Without the membership test every feed would add another marker and another hook.
  if (rt == nullptr || JoinedRuntimes().count(rt)) return;
  auto* marker = rt->CreateTemplateObject("InputFrame")->AddComponent<InputFrameMarker>();
  if (marker == nullptr) return;
  marker->runtime = rt;
  JoinedRuntimes().insert(rt);
  rt->AddHook(FramePhase::kPreUpdate, [] { Input::BeginFrame(); });
}

constexpr int kKeyCount = static_cast<int>(KeyCode::kCount);

enum class EventType {
  kTouchBegin,
  kTouchMove,
  kTouchEnd,
  kTouchCancel,
  kMouseMove,
  kKeyDown,
  kKeyUp,
  kScroll
};

// One queued event. The position field carries the scroll delta for kScroll and stays unused for
// keys and for touch ends.
struct RawEvent {
  EventType type;
  int id = 0;  // finger, or key code
  Vector2 position;
};

// A touch as the snapshot holds it. The flag is set by a begin, move or end and cleared by
// BeginFrame; it makes a second begin of the same finger wait a frame.
struct TouchSlot {
  Touch touch;
  bool changed_this_frame = false;
};

// Two groups of state. The queue, the feeder's fingers and the two switches are used under
// feed_mutex, since feeders may run on other threads. The snapshot from the key arrays on is read
// without the lock.
struct InputState {
  std::mutex feed_mutex;
  std::vector<RawEvent> queue;
  std::set<int> feed_fingers;  // fingers down as seen by the feeder
  int primary_finger = -1;
  bool simulate_mouse = true;
  bool multi_touch = true;

  std::array<bool, kKeyCount> held{}, down{}, up{};
  Vector2 mouse_position, mouse_previous;
  bool mouse_seen = false;
  Vector2 scroll;
  std::vector<TouchSlot> touches;  // in the order they began
  // Plain copy of the touches, rebuilt at the end of BeginFrame; it is what the getters return.
  std::vector<Touch> touch_view;
  std::map<std::string, float, std::less<>> virtual_axes;
  std::set<std::string, std::less<>> reported_unknown;
  const Runtime* last_frame_runtime = nullptr;
  int last_frame = -1;
};

InputState& InputStore() {
  static InputState s;
  return s;
}

int K(KeyCode k) {
  return static_cast<int>(k);
}

void Queue(RawEvent e) {
  InputStore().queue.push_back(e);
}  // caller holds feed_mutex

// Feeding from the main thread joins the current runtime's frame; other threads only queue.
struct JoinOnMainThread {
  // The feeders construct this before they take feed_mutex, so the marker object and the hook are
  // created outside the lock.
  JoinOnMainThread() {
    if (MainThread::IsCurrent()) JoinCurrentRuntime();
  }
};

// Searched in both directions, by name and by code. Letters, digits and function keys are absent
// because their codes are computed from ranges.
const std::pair<const char*, KeyCode> kKeyNames[] = {
    {"Backspace", KeyCode::kBackspace},
    {"Tab", KeyCode::kTab},
    {"Return", KeyCode::kReturn},
    {"Escape", KeyCode::kEscape},
    {"Space", KeyCode::kSpace},
    {"Delete", KeyCode::kDelete},
    {"UpArrow", KeyCode::kUpArrow},
    {"DownArrow", KeyCode::kDownArrow},
    {"RightArrow", KeyCode::kRightArrow},
    {"LeftArrow", KeyCode::kLeftArrow},
    {"LeftShift", KeyCode::kLeftShift},
    {"RightShift", KeyCode::kRightShift},
    {"LeftControl", KeyCode::kLeftControl},
    {"RightControl", KeyCode::kRightControl},
    {"LeftAlt", KeyCode::kLeftAlt},
    {"RightAlt", KeyCode::kRightAlt},
    {"Mouse0", KeyCode::kMouse0},
    {"Mouse1", KeyCode::kMouse1},
    {"Mouse2", KeyCode::kMouse2},
};

// Logs a name once until Reset, so a reader polled every frame does not flood the log. The result
// is always false, which lets button readers return it directly.
bool ReportUnknown(std::string_view kind, std::string_view name) {
  auto& s = InputStore();
  if (s.reported_unknown.find(name) == s.reported_unknown.end()) {
    s.reported_unknown.emplace(name);
    Log::Error(std::string("input: ") + std::string(kind) + " \"" + std::string(name) + "\" is not set up");
  }
  return false;
}

// Keys behind each named button.
bool ButtonKeys(std::string_view name, std::array<KeyCode, 2>& keys) {
  static const std::pair<const char*, std::array<KeyCode, 2>> kButtons[] = {
      {"Fire1", {KeyCode::kMouse0, KeyCode::kLeftControl}}, {"Fire2", {KeyCode::kMouse1, KeyCode::kLeftAlt}},
      {"Fire3", {KeyCode::kMouse2, KeyCode::kLeftShift}},   {"Jump", {KeyCode::kSpace, KeyCode::kNone}},
      {"Submit", {KeyCode::kReturn, KeyCode::kNone}},       {"Cancel", {KeyCode::kEscape, KeyCode::kNone}},
  };
  for (const auto& [n, k] : kButtons) {
    if (name == n) {
      keys = k;
      return true;
    }
  }
  return false;
}

template <typename Pred>
bool AnyOf(const std::array<KeyCode, 2>& keys, Pred pred) {
  for (KeyCode k : keys) {
    // Buttons with a single key, such as Jump, fill the second place with kNone, which must not be
    // looked up.
    if (k != KeyCode::kNone && pred(K(k))) return true;
  }
  return false;
}

TouchSlot* FindTouch(int finger) {
  for (auto& t : InputStore().touches) {
    if (t.touch.finger_id == finger) return &t;
  }
  return nullptr;
}

// Applies one event; false when it must wait for the next frame to keep its edge visible.
bool Apply(const RawEvent& e) {
  auto& s = InputStore();
  switch (e.type) {
    case EventType::kKeyDown:
    case EventType::kKeyUp: {
      const bool press = e.type == EventType::kKeyDown;
      // A key shows one edge per frame. If a press and its release are fed together, the press is
      // applied now and the release waits, so GetKeyDown is true in one frame and GetKeyUp in the
      // next.
      if (s.down[e.id] || s.up[e.id]) return false;
      if (s.held[e.id] == press) return true;  // repeat or stray release
      s.held[e.id] = press;
      (press ? s.down : s.up)[e.id] = true;
      return true;
    }
    case EventType::kMouseMove:
      s.mouse_position = e.position;
      s.mouse_seen = true;
      return true;
    case EventType::kScroll:
      // Several scroll events in a frame add up; BeginFrame zeroes the sum.
      s.scroll += e.position;
      return true;
    case EventType::kTouchBegin: {
      TouchSlot* t = FindTouch(e.id);
      if (t != nullptr) {
        // The same finger ended or began in this frame, and overwriting the slot would hide that.
        // By the next frame an ended slot is gone, and the waiting begin adds a new one.
        if (t->changed_this_frame) return false;
        // The finger is still down from an earlier frame, so its touch restarts in place and keeps
        // its position in the order.
        t->touch = Touch{e.id, TouchPhase::kBegan, e.position, {}, 1};
        t->changed_this_frame = true;
        return true;
      }
      s.touches.push_back({Touch{e.id, TouchPhase::kBegan, e.position, {}, 1}, true});
      return true;
    }
    case EventType::kTouchMove: {
      TouchSlot* t = FindTouch(e.id);
      // Reports the event as applied: returning false would leave it at the head of the queue and
      // block everything behind it.
      if (t == nullptr) return true;
      // A fresh touch shows Began for a whole frame first; an ended one cannot move.
      if (t->touch.phase == TouchPhase::kBegan) return false;
      if (t->touch.phase == TouchPhase::kEnded || t->touch.phase == TouchPhase::kCanceled) return true;
      // Moves within a frame accumulate. From x 10, moves to 14 and then 20 leave a delta of 4 + 6
      // = 10 and a position of 20.
      t->touch.delta_position += e.position - t->touch.position;
      t->touch.position = e.position;
      t->touch.phase = TouchPhase::kMoved;
      t->changed_this_frame = true;
      return true;
    }
    case EventType::kTouchEnd:
    case EventType::kTouchCancel: {
      TouchSlot* t = FindTouch(e.id);
      if (t == nullptr) return true;
      // A begin and an end fed together spread over frames: Began in the first, Ended in the
      // second, and the touch is gone in the third.
      if (t->touch.phase == TouchPhase::kBegan) return false;
      if (t->touch.phase == TouchPhase::kEnded || t->touch.phase == TouchPhase::kCanceled) return true;
      // Position and delta are left alone, so a move applied earlier in the frame is still
      // readable beside the ended phase.
      t->touch.phase = e.type == EventType::kTouchEnd ? TouchPhase::kEnded : TouchPhase::kCanceled;
      t->changed_this_frame = true;
      return true;
    }
  }
  return true;
}

}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
  for (const auto& [n, k] : kKeyNames) {
    if (name == n) return k;
  }
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    // Relies on the letter codes being consecutive: "C" gives kA + 2. Lowercase names are not
    // accepted.
    return static_cast<KeyCode>(K(KeyCode::kA) + (name[0] - 'A'));
  }
  if (name.size() == 6 && name.substr(0, 5) == "Alpha" && name[5] >= '0' && name[5] <= '9') {
    return static_cast<KeyCode>(K(KeyCode::kAlpha0) + (name[5] - '0'));
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    // The whole rest of the name must be digits: "F12" gives kF1 + 11, while "F1x" stops short of
    // the end and "F13" is out of range.
    if (ec == std::errc() && p == name.data() + name.size() && n >= 1 && n <= 12) {
      return static_cast<KeyCode>(K(KeyCode::kF1) + n - 1);
    }
  }
  return KeyCode::kNone;
}

// The reverse of KeyCodeFromName. The returned pointers are to string literals, so they stay
// valid; a key without a name gives "None", which KeyCodeFromName turns back into kNone.
const char* KeyCodeName(KeyCode key) {
  for (const auto& [n, k] : kKeyNames) {
    if (k == key) return n;
  }
  static const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                   "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const char* kDigits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                  "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
  static const char* kFs[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  int k = K(key);
  if (k >= K(KeyCode::kA) && k <= K(KeyCode::kZ)) return kLetters[k - K(KeyCode::kA)];
  if (k >= K(KeyCode::kAlpha0) && k <= K(KeyCode::kAlpha9)) return kDigits[k - K(KeyCode::kAlpha0)];
  if (k >= K(KeyCode::kF1) && k <= K(KeyCode::kF12)) return kFs[k - K(KeyCode::kF1)];
  return "None";
}

// ---- reading ----

int Input::TouchCount() {
  return static_cast<int>(InputStore().touch_view.size());
}

Touch Input::GetTouch(int index) {
  const auto& v = InputStore().touch_view;
  // An index outside the current touches gives a default Touch, so a stale index from an earlier
  // frame does no harm.
  if (index < 0 || index >= static_cast<int>(v.size())) return {};
  return v[index];
}

const std::vector<Touch>& Input::Touches() {
  return InputStore().touch_view;
}

Vector3 Input::MousePosition() {
  return Vector3(InputStore().mouse_position);
}
bool Input::MousePresent() {
  return InputStore().mouse_seen;
}

// Writes k only when it returns true; callers must test the result before they use k, as the && in
// the getters does. Buttons 0 to 2 rely on consecutive mouse codes.
static bool MouseKey(int button, int& k) {
  if (button < 0 || button > 2) return false;
  k = K(KeyCode::kMouse0) + button;
  return true;
}

bool Input::GetMouseButton(int button) {
  int k;
  return MouseKey(button, k) && InputStore().held[k];
}
bool Input::GetMouseButtonDown(int button) {
  int k;
  return MouseKey(button, k) && InputStore().down[k];
}
bool Input::GetMouseButtonUp(int button) {
  int k;
  return MouseKey(button, k) && InputStore().up[k];
}
Vector2 Input::MouseScrollDelta() {
  return InputStore().scroll;
}

bool Input::GetKey(KeyCode key) {
  // The arrays hold kCount entries, so kCount and above must be turned away before indexing.
  return key != KeyCode::kNone && key < KeyCode::kCount && InputStore().held[K(key)];
}
bool Input::GetKeyDown(KeyCode key) {
  return key != KeyCode::kNone && key < KeyCode::kCount && InputStore().down[K(key)];
}
bool Input::GetKeyUp(KeyCode key) {
  return key != KeyCode::kNone && key < KeyCode::kCount && InputStore().up[K(key)];
}
bool Input::AnyKey() {
  // Mouse buttons live in the same array, so a held button, or a touch simulating one, counts as a
  // key too.
  const auto& h = InputStore().held;
  return std::find(h.begin(), h.end(), true) != h.end();
}
bool Input::AnyKeyDown() {
  const auto& d = InputStore().down;
  return std::find(d.begin(), d.end(), true) != d.end();
}

bool Input::GetButton(std::string_view name) {
  std::array<KeyCode, 2> keys;
  if (!ButtonKeys(name, keys)) return ReportUnknown("button", name);
  return AnyOf(keys, [](int k) { return InputStore().held[k]; });
}
bool Input::GetButtonDown(std::string_view name) {
  std::array<KeyCode, 2> keys;
  if (!ButtonKeys(name, keys)) return ReportUnknown("button", name);
  // Each key's edge is looked at alone, so pressing the second key counts as down even while the
  // first is held.
  return AnyOf(keys, [](int k) { return InputStore().down[k]; });
}
bool Input::GetButtonUp(std::string_view name) {
  std::array<KeyCode, 2> keys;
  if (!ButtonKeys(name, keys)) return ReportUnknown("button", name);
  return AnyOf(keys, [](int k) { return InputStore().up[k]; });
}

float Input::GetAxis(std::string_view name) {
  auto& s = InputStore();
  // A virtual axis takes precedence over a built-in one of the same name, and also makes an
  // otherwise unknown name valid.
  if (auto it = s.virtual_axes.find(name); it != s.virtual_axes.end()) return it->second;
  // Yields -1, 0 or 1. Both positive keys together still give 1, and opposite keys cancel:
  // LeftArrow with D is -1 + 1 = 0.
  auto pair = [&](KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
    float v = 0;
    if (s.held[K(pos1)] || s.held[K(pos2)]) v += 1;
    if (s.held[K(neg1)] || s.held[K(neg2)]) v -= 1;
    return v;
  };
  if (name == "Horizontal") return pair(KeyCode::kLeftArrow, KeyCode::kA, KeyCode::kRightArrow, KeyCode::kD);
  if (name == "Vertical") return pair(KeyCode::kDownArrow, KeyCode::kS, KeyCode::kUpArrow, KeyCode::kW);
  // The previous position is the one saved at the start of BeginFrame, so this is the movement of
  // the whole frame, not of the last event.
  if (name == "Mouse X") return s.mouse_position.x - s.mouse_previous.x;
  if (name == "Mouse Y") return s.mouse_position.y - s.mouse_previous.y;
  if (name == "Mouse ScrollWheel") return s.scroll.y;
  ReportUnknown("axis", name);
  return 0.0f;
}

void Input::SetSimulateMouseWithTouches(bool on) {
  std::lock_guard lock(InputStore().feed_mutex);
  InputStore().simulate_mouse = on;
}
void Input::SetMultiTouchEnabled(bool on) {
  std::lock_guard lock(InputStore().feed_mutex);
  InputStore().multi_touch = on;
}
bool Input::MultiTouchEnabled() {
  std::lock_guard lock(InputStore().feed_mutex);
  return InputStore().multi_touch;
}

// ---- feeding ----

void Input::TouchBegin(int finger_id, Vector2 position) {
  JoinOnMainThread join;
  auto& s = InputStore();
  std::lock_guard lock(s.feed_mutex);
  // With multi-touch off, a second finger is dropped while another is down. It never enters
  // feed_fingers, so its later moves and its end are ignored as well.
  if (!s.multi_touch && !s.feed_fingers.empty() && !s.feed_fingers.count(finger_id)) return;
  s.feed_fingers.insert(finger_id);
  Queue({EventType::kTouchBegin, finger_id, position});
  // The first finger down becomes the mouse until it ends. The move is queued ahead of the press
  // so that the button goes down at the touch position.
  if (s.simulate_mouse && s.primary_finger < 0) {
    s.primary_finger = finger_id;
    Queue({EventType::kMouseMove, 0, position});
    Queue({EventType::kKeyDown, K(KeyCode::kMouse0), {}});
  }
}

void Input::TouchMove(int finger_id, Vector2 position) {
  JoinOnMainThread join;
  auto& s = InputStore();
  std::lock_guard lock(s.feed_mutex);
  if (!s.feed_fingers.count(finger_id)) return;
  Queue({EventType::kTouchMove, finger_id, position});
  if (s.simulate_mouse && s.primary_finger == finger_id) Queue({EventType::kMouseMove, 0, position});
}

static void EndTouch(int finger_id, EventType type) {
  JoinOnMainThread join;
  auto& s = InputStore();
  std::lock_guard lock(s.feed_mutex);
  // Erasing doubles as the test: a finger that is not down, or was refused at its begin, queues
  // nothing.
  if (!s.feed_fingers.erase(finger_id)) return;
  Queue({type, finger_id, {}});
  if (s.primary_finger == finger_id) {
    // Another finger still down does not take over the mouse; the next TouchBegin picks the new
    // primary finger.
    s.primary_finger = -1;
    if (s.simulate_mouse) Queue({EventType::kKeyUp, K(KeyCode::kMouse0), {}});
  }
}

void Input::TouchEnd(int finger_id) {
  EndTouch(finger_id, EventType::kTouchEnd);
}
void Input::TouchCancel(int finger_id) {
  EndTouch(finger_id, EventType::kTouchCancel);
}

void Input::MouseMove(Vector2 position) {
  JoinOnMainThread join;
  std::lock_guard lock(InputStore().feed_mutex);
  Queue({EventType::kMouseMove, 0, position});
}

void Input::MouseDown(int button) {
  JoinOnMainThread join;
  int k;
  if (!MouseKey(button, k)) return;
  std::lock_guard lock(InputStore().feed_mutex);
  Queue({EventType::kKeyDown, k, {}});
}

void Input::MouseUp(int button) {
  JoinOnMainThread join;
  int k;
  if (!MouseKey(button, k)) return;
  std::lock_guard lock(InputStore().feed_mutex);
  Queue({EventType::kKeyUp, k, {}});
}

void Input::Scroll(float delta_y, float delta_x) {
  JoinOnMainThread join;
  std::lock_guard lock(InputStore().feed_mutex);
  // The parameters come vertical first, but the stored vector is x, y.
  Queue({EventType::kScroll, 0, {delta_x, delta_y}});
}

void Input::KeyDown(KeyCode key) {
  JoinOnMainThread join;
  if (key == KeyCode::kNone || key >= KeyCode::kCount) return;
  std::lock_guard lock(InputStore().feed_mutex);
  Queue({EventType::kKeyDown, K(key), {}});
}

void Input::KeyUp(KeyCode key) {
  JoinOnMainThread join;
  if (key == KeyCode::kNone || key >= KeyCode::kCount) return;
  std::lock_guard lock(InputStore().feed_mutex);
  Queue({EventType::kKeyUp, K(key), {}});
}

void Input::SetVirtualAxis(std::string_view name, float value) {
  // Takes effect at once, not at the next BeginFrame, and keeps its value across frames until it
  // is cleared or Reset.
  InputStore().virtual_axes.insert_or_assign(std::string(name), value);
}
void Input::ClearVirtualAxis(std::string_view name) {
  auto& axes = InputStore().virtual_axes;
  if (auto it = axes.find(name); it != axes.end()) axes.erase(it);
}

// ---- frame driver ----

void Input::BeginFrame() {
  // The order matters: last frame's edges are cleared and touches aged first, then queued events
  // are applied, and the touch view is copied last.
  auto& s = InputStore();
  // Once per frame of a stepping runtime, however many hooks call it.
  if (Runtime* rt = Runtime::Current(); rt != nullptr && rt->in_step()) {
    const int frame = rt->time().frame_count();
    // A second pass in the same frame would wipe the edges before game code could read them.
    if (s.last_frame_runtime == rt && s.last_frame == frame) return;
    s.last_frame_runtime = rt;
    s.last_frame = frame;
  } else {
    // Outside a step each call advances the snapshot. Forgetting the runtime also lets its next
    // step through, even with an unchanged frame count.
    s.last_frame_runtime = nullptr;
  }
  s.down.fill(false);
  s.up.fill(false);
  s.scroll = {};
  s.mouse_previous = s.mouse_position;
  // These touches have been visible as ended for a frame, so they can go now.
  std::erase_if(s.touches, [](const TouchSlot& t) {
    return t.touch.phase == TouchPhase::kEnded || t.touch.phase == TouchPhase::kCanceled;
  });
  for (auto& t : s.touches) {
    // Moving Began on to Stationary is what lets a move or end held back in the last frame be
    // applied in this one.
    t.touch.phase = TouchPhase::kStationary;
    t.touch.delta_position = {};
    t.changed_this_frame = false;
  }

  std::vector<RawEvent> events;
  {
    std::lock_guard lock(s.feed_mutex);
    // Taking the whole queue in one swap keeps the lock short; feeders can go on queueing while
    // the events are applied.
    events.swap(s.queue);
  }
  // Stops at the first event that must wait, even if later ones concern other keys, to preserve
  // order. Press A, release A, press B: the first frame shows only A down, the second shows A up
  // and B down.
  size_t applied = 0;
  while (applied < events.size() && Apply(events[applied])) ++applied;
  if (applied < events.size()) {
    // The rest waits, in order, ahead of anything fed meanwhile.
    std::lock_guard lock(s.feed_mutex);
    s.queue.insert(s.queue.begin(), events.begin() + static_cast<std::ptrdiff_t>(applied), events.end());
  }

  s.touch_view.clear();
  for (const auto& t : s.touches) {
    s.touch_view.push_back(t.touch);
  }
}

// Clears the feeding side and the snapshot, but not the set of joined runtimes: their hooks
// remain, and joining them again would add duplicates.
void Input::Reset() {
  auto& s = InputStore();
  std::lock_guard lock(s.feed_mutex);
  s.queue.clear();
  s.feed_fingers.clear();
  s.primary_finger = -1;
  s.simulate_mouse = true;
  s.multi_touch = true;
  s.held.fill(false);
  s.down.fill(false);
  s.up.fill(false);
  s.mouse_position = s.mouse_previous = s.scroll = {};
  s.mouse_seen = false;
  s.touches.clear();
  s.touch_view.clear();
  s.virtual_axes.clear();
  s.reported_unknown.clear();
  s.last_frame_runtime = nullptr;
  s.last_frame = -1;
}

// ---- script ----

bool InputScript::Parse(std::string_view text, std::string* error) {
  // Events are collected here and moved into events_ at the very end, so a script with an error
  // leaves the one loaded before untouched.
  std::vector<Event> parsed;
  std::istringstream in{std::string(text)};
  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(line_no) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Event e;
    if (!(words >> e.frame)) {
      // Reading a number fails both on a blank or comment-only line and on a stray word; only a
      // line with some word left is an error.
      std::istringstream probe(line);
      std::string any;
      if (probe >> any) return fail("expected a frame number");
      continue;  // blank
    }
    if (e.frame < 0) return fail("negative frame");
    if (!(words >> e.command)) return fail("missing command");
    const std::string& c = e.command;
    if (c == "touch-begin" || c == "touch-move") {
      if (!(words >> e.a >> e.b >> e.c)) return fail("expected <finger> <x> <y>");
    } else if (c == "touch-end" || c == "touch-cancel" || c == "mouse-down" || c == "mouse-up" ||
               c == "scroll") {
      if (!(words >> e.a)) return fail("expected one number");
    } else if (c == "mouse-move" || c == "tap") {
      if (!(words >> e.a >> e.b)) return fail("expected <x> <y>");
    } else if (c == "key-down" || c == "key-up") {
      std::string name;
      if (!(words >> name) || (e.key = KeyCodeFromName(name)) == KeyCode::kNone) return fail("unknown key");
    } else {
      return fail("unknown command \"" + c + "\"");
    }
    std::string extra;
    // Leftover words are refused, so a surplus argument is reported instead of being ignored.
    if (words >> extra) return fail("unexpected \"" + extra + "\"");
    // A tap becomes three events: "10 tap 50 60" moves and presses in frame 10 and releases in
    // frame 11.
    if (c == "tap") {
      parsed.push_back({e.frame, "mouse-move", e.a, e.b});
      parsed.push_back({e.frame, "mouse-down", 0});
      parsed.push_back({e.frame + 1, "mouse-up", 0});
    } else {
      parsed.push_back(e);
    }
  }
  // Lines may come in any order, and a tap's release can land after later lines. The sort must be
  // stable so that events of one frame keep their order, such as a tap's move before its press.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const Event& x, const Event& y) { return x.frame < y.frame; });
  events_ = std::move(parsed);
  next_ = 0;
  return true;
}

// Plays every event due up to the given frame and remembers where it stopped. Feed(5) after
// Feed(2) plays frames 3, 4 and 5 in order, while a smaller frame plays nothing. The events are
// only queued here; they become readable after the next BeginFrame.
void InputScript::Feed(int frame) {
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
    const Event& e = events_[next_];
    const std::string& c = e.command;
    if (c == "touch-begin")
      Input::TouchBegin(static_cast<int>(e.a), {e.b, e.c});
    else if (c == "touch-move")
      Input::TouchMove(static_cast<int>(e.a), {e.b, e.c});
    else if (c == "touch-end")
      Input::TouchEnd(static_cast<int>(e.a));
    else if (c == "touch-cancel")
      Input::TouchCancel(static_cast<int>(e.a));
    else if (c == "mouse-move")
      Input::MouseMove({e.a, e.b});
    else if (c == "mouse-down")
      Input::MouseDown(static_cast<int>(e.a));
    else if (c == "mouse-up")
      Input::MouseUp(static_cast<int>(e.a));
    else if (c == "scroll")
      Input::Scroll(e.a);
    else if (c == "key-down")
      Input::KeyDown(e.key);
    else if (c == "key-up")
      Input::KeyUp(e.key);
  }
}

}  // namespace engine
