#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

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

  // Reads the resource's fields; a field that is absent or not text stays empty.
  static AccountGameSettings FromData(const nlohmann::json& data);

  // The settings in force: those installed (tests, content previews), else the shipped resource
  // "VyxAccount" as the engine's resources hold it; nullopt when there is neither. The origin set by
  // SetOrigin replaces the resource's, before anything validates it.
  static std::optional<AccountGameSettings> Load();
  static void Install(std::optional<AccountGameSettings> settings);
  // The run's own account service (the run command's --account); nullopt keeps the resource's.
  static void SetOrigin(std::optional<std::string> origin);
  // What the one client is built with besides the settings: the trust for a service whose certificate
  // the system does not know (a loopback service's own authority), and the clock.
  static void SetClientOptions(AccountClientOptions options);

  // Builds the game's account client from the settings in force: provider bridge with the Android
  // sign-in, the platform vault and the given relay. `options` (or, when it names no transport, the
  // installed client options) carries the transport.
  static std::unique_ptr<AccountClient> CreateAndroidClient(const std::string& device,
                                                            GameRequestFunction game_request,
                                                            AccountClientOptions options = {});
};

}  // namespace tmb::vyx
