#include "tests/support/http_test_server.h"

#include <sys/socket.h>

namespace tmb::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

TestCertificate TestCertificate::Make(const std::string& cn, long not_before, long not_after) {
  loopback::LoopbackCertificate made = loopback::LoopbackCertificate::Make(cn, not_before, not_after);
  return {std::move(made.certificate_pem), std::move(made.key_pem), std::move(made.der)};
}

HttpTestServer::HttpTestServer(Handler handler, bool tls, const TestCertificate* cert)
    : handler_(std::move(handler)),
      tls_(tls),
      acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
  if (tls_) {
    cert_ = cert ? *cert : TestCertificate::Make();
    ssl_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    ssl_->use_certificate_chain(asio::buffer(cert_.cert_pem));
    ssl_->use_private_key(asio::buffer(cert_.key_pem), asio::ssl::context::pem);
  }
  thread_ = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
  stopping_ = true;
  boost::system::error_code ec;
  // Wake the blocking accept.
  tcp::socket poke(io_);
  poke.connect(acceptor_.local_endpoint(), ec);
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : connections_) t.join();
}

std::string HttpTestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t HttpTestServer::Connections() const {
  std::lock_guard lock(mutex_);
  return open_fds_.size();
}

HttpTestServer::Response HttpTestServer::Text(int status, std::string body, std::string content_type) {
  Response r{static_cast<http::status>(status), 11};
  r.set(http::field::content_type, content_type);
  r.body() = std::move(body);
  r.prepare_payload();
  return r;
}

void HttpTestServer::Serve() {
  while (!stopping_) {
    boost::system::error_code ec;
    tcp::socket sock(io_);
    acceptor_.accept(sock, ec);
    if (ec || stopping_) break;
    {
      std::lock_guard lock(mutex_);
      open_fds_.push_back(sock.native_handle());
    }
    connections_.emplace_back([this, s = std::move(sock)]() mutable { HandleConnection(std::move(s)); });
  }
}

template <typename Stream>
static void ServeStream(Stream& stream, HttpTestServer::Handler& handler, std::mutex& mutex,
                        std::vector<HttpTestServer::Request>& seen) {
  beast::flat_buffer buffer;
  for (;;) {
    HttpTestServer::Request req;
    boost::system::error_code ec;
    http::read(stream, buffer, req, ec);
    if (ec) return;
    {
      std::lock_guard lock(mutex);
      seen.push_back(req);
    }
    auto res = handler(req);
    res.keep_alive(req.keep_alive());
    http::write(stream, res, ec);
    if (ec || !req.keep_alive()) return;
  }
}

void HttpTestServer::HandleConnection(tcp::socket sock) {
  if (stopping_) return;
  if (!tls_) {
    ServeStream(sock, handler_, mutex_, requests_);
    boost::system::error_code ec;
    sock.shutdown(tcp::socket::shutdown_both, ec);
    return;
  }
  asio::ssl::stream<tcp::socket> stream(std::move(sock), *ssl_);
  boost::system::error_code ec;
  stream.handshake(asio::ssl::stream_base::server, ec);
  if (ec) return;
  ServeStream(stream, handler_, mutex_, requests_);
  stream.shutdown(ec);
}

}  // namespace tmb::testing
