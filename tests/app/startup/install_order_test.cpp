// The features' installs run in the order cmake/layers.txt gives the feature folders, every feature
// folder once: the file that decides what a feature may use also decides where its installs stand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/road/road.h"
#include "tests/paths.h"

namespace tmb::app {
namespace {

// The "features/<name>:" lines of cmake/layers.txt, in their order.
std::vector<std::string> LayeredFeatures() {
  std::vector<std::string> out;
  std::ifstream in(TMB_SOURCE_DIR "/cmake/layers.txt");
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const std::string prefix = "features/";
    const size_t colon = line.find(':');
    if (line.rfind(prefix, 0) != 0 || colon == std::string::npos) continue;
    out.push_back(line.substr(prefix.size(), colon - prefix.size()));
  }
  return out;
}

TEST(InstallOrder, TheFeaturesInstallInTheOrderOfTheLayersFile) {
  const std::vector<std::string> layered = LayeredFeatures();
  ASSERT_FALSE(layered.empty()) << "cmake/layers.txt lists no feature folder";
  std::vector<std::string> installed;
  for (const FeatureInstall& f : FeatureInstalls()) {
    installed.push_back(f.folder);
    EXPECT_NE(f.install, nullptr) << f.folder;
  }
  EXPECT_EQ(installed, layered);

  // Every feature folder is listed there, and so has its install in the list.
  std::set<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(TMB_SOURCE_DIR "/features"))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  EXPECT_EQ(folders, std::set<std::string>(layered.begin(), layered.end()));
}

}  // namespace
}  // namespace tmb::app
