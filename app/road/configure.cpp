#include "app/road/configure.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/game/account_road.h"
#include "account/game/cbt_account.h"
#include "app/road/boot_join.h"
#include "app/road/startup_driver.h"
#include "core/global_util.h"
#include "engine/base/host.h"
#include "net/front/network_service.h"
#include "net/https/senders.h"
#include "net/https/session_seams.h"
#include "net/https/wss_connection.h"
#include "protocol/front/network.h"
#include "update/android/platform.h"
#include "update/boot/boot_driver.h"
#include "update/boot/boot_stages.h"
#include "update/config/cbt_config.h"

namespace tmb::app {

namespace {

// The account step of the boot, noting when the player is signed in.
class NotedAccountStep : public upd::BootAccountStep {
 public:
  NotedAccountStep(std::shared_ptr<upd::BootAccountStep> inner, RoadLog* log)
      : inner_(std::move(inner)), log_(log) {}
  engine::Task<bool> StartAsync(upd::IUpdateView& view, engine::CancellationToken token) override {
    log_->Note("account check started");
    return inner_->StartAsync(view, std::move(token));
  }

 private:
  std::shared_ptr<upd::BootAccountStep> inner_;
  RoadLog* log_;
};

}  // namespace

upd::BootStages NotedStages(RoadLog* log) {
  upd::BootStages stages = upd::StandardBootStages(std::make_shared<NotedAccountStep>(
      std::make_shared<TermsBootStep>(std::make_shared<CbtAccountBootStep>()), log));
  stages.next_scene = AccountRoad::NextScene(stages.next_scene);
  auto packages = stages.packages;
  stages.packages = [packages, log](const engine::CancellationToken& token) {
    const bool go = packages(token);
    log->Note(go ? "update check: this build may run" : "update check: the build must stop");
    return go;
  };
  auto content = stages.content;
  stages.content = [content, log](const std::filesystem::path& root, const engine::CancellationToken& token) {
    log->Note(CbtAccount::Member() ? "signed in as a member" : "signed in as a guest");
    const bool ok = content(root, token);
    log->Note(ok ? "content pack ready" : "content pack refused");
    return ok;
  };
  return stages;
}

void ConfigureBuild(const RoadOptions& o) {
  upd::CbtSettings s = upd::CbtConfig::Get();
  s.package = o.package;
  s.updates = o.updates;
  s.caPem = o.updatesCa;
  s.modulus = o.modulus;
  s.exponent = o.exponent;
  s.pin = o.updatesPin;
  // The account relay is on the game service's origin, the one the guest record's endpoint names;
  // a game server reached over TCP only leaves the account service's own relay.
  s.game = o.account;
  s.gamePin = o.accountPin;
  if (const auto game = UrlParts::Parse(o.gameEndpoint)) {
    s.game = "https://" + game->Authority();
    s.gamePin = o.gamePin;
  }
  upd::CbtConfig::Set(s);
  upd::android::SetCurrentPackage({o.package, o.versionCode, false});

  // The account road: the shipped account settings with the run's own service and its trust.
  AccountRoad::Install({o.account, o.accountCa, o.accountScreen});
  CbtAccount::SetIntroReveal([] { StartupDriver::RevealIntro(); });

  // The game connection.
  NetworkService::RequestEndpoint() = o.https ? o.gameEndpoint : std::string();
  NetworkService::CertificatePin() = o.gamePin;
  TMBNetwork::ConfiguredServerAddress() = o.gameHost;
  // Other players' pictures: the platform's trust everywhere, except that a run against the loopback
  // game server trusts that server's certificate for the pictures it serves from its own address.
  TMBGlobalUtil::ProfileImageFetchPolicy& pictures = TMBGlobalUtil::profileImageFetchPolicy();
  const bool loopback = base::IsLoopbackHost(o.gameHost) && !o.gamePin.empty();
  pictures.trust = loopback ? std::make_shared<tmb::LoopbackCertificate>(o.gamePin) : nullptr;
  pictures.allowLocalHosts = loopback;
}

}  // namespace tmb::app
