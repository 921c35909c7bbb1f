#pragma once
// The run's process set-up from its options: the build's settings (services, trust, package), the
// account client of the build, the game connection's endpoint; and the boot's stages, noted in the
// road's log.

#include "app/road/road.h"
#include "app/road/road_log.h"
#include "update/boot/boot_stages.h"

namespace tmb::app {

void ConfigureBuild(const RoadOptions& options);

upd::BootStages NotedStages(RoadLog* log);

}  // namespace tmb::app
