#pragma once
// The account client's failure kinds are those of the one family in engine/base/errors.h, and one
// of its own: the service's refusal with its error word.

#include <string>
#include <string_view>

#include "engine/base/errors.h"

namespace tmb::vyx {

using base::ArgumentError;
using base::ArgumentMissingError;
using base::DiskFullError;
using base::Error;
using base::FormatError;
using base::InvalidDataError;
using base::InvalidOperationError;
using base::IoError;
using base::JsonError;
using base::ObjectDisposedError;
using base::ThrowSystemError;
using base::TimeoutError;
using base::TransportError;
using base::UriFormatError;
using CancelledError = base::OperationCanceledError;
using UnauthorizedAccessError = base::AccessDeniedError;

// Every account failure: one message, the error word in Code().
class AccountException : public Error {
 public:
  explicit AccountException(std::string code) : Error("Account request failed"), code_(std::move(code)) {}
  const std::string& Code() const { return code_; }

 private:
  std::string code_;
};

// True when `e` is an AccountException with exactly `code`.
bool IsAccountError(const std::exception& e, std::string_view code);

}  // namespace tmb::vyx
