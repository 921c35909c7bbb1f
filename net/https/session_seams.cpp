#include "net/https/session_seams.h"

namespace tmb {

namespace {
std::mutex g_mutex;
SessionAccount& Storage() {
  static SessionAccount account;
  return account;
}
}  // namespace

SessionAccount SessionAccount::Current() {
  std::lock_guard lock(g_mutex);
  return Storage();
}

void SessionAccount::Set(SessionAccount account) {
  std::lock_guard lock(g_mutex);
  Storage() = std::move(account);
}

}  // namespace tmb
