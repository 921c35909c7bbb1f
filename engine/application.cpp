/*
 * Holds one process-wide record of what the platform would report (folders, quit, pause and focus
 * flags, device, screen) behind the static calls of Application and Screen. Each access to that
 * record is made under one shared mutex. Quit, SetPaused and SetFocused work in two steps: they
 * change the flag and copy the handler list under the lock, then let go of it and have Notify run
 * the copy. Quitting and pausing end by saving the game's settings, once the handlers have
 * returned.
 */
#include "engine/application.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/screen.h"
#include "engine/settings.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Callbacks in the order they were added, each under an id its owner keeps for removal. It has no
// lock of its own, so callers hold the shared mutex while they touch a live list.
template <typename F>
struct HandlerList {
  // Ids count up and are not reused after a removal: add, add, remove 1, add gives 1, 2, 3. Notify
  // relies on this, as a reused id would make a removed handler look registered. 0 is never handed
  // out.
  int next_id = 1;
  std::vector<std::pair<int, F>> items;
  int Add(F f) {
    items.emplace_back(next_id, std::move(f));
    return next_id++;
  }
  // An id that is not in the list removes nothing, so removing twice does no harm.
  void Remove(int id) {
    std::erase_if(items, [id](const auto& p) { return p.first == id; });
  }
};

struct AppState {
  fs::path persistent;
  fs::path cache;
  bool quit_requested = false;
  int exit_code = 0;
  bool paused = false;
  bool focused = true;
  std::vector<std::string> opened_urls;
  Platform platform = Platform::kAndroid;
  std::string identifier = "com.wirk.tamblet";
  std::string version = "1.0.0";
  DeviceInfo device;
  Reachability reachability = Reachability::kViaLocalArea;
  int screen_width = 640;
  int screen_height = 960;
  bool never_sleep = false;
  // Empty means no area was set, and the whole screen counts as safe.
  std::optional<Rect> safe_area;
  // Holds a value exactly while the keyboard is showing.
  std::optional<Rect> keyboard;
  HandlerList<std::function<void()>> quit_handlers;
  HandlerList<std::function<void(bool)>> pause_handlers;
  HandlerList<std::function<void(bool)>> focus_handlers;
};

// Recursive, so a thread that already holds it can call back into Application, for instance from
// the destructor of something a handler captured when Remove destroys that handler under the lock.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex m;
  return m;
}

// Built at first use, so code running before main may call in. Callers take Mutex() first, which
// also makes the mutex the older of the two statics and so the last one destroyed.
AppState& TheAppState() {
  static AppState state;
  return state;
}

fs::path DefaultRoot() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  return base / "tamblet";
}

// The error code keeps a failed creation from throwing, and the result is dropped: the path comes
// back even when the folder could not be made, and the caller finds out on opening a file there. A
// folder that already exists is no error.
fs::path Ensure(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return path;
}

// Handlers may call back into Application, so they run on a copy without the lock held. One that an
// earlier handler removed is skipped: its owner may be gone with it.
template <typename F, typename... Args>
void Notify(const HandlerList<F>& copy, HandlerList<F> AppState::*live, Args... args) {
  for (auto& [id, f] : copy.items) {
    bool registered = false;
    {
      // The lock covers the lookup and is gone before the handler runs. The lookup is repeated for
      // each handler because the one before it may have changed the list.
      std::lock_guard lock(Mutex());
      const auto& items = (TheAppState().*live).items;
      registered =
          std::any_of(items.begin(), items.end(), [id = id](const auto& p) { return p.first == id; });
    }
    // A handler added during the notice is not in the copy and first hears of the next change.
    if (registered) f(args...);
  }
}

}  // namespace

fs::path Application::PersistentDataPath() {
  std::lock_guard lock(Mutex());
  auto& s = TheAppState();
  // An empty root stands for the default, decided at each call, so a path set later takes effect
  // at the next one.
  return Ensure(s.persistent.empty() ? DefaultRoot() / "persistent" : s.persistent);
}

fs::path Application::TemporaryCachePath() {
  std::lock_guard lock(Mutex());
  auto& s = TheAppState();
  return Ensure(s.cache.empty() ? DefaultRoot() / "cache" : s.cache);
}

void Application::SetPersistentDataPath(fs::path path) {
  std::lock_guard lock(Mutex());
  TheAppState().persistent = std::move(path);
}

void Application::SetTemporaryCachePath(fs::path path) {
  std::lock_guard lock(Mutex());
  TheAppState().cache = std::move(path);
}

void Application::Quit(int exit_code) {
  HandlerList<std::function<void()>> handlers;
  {
    std::lock_guard lock(Mutex());
    auto& s = TheAppState();
    // The first request wins: Quit(0) followed by Quit(3) leaves the exit code at 0.
    if (s.quit_requested) return;
    // Set before the handlers run, so a handler that calls Quit itself returns at the check above
    // instead of starting the notice again.
    s.quit_requested = true;
    s.exit_code = exit_code;
    handlers = s.quit_handlers;
  }
  // Runs before the save below, so that settings a handler changes still reach the disk.
  Notify(handlers, &AppState::quit_handlers);
  // The game's settings reach the disk at quit, as the platform would do.
  if (Settings::HasGame()) Settings::Game().Save();
}

bool Application::QuitRequested() {
  std::lock_guard lock(Mutex());
  return TheAppState().quit_requested;
}

int Application::ExitCode() {
  std::lock_guard lock(Mutex());
  return TheAppState().exit_code;
}

int Application::AddQuitHandler(std::function<void()> handler) {
  std::lock_guard lock(Mutex());
  return TheAppState().quit_handlers.Add(std::move(handler));
}

void Application::RemoveQuitHandler(int id) {
  std::lock_guard lock(Mutex());
  TheAppState().quit_handlers.Remove(id);
}

void Application::SetPaused(bool paused) {
  HandlerList<std::function<void(bool)>> handlers;
  {
    std::lock_guard lock(Mutex());
    auto& s = TheAppState();
    // Repeating the current state ends here, with neither a notice nor a save.
    if (s.paused == paused) return;
    s.paused = paused;
    handlers = s.pause_handlers;
  }
  // The flag is already changed, so a handler that asks IsPaused() gets the new value. Resuming
  // notifies too, but does not save.
  Notify(handlers, &AppState::pause_handlers, paused);
  // A paused app may be killed without a quit.
  if (paused && Settings::HasGame()) Settings::Game().Save();
}

bool Application::IsPaused() {
  std::lock_guard lock(Mutex());
  return TheAppState().paused;
}

// Takes the same steps as SetPaused, but saves nothing.
void Application::SetFocused(bool focused) {
  HandlerList<std::function<void(bool)>> handlers;
  {
    std::lock_guard lock(Mutex());
    auto& s = TheAppState();
    if (s.focused == focused) return;
    s.focused = focused;
    handlers = s.focus_handlers;
  }
  Notify(handlers, &AppState::focus_handlers, focused);
}

bool Application::IsFocused() {
  std::lock_guard lock(Mutex());
  return TheAppState().focused;
}

int Application::AddPauseHandler(std::function<void(bool)> handler) {
  std::lock_guard lock(Mutex());
  return TheAppState().pause_handlers.Add(std::move(handler));
}

int Application::AddFocusHandler(std::function<void(bool)> handler) {
  std::lock_guard lock(Mutex());
  return TheAppState().focus_handlers.Add(std::move(handler));
}

void Application::RemovePauseHandler(int id) {
  std::lock_guard lock(Mutex());
  TheAppState().pause_handlers.Remove(id);
}

void Application::RemoveFocusHandler(int id) {
  std::lock_guard lock(Mutex());
  TheAppState().focus_handlers.Remove(id);
}

void Application::OpenUrl(std::string_view url) {
  std::lock_guard lock(Mutex());
  TheAppState().opened_urls.emplace_back(url);
}

std::vector<std::string> Application::OpenedUrls() {
  std::lock_guard lock(Mutex());
  return TheAppState().opened_urls;
}

Platform Application::platform() {
  std::lock_guard lock(Mutex());
  return TheAppState().platform;
}

void Application::SetPlatform(Platform platform) {
  std::lock_guard lock(Mutex());
  TheAppState().platform = platform;
}

// Takes no lock itself: platform() returns a copy, which is compared after the lock is released.
bool Application::IsMobilePlatform() {
  Platform p = platform();
  return p == Platform::kAndroid || p == Platform::kIPhone;
}

bool Application::IsEditor() {
  return platform() == Platform::kLinuxEditor;
}

std::string Application::Identifier() {
  std::lock_guard lock(Mutex());
  return TheAppState().identifier;
}

std::string Application::Version() {
  std::lock_guard lock(Mutex());
  return TheAppState().version;
}

void Application::SetIdentifier(std::string_view id) {
  std::lock_guard lock(Mutex());
  TheAppState().identifier = id;
}

void Application::SetVersion(std::string_view version) {
  std::lock_guard lock(Mutex());
  TheAppState().version = version;
}

DeviceInfo Application::Device() {
  std::lock_guard lock(Mutex());
  return TheAppState().device;
}

void Application::SetDevice(DeviceInfo device) {
  std::lock_guard lock(Mutex());
  TheAppState().device = std::move(device);
}

Reachability Application::InternetReachability() {
  std::lock_guard lock(Mutex());
  return TheAppState().reachability;
}

void Application::SetInternetReachability(Reachability reachability) {
  std::lock_guard lock(Mutex());
  TheAppState().reachability = reachability;
}

int Application::ScreenWidth() {
  std::lock_guard lock(Mutex());
  return TheAppState().screen_width;
}

int Application::ScreenHeight() {
  std::lock_guard lock(Mutex());
  return TheAppState().screen_height;
}

void Application::SetScreenSize(int width, int height) {
  std::lock_guard lock(Mutex());
  TheAppState().screen_width = width;
  TheAppState().screen_height = height;
}

bool Application::NeverSleep() {
  std::lock_guard lock(Mutex());
  return TheAppState().never_sleep;
}

void Application::SetNeverSleep(bool never_sleep) {
  std::lock_guard lock(Mutex());
  TheAppState().never_sleep = never_sleep;
}

// The fallback is worked out from the current screen size at each call, so it follows
// SetScreenSize: with the defaults it is (0, 0, 640, 960). An area that was set stays as it is
// when the screen size changes.
Rect Screen::SafeArea() {
  std::lock_guard lock(Mutex());
  const AppState& s = TheAppState();
  return s.safe_area.value_or(
      Rect(0, 0, static_cast<float>(s.screen_width), static_cast<float>(s.screen_height)));
}

void Screen::SetSafeArea(std::optional<Rect> area) {
  std::lock_guard lock(Mutex());
  TheAppState().safe_area = area;
}

bool Screen::KeyboardVisible() {
  std::lock_guard lock(Mutex());
  return TheAppState().keyboard.has_value();
}

// A hidden keyboard gives a default Rect; KeyboardVisible() tells that apart from an area that was
// set.
Rect Screen::KeyboardArea() {
  std::lock_guard lock(Mutex());
  return TheAppState().keyboard.value_or(Rect());
}

void Screen::SetKeyboard(std::optional<Rect> area) {
  std::lock_guard lock(Mutex());
  TheAppState().keyboard = area;
}

// The whole record is replaced at once, which works under the lock because the mutex lives outside
// it. Handler ids start at 1 again, so an id kept from before must not be used for removal
// afterwards: it may name a newer handler. Quit can also be requested anew.
void Application::Reset() {
  std::lock_guard lock(Mutex());
  TheAppState() = AppState{};
}

}  // namespace engine
