/*
 * Registers a build step for the overlay stage of the main scene, which puts the text, the
 * frame-rate script and the visual debug line on one new object.
 */
#include "ui/debug/debug_install.h"

#include "core/scene_parts.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "ui/debug/frame_rate.h"

namespace tmb {

void InstallDebugOverlays() {
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Overlays, "frame rate", [](TMBSceneBuild& b) {
    engine::SceneObject* overlays = b.rt.CreateObject("FrameRate");
    overlays->AddComponent<engine::ui::Text>();
    overlays->AddComponent<FPSDisplayScript>();
    overlays->AddComponent<TMBControllerVisualDebug>();
  });
}

}  // namespace tmb
