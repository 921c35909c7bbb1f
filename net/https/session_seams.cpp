/*
 * Keeps one process-wide set of account hooks behind a mutex, copying it out whole so that callers
 * run hooks without the lock.
 */
#include "net/https/session_seams.h"

namespace tmb {

namespace {
std::mutex g_sessionSeamsMutex;
SessionAccount& Storage() {
  static SessionAccount account;
  return account;
}
}  // namespace

SessionAccount SessionAccount::Current() {
  std::lock_guard lock(g_sessionSeamsMutex);
  return Storage();
}

void SessionAccount::Set(SessionAccount account) {
  std::lock_guard lock(g_sessionSeamsMutex);
  Storage() = std::move(account);
}

}  // namespace tmb
