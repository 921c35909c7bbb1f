/*
 * Drives an HTTPS game session through a sender whose answers each test gives by hand, and checks
 * what the session sends, raises, saves and refuses. A message enters as protobuf bytes, turns up
 * in the fake server as a recorded JSON call, and its answer comes back through frame steps into
 * the fixture's lists and counters. Time passes for the session when a test runs a frame, so tests
 * wait by running frames until a condition holds. The helpers for opening, signing in and ending
 * loading must run in that order, because they pick requests by position. Two tests add a local
 * WebSocket server for the pushed events, and the last one calls the reply decoders directly.
 */
#include "net/https/https_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/base/hash.h"
#include "engine/main_thread.h"
#include "tests/support/wait.h"
#include "tests/support/wss_test_server.h"

namespace tmb {
namespace {

// The message types the tests exchange. Tests refer to some by bare wire tag: 501 is the log-in
// reply, 511 and 512 the tree list's request and reply, 571 the echo reply. The protobuf_type
// numbers are protobuf's own field types: 3 is int64, 5 is int32, 9 is string. M_RpyNothing must
// stay out of this table, since a bad-reply case depends on its being unknown.
const char* kSessionSchema = R"({
  "M_ReqLogin": {"wire_tag": 500, "fields": [
    {"name": "kakaoid", "type": null, "protobuf_type": 9, "number": 1, "label": "optional"},
    {"name": "access_token", "type": null, "protobuf_type": 9, "number": 2, "label": "optional"},
    {"name": "device_id", "type": null, "protobuf_type": 9, "number": 3, "label": "optional"}]},
  "M_RpyLogin": {"wire_tag": 501, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"},
    {"name": "kakaoid", "type": null, "protobuf_type": 9, "number": 2, "label": "optional"}]},
  "M_ReqGetTreelist": {"wire_tag": 511, "fields": []},
  "M_RpyGetTreelist": {"wire_tag": 512, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqGetFurniturelist": {"wire_tag": 551, "fields": []},
  "M_RpyGetFurniturelist": {"wire_tag": 552, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqGetItemlist": {"wire_tag": 561, "fields": []},
  "M_RpyGetItemlist": {"wire_tag": 562, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqGetRoomlist": {"wire_tag": 521, "fields": []},
  "M_RpyGetRoomlist": {"wire_tag": 522, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqGetCatlist": {"wire_tag": 541, "fields": []},
  "M_RpyGetCatlist": {"wire_tag": 542, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqGetQuestlist": {"wire_tag": 780, "fields": []},
  "M_RpyGetQuestlist": {"wire_tag": 781, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqGetHelplist": {"wire_tag": 1051, "fields": []},
  "M_RpyGetHelplist": {"wire_tag": 1052, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqGetFriendlist": {"wire_tag": 1001, "fields": []},
  "M_RpyGetFriendlist": {"wire_tag": 1002, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"},
    {"name": "last", "type": null, "protobuf_type": 5, "number": 2, "label": "optional"}]},
  "M_ReqGetVisitorBooklist": {"wire_tag": 911, "fields": [
    {"name": "vguid", "type": null, "protobuf_type": 3, "number": 1, "label": "optional"}]},
  "M_RpyGetVisitorBooklist": {"wire_tag": 912, "fields": [
    {"name": "result", "type": null, "protobuf_type": 5, "number": 1, "label": "optional"}]},
  "M_ReqEchoMsg": {"wire_tag": 570, "fields": [
    {"name": "msgstr", "type": null, "protobuf_type": 9, "number": 1, "label": "optional"}]},
  "M_RpyEchoMsg": {"wire_tag": 571, "fields": [
    {"name": "msgstr", "type": null, "protobuf_type": 9, "number": 1, "label": "optional"}]}
})";

// Parses the schema once, on first use, and shares the result among all sessions and helpers here;
// it is const, so no test can change it for the next.
std::shared_ptr<const ZuroveRpcCodec> SessionCodec() {
  static auto c = ZuroveRpcCodec::FromText(kSessionSchema);
  return c;
}

// A sender whose answers the test gives by hand.
struct FakeServer {
  // One recorded call. The readiness check comes without a body, so its envelope stays null and
  // Reply cannot be built from it; tests complete such a call through its answer.
  struct Call {
    std::string endpoint;
    std::optional<std::string> body;
    std::string token;
    // The session holds this source's task, so the request stays in flight until a test sets a
    // result, an exception or a cancellation here.
    engine::TaskCompletionSource<std::string> answer;
    Json envelope;
    ReplyReader read;
  };
  // Readiness checks and message requests together, in the order they were sent.
  std::vector<std::shared_ptr<Call>> calls;
  // Reads each successful reply on a thread of its own before the answer, as the real senders do.
  bool readsWhereArrived = false;

  // The returned sender keeps a pointer to this object, so the server must stay at its address and
  // outlive any session that was given the sender.
  HttpSender Sender() {
    return
        [this](const std::string& endpoint, const std::optional<std::string>& body, const std::string& token,
               const std::string&, engine::CancellationToken, const ReplyReader& read) {
          auto c = std::make_shared<Call>();
          c->read = read;
          c->endpoint = endpoint;
          c->body = body;
          c->token = token;
          if (body) c->envelope = Json::parse(*body);
          calls.push_back(c);
          return c->answer.GetTask();
        };
  }
  // Leaves out the readiness checks, so index 0 is the first message sent after opening. The
  // pointers are shared: a call taken from here stays valid when more calls arrive or the list is
  // cleared.
  std::vector<std::shared_ptr<Call>> Requests() const {
    std::vector<std::shared_ptr<Call>> out;
    for (auto& c : calls)
      if (c->body) out.push_back(c);
    return out;
  }
  // Answers through the reader when readsWhereArrived is set. Setting the result on a call's
  // answer directly skips the reader and leaves the decoding to the session.
  void Answer(Call& c, const std::string& text) {
    // Joining before the result is set means the reading is complete when the session sees the
    // answer, and keeps the references the thread captured alive while it runs.
    if (readsWhereArrived && c.read) std::thread([&] { c.read(text); }).join();
    c.answer.SetResult(text);
  }
  // The extra text is pasted in right after the request id, so it must bring its own leading
  // comma: ,"session_token":"tok" gives
  // {"version":1,"request_id":"...","session_token":"tok","messages":[...]}. The id is copied from
  // the call because the session rejects a reply whose id differs.
  static std::string Reply(const Call& c, const std::string& messages, const std::string& extra = "") {
    return R"({"version":1,"request_id":")" + c.envelope["request_id"].get<std::string>() + "\"" + extra +
           R"(,"messages":)" + messages + "}";
  }
};

// Pushed tree-list events of these sequence numbers, in this order.
void SendTreeListEvents(testing::WssTestServer::Peer& p, std::initializer_list<int> sequences) {
  // The sequence goes out as a JSON string, not a number. The numbers are sent as given, gaps
  // included, which lets a test send 5 and then 7.
  for (int seq : sequences)
    p.SendText(R"({"version":1,"sequence":")" + std::to_string(seq) +
               R"(","message":{"type":"M_RpyGetTreelist","payload":{"result":2}}})");
}

// A session with its fake server and a record of all it raised. The event handlers and the sender
// point into this object, so it must not be moved or copied.
struct Fixture {
  // Declared before the session so that it is destroyed after it: the session's sender points
  // here.
  FakeServer server;
  std::unique_ptr<ZuroveHttpsSession> session;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> messages;
  std::vector<std::string> errors;
  int opened = 0, failed = 0, closed = 0;
  std::string resume;

  explicit Fixture(std::string resumePath = "", bool realtime = false) : resume(std::move(resumePath)) {
    ZuroveHttpsSession::Options o;
    o.url = "https://127.0.0.1:8443/api/v1/game/request";
    // The schema is a task because a session may be built before it has loaded; here it is already
    // finished, so opening waits on the readiness check alone.
    o.schema = engine::Task<std::shared_ptr<const ZuroveRpcCodec>>::FromResult(SessionCodec());
    o.send = server.Sender();
    o.resumeFile = resume;
    o.enableRealtime = realtime;
    session = std::make_unique<ZuroveHttpsSession>(std::move(o));
    Subscribe();
  }
  // The session again, its realtime channel opened to `wss` (kept by the caller while the session lives).
  void RealtimeFrom(testing::WssTestServer& wss) {
    // Replaces the constructor's session with one whose channel goes to the test server. The
    // factory holds wss by reference, so a test declares the server before the fixture, which
    // makes the session go first.
    ZuroveHttpsSession::Options o;
    o.url = "https://127.0.0.1:8443/api/v1/game/request";
    o.schema = engine::Task<std::shared_ptr<const ZuroveRpcCodec>>::FromResult(SessionCodec());
    o.send = server.Sender();
    o.makeRealtime = [&wss](const std::string&, std::shared_ptr<const ZuroveRpcCodec> codec,
                            const std::string& token, const std::string&, int64_t after) {
      // The client gets the SHA-256 of the server certificate's DER bytes as its pin, which is how
      // it can accept a certificate made for the test. The last argument is the event number to
      // continue after.
      return std::make_unique<ZuroveRealtimeClient>(
          "https://127.0.0.1:" + std::to_string(wss.Port()) + "/api/v1/game/request", codec, token,
          base::Sha256Hex(wss.Certificate().der), after);
    };
    // The handlers were attached to the old session's events and went with it, hence the second
    // Subscribe.
    session = std::make_unique<ZuroveHttpsSession>(o);
    Subscribe();
  }
  void Subscribe() {
    session->Message.Subscribe(
        [this](int32_t t, const std::vector<uint8_t>& b) { messages.emplace_back(t, b); });
    session->Error.Subscribe([this](const std::string& e) { errors.push_back(e); });
    session->Opened.Subscribe([this] { ++opened; });
    session->FailedToOpen.Subscribe([this] { ++failed; });
    session->Closed.Subscribe([this] { ++closed; });
  }
  // One turn of the game loop: work queued for the main thread first, then the session's own step,
  // so that whatever the queued work completes can be taken in the same frame. Tests that call
  // Update alone do so to show that the queue is not needed.
  void Frame() {
    engine::MainThread::RunPending();
    session->Update();
  }
  // Runs frames while it waits; without them the session would make no progress and the condition
  // would not come true. Wrap it in ASSERT_TRUE, since a wait that runs out is reported through
  // the result.
  template <typename P>
  bool Until(P pred) {
    return deadline::WaitUntil(pred, [this] { Frame(); });
  }
  // Expects no earlier calls on the server, as it looks for the readiness check at index 0; tests
  // that rebuild the session clear the list first. A failed ASSERT in here leaves this helper but
  // not the test that called it.
  void Open() {
    ASSERT_TRUE(session->Connect());
    ASSERT_EQ(server.calls.size(), 1u);
    // The check goes to /readyz on the same host and port, replacing the whole path of the game's
    // URL.
    EXPECT_EQ(server.calls[0]->endpoint, "https://127.0.0.1:8443/readyz");
    server.calls[0]->answer.SetResult("ok");
    ASSERT_TRUE(Until([&] { return opened == 1; }));
  }
  // Sends as the game does, by wire tag and encoded bytes. The session turns the bytes back into a
  // JSON envelope, so what a test finds in a call's payload has been through the codec both ways.
  void SendJson(const std::string& type, const std::string& payload) {
    auto bytes = SessionCodec()->Encode(type, Json::parse(payload));
    session->Send(SessionCodec()->MessageTag(type), bytes);
  }
  // The log-in asked and answered with a session token, as the first request after opening.
  void SignIn() {
    SendJson("M_ReqLogin", "{}");
    // The message is queued by Send, and this frame lets it out; the call can then be read at
    // index 0. The answer is only set here, so a test that needs the log-in raised must still wait
    // for it.
    Frame();
    auto login = server.Requests().at(0);
    login->answer.SetResult(
        FakeServer::Reply(*login, R"([{"type":"M_RpyLogin","payload":{"result":1,"kakaoid":"g"}}])",
                          R"(,"session_token":"tok")"));
  }
  // The echo that ends loading, answered with the event the channel starts after, as the second request.
  void EndLoading(const std::string& eventAfter) {
    SendJson("M_ReqEchoMsg", "{}");
    // The echo cannot leave while the log-in is in flight, so this wait also covers the taking of
    // the log-in's answer.
    ASSERT_TRUE(Until([&] { return server.Requests().size() == 2; }));
    auto echo = server.Requests()[1];
    // The echo text together with event_after is what starts the realtime channel. The cursor is a
    // string: "4" makes 5 the first event expected on the channel.
    echo->answer.SetResult(
        FakeServer::Reply(*echo, R"([{"type":"M_RpyEchoMsg","payload":{"msgstr":"SceneDataEnd,1"}}])",
                          R"(,"event_after":")" + eventAfter + R"(")"));
  }
};

TEST(HttpsSession, EndpointAndPinRules) {
  // In turn: plain HTTP, a trailing slash, a query, a fragment, a user and password, and a URL
  // with no scheme or host. The constructor itself must throw, before anything is sent.
  const char* refused[] = {
      "http://127.0.0.1/api/v1/game/request",      "https://127.0.0.1/api/v1/game/request/",
      "https://127.0.0.1/api/v1/game/request?x=1", "https://127.0.0.1/api/v1/game/request#f",
      "https://u:p@127.0.0.1/api/v1/game/request", "/api/v1/game/request",
  };
  for (const char* url : refused) {
    ZuroveHttpsSession::Options o;
    o.url = url;
    o.schema = engine::Task<std::shared_ptr<const ZuroveRpcCodec>>::FromResult(SessionCodec());
    o.send = [](auto&&...) { return engine::Task<std::string>::FromResult(""); };
    EXPECT_THROW(ZuroveHttpsSession{o}, ArgumentError) << url;
  }
  auto make = [](const std::string& url, const std::string& pin) {
    ZuroveHttpsSession::Options o;
    o.url = url;
    o.certificateHash = pin;
    o.schema = engine::Task<std::shared_ptr<const ZuroveRpcCodec>>::FromResult(SessionCodec());
    o.send = [](auto&&...) { return engine::Task<std::string>::FromResult(""); };
    return std::make_unique<ZuroveHttpsSession>(o);
  };
  // A pin is refused for a named host and taken for the loopback address. It must be 64
  // characters, the length of a SHA-256 in hex, so 63 are refused even on loopback. With no pin
  // the named host is accepted.
  EXPECT_THROW(make("https://game.example/api/v1/game/request", std::string(64, 'a')), ArgumentError);
  EXPECT_THROW(make("https://127.0.0.1/api/v1/game/request", std::string(63, 'a')), ArgumentError);
  EXPECT_NO_THROW(make("https://127.0.0.1/api/v1/game/request", std::string(64, 'a')));
  EXPECT_NO_THROW(make("https://game.example/api/v1/game/request", ""));
  // An identity counts when it is a plain positive decimal that fits a signed 64-bit integer: no
  // leading zero, no sign, no letters. 9223372036854775808 is 2^63, one more than the largest such
  // value.
  EXPECT_TRUE(ZuroveHttpsSession::IsKakaoIdentity("12345"));
  EXPECT_FALSE(ZuroveHttpsSession::IsKakaoIdentity("012"));
  EXPECT_FALSE(ZuroveHttpsSession::IsKakaoIdentity("+1"));
  EXPECT_FALSE(ZuroveHttpsSession::IsKakaoIdentity("9223372036854775808"));
  EXPECT_FALSE(ZuroveHttpsSession::IsKakaoIdentity("guest-7"));
}

// Runs a test twice: once with the reply read on the thread it arrived on, before the answer is
// set, and once with the decoding left until the session has the answer. Both ways must behave
// alike.
class HttpsSessionReading : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(WhereTheReplyArrives, HttpsSessionReading, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnItsThread" : "OnThePool"; });

TEST_P(HttpsSessionReading, OneRequestInFlightAndRepliesInOrder) {
  Fixture f;
  f.server.readsWhereArrived = GetParam();
  f.Open();
  // Connecting again while open is refused and starts no second readiness check.
  EXPECT_FALSE(f.session->Connect());
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"a"})");
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"b"})");
  f.Frame();
  // Both messages are queued, but the second waits for the first one's answer.
  ASSERT_EQ(f.server.Requests().size(), 1u);
  auto first = f.server.Requests()[0];
  EXPECT_EQ(first->envelope["type"], "M_ReqEchoMsg");
  EXPECT_EQ(first->envelope["payload"]["msgstr"], "a");
  EXPECT_EQ(first->envelope["request_id"].get<std::string>().size(), 32u);
  f.server.Answer(*first, FakeServer::Reply(*first, R"([{"type":"M_RpyEchoMsg","payload":{"msgstr":"A"}}])"));
  ASSERT_TRUE(f.Until([&] { return f.messages.size() == 1; }));
  EXPECT_EQ(f.messages[0].first, 571);
  ASSERT_TRUE(f.Until([&] { return f.server.Requests().size() == 2; }));
  auto second = f.server.Requests()[1];
  EXPECT_EQ(second->envelope["payload"]["msgstr"], "b");
  // An empty messages array raises nothing and lets the next request go.
  f.server.Answer(*second, FakeServer::Reply(*second, "[]"));
  // This third message can leave only if the empty reply really ended the second exchange, so its
  // departure is the proof.
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"c"})");
  ASSERT_TRUE(f.Until([&] { return f.server.Requests().size() == 3; }));
  EXPECT_EQ(f.messages.size(), 1u);
}

TEST(HttpsSession, AReplyIsDecodedFromTheFrameStepItCameIn) {
  Fixture f;
  f.Open();
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"a"})");
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"b"})");
  f.Frame();
  auto first = f.server.Requests().at(0);
  // Set directly, without the reader, so the decoding is still to be done when the session sees
  // the answer.
  first->answer.SetResult(FakeServer::Reply(*first, R"([{"type":"M_RpyEchoMsg","payload":{"msgstr":"A"}}])"));
  // The session's own frame step takes the reply and its successor goes out, with nothing queued on the
  // main thread for either: a continuation there would wait for the next frame's turn.
  EXPECT_EQ(engine::MainThread::PendingCount(), 0u);
  // Runs the session's step alone. Were any part of the reply handed to the main-thread queue,
  // nothing here would run it and the wait would fail.
  ASSERT_TRUE(deadline::WaitUntil([&] { return f.messages.size() == 1; }, [&] { f.session->Update(); }));
  EXPECT_EQ(f.messages[0].first, 571);
  // Checked with no further step in between: the step that raised the reply must also have sent
  // the next request.
  ASSERT_EQ(f.server.Requests().size(), 2u);
  EXPECT_EQ(f.server.Requests()[1]->envelope["payload"]["msgstr"], "b");
  EXPECT_EQ(engine::MainThread::PendingCount(), 0u);
}

// A reply read where it came in is the session's in the frame step that sees the answer, with no
// decoding left to wait for.
TEST(HttpsSession, AReplyReadWhereItArrivedIsDispatchedInThatStep) {
  Fixture f;
  f.server.readsWhereArrived = true;
  f.Open();
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"a"})");
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"b"})");
  f.Frame();
  auto first = f.server.Requests().at(0);
  f.server.Answer(*first, FakeServer::Reply(*first, R"([{"type":"M_RpyEchoMsg","payload":{"msgstr":"A"}}])"));
  // A single step, with no waiting loop, has to raise the reply and send the next request.
  f.session->Update();
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0].first, 571);
  ASSERT_EQ(f.server.Requests().size(), 2u);
  EXPECT_EQ(f.server.Requests()[1]->envelope["payload"]["msgstr"], "b");
  EXPECT_EQ(engine::MainThread::PendingCount(), 0u);
}

TEST(HttpsSession, LoginCarriesStoredIdentityAndHoldsForTheTitle) {
  auto dir = std::filesystem::temp_directory_path() / ("tmb_session_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto resume = (dir / "guest.json").string();
  {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the fixture's session reads it.
    std::ofstream(resume)
        << R"({"endpoint":"https://127.0.0.1:8443/api/v1/game/request","guest":"g-1","token":"old"})";
  }
  Fixture f(resume);
  // The stored guest is known as soon as the session is built, before it connects.
  EXPECT_EQ(f.session->AccountIdentity(), "g-1");
  f.Open();
  f.session->SetWaitForTitle(true);
  f.SendJson("M_ReqLogin", R"({"kakaoid":"999","access_token":"secret","device_id":"dev"})");
  f.Frame();
  auto login = f.server.Requests().at(0);
  EXPECT_EQ(login->token, "old");
  // The stored identity replaces the game's: 999 becomes g-1, and access_token and device_id are
  // left out altogether. Comparing the whole dump catches any extra field.
  EXPECT_EQ(login->envelope["payload"].dump(), R"({"kakaoid":"g-1"})");
  login->answer.SetResult(
      FakeServer::Reply(*login, R"([{"type":"M_RpyLogin","payload":{"result":1,"kakaoid":"g-1"}}])",
                        R"(,"session_token":"new")"));
  ASSERT_TRUE(f.Until([&] { return f.session->SessionToken() == "new"; }));
  // Adopted and saved at once, but held from the game while the title shows.
  std::ifstream in(resume);
  EXPECT_EQ(Json::parse(in)["token"], "new");
  struct stat st {};
  ::stat(resume.c_str(), &st);
  // The file holds a credential, so only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The save writes to a .new file beside the real one; none may remain after a save that worked.
  EXPECT_FALSE(std::filesystem::exists(resume + ".new"));
  f.SendJson("M_ReqEchoMsg", R"({"msgstr":"x"})");
  // Twenty frames give a held reply ample chance to slip out. The echo must stay queued as well,
  // because the log-in still counts as unfinished while its reply is held.
  for (int i = 0; i < 20; ++i) f.Frame();
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.server.Requests().size(), 1u);
  f.session->SetWaitForTitle(false);
  // One frame is enough, since the reply was decoded long ago and waited only for the title.
  f.Frame();
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0].first, 501);
  ASSERT_TRUE(f.Until([&] { return f.server.Requests().size() == 2; }));
  EXPECT_EQ(f.server.Requests()[1]->token, "new");
  std::filesystem::remove_all(dir);
}

TEST_P(HttpsSessionReading, BadRepliesReportAndClose) {
  struct Case {
    std::string extra;
    std::string messages;
    bool wrongId;
    const char* error;
  };
  // Each reply answers an M_ReqEchoMsg. In order: a wrong request id; a token with no log-in
  // reply; a token with a log-in reply whose identity is a Kakao number instead of a guest name; a
  // cursor sent as a number where a string is required; and a message type the schema lacks.
  const Case cases[] = {
      {"", "[]", true, "Go RPC response envelope does not match the request"},
      {R"(,"session_token":"t")", R"([{"type":"M_RpyEchoMsg","payload":{}}])", false,
       "Go RPC issued a credential for an unexpected identity"},
      {R"(,"session_token":"t")", R"([{"type":"M_RpyLogin","payload":{"kakaoid":"12345"}}])", false,
       "Go RPC issued a credential for an unexpected identity"},
      {R"(,"event_after":5)", "[]", false, "Invalid cursor for Go WSS snapshot"},
      {"", R"([{"type":"M_RpyNothing","payload":{}}])", false, "Unknown message type M_RpyNothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Each case ends its session, so each needs a fresh one.
    Fixture f;
    f.server.readsWhereArrived = GetParam();
    f.Open();
    f.SendJson("M_ReqEchoMsg", "{}");
    f.Frame();
    auto r = f.server.Requests().at(0);
    std::string text = FakeServer::Reply(*r, c.messages, c.extra);
    // Replaces the text built above, since Reply copies the right id.
    if (c.wrongId) text = R"({"version":1,"request_id":"other","messages":[]})";
    f.server.Answer(*r, text);
    ASSERT_TRUE(f.Until([&] { return f.closed == 1; }));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0].rfind("Go transport: ", 0), 0u);
    EXPECT_NE(f.errors[0].find(c.error), std::string::npos) << f.errors[0];
    EXPECT_FALSE(f.session->Connected());
  }
  // A failed sender names the request in the chain, whatever its reader made of a reply before.
  Fixture f;
  f.Open();
  f.SendJson("M_ReqEchoMsg", "{}");
  f.Frame();
  auto failed = f.server.Requests().at(0);
  // Here a good reply is read first and then the sender fails. The failure must win, and the
  // reader's result must not be raised.
  if (GetParam()) std::thread([&] { failed->read(FakeServer::Reply(*failed, "[]")); }).join();
  failed->answer.SetException(std::make_exception_ptr(HttpRequestError("Go HTTPS POST x (HTTP 500)")));
  ASSERT_TRUE(f.Until([&] { return f.closed == 1; }));
  // The error lists the whole chain, outermost first, each link as type, colon, text, semicolon.
  // The outer link adds the name of the request that failed.
  EXPECT_EQ(f.errors.at(0),
            "Go transport: HttpRequestError: Go RPC M_ReqEchoMsg: Go HTTPS POST x (HTTP 500); "
            "HttpRequestError: Go HTTPS POST x (HTTP 500); ");
  // Disconnect on a closed session raises nothing more.
  f.session->Disconnect();
  EXPECT_EQ(f.closed, 1);
}

TEST(HttpsSession, PreparedReadyIsUsedWithinFourSeconds) {
  double now = 100;
  // The clock reads now by reference, so adding to now moves time on without sleeping. It is reset
  // at the end because the variable dies with this test.
  engine::MainThread::SetClock([&] { return now; });
  {
    Fixture f;
    f.session->PrepareReady();
    ASSERT_EQ(f.server.calls.size(), 1u);
    // 3.9 seconds after preparing, the check is still fresh. It has not been answered either:
    // connecting takes over the pending one.
    now += 3.9;
    EXPECT_TRUE(f.session->Connect());
    EXPECT_EQ(f.server.calls.size(), 1u);  // no second readiness check
  }
  {
    Fixture f;
    f.session->PrepareReady();
    // 4.5 seconds is past the limit, so connecting sends a check of its own and the server sees
    // two.
    now += 4.5;
    EXPECT_TRUE(f.session->Connect());
    EXPECT_EQ(f.server.calls.size(), 2u);
  }
  engine::MainThread::SetClock(nullptr);
}

TEST(HttpsSession, FailedReadinessCheckFailsToOpen) {
  Fixture f;
  ASSERT_TRUE(f.session->Connect());
  // A canceled check is told as an error and as a failure to open; Opened is not raised.
  f.server.calls[0]->answer.SetCanceled();
  ASSERT_TRUE(f.Until([&] { return f.failed == 1; }));
  EXPECT_EQ(f.errors.at(0), "Go HTTPS request was canceled");
  EXPECT_EQ(f.opened, 0);
  EXPECT_TRUE(f.session->Connect());  // a new opening may start
}

TEST(HttpsSession, WorldReadyStartsRealtimeWithTheCursor) {
  Fixture f("", true);
  std::optional<int64_t> startedAfter;
  // Swap in a recorder for the realtime channel by rebuilding the session with one.
  ZuroveHttpsSession::Options o;
  o.url = "https://127.0.0.1:8443/api/v1/game/request";
  o.schema = engine::Task<std::shared_ptr<const ZuroveRpcCodec>>::FromResult(SessionCodec());
  o.send = f.server.Sender();
  // Stands in for the channel factory: it records the cursor and token and returns no client,
  // which keeps the test off the network.
  o.makeRealtime = [&](const std::string&, std::shared_ptr<const ZuroveRpcCodec>, const std::string& token,
                       const std::string&, int64_t after) {
    startedAfter = after;
    EXPECT_EQ(token, "tok");
    return std::unique_ptr<ZuroveRealtimeClient>();
  };
  f.session = std::make_unique<ZuroveHttpsSession>(o);
  f.Subscribe();
  f.server.calls.clear();
  f.Open();
  f.SignIn();
  ASSERT_TRUE(f.Until([&] { return f.messages.size() == 1; }));
  f.EndLoading("41");
  ASSERT_TRUE(f.Until([&] { return startedAfter.has_value(); }));
  // The cursor left the server as the string "41" and reaches the factory as the integer 41.
  EXPECT_EQ(*startedAfter, 41);
  EXPECT_EQ(f.messages.size(), 2u);  // raised before the channel starts
}

// A handler of a pushed event may end the session (a log-in answer that redirects does): the channel
// it came through goes with it, in the middle of handing its events on.
TEST(HttpsSession, AnEventHandlerThatDisconnectsEndsTheChannelSafely) {
  testing::WssTestServer wss([](const testing::WssTestServer::Connection&, testing::WssTestServer::Peer& p) {
    // Both events follow the cursor 4 without a gap, so the handler's disconnect is the one thing
    // that can keep 6 from being raised.
    SendTreeListEvents(p, {5, 6});
    p.Receive();
  });
  Fixture f;
  f.RealtimeFrom(wss);
  // Added beside the fixture's own handler, so event 5 is recorded and also ends the session.
  f.session->Message.Subscribe([&](int32_t tag, const std::vector<uint8_t>&) {
    if (tag == 512) f.session->Disconnect();
  });
  f.server.calls.clear();
  f.Open();
  f.SignIn();
  f.EndLoading("4");
  ASSERT_TRUE(f.Until([&] { return f.closed == 1; }));
  EXPECT_FALSE(f.session->HasRealtime());
  // Event 5 was raised and event 6, though sent with it, was dropped once the session had ended.
  EXPECT_EQ(std::count_if(f.messages.begin(), f.messages.end(), [](const auto& m) { return m.first == 512; }),
            1);
}

// A channel that stops for good on data it cannot take would leave the game deaf to every later
// event: the events it queued are handed on, then the stop is told and the session ends, so that the
// reconnection's log-in reads the world afresh.
TEST(HttpsSession, AChannelStoppedForGoodEndsTheSession) {
  testing::WssTestServer wss([](const testing::WssTestServer::Connection&, testing::WssTestServer::Peer& p) {
    SendTreeListEvents(p, {5, 7});  // 6 is missing
    p.Receive();
  });
  Fixture f;
  f.RealtimeFrom(wss);
  f.server.calls.clear();
  f.Open();
  f.SignIn();
  f.EndLoading("4");
  ASSERT_TRUE(f.Until([&] { return f.closed == 1; }));
  EXPECT_FALSE(f.session->HasRealtime());
  // Event 5 follows the cursor 4 and is raised before the session closes; 7 does not follow 5 and
  // is not raised.
  EXPECT_EQ(std::count_if(f.messages.begin(), f.messages.end(), [](const auto& m) { return m.first == 512; }),
            1);
  EXPECT_TRUE(std::any_of(f.errors.begin(), f.errors.end(), [](const std::string& e) {
    return e.find("Inconsistent realtime sequence") != std::string::npos;
  }));
}

TEST(HttpsSession, InitialTreeReadIsPrefetchedAndClaimed) {
  Fixture f;
  f.Open();
  f.SignIn();
  ASSERT_TRUE(f.Until([&] { return f.messages.size() == 1; }));
  f.session->PrepareInitialReads();
  // Checked without a frame: the call itself sends the tree read, which is request 1 after the
  // log-in.
  ASSERT_EQ(f.server.Requests().size(), 2u);
  auto tree = f.server.Requests()[1];
  EXPECT_EQ(tree->envelope["type"], "M_ReqGetTreelist");
  tree->answer.SetResult(FakeServer::Reply(*tree, R"([{"type":"M_RpyGetTreelist","payload":{"result":2}}])"));
  // A whole, small page lets the next read follow.
  ASSERT_TRUE(f.Until([&] { return f.server.Requests().size() == 3; }));
  EXPECT_EQ(f.server.Requests()[2]->envelope["type"], "M_ReqGetFurniturelist");
  // The game's own tree request is served by the prefetched one.
  f.session->Send(511, {});
  ASSERT_TRUE(f.Until([&] { return f.messages.size() == 2; }));
  EXPECT_EQ(f.messages[1].first, 512);
  EXPECT_EQ(f.server.Requests().size(), 3u);
  // Something else ends the prefetch and goes out normally.
  f.SendJson("M_ReqEchoMsg", "{}");
  // The prefetch ends within Send itself, before any frame. The furniture read is still unanswered
  // at this point, yet the echo goes out.
  EXPECT_FALSE(f.session->PrefetchUnderWay());
  ASSERT_TRUE(f.Until([&] { return f.server.Requests().size() == 4; }));
  EXPECT_EQ(f.server.Requests()[3]->envelope["type"], "M_ReqEchoMsg");
}

// The prefetch runs ahead of the game by eight reads at most: with eight whole lists waiting unclaimed no
// ninth goes out, and the game's claim of one lets the next follow.
TEST(HttpsSession, NoMoreThanEightPrefetchedReadsWaitUnclaimed) {
  Fixture f;
  // With the reading done on arrival, one frame per reply is enough and the request counts in the
  // loop are exact.
  f.server.readsWhereArrived = true;
  f.Open();
  f.SignIn();
  ASSERT_TRUE(f.Until([&] { return f.messages.size() == 1; }));
  f.session->PrepareInitialReads();
  // The order in which the session must send the reads; the loop checks each against its place.
  const std::vector<std::string> lists = {"Treelist", "Furniturelist", "Itemlist", "Roomlist",
                                          "Catlist",  "Questlist",     "Helplist", "Friendlist"};
  for (size_t i = 0; i < lists.size(); ++i) {
    // The log-in is request 0, so before answering read i there are 2 + i requests: 2 for the tree
    // list, 9 for the friend list at i = 7.
    ASSERT_EQ(f.server.Requests().size(), 2 + i) << "read " << i;
    auto read = f.server.Requests()[1 + i];
    ASSERT_EQ(read->envelope["type"], "M_ReqGet" + lists[i]);
    // The friend list has a field of its own, last, to say that no page follows; the other lists
    // are whole with result 2.
    const std::string payload = lists[i] == "Friendlist" ? R"({"result":2,"last":1})" : R"({"result":2})";
    f.server.Answer(*read, FakeServer::Reply(*read, R"([{"type":"M_RpyGet)" + lists[i] + R"(","payload":)" +
                                                        payload + "}]"));
    // Read where it arrived, the reply is whole in this step: the next read may follow at once.
    f.Frame();
  }
  for (int i = 0; i < 3; ++i) f.Frame();
  // Nine is the log-in and the eight reads. The three idle frames before this would have let a
  // ninth read out.
  EXPECT_EQ(f.server.Requests().size(), 9u) << "eight wait unclaimed: no ninth";
  EXPECT_TRUE(f.session->PrefetchUnderWay());
  // The game claims the tree list: its reply is raised and the visitor book's read goes out.
  f.session->Send(511, {});
  ASSERT_TRUE(f.Until([&] { return f.server.Requests().size() == 10; }));
  EXPECT_EQ(f.server.Requests()[9]->envelope["type"], "M_ReqGetVisitorBooklist");
  // vguid is a 64-bit field, which protobuf's JSON form writes as a string, hence "0" and not 0.
  EXPECT_EQ(f.server.Requests()[9]->envelope["payload"]["vguid"], "0");
  ASSERT_TRUE(f.Until([&] { return f.messages.size() == 2; }));
  EXPECT_EQ(f.messages[1].first, 512);
}

// A link planted where the save writes its temporary must not carry the token elsewhere.
TEST(HttpsSession, ResumeSaveDoesNotFollowALinkAtItsTemporary) {
  auto dir = std::filesystem::temp_directory_path() / ("tmb_resume_link_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left; creating the link would
  // fail if it already existed.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto resume = (dir / "guest.json").string();
  const auto victim = dir / "victim";
  std::ofstream(victim) << "untouched";
  std::filesystem::create_symlink(victim, resume + ".new");
  Fixture f(resume);
  f.Open();
  f.SendJson("M_ReqLogin", R"({"kakaoid":"999","access_token":"secret","device_id":"dev"})");
  f.Frame();
  auto login = f.server.Requests().at(0);
  login->answer.SetResult(
      FakeServer::Reply(*login, R"([{"type":"M_RpyLogin","payload":{"result":1,"kakaoid":"g-2"}}])",
                        R"(,"session_token":"new")"));
  // The sign-in's token triggers the save, and the refused save is reported as an error.
  ASSERT_TRUE(f.Until([&] { return !f.errors.empty(); }));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
  // Neither the link's target nor the real file may have received the token: a failed save leaves
  // no resume file.
  EXPECT_FALSE(std::filesystem::exists(resume));
  EXPECT_NE(std::find(f.errors.begin(), f.errors.end(), "Could not save the Go session credential"),
            f.errors.end());
  std::filesystem::remove_all(dir);
}

// A save that fails after its temporary is open leaves no descriptor behind. A pipe at the
// temporary's name takes the write but cannot be synced, as a full or failing disk would refuse.
TEST(HttpsSession, FailedResumeSaveKeepsNoDescriptor) {
  auto dir = std::filesystem::temp_directory_path() / ("tmb_resume_sync_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto resume = (dir / "guest.json").string();
  const auto temp = resume + ".new";
  ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
  // The reading end must be open before the save starts, or the save's open for writing could
  // block or fail. O_NONBLOCK lets this open return at once, with no writer there yet.
  const int reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct stat fifo {};
  ASSERT_EQ(::fstat(reader, &fifo), 0);
  // Counts this process's descriptors that lead to the pipe, comparing device and inode because
  // the descriptor's number is not known. It reads /proc/self/fd and so needs Linux. An entry that
  // can no longer be examined is skipped.
  auto openOnPipe = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      struct stat st {};
      if (::stat(e.path().c_str(), &st) == 0 && st.st_dev == fifo.st_dev && st.st_ino == fifo.st_ino) ++n;
    }
    return n;
  };
  // The baseline is the test's own reading end; the same count after the failed save shows that
  // the writing end was closed.
  ASSERT_EQ(openOnPipe(), 1);
  Fixture f(resume);
  f.Open();
  f.SignIn();
  ASSERT_TRUE(f.Until([&] { return !f.errors.empty(); }));
  EXPECT_NE(std::find(f.errors.begin(), f.errors.end(), "Could not save the Go session credential"),
            f.errors.end());
  EXPECT_EQ(openOnPipe(), 1);
  EXPECT_FALSE(std::filesystem::exists(resume));
  ::close(reader);
  std::filesystem::remove_all(dir);
}

TEST(HttpsSession, DamagedOrForeignResumeFilesAreIgnored) {
  auto dir = std::filesystem::temp_directory_path() / ("tmb_resume_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // In order: text that is not JSON, JSON that is not an object, a file for another endpoint, a
  // guest whose name is a Kakao number, and a guest with no token.
  const std::pair<const char*, const char*> files[] = {
      {"damaged", "{not json"},
      {"array", "[1,2]"},
      {"foreign", R"({"endpoint":"https://other/api/v1/game/request","guest":"g","token":"t"})"},
      {"kakao guest",
       R"({"endpoint":"https://127.0.0.1:8443/api/v1/game/request","guest":"123","token":"t"})"},
      {"no token", R"({"endpoint":"https://127.0.0.1:8443/api/v1/game/request","guest":"g"})"},
  };
  for (auto [name, text] : files) {
    auto path = (dir / "guest.json").string();
    std::ofstream(path) << text;
    // The file is read while the session is being built, so no connection is needed to see the
    // outcome.
    Fixture f(path);
    // Both must be empty: a file is taken whole or not at all. The last case has a good guest
    // name, which still must not be adopted without its token.
    EXPECT_TRUE(f.session->SessionToken().empty()) << name;
    EXPECT_TRUE(f.session->AccountIdentity().empty()) << name;
  }
  std::filesystem::remove_all(dir);
}

// The next initial read may go out once a list came whole as the reply's first message, pushes after it
// or not; a push ahead of it, a list with pages to come or a reply of another kind hold the reads back.
TEST(HttpsReplies, TheNextReadWaitsForAWholeListFirst) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  // Decodes the same reply with both decoders and requires the same verdict, so a change to one
  // that is not made in the other fails here.
  auto canReadNext = [&](const std::string& messages) {
    const std::string text = R"({"version":1,"request_id":")" + id + R"(","messages":[)" + messages + "]}";
    const auto once = ZuroveHttpsSession::DecodeReplyInOnePass(text, "M_ReqGetTreelist", id, std::nullopt,
                                                               false, *SessionCodec());
    const auto tree = ZuroveHttpsSession::DecodeReplyTree(text, "M_ReqGetTreelist", id, std::nullopt, false,
                                                          *SessionCodec());
    // The one-pass decoder may decline a reply by returning nothing; for these plain ones it must
    // not. The next check tests for that before reading the value.
    EXPECT_TRUE(once.has_value()) << text;
    EXPECT_EQ(once && once->CanReadNext, tree.CanReadNext) << text;
    return tree.CanReadNext;
  };
  const std::string list = R"({"type":"M_RpyGetTreelist","payload":{"result":2}})";
  const std::string push = R"({"type":"M_RpyEchoMsg","payload":{"msgstr":"x"}})";
  EXPECT_TRUE(canReadNext(list));
  EXPECT_TRUE(canReadNext(list + "," + push));
  EXPECT_FALSE(canReadNext(push + "," + list));
  // Result 1 marks a page with more to come, where result 2 marks the end of the list.
  EXPECT_FALSE(canReadNext(R"({"type":"M_RpyGetTreelist","payload":{"result":1}})"));
  EXPECT_FALSE(canReadNext(push));
}

}  // namespace
}  // namespace tmb
