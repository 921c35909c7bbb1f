#pragma once
// The update package's failure kinds are those of the one family in engine/base/errors.h.

#include <string>

#include "engine/base/errors.h"
#include "engine/log.h"
#include "engine/tasks.h"

namespace tmb::upd {

using base::AccessDeniedError;
using base::ArgumentError;
using base::ArgumentMissingError;
using base::ArgumentOutOfRangeError;
using base::CryptoError;
using base::EndOfStreamError;
using base::Error;
using base::FormatError;
using base::InvalidDataError;
using base::InvalidOperationError;
using base::IoError;
using base::IsDiskFullCode;
using base::ObjectDisposedError;
using base::OverflowError;
using base::ThrowSystemError;
using base::TimeoutError;

// The server's certificate was not trusted, by the build's roots or its pin. Trying again cannot mend
// that, so the step that met it ends at once.
class UntrustedServerError : public IoError {
 public:
  using IoError::IoError;
  // The refusal, said where the default log level shows it: nothing the player does mends it.
  static UntrustedServerError Logged(const std::string& message) {
    engine::Log::Error(message);
    return UntrustedServerError(message);
  }
};

// A cancellation; the engine's cancellation is the family's.
using OperationCanceled = base::OperationCanceledError;

inline void ThrowIfCancelled(const engine::CancellationToken& token) {
  token.ThrowIfCancellationRequested();
}

}  // namespace tmb::upd
