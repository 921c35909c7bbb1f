#pragma once
// The debug overlays' install: the frame-rate overlays of the game scene.

namespace tmb {

void InstallDebugOverlays();

}  // namespace tmb
