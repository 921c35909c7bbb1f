#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <numeric>
#include <thread>
#include <utility>  // before Asio: its headers miss it on this compiler

#include <boost/asio.hpp>

#include "net/tcp/pb_conn.h"
#include "tests/support/wait.h"

namespace tmb {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// The server's half of the stream cipher, written apart from the client's so the
// two are checked against each other rather than against themselves.
struct ServerCipher {
  uint8_t serverKey[128];
  uint8_t up[64];    // client -> server
  uint8_t down[64];  // server -> client
  int upIndex = 0, downIndex = 0;
  bool on = false;

  void Keys(const uint8_t* clientKey) {
    for (int i = 0; i < 64; ++i) {
      up[i] = serverKey[i] ^ clientKey[i];
      down[i] = serverKey[64 + i] ^ clientKey[64 + i];
    }
  }
  void Scramble(std::vector<uint8_t>& b) {
    if (!on) return;
    for (auto& p : b) {
      p = down[downIndex] ^ p;
      down[downIndex] = p;
      downIndex = (downIndex + 1) % 64;
    }
  }
  void Unscramble(std::vector<uint8_t>& b) {
    if (!on) return;
    for (auto& c : b) {
      uint8_t k = up[upIndex];
      up[upIndex] = c;
      c = k ^ c;
      upIndex = (upIndex + 1) % 64;
    }
  }
};

std::array<uint8_t, 128> MakeServerKey(bool scrambled) {
  std::array<uint8_t, 128> k;
  for (int i = 0; i < 128; ++i) k[i] = static_cast<uint8_t>(i * 37 + 11);
  uint8_t x =
      std::accumulate(k.begin(), k.end(), uint8_t{0}, [](uint8_t a, uint8_t b) { return uint8_t(a ^ b); });
  if (((x & 1) == 1) != scrambled) k[0] ^= 1;
  return k;
}

// A one-connection server on a free loopback port, driven from the test thread.
class LoopbackServer {
 public:
  LoopbackServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}
  int Port() const { return acceptor_.local_endpoint().port(); }
  void Accept() { sock_ = std::make_unique<tcp::socket>(acceptor_.accept()); }
  void Send(const std::vector<uint8_t>& b) { asio::write(*sock_, asio::buffer(b)); }
  void Send(const std::vector<uint8_t>& b, boost::system::error_code& ec) {
    asio::write(*sock_, asio::buffer(b), ec);
  }
  std::vector<uint8_t> Read(size_t n) {
    std::vector<uint8_t> b(n);
    asio::read(*sock_, asio::buffer(b));
    return b;
  }
  void Close() { sock_->close(); }
  // Whether the client's end of the accepted connection arrives (end of stream or reset) within `limit`;
  // bytes before it are read and dropped.
  bool SeesEnd(std::chrono::milliseconds limit = deadline::kPatience) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{sock_->native_handle(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      uint8_t b[256];
      if (::recv(sock_->native_handle(), b, sizeof b, 0) <= 0) return true;
    }
  }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::unique_ptr<tcp::socket> sock_;
};

template <typename Pred>
bool PumpUntil(TCPConn& conn, Pred pred) {
  return deadline::WaitUntil(pred, [&] { conn.Update(); });
}

struct Received {
  int id;
  std::vector<uint8_t> body;
};

struct Session {
  LoopbackServer server;
  PBConn conn;
  std::vector<Received> frames;
  std::vector<std::string> errors;
  int connects = 0, disconnects = 0, fails = 0;
  ServerCipher cipher;

  explicit Session(bool scrambled = true) {
    conn.SetDispatch([this](int id, const uint8_t* b, int n) { frames.push_back({id, {b, b + n}}); });
    conn.OnConnectCallback.Add([this] { ++connects; });
    conn.OnDisconnectCallback.Add([this] { ++disconnects; });
    conn.OnConnectFailCallback.Add([this] { ++fails; });
    conn.OnErrorCallback.Add([this](const std::string& e) { errors.push_back(e); });
    auto key = MakeServerKey(scrambled);
    std::copy(key.begin(), key.end(), cipher.serverKey);
    cipher.on = scrambled;
  }
  // Connects and completes the handshake: the server key, then the client's first frame.
  void Open(int firstId, std::vector<uint8_t> firstBody) {
    std::thread accept([this] { server.Accept(); });
    int before = connects;
    conn.Connect("127.0.0.1", server.Port());
    accept.join();
    server.Send({cipher.serverKey, cipher.serverKey + 128});
    ASSERT_TRUE(PumpUntil(conn, [&] { return connects == before + 1; }));
    conn.SendMsg(firstId, firstBody);
    auto clientKey = server.Read(128);
    cipher.Keys(clientKey.data());
  }
  std::vector<uint8_t> ReadFrameBytes(size_t n) {
    auto b = server.Read(n);
    cipher.Unscramble(b);
    return b;
  }
  void SendFrames(std::vector<uint8_t> bytes) {
    cipher.Scramble(bytes);
    server.Send(bytes);
  }
};

std::vector<uint8_t> Frame(int id, std::vector<uint8_t> body) {
  return PBConn::EncodeFrame(id, body);
}

TEST(MsgStream, VarintForms) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool complete;
    int32_t value;
  };
  const Case cases[] = {
      {{0xAF, 0x0A}, true, 1327},
      {{0x80, 0x01}, true, 128},
      {{0xF4, 0x03}, true, 500},
      {{0x80}, false, 0},
      {{}, false, 0},
      // Ten-byte negative: high bits beyond 32 are dropped.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, true, -1},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0},
  };
  for (const auto& c : cases) {
    MsgStream s(c.bytes.data(), 0, static_cast<int>(c.bytes.size()));
    int32_t v = 77;
    EXPECT_EQ(s.ReadInt32(v), c.complete);
    if (c.complete) {
      EXPECT_EQ(v, c.value);
    }
  }
  std::vector<uint8_t> bad(11, 0xFF);
  MsgStream s(bad.data(), 0, 11);
  int32_t v;
  EXPECT_THROW(s.ReadInt32(v), MsgStreamException);
  std::vector<uint8_t> out;
  WriteVarint32(out, 1327);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xAF, 0x0A}));
}

TEST(SecureTcp, HandshakeAndScrambledFramesBothWays) {
  Session s(true);
  s.Open(500, {1, 2, 3});
  EXPECT_EQ(s.conn.State(), CipherState::STATE_SENT_KEY);
  EXPECT_TRUE(s.conn.CipherEnabled());
  EXPECT_EQ(s.ReadFrameBytes(6), (std::vector<uint8_t>{0xF4, 0x03, 0x03, 1, 2, 3}));

  // Two whole frames and half of a third in one write.
  auto a = Frame(501, {9, 9}), b = Frame(570, {}), c = Frame(1327, std::vector<uint8_t>(300, 7));
  std::vector<uint8_t> first = a;
  first.insert(first.end(), b.begin(), b.end());
  first.insert(first.end(), c.begin(), c.begin() + 150);
  s.SendFrames(first);
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.frames.size() == 2; }));
  EXPECT_EQ(s.frames[0].id, 501);
  EXPECT_EQ(s.frames[0].body, (std::vector<uint8_t>{9, 9}));
  EXPECT_EQ(s.frames[1].id, 570);
  EXPECT_TRUE(s.frames[1].body.empty());
  EXPECT_EQ(s.conn.BufferedBytes(), 150);
  s.SendFrames({c.begin() + 150, c.end()});
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.frames.size() == 3; }));
  EXPECT_EQ(s.frames[2].id, 1327);
  EXPECT_EQ(s.frames[2].body, std::vector<uint8_t>(300, 7));
  EXPECT_EQ(s.conn.BufferedBytes(), 0);
}

TEST(SecureTcp, EvenKeyChecksumTurnsScramblingOffButKeyIsStillSent) {
  Session s(false);
  s.Open(500, {0, 0});
  EXPECT_FALSE(s.conn.CipherEnabled());
  EXPECT_EQ(s.server.Read(5), (std::vector<uint8_t>{0xF4, 0x03, 0x02, 0x00, 0x00}));
}

TEST(SecureTcp, ServerKeySplitAcrossReadsAndDataBehindIt) {
  struct Probe : PBConn {
    using PBConn::onConnect;
    using PBConn::onRecv;
  } conn;
  std::vector<Received> frames;
  int opened = 0;
  conn.SetDispatch([&](int id, const uint8_t* b, int n) { frames.push_back({id, {b, b + n}}); });
  conn.OnConnectCallback.Add([&] { ++opened; });
  conn.onConnect();
  auto key = MakeServerKey(false);
  std::vector<uint8_t> buf(key.begin(), key.end());
  auto f = Frame(509, {4, 2});
  buf.insert(buf.end(), f.begin(), f.end());
  EXPECT_EQ(conn.onRecv(buf.data(), 100), 0);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(conn.onRecv(buf.data(), static_cast<int>(buf.size())), static_cast<int>(buf.size()));
  EXPECT_EQ(opened, 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, 509);
  EXPECT_EQ(frames[0].body, (std::vector<uint8_t>{4, 2}));
}

// What the server sends between its key and the client's, a notice right after the key exchange, cannot
// be scrambled (the server has no key for it yet): it is read as it comes, in order with what follows,
// also on a connection after another (whose keys are gone) and when the connect handler answers at once.
TEST(SecureTcp, FramesBeforeTheClientsKeyAreReadInOrder) {
  struct Case {
    const char* name;
    bool scrambled;
    bool withTheKey;       // in the same write as the server's key, else in one of its own after it
    bool answerOnConnect;  // the connect handler sends the first message (and the client's key)
  };
  const Case cases[] = {
      {"plain, with the key", false, true, false},
      {"plain, after the key", false, false, false},
      {"scrambled, with the key", true, true, false},
      {"scrambled, after the key", true, false, false},
      {"scrambled, with the key, answered on connect", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.scrambled);
    // A connection before leaves its keys behind.
    s.Open(500, {});
    s.SendFrames(Frame(501, std::vector<uint8_t>(80, 5)));
    ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.frames.size() == 1; }));
    s.server.Close();
    ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.disconnects == 1; }));
    s.frames.clear();
    bool answer = false;
    s.conn.OnConnectCallback.Add([&] {
      if (answer) s.conn.SendMsg(500, std::vector<uint8_t>{7});
    });
    answer = c.answerOnConnect;

    std::thread accept([&] { s.server.Accept(); });
    s.conn.Connect("127.0.0.1", s.server.Port());
    accept.join();
    std::vector<uint8_t> notice(100);
    std::iota(notice.begin(), notice.end(), uint8_t{1});
    std::vector<uint8_t> key(s.cipher.serverKey, s.cipher.serverKey + 128), push = Frame(601, notice);
    if (c.withTheKey) {
      key.insert(key.end(), push.begin(), push.end());
      s.server.Send(key);
    } else {
      s.server.Send(key);
      ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.connects == 2; }));
      s.server.Send(push);
    }
    ASSERT_TRUE(PumpUntil(s.conn, [&] { return !s.frames.empty() || !s.errors.empty(); }));
    EXPECT_TRUE(s.errors.empty()) << s.errors.front();
    EXPECT_EQ(s.connects, 2);
    if (!c.answerOnConnect) s.conn.SendMsg(500, std::vector<uint8_t>{7});
    s.cipher.upIndex = s.cipher.downIndex = 0;
    s.cipher.Keys(s.server.Read(128).data());
    EXPECT_EQ(s.ReadFrameBytes(4), (std::vector<uint8_t>{0xF4, 0x03, 0x01, 7}));
    s.SendFrames(Frame(602, {3}));
    ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.frames.size() >= 2 || !s.errors.empty(); }));
    EXPECT_TRUE(s.errors.empty()) << s.errors.front();
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[0].id, 601);
    EXPECT_EQ(s.frames[0].body, notice);
    EXPECT_EQ(s.frames[1].id, 602);
    EXPECT_EQ(s.frames[1].body, (std::vector<uint8_t>{3}));
    EXPECT_EQ(s.disconnects, 1);
  }
}

TEST(SecureTcp, RefusalsBeforeTheServerKey) {
  struct Probe : PBConn {
    using PBConn::onRecv;
  } conn;
  std::vector<uint8_t> zero{0, 0};
  EXPECT_THROW(conn.Write(zero.data(), 0, 2), std::runtime_error);
  try {
    uint8_t junk[12] = {};
    conn.onRecv(junk, 12);
    FAIL() << "expected a refusal in the initial state";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unexcepted OnRecv state : STATE_INIT : 0 : 12");
  }
}

TEST(SecureTcp, ZeroBytesScrambleToTheDerivedKey) {
  Session s(true);
  std::thread accept([&] { s.server.Accept(); });
  s.conn.Connect("127.0.0.1", s.server.Port());
  accept.join();
  s.server.Send({s.cipher.serverKey, s.cipher.serverKey + 128});
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.connects == 1; }));
  std::vector<uint8_t> zero{0, 0};
  s.conn.Write(zero.data(), 0, 2);
  auto clientKey = s.server.Read(128);
  s.cipher.Keys(clientKey.data());
  auto wire = s.server.Read(2);
  EXPECT_EQ(wire[0], s.cipher.up[0]);
  EXPECT_EQ(wire[1], s.cipher.up[1]);
  EXPECT_EQ(zero, wire);  // scrambled in place
  // Key positions 0 and 1 now hold the bytes that passed them: once the index wraps
  // round, zeros scramble to those same bytes again.
  std::vector<uint8_t> rest(62, 0), again{0, 0};
  s.conn.Write(rest.data(), 0, 62);
  s.conn.Write(again.data(), 0, 2);
  s.server.Read(62);
  EXPECT_EQ(s.server.Read(2), wire);
}

TEST(PBConnFailures, BadInputClosesTheConnectionInsteadOfStalling) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"malformed varint", std::vector<uint8_t>(11, 0xFF)},
      {"negative size", {0xF5, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"oversized frame", {0xF5, 0x03, 0xFF, 0xFF, 0x03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(true);
    s.Open(500, {});
    auto good = Frame(501, {1});
    std::vector<uint8_t> bytes = good;
    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    s.SendFrames(bytes);
    ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.disconnects == 1; }));
    EXPECT_EQ(s.frames.size(), 1u);  // the good frame, once
    EXPECT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.conn.BufferedBytes(), 0);
    EXPECT_FALSE(s.conn.Connected());
    EXPECT_EQ(s.conn.State(), CipherState::STATE_INIT);
  }
}

TEST(TcpConn, ConnectStatesAndDisconnectDelivery) {
  Session s(true);
  EXPECT_FALSE(s.conn.LastSuccessfulIP().has_value());
  s.Open(500, {});
  EXPECT_TRUE(s.conn.Connected());
  EXPECT_TRUE(s.conn.Connect("127.0.0.1", s.server.Port()));  // already connected
  EXPECT_EQ(s.conn.LastSuccessfulIP().value_or(""), "127.0.0.1");

  s.conn.Disconnect();
  EXPECT_EQ(s.disconnects, 0);  // delivered at the next Update
  s.conn.Update();
  EXPECT_EQ(s.disconnects, 1);
  EXPECT_EQ(s.conn.LastSuccessfulIP().value_or(""), "127.0.0.1");
  s.conn.Disconnect();  // while not connected: nothing more
  s.conn.Update();
  EXPECT_EQ(s.disconnects, 1);
}

TEST(TcpConn, ServerCloseIsOneDisconnectAndReconnectHandshakesAgain) {
  Session s(true);
  s.Open(500, {});
  s.server.Close();
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.disconnects == 1; }));
  EXPECT_EQ(s.conn.State(), CipherState::STATE_INIT);
  s.cipher.upIndex = s.cipher.downIndex = 0;
  s.Open(500, {5});
  EXPECT_EQ(s.connects, 2);
  EXPECT_EQ(s.ReadFrameBytes(4), (std::vector<uint8_t>{0xF4, 0x03, 0x01, 5}));
}

// A loss is the main thread's news only once Update() has reported it: until then the connection
// answers connected, and a Connect() made meanwhile reports the loss before it starts, so the new
// connection's key exchange never meets the old connection's keys.
TEST(TcpConn, AnUnreportedLossIsReportedBeforeTheNextConnect) {
  Session s(true);
  s.Open(500, {});
  std::thread accept([&] { s.server.Accept(); });
  s.server.Close();
  bool stayedConnected = true;
  const bool reported = deadline::WaitUntil([&] {
    if (s.disconnects == 0 && !s.conn.Connected()) stayedConnected = false;
    s.conn.Connect("127.0.0.1", s.server.Port());  // no Update(): the worker alone sees the end
    return s.disconnects == 1;
  });
  accept.join();
  ASSERT_TRUE(reported) << "the loss was swallowed by the new connect";
  EXPECT_TRUE(stayedConnected);
  EXPECT_EQ(s.connects, 1);
  // The new connection starts its own exchange: the server's fresh key, then frames both ways.
  s.cipher.upIndex = s.cipher.downIndex = 0;
  s.server.Send({s.cipher.serverKey, s.cipher.serverKey + 128});
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.connects == 2; }));
  s.conn.SendMsg(500, std::vector<uint8_t>{7});
  s.cipher.Keys(s.server.Read(128).data());
  EXPECT_EQ(s.ReadFrameBytes(4), (std::vector<uint8_t>{0xF4, 0x03, 0x01, 7}));
  s.SendFrames(Frame(501, {1, 2, 3}));
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return !s.frames.empty() || !s.errors.empty(); }));
  EXPECT_TRUE(s.errors.empty()) << s.errors.front();
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].id, 501);
  EXPECT_EQ(s.frames[0].body, (std::vector<uint8_t>{1, 2, 3}));
}

// A frame handler runs inside Update(), when no read is outstanding: a write that fails there (the
// server went away as the handler answered) must still end in one reported disconnect.
TEST(TcpConn, AWriteFailingInsideAHandlerIsReported) {
  Session s(true);
  s.Open(500, {});
  s.conn.SetDispatch([&](int, const uint8_t*, int) {
    s.server.Close();
    // The first write after the close is taken by the kernel; the ones after the peer's reset fail.
    deadline::WaitUntil(
        [&] {
          s.conn.SendMsg(502, std::vector<uint8_t>{1});
          return false;
        },
        std::chrono::milliseconds(100));
  });
  s.SendFrames(Frame(501, {}));
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.disconnects == 1; })) << "the failed write was never reported";
  EXPECT_FALSE(s.conn.Connected());
  for (int i = 0; i < 5; ++i) s.conn.Update();
  EXPECT_EQ(s.disconnects, 1);
}

// A server that stops taking bytes fills the send buffers: a write must then give up after the send
// time-out and end the connection, not hold the frame (and the connection's lock) until the peer
// reads again, which on a dead mobile link is when TCP itself gives up, minutes later.
TEST(TcpConn, AWriteThePeerDoesNotTakeGivesUpAndEndsTheConnection) {
  Session s(true);
  s.Open(500, {});
  const std::vector<uint8_t> big(1 << 20, 0x5A);
  auto writing = std::async(std::launch::async, [&] {
    // 64 MiB in all, more than the buffers of both ends hold; the writes stop once one has failed.
    for (int i = 0; i < 64 && s.disconnects == 0; ++i) s.conn.SendMsg(502, big);
  });
  const bool returned = writing.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  s.server.Close();  // frees a write still blocked so that the test can end either way
  writing.get();
  ASSERT_TRUE(returned) << "the write waited for a peer that took nothing";
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.disconnects == 1; }));
  EXPECT_FALSE(s.conn.Connected());
}

// A Disconnect() before the connect was reported (under way, connected and not yet told, or up and still
// waiting for the server's key, which is when the handlers hear of it) ends the attempt: it never comes
// up afterwards, and none of its events is delivered.
TEST(TcpConn, ADisconnectBeforeTheConnectIsReportedDropsTheAttempt) {
  enum class At { kUnderWay, kBeforeTheKey };
  for (At at : {At::kUnderWay, At::kBeforeTheKey}) {
    SCOPED_TRACE(at == At::kUnderWay ? "under way" : "before the server's key");
    Session s(true);
    EXPECT_FALSE(s.conn.Connect("127.0.0.1", s.server.Port()));
    s.server.Accept();
    if (at == At::kBeforeTheKey) {
      ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.conn.State() == CipherState::STATE_BEGIN; }));
    }
    s.conn.Disconnect();
    EXPECT_FALSE(s.conn.Connected());
    boost::system::error_code ignore;
    s.server.Send({s.cipher.serverKey, s.cipher.serverKey + 128}, ignore);
    ASSERT_TRUE(s.server.SeesEnd()) << "the dropped attempt's socket stayed open";
    for (int i = 0; i < 5; ++i) s.conn.Update();
    EXPECT_FALSE(s.conn.Connected());
    EXPECT_EQ(s.connects, 0);
    EXPECT_EQ(s.disconnects, 0);
    EXPECT_EQ(s.fails, 0);
    EXPECT_EQ(s.conn.BufferedBytes(), 0);
  }
}

// A handler that disconnects (a log-in reply redirecting elsewhere) ends the stream there: frames that
// came behind its frame in the same read are not dispatched.
TEST(TcpConn, FramesBehindAHandlersDisconnectAreNotDispatched) {
  Session s(true);
  s.Open(500, {});
  s.conn.SetDispatch([&](int id, const uint8_t* b, int n) {
    s.frames.push_back({id, {b, b + n}});
    s.conn.Disconnect();
  });
  std::vector<uint8_t> bytes = Frame(501, {1});
  for (int id : {502, 503}) {
    auto more = Frame(id, {2});
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  s.SendFrames(bytes);
  ASSERT_TRUE(PumpUntil(s.conn, [&] { return s.disconnects == 1; }));
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].id, 501);
  EXPECT_EQ(s.conn.BufferedBytes(), 0);
}

// A connect handler that throws (the server's key just taken) fails the connection as a throwing frame
// handler does: the key is never read again as frames, and no handler hears of this connect twice.
TEST(TcpConn, AConnectHandlerThrowingFailsTheConnection) {
  Session s(true);
  bool throwing = true;
  s.conn.OnConnectCallback.Add([&] {
    if (throwing) throw std::runtime_error("connect handler failed");
  });
  std::thread accept([&] { s.server.Accept(); });
  s.conn.Connect("127.0.0.1", s.server.Port());
  accept.join();
  std::vector<uint8_t> bytes(s.cipher.serverKey, s.cipher.serverKey + 128);
  auto behind = Frame(601, {1});
  bytes.insert(bytes.end(), behind.begin(), behind.end());
  s.server.Send(bytes);
  int escaped = 0;
  ASSERT_TRUE(deadline::WaitUntil([&] { return s.disconnects == 1 || escaped > 1; },
                                  [&] {
                                    try {
                                      s.conn.Update();
                                    } catch (const std::exception&) {
                                      ++escaped;
                                    }
                                  }));
  EXPECT_EQ(escaped, 0);
  EXPECT_EQ(s.connects, 1);
  EXPECT_TRUE(s.frames.empty());
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_NE(s.errors[0].find("connect handler failed"), std::string::npos) << s.errors[0];
  EXPECT_FALSE(s.conn.Connected());
  EXPECT_EQ(s.conn.State(), CipherState::STATE_INIT);
  EXPECT_TRUE(s.server.SeesEnd());
}

TEST(TcpConn, RefusedAndUnresolvableConnectsFailOnce) {
  int port;
  {
    LoopbackServer closed;
    port = closed.Port();
  }
  PBConn conn;
  int fails = 0;
  conn.OnConnectFailCallback.Add([&] { ++fails; });
  EXPECT_FALSE(conn.Connect("127.0.0.1", port));
  EXPECT_FALSE(conn.Connect("127.0.0.1", port));  // attempt under way: nothing new
  ASSERT_TRUE(PumpUntil(conn, [&] { return fails == 1; }));
  for (int i = 0; i < 5; ++i) conn.Update();
  EXPECT_EQ(fails, 1);
  EXPECT_FALSE(conn.Connect("no-such-host.invalid", 80));
  ASSERT_TRUE(PumpUntil(conn, [&] { return fails == 2; }));
}

}  // namespace
}  // namespace tmb
