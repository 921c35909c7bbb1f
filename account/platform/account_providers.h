#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/client/account_client.h"
#include "account/platform/account_settings.h"

namespace tmb::vyx {

struct AccountSignInRequest {
  AccountSignInRequest(std::string provider, std::string client_id, std::string nonce,
                       std::optional<std::string> authorization_url)
      : Provider(std::move(provider)),
        ClientId(std::move(client_id)),
        Nonce(std::move(nonce)),
        AuthorizationUrl(std::move(authorization_url)) {}
  std::string Provider;
  std::string ClientId;
  std::string Nonce;
  std::optional<std::string> AuthorizationUrl;
};

// One platform sign-in; blocks until it ends. nullopt or "" when the player gave up.
using SignInFunction =
    std::function<std::optional<std::string>(const AccountSignInRequest& request, const CancelToken& token)>;

class AccountProviderBridge : public IAccountBridge, public INaverLoginBridge, public IProviderSupport {
 public:
  static constexpr const char* kNaverAuthorize = "https://nid.naver.com/oauth2.0/authorize";
  static constexpr std::chrono::minutes kSignInTimeout{4};

  AccountProviderBridge(const AccountGameSettings* settings, GameRequestFunction game_request,
                        SignInFunction authorize, std::shared_ptr<Clock> clock = nullptr);

  bool Supports(const std::string& provider) const override;
  std::string GameRequest(const std::string& operation, const std::string& json,
                          const CancelToken& token) override;
  std::optional<std::string> GetIdToken(const std::string& provider, const std::string& nonce,
                                        const CancelToken& token) override;
  NaverCallback AuthorizeNaver(const std::string& authorization_url, const std::string& expected_state,
                               const CancelToken& token) override;

  static void CheckNonce(const std::string& nonce);
  // The authorization address the service must hand out for this client, redirect and state.
  std::string ExpectedAuthorizationUrl(const std::string& state) const;
  // Reads the address the Naver authorization came back through (steps of the return check).
  static NaverCallback ParseNaverReturn(const std::string& return_url, const std::string& redirect,
                                        const std::string& expected_state);
  // RFC 3986 data escaping with upper-case hex digits.
  static std::string EscapeDataString(const std::string& text);

 private:
  std::optional<std::string> Authorize(const AccountSignInRequest& request, const CancelToken& token);

  std::string google_;
  std::string kakao_;
  std::string naver_;
  std::string redirect_;
  GameRequestFunction game_;
  SignInFunction sign_in_;
  std::shared_ptr<Clock> clock_;
};

// The Android sign-in: drives the account package's sign-in activity of the provider by polling.
class AndroidProvider {
 public:
  static std::optional<std::string> SignIn(const AccountSignInRequest& request, const CancelToken& token,
                                           const std::shared_ptr<Clock>& clock = nullptr);
};

}  // namespace tmb::vyx
