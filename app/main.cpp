// The client's main job, headless: start the local update, account and game servers (unless pointed
// at others), boot, sign in, load the house and run frames of it, then print what happened.
//
//   tamblet [--transport https|tcp] [--frames N] [--fps N] [--verbose] [--timing] [--asset-bundles]
//           [--updates URL --updates-ca FILE --updates-pin HEX --content-key BASE64]
//           [--account URL --account-ca FILE --account-pin HEX]
//           [--game HOST:PORT] [--game-endpoint URL] [--game-pin HEX]
//           [--data DIR] [--resources DIR] [--sample-data DIR] [--timeout SECONDS]
//           [--restart-game-at STEP] [--end-game-at STEP] [--account-screen themed|plain]
//           [--new-player] [--world sample|large]
//
// The last line begins "house built:" when the house was built, "house not built:" otherwise; the
// exit status is 0 only in the first case.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/road/local_peers.h"
#include "app/road/road.h"
#include "engine/base/files.h"
#include "engine/base/host.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "net/https/wss_connection.h"

namespace {

constexpr const char* kNewPlayerNickname = "새집사";

struct Options {
  tmb::app::RoadOptions road;
  bool timing = false;
  // The local game server makes the world a brand-new account's: the run plays it as a new player,
  // who chooses kNewPlayerNickname on the first-time profile.
  bool newPlayer = false;
  // The world the local game server serves: the sample world, or its large house of 20 rooms.
  std::string world = "sample";
  std::filesystem::path sampleData;
  std::string updates, updatesCa, updatesPin, contentKey, account, accountCa, accountPin, game, gameEndpoint,
      gamePin;
};

bool ParseNumber(const std::string& text, double max, double* out) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !(v >= 0) || v > max) return false;
  *out = v;
  return true;
}

using base::ReadFile;

std::filesystem::path SourceDefault(const char* relative) {
  // Beside the source tree when run from a build directory inside it, else the working folder.
  for (std::filesystem::path p = std::filesystem::current_path(); !p.empty(); p = p.parent_path()) {
    if (std::filesystem::exists(p / relative)) return p / relative;
    if (p == p.parent_path()) break;
  }
  return relative;
}

constexpr const char* kUsage =
    "usage: tamblet [--transport https|tcp] [--frames N] [--fps N] [--verbose] [--timing] [--asset-bundles]\n"
    "               [--updates URL --updates-ca FILE --updates-pin HEX --content-key BASE64]\n"
    "               [--account URL --account-ca FILE --account-pin HEX]\n"
    "               [--game HOST:PORT] [--game-endpoint URL] [--game-pin HEX]\n"
    "               [--data DIR] [--resources DIR] [--sample-data DIR] [--timeout SECONDS]\n"
    "               [--restart-game-at STEP] [--end-game-at STEP] [--account-screen themed|plain]\n"
    "               [--new-player] [--world sample|large]\n";

int Usage(const std::string& why) {
  std::cerr << "tamblet: " << why << "\n" << kUsage;
  return 2;
}

int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    double n = 0;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return -1;
    } else if (arg == "--new-player") {
      o->newPlayer = true;
    } else if (arg == "--world") {
      if (!value(&v) || (v != "sample" && v != "large")) return Usage("--world takes sample or large");
      o->world = v;
    } else if (arg == "--verbose") {
      o->road.verbose = true;
    } else if (arg == "--timing") {
      o->timing = true;
    } else if (arg == "--asset-bundles") {
      o->road.assetBundles = true;
    } else if (arg == "--transport") {
      if (!value(&v) || (v != "https" && v != "tcp")) return Usage("--transport takes https or tcp");
      o->road.https = v == "https";
    } else if (arg == "--frames") {
      if (!value(&v) || !ParseNumber(v, 1e6, &n)) return Usage("--frames takes a whole number");
      o->road.frames = static_cast<int>(n);
    } else if (arg == "--fps") {
      if (!value(&v) || !ParseNumber(v, 1000, &n)) return Usage("--fps takes a number up to 1000");
      o->road.fps = n;
    } else if (arg == "--timeout") {
      if (!value(&v) || !ParseNumber(v, 86400, &n) || n < 1) return Usage("--timeout takes seconds");
      o->road.timeoutSeconds = n;
    } else if (arg == "--data") {
      // An empty name would keep nothing: the run would quietly use a fresh folder instead.
      if (!value(&v) || v.empty()) return Usage("--data takes a folder");
      o->road.data = v;
    } else if (arg == "--resources") {
      if (!value(&v)) return Usage("--resources takes a folder");
      o->road.resources = v;
    } else if (arg == "--sample-data") {
      if (!value(&v)) return Usage("--sample-data takes a folder");
      o->sampleData = v;
    } else if (arg == "--account-screen") {
      if (!value(&v) || (v != "themed" && v != "plain"))
        return Usage("--account-screen takes themed or plain");
      o->road.accountScreen = v;
    } else if (arg == "--restart-game-at" || arg == "--end-game-at") {
      const bool end = arg == "--end-game-at";
      const auto& steps = end ? tmb::app::EndDrillSteps() : tmb::app::DrillSteps();
      if (!value(&v) || std::find(steps.begin(), steps.end(), v) == steps.end()) {
        std::string names;
        for (const auto& s : steps) names += (names.empty() ? "" : ", ") + s;
        return Usage(arg + " takes one of " + names);
      }
      (end ? o->road.endGameAt : o->road.restartGameAt) = v;
    } else if (arg == "--updates" || arg == "--updates-ca" || arg == "--updates-pin" ||
               arg == "--content-key" || arg == "--account" || arg == "--account-ca" ||
               arg == "--account-pin" || arg == "--game" || arg == "--game-endpoint" || arg == "--game-pin") {
      if (!value(&v)) return Usage(arg + " takes a value");
      if (arg == "--updates") o->updates = v;
      if (arg == "--updates-ca") o->updatesCa = v;
      if (arg == "--updates-pin") o->updatesPin = v;
      if (arg == "--content-key") o->contentKey = v;
      if (arg == "--account") o->account = v;
      if (arg == "--account-ca") o->accountCa = v;
      if (arg == "--account-pin") o->accountPin = v;
      if (arg == "--game") o->game = v;
      if (arg == "--game-endpoint") o->gameEndpoint = v;
      if (arg == "--game-pin") o->gamePin = v;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  return 0;
}

// Fills the addresses the options left open with the local servers', and the rest from the options.
int Address(Options& o, const tmb::app::LocalPeers* peers) {
  tmb::app::RoadOptions& r = o.road;
  if (peers) {
    const auto& a = peers->Addresses();
    r.updates = a.updates, r.updatesCa = a.updatesCa, r.updatesPin = a.updatesPin;
    r.modulus = a.modulus, r.exponent = a.exponent;
    r.account = a.account, r.accountCa = a.accountCa, r.accountPin = a.accountPin;
    r.gameHost = a.gameHost, r.gamePort = a.gameTcpPort, r.gameEndpoint = a.gameEndpoint,
    r.gamePin = a.gamePin;
  }
  // Each service has a pin of its own: the update server and the account relay may be different hosts.
  if (!o.updates.empty()) {
    r.updates = o.updates;
    r.updatesCa.clear();
    // A pin stands in for the certificate chain, which the client allows on loopback only.
    if (!o.updatesPin.empty()) {
      const auto u = tmb::UrlParts::Parse(o.updates);
      if (o.updatesPin.size() != 64 || !u || !base::IsLoopbackHost(u->host))
        return Usage("--updates-pin takes 64 hex digits, for a loopback --updates only");
    }
    r.updatesPin = o.updatesPin;
    // The content publisher's key (RSA modulus, exponent 65537) that the packs of that server carry.
    if (!o.contentKey.empty()) r.modulus = o.contentKey, r.exponent = "AQAB";
    if (!o.updatesCa.empty()) {
      auto pem = ReadFile(o.updatesCa);
      if (!pem) return Usage("cannot read " + o.updatesCa);
      r.updatesCa = *pem;
    }
  }
  if (!o.account.empty()) {
    r.account = o.account;
    r.accountCa.clear();
    r.accountPin = o.accountPin;
    if (!o.accountCa.empty()) {
      auto pem = ReadFile(o.accountCa);
      if (!pem) return Usage("cannot read " + o.accountCa);
      r.accountCa = *pem;
    }
  }
  // A build that talks to an update server on this machine is a staging build (the content pack
  // allows a loopback origin to staging builds only), whether the server is ours or one's own.
  if (const auto u = tmb::UrlParts::Parse(r.updates); u && base::IsLoopbackHost(u->host)) {
    r.package = tmb::app::LocalPeers::kPackage;
    r.versionCode = tmb::app::LocalPeers::kVersionCode;
  }
  // A game server of one's own replaces the local one for both transports.
  if (!o.game.empty() || !o.gameEndpoint.empty()) {
    r.gameHost.clear();
    r.gamePort = 0;
    r.gameEndpoint.clear();
    r.gamePin.clear();
  }
  if (!o.game.empty()) {
    const auto colon = o.game.rfind(':');
    double port = 0;
    if (colon == std::string::npos || !ParseNumber(o.game.substr(colon + 1), 65535, &port) || port < 1)
      return Usage("--game takes HOST:PORT");
    r.gameHost = o.game.substr(0, colon);
    r.gamePort = static_cast<int>(port);
    r.gamePin.clear();
  }
  if (!o.gameEndpoint.empty()) {
    const auto u = tmb::UrlParts::Parse(o.gameEndpoint);
    if (!u || u->scheme != "https" || u->path != "/api/v1/game/request" || !u->query.empty())
      return Usage("--game-endpoint takes https://HOST[:PORT]/api/v1/game/request");
    r.gameEndpoint = o.gameEndpoint;
    r.gamePin.clear();
  }
  if (!o.gamePin.empty()) {
    // A pin stands in for the certificate chain, which the client allows on loopback only.
    const auto u = tmb::UrlParts::Parse(r.gameEndpoint);
    if (r.https && (o.gamePin.size() != 64 || !u || !base::IsLoopbackHost(u->host)))
      return Usage("--game-pin takes 64 hex digits, for a loopback --game-endpoint only");
    r.gamePin = o.gamePin;
  }
  if (r.https && r.gameEndpoint.empty()) return Usage("HTTPS needs --game-endpoint");
  if (!r.https && (r.gameHost.empty() || r.gamePort <= 0)) return Usage("TCP needs --game HOST:PORT");
  return 0;
}

// Local servers are new with each run, on new ports: a guest that the device kept from the local
// servers of an earlier run names a game service that is gone, and the account bootstrap refuses a
// record of another service. That guest cannot come back, so the device starts as a new one.
void ForgetGuestOfGoneLocalServers(const std::filesystem::path& data, const std::string& endpoint) {
  const std::filesystem::path record = data / "files" / "no_backup" / "guest.json";
  auto text = ReadFile(record.string());
  if (!text) return;
  const auto saved = nlohmann::json::parse(*text, nullptr, false);
  // A damaged record may hold anything under the name: only a text naming these servers is kept.
  if (saved.is_object() && saved.contains("endpoint") && saved["endpoint"].is_string() &&
      saved["endpoint"].get_ref<const std::string&>() == endpoint)
    return;
  std::error_code ec;
  std::filesystem::remove(record, ec);
  std::cout << "tamblet: the guest kept from earlier local servers is not kept: those servers are gone\n";
}

// Why the device's files cannot be kept in `data` (the folder and the two the device uses inside it,
// each made when missing), or "" when they can: found before anything starts, rather than as the
// run sets the device up.
std::string DeviceFolderProblem(const std::filesystem::path& data) {
  for (const std::filesystem::path& folder : {data, data / "files", data / "cache"}) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    if (!std::filesystem::is_directory(folder, ec)) return folder.string() + " is not a folder";
  }
  return {};
}

std::string Seconds(double s, int decimals = 3) {
  char text[32];
  std::snprintf(text, sizeof text, "%*.*f s", decimals + 4, decimals, s);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int rc = Parse(argc, argv, &o)) return rc < 0 ? 0 : rc;
  if (o.road.resources.empty()) o.road.resources = SourceDefault("app/resources");
  if (o.sampleData.empty()) o.sampleData = SourceDefault("tools/sample_data");
  std::filesystem::path scratch;
  if (!o.road.data.empty()) {
    if (const std::string problem = DeviceFolderProblem(o.road.data); !problem.empty())
      return Usage("--data cannot keep the device's files: " + problem);
  } else {
    std::random_device rd;
    scratch = std::filesystem::temp_directory_path() /
              ("tamblet-run-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    o.road.data = scratch;
    if (const std::string problem = DeviceFolderProblem(scratch); !problem.empty()) {
      std::cout << "house not built: no folder for the device's files: " << problem << "\n";
      return 1;
    }
  }
  if (!o.road.verbose) engine::Log::SetLevel(engine::LogLevel::kError);

  // The local servers stand in for whichever the options do not name.
  std::unique_ptr<tmb::app::LocalPeers> peers;
  const bool allGiven =
      !o.updates.empty() && !o.account.empty() && (!o.game.empty() || !o.gameEndpoint.empty());
  if (!allGiven) {
    if (!std::filesystem::exists(o.sampleData / "CheckData.json"))
      return Usage("no sample data at " + o.sampleData.string());
    try {
      peers = std::make_unique<tmb::app::LocalPeers>(o.sampleData, std::filesystem::path(), o.world);
    } catch (const std::exception& e) {
      std::cout << "house not built: the local servers did not start: " << e.what() << "\n";
      return 1;
    }
  }
  if (int rc = Address(o, peers.get())) return rc;
  // The settings file the build packed beside the client; the run writes the content server into its
  // copy.
  o.road.packaged = tmb::app::LocalPeers::ProgramFolder() / "content" / "packaged";
  if (peers && scratch.empty() && o.gameEndpoint.empty())
    ForgetGuestOfGoneLocalServers(o.road.data, o.road.gameEndpoint);
  if (!o.road.restartGameAt.empty() && !peers) return Usage("--restart-game-at needs the local game server");
  if (o.world != "sample" && !peers) return Usage("--world needs the local game server");
  if (o.newPlayer) {
    if (!peers) return Usage("--new-player needs the local game server");
    peers->MakeGamePlayerNew();
    o.road.newPlayerNickname = kNewPlayerNickname;
  }

  std::cout << "tamblet: " << (o.road.https ? "HTTPS" : "TCP") << " to "
            << (o.road.https ? o.road.gameEndpoint : o.road.gameHost + ":" + std::to_string(o.road.gamePort))
            << (peers ? " (local servers)" : "") << "\n";
  std::cout.flush();
  // Timed runs tell their steps to a tenth of a millisecond, which a loading step's time needs.
  const int decimals = o.timing ? 4 : 3;
  tmb::app::RoadReport report =
      tmb::app::RunRoad(o.road, peers.get(), [decimals](const tmb::app::RoadStep& s) {
        std::cout << Seconds(s.at, decimals) << "  " << s.name << "\n";
        std::cout.flush();
      });
  if (peers) peers->Stop();
  if (!scratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  }

  if (report.houseBuilt)
    std::cout << "ran " << report.framesAfterHouse << " frames of the house"
              << (report.reconnects ? ", after " + std::to_string(report.reconnects) + " reconnect(s)" : "")
              << "\n";
  if (o.timing) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "timing: start to house built " << Seconds(report.seconds) << ", whole run "
              << Seconds(report.wallSeconds) << ", peak memory " << usage.ru_maxrss / 1024
              << " MiB, CPU to house built " << Seconds(report.cpuSeconds) << "\n";
  }
  if (!report.houseBuilt) {
    std::cout << "house not built: " << report.error << "\n";
    return 1;
  }
  if (!report.error.empty()) std::cout << "after the house: " << report.error << "\n";
  std::cout << tmb::app::HouseLine(report) << "\n";
  // An end drill ends the game at its step: a run that comes to its end instead checked nothing.
  return o.road.endGameAt.empty() ? 0 : 1;
}
