#include "app/road/local_peers.h"

#include <nlohmann/json.hpp>

#include "tools/account_service/account_service.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/sample_world.h"
#include "tools/loopback_https/https_server.h"
#include "tools/update_server/sample_release.h"
#include "tools/update_server/update_server.h"
#include "update/boot/forest_content.h"

namespace tmb::app {

namespace {

// Making a 3072-bit key takes a while; one per process is enough.
updserver::TestSigner& Signer() {
  static updserver::TestSigner signer;
  return signer;
}

}  // namespace

LocalPeers::LocalPeers(std::filesystem::path sampleData) : world_(std::make_unique<loopback::SampleWorld>()) {
  world_->dataFolder = std::move(sampleData);

  updates_ = std::make_unique<updserver::UpdateServer>();
  updates_->Put("/v1/app/android-release", nlohmann::json{{"package_id", kPackage},
                                                          {"version_code", kVersionCode},
                                                          {"min_supported_version_code", kVersionCode},
                                                          {"latest_version_code", kVersionCode},
                                                          {"version_name", "1.5.7"},
                                                          {"download_path", "/downloads/zurove"},
                                                          {"status", "UP_TO_DATE"}}
                                               .dump());
  auto music = updserver::MakeRelease("music", true, upd::ForestIndex::Music(), "audio", 1, "local", 2048);
  updserver::Publish(*updates_, Signer(), "/content/tamblet-zurove/", music);

  accounts_ = std::make_unique<loopback::AccountService>();
  accountServer_ = std::make_unique<loopback::HttpsServer>(
      [svc = accounts_.get()](const loopback::HttpsRequest& r) { return svc->Handle(r); });

  addresses_.updates = updates_->Origin();
  addresses_.updates_ca = updates_->CertificatePem();
  addresses_.modulus = Signer().ModulusBase64();
  addresses_.exponent = Signer().ExponentBase64();
  addresses_.account = accountServer_->Origin();
  addresses_.account_ca = accountServer_->Certificate().certificate_pem;
  addresses_.account_pin = accountServer_->Certificate().sha256_hex;
  StartGame();
}

LocalPeers::~LocalPeers() {
  Stop();
}

// The servers are started and stopped from the main thread only.
void LocalPeers::StartGame(std::optional<loopback::GameServer::Options> restart) {
  game_ = std::make_unique<loopback::GameServer>(restart.value_or(loopback::GameServer::Options{}));
  world_->Install(*game_);
  addresses_.game_tcp_port = game_->TcpPort();
  addresses_.game_endpoint = game_->RequestEndpoint();
  addresses_.game_pin = game_->Pin();
}

void LocalPeers::KillGame() {
  if (!game_) return;
  // Same ports, certificate and sessions when it comes back: to the client it is the same server.
  restartOptions_ = game_->RestartOptions();
  game_->Stop();
  game_.reset();
}

void LocalPeers::StartGameAgain() {
  if (game_ || !restartOptions_) return;
  auto options = std::move(restartOptions_);
  restartOptions_.reset();
  StartGame(std::move(options));
}

void LocalPeers::Stop() {
  if (game_) game_->Stop();
  game_.reset();
  if (accountServer_) accountServer_->Stop();
  if (updates_) updates_->Stop();
}

}  // namespace tmb::app
