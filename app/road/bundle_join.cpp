#include "app/road/bundle_join.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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
  std::ofstream(folder / ApplicationConfig::FileName, std::ios::binary | std::ios::trunc) << settings.dump(2);
  return folder;
}

void InstallBundleRoad(const RoadOptions& options) {
  InstallAssetBundles(
      {options.assetBundles, WritePackagedData(options), options.updates, options.updatesPin});
}

}  // namespace tmb::app
