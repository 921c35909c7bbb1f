#pragma once
// The candidate cats' side of the start-up.

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace tmb::app {

// What the candidates and the cat controller's candidate draw read of the quests and the queues.
void InstallCandidateSeams();
// The object pool with the candidate template, the dark plane and the visitor yard of the game scene.
void AddCandidateWorld(engine::Runtime& rt, engine::SceneObject* controller);

}  // namespace tmb::app
