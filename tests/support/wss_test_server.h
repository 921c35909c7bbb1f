#pragma once
// A TLS WebSocket server on a free loopback port, built on Boost.Beast, so our
// hand-written client is checked against an independent implementation. Each
// connection runs the script on the server's thread, then closes normally.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>  // before Asio: its headers miss it on this compiler
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "tests/support/http_test_server.h"

namespace tmb::testing {

class WssTestServer {
 public:
  struct Connection {
    std::string target;
    std::string authorization;
    int index = 0;
  };
  class Peer {
   public:
    virtual ~Peer() = default;
    virtual void SendText(const std::string& text) = 0;
    virtual void SendBinary(const std::string& data) = 0;
    // Waits for a message from the client ("" when the connection ended).
    virtual std::string Receive() = 0;
    // The code of the client's close frame after Receive gave "" (1006 when it sent none).
    virtual int CloseCode() = 0;
    // Bytes written as they stand, past the WebSocket layer (hand-made frames).
    virtual void SendRaw(const std::string& bytes) = 0;
    // One frame of the client read past the WebSocket layer: its opcode and unmasked payload
    // (opcode -1 when the connection ended first).
    virtual std::pair<int, std::string> ReceiveRawFrame() = 0;
  };
  using Script = std::function<void(const Connection&, Peer&)>;

  explicit WssTestServer(Script script, const TestCertificate* cert = nullptr);
  ~WssTestServer();

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  const TestCertificate& Certificate() const { return cert_; }
  std::vector<Connection> Connections() const;

 private:
  void Serve();
  void Handle(boost::asio::ip::tcp::socket sock, int index);

  Script script_;
  TestCertificate cert_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::ssl::context ssl_{boost::asio::ssl::context::tls_server};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Connection> connections_;
  std::vector<std::thread> handlers_;
  std::vector<int> fds_;
};

}  // namespace tmb::testing
