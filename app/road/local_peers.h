#pragma once
// The servers the run command starts on 127.0.0.1 when it is not pointed at real ones: the update
// and content server (an up-to-date release and the signed music pack), the account service with
// its game relay, and the game server with the sample world. The game server can be killed and
// started again on the same ports, as a server restart looks to the client.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tools/game_server/game_server.h"

namespace tmb::loopback {
class AccountService;
class HttpsServer;
struct SampleWorld;
}  // namespace tmb::loopback
namespace tmb::updserver {
class UpdateServer;
class TestSigner;
}  // namespace tmb::updserver

namespace tmb::app {

struct PeerAddresses {
  std::string updates;            // origin of the update and content server
  std::string updates_ca;         // PEM the client trusts for it
  std::string modulus, exponent;  // the content publisher's key
  std::string account;            // origin of the account service and game relay
  std::string account_ca;         // PEM of its certificate
  std::string account_pin;        // SHA-256 of its certificate
  std::string game_host = "127.0.0.1";
  int game_tcp_port = 0;
  std::string game_endpoint;  // the HTTPS request endpoint
  std::string game_pin;
};

class LocalPeers {
 public:
  static constexpr const char* kPackage = "com.tamblet.zurove.stage";
  static constexpr int kVersionCode = 57;

  explicit LocalPeers(std::filesystem::path sampleData);
  ~LocalPeers();
  LocalPeers(const LocalPeers&) = delete;
  LocalPeers& operator=(const LocalPeers&) = delete;

  const PeerAddresses& Addresses() const { return addresses_; }

  // Kills the game server (every connection drops); StartGameAgain brings it back on the same ports.
  void KillGame();
  // The game server running now (none while it is killed).
  loopback::GameServer* Game() const { return game_.get(); }
  void StartGameAgain();
  void Stop();

 private:
  void StartGame(std::optional<loopback::GameServer::Options> restart = std::nullopt);

  std::unique_ptr<loopback::SampleWorld> world_;
  std::unique_ptr<updserver::UpdateServer> updates_;
  std::unique_ptr<loopback::AccountService> accounts_;
  std::unique_ptr<loopback::HttpsServer> accountServer_;
  std::unique_ptr<loopback::GameServer> game_;
  std::optional<loopback::GameServer::Options> restartOptions_;
  PeerAddresses addresses_;
};

}  // namespace tmb::app
