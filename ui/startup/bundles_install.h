#pragma once
// The asset bundles' install: the object factory's one source switch, set from the run's option, and
// the bundle manager behind every loader that reads it (the factory's loaders, the sound and atlas
// containers, the cats' clips and the furniture's props); the packaged settings the manager reads;
// and the trust of the content server, which also serves the version files.

#include <filesystem>
#include <string>

namespace tmb {

struct TMBContentSettings {
  bool fromBundles = false;            // the source switch: assets come from downloaded bundles
  std::filesystem::path packagedData;  // the folder holding ApplicationConfig.json
  std::string origin;                  // the content server (https), which serves the version files
  std::string pin;                     // SHA-256 of a loopback content server's certificate; empty: none
};

void InstallAssetBundles(const TMBContentSettings& settings);

}  // namespace tmb
