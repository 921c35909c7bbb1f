/*
 * Starts a loopback listener whose callback records each request, then passes it to the test's
 * handler and sends back what that returns. Requests are recorded on the listener's side and read
 * by the test, so both go through one mutex. With TLS, the certificate is kept here so a test can
 * compare it with what a client saw.
 */
#include "tests/support/http_test_server.h"

#include <optional>

namespace tmb::testing {

namespace http = boost::beast::http;

TestCertificate TestCertificate::Make(const std::string& cn, long not_before, long not_after) {
  loopback::LoopbackCertificate made = loopback::LoopbackCertificate::Make(cn, not_before, not_after);
  return {std::move(made.certificate_pem), std::move(made.key_pem), std::move(made.der)};
}

HttpTestServer::HttpTestServer(Handler handler, bool tls, const TestCertificate* cert)
    : handler_(std::move(handler)), tls_(tls) {
  std::optional<loopback::LoopbackListener::Tls> identity;
  if (tls_) {
    cert_ = cert ? *cert : TestCertificate::Make();
    identity = loopback::LoopbackListener::Tls{cert_.cert_pem, cert_.key_pem};
  }
  listener_ = std::make_unique<loopback::LoopbackListener>(
      [this](const Request& req) {
        {
          // The lock covers the recording alone, so a handler may take its time, or call
          // Requests() itself, without a deadlock.
          std::lock_guard lock(mutex_);
          requests_.push_back(req);
        }
        Response res = handler_(req);
        // Set after the handler returns, so the client's wish replaces whatever the handler chose.
        res.keep_alive(req.keep_alive());
        return res;
      },
      std::move(identity));
}

HttpTestServer::~HttpTestServer() {
  listener_->Stop();
}

int HttpTestServer::Port() const {
  return listener_->Port();
}

std::string HttpTestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port()) + path;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t HttpTestServer::Connections() const {
  return listener_->Accepted();
}

HttpTestServer::Response HttpTestServer::Text(int status, std::string body, std::string content_type) {
  Response r{static_cast<http::status>(status), 11};
  r.set(http::field::content_type, content_type);
  r.body() = std::move(body);
  // Needs the body in place, since it derives Content-Length from it.
  r.prepare_payload();
  return r;
}

}  // namespace tmb::testing
