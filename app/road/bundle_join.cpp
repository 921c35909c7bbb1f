#include "app/road/bundle_join.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/base/files.h"
#include "engine/log.h"
#include "ui/startup/bundles_install.h"
#include "ui/startup/key_value_repository.h"

namespace tmb::app {

std::filesystem::path WritePackagedData(const RoadOptions& options) {
  if (options.packaged.empty()) return {};
  std::ifstream in(options.packaged / ApplicationConfig::FileName, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json settings = nlohmann::ordered_json::parse(text.str(), nullptr, false);
  if (!settings.is_object()) {
    engine::Log::Error(std::string("The build's ") + ApplicationConfig::FileName + " is not a JSON object");
    return {};
  }
  // The content server is the update service's; without one the settings name no address.
  if (!options.updates.empty()) settings["Product/"]["UpdateBaseURL"] = options.updates + kBundlesPath;
  const std::filesystem::path folder = options.data / "packaged";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Written beside and moved over: an end mid-write leaves the last run's copy whole, and a copy that
  // could not be written is no folder to read the settings from.
  const std::filesystem::path file = folder / ApplicationConfig::FileName;
  const base::AtomicWriteResult written =
      base::WriteFileAtomically(file, file.string() + ".tmp", settings.dump(2));
  if (!written) {
    engine::Log::Error("Cannot write " + file.string() + ": " + std::strerror(written.error));
    return {};
  }
  return folder;
}

void InstallBundleRoad(const RoadOptions& options) {
  InstallAssetBundles(
      {options.assetBundles, WritePackagedData(options), options.updates, options.updatesPin});
}

}  // namespace tmb::app
