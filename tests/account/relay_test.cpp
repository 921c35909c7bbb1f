#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/account/loopback_fixture.h"

namespace tmb::test {
namespace {

class RelayTest : public LoopbackTest {
 protected:
  std::string Endpoint() { return server_->Origin() + "/api/v1/game/request"; }
  std::string GameWord(const std::string& op, std::optional<std::string> body = "{}") {
    try {
      CbtAccount::Game(op, body, {});
    } catch (const vyx::AccountException& e) {
      return e.Code();
    }
    return "ok";
  }
};

TEST_F(RelayTest, StatusMapping) {
  EXPECT_EQ(GameWord("provision"), "unsupported_operation");
  EXPECT_TRUE(service_.Calls().empty());
  struct Case {
    const char* op;
    int status;
    const char* body;
    const char* word;
  };
  for (const Case& c :
       {Case{"options", 404, "{\"error\":\"x\"}", "unavailable"},
        Case{"enter", 403, "{\"error\":\"closed\"}", "closed"}, Case{"enter", 403, "{}", "invalid_response"},
        Case{"status", 401, "{\"error\":\"x\"}", "authentication_required"},
        Case{"redeem", 409, "{\"error\":\"x\"}", "account_conflict"},
        Case{"status", 502, "{\"error\":\"x\"}", "unavailable"}}) {
    service_.FailNext(std::string("relay:") + c.op, c.status, c.body);
    EXPECT_EQ(
        GameWord(c.op, std::string(c.op) == "options" ? std::nullopt : std::optional<std::string>("{}")),
        c.word)
        << c.op << " " << c.status;
  }
  auto options = CbtAccount::Options::Parse(CbtAccount::Game("options", std::nullopt, {}));
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->google);
  EXPECT_EQ(options->app, "tamblet-zurove");
  auto last = service_.Last("relay:options");
  EXPECT_EQ(last->method, "GET");
  EXPECT_EQ(last->Header("x-tamblet-version"), "0.1.66");
  EXPECT_EQ(last->Header("content-type"), "");
}

TEST_F(RelayTest, PinOnlyTrustIsForLoopbackAndMustMatch) {
  auto config = CbtAccount::Config();
  config.pin = std::string(64, '0');
  CbtAccount::Configure(config);
  EXPECT_EQ(GameWord("options", std::nullopt), "unavailable");
  EXPECT_TRUE(service_.Calls().empty());
  vyx::CurlTransport pinned(vyx::TlsTrust{"", server_->Certificate().sha256_hex});
  vyx::HttpRequest request;
  request.url = "https://vyx.example/";
  EXPECT_THROW(pinned.Send(request, {}), vyx::InvalidOperationError);
}

TEST_F(RelayTest, GuestRecordMarkersAndAuthorization) {
  EXPECT_FALSE(CbtAccount::Guest());
  auto player = service_.CreateGamePlayer();
  auto write = [&](const std::string& endpoint, const std::string& token) {
    CbtAccount::PersistResume(CbtAccount::FileName(), endpoint, player.first, token);
  };
  for (auto [endpoint, token] :
       {std::pair{Endpoint(), player.second + "x"},
        std::pair{server_->Origin() + "/api/v2/game/request", player.second},
        std::pair{std::string("https://other.example/api/v1/game/request"), player.second}}) {
    write(endpoint, token);
    EXPECT_THROW(CbtAccount::Guest(), vyx::InvalidDataError);
  }
  write(Endpoint(), player.second);
  EXPECT_EQ(FileMode(CbtAccount::FileName()), 0600u);
  EXPECT_FALSE(std::filesystem::exists(CbtAccount::FileName().string() + ".new"));
  EXPECT_EQ(CbtAccount::Guest()->guest, player.first);
  EXPECT_EQ(CbtAccount::Expected(), player.first);

  CbtAccount::Game("guest", std::string("{\"proof\":\"") + vyx::secret::NewProof() + "\"}", {});
  EXPECT_EQ(service_.Last("relay:guest")->Header("authorization"), "Bearer " + player.second);

  // Returning marker: only the same identity counts, and then "enter" carries no guest token.
  CbtAccount::WriteReturningMarker("someone-else");
  EXPECT_FALSE(CbtAccount::ReturningGuest());
  EXPECT_EQ(CbtAccount::Expected(), player.first);
  CbtAccount::WriteReturningMarker(player.first);
  EXPECT_TRUE(CbtAccount::ReturningGuest());
  EXPECT_EQ(CbtAccount::Expected(), std::nullopt);
  GameWord("enter");
  EXPECT_EQ(service_.Last("relay:enter")->Header("authorization"), "");
  CbtAccount::WriteLinkingMarker();
  EXPECT_FALSE(CbtAccount::ReturningGuest());
  EXPECT_EQ(ReadText(CbtAccount::InProgress()), "1");
  CbtAccount::DeleteMarker(CbtAccount::InProgress());
  CbtAccount::DeleteMarker(CbtAccount::Returning());

  // Member marker: written once, never rewritten; with it no guest token goes out.
  CbtAccount::WriteMemberMarker("member-1");
  CbtAccount::WriteMemberMarker("member-2");
  EXPECT_EQ(ReadText(CbtAccount::Marker()), "member-1");
  EXPECT_TRUE(CbtAccount::Linked());
  EXPECT_EQ(CbtAccount::Expected(), "member-1");
  CbtAccount::Game("guest", std::string("{\"proof\":\"") + vyx::secret::NewProof() + "\"}", {});
  EXPECT_EQ(service_.Last("relay:guest")->Header("authorization"), "");
}

// A record damaged on the device (torn, no object, a name holding another kind of value) holds no guest
// the device can use: the relay is asked as for a device that never had one. The record may still be
// the way back to that guest's game, so it is kept aside under a name of its own beside it, as private
// as the record (it holds the token), and the log says so without what it holds.
TEST_F(RelayTest, DamagedGuestRecordIsKeptAsideAndANewGuestStarts) {
  const std::string endpoint = "\"" + Endpoint() + "\"";
  const std::string secret(43, 'a');
  const std::string token = "\"" + secret + "\"";
  auto kept = [this] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename().string().rfind("guest.json.damaged", 0) == 0) names.insert(e.path().filename());
    return names;
  };
  // Written as a damaged file may be, readable by others: it is private once kept.
  auto damage = [](const std::string& text) {
    std::ofstream(CbtAccount::FileName(), std::ios::binary) << text;
    std::filesystem::permissions(CbtAccount::FileName(), std::filesystem::perms(0644));
  };
  // The one file kept since `before`, its bytes and mode; and that the log names it, not its token.
  auto keptOne = [&](const std::set<std::string>& before, const std::string& text,
                     const engine::ScopedLogCapture& log) {
    std::set<std::string> now = kept();
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u) << "one record kept aside, none overwritten";
    EXPECT_EQ(ReadText(dir_ / added[0]), text);
    EXPECT_EQ(FileMode(dir_ / added[0]), 0600u);
    EXPECT_EQ(log.Count(engine::LogLevel::kWarning, added[0]), 1u);
    EXPECT_FALSE(log.Contains(secret.substr(0, 8)));
  };
  for (const std::string& text :
       {std::string(), "{\"endpoint\": " + endpoint + ", \"guest\": \"g", std::string("[1, 2]"),
        "{\"endpoint\": " + endpoint + ", \"guest\": \"g\", \"token\": \"" + secret.substr(0, 30),
        "{\"endpoint\": 5, \"guest\": \"g\", \"token\": " + token + "}",
        "{\"endpoint\": " + endpoint + ", \"guest\": [\"g\"], \"token\": " + token + "}",
        "{\"endpoint\": " + endpoint + ", \"guest\": \"g\", \"token\": 43}"}) {
    SCOPED_TRACE(text);
    {
      const std::set<std::string> before = kept();
      engine::ScopedLogCapture log;
      damage(text);
      EXPECT_EQ(CbtAccount::Expected(), std::nullopt);
      EXPECT_FALSE(std::filesystem::exists(CbtAccount::FileName()));
      keptOne(before, text, log);
    }
    {
      const std::set<std::string> before = kept();
      engine::ScopedLogCapture log;
      damage(text);
      CbtAccount::Game("guest", std::string("{\"proof\":\"") + vyx::secret::NewProof() + "\"}", {});
      EXPECT_EQ(service_.Last("relay:guest")->Header("authorization"), "");
      keptOne(before, text, log);
    }
  }
  // The new guest's record is written where the damaged one was, and read.
  auto player = service_.CreateGamePlayer();
  CbtAccount::PersistResume(CbtAccount::FileName(), Endpoint(), player.first, player.second);
  EXPECT_EQ(CbtAccount::Guest()->guest, player.first);

  // Past the number kept, the newest takes the last name.
  for (int n = static_cast<int>(kept().size()) + 1; n <= 20; ++n) {
    damage("[" + std::to_string(n) + "]");
    EXPECT_EQ(CbtAccount::Guest(), std::nullopt);
  }
  ASSERT_EQ(kept().size(), 20u);
  damage("[21]");
  EXPECT_EQ(CbtAccount::Guest(), std::nullopt);
  EXPECT_EQ(kept().size(), 20u);
  EXPECT_EQ(ReadText(dir_ / "guest.json.damaged-20"), "[21]");
  EXPECT_EQ(ReadText(dir_ / "guest.json.damaged"), "");
}

TEST_F(RelayTest, TicketHandOverAndLogout) {
  std::string identity, credential;
  EXPECT_FALSE(CbtAccount::Read(CbtAccount::FileName().string(), identity, credential));
  auto member = service_.CreateGamePlayer();
  CbtAccount::SetTicket(CbtAccount::Ticket{"", member.first, member.second, "active", "", 0});
  EXPECT_FALSE(CbtAccount::Read("/elsewhere/guest.json", identity, credential));
  EXPECT_TRUE(CbtAccount::Read(CbtAccount::FileName().string(), identity, credential));
  EXPECT_EQ(identity, member.first);
  EXPECT_EQ(credential, member.second);
  EXPECT_FALSE(CbtAccount::Read(CbtAccount::FileName().string(), identity, credential));
  std::string other = "someone", cred;
  EXPECT_THROW(CbtAccount::Read(CbtAccount::FileName().string(), other, cred), vyx::InvalidOperationError);

  // While a member plays the guest record isn't written.
  CbtAccount::PersistResume(CbtAccount::FileName(), Endpoint(), "g", std::string(43, 'a'));
  EXPECT_FALSE(std::filesystem::exists(CbtAccount::FileName()));
  EXPECT_EQ(CbtAccount::Game("logout", std::string("{}"), {}), "{}");
  EXPECT_EQ(service_.Last("relay:logout")->Header("authorization"), "Bearer " + member.second);
}

}  // namespace
}  // namespace tmb::test
