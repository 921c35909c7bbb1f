/*
 * Keeps the last copied text in one process-wide string, with a mutex so Set and Get may run on
 * different threads.
 */
#include "account/screen/account_clipboard.h"

#include <mutex>

namespace tmb::vyx {

namespace {
std::mutex g_accountClipboardMutex;
std::string g_text;
}  // namespace

void AccountClipboard::Set(const std::string& text) {
  std::lock_guard lock(g_accountClipboardMutex);
  g_text = text;
}

std::string AccountClipboard::Get() {
  std::lock_guard lock(g_accountClipboardMutex);
  return g_text;
}

}  // namespace tmb::vyx
