#include "tools/game_server/relay_front.h"

// clang-format off
#include <utility>  // before Asio: its headers miss it on this compiler
// clang-format on

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

namespace tmb::loopback {

namespace {

namespace rasio = boost::asio;
namespace rbeast = boost::beast;
namespace rhttp = rbeast::http;

std::string RelayError(const char* word) {
  return nlohmann::json{{"error", word}}.dump();
}

std::string CertificatePin(X509* cert) {
  unsigned char md[32];
  unsigned int n = 0;
  if (X509_digest(cert, EVP_sha256(), md, &n) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; ++i) s += {hex[md[i] >> 4], hex[md[i] & 15]};
  return s;
}

// "https://127.0.0.1:<port>": the account service runs beside the game server, never elsewhere.
int LoopbackPort(const std::string& origin) {
  const std::string prefix = "https://127.0.0.1:";
  if (origin.rfind(prefix, 0) != 0) return 0;
  try {
    const int port = std::stoi(origin.substr(prefix.size()));
    return port > 0 && port < 65536 ? port : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// One request to the account service; its certificate must carry the pin it announced.
std::optional<RelayExchange> SendOn(const RelayTarget& target, const RelayCall& call,
                                    const std::optional<std::string>& player) {
  const int port = LoopbackPort(target.origin);
  if (port == 0 || target.pin.empty()) return std::nullopt;
  rasio::io_context io;
  rasio::ssl::context ctx(rasio::ssl::context::tls_client);
  ctx.set_verify_mode(rasio::ssl::verify_none);
  rbeast::ssl_stream<rbeast::tcp_stream> stream(io, ctx);
  rbeast::error_code ec;
  rbeast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
  rbeast::get_lowest_layer(stream).connect(
      rasio::ip::tcp::endpoint(rasio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) return std::nullopt;
  stream.handshake(rasio::ssl::stream_base::client, ec);
  if (ec) return std::nullopt;
  X509* cert = SSL_get1_peer_certificate(stream.native_handle());
  const std::string pin = cert ? CertificatePin(cert) : std::string();
  if (cert) X509_free(cert);
  if (pin != target.pin) return std::nullopt;
  rhttp::request<rhttp::string_body> req{call.method == "GET" ? rhttp::verb::get : rhttp::verb::post,
                                         call.target, 11};
  req.set(rhttp::field::host, "127.0.0.1:" + std::to_string(port));
  if (!call.version.empty()) req.set("X-Tamblet-Version", call.version);
  if (!call.contentType.empty()) req.set(rhttp::field::content_type, call.contentType);
  if (!call.authorization.empty()) req.set(rhttp::field::authorization, call.authorization);
  req.set("X-Relay-Key", target.key);
  if (player) req.set("X-Game-Player", *player);
  req.body() = call.body;
  req.keep_alive(false);
  req.prepare_payload();
  rhttp::write(stream, req, ec);
  if (ec) return std::nullopt;
  rbeast::flat_buffer buffer;
  rhttp::response<rhttp::string_body> res;
  rhttp::read(stream, buffer, res, ec);
  if (ec) return std::nullopt;
  stream.shutdown(ec);
  return RelayExchange{static_cast<int>(res.result_int()), res.body()};
}

}  // namespace

RelayExchange RelayThrough(const RelayTarget& target, const RelayCall& call, const RelaySessions& sessions) {
  const std::string operation = call.target.substr(0, call.target.find('?')).substr(13);
  std::optional<std::string> player;
  std::string token;
  if (!call.authorization.empty()) {
    if (call.authorization.rfind("Bearer ", 0) != 0) return {401, RelayError("authentication_required")};
    token = call.authorization.substr(7);
    player = sessions.identityOf(token);
    if (!player) return {401, RelayError("authentication_required")};
  }
  auto answer = SendOn(target, call, player);
  if (!answer) return {503, RelayError("unavailable")};
  if (answer->status == 200 && operation == "enter") {
    const auto ticket = nlohmann::json::parse(answer->body, nullptr, false);
    // Read as JSON, not as strings: a field of another type makes no session, where reading it as a
    // string throws.
    auto text = [&](const char* name) {
      const auto it = ticket.find(name);
      return it != ticket.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (ticket.is_object() && text("status") == "active") {
      const std::string guest = text("guest"), issued = text("token");
      if (!guest.empty() && !issued.empty()) sessions.add(issued, guest);
    }
  }
  if (answer->status == 200 && operation == "logout" && player) sessions.drop(token);
  return *answer;
}

}  // namespace tmb::loopback
