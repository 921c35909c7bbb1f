// clang-format off
#include <utility>  // before Asio: its headers miss it on this compiler
// clang-format on

#include "tests/support/loopback_client.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>

namespace tmb::loopback_client {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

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

}  // namespace

HttpsReply Https(int port, http::verb verb, const std::string& target, const std::string& body,
                 const std::string& bearer) {
  asio::io_context io;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  ctx.set_verify_mode(asio::ssl::verify_none);
  beast::ssl_stream<tcp::socket> stream(io, ctx);
  stream.next_layer().connect(LoopbackEndpoint(port));
  stream.handshake(asio::ssl::stream_base::client);
  HttpsReply out;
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
  req.keep_alive(false);
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  out.status = static_cast<int>(res.result_int());
  out.body = res.body();
  beast::error_code ec;
  stream.shutdown(ec);
  return out;
}

bool TcpServes(int port) {
  asio::io_context io;
  tcp::socket s(io);
  beast::error_code ec;
  s.connect(LoopbackEndpoint(port), ec);
  if (ec) return false;
  uint8_t key[128];
  asio::read(s, asio::buffer(key), ec);
  return !ec;
}

struct TcpConnection::Socket {
  asio::io_context io;
  tcp::socket socket{io};
};

TcpConnection::TcpConnection(int port) : socket_(std::make_unique<Socket>()) {
  socket_->socket.connect(LoopbackEndpoint(port));
}

TcpConnection::~TcpConnection() = default;

}  // namespace tmb::loopback_client
