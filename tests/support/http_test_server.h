#pragma once
// A small HTTP/HTTPS server on a free loopback port for tests, on the loopback
// peers' accept loop: each connection is served on its own thread and kept alive
// while the client asks so. The certificate is made for the server (self-signed,
// for 127.0.0.1 and localhost) unless one is given.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The request and response types alone: Asio and the rest of Beast stay in the server's own source,
// so the tests that only answer requests do not parse them.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "tools/loopback_https/https_server.h"
#include "tools/loopback_https/loopback_listener.h"

namespace tmb::testing {

struct TestCertificate {
  std::string cert_pem;
  std::string key_pem;
  std::vector<uint8_t> der;
  // Self-signed P-256 certificate valid from `not_before` to `not_after` seconds from now.
  static TestCertificate Make(const std::string& common_name = "127.0.0.1", long not_before = -3600,
                              long not_after = 86400);
};

class HttpTestServer {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;
  using Handler = std::function<Response(const Request&)>;

  // tls: serve HTTPS with `cert` (a fresh one when not given).
  explicit HttpTestServer(Handler handler, bool tls = false, const TestCertificate* cert = nullptr);
  ~HttpTestServer();

  int Port() const;
  std::string Url(const std::string& path) const;
  const TestCertificate& Certificate() const { return cert_; }
  // Requests seen so far (copies).
  std::vector<Request> Requests() const;
  // Connections accepted so far.
  size_t Connections() const;

  static Response Text(int status, std::string body, std::string content_type = "text/plain");

 private:
  Handler handler_;
  bool tls_;
  TestCertificate cert_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  // Last, so it stops before the members its handler uses go.
  std::unique_ptr<loopback::LoopbackListener> listener_;
};

}  // namespace tmb::testing
