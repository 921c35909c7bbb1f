#pragma once
// The game scene's HUD: the interface root with its camera and reward counters, the popup event
// queue and the reward controller on the controllers object, and what they need of the other layers.

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace tmb::app {

// Builds the interface root and puts the HUD's controllers on the game scene's controllers object.
void AddHud(engine::Runtime& rt, engine::SceneObject* controllers);

// The HUD's seams: the windows' popup events go to the queue.
void InstallHudSeams();

}  // namespace tmb::app
