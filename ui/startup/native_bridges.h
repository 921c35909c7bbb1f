#pragma once

// The push-registration bridge and the native dialog's answer format. Both stand in for Android
// plugin classes: off Android the plugin calls do nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tmb {

// The dialog plugin answers "<type>\n<result>"; anything else (a missing field, an undefined value)
// is dropped.
std::optional<std::pair<int, int>> ParseMessageBoxAnswer(std::string_view text);
// Hands a parsed answer to the native message box's callbacks (when it is open).
bool DeliverMessageBoxAnswer(std::string_view text);

class Notification {
 public:
  static constexpr const char* NOTIFICATION_REGISTERED = "NOTIFICATION_REGISTERED";

  static Notification& Instance();
  // The plugin calls: "registerForRemoteNotification", "unregisterForRemoteNotifications",
  // "getRegisterID". Android only; tests record them.
  std::function<void(const std::string& method)> pluginCall;
  std::function<std::string()> pluginRegisterId;

  void Initialize();
  bool Registered() const;
  std::string GetRegisterID() const;
  void Register();
  void Unregister();
  bool doneInit() const { return doneInit_; }
  void ResetForTesting() { doneInit_ = false; }

 private:
  void Call(const char* method);
  bool doneInit_ = false;
};

}  // namespace tmb
