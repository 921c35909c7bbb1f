#include "net/https/wss_connection.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "engine/base/hash.h"
#include "engine/web_request.h"
#include "tests/support/byte_stream.h"
#include "tests/support/wss_test_server.h"

namespace tmb {
namespace {

using testing::TestCertificate;
using testing::WssTestServer;

std::string WssErrorOf(const std::function<void()>& f) {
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

// The frame reader over bytes in memory, as the server's frames reach it: what each stream gives,
// and what the client writes back (pongs and close answers, masked, opcode first).
TEST(WssFrames, TheReaderTakesAnyByteSource) {
  struct Case {
    const char* name;
    std::string in;
    std::string message;        // the first message's bytes, or "" for none
    const char* error;          // what it fails with, or nullptr
    std::vector<int> answered;  // opcodes the client wrote, in order
  };
  const Case cases[] = {
      {"text", std::string("\x81\x05hello", 7), "hello", nullptr, {}},
      {"fragmented", std::string("\x01\x03hel\x00\x01l\x80\x01o", 11), "hello", nullptr, {}},
      {"ping first", std::string("\x89\x02hi\x81\x02ok", 8), "ok", nullptr, {0x8A}},
      {"masked",
       std::string("\x81\x85\x01\x02\x03\x04"
                   "abcde",
                   11),
       "",
       "The server sent a masked WebSocket frame",
       {}},
      {"reserved bits", std::string("\xc1\x01x", 3), "", "WebSocket frame with reserved bits set", {}},
      {"continuation first", std::string("\x80\x01x", 3), "", "WebSocket continuation without a message", {}},
      {"one-byte close", std::string("\x88\x01\x03", 3), "", "Invalid WebSocket close frame", {0x88}},
      {"huge length",
       std::string("\x82\x7f\x7f\xff\xff\xff\xff\xff\xff\xff", 10),
       "",
       "Unexpected realtime message",
       {}},
      {"cut inside a frame",
       std::string("\x81\x7e\x01", 3),
       "",
       "Unexpected end of the WebSocket stream",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> written;
    WebSocketClient client(std::make_unique<testing::MemoryByteStream>(
                               reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), &written),
                           20.0);
    std::string got, error;
    try {
      const WebSocketClient::Message m = client.Receive(1024, false);
      got.assign(m.data.begin(), m.data.end());
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(got, c.message);
    EXPECT_EQ(error, c.error ? c.error : "");
    std::vector<int> opcodes;
    for (size_t at = 0; at + 2 <= written.size();) {
      opcodes.push_back(written[at]);
      EXPECT_TRUE(written[at + 1] & 0x80) << "client frames are masked";
      at += 2 + 4 + (written[at + 1] & 0x7F);
    }
    EXPECT_EQ(opcodes, c.answered);
  }
}

// Idle periods pass as the test says: the first brings a ping, a second without a byte from the peer
// (not even its pong) ends the reading as a lost connection, to be opened again.
TEST(WssFrames, APingLeftUnansweredEndsTheConnection) {
  struct Silent : testing::MemoryByteStream {
    std::string pong;
    int idle = 0;
    Silent(std::vector<uint8_t>* w, std::string answer)
        : MemoryByteStream(nullptr, 0, w), pong(std::move(answer)) {}
    size_t Read(uint8_t* buf, size_t n) override {
      if (pong.empty()) return 0;
      n = std::min(n, pong.size());
      std::copy_n(pong.begin(), n, buf);
      pong.erase(0, n);
      return n;
    }
    bool WaitReadable(double) override {
      if (++idle > 6) throw std::runtime_error("still waiting");
      // The peer answers the first ping only.
      return !pong.empty() && idle == 2;
    }
  };
  for (const bool answersOnce : {false, true}) {
    SCOPED_TRACE(answersOnce);
    std::vector<uint8_t> written;
    auto stream = std::make_unique<Silent>(&written, answersOnce ? std::string("\x8a\x00", 2) : "");
    const Silent& seen = *stream;
    WebSocketClient client(std::move(stream), 20.0);
    EXPECT_EQ(WssErrorOf([&] { client.Receive(1024, true); }), "The realtime server stopped answering");
    std::vector<int> opcodes;
    for (size_t at = 0; at + 2 <= written.size(); at += 2 + 4 + (written[at + 1] & 0x7F))
      opcodes.push_back(written[at]);
    EXPECT_EQ(opcodes, (answersOnce ? std::vector<int>{0x89, 0x89} : std::vector<int>{0x89}));
    EXPECT_EQ(seen.idle, answersOnce ? 4 : 2);
  }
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
    EXPECT_EQ(WssErrorOf([&] { Verify(c.response, key); }), c.error);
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
  const std::string pin = base::Sha256Hex(valid.der);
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
  const std::string pin = base::Sha256Hex(server.Certificate().der);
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
  const std::string pin = base::Sha256Hex(server.Certificate().der);
  auto conn = ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t", pin, 0, {});
  EXPECT_EQ(conn->Socket().Receive(131072, true).data.size(), 131072u);
  EXPECT_EQ(WssErrorOf([&] { conn->Socket().Receive(131072, true); }), "Unexpected realtime message");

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

std::string FrameBytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// A close frame from the server, unmasked, with the given payload.
std::string ServerClose(const std::string& payload) {
  return FrameBytes({0x88, static_cast<int>(payload.size())}) + payload;
}

// What the client answers to each close frame a server may send: RFC 6455 section 7 (a code is
// echoed, 1005 and codes never sent are protocol errors, as is a one-byte payload; a reason that is
// not UTF-8 fails with 1007).
TEST(WssClosing, CloseFramesAreAnsweredAsTheProtocolAsks) {
  const struct {
    const char* name;
    std::string payload;  // of the server's close frame
    std::string answer;   // payload of the client's close frame
    bool fails;           // Receive throws instead of returning the close
  } cases[] = {
      {"empty", "", "", false},
      {"normal", FrameBytes({0x03, 0xE8}), FrameBytes({0x03, 0xE8}), false},
      {"normal with a reason", FrameBytes({0x03, 0xE8}) + "bye", FrameBytes({0x03, 0xE8}), false},
      {"going away", FrameBytes({0x03, 0xE9}), FrameBytes({0x03, 0xE9}), false},
      {"application code", FrameBytes({0x0F, 0xA0}), FrameBytes({0x0F, 0xA0}), false},
      {"one byte", FrameBytes({0x03}), FrameBytes({0x03, 0xEA}), true},
      {"code 0", FrameBytes({0x00, 0x00}), FrameBytes({0x03, 0xEA}), true},
      {"code 999", FrameBytes({0x03, 0xE7}), FrameBytes({0x03, 0xEA}), true},
      {"reserved 1004", FrameBytes({0x03, 0xEC}), FrameBytes({0x03, 0xEA}), true},
      {"no status 1005", FrameBytes({0x03, 0xED}), FrameBytes({0x03, 0xEA}), true},
      {"abnormal 1006", FrameBytes({0x03, 0xEE}), FrameBytes({0x03, 0xEA}), true},
      {"TLS 1015", FrameBytes({0x03, 0xF7}), FrameBytes({0x03, 0xEA}), true},
      {"unassigned 2999", FrameBytes({0x0B, 0xB7}), FrameBytes({0x03, 0xEA}), true},
      {"code 5000", FrameBytes({0x13, 0x88}), FrameBytes({0x03, 0xEA}), true},
      {"reason not UTF-8", FrameBytes({0x03, 0xE8, 0xFF, 0xFE}), FrameBytes({0x03, 0xEF}), true},
      {"reason cut mid-character", FrameBytes({0x03, 0xE8, 0xE4, 0xB8}), FrameBytes({0x03, 0xEF}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = std::make_shared<std::promise<std::pair<int, std::string>>>();
    WssTestServer server([&, answer](const WssTestServer::Connection&, WssTestServer::Peer& peer) {
      peer.SendRaw(ServerClose(c.payload));
      answer->set_value(peer.ReceiveRawFrame());
      throw std::runtime_error("the script closed by hand");
    });
    auto conn = ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t",
                                          base::Sha256Hex(server.Certificate().der), 0, {});
    if (c.fails) {
      EXPECT_THROW(conn->Socket().Receive(1 << 20, true), WebSocketError);
    } else {
      EXPECT_EQ(conn->Socket().Receive(1 << 20, true).type, WebSocketClient::MessageType::Close);
    }
    auto got = answer->get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [opcode, payload] = got.get();
    EXPECT_EQ(opcode, 8);
    EXPECT_EQ(payload, c.answer);
  }
}

// The wait for the server's close answer takes no frame larger than a message may be: one announcing
// more ends the closing at its header, before any room is made for it.
TEST(WssClosing, AFrameBeyondTheMessageBoundEndsTheClosingAtItsHeader) {
  const std::string in = std::string("\x81\x02ok", 4) + FrameBytes({0x82, 0x7F, 0, 0, 0, 0, 0x40, 0, 0, 0}) +
                         "tail" + ServerClose("");
  std::vector<uint8_t> written;
  auto stream = std::make_unique<testing::MemoryByteStream>(reinterpret_cast<const uint8_t*>(in.data()),
                                                            in.size(), &written);
  const testing::MemoryByteStream& bytes = *stream;
  WebSocketClient client(std::move(stream), 20.0);
  const WebSocketClient::Message m = client.Receive(1024, true);
  EXPECT_EQ(std::string(m.data.begin(), m.data.end()), "ok");
  client.Close(1000);
  EXPECT_EQ(bytes.Unread(), 4u + 2u) << "the announced gigabyte was read";
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written[0], 0x88);
}

// The client that stops reading says so with a close frame: the server sees 1000, not 1006.
TEST(WssClosing, TheClientClosesWithNormalClosureWhenItStops) {
  auto code = std::make_shared<std::promise<int>>();
  WssTestServer server([code](const WssTestServer::Connection&, WssTestServer::Peer& peer) {
    peer.SendText("hello");
    const std::string more = peer.Receive();
    code->set_value(more.empty() ? peer.CloseCode() : -1);
  });
  auto conn = ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t",
                                        base::Sha256Hex(server.Certificate().der), 0, {});
  EXPECT_EQ(conn->Socket().Receive(1 << 20, true).data.size(), 5u);
  conn.reset();
  auto got = code->get_future();
  ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(got.get(), 1000);
}

// A disposed connection (the realtime channel's stop, from another thread) wakes its reader, which
// then closes with 1000.
TEST(WssClosing, DisposeWakesTheReaderWhichThenCloses) {
  auto code = std::make_shared<std::promise<int>>();
  WssTestServer server([code](const WssTestServer::Connection&, WssTestServer::Peer& peer) {
    const std::string more = peer.Receive();
    code->set_value(more.empty() ? peer.CloseCode() : -1);
  });
  auto conn = ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t",
                                        base::Sha256Hex(server.Certificate().der), 0, {});
  auto reader = std::async(std::launch::async, [&] {
    try {
      conn->Socket().Receive(1 << 20, true);
    } catch (const engine::OperationCanceledError&) {
      return true;
    }
    return false;
  });
  conn->Dispose();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(reader.get());
  conn.reset();
  auto got = code->get_future();
  ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(got.get(), 1000);
}

// A peer that stops reading: once the socket's buffers are full, the write fails in bounded time and
// ends the stream, rather than hold the reading thread (and the keep-alive that would notice) for good.
TEST(WssConnection, AWriteThePeerNeverTakesFails) {
  auto release = std::make_shared<std::promise<void>>();
  WssTestServer server([gate = release->get_future().share()](const WssTestServer::Connection&,
                                                              WssTestServer::Peer&) { gate.wait(); });
  auto conn = ZuroveWssConnection::Open(server.Url("/api/v1/realtime"), "t",
                                        base::Sha256Hex(server.Certificate().der), 0, {});
  auto writer = std::async(std::launch::async, [&] {
    const std::string chunk(1 << 20, 'w');
    try {
      for (int i = 0; i < 256; ++i) conn->Socket().SendText(chunk);
    } catch (const IoError& e) {
      return std::string(e.what());
    } catch (const std::exception& e) {
      return std::string("other: ") + e.what();
    }
    return std::string("all taken");
  });
  const auto bound = TlsStream::kWriteWait + std::chrono::seconds(20);
  const bool ended = writer.wait_for(bound) == std::future_status::ready;
  if (!ended) conn->Socket().Abort();  // frees a hung writer so that the test can end either way
  release->set_value();
  ASSERT_TRUE(ended);
  EXPECT_EQ(writer.get(), "The realtime server stopped taking what is written");
}

// A peer that accepts the TCP connection and never speaks TLS: the opening ends on its own deadline,
// with no timer of another thread and no cancellation from the caller.
TEST(WssConnection, ASilentPeerEndsTheOpeningOnItsOwn) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string url = "wss://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/api/v1/realtime";
  auto opening = std::async(std::launch::async, [&] {
    try {
      ZuroveWssConnection::Open(url, "t", std::string(64, 'a'), 0, {}, 0.3);
    } catch (const engine::OperationCanceledError&) {
      return std::string("cancelled");
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("opened");
  });
  const bool ended = opening.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  ::shutdown(listener, SHUT_RDWR);  // frees a hung opening so that the test can end either way
  ::close(listener);
  ASSERT_TRUE(ended);
  EXPECT_EQ(opening.get(), "cancelled");
}

// The host name is looked up off the opening's thread: a resolver that does not answer (no network,
// a DNS server gone) must not hold the opening past its deadline or its cancellation, nor a session
// that disposes its channel and waits for the loop.
TEST(WssConnection, AHostLookupThatHangsEndsWithTheOpening) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    bool WaitEntered() {
      std::unique_lock lock(mutex);
      return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; });
    }
    void Open() {
      std::lock_guard lock(mutex);
      open = true;
      changed.notify_all();
    }
  };
  struct Case {
    const char* name;
    bool cancel;
    double timeout;
  };
  const Case cases[] = {{"cancelled", true, 30}, {"timed out", false, 0.3}};
  const TlsStream::Resolver saved = TlsStream::HostResolver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto gate = std::make_shared<Gate>();
    TlsStream::HostResolver() = [gate](const std::string&, const std::string& port, const addrinfo& hints,
                                       addrinfo** out) {
      std::unique_lock lock(gate->mutex);
      gate->entered = true;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&] { return gate->open; });
      return ::getaddrinfo("127.0.0.1", port.c_str(), &hints, out);
    };
    engine::CancellationTokenSource cancel;
    auto opening = std::async(std::launch::async, [&] {
      try {
        ZuroveWssConnection::Open("wss://realtime.example:9/api/v1/realtime", "t", "", 0, cancel.Token(),
                                  c.timeout);
      } catch (const engine::OperationCanceledError&) {
        return std::string("cancelled");
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
      return std::string("opened");
    });
    const bool looking = gate->WaitEntered();
    if (c.cancel) cancel.Cancel();
    const bool ended = opening.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    gate->Open();  // frees a lookup still waiting so that the test can end either way
    EXPECT_TRUE(looking);
    ASSERT_TRUE(ended);
    EXPECT_EQ(opening.get(), "cancelled");
  }
  TlsStream::HostResolver() = saved;
}

}  // namespace
}  // namespace tmb
