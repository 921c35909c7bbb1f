/*
 * Plays an account server and a game's relay in memory, with hooks for a test to hold, fail and
 * count requests. Handle logs a request, applies the hold or failure set for it, then passes it to
 * Account_ or Relay. A login crosses both: an attempt is created, completed with a provider's
 * proof and confirmed on the account side, then redeemed at the relay for a session. Handle keeps
 * mutex_ while a handler runs, so handlers use pointers into the maps freely, take no lock
 * themselves and must not call the public methods that do.
 */
#include "tools/account_service/account_service.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/base/base64.h"
#include "engine/base/escape.h"
#include "engine/base/hash.h"

namespace tmb::loopback {

using json = nlohmann::json;

namespace {

std::string B64(const unsigned char* data, size_t size) {
  return base::Base64Encode(std::span<const uint8_t>(data, size), base::Base64Form::kUrlUnpadded);
}
std::string B64(const std::string& s) {
  return base::Base64Encode(s, base::Base64Form::kUrlUnpadded);
}

// Undecodable text gives an empty string, which then fails to parse as JSON, so callers need no
// separate error path.
std::string UnB64(const std::string& s) {
  auto bytes = base::Base64Decode(s, base::Base64Form::kUrlUnpadded);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// SHA-256 gives 32 bytes, so a hash in this form has 43 characters like a secret does. That is why
// a challenge, the hash of a proof, can be checked with Secret too.
std::string Hash(const std::string& value) {
  auto d = base::Sha256(value);
  return B64(d.data(), d.size());
}

// 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters without padding.
// Secret relies on this length.
std::string Random43() {
  unsigned char b[32];
  RAND_bytes(b, sizeof b);
  return B64(b, sizeof b);
}

// Checks the form only: 43 characters of the URL-form base64 alphabet. Whether the value is the
// right one is for Same to tell.
bool Secret(const std::string& v) {
  return v.size() == 43 && std::all_of(v.begin(), v.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
         });
}

// Compares the contents in constant time. The sizes must be compared first, because CRYPTO_memcmp
// reads the same number of bytes from both sides.
bool Same(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Error(const std::string& word) {
  return json{{"error", word}}.dump();
}

// A missing key and a value that is not a string both read as empty, so a number sent where text
// is expected is treated as not sent, and never throws.
std::string Field(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Escape(const std::string& text) {
  return base::PercentEncode(text);
}

}  // namespace

std::string AccountService::NewSecret() {
  return Random43();
}

// Calls the Locked form without the lock, since no other thread can have the object yet. The
// provider key is made anew here, so an ID token made by one service does not verify at another.
AccountService::AccountService(Config config) : config_(std::move(config)) {
  provider_key_ = Random43();
  if (config_.sample) AddSampleLocked();
}

void AccountService::AddSample() {
  std::lock_guard lock(mutex_);
  AddSampleLocked();
}

// The caller holds mutex_, or is the constructor. Accounts are assigned whole under fixed ids, so
// a second call puts them back as they were, while the first account gains three more sessions.
void AccountService::AddSampleLocked() {
  auto add = [this](const std::string& user, const std::string& player) -> Account& {
    Account a;
    a.userId = user;
    a.playerRef = player;
    a.games = {config_.app};
    return accounts_[user] = a;
  };
  Account& two = add(Sample::kTwoProviders, "p-two-000001");
  two.identities = {{"google", Sample::kTwoGoogle}, {"kakao", Sample::kTwoKakao}};
  two.linkedBy = {{"google", config_.app}, {"kakao", config_.app}};
  two.games.insert(Sample::kOtherGame);
  for (const char* device : {"Galaxy S23", "Galaxy Tab S9", "Pixel 8"}) NewSession(two.userId, device);
  Account& recovery = add(Sample::kRecovery, "p-recovery-2");
  recovery.recoveryHash = Hash(Sample::kRecoveryCode);
  Account& gone = add(Sample::kWithdrawn, "p-gone-00003");
  gone.identities = {{"google", Sample::kWithdrawnGoogle}};
  gone.linkedBy = {{"google", config_.app}};
  gone.games.clear();
  // Withdrawn as of now, so for the length of deletionSeconds a login with this account's Google
  // identity is answered with deletion_pending.
  gone.withdrawnAt = Now();
}

// Withdrawn accounts are found as well; the caller decides whether such an owner still counts.
AccountService::Account* AccountService::OwnerOf(const std::string& provider, const std::string& subject) {
  for (auto& [id, a] : accounts_) {
    auto it = a.identities.find(provider);
    if (it != a.identities.end() && it->second == subject) return &a;
  }
  return nullptr;
}

// The end of the period is exclusive. Withdrawn at 1000 with deletionSeconds 600, the account is
// still clearing at 1599 and no longer at 1600.
bool AccountService::ClearingWithdrawal(const Account& account) const {
  return account.withdrawnAt && Now() < *account.withdrawnAt + config_.deletionSeconds;
}

// Names a game the account could enter with its present identities but not with `remaining`. If
// another game takes only Google, going from Google and Kakao to Kakao alone strands it, and going
// to Google alone does not. A game that had no usable identity to begin with loses nothing and is
// not reported.
std::optional<std::string> AccountService::StrandedGame(
    const Account& account, const std::map<std::string, std::string>& remaining) const {
  for (const std::string& game : account.games) {
    auto takes = config_.otherGames.find(game);
    // This game itself is never a reason to refuse, nor is one whose accepted providers are not
    // configured.
    if (game == config_.app || takes == config_.otherGames.end()) continue;
    bool had = false, has = false;
    for (const auto& [provider, subject] : account.identities) had = had || takes->second.count(provider);
    for (const auto& [provider, subject] : remaining) has = has || takes->second.count(provider);
    if (had && !has) return game;
  }
  return std::nullopt;
}

// An account holds one subject per provider, so linking writes over an earlier one of the same
// provider. linkedBy is set along with it because withdrawing from the game uses it to pick the
// identities to remove.
void AccountService::Link(Account& account, const std::string& provider, const std::string& subject) {
  account.identities[provider] = subject;
  account.linkedBy[provider] = config_.app;
  account.games.insert(config_.app);
}

// The configured clock comes first, so a test can move time past an expiry without waiting.
int64_t AccountService::Now() const {
  if (config_.now) return config_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A JWT in its usual three parts, signed over the encoded header and body joined by a dot. The
// nonce must be the one the attempt was given, or VerifyIdToken refuses the token.
std::string AccountService::MakeIdToken(const std::string& provider, const std::string& subject,
                                        const std::string& nonce) const {
  std::string aud = provider == "google" ? config_.googleClient : config_.kakaoClient;
  std::string head = B64(json{{"alg", "HS256"}, {"typ", "JWT"}}.dump());
  std::string body = B64(json{{"iss", provider}, {"aud", aud}, {"sub", subject}, {"nonce", nonce}}.dump());
  std::string signing = head + "." + body;
  unsigned char mac[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), provider_key_.data(), static_cast<int>(provider_key_.size()),
       reinterpret_cast<const unsigned char*>(signing.data()), signing.size(), mac, &len);
  return signing + "." + B64(mac, len);
}

// Gives the subject, or nothing when the form, signature, issuer, audience or nonce does not
// match. The signature is checked before the claims are parsed, so only a body signed with this
// service's key is read.
std::optional<std::string> AccountService::VerifyIdToken(const std::string& provider,
                                                         const std::string& token,
                                                         const std::string& nonce) const {
  size_t a = token.find('.');
  // Without a first dot, a + 1 wraps round to 0 and this search finds nothing either, so the check
  // below covers both cases.
  size_t b = token.find('.', a + 1);
  if (a == std::string::npos || b == std::string::npos) return std::nullopt;
  std::string signing = token.substr(0, b);
  unsigned char mac[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), provider_key_.data(), static_cast<int>(provider_key_.size()),
       reinterpret_cast<const unsigned char*>(signing.data()), signing.size(), mac, &len);
  // The computed MAC is encoded and compared as text, so the token's own signature never needs
  // decoding.
  if (!Same(B64(mac, len), token.substr(b + 1))) return std::nullopt;
  json claims = json::parse(UnB64(token.substr(a + 1, b - a - 1)), nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  std::string aud = provider == "google" ? config_.googleClient : config_.kakaoClient;
  if (Field(claims, "iss") != provider || Field(claims, "aud") != aud || !Same(Field(claims, "nonce"), nonce))
    return std::nullopt;
  return Field(claims, "sub");
}

// Stands in for the user's consent at the provider: the code is remembered with its subject until
// CompleteAttempt takes it, which it can do once.
std::string AccountService::MakeNaverCode(const std::string& subject) {
  std::lock_guard lock(mutex_);
  std::string code = "nv-" + Random43();
  naver_codes_[code] = subject;
  return code;
}

// The state carries the attempt's nonce and must come back with the code. It needs no escaping,
// being made of letters, digits, '-' and '_', while the redirect address has characters that do.
std::string AccountService::NaverAuthorizationUrl(const std::string& state) const {
  return "https://nid.naver.com/oauth2.0/authorize?client_id=" + config_.naverClient +
         "&redirect_uri=" + Escape(config_.naverRedirect) + "&response_type=code&state=" + state;
}

// Makes a player known to the game but without an account. Sending the token to the relay's guest
// operation gives a newly made guest account this player.
std::pair<std::string, std::string> AccountService::CreateGamePlayer() {
  std::lock_guard lock(mutex_);
  std::string player = "p" + std::to_string(next_id_++);
  std::string token = Random43();
  game_tokens_[token] = player;
  return {player, token};
}

// Keys are a side and a path, such as "account:me" or "relay:enter". The answer is used for one
// request, and setting another for the same key before then replaces it.
void AccountService::FailNext(const std::string& key, int status, const std::string& body) {
  std::lock_guard lock(mutex_);
  faults_[key] = {status, body};
}

// Holds the next request with this key. Call it before the request is sent, then WaitHeld to know
// the request has arrived, then Release; both flags are reset here so an earlier hold does not
// count for this one.
void AccountService::Hold(const std::string& key) {
  std::lock_guard lock(mutex_);
  hold_key_ = key;
  held_ = false;
  released_ = false;
}

void AccountService::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  hold_cv_.notify_all();
}

void AccountService::WaitHeld() {
  std::unique_lock lock(mutex_);
  // A test that waits for a request the client never sends fails here instead of hanging.
  if (!hold_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return held_; }))
    throw std::runtime_error("no held request arrived within 60 s");
}

std::vector<std::string> AccountService::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int AccountService::Count(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), key));
}

// Returns a copy, which stays valid when later requests or ClearCalls change the log.
std::optional<HttpsRequest> AccountService::Last(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = last_.find(key);
  if (it == last_.end()) return std::nullopt;
  return it->second;
}

void AccountService::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  last_.clear();
}

// Each later step asks for one particular state, so this one word stops completing, confirming and
// redeeming, and cancelling refuses it by name. An unknown id is ignored.
void AccountService::ExpireAttempt(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (auto it = attempts_.find(id); it != attempts_.end()) it->second.state = "expired";
}

// Withdrawing keeps the record in accounts_, so being found is not enough to exist.
bool AccountService::AccountExists(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(user_id);
  return it != accounts_.end() && !it->second.withdrawnAt;
}

bool AccountService::Withdrawn(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(user_id);
  return it != accounts_.end() && it->second.withdrawnAt.has_value();
}

std::string AccountService::AccountOfSubject(const std::string& provider, const std::string& subject) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, a] : accounts_) {
    auto it = a.identities.find(provider);
    if (it != a.identities.end() && it->second == subject) return id;
  }
  return {};
}

std::vector<std::string> AccountService::ProvidersOf(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  if (auto it = accounts_.find(user_id); it != accounts_.end())
    for (const auto& [p, s] : it->second.identities) out.push_back(p);
  return out;
}

// Counts expired sessions too: expiry only stops a token from being accepted, it does not remove
// the session.
size_t AccountService::SessionCount(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  return std::count_if(sessions_.begin(), sessions_.end(),
                       [&](const auto& s) { return s.second.userId == user_id; });
}

HttpsResponse AccountService::Handle(const HttpsRequest& request) {
  std::string path = request.Path();
  std::string key;
  bool relay = false;
  if (path.rfind("/account/v1/", 0) == 0) {
    // The prefix is 12 characters long, so "/account/v1/me" becomes "account:me". The relay's
    // prefix below is 13, and the two names keep equal paths on both sides apart in the log.
    key = "account:" + path.substr(12);
  } else if (path.rfind("/cbt/account/", 0) == 0) {
    key = "relay:" + path.substr(13);
    relay = true;
  } else {
    return {404, Error("not_found"), "application/json", {}};
  }
  std::unique_lock lock(mutex_);
  // Logged before any hold, failure or refusal, so Count includes requests that were turned down
  // later. Paths under neither prefix have already returned and are not logged.
  calls_.push_back(key);
  last_[key] = request;
  if (hold_key_ == key) {
    // Cleared at once, so that only this request is held and a second one with the same key
    // passes. The wait below gives up the lock, which lets other requests and Release run
    // meanwhile.
    hold_key_.clear();
    held_ = true;
    hold_cv_.notify_all();
    // Bounded, so a test that forgets to release cannot keep the server's thread for good.
    hold_cv_.wait_for(lock, std::chrono::seconds(120), [this] { return released_; });
  }
  // Looked up after the hold, so a failure set while the request waits still applies to it. It
  // replaces the handler altogether: the request changes no account or session.
  if (auto it = faults_.find(key); it != faults_.end()) {
    auto [status, body] = it->second;
    faults_.erase(it);
    return {status, body, "application/json", {}};
  }
  Reply reply = relay ? Relay(key.substr(6), request) : Account_(key.substr(8), request);
  return {reply.status, reply.body, "application/json", {}};
}

// One counter serves accounts, players, sessions and attempts, so no number is used twice. With
// the counter at 5 this makes user "u5" and player "p6", and the next session is "s7".
AccountService::Account& AccountService::NewAccount(bool guest) {
  Account a;
  a.userId = "u" + std::to_string(next_id_++);
  a.playerRef = "p" + std::to_string(next_id_++);
  a.guest = guest;
  a.games = {config_.app};
  return accounts_[a.userId] = a;
}

// The returned reference is to the stored session, so callers must be done with it before they
// drop that session.
AccountService::Session& AccountService::NewSession(const std::string& user_id, const std::string& device) {
  Session s;
  s.id = "s" + std::to_string(next_id_++);
  s.userId = user_id;
  s.device = device;
  s.access = Random43();
  s.refresh = Random43();
  s.expiresAt = Now() + config_.sessionSeconds;
  return sessions_[s.id] = s;
}

void AccountService::DropSession(const std::string& id) {
  sessions_.erase(id);
}

void AccountService::DropSessionsOf(const std::string& user_id) {
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = it->second.userId == user_id ? sessions_.erase(it) : std::next(it);
}

// Null for an unknown token and an expired one alike. A session expiring at 100 is refused once
// the clock reads 100.
AccountService::Session* AccountService::ByAccess(const std::string& token) {
  for (auto& [id, s] : sessions_)
    if (Same(s.access, token) && s.expiresAt > Now()) return &s;
  return nullptr;
}

// Null both when no header was sent and when the token is not accepted; Account_ looks at the
// header again to tell these apart.
AccountService::Session* AccountService::Bearer(const HttpsRequest& request) {
  std::string auth = request.Header("authorization");
  if (auth.rfind("Bearer ", 0) != 0) return nullptr;
  return ByAccess(auth.substr(7));
}

// Describes the account behind the session, with a device entry for each of its sessions. The
// tokens are included only on request, so that reading the profile does not repeat them, and
// `current_id` marks the asking device.
AccountService::Reply AccountService::SessionReply(const Session& session, bool with_tokens,
                                                   const std::string& current_id) {
  const Account& a = accounts_.at(session.userId);
  json providers = json::array();
  for (const auto& [p, s] : a.identities) providers.push_back(p);
  json devices = json::array();
  for (const auto& [id, s] : sessions_) {
    if (s.userId != a.userId) continue;
    devices.push_back({{"session_id", s.id},
                       {"device_code", s.id.substr(0, 6)},
                       {"device", s.device},
                       {"expires_at", std::to_string(s.expiresAt)},
                       {"current", s.id == current_id}});
  }
  json j{{"status", "active"},     {"user_id", a.userId},         {"player_ref", a.playerRef},
         {"guest", a.guest},       {"recent_auth", a.recentAuth}, {"recovery", !a.recoveryHash.empty()},
         {"providers", providers}, {"devices", devices},          {"expires_at", session.expiresAt}};
  if (with_tokens) {
    j["session_token"] = session.access;
    j["refresh_token"] = session.refresh;
  }
  return {200, j.dump()};
}

// Finds an attempt and checks that the caller began it: the challenge given at creation must be
// the hash of the proof shown now. `failure` is set exactly when the result is null.
AccountService::Attempt* AccountService::Proven(const std::string& id, const std::string& proof,
                                                Reply& failure) {
  auto it = attempts_.find(id);
  if (it == attempts_.end()) {
    failure = {404, Error("not_found")};
    return nullptr;
  }
  if (!Secret(proof) || !Same(Hash(proof), it->second.challenge)) {
    failure = {403, Error("proof_mismatch")};
    return nullptr;
  }
  return &it->second;
}

AccountService::Reply AccountService::Account_(const std::string& path, const HttpsRequest& request) {
  // The app and environment are checked before the body and the session, so a client set up for
  // another game is told so first.
  if (request.Header("x-vyx-app") != config_.app ||
      request.Header("x-vyx-environment") != config_.environment)
    return {403, Error("invalid_client")};
  json body = json::object();
  if (request.method == "POST") {
    body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) return {400, Error("invalid_request")};
  }
  // A request that carries a bad authorization is refused even where none is needed. Treating it
  // as unsigned would let an expired session start a login as if nobody were signed in.
  Session* bearer = Bearer(request);
  bool has_auth = !request.Header("authorization").empty();
  if (has_auth && !bearer) return {401, Error("authentication_required")};
  const Call call{path, body, bearer};
  // The steps of an attempt go round the table, because whether they must be signed depends on how
  // the attempt began. The slash matters: plain "attempts" creates one and is in the table.
  if (path.rfind("attempts/", 0) == 0) return AttemptStep(call);
  // Whether a request must be signed; a path the table lacks is refused as unsigned first.
  struct Route {
    const char* path;
    bool signedOnly;
    Reply (AccountService::*handle)(const Call&);
  };
  static const Route kRoutes[] = {
      {"options", false, &AccountService::Options},
      {"me", true, &AccountService::Me},
      {"attempts", false, &AccountService::NewAttempt},
      {"sessions/refresh", false, &AccountService::RefreshSession},
      {"sessions/resolve", false, &AccountService::ResolveRotation},
      {"sessions/revoke", true, &AccountService::RevokeSession},
      {"sessions/logout", true, &AccountService::Logout},
      {"sessions/logout-all", true, &AccountService::LogoutAll},
      {"recovery/issue", true, &AccountService::IssueRecovery},
      {"identities/unlink", true, &AccountService::Unlink},
      {"withdraw/game", true, &AccountService::Withdraw},
      {"withdraw/all", true, &AccountService::Withdraw},
  };
  for (const Route& route : kRoutes) {
    if (path != route.path) continue;
    // The handlers marked true use call.bearer without testing it, so this flag must stay set for
    // them.
    if (route.signedOnly && !bearer) return {401, Error("authentication_required")};
    return (this->*route.handle)(call);
  }
  if (!bearer) return {401, Error("authentication_required")};
  return {404, Error("not_found")};
}

AccountService::Reply AccountService::Options(const Call&) {
  json o{{"google", !config_.googleClient.empty()},
         {"kakao", !config_.kakaoClient.empty()},
         {"naver", !config_.naverClient.empty()},
         {"allow_link", config_.allowLink},
         {"allow_signup", config_.allowSignup}};
  return {200, json{{"status", "ok"}, {"options", o}}.dump()};
}

AccountService::Reply AccountService::Me(const Call& call) {
  return SessionReply(*call.bearer, false, call.bearer->id);
}

// Opens an attempt in one of two kinds. Linking and reauthentication act on the signed-in account
// and need a session; login and recovery look for an account and refuse one.
AccountService::Reply AccountService::NewAttempt(const Call& call) {
  const json& body = call.body;
  std::string purpose = Field(body, "purpose"), provider = Field(body, "provider");
  static const std::set<std::string> kPurposes{"login", "link", "reauth", "recover"};
  static const std::set<std::string> kProviders{"google", "kakao", "naver"};
  if (!kPurposes.count(purpose) || !kProviders.count(provider) || !Secret(Field(body, "challenge")))
    return {400, Error("invalid_request")};
  bool needs = purpose == "link" || purpose == "reauth";
  if (needs && !call.bearer) return {401, Error("authentication_required")};
  if (!needs && call.bearer) return {409, Error("account_conflict")};
  Attempt a;
  a.id = "a" + std::to_string(next_id_++);
  a.purpose = purpose;
  a.provider = provider;
  // Only the hash of the client's proof is kept. The later steps show the proof itself, so knowing
  // the attempt's id is not enough to continue it.
  a.challenge = Field(body, "challenge");
  a.device = Field(body, "device");
  a.nonce = Random43();
  // Empty for login and recovery. AttemptStep uses this to keep an attempt on the side, signed or
  // unsigned, where it began.
  a.signedUser = call.bearer ? call.bearer->userId : "";
  attempts_[a.id] = a;
  json j{{"status", "created"}, {"attempt_id", a.id}, {"nonce", a.nonce}};
  if (provider == "naver") j["authorization_url"] = NaverAuthorizationUrl(a.nonce);
  return {200, j.dump()};
}

AccountService::Reply AccountService::AttemptStep(const Call& call) {
  // A placeholder: Proven fills it in whenever it returns null, so the 500 is not sent.
  Reply failure{500, ""};
  Attempt* a = Proven(Field(call.body, "attempt_id"), Field(call.body, "proof"), failure);
  if (!a) return failure;
  // An attempt is bound to who began it: signed attempts stay signed by the same user.
  if (!a->signedUser.empty() && (!call.bearer || call.bearer->userId != a->signedUser))
    return {401, Error("authentication_required")};
  if (a->signedUser.empty() && call.bearer) return {409, Error("account_conflict")};
  if (call.path == "attempts/cancel") {
    // These three states are final. A completed or ready attempt can still be cancelled, which
    // also stops its code from being redeemed.
    if (a->state == "consumed" || a->state == "cancelled" || a->state == "expired")
      return {410, Error("expired_or_used")};
    a->state = "cancelled";
    return {200, json{{"status", "cancelled"}}.dump()};
  }
  if (call.path == "attempts/complete") return CompleteAttempt(*a, call.body);
  if (call.path == "attempts/confirm") return ConfirmAttempt(*a, call.body);
  return {404, Error("not_found")};
}

// Turns the provider's proof into a subject, finds whose it is and decides what the attempt may
// do. Nothing on an account changes yet; that waits for the confirmation.
AccountService::Reply AccountService::CompleteAttempt(Attempt& a, const json& body) {
  if (a.state != "created") return {410, Error("expired_or_used")};
  if (Field(body, "provider") != a.provider) return {400, Error("invalid_request")};
  std::string subject;
  if (a.provider == "naver") {
    std::string code = Field(body, "authorization_code");
    auto it = naver_codes_.find(code);
    if (it == naver_codes_.end() || !Same(Field(body, "state"), a.nonce))
      return {403, Error("invalid_grant")};
    subject = it->second;
    // The code is spent before the decision below, so a client refused there can try the attempt
    // again but needs a new code. A wrong state returns earlier and leaves the code usable.
    naver_codes_.erase(it);
  } else {
    auto sub = VerifyIdToken(a.provider, Field(body, "id_token"), a.nonce);
    if (!sub) return {403, Error("invalid_token")};
    subject = *sub;
  }
  std::string owner;
  if (Account* found = OwnerOf(a.provider, subject)) {
    // A withdrawn account's identities are its own until its records are cleared.
    if (ClearingWithdrawal(*found)) return {409, Error("deletion_pending")};
    // Past the deletion period a withdrawn owner counts as none, and its identity can be picked
    // like a free one.
    if (!found->withdrawnAt) owner = found->userId;
  }
  a.subject = subject;
  // The state changes only after this passes, so a refused attempt stays "created".
  if (std::optional<Reply> refused = Decide(a, owner, body)) return *refused;
  a.state = "completed";
  json j{{"status", a.decision}, {"attempt_id", a.id}};
  if (!a.targetUser.empty()) j["player_ref"] = accounts_.at(a.targetUser).playerRef;
  return {200, j.dump()};
}

// Sets the decision and the target account from the purpose, or returns the refusal. `owner` is
// empty when no current account holds the identity: a login then becomes "choice", with no target
// until a new account is confirmed, where a known identity becomes "return".
std::optional<AccountService::Reply> AccountService::Decide(Attempt& a, const std::string& owner,
                                                            const json& body) {
  if (a.purpose == "login") {
    a.decision = owner.empty() ? "choice" : "return";
    a.targetUser = owner;
  } else if (a.purpose == "link") {
    if (!owner.empty()) return Reply{409, Error("account_conflict")};
    a.decision = "link";
    a.targetUser = a.signedUser;
  } else if (a.purpose == "reauth") {
    // Also covers an identity nobody holds, since the signed user is never empty for this purpose.
    if (owner != a.signedUser) return Reply{403, Error("identity_mismatch")};
    a.decision = "reauth";
    a.targetUser = owner;
  } else {
    // The code is only checked here; ConfirmAttempt spends it. Abandoning the attempt at this
    // point leaves the code good.
    std::string code = Field(body, "code");
    std::string found;
    for (const auto& [id, acc] : accounts_)
      if (!acc.withdrawnAt && !acc.recoveryHash.empty() && Secret(code) && Same(acc.recoveryHash, Hash(code)))
        found = id;
    if (found.empty()) return Reply{403, Error("invalid_recovery")};
    // The identity picked must be free, or already the recovered account's own.
    if (!owner.empty() && owner != found) return Reply{409, Error("account_conflict")};
    a.decision = "recover";
    a.targetUser = found;
  }
  return std::nullopt;
}

// Carries out what Decide settled. Reauthentication and linking end here, as the user already has
// a session; the others become "ready" and give a code that the relay exchanges for a session.
AccountService::Reply AccountService::ConfirmAttempt(Attempt& a, const json& body) {
  if (a.state != "completed") return {410, Error("expired_or_used")};
  std::string choice = Field(body, "choice");
  if (a.decision == "reauth") {
    accounts_.at(a.signedUser).recentAuth = true;
    // A consumed reauthentication keeps its record, and its id is what ConfirmLink accepts as the
    // confirmation for replacing a provider.
    a.state = "consumed";
    return {200, json{{"status", "verified"}}.dump()};
  }
  if (a.decision == "link") return ConfirmLink(a, choice, body);
  if (a.decision == "return" || a.decision == "recover") {
    if (choice != a.decision) return {400, Error("invalid_choice")};
    if (a.decision == "recover") {
      Account& acc = accounts_.at(a.targetUser);
      // Checked a second time because the code may have been spent or replaced since the attempt
      // was completed.
      if (acc.recoveryHash.empty() || !Same(acc.recoveryHash, Hash(Field(body, "code"))))
        return {403, Error("invalid_recovery")};
      // The picked identity takes the place of that provider's, the code is spent and every
      // other device of the account is signed out.
      Link(acc, a.provider, a.subject);
      acc.recoveryHash.clear();
      DropSessionsOf(acc.userId);
    }
  } else if (a.decision == "choice") {
    if (choice != "new") return {400, Error("invalid_choice")};
    if (!config_.allowSignup) return {403, Error("signup_closed")};
    Account& acc = NewAccount(false);
    Link(acc, a.provider, a.subject);
    a.targetUser = acc.userId;
  }
  a.state = "ready";
  a.redeemCode = Random43();
  return {200, json{{"status", "ready"}, {"code", a.redeemCode}}.dump()};
}

// Adds the attempt's identity to the signed account, or puts it in the place of another one.
AccountService::Reply AccountService::ConfirmLink(Attempt& a, const std::string& choice, const json& body) {
  Account& acc = accounts_.at(a.signedUser);
  if (choice == "link") {
    Link(acc, a.provider, a.subject);
  } else if (choice.rfind("replace_", 0) == 0) {
    // The prefix has 8 characters, so "replace_google" names "google" as the identity to give up.
    std::string previous = choice.substr(8);
    auto v = attempts_.find(Field(body, "confirmation"));
    // The confirmation must be a finished reauthentication by this same user, with the very
    // provider being given up, which the account must still hold.
    if (v == attempts_.end() || v->second.purpose != "reauth" || v->second.state != "consumed" ||
        v->second.signedUser != acc.userId || v->second.provider != previous ||
        !acc.identities.count(previous))
      return {403, Error("reauth_required")};
    // The outcome is worked out on a copy, so a refusal leaves the account untouched.
    std::map<std::string, std::string> remaining = acc.identities;
    remaining.erase(previous);
    remaining[a.provider] = a.subject;
    if (StrandedGame(acc, remaining)) return {409, Error("last_login_method")};
    // The old identity goes before the new one is linked. When both are of one provider, the other
    // order would delete the identity just added.
    acc.identities.erase(previous);
    acc.linkedBy.erase(previous);
    Link(acc, a.provider, a.subject);
  } else {
    return {400, Error("invalid_choice")};
  }
  // With an identity the account is a member's. RelayGuest looks at guest accounts only, so the
  // old guest proof no longer opens it.
  acc.guest = false;
  a.state = "consumed";
  return {200, json{{"status", "verified"}}.dump()};
}

// Gives the session new tokens in place, keeping its id. The challenge is kept with the rotation,
// so that a client which never got this reply can ask ResolveRotation for the new refresh token.
AccountService::Reply AccountService::RefreshSession(const Call& call) {
  std::string refresh = Field(call.body, "refresh_token");
  if (!Secret(Field(call.body, "challenge"))) return {400, Error("invalid_request")};
  for (auto& [id, s] : sessions_) {
    if (!Same(s.refresh, refresh)) continue;
    spent_refresh_hashes_.insert(Hash(refresh));
    s.access = Random43();
    s.refresh = Random43();
    s.expiresAt = Now() + config_.sessionSeconds;
    // `refresh` is the request's own copy, so it still holds the old token after the session's was
    // replaced.
    rotations_.push_back({Hash(refresh), Field(call.body, "challenge"), s.refresh, s.id});
    return SessionReply(s, true, s.id);
  }
  // A spent refresh token presented again means it leaked: end that session.
  if (spent_refresh_hashes_.count(Hash(refresh))) {
    // Each rotation remembers its session, so a token spent several refreshes ago still leads to
    // the session to end. The answer is the same 401 as for an unknown token.
    for (const auto& r : rotations_)
      if (r.oldRefreshHash == Hash(refresh)) DropSession(r.sessionId);
  }
  return {401, Error("authentication_required")};
}

// Here `challenge` is the hash of the old refresh token, and `proof` is what hashes to the
// challenge sent with that refresh. Both must match one rotation.
AccountService::Reply AccountService::ResolveRotation(const Call& call) {
  std::string proof = Field(call.body, "proof"), challenge = Field(call.body, "challenge");
  for (auto it = rotations_.rbegin(); it != rotations_.rend(); ++it) {
    if (Same(it->oldRefreshHash, challenge) && Secret(proof) && Same(it->challenge, Hash(proof))) {
      auto s = sessions_.find(it->sessionId);
      // The new token is given only while it is still the session's. After a further refresh, or
      // once the session is gone, the answer is not_found.
      if (s == sessions_.end() || !Same(s->second.refresh, it->newRefresh)) break;
      return {200, json{{"status", "rotated"}, {"refresh_token", it->newRefresh}}.dump()};
    }
  }
  return {404, Error("not_found")};
}

AccountService::Reply AccountService::RevokeSession(const Call& call) {
  auto it = sessions_.find(Field(call.body, "session_id"));
  // Another user's session is answered like an unknown one, so the reply does not tell that the id
  // exists.
  if (it == sessions_.end() || it->second.userId != call.bearer->userId) return {404, Error("not_found")};
  sessions_.erase(it);
  return {200, json{{"status", "revoked"}}.dump()};
}

AccountService::Reply AccountService::Logout(const Call& call) {
  DropSession(call.bearer->id);
  return {200, json{{"status", "logged_out"}}.dump()};
}

AccountService::Reply AccountService::LogoutAll(const Call& call) {
  DropSessionsOf(call.bearer->userId);
  return {200, json{{"status", "logged_out"}}.dump()};
}

// Only the hash is stored, so the code can be read from this reply alone. Issuing again replaces
// the hash, and the earlier code stops working.
AccountService::Reply AccountService::IssueRecovery(const Call& call) {
  std::string code = Random43();
  accounts_.at(call.bearer->userId).recoveryHash = Hash(code);
  return {200, json{{"status", "issued"}, {"code", code}}.dump()};
}

AccountService::Reply AccountService::Unlink(const Call& call) {
  Account& acc = accounts_.at(call.bearer->userId);
  std::string provider = Field(call.body, "provider");
  if (!acc.identities.count(provider)) return {404, Error("not_found")};
  // The last identity cannot be unlinked, as the account would be left without a provider to sign
  // in with. The check after it asks the same for the other games the account plays.
  if (acc.identities.size() == 1) return {409, Error("account_conflict")};
  std::map<std::string, std::string> remaining = acc.identities;
  remaining.erase(provider);
  if (StrandedGame(acc, remaining)) return {409, Error("last_login_method")};
  acc.identities.erase(provider);
  acc.linkedBy.erase(provider);
  return {200, json{{"status", "unlinked"}}.dump()};
}

// Leaves this game or all of them. The body must repeat the path, such as "withdraw/all", so a
// confirmation meant for one cannot carry out the other.
AccountService::Reply AccountService::Withdraw(const Call& call) {
  if (Field(call.body, "confirmation") != call.path) return {400, Error("confirmation_required")};
  Account& acc = accounts_.at(call.bearer->userId);
  if (call.path == "withdraw/game") {
    // The identities this game linked go with it: another game must keep one it takes.
    std::map<std::string, std::string> remaining;
    for (const auto& [provider, subject] : acc.identities)
      if (acc.linkedBy[provider] != config_.app) remaining[provider] = subject;
    // Take the sample account with two providers, both linked by this game: nothing would remain.
    // If its other game is configured to take Google, that game is stranded and the withdrawal is
    // refused.
    if (StrandedGame(acc, remaining)) return {409, Error("last_login_method")};
    acc.games.erase(config_.app);
    // With other games left, the account lives on with the identities they keep. When this was the
    // last game, the identities stay on the withdrawn record, which is how CompleteAttempt can
    // answer deletion_pending.
    if (!acc.games.empty()) {
      acc.identities = remaining;
      for (auto it = acc.linkedBy.begin(); it != acc.linkedBy.end();)
        it = remaining.count(it->first) ? std::next(it) : acc.linkedBy.erase(it);
    }
  } else {
    acc.games.clear();
  }
  DropSessionsOf(acc.userId);
  if (acc.games.empty()) acc.withdrawnAt = Now();
  return {200, json{{"status", "withdrawn"}}.dump()};
}

// The game's side of the service. It works out which game player is asking, if any, then runs the
// operation; session tokens of the account side travel in the body here, not in the header.
AccountService::Reply AccountService::Relay(const std::string& op, const HttpsRequest& request) {
  if (request.Header("x-tamblet-version").empty()) return {400, Error("version_required")};
  if (op == "options") {
    if (request.method != "GET") return {405, Error("method_not_allowed")};
    return {200, json{{"google", true}, {"app", config_.app}, {"environment", config_.environment}}.dump()};
  }
  if (request.method != "POST") return {405, Error("method_not_allowed")};
  json body = json::parse(request.body, nullptr, false);
  if (!body.is_object()) return {400, Error("invalid_request")};
  std::string auth = request.Header("authorization");
  std::string game_token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
  std::string game_player;
  const std::string front = request.Header("x-relay-key");
  if (!front.empty()) {
    // The game service's front checked the game session token itself and names its player.
    if (config_.relayKey.empty() || !Same(front, config_.relayKey)) return {403, Error("forbidden")};
    game_player = request.Header("x-game-player");
    // An authorization without a player name means the front did not accept the token, so the
    // request is not passed off as one by a newcomer.
    if (!auth.empty() && game_player.empty()) return {401, Error("authentication_required")};
  } else if (!auth.empty()) {
    auto it = game_tokens_.find(game_token);
    if (it == game_tokens_.end()) return {401, Error("authentication_required")};
    game_player = it->second;
  }
  if (op == "guest") return RelayGuest(body, game_player);
  if (op == "status" || op == "redeem") return RelayAttempt(op, body);
  if (op == "enter" || op == "chat") return RelayEnter(op, body);
  if (op == "logout") {
    if (game_player.empty()) return {401, Error("authentication_required")};
    // Behind the front the token may not be in this map; erasing it then does nothing and the
    // logout still succeeds.
    game_tokens_.erase(game_token);
    return {200, "{}"};
  }
  return {404, Error("unsupported_operation")};
}

// The proof is the guest's lasting key. Sending it again opens a new session on the same account,
// so a client that lost the first reply does not end up with two guests.
AccountService::Reply AccountService::RelayGuest(const json& body, const std::string& game_player) {
  std::string proof = Field(body, "proof");
  if (!Secret(proof)) return {400, Error("invalid_request")};
  std::string challenge = Hash(proof);
  for (auto& [id, acc] : accounts_) {
    if (acc.guest && !acc.withdrawnAt && Same(acc.guestChallenge, challenge)) {
      Session& s = NewSession(id, Field(body, "device"));
      return SessionReply(s, true, s.id);
    }
  }
  Account& acc = NewAccount(true);
  acc.guestChallenge = challenge;
  // Only a new account takes over the asking game player, which keeps what was played before it. A
  // guest found by its proof above keeps the player it has.
  if (!game_player.empty()) acc.playerRef = game_player;
  Session& s = NewSession(acc.userId, Field(body, "device"));
  return SessionReply(s, true, s.id);
}

AccountService::Reply AccountService::RelayAttempt(const std::string& op, const json& body) {
  Reply failure{500, ""};
  Attempt* a = Proven(Field(body, "attempt_id"), Field(body, "proof"), failure);
  if (!a) return failure;
  if (op == "status") {
    // A completed attempt reports its decision, for instance "choice" or "return", so that the
    // client knows what to confirm; in other states the state itself is the answer.
    std::string word = a->state == "completed" ? a->decision : a->state;
    return {200, json{{"status", word}}.dump()};
  }
  if (a->state != "ready") return {410, Error("expired_or_used")};
  if (!Same(Field(body, "code"), a->redeemCode)) return {403, Error("invalid_code")};
  // Consumed before the session is made, so a code works once. An attempt becomes ready only
  // through "return", "recover" or a new account, and each of those has a target user for the
  // lookup below.
  a->state = "consumed";
  Account& acc = accounts_.at(a->targetUser);
  acc.recentAuth = true;
  Session& s = NewSession(acc.userId, a->device);
  return SessionReply(s, true, s.id);
}

// Exchanges an account session for what the game needs: a chat token, or a game token that Relay
// later recognises as the account's player.
AccountService::Reply AccountService::RelayEnter(const std::string& op, const json& body) {
  Session* s = ByAccess(Field(body, "session_token"));
  if (!s) return {401, Error("authentication_required")};
  Account& acc = accounts_.at(s->userId);
  if (op == "chat") return {200, json{{"access_token", Random43()}}.dump()};
  // A guest account enters as the game player it stands for, as a member does.
  std::string token = Random43();
  game_tokens_[token] = acc.playerRef;
  return {200, json{{"status", "active"},
                    {"guest", acc.playerRef},
                    {"token", token},
                    {"expires_at", Now() + config_.sessionSeconds}}
                   .dump()};
}

}  // namespace tmb::loopback
