#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tools/loopback_https/https_server.h"

namespace tmb::loopback {

// An in-memory account service ("/account/v1/...") and game relay ("/cbt/account/...") that check
// what a real one would: proofs against their hashes, single-use refresh tokens with rotation
// resolve, bearer scopes (which requests must and must not be signed), ID token signatures and
// nonces, and the app/environment headers. An account may play other games of the service too;
// each game takes only some providers, so the service refuses an unlink or a game withdrawal that
// would leave another game of the account without a way in ("last_login_method"). A withdrawn
// account keeps its identities while its records are cleared: signing up with one of them then is
// refused ("deletion_pending").
class AccountService {
 public:
  // The accounts the run command's service starts with (Config::sample).
  struct Sample {
    // A member with Google and Kakao (both linked through this game) and three other devices signed
    // in; it also plays "vyx-puzzle", which takes Kakao only, so neither an unlink of its Kakao nor
    // a withdrawal from this game alone can go through.
    static constexpr const char* kTwoProviders = "u-two";
    static constexpr const char* kTwoGoogle = "google-two";
    static constexpr const char* kTwoKakao = "kakao-two";
    // A member with only a recovery code left (no provider it can still use).
    static constexpr const char* kRecovery = "u-recovery";
    static constexpr const char* kRecoveryCode = "Rcv0-sample_recovery-code_for_the-loopback0";
    // A member withdrawn moments ago, whose records are still being cleared.
    static constexpr const char* kWithdrawn = "u-gone";
    static constexpr const char* kWithdrawnGoogle = "google-gone";
    static constexpr const char* kOtherGame = "vyx-puzzle";
  };

  struct Config {
    std::string app = "tamblet-zurove";
    std::string environment = "dev";
    std::string googleClient = "web-client.apps.googleusercontent.com";
    std::string kakaoClient = "0123456789abcdef0123456789abcdef";
    std::string naverClient = "naverClient";
    std::string naverRedirect = "https://tamblet.example/naver/return";
    bool allowLink = true;
    bool allowSignup = true;
    int64_t sessionSeconds = 3600;
    std::function<int64_t()> now;  // Unix seconds; default the system clock
    // The secret of the game service's front ("X-Relay-Key"), which checks game session tokens
    // itself and names their player ("X-Game-Player"); empty: no front is trusted.
    std::string relayKey;
    // The service's other games and the providers each takes.
    std::map<std::string, std::set<std::string>> otherGames = {{Sample::kOtherGame, {"kakao"}}};
    // How long a withdrawn account's identities stay reserved.
    int64_t deletionSeconds = 7 * 24 * 3600;
    // Start with the accounts of Sample.
    bool sample = false;
  };

  explicit AccountService(Config config);
  // A fresh secret in the 43-character form (for a front's key).
  static std::string NewSecret();
  AccountService() : AccountService(Config{}) {}

  HttpsResponse Handle(const HttpsRequest& request);

  // The provider stand-ins: tokens and codes this service accepts.
  std::string MakeIdToken(const std::string& provider, const std::string& subject,
                          const std::string& nonce) const;
  std::string MakeNaverCode(const std::string& subject);
  std::string NaverAuthorizationUrl(const std::string& state) const;

  // Adds the accounts of Sample (Config::sample does it at construction).
  void AddSample();

  // A game player with a guest session token, as the game server would have made it.
  std::pair<std::string, std::string> CreateGamePlayer();

  // Observation and faults. Keys are "account:<path>" and "relay:<operation>".
  void FailNext(const std::string& key, int status, const std::string& body);
  void Hold(const std::string& key);  // the next such request waits until Release
  void Release();
  void WaitHeld();  // until a held request has arrived
  std::vector<std::string> Calls() const;
  int Count(const std::string& key) const;
  std::optional<HttpsRequest> Last(const std::string& key) const;
  void ClearCalls();

  void ExpireAttempt(const std::string& attempt_id);
  // A live account (not withdrawn).
  bool AccountExists(const std::string& user_id) const;
  bool Withdrawn(const std::string& user_id) const;
  std::string AccountOfSubject(const std::string& provider, const std::string& subject) const;
  std::vector<std::string> ProvidersOf(const std::string& user_id) const;
  size_t SessionCount(const std::string& user_id) const;

 private:
  struct Account {
    std::string userId, playerRef;
    bool guest = false;
    std::string guestChallenge;
    std::map<std::string, std::string> identities;  // provider -> subject
    std::map<std::string, std::string> linkedBy;    // provider -> the game that linked it
    std::set<std::string> games;                    // the service's games the account plays
    std::string recoveryHash;
    bool recentAuth = false;
    std::optional<int64_t> withdrawnAt;  // its records are being cleared
  };
  struct Session {
    std::string id, userId, device, access, refresh;
    int64_t expiresAt = 0;
  };
  struct Rotation {
    std::string oldRefreshHash, challenge, newRefresh, sessionId;
  };
  struct Attempt {
    std::string id, purpose, provider, challenge, device, nonce, signedUser;
    std::string state = "created";  // created, completed, ready, consumed, cancelled, expired
    std::string subject, decision, targetUser, redeemCode;
  };
  struct Reply {
    int status;
    std::string body;
  };

  // One request to "/account/v1/...": its path below that, its body and the session that signed it.
  struct Call {
    const std::string& path;
    const nlohmann::json& body;
    Session* bearer;
  };

  Reply Account_(const std::string& path, const HttpsRequest& request);
  // The account requests, one each; those the route table marks signed get a bearer.
  Reply Options(const Call& call);
  Reply Me(const Call& call);
  Reply NewAttempt(const Call& call);
  Reply AttemptStep(const Call& call);
  Reply CompleteAttempt(Attempt& attempt, const nlohmann::json& body);
  // What a completed attempt leads to, or the refusal of it.
  std::optional<Reply> Decide(Attempt& attempt, const std::string& owner, const nlohmann::json& body);
  Reply ConfirmAttempt(Attempt& attempt, const nlohmann::json& body);
  Reply ConfirmLink(Attempt& attempt, const std::string& choice, const nlohmann::json& body);
  Reply RefreshSession(const Call& call);
  Reply ResolveRotation(const Call& call);
  Reply RevokeSession(const Call& call);
  Reply Logout(const Call& call);
  Reply LogoutAll(const Call& call);
  Reply IssueRecovery(const Call& call);
  Reply Unlink(const Call& call);
  Reply Withdraw(const Call& call);
  Reply Relay(const std::string& operation, const HttpsRequest& request);
  // The relay's operations past its checks: a guest's session, an attempt's status or redemption, and
  // the entry into the game or its chat.
  Reply RelayGuest(const nlohmann::json& body, const std::string& game_player);
  Reply RelayAttempt(const std::string& op, const nlohmann::json& body);
  Reply RelayEnter(const std::string& op, const nlohmann::json& body);
  Reply SessionReply(const Session& session, bool with_tokens, const std::string& current_id);
  Session& NewSession(const std::string& user_id, const std::string& device);
  Session* Bearer(const HttpsRequest& request);
  Session* ByAccess(const std::string& token);
  Attempt* Proven(const std::string& id, const std::string& proof, Reply& failure);
  std::optional<std::string> VerifyIdToken(const std::string& provider, const std::string& token,
                                           const std::string& nonce) const;
  Account& NewAccount(bool guest);
  void AddSampleLocked();
  // The account that owns the identity, withdrawn ones included; nullptr when none.
  Account* OwnerOf(const std::string& provider, const std::string& subject);
  bool ClearingWithdrawal(const Account& account) const;
  // The other game that would have no provider left if the account had only `remaining`.
  std::optional<std::string> StrandedGame(const Account& account,
                                          const std::map<std::string, std::string>& remaining) const;
  void Link(Account& account, const std::string& provider, const std::string& subject);
  int64_t Now() const;
  void DropSession(const std::string& id);
  void DropSessionsOf(const std::string& user_id);

  Config config_;
  mutable std::mutex mutex_;
  std::string provider_key_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, Session> sessions_;
  std::vector<Rotation> rotations_;
  std::set<std::string> spent_refresh_hashes_;
  std::map<std::string, Attempt> attempts_;
  std::map<std::string, std::string> naver_codes_;  // code -> subject
  std::map<std::string, std::string> game_tokens_;  // game session token -> player_ref
  int next_id_ = 1;

  std::map<std::string, std::pair<int, std::string>> faults_;
  std::vector<std::string> calls_;
  std::map<std::string, HttpsRequest> last_;
  std::string hold_key_;
  bool held_ = false;
  bool released_ = false;
  std::condition_variable hold_cv_;
};

}  // namespace tmb::loopback
