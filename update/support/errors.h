#pragma once
// Failure kinds of the update package. Screens classify failures by kind, so each kind is a class.

#include <stdexcept>
#include <string>

#include "engine/tasks.h"

namespace tmb::upd {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArgumentError : public Error {
 public:
  ArgumentError(const std::string& message, std::string param = {})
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
  ArgumentOutOfRangeError(const std::string& param, const std::string& message = "Value out of range.")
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

class InvalidDataError : public Error {
 public:
  using Error::Error;
};

class FormatError : public Error {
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

// Input/output failures keep the system's error number (0 when none applies).
class IoError : public Error {
 public:
  explicit IoError(const std::string& what, int code = 0) : Error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

class EndOfStreamError : public IoError {
 public:
  EndOfStreamError() : IoError("Unexpected end of stream.") {}
};

// EACCES and EPERM: the storage location may not be used.
class AccessDeniedError : public Error {
 public:
  AccessDeniedError(const std::string& what, int code) : Error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// A cancellation; also catchable as the engine's cancellation.
using OperationCanceled = engine::OperationCanceledError;

inline void ThrowIfCancelled(const engine::CancellationToken& token) {
  token.ThrowIfCancellationRequested();
}

// Throws the error matching errno `code` for a file operation: access denied for EACCES/EPERM,
// an I/O error carrying the code otherwise.
[[noreturn]] void ThrowFileError(const std::string& what, int code);

// True for ENOSPC and EDQUOT.
bool IsDiskFullCode(int code);

}  // namespace tmb::upd
