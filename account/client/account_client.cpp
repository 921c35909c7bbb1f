/*
 * Runs a player's account session against the account server and the game bridge, from guest start
 * and sign-in to withdrawal. Operations pass through Single, which admits one at a time and links
 * it to the caller's token and the client's lifetime. They send through Api, Game or BoundRequest,
 * and new tokens end in Accept, which checkpoints the refresh token before it changes the session
 * in memory. Between Begin and Confirm the sign-in attempt lives in pending_, while saved_ holds
 * the record needed to resume after a restart. Clear ends the session locally, and failures travel
 * as AccountException words.
 */
#include "account/client/account_client.h"

#include <algorithm>
#include <thread>

#include "engine/base/text.h"
#include "engine/log.h"

namespace tmb::vyx {

namespace {

// Being noreturn, it can close a function that returns a value, as in Api. Handlers compare the
// word through Code().
[[noreturn]] void Fail(const std::string& word) {
  throw AccountException(word);
}

// Counts UTF-16 units from the lead byte of each UTF-8 sequence: "é" (two bytes) is 1 unit, while
// a four-byte emoji is a surrogate pair and counts 2. A byte that starts no sequence counts as 1
// and advances by one, so the loop always ends.
size_t Utf16Length(const std::string& text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

// Wipes a request's secrets however the operation ends.
struct RequestGuard {
  // A reference, so the guard has to be declared after its request: locals die in reverse order,
  // and the record must still exist when it is wiped.
  RequestRecord& request;
  ~RequestGuard() { request.WipeSecrets(); }
};

using base::StartsWith;

}  // namespace

// Resetting pending_ is therefore enough to scrub an attempt, on whichever path it is dropped.
AccountClient::Flow::~Flow() {
  Wipe(Proof);
  if (Recovery) Recovery->Dispose();
  if (Candidate) Candidate->WipeSecrets();
}

// Names the vault slot for this origin, app, environment and device. Each field carries its
// length, so neighbouring fields cannot run together: "ab","c" gives "2/ab1/c" but "a","bc" gives
// "1/a2/bc". Changing the prefix, the order or the way of counting yields another digest, and
// sessions already saved would no longer be found.
std::string AccountClient::ScopeFor(const std::string& origin, const std::string& app,
                                    const std::string& environment, const std::string& device) {
  std::string normalised = Uri::Parse(origin).Authority() + "/";
  std::string text = "vyx-account/v1/";
  for (const std::string* field :
       std::initializer_list<const std::string*>{&normalised, &app, &environment, &device})
    text += std::to_string(Utf16Length(*field)) + "/" + *field;
  return secret::Sha256Hex(text);
}

AccountClient::AccountClient(const std::string& origin, const std::string& app,
                             const std::string& environment, const std::string& device,
                             std::shared_ptr<IAccountBridge> bridge, std::shared_ptr<IAccountVault> vault,
                             AccountClientOptions options) {
  Uri uri = Uri::Parse(origin);
  bool https = uri.scheme == "https";
  bool loopback_http = uri.scheme == "http" && uri.host == "127.0.0.1" && !uri.ipv6;
  if (uri.path != "/" || uri.has_userinfo || uri.query || uri.fragment || !(https || loopback_http))
    throw ArgumentError("Account requires HTTPS or local loopback.");
  device_ = device;
  if (!bridge) throw ArgumentMissingError("bridge");
  bridge_ = std::move(bridge);
  // Borrowed from bridge_, which keeps the object alive; null when the bridge offers no preview.
  preview_ = dynamic_cast<IAccountGamePreview*>(bridge_.get());
  http_ = options.transport ? options.transport : std::make_shared<CurlTransport>();
  clock_ = options.clock ? options.clock : SystemClock::Shared();
  base_ = uri.Authority() + "/account/v1/";
  app_ = app;
  environment_ = environment;
  // Has to be set before OpenSlot, which opens the vault by it.
  scope_ = ScopeFor(origin, app, environment, device);
  if (vault) OpenSlot(vault);  // on failure nothing else is open: members clean up themselves
}

AccountClient::~AccountClient() {
  Dispose();
}

void AccountClient::Dispose() {
  // The first call does the work; a later one returns at once, even if the first is still waiting.
  if (disposed_.exchange(true)) return;
  // Cancelled before the wait, so that a running operation can notice and end. The wait means this
  // must not be called from an operation's own thread, for example out of a change handler: the
  // busy flag would never be given back.
  lifetime_.Cancel();
  {
    std::unique_lock lock(busy_mutex_);
    idle_.wait(lock, [this] { return !busy_.load(); });
  }
  try {
    // The stored record is kept, so the next start can restore the session. Handlers are still
    // told that the profile is gone. Errors are swallowed because the destructor comes through
    // here.
    Clear(false);
  } catch (...) {
  }
  if (slot_) {
    try {
      slot_->Dispose();
    } catch (...) {
    }
    slot_.reset();
  }
  if (saved_) saved_->WipeSecrets();
}

ProfilePtr AccountClient::Profile() const {
  std::lock_guard lock(state_mutex_);
  return profile_;
}

// The readings below are taken from any thread (the screens read them while an operation runs);
// the operation's thread changes the attempt and the stored record only under the same lock.
bool AccountClient::HasPendingRestore() const {
  // Profile takes the state lock itself, so it is called before the lock is taken here.
  if (Profile()) return false;
  std::lock_guard lock(state_mutex_);
  return saved_.has_value();
}

bool AccountClient::NeedsRefresh() const {
  auto profile = Profile();
  if (!profile) return false;
  {
    std::lock_guard lock(state_mutex_);
    // A rotation proof left in the record means a refresh was started and its result never
    // accepted, so the access token is not relied on, whatever its expiry.
    if (saved_ && !saved_->rotation.empty()) return true;
  }
  // Renews a minute early: a token that expires at 1000 is due from 940 on.
  return profile->ExpiresAt() <= clock_->UnixSeconds() + 60;
}

std::optional<std::string> AccountClient::Decision() const {
  std::lock_guard lock(state_mutex_);
  return pending_ ? std::optional(pending_->Decision) : std::nullopt;
}
std::optional<std::string> AccountClient::PendingProvider() const {
  std::lock_guard lock(state_mutex_);
  return pending_ ? std::optional(pending_->Provider) : std::nullopt;
}
bool AccountClient::Confirming() const {
  std::lock_guard lock(state_mutex_);
  return pending_ && pending_->Confirming;
}
bool AccountClient::SwitchingGuest() const {
  std::lock_guard lock(state_mutex_);
  return pending_ && pending_->Switching;
}
std::optional<std::string> AccountClient::TargetReference() const {
  std::lock_guard lock(state_mutex_);
  return pending_ ? std::optional(pending_->Target) : std::nullopt;
}
std::optional<std::string> AccountClient::ReplacingProvider() const {
  std::lock_guard lock(state_mutex_);
  // Empty both without an attempt and for an attempt that replaces no provider.
  return pending_ ? pending_->Previous : std::nullopt;
}

// A bridge that implements IProviderSupport decides for every provider. Otherwise "naver" needs
// its own login interface, and other names are taken as supported.
bool AccountClient::Supports(const std::string& provider) const {
  if (auto* support = dynamic_cast<IProviderSupport*>(bridge_.get())) return support->Supports(provider);
  if (provider == "naver") return dynamic_cast<INaverLoginBridge*>(bridge_.get()) != nullptr;
  return true;
}

int AccountClient::SubscribeChanged(std::function<void(ProfilePtr)> handler) {
  std::lock_guard lock(changed_mutex_);
  int id = next_handler_++;
  changed_[id] = std::move(handler);
  return id;
}

void AccountClient::UnsubscribeChanged(int id) {
  std::lock_guard lock(changed_mutex_);
  changed_.erase(id);
}

void AccountClient::RaiseChanged(ProfilePtr profile) {
  std::vector<std::function<void(ProfilePtr)>> handlers;
  {
    std::lock_guard lock(changed_mutex_);
    // Copied so that the handlers run without the lock and may subscribe or unsubscribe
    // themselves. One removed meanwhile can still get this call.
    for (auto& [id, h] : changed_) handlers.push_back(h);
  }
  for (auto& h : handlers) h(profile);
}

void AccountClient::ReleaseBusy() {
  // The flag changes under the mutex Dispose waits with; otherwise Dispose could test it, miss the
  // notification and sleep on. Notifying before unlocking also keeps Dispose from going on while
  // idle_ is still in use.
  std::lock_guard lock(busy_mutex_);
  busy_ = false;
  idle_.notify_all();
}

// Runs an operation on its own thread if no other is running. Refusals come back as failed tasks,
// not as exceptions thrown at the caller, and a second operation is answered "busy", not queued.
template <class T>
Task<T> AccountClient::Single(std::function<T(const CancelToken&)> operation, CancelToken caller) {
  if (disposed_) return FailedTask<T>(std::make_exception_ptr(ObjectDisposedError("AccountClient")));
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true))
    return FailedTask<T>(std::make_exception_ptr(AccountException("busy")));
  try {
    return std::async(std::launch::async, [this, operation = std::move(operation), caller]() -> T {
      // Declared first, so it is destroyed last, after the linked source. It also runs before the
      // future becomes ready, so a caller that waited with get() can start the next operation
      // without meeting its own busy flag; BeginChangeAsync depends on this.
      struct Release {
        AccountClient* self;
        ~Release() { self->ReleaseBusy(); }
      } release{this};
      // Either side can stop the operation: the caller's token or disposal.
      CancelSource linked({lifetime_.Token(), caller});
      try {
        return operation(linked.Token());
      } catch (const AccountException& e) {
        engine::Log::Info("Account operation failed: " + e.Code());
        throw;
      }
    });
  } catch (...) {
    // No thread to run it: the operation never started, so nothing else will give the flag back,
    // and every later operation would answer busy and disposal would wait for good.
    ReleaseBusy();
    return FailedTask<T>(std::current_exception());
  }
}

// ---- Requests -------------------------------------------------------------------------------

AccountReply AccountClient::Decode(const std::string& body) {
  // A reply that gets past here has a status and no error word; callers test the status alone.
  auto reply = AccountReply::Parse(body);
  if (!reply) Fail("invalid_response");
  if (!reply->error.empty()) {
    reply->WipeSecrets();
    Fail(reply->error);
  }
  if (reply->status.empty()) Fail("invalid_response");
  return *reply;
}

AccountReply AccountClient::Api(const std::string& path, const std::optional<OrderedJson>& body,
                                const CancelToken& token, bool is_signed) {
  HttpRequest request;
  // The presence of a body picks the method, so "me" and "options" are sent as GET.
  request.method = body ? "POST" : "GET";
  request.url = base_ + path;
  request.timeout = std::chrono::milliseconds(12000);
  request.headers = {{"X-VYX-App", app_}, {"X-VYX-Environment", environment_}};
  if (is_signed) {
    if (access_.empty()) Fail("authentication_required");
    // Comes before the header is built, because Rotate replaces access_. Rotate sends its own
    // requests unsigned, so this does not recurse.
    if (NeedsRefresh()) Rotate(token);
    request.headers.emplace_back("Authorization", "Bearer " + access_);
  }
  if (body) {
    request.body = Dump(*body);
    request.headers.emplace_back("Content-Type", "application/json");
  }
  // Destroyed on every way out, including a throw from Send, so the bearer token and the body do
  // not linger in the request.
  struct Scrub {
    HttpRequest& r;
    ~Scrub() {
      if (r.body) Wipe(*r.body);
      for (auto& [name, value] : r.headers) Wipe(value);
    }
  } scrub{request};
  HttpResponse response = http_->Send(request, token);
  WipeOnExit body_guard(response.body);
  // A reply that arrives after cancellation is dropped before it can change the session.
  token.ThrowIfCancelled();
  engine::Log::Debug("Account request " + path + " -> " + std::to_string(response.status));
  if (response.status >= 200 && response.status <= 299) return Decode(response.body);
  // The status decides; the body only names the error. One that is no JSON (a proxy's page) names
  // none, and must not stop an unauthorised reply from ending the session.
  std::optional<AccountReply> reply;
  try {
    reply = AccountReply::Parse(response.body);
  } catch (const JsonError&) {
  }
  // A 401 on these paths means the session itself is refused, so the stored record goes too. On
  // other paths, such as "attempts/confirm", the session is left as it is.
  if (response.status == 401 && (path == "me" || StartsWith(path, "sessions/"))) Clear(true);
  std::string word = reply && !reply->error.empty() ? reply->error : "unavailable";
  if (reply) reply->WipeSecrets();
  Fail(word);
}

// Goes through the game bridge instead of http_, but the answer is held to the same rules by
// Decode.
AccountReply AccountClient::Game(const std::string& operation, const RequestRecord& request,
                                 const CancelToken& token) {
  std::string json = Dump(GamePayload::FromRequest(request).ToJson());
  WipeOnExit json_guard(json);
  std::string text = bridge_->GameRequest(operation, json, token);
  WipeOnExit text_guard(text);
  token.ThrowIfCancelled();
  return Decode(text);
}

// Sends the access token to the game and returns the raw text: unlike Game it does not look for an
// error word, so that is left to the caller, as is wiping the text. Refused while an attempt is
// pending.
std::string AccountClient::BoundRequest(const std::string& operation, const CancelToken& token) {
  if (access_.empty() || pending_) Fail("authentication_required");
  if (NeedsRefresh()) Rotate(token);
  std::string json = Dump(GameBinding{access_}.ToJson());
  WipeOnExit json_guard(json);
  std::string text = bridge_->GameRequest(operation, json, token);
  token.ThrowIfCancelled();
  return text;
}

// ---- Sessions -------------------------------------------------------------------------------

void AccountClient::OpenSlot(const std::shared_ptr<IAccountVault>& vault) {
  try {
    slot_ = vault->Open(scope_);
    if (!slot_) Fail("storage_unavailable");
    auto text = slot_->Read();
    // An empty slot is a normal first start: the slot stays open for later checkpoints and saved_
    // stays unset.
    if (!text) return;
    WipeOnExit text_guard(*text);
    std::optional<StoredRecord> record;
    try {
      record = StoredRecord::Parse(*text);
    } catch (...) {
      Fail("storage_unavailable");
    }
    // A record that parses but has the wrong shape is refused here, so later code can rely on its
    // fields.
    if (!record || !record->ValidShape()) {
      if (record) record->WipeSecrets();
      Fail("storage_unavailable");
    }
    saved_ = std::move(record);
  } catch (const AccountException&) {
    // The constructor calls this, and a constructor that throws never reaches the destructor, so
    // the slot has to be closed here.
    if (slot_) slot_->Dispose();
    slot_.reset();
    throw;
  } catch (...) {
    if (slot_) slot_->Dispose();
    slot_.reset();
    Fail("storage_unavailable");
  }
}

// Stores the record first and replaces saved_ only once the write has succeeded, so a failed write
// leaves the previous record in memory. Without a slot the record lives in memory alone.
void AccountClient::Checkpoint(StoredRecord record) {
  // Keeps an operation that is still finishing from writing after disposal has begun.
  if (disposed_) throw ObjectDisposedError("AccountClient");
  if (slot_) {
    std::string text = Dump(record.ToJson());
    WipeOnExit guard(text);
    try {
      slot_->Write(text);
    } catch (...) {
      record.WipeSecrets();
      Fail("storage_unavailable");
    }
  }
  std::lock_guard lock(state_mutex_);
  if (saved_) saved_->WipeSecrets();
  saved_ = std::move(record);
}

// Turns an active reply into the current profile. Pass renewed when the reply carries new tokens
// (guest, refresh, redeem) and false for "me", which updates the profile alone. Pass preserve_flow
// to keep a pending attempt.
ProfilePtr AccountClient::Accept(const AccountReply& reply, bool renewed, bool preserve_flow) {
  if (reply.status != "active" || reply.user_id.empty()) Fail("invalid_response");
  if (renewed) {
    // The slot can only hold secret-form tokens; anything else would be unreadable next start.
    if (!secret::Secret(reply.session_token) || !secret::Secret(reply.refresh_token))
      Fail("invalid_response");
    // Also empties the rotation and guest proofs, which marks the refresh or guest start as
    // finished. It precedes the change of access_, so if storage fails the old token stays in use.
    Checkpoint(StoredRecord{reply.refresh_token, "", ""});
    Wipe(access_);
    access_ = reply.session_token;
  }
  if (!preserve_flow) DiscardFlow();
  auto profile = std::make_shared<const AccountProfile>(reply);
  {
    std::lock_guard lock(state_mutex_);
    profile_ = profile;
  }
  // Raised after the lock is released, since handlers may read the client's state.
  RaiseChanged(profile);
  return profile;
}

// Local only: the server is not told that the attempt is over.
void AccountClient::DiscardFlow() {
  std::lock_guard lock(state_mutex_);
  pending_.reset();
}

// Memory is cleared first and the slot erased after it, so a storage error cannot leave the
// session usable. That error is kept until the handlers have been told, then rethrown.
void AccountClient::Clear(bool erase) {
  DiscardFlow();
  Wipe(access_);
  {
    std::lock_guard lock(state_mutex_);
    if (saved_) saved_->WipeSecrets();
    saved_.reset();
    profile_.reset();
  }
  std::exception_ptr failure;
  if (erase && slot_) {
    try {
      slot_->Erase();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  RaiseChanged(nullptr);
  if (failure) std::rethrow_exception(failure);
}

// Presents the guest proof already in saved_. Because GuestAsync stores the proof before the first
// request, a start whose reply was lost can be repeated with the same proof after a restart.
ProfilePtr AccountClient::ResumeGuest(const CancelToken& token) {
  RequestRecord request;
  RequestGuard guard{request};
  request.device = device_;
  request.proof = saved_ ? saved_->guest : std::string();
  try {
    AccountReply reply = Game("guest", request, token);
    auto profile = Accept(reply, true, false);
    reply.WipeSecrets();
    return profile;
  } catch (const AccountException& e) {
    const std::string word = e.Code();
    if (word == "authentication_required" || word == "account_conflict" || word == "access_denied") {
      // These three words are final refusals, so the proof is given up. Any other failure, such as
      // "unavailable", keeps it for another try.
      Clear(true);
      Fail(word);
    }
    throw;
  }
}

// Exchanges the refresh token for a new pair and survives a lost reply. Say {R1, P1} is stored and
// the answer never arrives: the next call resolves with P1 and the hash of R1, receives R2, stores
// {R2, P2} and refreshes with R2.
ProfilePtr AccountClient::Rotate(const CancelToken& token) {
  if (!saved_ || !secret::Secret(saved_->refresh)) Fail("authentication_required");
  // Copied, because Checkpoint wipes the record it is read from.
  std::string refresh = saved_->refresh;
  WipeOnExit refresh_guard(refresh);
  if (!saved_->rotation.empty()) {
    RequestRecord resolve;
    RequestGuard guard{resolve};
    resolve.proof = saved_->rotation;
    resolve.challenge = secret::Hash(refresh);
    try {
      AccountReply reply = Api("sessions/resolve", resolve.ToJson(), token, false);
      if (reply.status != "rotated" || !secret::Secret(reply.refresh_token)) {
        reply.WipeSecrets();
        Fail("invalid_response");
      }
      Wipe(refresh);
      refresh = reply.refresh_token;
      reply.WipeSecrets();
    } catch (const AccountException& e) {
      // "not_found" means there is no finished rotation to pick up, so the stored token is used
      // again. Any other error stops here with the old proof still stored.
      if (e.Code() != "not_found") throw;
    }
  }
  std::string proof = secret::NewProof();
  WipeOnExit proof_guard(proof);
  // Must come before the request: if the reply is lost, this proof is the means to ask for the
  // result.
  Checkpoint(StoredRecord{refresh, proof, ""});
  RequestRecord request;
  RequestGuard guard{request};
  request.refresh_token = refresh;
  request.challenge = secret::Hash(proof);
  AccountReply reply = Api("sessions/refresh", request.ToJson(), token, false);
  // The attempt is preserved because Api may rotate in the middle of one, for example while
  // confirming a link.
  auto profile = Accept(reply, true, true);
  reply.WipeSecrets();
  return profile;
}

// The local session ends only after the server has accepted the action, so a failed request can be
// repeated with the same session.
bool AccountClient::Close(const std::string& action, const RequestRecord& request, const CancelToken& token) {
  Api(action, request.ToJson(), token, true);
  Clear(true);
  return true;
}

Task<ProfilePtr> AccountClient::GuestAsync(CancelToken token) {
  return Single<ProfilePtr>(
      [this](const CancelToken& t) {
        // A saved record counts as an account even before it is restored; starting a guest over it
        // would overwrite its tokens.
        if (Profile() || pending_ || saved_) Fail("account_conflict");
        std::string proof = secret::NewProof();
        WipeOnExit guard(proof);
        Checkpoint(StoredRecord{"", "", proof});
        return ResumeGuest(t);
      },
      token);
}

Task<ProfilePtr> AccountClient::RestoreAsync(CancelToken token) {
  return Single<ProfilePtr>(
      [this](const CancelToken& t) -> ProfilePtr {
        if (pending_) Fail("confirmation_pending");
        // Already restored: the current profile is returned without a request unless a refresh is
        // due.
        if (auto profile = Profile()) return NeedsRefresh() ? Rotate(t) : profile;
        // Null without an error means there is nothing to restore.
        if (!saved_) return nullptr;
        // The guest proof is filled only until the first accepted reply, so its presence means the
        // guest start never finished.
        if (!saved_->guest.empty()) return ResumeGuest(t);
        return Rotate(t);
      },
      token);
}

Task<ProfilePtr> AccountClient::RefreshAsync(CancelToken token) {
  return Single<ProfilePtr>(
      [this](const CancelToken& t) {
        if (!Profile() || pending_) Fail("authentication_required");
        // Rotates even when the current token has time left.
        return Rotate(t);
      },
      token);
}

Task<ProfilePtr> AccountClient::ReloadAsync(CancelToken token) {
  return Single<ProfilePtr>(
      [this](const CancelToken& t) {
        // Accept below would discard a pending attempt, so the reload is refused instead.
        if (pending_) Fail("confirmation_pending");
        return Accept(Api("me", std::nullopt, t, true), false, false);
      },
      token);
}

Task<bool> AccountClient::LogoutAsync(bool all, CancelToken token) {
  return Single<bool>(
      [this, all](const CancelToken& t) {
        return Close(all ? "sessions/logout-all" : "sessions/logout", RequestRecord{}, t);
      },
      token);
}

// ---- Attempts -------------------------------------------------------------------------------

Task<LoginOptions> AccountClient::OptionsAsync(CancelToken token) {
  return Single<LoginOptions>(
      [this](const CancelToken& t) {
        AccountReply reply = Api("options", std::nullopt, t, false);
        if (!reply.options) Fail("invalid_response");
        LoginOptions options = *reply.options;
        // A provider is offered when the server lists it and the bridge can carry it out.
        options.google = options.google && Supports("google");
        options.kakao = options.kakao && Supports("kakao");
        options.naver = options.naver && SupportsNaver();
        return options;
      },
      token);
}

// Creates the attempt on the server, has the bridge sign the player in, then completes the attempt
// and keeps it as pending_ for ConfirmCore. Returns the decision ("login", "return", "choice" and
// so on) or "cancelled". pending_ is set at the very end, so a failure on the way leaves no
// attempt behind.
std::string AccountClient::BeginCore(const std::string& provider, const std::string& purpose,
                                     RecoveryBuffer* recovery, bool switching, const CancelToken& token) {
  auto profile = Profile();
  bool is_signed;
  if (switching) {
    if (!profile || !profile->Guest()) Fail("account_conflict");
    // A guest who switches to an existing account signs in as if without a session, so the guest
    // session is not attached to the attempt.
    is_signed = false;
  } else {
    is_signed = profile != nullptr;
  }
  bool needs_session = purpose == "link" || purpose == "reauth";
  // "link" and "reauth" need a session and the other purposes must not have one: "login" with a
  // profile is a conflict, unless it is a guest switch. A saved record that was not restored yet
  // is a conflict too.
  if (pending_ || (!profile && saved_) || (needs_session && !is_signed) || (!needs_session && is_signed))
    Fail("account_conflict");
  if (!Supports(provider)) Fail("provider_unavailable");

  std::string proof = secret::NewProof();
  WipeOnExit proof_guard(proof);
  // The server gets only the hash at this point; the proof itself follows with the later calls and
  // ties them to this client.
  StartRecord start{purpose, provider, secret::Hash(proof), device_};
  AccountReply created = Api("attempts", start.ToJson(), token, is_signed);

  RequestRecord request;
  RequestGuard guard{request};
  request.attempt_id = created.attempt_id;
  request.proof = proof;
  if (provider == "naver") {
    auto* naver = dynamic_cast<INaverLoginBridge*>(bridge_.get());
    if (!naver) Fail("provider_unavailable");
    NaverCallback callback = naver->AuthorizeNaver(created.authorization_url, created.nonce, token);
    if (!callback.Code().empty()) {
      // The state has to equal the nonce of this attempt, so a callback that belongs to another
      // login is refused.
      if (!secret::Secret(callback.State()) || callback.State() != created.nonce)
        Fail("authentication_required");
      request.authorization_code = callback.Code();
      request.state = callback.State();
    }
  } else {
    request.id_token = bridge_->GetIdToken(provider, created.nonce, token).value_or("");
  }
  // Neither a token nor a code means the player gave up, so the server's attempt is closed and
  // none is kept here.
  if (request.id_token.empty() && request.authorization_code.empty()) {
    Api("attempts/cancel", request.ToJson(), token, is_signed);
    return "cancelled";
  }
  request.provider = provider;
  token.ThrowIfCancelled();
  if (recovery) request.code = recovery->Read();
  AccountReply done = Api("attempts/complete", request.ToJson(), token, is_signed);
  done.WipeSecrets();

  // A switch needs an existing record to go to. "choice" means this identity has none, reported as
  // "no_record". The attempt is cancelled on the server first, as it will not be confirmed.
  if (switching && (done.status != "return" || done.player_ref.empty())) {
    RequestRecord cancel;
    RequestGuard cancel_guard{cancel};
    cancel.attempt_id = created.attempt_id;
    cancel.proof = proof;
    Api("attempts/cancel", cancel.ToJson(), token, false);
    Fail(done.status == "choice" ? "no_record" : "invalid_response");
  }
  // The status normally repeats the purpose; a "login" may also come back as "return" or "choice".
  bool fits =
      done.status == purpose || (purpose == "login" && (done.status == "return" || done.status == "choice"));
  if (!fits) Fail("invalid_response");

  auto flow = std::make_unique<Flow>();
  flow->Id = created.attempt_id;
  flow->Proof = proof;
  flow->Provider = provider;
  // A separate copy, since BeginAsync disposes of its own buffer when this function returns.
  if (!request.code.empty()) flow->Recovery = std::make_shared<RecoveryBuffer>(request.code);
  flow->Decision = done.status;
  flow->Switching = switching;
  flow->Target = done.player_ref;
  std::lock_guard lock(state_mutex_);
  pending_ = std::move(flow);
  return done.status;
}

Task<std::string> AccountClient::BeginAsync(const std::string& provider, const std::string& purpose,
                                            std::optional<std::string> recovery, CancelToken token) {
  std::shared_ptr<RecoveryBuffer> holder;
  if (recovery) {
    try {
      holder = std::make_shared<RecoveryBuffer>(*recovery);
    } catch (...) {
      // The by-value copy is wiped on both paths; a code the buffer rejects becomes a failed task.
      Wipe(*recovery);
      return FailedTask<std::string>(std::current_exception());
    }
    Wipe(*recovery);
  }
  return Single<std::string>(
      [this, provider, purpose, holder](const CancelToken& t) {
        struct Release {
          std::shared_ptr<RecoveryBuffer> h;
          ~Release() {
            if (h) h->Dispose();
          }
        } release{holder};
        return BeginCore(provider, purpose, holder.get(), false, t);
      },
      token);
}

Task<std::string> AccountClient::BeginRecoveryAsync(const std::string& provider,
                                                    std::shared_ptr<RecoveryBuffer> recovery,
                                                    CancelToken token) {
  return Single<std::string>(
      [this, provider, recovery](const CancelToken& t) {
        // The buffer stays the caller's and is not disposed of here, unlike the one BeginAsync
        // makes.
        return BeginCore(provider, "recover", recovery.get(), false, t);
      },
      token);
}

Task<std::string> AccountClient::BeginGuestSwitchAsync(const std::string& provider, CancelToken token) {
  return Single<std::string>(
      [this, provider](const CancelToken& t) { return BeginCore(provider, "login", nullptr, true, t); },
      token);
}

// Tries the new session on the game before the guest session is given up: the candidate must be
// active, not a guest and the very player named as the target, and the game must grant it a chat
// token. Without a candidate there is nothing to check.
void AccountClient::CheckEntry(const CancelToken& token) {
  if (!pending_ || !pending_->Candidate) return;
  const AccountReply& c = *pending_->Candidate;
  if (c.status != "active" || c.guest || c.player_ref != pending_->Target ||
      !secret::Secret(c.session_token) || !secret::Secret(c.refresh_token))
    Fail("invalid_response");
  std::string json = Dump(GameBinding{c.session_token}.ToJson());
  WipeOnExit json_guard(json);
  std::string text = bridge_->GameRequest("chat", json, token);
  WipeOnExit text_guard(text);
  token.ThrowIfCancelled();
  auto chat = ChatReply::Parse(text);
  bool denied = !chat || chat->access_token.empty();
  // The token served as proof of entry and is not kept.
  if (chat) Wipe(chat->access_token);
  if (denied) Fail("entry_denied");
}

// Confirms the pending attempt and redeems the result for a session. It can be called again after
// a failure: Candidate and Confirming record how far the last call came, and the work resumes from
// there.
ProfilePtr AccountClient::ConfirmCore(bool switching, const CancelToken& token) {
  if (!pending_) Fail("no_attempt");
  auto profile = Profile();
  if (pending_->Switching != switching || (switching && (!profile || !profile->Guest())))
    Fail("account_conflict");

  // An earlier switch already redeemed its code and failed at the entry check, so only that check
  // is repeated.
  if (pending_->Candidate) {
    CheckEntry(token);
    // Copied, because Accept discards the flow that owns the candidate.
    AccountReply candidate = *pending_->Candidate;
    auto accepted = Accept(candidate, true, false);
    candidate.WipeSecrets();
    return accepted;
  }

  RequestRecord request;
  RequestGuard guard{request};
  request.attempt_id = pending_->Id;
  request.proof = pending_->Proof;

  // An earlier confirmation was sent and its outcome is unknown, so the server is asked before
  // sending again. Any status not handled here falls through to a new confirmation.
  if (pending_->Confirming) {
    AccountReply status = Game("status", request, token);
    if (status.status == "consumed" && pending_->Decision == "reauth")
      return Accept(Api("me", std::nullopt, token, true), false, false);
    if (status.status == "consumed" || status.status == "expired" || status.status == "cancelled") {
      // A consumed attempt has taken effect but its tokens never arrived, so the old session is
      // dropped. For a switch, the guest session stays.
      if (status.status == "consumed" && !pending_->Switching)
        Clear(true);
      else
        DiscardFlow();
      Fail("expired_or_used");
    }
  }

  try {
    {
      std::lock_guard lock(state_mutex_);
      // Set before sending, so that a lost reply still leaves the mark for the next call.
      pending_->Confirming = true;
    }
    RequestRecord confirm = request;
    RequestGuard confirm_guard{confirm};
    // Replacing "google" sends "replace_google", an open "choice" sends "new", and any other
    // decision is sent as it is.
    confirm.choice = pending_->Previous ? "replace_" + *pending_->Previous
                                        : (pending_->Decision == "choice" ? "new" : pending_->Decision);
    if (pending_->Recovery) confirm.code = pending_->Recovery->Read();
    confirm.confirmation = pending_->Verification.value_or("");
    bool is_signed = profile && !pending_->Switching;
    AccountReply reply = Api("attempts/confirm", confirm.ToJson(), token, is_signed);
    // "verified" brings no new tokens; the profile is simply loaded again.
    if (reply.status == "verified") return Accept(Api("me", std::nullopt, token, true), false, false);
    if (reply.status == "provision") {
      reply.WipeSecrets();
      reply = Game("provision", request, token);
    }
    if (reply.status != "ready" || reply.code.size() != 43) {
      reply.WipeSecrets();
      Fail("invalid_response");
    }
    // Starts from the bare id and proof, so the choice and recovery code are not passed on to the
    // game.
    RequestRecord redeem = request;
    RequestGuard redeem_guard{redeem};
    redeem.code = reply.code;
    reply.WipeSecrets();
    AccountReply candidate = Game("redeem", redeem, token);
    if (switching) {
      {
        std::lock_guard lock(state_mutex_);
        // Stored before the entry check, so a denied entry can be tried again without a second
        // redeem.
        pending_->Candidate = candidate;
      }
      CheckEntry(token);
    }
    auto accepted = Accept(candidate, true, false);
    candidate.WipeSecrets();
    return accepted;
  } catch (const AccountException& e) {
    bool transient = e.Code() == "service_unavailable" || e.Code() == "unavailable";
    // After a passing outage the attempt is kept for another try. A switch is kept in any case,
    // and pending_ may already be gone if Accept or Clear ran.
    if (!transient && pending_ && !pending_->Switching) DiscardFlow();
    throw;
  }
}

Task<ProfilePtr> AccountClient::ConfirmAsync(CancelToken token) {
  return Single<ProfilePtr>([this](const CancelToken& t) { return ConfirmCore(false, t); }, token);
}

Task<ProfilePtr> AccountClient::ConfirmGuestSwitchAsync(CancelToken token) {
  return Single<ProfilePtr>([this](const CancelToken& t) { return ConfirmCore(true, t); }, token);
}

Task<bool> AccountClient::CancelAsync(CancelToken token) {
  return Single<bool>(
      [this](const CancelToken& t) {
        // Once a confirmation has been sent it may have taken effect, so a plain attempt can no
        // longer be withdrawn. A switch can, since the guest session is still in place.
        if (!pending_ || (pending_->Confirming && !pending_->Switching)) Fail("confirmation_pending");
        // At this stage a switch is forgotten locally, without a request.
        if ((pending_->Switching && pending_->Confirming) || pending_->Candidate) {
          DiscardFlow();
          return true;
        }
        RequestRecord request;
        RequestGuard guard{request};
        request.attempt_id = pending_->Id;
        request.proof = pending_->Proof;
        bool is_signed = Profile() && !pending_->Switching;
        try {
          Api("attempts/cancel", request.ToJson(), t, is_signed);
        } catch (const AccountException& e) {
          // The attempt is already over on the server, which is what the cancellation wanted.
          if (e.Code() != "expired_or_used") throw;
        }
        DiscardFlow();
        return true;
      },
      token);
}

Task<bool> AccountClient::CheckGuestEntryAsync(CancelToken token) {
  return Single<bool>(
      [this](const CancelToken& t) {
        if (!pending_ || !pending_->Switching) Fail("no_attempt");
        if (pending_->Candidate) {
          CheckEntry(t);
          return true;
        }
        RequestRecord request;
        RequestGuard guard{request};
        request.attempt_id = pending_->Id;
        request.proof = pending_->Proof;
        AccountReply status = Game("status", request, t);
        // With no candidate yet, the attempt's own status tells whether the switch can still go
        // on.
        if (status.status != "ready" && status.status != "return") Fail("expired_or_used");
        return true;
      },
      token);
}

// Replaces one linked provider by another: the player signs in again with the old one, that is
// confirmed, then a "link" attempt for the new one is left pending for ConfirmAsync. The slot is
// free between the steps, so another operation may get in and make the next step fail with "busy".
Task<std::string> AccountClient::BeginChangeAsync(const std::string& previous, const std::string& next,
                                                  CancelToken token) {
  if (disposed_)
    return FailedTask<std::string>(std::make_exception_ptr(ObjectDisposedError("AccountClient")));
  // A sequence of wrapped operations; each one takes the single-flight slot in turn.
  return std::async(std::launch::async, [this, previous, next, token]() -> std::string {
    auto profile = Profile();
    if (!profile || profile->Guest() || previous == next ||
        std::find(profile->Providers().begin(), profile->Providers().end(), previous) ==
            profile->Providers().end())
      Fail("account_conflict");
    std::string user = profile->UserId();
    std::string decision = BeginAsync(previous, "reauth", std::nullopt, token).get();
    if (decision == "cancelled") return "cancelled";
    // Read before ConfirmAsync, which discards the attempt; the id is sent later as evidence of
    // the fresh sign-in.
    std::string verification = pending_ ? pending_->Id : std::string();
    ConfirmAsync(token).get();
    auto now = Profile();
    // Confirming replaces the profile, so the change goes on only if it still belongs to the same
    // user.
    if (!now || now->UserId() != user) Fail("authentication_required");
    decision = BeginAsync(next, "link", std::nullopt, token).get();
    if (decision == "link" && pending_) {
      std::lock_guard lock(state_mutex_);
      // Makes ConfirmCore send "replace_" and the old name instead of "link", together with the
      // evidence above.
      pending_->Previous = previous;
      pending_->Verification = verification;
    }
    return decision;
  });
}

// ---- Account operations ---------------------------------------------------------------------

Task<std::string> AccountClient::IssueRecoveryAsync(CancelToken token) {
  return Single<std::string>(
      [this](const CancelToken& t) {
        AccountReply reply = Api("recovery/issue", RequestRecord{}.ToJson(), t, true);
        std::string code = reply.code;
        reply.WipeSecrets();
        // Shown once as the player's way back in: a code that could never be entered is no code.
        if (!secret::Secret(code)) {
          Wipe(code);
          Fail("invalid_response");
        }
        return code;
      },
      token);
}

Task<bool> AccountClient::RevokeAsync(const std::string& session_id, CancelToken token) {
  return Single<bool>(
      [this, session_id](const CancelToken& t) {
        RequestRecord request;
        request.session_id = session_id;
        Api("sessions/revoke", request.ToJson(), t, true);
        auto profile = Profile();
        if (profile) {
          for (const auto& device : profile->Devices()) {
            // Revoking this device's own session also ends it here; for another device the local
            // session stays. The local profile pointer keeps the list alive while Clear drops the
            // member.
            if (device.current && device.session_id == session_id) {
              Clear(true);
              break;
            }
          }
        }
        return true;
      },
      token);
}

Task<bool> AccountClient::UnlinkAsync(const std::string& provider, CancelToken token) {
  return Single<bool>(
      [this, provider](const CancelToken& t) {
        RequestRecord request;
        request.provider = provider;
        // Close clears the session and the stored record, so the player has to sign in again after
        // unlinking.
        return Close("identities/unlink", request, t);
      },
      token);
}

Task<bool> AccountClient::WithdrawAsync(bool all, CancelToken token) {
  return Single<bool>(
      [this, all](const CancelToken& t) {
        RequestRecord request;
        std::string path = all ? "withdraw/all" : "withdraw/game";
        // The path is repeated in the body as the confirmation, for example "withdraw/game".
        request.confirmation = path;
        return Close(path, request, t);
      },
      token);
}

Task<std::string> AccountClient::IssueChatTokenAsync(CancelToken token) {
  return Single<std::string>(
      [this](const CancelToken& t) {
        std::string text = BoundRequest("chat", t);
        WipeOnExit guard(text);
        auto chat = ChatReply::Parse(text);
        std::string error = chat ? chat->error : std::string();
        // BoundRequest does not check for errors, so a refused session is recognised and ended
        // here.
        if (error == "authentication_required") Clear(true);
        if (!chat || chat->access_token.empty()) Fail(error.empty() ? "unavailable" : error);
        return chat->access_token;
      },
      token);
}

Task<std::string> AccountClient::EnterTambletAsync(CancelToken token) {
  return Single<std::string>([this](const CancelToken& t) { return BoundRequest("enter", t); }, token);
}

Task<std::string> AccountClient::GameProgressAsync(bool play, CancelToken token) {
  return Single<std::string>(
      [this, play](const CancelToken& t) {
        if (!preview_) Fail("provider_unavailable");
        try {
          std::string text = BoundRequest(play ? "play" : "state", t);
          auto profile = Profile();
          std::string shown = preview_->FormatProgress(profile ? profile->UserId() : std::string(), text);
          Wipe(text);
          // An empty text passes this test as well, so neither blank nor empty progress is shown.
          if (std::all_of(shown.begin(), shown.end(), [](unsigned char c) { return std::isspace(c); }))
            Fail("invalid_response");
          return shown;
        } catch (const AccountException& e) {
          // BoundRequest raises the same word itself when there is no token or an attempt is
          // pending. The two extra tests keep that local refusal from erasing the session.
          if (e.Code() == "authentication_required" && !pending_ && !access_.empty()) Clear(true);
          throw;
        }
      },
      token);
}

}  // namespace tmb::vyx
