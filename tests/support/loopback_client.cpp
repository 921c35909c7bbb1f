// clang-format off
#include <utility>  // before Asio: its headers miss it on this compiler
// clang-format on

#include "tests/support/loopback_client.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <functional>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace tmb::loopback_client {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

// The pin is lower-case hexadecimal without separators, two digits per byte: 0xAB adds "ab", and
// the 32 bytes of SHA-256 give 64 characters.
std::string ClientPinOf(X509* cert) {
  unsigned char md[32];
  unsigned int n = 0;
  X509_digest(cert, EVP_sha256(), md, &n);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; ++i) s += {hex[md[i] >> 4], hex[md[i] & 15]};
  return s;
}

tcp::endpoint LoopbackEndpoint(int port) {
  return tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
}

// Runs `io` until its work is done or `seconds` pass; then `cancel` ends what is left.
template <typename Cancel>
void RunFor(asio::io_context& io, double seconds, Cancel cancel) {
  // A run that finished its work leaves the context stopped, and a stopped context runs nothing;
  // the restart lets one connection be read several times.
  io.restart();
  io.run_for(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds)));
  // Not stopped means that time ran out with an operation still pending. The operation's handler
  // refers to locals of the caller, so it is cancelled and run to its end here, before those
  // locals go.
  if (!io.stopped()) {
    cancel();
    io.restart();
    io.run();
  }
}

// TCP first, then the TLS handshake over it; either one throws on failure.
void ConnectTls(beast::ssl_stream<tcp::socket>& stream, int port) {
  stream.next_layer().connect(LoopbackEndpoint(port));
  stream.handshake(asio::ssl::stream_base::client);
}

}  // namespace

HttpsReply Https(int port, http::verb verb, const std::string& target, const std::string& body,
                 const std::string& bearer) {
  asio::io_context io;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  // Lets the handshake succeed with a self-signed certificate.
  ctx.set_verify_mode(asio::ssl::verify_none);
  beast::ssl_stream<tcp::socket> stream(io, ctx);
  ConnectTls(stream, port);
  HttpsReply out;
  // This call returns a reference of its own, hence the X509_free below.
  if (X509* cert = SSL_get1_peer_certificate(stream.native_handle())) {
    out.pin = ClientPinOf(cert);
    X509_free(cert);
  }
  http::request<http::string_body> req{verb, target, 11};
  req.set(http::field::host, "127.0.0.1");
  if (!bearer.empty()) req.set(http::field::authorization, "Bearer " + bearer);
  if (!body.empty()) {
    req.set(http::field::content_type, "application/json");
    req.body() = body;
  }
  // Asks the server to close after this one reply, as the stream is not used again.
  req.keep_alive(false);
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  out.status = static_cast<int>(res.result_int());
  out.body = res.body();
  beast::error_code ec;
  // The reply is already complete, so an error here, such as a peer that closes without a TLS
  // goodbye, is dropped instead of thrown.
  stream.shutdown(ec);
  return out;
}

HttpsReply HttpsRaw(int port, const std::string& bytes) {
  asio::io_context io;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  ctx.set_verify_mode(asio::ssl::verify_none);
  beast::ssl_stream<tcp::socket> stream(io, ctx);
  ConnectTls(stream, port);
  asio::write(stream, asio::buffer(bytes));
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  beast::error_code ec;
  stream.shutdown(ec);
  // The pin stays empty; only Https reports it.
  return {static_cast<int>(res.result_int()), res.body(), ""};
}

bool TcpServes(int port) {
  asio::io_context io;
  tcp::socket s(io);
  beast::error_code ec;
  s.connect(LoopbackEndpoint(port), ec);
  if (ec) return false;
  uint8_t key[128];
  // Completes without an error only when all 128 bytes came: a server that closes after 100 gives
  // end of file, and so false.
  asio::read(s, asio::buffer(key), ec);
  return !ec;
}

// The context is declared before the socket because the socket is built on it and must be
// destroyed first.
struct TcpConnection::Socket {
  asio::io_context io;
  tcp::socket socket{io};
};

TcpConnection::TcpConnection(int port) : socket_(std::make_unique<Socket>()) {
  socket_->socket.connect(LoopbackEndpoint(port));
}

TcpConnection::~TcpConnection() = default;

void TcpConnection::ExchangeKeys() {
  uint8_t key[128];
  // Takes the whole key off the stream, so that a later Read begins at the first byte after it.
  asio::read(socket_->socket, asio::buffer(key));
  const uint8_t clientKey[128] = {};
  asio::write(socket_->socket, asio::buffer(clientKey));
}

void TcpConnection::Send(const std::vector<uint8_t>& bytes) {
  asio::write(socket_->socket, asio::buffer(bytes));
}

std::vector<uint8_t> TcpConnection::Read(size_t n, double seconds) {
  std::vector<uint8_t> out(n);
  size_t got = 0;
  // The error is ignored on purpose: at a timeout or an early end, count still tells how much
  // arrived. With n = 10 and 4 bytes received, the result is cut to those 4.
  asio::async_read(socket_->socket, asio::buffer(out), [&](beast::error_code, size_t count) { got = count; });
  RunFor(socket_->io, seconds, [&] { socket_->socket.cancel(); });
  out.resize(got);
  return out;
}

bool TcpConnection::EndsWithin(double seconds) {
  bool ended = false;
  uint8_t chunk[4096];
  // Each completed read starts the next one and its data is thrown away, so bytes still in flight
  // do not hide the end of the connection. Anything Read should return must be taken before this
  // call.
  std::function<void()> next = [&] {
    socket_->socket.async_read_some(asio::buffer(chunk), [&](beast::error_code ec, size_t) {
      // A timeout cancels the read with a different error, which leaves the answer false and ends
      // the chain.
      if (ec == asio::error::eof || ec == asio::error::connection_reset) ended = true;
      if (!ec) next();
    });
  };
  next();
  RunFor(socket_->io, seconds, [&] { socket_->socket.cancel(); });
  return ended;
}

WebSocketClose CloseWebSocket(int port, const std::string& target, const std::string& bearer,
                              double seconds) {
  asio::io_context io;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  ctx.set_verify_mode(asio::ssl::verify_none);
  beast::websocket::stream<beast::ssl_stream<tcp::socket>> ws(io, ctx);
  ConnectTls(ws.next_layer(), port);
  // The decorator is applied to the upgrade request, so it has to be set before the handshake.
  ws.set_option(beast::websocket::stream_base::decorator(
      [&](beast::websocket::request_type& req) { req.set(http::field::authorization, "Bearer " + bearer); }));
  ws.handshake("127.0.0.1", target);
  WebSocketClose out;
  // Completes once the peer's close frame has been read, or with an error, which includes the
  // cancel at the timeout; only the first counts as answered.
  ws.async_close(beast::websocket::close_code::normal, [&](beast::error_code ec) {
    out.answered = !ec;
    out.code = ws.reason().code;
  });
  RunFor(io, seconds, [&] { beast::get_lowest_layer(ws).cancel(); });
  return out;
}

}  // namespace tmb::loopback_client
