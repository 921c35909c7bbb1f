// The loopback update and content server as a process of its own, for the run command: HTTPS on
// 127.0.0.1 with a certificate of its own, serving an up-to-date release of the package, the signed
// music and portrait packs, and (with --content, the build's packed content) the asset bundles with their
// catalogue and the version files.
//
//   tamblet-update-server --package ID --version-code N [--content DIR]
//
// It writes its addresses as one JSON line on standard output ({"origin", "ca_pem", "pin",
// "modulus", "exponent"}: the last two are the content publisher's key) and serves until "quit" or
// the end of its standard input. The drills of the bundles, one a line, each answered with one JSON
// line ({"ok": bool}, or {"requests": [{"path", "range"}]}):
//   bundle-cut NAME              the bundle's next reply ends at half its bytes
//   bundle-flip NAME             the bundle's next reply has one byte flipped
//   bundle-remove NAME           the bundle's file goes (the catalogue still lists it)
//   bundle-revision NAME REV     the bundle is published again at that revision, in the catalogue too
//   bundle-requests              every request the server saw below the bundles' folder, in order

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/version.h"
#include "tools/update_server/bundle_content.h"
#include "tools/update_server/sample_release.h"
#include "tools/update_server/update_server.h"
#include "update/boot/forest_content.h"

int main(int argc, char** argv) {
  std::string package, content;
  int versionCode = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--package" && i + 1 < argc) {
      package = argv[++i];
    } else if (arg == "--version-code" && i + 1 < argc) {
      versionCode = std::atoi(argv[++i]);
    } else if (arg == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else {
      package.clear();
      break;
    }
  }
  if (package.empty() || versionCode <= 0) {
    std::cerr << "usage: tamblet-update-server --package ID --version-code N [--content DIR]\n";
    return 2;
  }
  using namespace tmb::updserver;
  UpdateServer updates;
  updates.Put("/v1/app/android-release", nlohmann::json{{"package_id", package},
                                                        {"version_code", versionCode},
                                                        {"min_supported_version_code", versionCode},
                                                        {"latest_version_code", versionCode},
                                                        {"version_name", "1.5.7"},
                                                        {"download_path", "/downloads/zurove"},
                                                        {"status", "UP_TO_DATE"}}
                                             .dump());
  TestSigner signer;
  auto music = MakeRelease("music", true, tmb::upd::ForestIndex::Music(), "audio", 1, "local", 2048);
  Publish(updates, signer, "/content/tamblet-zurove/", music);
  // The cat details' portraits, offered for download when a detail window first needs them.
  auto portraits =
      MakeRelease("portraits", false, tmb::upd::ForestIndex::Portraits(), "texture", 1, "local", 1024);
  Publish(updates, signer, "/content/tamblet-zurove/", portraits);
  BundleContent bundles;
  if (!content.empty() && !bundles.Load(content)) {
    std::cerr << "tamblet-update-server: no packed content in " << content << "\n";
    return 2;
  }
  if (!content.empty()) bundles.Publish(updates);
  // The version files: nothing in the client compares them; they say what a deployment would.
  updates.Put(tmb::TMBVersion::VersionFilePath, tmb::TMBVersion::APP_VERSION(), "text/plain");
  updates.Put(tmb::TMBVersion::ServiceStateFilePath, "open", "text/plain");
  std::cout << nlohmann::json{{"origin", updates.Origin()},
                              {"ca_pem", updates.CertificatePem()},
                              {"pin", updates.CertificateSha256()},
                              {"modulus", signer.ModulusBase64()},
                              {"exponent", signer.ExponentBase64()}}
                   .dump()
            << std::endl;
  for (std::string line; std::getline(std::cin, line) && line != "quit";) {
    std::istringstream words(line);
    std::string command, name;
    words >> command >> name;
    nlohmann::json answer;
    if (command == "bundle-cut") {
      answer = {{"ok", bundles.Cut(updates, name)}};
    } else if (command == "bundle-flip") {
      answer = {{"ok", bundles.Flip(updates, name)}};
    } else if (command == "bundle-remove") {
      answer = {{"ok", bundles.Remove(updates, name)}};
    } else if (command == "bundle-revision") {
      int64_t revision = -1;
      words >> revision;
      answer = {{"ok", bundles.SetRevision(updates, name, revision)}};
    } else if (command == "bundle-requests") {
      nlohmann::json seen = nlohmann::json::array();
      for (const Seen& s : updates.Requests())
        if (!bundles.Base().empty() && s.path.rfind(bundles.Base(), 0) == 0)
          seen.push_back({{"path", s.path}, {"range", s.range}});
      answer = {{"requests", seen}};
    } else {
      answer = {{"ok", false}, {"error", "unknown command " + command}};
    }
    std::cout << answer.dump() << std::endl;
  }
  updates.Stop();
  return 0;
}
