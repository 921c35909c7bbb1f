#pragma once
// The one family of failure kinds. Callers classify failures by kind (they catch the base they care
// about), so each kind is a class of one hierarchy rooted at base::Error rather than a code in one
// flat type. Every layer throws these; a layer adds a kind only for a failure of its own.

#include <stdexcept>
#include <string>

namespace base {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A caller's mistake: a bad or missing argument. `Param()` names the argument when known.
class ArgumentError : public Error {
 public:
  explicit ArgumentError(const std::string& message, std::string param = {})
      : Error(message), param_(std::move(param)) {}
  const std::string& Param() const { return param_; }

 private:
  std::string param_;
};

class ArgumentMissingError : public ArgumentError {
 public:
  explicit ArgumentMissingError(const std::string& param)
      : ArgumentError("Value cannot be null: " + param, param) {}
};

class ArgumentOutOfRangeError : public ArgumentError {
 public:
  explicit ArgumentOutOfRangeError(const std::string& param,
                                   const std::string& message = "Value out of range.")
      : ArgumentError(message, param) {}
};

class InvalidOperationError : public Error {
 public:
  using Error::Error;
};

class ObjectDisposedError : public InvalidOperationError {
 public:
  explicit ObjectDisposedError(std::string object)
      : InvalidOperationError("Cannot access a disposed object: " + object), object_(std::move(object)) {}
  const std::string& Object() const { return object_; }

 private:
  std::string object_;
};

// Text that does not have the form asked for.
class FormatError : public Error {
 public:
  using Error::Error;
};

class UriFormatError : public FormatError {
 public:
  using FormatError::FormatError;
};

// A number that does not parse.
class NumberFormatError : public FormatError {
 public:
  using FormatError::FormatError;
};

// Input that breaks the rules of its format or protocol: retrying does not help.
class InvalidDataError : public Error {
 public:
  using Error::Error;
};

// Text that isn't JSON, or a field of the wrong type.
class JsonError : public InvalidDataError {
 public:
  using InvalidDataError::InvalidDataError;
};

// A required member missing from a JSON object.
class MissingKeyError : public Error {
 public:
  using Error::Error;
};

class CryptoError : public Error {
 public:
  using Error::Error;
};

class OverflowError : public Error {
 public:
  using Error::Error;
};

class TimeoutError : public Error {
 public:
  using Error::Error;
};

class OperationCanceledError : public Error {
 public:
  OperationCanceledError() : Error("The operation was canceled.") {}
};

// Input/output and transport failures keep the system's error number (0 when none applies).
class IoError : public Error {
 public:
  explicit IoError(const std::string& what, int code = 0) : Error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// ENOSPC and EDQUOT: no room left on the volume or in the user's quota.
class DiskFullError : public IoError {
 public:
  using IoError::IoError;
};

class EndOfStreamError : public IoError {
 public:
  EndOfStreamError() : IoError("Unexpected end of stream.") {}
};

// The HTTP exchange itself failed (no connection, TLS refused, reset).
class TransportError : public IoError {
 public:
  using IoError::IoError;
};

// EACCES and EPERM: the location may not be used.
class AccessDeniedError : public Error {
 public:
  AccessDeniedError(const std::string& what, int code) : Error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Throws the kind that matches errno value `code` for an operation described by `what`: disk full
// for ENOSPC/EDQUOT, access denied for EACCES/EPERM, a plain I/O error otherwise.
[[noreturn]] void ThrowSystemError(int code, const std::string& what);

// True for ENOSPC and EDQUOT.
bool IsDiskFullCode(int code);

}  // namespace base
