#pragma once
// SHA-256 (through OpenSSL's EVP interface) and hexadecimal forms of digests.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace base {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::span<const uint8_t> bytes);
Sha256Digest Sha256(std::string_view bytes);
// Lower-case hexadecimal SHA-256 (certificate pins, package and content digests).
std::string Sha256Hex(std::span<const uint8_t> bytes);
std::string Sha256Hex(std::string_view bytes);

std::string HexLower(std::span<const uint8_t> bytes);
std::string HexUpper(std::span<const uint8_t> bytes);

// A digest fed piece by piece (files too large to hold).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(std::span<const uint8_t> bytes);
  // Ends the stream; later updates are ignored.
  Sha256Digest Finish();

 private:
  struct Context;
  std::unique_ptr<Context> ctx_;
};

}  // namespace base
