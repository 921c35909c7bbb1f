#pragma once
// Error kinds of the HTTPS path, from the one family in engine/base/errors.h. The realtime channel
// retries the transient ones (I/O, a missing member, a number that does not parse) and stops on the
// others, so the kind is part of the contract.

#include "engine/base/errors.h"

namespace tmb {

using base::ArgumentError;
using base::InvalidDataError;
using base::IoError;
using base::MissingKeyError;
using base::NumberFormatError;

}  // namespace tmb
