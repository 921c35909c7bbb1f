#pragma once

// The native message box. On Android it shows a box and reports its closing (the box's type and the
// button pressed) to every callback; elsewhere nothing is shown and no callback runs. The stand-in
// keeps the shown box open until the test or the platform layer closes it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugin_singleton.h"

namespace platform {

class MessageBox : public PluginSingleton<MessageBox> {
 public:
  static constexpr int TYPE_OKIGNORECANCEL = 0;
  static constexpr int TYPE_OKCANCEL = 1;
  static constexpr int TYPE_OK = 2;
  static constexpr int RESULT_OK = 0;
  static constexpr int RESULT_IGNORE = 1;
  static constexpr int RESULT_CANCEL = 2;

  using Callback = std::function<void(int messageType, int messageResult)>;

  // The multicast close callback. A callback is known by its owner: adding again for the same owner
  // replaces it, removing drops it.
  void AddMessageCallback(const void* owner, Callback callback);
  void RemoveMessageCallback(const void* owner);
  size_t MessageCallbackCount() const { return callbacks_.size(); }

  void Show(int messageType, std::string message, std::string title);

  struct Shown {
    int type;
    std::string message;
    std::string title;
  };
  const std::optional<Shown>& ShownBox() const { return shown_; }
  // The player pressed a button of the open box: it closes and every callback runs once. False when no
  // box is open.
  bool Close(int messageResult);

 private:
  std::vector<std::pair<const void*, Callback>> callbacks_;
  std::optional<Shown> shown_;
};

}  // namespace platform
