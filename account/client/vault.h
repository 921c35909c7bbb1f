#pragma once

// Where the client keeps its record between runs: one slot per account scope. The client needs only
// these interfaces; the platform's vaults (account/platform) implement them.

#include <memory>
#include <optional>
#include <string>

namespace tmb::vyx {

class IAccountSlot {
 public:
  virtual ~IAccountSlot() = default;
  virtual std::optional<std::string> Read() = 0;
  virtual void Write(const std::string& record) = 0;
  virtual void Erase() = 0;
  virtual void Dispose() = 0;
};

class IAccountVault {
 public:
  virtual ~IAccountVault() = default;
  virtual std::unique_ptr<IAccountSlot> Open(const std::string& scope) = 0;
};

}  // namespace tmb::vyx
