/*
 * Exercises WebRequest end to end against small HTTP servers started inside the test process. A
 * test scripts the server's answers in a lambda, sets up the request before Send, runs the main
 * thread's queued work until the request is done, and then compares the request's outcome with
 * what the server recorded. The certificate tests put the SHA-256 of the server's certificate into
 * a handler and compare how often it was asked with how many connections the server saw. They use
 * group names of their own, so one test's group is not another's. The remaining tests cover
 * aborts, time limits, coroutine waits, size limits and resumed file downloads.
 */
#include "engine/web_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/base/hash.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "tests/support/http_test_server.h"
#include "tests/support/wait.h"

namespace engine {
namespace {

using tmb::testing::HttpTestServer;
namespace http = boost::beast::http;

// Waits on this thread while running its queued work between looks at IsDone; a wait that only
// slept would leave that work, such as a callback due on the main thread, unrun. Callers assert
// the returned value before they read the request, because false means it had not finished.
bool PumpUntilDone(const WebRequest& r) {
  return tmb::deadline::WaitUntil([&] { return r.IsDone(); }, [] { MainThread::RunPending(); });
}

// Accepts a certificate exactly when the hex SHA-256 of its DER bytes equals the pin. The
// comparison is between strings, so the pin must be written the way Sha256Hex writes it. It names
// no connection group.
class PinHandler : public CertificateHandler {
 public:
  explicit PinHandler(std::string pin) : pin_(std::move(pin)) {}
  bool ValidateCertificate(std::span<const uint8_t> der) override { return base::Sha256Hex(der) == pin_; }

 private:
  std::string pin_;
};

TEST(WebRequest, GetAndPostCarryWhatWasSet) {
  HttpTestServer server([](const HttpTestServer::Request& req) {
    // The answer repeats the method and body as they arrived, so an empty body reads "GET:" and a
    // posted one "POST:" followed by its bytes.
    auto r = HttpTestServer::Text(200, std::string(req.method_string()) + ":" + req.body());
    r.set("X-Echo", "yes");
    return r;
  });
  auto get = WebRequest::Create(server.Url("/readyz"), "GET");
  bool called = false;
  get->OnCompleted([&](WebRequest& r) {
    called = true;
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(r.succeeded());
  });
  get->Send();
  ASSERT_TRUE(PumpUntilDone(*get));
  EXPECT_TRUE(called);
  EXPECT_EQ(get->responseCode(), 200);
  EXPECT_EQ(get->text(), "GET:");
  // The server sets X-Echo and the lookup asks for x-echo: header names are matched without regard
  // to case.
  EXPECT_EQ(get->GetResponseHeader("x-echo"), "yes");

  auto post = WebRequest::Create(server.Url("/api/v1/game/request"), "POST");
  post->SetUploadData("{\"a\":1}");
  post->SetRequestHeader("Content-Type", "application/json");
  post->SetRequestHeader("Authorization", "Bearer t0k");
  post->SetRequestHeader("X-Bad", "a\r\nInjected: 1");  // refused
  post->Send();
  ASSERT_TRUE(PumpUntilDone(*post));
  EXPECT_EQ(post->text(), "POST:{\"a\":1}");

  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].count(http::field::authorization), 0u);
  EXPECT_EQ(seen[1][http::field::content_type], "application/json");
  EXPECT_EQ(seen[1][http::field::authorization], "Bearer t0k");
  // Two checks for one refused header: Injected would turn up if the line break had reached the
  // wire, X-Bad if the value had been altered and still sent. The header has to be dropped whole,
  // while the rest of the request goes out as usual.
  EXPECT_EQ(seen[1].count("Injected"), 0u);
  EXPECT_EQ(seen[1].count("X-Bad"), 0u);
}

TEST(WebRequest, FailuresAreReportedNotSucceeded) {
  HttpTestServer server([](const HttpTestServer::Request& req) {
    if (req.target() == "/moved") {
      auto r = HttpTestServer::Text(302, "");
      r.set(http::field::location, "/elsewhere");
      return r;
    }
    // 5000 bytes against the limit of 1000 set below. The status line is a good 200 by the time
    // the body grows too long, so the case expects code 200 together with a failed result.
    if (req.target() == "/big") return HttpTestServer::Text(200, std::string(5000, 'x'));
    return HttpTestServer::Text(500, "boom");
  });
  struct Case {
    const char* path;
    WebRequest::Result result;
    long code;
  };
  const Case cases[] = {
      {"/fail", WebRequest::Result::ProtocolError, 500},
      {"/moved", WebRequest::Result::ProtocolError, 302},
      {"/big", WebRequest::Result::DataProcessingError, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = WebRequest::Create(server.Url(c.path), "GET");
    r->SetRedirectLimit(0);
    r->SetMaxResponseBytes(1000);
    r->Send();
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_FALSE(r->succeeded());
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(r->responseCode(), c.code);
    EXPECT_FALSE(r->error().empty());
  }
  // A redirect is never followed with limit 0: only one request reached the server for /moved.
  int moved = 0;
  // The redirect's location is relative, so following it would come back to this same server and
  // be recorded here.
  for (auto& req : server.Requests()) moved += req.target() == "/elsewhere";
  EXPECT_EQ(moved, 0);
}

TEST(WebRequest, AbortEndsATransferUnderWay) {
  // Declared before the server so that it is destroyed after it; the handler reads the flag by
  // reference.
  std::atomic<bool> release{false};
  HttpTestServer server([&](const HttpTestServer::Request&) {
    // Holds the answer back for up to 3000 sleeps of a millisecond, about three seconds or more,
    // unless release is set first.
    for (int i = 0; i < 3000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return HttpTestServer::Text(200, "late");
  });
  auto r = WebRequest::Create(server.Url("/slow"), "GET");
  r->Send();
  // Gives the transfer a moment to get going, so that Abort meets a request under way and not one
  // just queued.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  r->Abort();
  ASSERT_TRUE(PumpUntilDone(*r));
  // Set only after the request has ended, so the late answer cannot have finished it. It also lets
  // the handler leave its loop early.
  release = true;
  EXPECT_TRUE(r->aborted());
  EXPECT_FALSE(r->succeeded());
}

TEST(WebRequest, CertificateHandlerDecidesForSelfSignedServers) {
  // The trailing true starts the server with its own self-signed certificate. The three requests
  // below go to the same address and differ only in their handler, so the handler alone explains
  // the different outcomes.
  HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Text(200, "ok"); }, true);
  const std::string pin = base::Sha256Hex(server.Certificate().der);

  auto plain = WebRequest::Create(server.Url("/"), "GET");
  plain->Send();
  ASSERT_TRUE(PumpUntilDone(*plain));
  EXPECT_EQ(plain->result(), WebRequest::Result::ConnectionError);  // not trusted by normal validation

  auto pinned = WebRequest::Create(server.Url("/"), "GET");
  pinned->SetCertificateHandler(std::make_shared<PinHandler>(pin));
  pinned->Send();
  ASSERT_TRUE(PumpUntilDone(*pinned));
  EXPECT_TRUE(pinned->succeeded()) << pinned->error();
  EXPECT_EQ(pinned->text(), "ok");

  auto wrong = WebRequest::Create(server.Url("/"), "GET");
  wrong->SetCertificateHandler(std::make_shared<PinHandler>(std::string(64, '0')));
  wrong->Send();
  ASSERT_TRUE(PumpUntilDone(*wrong));
  EXPECT_FALSE(wrong->succeeded());
}

// Accepts one pin under a connection group, counting the connections it judges.
class GroupPin : public CertificateHandler {
 public:
  // The count lives outside the handler because each request gets a new GroupPin, and the tests
  // add up judgements over several of them. It is atomic so that the check may run on another
  // thread than the test reading it.
  GroupPin(std::string pin, std::string group, std::shared_ptr<std::atomic<int>> judged)
      : pin_(std::move(pin)), group_(std::move(group)), judged_(std::move(judged)) {}
  bool ValidateCertificate(std::span<const uint8_t> der) override {
    // Counted before the comparison, so refusals count as well as acceptances.
    ++*judged_;
    return base::Sha256Hex(der) == pin_;
  }
  // Handlers that return the same name must judge alike: a request that reuses a group's open
  // connection does not have its own handler asked again, as the count of 1 after three requests
  // shows.
  std::string ConnectionGroup() const override { return group_; }

 private:
  std::string pin_, group_;
  std::shared_ptr<std::atomic<int>> judged_;
};

// Starts a GET and returns it still under way, so the caller has to pump it until done. The
// handler is set before Send; a null one leaves the request with the normal certificate
// validation.
std::shared_ptr<WebRequest> Sent(const std::string& url, std::shared_ptr<CertificateHandler> handler) {
  auto r = WebRequest::Create(url, "GET");
  if (handler) r->SetCertificateHandler(std::move(handler));
  r->Send();
  return r;
}

TEST(WebRequest, PinnedRequestsOfOneGroupReuseTheConnectionTheirCheckAccepted) {
  HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Text(200, "ok"); }, true);
  const std::string pin = base::Sha256Hex(server.Certificate().der);
  auto judged = std::make_shared<std::atomic<int>>(0);
  // Each round waits for its request to end before the next is sent, which leaves the connection
  // free to be taken up again. Three requests therefore make one connection and one judgement.
  for (int i = 0; i < 3; ++i) {
    auto r = Sent(server.Url("/"), std::make_shared<GroupPin>(pin, "reuse-one", judged));
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_TRUE(r->succeeded()) << r->error();
  }
  EXPECT_EQ(server.Connections(), 1u);
  EXPECT_EQ(judged->load(), 1);

  // Several at once may open more connections: every one of them is judged.
  std::vector<std::shared_ptr<WebRequest>> together;
  for (int i = 0; i < 4; ++i)
    together.push_back(Sent(server.Url("/"), std::make_shared<GroupPin>(pin, "reuse-one", judged)));
  for (auto& r : together) {
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_TRUE(r->succeeded()) << r->error();
  }
  // Both numbers run from the start of the test. If the four requests opened three further
  // connections, both would read 4; a connection that skipped its check would leave the count of
  // judgements behind.
  EXPECT_EQ(static_cast<size_t>(judged->load()), server.Connections());
}

TEST(WebRequest, APinnedRequestCarriesNothingOfTheRequestBeforeItOnItsConnection) {
  HttpTestServer server(
      [](const HttpTestServer::Request& req) {
        return HttpTestServer::Text(200, std::string(req.method_string()) + ":" + req.body());
      },
      true);
  const std::string pin = base::Sha256Hex(server.Certificate().der);
  auto judged = std::make_shared<std::atomic<int>>(0);
  auto post = WebRequest::Create(server.Url("/api/v1/game/request"), "POST");
  post->SetUploadData("{\"a\":1}");
  post->SetRequestHeader("Content-Type", "application/json");
  post->SetRequestHeader("Authorization", "Bearer t0k");
  post->SetTimeoutSeconds(20);
  post->SetCertificateHandler(std::make_shared<GroupPin>(pin, "reuse-clean", judged));
  post->Send();
  ASSERT_TRUE(PumpUntilDone(*post));
  ASSERT_TRUE(post->succeeded()) << post->error();
  // Dropping the finished request must not close its connection: the next one is expected to find
  // it open.
  post.reset();

  // The next request of the trust goes on the same connection, as a plain GET: no body, no token, no
  // type, and its own answer.
  auto get = Sent(server.Url("/readyz"), std::make_shared<GroupPin>(pin, "reuse-clean", judged));
  ASSERT_TRUE(PumpUntilDone(*get));
  ASSERT_TRUE(get->succeeded()) << get->error();
  // Nothing after the colon shows that neither the POST method nor its body carried over to the
  // reused connection.
  EXPECT_EQ(get->text(), "GET:");
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target(), "/readyz");
  EXPECT_EQ(seen[1].count(http::field::authorization), 0u);
  EXPECT_EQ(seen[1].count(http::field::content_type), 0u);
  EXPECT_TRUE(seen[1].body().empty());
  EXPECT_EQ(server.Connections(), 1u);
  EXPECT_EQ(judged->load(), 1);

  // A refusing trust of its own after them is judged on a connection of its own.
  auto refusing = std::make_shared<std::atomic<int>>(0);
  auto refused = Sent(server.Url("/readyz"),
                      std::make_shared<GroupPin>(std::string(64, '0'), "reuse-clean-2", refusing));
  ASSERT_TRUE(PumpUntilDone(*refused));
  EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(refusing->load(), 1);
  // Still the POST and the GET: the refused connection ended before any HTTP request reached the
  // server's handler.
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(WebRequest, AnOpenPinnedConnectionNeverCarriesARequestOfAnotherTrust) {
  HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Text(200, "ok"); }, true);
  const std::string pin = base::Sha256Hex(server.Certificate().der);
  auto judged = std::make_shared<std::atomic<int>>(0);
  auto first = Sent(server.Url("/"), std::make_shared<GroupPin>(pin, "reuse-two", judged));
  ASSERT_TRUE(PumpUntilDone(*first));
  ASSERT_TRUE(first->succeeded()) << first->error();
  ASSERT_EQ(server.Connections(), 1u);

  // Another group's check refuses this server: it is asked on a connection of its own, and fails.
  auto refusing_judged = std::make_shared<std::atomic<int>>(0);
  auto refused =
      Sent(server.Url("/"), std::make_shared<GroupPin>(std::string(64, '0'), "reuse-other", refusing_judged));
  ASSERT_TRUE(PumpUntilDone(*refused));
  EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(refusing_judged->load(), 1);

  // A handler without a group judges a fresh connection every time, and a request without a handler
  // meets the normal validation, which refuses the self-signed certificate.
  auto ungrouped = Sent(server.Url("/"), std::make_shared<PinHandler>(std::string(64, '0')));
  ASSERT_TRUE(PumpUntilDone(*ungrouped));
  EXPECT_FALSE(ungrouped->succeeded());
  auto plain = Sent(server.Url("/"), nullptr);
  ASSERT_TRUE(PumpUntilDone(*plain));
  EXPECT_EQ(plain->result(), WebRequest::Result::ConnectionError);
  // Three attempts were turned down since the first request, yet the server recorded only that
  // first one. A refusal has to come before the request is sent, or its headers and body would
  // already be with the wrong server.
  EXPECT_EQ(server.Requests().size(), 1u);

  // The first group still finds its connection.
  auto again = Sent(server.Url("/"), std::make_shared<GroupPin>(pin, "reuse-two", judged));
  ASSERT_TRUE(PumpUntilDone(*again));
  EXPECT_TRUE(again->succeeded()) << again->error();
  // Still 1 after a second success, so this request went over the connection accepted at the
  // start; the refusals in between did not close it.
  EXPECT_EQ(judged->load(), 1);
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(WebRequest, AServerOutsideThePinIsRefusedOnItsOwnConnectionAfterTheGoodOneWasReused) {
  HttpTestServer good([](const HttpTestServer::Request&) { return HttpTestServer::Text(200, "ok"); }, true);
  HttpTestServer other([](const HttpTestServer::Request&) { return HttpTestServer::Text(200, "no"); }, true);
  // The test means something only if the two certificates differ; with equal ones the pin would
  // match both servers.
  ASSERT_NE(good.Certificate().der, other.Certificate().der);
  const std::string pin = base::Sha256Hex(good.Certificate().der);
  auto judged = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 2; ++i) {
    auto r = Sent(good.Url("/"), std::make_shared<GroupPin>(pin, "reuse-three", judged));
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_TRUE(r->succeeded()) << r->error();
  }
  ASSERT_EQ(good.Connections(), 1u);
  ASSERT_EQ(judged->load(), 1);

  // The same trust towards another server: its connection is new, so it is judged, and refused.
  auto refused = Sent(other.Url("/"), std::make_shared<GroupPin>(pin, "reuse-three", judged));
  ASSERT_TRUE(PumpUntilDone(*refused));
  EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
  // The group name and pin are the ones already accepted for the other server, but acceptance
  // belongs to a connection and not to the group, so the count goes from 1 to 2.
  EXPECT_EQ(judged->load(), 2);
  EXPECT_TRUE(other.Requests().empty());

  // And again: a refused connection is never kept for the next request.
  auto again_refused = Sent(other.Url("/"), std::make_shared<GroupPin>(pin, "reuse-three", judged));
  ASSERT_TRUE(PumpUntilDone(*again_refused));
  EXPECT_EQ(again_refused->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(judged->load(), 3);
  EXPECT_TRUE(other.Requests().empty());

  auto back = Sent(good.Url("/"), std::make_shared<GroupPin>(pin, "reuse-three", judged));
  ASSERT_TRUE(PumpUntilDone(*back));
  EXPECT_TRUE(back->succeeded()) << back->error();
  EXPECT_EQ(good.Connections(), 1u);
  // One acceptance of the good server plus two refusals of the other. The last request added none,
  // because it went over the good server's first connection.
  EXPECT_EQ(judged->load(), 3);
}

// Holds a coroutine that sleeps until the request is done and then notes the frame it woke in.
// Zero stands for "not resumed yet", which the test's loop relies on. The request has to be set
// before Wait is started, since the coroutine reads it.
class AwaitsRequest : public ComponentOf<AwaitsRequest> {
 public:
  std::shared_ptr<WebRequest> request;
  int resumed_at_frame = 0;
  Routine Wait() {
    co_await WaitFor(request);
    resumed_at_frame = runtime().time().frame_count();
  }
};

TEST(WebRequest, ARoutineWaitsForTheRequestFrameByFrame) {
  HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Text(200, "hi"); });
  Runtime rt;
  auto* c = rt.CreateObject("Loader")->AddComponent<AwaitsRequest>();
  c->request = WebRequest::Create(server.Url("/"), "GET");
  c->request->Send();
  c->StartRoutine(c->Wait());
  // Stepping frames takes the place of PumpUntilDone here. Each step moves the game clock by 0.01
  // s, and the real sleep gives the network time to answer; the loop gives up after 5000 frames,
  // at least five real seconds.
  for (int i = 0; i < 5000 && c->resumed_at_frame == 0; ++i) {
    rt.StepFor(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GT(c->resumed_at_frame, 0);
  EXPECT_TRUE(c->request->IsDone());
  EXPECT_EQ(c->request->text(), "hi");
}

TEST(WebRequest, TimeOutEndsASlowAnswerAsAConnectionError) {
  std::atomic<bool> release{false};
  HttpTestServer server([&](const HttpTestServer::Request&) {
    for (int i = 0; i < 3000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return HttpTestServer::Text(200, "late");
  });
  auto r = WebRequest::Create(server.Url("/slow"), "GET");
  r->SetTimeoutSeconds(0.2);
  r->Send();
  bool done = PumpUntilDone(*r);
  // Release comes before the assertion, because a failing ASSERT leaves the test at once and the
  // handler would sleep out its full loop.
  release = true;
  ASSERT_TRUE(done);
  EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError);
  // A time-out and an Abort are told apart by this flag: only a call to Abort is meant to set it.
  EXPECT_FALSE(r->aborted());
  EXPECT_TRUE(r->text().empty());
}

TEST(WebRequest, OnlyHttpAddressesAreSent) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://h/", "no-scheme"}) {
    SCOPED_TRACE(url);
    auto r = WebRequest::Create(url, "GET");
    r->Send();
    // Even a request that never starts must report itself done, or code waiting on IsDone would
    // hang. The refused_to_start flag sets it apart from a network failure, which has the same
    // ConnectionError result.
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_TRUE(r->refused_to_start());
    EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError);
    EXPECT_TRUE(r->data().empty());
  }
}

TEST(WebRequest, CertificateHandlerSeesTheServersDerAndItsRefusalFails) {
  HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Text(200, "secret"); },
                        true);
  // Copies the bytes it is shown, since the span is only a view, and then refuses. The mutex
  // covers the copy because the check may run on another thread; the test takes the same lock
  // before comparing.
  struct Recording : CertificateHandler {
    std::mutex m;
    std::vector<uint8_t> seen;
    bool ValidateCertificate(std::span<const uint8_t> der) override {
      std::lock_guard lock(m);
      seen.assign(der.begin(), der.end());
      return false;
    }
  };
  auto handler = std::make_shared<Recording>();
  auto r = WebRequest::Create(server.Url("/"), "GET");
  r->SetCertificateHandler(handler);
  r->Send();
  ASSERT_TRUE(PumpUntilDone(*r));
  EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError);
  // ConnectionError also stands for time-outs and refused addresses, so the message has to name
  // the certificate as the cause.
  EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
  EXPECT_TRUE(r->data().empty());
  std::lock_guard lock(handler->m);
  EXPECT_EQ(handler->seen, server.Certificate().der);
}

TEST(WebRequest, BoundedSinkCutsOffALongBody) {
  const std::string body(4u << 20, 'z');
  HttpTestServer server([&](const HttpTestServer::Request&) { return HttpTestServer::Text(200, body); });
  const size_t limit = 64 * 1024;
  std::atomic<size_t> taken{0};
  auto r = WebRequest::Create(server.Url("/long"), "GET");
  r->SetDownloadSink([&](std::span<const uint8_t> chunk) {
    // Tests the sum before taking the chunk, so the total never passes the limit. With 60000 bytes
    // taken, a chunk of 16384 would make 76384, over 65536: the sink returns false, the total
    // stays 60000 and the transfer ends.
    if (taken + chunk.size() > limit) return false;
    taken += chunk.size();
    return true;
  });
  r->Send();
  ASSERT_TRUE(PumpUntilDone(*r));
  EXPECT_EQ(r->result(), WebRequest::Result::DataProcessingError);
  EXPECT_LE(taken.load(), limit);
  // The body is 4194304 bytes; a smaller count shows that the transfer was cut short and not read
  // to its end with the rest thrown away.
  EXPECT_LT(r->downloadedBytes(), body.size());
  EXPECT_TRUE(r->data().empty());  // the sink, not the buffer, had the body

  // A sink that takes everything sees the whole body, and progress reaches the announced length.
  std::string got;
  auto all = WebRequest::Create(server.Url("/long"), "GET");
  all->SetDownloadSink([&](std::span<const uint8_t> chunk) {
    got.append(chunk.begin(), chunk.end());
    return true;
  });
  all->Send();
  ASSERT_TRUE(PumpUntilDone(*all));
  EXPECT_TRUE(all->succeeded()) << all->error();
  EXPECT_EQ(got.size(), body.size());
  EXPECT_EQ(all->contentLength(), static_cast<int64_t>(body.size()));
  EXPECT_EQ(all->downloadedBytes(), body.size());
  EXPECT_FLOAT_EQ(all->progress(), 1.0f);
}

// Reads in binary mode so the bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WebRequest, FileDownloadResumesWithRangeAndNeverDoublesTheStart) {
  std::string body;
  // The letters repeat every 26 bytes, so a part joined at the wrong place shows in the content or
  // the length. A start written twice would give 6234 bytes instead of 5000.
  for (int i = 0; i < 5000; ++i) body += static_cast<char>('a' + i % 26);
  std::atomic<bool> honour_range{true};
  HttpTestServer server([&](const HttpTestServer::Request& req) {
    if (req.target() == "/missing") return HttpTestServer::Text(404, "no such file");
    auto range = std::string(req[http::field::range]);
    if (honour_range && range.rfind("bytes=", 0) == 0) {
      // For "bytes=1234-" the text after the prefix is "1234-", and stoul stops at the dash,
      // giving 1234. The answer is then a 206 with the last 3766 bytes and the range "bytes
      // 1234-4999/5000". A start at or past 5000 gets a 416.
      size_t from = std::stoul(range.substr(6));
      if (from >= body.size()) return HttpTestServer::Text(416, "");
      auto r = HttpTestServer::Text(206, body.substr(from), "application/octet-stream");
      r.set(http::field::content_range, "bytes " + std::to_string(from) + "-" +
                                            std::to_string(body.size() - 1) + "/" +
                                            std::to_string(body.size()));
      return r;
    }
    // A 200 carries the whole body even though a range was asked for. The download must then start
    // the file over; appending would double the first 1234 bytes.
    return HttpTestServer::Text(200, body, "application/octet-stream");
  });
  // The process id keeps test runs going on at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("media_dl_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "pack.bin";

  struct Case {
    const char* what;
    bool honour;
    const char* path;
    WebRequest::Result result;
    std::string expect_file;
  };
  const Case cases[] = {
      {"resumed", true, "/pack", WebRequest::Result::Success, body},
      {"server ignores the range", false, "/pack", WebRequest::Result::Success, body},
      {"error answer leaves the part alone", true, "/missing", WebRequest::Result::ProtocolError,
       body.substr(0, 1234)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Truncating clears what the case before left behind, and the inner block closes the stream,
      // so the part is on disk before the request opens the file.
      std::ofstream part(file, std::ios::binary | std::ios::trunc);
      part << body.substr(0, 1234);
    }
    honour_range = c.honour;
    auto r = WebRequest::Create(server.Url(c.path), "GET");
    r->SetDownloadFile(file, true);
    // The offset must equal the length of the part already in the file, because the answer's bytes
    // are appended right behind it.
    r->SetResumeFrom(1234);
    r->Send();
    ASSERT_TRUE(PumpUntilDone(*r));
    EXPECT_EQ(r->result(), c.result) << r->error();
    EXPECT_EQ(ReadAll(file), c.expect_file);
  }
  auto seen = server.Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0][http::field::range], "bytes=1234-");

  // Without append the file is replaced.
  auto fresh = WebRequest::Create(server.Url("/pack"), "GET");
  // The file still holds the 1234-byte part that the failed last case left untouched, so only a
  // real replacement gives the exact body.
  fresh->SetDownloadFile(file);
  fresh->Send();
  ASSERT_TRUE(PumpUntilDone(*fresh));
  EXPECT_TRUE(fresh->succeeded());
  EXPECT_EQ(ReadAll(file), body);

  // A file that cannot be opened fails the request instead of reporting success.
  auto bad = WebRequest::Create(server.Url("/pack"), "GET");
  // None of the parent directories exist and the request does not create them. The server's answer
  // itself would be fine, so the failure is reported as one of handling the data and not of the
  // connection.
  bad->SetDownloadFile(dir / "no" / "such" / "dir" / "x.bin");
  bad->Send();
  ASSERT_TRUE(PumpUntilDone(*bad));
  EXPECT_EQ(bad->result(), WebRequest::Result::DataProcessingError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
