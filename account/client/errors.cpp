/*
 * Tests the dynamic type before the code, so another exception type yields false.
 */
#include "account/client/errors.h"

namespace tmb::vyx {

bool IsAccountError(const std::exception& e, std::string_view code) {
  auto* account = dynamic_cast<const AccountException*>(&e);
  return account != nullptr && account->Code() == code;
}

}  // namespace tmb::vyx
