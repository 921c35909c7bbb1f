#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tmb::vyx {

// Overwrites the bytes in a way the optimiser keeps.
void Wipe(void* data, size_t size);
void Wipe(std::string& text);
void Wipe(std::vector<uint8_t>& bytes);

// Clears a secret text when it goes out of scope.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  ~WipeOnExit() { Wipe(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

namespace secret {

// 43 characters of the base64url alphabet.
bool Secret(std::string_view value);
// base64url of RFC 4648 section 5 without padding.
std::string Encode(std::span<const uint8_t> bytes);
// Strict inverse of Encode; nullopt for anything Encode can't have produced.
std::optional<std::vector<uint8_t>> Decode(std::string_view text);
// 32 random bytes from the system's cryptographic generator, encoded.
std::string NewProof();
// SHA-256 of the ASCII bytes, encoded: the S256 challenge of a proof.
std::string Hash(std::string_view value);
// SHA-256 as lower-case hexadecimal.
std::string Sha256Hex(std::string_view bytes);
// Random bytes; throws when the generator fails.
std::vector<uint8_t> RandomBytes(size_t count);

}  // namespace secret

// Holds a recovery code enciphered under a key that never leaves the holder (AES-256-CBC,
// PKCS#7), so the plain text exists only while Read's caller uses it.
class RecoveryBuffer {
 public:
  // Throws AccountException("invalid_recovery") unless value is a secret text.
  explicit RecoveryBuffer(std::string_view value);
  ~RecoveryBuffer();
  RecoveryBuffer(const RecoveryBuffer&) = delete;
  RecoveryBuffer& operator=(const RecoveryBuffer&) = delete;

  std::string Read() const;
  void Dispose();
  bool Disposed() const { return disposed_; }
  // For tests: the enciphered bytes, to see that disposal zeroes them.
  const std::vector<uint8_t>& EncryptedForTest() const { return encrypted_; }

 private:
  std::vector<uint8_t> key_;
  std::vector<uint8_t> iv_;
  std::vector<uint8_t> encrypted_;
  bool disposed_ = false;
};

}  // namespace tmb::vyx
