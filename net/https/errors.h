#pragma once
// Error kinds of the HTTPS path. The realtime channel retries the transient ones
// and stops on the others, so the kind is part of the contract.

#include <stdexcept>
#include <string>

namespace tmb {

// Input that breaks the protocol's rules: never retried.
class InvalidDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Transport trouble (a refused upgrade, a cut stream): worth a reconnect.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A required member missing from a JSON object (transient for the realtime channel).
class MissingKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number that does not parse (transient for the realtime channel).
class NumberFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Misuse of an argument at creation.
class ArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace tmb
