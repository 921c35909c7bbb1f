#pragma once

#include "update/support/errors.h"

namespace tmb::upd {

// The JSON reader's failure: malformed text, too deep, duplicate member, trailing content.
class JsonReadError : public FormatError {
 public:
  using FormatError::FormatError;
};

}  // namespace tmb::upd
