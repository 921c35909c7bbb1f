#pragma once

#include <stdexcept>
#include <string>

namespace tmb::vyx {

// Failure kinds. Callers classify failures by kind (catch the base they care about), so each kind
// is a real class in one hierarchy rather than a code in one flat type.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArgumentError : public Error {
 public:
  using Error::Error;
};

class ArgumentMissingError : public ArgumentError {
 public:
  explicit ArgumentMissingError(std::string param)
      : ArgumentError("Value cannot be null: " + param), param_(std::move(param)) {}
  const std::string& Param() const { return param_; }

 private:
  std::string param_;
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

class FormatError : public Error {
 public:
  using Error::Error;
};

class UriFormatError : public FormatError {
 public:
  using FormatError::FormatError;
};

class InvalidDataError : public Error {
 public:
  using Error::Error;
};

// The JSON reader's failure on text that isn't JSON, or a field of the wrong type.
class JsonError : public InvalidDataError {
 public:
  using InvalidDataError::InvalidDataError;
};

// File-system failures keep the system's error number.
class IoError : public Error {
 public:
  IoError(const std::string& what, int code) : Error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// ENOSPC and EDQUOT: no room left on the volume or in the user's quota.
class DiskFullError : public IoError {
 public:
  using IoError::IoError;
};

// EACCES and EPERM.
class UnauthorizedAccessError : public Error {
 public:
  UnauthorizedAccessError(const std::string& what, int code) : Error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

class TimeoutError : public Error {
 public:
  using Error::Error;
};

class CancelledError : public Error {
 public:
  CancelledError() : Error("The operation was canceled.") {}
};

// The HTTP exchange itself failed (no connection, TLS refused, reset).
class TransportError : public Error {
 public:
  using Error::Error;
};

// Every account failure: one message, the error word in Code().
class AccountException : public Error {
 public:
  explicit AccountException(std::string code) : Error("Account request failed"), code_(std::move(code)) {}
  const std::string& Code() const { return code_; }

 private:
  std::string code_;
};

// Throws the error kind that matches errno value `err` (DiskFull, UnauthorizedAccess or plain IoError).
[[noreturn]] void ThrowSystemError(int err, const std::string& what);

// True when `e` is an AccountException with exactly `code`.
bool IsAccountError(const std::exception& e, std::string_view code);

}  // namespace tmb::vyx
