#pragma once

// The notification strip in the game's start-up: the questions it answers for the other layers, and
// the strip itself on the own house's panel with the controller that fills it.

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBUINewGlobalPanel;

// Fills the seams the strip answers (a touch on an icon wins over the world), and puts the strip on
// the game scene's own house panel. Idempotent.
void InstallNotifications();

// The strip on `panel` (its notification container), its row template, and the controller that fills
// it on `controllers`.
void AddNotifications(TMBUINewGlobalPanel* panel, engine::SceneObject* controllers);

}  // namespace tmb
