#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tmb::loopback {

struct HttpsRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::string Header(const std::string& name) const;
  // The target without its query.
  std::string Path() const;
};

struct HttpsResponse {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

// A self-signed P-256 certificate for 127.0.0.1 and localhost: the one maker of the loopback peers
// and the tests.
struct LoopbackCertificate {
  std::string certificate_pem;
  std::string key_pem;
  std::vector<uint8_t> der;
  std::string sha256_hex;  // of the certificate's DER bytes, lower-case
  // Valid from `not_before` to `not_after` seconds from now, with `common_name` as its subject.
  static LoopbackCertificate Make(const std::string& common_name = "127.0.0.1", long not_before = -3600,
                                  long not_after = 7 * 24 * 3600);
  // One made on first use and kept for the rest of the process.
  static const LoopbackCertificate& ForRun();
  // SHA-256 of a PEM certificate's DER bytes, lower-case hex; empty when the PEM does not parse.
  static std::string PinOf(const std::string& certificate_pem);
};

// Serves one request per connection on 127.0.0.1 (port chosen by the system), each connection on
// its own thread; the handler may block (tests hold requests that way). Stop() joins everything.
class HttpsServer {
 public:
  using Handler = std::function<HttpsResponse(const HttpsRequest&)>;
  explicit HttpsServer(Handler handler);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  uint16_t Port() const;
  std::string Origin() const;  // "https://127.0.0.1:<port>"
  const LoopbackCertificate& Certificate() const { return LoopbackCertificate::ForRun(); }
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tmb::loopback
