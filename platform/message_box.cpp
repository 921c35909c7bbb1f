/*
 * Keeps at most one open box and a list of close callbacks, one per owner, run in the order the
 * owners were first added.
 */
#include "platform/message_box.h"

#include "engine/application.h"

namespace platform {

void MessageBox::AddMessageCallback(const void* owner, Callback callback) {
  for (auto& [o, cb] : callbacks_) {
    if (o == owner) {
      cb = std::move(callback);
      return;
    }
  }
  callbacks_.emplace_back(owner, std::move(callback));
}

void MessageBox::RemoveMessageCallback(const void* owner) {
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
    if (it->first == owner) {
      callbacks_.erase(it);
      return;
    }
  }
}

void MessageBox::Show(int messageType, std::string message, std::string title) {
  if (engine::Application::platform() != engine::Platform::kAndroid) return;
  // Replaces a box still open, whose closing is then never reported.
  shown_ = Shown{messageType, std::move(message), std::move(title)};
}

bool MessageBox::Close(int messageResult) {
  if (!shown_) return false;
  const int type = shown_->type;
  // Emptied before the callbacks run, so a box shown by one of them stays open; the type is copied
  // out first.
  shown_.reset();
  // A callback may change the list; run over the list as it stood.
  const auto callbacks = callbacks_;
  for (const auto& [owner, cb] : callbacks)
    if (cb) cb(type, messageResult);
  return true;
}

}  // namespace platform
