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

// A self-signed certificate for 127.0.0.1 and localhost, made once per process.
struct LoopbackCertificate {
  std::string certificate_pem;
  std::string key_pem;
  std::string sha256_hex;  // of the certificate's DER bytes, lower-case
  static const LoopbackCertificate& ForRun();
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
