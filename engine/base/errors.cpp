/*
 * Maps errno values to exception classes: a handler for IoError also receives DiskFullError, but
 * not AccessDeniedError, which derives from Error directly.
 */
#include "engine/base/errors.h"

#include <cerrno>
#include <cstring>

namespace base {

bool IsDiskFullCode(int code) {
#ifdef EDQUOT
  if (code == EDQUOT) return true;
#endif
  return code == ENOSPC;
}

void ThrowSystemError(int code, const std::string& what) {
  std::string text = what + ": " + std::strerror(code);
  if (IsDiskFullCode(code)) throw DiskFullError(text, code);
  if (code == EACCES || code == EPERM) throw AccessDeniedError(text, code);
  throw IoError(text, code);
}

}  // namespace base
