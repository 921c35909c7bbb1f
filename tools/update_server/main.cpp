// The loopback update and content server as a process of its own, for the run command: HTTPS on
// 127.0.0.1 with a certificate of its own, serving an up-to-date release of the package and the
// signed music pack.
//
//   tamblet-update-server --package ID --version-code N
//
// It writes its addresses as one JSON line on standard output ({"origin", "ca_pem", "pin",
// "modulus", "exponent"}: the last two are the content publisher's key) and serves until "quit" or
// the end of its standard input.

#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/update_server/sample_release.h"
#include "tools/update_server/update_server.h"
#include "update/boot/forest_content.h"

int main(int argc, char** argv) {
  std::string package;
  int versionCode = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--package" && i + 1 < argc) {
      package = argv[++i];
    } else if (arg == "--version-code" && i + 1 < argc) {
      versionCode = std::atoi(argv[++i]);
    } else {
      package.clear();
      break;
    }
  }
  if (package.empty() || versionCode <= 0) {
    std::cerr << "usage: tamblet-update-server --package ID --version-code N\n";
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
  std::cout << nlohmann::json{{"origin", updates.Origin()},
                              {"ca_pem", updates.CertificatePem()},
                              {"pin", updates.CertificateSha256()},
                              {"modulus", signer.ModulusBase64()},
                              {"exponent", signer.ExponentBase64()}}
                   .dump()
            << std::endl;
  for (std::string line; std::getline(std::cin, line) && line != "quit";) {
  }
  updates.Stop();
  return 0;
}
