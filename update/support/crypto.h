#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/hash.h"
#include "engine/base/text.h"
#include "engine/tasks.h"

namespace tmb::upd {

using Bytes = std::vector<uint8_t>;

Bytes Sha256(std::span<const uint8_t> data);
Bytes Sha256(std::string_view text);
// Streams the file once; throws the file's error when it cannot be read.
Bytes Sha256File(const std::filesystem::path& path, const engine::CancellationToken& token = {});

using base::EqualsIgnoreCase;
using base::HexLower;
using base::HexUpper;

// Standard Base64 with padding; throws FormatError on anything else.
Bytes Base64Decode(std::string_view text);
std::string Base64Encode(std::span<const uint8_t> data);

// An RSA public key as modulus and exponent bytes (big-endian, no private parts).
struct RsaPublicKey {
  Bytes modulus;
  Bytes exponent;
  // Leading zero bytes are not part of the modulus length.
  size_t ModulusLength() const;
  static RsaPublicKey FromBase64(std::string_view modulus, std::string_view exponent);
};

// RSASSA-PKCS1-v1_5 with SHA-256. False on a mismatch; CryptoError when the key or signature is unusable.
bool RsaVerifySha256(const RsaPublicKey& key, std::span<const uint8_t> data,
                     std::span<const uint8_t> signature);

// 32 lower-case hex digits from the system's random source.
std::string RandomHex128();

}  // namespace tmb::upd
