#pragma once
// The one accept loop of the loopback peers and the test servers: HTTP/1.1 on 127.0.0.1 (port
// chosen by the system), plain or TLS, each connection on its own thread so a handler may block.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>  // before Asio: its headers miss it on this compiler

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace tmb::loopback {

class LoopbackListener {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;
  // Answers one request. The connection stays open for the next one only while both the request
  // and the response keep it alive; a handler that throws ends its connection without an answer.
  using Handler = std::function<Response(const Request&)>;

  struct Tls {
    std::string certificate_pem;
    std::string key_pem;
  };

  // Listening when constructed; serves TLS with `tls` when given, plain HTTP otherwise.
  LoopbackListener(Handler handler, std::optional<Tls> tls);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t Port() const;
  bool Secure() const;
  // Connections accepted so far, closed ones included.
  size_t Accepted() const;
  // Stops accepting, shuts the open connections down and joins every thread; a handler still
  // running is waited for. Safe to call more than once.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tmb::loopback
