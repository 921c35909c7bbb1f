#pragma once
// Bare clients of the loopback peers for tests: one HTTPS request that reports the certificate the
// server presented instead of checking it, and plain TCP connects. Asio stays in this helper's
// source, so the tests that use it do not parse it.

#include <memory>
#include <string>

#include <boost/beast/http/verb.hpp>

namespace tmb::loopback_client {

struct HttpsReply {
  int status = 0;
  std::string body;
  std::string pin;  // SHA-256 of the certificate the server presented
};

// One HTTPS request to 127.0.0.1:port; the certificate is not verified, only reported.
HttpsReply Https(int port, boost::beast::http::verb verb, const std::string& target,
                 const std::string& body = "", const std::string& bearer = "");

// Connects over TCP and reads the server's 128-byte key: the framed transport is being served.
bool TcpServes(int port);

// A TCP connection to 127.0.0.1:port held open while this lives (throws when the connect fails).
class TcpConnection {
 public:
  explicit TcpConnection(int port);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

 private:
  struct Socket;
  std::unique_ptr<Socket> socket_;
};

}  // namespace tmb::loopback_client
