#pragma once
// The house's install: the main camera of the intro and game scenes, the world's controllers on the
// game scene's controllers object, and the world's answers to the layers below it (the player state's
// links to the house's objects, the network front's house state, the camera helpers and the state
// flags' camera, the cats' action strategies, clips and asset caches).

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace tmb {

void InstallHouse();

// Of the house's install, the player state's links to the house's objects alone (tests).
void InstallStateWorldLinks();
// Those links with the network front's house state and its hooks for the house's tree and cats (tests).
void InstallWorldStateBinding();

// The main camera with its controller; the intro's is kept into the game scene.
engine::SceneObject* AddMainCamera(engine::Runtime& rt);

}  // namespace tmb
