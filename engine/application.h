#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Platform { kAndroid, kIPhone, kWindows, kLinuxEditor };
enum class Reachability { kNotReachable, kViaCarrier, kViaLocalArea };

struct DeviceInfo {
  std::string operating_system = "Android OS 13 / API-33";
  std::string model = "Stand-in Phone";
  std::string name = "stand-in";
  std::string unique_id = "00000000000000000000000000000000";
};

// The application as the platform sees it. One per process; the state is plain data that tests
// set and read, and Reset() returns it to the stand-in defaults (an Android phone, online).
class Application {
 public:
  // Folders. Defaults live under the system temp folder; the executable and tests point them elsewhere.
  // Setting a root does not create it; the getters create the folder on first use.
  static std::filesystem::path PersistentDataPath();
  static std::filesystem::path TemporaryCachePath();
  static void SetPersistentDataPath(std::filesystem::path path);
  static void SetTemporaryCachePath(std::filesystem::path path);

  // Quit is recorded, not acted on: the frame driver sees QuitRequested() and ends its loop. Quit
  // handlers (the runtime's quit notice to components) run once, at the first request; then the
  // game's settings (Settings::Game, when installed) are saved. Pausing saves them too.
  static void Quit(int exit_code = 0);
  static bool QuitRequested();
  static int ExitCode();
  // Returns an id for RemoveQuitHandler.
  static int AddQuitHandler(std::function<void()> handler);
  static void RemoveQuitHandler(int id);

  // Pause and focus notices from the platform. Handlers see only changes.
  static void SetPaused(bool paused);
  static bool IsPaused();
  static void SetFocused(bool focused);
  static bool IsFocused();
  static int AddPauseHandler(std::function<void(bool paused)> handler);
  static int AddFocusHandler(std::function<void(bool focused)> handler);
  static void RemovePauseHandler(int id);
  static void RemoveFocusHandler(int id);

  // Opening an address (mailto:, market://, https://) only records it.
  static void OpenUrl(std::string_view url);
  static std::vector<std::string> OpenedUrls();

  static Platform platform();
  static void SetPlatform(Platform platform);
  static bool IsMobilePlatform();
  static bool IsEditor();

  static std::string Identifier();  // package id
  static std::string Version();
  static void SetIdentifier(std::string_view id);
  static void SetVersion(std::string_view version);

  static DeviceInfo Device();
  static void SetDevice(DeviceInfo device);

  static Reachability InternetReachability();
  static void SetInternetReachability(Reachability reachability);

  static int ScreenWidth();
  static int ScreenHeight();
  static void SetScreenSize(int width, int height);
  static bool NeverSleep();
  static void SetNeverSleep(bool never_sleep);

  // Back to defaults; drops handlers and the record of quits and opened addresses.
  static void Reset();
};

}  // namespace engine
