/*
 * Runs the account client's sign-in attempts against a loopback service: an attempt is begun, its
 * decision read, and then it is confirmed or cancelled. The fixture supplies the client, bridge,
 * service and clock; the bridge's subject sets which identity signs in, and FailNext replaces the
 * service's next reply to one operation. Only one attempt can be open at a time, and most checks
 * compare the client's view with what the service recorded. Later tests use a finished sign-in as
 * the starting point for recovery, provider changes, device sessions and relay tickets.
 */
#include "tests/account/loopback_fixture.h"

namespace tmb::test {
namespace {

TEST_F(LoopbackTest, MemberSignUpThenReturnThroughTheAndroidStandInProvider) {
  // The provider bridge from the settings, driving the stand-in GoogleLogin activity by polling.
  vyx::AccountGameSettings settings;
  settings.origin = "https://vyx.example";
  settings.app_id = "tamblet-zurove";
  settings.environment = "dev";
  settings.android_package = "com.tamblet.zurove.cbt";
  settings.google_client_id = "web-client.apps.googleusercontent.com";
  struct Op : android::SignInOperation {
    std::string token;
    int polls = 0;
    // Points at a flag in the test's frame, because the operation is handed over and its own
    // fields can't be read afterwards.
    bool* closed;
    // The first two polls return nothing and the third returns the token, so the caller has to
    // keep polling.
    std::optional<std::string> result() override { return ++polls < 3 ? std::nullopt : std::optional(token); }
    void close() override { *closed = true; }
  };
  bool closed = false;
  std::string seen_client;
  // The registration is static and its callback captures this frame's locals by reference, so
  // Clear() at the end must run before they go.
  android::SignInClasses::Register(
      "com.wirk.vyx.signin.GoogleLogin",
      [&](const std::string&, const std::string& client, const std::string& nonce, const std::string&) {
        seen_client = client;
        auto op = std::make_unique<Op>();
        // The token is minted for the nonce the client passed in, which ties it to this attempt.
        op->token = service_.MakeIdToken("google", "g-member", nonce);
        op->closed = &closed;
        return op;
      });
  auto clock = clock_;
  // Game requests are passed on to the fixture's own bridge, so only the sign-in takes the Android
  // path.
  auto bridge = std::make_shared<vyx::AccountProviderBridge>(
      &settings, [this](auto& op, auto& json, auto& t) { return bridge_->GameRequest(op, json, t); },
      [clock](const vyx::AccountSignInRequest& r, const vyx::CancelToken& t) {
        return vyx::AndroidProvider::SignIn(r, t, clock);
      },
      clock_);
  client_ = NewClient(bridge);
  // This identity has no account yet, so the decision is "choice" and confirming sends "new".
  // After the logout below the same identity begins with "return", and TargetReference names the
  // account before anything is confirmed.
  EXPECT_EQ(Client().BeginAsync("google", "login").get(), "choice");
  EXPECT_TRUE(closed);
  EXPECT_EQ(seen_client, settings.google_client_id);
  EXPECT_EQ(Client().Decision(), "choice");
  auto member = Client().ConfirmAsync().get();
  EXPECT_FALSE(member->Guest());
  EXPECT_FALSE(Client().Decision());
  EXPECT_EQ(service_.AccountOfSubject("google", "g-member"), member->UserId());
  EXPECT_EQ(nlohmann::json::parse(service_.Last("account:attempts/confirm")->body)["choice"], "new");
  // Naver isn't configured in these settings, so options hide it whatever the service offers.
  EXPECT_FALSE(Client().OptionsAsync().get().naver);
  EXPECT_TRUE(Client().LogoutAsync(false).get());

  EXPECT_EQ(Client().BeginAsync("google", "login").get(), "return");
  EXPECT_EQ(Client().TargetReference(), member->PlayerRef());
  EXPECT_EQ(Client().ConfirmAsync().get()->UserId(), member->UserId());
  android::SignInClasses::Clear();
}

TEST_F(LoopbackTest, BeginRulesAndGivingUp) {
  // Linking needs a session. Without one it is refused locally, which is why the service has seen
  // no calls.
  EXPECT_EQ(FailureWord(Client().BeginAsync("google", "link")), "account_conflict");
  EXPECT_TRUE(service_.Calls().empty());
  // Giving up at the provider is a normal result, not a failure, but the attempt already opened on
  // the service still has to be cancelled there.
  bridge_->give_up = true;
  EXPECT_EQ(Client().BeginAsync("google", "login").get(), "cancelled");
  EXPECT_FALSE(Client().Decision());
  EXPECT_EQ(service_.Count("account:attempts/cancel"), 1);
  bridge_->give_up = false;
  // A Naver reply whose state is not the one this attempt expects is refused, and the attempt is
  // dropped with it.
  bridge_->naver_state_override = vyx::secret::NewProof();
  EXPECT_EQ(FailureWord(Client().BeginAsync("naver", "login")), "authentication_required");
  EXPECT_FALSE(Client().Decision());
  bridge_->naver_state_override.reset();
  EXPECT_EQ(Client().BeginAsync("naver", "login").get(), "choice");  // the code is redeemed by the service
  EXPECT_EQ(FailureWord(Client().BeginAsync("google", "login")), "account_conflict");  // one at a time
  EXPECT_TRUE(Client().CancelAsync().get());
  // With no attempt left to cancel, the call fails with the same word as a cancel during an
  // unsettled confirmation.
  EXPECT_EQ(FailureWord(Client().CancelAsync()), "confirmation_pending");
  EXPECT_EQ(FailureWord(Client().BeginAsync("google", "login", std::string("short"))), "invalid_recovery");
}

TEST_F(LoopbackTest, TransientConfirmationFailureKeepsTheAttemptAndChecksStatusFirst) {
  bridge_->subject = "g-1";
  Client().BeginAsync("google", "login").get();
  // After a 503 the client can't know whether the confirmation took effect. It keeps the attempt
  // and refuses to cancel or restore until a repeated ConfirmAsync settles it.
  service_.FailNext("account:attempts/confirm", 503, "{\"error\":\"unavailable\"}");
  EXPECT_EQ(FailureWord(Client().ConfirmAsync()), "unavailable");
  EXPECT_TRUE(Client().Confirming());
  EXPECT_EQ(FailureWord(Client().CancelAsync()), "confirmation_pending");
  EXPECT_EQ(FailureWord(Client().RestoreAsync()), "confirmation_pending");
  auto profile = Client().ConfirmAsync().get();
  EXPECT_FALSE(profile->Guest());
  auto calls = service_.Calls();
  auto status = std::find(calls.begin(), calls.end(), "relay:status");
  ASSERT_NE(status, calls.end());
  // The repeated confirmation asks for the status first and sends the confirm directly after it.
  EXPECT_EQ(*(status + 1), "account:attempts/confirm");

  // An attempt that expired meanwhile is dropped with expired_or_used.
  Client().LogoutAsync(false).get();
  Client().BeginAsync("google", "login").get();
  service_.FailNext("account:attempts/confirm", 503, "{}");
  EXPECT_EQ(FailureWord(Client().ConfirmAsync()), "unavailable");
  // The attempt id is taken from the body of the failed confirm, so that exactly this attempt can
  // be expired on the service.
  auto id =
      nlohmann::json::parse(service_.Last("account:attempts/confirm")->body)["attempt_id"].get<std::string>();
  service_.ExpireAttempt(id);
  EXPECT_EQ(FailureWord(Client().ConfirmAsync()), "expired_or_used");
  EXPECT_FALSE(Client().Decision());
}

TEST_F(LoopbackTest, GuestSwitchToALinkedRecord) {
  // Leaves a linked account behind on the service, so that the guest created next has a record to
  // switch to.
  auto member = SignInMember("g-switch");
  Client().LogoutAsync(false).get();
  auto guest = Client().GuestAsync().get();
  // An identity with no account yet: cancelled on the service, no_record.
  bridge_->subject = "g-nobody";
  EXPECT_EQ(FailureWord(Client().BeginGuestSwitchAsync("google")), "no_record");
  // The cancel carries no authorization header, so the guest's session isn't sent along with it.
  EXPECT_EQ(service_.Last("account:attempts/cancel")->Header("authorization"), "");
  bridge_->subject = "g-switch";
  EXPECT_EQ(Client().BeginGuestSwitchAsync("google").get(), "return");
  EXPECT_TRUE(Client().SwitchingGuest());
  // A guest switch has its own confirmation; the ordinary one refuses it and leaves the attempt
  // open for the call below.
  EXPECT_EQ(FailureWord(Client().ConfirmAsync()), "account_conflict");
  auto switched = Client().ConfirmGuestSwitchAsync().get();
  EXPECT_EQ(switched->UserId(), member->UserId());
  EXPECT_EQ(service_.Count("relay:chat"), 1);  // the entry check ran before the session was taken
}

TEST_F(LoopbackTest, RecoveryDevicesProviderChangeUnlinkAndWithdraw) {
  auto member = SignInMember("g-owner");
  std::string code = Client().IssueRecoveryAsync().get();
  EXPECT_TRUE(vyx::secret::Secret(code));
  EXPECT_TRUE(Client().ReloadAsync().get()->Recovery());
  Client().LogoutAsync(false).get();

  auto holder = std::make_shared<vyx::RecoveryBuffer>(code);
  bridge_->subject = "g-other-device";
  EXPECT_EQ(Client().BeginRecoveryAsync("google", holder).get(), "recover");
  EXPECT_EQ(Client().ConfirmAsync().get()->UserId(), member->UserId());
  EXPECT_EQ(holder->Read(), code);  // the caller's holder stays the caller's
  // The picked identity replaced the lost one, and the code is spent.
  EXPECT_EQ(service_.AccountOfSubject("google", "g-other-device"), member->UserId());
  EXPECT_EQ(service_.AccountOfSubject("google", "g-owner"), "");
  EXPECT_FALSE(Client().Profile()->Recovery());

  // Provider change: re-authenticate with google, then link kakao in its place.
  bridge_->subject = "g-other-device";
  EXPECT_EQ(Client().BeginChangeAsync("google", "kakao").get(), "link");
  // Google remains the provider to be replaced until the confirm; afterwards only kakao is linked,
  // so a further change starting from google is a conflict.
  EXPECT_EQ(Client().ReplacingProvider(), "google");
  Client().ConfirmAsync().get();
  EXPECT_EQ(service_.ProvidersOf(member->UserId()), std::vector<std::string>{"kakao"});
  EXPECT_EQ(FailureWord(Client().BeginChangeAsync("google", "naver")), "account_conflict");

  // Devices: revoking another session keeps ours; revoking our own clears it.
  auto other = std::make_unique<vyx::AccountClient>(server_->Origin() + "/", "tamblet-zurove", "dev",
                                                    "Other phone", bridge_, nullptr, Options());
  // The kakao identity linked above was made with this subject, so the login finds the same member
  // and adds a second session.
  bridge_->subject = "g-other-device";
  EXPECT_EQ(other->BeginAsync("kakao", "login").get(), "return");
  other->ConfirmAsync().get();
  auto profile = Client().ReloadAsync().get();
  ASSERT_EQ(profile->Devices().size(), 2u);
  std::string mine, theirs;
  for (const auto& d : profile->Devices()) {
    if (d.current)
      mine = d.session_id;
    else if (d.device == "Other phone")
      theirs = d.session_id;
  }
  EXPECT_TRUE(Client().RevokeAsync(theirs).get());
  EXPECT_TRUE(Client().Profile());
  // The other client finds out about its revoked session only when its next request is refused.
  EXPECT_EQ(FailureWord(other->ReloadAsync()), "authentication_required");
  EXPECT_TRUE(Client().RevokeAsync(mine).get());
  EXPECT_FALSE(Client().Profile());
  EXPECT_FALSE(Stored());

  // Unlink needs another identity; it ends the local session.
  bridge_->subject = "g-other-device";
  Client().BeginAsync("kakao", "login").get();
  Client().ConfirmAsync().get();
  bridge_->subject = "g-second";
  // Linking is accepted here because a session is open. It gives the account a second identity, so
  // kakao can then be unlinked.
  EXPECT_EQ(Client().BeginAsync("google", "link").get(), "link");
  Client().ConfirmAsync().get();
  EXPECT_TRUE(Client().UnlinkAsync("kakao").get());
  EXPECT_FALSE(Client().Profile());
  EXPECT_EQ(service_.ProvidersOf(member->UserId()), std::vector<std::string>{"google"});

  // Unlinking ended the local session, so the member signs in again with the remaining identity
  // before withdrawing.
  bridge_->subject = "g-second";
  Client().BeginAsync("google", "login").get();
  Client().ConfirmAsync().get();
  EXPECT_TRUE(Client().WithdrawAsync(false).get());
  EXPECT_EQ(nlohmann::json::parse(service_.Last("account:withdraw/game")->body)["confirmation"],
            "withdraw/game");
  EXPECT_FALSE(service_.AccountExists(member->UserId()));
  EXPECT_FALSE(Stored());
}

// A recovery reply without a code of the shape a recovery takes is a failure, never a code to show.
TEST_F(LoopbackTest, ARecoveryReplyWithoutAUsableCodeFails) {
  SignInMember("g-recovery");
  // The codes are missing, empty, too short and 44 letters long. Each reply has status 200, so
  // only its body can cause the failure.
  for (const std::string& body :
       {std::string(R"({"status":"issued"})"), std::string(R"({"status":"issued","code":""})"),
        std::string(R"({"status":"issued","code":"short"})"),
        R"({"status":"issued","code":")" + std::string(44, 'a') + "\"}"}) {
    SCOPED_TRACE(body);
    service_.FailNext("account:recovery/issue", 200, body);
    EXPECT_EQ(FailureWord(Client().IssueRecoveryAsync()), "invalid_response");
    EXPECT_TRUE(Client().Profile()) << "the session stays";
  }
  // Each FailNext covers one reply, so this request reaches the service itself and returns a
  // usable code.
  EXPECT_TRUE(vyx::secret::Secret(Client().IssueRecoveryAsync().get()));
}

TEST_F(LoopbackTest, SessionBoundRelayOperations) {
  EXPECT_EQ(FailureWord(Client().EnterTambletAsync()), "authentication_required");
  auto member = SignInMember("g-enter");
  auto ticket = CbtAccount::Ticket::Parse(Client().EnterTambletAsync().get());
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->status, "active");
  // The ticket's guest field holds the player reference even for a linked member.
  EXPECT_EQ(ticket->guest, member->PlayerRef());
  EXPECT_EQ(ticket->token.size(), 43u);
  EXPECT_EQ(Client().IssueChatTokenAsync().get().size(), 43u);
  // A session is open here, so this failure is not about authentication.
  EXPECT_EQ(FailureWord(Client().GameProgressAsync(true)), "provider_unavailable");
}

}  // namespace
}  // namespace tmb::test
