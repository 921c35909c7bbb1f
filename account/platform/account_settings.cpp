/*
 * Finds the game's account settings, checks them and builds the Android account client from them.
 * Load prefers settings given to Install over the shipped asset and lays the SetOrigin override on
 * top; ValidateFor then judges the result. CreateAndroidClient runs these in order and joins the
 * provider bridge, the vault and the client options. The installed values are shared under one
 * mutex and read when a client is created, so they must be set before that.
 */
#include "account/platform/account_settings.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "account/platform/account_providers.h"
#include "account/platform/account_vault.h"
#include "engine/application.h"
#include "engine/base/pattern.h"
#include "engine/resources.h"

namespace tmb::vyx {

namespace {

std::mutex g_accountSettingsMutex;
std::optional<AccountGameSettings> g_settings;
std::optional<std::string> g_origin;
AccountClientOptions g_clientOptions;

bool Matches(const std::string& text, const char* pattern) {
  return base::Pattern(pattern).Matches(text);
}

// Refuses IP addresses, and names with an empty label at either end or in the middle, such as
// "a..b".
bool DnsHost(const Uri& uri) {
  if (uri.HostIsIp() || uri.host.empty()) return false;
  for (char c : uri.host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return false;
  }
  return uri.host.front() != '.' && uri.host.back() != '.' && uri.host.find("..") == std::string::npos;
}

bool ValidOrigin(const std::string& origin) {
  try {
    Uri uri = Uri::Parse(origin);
    if (uri.scheme != "https" || !DnsHost(uri) || uri.has_userinfo) return false;
    std::string authority = uri.Authority();
    // Comparing with the rebuilt text leaves no room for a path, query or fragment; one trailing
    // slash is allowed.
    return origin == authority || origin == authority + "/";
  } catch (const UriFormatError&) {
    return false;
  }
}

bool ValidRedirect(const std::string& redirect) {
  // Asks for at least one path segment after the host. The rebuilt text must then equal the input,
  // with no query, because ParseNaverReturn appends "?" to the redirect and expects the answer
  // right after it.
  if (!Matches(redirect, R"(https://[a-z0-9.-]+(/[A-Za-z0-9_~-]+)+)")) return false;
  try {
    Uri uri = Uri::Parse(redirect);
    return DnsHost(uri) && uri.Authority() + uri.path == redirect && !uri.query && !uri.fragment;
  } catch (const UriFormatError&) {
    return false;
  }
}

}  // namespace

void AccountGameSettings::ValidateFor(const std::string& package) const {
  static const char* kA = "[A-Za-z0-9][A-Za-z0-9_:-]{0,63}";
  static const char* kPackage = R"([A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+)";
  if (!Matches(app_id, kA) || !Matches(environment, kA) || !Matches(android_package, kPackage) ||
      android_package != package)
    throw ArgumentError("Check VYX app, environment and Android package.");
  if (!ValidOrigin(origin)) throw ArgumentError("Use the HTTPS VYX origin without a path or credentials.");
  if (!google_client_id.empty() &&
      !Matches(google_client_id, R"([A-Za-z0-9_-]{1,160}\.apps\.googleusercontent\.com)"))
    throw ArgumentError("Use the Google web client ID.");
  if (!kakao_client_id.empty() && !Matches(kakao_client_id, "[0-9a-f]{32}"))
    throw ArgumentError("Use the Kakao native app key.");
  // Either Naver field being set brings in both tests, so a client ID without a redirect, or the
  // reverse, throws.
  if (!naver_client_id.empty() || !naver_redirect_uri.empty()) {
    if (!Matches(naver_client_id, "[A-Za-z0-9_-]{1,128}") || !ValidRedirect(naver_redirect_uri))
      throw ArgumentError("Use the registered Naver client ID and exact HTTPS app link.");
  }
  if (google_client_id.empty() && kakao_client_id.empty() && naver_client_id.empty())
    throw ArgumentError("Configure at least one VYX login provider.");
}

AccountGameSettings AccountGameSettings::FromData(const nlohmann::json& data) {
  AccountGameSettings s;
  if (!data.is_object()) return s;
  // A missing key, or a value that is not a string, becomes empty instead of throwing; ValidateFor
  // reports it later where the field is required, as an empty app_id fails its pattern.
  auto text = [&data](const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  s.origin = text("origin");
  s.app_id = text("app_id");
  s.environment = text("environment");
  s.android_package = text("android_package");
  s.google_client_id = text("google_client_id");
  s.kakao_client_id = text("kakao_client_id");
  s.naver_client_id = text("naver_client_id");
  s.naver_redirect_uri = text("naver_redirect_uri");
  return s;
}

std::optional<AccountGameSettings> AccountGameSettings::Load() {
  std::optional<AccountGameSettings> settings;
  std::optional<std::string> origin;
  {
    // The shared values are copied and the lock released before the asset is loaded, so a slow
    // load does not block the setters.
    std::lock_guard lock(g_accountSettingsMutex);
    settings = g_settings;
    origin = g_origin;
  }
  if (!settings) {
    auto asset = engine::Resources::Load<engine::DataAsset>(kResourceName);
    if (!asset) return std::nullopt;
    settings = FromData(asset->data());
  }
  // Applied to installed and shipped settings alike, and before validation, so an override has to
  // pass ValidOrigin too.
  if (origin) settings->origin = *origin;
  return settings;
}

void AccountGameSettings::SetOrigin(std::optional<std::string> origin) {
  std::lock_guard lock(g_accountSettingsMutex);
  g_origin = std::move(origin);
}

void AccountGameSettings::SetClientOptions(AccountClientOptions options) {
  std::lock_guard lock(g_accountSettingsMutex);
  g_clientOptions = std::move(options);
}

void AccountGameSettings::Install(std::optional<AccountGameSettings> settings) {
  std::lock_guard lock(g_accountSettingsMutex);
  g_settings = std::move(settings);
}

std::unique_ptr<AccountClient> AccountGameSettings::CreateAndroidClient(const std::string& device,
                                                                        GameRequestFunction game_request,
                                                                        AccountClientOptions options) {
  auto settings = Load();
  if (!settings) throw InvalidOperationError(std::string("Missing ") + kAssetPath);
  settings->ValidateFor(engine::Application::Identifier());
  // The shared clock is taken only along with the shared transport: a caller that brings its own
  // transport but no clock keeps a null one, for which the bridge falls back to SystemClock.
  if (!options.transport) {
    std::lock_guard lock(g_accountSettingsMutex);
    options.transport = g_clientOptions.transport;
    if (!options.clock) options.clock = g_clientOptions.clock;
  }
  // Copied now because `options` is moved into the client further down, while the bridge and the
  // sign-in function need the clock as well.
  auto clock = options.clock;
  auto bridge = std::make_shared<AccountProviderBridge>(
      &*settings, std::move(game_request),
      [clock](const AccountSignInRequest& request, const CancelToken& token) {
        return AndroidProvider::SignIn(request, token, clock);
      },
      clock);
  return std::make_unique<AccountClient>(settings->origin, settings->app_id, settings->environment, device,
                                         bridge, AccountVault::ForCurrentPlatform(), std::move(options));
}

}  // namespace tmb::vyx
