#include "net/https/senders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/base/hash.h"
#include "engine/main_thread.h"
#include "tests/support/http_test_server.h"
#include "tests/support/wait.h"

namespace tmb {
namespace {

using testing::HttpTestServer;
namespace http = boost::beast::http;

template <typename T>
bool Pump(const engine::Task<T>& t) {
  deadline::WaitUntil([&] { return t.IsDone(); }, [] { engine::MainThread::RunPending(); });
  engine::MainThread::RunPending();
  return t.IsDone();
}

template <typename T>
std::string ErrorText(const engine::Task<T>& t) {
  try {
    t.Result();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

HttpTestServer::Response Route(const HttpTestServer::Request& req) {
  if (req.target() == "/moved") {
    auto r = HttpTestServer::Text(302, "");
    r.set(http::field::location, "/readyz");
    return r;
  }
  if (req.target() == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (req.method() == http::verb::post && req.target() == "/api/v1/game/request")
    return HttpTestServer::Text(500, "no");
  return HttpTestServer::Text(200, "ready:" + req.body());
}

// Both senders must behave the same on every case below.
struct SenderCase {
  const char* name;
  HttpSender make;
};

std::vector<SenderCase> Senders(const std::string& host) {
  return {
      {"engine", ZuroveKilnHttp::Send},
      {"built-in",
       [host](const std::string& u, const std::optional<std::string>& b, const std::string& t,
              const std::string& pin, engine::CancellationToken c, const ReplyReader& read) {
         return HttpClient({pin, host}).Send(u, b, t, c, read);
       }},
  };
}

TEST(HttpSenders, MethodsHeadersAndFailures) {
  for (const auto& s : Senders("127.0.0.1")) {
    SCOPED_TRACE(s.name);
    HttpTestServer server(Route);
    auto get = s.make(server.Url("/readyz"), std::nullopt, "", "", {}, {});
    ASSERT_TRUE(Pump(get));
    EXPECT_EQ(get.Result(), "ready:");
    auto post = s.make(server.Url("/echo"), std::string("{\"x\":1}"), "tok", "", {}, {});
    ASSERT_TRUE(Pump(post));
    EXPECT_EQ(post.Result(), "ready:{\"x\":1}");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method(), http::verb::get);
    EXPECT_EQ(seen[0].count(http::field::authorization), 0u);
    EXPECT_TRUE(seen[0].body().empty());
    EXPECT_EQ(seen[1].method(), http::verb::post);
    EXPECT_EQ(seen[1][http::field::authorization], "Bearer tok");
    EXPECT_EQ(std::string(seen[1][http::field::content_type]).rfind("application/json", 0), 0u);

    auto fail = s.make(server.Url("/api/v1/game/request"), std::string("{}"), "", "", {}, {});
    ASSERT_TRUE(Pump(fail));
    EXPECT_TRUE(fail.IsFaulted());
    auto moved = s.make(server.Url("/moved"), std::nullopt, "", "", {}, {});
    ASSERT_TRUE(Pump(moved));
    EXPECT_TRUE(moved.IsFaulted());
    EXPECT_EQ(server.Requests().size(), 4u);  // the redirect was not followed
  }
}

// A reader sees a successful reply's text off the main thread before the sender's task completes with
// it, and never the text of a failed or stopped request.
TEST(HttpSenders, AReaderSeesASuccessfulReplyBeforeItCompletes) {
  for (const auto& s : Senders("127.0.0.1")) {
    SCOPED_TRACE(s.name);
    HttpTestServer server(Route);
    struct Seen {
      std::mutex mutex;
      std::vector<std::string> texts;
      bool onMain = false;
    };
    auto seen = std::make_shared<Seen>();
    ReplyReader read = [seen](const std::string& text) {
      std::lock_guard lock(seen->mutex);
      seen->texts.push_back(text);
      seen->onMain = seen->onMain || engine::MainThread::IsCurrent();
    };
    auto texts = [&] {
      std::lock_guard lock(seen->mutex);
      return seen->texts;
    };
    auto post = s.make(server.Url("/echo"), std::string("{\"x\":1}"), "", "", {}, read);
    ASSERT_TRUE(Pump(post));
    EXPECT_EQ(post.Result(), "ready:{\"x\":1}");
    EXPECT_EQ(texts(), std::vector<std::string>{"ready:{\"x\":1}"});
    auto fail = s.make(server.Url("/api/v1/game/request"), std::string("{}"), "", "", {}, read);
    ASSERT_TRUE(Pump(fail));
    EXPECT_TRUE(fail.IsFaulted());
    engine::CancellationTokenSource stopped;
    stopped.Cancel();
    auto canceled = s.make(server.Url("/readyz"), std::nullopt, "", "", stopped.Token(), read);
    ASSERT_TRUE(Pump(canceled));
    EXPECT_TRUE(canceled.IsCanceled());
    EXPECT_EQ(texts().size(), 1u);
    std::lock_guard lock(seen->mutex);
    EXPECT_FALSE(seen->onMain);
  }
}

TEST(HttpSenders, EngineSenderFailureText) {
  HttpTestServer server(Route);
  auto fail = ZuroveKilnHttp::Send(server.Url("/api/v1/game/request"), std::string("{}"), "", "", {});
  ASSERT_TRUE(Pump(fail));
  auto text = ErrorText(fail);
  EXPECT_EQ(text.rfind("Go HTTPS POST /api/v1/game/request: ", 0), 0u) << text;
  EXPECT_NE(text.find("(HTTP 500)"), std::string::npos) << text;
}

TEST(HttpSenders, CancellationBeforeAndDuring) {
  for (const auto& s : Senders("127.0.0.1")) {
    SCOPED_TRACE(s.name);
    HttpTestServer server(Route);
    engine::CancellationTokenSource before;
    before.Cancel();
    auto t = s.make(server.Url("/readyz"), std::nullopt, "", "", before.Token(), {});
    ASSERT_TRUE(Pump(t));
    EXPECT_TRUE(t.IsCanceled());
    EXPECT_TRUE(server.Requests().empty());

    engine::CancellationTokenSource during;
    auto slow = s.make(server.Url("/slow"), std::nullopt, "", "", during.Token(), {});
    // Cancelled once the server holds the request, so the transfer is under way.
    ASSERT_TRUE(deadline::WaitUntil([&] { return !server.Requests().empty(); },
                                    [] { engine::MainThread::RunPending(); }));
    during.Cancel();
    ASSERT_TRUE(Pump(slow));
    EXPECT_TRUE(slow.IsCanceled());
  }
}

TEST(HttpSenders, PinsOnLoopback) {
  HttpTestServer server(Route, true);
  const std::string pin = base::Sha256Hex(server.Certificate().der);
  for (const auto& s : Senders("127.0.0.1")) {
    SCOPED_TRACE(s.name);
    auto none = s.make(server.Url("/readyz"), std::nullopt, "", "", {}, {});
    ASSERT_TRUE(Pump(none));
    EXPECT_TRUE(none.IsFaulted());  // self-signed: refused by normal validation
    auto upper = s.make(server.Url("/readyz"), std::nullopt, "", Upper(pin), {}, {});
    ASSERT_TRUE(Pump(upper));
    EXPECT_TRUE(upper.IsSucceeded()) << ErrorText(upper);
    auto other = s.make(server.Url("/readyz"), std::nullopt, "", std::string(64, 'a'), {}, {});
    ASSERT_TRUE(Pump(other));
    EXPECT_TRUE(other.IsFaulted());
  }
  // The built-in client accepts a pinned certificate only for the session's own host.
  auto elsewhere = HttpClient({pin, "localhost"}).Send(server.Url("/readyz"), std::nullopt, "", {});
  ASSERT_TRUE(Pump(elsewhere));
  EXPECT_TRUE(elsewhere.IsFaulted());
}

// The engine sender's pinned requests share one connection, the pin judged when it opened; a request
// under another pin never rides on it.
TEST(HttpSenders, EngineSenderReusesAPinnedConnectionOnlyForTheSamePin) {
  HttpTestServer server(Route, true);
  const std::string pin = base::Sha256Hex(server.Certificate().der);
  for (const std::string& each : {pin, Upper(pin), pin}) {
    auto sent = ZuroveKilnHttp::Send(server.Url("/readyz"), std::nullopt, "", each, {});
    ASSERT_TRUE(Pump(sent));
    EXPECT_TRUE(sent.IsSucceeded()) << ErrorText(sent);
  }
  EXPECT_EQ(server.Connections(), 1u);
  auto other = ZuroveKilnHttp::Send(server.Url("/readyz"), std::nullopt, "", std::string(64, 'a'), {});
  ASSERT_TRUE(Pump(other));
  EXPECT_TRUE(other.IsFaulted());
  EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace
}  // namespace tmb
