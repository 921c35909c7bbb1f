#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/client/account_client.h"

namespace tmb::vyx {

using GameRequestFunction = std::function<std::string(const std::string& operation, const std::string& json,
                                                      const CancelToken& token)>;

// The account package's settings asset. The values are part of the game's content.
struct AccountGameSettings {
  static constexpr const char* kAssetPath = "Assets/Resources/VyxAccount.asset";
  static constexpr const char* kResourceName = "VyxAccount";

  std::string origin;
  std::string app_id;
  std::string environment;
  std::string android_package;
  std::string google_client_id;
  std::string kakao_client_id;
  std::string naver_client_id;
  std::string naver_redirect_uri;

  // Throws ArgumentError naming the first problem found.
  void ValidateFor(const std::string& package) const;

  // The loaded resource "VyxAccount"; the game's content installs it at start.
  static std::optional<AccountGameSettings> Load();
  static void Install(std::optional<AccountGameSettings> settings);

  // Builds the game's account client from the installed settings: provider bridge with the
  // Android sign-in, the platform vault and the given relay. `options` carries the transport seam.
  static std::unique_ptr<AccountClient> CreateAndroidClient(const std::string& device,
                                                            GameRequestFunction game_request,
                                                            AccountClientOptions options = {});
};

}  // namespace tmb::vyx
