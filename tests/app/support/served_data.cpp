/*
 * Reads sample files and builds a copy of them to serve, walking the entries of CheckData.json and
 * updating the checksum of each one whose text is replaced.
 */
#include "tests/app/support/served_data.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/bundles/asset_bundle.h"
#include "tests/paths.h"

namespace tmb::app::testing {

namespace {

const std::filesystem::path kSamples = TMB_SOURCE_DIR "/tools/sample_data";

}  // namespace

std::string SampleDataText(const std::string& file) {
  // A file that cannot be opened yields "" rather than an error.
  std::ifstream in(kSamples / file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path ServeSampleDataWith(const std::filesystem::path& folder,
                                          const std::map<std::string, std::string>& changed) {
  std::filesystem::create_directories(folder);
  std::ifstream listFile(kSamples / "CheckData.json");
  nlohmann::json list = nlohmann::json::parse(listFile);
  for (auto& entry : list) {
    const std::string name = entry.at("filename").get<std::string>();
    // Only listed names are looked up, so a key of `changed` absent from the list writes nothing.
    auto file = changed.find(name);
    if (file == changed.end()) {
      // Throws if the target already exists, so `folder` must not hold these files from an earlier
      // call.
      std::filesystem::copy_file(kSamples / name, folder / name);
      continue;
    }
    // The client syncs a file whose checksum differs from its own.
    std::ofstream(folder / name, std::ios::binary) << file->second;
    entry["value"] = engine::Crc32(file->second);
  }
  std::ofstream(folder / "CheckData.json") << list.dump(1);
  return folder;
}

}  // namespace tmb::app::testing
