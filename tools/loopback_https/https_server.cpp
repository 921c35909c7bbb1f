#include "tools/loopback_https/https_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <boost/beast/http.hpp>

#include "tools/loopback_https/loopback_listener.h"

namespace tmb::loopback {

namespace http = boost::beast::http;

// Lower-cases only the name asked for, so it relies on the map's keys being lower case already, as
// HttpsRequestFromBeast stores them. An absent header and an empty one both give "".
std::string HttpsRequest::Header(const std::string& name) const {
  std::string key = name;
  std::transform(key.begin(), key.end(), key.begin(), ::tolower);
  auto it = headers.find(key);
  return it == headers.end() ? std::string() : it->second;
}

// "/a?b=1" gives "/a"; without a '?' find returns npos and substr keeps the whole target.
std::string HttpsRequest::Path() const {
  return target.substr(0, target.find('?'));
}

namespace {

// Copies the bytes, because the memory belongs to the BIO and goes away with BIO_free.
std::string Bio(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(len));
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

std::string Sha256Hex(const unsigned char* data, size_t size) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(data, size, digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace

LoopbackCertificate LoopbackCertificate::Make(const std::string& common_name, long not_before,
                                              long not_after) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Check(key != nullptr, "key");
  X509* cert = X509_new();
  // X.509 versions count from zero: 2 means v3, which the extensions below need.
  X509_set_version(cert, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the serial within 16 bytes in DER, where a first byte of 0x80 or
  // more would need a zero byte in front.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert), not_before);
  X509_gmtime_adj(X509_getm_notAfter(cert), not_after);
  X509_set_pubkey(cert, key);
  // The name returned is the certificate's own, so the entry is added in place and nothing is
  // freed here.
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  // Copies the subject, so it must follow the CN entry; issuer and subject being equal makes the
  // certificate self-issued.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                            std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"},
                            std::pair{NID_ext_key_usage, "serverAuth"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    // Adds a copy at the end (-1), which is why the extension is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers all the fields set above; the call returns the
  // signature's size, or 0 on failure.
  Check(X509_sign(cert, key, EVP_sha256()) > 0, "sign");

  LoopbackCertificate out;
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  out.certificate_pem = Bio(bio);
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  out.key_pem = Bio(bio);
  BIO_free(bio);
  // A null pointer makes i2d_X509 allocate the buffer, which OPENSSL_free must then release.
  unsigned char* der = nullptr;
  int len = i2d_X509(cert, &der);
  Check(len > 0, "encoding");
  out.der.assign(der, der + len);
  OPENSSL_free(der);
  out.sha256_hex = Sha256Hex(out.der.data(), out.der.size());
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

// The local static is initialised once even when threads race here; if Make throws, the next call
// tries again.
const LoopbackCertificate& LoopbackCertificate::ForRun() {
  static const LoopbackCertificate certificate = Make();
  return certificate;
}

// Equals sha256_hex for the same certificate, since both hash the DER form. Only the first
// certificate in the text is read.
std::string LoopbackCertificate::PinOf(const std::string& certificate_pem) {
  BIO* b = BIO_new_mem_buf(certificate_pem.data(), static_cast<int>(certificate_pem.size()));
  if (!b) return "";
  X509* x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
  BIO_free(b);
  if (!x) return "";
  unsigned char* der = nullptr;
  int len = i2d_X509(x, &der);
  X509_free(x);
  if (len <= 0) return "";
  std::string pin = Sha256Hex(der, static_cast<size_t>(len));
  OPENSSL_free(der);
  return pin;
}

struct HttpsServer::Impl {
  std::unique_ptr<LoopbackListener> listener;
};

namespace {

HttpsRequest HttpsRequestFromBeast(const LoopbackListener::Request& req) {
  HttpsRequest request;
  request.method = std::string(req.method_string());
  request.target = std::string(req.target());
  for (const auto& field : req) {
    std::string key(field.name_string());
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    // When a field is repeated, the last value wins.
    request.headers[key] = std::string(field.value());
  }
  request.body = req.body();
  return request;
}

LoopbackListener::Response HttpsResponseToBeast(const HttpsResponse& reply) {
  http::response<http::string_body> res{static_cast<http::status>(reply.status), 11};
  res.set(http::field::content_type, reply.content_type);
  // set replaces a field of the same name, so a Content-Type among the reply's headers overrides
  // content_type.
  for (const auto& [n, v] : reply.headers) res.set(n, v);
  // One request per connection: the peers' clients must not count on a kept connection.
  res.keep_alive(false);
  res.body() = reply.body;
  // Must follow the body, whose size it uses for Content-Length.
  res.prepare_payload();
  return res;
}

}  // namespace

HttpsServer::HttpsServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  const auto& cert = LoopbackCertificate::ForRun();
  impl_->listener = std::make_unique<LoopbackListener>(
      [handler = std::move(handler)](const LoopbackListener::Request& req) {
        HttpsResponse reply;
        // A std::exception from the handler becomes a 500 with a fixed JSON body, so the client
        // still gets an answer, without the exception's text.
        try {
          reply = handler(HttpsRequestFromBeast(req));
        } catch (const std::exception&) {
          reply = HttpsResponse{};
          reply.status = 500;
          reply.body = "{\"error\":\"server_error\"}";
        }
        return HttpsResponseToBeast(reply);
      },
      LoopbackListener::Tls{cert.certificate_pem, cert.key_pem});
}

// An explicit Stop() may have come before, so the listener's Stop must bear a second call.
HttpsServer::~HttpsServer() {
  Stop();
}

uint16_t HttpsServer::Port() const {
  return impl_->listener->Port();
}

// Uses the address, which the certificate covers with its IP entry.
std::string HttpsServer::Origin() const {
  return "https://127.0.0.1:" + std::to_string(Port());
}

void HttpsServer::Stop() {
  impl_->listener->Stop();
}

}  // namespace tmb::loopback
