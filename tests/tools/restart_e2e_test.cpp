// The loopback game server stopped and started again from its restart options: the same ports, the
// same certificate (so a pinned client still trusts it) and the sessions it had issued.

// clang-format off
#include <utility>  // before Asio: its headers miss it on this compiler
// clang-format on

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/sample_world.h"

namespace tmb {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using loopback::GameServer;

struct HttpsReply {
  int status = 0;
  std::string body;
  std::string pin;  // SHA-256 of the certificate the server presented
};

std::string PinOf(X509* cert) {
  unsigned char md[32];
  unsigned int n = 0;
  X509_digest(cert, EVP_sha256(), md, &n);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; ++i) s += {hex[md[i] >> 4], hex[md[i] & 15]};
  return s;
}

// One HTTPS request to 127.0.0.1:port; the certificate is not verified, only reported.
HttpsReply Https(int port, http::verb verb, const std::string& target, const std::string& body = "",
                 const std::string& bearer = "") {
  asio::io_context io;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  ctx.set_verify_mode(asio::ssl::verify_none);
  beast::ssl_stream<tcp::socket> stream(io, ctx);
  stream.next_layer().connect(
      tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  stream.handshake(asio::ssl::stream_base::client);
  HttpsReply out;
  if (X509* cert = SSL_get1_peer_certificate(stream.native_handle())) {
    out.pin = PinOf(cert);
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

std::string Envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"version", 1}, {"request_id", "r-" + type}, {"type", type}, {"payload", payload}}
      .dump();
}

// Connects over TCP and reads the server's 128-byte key: the framed transport is being served.
bool TcpServes(int port) {
  asio::io_context io;
  tcp::socket s(io);
  beast::error_code ec;
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) return false;
  uint8_t key[128];
  asio::read(s, asio::buffer(key), ec);
  return !ec;
}

TEST(RestartE2E, SamePortsSamePinSameSessions) {
  loopback::SampleWorld world;
  world.dataFolder = std::filesystem::path(TMB_SOURCE_DIR) / "tools" / "sample_data";
  auto first = std::make_unique<GameServer>();
  world.Install(*first);
  const int tcpPort = first->TcpPort(), httpsPort = first->HttpsPort();
  const std::string pin = first->Pin();
  ASSERT_EQ(pin.size(), 64u);
  EXPECT_EQ(Https(httpsPort, http::verb::get, "/readyz").pin, pin);

  // A guest signs in; the server hands out its session token.
  HttpsReply login =
      Https(httpsPort, http::verb::post, "/api/v1/game/request", Envelope("M_ReqLogin", {{"kakaoid", ""}}));
  ASSERT_EQ(login.status, 200) << login.body;
  const auto loginJson = nlohmann::json::parse(login.body);
  const std::string token = loginJson.at("session_token");
  const std::string identity = loginJson.at("messages").at(0).at("payload").at("kakaoid");

  // A client still connected when the server goes: its socket lingers on the port.
  asio::io_context io;
  tcp::socket lingering(io);
  lingering.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(tcpPort)));

  GameServer::Options again = first->RestartOptions();
  first->Stop();
  EXPECT_FALSE(TcpServes(tcpPort));
  first.reset();

  GameServer second(again);
  world.Install(second);
  EXPECT_EQ(second.TcpPort(), tcpPort);
  EXPECT_EQ(second.HttpsPort(), httpsPort);
  EXPECT_EQ(second.Pin(), pin);
  EXPECT_TRUE(TcpServes(tcpPort));
  HttpsReply ready = Https(httpsPort, http::verb::get, "/readyz");
  EXPECT_EQ(ready.status, 200);
  EXPECT_EQ(ready.pin, pin);

  // The old session still holds: a request after the log-in is answered, and a new log-in with the
  // token keeps the identity and issues no other token.
  HttpsReply echo = Https(httpsPort, http::verb::post, "/api/v1/game/request",
                          Envelope("M_ReqEchoMsg", {{"msgstr", "again"}}), token);
  EXPECT_EQ(echo.status, 200) << echo.body;
  HttpsReply relogin = Https(httpsPort, http::verb::post, "/api/v1/game/request",
                             Envelope("M_ReqLogin", {{"kakaoid", ""}}), token);
  ASSERT_EQ(relogin.status, 200);
  const auto reloginJson = nlohmann::json::parse(relogin.body);
  EXPECT_FALSE(reloginJson.contains("session_token"));
  EXPECT_EQ(reloginJson.at("messages").at(0).at("payload").at("kakaoid"), identity);
  // A stranger's token is still refused.
  EXPECT_EQ(Https(httpsPort, http::verb::post, "/api/v1/game/request",
                  Envelope("M_ReqEchoMsg", {{"msgstr", "x"}}), "not-a-token")
                .status,
            401);
  second.Stop();
}

TEST(RestartE2E, SameFixedPortsAgainWithoutSessions) {
  auto first = std::make_unique<GameServer>();
  HttpsReply login = Https(first->HttpsPort(), http::verb::post, "/api/v1/game/request",
                           Envelope("M_ReqLogin", {{"kakaoid", ""}}));
  ASSERT_EQ(login.status, 200);
  const std::string token = nlohmann::json::parse(login.body).at("session_token");
  GameServer::Options fixed;
  fixed.tcpPort = first->TcpPort();
  fixed.httpsPort = first->HttpsPort();
  const std::string pin = first->Pin();
  first.reset();  // destroyed without an explicit Stop

  GameServer second(fixed);
  EXPECT_EQ(second.TcpPort(), fixed.tcpPort);
  EXPECT_EQ(second.HttpsPort(), fixed.httpsPort);
  EXPECT_EQ(second.Pin(), pin);
  EXPECT_TRUE(TcpServes(fixed.tcpPort));
  // Its sessions were not handed over: the old token is a stranger's now.
  EXPECT_EQ(Https(fixed.httpsPort, http::verb::post, "/api/v1/game/request",
                  Envelope("M_ReqEchoMsg", {{"msgstr", "x"}}), token)
                .status,
            401);
}

TEST(RestartE2E, CertificateIsTheProcessesUnlessGiven) {
  // Fresh options: free ports, and the process's certificate, so a restart keeps the pin.
  GameServer a, b;
  EXPECT_NE(a.TcpPort(), b.TcpPort());
  EXPECT_EQ(a.Pin(), b.Pin());
  EXPECT_EQ(a.Pin(),
            loopback::ServerCertificate::PinOf(loopback::ServerCertificate::ForProcess().certificatePem));
  // A certificate of its own is presented instead.
  GameServer::Options o;
  o.certificate = loopback::ServerCertificate::Make();
  GameServer c(o);
  EXPECT_NE(c.Pin(), a.Pin());
  EXPECT_EQ(c.Pin(), loopback::ServerCertificate::PinOf(o.certificate->certificatePem));
  EXPECT_EQ(Https(c.HttpsPort(), http::verb::get, "/readyz").pin, c.Pin());
  EXPECT_EQ(Https(a.HttpsPort(), http::verb::get, "/readyz").pin, a.Pin());
}

TEST(RestartE2E, FailingScriptFailsOnlyItsRequest) {
  GameServer server;
  server.On(msgid::M_ReqEchoMsg, [](const loopback::GameRequest&) -> loopback::GameAnswer {
    throw std::runtime_error("broken script");
  });
  HttpsReply login = Https(server.HttpsPort(), http::verb::post, "/api/v1/game/request",
                           Envelope("M_ReqLogin", {{"kakaoid", ""}}));
  ASSERT_EQ(login.status, 200);
  const std::string token = nlohmann::json::parse(login.body).at("session_token");
  EXPECT_EQ(Https(server.HttpsPort(), http::verb::post, "/api/v1/game/request",
                  Envelope("M_ReqEchoMsg", {{"msgstr", "x"}}), token)
                .status,
            503);
  EXPECT_EQ(Https(server.HttpsPort(), http::verb::get, "/readyz").status, 200);
  EXPECT_TRUE(TcpServes(server.TcpPort()));
}

TEST(RestartE2E, PortStillServedFailsCleanly) {
  GameServer running;
  GameServer::Options o;
  o.https = false;
  o.tcpPort = running.TcpPort();
  EXPECT_THROW(GameServer taken(o), boost::system::system_error);
  GameServer::Options bad;
  bad.tcp = false;
  bad.certificate = loopback::ServerCertificate{"not a certificate", "not a key"};
  EXPECT_THROW(GameServer broken(bad), std::invalid_argument);
  EXPECT_TRUE(TcpServes(running.TcpPort()));
}

}  // namespace
}  // namespace tmb
