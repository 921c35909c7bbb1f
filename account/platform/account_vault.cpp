/*
 * Opens one storage slot per account scope and keeps it exclusive through a file lock held for the
 * slot's whole life. Open checks the scope, takes the lock and builds the Android storage; the
 * Slot then owns both until Dispose. AndroidException from the storage reaches callers as
 * AccountException "storage_unavailable", while a slot that cannot be locked gives
 * "storage_in_use".
 */
#include "account/platform/account_vault.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "account/android/account_storage.h"
#include "account/client/errors.h"
#include "engine/application.h"
#include "engine/base/pattern.h"

namespace tmb::vyx {

std::shared_ptr<IAccountVault> AccountVault::ForCurrentPlatform() {
  return std::make_shared<MobileAccountVault>();
}

MobileAccountVault::MobileAccountVault(std::optional<std::filesystem::path> persistent_root)
    : root_(std::move(persistent_root)) {}

std::unique_ptr<IAccountSlot> MobileAccountVault::Open(const std::string& scope) {
  static const base::Pattern kScope("^[a-f0-9]+$");
  // The scope becomes part of a file name, so only 64 lowercase hex digits pass; a slash or dot
  // can never reach the path.
  if (scope.size() != 64 || !kScope.Matches(scope)) throw ArgumentError("Invalid account slot.");
  auto folder = (root_ ? *root_ : engine::Application::PersistentDataPath()) / "VyxAccount";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw AccountException("storage_in_use");
  auto lock_path = folder / (scope + ".lock");
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw AccountException("storage_in_use");
  // flock holds per open file, so a second open in this process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    throw AccountException("storage_in_use");
  }
  // Until the Slot exists this function still owns fd, so a failure here must close it or the
  // scope would stay locked.
  try {
    auto storage = std::make_unique<android::AccountStorage>(android::AndroidContext::Current(), scope);
    return std::make_unique<Slot>(fd, std::move(storage));
  } catch (...) {
    ::close(fd);
    throw AccountException("storage_unavailable");
  }
}

MobileAccountVault::Slot::Slot(int lease, std::unique_ptr<android::AccountStorage> vault)
    : lease_(lease), vault_(std::move(vault)) {}

MobileAccountVault::Slot::~Slot() {
  try {
    Dispose();
  } catch (...) {
  }
}

void MobileAccountVault::Slot::Check() const {
  if (disposed_) throw ObjectDisposedError("Slot");
}

std::optional<std::string> MobileAccountVault::Slot::Read() {
  Check();
  try {
    return vault_->read();
  } catch (const android::AndroidException&) {
    throw AccountException("storage_unavailable");
  }
}

void MobileAccountVault::Slot::Write(const std::string& record) {
  Check();
  // Accepts 1 to 16384 bytes; an absent record is expressed through Erase, not by writing an empty
  // one.
  if (record.empty() || record.size() > kMaxRecordBytes) throw AccountException("storage_unavailable");
  try {
    vault_->write(record);
  } catch (const android::AndroidException&) {
    throw AccountException("storage_unavailable");
  }
}

void MobileAccountVault::Slot::Erase() {
  Check();
  try {
    vault_->erase();
  } catch (const android::AndroidException&) {
    throw AccountException("storage_unavailable");
  }
}

void MobileAccountVault::Slot::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  // The storage goes first and the lock last, so another client cannot take the slot while this
  // one still holds its storage.
  vault_.reset();
  if (lease_ >= 0) {
    ::close(lease_);
    lease_ = -1;
  }
}

}  // namespace tmb::vyx
