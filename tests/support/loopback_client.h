#pragma once
// Bare clients of the loopback peers for tests: one HTTPS request that reports the certificate the
// server presented instead of checking it, and plain TCP connects. Asio stays in this helper's
// source, so the tests that use it do not parse it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The same with `bytes` sent as they stand, for requests no HTTP client would write.
HttpsReply HttpsRaw(int port, const std::string& bytes);

// A TCP connection to 127.0.0.1:port held open while this lives (throws when the connect fails).
class TcpConnection {
 public:
  explicit TcpConnection(int port);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // The key exchange with a server that does not scramble: its key read, a client key sent; the
  // frames then go as they are.
  void ExchangeKeys();
  void Send(const std::vector<uint8_t>& bytes);
  // What arrives until `n` bytes came, the peer ended the connection or `seconds` passed.
  std::vector<uint8_t> Read(size_t n, double seconds);
  // True once the peer has ended the connection, within `seconds`.
  bool EndsWithin(double seconds);

 private:
  struct Socket;
  std::unique_ptr<Socket> socket_;
};

// Opens a WebSocket to `target` with `bearer`, sends a close frame with code 1000 and waits up to
// `seconds` for the server's answering close: whether it came, and its code.
struct WebSocketClose {
  bool answered = false;
  int code = 0;
};
WebSocketClose CloseWebSocket(int port, const std::string& target, const std::string& bearer, double seconds);

}  // namespace tmb::loopback_client
