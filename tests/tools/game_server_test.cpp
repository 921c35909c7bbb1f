// The loopback game server as a peer that trusts no client: bad frames, requests and data-file names
// are refused one connection or one request at a time, and the server goes on.

#include "tools/game_server/game_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/datacheck.tmb.h"
#include "net/echo.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/paths.h"
#include "tests/support/loopback_client.h"
#include "tools/game_server/relay_front.h"
#include "tools/game_server/sample_world.h"
#include "tools/loopback_https/https_server.h"

namespace tmb::game_server_test {
namespace {

namespace http = boost::beast::http;
using loopback::GameFrame;
using loopback::GameServer;
using loopback_client::Https;
using loopback_client::HttpsReply;
using loopback_client::TcpConnection;

// Generous for a loopback exchange on a loaded machine; a wait reaching it fails the test.
constexpr double kDeadline = 20;
// One byte past the largest request body the server takes.
constexpr size_t kPastTheLimit = (1 << 20) + 1;

std::vector<uint8_t> Varint(uint32_t v) {
  std::vector<uint8_t> out;
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<uint8_t>(v | 0x80));
  out.push_back(static_cast<uint8_t>(v));
  return out;
}

std::vector<uint8_t> FrameBytes(const GameFrame& f) {
  std::vector<uint8_t> out = Varint(static_cast<uint32_t>(f.id));
  const std::vector<uint8_t> size = Varint(static_cast<uint32_t>(f.body.size()));
  out.insert(out.end(), size.begin(), size.end());
  out.insert(out.end(), f.body.begin(), f.body.end());
  return out;
}

std::string Envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"version", 1}, {"request_id", "r-" + type}, {"type", type}, {"payload", payload}}
      .dump();
}

class LoopbackGameServer : public ::testing::Test {
 protected:
  void SetUp() override {
    GameServer::Options options;
    options.scrambled = false;
    server_ = std::make_unique<GameServer>(options);
    world_.dataFolder = std::filesystem::path(TMB_SOURCE_DIR) / "tools" / "sample_data";
    world_.Install(*server_);
  }
  HttpsReply Post(const std::string& body, const std::string& bearer = "") {
    return Https(server_->HttpsPort(), http::verb::post, "/api/v1/game/request", body, bearer);
  }
  std::string SignIn() {
    const HttpsReply login = Post(Envelope("M_ReqLogin", {{"kakaoid", ""}}));
    EXPECT_EQ(login.status, 200) << login.body;
    return nlohmann::json::parse(login.body).value("session_token", "");
  }
  // An echo over a new TCP connection comes back: the framed transport still serves.
  void ExpectTcpEcho(const std::string& text) {
    TcpConnection c(server_->TcpPort());
    c.ExchangeKeys();
    c.Send(FrameBytes(GameFrame::Of(*M_ReqEchoMsg::CreateBuilder().SetMsgstr(text).Build())));
    const std::vector<uint8_t> reply =
        FrameBytes(GameFrame::Of(*M_RpyEchoMsg::CreateBuilder().SetMsgstr(text).Build()));
    EXPECT_EQ(c.Read(reply.size(), kDeadline), reply);
  }

  loopback::SampleWorld world_;
  std::unique_ptr<GameServer> server_;
};

// A frame header no client writes ends that client's connection alone; an eleven-byte varint used to
// throw on the connection's thread and end the whole process.
TEST_F(LoopbackGameServer, AMalformedTcpFrameDropsItsClientAndTheServerGoesOn) {
  std::vector<uint8_t> negative = Varint(msgid::M_ReqEchoMsg);
  negative.insert(negative.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  std::vector<uint8_t> oversize = Varint(msgid::M_ReqEchoMsg);
  const std::vector<uint8_t> size = Varint(kPastTheLimit);
  oversize.insert(oversize.end(), size.begin(), size.end());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"an id of eleven bytes", std::vector<uint8_t>(11, 0xFF)},
      {"a size of eleven bytes",
       [] {
         std::vector<uint8_t> b = Varint(msgid::M_ReqEchoMsg);
         b.insert(b.end(), 11, 0x80);
         return b;
       }()},
      {"a negative size", negative},
      {"a size past the limit", oversize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = server_->Received().size();
    TcpConnection client(server_->TcpPort());
    client.ExchangeKeys();
    client.Send(c.bytes);
    EXPECT_TRUE(client.EndsWithin(kDeadline));
    EXPECT_EQ(server_->Received().size(), before) << "nothing of it reached a handler";
    ExpectTcpEcho(c.what);
  }
}

// A data file is sent only when the request names a regular file of the data folder by its plain
// name; any other name (one with a NUL too, which once served the file named before it) fails the
// whole request with no file sent, where a folder used to drop the connection and a missing file was
// answered as a success.
TEST_F(LoopbackGameServer, DataFilesAreOnlyRegularFilesOfTheDataFolder) {
  auto request = [&](std::vector<std::string> names) {
    nlohmann::json data = nlohmann::json::array();
    for (const auto& n : names) data.push_back({{"filename", n}});
    const HttpsReply reply = Post(Envelope("M_ReqGetData", {{"data", data}}));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return nlohmann::json::parse(reply.body).at("messages");
  };
  const nlohmann::json served = request({"LevelTable.xml"});
  ASSERT_GE(served.size(), 3u);
  EXPECT_EQ(served.front().at("type"), "M_NtfUpdateDataBegin");
  EXPECT_EQ(served.back().at("type"), "M_RpyGetData");
  EXPECT_EQ(served.back().at("payload").at("result"), nlohmann::json(GlobalResult::RESULT_SUCCESS));

  const std::vector<std::vector<std::string>> refused = {{"Missing.xml"},
                                                         {"."},
                                                         {".."},
                                                         {""},
                                                         {"../sample_data/LevelTable.xml"},
                                                         {std::string("LevelTable.xml\0.txt", 19)},
                                                         {"LevelTable.xml", "Missing.xml"}};
  for (const auto& names : refused) {
    SCOPED_TRACE(names.back());
    const nlohmann::json messages = request(names);
    ASSERT_EQ(messages.size(), 1u) << messages.dump();
    EXPECT_EQ(messages[0].at("type"), "M_RpyGetData");
    EXPECT_EQ(messages[0].at("payload").at("result"), nlohmann::json(GlobalResult::RESULT_FAIL_NO_DATA));
  }
}

// Requests the server does not take are answered with their status, not a dropped connection: a body
// past the limit 413, a reply or a notification sent as a request 400, an HTTP request that does not
// parse 400, and so is an envelope whose version is no number (which once ended the server).
TEST_F(LoopbackGameServer, OversizeAndMalformedRequestsAreAnsweredWithTheirStatus) {
  const std::string token = SignIn();
  const size_t received = server_->Received().size();
  EXPECT_EQ(Post(std::string(kPastTheLimit, ' '), token).status, 413);
  EXPECT_EQ(Post(Envelope("M_RpyLogin", nlohmann::json::object()), token).status, 400);
  EXPECT_EQ(Post(Envelope("M_NtfServerMsg", nlohmann::json::object()), token).status, 400);
  for (const nlohmann::json& version : {nlohmann::json("1"), nlohmann::json(nullptr), nlohmann::json::array(),
                                        nlohmann::json::object(), nlohmann::json(2)}) {
    nlohmann::json env = nlohmann::json::parse(Envelope("M_ReqEchoMsg", {{"msgstr", "x"}}));
    env["version"] = version;
    EXPECT_EQ(Post(env.dump(), token).status, 400) << version.dump();
  }
  EXPECT_EQ(server_->Received().size(), received) << "none reached a handler";
  for (const char* raw : {"\x01\x02 / HTTP/1.1\r\n\r\n",
                          "POST /api/v1/game/request HTTP/1.1\r\nHost: x\r\nContent-Length: many\r\n\r\n"}) {
    EXPECT_EQ(loopback_client::HttpsRaw(server_->HttpsPort(), raw).status, 400) << raw;
  }
  const HttpsReply echo = Post(Envelope("M_ReqEchoMsg", {{"msgstr", "still here"}}), token);
  EXPECT_EQ(echo.status, 200) << echo.body;
}

// The realtime channel answers the client's close frame (RFC 6455 5.5.1) with its own, so a client
// closing as the protocol asks is done at once instead of waiting out its close time-out.
TEST_F(LoopbackGameServer, TheRealtimeChannelAnswersTheClientsClose) {
  const std::string token = SignIn();
  const loopback_client::WebSocketClose closed =
      loopback_client::CloseWebSocket(server_->HttpsPort(), "/api/v1/realtime?after=0", token, kDeadline);
  EXPECT_TRUE(closed.answered);
  EXPECT_EQ(closed.code, 1000);
}

// The account service's ticket is its reply, read as the relay finds it: fields of another type than
// a ticket's make no session and end nothing (they once threw on the session's thread, which ended
// the whole server), and the reply still goes back to the client as it came.
TEST(LoopbackRelayFront, AnEntryTicketOfOtherTypesMakesNoSession) {
  std::mutex mutex;
  std::string ticket;
  loopback::HttpsServer account([&](const loopback::HttpsRequest&) {
    std::lock_guard lock(mutex);
    loopback::HttpsResponse res;
    res.body = ticket;
    return res;
  });
  const loopback::RelayTarget target{account.Origin(), account.Certificate().sha256_hex, "relay-key"};
  const struct {
    const char* body;
    bool session;
  } cases[] = {
      {R"({"status":"active","guest":"guest-7","token":"t-7"})", true},
      {R"({"status":1,"guest":"guest-7","token":"t-7"})", false},
      {R"({"status":null,"guest":"guest-7","token":"t-7"})", false},
      {R"({"status":"active","guest":7,"token":"t-7"})", false},
      {R"({"status":"active","guest":"guest-7","token":["t-7"]})", false},
      {R"(["active"])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    {
      std::lock_guard lock(mutex);
      ticket = c.body;
    }
    std::map<std::string, std::string> added;
    loopback::RelaySessions sessions;
    sessions.identityOf = [](const std::string&) { return std::optional<std::string>(); };
    sessions.add = [&](const std::string& token, const std::string& identity) { added[token] = identity; };
    sessions.drop = [](const std::string&) {};
    const loopback::RelayExchange answer = loopback::RelayThrough(
        target, {"POST", "/cbt/account/enter", "{}", "", "application/json", ""}, sessions);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, c.body);
    std::map<std::string, std::string> expected;
    if (c.session) expected["t-7"] = "guest-7";
    EXPECT_EQ(added, expected);
  }
  account.Stop();
}

}  // namespace
}  // namespace tmb::game_server_test
