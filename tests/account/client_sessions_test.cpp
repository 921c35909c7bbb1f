#include "engine/log.h"
#include "tests/account/loopback_fixture.h"
#include "tests/support/wait.h"

namespace tmb::test {
namespace {

using vyx::AccountException;

TEST_F(LoopbackTest, GuestIsCreatedThenResumedFromTheStoredRefreshToken) {
  auto player = service_.CreateGamePlayer();
  CbtAccount::PersistResume(dir_ / "guest.json", server_->Origin() + "/api/v1/game/request", player.first,
                            player.second);
  int changes = 0;
  // The client is replaced below, before `changes` goes.
  Client().SubscribeChanged([&](vyx::ProfilePtr) { ++changes; });
  auto guest = Client().GuestAsync().get();
  ASSERT_TRUE(guest);
  EXPECT_TRUE(guest->Guest());
  EXPECT_EQ(guest->PlayerRef(), player.first);  // the guest record's token told the relay who plays
  EXPECT_EQ(service_.Last("relay:guest")->Header("authorization"), "Bearer " + player.second);
  auto stored = Stored();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(vyx::secret::Secret(stored->refresh));
  EXPECT_TRUE(stored->guest.empty());  // the guest proof is never kept once the account exists
  EXPECT_EQ(changes, 1);

  // A second GuestAsync while a record is stored is refused.
  EXPECT_EQ(FailureWord(Client().GuestAsync()), "account_conflict");

  // Next run: restore rotates the stored refresh token into a new session.
  client_.reset();
  EXPECT_TRUE(Client().HasPendingRestore());
  auto restored = Client().RestoreAsync().get();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->UserId(), guest->UserId());
  EXPECT_NE(Stored()->refresh, stored->refresh);
  // A fresh session restores without any request.
  service_.ClearCalls();
  EXPECT_EQ(Client().RestoreAsync().get(), restored);
  EXPECT_TRUE(service_.Calls().empty());
  // Close to expiry it rotates again.
  clock_->SetUnixSeconds(restored->ExpiresAt() - 60);
  EXPECT_NE(Client().RestoreAsync().get(), restored);
  EXPECT_EQ(service_.Count("account:sessions/refresh"), 1);
}

TEST_F(LoopbackTest, GuestPendingRecordSurvivesACrashAndResumesWithTheSameProof) {
  service_.FailNext("relay:guest", 503, "");
  EXPECT_EQ(FailureWord(Client().GuestAsync()), "unavailable");
  auto pending = Stored();
  ASSERT_TRUE(pending && vyx::secret::Secret(pending->guest));
  client_.reset();
  auto profile = Client().RestoreAsync().get();
  ASSERT_TRUE(profile && profile->Guest());
  auto sent = nlohmann::json::parse(service_.Last("relay:guest")->body);
  EXPECT_EQ(sent["proof"], pending->guest);
  EXPECT_EQ(sent["device"], "Tamblet Android");
  EXPECT_TRUE(Stored()->guest.empty());
}

TEST_F(LoopbackTest, RefusedGuestResumeErasesTheSlotOthersKeepIt) {
  for (auto [status, word, erased] :
       {std::tuple{403, "access_denied", true}, std::tuple{409, "account_conflict", true},
        std::tuple{500, "unavailable", false}}) {
    client_.reset();
    android::AccountStorage(
        android::AndroidContext::Current(),
        vyx::AccountClient::ScopeFor(server_->Origin() + "/", "tamblet-zurove", "dev", "Tamblet Android"))
        .erase();
    service_.FailNext("relay:guest", status, std::string("{\"error\":\"") + word + "\"}");
    EXPECT_EQ(FailureWord(Client().GuestAsync()), word);
    EXPECT_EQ(!Stored().has_value(), erased) << word;
  }
}

TEST_F(LoopbackTest, RotationInterruptedBetweenItsTwoWritesIsResolved) {
  auto guest = Client().GuestAsync().get();
  std::string first = Stored()->refresh;
  // Crash after the service rotated but before the reply was stored: the slot keeps the old
  // refresh token plus the rotation proof (the service's reply is lost with the process).
  client_.reset();
  std::string proof = vyx::secret::NewProof();
  vyx::CurlTransport transport(vyx::TlsTrust{server_->Certificate().certificate_pem, ""});
  vyx::HttpRequest request;
  request.method = "POST";
  request.url = server_->Origin() + "/account/v1/sessions/refresh";
  request.headers = {{"X-VYX-App", "tamblet-zurove"}, {"X-VYX-Environment", "dev"}};
  vyx::RequestRecord body;
  body.refresh_token = first;
  body.challenge = vyx::secret::Hash(proof);
  request.body = body.ToJson().dump();
  ASSERT_EQ(transport.Send(request, {}).status, 200);
  std::string scope =
      vyx::AccountClient::ScopeFor(server_->Origin() + "/", "tamblet-zurove", "dev", "Tamblet Android");
  WriteStored(scope, {first, proof, ""});

  service_.ClearCalls();
  auto restored = Client().RestoreAsync().get();
  EXPECT_EQ(restored->UserId(), guest->UserId());
  EXPECT_EQ(service_.Calls(),
            (std::vector<std::string>{"account:sessions/resolve", "account:sessions/refresh"}));
  EXPECT_TRUE(Stored()->rotation.empty());

  // Crash before the refresh request left: resolve says not_found and the stored token is used.
  client_.reset();
  std::string current = Stored()->refresh;
  WriteStored(scope, {current, vyx::secret::NewProof(), ""});
  service_.ClearCalls();
  EXPECT_EQ(Client().RestoreAsync().get()->UserId(), guest->UserId());
  EXPECT_EQ(service_.Calls(),
            (std::vector<std::string>{"account:sessions/resolve", "account:sessions/refresh"}));

  // The spent token is refused by the service and the 401 clears the local session.
  client_.reset();
  WriteStored(scope, {first, "", ""});
  EXPECT_EQ(FailureWord(Client().RestoreAsync()), "authentication_required");
  EXPECT_FALSE(Stored());
}

TEST_F(LoopbackTest, StoredRecordsOfOtherShapesFailConstruction) {
  std::string scope =
      vyx::AccountClient::ScopeFor(server_->Origin() + "/", "tamblet-zurove", "dev", "Tamblet Android");
  std::string p = vyx::secret::NewProof();
  for (const vyx::StoredRecord& bad : {vyx::StoredRecord{p, "", p}, vyx::StoredRecord{"", "", p.substr(1)},
                                       vyx::StoredRecord{"", p, ""}, vyx::StoredRecord{p + "A", "", ""}}) {
    WriteStored(scope, bad);
    try {
      NewClient();
      ADD_FAILURE() << "constructed";
    } catch (const AccountException& e) {
      EXPECT_EQ(e.Code(), "storage_unavailable");
    }
  }
}

TEST_F(LoopbackTest, SecondClientOfTheSameScopeIsRefusedUntilTheFirstIsDisposed) {
  Client();
  try {
    NewClient();
    ADD_FAILURE() << "constructed";
  } catch (const AccountException& e) {
    EXPECT_EQ(e.Code(), "storage_in_use");
  }
  client_->Dispose();
  EXPECT_NO_THROW(NewClient());
}

TEST_F(LoopbackTest, OriginRules) {
  for (auto [origin, ok] :
       {std::pair{"https://vyx.example/", true}, std::pair{"https://vyx.example:8443/", true},
        std::pair{"http://127.0.0.1:9000/", true}, std::pair{"http://localhost:9000/", false},
        std::pair{"http://vyx.example/", false}, std::pair{"https://vyx.example/account", false},
        std::pair{"https://u:p@vyx.example/", false}, std::pair{"https://vyx.example/?q=1", false},
        std::pair{"https://vyx.example/#f", false}}) {
    bool built = true;
    try {
      vyx::AccountClient client(origin, "app", "dev", "d", bridge_);
    } catch (const vyx::ArgumentError& e) {
      built = false;
      EXPECT_STREQ(e.what(), "Account requires HTTPS or local loopback.");
    }
    EXPECT_EQ(built, ok) << origin;
  }
  EXPECT_THROW(vyx::AccountClient("not a uri", "a", "e", "d", bridge_), vyx::UriFormatError);
  EXPECT_THROW(vyx::AccountClient("https://vyx.example/", "a", "e", "d", nullptr), vyx::ArgumentMissingError);
}

TEST_F(LoopbackTest, SingleFlightDisposalAndNoSecretsInTheLog) {
  engine::ScopedLogCapture capture;
  engine::Log::SetLevel(engine::LogLevel::kVerbose);
  auto guest = Client().GuestAsync().get();
  service_.Hold("account:me");
  auto first = Client().ReloadAsync();
  service_.WaitHeld();
  EXPECT_EQ(FailureWord(Client().ReloadAsync()), "busy");
  service_.Release();
  EXPECT_EQ(first.get()->UserId(), guest->UserId());
  EXPECT_NO_THROW(Client().ReloadAsync().get());

  // A running operation fails as cancelled on disposal; afterwards everything is refused.
  int cleared = 0;
  const int watch = Client().SubscribeChanged([&](vyx::ProfilePtr p) { cleared += p ? 0 : 1; });
  service_.Hold("account:me");
  auto running = Client().ReloadAsync();
  service_.WaitHeld();
  // The reply is let go only once the disposal has cancelled the operation, so it cannot finish first.
  bool cancelledInTime = false;
  std::thread releaser([&] {
    cancelledInTime = tmb::deadline::WaitUntil([&] { return client_->IsDisposed(); });
    service_.Release();
  });
  client_->Dispose();
  releaser.join();
  ASSERT_TRUE(cancelledInTime);
  EXPECT_THROW(running.get(), vyx::CancelledError);
  EXPECT_THROW(client_->RestoreAsync().get(), vyx::ObjectDisposedError);
  EXPECT_EQ(cleared, 1);
  client_->UnsubscribeChanged(watch);  // the handler writes into this frame
  EXPECT_TRUE(capture.Contains("Account request"));
  auto stored = Stored();
  ASSERT_TRUE(stored);
  for (const auto& record : capture.sink().Records())
    EXPECT_EQ(record.text.find(stored->refresh), std::string::npos);
}

TEST_F(LoopbackTest, LogoutFailureKeepsTheSessionSuccessErasesIt) {
  Client().GuestAsync().get();
  service_.FailNext("account:sessions/logout", 503, "{}");
  EXPECT_EQ(FailureWord(Client().LogoutAsync(false)), "unavailable");
  EXPECT_TRUE(Client().Profile());
  EXPECT_TRUE(Stored());
  vyx::ProfilePtr last = Client().Profile();
  const int watch = Client().SubscribeChanged([&](vyx::ProfilePtr p) { last = p; });
  EXPECT_TRUE(Client().LogoutAsync(false).get());
  EXPECT_FALSE(last);
  // The handler writes into this frame; the client outlives it.
  Client().UnsubscribeChanged(watch);
  EXPECT_FALSE(Stored());
  // Signed requests now fail before anything is sent.
  service_.ClearCalls();
  EXPECT_EQ(FailureWord(Client().ReloadAsync()), "authentication_required");
  EXPECT_TRUE(service_.Calls().empty());
}

TEST_F(LoopbackTest, UnauthorizedRepliesClearOnlyForMeAndSessionPaths) {
  Client().GuestAsync().get();
  service_.FailNext("account:withdraw/game", 401, "{\"error\":\"authentication_required\"}");
  EXPECT_EQ(FailureWord(Client().WithdrawAsync(false)), "authentication_required");
  EXPECT_TRUE(Client().Profile());
  service_.FailNext("account:me", 401, "{}");
  EXPECT_EQ(FailureWord(Client().ReloadAsync()), "unavailable");
  EXPECT_FALSE(Client().Profile());
  EXPECT_FALSE(Stored());
}

// An error reply whose body is no JSON (a proxy's page) fails as unavailable, and an unauthorised one
// still ends the session where a JSON one would.
TEST_F(LoopbackTest, ErrorRepliesThatAreNoJsonAreReadByTheirStatus) {
  struct Case {
    const char* key;
    int status;
    const char* body;
    bool cleared;
  };
  const Case cases[] = {
      {"account:me", 401, "<html><body>401 Unauthorized</body></html>", true},
      {"account:sessions/refresh", 401, "Unauthorized", true},
      {"account:me", 503, "<html><body>503 Service Unavailable</body></html>", false},
      {"account:withdraw/game", 401, "Unauthorized", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.status));
    if (!Client().Profile()) Client().GuestAsync().get();
    service_.FailNext(c.key, c.status, c.body);
    const std::string op(c.key);
    std::string word = op == "account:me"              ? FailureWord(Client().ReloadAsync())
                       : op == "account:withdraw/game" ? FailureWord(Client().WithdrawAsync(false))
                                                       : FailureWord(Client().RefreshAsync());
    EXPECT_EQ(word, "unavailable");
    EXPECT_EQ(!Client().Profile(), c.cleared);
    EXPECT_EQ(!Stored().has_value(), c.cleared);
  }
}

}  // namespace
}  // namespace tmb::test
