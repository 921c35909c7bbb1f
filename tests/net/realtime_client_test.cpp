#include "net/https/realtime_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/base/hash.h"
#include "engine/main_thread.h"
#include "engine/web_request.h"
#include "net/https/wss_connection.h"
#include "tests/support/wait.h"
#include "tests/support/wss_test_server.h"

namespace tmb {
namespace {

using testing::WssTestServer;

std::shared_ptr<const ZuroveRpcCodec> TestCodec() {
  return ZuroveRpcCodec::FromText(R"({
    "M_NtfRecvMail": {"wire_tag": 907, "fields": [
      {"name": "n", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]}
  })");
}

std::string Event(int64_t seq, int n) {
  return R"({"version":1,"sequence":")" + std::to_string(seq) +
         R"(","message":{"type":"M_NtfRecvMail","payload":{"n":)" + std::to_string(n) + "}}}";
}

struct Harness {
  std::unique_ptr<WssTestServer> server;
  std::unique_ptr<ZuroveRealtimeClient> client;
  std::mutex mutex;
  std::vector<int> waits;
  std::vector<std::vector<uint8_t>> published;
  std::vector<std::string> reports;

  explicit Harness(WssTestServer::Script script, int64_t after = 4) {
    server = std::make_unique<WssTestServer>(std::move(script));
    std::string pin = base::Sha256Hex(server->Certificate().der);
    std::string request = "https://127.0.0.1:" + std::to_string(server->Port()) + "/api/v1/game/request";
    client = std::make_unique<ZuroveRealtimeClient>(
        request, TestCodec(), "tok", pin, after, [this](int ms, const engine::CancellationToken& c) {
          {
            std::lock_guard lock(mutex);
            waits.push_back(ms);
          }
          for (int i = 0; i < 20; ++i) {
            c.ThrowIfCancellationRequested();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        });
  }
  ~Harness() { client.reset(); }
  void Pump() {
    engine::MainThread::RunPending();
    client->Dispatch(
        [this](int32_t tag, const std::vector<uint8_t>& body) {
          EXPECT_EQ(tag, 907);
          published.push_back(body);
        },
        [this](const std::string& r) { reports.push_back(r); });
  }
  template <typename P>
  bool Until(P pred) {
    return deadline::WaitUntil(pred, [this] { Pump(); });
  }
  std::vector<int> Waits() {
    std::lock_guard lock(mutex);
    return waits;
  }
};

std::vector<uint8_t> Body(int n) {
  return {0x08, static_cast<uint8_t>(n)};
}

TEST(Realtime, EndpointFromRequestEndpoint) {
  EXPECT_EQ(ZuroveRealtimeClient::RealtimeEndpoint("https://127.0.0.1:8443/api/v1/game/request"),
            "wss://127.0.0.1:8443/api/v1/realtime");
  EXPECT_EQ(ZuroveRealtimeClient::RealtimeEndpoint("https://game.example/api/v1/game/request"),
            "wss://game.example/api/v1/realtime");
}

TEST(Realtime, RepeatsDroppedAndResumeAfterCloseUsesTheCursor) {
  Harness h([](const WssTestServer::Connection& c, WssTestServer::Peer& p) {
    if (c.index == 0) {
      for (auto [seq, n] : {std::pair{5, 1}, {6, 2}, {6, 2}, {7, 3}}) p.SendText(Event(seq, n));
    } else {
      p.SendText(Event(7, 3));  // a repeat after resuming
      p.SendText(Event(8, 4));
      p.Receive();  // hold the connection open
    }
  });
  ASSERT_TRUE(h.Until([&] { return h.published.size() == 4; }));
  EXPECT_EQ(h.published, (std::vector<std::vector<uint8_t>>{Body(1), Body(2), Body(3), Body(4)}));
  auto seen = h.server->Connections();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/api/v1/realtime?after=4");
  EXPECT_EQ(seen[1].target, "/api/v1/realtime?after=7");
  EXPECT_EQ(seen[1].authorization, "Bearer tok");
  EXPECT_EQ(h.Waits().front(), 250);  // the close is followed by the first wait
}

TEST(Realtime, GapStopsTheChannelForGood) {
  Harness h([](const WssTestServer::Connection&, WssTestServer::Peer& p) {
    p.SendText(Event(5, 1));
    p.SendText(Event(7, 2));
    p.Receive();
  });
  ASSERT_TRUE(h.Until([&] { return h.client->Stopped(); }));
  h.Pump();
  EXPECT_EQ(h.published.size(), 1u);
  EXPECT_TRUE(h.reports.empty());
  EXPECT_EQ(h.server->Connections().size(), 1u);
}

TEST(Realtime, EnvelopeRulesChooseStopOrReconnect) {
  struct Case {
    std::string text;
    bool stops;
  };
  const Case cases[] = {
      {R"({"version":1,"message":{"type":"M_NtfRecvMail","payload":{}}})", true},
      {R"({"version":1,"sequence":5,"message":{"type":"M_NtfRecvMail","payload":{}}})", true},
      {R"({"version":2,"sequence":"5","message":{"type":"M_NtfRecvMail","payload":{}}})", true},
      {R"({"version":1,"sequence":"+5","message":{"type":"M_NtfRecvMail","payload":{}}})", true},
      {R"({"version":1,"sequence":"5","message":{"type":"M_Unknown","payload":{}}})", true},
      {R"({"version":1,"sequence":"5"})", false},
      {R"({"version":"one","sequence":"5","message":{"type":"M_NtfRecvMail","payload":{}}})", false},
      {std::string(ZuroveRealtimeClient::kMaxMessageBytes + 1, ' '), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    Harness h([&](const WssTestServer::Connection& conn, WssTestServer::Peer& p) {
      if (conn.index == 0) p.SendText(c.text);
      p.Receive();
    });
    if (c.stops) {
      ASSERT_TRUE(h.Until([&] { return h.client->Stopped(); }));
      EXPECT_TRUE(h.reports.empty());
    } else {
      ASSERT_TRUE(h.Until([&] { return !h.reports.empty() && h.server->Connections().size() >= 2; }));
      EXPECT_EQ(h.reports[0].rfind("Go WSS reconnecting: ", 0), 0u) << h.reports[0];
      EXPECT_FALSE(h.client->Stopped());
    }
  }
}

TEST(Realtime, BackoffDoublesToFiveSecondsAndAnEventResetsIt) {
  // Openings that fail: the server refuses the upgrade with a plain close of the TLS stream.
  std::atomic<int> attempts{0};
  Harness h([&](const WssTestServer::Connection& c, WssTestServer::Peer& p) {
    ++attempts;
    if (c.index == 7) {
      p.SendText(Event(5, 1));
      return;  // then closes
    }
    if (c.index < 7) throw std::runtime_error("drop");
    p.Receive();
  });
  ASSERT_TRUE(h.Until([&] { return h.Waits().size() >= 8; }))
      << ::testing::PrintToString(h.Waits()) << " attempts " << attempts.load() << " reports "
      << ::testing::PrintToString(h.reports);
  auto w = h.Waits();
  EXPECT_EQ(std::vector<int>(w.begin(), w.begin() + 8),
            (std::vector<int>{250, 500, 1000, 2000, 4000, 5000, 5000, 250}));
}

TEST(Realtime, BufferHoldsAtMost256AndDrains64PerFrame) {
  Harness h([](const WssTestServer::Connection& c, WssTestServer::Peer& p) {
    if (c.index > 0) return;
    for (int i = 0; i < 300; ++i) p.SendText(Event(5 + i, i % 100));
    p.Receive();
  });
  ASSERT_TRUE(deadline::WaitUntil([&] { return h.client->PendingCount() >= 256; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(h.client->PendingCount(), 256u);
  h.Pump();
  EXPECT_EQ(h.published.size(), 64u);
  ASSERT_TRUE(h.Until([&] { return h.published.size() == 300; }));
}

TEST(Realtime, RenewTakesEffectAtTheNextOpening) {
  Harness h([](const WssTestServer::Connection& c, WssTestServer::Peer& p) {
    if (c.index == 0) {
      p.SendText(Event(5, 1));
      p.Receive();  // waits for the client's close
    } else {
      p.Receive();
    }
  });
  ASSERT_TRUE(h.Until([&] { return h.published.size() == 1; }));
  h.client->Renew("new");
  EXPECT_EQ(h.server->Connections().size(), 1u);
  EXPECT_EQ(h.server->Connections()[0].authorization, "Bearer tok");
}

TEST(Realtime, DisposeDuringOpeningReportsNothing) {
  WssTestServer server([](const WssTestServer::Connection&, WssTestServer::Peer& p) { p.Receive(); });
  std::vector<std::string> reports;
  {
    // No pin: the self-signed certificate is refused, so the loop keeps retrying.
    ZuroveRealtimeClient client("https://127.0.0.1:" + std::to_string(server.Port()) + "/api/v1/game/request",
                                TestCodec(), "t", "", 0);
    client.Dispose();
    client.Dispatch([](int32_t, const std::vector<uint8_t>&) { FAIL(); },
                    [&](const std::string& r) { reports.push_back(r); });
  }
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace tmb
