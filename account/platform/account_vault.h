#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/client/vault.h"

namespace tmb::android {
class AccountStorage;
}

namespace tmb::vyx {

class AccountVault {
 public:
  static std::shared_ptr<IAccountVault> ForCurrentPlatform();
};

// Hands the record to the Android storage class and holds an exclusive lock file per scope under
// "<persistent data>/VyxAccount", so one client at a time (in any process) uses a slot.
class MobileAccountVault : public IAccountVault {
 public:
  // The lock folder's parent; by default the engine's persistent data folder.
  explicit MobileAccountVault(std::optional<std::filesystem::path> persistent_root = std::nullopt);
  std::unique_ptr<IAccountSlot> Open(const std::string& scope) override;

  class Slot;

 private:
  std::optional<std::filesystem::path> root_;
};

class MobileAccountVault::Slot : public IAccountSlot {
 public:
  Slot(int lease, std::unique_ptr<android::AccountStorage> vault);
  ~Slot() override;
  std::optional<std::string> Read() override;
  void Write(const std::string& record) override;
  void Erase() override;
  void Dispose() override;

  static constexpr size_t kMaxRecordBytes = 16384;

 private:
  void Check() const;
  int lease_;
  bool disposed_ = false;
  std::unique_ptr<android::AccountStorage> vault_;
};

}  // namespace tmb::vyx
