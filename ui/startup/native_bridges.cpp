/*
 * Checks the two-line answer of the native dialog before closing the open box with it, and keeps
 * the push choice in the game settings. Initialize replays the saved choice to the plugin,
 * Register and Unregister change it, and Registered counts it only once Initialize has run.
 */
#include "ui/startup/native_bridges.h"

#include "engine/application.h"
#include "engine/base/text.h"
#include "engine/settings.h"
#include "platform/message_box.h"

namespace tmb {

namespace {}  // namespace

std::optional<std::pair<int, int>> ParseMessageBoxAnswer(std::string_view text) {
  const size_t nl = text.find('\n');
  const std::string_view first = text.substr(0, nl);
  // The npos case needs its own branch: npos + 1 wraps to 0, so a lone "5" would be read as both
  // type and result.
  const std::string_view rest = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  const std::string_view second = rest.substr(0, rest.find('\n'));
  auto type = base::ParseWhole<int>(first);
  auto result = base::ParseWhole<int>(second);
  if (!type || !result) return std::nullopt;
  if (*type < platform::MessageBox::TYPE_OKIGNORECANCEL || *type > platform::MessageBox::TYPE_OK)
    return std::nullopt;
  if (*result < platform::MessageBox::RESULT_OK || *result > platform::MessageBox::RESULT_CANCEL)
    return std::nullopt;
  return std::make_pair(*type, *result);
}

bool DeliverMessageBoxAnswer(std::string_view text) {
  auto answer = ParseMessageBoxAnswer(text);
  if (!answer) return false;
  auto* box = platform::MessageBox::Instance();
  return box && box->Close(answer->second);
}

Notification& Notification::Instance() {
  static Notification n;
  return n;
}

void Notification::Call(const char* method) {
  if (engine::Application::platform() != engine::Platform::kAndroid) return;
  if (pluginCall) pluginCall(method);
}

// Runs once until reset. A missing key counts as consent and is saved as 1; a saved 1 registers
// again at each start; any other value, such as the 0 that Unregister leaves, unregisters.
void Notification::Initialize() {
  if (doneInit_) return;
  doneInit_ = true;
  auto& s = engine::Settings::Game();
  if (!s.HasKey(NOTIFICATION_REGISTERED)) {
    s.SetInt(NOTIFICATION_REGISTERED, 1);
    Call("registerForRemoteNotification");
  } else if (s.GetInt(NOTIFICATION_REGISTERED) == 1) {
    Call("registerForRemoteNotification");
  } else {
    Call("unregisterForRemoteNotifications");
  }
}

bool Notification::Registered() const {
  return doneInit_ && engine::Settings::Game().GetInt(NOTIFICATION_REGISTERED, 0) == 1;
}

std::string Notification::GetRegisterID() const {
  if (!Registered() || engine::Application::platform() != engine::Platform::kAndroid || !pluginRegisterId)
    return {};
  return pluginRegisterId();
}

void Notification::Register() {
  if (Registered()) return;
  Call("registerForRemoteNotification");
  engine::Settings::Game().SetInt(NOTIFICATION_REGISTERED, 1);
}

// Does nothing before Initialize, as Registered is false until then.
void Notification::Unregister() {
  if (!Registered()) return;
  Call("unregisterForRemoteNotifications");
  engine::Settings::Game().SetInt(NOTIFICATION_REGISTERED, 0);
}

}  // namespace tmb
