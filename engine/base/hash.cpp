/*
 * Computes SHA-256 through OpenSSL, in one call or over a stream, and renders bytes as
 * hexadecimal. The text overloads view their bytes as uint8_t and end in the same span version. A
 * stream is ready once constructed, takes updates, and gives its digest on the first Finish.
 */
#include "engine/base/hash.h"

#include <openssl/evp.h>

#include <new>

namespace base {

namespace {

std::string Hex(std::span<const uint8_t> bytes, const char* digits) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0xAF picks digits[10], then digits[15].
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

}  // namespace

Sha256Digest Sha256(std::span<const uint8_t> bytes) {
  Sha256Digest out{};
  unsigned int n = 0;
  // A failed or short digest throws, so a returned array is always fully written.
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &n, EVP_sha256(), nullptr) != 1 || n != out.size())
    throw std::bad_alloc();
  return out;
}

Sha256Digest Sha256(std::string_view bytes) {
  return Sha256(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  return HexLower(Sha256(bytes));
}

std::string Sha256Hex(std::string_view bytes) {
  return HexLower(Sha256(bytes));
}

std::string HexLower(std::span<const uint8_t> bytes) {
  return Hex(bytes, "0123456789abcdef");
}

std::string HexUpper(std::span<const uint8_t> bytes) {
  return Hex(bytes, "0123456789ABCDEF");
}

struct Sha256Stream::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  bool finished = false;
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256Stream::Sha256Stream() : ctx_(std::make_unique<Context>()) {
  // If this throws, `ctx_` is already constructed and its destructor frees the context.
  if (!ctx_->md || EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

// Defaulted here because unique_ptr needs the complete Context to delete it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(std::span<const uint8_t> bytes) {
  if (ctx_->finished || bytes.empty()) return;
  EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size());
}

Sha256Digest Sha256Stream::Finish() {
  Sha256Digest out{};
  // A second call returns 32 zero bytes, not the earlier digest, so callers must keep the first
  // result.
  if (ctx_->finished) return out;
  ctx_->finished = true;
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx_->md, out.data(), &n);
  return out;
}

}  // namespace base
