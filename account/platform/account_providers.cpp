/*
 * Stands between the account client and the platform's sign-in, and checks the form of a result
 * before passing it on. GetIdToken serves Google and Kakao, AuthorizeNaver serves Naver; both go
 * through Authorize, which adds the time limit and sorts the ways a sign-in can end. The platform
 * side arrives as a function, a role that AndroidProvider::SignIn fills by polling an operation.
 * An empty result stands for a player who gave up, while failures are thrown with a short word.
 */
#include "account/platform/account_providers.h"

#include <map>
#include <set>

#include "account/android/account_storage.h"
#include "account/android/sign_in.h"
#include "engine/base/escape.h"
#include "engine/base/pattern.h"

namespace tmb::vyx {

namespace {

[[noreturn]] void Fail(const char* word) {
  throw AccountException(word);
}

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string FormDecode(const std::string& value) {
  return base::PercentDecode(value, true);
}

}  // namespace

AccountProviderBridge::AccountProviderBridge(const AccountGameSettings* settings,
                                             GameRequestFunction game_request, SignInFunction authorize,
                                             std::shared_ptr<Clock> clock) {
  if (!settings) throw ArgumentMissingError("settings");
  // The package is compared with itself here, so only the form of the fields is tested;
  // CreateAndroidClient compares it with the running app. The strings are then copied, so
  // `settings` need not outlive the constructor.
  settings->ValidateFor(settings->android_package);
  google_ = settings->google_client_id;
  kakao_ = settings->kakao_client_id;
  naver_ = settings->naver_client_id;
  redirect_ = settings->naver_redirect_uri;
  if (!game_request) throw ArgumentMissingError("gameRequest");
  if (!authorize) throw ArgumentMissingError("authorize");
  game_ = std::move(game_request);
  sign_in_ = std::move(authorize);
  clock_ = clock ? std::move(clock) : SystemClock::Shared();
}

bool AccountProviderBridge::Supports(const std::string& provider) const {
  if (provider == "google") return !google_.empty();
  if (provider == "kakao") return !kakao_.empty();
  if (provider == "naver") return !naver_.empty();
  return false;
}

std::string AccountProviderBridge::GameRequest(const std::string& operation, const std::string& json,
                                               const CancelToken& token) {
  return game_(operation, json, token);
}

void AccountProviderBridge::CheckNonce(const std::string& nonce) {
  if (!secret::Secret(nonce)) Fail("invalid_response");
}

std::optional<std::string> AccountProviderBridge::Authorize(const AccountSignInRequest& request,
                                                            const CancelToken& token) {
  token.ThrowIfCancelled();
  // The linked token fires on the caller's cancel or after kSignInTimeout, four minutes; the
  // handler below asks the caller's own token which of the two it was.
  CancelSource linked({token});
  linked.CancelAfter(clock_, kSignInTimeout);
  try {
    auto text = sign_in_(request, linked.Token());
    if (linked.IsCancelled()) throw CancelledError();
    return text;
  } catch (const CancelledError&) {
    if (token.IsCancelled()) throw;
    // The time-out or the platform giving up reads as the player giving up.
    return std::nullopt;
  } catch (...) {
    Fail("provider_unavailable");
  }
}

std::optional<std::string> AccountProviderBridge::GetIdToken(const std::string& provider,
                                                             const std::string& nonce,
                                                             const CancelToken& token) {
  if (!Supports(provider) || provider == "naver") Fail("provider_unavailable");
  CheckNonce(nonce);
  auto text = Authorize(
      AccountSignInRequest(provider, provider == "google" ? google_ : kakao_, nonce, std::nullopt), token);
  if (!text || text->empty()) return std::nullopt;
  // The pattern asks for three dot-separated parts, as in "a.b.c"; a refused text is wiped before
  // the throw.
  static const base::Pattern kJwt(R"([A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)");
  if (text->size() > 12288 || !kJwt.Matches(*text)) {
    Wipe(*text);
    Fail("invalid_response");
  }
  return text;
}

std::string AccountProviderBridge::EscapeDataString(const std::string& text) {
  return base::PercentEncode(text);
}

// Only the redirect is escaped (":" becomes %3A, "/" becomes %2F); the state goes in as it is.
// AuthorizeNaver compares the whole string, so even another parameter order is refused.
std::string AccountProviderBridge::ExpectedAuthorizationUrl(const std::string& state) const {
  return std::string(kNaverAuthorize) + "?client_id=" + naver_ +
         "&redirect_uri=" + EscapeDataString(redirect_) + "&response_type=code&state=" + state;
}

NaverCallback AccountProviderBridge::ParseNaverReturn(const std::string& url, const std::string& redirect,
                                                      const std::string& expected_state) {
  // The "?" is part of the prefix, so a longer path that merely starts like the redirect does not
  // pass.
  const std::string prefix = redirect + "?";
  if (url.size() > 8192 || url.compare(0, prefix.size(), prefix) != 0 || url.find('#') != std::string::npos)
    Fail("invalid_response");
  for (size_t i = 0; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    bool space = c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0;
    if (space || c == '\\') Fail("invalid_response");
    // Both digits must lie inside the text: "%4" at the end is refused before anything is decoded.
    if (c == '%' && !(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]))) Fail("invalid_response");
  }
  std::map<std::string, std::string> values;
  std::string query = url.substr(prefix.size());
  size_t start = 0;
  while (true) {
    size_t amp = query.find('&', start);
    std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = pair.find('=');
    // Catches an empty pair too, so "&&", a trailing "&" and an empty query all fail. Only the
    // first "=" splits: "code=a=b" gives the value "a=b".
    if (eq == std::string::npos || eq == 0) Fail("invalid_response");
    std::string name = pair.substr(0, eq);
    static const std::set<std::string> kNames{"code", "state", "error", "error_description"};
    // A repeated name is refused, so a second state or code cannot replace the first.
    if (!kNames.count(name) || values.count(name)) Fail("invalid_response");
    values[name] = FormDecode(pair.substr(eq + 1));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  auto state = values.find("state");
  // Tested before code or error is read, so even a refusal by the player counts only when it
  // carries the expected state.
  if (state == values.end() || state->second != expected_state) Fail("authentication_required");
  auto code = values.find("code");
  auto error = values.find("error");
  if (error != values.end() && code == values.end() && error->second == "access_denied")
    return NaverCallback("", "");
  // Exactly state and code may remain. An error other than access_denied fails here, and so does a
  // code that comes with an error.
  if (values.size() != 2 || code == values.end()) Fail("invalid_response");
  const std::string& c = code->second;
  if (c.empty() || c.size() > 2048) Fail("invalid_response");
  for (unsigned char ch : c) {
    // Runs on the decoded value, so "a%20b" is refused for its space although the raw address had
    // none.
    if (ch < 0x21 || ch > 0x7e) Fail("invalid_response");
  }
  return NaverCallback(c, state->second);
}

NaverCallback AccountProviderBridge::AuthorizeNaver(const std::string& authorization_url,
                                                    const std::string& expected_state,
                                                    const CancelToken& token) {
  if (!Supports("naver")) Fail("provider_unavailable");
  CheckNonce(expected_state);
  std::string expected = ExpectedAuthorizationUrl(expected_state);
  if (authorization_url != expected) Fail("invalid_response");
  auto text = Authorize(AccountSignInRequest("naver", naver_, expected_state, expected), token);
  if (!text || text->empty()) return NaverCallback("", "");
  NaverCallback callback = ParseNaverReturn(*text, redirect_, expected_state);
  Wipe(*text);
  return callback;
}

std::optional<std::string> AndroidProvider::SignIn(const AccountSignInRequest& request,
                                                   const CancelToken& token,
                                                   const std::shared_ptr<Clock>& clock_in) {
  std::string name;
  if (request.Provider == "google")
    name = "GoogleLogin";
  else if (request.Provider == "kakao")
    name = "KakaoLogin";
  else if (request.Provider == "naver")
    name = "NaverLogin";
  else
    Fail("provider_unavailable");
  auto clock = clock_in ? clock_in : SystemClock::Shared();
  auto begin = android::SignInClasses::Find("com.wirk.vyx.signin." + name);
  auto operation =
      begin("current-activity", request.ClientId, request.Nonce, request.AuthorizationUrl.value_or(""));
  if (!operation) throw android::AndroidException("java.lang.NullPointerException");
  // Closes the operation on each way out of the loop, result or exception. The destructor swallows
  // what close throws, because an exception leaving it during unwinding would end the program.
  struct Closer {
    android::SignInOperation* op;
    ~Closer() {
      try {
        op->close();
      } catch (...) {
      }
    }
  } closer{operation.get()};
  while (true) {
    token.ThrowIfCancelled();
    // An unset result means the sign-in is still running; "!" means failure, and other text, even
    // an empty one, goes back to the caller.
    auto text = operation->result();
    if (text) {
      if (*text == "!") Fail("provider_unavailable");
      return text;
    }
    clock->SleepFor(std::chrono::milliseconds(100), [&] { return token.IsCancelled(); });
  }
}

}  // namespace tmb::vyx
