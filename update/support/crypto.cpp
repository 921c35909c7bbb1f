/*
 * Hashes data, converts Base64, checks RSA signatures and draws random names, turning failures of
 * the layers below into the package's own exceptions. Digests are returned as raw bytes, not hex.
 * FromBase64 only decodes a key; whether its numbers form a usable one shows first in
 * RsaVerifySha256.
 */
#include "update/support/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "engine/base/base64.h"
#include "update/support/errors.h"

namespace tmb::upd {

Bytes Sha256(std::span<const uint8_t> data) {
  auto digest = base::Sha256(data);
  return Bytes(digest.begin(), digest.end());
}

Bytes Sha256(std::string_view text) {
  return Sha256(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Bytes Sha256File(const std::filesystem::path& path, const engine::CancellationToken& token) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) ThrowSystemError(errno, "Cannot open " + path.string());
  base::Sha256Stream digest;
  std::vector<uint8_t> buf(1 << 16);
  while (true) {
    // Tested once per 64 KiB block, so cancelling the hash of a large file does not have to wait
    // for its end.
    token.ThrowIfCancellationRequested();
    size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
    if (n > 0) digest.Update(std::span<const uint8_t>(buf.data(), n));
    // A short read means either the end of the file or an error, and only ferror tells them apart;
    // without it a failed read would give the digest of a truncated file.
    if (n < buf.size()) {
      if (std::ferror(f.get())) ThrowSystemError(errno, "Cannot read " + path.string());
      break;
    }
  }
  auto out = digest.Finish();
  return Bytes(out.begin(), out.end());
}

Bytes Base64Decode(std::string_view text) {
  auto bytes = base::Base64Decode(text);
  if (!bytes) throw FormatError("The input is not a valid Base-64 string.");
  return std::move(*bytes);
}

std::string Base64Encode(std::span<const uint8_t> data) {
  return base::Base64Encode(data);
}

// Counts from the first non-zero byte: 257 bytes with one leading zero give 256, and an empty or
// all-zero modulus gives 0.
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
  // Everything used to build the key is released before the result is tested, so the throw below
  // leaks none of it. The finished pkey has its own copy of the numbers.
  EVP_PKEY_CTX_free(pctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(n);
  BN_free(e);
  if (!built) throw CryptoError("The RSA key cannot be used.");
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_PKEY_CTX* vctx = nullptr;
  // Keeps this value when the set-up below fails, which then ends as false, just like a mismatch.
  int rc = -1;
  if (EVP_DigestVerifyInit(md, &vctx, EVP_sha256(), nullptr, pkey) > 0 &&
      EVP_PKEY_CTX_set_rsa_padding(vctx, RSA_PKCS1_PADDING) > 0) {
    rc = EVP_DigestVerify(md, signature.data(), signature.size(), data.data(), data.size());
  }
  // vctx is owned by md and goes with it, so it must not be freed separately.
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
