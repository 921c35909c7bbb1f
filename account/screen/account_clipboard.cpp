#include "account/screen/account_clipboard.h"

#include <mutex>

namespace tmb::vyx {

namespace {
std::mutex g_mutex;
std::string g_text;
}  // namespace

void AccountClipboard::Set(const std::string& text) {
  std::lock_guard lock(g_mutex);
  g_text = text;
}

std::string AccountClipboard::Get() {
  std::lock_guard lock(g_mutex);
  return g_text;
}

}  // namespace tmb::vyx
