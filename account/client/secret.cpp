/*
 * Creates, checks and erases the client's secrets with OpenSSL, and keeps a recovery code
 * enciphered in memory. Secrets travel as base64url text: NewProof encodes 32 random bytes, and
 * Secret tests the length and alphabet of such a text. RecoveryBuffer draws a fresh key and IV,
 * enciphers through Crypt, deciphers again on each Read, and zeroes its contents on Dispose.
 */
#include "account/client/secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "account/client/errors.h"
#include "engine/base/base64.h"
#include "engine/base/hash.h"

namespace tmb::vyx {

void Wipe(void* data, size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}
void Wipe(std::string& text) {
  // Must precede clear(), which sets the size to 0 and would leave nothing to overwrite.
  Wipe(text.data(), text.size());
  text.clear();
}
void Wipe(std::vector<uint8_t>& bytes) {
  Wipe(bytes.data(), bytes.size());
  bytes.clear();
}

namespace secret {

namespace {
// Gives the 6-bit value of a base64url character, so '-' is 62, while '+', '/' and '=' give -1.
int Index(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}
}  // namespace

bool Secret(std::string_view value) {
  // 32 bytes are 256 bits; at 6 bits a character that takes 43, the last one carrying only 4 bits.
  if (value.size() != 43) return false;
  for (char c : value) {
    if (Index(c) < 0) return false;
  }
  return true;
}

std::string Encode(std::span<const uint8_t> bytes) {
  return base::Base64Encode(bytes, base::Base64Form::kUrlUnpadded);
}

std::optional<std::vector<uint8_t>> Decode(std::string_view text) {
  return base::Base64Decode(text, base::Base64Form::kUrlUnpadded);
}

std::vector<uint8_t> RandomBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  // Anything but 1 means the bytes aren't random and must not be used, so nothing is returned.
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
    throw InvalidOperationError("Random generator failed");
  return bytes;
}

std::string NewProof() {
  auto bytes = RandomBytes(32);
  std::string proof = Encode(bytes);
  Wipe(bytes);
  return proof;
}

std::string Hash(std::string_view value) {
  base::Sha256Digest digest = base::Sha256(value);
  std::string out = Encode(digest);
  Wipe(digest.data(), digest.size());
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  return base::Sha256Hex(bytes);
}

}  // namespace secret

namespace {
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// key must hold 32 bytes and iv 16, because the cipher reads them through bare pointers.
std::vector<uint8_t> Crypt(bool encrypt, const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                           const uint8_t* data, size_t size) {
  CipherPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    throw InvalidOperationError("Cipher unavailable");
  // Padding adds up to one 16-byte block: 43 bytes encipher to 48, and deciphering those 48 gives
  // 43 again after the resize below.
  std::vector<uint8_t> out(size + 16);
  int len = 0, tail = 0;
  bool ok = EVP_CipherUpdate(ctx.get(), out.data(), &len, data, static_cast<int>(size)) == 1 &&
            EVP_CipherFinal_ex(ctx.get(), out.data() + len, &tail) == 1;
  if (!ok) {
    // When deciphering fails, out may already hold part of the plain text.
    Wipe(out);
    throw InvalidDataError("Cipher failed");
  }
  out.resize(static_cast<size_t>(len + tail));
  return out;
}
}  // namespace

RecoveryBuffer::RecoveryBuffer(std::string_view value) {
  if (!secret::Secret(value)) throw AccountException("invalid_recovery");
  key_ = secret::RandomBytes(32);
  iv_ = secret::RandomBytes(16);
  std::vector<uint8_t> plain(value.begin(), value.end());
  try {
    encrypted_ = Crypt(true, key_, iv_, plain.data(), plain.size());
  } catch (...) {
    // The plain copy is erased on the failing path as well as on the normal one.
    Wipe(plain);
    throw;
  }
  Wipe(plain);
}

RecoveryBuffer::~RecoveryBuffer() {
  Dispose();
}

// The returned string is a plain copy that the caller has to wipe; each call deciphers anew.
std::string RecoveryBuffer::Read() const {
  if (disposed_) throw ObjectDisposedError("RecoveryBuffer");
  std::vector<uint8_t> plain;
  try {
    plain = Crypt(false, key_, iv_, encrypted_.data(), encrypted_.size());
  } catch (...) {
    Wipe(plain);
    throw;
  }
  std::string text(plain.begin(), plain.end());
  Wipe(plain);
  return text;
}

void RecoveryBuffer::Dispose() {
  // Lets the destructor run after an explicit Dispose without doing the work twice.
  if (disposed_) return;
  disposed_ = true;
  // Zero in place so the size stays visible; the key and IV go with it.
  Wipe(encrypted_.data(), encrypted_.size());
  Wipe(key_);
  Wipe(iv_);
}

}  // namespace tmb::vyx
