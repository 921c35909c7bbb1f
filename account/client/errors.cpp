#include "account/client/errors.h"

#include <cerrno>
#include <cstring>

namespace tmb::vyx {

void ThrowSystemError(int err, const std::string& what) {
  std::string text = what + ": " + std::strerror(err);
  switch (err) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      throw DiskFullError(text, err);
    case EACCES:
    case EPERM:
      throw UnauthorizedAccessError(text, err);
    default:
      throw IoError(text, err);
  }
}

bool IsAccountError(const std::exception& e, std::string_view code) {
  auto* account = dynamic_cast<const AccountException*>(&e);
  return account != nullptr && account->Code() == code;
}

}  // namespace tmb::vyx
