#include "net/https/wss_connection.h"

#include <gtest/gtest.h>

#include "engine/web_request.h"
#include "tests/support/wss_test_server.h"

namespace tmb {
namespace {

using testing::TestCertificate;
using testing::WssTestServer;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

void Verify(const std::string& response, const std::string& key) {
  size_t pos = 0;
  ZuroveWssConnection::VerifyUpgrade(
      [&](uint8_t* b, size_t n) {
        if (pos >= response.size() || n == 0) return size_t{0};
        *b = static_cast<uint8_t>(response[pos++]);
        return size_t{1};
      },
      key);
}

TEST(WssUpgrade, RequestForm) {
  EXPECT_EQ(ZuroveWssConnection::UpgradeRequest("wss://127.0.0.1:8443/api/v1/realtime", 0, "KEY", "tok"),
            "GET /api/v1/realtime?after=0 HTTP/1.1\r\nHost: 127.0.0.1:8443\r\nConnection: Upgrade\r\n"
            "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: KEY\r\n"
            "Authorization: Bearer tok\r\n\r\n");
  // The scheme's default port is left out of the host line.
  EXPECT_NE(ZuroveWssConnection::UpgradeRequest("wss://game.example:443/api/v1/realtime", 42, "K", "t")
                .find("?after=42 HTTP/1.1\r\nHost: game.example\r\n"),
            std::string::npos);
  // The RFC 6455 sample key.
  EXPECT_EQ(ZuroveWssConnection::ExpectedAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// Ports are checked alike after a bracketed IPv6 host and after a name: a bad one refuses the URL
// instead of throwing out of the parser.
TEST(UrlParts, PortsAreCheckedForEveryHostForm) {
  const struct {
    const char* url;
    int port;  // 0: refused
  } cases[] = {
      {"https://[::1]:8443/api/v1/game/request", 8443},
      {"https://[::1]/api/v1/game/request", 443},
      {"wss://[::1]:65535/x", 65535},
      {"https://[::1]:x/api/v1/game/request", 0},
      {"https://[::1]:99999999999/api/v1/game/request", 0},
      {"https://[::1]:-5/api/v1/game/request", 0},
      {"https://[::1]:+5/x", 0},
      {"https://[::1]:/x", 0},
      {"https://[::1]:65536/x", 0},
      {"https://[::1]x/x", 0},
      {"https://127.0.0.1:8443/x", 8443},
      {"https://127.0.0.1:x/x", 0},
      {"https://127.0.0.1:-5/x", 0},
      {"https://127.0.0.1:/x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<UrlParts> u;
    ASSERT_NO_THROW(u = UrlParts::Parse(c.url));
    ASSERT_EQ(u.has_value(), c.port != 0);
    if (u) {
      EXPECT_EQ(u->port, c.port);
    }
  }
}

TEST(WssUpgrade, ResponseChecks) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  const std::string good = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
  struct Case {
    std::string response;
    const char* error;  // "" for accepted
  };
  const Case cases[] = {
      {"HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           good + "\r\n\r\n",
       ""},
      {"HTTP/1.1 101 Switching\r\nupgrade: WebSocket\r\nCONNECTION: keep-alive, "
       "Upgrade\r\nsec-websocket-accept: " +
           good + "\r\n\r\n",
       ""},
      {"HTTP/1.1 200 OK\r\nA: b\r\nC: d\r\n\r\n", "Go did not accept the realtime upgrade"},
      {"HTTP/1.0 101 Switching\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
       "Go did not accept the realtime upgrade"},
      {"HTTP/1.1 101 Switching\r\nUpgrade websocket\r\nConnection: Upgrade\r\n\r\n",
       "Malformed realtime upgrade"},
      {"HTTP/1.1 101 Switching\r\n: websocket\r\nConnection: Upgrade\r\n\r\n", "Malformed realtime upgrade"},
      {"HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
       "x\r\n\r\n",
       "Invalid response to the realtime upgrade"},
      {"HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nX: y\r\n\r\n",
       "Invalid response to the realtime upgrade"},
      {"HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\n", "Incomplete realtime upgrade"},
      {"HTTP/1.1 101 " + std::string(9000, 'x'), "Incomplete realtime upgrade"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response.substr(0, 60));
    EXPECT_EQ(ErrorOf([&] { Verify(c.response, key); }), c.error);
  }
  EXPECT_TRUE(ZuroveWssConnection::HeaderContainsUpgrade(" keep-alive ,  UPGRADE "));
  EXPECT_FALSE(ZuroveWssConnection::HeaderContainsUpgrade("upgraded"));
}

TEST(WssTrust, PinsOnlyOnLoopback) {
  TlsStream::PeerCheck valid;
  valid.der = {1, 2, 3};
  valid.notBefore = 0;
  valid.notAfter = 4102444800;  // 2100
  TlsStream::PeerCheck chain = valid;
  chain.chainError = true;
  TlsStream::PeerCheck wrongHost = chain;
  wrongHost.nameMismatch = true;
  TlsStream::PeerCheck expired = chain;
  expired.notAfter = 1;
  const std::string pin = engine::Sha256Hex(valid.der);
  struct Case {
    const char* host;
    std::string pin;
    const TlsStream::PeerCheck* cert;
    bool trusted;
  };
  std::string upper = pin;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const Case cases[] = {
      {"game.example", "", &valid, true},    {"game.example", "", &chain, false},
      {"game.example", pin, &chain, false},  {"127.0.0.1", pin, &chain, true},
      {"127.0.0.1", upper, &chain, true},    {"127.0.0.1", std::string(64, '0'), &chain, false},
      {"127.0.0.1", pin, &wrongHost, false}, {"127.0.0.1", pin, &expired, false},
      {"127.0.0.1", pin, nullptr, false},    {"127.0.0.1", "", &chain, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZuroveWssConnection::Trust(c.host, c.pin, c.cert), c.trusted) << c.host << " " << c.pin;
}

TEST(WssConnection, OpensAgainstBeastAndReadsMessages) {
  WssTestServer server([](const WssTestServer::Connection&, WssTestServer::Peer& peer) {
    peer.SendText("hello");
    peer.SendText(std::string(70000, 'z'));  // 64-bit length form
    peer.SendBinary("bin");
    peer.SendText(peer.Receive() + "!");
  });
  const std::string pin = engine::Sha256Hex(server.Certificate().der);
  auto conn = ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "tok", pin, 17, {});
  auto& ws = conn->Socket();
  auto m = ws.Receive(1 << 20, false);
  EXPECT_EQ(m.type, WebSocketClient::MessageType::Text);
  EXPECT_EQ(std::string(m.data.begin(), m.data.end()), "hello");
  EXPECT_EQ(ws.Receive(1 << 20, false).data.size(), 70000u);
  EXPECT_EQ(ws.Receive(1 << 20, false).type, WebSocketClient::MessageType::Binary);
  ws.SendText("ping");
  m = ws.Receive(1 << 20, false);
  EXPECT_EQ(std::string(m.data.begin(), m.data.end()), "ping!");
  EXPECT_EQ(ws.Receive(1 << 20, false).type, WebSocketClient::MessageType::Close);
  auto seen = server.Connections();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/api/v1/realtime?after=17");
  EXPECT_EQ(seen[0].authorization, "Bearer tok");
}

TEST(WssConnection, SizeLimitAndRefusedCertificates) {
  WssTestServer server([](const WssTestServer::Connection&, WssTestServer::Peer& peer) {
    peer.SendText(std::string(131072, 'a'));
    peer.SendText(std::string(131073, 'a'));
  });
  const std::string pin = engine::Sha256Hex(server.Certificate().der);
  auto conn = ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t", pin, 0, {});
  EXPECT_EQ(conn->Socket().Receive(131072, true).data.size(), 131072u);
  EXPECT_EQ(ErrorOf([&] { conn->Socket().Receive(131072, true); }), "Unexpected realtime message");

  EXPECT_THROW(ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t", "", 0, {}),
               AuthenticationError);
  EXPECT_THROW(ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t", std::string(64, 'f'), 0, {}),
               AuthenticationError);
}

TEST(WssConnection, CancelledOpeningFails) {
  engine::CancellationTokenSource cts;
  cts.Cancel();
  EXPECT_THROW(ZuroveWssConnection::Open("wss://127.0.0.1:9/api/v1/realtime", "t", "", 0, cts.Token()),
               engine::OperationCanceledError);
}

}  // namespace
}  // namespace tmb
