// The loopback game server stopped and started again from its restart options: the same ports, the
// same certificate (so a pinned client still trusts it) and the sessions it had issued.

#include <gtest/gtest.h>

#include <boost/system/system_error.hpp>
#include <nlohmann/json.hpp>

#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/paths.h"
#include "tests/support/loopback_client.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/sample_world.h"

namespace tmb {
namespace {

namespace http = boost::beast::http;
using loopback::GameServer;
using loopback_client::Https;
using loopback_client::HttpsReply;
using loopback_client::TcpServes;

std::string Envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"version", 1}, {"request_id", "r-" + type}, {"type", type}, {"payload", payload}}
      .dump();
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
  loopback_client::TcpConnection lingering(tcpPort);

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
