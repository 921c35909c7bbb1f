#pragma once
// The asset bundles joined to the run: the packaged settings the client runs with (the build's
// ApplicationConfig.json with the content server the run was given) and the bundle install, with the
// run's option for the source switch.

#include <filesystem>

#include "app/road/road.h"

namespace tmb::app {

// Where the content server keeps the bundles and their catalogue, below its origin; "{PLATFORM}" and
// "{VERSION}" are the settings' placeholders.
inline constexpr const char* kBundlesPath = "/bundles/{PLATFORM}/{VERSION}";

// Writes the run's copy of the packaged settings into the device folder and answers its folder; the
// shipped file gives the content version, catalogue file and bundle ending, the run the address.
// Empty when the build ships no settings file.
std::filesystem::path WritePackagedData(const RoadOptions& options);

void InstallBundleRoad(const RoadOptions& options);

}  // namespace tmb::app
