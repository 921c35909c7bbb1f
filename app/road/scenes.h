#pragma once
// The run's scenes: the boot scene with its driver, the intro and game scenes built from the parts
// the installs added (with the road's own: the start-up driver, the game scene's entry point, loading
// controller, reconnect and data sync), and the developers' animation scene.

#include <filesystem>

#include "app/road/road_log.h"

namespace engine {
class Runtime;
}

namespace tmb::app {

// The road's own parts of the intro and game scenes.
void InstallRoadParts(const std::filesystem::path& dataFolder);

void RegisterScenes(engine::Runtime& rt, RoadLog* log);

}  // namespace tmb::app
