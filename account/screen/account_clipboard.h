#pragma once
// The system clipboard as the account screens use it. The stand-in keeps the last text in memory.

#include <string>

namespace tmb::vyx {

class AccountClipboard {
 public:
  static void Set(const std::string& text);
  static std::string Get();
};

}  // namespace tmb::vyx
