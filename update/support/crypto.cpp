#include "update/support/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "update/support/errors.h"

namespace tmb::upd {

Bytes Sha256(std::span<const uint8_t> data) {
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256(data.data(), data.size(), out.data());
  return out;
}

Bytes Sha256(std::string_view text) {
  return Sha256(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Bytes Sha256File(const std::filesystem::path& path, const engine::CancellationToken& token) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) ThrowFileError("Cannot open " + path.string(), errno);
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  std::vector<uint8_t> buf(1 << 16);
  while (true) {
    token.ThrowIfCancellationRequested();
    size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
    if (n > 0) SHA256_Update(&ctx, buf.data(), n);
    if (n < buf.size()) {
      if (std::ferror(f.get())) ThrowFileError("Cannot read " + path.string(), errno);
      break;
    }
  }
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256_Final(out.data(), &ctx);
  return out;
}

static std::string Hex(std::span<const uint8_t> bytes, const char* digits) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string HexUpper(std::span<const uint8_t> bytes) {
  return Hex(bytes, "0123456789ABCDEF");
}
std::string HexLower(std::span<const uint8_t> bytes) {
  return Hex(bytes, "0123456789abcdef");
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

static int B64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

Bytes Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw FormatError("The input is not a valid Base-64 string.");
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      if (c == '=') {
        if (i + 4 != text.size() || j < 2) throw FormatError("The input is not a valid Base-64 string.");
        v[j] = 0;
        ++pad;
      } else {
        if (pad) throw FormatError("The input is not a valid Base-64 string.");
        v[j] = B64Value(c);
        if (v[j] < 0) throw FormatError("The input is not a valid Base-64 string.");
      }
    }
    uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

std::string Base64Encode(std::span<const uint8_t> data) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t n = data[i] << 16;
    if (i + 1 < data.size()) n |= data[i + 1] << 8;
    if (i + 2 < data.size()) n |= data[i + 2];
    s += t[(n >> 18) & 63];
    s += t[(n >> 12) & 63];
    s += i + 1 < data.size() ? t[(n >> 6) & 63] : '=';
    s += i + 2 < data.size() ? t[n & 63] : '=';
  }
  return s;
}

size_t RsaPublicKey::ModulusLength() const {
  size_t i = 0;
  while (i < modulus.size() && modulus[i] == 0) ++i;
  return modulus.size() - i;
}

RsaPublicKey RsaPublicKey::FromBase64(std::string_view modulus, std::string_view exponent) {
  return {Base64Decode(modulus), Base64Decode(exponent)};
}

bool RsaVerifySha256(const RsaPublicKey& key, std::span<const uint8_t> data,
                     std::span<const uint8_t> signature) {
  if (key.modulus.empty() || key.exponent.empty()) throw CryptoError("The RSA key is incomplete.");
  BIGNUM* n = BN_bin2bn(key.modulus.data(), static_cast<int>(key.modulus.size()), nullptr);
  BIGNUM* e = BN_bin2bn(key.exponent.data(), static_cast<int>(key.exponent.size()), nullptr);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* pkey = nullptr;
  bool built = pctx && EVP_PKEY_fromdata_init(pctx) > 0 &&
               EVP_PKEY_fromdata(pctx, &pkey, EVP_PKEY_PUBLIC_KEY, params) > 0;
  EVP_PKEY_CTX_free(pctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(n);
  BN_free(e);
  if (!built) throw CryptoError("The RSA key cannot be used.");
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_PKEY_CTX* vctx = nullptr;
  int rc = -1;
  if (EVP_DigestVerifyInit(md, &vctx, EVP_sha256(), nullptr, pkey) > 0 &&
      EVP_PKEY_CTX_set_rsa_padding(vctx, RSA_PKCS1_PADDING) > 0) {
    rc = EVP_DigestVerify(md, signature.data(), signature.size(), data.data(), data.size());
  }
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(pkey);
  if (rc == 1) return true;
  if (rc == 0) return false;
  // A signature of the wrong length is reported as an error by OpenSSL; it is simply not a match.
  return false;
}

std::string RandomHex128() {
  uint8_t b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw CryptoError("No random bytes.");
  return HexLower(b);
}

}  // namespace tmb::upd
